// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Regression-test nodes of the start-up harness attacked from outside over
// loopback by src/test/py/rpc_hostile.py: descriptor exhaustion, wrong
// passwords, slow clients, a second start on a locked data directory,
// kills right after a reindex, waiting calls at stop, and peers that leave
// large unfinished messages behind.

#include <common/chainparams.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// "key value" lines of the driver; repeated keys keep every value, joined
// by ";".
std::map<std::string, std::string> Facts(const std::string& out)
{
    std::map<std::string, std::string> facts;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        std::string& v = facts[line.substr(0, sp)];
        v += (v.empty() ? "" : ";") + line.substr(sp + 1);
    }
    return facts;
}

std::map<std::string, std::string> Drive(const std::string& mode, const TempDir& dir,
                                         const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {mode, VESTRALON_INITTEST, dir.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string out = RunPython("rpc_hostile.py", "", args);
    std::cout << mode << ":\n" << out; // what a failed expectation was measured from
    return Facts(out);
}

double Num(const std::map<std::string, std::string>& f, const std::string& key)
{
    const auto it = f.find(key);
    return it == f.end() ? -1e9 : std::atof(it->second.c_str());
}

} // namespace

// 1,100 idle connections under a limit of 1,024 descriptors: the node keeps
// what its limit allows, closes the rest, neither logs nor spins, and its
// wallet still opens its database.
TEST(RPCHostileTest, DescriptorFloodKeepsTheNodeServing)
{
    TempDir dir;
    const auto f = Drive("fdflood", dir);
    ASSERT_GT(Num(f, "limit"), 100) << f.count("ready");
    EXPECT_GT(Num(f, "held"), 0);
    EXPECT_LE(Num(f, "held"), Num(f, "limit")); // the kept client counts too
    EXPECT_EQ(f.at("walletcall"), "ok");
    EXPECT_LT(Num(f, "loggrowth"), 2000);
    EXPECT_LT(Num(f, "cpu"), 0.3 * Num(f, "period"));
    EXPECT_GE(Num(f, "answer_ms"), 0);
    EXPECT_LT(Num(f, "answer_ms"), 5000); // a second without load; margin for a busy machine
    EXPECT_EQ(f.at("exit"), "0");
}

// 40 clients with wrong passwords never starve a client that knows its own.
TEST(RPCHostileTest, WrongPasswordsHoldNoWorker)
{
    TempDir dir;
    const auto f = Drive("badpass", dir);
    EXPECT_GT(Num(f, "good_total"), 10);
    EXPECT_EQ(f.at("good_200"), f.at("good_total"));
    EXPECT_EQ(f.at("bad_401"), f.at("bad_total"));
    EXPECT_GE(Num(f, "bad_min_ms"), 240); // the pause stays
    EXPECT_EQ(f.at("logged"), f.at("bad_total"));
    EXPECT_EQ(f.at("exit"), "0");
}

// With -rpcservertimeout=5: heads and bodies that trickle in are cut off at
// the time-out counted from their first byte and from the end of the head,
// a client that waits before it sends is timed from its first byte, and a
// good client is answered throughout.
TEST(RPCHostileTest, TricklingClientsAreClosedAtTheTimeOut)
{
    TempDir dir;
    const auto f = Drive("slow", dir);
    EXPECT_EQ(f.at("head_open"), "0");
    EXPECT_GE(Num(f, "head_closed_min"), 4.0);
    EXPECT_LE(Num(f, "head_closed_max"), 9.0);
    EXPECT_EQ(f.at("body_open"), "0");
    EXPECT_GE(Num(f, "body_closed_min"), 4.0);
    EXPECT_LE(Num(f, "body_closed_max"), 9.0);
    EXPECT_EQ(f.at("late_status"), "200");
    EXPECT_GT(Num(f, "good_total"), 5);
    EXPECT_EQ(f.at("good_200"), f.at("good_total"));
    EXPECT_EQ(f.at("exit"), "0");
}

// A second start on a running node's data directory fails at the lock and
// leaves every file of the running node as it was, its cookie included; the
// node removes its own cookie when it stops.
TEST(RPCHostileTest, RefusedSecondStartKeepsTheRunningNodesFiles)
{
    TempDir dir;
    const auto f = Drive("cookie", dir);
    EXPECT_EQ(f.at("b_exit"), "1");
    EXPECT_EQ(f.at("b_failed"), "1");
    EXPECT_EQ(f.at("cookie_same"), "1");
    EXPECT_EQ(f.at("cookie_works"), "1");
    EXPECT_EQ(f.at("files_same"), "1") << (f.count("changed") ? f.at("changed") : "");
    EXPECT_EQ(f.at("exit"), "0");
    EXPECT_EQ(f.at("cookie_after_stop"), "0");
}

// SIGKILL right after a reindex finished, and a few seconds later: every
// restart is at the reindexed tip with the same coin set. With
// VESTRALON_LONG_TESTS set, a kill 90 seconds later too.
TEST(RPCHostileTest, KillAfterReindexKeepsTheIndex)
{
    TempDir dir;
    const int nBlocks = 400;
    {
        SelectParams(CBaseChainParams::REGTEST);
        ChainBuilder chain;
        chain.MineEmpty(nBlocks);
        const fs::path blocks = fs::path(dir.Path()) / "regtest" / "blocks";
        fs::create_directories(blocks);
        fs::copy_file(fs::path(chain.DataDir()) / "regtest" / "blocks" / "blk00000.dat", blocks / "blk00000.dat");
    }
    std::vector<std::string> delays = {"0", "1", "5"};
    if (std::getenv("VESTRALON_LONG_TESTS")) delays.push_back("90");
    std::string list;
    for (const std::string& d : delays) list += (list.empty() ? "" : ",") + d;
    const auto f = Drive("reindex-kill", dir, {std::to_string(nBlocks), list});
    ASSERT_EQ(f.count("ref_hash"), 1u);
    for (const std::string& d : delays) {
        SCOPED_TRACE("kill " + d + " s after the reindex");
        const std::string key = d + ".0";
        EXPECT_EQ(f.count("no_finish_" + key), 0u);
        EXPECT_EQ(f.at("height_" + key), std::to_string(nBlocks));
        EXPECT_EQ(f.at("hash_" + key), "same");
    }
}

// Calls waiting for a new block when the node stops get the current tip.
TEST(RPCHostileTest, StopAnswersWaitingCalls)
{
    TempDir dir;
    const auto f = Drive("waitstop", dir);
    const std::string tip = f.at("tip");
    const std::string hash = tip.substr(0, tip.find(' '));
    const std::string height = tip.substr(tip.find(' ') + 1);
    const std::string expected = "200 {\"hash\": \"" + hash + "\", \"height\": " + height + "}";
    EXPECT_EQ(f.at("stop"), "200");
    EXPECT_EQ(f.at("waiter0"), expected);
    EXPECT_EQ(f.at("waiter1"), expected);
    EXPECT_EQ(f.at("exit"), "0");
}

// Peers that leave 3.9 MB messages unfinished, three rounds: the memory
// they took is given back once they are gone.
TEST(RPCHostileTest, MemoryOfUnfinishedMessagesIsGivenBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory (quarantine, caches): the resident size measures it, not the C library's allocator";
#endif
    TempDir dir;
    const int rounds = 3;
    const auto f = Drive("flood", dir, {"80", std::to_string(rounds)});
    const double base = Num(f, "base");
    ASSERT_GT(base, 0);
    for (int r = 0; r < rounds; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        const std::string round = f.at("round" + std::to_string(r));
        const double peak = std::atof(round.c_str());
        const double after = std::atof(round.substr(round.find(' ') + 1).c_str());
        EXPECT_GT(peak, base + 80 * 3000); // the flood arrived
        EXPECT_LE(after, 1.5 * base);
    }
    EXPECT_EQ(f.at("exit"), "0");
}
