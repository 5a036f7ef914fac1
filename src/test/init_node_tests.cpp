// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The start-up harness as a whole regression-test node, driven over
// loopback by src/test/py/init_node.py: the start-up log in order, blocks
// over RPC and the same tip after a restart, the files written at shutdown
// read back by the independent readers, two nodes syncing, and a reindex
// cut short by SIGTERM that the next start resumes.

#include "chain.h"
#include "chainparams.h"
#include "primitives/block.h"
#include "streams.h"
#include "test/helpers/chainbuilder.h"
#include "test/helpers/ecc.h"
#include "test/helpers/python.h"
#include "test/helpers/tempdir.h"
#include "util/strencodings.h"
#include "version.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// "key value" lines of the driver.
std::map<std::string, std::string> Facts(const std::string& out)
{
    std::map<std::string, std::string> facts;
    for (const std::string& line : SplitLines(out)) {
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        const std::string key = line.substr(0, sp);
        const std::string rest = line.substr(sp + 1);
        if (key != "reader") {
            facts[key] = rest;
            continue;
        }
        // "reader <file> <line>": every line of one file, joined by ";".
        const size_t sp2 = rest.find(' ');
        facts["reader " + rest.substr(0, sp2)] += rest.substr(sp2 + 1) + ";";
    }
    return facts;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream f(path.string(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string MagicHex()
{
    const unsigned char* m = Params().MessageStart();
    return HexStr(m, m + 4);
}

// The lines of the first start, in the order the main sequence writes them.
const char* const kStartupOrder[] = {
    "Default data directory ",
    "Using data directory ",
    "Using config file ",
    "Using at most 125 automatic connections",
    "for signature cache",
    "threads for script verification",
    "scheduler thread start",
    "HTTP: starting",
    "Bound to 127.0.0.1:",
    "Cache configuration:",
    "* Using 2.0MiB for block index database",
    "* Using 8.0MiB for chain state database",
    "* Using 440.0MiB for in-memory UTXO set (plus up to 4.8MiB of unused mempool space)",
    " block index ",
    "mapBlockIndex.size() = 1",
    "nBestHeight = 0",
    "msghand thread start",
    "inittest: ready",
    "inittest: shutdown requested",
    "Shutdown: In progress...",
    "Shutdown: done",
};

TEST(init_node_tests, roundtrip_restart_and_sync)
{
    TempDir dir;
    const std::string blocksFile = dir.Path() + "/blocks.hex";
    std::string tip;
    {
        // 101 blocks: the first coinbase is mature at the tip.
        ChainBuilder chain;
        chain.MineEmpty(101);
        std::ofstream out(blocksFile);
        for (const CBlock& block : chain.ActiveBlocks()) {
            if (block.GetHash() == Params().GetConsensus().hashGenesisBlock) continue;
            CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
            ss << block;
            out << HexStr(ss.begin(), ss.end()) << "\n";
        }
        tip = chain.Tip()->GetBlockHash().GetHex();
    }
    const std::string nodeA = dir.Path() + "/a";
    fs::create_directories(nodeA);
    auto facts = Facts(RunPython("init_node.py", "", {"roundtrip", VESTRALON_INITTEST, nodeA, blocksFile, MagicHex()}));
    EXPECT_EQ(facts["ready1"], "1");
    EXPECT_EQ(facts.count("submit"), 0u) << facts["submit"];
    EXPECT_EQ(facts["height1"], "101");
    EXPECT_EQ(facts["tip1"], tip);
    EXPECT_EQ(facts["exit1"], "0");
    EXPECT_EQ(facts["ready2"], "1");
    EXPECT_EQ(facts["height2"], "101");
    EXPECT_EQ(facts["tip2"], tip);
    EXPECT_EQ(facts["exit2"], "0");
    EXPECT_EQ(facts["stopped2"], "1");

    // Written at the first shutdown, read by the independent readers.
    for (const char* file : {"peers.dat", "banlist.dat"}) {
        const std::string r = facts[std::string("reader ") + file];
        EXPECT_NE(r.find("checksum ok;"), std::string::npos) << file << ": " << r;
        EXPECT_NE(r.find("magic ok;"), std::string::npos) << file << ": " << r;
        EXPECT_EQ(r.find("error"), std::string::npos) << file << ": " << r;
        EXPECT_NE(r.find("exit 0;"), std::string::npos) << file << ": " << r;
    }
    EXPECT_NE(facts["reader banlist.dat"].find("count 0;"), std::string::npos) << facts["reader banlist.dat"];
    const std::string pool = facts["reader mempool.dat"];
    EXPECT_NE(pool.find("version 1;count 0;deltas 0;"), std::string::npos) << pool;
    EXPECT_EQ(pool.find("truncated"), std::string::npos) << pool;
    const std::string fees = facts["reader fee_estimates.dat"];
    EXPECT_NE(fees.find("end 1;"), std::string::npos) << fees;
    EXPECT_NE(fees.find("exit 0;"), std::string::npos) << fees;

    // The first start's log, in order.
    const std::string log = ReadFile(fs::path(nodeA) / "regtest" / "debug.log");
    size_t pos = 0;
    for (const char* line : kStartupOrder) {
        const size_t found = log.find(line, pos);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        pos = found + 1;
    }

    // A second node with nothing but -connect to the first gets its chain.
    const std::string nodeB = dir.Path() + "/b";
    fs::create_directories(nodeB);
    facts = Facts(RunPython("init_node.py", "", {"sync", VESTRALON_INITTEST, nodeA, nodeB, "101"}));
    EXPECT_EQ(facts["readyA"], "1");
    EXPECT_EQ(facts["readyB"], "1");
    EXPECT_EQ(facts["heightB"], "101");
    EXPECT_EQ(facts["tipA"], tip);
    EXPECT_EQ(facts["tipB"], tip);
    EXPECT_EQ(facts["peersA"], "1");
    EXPECT_EQ(facts["exitA"], "0");
    EXPECT_EQ(facts["exitB"], "0");
}

// A reindex stopped by SIGTERM leaves its mark in the block index; the next
// start without -reindex reindexes again and reaches the full height.
TEST(init_node_tests, interrupted_reindex_resumes)
{
    TempDir dir;
    const int nBlocks = 1500;
    {
        ChainBuilder chain;
        chain.MineEmpty(nBlocks);
        const fs::path blocks = fs::path(dir.Path()) / "regtest" / "blocks";
        fs::create_directories(blocks);
        fs::copy_file(fs::path(chain.DataDir()) / "regtest" / "blocks" / "blk00000.dat", blocks / "blk00000.dat");
    }
    const auto facts = Facts(RunPython("init_node.py", "", {"reindex-interrupt", VESTRALON_INITTEST, dir.Path(), std::to_string(nBlocks)}));
    EXPECT_EQ(facts.at("finished1"), "0");
    EXPECT_EQ(facts.at("ready2"), "1");
    EXPECT_EQ(facts.at("height2"), std::to_string(nBlocks));
    EXPECT_EQ(facts.at("reindexed2"), "1");
    EXPECT_EQ(facts.at("finished2"), "1");
    EXPECT_EQ(facts.at("exit2"), "0");
}

} // namespace
