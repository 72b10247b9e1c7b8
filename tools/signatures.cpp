// `skyvette signatures [--out FILE] GAME.EXE...`: reads each game executable
// at the code signatures' addresses and writes the game audio alias's data
// file (src/gameaudio/signature_bytes.inc) to FILE, or to the standard output.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "gameaudio/pe_signatures.h"
#include "tool_command.h"
#include "tool_files.h"

namespace {

// Works in two stages: runSignatures fills one entry per executable, in command-line order, then
// formats all entries in memory and only afterwards opens the output. A file that cannot be read
// or is refused ends the run before that point, so an existing data file stays as it was. The
// registration at the end ties the command word and help to runSignatures.
constexpr const char kName[] = "signatures";
constexpr uint32_t kOutputBytes = 64 * 1024;

// argv holds only what follows the command word, so the scan starts at 0. The return value is the
// exit code that kHelp documents; keep the two in step.
int runSignatures(int argc, char** argv) {
    const char* outPath = nullptr;
    std::vector<const char*> inputs;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0) {
            // i goes in by address so the scan can move past the value: `--out x.inc A.EXE` leaves
            // only A.EXE as an input. A repeated --out replaces the earlier one.
            outPath = takeOptionValue(kName, argc, argv, &i, "the data file to write");
            if (!outPath) return 2;
        } else if (argv[i][0] == '-') {
            // Any leading dash lands here, so an executable named -a.exe has to be given as
            // ./-a.exe.
            return toolUsageError(kName, (std::string("unknown option ") + argv[i]).c_str());
        } else {
            inputs.push_back(argv[i]);
        }
    }
    if (inputs.empty()) return toolUsageError(kName, "give the game executables GAME.EXE...");
    std::vector<SignatureBytesEntry> entries(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string bytes, error;
        if (!readWholeFile(inputs[i], &bytes, &error)) {
            std::fprintf(stderr, "skyvette signatures: cannot read %s: %s\n", inputs[i], error.c_str());
            return 2;
        }
        char reason[200];
        TextBuilder why(reason, sizeof reason);
        const GameBuildDescriptor* build = extractSignatureBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                 bytes.size(), entries[i], why);
        if (!build) {
            std::fprintf(stderr, "skyvette signatures: %s: %s\n", inputs[i], reason);
            return 1;
        }
        // Progress goes to the standard error because the standard output may be carrying the data
        // file itself.
        std::fprintf(stderr, "%s: %s, %u code signatures read\n", inputs[i], build->name, kCodeSignatureCount);
    }
    auto buffer = std::make_unique<char[]>(kOutputBytes);
    TextBuilder text(buffer.get(), kOutputBytes);
    writeSignatureBytesFile(text, entries.data(), static_cast<uint32_t>(entries.size()));
    // Binary mode keeps the Windows C library from turning each \n into \r\n.
    FILE* out = outPath ? std::fopen(outPath, "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "skyvette signatures: cannot write %s\n", outPath);
        return 2;
    }
    const bool written = std::fwrite(text.c_str(), 1, text.length, out) == text.length;
    // Buffered bytes may reach the disk only here, so a full disk can show up after fwrite
    // reported success. stdout is flushed but left open, as it was not opened here.
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "skyvette signatures: could not write %s\n", outPath ? outPath : "the output");
        return 2;
    }
    return 0;
}

constexpr const char kHelp[] =
    "For maintainers. Tells each game executable's build from its header (link\n"
    "time stamp and image size), reads the code bytes at the game audio alias's\n"
    "signature addresses through the file's sections, and writes the data file\n"
    "src/gameaudio/signature_bytes.inc with every build given (a build left out\n"
    "stays refused). An executable of any other build is refused. Each file read\n"
    "is named on the standard error.\n"
    "\n"
    "options:\n"
    "  --out FILE    write the data file to FILE (replaced); else to the standard output\n"
    "\n"
    "exit code: 0 written, 1 an executable of an unknown build, 2 a file that cannot\n"
    "be read or written, or a wrong argument\n";

const ToolCommandRegistration registration{
    {kName, "[--out FILE] GAME.EXE...",
     "read the game executables' code signatures into the game audio data file (src/gameaudio/signature_bytes.inc)",
     kHelp, &runSignatures}};

}  // namespace
