/*
 * Streams generated text straight into files: writeFile opens the path, hands the writer a sink
 * that appends each piece, and succeeds only if the open, the writes and the close all did.
 */
#include "sim/host/track_files.h"

#include <cstdio>

#include "sim/scenario/track_csv.h"
#include "sim/scenario/track_svg.h"

namespace sim {
namespace {

struct FileTarget {
    std::FILE* file;
    bool failed;
};

void writeToFile(void* context, const char* bytes, uint32_t length) {
    FileTarget& target = *static_cast<FileTarget*>(context);
    // After one short write the later pieces are dropped, so the failure sticks until writeFile
    // reads it.
    if (!target.failed && std::fwrite(bytes, 1, length, target.file) != length) target.failed = true;
}

template <typename Writer>
bool writeFile(const char* path, Writer writer) {
    FileTarget target{std::fopen(path, "wb"), false};
    if (!target.file) return false;
    writer(TextSink{&target, writeToFile});
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(target.file) == 0;
    return closed && !target.failed;
}

}  // namespace

bool writeSinkFile(const char* path, void (*fill)(void* context, const TextSink& sink), void* context) {
    return writeFile(path, [&](const TextSink& sink) { fill(context, sink); });
}

bool writeTrackFiles(const TrackRecorder& track, const ModeNames& modes, const char* title, const char* csvPath,
                     const char* svgPath) {
    const bool csv = writeFile(csvPath, [&](const TextSink& sink) { writeTrackCsv(track, modes, sink); });
    // Runs even when the CSV failed, so one bad path doesn't cost the other file.
    const bool svg = writeFile(svgPath, [&](const TextSink& sink) { writeTrackSvg(track, modes, title, sink); });
    return csv && svg;
}

}  // namespace sim
