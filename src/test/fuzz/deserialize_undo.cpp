// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Undo records from untrusted bytes (a damaged or hostile rev file): reading
// either fails with the stream's exception or gives a record that writes and
// reads back to itself. The bytes written need not be the bytes read
// (over-long VarInts, scripts above the size limit and points off the curve
// all have one canonical form), but the second reading must change nothing.
// Amounts are only compared within the money range: stored amounts always
// lie there, and the amount code is an exact inverse only inside it.

#include <key/pubkey.h>
#include <node/undo.h>
#include <util/amount.h>
#include <util/clientversion.h>
#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

// Decompressing a stored uncompressed key needs the curve.
static const ECCVerifyHandle* const verifyHandle = new ECCVerifyHandle();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)verifyHandle;
    CDataStream ss(data, data + size, SERTYPE_DISK, CLIENT_VERSION);
    CBlockUndo undo;
    try {
        ss >> undo;
    } catch (const std::ios_base::failure&) {
        return 0;
    }
    CDataStream out(SERTYPE_DISK, CLIENT_VERSION);
    out << undo;
    assert(GetSerializeSize(undo, SERTYPE_DISK, CLIENT_VERSION) == out.size());
    CBlockUndo again;
    out >> again;
    assert(out.empty());
    assert(again.vtxundo.size() == undo.vtxundo.size());
    for (size_t i = 0; i < undo.vtxundo.size(); ++i) {
        const std::vector<CTxInUndo>& a = undo.vtxundo[i].vprevout;
        const std::vector<CTxInUndo>& b = again.vtxundo[i].vprevout;
        assert(a.size() == b.size());
        for (size_t j = 0; j < a.size(); ++j) {
            assert(a[j].nHeight == b[j].nHeight && a[j].fCoinBase == b[j].fCoinBase && a[j].nVersion == b[j].nVersion);
            assert(a[j].txout.scriptPubKey == b[j].txout.scriptPubKey);
            if (AmountInRange(a[j].txout.nValue)) assert(a[j].txout.nValue == b[j].txout.nValue);
        }
    }
    return 0;
}
