// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_MERKLEBLOCK_H
#define VESTRALON_MERKLEBLOCK_H

// Merkle blocks: a block header and a partial merkle tree that holds just
// enough hashes to recompute the header's merkle root and marks which
// transactions matched. Sent as "merkleblock" to light clients that ask for
// a filtered block, and used by the transaction-proof RPC commands.

#include <common/bloom.h>
#include <primitives/block.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <set>
#include <utility>
#include <vector>

/** A partial merkle tree over nTransactions leaves. The tree is walked depth
 * first; each visited node gets a flag (whether it is, or lies above, a
 * matched leaf) and each node not descended into (a leaf, or a subtree
 * without matches) gets its hash. Level h has (n + 2^h - 1) >> h nodes; an
 * odd last node is paired with itself.
 *
 * Serialized: nTransactions as 32-bit little-endian, the hashes as a
 * CompactSize count and 32 bytes each, then the flags as a byte vector of
 * (flags + 7) / 8 bytes, flag p in bit p % 8 (least significant first) of
 * byte p / 8. Reading keeps all 8 flags of every byte, padding included.
 *
 * Not thread-safe; a tree is built or read by one thread and then only read. */
class CPartialMerkleTree
{
protected:
    unsigned int nTransactions;
    std::vector<bool> vBits;
    std::vector<uint256> vHash;
    bool fBad; // set when extraction found the tree malformed

    unsigned int CalcTreeWidth(int height) const { return (nTransactions + (1 << height) - 1) >> height; }
    uint256 CalcHash(int height, unsigned int pos, const std::vector<uint256>& vTxid);
    void TraverseAndBuild(int height, unsigned int pos, const std::vector<uint256>& vTxid, const std::vector<bool>& vMatch);
    uint256 TraverseAndExtract(int height, unsigned int pos, unsigned int& nBitsUsed, unsigned int& nHashUsed,
                               std::vector<uint256>& vMatch, std::vector<unsigned int>& vnIndex);
    int CalcHeight() const;

public:
    /** The most transactions a block can hold: a block without witness data
     * is at most 1,000,000 bytes, and no transaction is smaller than 60. */
    static const unsigned int MAX_TRANSACTIONS = 1000000 / 60;

    /** An empty tree: no transactions and marked bad, so extraction fails. */
    CPartialMerkleTree();
    /** Builds the tree of the ids with one match flag per id (vMatch must be
     * as long as vTxid). No ids give an empty tree that extraction refuses. */
    CPartialMerkleTree(const std::vector<uint256>& vTxid, const std::vector<bool>& vMatch);

    /** Returns the merkle root and lists the matched ids and their positions
     * in block order; the caller compares the root with the header's. A
     * malformed tree (no or too many transactions, more hashes than
     * transactions or flags, hashes or flags left over or missing, equal
     * sibling hashes) gives the zero hash. vMatch is cleared first; vnIndex
     * is only appended to. On failure both may hold partial results. */
    uint256 ExtractMatches(std::vector<uint256>& vMatch, std::vector<unsigned int>& vnIndex);

    unsigned int GetNumTransactions() const { return nTransactions; }
    const std::vector<bool>& GetBits() const { return vBits; }
    const std::vector<uint256>& GetHashes() const { return vHash; }
    bool IsBad() const { return fBad; }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        ::Serialize(s, nTransactions);
        ::Serialize(s, vHash);
        std::vector<unsigned char> vBytes((vBits.size() + 7) / 8);
        for (unsigned int p = 0; p < vBits.size(); p++) vBytes[p / 8] |= vBits[p] << (p % 8);
        ::Serialize(s, vBytes);
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        ::Unserialize(s, nTransactions);
        ::Unserialize(s, vHash);
        std::vector<unsigned char> vBytes;
        ::Unserialize(s, vBytes);
        vBits.resize(vBytes.size() * 8);
        for (unsigned int p = 0; p < vBits.size(); p++) vBits[p] = (vBytes[p / 8] & (1 << (p % 8))) != 0;
        fBad = false;
    }
};

/** A block header with the partial merkle tree of some of its transactions.
 * Serialized ("merkleblock", transaction proofs): the 80-byte header, then
 * the tree. */
class CMerkleBlock
{
public:
    CBlockHeader header;
    CPartialMerkleTree txn;
    /** (position in the block, id) of each transaction the filter matched,
     * in block order. Filled only by the filter constructor; not serialized. */
    std::vector<std::pair<unsigned int, uint256>> vMatchedTxn;

    /** Matches each transaction with the filter in block order. The filter
     * is updated as it goes (matched outpoints are added), so a transaction
     * can match through an output of an earlier one in the same block. */
    CMerkleBlock(const CBlock& block, CBloomFilter& filter);
    /** Matches the transactions whose ids are in txids; vMatchedTxn stays
     * empty. */
    CMerkleBlock(const CBlock& block, const std::set<uint256>& txids);
    /** An empty merkle block to read into. */
    CMerkleBlock() {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(header);
        READWRITE(txn);
    }
};

#endif // VESTRALON_MERKLEBLOCK_H
