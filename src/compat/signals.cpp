// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/signals.h>

#include <csignal>
#include <cstring>

namespace {
// Installs process-wide signal handlers through one helper that gives them all the same flags and
// an empty extra mask.
bool SetHandler(int sig, void (*handler)(int))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(sig, &sa, nullptr) == 0;
}
} // namespace

bool InstallProcessSignalHandlers(void (*onTerminate)(int), void (*onHangup)(int))
{
    bool ok = SetHandler(SIGTERM, onTerminate);
    // The non-short-circuit &= lets the remaining signals be set even after an earlier one failed.
    ok &= SetHandler(SIGINT, onTerminate);
    ok &= SetHandler(SIGHUP, onHangup);
    ok &= SetHandler(SIGPIPE, SIG_IGN);
    return ok;
}
