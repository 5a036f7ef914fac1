// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_PROCESS_H
#define VESTRALON_COMPAT_PROCESS_H

// Child processes behind plain names, for the fault-injection tests that kill
// a writer at an arbitrary moment: a forked copy of this process that reports
// over a pipe, a kill that the child cannot catch, and the wait for its end.

#include <cstddef>
#include <functional>

// Forks. The child runs `body` with the write end of a fresh pipe and ends
// with its result as exit code (without running the parent's exit handlers);
// the parent gets the child's pid and the read end in `readFd`. Returns -1
// (nothing started, nothing left open) on failure.
int ForkWithPipe(const std::function<int(int writeFd)>& body, int& readFd);

// Writes all `size` bytes to the descriptor, retrying short writes. False on
// failure.
bool PipeWriteAll(int fd, const void* data, size_t size);

// Reads up to `size` bytes; returns the count, 0 at the end of the data, -1
// on failure.
long PipeRead(int fd, void* data, size_t size);

void PipeClose(int fd);

// Ends the process at once with SIGKILL, which it can neither catch nor
// delay. False when no such process could be signalled.
bool KillProcessHard(int pid);

// Waits for the child to end: its exit code, or 128 + the signal number when
// a signal ended it, -1 when it cannot be waited for.
int WaitForProcess(int pid);

#endif // VESTRALON_COMPAT_PROCESS_H
