/*
 * Builds a top-down SVG picture in memory and writes it to a file at the end. A later shape covers
 * an earlier one, so the order is grid, title, blast rays, other cars and pedestrians, the
 * player's car with its nozzles, then labels and legend. World metres become pixels through one
 * view centred on the player's car. Round markers block their area while they are drawn and label
 * texts only queue up, to be placed once all markers are known. The opening tag is composed last,
 * because the legend's line count sets the height.
 */
#include "sim/host/moment_svg.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/jets.h"
#include "host/context.h"
#include "sim/scenario/label_layout.h"
#include "sim/scenario/track_plot.h"

namespace sim {
namespace {

constexpr float kSize = 720.0f;        // [px] the square picture
constexpr float kMetresAcross = 36.0f;  // [m] the view around the player's car
// 720 px over 36 m is 20 px for a metre, so a 2 m grid cell is 40 px wide.
constexpr float kScale = kSize / kMetresAcross;

// Maps world metres to picture pixels; height is dropped. A point 3 m east and 3 m north of the
// centre lands at (420, 300): SVG's y grows downwards, hence the minus in y().
struct View {
    Vec3 centre;  // [m] world point in the middle of the picture
    float x(float worldX) const { return kSize * 0.5f + (worldX - centre.x) * kScale; }
    float y(float worldY) const { return kSize * 0.5f - (worldY - centre.y) * kScale; }  // north up
};

// Appends one formatted piece of at most 511 characters; longer output is cut. The values are
// passed as doubles, so the format may hold only floating-point conversions, six at most; surplus
// values are ignored. Pieces that need %s or %d go through snprintf at the call instead.
void add(std::string& out, const char* format, double a = 0, double b = 0, double c = 0, double d = 0,
         double e = 0, double f = 0) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f);
    out += buffer;
}

constexpr float kLabelFont = 11.0f;
constexpr float kLabelHeight = 14.0f;  // [px] a line of label text, descenders included
constexpr float kTitleBottom = 26.0f;  // [px] labels stay below the title

// Covers element content only: quotes pass unchanged, so the result must not be put inside an
// attribute value.
void escaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
}

// A text with its baseline at `baseline`; `note` (may be empty) follows it in grey.
void textAt(std::string& out, float x, float baseline, const std::string& text, const char* colour,
            const std::string& note = std::string()) {
    // Holds only the opening tag, so the length of the text itself is not limited here. The colour
    // goes in unescaped and must be a plain colour value.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer,
                  "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"%.0f\" fill=\"%s\">", x,
                  baseline, kLabelFont, colour);
    out += buffer;
    escaped(out, text);
    if (!note.empty()) {
        out += "<tspan fill=\"#888888\">";
        escaped(out, note);
        out += "</tspan>";
    }
    out += "</text>\n";
}

// A label waiting for its place: the point it names and its text.
struct PendingLabel {
    float x, y;       // [px]
    float clearance;  // [px] the marker's radius
    std::string text;
    const char* colour;
    std::string note;  // after the text, in grey
};

// The labels, placed after every shape is drawn so that none covers
// another, a marker, or runs off the picture; a label that found its place
// away from its point gets a thin line to it.
struct Labels {
    // The area labels may take starts below the title line and ends at the picture's lower edge,
    // so the legend underneath is never in their way.
    LabelLayout layout{0.0f, kTitleBottom, kSize, kSize};
    std::vector<PendingLabel> pending;

    // Blocks the square around a round marker. Call it for every marker before draw(), which
    // chooses the places.
    void marker(float x, float y, float r) { blockLabelArea(layout, LabelBox{x - r, y - r, 2.0f * r, 2.0f * r, false}); }
    // Queues a label without drawing it. A point at x = 800 is moved to x = 720 and its clearance
    // becomes 0, since no marker is drawn at the edge to keep away from.
    void add(float x, float y, float clearance, std::string text, const char* colour = "#333333") {
        // A thing outside the picture is named at its edge.
        const bool outside = x < 0.0f || x > kSize || y < kTitleBottom || y > kSize;
        std::string note;
        if (outside) {
            note = " (off the picture)";
            x = std::fmin(std::fmax(x, 0.0f), kSize);
            y = std::fmin(std::fmax(y, kTitleBottom), kSize);
            clearance = 0.0f;
        }
        pending.push_back(PendingLabel{x, y, clearance, std::move(text), colour, std::move(note)});
    }
    // Asks for places in the order the labels were added, so earlier ones choose first. A label
    // for which no place is found is left out of the picture.
    void draw(std::string& out) {
        for (const PendingLabel& label : pending) {
            LabelBox box;
            const std::string whole = label.text + label.note;
            // The width is that of text and grey note together, as they are drawn in one run; the
            // 2 px extra leave 1 px on either side.
            const LabelRequest request{label.x, label.y, label.clearance,
                                       plot::textWidth(whole.c_str(), kLabelFont) + 2.0f, kLabelHeight};
            if (!placeLabel(layout, request, box)) continue;
            if (box.away) {
                // Clamping the point to the box gives the box's nearest point, where the line
                // ends. For a point at x = 100 and a box from 120 to 180, the line stops at x =
                // 120.
                const float bx = std::fmin(std::fmax(label.x, box.x), box.x + box.w);
                const float by = std::fmin(std::fmax(label.y, box.y), box.y + box.h);
                add6(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#aaaaaa\" stroke-width=\"0.7\"/>\n",
                     label.x, label.y, bx, by);
            }
            // The baseline lies 10.5 px below the box's top, which leaves 3.5 of the 14 px for
            // descenders.
            textAt(out, box.x + 1.0f, box.y + 10.5f, label.text, label.colour, label.note);
        }
    }
    // Inside this struct the name `add` finds the member above, which hides the free function of
    // that name; hence a helper of its own.
    static void add6(std::string& out, const char* format, double a, double b, double c, double d) {
        char buffer[192];
        std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
        out += buffer;
    }
};

// Lines of at most `width` [px], broken at blanks.
std::vector<std::string> wrapText(const std::string& text, float width) {
    std::vector<std::string> lines;
    std::string current;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        const std::string longer = current.empty() ? word : current + " " + word;
        if (!current.empty() && plot::textWidth(longer.c_str(), kLabelFont) > width) {
            lines.push_back(current);
            current = word;
        } else {
            current = longer;
        }
        // Steps over the blank. After the last word this is one past the size, which ends the
        // loop.
        at = end + 1;
    }
    if (!current.empty() || lines.empty()) lines.push_back(current);
    return lines;
}

// A car as its body's outline, turned with the car.
void carOutline(std::string& out, const View& v, const Car& car, const char* fill, const char* stroke) {
    const Vec3 r = carRight(car);
    const Vec3 f = carForward(car);
    const Vec3 o = carOrigin(car);
    const float hx = car.params.bodyHalfExtents.x;
    const float hy = car.params.bodyHalfExtents.y;
    // The corners go round the body in order, so the polygon's edges do not cross. Half extents of
    // 1 m and 2.25 m give 40 by 90 px for a level car; a tilted one appears foreshortened.
    const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    out += "<polygon points=\"";
    for (const auto& c : corners) {
        const Vec3 p = o + r * c[0] + f * c[1];
        add(out, "%.1f,%.1f ", v.x(p.x), v.y(p.y));
    }
    out += std::string("\" fill=\"") + fill + "\" stroke=\"" + stroke + "\" stroke-width=\"1.5\"/>\n";
    // The nose.
    const Vec3 nose = o + f * hy;
    add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"#000000\"/>\n", v.x(nose.x), v.y(nose.y));
}

// Tests the highest limit first, and each limit belongs to its own band: 0.75 is red, 0.5 orange,
// 0.15 yellow and anything lower grey.
const char* demandColour(float demand) {
    if (demand >= 0.75f) return "#c0392b";
    if (demand >= 0.4f) return "#e67e22";
    if (demand >= 0.15f) return "#f1c40f";
    return "#bdc3c7";
}

}  // namespace

bool writeMomentSvg(const World& world, float timeS, const char* title, const char* path) {
    const MainContext& context = processContext();
    const Car* player = nullptr;
    // Without a match the view centres on the world's origin and the picture has no player's car
    // or nozzles.
    for (const Car& car : world.cars)
        if (car.exists && car.handle == context.session.car) player = &car;
    View v;
    v.centre = player ? carOrigin(*player) : Vec3{};
    std::string out;
    Labels labels;
    // A 2 m grid.
    for (float m = -kMetresAcross; m <= kMetresAcross; m += 2.0f) {
        // Rounding the centre down to an even metre keeps the lines on fixed world coordinates,
        // whatever the car's position. With the centre at 101.3 the lines run from 64 to 136, more
        // than the visible 83.3 to 119.3; the rest falls outside the picture.
        const float gx = v.x(std::floor(v.centre.x / 2.0f) * 2.0f + m);
        const float gy = v.y(std::floor(v.centre.y / 2.0f) * 2.0f + m);
        add(out, "<line x1=\"%.1f\" y1=\"0\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#f0f0f0\"/>\n", gx, gx, kSize);
        add(out, "<line x1=\"0\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#f0f0f0\"/>\n", gy, kSize, gy);
    }
    char line[512];
    std::snprintf(line, sizeof line, "%s at %.2f s, seen from above (north up, grid 2 m)", title, timeS);
    // The title stays on one line above the labels' area, cut when too long.
    std::string heading = line;
    // Each pass removes four characters and adds three dots, a net loss of one: "abcdefgh" becomes
    // "abcd...", then "abc...". The size test ends the loop even if the width is never reached.
    while (heading.size() > 4 && plot::textWidth(heading.c_str(), kLabelFont) > kSize - 20.0f) {
        heading.erase(heading.size() - 4);
        heading += "...";
    }
    textAt(out, 10.0f, 18.0f, heading, "#333333");

    // The blast's rays of its last blast, with the reach of its probes.
    const BlastState& blast = context.blast;
    const float range = context.settings.blast.range;
    for (int32_t i = 0; i < blast.rayCount; ++i) {
        const BlastRay& ray = blast.rays[i];
        // A ray that met no ground is drawn at the full range instead.
        const Vec3 end = ray.groundHit ? ray.groundPoint : ray.origin + ray.direction * range;
        add(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#2980b9\" stroke-width=\"%.1f\" "
                 "stroke-opacity=\"0.6\"/>\n",
            v.x(ray.origin.x), v.y(ray.origin.y), v.x(end.x), v.y(end.y), 1.0 + 3.0 * ray.weight);
        if (ray.groundHit) {
            add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#2980b9\" fill-opacity=\"0.08\" stroke=\"#2980b9\" "
                     "stroke-dasharray=\"4 3\"/>\n",
                v.x(ray.groundPoint.x), v.y(ray.groundPoint.y), 5.0 * kScale);
        } else {
            // Three samples along a ray without a ground hit. Their radii grow with distance: 2,
            // 2.75 and 3.75 m, or 40, 55 and 75 px. Samples at or beyond the range are skipped.
            for (const float d : {2.0f, 5.0f, 9.0f}) {
                if (d >= range) continue;
                const Vec3 at = ray.origin + ray.direction * d;
                add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#2980b9\" "
                         "stroke-dasharray=\"2 3\"/>\n",
                    v.x(at.x), v.y(at.y), (1.5 + 0.25 * d) * kScale);
            }
        }
    }

    // Other cars and pedestrians; their labels are placed after the nozzles'.
    std::vector<PendingLabel> carLabels;
    std::vector<PendingLabel> pedLabels;
    for (const Car& car : world.cars) {
        if (!car.exists || (player && car.handle == player->handle)) continue;
        // Taken from the car's own count of force calls, while the legend's number of pushed cars
        // comes from the blast's state.
        const bool pushed = car.forceCallsTotal > 0;
        carOutline(out, v, car, pushed ? "#fadbd8" : "#ecf0f1", pushed ? "#c0392b" : "#7f8c8d");
        const Vec3 o = carOrigin(car);
        std::snprintf(line, sizeof line, "%s%s", car.modelName.c_str(), pushed ? " (pushed)" : "");
        carLabels.push_back(PendingLabel{v.x(o.x), v.y(o.y), 6.0f, line, pushed ? "#c0392b" : "#555555", ""});
    }
    for (const Ped& ped : world.peds) {
        // Only pedestrians outside cars get a marker.
        if (!ped.exists || ped.car != 0) continue;
        const bool down = pedMotionOf(world, ped).down;
        const bool hit = ped.pushes > 0;
        // Knocked over takes precedence over pushed, in the colour here and in the label below.
        std::snprintf(line, sizeof line, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\"/>\n",
                      v.x(ped.position.x), v.y(ped.position.y), down ? "#8e44ad" : hit ? "#d2b4de" : "#27ae60");
        out += line;
        labels.marker(v.x(ped.position.x), v.y(ped.position.y), 5.0f);
        pedLabels.push_back(PendingLabel{v.x(ped.position.x), v.y(ped.position.y), 5.0f,
                                         down ? "knocked over" : hit ? "pushed" : "ped", down ? "#8e44ad" : "#555555", ""});
    }

    // The player's car with its nozzles.
    if (player) {
        carOutline(out, v, *player, "#d6eaf8", "#1f618d");
        const EffectsState& effects = context.session.effects;
        const Vec3 o = carOrigin(*player);
        const Vec3 r = carRight(*player);
        const Vec3 f = carForward(*player);
        const Vec3 u = carUp(*player);
        for (int32_t n = 0; n < kNozzleCount; ++n) {
            const Nozzle& nozzle = context.settings.nozzles[n];
            // Nozzle settings are in the car's frame: x to the right, y forward, z up. The three
            // axes turn them into world coordinates, so the markers follow the car's heading and
            // tilt.
            const Vec3 p = o + r * nozzle.position.x + f * nozzle.position.y + u * nozzle.position.z;
            const Vec3 d = r * nozzle.direction.x + f * nozzle.direction.y + u * nozzle.direction.z;
            const JetSlot& jet = effects.jets[n];
            // A slot neither running nor wanted counts as 0, whatever demand it still holds.
            const float demand = jet.running || jet.wanted ? jet.demand : 0.0f;
            // The stub is 0.4 m long at no demand and 2 m at full demand. Seen from above, a
            // nozzle pointing straight down shows almost none of it.
            const Vec3 tip = p + d * (0.4f + 1.6f * demand);
            add(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555555\"/>\n", v.x(p.x), v.y(p.y),
                v.x(tip.x), v.y(tip.y));
            std::snprintf(line, sizeof line,
                          "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>\n",
                          v.x(p.x), v.y(p.y), 3.0 + 5.0 * demand, demandColour(demand),
                          jet.running ? "#000000" : "#999999", jet.running ? "2" : "0.5");
            out += line;
            // The circle's radius plus 1 px, the outer half of the 2 px ring around a running jet.
            const float radius = 3.0f + 5.0f * demand + 1.0f;
            labels.marker(v.x(p.x), v.y(p.y), radius);
            std::snprintf(line, sizeof line, "T%d %.2f", n + 1, demand);
            labels.add(v.x(p.x), v.y(p.y), radius, line);
        }
    }

    // Nozzle labels are already queued and so choose first, then pedestrians, then cars.
    for (PendingLabel& label : pedLabels) labels.add(label.x, label.y, label.clearance, label.text, label.colour);
    for (PendingLabel& label : carLabels) labels.add(label.x, label.y, label.clearance, label.text, label.colour);
    labels.draw(out);

    // The legend, under the picture, in as many lines as it takes.
    std::snprintf(line, sizeof line,
                  "nozzles: circle size and colour = demand, black ring = jet running; blue = blast rays (width = "
                  "weight), dashed = probe reach; live jets %d, blasts %u, pushed cars %u, knocked over %u",
                  liveJetCount(context.session.effects), blast.blastCount, blast.totalCars, blast.totalPeds);
    const std::vector<std::string> legend = wrapText(line, kSize - 20.0f);
    float ly = kSize + 20.0f;
    for (const std::string& text : legend) {
        textAt(out, 10.0f, ly, text, "#333333");
        ly += kLabelHeight + 2.0f;
    }
    out += "</svg>\n";
    // After the last line `ly` is already one step further, which serves as the bottom margin: two
    // legend lines at 740 and 756 give a height of 772.
    const float height = ly;
    std::string head;
    add(head, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
        kSize, height, kSize, height);
    // Belongs to the head so that the white background lies beneath every shape.
    head += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    out = head + out;

    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool whole = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing flushes buffered bytes and can fail too, so its result counts. It stands first in
    // the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && whole;
}

}  // namespace sim
