/*
 * Writes a recorded track as text, the header first and then each sample as one row handed to the
 * sink on its own. All rows reuse one stack buffer, so the sink must take the bytes before it
 * returns.
 */
#include "sim/scenario/track_csv.h"

namespace sim {

void appendModeName(TextBuilder& out, const ModeNames& modes, int32_t mode) {
    if (mode < 0) return;
    if (static_cast<uint32_t>(mode) < modes.count && modes.names && modes.names[mode]) out.append(modes.names[mode]);
    else out.appendSigned(mode);
}

void writeTrackCsv(const TrackRecorder& track, const ModeNames& modes, const TextSink& sink) {
    static const char kHeader[] = "time_s,x_m,y_m,z_m,vx_mps,vy_mps,vz_mps,speed_mps,height_m,mode,in_air\n";
    // The length leaves out the terminating zero.
    sink.write(sink.context, kHeader, sizeof kHeader - 1);
    char buffer[256];
    for (uint32_t i = 0; i < track.count; ++i) {
        const TrackSample& s = track.samples[i];
        TextBuilder row(buffer, sizeof buffer);
        row.appendReal(s.timeS, 4);
        const float values[] = {s.position.x, s.position.y, s.position.z, s.velocity.x, s.velocity.y,
                                s.velocity.z, s.speedMps, s.heightM};
        // Each value brings its own leading comma, so this order must match the header's columns.
        for (float v : values) row.appendChar(',').appendReal(v, 3);
        row.appendChar(',');
        appendModeName(row, modes, s.mode);
        row.append(s.inAir ? ",1\n" : ",0\n");
        sink.write(sink.context, row.c_str(), row.length);
    }
}

}  // namespace sim
