// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "init.h"

#include "chainparams.h"
#include "clientversion.h"
#include "policy/fees.h"
#include "streams.h"
#include "test/helpers/logcapture.h"
#include "test/helpers/tempdir.h"
#include "txdb.h"
#include "txmempool.h"
#include "util/args.h"
#include "util/config.h"
#include "validation.h"
#include "wallet/wallet.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = boost::filesystem;

// Points the network data directory at dir for one test.
class DataDirScope
{
public:
    explicit DataDirScope(const std::string& dir)
    {
        SelectParams(CBaseChainParams::REGTEST);
        ForceSetArg("-datadir", dir);
        ClearDatadirCache();
        fs::create_directories(GetDataDir());
    }
    ~DataDirScope()
    {
        ForceSetArg("-datadir", "");
        ClearDatadirCache();
    }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The node's state files, none of which a node that never got past its
// early stages may write.
const char* const kStateFiles[] = {"peers.dat", "banlist.dat", "mempool.dat", FEE_ESTIMATES_FILENAME, "chainstate", "blocks"};

void ExpectNoStateFiles(const fs::path& dir)
{
    for (const char* name : kStateFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

// Runs a shell command line; returns its combined output and exit code.
std::string RunShell(const std::string& cmd, int& code)
{
    std::string out;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream f(path.string(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace

// A node that never started: Shutdown logs its two lines, frees nothing that
// is not there and writes no file.
TEST(init_main_tests, shutdown_after_no_start_writes_nothing)
{
    TempDir dir;
    DataDirScope scope(dir.Path());
    const std::string log = CaptureLog([] { Shutdown(); });
    EXPECT_TRUE(Contains(log, "Shutdown: In progress...\n")) << log;
    EXPECT_TRUE(Contains(log, "Shutdown: done\n")) << log;
    EXPECT_LT(log.find("In progress"), log.find("done"));
    ExpectNoStateFiles(GetDataDir());
    EXPECT_EQ(pcoinsTip, nullptr);
    EXPECT_EQ(pblocktree, nullptr);
    EXPECT_EQ(pwalletMain, nullptr);
    EXPECT_EQ(pcoinsdbview, nullptr);
    EXPECT_FALSE(peerLogic);
    EXPECT_FALSE(fFeeEstimatesInitialized);
}

// The fee estimates file: written when start-up passed the estimates step
// (and readable again), logged and skipped when it cannot be created.
TEST(init_main_tests, shutdown_fee_estimates_file)
{
    struct Case {
        bool blockWithDirectory; // a directory named fee_estimates.dat
    };
    for (const Case c : {Case{false}, Case{true}}) {
        TempDir dir;
        DataDirScope scope(dir.Path());
        const fs::path path = GetDataDir() / FEE_ESTIMATES_FILENAME;
        if (c.blockWithDirectory) fs::create_directory(path);
        fFeeEstimatesInitialized = true;
        const std::string log = CaptureLog([] { Shutdown(); });
        EXPECT_FALSE(fFeeEstimatesInitialized);
        EXPECT_TRUE(Contains(log, "Shutdown: done\n")) << log;
        const std::string failed = "Shutdown: Failed to write fee estimates to " + path.string() + "\n";
        if (c.blockWithDirectory) {
            EXPECT_TRUE(Contains(log, failed)) << log;
            EXPECT_TRUE(fs::is_directory(path));
        } else {
            EXPECT_FALSE(Contains(log, failed)) << log;
            ASSERT_TRUE(fs::is_regular_file(path));
            CAutoFile filein(std::fopen(path.string().c_str(), "rb"), SERTYPE_DISK, CLIENT_VERSION);
            ASSERT_FALSE(filein.IsNull());
            EXPECT_TRUE(mempool.ReadFeeEstimates(filein));
        }
    }
}

// The harness stops the node the core worker's way: SIGTERM, then
// Interrupt, join, Shutdown, all in debug.log after the request; the
// harness also shuts down after it failed to take a held lock.
TEST(init_main_tests, harness_stops_through_shutdown)
{
    TempDir dir;
    const std::string harness = VESTRALON_INITTEST;
    const std::string datadir = dir.Path();
    int code = -1;
    // The harness prints "READY <pid>"; the reader answers with SIGTERM.
    const std::string cmd = "ulimit -n 1100; ( exec '" + harness + "' -regtest '-datadir=" + datadir +
                            "' ) | while read l; do echo \"$l\"; case \"$l\" in READY*) kill -TERM ${l#READY };; esac; done";
    const std::string out = RunShell(cmd, code);
    EXPECT_TRUE(Contains(out, "STOPPED")) << out;
    const std::string log = ReadFile(fs::path(datadir) / "regtest" / "debug.log");
    const size_t requested = log.find("inittest: shutdown requested");
    ASSERT_NE(requested, std::string::npos) << log;
    EXPECT_LT(requested, log.find("Shutdown: In progress..."));
    EXPECT_LT(log.find("Shutdown: In progress..."), log.find("Shutdown: done"));
    EXPECT_NE(log.find("Shutdown: done"), std::string::npos) << log;
    ExpectNoStateFiles(fs::path(datadir) / "regtest");

    // A second harness finds the lock held by a running first one (its
    // sanity checks probe the lock) and still shuts down.
    const std::string both = "ulimit -n 1100; ( exec '" + harness + "' -regtest '-datadir=" + datadir +
                             "' ) | while read l; do case \"$l\" in READY*) '" + harness + "' -regtest -printtoconsole -logtimestamps=0 '-datadir=" + datadir +
                             "'; kill -TERM ${l#READY };; esac; done";
    const std::string second = RunShell(both, code);
    EXPECT_TRUE(Contains(second, "FAILED AppInitSanityChecks")) << second;
    EXPECT_TRUE(Contains(second, "Shutdown: In progress...")) << second;
    EXPECT_TRUE(Contains(second, "Shutdown: done")) << second;
}
