// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/chainparams.h>
#include <node/chain.h>
#include <test/helpers/blockindex.h>
#include <test/helpers/python.h>
#include <util/streams.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>

namespace {

// Checks the block-index tree and active-chain code: skip heights, ancestor lookup, locators,
// median time and work, fork finding, status flags and the stored forms of file records. Tests
// that need linked entries grow them in a TestBlockTree; Linear gives a chain from genesis whose
// vector index equals the height, so v[h] is the expected answer for height h. Side branches copy
// a prefix of that vector and append to it, which keeps the same indexing. Where a Python
// reference is used, requests are written to one text stream and answered by one line each in the
// same order, so results are matched by position.
std::vector<CBlockIndex*> Linear(TestBlockTree& tree, int count, uint32_t spacing = 60)
{
    std::vector<CBlockIndex*> v;
    CBlockIndex* p = nullptr;
    for (int i = 0; i < count; i++) {
        p = tree.Add(p, 1500000000 + uint32_t(i) * spacing);
        v.push_back(p);
    }
    return v;
}

} // namespace

// Compares GetSkipHeight with fixed pairs first and then with the reference script over a dense
// low range and scattered large heights.
TEST(ChainTests, SkipHeightsMatchReference)
{
    // The worked examples, then a long range against the reference.
    const std::pair<int, int> examples[] = {{0, 0},  {1, 0},  {2, 0},   {3, 1},   {4, 0},    {5, 1},    {6, 4},
                                            {7, 1},  {10, 8}, {12, 8},  {13, 1},  {14, 12},  {15, 9},   {100, 96},
                                            {101, 65}, {1000, 992}, {1001, 961}};
    // In these pairs an even height loses its lowest set bit: 12 (1100) gives 8 and 100 gives 96.
    // An odd height above 1 takes off one, clears the lowest set bit twice and adds one back: 13
    // becomes 12, 8, 0 and then 1, while 101 becomes 100, 96, 64 and then 65.
    for (const auto& e : examples) EXPECT_EQ(GetSkipHeight(e.first), e.second) << e.first;

    std::ostringstream in;
    std::vector<int> heights;
    for (int h = 0; h < 3000; h++) heights.push_back(h);
    // The fixed seed gives the same heights on each run, so a failure can be repeated. The bound
    // of 2000000000 keeps the values inside a signed 32-bit int.
    std::mt19937 rng(7);
    for (int i = 0; i < 500; i++) heights.push_back(int(rng() % 2000000000));
    for (int h : heights) in << "skip " << h << "\n";
    const auto lines = SplitLines(RunPython("chain_ref.py", in.str()));
    // This must stop the test on a mismatch, because the loop below indexes lines by the position
    // in heights.
    ASSERT_EQ(lines.size(), heights.size());
    for (size_t i = 0; i < heights.size(); i++) EXPECT_EQ(std::to_string(GetSkipHeight(heights[i])), lines[i]) << heights[i];
}

// Looks up ancestors on a 20,000-entry chain and on a branch that shares its entries up to height
// 12345, using the vectors as the plain answer to compare with.
TEST(ChainTests, AncestorsOnLongChainAndBranch)
{
    TestBlockTree tree;
    const std::vector<CBlockIndex*> v = Linear(tree, 20000);
    // A side branch forking off at height 12345.
    std::vector<CBlockIndex*> branch(v.begin(), v.begin() + 12346);
    // The 61-second step makes the branch's times drift from the main chain's 60-second ones by
    // one second per block. The 3,000 new entries take heights 12346 to 15345.
    for (int i = 0; i < 3000; i++) branch.push_back(tree.Add(branch.back(), branch.back()->nTime + 61));

    CBlockIndex* tip = v.back();
    // Heights below zero or above the entry's own have no ancestor and give null, while the
    // entry's own height gives the entry itself.
    EXPECT_EQ(tip->GetAncestor(-1), nullptr);
    EXPECT_EQ(tip->GetAncestor(tip->nHeight + 1), nullptr);
    EXPECT_EQ(tip->GetAncestor(tip->nHeight), tip);
    EXPECT_EQ(tip->GetAncestor(0), v[0]);
    EXPECT_EQ(v[0]->GetAncestor(0), v[0]);

    std::mt19937 rng(11);
    for (int i = 0; i < 20000; i++) {
        const std::vector<CBlockIndex*>& chain = (i & 1) ? branch : v;
        const int from = int(rng() % chain.size());
        // The modulus is from + 1, so the target may be the starting entry itself, and from = 0
        // does not divide by zero.
        const int to = int(rng() % (from + 1));
        ASSERT_EQ(chain[from]->GetAncestor(to), chain[to]) << from << " " << to;
        // Repeats the lookup through a pointer to const, so that const callers are held to the
        // same answer.
        const CBlockIndex* c = chain[from];
        ASSERT_EQ(c->GetAncestor(to), chain[to]);
    }
    // Every entry's skip pointer lies on its own branch at its skip height.
    for (const std::vector<CBlockIndex*>* chain : {&v, const_cast<const std::vector<CBlockIndex*>*>(&branch)})
        for (size_t h = 2; h < chain->size(); h++)
            ASSERT_EQ((*chain)[h]->pskip, (*chain)[GetSkipHeight(int(h))]);
}

// Turns the hashes of each locator back into heights and compares that list with the reference,
// for tips on the active chain and for a branch tip.
TEST(ChainTests, LocatorHeightsMatchReference)
{
    TestBlockTree tree;
    const std::vector<CBlockIndex*> v = Linear(tree, 5000);
    std::vector<CBlockIndex*> branch(v.begin(), v.begin() + 4001);
    for (int i = 0; i < 600; i++) branch.push_back(tree.Add(branch.back(), branch.back()->nTime + 61));

    const int tips[] = {0, 1, 10, 11, 12, 13, 24, 100, 1023, 4999};
    std::ostringstream in;
    for (int h : tips) in << "locator " << h << "\n";
    in << "locator " << branch.back()->nHeight << "\n";
    const auto lines = SplitLines(RunPython("chain_ref.py", in.str()));
    ASSERT_EQ(lines.size(), std::size(tips) + 1);

    // Scans the given chain for each hash and joins the heights with spaces, in locator order. A
    // hash that is not on that chain becomes -1, so a locator that strayed onto another branch
    // would not match.
    auto heightsOf = [](const CBlockLocator& loc, const std::vector<CBlockIndex*>& chain) {
        std::string s;
        for (const uint256& h : loc.vHashes) {
            int found = -1;
            for (size_t i = 0; i < chain.size(); i++)
                if (chain[i]->GetBlockHash() == h) found = int(i);
            s += (s.empty() ? "" : " ") + std::to_string(found);
        }
        return s;
    };
    for (size_t i = 0; i < std::size(tips); i++) {
        CChain chain;
        chain.SetTip(v[tips[i]]);
        const CBlockLocator loc = chain.GetLocator();
        EXPECT_EQ(heightsOf(loc, v), lines[i]) << tips[i];
    }
    // The expected lengths of small chains: 1, 12 and 13 hashes.
    CChain c0, c11, c12;
    c0.SetTip(v[0]);
    c11.SetTip(v[11]);
    c12.SetTip(v[12]);
    // Heights 0, 11 and 12 mean chains of 1, 12 and 13 blocks, so the expected counts equal the
    // number of blocks.
    EXPECT_EQ(c0.GetLocator().vHashes.size(), 1u);
    EXPECT_EQ(c11.GetLocator().vHashes.size(), 12u);
    EXPECT_EQ(c12.GetLocator().vHashes.size(), 13u);

    // A locator for an entry off the active chain walks its own branch.
    CChain active;
    active.SetTip(v.back());
    // The branch leaves the active chain after height 4000 and ends at 4600, so the hashes are
    // looked up in branch; its upper entries would be -1 in v. The branch request was written
    // last, hence lines.back().
    EXPECT_EQ(heightsOf(active.GetLocator(branch.back()), branch), lines.back());
    CChain empty;
    EXPECT_TRUE(empty.GetLocator().IsNull());
}

// Sends one median request per entry and then one work request per compact target, all in a single
// run of the script.
TEST(ChainTests, MedianTimePastAndBlockProofMatchReference)
{
    TestBlockTree tree;
    std::mt19937 rng(3);
    std::vector<uint32_t> times;
    CBlockIndex* p = nullptr;
    std::ostringstream in;
    std::vector<CBlockIndex*> entries;
    for (int i = 0; i < 40; i++) {
        // Times that go back and forth, as real block times may.
        times.push_back(1500000000u + uint32_t(rng() % 100000));
        p = tree.Add(p, times.back());
        entries.push_back(p);
        in << "mtp";
        // The list grows by one each round, so request i carries the times of entry i and all its
        // ancestors.
        for (uint32_t t : times) in << " " << t;
        in << "\n";
    }
    const uint32_t bits[] = {0x1e0ffff0, 0x1e0fffff, 0x207fffff, 0x1d00ffff, 0x03123456, 0x01003456,
                             0, 0x04923456 /* negative */, 0xff123456 /* overflow */, 0x00800000, 0x21010000};
    // The stream goes back to decimal after each value, because std::hex would otherwise stay in
    // force for later integers.
    for (uint32_t b : bits) in << "proof " << std::hex << b << std::dec << "\n";
    const auto lines = SplitLines(RunPython("chain_ref.py", in.str()));
    ASSERT_EQ(lines.size(), entries.size() + std::size(bits));
    for (size_t i = 0; i < entries.size(); i++)
        EXPECT_EQ(std::to_string(entries[i]->GetMedianTimePast()), lines[i]) << i;
    EXPECT_EQ(entries[0]->GetMedianTimePast(), int64_t(times[0]));
    // With two times the median is the later one, whichever block carries it.
    EXPECT_EQ(entries[1]->GetMedianTimePast(), int64_t(std::max(times[0], times[1])));
    for (size_t i = 0; i < std::size(bits); i++) {
        CBlockIndex e;
        e.nBits = bits[i];
        arith_uint256 work = GetBlockProof(e);
        std::string dec;
        {
            // 256-bit value to decimal by repeated division.
            arith_uint256 w = work;
            if (w == 0) dec = "0";
            while (w != 0) {
                const arith_uint256 q = w / 10;
                // The remainder is the lowest decimal digit, so digits go in at the front: 345
                // gives 5, then 4, then 3. Zero is handled before the loop, which would leave the
                // string empty.
                dec.insert(dec.begin(), char('0' + (w - q * 10).GetLow64()));
                w = q;
            }
        }
        EXPECT_EQ(dec, lines[entries.size() + i]) << std::hex << bits[i];
    }
}

// Checks the size, sign and limits of the time that a difference in chain work stands for at the
// tip's difficulty.
TEST(ChainTests, ProofEquivalentTime)
{
    const Consensus::Params& params = Params(CBaseChainParams::MAIN).GetConsensus();
    TestBlockTree tree;
    CBlockIndex* a = tree.Extend(nullptr, 10, 60, 0x1e0ffff0);
    CBlockIndex* b = tree.Extend(a, 5, 60, 0x1e0ffff0);
    // Five blocks of the tip's own work take five spacings.
    EXPECT_EQ(GetBlockProofEquivalentTime(*b, *a, *b, params), 5 * 60);
    // Swapping the first two arguments only flips the sign.
    EXPECT_EQ(GetBlockProofEquivalentTime(*a, *b, *b, params), -5 * 60);
    EXPECT_EQ(GetBlockProofEquivalentTime(*a, *a, *b, params), 0);

    // A difference too large for 63 bits saturates.
    CBlockIndex big, small, tip;
    big.nChainWork = arith_uint256(1) << 200;
    small.nChainWork = 0;
    tip.nBits = 0x207fffff; // work 2
    EXPECT_EQ(GetBlockProofEquivalentTime(big, small, tip, params), std::numeric_limits<int64_t>::max());
    // The negative limit is minus the maximum, which is one above the lowest int64_t value.
    EXPECT_EQ(GetBlockProofEquivalentTime(small, big, tip, params), -std::numeric_limits<int64_t>::max());
}

// Moves one CChain between a 100-block chain and a side branch that forks after height 50 and ends
// at 120.
TEST(ChainTests, SetTipFindForkNextAndEarliest)
{
    TestBlockTree tree;
    const std::vector<CBlockIndex*> v = Linear(tree, 100);
    std::vector<CBlockIndex*> side(v.begin(), v.begin() + 51);
    // These entries have the same times as the main ones at equal heights, so only the entry
    // itself tells the two branches apart.
    for (int i = 0; i < 70; i++) side.push_back(tree.Add(side.back(), side.back()->nTime + 60));

    CChain chain;
    EXPECT_EQ(chain.Tip(), nullptr);
    EXPECT_EQ(chain.Genesis(), nullptr);
    EXPECT_EQ(chain.Height(), -1);
    chain.SetTip(v.back());
    EXPECT_EQ(chain.Height(), 99);
    EXPECT_EQ(chain.Genesis(), v[0]);
    EXPECT_EQ(chain[100], nullptr);
    EXPECT_EQ(chain[-1], nullptr);
    EXPECT_EQ(chain.Next(chain.Tip()), nullptr);
    EXPECT_EQ(chain.Next(v[10]), v[11]);
    // The active chain does have a block at height 61, so an answer found by height alone would be
    // wrong here.
    EXPECT_EQ(chain.Next(side[60]), nullptr);
    EXPECT_FALSE(chain.Contains(side[60]));

    EXPECT_EQ(chain.FindFork(nullptr), nullptr);
    // The side tip is at height 120, above the active tip at 99, so the search starts beyond the
    // end of the active chain.
    EXPECT_EQ(chain.FindFork(side.back()), v[50]);
    EXPECT_EQ(chain.FindFork(v[30]), v[30]);

    // Reorganise to the longer side branch, then back to a shorter tip.
    chain.SetTip(side.back());
    EXPECT_EQ(chain.Height(), 120);
    // Heights 51 to 99 must have been replaced and 100 to 120 added; checking each slot would show
    // a stale entry.
    for (int h = 0; h <= 120; h++) ASSERT_EQ(chain[h], side[h]);
    chain.SetTip(v[20]);
    EXPECT_EQ(chain.Height(), 20);
    EXPECT_EQ(chain.Tip(), v[20]);
    chain.SetTip(nullptr);
    EXPECT_EQ(chain.Height(), -1);

    chain.SetTip(v.back());
    EXPECT_EQ(chain.FindEarliestAtLeast(0), v[0]);
    EXPECT_EQ(chain.FindEarliestAtLeast(v[42]->GetBlockTime()), v[42]);
    // One second before block 42 is still 59 seconds after block 41, so the search rounds up to
    // 42.
    EXPECT_EQ(chain.FindEarliestAtLeast(v[42]->GetBlockTime() - 1), v[42]);
    EXPECT_EQ(chain.FindEarliestAtLeast(v.back()->GetBlockTime() + 1), nullptr);
}

// Covers the validity level and flags that share nStatus, the disk positions that depend on them,
// and rebuilding a header from an entry.
TEST(ChainTests, StatusLevelsAndPositions)
{
    CBlockIndex e;
    EXPECT_FALSE(e.IsValid(BLOCK_VALID_TREE));
    EXPECT_TRUE(e.RaiseValidity(BLOCK_VALID_TREE));
    // Raising to a level already reached changes nothing and returns false.
    EXPECT_FALSE(e.RaiseValidity(BLOCK_VALID_TREE));
    e.nStatus |= BLOCK_HAVE_DATA;
    EXPECT_TRUE(e.RaiseValidity(BLOCK_VALID_SCRIPTS));
    // Raising the level must leave the data flag, kept in the same field, as it was.
    EXPECT_EQ(e.nStatus, unsigned(BLOCK_VALID_SCRIPTS | BLOCK_HAVE_DATA));
    EXPECT_TRUE(e.IsValid(BLOCK_VALID_SCRIPTS));
    EXPECT_FALSE(e.RaiseValidity(BLOCK_VALID_TRANSACTIONS)); // never lowers
    e.nStatus |= BLOCK_FAILED_CHILD;
    // A failure flag overrides the level reached, so even the lowest level no longer counts as
    // valid.
    EXPECT_FALSE(e.IsValid(BLOCK_VALID_TREE));
    EXPECT_FALSE(e.RaiseValidity(BLOCK_VALID_SCRIPTS));

    CBlockIndex d;
    d.nFile = 3;
    d.nBlockDataPos = 1234;
    d.nUndoDataPos = 99;
    // The numbers are already set, but a position stays null until its own status flag says the
    // data exists. Block and undo positions share nFile and differ in offset.
    EXPECT_TRUE(d.GetBlockPos().IsNull());
    EXPECT_TRUE(d.GetUndoPos().IsNull());
    d.nStatus = BLOCK_HAVE_DATA;
    EXPECT_EQ(d.GetBlockPos(), CDiskBlockPos(3, 1234));
    EXPECT_TRUE(d.GetUndoPos().IsNull());
    d.nStatus |= BLOCK_HAVE_UNDO;
    EXPECT_EQ(d.GetUndoPos(), CDiskBlockPos(3, 99));
    EXPECT_EQ(CDiskBlockPos().nFile, -1);
    EXPECT_EQ(CDiskBlockPos(2, 77).ToString(), "CBlockDiskPos(nFile=2, nPos=77)");

    // The header comes back with its parent's hash.
    TestBlockTree tree;
    CBlockIndex* g = tree.Add(nullptr, 1000, 0x1e0ffff0, 4);
    CBlockIndex* c = tree.Add(g, 2000, 0x1e0ffff0, 0x20000000);
    EXPECT_EQ(c->GetBlockHeader().hashPrevBlock, g->GetBlockHash());
    EXPECT_TRUE(g->GetBlockHeader().hashPrevBlock.IsNull());
    EXPECT_EQ(c->GetBlockHeader().nVersion, 0x20000000);
    // Both blocks have the same bits and so the same work, which makes the child's total twice
    // that of genesis.
    EXPECT_EQ(c->nChainWork, g->nChainWork * 2);
}

// Checks the range kept over blocks added out of order, its text form and its exact bytes on disk.
TEST(ChainTests, BlockFileInfoAndPositionForms)
{
    CBlockFileInfo info;
    // The heights arrive as 20, 7, 30 and the times are also out of order, so the first and last
    // values must be a running minimum and maximum rather than the first and last calls.
    info.AddBlock(20, 1500086400); // 2017-07-15
    info.AddBlock(7, 1500000000);  // 2017-07-14
    info.AddBlock(30, 1600000000); // 2020-09-13
    info.nSize = 5000;
    EXPECT_EQ(info.nBlocks, 3u);
    EXPECT_EQ(info.nHeightFirst, 7u);
    EXPECT_EQ(info.nHeightLast, 30u);
    EXPECT_EQ(info.ToString(), "CBlockFileInfo(blocks=3, size=5000, heights=7...30, time=2017-07-14...2020-09-13)");

    // Seven VarInts in field order; a position two.
    CDataStream ss(SERTYPE_DISK, 0);
    info.nUndoSize = 128;
    ss << info << CDiskBlockPos(1, 300);
    // Worked out by hand from the VarInt rule (7 bits a byte, high bit on
    // all but the last, each continued group adding one).
    EXPECT_EQ(HexStr(ss.begin(), ss.end()), "03"         // blocks 3
                                            "a608"       // size 5000
                                            "8000"       // undo size 128
                                            "07" "1e"    // heights 7, 30
                                            "84ca9fdd00" // 1500000000
                                            "84f9f79f00" // 1600000000
                                            "01" "812c"); // position (1, 300)
    CBlockFileInfo back;
    CDiskBlockPos pos;
    ss >> back >> pos;
    EXPECT_EQ(back.ToString(), info.ToString());
    // The undo size does not appear in the text form, so comparing strings would not notice its
    // loss.
    EXPECT_EQ(back.nUndoSize, 128u);
    EXPECT_EQ(pos, CDiskBlockPos(1, 300));
}
