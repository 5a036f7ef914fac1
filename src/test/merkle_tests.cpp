// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <consensus/merkle.h>
#include <crypto/common.h>
#include <test/helpers/python.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Sets only the first and last byte, so leaves with different n differ and none is null, even for
// n = 0.
uint256 Leaf(unsigned char n)
{
    uint256 h;
    *h.begin() = n;
    h.begin()[31] = 0x5a;
    return h;
}

// The parent of two nodes hashes the left bytes followed by the right ones, so swapping the
// arguments changes the result.
uint256 Pair(const uint256& a, const uint256& b)
{
    return Hash(a.begin(), a.end(), b.begin(), b.end());
}

// Writes the bytes in stored order, the form used both for the script's input and for comparing
// its answers.
std::string BlobHex(const uint256& h) { return HexStr(h.begin(), h.end()); }

uint256 RandomHash(FastRandomContext& rng)
{
    uint256 h;
    for (int i = 0; i < 32; i += 4) WriteLE32(h.begin() + i, rng.NextRand32());
    return h;
}

} // namespace

TEST(Merkle, SmallTrees)
{
    const uint256 A = Leaf(1), B = Leaf(2), C = Leaf(3), D = Leaf(4);
    // Starts as true so that the first EXPECT_FALSE proves the call writes the flag even for an
    // empty list.
    bool mutated = true;
    EXPECT_TRUE(ComputeMerkleRoot({}, &mutated).IsNull());
    EXPECT_FALSE(mutated);
    EXPECT_EQ(ComputeMerkleRoot({A}, &mutated), A);
    EXPECT_FALSE(mutated);
    EXPECT_EQ(ComputeMerkleRoot({A, B}, &mutated), Pair(A, B));
    EXPECT_FALSE(mutated);
    // With an odd count the last node is paired with itself. That padding is not reported as a
    // mutation, while a real second C is.
    const uint256 abc = Pair(Pair(A, B), Pair(C, C));
    EXPECT_EQ(ComputeMerkleRoot({A, B, C}, &mutated), abc);
    EXPECT_FALSE(mutated);
    // The duplicated tail gives the same root and is reported.
    EXPECT_EQ(ComputeMerkleRoot({A, B, C, C}, &mutated), abc);
    EXPECT_TRUE(mutated);
    EXPECT_EQ(ComputeMerkleRoot({A, A}, &mutated), Pair(A, A));
    EXPECT_TRUE(mutated);

    EXPECT_EQ(ComputeMerkleBranch({A, B, C, D}, 2), (std::vector<uint256>{D, Pair(A, B)}));
    // The bits of the position choose the side at each level. For 2, bit 0 is clear, so C goes
    // left of D; bit 1 is set, so Pair(A, B) goes left of that result.
    EXPECT_EQ(ComputeMerkleRootFromBranch(C, {D, Pair(A, B)}, 2), ComputeMerkleRoot({A, B, C, D}));
    // C has no neighbour here, so the branch carries C itself as the first sibling.
    EXPECT_EQ(ComputeMerkleBranch({A, B, C}, 2), (std::vector<uint256>{C, Pair(A, B)}));
    EXPECT_TRUE(ComputeMerkleBranch({A}, 0).empty());
}

// Roots, branches and the mutation flag against an independent level-by-level
// reference, for every size from 0 to 70 leaves, some with a duplicated tail.
TEST(Merkle, MatchesReference)
{
    FastRandomContext rng(true);
    struct Case {
        std::vector<uint256> leaves;
        uint32_t pos;
    };
    std::vector<Case> cases;
    std::ostringstream in;
    for (int n = 0; n <= 70; n++) {
        // Variant 0 keeps the random leaves, 1 repeats the tail and 2 makes the first two leaves
        // equal.
        for (int variant = 0; variant < 3; variant++) {
            Case c;
            for (int i = 0; i < n; i++) c.leaves.push_back(RandomHash(rng));
            if (variant == 1 && n >= 2) {
                // duplicate the last one or two entries
                const size_t dup = 1 + rng.NextRand32() % std::min(2, n - 1);
                // Copies do not always meet in one pair: five leaves with two repeated end in D E
                // D E, split as C D, E D, E. The expected flag therefore comes from the script,
                // not from the variant.
                for (size_t i = n - dup; i < static_cast<size_t>(n); i++) c.leaves.push_back(c.leaves[i]);
            }
            if (variant == 2 && n >= 4) c.leaves[1] = c.leaves[0];
            // An empty list gets position 0, which also avoids a modulo by zero.
            c.pos = c.leaves.empty() ? 0 : rng.NextRand32() % c.leaves.size();
            in << c.pos;
            for (const auto& l : c.leaves) in << ' ' << BlobHex(l);
            in << '\n';
            cases.push_back(std::move(c));
        }
    }
    const auto lines = SplitLines(RunPython("merkle_ref.py", in.str()));
    // Answers are matched to cases by index, so a short reply has to stop the test before lines[i]
    // is read.
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        bool mutated = false;
        const uint256 root = ComputeMerkleRoot(c.leaves, &mutated);
        const auto branch = ComputeMerkleBranch(c.leaves, c.pos);
        std::string branch_text;
        for (const auto& b : branch) branch_text += (branch_text.empty() ? "" : ",") + BlobHex(b);
        // Zero or one leaf gives an empty branch, written as "-" to keep the third field present.
        if (branch_text.empty()) branch_text = "-";
        EXPECT_EQ(lines[i], BlobHex(root) + " " + (mutated ? "1" : "0") + " " + branch_text)
            << "case " << i << " with " << c.leaves.size() << " leaves";
        // An empty list has no leaf at c.pos to start from.
        if (!c.leaves.empty()) {
            EXPECT_EQ(ComputeMerkleRootFromBranch(c.leaves[c.pos], branch, c.pos), root);
        }
    }
}

TEST(Merkle, BlockRoots)
{
    CBlock block;
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vout.resize(1);
    coinbase.vin[0].scriptWitness.stack.push_back({1, 2, 3});
    block.vtx.push_back(MakeSharedTransaction(coinbase));
    // Only a coinbase: its witness leaf counts as zero.
    EXPECT_TRUE(BlockWitnessMerkleRoot(block).IsNull());
    EXPECT_EQ(BlockMerkleRoot(block), block.vtx[0]->GetHash());

    CMutableTransaction spend;
    spend.vin.resize(1);
    spend.vin[0].prevout = COutPoint(block.vtx[0]->GetHash(), 0);
    // The witness makes the witness hash differ from the txid, so the two roots below cannot pass
    // with the wrong kind of hash.
    spend.vin[0].scriptWitness.stack.push_back({4});
    spend.vout.resize(1);
    block.vtx.push_back(MakeSharedTransaction(spend));
    EXPECT_EQ(BlockMerkleRoot(block), Pair(block.vtx[0]->GetHash(), block.vtx[1]->GetHash()));
    EXPECT_EQ(BlockWitnessMerkleRoot(block), Pair(uint256(), block.vtx[1]->GetWitnessHash()));
    EXPECT_EQ(BlockMerkleBranch(block, 1), std::vector<uint256>{block.vtx[0]->GetHash()});

    bool mutated = false;
    // Two copies are needed. One would give three entries, where the last is merely padded with
    // itself; with four, the second pair holds two equal entries and sets the flag.
    block.vtx.push_back(block.vtx[1]);
    block.vtx.push_back(block.vtx[1]);
    BlockMerkleRoot(block, &mutated);
    EXPECT_TRUE(mutated);
}
