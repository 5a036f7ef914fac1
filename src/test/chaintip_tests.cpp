// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Around every tip change: the "UpdateTip" log line, the initial-download
// latch, the unknown-version and unknown-rules warnings with the
// -alertnotify command run once and quoted safely, the invalid-chain
// warning, and the chain-state queries.
//
// The latch and the once-only alert are process-wide one-way switches: the
// tests of this program rely on their order of definition.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/validation.h>
#include <node/versionbits.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <util/args.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

const int64_t GENESIS_TIME = 1705940498;

// The lines of text that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

std::string UtcText(int64_t nTime)
{
    const std::time_t t = std::time_t(nTime);
    std::tm tm;
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The records a -alertnotify script wrote: per run one line, its argument
// count and then each argument, every field ended by '|' (not a character
// the sanitized message can hold). A line still being written is not read.
std::vector<std::vector<std::string>> ReadAlertRuns(const std::string& path)
{
    std::vector<std::vector<std::string>> runs;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        std::vector<std::string> fields;
        std::istringstream line(text.substr(start, end - start));
        std::string field;
        while (std::getline(line, field, '|')) fields.push_back(field);
        if (!fields.empty()) runs.emplace_back(fields.begin() + 1, fields.end());
        start = end + 1;
    }
    return runs;
}

std::vector<std::vector<std::string>> WaitForAlertRuns(const std::string& path, size_t n)
{
    for (int i = 0; i < 500; i++) {
        const auto runs = ReadAlertRuns(path);
        if (runs.size() >= n) return runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadAlertRuns(path);
}

// Points -alertnotify at a shell script that appends its arguments to a
// file in the builder's data directory.
std::string InstallAlertScript(const ChainBuilder& chain)
{
    const std::string script = chain.DataDir() + "/alert.sh";
    const std::string out = chain.DataDir() + "/alerts.txt";
    // One write per run, so that runs at the same time do not interleave.
    std::ofstream(script) << "line=$(printf '%s|' \"$#\" \"$@\")\nprintf '%s\\n' \"$line\" >> \"" << out << "\"\n";
    ForceSetArg("-alertnotify", "/bin/sh " + script + " %s");
    return out;
}

// The version of a block after tip that signals bit on top of what this
// node signals itself.
int32_t VersionWithBit(int bit)
{
    return ComputeBlockVersion(chainActive.Tip(), Params().GetConsensus()) | (int32_t(1) << bit);
}

struct MockTimeScope {
    explicit MockTimeScope(int64_t t) { SetMockTime(t); }
    ~MockTimeScope() { SetMockTime(0); }
};

} // namespace

// Must run first: the latch can only be seen closing once per process.
TEST(ChainTip, InitialDownloadLatchesToFalse)
{
    ChainBuilder chain;
    chain.MineEmpty(3);
    const int64_t tipTime = chain.Tip()->GetBlockTime();

    SetMockTime(tipTime + DEFAULT_MAX_TIP_AGE + 1000); // the tip is over a year old
    EXPECT_TRUE(IsInitialBlockDownload());
    fImporting = true;
    SetMockTime(tipTime + 60);
    EXPECT_TRUE(IsInitialBlockDownload()); // importing
    fImporting = false;
    EXPECT_FALSE(IsInitialBlockDownload()); // recent tip: latched
    SetMockTime(tipTime + 2 * DEFAULT_MAX_TIP_AGE);
    EXPECT_FALSE(IsInitialBlockDownload()); // stays so when the tip ages
    fReindex = true;
    EXPECT_FALSE(IsInitialBlockDownload());
    fReindex = false;
    SetMockTime(0);
}

TEST(ChainTip, UpdateTipLine)
{
    ChainBuilder chain;
    MockTimeScope mock(GENESIS_TIME + 3600);
    chain.MineEmpty(COINBASE_MATURITY + 1);
    const CMutableTransaction tx =
        chain.Spend({chain.CoinbaseOutpoint(1)}, {CTxOut(GetBlockSubsidy(1, Params().GetConsensus()) - 100000,
                                                        chain.Script())});
    CBlock block;
    const std::string log = CaptureLog([&] { block = chain.Mine({tx}); });
    const std::vector<std::string> lines = LinesStartingWith(log, "UpdateTip: ");
    ASSERT_EQ(lines.size(), 1u) << log;

    // Regtest blocks carry two units of work each; the chain holds one
    // transaction per block plus the spend; regtest has no transaction
    // data, so the progress is 1.
    const int height = COINBASE_MATURITY + 2;
    const std::string expectedHead = strprintf(
        "UpdateTip: new best=%s height=%d version=0x%08x log2_work=%.8g tx=%d date='%s' progress=1.000000 cache=",
        block.GetHash().GetHex(), height, block.nVersion, std::log2(2.0 * (height + 1)), height + 2,
        UtcText(block.GetBlockTime()));
    EXPECT_EQ(lines[0].substr(0, expectedHead.size()), expectedHead);
    EXPECT_TRUE(std::regex_match(lines[0].substr(expectedHead.size()), std::regex("[0-9]+\\.[0-9]MiB\\([0-9]+tx\\)")))
        << lines[0];
    EXPECT_EQ(lines[0].find(" warning="), std::string::npos); // nothing unexpected in the versions
}

// Another thread logging all the while (as the network, the wallet and the
// RPC threads do) never lands inside an UpdateTip line: each line is one
// or the other, whole.
TEST(ChainTip, UpdateTipLineStaysWholeBesideOtherThreadsLogging)
{
    ChainBuilder chain;
    const int nBlocks = 40;
    std::string log;
    {
        ScopedConsoleLog console;
        std::atomic<bool> fStop{false};
        std::thread other([&] {
            for (int i = 0; i < 200000 && !fStop; i++) LogPrintf("another thread's line\n");
        });
        log = CaptureLog([&] { chain.MineEmpty(nBlocks); });
        fStop = true;
        other.join();
    }
    const std::regex whole("UpdateTip: new best=[0-9a-f]{64} height=[0-9]+ version=0x[0-9a-f]{8} log2_work=[0-9.]+ "
                           "tx=[0-9]+ date='[^']+' progress=[0-9.]+ cache=[0-9]+\\.[0-9]MiB\\([0-9]+tx\\)");
    std::istringstream in(log);
    std::string line;
    int nTips = 0;
    while (std::getline(in, line)) {
        if (line == "another thread's line") continue;
        if (line.find("UpdateTip") != std::string::npos) {
            ASSERT_TRUE(std::regex_match(line, whole)) << line;
            nTips++;
        } else {
            ASSERT_EQ(line.find("another thread"), std::string::npos) << line; // the chain's own lines, whole too
        }
    }
    EXPECT_EQ(nTips, nBlocks);
}

TEST(ChainTip, UnknownVersionWarningAndAlertOnce)
{
    ChainBuilder chain;
    MockTimeScope mock(GENESIS_TIME + 3600);
    const std::string alerts = InstallAlertScript(chain);
    const int bit = 20;

    // Up to 50 of the last 100 blocks: the line says so, nothing is set.
    for (int i = 1; i <= 50; i++) {
        BlockOptions opts;
        opts.nVersion = VersionWithBit(bit);
        const std::string log = CaptureLog([&] { chain.Mine({}, opts); });
        const std::vector<std::string> lines = LinesStartingWith(log, "UpdateTip: ");
        ASSERT_EQ(lines.size(), 1u);
        const std::string tail = strprintf(" warning='%d of last 100 blocks have unexpected version'", i);
        ASSERT_GE(lines[0].size(), tail.size());
        EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
    }
    EXPECT_EQ(GetWarnings("statusbar"), "");

    // The 51st sets the warning and runs the command; later ones do not run
    // it again.
    const std::string warning =
        "Warning: Unknown block versions being mined! It's possible unknown rules are in effect";
    for (int i = 0; i < 3; i++) {
        BlockOptions opts;
        opts.nVersion = VersionWithBit(bit);
        chain.Mine({}, opts);
        EXPECT_EQ(GetWarnings("statusbar"), warning);
    }

    // A message with a quote and shell syntax reaches the command as one
    // argument, sanitized and quoted. Once both runs are in, and a while
    // after, there is no second unknown-version run.
    AlertNotify("it's a \"test\"; $(touch pwned) `id` & done");
    // The commands run on threads of their own: in either order.
    auto runs = WaitForAlertRuns(alerts, 2);
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, std::vector<std::vector<std::string>>(
                        {{"Warning: Unknown block versions being mined Its possible unknown rules are in effect"},
                         {"its a test; (touch pwned) id  done"}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadAlertRuns(alerts).size(), 2u);
    ForceSetArg("-alertnotify", "");
}

// A version bit that reaches lock-in and activation without this node
// knowing its rules: first a log warning, then the miscellaneous warning
// (the alert command has run before, or runs for the unknown versions, so
// it does not run for the rules).
TEST(ChainTip, UnknownRulesLockedInThenActive)
{
    ChainBuilder chain;
    MockTimeScope mock(GENESIS_TIME + 3600);
    const std::string alerts = InstallAlertScript(chain);
    const int bit = 21;
    const int window = int(Params().GetConsensus().nMinerConfirmationWindow);

    std::string lastLine;
    bool sawLockedIn = false;
    while (chain.Tip()->nHeight < 3 * window - 1) {
        BlockOptions opts;
        opts.nVersion = VersionWithBit(bit);
        const std::string log = CaptureLog([&] { chain.Mine({}, opts); });
        const std::vector<std::string> lines = LinesStartingWith(log, "UpdateTip: ");
        ASSERT_EQ(lines.size(), 1u);
        lastLine = lines[0];
        if (lastLine.find("unknown new rules are about to activate (versionbit 21)") != std::string::npos)
            sawLockedIn = true;
    }
    EXPECT_TRUE(sawLockedIn);
    EXPECT_EQ(lastLine.find("about to activate"), std::string::npos) << lastLine;
    // While most recent blocks carry the bit, the unknown-version text is
    // set after the rules text at every tip; once they have gone the rules
    // text stays.
    EXPECT_EQ(GetWarnings("statusbar"),
              "Warning: Unknown block versions being mined! It's possible unknown rules are in effect");
    chain.MineEmpty(100);
    EXPECT_EQ(GetWarnings("statusbar"), "Warning: unknown new rules activated (versionbit 21)");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The command runs once per process: here at most for the unknown
    // versions (when no earlier test of this process alerted), never for
    // the rules that activated after it.
    const auto runs = ReadAlertRuns(alerts);
    EXPECT_LE(runs.size(), 1u);
    for (const auto& run : runs)
        EXPECT_EQ(run, std::vector<std::string>(
                           {"Warning: Unknown block versions being mined Its possible unknown rules are in effect"}));
    ForceSetArg("-alertnotify", "");
}

// The rules text follows the active chain through reorgs: a window that
// reaches the threshold with its last block locks the bit in, a branch
// replacing that block with one that does not signal leaves it unlocked at
// the same heights, and a third branch locks it in again.
TEST(ChainTip, UnknownRulesFollowReorgs)
{
    ChainBuilder chain;
    MockTimeScope mock(GENESIS_TIME + 3600);
    const int bit = 22;
    const int window = int(Params().GetConsensus().nMinerConfirmationWindow);
    const int threshold = int(Params().GetConsensus().nRuleChangeActivationThreshold);
    const std::string aboutTo = "unknown new rules are about to activate (versionbit 22)";

    BlockOptions withBit;
    withBit.nVersion = VersionWithBit(bit);
    // The first window, then the second's blocks but its last, threshold - 1
    // of them signalling.
    chain.MineEmpty(window - 1);
    for (int i = 0; i < window - 1; i++) {
        if (i < window - threshold) {
            chain.Mine();
        } else {
            chain.Mine({}, withBit);
        }
    }
    const CBlockIndex* pindexFork = chain.Tip();
    ASSERT_EQ(pindexFork->nHeight, 2 * window - 2);

    // Rows: the version of the window's last block; whether the rules text
    // shows at the tips after it. Each round's branch from the fork is one
    // block longer than the last one's and replaces it: the UpdateTip lines
    // of the reorg name the blocks going (the last branch's verdict), the
    // fork (no lock-in yet) and the blocks coming.
    struct Row {
        int32_t nLastVersion;
        bool fLockedIn;
    };
    const Row rows[] = {{withBit.nVersion, true}, {VERSIONBITS_TOP_BITS, false}, {withBit.nVersion, true}};
    std::map<std::string, bool> expected = {{pindexFork->GetBlockHash().ToString(), false}};
    int nLength = 2;
    for (const Row& row : rows) {
        std::string log;
        const CBlockIndex* pprev = pindexFork;
        for (int i = 0; i < nLength; i++) {
            BlockOptions opts;
            opts.pprev = pprev;
            opts.nVersion = i == 0 ? row.nLastVersion : VERSIONBITS_TOP_BITS;
            // The rounds' first blocks differ in time too, so that the
            // first and the last round do not make the same block.
            if (i == 0) opts.nTime = pindexFork->GetMedianTimePast() + nLength;
            CBlock block;
            log += CaptureLog([&] { block = chain.Mine({}, opts); });
            expected[block.GetHash().ToString()] = row.fLockedIn;
            LOCK(cs_main);
            pprev = mapBlockIndex.at(block.GetHash());
        }
        ASSERT_EQ(chain.Tip(), pprev);
        const std::vector<std::string> lines = LinesStartingWith(log, "UpdateTip: new best=");
        ASSERT_GE(lines.size(), size_t(nLength));
        for (const std::string& line : lines) {
            const std::string hash = line.substr(std::string("UpdateTip: new best=").size(), 64);
            ASSERT_EQ(expected.count(hash), 1u) << line;
            EXPECT_EQ(line.find(aboutTo) != std::string::npos, expected[hash]) << "length " << nLength << ": " << line;
        }
        nLength++;
    }
}

// An invalid branch more than six blocks' work longer than the active chain
// raises the invalid-chain warning at the next step.
TEST(ChainTip, LongInvalidChainWarns)
{
    ChainBuilder chain;
    MockTimeScope mock(GENESIS_TIME + 3600);
    chain.MineEmpty(3);
    const CBlockIndex* fork = chain.Tip();
    chain.Mine();

    // A side branch whose first block pays itself too much.
    CValidationState state;
    BlockOptions opts;
    opts.pprev = fork;
    opts.coinbaseExtra = 1;
    CBlock bad = chain.MakeBlock({}, opts);
    EXPECT_TRUE(chain.Submit(bad, state)); // equal work: stored, not tried yet
    EXPECT_EQ(chain.Tip()->nHeight, 4);
    const CBlockIndex* sideTip = mapBlockIndex.at(bad.GetHash());
    for (int i = 0; i < 10; i++) {
        BlockOptions next;
        next.pprev = sideTip;
        const CBlock block = chain.MakeBlock({}, next);
        CValidationState s;
        chain.Submit(block, s);
        sideTip = mapBlockIndex.at(block.GetHash());
    }
    EXPECT_TRUE(mapBlockIndex.at(bad.GetHash())->nStatus & BLOCK_FAILED_VALID);
    EXPECT_EQ(pindexBestInvalid, sideTip);
    EXPECT_EQ(chain.Tip()->nHeight, 4);

    const std::string log = CaptureLog([&] { chain.Mine(); });
    EXPECT_NE(log.find("CheckForkWarningConditions: Warning: Found invalid chain at least ~6 blocks longer than our "
                       "best chain.\nChain state database corruption likely.\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(GetfLargeWorkInvalidChainFound());
    EXPECT_FALSE(GetfLargeWorkForkFound());

    // Catching up past it clears the flag again.
    chain.MineEmpty(8);
    EXPECT_FALSE(GetfLargeWorkInvalidChainFound());
}

// A valid branch with more than seven blocks of its own work, met within
// 72 blocks of the tip, is a large fork: alerted and flagged until the tip
// has moved 72 blocks past its top.
TEST(ChainTip, LargeValidForkUntil72BlocksBehind)
{
    ChainBuilder chain;
    MockTimeScope mock(GENESIS_TIME + 3600);
    chain.MineEmpty(3);
    const CBlockIndex* fork = chain.Tip();
    chain.MineEmpty(9);
    CBlockIndex* sideTip = const_cast<CBlockIndex*>(fork);
    for (int i = 0; i < 8; i++) {
        BlockOptions opts;
        opts.pprev = sideTip;
        const CBlock block = chain.MakeBlock({}, opts);
        CValidationState state;
        ASSERT_TRUE(chain.Submit(block, state));
        sideTip = mapBlockIndex.at(block.GetHash());
    }
    ASSERT_EQ(chain.Tip()->nHeight, 12);

    int alerts = 0;
    boost::signals2::scoped_connection counting = uiInterface.NotifyAlertChanged.connect([&] { alerts++; });
    std::string log;
    {
        LOCK(cs_main);
        log = CaptureLog([&] { CheckForkWarningConditionsOnNewFork(sideTip); });
    }
    EXPECT_EQ(pindexBestForkTip, sideTip);
    EXPECT_EQ(pindexBestForkBase, fork);
    EXPECT_EQ(alerts, 1);
    EXPECT_NE(log.find(strprintf("CheckForkWarningConditions: Warning: Large valid fork found\n  forking the chain at "
                                 "height 3 (%s)\n  lasting to height 11 (%s).\nChain state database corruption "
                                 "likely.\n",
                                 fork->GetBlockHash().ToString(), sideTip->GetBlockHash().ToString())),
              std::string::npos)
        << log;
    EXPECT_TRUE(GetfLargeWorkForkFound());

    // Still reported at 71 blocks behind, forgotten at 72.
    chain.MineEmpty(11 + 71 - 12);
    EXPECT_TRUE(GetfLargeWorkForkFound());
    chain.Mine();
    EXPECT_FALSE(GetfLargeWorkForkFound());
    EXPECT_EQ(pindexBestForkTip, nullptr);
    EXPECT_EQ(alerts, 1);
}

TEST(ChainTip, Queries)
{
    ChainBuilder chain;
    chain.MineEmpty(5);

    // Verification progress: below the data point the data's count and
    // rate estimate the total, above it the entry's own.
    {
        MockTimeScope mock(1100);
        const ChainTxData data = {1000, 100, 0.5};
        CBlockIndex below, above;
        below.nChainTx = 50;
        below.nTime = 900;
        above.nChainTx = 200;
        above.nTime = 1000;
        EXPECT_DOUBLE_EQ(GuessVerificationProgress(data, &below), 50.0 / 150.0);
        EXPECT_DOUBLE_EQ(GuessVerificationProgress(data, &above), 200.0 / 250.0);
        EXPECT_EQ(GuessVerificationProgress(data, nullptr), 0.0);
    }

    LOCK(cs_main);
    // Locator forks: unknown hashes are skipped, an entry of the chain is
    // returned, one ahead of the tip on its branch gives the tip, nothing
    // known gives the genesis entry, an empty chain null.
    CBlockLocator unknown;
    unknown.vHashes = {uint256S("01"), uint256S("02")};
    EXPECT_EQ(FindForkInGlobalIndex(chainActive, unknown), chainActive.Genesis());
    CBlockLocator known;
    known.vHashes = {uint256S("01"), chainActive[3]->GetBlockHash(), chainActive[1]->GetBlockHash()};
    EXPECT_EQ(FindForkInGlobalIndex(chainActive, known), chainActive[3]);
    CChain shorter;
    shorter.SetTip(chainActive[2]);
    CBlockLocator ahead;
    ahead.vHashes = {chainActive.Tip()->GetBlockHash()};
    EXPECT_EQ(FindForkInGlobalIndex(shorter, ahead), chainActive[2]);
    EXPECT_EQ(FindForkInGlobalIndex(CChain(), ahead), nullptr);
}

// The count of unexpected versions in the tip line, over several
// version-bits windows, equals a count made block by block.
TEST(ChainTip, UnexpectedVersionCountAcrossWindows)
{
    ChainBuilder chain;
    MockTimeScope mock(GENESIS_TIME + 3600);
    const Consensus::Params& params = Params().GetConsensus();
    const int window = int(params.nMinerConfirmationWindow);
    const int32_t version = VERSIONBITS_TOP_BITS |
                            int32_t(VersionBitsMask(params, Consensus::DEPLOYMENT_TESTDUMMY)) | (int32_t(1) << 21);
    int nChecked = 0;
    while (chain.Tip()->nHeight < 4 * window + 20) {
        BlockOptions opts;
        opts.nVersion = version;
        const std::string log = CaptureLog([&] { chain.Mine({}, opts); });
        const std::vector<std::string> lines = LinesStartingWith(log, "UpdateTip: ");
        ASSERT_EQ(lines.size(), 1u);
        if (IsInitialBlockDownload()) continue;
        int nUnexpected = 0;
        const CBlockIndex* pindex = chainActive.Tip();
        for (int i = 0; i < 100 && pindex != nullptr; i++, pindex = pindex->pprev) {
            const int32_t nExpected = ComputeBlockVersion(pindex->pprev, params);
            if (pindex->nVersion > 4 && (pindex->nVersion & ~nExpected) != 0) nUnexpected++;
        }
        const std::string text = strprintf("%d of last 100 blocks have unexpected version", nUnexpected);
        if (nUnexpected > 0) {
            EXPECT_NE(lines[0].find(" warning='"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(text), std::string::npos) << lines[0];
        } else {
            EXPECT_EQ(lines[0].find("of last 100 blocks"), std::string::npos) << lines[0];
        }
        nChecked++;
    }
    EXPECT_GT(nChecked, 3 * window);
}
