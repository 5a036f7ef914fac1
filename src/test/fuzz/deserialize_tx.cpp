// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Transactions from untrusted bytes, read with and without witness data:
// whatever reads must hash, size, weigh, sum and print without failing, and
// write back to the bytes it came from (the one exception being a flag of 1
// whose witness stacks are all empty, which writes back in the plain form).

#include <primitives/transaction.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

static void Check(const uint8_t* data, size_t size, int version)
{
    CDataStream ss(data, data + size, SERTYPE_NETWORK, version);
    CMutableTransaction mtx;
    try {
        ss >> mtx;
    } catch (const std::ios_base::failure&) {
        return;
    }
    const size_t consumed = size - ss.size();
    const CTransaction tx(mtx);
    assert(tx.GetHash() == mtx.GetHash());

    CDataStream out(SERTYPE_NETWORK, version);
    out << tx;
    assert(GetSerializeSize(tx, SERTYPE_NETWORK, version) == out.size());
    const bool same = out.size() == consumed && std::memcmp(out.data(), data, consumed) == 0;
    assert(same || (!(version & SERFLAG_NO_WITNESS) && !tx.HasWitness() && out.size() < consumed));

    assert(GetTransactionWeight(tx) >= 4 * int64_t(GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS)));
    (void)tx.GetWitnessHash();
    (void)tx.GetTotalSize();
    (void)tx.CalculateModifiedSize();
    (void)tx.ComputePriority(1.0);
    (void)tx.IsCoinBase();
    (void)tx.ToString();
    try {
        const CAmount total = tx.GetValueOut();
        assert(AmountInRange(total));
    } catch (const std::runtime_error&) {
    }
    const CFeeRate rate(1000);
    for (const CTxOut& txout : tx.vout) assert(txout.GetDustThreshold(rate) >= 0);

    // Reading into a shared transaction gives the same one.
    CDataStream again(data, data + size, SERTYPE_NETWORK, version);
    SharedTransaction shared;
    again >> shared;
    assert(shared->GetHash() == tx.GetHash() && shared->GetWitnessHash() == tx.GetWitnessHash());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size, PROTOCOL_VERSION);
    Check(data, size, PROTOCOL_VERSION | SERFLAG_NO_WITNESS);
    return 0;
}
