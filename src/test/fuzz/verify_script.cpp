// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Whole-input verification of arbitrary scripts and witnesses under
// arbitrary (consistent) flags, with a real transaction checker; and the
// evaluator alone on the same bytes under both signature versions. Nothing
// may crash, no exception may leave, and the outcome code must agree with
// the result.
//
// Input: 4 bytes of flags, 4 bytes of lock time, then fields each of a
// 2-byte little-endian length and that many bytes (cut at the end of the
// input): signature script, output script, then up to 20 witness elements.

#include <crypto/common.h>
#include <key/pubkey.h>
#include <script/interpreter.h>
#include <script/script_error.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<unsigned char> Field(const uint8_t*& p, const uint8_t* end)
{
    if (end - p < 2) {
        p = end;
        return {};
    }
    size_t n = ReadLE16(p);
    p += 2;
    if (n > size_t(end - p)) n = size_t(end - p);
    std::vector<unsigned char> v(p, p + n);
    p += n;
    return v;
}

void CheckOutcome(bool ok, ScriptError err)
{
    assert(err < SCRIPT_ERR_ERROR_COUNT);
    assert(ok == (err == SCRIPT_ERR_OK));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ECCVerifyHandle handle;
    if (size < 8) return 0;
    unsigned int flags = ReadLE32(data) & 0xffff;
    // The combinations a caller must never pass stop the program by design.
    if (flags & SCRIPT_VERIFY_CLEANSTACK) flags |= SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_WITNESS;
    if (flags & SCRIPT_VERIFY_WITNESS) flags |= SCRIPT_VERIFY_P2SH;
    const uint32_t lock_time = ReadLE32(data + 4);

    const uint8_t* p = data + 8;
    const uint8_t* const end = data + size;
    const std::vector<unsigned char> sig_bytes = Field(p, end);
    const std::vector<unsigned char> pub_bytes = Field(p, end);
    const CScript scriptSig(sig_bytes.begin(), sig_bytes.end());
    const CScript scriptPubKey(pub_bytes.begin(), pub_bytes.end());
    CScriptWitness witness;
    while (p < end && witness.stack.size() < 20) witness.stack.push_back(Field(p, end));

    CMutableTransaction mtx;
    mtx.nVersion = 2;
    mtx.nLockTime = lock_time;
    mtx.vin.resize(2);
    mtx.vin[0].scriptSig = scriptSig;
    mtx.vin[0].nSequence = lock_time ^ 0x5a5a5a5a;
    mtx.vin[0].scriptWitness = witness;
    mtx.vin[1].prevout.n = 7;
    mtx.vout.emplace_back(5000, scriptPubKey);
    const CTransaction tx(mtx);
    const PrecomputedTransactionData txdata(tx);
    const TransactionSignatureChecker checker(&tx, 0, 10000, txdata);

    ScriptError err = SCRIPT_ERR_ERROR_COUNT;
    const bool ok = VerifyScript(scriptSig, scriptPubKey, &witness, flags, checker, &err);
    CheckOutcome(ok, err);
    if (flags & SCRIPT_VERIFY_WITNESS) (void)CountWitnessSigOps(scriptSig, scriptPubKey, &witness, flags);

    for (const SigVersion sv : {SIGVERSION_BASE, SIGVERSION_WITNESS_V0}) {
        std::vector<std::vector<unsigned char>> stack = witness.stack;
        err = SCRIPT_ERR_ERROR_COUNT;
        CheckOutcome(EvalScript(stack, scriptPubKey, flags, checker, sv, &err), err);
    }
    return 0;
}
