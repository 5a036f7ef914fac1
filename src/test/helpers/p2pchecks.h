// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_P2PCHECKS_H
#define VESTRALON_TEST_HELPERS_P2PCHECKS_H

#include <string>

// Runs one check of src/test/py/<script> (p2p_checks.py unless given)
// against the start-up harness of this build (the node the script starts
// and drives over loopback) and fails the calling test
// for every "fail" line it prints (or when it prints no "ok" line at all).
void RunP2PCheck(const std::string& check, const std::string& script = "p2p_checks.py");

#endif // VESTRALON_TEST_HELPERS_P2PCHECKS_H
