// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The stored forms read from untrusted bytes: coins records, compressed
// outputs and scripts, block-index records and transaction positions. What
// reads must write back to a form that reads as the same object.

#include <key/pubkey.h>
#include <node/coins.h>
#include <node/compressor.h>
#include <node/txdb.h>
#include <util/clientversion.h>
#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace {

// Kinds 4 and 5 rebuild a point, which needs the verification context.
const ECCVerifyHandle* const verifyHandle = new ECCVerifyHandle();

template <typename T>
bool Read(const uint8_t* data, size_t size, T& obj)
{
    CDataStream ss(data, data + size, SERTYPE_DISK, CLIENT_VERSION);
    try {
        ss >> obj;
    } catch (const std::ios_base::failure&) {
        return false;
    }
    return true;
}

template <typename T>
T RoundTrip(T& obj)
{
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << obj;
    T back;
    ss >> back;
    assert(ss.empty());
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCoins coins;
    if (Read(data, size, coins)) {
        // Reading ends with Cleanup: the last output, if any, is unspent.
        assert(coins.vout.empty() || !coins.vout.back().IsNull());
        // Amount codes round-trip only over the money range (a code can
        // even decode to the null marker -1, making the record pruned).
        bool fInRange = !coins.IsPruned();
        for (const CTxOut& out : coins.vout) fInRange &= out.IsNull() || AmountInRange(out.nValue);
        if (fInRange) assert(RoundTrip(coins) == coins);
    }

    CScript script;
    CScriptCompressor compressor(script);
    if (Read(data, size, compressor)) {
        assert(script.size() <= MAX_SCRIPT_SIZE);
        CScript back;
        CScriptCompressor backCompressor(back);
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        ss << compressor;
        ss >> backCompressor;
        assert(back == script);
    }

    CTxOut out;
    CTxOutCompressor outCompressor(out);
    if (Read(data, size, outCompressor) && AmountInRange(out.nValue)) {
        const uint64_t code = CTxOutCompressor::CompressAmount(uint64_t(out.nValue));
        assert(CTxOutCompressor::DecompressAmount(code) == uint64_t(out.nValue));
    }

    CBlockIndexRecord record;
    if (Read(data, size, record) && record.nHeight >= 0 && record.nFile >= 0) {
        CBlockIndexRecord back = RoundTrip(record);
        assert(back.ComputeBlockHash() == record.ComputeBlockHash());
        assert(back.nStatus == record.nStatus && back.nTx == record.nTx && back.hashPrev == record.hashPrev);
    }

    CDiskTxPos pos;
    if (Read(data, size, pos) && pos.nFile >= 0) assert(RoundTrip(pos).nTxOffset == pos.nTxOffset);
    return 0;
}
