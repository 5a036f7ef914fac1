// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Signing every input of a large legacy transaction: each legacy digest
// serializes the whole transaction, so the total grows with the square of
// the input count (watch the per-input time rise from 100 to 1,000 to 5,000
// inputs). The witness digest with the shared sub-digests, right after,
// stays linear: the fix the witness form brought.

#include <script/interpreter.h>

#include <benchmark/benchmark.h>

namespace {

CTransaction ManyInputs(int n)
{
    CMutableTransaction tx;
    tx.vin.resize(n);
    for (int i = 0; i < n; i++) {
        *tx.vin[i].prevout.hash.begin() = uint8_t(i);
        tx.vin[i].prevout.n = i;
        // A typical key-hash signature script: signature and key.
        tx.vin[i].scriptSig = CScript() << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
    }
    tx.vout.resize(2);
    for (auto& out : tx.vout) {
        out.nValue = 100000;
        out.scriptPubKey = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 1) << OP_EQUALVERIFY
                                     << OP_CHECKSIG;
    }
    return CTransaction(tx);
}

const CScript& Code()
{
    static const CScript code = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 1)
                                          << OP_EQUALVERIFY << OP_CHECKSIG;
    return code;
}

void BM_SignatureHashLegacyAllInputs(benchmark::State& state)
{
    const CTransaction tx = ManyInputs(state.range(0));
    for (auto _ : state) {
        for (unsigned int i = 0; i < tx.vin.size(); i++) {
            benchmark::DoNotOptimize(SignatureHash(Code(), tx, i, SIGHASH_ALL, 0, SIGVERSION_BASE));
        }
    }
    // Digests per second: falls with the input count when the cost per
    // digest grows with the transaction.
    state.SetItemsProcessed(int64_t(state.iterations()) * tx.vin.size());
}
BENCHMARK(BM_SignatureHashLegacyAllInputs)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SignatureHashLegacyAllInputs_WitnessPrecomputed(benchmark::State& state)
{
    const CTransaction tx = ManyInputs(state.range(0));
    for (auto _ : state) {
        const PrecomputedTransactionData txdata(tx);
        for (unsigned int i = 0; i < tx.vin.size(); i++) {
            benchmark::DoNotOptimize(SignatureHash(Code(), tx, i, SIGHASH_ALL, 1000, SIGVERSION_WITNESS_V0, &txdata));
        }
    }
    // Digests per second (sub-digests included): about flat over the input
    // counts, as each digest hashes a fixed amount of data.
    state.SetItemsProcessed(int64_t(state.iterations()) * tx.vin.size());
}
BENCHMARK(BM_SignatureHashLegacyAllInputs_WitnessPrecomputed)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
