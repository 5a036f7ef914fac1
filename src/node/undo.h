// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UNDO_H
#define VESTRALON_UNDO_H

// Undo records: what disconnecting a block needs to give its spent outputs
// back to the coins view. One CBlockUndo per connected block is stored in the
// rev file beside the block's blk file (blockstorage.h,
// doc/block-files.md); the form below is a stored format and must read back
// bit for bit.
//
//   CBlockUndo  CompactSize count, then one CTxUndo per transaction of the
//               block except the coinbase, in block order
//   CTxUndo     CompactSize count, then one CTxInUndo per input, in order
//   CTxInUndo   VarInt(height * 2 + coinbase)
//               [VarInt(version as its 32-bit pattern)]  only if height > 0
//               the spent output in compressed form (compressor.h)
//
// Transaction versions are not restricted by consensus, so a spent output's
// transaction may carry a negative version. The version is written as the
// unsigned VarInt of its 32-bit two's-complement pattern: identical bytes to
// the plain VarInt for every non-negative version, and negative versions
// (which the signed VarInt writer refuses) come back unchanged.

#include <node/compressor.h>
#include <primitives/transaction.h>
#include <util/serialize.h>

#include <cstdint>
#include <vector>

/** The output an input spent, with the metadata of its transaction when that
 * output was the transaction's last unspent one (nHeight is then above 0;
 * otherwise nHeight, fCoinBase and nVersion are 0 and the coins view still
 * holds them). */
class CTxInUndo
{
public:
    CTxOut txout;
    bool fCoinBase;
    unsigned int nHeight;
    int nVersion;

    CTxInUndo() : txout(), fCoinBase(false), nHeight(0), nVersion(0) {}
    explicit CTxInUndo(const CTxOut& txoutIn, bool fCoinBaseIn = false, unsigned int nHeightIn = 0, int nVersionIn = 0)
        : txout(txoutIn), fCoinBase(fCoinBaseIn), nHeight(nHeightIn), nVersion(nVersionIn)
    {
    }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        // Heights stay far below 2^31, so the code cannot wrap.
        WriteVarInt(s, nHeight * 2 + (fCoinBase ? 1u : 0u));
        if (nHeight > 0) WriteVarInt(s, static_cast<uint32_t>(nVersion));
        ::Serialize(s, CTxOutCompressor(REF(txout)));
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        const unsigned int nCode = ReadVarInt<Stream, unsigned int>(s);
        nHeight = nCode / 2;
        fCoinBase = (nCode & 1) != 0;
        nVersion = nHeight > 0 ? static_cast<int>(ReadVarInt<Stream, uint32_t>(s)) : 0;
        ::Unserialize(s, CTxOutCompressor(txout));
    }

    friend bool operator==(const CTxInUndo& a, const CTxInUndo& b)
    {
        return a.txout == b.txout && a.fCoinBase == b.fCoinBase && a.nHeight == b.nHeight && a.nVersion == b.nVersion;
    }
};

/** Undo information of one transaction: one entry per input. */
class CTxUndo
{
public:
    std::vector<CTxInUndo> vprevout;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vprevout);
    }
};

/** Undo information of one block: one entry per non-coinbase transaction. */
class CBlockUndo
{
public:
    std::vector<CTxUndo> vtxundo;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vtxundo);
    }
};

#endif // VESTRALON_UNDO_H
