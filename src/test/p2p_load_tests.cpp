// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The network layer under load and abuse over loopback, short form
// (src/test/py/p2p_load_checks.py; the full form runs from
// contrib/p2p_load.sh): idle inbound peers, partial maximum-size messages,
// bad-checksum floods, addr/inv/orphan floods; a probe's pongs in order, a
// new block still relayed, memory within the per-peer buffers.

#include <test/helpers/p2pchecks.h>

#include <gtest/gtest.h>

TEST(P2PLoad, ShortForm) { RunP2PCheck("short", "p2p_load_checks.py"); }
