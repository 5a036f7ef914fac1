// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The listening node seen from outside: Python peers written from the byte
// layouts connect to a node (the start-up harness) over loopback.

#include <test/helpers/p2pchecks.h>

#include <gtest/gtest.h>

// Our "version" field by field, the exact "verack" bytes, and the messages
// an inbound peer gets after its "verack".
TEST(P2PNode, Handshake) { RunP2PCheck("handshake"); }

// Obsolete and duplicate versions, user agents at and over the limit, a
// version of four fields, a message before "version".
TEST(P2PNode, HandshakeEdgeCases) { RunP2PCheck("edges"); }

// A loopback peer over the ban score is disconnected but never banned.
TEST(P2PNode, LocalPeerNotBanned) { RunP2PCheck("local_ban"); }

// -maxconnections gives the inbound limit; a newcomer evicts or is dropped.
TEST(P2PNode, InboundLimitAndEviction) { RunP2PCheck("limits"); }

TEST(P2PNode, AddressInUse) { RunP2PCheck("bind_busy"); }

// Sockets numbered above 1024 are served (poll, not select).
TEST(P2PNode, ManyDescriptors) { RunP2PCheck("many_fds"); }

// Ten peers flood pings without reading: memory stays flat, an eleventh
// peer is served in order, resets while sending do no harm.
TEST(P2PNode, FloodAndReset) { RunP2PCheck("flood"); }
