// What the self-checking Windows test programs share: EXPECT lines that
// print "FAIL: ...", the "PASS" verdict, and the command dispatch
// (PROGRAM.exe COMMAND [ARG...]).
#pragma once

#include <cstdio>
#include <cstring>

namespace check_program {

inline int& failures() {
    static int count = 0;
    return count;
}

inline void expect(bool condition, int line, const char* what) {
    if (condition) return;
    ++failures();
    std::printf("FAIL: line %d: %s\n", line, what);
}

// "PASS" and 0 when no expectation failed, else 1.
inline int verdict() {
    if (failures() == 0) std::printf("PASS\n");
    return failures() == 0 ? 0 : 1;
}

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);  // the arguments after the command name
};

// Runs the command named by argv[1]; prints the usage and returns 2 otherwise.
template <size_t Count>
int runCommand(const char* program, const Command (&commands)[Count], int argc, char** argv) {
    if (argc >= 2) {
        for (const Command& command : commands) {
            if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
        }
    }
    std::printf("usage: %s COMMAND [ARG...]; commands:", program);
    for (const Command& command : commands) std::printf(" %s", command.name);
    std::printf("\n");
    return 2;
}

}  // namespace check_program

#define EXPECT(condition) check_program::expect((condition), __LINE__, #condition)
