// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_PLATFORM_H
#define VESTRALON_COMPAT_PLATFORM_H

// Process and user services of the platform behind plain names: the home
// directory, thread names, the open-file limit, the command interpreter and
// the locale check that process set-up needs.

#include <string>

// The user's home directory: $HOME when it is set and not empty, otherwise
// the password database's entry for the real user id. Empty when neither
// gives one.
std::string GetHomeDirectory();

// Gives the calling thread a name that tools such as top and gdb show. The
// kernel keeps at most 15 characters; longer names are cut.
void SetThreadName(const char* name);

// Raises the soft limit on open files to `wanted` when it is lower (never
// above the hard limit, never lowering it), then returns the soft limit in
// force, capped at INT_MAX. When the limit cannot be read, returns `wanted`.
int RaiseOpenFileLimit(int wanted);

// The number of processors this process may run on (its CPU affinity
// mask, as taskset sets it); at least 1. Falls back to the processors
// online when the mask cannot be read.
int GetAvailableCores();

// Runs `command` through /bin/sh and waits for it. Returns the command's exit
// code; 128 + the signal number when it was ended by a signal (as shells
// report it); -1 when no shell could be started.
int RunShellCommand(const std::string& command);

// When the locale named by the environment (LC_ALL, LC_CTYPE, LANG) does not
// exist on this system, the C++ runtime throws on the first std::locale("")
// (the path library does so lazily, from any thread). Falls back to the "C"
// locale for the whole process in that case by setting LC_ALL=C. Returns true
// when the environment's locale was usable as it was.
bool EnsureUsableLocale();

#endif // VESTRALON_COMPAT_PLATFORM_H
