// Checks a status text with a real JSON parser (python3's json module): it
// must be exactly one object followed by LF, and the parser reports every
// member as a line "path=value" in document order, nested members as
// "outer.inner", array elements as "outer[i].inner". Duplicate keys fail.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace json_check {

// The texts are checked in one python3 run, and its report lines are sorted back into one Parsed
// per text. paths and values run in parallel: entry i of one belongs to entry i of the other, so
// both must grow together. A text that fails holds only the error; an empty object is ok with no
// paths at all.
struct Parsed {
    bool ok = false;
    std::string error;                  // the parser's complaint when not ok
    std::vector<std::string> paths;     // member paths in order
    std::vector<std::string> values;    // each member's value as python's json.dumps renders it
    // The lookup cannot confuse a real member with the "<absent>" mark: a string value keeps its
    // JSON quotes, so even the text <absent> would come back as "\"<absent>\"".
    std::string value(const std::string& path) const {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == path) return values[i];
        return "<absent>";
    }
    bool has(const std::string& path) const { return value(path) != "<absent>"; }
    // Top-level member names in order.
    std::vector<std::string> topLevel() const {
        std::vector<std::string> names;
        for (const std::string& p : paths)
            if (p.find('.') == std::string::npos && p.find('[') == std::string::npos) names.push_back(p);
        return names;
    }
    // Gives direct members only, with the prefix taken off: for "boarding", the path
    // "boarding.phase" yields "phase", while a rest that still holds a dot or a bracket lies
    // deeper and is skipped. An absent object and an empty one both give an empty list.
    std::vector<std::string> membersOf(const std::string& object) const {
        std::vector<std::string> names;
        const std::string prefix = object + ".";
        for (const std::string& p : paths) {
            if (p.rfind(prefix, 0) != 0) continue;
            const std::string rest = p.substr(prefix.size());
            if (rest.find('.') == std::string::npos && rest.find('[') == std::string::npos) names.push_back(rest);
        }
        return names;
    }
};

// The pairs hook turns each object into a list of tuples, which keeps order and lets duplicates be
// seen before a dict would merge them. Telling an object from an array then rests on the first
// element being a tuple, so an empty object prints as [] like an empty array. A filled object
// prints as {...} and its members follow on their own lines; plain array elements show only in the
// array's value.
constexpr const char kScript[] = R"PY(
import json, sys
def pairs(items):
    keys = [k for k, _ in items]
    if len(keys) != len(set(keys)):
        raise ValueError('duplicate key')
    return items
def dump(v):
    if isinstance(v, list) and v and isinstance(v[0], tuple):
        return '{...}'
    if isinstance(v, list):
        return '[' + ','.join(dump(x) for x in v) + ']'
    return json.dumps(v)
def walk(prefix, node):
    if isinstance(node, list) and (not node or isinstance(node[0], tuple)):
        for k, v in node:
            path = prefix + '.' + k if prefix else k
            print(path + '\t' + dump(v))
            walk(path, v)
    elif isinstance(node, list):
        for i, v in enumerate(node):
            walk('%s[%d]' % (prefix, i), v)
def check(name):
    raw = open(name, 'rb').read()
    if not raw.endswith(b'}\n'):
        print('ERROR not ended by }LF'); return
    try:
        doc = json.loads(raw.decode('utf-8'), object_pairs_hook=pairs)
    except Exception as e:
        print('ERROR ' + str(e).replace('\n', ' ')); return
    if not isinstance(doc, list) or (doc and not isinstance(doc[0], tuple)):
        print('ERROR not an object'); return
    walk('', doc)
for name in sys.argv[1:]:
    print('@@document')
    check(name)
)PY";

// Parses every text with one run of the parser.
inline std::vector<Parsed> parseAll(const std::vector<std::string>& texts) {
    std::vector<Parsed> results(texts.size());
    if (texts.empty()) return results;
    char dir[] = "/tmp/skyvette_json_XXXXXX";
    if (!mkdtemp(dir)) {
        for (Parsed& p : results) p.error = "no temporary folder";
        return results;
    }
    const std::string script = std::string(dir) + "/check.py";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // python3 opens the file. The documents below rely on the same.
    std::ofstream(script) << kScript;
    std::string command = "python3 " + script;
    std::vector<std::string> documents;
    // The files go on the command line in the order of texts; the reader below depends on that
    // order to match answers to results.
    for (size_t i = 0; i < texts.size(); ++i) {
        documents.push_back(std::string(dir) + "/status" + std::to_string(i) + ".json");
        std::ofstream(documents.back(), std::ios::binary) << texts[i];
        command += " " + documents.back();
    }
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
        pclose(pipe);
    }
    // The folder must be empty before rmdir can remove it, so the documents and the script go
    // first.
    for (const std::string& document : documents) std::remove(document.c_str());
    std::remove(script.c_str());
    rmdir(dir);
    std::istringstream lines(output);
    std::string line;
    int index = -1;
    while (std::getline(lines, line)) {
        // Each marker moves on to the next text and takes it as ok until an ERROR line says
        // otherwise. If python3 never ran there is no marker, and every result keeps ok false.
        if (line == "@@document") {
            ++index;
            if (index < static_cast<int>(results.size())) results[index].ok = true;
            continue;
        }
        if (index < 0 || index >= static_cast<int>(results.size())) continue;
        Parsed& parsed = results[index];
        if (line.rfind("ERROR", 0) == 0) {
            parsed.ok = false;
            parsed.error = line;
            continue;
        }
        // The script separates path and value with a tab. json.dumps escapes tabs and line breaks
        // inside strings, so a value stays on one line.
        const size_t tab = line.find('\t');
        parsed.paths.push_back(line.substr(0, tab));
        parsed.values.push_back(tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    for (Parsed& parsed : results)
        if (!parsed.ok && parsed.error.empty()) parsed.error = "no answer from python3";
    return results;
}

// Starts a python3 process for each call; parseAll is the cheaper way to check many texts.
inline Parsed parse(const std::string& text) { return parseAll({text}).front(); }

// The members every status object holds, in order (replayTravel only
// while the replay scenario is 7).
inline const std::vector<std::string> kTopLevelMembers = {
    "build", "platform", "timeMs", "inCar", "playerDrives", "armed", "kids", "mission", "calibrating",
    "mode", "flip", "speedKmh", "vLocal", "pos", "height", "upZ", "onGround", "downforceG", "wing",
    "gas", "gasLocked", "forceCalls", "forceCallsMax", "nativeCalls", "fps", "dt", "jets", "puffsPerS",
    "jetStart", "jetOk", "jetFail", "jetRestart", "jetLive", "trails", "puffFail", "burstPending",
    "missingGroups", "missingNatives", "lastEvent", "lastError", "stage", "stage_t", "spawned",
    "door_ratio", "faults", "blast", "api", "audio", "sound", "water", "drift", "menu", "buildingProximity",
    "replay", "boardingGate", "boarding"};

// The first 45 names end with "faults"; "blast" is the first one left out. A name added or removed
// before that point shifts the cut, so the 45 must change with it.
inline const std::vector<std::string> kStageOneMembers(kTopLevelMembers.begin(), kTopLevelMembers.begin() + 45);

}  // namespace json_check
