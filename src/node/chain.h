// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CHAIN_H
#define VESTRALON_CHAIN_H

// The block index and the active chain.
//
// Every accepted header has one CBlockIndex, a heap object owned by the
// process-wide block map (mapBlockIndex, validation.h) and never moved or
// freed before the whole index is unloaded: other structures keep raw
// pointers to entries. The entries form a tree through pprev; a skip pointer
// per entry makes GetAncestor cost O(log n) steps. CChain is the vector of
// entries of one branch indexed by height; chainActive is the active one.
//
// Neither type locks. Entries and chainActive change only under cs_main, and
// readers that need a consistent view of status, counts or the chain hold it
// too. pprev, nHeight, pskip, nChainWork, nChainTimeMax and the header fields
// are fixed once an entry is complete and may then be read without the lock.
//
// Also here: the position of a record in a block or undo file
// (CDiskBlockPos) and the bookkeeping record of one block file
// (CBlockFileInfo), since the index entries point into those files.

#include <consensus/arith_uint256.h>
#include <primitives/block.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Consensus {
struct Params;
}

/** The position of a record's payload in a block (blk) or undo (rev) file.
 * Null (the default) is file -1, offset 0. Stored as VarInt file, VarInt
 * offset; only non-null positions are ever stored. */
struct CDiskBlockPos {
    int nFile;
    unsigned int nPos;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(VARINT(nFile));
        READWRITE(VARINT(nPos));
    }

    CDiskBlockPos() { SetNull(); }
    CDiskBlockPos(int nFileIn, unsigned int nPosIn) : nFile(nFileIn), nPos(nPosIn) {}

    friend bool operator==(const CDiskBlockPos& a, const CDiskBlockPos& b)
    {
        return a.nFile == b.nFile && a.nPos == b.nPos;
    }
    friend bool operator!=(const CDiskBlockPos& a, const CDiskBlockPos& b) { return !(a == b); }

    void SetNull()
    {
        nFile = -1;
        nPos = 0;
    }
    bool IsNull() const { return nFile == -1; }

    /** "CBlockDiskPos(nFile=%i, nPos=%i)". */
    std::string ToString() const;
};

/** Statistics of one blk/rev file pair: what vinfoBlockFile holds per file
 * and the block-tree database stores. Serialized as seven VarInts in field
 * order. */
class CBlockFileInfo
{
public:
    unsigned int nBlocks;      // blocks stored in the file
    unsigned int nSize;        // bytes used in the blk file
    unsigned int nUndoSize;    // bytes used in the rev file
    unsigned int nHeightFirst; // lowest height of a block in the file
    unsigned int nHeightLast;  // highest height of a block in the file
    uint64_t nTimeFirst;       // earliest block time in the file
    uint64_t nTimeLast;        // latest block time in the file

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(VARINT(nBlocks));
        READWRITE(VARINT(nSize));
        READWRITE(VARINT(nUndoSize));
        READWRITE(VARINT(nHeightFirst));
        READWRITE(VARINT(nHeightLast));
        READWRITE(VARINT(nTimeFirst));
        READWRITE(VARINT(nTimeLast));
    }

    CBlockFileInfo() { SetNull(); }

    void SetNull()
    {
        nBlocks = 0;
        nSize = 0;
        nUndoSize = 0;
        nHeightFirst = 0;
        nHeightLast = 0;
        nTimeFirst = 0;
        nTimeLast = 0;
    }

    /** Counts a block of height nHeightIn and time nTimeIn into the file's
     * block count and height and time ranges (sizes are the caller's). */
    void AddBlock(unsigned int nHeightIn, uint64_t nTimeIn)
    {
        if (nBlocks == 0 || nHeightFirst > nHeightIn) nHeightFirst = nHeightIn;
        if (nBlocks == 0 || nTimeFirst > nTimeIn) nTimeFirst = nTimeIn;
        nBlocks++;
        if (nHeightIn > nHeightLast) nHeightLast = nHeightIn;
        if (nTimeIn > nTimeLast) nTimeLast = nTimeIn;
    }

    /** "CBlockFileInfo(blocks=%u, size=%u, heights=%u...%u, time=%s...%s)",
     * the times as "%Y-%m-%d" in UTC. */
    std::string ToString() const;
};

/** Validity levels (the low three bits of nStatus, a number, not flags) and
 * status flags of a CBlockIndex. */
enum BlockStatus : uint32_t {
    BLOCK_VALID_UNKNOWN = 0,
    /** Header only; reserved: adding a header raises an entry straight to TREE. */
    BLOCK_VALID_HEADER = 1,
    /** Header accepted and all parents known. */
    BLOCK_VALID_TREE = 2,
    /** Block data received and checked; nTx is set. */
    BLOCK_VALID_TRANSACTIONS = 3,
    /** Chain-valid; reserved: connecting a block raises it straight to SCRIPTS. */
    BLOCK_VALID_CHAIN = 4,
    /** Fully validated by connecting it, scripts included. */
    BLOCK_VALID_SCRIPTS = 5,
    BLOCK_VALID_MASK = BLOCK_VALID_HEADER | BLOCK_VALID_TREE | BLOCK_VALID_TRANSACTIONS |
                       BLOCK_VALID_CHAIN | BLOCK_VALID_SCRIPTS,

    /** The full block is stored at (nFile, nBlockDataPos). */
    BLOCK_HAVE_DATA = 8,
    /** Its undo data is stored at (nFile, nUndoDataPos). */
    BLOCK_HAVE_UNDO = 16,
    BLOCK_HAVE_MASK = BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO,

    /** The block itself failed validation. */
    BLOCK_FAILED_VALID = 32,
    /** An ancestor failed validation. */
    BLOCK_FAILED_CHILD = 64,
    BLOCK_FAILED_MASK = BLOCK_FAILED_VALID | BLOCK_FAILED_CHILD,

    /** The data was received while segregated witness was active for it. */
    BLOCK_OPT_WITNESS = 128,
};

/** One known block header and what is known of its block. */
class CBlockIndex
{
public:
    /** The block hash: the key of this entry in mapBlockIndex (not owned). */
    const uint256* pBlockHash;
    /** Parent entry; null for the genesis block. */
    CBlockIndex* pprev;
    /** An ancestor further back, for GetAncestor; null for genesis. */
    CBlockIndex* pskip;
    int nHeight;
    /** File pair of the data; valid with BLOCK_HAVE_DATA or BLOCK_HAVE_UNDO. */
    int nFile;
    unsigned int nBlockDataPos;
    unsigned int nUndoDataPos;
    /** Total work of the chain up to and including this block. */
    arith_uint256 nChainWork;
    /** Transactions in this block; 0 until its data has been received. */
    unsigned int nTx;
    /** Transactions in this block and all ancestors; 0 until this block and
     * every ancestor have data. */
    unsigned int nChainTx;
    /** Validity level and BlockStatus flags. */
    unsigned int nStatus;

    int32_t nVersion;
    uint256 hashMerkleRoot;
    uint32_t nTime;
    uint32_t nBits;
    uint32_t nNonce;

    /** Order in which block data arrived in this run (1, 2, ...); 0 without
     * data and for entries loaded from disk; negative for preferred blocks. */
    int32_t nSequenceId;
    /** Largest nTime of this block and its ancestors. */
    unsigned int nChainTimeMax;

    CBlockIndex() { SetNull(); }

    /** An entry with the five header fields of `block` and everything else
     * zero or null; the creator links it into the tree. */
    explicit CBlockIndex(const CBlockHeader& block)
    {
        SetNull();
        nVersion = block.nVersion;
        hashMerkleRoot = block.hashMerkleRoot;
        nTime = block.nTime;
        nBits = block.nBits;
        nNonce = block.nNonce;
    }

    void SetNull()
    {
        pBlockHash = nullptr;
        pprev = nullptr;
        pskip = nullptr;
        nHeight = 0;
        nFile = 0;
        nBlockDataPos = 0;
        nUndoDataPos = 0;
        nChainWork = arith_uint256();
        nTx = 0;
        nChainTx = 0;
        nStatus = 0;
        nSequenceId = 0;
        nChainTimeMax = 0;
        nVersion = 0;
        hashMerkleRoot = uint256();
        nTime = 0;
        nBits = 0;
        nNonce = 0;
    }

    /** (nFile, nBlockDataPos) with BLOCK_HAVE_DATA, else the null position. */
    CDiskBlockPos GetBlockPos() const
    {
        if (nStatus & BLOCK_HAVE_DATA) return CDiskBlockPos(nFile, nBlockDataPos);
        return CDiskBlockPos();
    }

    /** (nFile, nUndoDataPos) with BLOCK_HAVE_UNDO, else the null position. */
    CDiskBlockPos GetUndoPos() const
    {
        if (nStatus & BLOCK_HAVE_UNDO) return CDiskBlockPos(nFile, nUndoDataPos);
        return CDiskBlockPos();
    }

    /** The header; hashPrevBlock is the parent's hash (zero without one). */
    CBlockHeader GetBlockHeader() const
    {
        CBlockHeader block;
        block.nVersion = nVersion;
        if (pprev) block.hashPrevBlock = pprev->GetBlockHash();
        block.hashMerkleRoot = hashMerkleRoot;
        block.nTime = nTime;
        block.nBits = nBits;
        block.nNonce = nNonce;
        return block;
    }

    uint256 GetBlockHash() const { return *pBlockHash; }

    int64_t GetBlockTime() const { return int64_t(nTime); }
    int64_t GetBlockTimeMax() const { return int64_t(nChainTimeMax); }

    enum { nMedianTimeSpan = 11 };

    /** The median of the times of this block and up to ten ancestors; with
     * an even count the upper middle value. */
    int64_t GetMedianTimePast() const
    {
        int64_t pmedian[nMedianTimeSpan];
        int64_t* pbegin = &pmedian[nMedianTimeSpan];
        int64_t* pend = &pmedian[nMedianTimeSpan];
        const CBlockIndex* pindex = this;
        for (int i = 0; i < nMedianTimeSpan && pindex; i++, pindex = pindex->pprev)
            *(--pbegin) = pindex->GetBlockTime();
        InsertionSort(pbegin, pend);
        return pbegin[(pend - pbegin) / 2];
    }

    /** "CBlockIndex(pprev=%p, nHeight=%d, merkle=%s, hashBlock=%s)". */
    std::string ToString() const;

    /** False when a failure flag is set; else whether the validity level is
     * at least nUpTo. */
    bool IsValid(enum BlockStatus nUpTo = BLOCK_VALID_TRANSACTIONS) const
    {
        if (nStatus & BLOCK_FAILED_MASK) return false;
        return (nStatus & BLOCK_VALID_MASK) >= nUpTo;
    }

    /** Raises the validity level to nUpTo; true when it changed. Never
     * raises a failed entry; other bits are kept. */
    bool RaiseValidity(enum BlockStatus nUpTo)
    {
        if (nStatus & BLOCK_FAILED_MASK) return false;
        if ((nStatus & BLOCK_VALID_MASK) < nUpTo) {
            nStatus = (nStatus & ~static_cast<unsigned int>(BLOCK_VALID_MASK)) | nUpTo;
            return true;
        }
        return false;
    }

    /** Points pskip at the right ancestor; call once pprev and nHeight are
     * set. Does nothing for an entry without parent. */
    void BuildSkip();

    /** The entry at `height` on this entry's branch; null when height is
     * negative or above nHeight. O(log n) through the skip pointers. */
    CBlockIndex* GetAncestor(int height);
    const CBlockIndex* GetAncestor(int height) const;

private:
    // At most eleven values; no allocation.
    static void InsertionSort(int64_t* begin, int64_t* end)
    {
        for (int64_t* i = begin + 1; i < end; ++i) {
            const int64_t v = *i;
            int64_t* j = i;
            while (j > begin && *(j - 1) > v) {
                *j = *(j - 1);
                --j;
            }
            *j = v;
        }
    }
};

/** The height the skip pointer of an entry at `height` points at. */
int GetSkipHeight(int height);

/** The work of one block: 2^256 / (target + 1); 0 for a zero, negative or
 * overflowing compact target. */
arith_uint256 GetBlockProof(const CBlockIndex& block);

/** Seconds the chain-work difference between `to` and `from` takes to
 * produce at the work rate of `tip`'s block; positive when `to` has more
 * work, saturating at the int64 range. */
int64_t GetBlockProofEquivalentTime(const CBlockIndex& to, const CBlockIndex& from, const CBlockIndex& tip,
                                    const Consensus::Params& params);

/** One branch of the tree as a vector indexed by height, from genesis to the
 * tip. Does not own the entries. */
class CChain
{
private:
    std::vector<CBlockIndex*> vChain;

public:
    /** Element 0, or null when empty. */
    CBlockIndex* Genesis() const { return vChain.size() > 0 ? vChain[0] : nullptr; }

    /** The last element, or null when empty. */
    CBlockIndex* Tip() const { return vChain.size() > 0 ? vChain[vChain.size() - 1] : nullptr; }

    /** The entry at nHeight, or null outside 0..Height(). */
    CBlockIndex* operator[](int nHeight) const
    {
        if (nHeight < 0 || nHeight >= (int)vChain.size()) return nullptr;
        return vChain[nHeight];
    }

    /** Whether the element at pindex's height is pindex (not null). */
    bool Contains(const CBlockIndex* pindex) const { return (*this)[pindex->nHeight] == pindex; }

    /** The successor of pindex on this chain; null when pindex is the tip or
     * not on the chain. */
    CBlockIndex* Next(const CBlockIndex* pindex) const
    {
        if (Contains(pindex)) return (*this)[pindex->nHeight + 1];
        return nullptr;
    }

    /** Tip height; -1 when empty. */
    int Height() const { return int(vChain.size()) - 1; }

    /** Makes pindex the tip (null empties the chain). Only the slots that
     * differ are rewritten, so a reorganisation costs the changed part. */
    void SetTip(CBlockIndex* pindex);

    /** A locator for pindex, or for the tip when null (empty when the chain
     * is empty and no entry is given). */
    CBlockLocator GetLocator(const CBlockIndex* pindex = nullptr) const;

    /** The highest entry of this chain that is pindex or an ancestor of it;
     * null for null or when none is. */
    const CBlockIndex* FindFork(const CBlockIndex* pindex) const;

    /** The lowest entry whose GetBlockTimeMax() is at least nTime; null when
     * none. */
    CBlockIndex* FindEarliestAtLeast(int64_t nTime) const;
};

#endif // VESTRALON_CHAIN_H
