// The `skyvette` command-line tool: dispatches to the registered subcommands,
// and answers --help and --version for the tool and for each of them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "build_version.h"
#include "tool_command.h"

namespace {

// The head lives inside a function so that it is initialized on first use: registrations built
// during static initialization may run in any order across source files. The reference lets the
// constructor replace it.
const ToolCommandRegistration*& listHead() {
    static const ToolCommandRegistration* head = nullptr;
    return head;
}

std::vector<const ToolCommand*> sortedCommands() {
    std::vector<const ToolCommand*> commands;
    for (const ToolCommandRegistration* r = firstToolCommand(); r; r = r->next) commands.push_back(&r->command);
    // The list's order follows the order of registration, so it is sorted by name for a steady
    // listing.
    std::sort(commands.begin(), commands.end(),
              [](const ToolCommand* a, const ToolCommand* b) { return std::strcmp(a->name, b->name) < 0; });
    return commands;
}

void printUsage(FILE* stream) {
    std::fprintf(stream,
                 "usage: skyvette COMMAND [ARGUMENTS]\n"
                 "       skyvette COMMAND --help    what COMMAND does, its options and outputs\n"
                 "       skyvette --version\n\ncommands:\n");
    for (const ToolCommand* command : sortedCommands()) {
        std::fprintf(stream, "  %s %s\n      %s\n", command->name, command->arguments, command->summary);
    }
}

void printCommandHelp(const ToolCommand& command) {
    // The help text is printed as it stands and must bring its own final line end.
    std::printf("usage: skyvette %s %s\n\n%s\n\n%s", command.name, command.arguments, command.summary, command.help);
}

bool isHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

bool isVersion(const char* argument) { return std::strcmp(argument, "--version") == 0; }

void printVersion() { std::printf("%s\n", SKYVETTE_VERSION_TEXT); }

}  // namespace

// Puts the registration at the front: `next` takes the old head before the body replaces it. The
// list keeps this object's address, so it must neither move nor die while the list is in use.
ToolCommandRegistration::ToolCommandRegistration(const ToolCommand& registered)
    : command(registered), next(listHead()) {
    listHead() = this;
}

const ToolCommandRegistration* firstToolCommand() { return listHead(); }

// The match is exact, including letter case. If two commands share a name, the one registered last
// is found.
const ToolCommand* findToolCommand(const char* name) {
    for (const ToolCommandRegistration* r = firstToolCommand(); r; r = r->next) {
        if (std::strcmp(r->command.name, name) == 0) return &r->command;
    }
    return nullptr;
}

int toolUsageError(const char* name, const char* message) {
    const ToolCommand* command = findToolCommand(name);
    std::fprintf(stderr, "skyvette %s: %s\n", name, message);
    if (command) std::fprintf(stderr, "usage: skyvette %s %s\n", name, command->arguments);
    std::fprintf(stderr, "(skyvette %s --help says more)\n", name);
    // The same exit code main gives for a usage error, so a command can return this call's result
    // directly.
    return 2;
}

// On success `*at` moves onto the value, so the caller's own increment goes on to the next
// argument: for "--out a.wav" with `*at` 0 it returns "a.wav" and leaves 1. On null the error is
// already printed and `*at` is unchanged. A value may start with one dash, as "-5" does, but not
// with two.
const char* takeOptionValue(const char* name, int argc, char** argv, int* at, const char* what) {
    const char* option = argv[*at];
    if (*at + 1 >= argc || std::strncmp(argv[*at + 1], "--", 2) == 0) {
        toolUsageError(name, (std::string(option) + " needs a value: " + what).c_str());
        return nullptr;
    }
    *at += 1;
    return argv[*at];
}

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const char* first = argv[1];
    if (isHelp(first) || std::strcmp(first, "help") == 0) {
        // An unknown name after "help" falls back to the general usage and still exits with 0.
        const ToolCommand* command = argc > 2 ? findToolCommand(argv[2]) : nullptr;
        if (command) {
            printCommandHelp(*command);
        } else {
            printUsage(stdout);
        }
        return 0;
    }
    if (isVersion(first)) {
        printVersion();
        return 0;
    }
    const ToolCommand* command = findToolCommand(first);
    if (!command) {
        std::fprintf(stderr, "skyvette: unknown command '%s'\n\n", first);
        printUsage(stderr);
        return 2;
    }
    // Runs before the command and over all its arguments, so a command never receives --help, -h
    // or --version, not even as an option's value.
    for (int i = 2; i < argc; ++i) {
        if (isHelp(argv[i])) {
            printCommandHelp(*command);
            return 0;
        }
        if (isVersion(argv[i])) {
            printVersion();
            return 0;
        }
    }
    // The command's argv[0] is its first argument, not its name.
    const int code = command->run(argc - 2, argv + 2);
    std::fflush(stdout);
    return code;
}
