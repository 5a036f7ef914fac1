// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RANDOM_H
#define VESTRALON_RANDOM_H

// The node's random numbers, in three grades:
//  - general: OpenSSL's generator (GetRandBytes, GetRand, GetRandInt,
//    GetRandHash), which seeds itself from the kernel and to which the process
//    adds clock readings and, for strong requests, the system's performance
//    counters;
//  - strong, for private keys and wallet master keys: GetStrongRandBytes
//    hashes OpenSSL's output together with the kernel's own generator, so that
//    either source alone suffices;
//  - fast and not cryptographic, for frequent choices: FastRandomContext.
//
// Every function here may be called from any thread. A failure of any random
// source is fatal: "Failed to read randomness, aborting" is logged and the
// process aborts at once.

#include <util/uint256.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Adds one reading of the high-resolution clock to OpenSSL's pool, crediting
// 1.5 bytes of entropy.
void RandAddSeed();

// Fills num bytes at buf from OpenSSL's generator.
void GetRandBytes(unsigned char* buf, int num);

// A uniformly distributed number in [0, nMax); 0 when nMax is 0 (then nothing
// is drawn).
uint64_t GetRand(uint64_t nMax);

// The same for a non-negative 32-bit bound. A negative bound is a programming
// error (assertion).
int GetRandInt(int nMax);

// 32 bytes from OpenSSL's generator.
uint256 GetRandHash();

// Fills num bytes (0 to 32; more fails the assertion "num <= 32") with strong
// randomness: SHA-512 over 32 bytes of OpenSSL output and 32 bytes of the
// kernel's generator. Before drawing it adds a clock reading to OpenSSL's
// pool and, at most once every 600 seconds of GetTime() (which may be
// mocked), the system's performance counters; the first strong request of the
// process always reads them.
void GetStrongRandBytes(unsigned char* buf, int num);

// A fast, non-cryptographic generator: two 16-bit multiply-with-carry
// generators combined. A plain value, not safe for concurrent use; give each
// thread (or each lock-guarded owner) its own.
class FastRandomContext
{
public:
    // Deterministic seeding starts from z = w = 11 (tests only); otherwise
    // both words come from GetRandBytes, never a value at which a recurrence
    // stands still (z: 0 or 0x9068ffff; w: 0 or 0x464fffff).
    explicit FastRandomContext(bool fDeterministic = false);

    uint32_t NextRand32()
    {
        Rz = 36969 * (Rz & 65535) + (Rz >> 16);
        Rw = 18000 * (Rw & 65535) + (Rw >> 16);
        return (Rw << 16) + Rz;
    }

    uint32_t Rz; // state word z
    uint32_t Rw; // state word w
};

// For tests: replaces the source of the system's performance counters that
// strong requests read (see GetSystemPerformanceData in compat/randomness.h
// for the contract); nullptr restores the real one. Not for concurrent use
// with strong requests.
using PerformanceDataSource = int (*)(std::vector<unsigned char>& data, size_t max_size);
void SetPerformanceDataSourceForTesting(PerformanceDataSource source);

// For tests: replaces the kernel generator that strong requests mix in (see
// GetSystemRandom in compat/randomness.h for the contract); nullptr restores
// the real one. Not for concurrent use with strong requests.
using SystemRandomSource = bool (*)(unsigned char* buf, size_t n);
void SetSystemRandomSourceForTesting(SystemRandomSource source);

#endif // VESTRALON_RANDOM_H
