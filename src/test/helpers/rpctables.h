// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_RPCTABLES_H
#define VESTRALON_TEST_HELPERS_RPCTABLES_H

// Filling the process-wide table tableRPC for tests and benchmarks; free of
// the test framework so the benchmark program links it too.

#include <initializer_list>

class CRPCTable;

// Runs each registrar on tableRPC the first time this process names it
// (later calls skip it, so every fixture may call this in its set-up) and
// ends the server's warm-up so the commands answer. Not thread-safe: call
// it from the thread that sets up the test.
void RegisterRpcTablesOnce(std::initializer_list<void (*)(CRPCTable&)> registrars);

#endif // VESTRALON_TEST_HELPERS_RPCTABLES_H
