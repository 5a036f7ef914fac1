// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPRESSOR_H
#define VESTRALON_COMPRESSOR_H

// The compact disk form of transaction outputs, shared by the chain-state
// database (inside every coins record) and the block-undo files. Both are
// stored formats: what is written here must read back bit for bit forever.
//
// Output:  VarInt(CompressAmount(nValue))  script
// Script:  VarInt(kind) payload
//   kind 0     pay to key hash          payload: 20-byte key hash
//   kind 1     pay to script hash       payload: 20-byte script hash
//   kind 2, 3  pay to compressed key    payload: x (32 bytes); kind = key prefix
//   kind 4, 5  pay to uncompressed key  payload: x (32 bytes); kind = 4 + parity of y
//   kind n>=6  any other script         payload: the n - 6 script bytes
// doc/coins-format.md works an example through byte by byte.

#include <primitives/transaction.h>
#include <script/script.h>
#include <util/amount.h>
#include <util/serialize.h>

#include <cstdint>
#include <vector>

class CKeyID;
class CPubKey;
class CScriptID;

/** Reads and writes one CScript (held by reference, not owned) in the
 * compressed form above. The special kinds keep only the hash or the
 * point's x coordinate; everything else is stored plainly. */
class CScriptCompressor
{
private:
    /** Number of special kinds (0..5); a kind code of nSpecialScripts or
     * more is a plain script of (code - nSpecialScripts) bytes. */
    static const unsigned int nSpecialScripts = 6;

    CScript& script;

protected:
    // Each tests for one special shape and copies its payload out. A
    // 67-byte pay-to-key script matches only when its key is a point on the
    // curve, since only such a key can be rebuilt from x and the parity.
    bool IsToKeyID(CKeyID& hash) const;
    bool IsToScriptID(CScriptID& hash) const;
    bool IsToPubKey(CPubKey& pubkey) const;

public:
    explicit CScriptCompressor(CScript& scriptIn) : script(scriptIn) {}

    /** The kind code and payload (21 or 33 bytes) when the script has a
     * special shape; false, and out untouched, otherwise. */
    bool Compress(std::vector<unsigned char>& out) const;

    /** The same into a buffer of at least 33 bytes; returns the length
     * written, 0 when the script has no special shape. Serialize uses this
     * to stay free of allocations. */
    unsigned int CompressTo(unsigned char* out) const;

    /** Payload bytes of a special kind code: 20, 32, or 0 for any other. */
    static unsigned int GetSpecialSize(unsigned int nSize);

    /** Rebuilds the script of a special kind from its payload (which must
     * hold GetSpecialSize(nSize) bytes). False, script untouched, for a
     * code that is not special or an x coordinate that is not on the
     * curve. */
    bool Decompress(unsigned int nSize, const std::vector<unsigned char>& in);

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        unsigned char compr[33];
        if (const unsigned int nCompr = CompressTo(compr)) {
            s.write(reinterpret_cast<const char*>(compr), nCompr);
            return;
        }
        const unsigned int nSize = script.size() + nSpecialScripts;
        s << VARINT(nSize);
        s.write(reinterpret_cast<const char*>(script.data()), script.size());
    }

    /** Reads one script. A plain script longer than MAX_SCRIPT_SIZE never
     * comes back: the script becomes the single byte OP_RETURN (so it is
     * unspendable) and its bytes are skipped to keep the stream aligned.
     * Truncated input throws the stream's error. */
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        unsigned int nSize = 0;
        s >> VARINT(nSize);
        if (nSize < nSpecialScripts) {
            std::vector<unsigned char> vch(GetSpecialSize(nSize), 0x00);
            s.read(reinterpret_cast<char*>(vch.data()), vch.size());
            // An x coordinate off the curve leaves the script as it was.
            Decompress(nSize, vch);
            return;
        }
        nSize -= nSpecialScripts;
        if (nSize > MAX_SCRIPT_SIZE) {
            script << OP_RETURN;
            IgnoreBytes(s, nSize);
        } else {
            script.resize(nSize);
            s.read(reinterpret_cast<char*>(script.data()), script.size());
        }
    }

private:
    // CDataStream::ignore takes a signed count and refuses a negative one
    // (2^31 or more here); CAutoFile::ignore takes it unsigned and reads to
    // the end of the file. Each stream applies its own rule to the same bits.
    template <typename Stream>
    static void IgnoreBytes(Stream& s, unsigned int nSize)
    {
        s.ignore(nSize);
    }
};

/** Reads and writes one CTxOut (held by reference) in the compressed form:
 * the amount through CompressAmount, the script through CScriptCompressor. */
class CTxOutCompressor
{
private:
    CTxOut& txout;

public:
    /** Amount code: trailing decimal zeros (up to 9) folded into one digit,
     * so round amounts take one or two bytes. 0 gives 0. */
    static uint64_t CompressAmount(uint64_t nAmount);
    /** The exact inverse of CompressAmount over every 64-bit amount it can
     * produce. */
    static uint64_t DecompressAmount(uint64_t nAmount);

    explicit CTxOutCompressor(CTxOut& txoutIn) : txout(txoutIn) {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        if (!ser_action.ForRead()) {
            uint64_t nVal = CompressAmount(uint64_t(txout.nValue));
            READWRITE(VARINT(nVal));
        } else {
            uint64_t nVal = 0;
            READWRITE(VARINT(nVal));
            txout.nValue = CAmount(DecompressAmount(nVal));
        }
        CScriptCompressor cscript(REF(txout.scriptPubKey));
        READWRITE(cscript);
    }
};

#endif // VESTRALON_COMPRESSOR_H
