// Subcommands of the `skyvette` tool. Each subcommand lives in its own file
// and registers itself with one static ToolCommandRegistration, so adding a
// subcommand never touches main.cpp or another subcommand:
//
//     static const ToolCommandRegistration registration{
//         {"check-ini", "FILE", "print what the plug-in logs when it loads FILE", &runCheckIni}};
#pragma once

struct ToolCommand {
    const char* name;       // first argument, e.g. "check-ini"
    const char* arguments;  // usage after the name, e.g. "FILE"
    const char* summary;    // one line for the usage text
    // Runs with the arguments after the name; the process exit code.
    int (*run)(int argc, char** argv);
};

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(const ToolCommand& command);
    ToolCommand command;
    const ToolCommandRegistration* next;  // registrations form a list in static-initialisation order
};

// The registered subcommands (in no particular order).
const ToolCommandRegistration* firstToolCommand();
