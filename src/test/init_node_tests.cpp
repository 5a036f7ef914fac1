// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The start-up harness as a whole regression-test node, driven over
// loopback by src/test/py/init_node.py: the start-up log in order, blocks
// mined over RPC and announced over ZeroMQ, the same tip after a restart,
// the files written at shutdown read back by the independent readers, two
// nodes syncing, a reindex cut short by SIGTERM that the next start
// resumes, and the bad-input cases.

#include <common/base58.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <node/chain.h>
#include <primitives/block.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/clientversion.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

bool Has(const std::string& out, const std::string& text)
{
    return out.find(text) != std::string::npos;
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

// The blocks after genesis, one hex serialization a line, for submitblock.
void WriteBlocksFile(const std::string& path, const std::vector<CBlock>& blocks)
{
    std::ofstream out(path);
    for (const CBlock& block : blocks) {
        if (block.GetHash() == Params().GetConsensus().hashGenesisBlock) continue;
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << block;
        out << HexStr(ss.begin(), ss.end()) << "\n";
    }
}

// The lines of the first start, in the order the main sequence writes them
// (threads log their own start lines whenever they get to run).
const char* const kStartupOrder[] = {
    "Default data directory ",
    "Using data directory ",
    "Using config file ",
    "Using at most 125 automatic connections",
    "for signature cache",
    "threads for script verification",
    "HTTP: starting",
    "Bound to 127.0.0.1:",
    "Cache configuration:",
    "* Using 2.0MiB for block index database",
    "* Using 8.0MiB for chain state database",
    "* Using 440.0MiB for in-memory UTXO set (plus up to 4.8MiB of unused mempool space)",
    " block index ",
    "mapBlockIndex.size() = 1\n",
    "nBestHeight = 0\n",
    "inittest: ready",
    "inittest: shutdown requested",
    "Shutdown: In progress...",
    "Shutdown: done",
};

TEST(init_node_tests, roundtrip_restart_and_sync)
{
    TempDir dir;
    SelectParams(CBaseChainParams::REGTEST);
    CKey key;
    key.MakeNewKey(true);
    const std::string address = CKorvaneAddress(CTxDestination(key.GetPubKey().GetID())).ToString();
    const std::string nodeA = dir.Path() + "/a";
    fs::create_directories(nodeA);
    // Two hours after the genesis block: the chain is then recent and out of
    // initial download.
    const std::string mocktime = std::to_string(Params().GenesisBlock().nTime + 7200);
    auto facts = Facts(RunPython("init_node.py", "", {"roundtrip", VESTRALON_INITTEST, nodeA, address, MagicHex(), mocktime}));
    EXPECT_EQ(facts["ready1"], "1");
    const std::string generated = facts["generated"];
    ASSERT_EQ(generated.substr(0, 4), "101 ") << generated;
    const std::string tip = generated.substr(4);
    // One hash-block message per block, the last one the tip, numbered 100.
    EXPECT_EQ(facts["zmq_count"], "101");
    EXPECT_EQ(facts["zmq_last"], "hashblock 3 " + tip + " 100 -");
    EXPECT_EQ(facts["notified"], "101 1");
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
    std::string log = ReadFile(fs::path(nodeA) / "regtest" / "debug.log");
    log = log.substr(0, log.find("Shutdown: done") + 14);
    size_t pos = 0;
    for (const char* line : kStartupOrder) {
        const size_t found = log.find(line, pos);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        pos = found + 1;
    }
    for (const char* line : {"scheduler thread start", "net thread start", "msghand thread start"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // A second node with nothing but -connect to the first gets its chain
    // and its transactions.
    const std::string nodeB = dir.Path() + "/b";
    fs::create_directories(nodeB);
    facts = Facts(RunPython("init_node.py", "", {"sync", VESTRALON_INITTEST, nodeA, nodeB, "101", mocktime, HexStr(key.begin(), key.end())}));
    EXPECT_EQ(facts["readyA"], "1");
    EXPECT_EQ(facts["readyB"], "1");
    EXPECT_EQ(facts["heightB"], "101");
    EXPECT_EQ(facts["tipA"], tip);
    EXPECT_EQ(facts["tipB"], tip);
    EXPECT_EQ(facts["peersA"], "1");
    // A spend of the first coinbase, signed in Python, goes from A's pool to B's.
    EXPECT_EQ(facts["relayed"], "1");
    // The outside peer: version 70015, NODE_NETWORK | NODE_BLOOM, the user
    // agent and the height; every header after the genesis block.
    EXPECT_EQ(facts["peer_version"], "70015 5 /VestralonCore:3.0.0/ 101");
    EXPECT_EQ(facts["peer_headers"], "101");
    EXPECT_EQ(facts["exitA"], "0");
    EXPECT_EQ(facts["exitB"], "0");
}

// A reindex stopped by SIGTERM leaves its mark in the block index; the next
// start without -reindex reindexes again and reaches the full height. A
// third start verifies every block while RPC answers with the warm-up
// error; a fourth is stopped by SIGTERM during that verification.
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
    const std::string out = RunPython("init_node.py", "", {"reindex-interrupt", VESTRALON_INITTEST, dir.Path(), std::to_string(nBlocks)});
    const auto facts = Facts(out);
    EXPECT_EQ(facts.at("finished1"), "0");
    EXPECT_EQ(facts.at("ready2"), "1");
    EXPECT_EQ(facts.at("height2"), std::to_string(nBlocks));
    EXPECT_EQ(facts.at("reindexed2"), "1");
    EXPECT_EQ(facts.at("finished2"), "1");
    EXPECT_EQ(facts.at("exit2"), "0");

    // RPC during the slow verification answers with the warm-up error and
    // the current init message; the first real answer comes once started.
    EXPECT_EQ(facts.at("ready3"), "1");
    EXPECT_TRUE(Has(out, "\nwarmup -28 Verifying blocks...\n")) << out;
    EXPECT_EQ(facts.at("served"), std::to_string(nBlocks));
    EXPECT_EQ(facts.at("exit3"), "0");

    // A shutdown request during the verification ends the start after the
    // load, through the failure path.
    EXPECT_EQ(facts.at("ready4"), "0");
    EXPECT_EQ(facts.at("requested4"), "1") << out;
    EXPECT_EQ(facts.at("failed4"), "1");
    EXPECT_EQ(facts.at("exit4"), "1");
}

// The node's threads after a start: the validating thread is one of the
// -par script checkers; a wallet brings its flush thread.
TEST(init_node_tests, threads_after_start)
{
    struct Case {
        std::vector<std::string> options;
        int scriptCheckers, wallet;
    };
    const Case cases[] = {
        {{"-par=1"}, 0, 1},
        {{"-par=4", "-disablewallet"}, 3, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"threads", VESTRALON_INITTEST, dir.Path()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string out = RunPython("init_node.py", "", args);
        auto threads = [&out](const std::string& name) {
            for (const std::string& line : SplitLines(out))
                if (line.compare(0, 8 + name.size(), "thread " + name + " ") == 0) return std::atoi(line.c_str() + 8 + name.size());
            return 0;
        };
        EXPECT_EQ(threads("korvane-scriptc"), c.scriptCheckers) << out;
        EXPECT_EQ(threads("korvane-wallet"), c.wallet) << out;
        for (const char* name : {"korvane-schedul", "korvane-http", "korvane-net", "korvane-msghand"})
            EXPECT_EQ(threads(name), 1) << name << "\n" << out;
        EXPECT_EQ(threads("korvane-loadblk"), 0) << out;
        EXPECT_TRUE(out.find("exit 0") != std::string::npos) << out;
    }
}

// Settings the main sequence hands to the network, as RPC reports them.
TEST(init_node_tests, network_settings)
{
    struct Case {
        const char* method;
        std::vector<std::string> options;
        const char* expected; // a part of the JSON result
    };
    const Case cases[] = {
        // 144 MiB a day.
        {"getnettotals", {"-maxuploadtarget=144"}, "\"uploadtarget\": {"},
        {"getnettotals", {"-maxuploadtarget=144"}, "\"target\": 150994944"},
        {"getnettotals", {"-maxuploadtarget=144"}, "\"timeframe\": 86400"},
        {"getnettotals", {}, "\"target\": 0"},
        {"getnetworkinfo", {"-uacomment=first", "-uacomment=second"}, "\"subversion\": \"/VestralonCore:3.0.0(first; second)/\""},
        // NODE_NETWORK | NODE_BLOOM, without the bloom bit on request.
        {"getnetworkinfo", {}, "\"localservices\": \"0000000000000005\""},
        {"getnetworkinfo", {"-peerbloomfilters=0"}, "\"localservices\": \"0000000000000001\""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"call", VESTRALON_INITTEST, dir.Path(), c.method, "-disablewallet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string out = RunPython("init_node.py", "", args);
        EXPECT_TRUE(Has(out, c.expected)) << c.method << " " << c.expected << "\n" << out;
        EXPECT_TRUE(Has(out, "\nexit 0\n")) << out;
    }
}

// The old layout: block files at the top of the network's folder and no
// "blocks" folder. They become hard links in "blocks" and are reindexed.
TEST(init_node_tests, old_block_file_layout)
{
    TempDir dir;
    const fs::path netDir = fs::path(dir.Path()) / "regtest";
    fs::create_directories(netDir);
    std::string tip;
    {
        ChainBuilder chain;
        chain.MineEmpty(20);
        fs::copy_file(fs::path(chain.DataDir()) / "regtest" / "blocks" / "blk00000.dat", netDir / "blk0001.dat");
        tip = chain.Tip()->GetBlockHash().GetHex();
    }
    const auto facts = Facts(RunPython("init_node.py", "", {"submit", VESTRALON_INITTEST, dir.Path(), "/dev/null", "--wait=20"}));
    EXPECT_EQ(facts.at("height1"), "20");
    EXPECT_EQ(facts.at("tip1"), tip);
    EXPECT_EQ(facts.at("exit"), "0");
    struct stat top, linked;
    ASSERT_EQ(stat((netDir / "blk0001.dat").c_str(), &top), 0);
    ASSERT_EQ(stat((netDir / "blocks" / "blk00000.dat").c_str(), &linked), 0);
    EXPECT_EQ(top.st_ino, linked.st_ino);
    const std::string log = ReadFile(netDir / "debug.log");
    EXPECT_TRUE(log.find("Hardlinked " + (netDir / "blk0001.dat").string() + " -> " + (netDir / "blocks" / "blk00000.dat").string()) != std::string::npos) << log;
    EXPECT_TRUE(log.find("Reindexing finished") != std::string::npos) << log;
}

// ---- bad input: each start fails with its message, exit 1, nothing lost ----

// One start expected to fail, through the driver's "once" mode.
std::string Once(const std::string& datadir, const std::string& answers, const std::vector<std::string>& more,
                 const std::string& harness = VESTRALON_INITTEST)
{
    std::vector<std::string> args = {"once", harness, datadir, answers};
    args.insert(args.end(), more.begin(), more.end());
    return RunPython("init_node.py", "", args);
}

const std::string kError = "out MSG style=0x10000402 caption= text=";
// What follows the folder and the reason when the data directory cannot be used.
const std::string kUnusableHint = "Vestralon Core must be able to create and write files there: check the "
                                  "folder's owner and permissions, or choose another folder with -datadir.";

// For a start as the unprivileged user "nobody": a copy of the harness in a
// folder of the test's own that the user may enter, since the build tree may
// lie below folders only its owner can reach (a private checkout, root's
// home). The shared libraries it loads from the build tree (a tree built
// with shared libraries) are copied beside it, and the copy is started
// through a script that points the loader at them. Path() is empty, with
// the reason in Why(), when the user or a folder it can reach is missing
// here.
class NobodyHarness
{
public:
    NobodyHarness()
    {
        if (std::system("id -u nobody >/dev/null 2>&1") != 0) {
            m_why = "no user \"nobody\" on this machine";
            return;
        }
        const fs::path dir = m_dir.Path();
        fs::permissions(dir, fs::perms(0755));
        fs::create_directories(dir / "lib");
        fs::permissions(dir / "lib", fs::perms(0755));
        const fs::path binary = dir / "inittest.bin";
        fs::copy_file(VESTRALON_INITTEST, binary);
        fs::permissions(binary, fs::perms(0755));
        // "name => /path (address)" for each library the loader finds.
        const std::string libs = CommandOutput("ldd '" + std::string(VESTRALON_INITTEST) + "'");
        for (const std::string& line : SplitLines(libs)) {
            const size_t arrow = line.find("=> /");
            if (arrow == std::string::npos) continue;
            const std::string path = line.substr(arrow + 3, line.find(' ', arrow + 3) - arrow - 3);
            if (path.compare(0, 5, "/usr/") == 0 || path.compare(0, 5, "/lib/") == 0 || path.compare(0, 7, "/lib64/") == 0) continue;
            const fs::path copy = dir / "lib" / fs::path(path).filename();
            fs::copy_file(path, copy, fs::copy_option::overwrite_if_exists);
            fs::permissions(copy, fs::perms(0644));
        }
        const fs::path script = dir / "inittest";
        std::ofstream(script.string()) << "#!/bin/sh\nLD_LIBRARY_PATH='" << (dir / "lib").string()
                                       << "' exec '" << binary.string() << "' \"$@\"\n";
        fs::permissions(script, fs::perms(0755));
        const std::string tried = CommandOutput("runuser -u nobody -- '" + script.string() + "' -inittest-stage=help 2>&1; echo \"exit $?\"");
        if (tried.size() < 7 || tried.compare(tried.size() - 7, 7, "exit 0\n") != 0) {
            m_why = "\"nobody\" cannot run a copy of inittest in the temporary folder " + m_dir.Path() + " (TMPDIR): " + tried;
            return;
        }
        m_path = script.string();
    }
    const std::string& Path() const { return m_path; }
    const std::string& Why() const { return m_why; }

private:
    static std::string CommandOutput(const std::string& cmd)
    {
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    }

    TempDir m_dir;
    std::string m_path, m_why;
};

TEST(init_node_tests, busy_ports)
{
    struct Case {
        const char* hold;
        std::vector<std::string> options;
        std::vector<std::string> messages; // %d: the busy port
    };
    const Case cases[] = {
        {"p2p", {}, {"Unable to bind to 127.0.0.1:%d on this computer. Vestralon Core is probably already running.",
                        "Failed to listen on any port. Use -listen=0 if you want this."}},
        {"rpc", {"-rpcbind=127.0.0.1", "-rpcallowip=127.0.0.1"}, {"Unable to start HTTP server. See debug log for details."}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> more = {std::string("--hold=") + c.hold};
        more.insert(more.end(), c.options.begin(), c.options.end());
        const std::string out = Once(dir.Path(), "", more);
        const auto facts = Facts(out);
        size_t pos = 0;
        for (const std::string& m : c.messages) {
            std::string text = m;
            const size_t at = text.find("%d");
            if (at != std::string::npos) text.replace(at, 2, facts.at("busyport"));
            const std::string line = kError + text + "\n";
            const size_t found = out.find(line, pos);
            ASSERT_NE(found, std::string::npos) << c.hold << ": " << line << out;
            pos = found;
        }
        EXPECT_TRUE(Has(out, "out FAILED AppInitMain\n")) << out;
        EXPECT_TRUE(Has(out, "out Shutdown: done\n")) << out;
        EXPECT_EQ(facts.at("exit"), "1") << out;
    }
}

// Run as an unprivileged user: a data directory it may not write into is
// refused by the lock, whether or not the network's folder exists, and
// what lies there is left alone. As root, also another user's folder that
// is closed to everyone else (its owner root, run as "nobody").
TEST(init_node_tests, unwritable_data_directory)
{
    std::unique_ptr<NobodyHarness> nobody;
    if (getuid() == 0) {
        nobody = std::make_unique<NobodyHarness>();
        if (nobody->Path().empty()) GTEST_SKIP() << nobody->Why();
    }
    struct Case {
        bool haveNetDir;
        bool closed;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
        const bool haveNetDir = c.haveNetDir;
        if (c.closed && getuid() != 0) continue; // only root can give a folder to another user
        TempDir dir;
        const fs::path netDir = fs::path(dir.Path()) / "regtest";
        if (haveNetDir) {
            fs::create_directories(netDir);
            std::ofstream(netDir.string() + "/peers.dat") << "keep";
        }
        std::vector<std::string> more;
        if (getuid() == 0) {
            for (const fs::path& p : {fs::path(dir.Path()), netDir})
                if (fs::exists(p)) fs::permissions(p, fs::perms(c.closed ? 0700 : 0755));
            more.push_back("--as=nobody");
        } else {
            fs::permissions(dir.Path(), fs::perms(0555));
            if (haveNetDir) fs::permissions(netDir, fs::perms(0555));
        }
        const std::string out = Once(dir.Path(), "", more, nobody ? nobody->Path() : VESTRALON_INITTEST);
        EXPECT_TRUE(Has(out, kError + "Cannot obtain a lock on data directory " + netDir.string() +
                                 ": Permission denied. " + kUnusableHint + "\n"))
            << out;
        EXPECT_TRUE(Has(out, "out FAILED AppInitSanityChecks\n")) << out;
        EXPECT_EQ(Facts(out).at("exit"), "1") << out;
        EXPECT_EQ(fs::exists(netDir), haveNetDir);
        if (haveNetDir) {
            EXPECT_EQ(ReadFile(netDir / "peers.dat"), "keep");
        }
        fs::permissions(dir.Path(), fs::perms(0700));
        if (haveNetDir) fs::permissions(netDir, fs::perms(0700));
    }
}

// A network folder that only lets its owner take the lock: with the wallet
// off, the first write of the main sequence (the "blocks" folder) fails and
// ends the start through its exception.
TEST(init_node_tests, lock_only_network_directory)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
    const NobodyHarness nobody;
    if (nobody.Path().empty()) GTEST_SKIP() << nobody.Why();
    TempDir dir;
    const fs::path netDir = fs::path(dir.Path()) / "regtest";
    fs::create_directories(netDir);
    std::ofstream((netDir / ".lock").string()).close();
    fs::permissions(dir.Path(), fs::perms(0755));
    ASSERT_EQ(std::system(("chown -R nobody '" + netDir.string() + "' && chmod 500 '" + netDir.string() + "'").c_str()), 0);
    const std::string out = Once(dir.Path(), "", {"--as=nobody", "-disablewallet"}, nobody.Path());
    EXPECT_TRUE(Has(out, "out EXCEPTION ")) << out;
    EXPECT_TRUE(Has(out, "Permission denied: \"" + (netDir / "blocks").string() + "\"")) << out;
    EXPECT_TRUE(Has(out, "out Shutdown: done\nout FAILED AppInitMain\n")) << out;
    EXPECT_EQ(Facts(out).at("exit"), "1");
    std::vector<std::string> names;
    for (fs::directory_iterator it(netDir), end; it != end; ++it) names.push_back(it->path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{".lock"});
    fs::permissions(netDir, fs::perms(0700));
}

// Files that start-up may not open (another user's, closed to this one) are
// named with the reason and offer no rebuild: a rebuild mends damage, not
// permissions, and would wipe what the user can still get back. (The
// cookie file: httprpc_tests; a lock file that is a folder: init_tests.)
TEST(init_node_tests, unusable_files_named)
{
    std::unique_ptr<NobodyHarness> nobody;
    if (getuid() == 0) {
        nobody = std::make_unique<NobodyHarness>();
        if (nobody->Path().empty()) GTEST_SKIP() << nobody->Why();
    }
    struct Case {
        const char* name;
        const char* closed; // a database's LOCK, below the network's folder
        std::string message; // %n: the network's folder
    };
    const std::string reopen = ": Permission denied. Vestralon Core must be able to read and write its files there: "
                               "check the owner and permissions of the file and its folder.";
    const Case cases[] = {
        {"block index", "blocks/index/LOCK", "Cannot open %n/blocks/index/LOCK" + reopen},
        {"chain state", "chainstate/LOCK", "Cannot open %n/chainstate/LOCK" + reopen},
        {"wallet", "wallet.dat", "Cannot open %n/wallet.dat" + reopen},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path netDir = fs::path(dir.Path()) / "regtest";
        auto fill = [&](std::string text) {
            for (size_t at; (at = text.find("%n")) != std::string::npos;) text.replace(at, 2, netDir.string());
            return text;
        };
        // A first start makes the databases (it is stopped once ready).
        ASSERT_EQ(Facts(Once(dir.Path(), "", {})).at("exit"), "0") << c.name;
        const std::string harness = nobody ? nobody->Path() : VESTRALON_INITTEST;
        std::vector<std::string> more;
        if (nobody) {
            fs::permissions(dir.Path(), fs::perms(0755));
            ASSERT_EQ(std::system(("chown -R nobody '" + netDir.string() + "'").c_str()), 0);
            more.push_back("--as=nobody");
        }
        // Root's file for "nobody"; for this user, a file it may not open.
        const std::string closed = (netDir / c.closed).string();
        if (nobody) {
            ASSERT_EQ(std::system(("chown root '" + closed + "'").c_str()), 0);
        }
        fs::permissions(closed, fs::perms(nobody ? 0600 : 0));
        // LevelDB renews its own log and manifest on every open: the folders
        // and the block file are what a rebuild would take away.
        std::vector<std::string> before;
        for (fs::recursive_directory_iterator it(netDir), end; it != end; ++it)
            if (fs::is_directory(it->path())) before.push_back(it->path().string());
        const std::string blockFile = ReadFile(netDir / "blocks" / "blk00000.dat");
        const std::string out = Once(dir.Path(), "1", more, harness);
        EXPECT_TRUE(Has(out, kError + fill(c.message) + "\n")) << c.name << "\n" << out;
        EXPECT_FALSE(Has(out, "QUESTION")) << c.name << "\n" << out;
        EXPECT_EQ(Facts(out).at("exit"), "1") << c.name;
        // Nothing wiped.
        for (const std::string& p : before) EXPECT_TRUE(fs::is_directory(p)) << c.name << ": " << p;
        EXPECT_EQ(ReadFile(netDir / "blocks" / "blk00000.dat"), blockFile) << c.name;
        fs::permissions(closed, fs::perms(0600));
        if (nobody) fs::permissions(dir.Path(), fs::perms(0700));
    }
}

// A data directory on a nearly full filesystem (a 40 MiB tmpfs, below the
// 50 MiB the node wants free).
TEST(init_node_tests, full_filesystem)
{
    TempDir dir;
    const std::string mnt = dir.Path() + "/small";
    fs::create_directories(mnt);
    if (std::system(("mount -t tmpfs -o size=40m tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root in a mount namespace)";
    fs::create_directories(mnt + "/d");
    // The low-space box (OK), then the rebuild question (Abort).
    const std::string out = Once(mnt + "/d", "1,0", {});
    std::system(("umount '" + mnt + "'").c_str());
    EXPECT_TRUE(Has(out, kError + "Error: Disk space is low!\n")) << out;
    EXPECT_TRUE(Has(out, "out Aborted block database rebuild. Exiting.\n")) << out;
    EXPECT_TRUE(Has(out, "out FAILED AppInitMain\n")) << out;
    EXPECT_EQ(Facts(out).at("exit"), "1") << out;
}

// A corrupt block index and a tip from the future: the rebuild question;
// Abort changes nothing on disk, OK rebuilds from the block files.
TEST(init_node_tests, corrupt_index_and_future_tip)
{
    TempDir dir;
    const fs::path netDir = fs::path(dir.Path()) / "regtest";
    const int64_t future = GetTime() + 3 * 24 * 60 * 60;
    const std::string blocksFile = dir.Path() + "/blocks.hex";
    std::string tip;
    {
        ChainBuilder chain;
        chain.MineEmpty(4);
        BlockOptions opts;
        opts.nTime = future;
        const CBlock last = chain.MakeBlock({}, opts);
        std::vector<CBlock> blocks = chain.ActiveBlocks();
        blocks.push_back(last);
        WriteBlocksFile(blocksFile, blocks);
        tip = last.GetHash().GetHex();
    }
    fs::create_directories(dir.Path());
    const std::string mock = "-mocktime=" + std::to_string(future);
    auto facts = Facts(RunPython("init_node.py", "", {"submit", VESTRALON_INITTEST, dir.Path(), blocksFile, mock}));
    ASSERT_EQ(facts["height1"], "5");
    ASSERT_EQ(facts["tip1"], tip);
    const std::string blockFile = ReadFile(netDir / "blocks" / "blk00000.dat");

    // Without the mock time the tip lies three days ahead.
    std::string out = Once(dir.Path(), "0", {});
    EXPECT_TRUE(Has(out, "out QUESTION style=0x10040402 caption= text=The block database contains a block which appears to be from the future. "
                         "This may be due to your computer's date and time being set incorrectly. Only rebuild the block database "
                         "if you are sure that your computer's date and time are correct.\nout \nout Do you want to rebuild the block database now?\n"))
        << out;
    EXPECT_TRUE(Has(out, "out Aborted block database rebuild. Exiting.\n")) << out;
    EXPECT_TRUE(Has(out, "out FAILED AppInitMain\n")) << out;
    EXPECT_EQ(Facts(out).at("exit"), "1");
    EXPECT_EQ(ReadFile(netDir / "blocks" / "blk00000.dat"), blockFile);

    // Garbage over the index's manifest.
    std::string manifest;
    for (fs::directory_iterator it(netDir / "blocks" / "index"), end; it != end; ++it)
        if (it->path().filename().string().compare(0, 9, "MANIFEST-") == 0) manifest = it->path().string();
    ASSERT_FALSE(manifest.empty());
    std::ofstream(manifest, std::ios::trunc) << std::string(300, 'x');
    out = Once(dir.Path(), "0", {mock});
    EXPECT_TRUE(Has(out, "out QUESTION style=0x10040402 caption= text=Error opening block database.\nout \nout Do you want to rebuild the block database now?\n")) << out;
    EXPECT_TRUE(Has(out, "out Aborted block database rebuild. Exiting.\n")) << out;
    EXPECT_EQ(ReadFile(netDir / "blocks" / "blk00000.dat"), blockFile);

    // OK rebuilds the index from the block files: the same tip again.
    out = Once(dir.Path(), "1", {mock});
    EXPECT_TRUE(Has(out, "out READY ")) << out;
    EXPECT_EQ(Facts(out).at("exit"), "0") << out;
    facts = Facts(RunPython("init_node.py", "", {"submit", VESTRALON_INITTEST, dir.Path(), "/dev/null", "--wait=5", mock}));
    EXPECT_EQ(facts["height1"], "5");
    EXPECT_EQ(facts["tip1"], tip);
}

// -loadblock on a fresh data directory with the consistency check on: the
// file holds blocks 1 to 3 but not the genesis block, which start-up stores
// and the activation after the import connects; all three are loaded.
TEST(init_node_tests, loadblock_without_genesis_on_fresh_directory)
{
    TempDir dir;
    const std::string file = dir.Path() + "/three.dat";
    std::string tip;
    {
        ChainBuilder chain;
        chain.MineEmpty(3);
        tip = chain.Tip()->GetBlockHash().GetHex();
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        for (const CBlock& block : chain.ActiveBlocks()) {
            ss.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
            ss << uint32_t(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION)) << block;
        }
        std::ofstream(file, std::ios::binary).write(&ss[0], ss.size());
    }
    const auto facts = Facts(RunPython("init_node.py", "", {"submit", VESTRALON_INITTEST, dir.Path(), "/dev/null",
                                                            "-checkblockindex=1", "-loadblock=" + file, "--wait=3"}));
    EXPECT_EQ(facts.count("ready") ? facts.at("ready") : "", "1");
    EXPECT_EQ(facts.count("height1") ? facts.at("height1") : "", "3");
    EXPECT_EQ(facts.count("tip1") ? facts.at("tip1") : "", tip);
    EXPECT_EQ(facts.count("exit") ? facts.at("exit") : "", "0");
}

} // namespace
