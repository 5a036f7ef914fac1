// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/pow.h>

#include <common/chainparams.h>
#include <consensus/arith_uint256.h>
#include <node/chain.h>
#include <primitives/block.h>
#include <test/helpers/blockindex.h>
#include <test/helpers/python.h>
#include <util/strformat.h>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// One retarget case: a chain from genesis given by times and bits, and the
// time of the block that follows it.
struct RetargetCase {
    std::string name;
    const Consensus::Params* params;
    // Oldest block first, genesis at index 0, so an index is also a height. It may be empty, which
    // stands for asking with no previous block at all.
    std::vector<std::pair<uint32_t, uint32_t>> chain; // (nTime, nBits)
    uint32_t newTime;
};

// Field order is a contract with pow_model.py: spacing, timespan, limit in hex, two flags as 0 or
// 1, the new block's time, then one time:bits pair per block. An empty chain leaves just the first
// six fields.
std::string ModelLine(const RetargetCase& c)
{
    const Consensus::Params& p = *c.params;
    std::ostringstream s;
    s << p.nPowTargetSpacing << " " << p.nPowTargetTimespan << " " << UintToArith256(p.powLimit).GetHex() << " "
      << (p.fPowAllowMinDifficultyBlocks ? 1 : 0) << " " << (p.fPowNoRetargeting ? 1 : 0) << " " << c.newTime;
    for (const auto& b : c.chain) s << " " << b.first << ":" << strprintf("%08x", b.second);
    return s.str();
}

// Rebuilds the chain in a fresh tree and asks the node code for the next bits. The tree has to
// stay in scope until the call returns, since last points to an index it made. With an empty chain
// last stays null.
uint32_t Required(const RetargetCase& c)
{
    TestBlockTree tree;
    CBlockIndex* last = nullptr;
    for (const auto& b : c.chain) last = tree.Add(last, b.first, b.second);
    CBlockHeader next;
    next.nTime = c.newTime;
    return GetNextWorkRequired(last, &next, *c.params);
}

// A chain of n blocks whose bits are what GetNextWorkRequired asks for,
// spaced by gaps[i % gaps.size()] seconds.
std::vector<std::pair<uint32_t, uint32_t>> ValidChain(const Consensus::Params& p, uint32_t genesisTime,
                                                      uint32_t genesisBits, int n, const std::vector<uint32_t>& gaps)
{
    std::vector<std::pair<uint32_t, uint32_t>> chain{{genesisTime, genesisBits}};
    TestBlockTree tree;
    CBlockIndex* last = tree.Add(nullptr, genesisTime, genesisBits);
    for (int i = 1; i < n; i++) {
        CBlockHeader h;
        // The index starts at 1, so gaps {50, 70} put block 1 70 seconds after genesis and block 2
        // 50 seconds after that. An empty gaps would divide by zero.
        h.nTime = last->nTime + gaps[size_t(i) % gaps.size()];
        // The time is set first because the required bits can depend on it, as the test network's
        // late-block exception does.
        h.nBits = GetNextWorkRequired(last, &h, p);
        last = tree.Add(last, h.nTime, h.nBits);
        chain.emplace_back(h.nTime, h.nBits);
    }
    return chain;
}

} // namespace

TEST(PowTests, RetargetMatchesIntegerModel)
{
    const Consensus::Params& mainp = Params(CBaseChainParams::MAIN).GetConsensus();
    const Consensus::Params& testp = Params(CBaseChainParams::TESTNET).GetConsensus();
    const Consensus::Params& regp = Params(CBaseChainParams::REGTEST).GetConsensus();
    const CBlock& g = Params(CBaseChainParams::MAIN).GenesisBlock();
    const uint32_t LIMIT = 0x1e0fffff;

    std::vector<RetargetCase> cases;
    auto add = [&](const std::string& name, const Consensus::Params& p,
                   std::vector<std::pair<uint32_t, uint32_t>> chain, uint32_t gap) {
        // Read before the chain is moved from. back() needs at least one block, so the empty chain
        // is pushed directly instead.
        const uint32_t t = chain.back().first + gap;
        cases.push_back({name, &p, std::move(chain), t});
    };
    // The known-value checks at the end pick cases by position, this one being 0, so a case
    // inserted among the named ones shifts them.
    cases.push_back({"empty chain", &mainp, {}, 0});
    add("height 1", mainp, ValidChain(mainp, g.nTime, g.nBits, 1, {60}), 60);
    add("first window", mainp, ValidChain(mainp, g.nTime, g.nBits, 5, {60}), 60);
    add("second window", mainp, ValidChain(mainp, g.nTime, g.nBits, 10, {60}), 60);
    add("fast clamp", mainp, ValidChain(mainp, g.nTime, g.nBits, 10, {5}), 5);
    add("slow clamp and cap", mainp, ValidChain(mainp, g.nTime, g.nBits, 10, {900}), 900);
    add("harder target, no shift", mainp, ValidChain(mainp, g.nTime, 0x1c0fffff, 15, {50, 70}), 60);
    add("between boundaries", mainp, ValidChain(mainp, g.nTime, g.nBits, 13, {60}), 600);
    // Eight blocks put the next at height 8, between boundaries. The starting bits are harder than
    // LIMIT, so an exception shows up as a different answer.
    add("test: exactly twice the spacing", testp, ValidChain(testp, g.nTime, 0x1d0fffff, 8, {60}), 120);
    add("test: one second more", testp, ValidChain(testp, g.nTime, 0x1d0fffff, 8, {60}), 121);
    {
        // Two minimum-difficulty exceptions after the boundary at height 5;
        // the next ordinary block goes back to the last real target.
        auto chain = ValidChain(testp, g.nTime, 0x1d0fffff, 7, {60});
        // Heights 0 to 6 exist already, so the exceptions take 7 and 8 and the new block is height
        // 9, short of the next boundary at 10. The expected answer is therefore the bits of height
        // 5.
        chain.emplace_back(chain.back().first + 500, LIMIT);
        chain.emplace_back(chain.back().first + 500, LIMIT);
        add("test: walk back over exceptions", testp, chain, 60);
    }
    add("regtest: boundary keeps bits", regp, ValidChain(regp, g.nTime, 0x207fffff, 10, {1}), 1);
    add("regtest: minimum difficulty between", regp, ValidChain(regp, g.nTime, 0x1f00ffff, 3, {60}), 200);

    // Random chains with arbitrary bits (including exceptions) and gaps.
    std::mt19937 rng(5);
    // These need not follow from the retarget rules. LIMIT and 0x1e0fffff are the same value, so
    // about one block in three carries it.
    const uint32_t bitsChoice[] = {0x1e0ffff0, LIMIT, 0x1d00ffff, 0x1e0fffff, 0x1b123456, 0x207fffff};
    const Consensus::Params* nets[] = {&mainp, &testp, &regp};
    for (int i = 0; i < 300; i++) {
        RetargetCase c{"random " + std::to_string(i), nets[i % 3], {}, 0};
        uint32_t t = 1500000000;
        // The fixed seed and plain remainders give the same cases on every platform, which the
        // standard's distributions would not promise. Chains have 1 to 30 blocks.
        const int n = 1 + int(rng() % 30);
        for (int k = 0; k < n; k++) {
            // Gaps run from 0 to 399 seconds, so equal times occur, as do gaps on both sides of
            // the 120-second exception.
            t += uint32_t(rng() % 400);
            c.chain.emplace_back(t, bitsChoice[rng() % std::size(bitsChoice)]);
        }
        c.newTime = t + uint32_t(rng() % 300);
        cases.push_back(c);
    }

    std::ostringstream in;
    for (const auto& c : cases) in << ModelLine(c) << "\n";
    const auto lines = SplitLines(RunPython("pow_model.py", in.str()));
    // Must stop the test on a mismatch, because the loop below indexes lines by case number.
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(strprintf("%08x", Required(cases[i])), lines[i]) << cases[i].name;

    // Known values. Height 1 keeps the genesis target, block 5 after four
    // exact spacings has 4/5 of it, the capped slow chain sits at the limit,
    // and the test network's exception starts one second past twice the
    // spacing.
    EXPECT_EQ(Required(cases[1]), 0x1e0ffff0u);
    EXPECT_EQ(Required(cases[0]), LIMIT);
    {
        arith_uint256 t;
        t.SetCompact(0x1e0ffff0);
        // Four 60-second gaps make 240 seconds against a timespan of 300. The mantissa 0x0ffff0
        // becomes 0x0cccc0, giving 0x1e0cccc0. The product still fits in 256 bits.
        EXPECT_EQ(Required(cases[2]), arith_uint256(t * 240 / 300).GetCompact());
    }
    EXPECT_EQ(Required(cases[5]), LIMIT);
    // With the next check this pins the comparison as strict: 120 seconds gives no exception, 121
    // does.
    EXPECT_NE(Required(cases[8]), LIMIT);
    EXPECT_EQ(Required(cases[9]), LIMIT);
    EXPECT_EQ(Required(cases[10]), cases[10].chain[5].second);
    EXPECT_EQ(Required(cases[11]), 0x207fffffu);
    EXPECT_EQ(Required(cases[12]), 0x207fffffu);
}

TEST(PowTests, CheckProofOfWorkTargets)
{
    const Consensus::Params& p = Params(CBaseChainParams::MAIN).GetConsensus();
    arith_uint256 target;
    target.SetCompact(0x1e0ffff0);
    const uint256 equal = ArithToUint256(target);
    const uint256 above = ArithToUint256(target + 1);

    // The rows with a default hash test the bits alone: zero meets any positive target, so a
    // refusal there has to come from the target's own range checks.
    struct {
        uint256 hash;
        uint32_t bits;
        bool ok;
        const char* what;
    } cases[] = {
        {equal, 0x1e0ffff0, true, "hash equal to the target"},
        {above, 0x1e0ffff0, false, "hash one above"},
        {uint256(), 0, false, "zero target"},
        {uint256(), 0x01800001, false, "negative"},
        {uint256(), 0xff123456, false, "overflow"},
        {uint256(), 0x1f00ffff, false, "easier than the limit"},
        {uint256(), 0x1e0fffff, true, "exactly the limit"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckProofOfWork(c.hash, c.bits, p), c.ok) << c.what;
}
