/*
 * Builds one SVG document as a string from the world and the process context, and only then writes
 * it to disk in a single pass. View turns world metres into pixels around the player's car, and
 * the small helpers append finished elements to the string. Later elements cover earlier ones, so
 * the order of drawing matters: grid and title, blast rays, other cars, pedestrians, the player's
 * car with its nozzles, then the legend. Cars and pedestrians come from the world, while nozzles,
 * jets and the blast come from the context, so both must describe the same moment.
 */
#include "sim/host/moment_svg.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "effects/jets.h"
#include "host/context.h"

namespace sim {
namespace {

constexpr float kSize = 720.0f;        // [px] the square picture
constexpr float kMetresAcross = 36.0f;  // [m] the view around the player's car
// [px/m] 720 / 36 gives 20 pixels for each metre.
constexpr float kScale = kSize / kMetresAcross;

// Needs its centre set before x() or y() is used. A point 3 m east and 3 m north of the centre
// lands at x = 360 + 60 = 420 and y = 360 - 60 = 300, since SVG's y grows downwards. Height plays
// no part.
struct View {
    Vec3 centre;  // [m] world point in the middle of the picture
    float x(float worldX) const { return kSize * 0.5f + (worldX - centre.x) * kScale; }
    float y(float worldY) const { return kSize * 0.5f - (worldY - centre.y) * kScale; }  // north up
};

// Every argument reaches snprintf as a double, so a format may hold only floating-point
// conversions, six at most; "%d" or "%s" here would be undefined behaviour. Surplus arguments are
// ignored, and a fragment over 511 characters is cut.
void add(std::string& out, const char* format, double a = 0, double b = 0, double c = 0, double d = 0,
         double e = 0, double f = 0) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f);
    out += buffer;
}

// Only the coordinates go through the small buffer; text and colour are appended as strings, so a
// long caption is not cut here.
void label(std::string& out, float x, float y, const char* text, const char* colour = "#333333") {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"11\"",
                  x, y);
    out += buffer;
    out += std::string(" fill=\"") + colour + "\">" + text + "</text>\n";
}

// A car as its body's outline, turned with the car.
void carOutline(std::string& out, const View& v, const Car& car, const char* fill, const char* stroke) {
    const Vec3 r = carRight(car);
    const Vec3 f = carForward(car);
    const Vec3 o = carOrigin(car);
    const float hx = car.params.bodyHalfExtents.x;
    const float hy = car.params.bodyHalfExtents.y;
    // The corners run round the body in order (rear left, rear right, front right, front left),
    // because the polygon joins them as listed; swapping two would cross its edges.
    const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    out += "<polygon points=\"";
    for (const auto& c : corners) {
        // The offsets follow the car's own right and forward axes, so a rolled or pitched car
        // appears foreshortened once the view drops the height.
        const Vec3 p = o + r * c[0] + f * c[1];
        add(out, "%.1f,%.1f ", v.x(p.x), v.y(p.y));
    }
    out += std::string("\" fill=\"") + fill + "\" stroke=\"" + stroke + "\" stroke-width=\"1.5\"/>\n";
    // The nose.
    const Vec3 nose = o + f * hy;
    add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"#000000\"/>\n", v.x(nose.x), v.y(nose.y));
}

// Tested from the highest threshold down, each one inclusive: 0.5 fails 0.75, passes 0.4 and gives
// orange. Anything under 0.15, zero included, is grey.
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
    // When no existing car matches the session's handle, player stays null: the view centres on
    // the world's origin and the nozzle part is skipped.
    for (const Car& car : world.cars)
        if (car.exists && car.handle == context.session.car) player = &car;
    View v;
    v.centre = player ? carOrigin(*player) : Vec3{};
    std::string out;
    // The extra 60 px below the square hold the legend.
    add(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
        kSize, kSize + 60.0f, kSize, kSize + 60.0f);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    // A 2 m grid.
    for (float m = -kMetresAcross; m <= kMetresAcross; m += 2.0f) {
        // Snapping to even metres fixes the grid to the world, not to the car: at centre.x = 5.3,
        // floor(2.65) * 2 = 4, so lines fall on 4 + m. Running m over twice the view's half-width
        // leaves no bare edge after the snap.
        const float gx = v.x(std::floor(v.centre.x / 2.0f) * 2.0f + m);
        const float gy = v.y(std::floor(v.centre.y / 2.0f) * 2.0f + m);
        add(out, "<line x1=\"%.1f\" y1=\"0\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#f0f0f0\"/>\n", gx, gx, kSize);
        add(out, "<line x1=\"0\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#f0f0f0\"/>\n", gy, kSize, gy);
    }
    char line[256];
    // This buffer is reused for the later captions; that works because each text is copied into
    // the output before the next one overwrites it.
    std::snprintf(line, sizeof line, "%s at %.2f s, seen from above (north up, grid 2 m)", title, timeS);
    label(out, 10.0f, 18.0f, line);

    // The blast's rays of its last blast, with the reach of its probes.
    const BlastState& blast = context.blast;
    const float range = context.settings.blast.range;
    for (int32_t i = 0; i < blast.rayCount; ++i) {
        const BlastRay& ray = blast.rays[i];
        // A ray that met the ground ends there; otherwise it is drawn to the full range.
        const Vec3 end = ray.groundHit ? ray.groundPoint : ray.origin + ray.direction * range;
        add(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#2980b9\" stroke-width=\"%.1f\" "
                 "stroke-opacity=\"0.6\"/>\n",
            v.x(ray.origin.x), v.y(ray.origin.y), v.x(end.x), v.y(end.y), 1.0 + 3.0 * ray.weight);
        if (ray.groundHit) {
            add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#2980b9\" fill-opacity=\"0.08\" stroke=\"#2980b9\" "
                     "stroke-dasharray=\"4 3\"/>\n",
                v.x(ray.groundPoint.x), v.y(ray.groundPoint.y), 5.0 * kScale);
        } else {
            // Without a ground hit, circles mark sample distances along the ray, leaving out those
            // at or beyond the range. Their radius grows with distance: at 2 m it is 1.5 + 0.5 = 2
            // m, or 40 px.
            for (const float d : {2.0f, 5.0f, 9.0f}) {
                if (d >= range) continue;
                const Vec3 at = ray.origin + ray.direction * d;
                add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#2980b9\" "
                         "stroke-dasharray=\"2 3\"/>\n",
                    v.x(at.x), v.y(at.y), (1.5 + 0.25 * d) * kScale);
            }
        }
    }

    // Other cars and pedestrians.
    for (const Car& car : world.cars) {
        // The player's car is left for later so that it lies on top; without a player, all
        // existing cars are drawn here.
        if (!car.exists || (player && car.handle == player->handle)) continue;
        const bool pushed = car.forceCallsTotal > 0;
        carOutline(out, v, car, pushed ? "#fadbd8" : "#ecf0f1", pushed ? "#c0392b" : "#7f8c8d");
        const Vec3 o = carOrigin(car);
        std::snprintf(line, sizeof line, "%s%s", car.modelName.c_str(), pushed ? " (pushed)" : "");
        label(out, v.x(o.x) + 14.0f, v.y(o.y) - 4.0f, line, pushed ? "#c0392b" : "#555555");
    }
    for (const Ped& ped : world.peds) {
        if (!ped.exists || ped.car != 0) continue;
        const bool down = pedMotionOf(world, ped).down;
        const bool hit = ped.pushes > 0;
        // Formatted directly because add() takes numbers only. Being down outranks being pushed,
        // so a pedestrian who is both shows as knocked over.
        std::snprintf(line, sizeof line, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\"/>\n",
                      v.x(ped.position.x), v.y(ped.position.y), down ? "#8e44ad" : hit ? "#d2b4de" : "#27ae60");
        out += line;
        label(out, v.x(ped.position.x) + 8.0f, v.y(ped.position.y) + 4.0f, down ? "knocked over" : hit ? "pushed" : "ped",
              down ? "#8e44ad" : "#555555");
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
            // Nozzle positions are in the car's frame (x right, y forward, z up), so they are
            // turned by its axes and moved to its origin; the direction below is only turned.
            const Vec3 p = o + r * nozzle.position.x + f * nozzle.position.y + u * nozzle.position.z;
            const Vec3 d = r * nozzle.direction.x + f * nozzle.direction.y + u * nozzle.direction.z;
            const JetSlot& jet = effects.jets[n];
            // A slot neither running nor wanted counts as zero, whatever demand it still holds.
            const float demand = jet.running || jet.wanted ? jet.demand : 0.0f;
            // For a unit direction the line is 0.4 m long at zero demand, so an idle nozzle still
            // shows where it points, and 1.2 m at 0.5.
            const Vec3 tip = p + d * (0.4f + 1.6f * demand);
            add(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555555\"/>\n", v.x(p.x), v.y(p.y),
                v.x(tip.x), v.y(tip.y));
            std::snprintf(line, sizeof line,
                          "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>\n",
                          v.x(p.x), v.y(p.y), 3.0 + 5.0 * demand, demandColour(demand),
                          jet.running ? "#000000" : "#999999", jet.running ? "2" : "0.5");
            out += line;
            std::snprintf(line, sizeof line, "T%d %.2f", n + 1, demand);
            label(out, v.x(p.x) + 6.0f, v.y(p.y) - 6.0f, line);
        }
    }

    // The legend.
    const float ly = kSize + 20.0f;
    std::snprintf(line, sizeof line,
                  "nozzles: circle size and colour = demand, black ring = jet running; blue = blast rays (width = "
                  "weight), dashed = probe reach; live jets %d, blasts %u, pushed cars %u, knocked over %u",
                  liveJetCount(context.session.effects), blast.blastCount, blast.totalCars, blast.totalPeds);
    label(out, 10.0f, ly, line);
    out += "</svg>\n";

    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool whole = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first in the condition so that the file is closed even after a short write, and
    // a failure while flushing is reported too.
    return std::fclose(file) == 0 && whole;
}

}  // namespace sim
