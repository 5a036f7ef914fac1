// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The context-free transaction checks and the finality test on transactions
// read from untrusted bytes: never an exception, and the answer always
// agrees with the state it leaves (valid, or invalid with a reason, a reject
// code and one of the scores the checks give).

#include <consensus/validationstate.h>
#include <node/tx_verify.h>
#include <primitives/transaction.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDataStream ds(data, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CMutableTransaction mtx;
    try {
        ds >> mtx;
    } catch (const std::ios_base::failure&) {
        return 0;
    }
    const CTransaction tx(mtx);

    CValidationState state;
    const bool ok = CheckTransaction(tx, state);
    assert(ok == state.IsValid());
    if (!ok) {
        int dos = 0;
        assert(state.IsInvalid(dos));
        assert(dos == 10 || dos == 100);
        assert(state.GetRejectCode() == REJECT_INVALID);
        assert(!state.GetRejectReason().empty());
        assert(!state.CorruptionPossible());
    }
    (void)GetLegacySigOpCount(tx);
    (void)IsFinalTx(tx, int(size), int64_t(size) * 1000000);
    return 0;
}
