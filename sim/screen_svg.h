// A picture of one recorded frame of the screen: the rectangles and texts the
// scripts drew, the game's message line and its help box, as an SVG document
// at the game's 16:9 aspect in the screen's own coordinates (fractions of
// the screen, y downward, scaled to 1280 x 720). Texts are drawn at the
// height and estimated width the game's text natives give them, with their
// colour, edge and centring, so a person sees the HUD as a player would.
#pragma once

#include "sim/scenario/track.h"
#include "sim/screen.h"

namespace sim {

constexpr float kScreenSvgWidth = 1280.0f;
constexpr float kScreenSvgHeight = 720.0f;

// A text as SVG character data or an attribute value: the markup signs as
// entities, control bytes left out (the document may not hold them).
void appendSvgEscaped(TextBuilder& out, const char* text);

// `caption` (may be null) is written small in the bottom-left corner.
void writeScreenSvg(const Screen& screen, const char* caption, const TextSink& sink);

}  // namespace sim
