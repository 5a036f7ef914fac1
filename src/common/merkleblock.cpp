// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/merkleblock.h>

#include <primitives/transaction.h>
#include <util/hash.h>

namespace {

uint256 HashPair(const uint256& left, const uint256& right)
{
    return Hash(left.begin(), left.end(), right.begin(), right.end());
}

} // namespace

CPartialMerkleTree::CPartialMerkleTree() : nTransactions(0), fBad(true) {}

CPartialMerkleTree::CPartialMerkleTree(const std::vector<uint256>& vTxid, const std::vector<bool>& vMatch)
    : nTransactions(vTxid.size()), fBad(false)
{
    // No ids (a block without transactions never passes validation) give an
    // empty tree, which extraction refuses, instead of reading a missing id.
    if (vTxid.empty()) return;
    TraverseAndBuild(CalcHeight(), 0, vTxid, vMatch);
}

int CPartialMerkleTree::CalcHeight() const
{
    int nHeight = 0;
    while (CalcTreeWidth(nHeight) > 1) nHeight++;
    return nHeight;
}

uint256 CPartialMerkleTree::CalcHash(int height, unsigned int pos, const std::vector<uint256>& vTxid)
{
    if (height == 0) return vTxid[pos];
    const uint256 left = CalcHash(height - 1, pos * 2, vTxid);
    const uint256 right = pos * 2 + 1 < CalcTreeWidth(height - 1) ? CalcHash(height - 1, pos * 2 + 1, vTxid) : left;
    return HashPair(left, right);
}

void CPartialMerkleTree::TraverseAndBuild(int height, unsigned int pos, const std::vector<uint256>& vTxid,
                                          const std::vector<bool>& vMatch)
{
    // Whether any leaf below this node matched.
    bool fParentOfMatch = false;
    for (unsigned int p = pos << height; p < (pos + 1) << height && p < nTransactions; p++) {
        fParentOfMatch |= vMatch[p];
    }
    vBits.push_back(fParentOfMatch);
    if (height == 0 || !fParentOfMatch) {
        vHash.push_back(CalcHash(height, pos, vTxid));
    } else {
        TraverseAndBuild(height - 1, pos * 2, vTxid, vMatch);
        if (pos * 2 + 1 < CalcTreeWidth(height - 1)) TraverseAndBuild(height - 1, pos * 2 + 1, vTxid, vMatch);
    }
}

uint256 CPartialMerkleTree::TraverseAndExtract(int height, unsigned int pos, unsigned int& nBitsUsed,
                                               unsigned int& nHashUsed, std::vector<uint256>& vMatch,
                                               std::vector<unsigned int>& vnIndex)
{
    if (nBitsUsed >= vBits.size()) {
        fBad = true; // more flags needed than the tree holds
        return uint256();
    }
    const bool fParentOfMatch = vBits[nBitsUsed++];
    if (height == 0 || !fParentOfMatch) {
        if (nHashUsed >= vHash.size()) {
            fBad = true; // more hashes needed than the tree holds
            return uint256();
        }
        const uint256& hash = vHash[nHashUsed++];
        if (height == 0 && fParentOfMatch) {
            vMatch.push_back(hash);
            vnIndex.push_back(pos);
        }
        return hash;
    }
    const uint256 left = TraverseAndExtract(height - 1, pos * 2, nBitsUsed, nHashUsed, vMatch, vnIndex);
    uint256 right;
    if (pos * 2 + 1 < CalcTreeWidth(height - 1)) {
        right = TraverseAndExtract(height - 1, pos * 2 + 1, nBitsUsed, nHashUsed, vMatch, vnIndex);
        // Equal siblings would let two different transaction lists give the
        // same root (the self-paired tail of an odd level), so a real tree
        // never has them.
        if (right == left) fBad = true;
    } else {
        right = left;
    }
    return HashPair(left, right);
}

uint256 CPartialMerkleTree::ExtractMatches(std::vector<uint256>& vMatch, std::vector<unsigned int>& vnIndex)
{
    vMatch.clear();
    if (nTransactions == 0) return uint256();
    if (nTransactions > MAX_TRANSACTIONS) return uint256();
    // Each hash stands for at least one transaction and needs a flag.
    if (vHash.size() > nTransactions) return uint256();
    if (vBits.size() < vHash.size()) return uint256();

    unsigned int nBitsUsed = 0, nHashUsed = 0;
    const uint256 hashMerkleRoot = TraverseAndExtract(CalcHeight(), 0, nBitsUsed, nHashUsed, vMatch, vnIndex);
    if (fBad) return uint256();
    // Every flag byte must be used (only padding inside the last may be
    // left over), and every hash.
    if ((nBitsUsed + 7) / 8 != (vBits.size() + 7) / 8) return uint256();
    if (nHashUsed != vHash.size()) return uint256();
    return hashMerkleRoot;
}

// ---------------------------------------------------------------------------

namespace {

// Header, tree and matches of a block, with `match` deciding per transaction
// in block order.
template <typename Match>
void BuildMerkleBlock(const CBlock& block, CBlockHeader& header, CPartialMerkleTree& txn, Match match)
{
    header = block.GetBlockHeader();
    std::vector<bool> vMatch;
    std::vector<uint256> vHashes;
    vMatch.reserve(block.vtx.size());
    vHashes.reserve(block.vtx.size());
    for (unsigned int i = 0; i < block.vtx.size(); i++) {
        vMatch.push_back(match(i, *block.vtx[i]));
        vHashes.push_back(block.vtx[i]->GetHash());
    }
    txn = CPartialMerkleTree(vHashes, vMatch);
}

} // namespace

CMerkleBlock::CMerkleBlock(const CBlock& block, CBloomFilter& filter)
{
    BuildMerkleBlock(block, header, txn, [&](unsigned int i, const CTransaction& tx) {
        if (!filter.IsRelevantAndUpdate(tx)) return false;
        vMatchedTxn.emplace_back(i, tx.GetHash());
        return true;
    });
}

CMerkleBlock::CMerkleBlock(const CBlock& block, const std::set<uint256>& txids)
{
    BuildMerkleBlock(block, header, txn,
                     [&](unsigned int, const CTransaction& tx) { return txids.count(tx.GetHash()) > 0; });
}
