// `skyvette gen-controls`: the controls sections of README.md and
// Skyvette-README.txt, made from the controls table (src/config/controls.def).
//
//   skyvette gen-controls --markdown           print README.md's section
//   skyvette gen-controls --text               print Skyvette-README.txt's section
//   skyvette gen-controls --check FILE...      exit 1 when a file's section is not what the table makes
//   skyvette gen-controls --update FILE...     write the table's section into each file
//
// A file ending in ".md" takes the Markdown section: the lines after the
// heading "## Controls (players)" up to the next "## " heading. Any other file
// takes the text section: the lines after the heading "N. CONTROLS (the
// defaults)" and its underline, up to the next numbered heading.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/controls_table.h"
#include "tool_command.h"
#include "tool_files.h"

namespace {

constexpr size_t kTextWidth = 76;  // the text README's lines, indent included
constexpr const char kMarkdownHeading[] = "## Controls (players)";
constexpr const char kTextHeadingTail[] = ". CONTROLS (the defaults)";

std::string keys(const char* pattern, bool pad) {
    char buffer[256];
    TextBuilder text(buffer, sizeof buffer);
    appendControlKeys(text, pattern, pad);
    return buffer;
}

// "[Hop] ChargeMs above 0 (default 0)": each unmet need with its default.
std::string howToSwitchOn(const ControlRow& row) {
    std::string out;
    for (const ControlCondition& condition : row.needs) {
        if (controlConditionMetByDefault(condition)) continue;
        char buffer[128];
        TextBuilder text(buffer, sizeof buffer);
        appendControlNeed(text, condition);
        appendControlDefault(text, condition);
        out += (out.empty() ? "" : " and ") + std::string(buffer);
    }
    return out;
}

// "set [Hop] ChargeMs above 0 (default 0). Until then a hold hops like a tap."
std::string switchOn(const ControlRow& row) {
    std::string on = "set " + howToSwitchOn(row) + ".";
    if (row.offNote[0] != 0) on += std::string(" Until then ") + row.offNote + ".";
    return on;
}

// An empty cell: a dash (the text README stays plain ASCII).
std::string cell(const std::string& text) { return text.empty() ? "—" : text; }
std::string textCell(const std::string& text) { return text.empty() ? "-" : text; }

// "| name | keys | buttons | what it does |", without the line's end.
std::string markdownCells(const ControlRow& row) {
    return "| " + std::string(row.name) + " | " + cell(keys(row.keyboard, false)) + " | " + cell(keys(row.pad, true)) +
           " | " + row.does + " |";
}

std::string markdownSection() {
    std::string out;
    out += "\n";
    out += "Get into the car (the model `[Model] Name` names, \"skyvette\" by default): its systems switch on as\n";
    out += "you get in. Every key and button can be changed in `Skyvette.ini` (`[Keys]`, `[Pad]`); the names below\n";
    out += "are the defaults. The same table is written beside the bindings in `Skyvette.ini` and in\n";
    out += "`Skyvette-README.txt`.\n";
    out += "\n";
    out += "| Control | Keyboard | Pad | What it does |\n";
    out += "|---|---|---|---|\n";
    for (int32_t i = 0; i < kControlRowCount; ++i) {
        const ControlRow& row = kControlRows[i];
        if (controlWorksByDefault(row)) out += markdownCells(row) + "\n";
    }
    out += "\n";
    out += "Off until you switch them on in `Skyvette.ini`:\n";
    out += "\n";
    out += "| Control | Keyboard | Pad | What it does | To switch it on |\n";
    out += "|---|---|---|---|---|\n";
    for (int32_t i = 0; i < kControlRowCount; ++i) {
        const ControlRow& row = kControlRows[i];
        if (!controlWorksByDefault(row)) out += markdownCells(row) + " " + switchOn(row) + " |\n";
    }
    out += "\n";
    return out;
}

// `text` wrapped at kTextWidth, each line starting with `indent` blanks.
std::string wrapped(const std::string& text, size_t indent) {
    std::string out;
    std::string line(indent, ' ');
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (line.size() > indent && line.size() + 1 + word.size() > kTextWidth) {
            out += line + "\n";
            line = std::string(indent, ' ');
        }
        line += (line.size() > indent ? " " : "") + word;
        start = end + 1;
    }
    if (line.size() > indent) out += line + "\n";
    return out;
}

std::string padded(const std::string& text, size_t width) {
    return text.size() + 2 <= width ? text + std::string(width - text.size(), ' ') : text + "  ";
}

// "  Skyvette button   E                       LB" and what it does below.
std::string textRow(const ControlRow& row, bool off) {
    std::string out = "  " + padded(row.name, 20) + padded(textCell(keys(row.keyboard, false)), 26) +
                      textCell(keys(row.pad, true));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\n";
    out += wrapped(row.does, 6);
    if (off) out += wrapped("To switch it on: " + switchOn(row), 6);
    return out;
}

std::string textSection() {
    std::string out;
    out += wrapped("Get into the car (the model [Model] Name names, \"skyvette\" by default): its systems switch "
                   "on as you get in. Every key and button can be changed in Skyvette.ini, sections [Keys] and "
                   "[Pad]; the names below are the defaults, and the same table is written beside the bindings "
                   "in Skyvette.ini.",
                   0);
    out += "\n";
    out += "  " + padded("Control", 20) + padded("Keyboard", 26) + "Pad\n";
    for (int32_t i = 0; i < kControlRowCount; ++i) {
        if (controlWorksByDefault(kControlRows[i])) out += textRow(kControlRows[i], false);
    }
    out += "\n";
    out += "Off until you switch them on in Skyvette.ini:\n";
    out += "\n";
    for (int32_t i = 0; i < kControlRowCount; ++i) {
        if (!controlWorksByDefault(kControlRows[i])) out += textRow(kControlRows[i], true);
    }
    out += "\n\n";
    return out;
}

bool isMarkdown(const std::string& path) {
    return path.size() >= 3 && path.compare(path.size() - 3, 3, ".md") == 0;
}

bool isNumberedHeading(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    return i > 0 && i + 2 < line.size() && line[i] == '.' && line[i + 1] == ' ' && line[i + 2] >= 'A' &&
           line[i + 2] <= 'Z';
}

struct Section {
    size_t begin = std::string::npos;  // the first byte after the heading (and its underline)
    size_t end = std::string::npos;    // the first byte of the next heading, or the end
    std::string error;
};

// The byte offset of each line's start.
std::vector<size_t> lineStarts(const std::string& text) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
    return starts;
}

std::string lineAt(const std::string& text, size_t start) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

Section findSection(const std::string& text, bool markdown) {
    Section section;
    const std::vector<size_t> starts = lineStarts(text);
    size_t heading = starts.size();
    for (size_t i = 0; i < starts.size(); ++i) {
        const std::string line = lineAt(text, starts[i]);
        const bool match = markdown ? line == kMarkdownHeading
                                    : isNumberedHeading(line) && line.size() > std::strlen(kTextHeadingTail) &&
                                          line.compare(line.size() - std::strlen(kTextHeadingTail),
                                                       std::string::npos, kTextHeadingTail) == 0;
        if (match) {
            heading = i;
            break;
        }
    }
    if (heading == starts.size()) {
        section.error = markdown ? std::string("no line \"") + kMarkdownHeading + "\""
                                 : std::string("no heading \"N") + kTextHeadingTail + "\"";
        return section;
    }
    size_t body = heading + 1;
    if (!markdown) {
        if (body >= starts.size() || lineAt(text, starts[body]).find_first_not_of('-') != std::string::npos) {
            section.error = "the controls heading has no underline of dashes";
            return section;
        }
        ++body;
    }
    section.begin = body < starts.size() ? starts[body] : text.size();
    section.end = text.size();
    for (size_t i = body; i < starts.size(); ++i) {
        const std::string line = lineAt(text, starts[i]);
        // A text heading is underlined with dashes; a numbered step is not.
        const bool underlined = i + 1 < starts.size() && !lineAt(text, starts[i + 1]).empty() &&
                                lineAt(text, starts[i + 1]).find_first_not_of('-') == std::string::npos;
        if (markdown ? line.compare(0, 3, "## ") == 0 : isNumberedHeading(line) && underlined) {
            section.end = starts[i];
            break;
        }
    }
    return section;
}

// The section as the table makes it, with the file's own line ends.
std::string generatedFor(const std::string& fileText, bool markdown) {
    std::string section = markdown ? markdownSection() : textSection();
    if (fileText.find("\r\n") == std::string::npos) return section;
    std::string crlf;
    for (char c : section) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

constexpr const char kName[] = "gen-controls";

// 0: every file's section is the table's (or was written); 1: a --check
// found one that is not; 2: a file could not be read or written, or holds
// no controls section.
int checkOrUpdate(int argc, char** argv, bool update) {
    if (argc == 0) return toolUsageError(kName, update ? "--update needs the FILEs to write" : "--check needs the FILEs to check");
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        std::string text;
        std::string error;
        if (!readWholeFile(argv[i], &text, &error)) {
            std::fprintf(stderr, "skyvette gen-controls: cannot read %s: %s\n", argv[i], error.c_str());
            status = 2;
            continue;
        }
        const bool markdown = isMarkdown(argv[i]);
        const Section section = findSection(text, markdown);
        if (!section.error.empty()) {
            std::fprintf(stderr, "skyvette gen-controls: %s: %s\n", argv[i], section.error.c_str());
            status = 2;
            continue;
        }
        const std::string wanted = generatedFor(text, markdown);
        const std::string current = text.substr(section.begin, section.end - section.begin);
        if (current == wanted) {
            std::printf("%s: the controls section is the table's\n", argv[i]);
            continue;
        }
        if (!update) {
            std::printf("%s: the controls section differs from the table (src/config/controls.def); "
                        "run skyvette gen-controls --update %s\n",
                        argv[i], argv[i]);
            if (status == 0) status = 1;
            continue;
        }
        const std::string result = text.substr(0, section.begin) + wanted + text.substr(section.end);
        FILE* out = std::fopen(argv[i], "wb");
        const bool written = out != nullptr && std::fwrite(result.data(), 1, result.size(), out) == result.size();
        if (out == nullptr || std::fclose(out) != 0 || !written) {
            std::fprintf(stderr, "skyvette gen-controls: could not write %s\n", argv[i]);
            status = 2;
            continue;
        }
        std::printf("%s: the controls section written from the table\n", argv[i]);
    }
    return status;
}

int runGenControls(int argc, char** argv) {
    if (argc == 0) return toolUsageError(kName, "give --markdown, --text, --check FILE... or --update FILE...");
    const std::string mode = argv[0];
    if (mode == "--check") return checkOrUpdate(argc - 1, argv + 1, false);
    if (mode == "--update") return checkOrUpdate(argc - 1, argv + 1, true);
    if (mode != "--markdown" && mode != "--text") return toolUsageError(kName, ("unknown option " + mode).c_str());
    if (argc > 1) return toolUsageError(kName, (mode + " takes no FILE").c_str());
    std::fputs((mode == "--markdown" ? markdownSection() : textSection()).c_str(), stdout);
    return 0;
}

constexpr const char kHelp[] =
    "Makes the controls sections of README.md and Skyvette-README.txt from the\n"
    "controls table (src/config/controls.def): every control with its keys and\n"
    "pad buttons side by side, and those the default settings leave off with\n"
    "how to switch them on.\n"
    "\n"
    "  --markdown       print README.md's section\n"
    "  --text           print Skyvette-README.txt's section\n"
    "  --check FILE...  say for each FILE whether its section is the table's\n"
    "  --update FILE... write the table's section into each FILE\n"
    "\n"
    "A FILE ending in .md has its section after the line \"## Controls (players)\"\n"
    "up to the next \"## \" heading; any other FILE after the heading\n"
    "\"N. CONTROLS (the defaults)\" and its line of dashes, up to the next\n"
    "numbered heading. The rest of a FILE and its line ends stay as they are.\n"
    "\n"
    "exit code: 0 every section is the table's (or was written), 1 --check found\n"
    "one that is not, 2 a wrong argument, or a FILE that cannot be read or\n"
    "written or holds no controls section\n";

const ToolCommandRegistration registration{
    {kName, "--markdown | --text | --check FILE... | --update FILE...",
     "the READMEs' controls sections from the controls table (src/config/controls.def)", kHelp, &runGenControls}};

}  // namespace
