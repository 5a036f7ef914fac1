// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain synchronisation and live relay between test node processes over
// loopback, and the node serving and taking chains from Python peers that
// build their blocks from the byte layouts (src/test/py/p2p_sync_checks.py).

#include <test/helpers/p2pchecks.h>

#include <gtest/gtest.h>

namespace {

void RunSync(const char* check) { RunP2PCheck(check, "p2p_sync_checks.py"); }

} // namespace

// B syncs 3,000 blocks from A (2,200 with VESTRALON_TEST_SHORT=1, as CI
// runs it): headers in batches of 2,000, every block requested inside the
// download window; both end with the same tip and coins.
TEST(P2PSync, TwoNodes) { RunSync("sync2"); }

// B syncs 5,000 blocks from A and C (2,200 with VESTRALON_TEST_SHORT=1); A
// is killed part way and B finishes from C with A's coins.
TEST(P2PSync, ThreeNodesOneKilled) { RunSync("sync3"); }

// A chain mined in Python (scrypt by hashlib) is taken by the node; its tip
// and its block file (read by the independent reader) hold that chain.
TEST(P2PSync, TakesAPythonChain) { RunSync("python_chain"); }

// getheaders batches of 81-byte entries, getblocks with its continuation,
// several blocks in one getdata, notfound, inv of an unknown block.
TEST(P2PSync, Serving) { RunSync("serving"); }

// During initial download an ordinary peer's getheaders goes unanswered.
TEST(P2PSync, NoHeadersDuringInitialDownload) { RunSync("ibd_getheaders"); }

// An oversized addr is scored; a repeated getaddr is ignored.
TEST(P2PSync, AddressMessages) { RunSync("addr"); }

// A block mined on A reaches B by a headers announcement; a transaction
// given to A reaches B's pool.
TEST(P2PSync, LiveRelay) { RunSync("live_relay"); }

// A light client's filter matches a coinbase: the merkle block passes the
// independent partial-merkle-tree verifier and the transaction follows.
TEST(P2PSync, FilteredBlock) { RunSync("merkleblock"); }
