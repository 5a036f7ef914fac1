// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_EXECUTABLE_H
#define VESTRALON_COMPAT_EXECUTABLE_H

#include <string>

// The full path of the running executable as the kernel reports it (the
// target of /proc/self/exe), or the empty string when it cannot be read.
std::string GetExecutablePath();

#endif // VESTRALON_COMPAT_EXECUTABLE_H
