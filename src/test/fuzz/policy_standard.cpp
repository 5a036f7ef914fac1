// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The relay-policy tests on untrusted transactions: a transaction read from
// the bytes, the outputs it spends read after it (or, when the bytes run
// out, its own outputs reused), then every test of the standardness rules.
// None may fail on any input; a refusal names one of the known reasons and
// the virtual size is never below a quarter of the weight.

#include <node/coins.h>
#include <node/policy/policy.h>
#include <primitives/transaction.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDataStream ss(data, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CMutableTransaction mtx;
    try {
        ss >> mtx;
    } catch (const std::ios_base::failure&) {
        return 0;
    }
    const CTransaction tx(mtx);

    static const std::set<std::string> reasons = {"version", "tx-size", "scriptsig-size", "scriptsig-not-pushonly",
                                                  "scriptpubkey", "bare-multisig", "dust", "multi-op-return"};
    for (bool witness : {false, true}) {
        std::string reason;
        if (!IsStandardTx(tx, reason, witness)) assert(reasons.count(reason));
    }
    const int64_t weight = GetTransactionWeight(tx);
    assert(GetVirtualTransactionSize(tx) == (weight + 3) / 4);
    assert(GetVirtualTransactionSize(tx, 1000) >= GetVirtualTransactionSize(tx));

    // The spent outputs: read from the rest of the bytes, else the
    // transaction's own.
    std::vector<CTxOut> prevouts;
    try {
        ss >> prevouts;
    } catch (const std::ios_base::failure&) {
        prevouts.clear();
    }
    if (prevouts.empty()) prevouts = tx.vout;
    if (prevouts.empty()) return 0;

    CCoinsView base;
    CCoinsViewCache view(&base);
    CMutableTransaction spender(tx);
    for (size_t i = 0; i < spender.vin.size(); i++) {
        // One funding transaction per input, so that every input finds an
        // available output.
        CMutableTransaction funding;
        funding.vin.resize(1);
        funding.vin[0].prevout = COutPoint(uint256(), uint32_t(i));
        funding.vin[0].scriptSig = CScript() << OP_1;
        funding.vout.push_back(prevouts[i % prevouts.size()]);
        if (funding.vout[0].scriptPubKey.IsUnspendable()) funding.vout[0].scriptPubKey = CScript() << OP_TRUE;
        funding.vout[0].nValue = 1;
        const CTransaction f(funding);
        {
            CCoinsModifier coins = view.ModifyNewCoins(f.GetHash(), false);
            coins->FromTx(f, 1);
        }
        spender.vin[i].prevout = COutPoint(f.GetHash(), 0);
    }
    const CTransaction spending(spender);
    if (spending.IsCoinBase() || !view.HaveInputs(spending)) return 0;
    (void)AreInputsStandard(spending, view);
    (void)IsWitnessStandard(spending, view);
    return 0;
}
