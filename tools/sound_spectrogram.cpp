/*
 * Draws a run's sound as a picture by running the external sox program through the system shell.
 * The old picture is removed first, then sox is looked for, and only then is the drawing command
 * built and run.
 */
#include "sound_spectrogram.h"

#include <cstdlib>
#include <filesystem>

#include "sim/host/scenario_run.h"

namespace {

#ifdef _WIN32
// Asks the program itself: a `where` can answer yes without finding it.
constexpr const char kFindSox[] = "sox --version >nul 2>&1";
constexpr const char kNoErrors[] = " 2>nul";
constexpr char kQuote = '"';
#else
constexpr const char kFindSox[] = "command -v sox >/dev/null 2>&1";
constexpr const char kNoErrors[] = " 2>/dev/null";
constexpr char kQuote = '\'';
#endif

std::string quoted(const std::string& text) { return kQuote + text + kQuote; }

bool drawSpectrogram(const std::string& wavPath, const std::string& pngPath, const std::string& title) {
    // The -n discards the audio output, as the spectrogram effect writes the picture itself.
    // Resampling to 32k puts the top of the picture at half that rate, 16 kHz.
    const std::string command = "sox " + quoted(wavPath) + " -n remix - rate 32k spectrogram -x 1200 -y 513 -z 90 -t " +
                                quoted(title) + " -c " + quoted("time across, frequency up, brighter is louder") +
                                " -o " + quoted(pngPath) + kNoErrors;
    return std::system(command.c_str()) == 0;
}

}  // namespace

std::string writeSoundSpectrogram(const std::string& folder, const char* scenario, bool soundWritten) {
    const std::string png = folder + "/" + kSoundSpectrogramName;
    std::error_code ignored;
    std::filesystem::remove(png, ignored);  // an earlier run's picture never stands for this run's sound
    if (!soundWritten) return "";
    // Checked separately because sox's own error text is discarded, so a missing program could not
    // otherwise be told from a failed drawing.
    if (std::system(kFindSox) != 0) return std::string("no ") + kSoundSpectrogramName + ": sox is not installed";
    if (!drawSpectrogram(folder + "/" + sim::kSoundWavName, png, std::string("skyvette sim ") + scenario)) {
        return std::string(kSoundSpectrogramName) + " could not be written (sox failed)";
    }
    return "";
}
