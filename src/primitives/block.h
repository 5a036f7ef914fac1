// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_PRIMITIVES_BLOCK_H
#define VESTRALON_PRIMITIVES_BLOCK_H

// The block model: the 80-byte header with its two hashes, the block as a
// header plus shared transactions, and the locator that describes a position
// in the chain.
//
// Header bytes (little-endian): nVersion(4) hashPrevBlock(32)
// hashMerkleRoot(32) nTime(4) nBits(4) nNonce(4). The block id is the double
// SHA-256 of those 80 bytes; proof of work is judged on their scrypt hash.

#include <primitives/transaction.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/** Witness data counts one unit of weight per byte, everything else four. */
static const int WITNESS_SCALE_FACTOR = 4;

class CBlockHeader
{
public:
    int32_t nVersion;
    uint256 hashPrevBlock;
    uint256 hashMerkleRoot;
    uint32_t nTime;
    uint32_t nBits;
    uint32_t nNonce;

    CBlockHeader() { SetNull(); }

    ADD_SERIALIZE_METHODS;

    // The same 80 bytes whatever the stream's type and version.
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nVersion);
        READWRITE(hashPrevBlock);
        READWRITE(hashMerkleRoot);
        READWRITE(nTime);
        READWRITE(nBits);
        READWRITE(nNonce);
    }

    void SetNull()
    {
        nVersion = 0;
        hashPrevBlock.SetNull();
        hashMerkleRoot.SetNull();
        nTime = 0;
        nBits = 0;
        nNonce = 0;
    }

    /** True when nBits is zero: such a header was never filled in. */
    bool IsNull() const { return nBits == 0; }

    /** The block id: double SHA-256 of the 80 header bytes. */
    uint256 GetHash() const;

    /** The proof-of-work hash: scrypt (N=1024, r=1, p=1) of the 80 header
     * bytes. About 128 KiB of stack and a fraction of a millisecond. */
    uint256 GetPoWHash() const;

    int64_t GetBlockTime() const { return static_cast<int64_t>(nTime); }
};

class CBlock : public CBlockHeader
{
public:
    std::vector<SharedTransaction> vtx;

    // In memory only: set by the context-free block checks once the block
    // has passed them with proof of work and merkle root checked; the checks
    // then return at once. Copied with the block, never serialized. A shared
    // block is checked by one thread and read by others, hence atomic.
    mutable std::atomic<bool> fChecked;

    CBlock() { SetNull(); }

    CBlock(const CBlock& other) : CBlockHeader(other), vtx(other.vtx), fChecked(other.fChecked.load()) {}
    CBlock(CBlock&& other) noexcept
        : CBlockHeader(other), vtx(std::move(other.vtx)), fChecked(other.fChecked.load())
    {
    }
    CBlock& operator=(const CBlock& other)
    {
        CBlockHeader::operator=(other);
        vtx = other.vtx;
        fChecked = other.fChecked.load();
        return *this;
    }
    CBlock& operator=(CBlock&& other) noexcept
    {
        CBlockHeader::operator=(other);
        vtx = std::move(other.vtx);
        fChecked = other.fChecked.load();
        return *this;
    }

    explicit CBlock(const CBlockHeader& header)
    {
        SetNull();
        *static_cast<CBlockHeader*>(this) = header;
    }

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(*static_cast<CBlockHeader*>(this));
        READWRITE(vtx);
    }

    void SetNull()
    {
        CBlockHeader::SetNull();
        vtx.clear();
        fChecked = false;
    }

    CBlockHeader GetBlockHeader() const
    {
        CBlockHeader block;
        block.nVersion = nVersion;
        block.hashPrevBlock = hashPrevBlock;
        block.hashMerkleRoot = hashMerkleRoot;
        block.nTime = nTime;
        block.nBits = nBits;
        block.nNonce = nNonce;
        return block;
    }

    /** The header line, then one line per transaction indented by two
     * spaces. */
    std::string ToString() const;
};

/** A position in the chain: block ids, newest first, recent ones one by one
 * and then exponentially spaced back to the genesis block. Empty: no
 * position. Outside hashing it is preceded on the wire by the writer's
 * serialization version, which readers skip. */
struct CBlockLocator {
    std::vector<uint256> vHashes;

    CBlockLocator() {}
    explicit CBlockLocator(const std::vector<uint256>& vHashesIn) : vHashes(vHashesIn) {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        int nVersion = s.GetVersion();
        if (!(s.GetType() & SERTYPE_HASH)) READWRITE(nVersion);
        READWRITE(vHashes);
    }

    void SetNull() { vHashes.clear(); }
    bool IsNull() const { return vHashes.empty(); }
};

/** Size without witness data × (WITNESS_SCALE_FACTOR − 1) + size with it,
 * counted without forming bytes. */
int64_t GetBlockWeight(const CBlock& block);

#endif // VESTRALON_PRIMITIVES_BLOCK_H
