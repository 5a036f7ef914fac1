// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_ECC_H
#define VESTRALON_TEST_HELPERS_ECC_H

// Including this header in a test program starts the elliptic-curve signing
// context and holds a verification handle for the whole run (a GoogleTest
// global environment), and stops both at the end.
namespace test_ecc {
bool RegisterEnvironment();
static const bool registered = RegisterEnvironment();
} // namespace test_ecc

#endif // VESTRALON_TEST_HELPERS_ECC_H
