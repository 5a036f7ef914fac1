// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_SIGNALS_H
#define VESTRALON_COMPAT_SIGNALS_H

// Process signals behind plain names. The handlers run on whatever thread
// the kernel picks, at any moment, so they may only do atomic stores.

// Connects SIGTERM and SIGINT to `onTerminate` and SIGHUP to `onHangup`, and
// ignores SIGPIPE, so that writing to a peer or client that went away fails
// with EPIPE instead of ending the process. Interrupted system calls are
// restarted. Returns false when one of the four could not be set (the
// others stay set).
bool InstallProcessSignalHandlers(void (*onTerminate)(int), void (*onHangup)(int));

#endif // VESTRALON_COMPAT_SIGNALS_H
