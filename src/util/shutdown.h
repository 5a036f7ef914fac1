// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_SHUTDOWN_H
#define VESTRALON_UTIL_SHUTDOWN_H

#include <atomic>

// The process-wide request to stop. False at program start; set by
// StartShutdown from any thread (the GUI, the "stop" command, fatal storage
// errors, the block import thread) and polled by the main window and by long
// validation loops. Only start-up ever clears it, when the user chooses to
// rebuild the block database after it failed to load. Written and read
// without a lock; the store is sequentially consistent.
extern std::atomic<bool> fRequestShutdown;

// Sets fRequestShutdown; setting it again changes nothing.
void StartShutdown();
// Whether shutdown has been requested.
bool ShutdownRequested();

#endif // VESTRALON_UTIL_SHUTDOWN_H
