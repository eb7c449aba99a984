#pragma once

struct CommandLine;

// Carries out what the command line asks that needs no window (help, version, a refusal, a
// render) and gives the program's exit status. No instance lock is taken, so all of them run
// beside a playing Orvalle and in scripts.
int runInTerminal(const CommandLine& command, int argc, char* argv[]);
