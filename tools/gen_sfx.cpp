// `skyvette gen-sfx DIR`: writes the synthesized sound pack, one WAV file per
// row of the sound bank, into DIR (created when absent). The same build
// always writes the same bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sfx/sfx_synth.h"
#include "sound/sound_def.h"
#include "tool_command.h"

namespace {

// Works through the path from left to right, cutting it at each slash and at the end: "out/sfx"
// makes "out" and then "out/sfx". Starting at 1 keeps the leading slash of an absolute path from
// giving an empty name. A folder that already exists counts as success, and on failure errno is
// left for the caller's message.
bool makeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

int runGenSfx(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: skyvette gen-sfx DIR\n");
        return 2;
    }
    const std::string folder = argv[0];
    if (!makeFolders(folder)) {
        std::fprintf(stderr, "skyvette gen-sfx: cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    uint64_t total = 0;
    for (uint32_t index = 0; index < kSoundBankRows; ++index) {
        const std::string bytes = sfx::encodeWav(sfx::synthesize(index));
        const std::string path = folder + "/" + kSoundBank[index].file;
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The C library buffers writes, so a full disk may show up only when the file is closed. A
        // failed close sets the pointer to null, which sends it through the same error branch as a
        // failed open or a short write.
        if (file && std::fclose(file) != 0) file = nullptr;
        if (!written || !file) {
            std::fprintf(stderr, "skyvette gen-sfx: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        total += bytes.size();
    }
    std::printf("wrote %u sounds (%llu KB) to %s\n", static_cast<unsigned>(kSoundBankRows),
                static_cast<unsigned long long>(total / 1024), folder.c_str());
    return 0;
}

const ToolCommandRegistration registration{
    {"gen-sfx", "DIR", "write the synthesized sound pack (one WAV per bank row) into DIR", &runGenSfx}};

}  // namespace
