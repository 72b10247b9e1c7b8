// The threads of gamehost's process and their start-ups (thread_startups.cpp).
#pragma once

// A thread gamehost makes itself (a script thread), before it runs: its
// start does not count as the process's threads still settling.
void markOwnThread(unsigned long id);
void unmarkOwnThread(unsigned long id);

// Waits, at most `limitMs`, until no other thread of the process is starting
// up and none but gamehost's own has started for `quietMs`: for the end of
// the process. Returns 0 when they settled, else how many were still
// starting (1 when none was, but one had started too recently).
unsigned awaitSettledThreads(unsigned quietMs, unsigned limitMs);
