// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/versionbits.h>

#include <common/chainparams.h>
#include <node/chain.h>
#include <test/helpers/blockindex.h>
#include <test/helpers/python.h>
#include <util/strformat.h>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Checks the version-bits state machine by comparing it with a Python model and by looking at the
// built-in network parameters. Hand-made and random scenarios are turned into one text line each
// for the model, then into a block chain and consensus parameters for the C++ code. Both sides
// give "state/since-height" for each position in the chain, and the joined strings must match. A
// second test builds a chain on each network's own parameters and expects its deployments to fail
// at the first window boundary.
struct Scenario {
    std::string name;
    int period, threshold;
    int64_t start, timeout;
    std::vector<std::pair<uint32_t, int32_t>> blocks; // (nTime, nVersion), times non-decreasing
};

// Blocks 60 s apart from `t0`; version of block h from `version(h)`.
template <typename F>
std::vector<std::pair<uint32_t, int32_t>> Blocks(int n, uint32_t t0, F version)
{
    std::vector<std::pair<uint32_t, int32_t>> v;
    // With t0 as the start, block 9 has time t0 + 540.
    for (int h = 0; h < n; h++) v.emplace_back(t0 + 60 * uint32_t(h), version(h));
    return v;
}

Consensus::Params ParamsFor(const Scenario& s)
{
    // A copy, so the shared regtest parameters stay unchanged.
    Consensus::Params p = Params(CBaseChainParams::REGTEST).GetConsensus();
    p.nMinerConfirmationWindow = uint32_t(s.period);
    p.nRuleChangeActivationThreshold = uint32_t(s.threshold);
    // Each deployment gets the same bit and schedule, which is why the test can query CSV and
    // SEGWIT and demand equal answers.
    for (auto& d : p.vDeployments) {
        d.bit = 0;
        d.nStartTime = s.start;
        d.nTimeout = s.timeout;
    }
    return p;
}

} // namespace

TEST(VersionBitsTests, StateMachineMatchesModel)
{
    const uint32_t T0 = 1600000000;
    std::vector<Scenario> sc;
    const int P = 10, T = 7;
    // Window 1 starts (median time past of block 9 is past the start), window
    // 2 counts the signals of window 1.
    sc.push_back({"threshold exactly", P, T, T0, T0 + 100000,
                  Blocks(60, T0, [](int h) { return (h >= 10 && h < 17) ? 0x20000001 : 0x20000000; })});
    // Blocks 10 to 15 give six signals where seven are needed.
    sc.push_back({"one below threshold", P, T, T0, T0 + 100000,
                  Blocks(60, T0, [](int h) { return (h >= 10 && h < 16) ? 0x20000001 : 0x20000000; })});
    // The median time past of block 19 is the time of block 14, T0 + 840, which is exactly the
    // time-out. Reaching it is enough to fail.
    sc.push_back({"time-out in the counting window", P, T, T0, T0 + 60 * 14,
                  Blocks(60, T0, [](int h) { return 0x20000001; })});
    sc.push_back({"time-out not after start", P, T, T0 + 600, T0 + 600, Blocks(60, T0, [](int h) { return 0x3FFFFFFF; })});
    // Both versions have bit 0 set, but neither has the top three bits 001.
    sc.push_back({"wrong top bits do not count", P, T, T0, T0 + 100000,
                  Blocks(60, T0, [](int h) { return h % 2 ? 0x60000001 : 1; })});
    sc.push_back({"regtest window and threshold", 144, 108, T0, T0 + 1000000,
                  Blocks(720, T0, [](int h) { return (h % 144) < 108 ? 0x20000001 : 0x20000000; })});
    // The fixed seed gives the same scenarios on each run, so a failure can be repeated by its
    // name.
    std::mt19937 rng(9);
    for (int i = 0; i < 60; i++) {
        Scenario s{"random " + std::to_string(i), 2 + int(rng() % 12), 0, 0, 0, {}};
        // Lies between 1 and the period, so the threshold can be reached.
        s.threshold = 1 + int(rng() % s.period);
        uint32_t t = T0;
        // May be 0, which leaves only the state before the first block to compare.
        const int n = int(rng() % 150);
        const int bias = int(rng() % 100);
        for (int h = 0; h < n; h++) {
            // A step of 0 is possible, so neighbouring blocks can share a time.
            t += uint32_t(rng() % 120);
            const bool sig = int(rng() % 100) < bias;
            // A block that does not signal either lacks bit 0 or has it under the wrong top bits.
            s.blocks.emplace_back(t, sig ? int32_t(0x20000001) : int32_t(rng() % 2 ? 0x20000000 : 0x40000001));
        }
        s.start = T0 + int64_t(rng() % 3000);
        // Ranges from 1000 s before the start to 10999 s after it, so some time-outs precede their
        // start.
        s.timeout = s.start + int64_t(rng() % 12000) - 1000;
        sc.push_back(s);
    }

    std::ostringstream in;
    for (const Scenario& s : sc) {
        in << s.period << " " << s.threshold << " " << s.start << " " << s.timeout << " 0";
        for (const auto& b : s.blocks) in << " " << b.first << ":" << strprintf("%08x", uint32_t(b.second));
        in << "\n";
    }
    const auto lines = SplitLines(RunPython("versionbits_model.py", in.str()));
    // Must stop here on a mismatch, because lines[i] is read for every scenario below.
    ASSERT_EQ(lines.size(), sc.size());

    for (size_t i = 0; i < sc.size(); i++) {
        const Scenario& s = sc[i];
        const Consensus::Params p = ParamsFor(s);
        TestBlockTree tree;
        // Entry h is the parent of the block at height h, and the null entry stands before block
        // 0. The state found for chain[h] is thus the one that applies to block h.
        std::vector<CBlockIndex*> chain{nullptr};
        for (const auto& b : s.blocks) chain.push_back(tree.Add(chain.back(), b.first, 0x207fffff, b.second));
        // Query newest first (one long walk back, then cache hits), and
        // again oldest first on a fresh cache; the answers must agree.
        std::vector<std::string> got(chain.size()), again(chain.size());
        VersionBitsCache cache, fresh;
        // The decrement sits in the condition so that index 0 is visited and the unsigned counter
        // ends the loop before it wraps.
        for (size_t h = chain.size(); h-- > 0;)
            got[h] = strprintf("%d/%d", int(VersionBitsState(chain[h], p, Consensus::DEPLOYMENT_CSV, cache)),
                               VersionBitsStateSinceHeight(chain[h], p, Consensus::DEPLOYMENT_CSV, cache));
        for (size_t h = 0; h < chain.size(); h++)
            again[h] = strprintf("%d/%d", int(VersionBitsState(chain[h], p, Consensus::DEPLOYMENT_SEGWIT, fresh)),
                                 VersionBitsStateSinceHeight(chain[h], p, Consensus::DEPLOYMENT_SEGWIT, fresh));
        std::string joined, joinedAgain;
        for (size_t h = 0; h < chain.size(); h++) {
            joined += (h ? " " : "") + got[h];
            joinedAgain += (h ? " " : "") + again[h];
        }
        EXPECT_EQ(joined, lines[i]) << s.name;
        EXPECT_EQ(joinedAgain, lines[i]) << s.name;
    }

    // The hand-made scenarios end where they should: locked in at 20 and
    // active from 30; one short stays started; a time-out reached in the
    // counting window fails although every block signalled; a time-out not
    // after the start never starts.
    auto field = [&](size_t i, int h) {
        std::istringstream ss(lines[i]);
        std::string f;
        for (int k = 0; k <= h; k++) ss >> f;
        return f;
    };
    EXPECT_EQ(field(0, 19), "1/10");
    EXPECT_EQ(field(0, 20), "2/20");
    EXPECT_EQ(field(0, 30), "3/30");
    EXPECT_EQ(field(0, 60), "3/30");
    EXPECT_EQ(field(1, 60), "1/10");
    EXPECT_EQ(field(2, 20), "4/20");
    EXPECT_EQ(field(3, 60), "4/20");
    EXPECT_EQ(field(4, 60), "1/10");
    // Window 1, blocks 144 to 287, holds exactly 108 signals, so lock-in comes at 288 and
    // activation one window later.
    EXPECT_EQ(field(5, 288), "2/288");
    EXPECT_EQ(field(5, 432), "3/432");
}

TEST(VersionBitsTests, MainAndTestFailAtFirstBoundary)
{
    for (const char* net : {CBaseChainParams::MAIN, CBaseChainParams::TESTNET, CBaseChainParams::REGTEST}) {
        const Consensus::Params& p = Params(net).GetConsensus();
        const int W = int(p.nMinerConfirmationWindow);
        TestBlockTree tree;
        // Every block signals, so the failure below cannot come from a lack of signals.
        CBlockIndex* tip = tree.Extend(nullptr, W + 1, 60, 0x207fffff, 0x20000001);
        VersionBitsCache cache;
        EXPECT_EQ(VersionBitsState(nullptr, p, Consensus::DEPLOYMENT_TESTDUMMY, cache), THRESHOLD_DEFINED);
        for (int d = 0; d < Consensus::MAX_VERSION_BITS_DEPLOYMENTS; d++) {
            const auto pos = Consensus::DeploymentPos(d);
            // Block W - 1 (parent at W - 2) is defined; block W failed.
            EXPECT_EQ(VersionBitsState(tip->GetAncestor(W - 2), p, pos, cache), THRESHOLD_DEFINED) << net;
            // The state changes only when the next height is a multiple of W, and block W - 1 is
            // the first such parent.
            EXPECT_EQ(VersionBitsState(tip->GetAncestor(W - 1), p, pos, cache), THRESHOLD_FAILED) << net;
            EXPECT_EQ(VersionBitsStateSinceHeight(tip->GetAncestor(W - 1), p, pos, cache), W) << net;
            EXPECT_EQ(VersionBitsStateSinceHeight(tip->GetAncestor(W - 2), p, pos, cache), 0) << net;
            // A mask of 1 means bit 0, for each deployment on each network.
            EXPECT_EQ(VersionBitsMask(p, pos), 1u);
        }
        cache.Clear();
        for (const auto& c : cache.caches) EXPECT_TRUE(c.empty());
    }
    // The table is indexed by the deployment enum, so its entries must keep the enum's order.
    EXPECT_STREQ(VersionBitsDeploymentInfo[Consensus::DEPLOYMENT_TESTDUMMY].name, "testdummy");
    EXPECT_STREQ(VersionBitsDeploymentInfo[Consensus::DEPLOYMENT_CSV].name, "csv");
    EXPECT_STREQ(VersionBitsDeploymentInfo[Consensus::DEPLOYMENT_SEGWIT].name, "segwit");
    EXPECT_EQ(Params(CBaseChainParams::MAIN).GetConsensus().nMinerConfirmationWindow, 8064u);
}
