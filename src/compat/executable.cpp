// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/executable.h>

#include <climits>
#include <unistd.h>

std::string GetExecutablePath()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf));
    // readlink does not terminate the text and silently truncates: a result
    // that fills the buffer may be cut, so it counts as a failure.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(buf)) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}
