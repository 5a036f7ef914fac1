// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/bloom.h>
#include <common/merkleblock.h>
#include <consensus/merkle.h>
#include <test/helpers/python.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

typedef std::vector<unsigned char> Bytes;

uint256 RandomHash(FastRandomContext& rng)
{
    uint256 h;
    for (int i = 0; i < 32; i++) h.begin()[i] = rng.NextRand32() & 0xFF;
    return h;
}

uint256 Pair(const uint256& a, const uint256& b) { return Hash(a.begin(), a.end(), b.begin(), b.end()); }

Bytes Serialized(const CPartialMerkleTree& tree)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << tree;
    return Bytes(ss.begin(), ss.end());
}

CPartialMerkleTree Parse(const Bytes& b)
{
    CDataStream ss(b.data(), b.data() + b.size(), SERTYPE_NETWORK, PROTOCOL_VERSION);
    CPartialMerkleTree tree;
    ss >> tree;
    return tree;
}

// Extracts and formats as the Python verifier does: "bad" unless the tree is
// well formed and its root is `root`.
std::string Verdict(CPartialMerkleTree tree, const uint256& root)
{
    std::vector<uint256> matched;
    std::vector<unsigned int> positions;
    const uint256 got = tree.ExtractMatches(matched, positions);
    if (got.IsNull() || got != root) return "bad";
    if (matched.size() != positions.size()) return "mismatched lists";
    std::string pos, ids;
    for (size_t i = 0; i < matched.size(); i++) {
        pos += (i ? "," : "") + std::to_string(positions[i]);
        ids += (i ? "," : "") + HexStr(matched[i].begin(), matched[i].end());
    }
    return "ok " + (pos.empty() ? "-" : pos) + " " + (ids.empty() ? "-" : ids);
}

// The mutations every verifier must refuse, applied to a tree's bytes.
std::vector<std::pair<std::string, Bytes>> Mutations(const CPartialMerkleTree& tree, const Bytes& b)
{
    std::vector<std::pair<std::string, Bytes>> out;
    const size_t nHashes = tree.GetHashes().size();
    const size_t hashEnd = 5 + 32 * nHashes; // 4-byte count, 1-byte hash count (below 253 here)
    auto withCount = [&](uint32_t n) {
        Bytes m = b;
        WriteLE32(m.data(), n);
        return m;
    };
    out.emplace_back("no transactions", withCount(0));
    out.emplace_back("more than a block holds", withCount(CPartialMerkleTree::MAX_TRANSACTIONS + 1));
    {
        // A spare flag byte.
        Bytes m = b;
        m[hashEnd] += 1;
        m.push_back(0);
        out.emplace_back("spare flag byte", m);
    }
    {
        // One hash dropped.
        Bytes m(b.begin(), b.begin() + 4);
        m.push_back(uint8_t(nHashes - 1));
        m.insert(m.end(), b.begin() + 5 + 32, b.end());
        out.emplace_back("hash missing", m);
    }
    {
        // One hash too many.
        Bytes m(b.begin(), b.begin() + 4);
        m.push_back(uint8_t(nHashes + 1));
        m.insert(m.end(), b.begin() + 5, b.begin() + hashEnd);
        m.insert(m.end(), 32, 0x77);
        m.insert(m.end(), b.begin() + hashEnd, b.end());
        out.emplace_back("hash left over", m);
    }
    {
        // No flags at all: fewer flags than hashes.
        Bytes m(b.begin(), b.begin() + hashEnd);
        m.push_back(0);
        out.emplace_back("no flags", m);
    }
    {
        // A changed hash changes the root.
        Bytes m = b;
        m[5] ^= 1;
        out.emplace_back("changed hash", m);
    }
    return out;
}

} // namespace

TEST(PartialMerkleTree, SmallTrees)
{
    FastRandomContext rng(true);
    const uint256 a = RandomHash(rng), b = RandomHash(rng), c = RandomHash(rng);
    std::vector<uint256> matched;
    std::vector<unsigned int> pos;

    CPartialMerkleTree one({a}, {true});
    EXPECT_EQ(one.GetBits(), std::vector<bool>({true}));
    EXPECT_EQ(one.GetHashes(), std::vector<uint256>({a}));
    EXPECT_EQ(one.ExtractMatches(matched, pos), a);
    EXPECT_EQ(matched, std::vector<uint256>({a}));
    EXPECT_EQ(pos, std::vector<unsigned int>({0}));

    CPartialMerkleTree oneMiss({a}, {false});
    EXPECT_EQ(oneMiss.GetBits(), std::vector<bool>({false}));
    pos.clear();
    EXPECT_EQ(oneMiss.ExtractMatches(matched, pos), a);
    EXPECT_TRUE(matched.empty());

    // Three transactions, only the third matched.
    CPartialMerkleTree three({a, b, c}, {false, false, true});
    EXPECT_EQ(three.GetBits(), std::vector<bool>({true, false, true, true}));
    EXPECT_EQ(three.GetHashes(), std::vector<uint256>({Pair(a, b), c}));
    pos.clear();
    const uint256 root = Pair(Pair(a, b), Pair(c, c));
    EXPECT_EQ(root, ComputeMerkleRoot({a, b, c}));
    EXPECT_EQ(three.ExtractMatches(matched, pos), root);
    EXPECT_EQ(matched, std::vector<uint256>({c}));
    EXPECT_EQ(pos, std::vector<unsigned int>({2}));
    // Serialized: 3, two hashes, one flag byte 0b1101.
    EXPECT_EQ(HexStr(Serialized(three)), "0300000002" + HexStr(three.GetHashes()[0].begin(), three.GetHashes()[0].end()) +
                                             HexStr(c.begin(), c.end()) + "010d");

    // No match: one flag and the root.
    CPartialMerkleTree none({a, b, c}, {false, false, false});
    EXPECT_EQ(none.GetBits(), std::vector<bool>({false}));
    EXPECT_EQ(none.GetHashes(), std::vector<uint256>({root}));

    // The default tree is refused; reading clears the bad mark.
    CPartialMerkleTree def;
    EXPECT_TRUE(def.IsBad());
    EXPECT_TRUE(def.ExtractMatches(matched, pos).IsNull());
    EXPECT_FALSE(Parse(Serialized(three)).IsBad());

    // Equal sibling subtrees: two identical ids next to each other.
    CPartialMerkleTree dup({a, a, c}, {true, true, true});
    EXPECT_TRUE(dup.ExtractMatches(matched, pos).IsNull());
    EXPECT_TRUE(dup.IsBad());
    // The self-paired tail is no duplicate.
    CPartialMerkleTree tail({a, b, c}, {true, true, true});
    pos.clear();
    EXPECT_EQ(tail.ExtractMatches(matched, pos), root);
    EXPECT_EQ(pos, std::vector<unsigned int>({0, 1, 2}));

    // A spare bit inside the last flag byte is fine; a truncated tree is a
    // stream failure.
    Bytes bytes = Serialized(three);
    bytes.back() |= 0x80;
    EXPECT_EQ(Parse(bytes).ExtractMatches(matched, pos), root);
    bytes.pop_back();
    EXPECT_THROW(Parse(bytes), std::ios_base::failure);
}

// Every tree built for 1 to 70 leaves with random matches is accepted by the
// independent verifier with the same matches, and every mutation is refused
// by both.
TEST(PartialMerkleTree, MatchesIndependentVerifier)
{
    FastRandomContext rng(true);
    std::ostringstream in;
    std::vector<std::string> mine;
    std::vector<std::string> labels;
    for (unsigned int n = 1; n <= 70; n++) {
        for (int variant = 0; variant < 3; variant++) {
            std::vector<uint256> ids;
            std::vector<bool> match;
            for (unsigned int i = 0; i < n; i++) {
                ids.push_back(RandomHash(rng));
                // Variants: sparse, dense, all.
                const uint32_t r = rng.NextRand32() % 8;
                match.push_back(variant == 2 || (variant == 0 ? r == 0 : r < 5));
            }
            const uint256 root = ComputeMerkleRoot(ids);
            const CPartialMerkleTree tree(ids, match);
            const Bytes bytes = Serialized(tree);
            const CPartialMerkleTree read = Parse(bytes);

            std::string want = "ok ";
            std::string posText, idText;
            for (unsigned int i = 0; i < n; i++) {
                if (!match[i]) continue;
                posText += (posText.empty() ? "" : ",") + std::to_string(i);
                idText += (idText.empty() ? "" : ",") + HexStr(ids[i].begin(), ids[i].end());
            }
            want += (posText.empty() ? "-" : posText) + " " + (idText.empty() ? "-" : idText);
            EXPECT_EQ(Verdict(tree, root), want) << n;
            EXPECT_EQ(Verdict(read, root), want) << n;

            const std::string rootHex = HexStr(root.begin(), root.end());
            in << rootHex << ' ' << HexStr(bytes) << '\n';
            mine.push_back(want);
            labels.push_back(std::to_string(n) + " leaves");
            std::vector<std::pair<std::string, Bytes>> mutations = Mutations(tree, bytes);
            if (n >= 2 && variant == 2) {
                // Equal sibling leaves (a duplicated id) under their true root.
                std::vector<uint256> dup = ids;
                dup[n - 1 - (n % 2)] = dup[n - 2 - (n % 2)];
                const uint256 dupRoot = ComputeMerkleRoot(dup);
                in << HexStr(dupRoot.begin(), dupRoot.end()) << ' ' << HexStr(Serialized(CPartialMerkleTree(dup, match)))
                   << '\n';
                EXPECT_EQ(Verdict(CPartialMerkleTree(dup, match), dupRoot), "bad") << n;
                mine.push_back("bad");
                labels.push_back(std::to_string(n) + " leaves, equal siblings");
            }
            for (const auto& m : mutations) {
                std::string verdict;
                try {
                    verdict = Verdict(Parse(m.second), root);
                } catch (const std::ios_base::failure&) {
                    verdict = "bad";
                }
                EXPECT_EQ(verdict, "bad") << n << " leaves, " << m.first;
                in << rootHex << ' ' << HexStr(m.second) << '\n';
                mine.push_back("bad");
                labels.push_back(std::to_string(n) + " leaves, " + m.first);
            }
        }
    }
    const std::vector<std::string> theirs = SplitLines(RunPython("pmt_verify.py", in.str()));
    ASSERT_EQ(theirs.size(), mine.size());
    for (size_t i = 0; i < mine.size(); i++) EXPECT_EQ(theirs[i], mine[i]) << labels[i];
}

TEST(MerkleBlock, FromFilterAndIds)
{
    FastRandomContext rng(true);
    Bytes key(20);
    for (auto& x : key) x = rng.NextRand32() & 0xFF;
    const CScript paysKey = CScript() << OP_DUP << OP_HASH160 << key << OP_EQUALVERIFY << OP_CHECKSIG;

    CBlock block;
    block.nVersion = 4;
    block.nTime = 1234567;
    block.nBits = 0x207fffff;
    std::vector<SharedTransaction> txs;
    for (int i = 0; i < 6; i++) {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(RandomHash(rng), i);
        mtx.vout.emplace_back(1, CScript() << OP_TRUE);
        if (i == 2) mtx.vout.emplace_back(2, paysKey); // output 1 pays the filtered key
        if (i == 4) mtx.vin[0].prevout = COutPoint(block.vtx[2]->GetHash(), 1); // spends it in the same block
        block.vtx.push_back(MakeSharedTransaction(std::move(mtx)));
    }
    block.hashMerkleRoot = BlockMerkleRoot(block);

    CDataStream fs(SERTYPE_NETWORK, PROTOCOL_VERSION);
    fs << Bytes(100) << uint32_t(8) << uint32_t(3) << uint8_t(BLOOM_UPDATE_ALL);
    CBloomFilter filter;
    fs >> filter;
    filter.UpdateEmptyFull();
    filter.insert(key);

    CMerkleBlock mb(block, filter);
    ASSERT_EQ(mb.vMatchedTxn.size(), 2u);
    EXPECT_EQ(mb.vMatchedTxn[0], std::make_pair(2u, block.vtx[2]->GetHash()));
    EXPECT_EQ(mb.vMatchedTxn[1], std::make_pair(4u, block.vtx[4]->GetHash()));
    EXPECT_TRUE(filter.contains(COutPoint(block.vtx[2]->GetHash(), 1))) << "the filter was updated";

    // Sent and read back: the header and the tree; the matches come out of
    // the tree again.
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << mb;
    EXPECT_EQ(ss.size(), 80u + Serialized(mb.txn).size());
    CMerkleBlock back;
    ss >> back;
    EXPECT_EQ(back.header.GetHash(), block.GetHash());
    EXPECT_TRUE(back.vMatchedTxn.empty());
    std::vector<uint256> matched;
    std::vector<unsigned int> pos;
    EXPECT_EQ(back.txn.ExtractMatches(matched, pos), block.hashMerkleRoot);
    EXPECT_EQ(pos, std::vector<unsigned int>({2, 4}));

    // From a set of ids: same tree shape, no match list.
    const CMerkleBlock byIds(block, {block.vtx[2]->GetHash(), block.vtx[4]->GetHash()});
    EXPECT_TRUE(byIds.vMatchedTxn.empty());
    EXPECT_EQ(Serialized(byIds.txn), Serialized(mb.txn));
    const CBlock noTxs;
    const CMerkleBlock empty(noTxs, std::set<uint256>());
    EXPECT_EQ(empty.txn.GetNumTransactions(), 0u);
    CPartialMerkleTree emptyTree = empty.txn;
    EXPECT_TRUE(emptyTree.ExtractMatches(matched, pos).IsNull());
}
