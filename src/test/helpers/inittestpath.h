// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_INITTESTPATH_H
#define VESTRALON_TEST_HELPERS_INITTESTPATH_H

#include <string>

// The start-up harness program of this build (VESTRALON_TEST_BUILD_DIR,
// which ctest sets, followed by /src/test/inittest), or "" when the
// variable is unset or the program is not built; suites that drive live
// nodes skip then.
std::string InittestPath();

#endif // VESTRALON_TEST_HELPERS_INITTESTPATH_H
