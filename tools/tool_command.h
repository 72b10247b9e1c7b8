// Subcommands of the `skyvette` tool. Each subcommand lives in its own file
// and registers itself with one static ToolCommandRegistration, so adding a
// subcommand never touches main.cpp or another subcommand:
//
//     static const ToolCommandRegistration registration{
//         {"check-ini", "[--quiet] FILE", "check a Skyvette.ini ...", kHelp, &runCheckIni}};
//
// main.cpp answers `--help` and `--version` for every subcommand before it
// runs: `run` never sees them.
#pragma once

struct ToolCommand {
    const char* name;       // first argument, e.g. "check-ini"
    const char* arguments;  // usage after the name, e.g. "[--quiet] FILE"
    const char* summary;    // one line for the command list
    // What `skyvette NAME --help` prints after the usage line: what it does,
    // every option, what it writes and its exit codes.
    const char* help;
    // Runs with the arguments after the name; the process exit code: 0 done
    // (and, for a check, nothing found), 1 a check found something, 2 the
    // command could not run (a wrong argument, a file it cannot read).
    int (*run)(int argc, char** argv);
};

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(const ToolCommand& command);
    ToolCommand command;
    const ToolCommandRegistration* next;  // registrations form a list in static-initialisation order
};

// The registered subcommands (in no particular order).
const ToolCommandRegistration* firstToolCommand();

// The registered subcommand of that name, or null.
const ToolCommand* findToolCommand(const char* name);

// For a wrong argument: "skyvette NAME: MESSAGE", the usage line and where
// the help is, on the standard error. Returns 2, the exit code.
int toolUsageError(const char* name, const char* message);

// The value of the option at argv[*at] (advancing *at past it), or null
// after saying on the standard error that the option needs `what`: at the
// end of the arguments, or when what follows is another option.
const char* takeOptionValue(const char* name, int argc, char** argv, int* at, const char* what);
