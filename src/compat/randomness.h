// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_RANDOMNESS_H
#define VESTRALON_COMPAT_RANDOMNESS_H

// The operating system's sources of randomness and of hard-to-predict
// counters. The random module (random.h) mixes these into its generators;
// nothing else should call them directly.

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills buf with n bytes from the kernel's cryptographic generator
// (getrandom(2), or /dev/urandom on kernels without it). Blocks only until
// the kernel's pool has been initialised once after boot. Returns false when
// the bytes could not be had; buf is then in an unspecified state.
bool GetSystemRandom(unsigned char* buf, size_t n);

// The current reading of the highest-resolution clock that never goes back
// (nanoseconds of CLOCK_MONOTONIC). Its low bits are the entropy wanted; the
// value itself means nothing across processes.
int64_t GetPerformanceCounter();

// Replaces data with a snapshot of the system's performance counters (the
// kernel's CPU, memory, interrupt, disk and network statistics under /proc),
// at most max_size bytes. Returns 0 when at least one source could be read,
// otherwise the errno of the last failure (never 0 on failure).
int GetSystemPerformanceData(std::vector<unsigned char>& data, size_t max_size);

#endif // VESTRALON_COMPAT_RANDOMNESS_H
