// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Compact block relay between two test node processes over loopback
// (src/test/py/p2p_cmpct_checks.py).

#include <test/helpers/p2pchecks.h>

#include <gtest/gtest.h>

// Two nodes sharing a pool: a new block of A's goes to B as "cmpctblock"
// before A has connected it, and B rebuilds it with nothing requested.
TEST(P2PCmpct, PooledBlockRelayedCompact) { RunP2PCheck("cmpct_relay", "p2p_cmpct_checks.py"); }
