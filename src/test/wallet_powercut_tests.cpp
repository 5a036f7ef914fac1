// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet environment through a simulated loss of power (the power-cut
// layer of src/test/powercut): this program runs itself under the preloaded
// library; the inner case commits records until Berkeley DB has moved on to
// a second log file, lets the cache write the file's pages (which refer to
// records in that log file) and sync it, and is killed before any
// checkpoint syncs the log folder. The outer case rolls the data directory
// back to what was made durable and starts the wallet on it.

#include <common/chainparams.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/walletdbfixture.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

const char* INNER_ENV = "VESTRALON_POWERCUT_INNER";
const int RECORDS_PER_TXN = 200;

void UseRegtestDataDir(const std::string& path)
{
    SelectParams(CBaseChainParams::REGTEST);
    UseDataDir(path);
}

std::string Key(int txn, int i) { return strprintf("r%05d-%03d", txn, i); }

} // namespace

TEST(WalletPowerCut, InnerSecondLogFile)
{
    const char* dir = std::getenv(INNER_ENV);
    if (!dir) GTEST_SKIP() << "run by WalletPowerCut.RecordsInASecondLogFileSurvive";
    UseRegtestDataDir(dir);
    // One handle for the whole run: closing one would checkpoint.
    TestDB db("wallet.dat", "cr+", false);
    const fs::path second = GetDataDir() / "database" / "log.0000000002";
    int txn = 0;
    for (; txn < 100 && !fs::exists(second); txn++) {
        ASSERT_TRUE(db.BeginTxn());
        for (int i = 0; i < RECORDS_PER_TXN; i++) {
            ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), Key(txn, i)), std::string(200, 'v')));
        }
        ASSERT_TRUE(db.CommitTxn());
    }
    ASSERT_TRUE(fs::exists(second));
    // The log is flushed (a commit of a handle with a checkpoint at close
    // does that), the cache writes its pages, and the file is synced: a
    // checkpoint cut short before its last step.
    ASSERT_EQ(bitdb.Env()->log_flush(nullptr), 0);
    ASSERT_EQ(bitdb.Env()->memp_sync(nullptr), 0);
    const int fd = open((GetDataDir() / "wallet.dat").string().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fsync(fd), 0);
    std::printf("committed %d\n", txn);
    std::fflush(stdout);
    std::raise(SIGKILL);
}

TEST(WalletPowerCut, RecordsInASecondLogFileSurvive)
{
    TempDir tmp;
    const std::string root = tmp.Path() + "/data";
    const std::string shadow = tmp.Path() + "/shadow";
    ASSERT_EQ(Shell("mkdir -p " + root + "/regtest"), 0);
    ASSERT_EQ(Shell(std::string(VESTRALON_POWERCUT_TOOL) + " arm " + root + " " + shadow), 0);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const std::string out = tmp.Path() + "/inner.txt";
    ASSERT_EQ(Shell(std::string("env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") + VESTRALON_POWERCUT_PRELOAD +
                    " POWERCUT_ROOT=" + root + " POWERCUT_SHADOW=" + shadow + " " + INNER_ENV + "=" + root + " " +
                    self + " --gtest_filter=WalletPowerCut.InnerSecondLogFile >" + out + " 2>&1"),
              128 + 9);
    std::string text;
    {
        std::ifstream in(out);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find("committed ");
    ASSERT_NE(at, std::string::npos) << text;
    const int committed = std::atoi(text.c_str() + at + 10);
    ASSERT_EQ(Shell(std::string(VESTRALON_POWERCUT_TOOL) + " rollback " + root + " " + shadow + " >/dev/null"), 0);

    UseRegtestDataDir(root);
    std::vector<std::string> boxes;
    auto conn = uiInterface.ThreadSafeMessageBox.connect([&boxes](const std::string& message, const std::string&, unsigned int) {
        boxes.push_back(message);
        return false;
    });
    EXPECT_TRUE(CWallet::Verify());
    conn.disconnect();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    {
        TestDB db("wallet.dat", "r");
        // Every committed record and the "version" record.
        EXPECT_EQ(db.All().size(), static_cast<size_t>(committed * RECORDS_PER_TXN + 1));
    }
    bitdb.Flush(true);
    bitdb.mapOpenDb.clear();
    bitdb.mapFileUseCount.clear();
    bitdb.Reset();
}
