// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The first-minute time-outs on the system clock (about 65 seconds): a peer
// that never speaks and one that never finishes the handshake. The longer
// time-outs are covered by the rule table in net_sockethandler_tests.

#include <test/helpers/p2pchecks.h>

#include <gtest/gtest.h>

TEST(P2PTimeouts, FirstMinute) { RunP2PCheck("timeouts"); }
