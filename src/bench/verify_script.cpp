// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// What the evaluator itself costs. A key-hash input run with a checker that
// accepts every signature without verifying measures the interpreter's
// overhead per input (parsing, stack work, the key hash, the signature
// digest); the same input with the real checker right after adds one
// elliptic-curve verification, which should dominate. Then the most
// expensive script the limits allow without signatures: 201 operations
// copying 520-byte elements up to 1,000 stack entries, next to the plain
// vector copies it amounts to.

#include <bench/bench_ecc.h>

#include <key/key.h>
#include <key/pubkey.h>
#include <script/interpreter.h>
#include <util/hash.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Digest computation included, verification left out.
class AcceptingChecker : public TransactionSignatureChecker
{
public:
    using TransactionSignatureChecker::TransactionSignatureChecker;
    bool VerifySignature(const std::vector<unsigned char>&, const CPubKey&, const uint256&) const override { return true; }
};

struct SpendSetup {
    SharedTransaction tx;
    CScript scriptSig;
    CScript scriptPubKey;

    SpendSetup()
    {
        BenchECCStart();
        CKey key;
        std::vector<unsigned char> secret(32, 0x71);
        key.Set(secret.begin(), secret.end(), true);
        const CPubKey pub = key.GetPubKey();
        const CKeyID id = pub.GetID();
        scriptPubKey = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(id.begin(), id.end())
                                 << OP_EQUALVERIFY << OP_CHECKSIG;
        CMutableTransaction mtx;
        mtx.vin.resize(1);
        mtx.vout.emplace_back(1000, scriptPubKey);
        const CTransaction unsigned_tx(mtx);
        std::vector<unsigned char> sig;
        key.Sign(SignatureHash(scriptPubKey, unsigned_tx, 0, SIGHASH_ALL, 0, SIGVERSION_BASE), sig);
        sig.push_back(SIGHASH_ALL);
        scriptSig = CScript() << sig << std::vector<unsigned char>(pub.begin(), pub.end());
        mtx.vin[0].scriptSig = scriptSig;
        tx = MakeSharedTransaction(mtx);
    }
};

const SpendSetup& Setup()
{
    static SpendSetup setup;
    return setup;
}

const unsigned int FLAGS = SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_STRICTENC | SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S |
                           SCRIPT_VERIFY_NULLDUMMY | SCRIPT_VERIFY_MINIMALDATA | SCRIPT_VERIFY_NULLFAIL;

void BM_VerifyScriptKeyHash_NoVerification(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    const AcceptingChecker checker(s.tx.get(), 0, 1000);
    for (auto _ : state) {
        if (!VerifyScript(s.scriptSig, s.scriptPubKey, nullptr, FLAGS, checker, nullptr)) state.SkipWithError("failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VerifyScriptKeyHash_NoVerification);

void BM_VerifyScriptKeyHash_RealVerification(benchmark::State& state)
{
    const SpendSetup& s = Setup();
    const TransactionSignatureChecker checker(s.tx.get(), 0, 1000);
    for (auto _ : state) {
        if (!VerifyScript(s.scriptSig, s.scriptPubKey, nullptr, FLAGS, checker, nullptr)) state.SkipWithError("failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VerifyScriptKeyHash_RealVerification);

// 10 pushes of 520 bytes, 199 OP_3DUP (597 copies of 520 bytes), 393 small
// pushes to reach 1,000 elements, and two OP_DROPs: 201 counted operations.
CScript WorstCaseScript()
{
    CScript s;
    for (int i = 0; i < 10; i++) s << std::vector<unsigned char>(520, uint8_t(i));
    for (int i = 0; i < 199; i++) s << OP_3DUP;
    for (int i = 0; i < 393; i++) s << OP_1;
    s << OP_DROP << OP_DROP;
    return s;
}

void BM_EvalScriptWorstCase(benchmark::State& state)
{
    const CScript script = WorstCaseScript();
    const BaseSignatureChecker checker;
    for (auto _ : state) {
        std::vector<std::vector<unsigned char>> stack;
        ScriptError err;
        if (!EvalScript(stack, script, 0, checker, SIGVERSION_BASE, &err)) state.SkipWithError(ScriptErrorString(err));
        benchmark::DoNotOptimize(stack.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (10 + 597) * 520);
}
BENCHMARK(BM_EvalScriptWorstCase);

void BM_EvalScriptWorstCase_VectorCopies(benchmark::State& state)
{
    const std::vector<unsigned char> element(520, 7);
    for (auto _ : state) {
        std::vector<std::vector<unsigned char>> stack;
        for (int i = 0; i < 10 + 597; i++) stack.push_back(element);
        for (int i = 0; i < 393; i++) stack.emplace_back(1, 1);
        benchmark::DoNotOptimize(stack.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (10 + 597) * 520);
}
BENCHMARK(BM_EvalScriptWorstCase_VectorCopies);

} // namespace
