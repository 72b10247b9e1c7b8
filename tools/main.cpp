// The `skyvette` command-line tool: dispatches to the registered subcommands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tool_command.h"

namespace {

// Registrations are static objects in several source files, and their constructors may run before
// this file's own statics are set up. A static inside a function is initialized on first use, so
// the head is ready for whichever registration comes first.
const ToolCommandRegistration*& listHead() {
    static const ToolCommandRegistration* head = nullptr;
    return head;
}

// The list's order follows static initialization across source files, which the language leaves
// open; sorting by name keeps the help text stable.
std::vector<const ToolCommand*> sortedCommands() {
    std::vector<const ToolCommand*> commands;
    for (const ToolCommandRegistration* r = firstToolCommand(); r; r = r->next) commands.push_back(&r->command);
    std::sort(commands.begin(), commands.end(),
              [](const ToolCommand* a, const ToolCommand* b) { return std::strcmp(a->name, b->name) < 0; });
    return commands;
}

int usage(FILE* stream) {
    std::fprintf(stream, "usage: skyvette COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const ToolCommand* command : sortedCommands()) {
        std::fprintf(stream, "  %s %s\n      %s\n", command->name, command->arguments, command->summary);
    }
    return 2;
}

}  // namespace

// The initializer reads the old head before the body replaces it, so the new entry goes in front.
ToolCommandRegistration::ToolCommandRegistration(const ToolCommand& registered)
    : command(registered), next(listHead()) {
    listHead() = this;
}

const ToolCommandRegistration* firstToolCommand() { return listHead(); }

int main(int argc, char** argv) {
    if (argc < 2) return usage(stderr);
    if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(stdout);
        return 0;
    }
    for (const ToolCommand* command : sortedCommands()) {
        // For `skyvette gen-sfx out`, argc is 3 and the command receives argc 1 with argv[0]
        // "out".
        if (std::strcmp(argv[1], command->name) == 0) return command->run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "skyvette: unknown command '%s'\n\n", argv[1]);
    return usage(stderr);
}
