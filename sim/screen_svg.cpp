/*
 * Renders one frame of the simulated screen as a standalone SVG picture. Positions and sizes
 * arrive as fractions of the screen and are scaled to the picture's pixels here. SVG paints in
 * document order, so the background comes first, then the scripts' rectangles, their texts, the
 * game's message and help box, and finally the caption. Each element is formatted in a local
 * buffer and sent to the sink before the next one is begun.
 */
#include "sim/screen_svg.h"

namespace sim {
namespace {

// The game's literal text: 0.055 screen heights per unit of scaleY high, and
// about 0.039 screen widths per character per unit of scaleX wide (blanks and
// narrow signs less, wide capitals more).
constexpr float kTextHeightPerScale = 0.055f;
constexpr float kTextWidthPerUnit = 0.039f;
constexpr float kBaselineShare = 0.8f;  // of the text height, from its top to its baseline

void emit(const TextSink& sink, const TextBuilder& text) { sink.write(sink.context, text.c_str(), text.length); }

// Adds up relative character widths, with 1 for an ordinary sign. "M1 " counts 1.25 + 0.5 + 0.45 =
// 2.2 units, which at scaleX 0.5 is 2.2 * 0.039 * 0.5 = 0.0429 of the screen width. The text must
// not be null; writeText checks that first.
float textUnits(const char* text) {
    float units = 0.0f;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
            case ' ': units += 0.45f; break;
            case '+': case '-': case '.': case '/': case '1': case ':': case 'I': units += 0.5f; break;
            case 'M': case 'W': units += 1.25f; break;
            case '%': units += 1.1f; break;
            default: units += 1.0f; break;
        }
    }
    return units;
}

void appendColour(TextBuilder& out, const Rgba& c) {
    // Clamps before the cast, since a negative channel would otherwise become a huge unsigned
    // number.
    auto channel = [](int32_t v) { return static_cast<uint64_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    out.append("rgb(").appendUnsigned(channel(c.r)).append(",").appendUnsigned(channel(c.g)).append(",");
    out.appendUnsigned(channel(c.b)).append(")");
}

// Maps alpha 0 to 255 onto SVG's 0 to 1, with values outside clamped: 200 becomes 0.784.
float opacity(int32_t alpha) {
    return static_cast<float>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)) / 255.0f;
}

void writeRect(const TextSink& sink, const ScreenRect& r) {
    char buffer[256];
    TextBuilder out(buffer, sizeof buffer);
    // The game gives a rectangle's centre, SVG wants its top left corner: centre 0.5 with width
    // 0.2 starts at 0.4.
    out.append("<rect x=\"").appendReal((r.centreX - r.width / 2) * kScreenSvgWidth, 2);
    out.append("\" y=\"").appendReal((r.centreY - r.height / 2) * kScreenSvgHeight, 2);
    out.append("\" width=\"").appendReal(r.width * kScreenSvgWidth, 2);
    out.append("\" height=\"").appendReal(r.height * kScreenSvgHeight, 2);
    out.append("\" fill=\"");
    appendColour(out, r.colour);
    out.append("\" fill-opacity=\"").appendReal(opacity(r.colour.a), 3).append("\"/>\n");
    emit(sink, out);
}

// Each appended piece closes the quote of the attribute before it and leaves its own value open.
// This lets the optional attributes be put in or left out freely, but a new piece has to follow
// the same pattern.
void writeText(const TextSink& sink, float x, float y, const TextStyle& style, const char* text) {
    if (!text || !*text) return;
    const float size = kTextHeightPerScale * style.scaleY * kScreenSvgHeight;
    const float width = textUnits(text) * kTextWidthPerUnit * style.scaleX * kScreenSvgWidth;
    char buffer[768];
    TextBuilder out(buffer, sizeof buffer);
    out.append("<text x=\"").appendReal(x * kScreenSvgWidth, 2);
    // y is the top of the text in the game but the baseline in SVG, hence the shift down by 0.8 of
    // the size.
    out.append("\" y=\"").appendReal(y * kScreenSvgHeight + kBaselineShare * size, 2);
    out.append("\" font-size=\"").appendReal(size, 2);
    if (width > 0.0f) {
        // Makes the viewer stretch or squeeze the glyphs to the estimated width, so that the text
        // takes up the same space whichever font is at hand.
        out.append("\" textLength=\"").appendReal(width, 2).append("\" lengthAdjust=\"spacingAndGlyphs");
    }
    if (style.centred) out.append("\" text-anchor=\"middle");
    out.append("\" fill=\"");
    appendColour(out, style.colour);
    out.append("\" fill-opacity=\"").appendReal(opacity(style.colour.a), 3);
    if (style.edge) {
        out.append("\" stroke=\"");
        appendColour(out, style.edgeColour);
        // Painting the stroke before the fill puts the outline behind the letters; in the usual
        // order it would cover part of them.
        out.append("\" stroke-width=\"").appendReal(size * 0.08f, 2).append("\" paint-order=\"stroke");
    }
    out.append("\">");
    appendSvgEscaped(out, text);
    out.append("</text>\n");
    emit(sink, out);
}

}  // namespace

// Usable for element content and for double-quoted attribute values. The comparison as unsigned
// char keeps bytes from 0x80 up, so UTF-8 text passes through whole, and null text adds nothing.
void appendSvgEscaped(TextBuilder& out, const char* text) {
    for (; text && *text; ++text) {
        switch (*text) {
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '&': out.append("&amp;"); break;
            case '"': out.append("&quot;"); break;
            default:
                // Control bytes are not allowed in the document.
                if (static_cast<unsigned char>(*text) >= 0x20) out.appendChar(*text);
        }
    }
}

void writeScreenSvg(const Screen& screen, const char* caption, const TextSink& sink) {
    char buffer[1024];
    TextBuilder out(buffer, sizeof buffer);
    out.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1280\" height=\"720\" viewBox=\"0 0 1280 720\" ");
    out.append("font-family=\"DejaVu Sans, Arial, sans-serif\" font-weight=\"bold\" xml:space=\"preserve\">\n");
    // A daylight sky over grey ground, so that translucent boxes show as they would.
    out.append("<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">");
    out.append("<stop offset=\"0\" stop-color=\"#6f9cc9\"/><stop offset=\"0.6\" stop-color=\"#b9d3e6\"/>");
    // The second stop at 0.6 has another colour than the first, which makes a sharp horizon there
    // instead of a blend.
    out.append("<stop offset=\"0.6\" stop-color=\"#7d7f7a\"/><stop offset=\"1\" stop-color=\"#55574f\"/>");
    out.append("</linearGradient></defs>\n<rect width=\"1280\" height=\"720\" fill=\"url(#sky)\"/>\n");
    emit(sink, out);

    // All rectangles go before all texts, so a box never hides a text, whatever order the scripts
    // drew them in.
    for (uint32_t i = 0; i < screen.rectCount && i < kMaxScreenRects; ++i) writeRect(sink, screen.rects[i]);
    for (uint32_t i = 0; i < screen.textCount && i < kMaxScreenTexts; ++i) {
        const ScreenText& t = screen.texts[i];
        // A GXT label the game would look up is shown by its name.
        const char* text = textContains(t.label.c_str(), "STRING") ? t.literal.c_str() : t.label.c_str();
        writeText(sink, t.x, t.y, t.style, text);
    }

    // The game's own message line (bottom centre, below where the compact
    // panel rises to) and help box (top left).
    if (screen.message.secondsLeft > 0.0f) {
        // Fields not set here keep the TextStyle defaults, which makes the message opaque white
        // with a black edge.
        TextStyle style;
        style.scaleX = 0.5f;
        style.scaleY = 0.55f;
        style.centred = true;
        style.edge = true;
        writeText(sink, 0.5f, 0.88f, style, screen.message.text.c_str());
    }
    if (screen.help.secondsLeft > 0.0f && !screen.help.label.empty()) {
        // Starts the builder again at the front of the buffer; its former content has already gone
        // to the sink.
        out = TextBuilder(buffer, sizeof buffer);
        out.append("<rect x=\"40\" y=\"40\" width=\"380\" height=\"44\" fill=\"#000\" fill-opacity=\"0.7\"/>\n");
        emit(sink, out);
        TextStyle style;
        style.scaleX = 0.3f;
        style.scaleY = 0.4f;
        char help[64];
        TextBuilder(help, sizeof help).append("help text ").append(screen.help.label.c_str());
        writeText(sink, 0.04f, 0.075f, style, help);
    }
    // The caption is small, slightly translucent and close to the bottom left corner. Null or
    // empty leaves it out.
    if (caption && *caption) {
        TextStyle style;
        style.scaleX = 0.2f;
        style.scaleY = 0.28f;
        style.colour = Rgba{255, 255, 255, 200};
        writeText(sink, 0.005f, 0.975f, style, caption);
    }
    out = TextBuilder(buffer, sizeof buffer);
    out.append("</svg>\n");
    emit(sink, out);
}

}  // namespace sim
