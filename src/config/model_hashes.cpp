/*
 * Rebuilds the model list in two passes: the first gathers trimmed names from the two text
 * settings, the second hashes and optionally logs them. Names keep their order, so the main model
 * name, unless blank, is entry 0.
 */
#include "config/model_hashes.h"

#include "config/settings.h"
#include "base/text.h"

namespace {

constexpr uint32_t kModelLineBytes = 80;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void addName(ModelHashList& list, const char* begin, const char* end) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    // Blank items are dropped, so "a, ,b" gives two names. The count test also keeps the writes
    // below inside the fixed arrays.
    if (begin == end || list.count >= kModelNameMax) return;
    TextBuilder(list.names[list.count], kModelNameCapacity)
        .appendBytes(begin, static_cast<uint32_t>(end - begin));
    list.hashes[list.count] = 0;
    ++list.count;
}

const char* endOf(const char* text) {
    while (*text) ++text;
    return text;
}

}  // namespace

void buildModelHashList(Settings& settings, ModelHashFunction hashOfName, void* context,
                        void (*log)(const char* text)) {
    ModelHashList& list = settings.modelHashes;
    list = ModelHashList{};

    // 1-2: the model name, then the extra names split at ",".
    addName(list, settings.model.name, endOf(settings.model.name));
    const char* item = settings.model.extraNames;
    while (list.count < kModelNameMax) {
        const char* comma = item;
        while (*comma && *comma != ',') ++comma;
        addName(list, item, comma);
        // The last item ends at the terminator; stepping past it would read beyond the text.
        if (*comma == 0) break;
        item = comma + 1;
    }

    // 3-4: each name's hash, and its log line.
    for (int32_t i = 0; i < list.count; ++i) {
        // The hash is stored before the log test, so it is filled in with logging off too.
        list.hashes[i] = hashOfName ? hashOfName(context, list.names[i]) : 0;
        if (!settings.debug.log || !log) continue;
        char line[kModelLineBytes];
        TextBuilder(line, kModelLineBytes)
            .append("Model ")
            .append(list.names[i])
            .append(" hash=")
            .appendHex(list.hashes[i], 8);
        log(line);
    }
}
