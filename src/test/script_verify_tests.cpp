// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Whole-input verification: real spends of every output form, signed by
// python3-cryptography over the node's digests, under the flag combinations
// that decide them; the structural rules of pay-to-script-hash and witness
// programs; witness signature-operation counting.

#include <script/interpreter.h>

#include <crypto/sha256.h>
#include <script/script_error.h>
#include <script/sigcache.h>
#include <test/helpers/script_util.h>
#include <util/hash.h>
#include <util/strencodings.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Spends one fixed transaction input in many ways and checks which error, or success, VerifyScript
// reports under each set of flags. Signed cases are tables of Spend entries that RealSpends::Run
// takes through three stages: it computes a digest per SigSpec, has them all signed in one PySign
// batch, then lets the entry's build function place the signatures in the signature script or
// witness. The key pairs come from SECRETS and are made once, before the fixture's first test. The
// later tests need no keys: they feed ready-made scripts and witnesses to VerifyScript and
// CountWitnessSigOps.
const std::vector<std::string> SECRETS = {
    "8a2f1c9e4b7d3a6051e2f8c4d9b0a7e3f6c1d8b5a2e9f4c7d0b3a6e1f8c5d2b9",
    "17c3e9a5f1b7d3096e2a8c4f0b6d2e8a4c0f6b2d8e4a0c6f2b8d4e0a6c2f8b4d",
    "5e1a7c3f9b5d1e7a3c9f5b1d7e3a9c5f1b7d3e9a5c1f7b3d9e5a1c7f3b9d5e1a",
};

// Every flag that a relay check would use, spelled out.
const unsigned int STRICT = SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_STRICTENC | SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S |
                            SCRIPT_VERIFY_NULLDUMMY | SCRIPT_VERIFY_MINIMALDATA |
                            SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS | SCRIPT_VERIFY_CLEANSTACK |
                            SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY | SCRIPT_VERIFY_CHECKSEQUENCEVERIFY |
                            SCRIPT_VERIFY_WITNESS | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM |
                            SCRIPT_VERIFY_MINIMALIF | SCRIPT_VERIFY_NULLFAIL | SCRIPT_VERIFY_WITNESS_PUBKEYTYPE;
const unsigned int P2SH = SCRIPT_VERIFY_P2SH;
// The witness flag must come together with the P2SH flag; InconsistentFlagsStopTheProgram shows
// VerifyScript ending the process when it is set alone.
const unsigned int WIT = SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_WITNESS;

// A valtype given to operator<< is appended as one data push. Redeem scripts, witness programs and
// witness scripts go through here when their bytes are to be hashed or pushed as data instead of
// being run in place.
valtype ToVec(const CScript& s) { return valtype(s.begin(), s.end()); }

// Returns the 20 hash bytes as a valtype so that operator<< can push them into a script.
valtype Hash160Of(const valtype& v)
{
    const uint160 h = Hash160(v.begin(), v.end());
    return valtype(h.begin(), h.end());
}

// Single SHA-256, not HASH160: a version 0 program of 32 bytes is read as a script hash, one of 20
// bytes as a key hash.
valtype Sha256Of(const valtype& v)
{
    valtype out(32);
    CSHA256().Write(v.data(), v.size()).Finalize(out.data());
    return out;
}

// The hash covers the raw redeem script, so the last push of the signature script must reproduce
// it byte for byte. The result is 23 bytes: OP_HASH160, a length byte, 20 hash bytes and OP_EQUAL.
CScript P2SHOf(const CScript& redeem) { return CScript() << OP_HASH160 << Hash160Of(ToVec(redeem)) << OP_EQUAL; }

// One signature a spend needs.
struct SigSpec {
    int key;             // index into SECRETS
    // This is what the digest commits to, which need not be the script being spent. Key-hash
    // witness programs sign the DUP HASH160 form, and some rows name a different script so that a
    // well-formed signature fails to match.
    CScript code;        // script code it signs
    // Used twice by Run: it goes into the digest and is appended to the signature as a single
    // byte, so the value must fit in eight bits. SIGHASH_NONE | SIGHASH_ANYONECANPAY, for example,
    // gives 0x82.
    int hashType = SIGHASH_ALL;
    // Selects the digest algorithm. The witness version 0 digest covers the amount being spent,
    // the base one does not.
    SigVersion sv = SIGVERSION_BASE;
    // Asks for the larger of the two S values that satisfy the same signature equation. The
    // mathematics accepts both, so it is the LOW_S flag that decides such a row.
    bool high_s = false;
};

// One spend: how to sign it and how to put the signatures together.
struct Spend {
    std::string name;
    CScript scriptPubKey;
    std::vector<SigSpec> sigs;
    // Receives this spend's signatures in the order of sigs, hash type byte included, and an empty
    // script and witness to fill. It may reorder or repeat them: BareMultisig passes the order {0,
    // 0} to use one signature twice. Closures stored here must capture by value, since the helpers
    // that make them return before Run calls them.
    std::function<void(const std::vector<valtype>& sigs, CScript& scriptSig, CScriptWitness& witness)> build;
    unsigned int flags;
    // Expected result. SCRIPT_ERR_OK also means that VerifyScript must return true, any other code
    // that it must return false.
    ScriptError err;
    // Zero means "use AMOUNT", so a row cannot ask for a check against an amount of zero.
    CAmount checkAmount = 0; // amount given to the checker, when not the signed one
};

// Googletest builds a new fixture object for each test, so the keys are static and filled once for
// the whole suite. Tests describe spends as data and hand them to Run.
class RealSpends : public ::testing::Test
{
protected:
    static std::vector<PyKey> keys;
    // Value of the output being spent. Spending pays out 10000 less, 4199990000. VerifyScript
    // learns the amount from the checker, not from the transaction.
    static constexpr CAmount AMOUNT = 4200000000;

    static void SetUpTestSuite() { keys = MakePyKeys(SECRETS); }

    // Gives the same transaction on each call. The previous output need not exist anywhere,
    // because its script and amount are handed to the verifier directly.
    CMutableTransaction Spending() const
    {
        CMutableTransaction tx;
        tx.nVersion = 1;
        tx.vin.resize(1);
        tx.vin[0].prevout = COutPoint(uint256S("7d1c8b3a"), 1);
        // SIGHASH_SINGLE signs the output with the same index as the input, so the row using it
        // relies on this output at index 0.
        tx.vout.emplace_back(AMOUNT - 10000, Asm("1"));
        return tx;
    }

    // Index i is the position in SECRETS, the same number that SigSpec::key holds, so a script
    // built with C(1) is satisfied by a signature from key 1.
    const valtype& C(int i) const { return keys[i].compressed; }
    const valtype& U(int i) const { return keys[i].uncompressed; }

    // Signs and verifies a whole table. A failed ASSERT leaves this function and skips the
    // remaining rows, while a failed EXPECT names its row and goes on to the next.
    void Run(const std::vector<Spend>& spends)
    {
        // SECRETS[sig.key] and keys[i] are used side by side, so a short key list has to stop the
        // run here.
        ASSERT_EQ(keys.size(), SECRETS.size());
        // The signature scripts are never written back into this transaction. Signature digests do
        // not cover them, so one transaction serves all rows. It must outlive the checkers below,
        // which are given its address.
        const CTransaction tx(Spending());
        const PrecomputedTransactionData txdata(tx);
        std::vector<SignRequest> requests;
        // Requests are laid out flat in table order, and the second loop consumes the replies in
        // that same order. In BareMultisig the first two rows sign twice each, so they take der[0]
        // and der[1], then der[2] and der[3].
        for (const auto& s : spends) {
            for (const auto& sig : s.sigs) {
                // Signs for AMOUNT even when the row sets checkAmount; the difference between
                // signed and checked amount is what such a row tests.
                requests.push_back({SECRETS[sig.key], SignatureHash(sig.code, tx, 0, sig.hashType, AMOUNT, sig.sv, &txdata), sig.high_s});
            }
        }
        const std::vector<valtype> der = PySign(requests);
        // Without this match in size, der[next++] below could read past the end or hand a row
        // another row's signature.
        ASSERT_EQ(der.size(), requests.size());
        size_t next = 0;
        for (const auto& s : spends) {
            std::vector<valtype> sigs;
            for (const auto& sigSpec : s.sigs) {
                valtype sig = der[next++];
                // The hash type is not part of the DER encoding; script signatures carry it as one
                // extra last byte, 0x01 for SIGHASH_ALL.
                sig.push_back(uint8_t(sigSpec.hashType));
                sigs.push_back(sig);
            }
            CScript scriptSig;
            CScriptWitness witness;
            s.build(sigs, scriptSig, witness);
            const CAmount amount = s.checkAmount ? s.checkAmount : AMOUNT;
            // No row expects this code, so a verifier that returned without setting the error
            // would fail the comparison below.
            ScriptError err = SCRIPT_ERR_UNKNOWN_ERROR;
            const TransactionSignatureChecker checker(&tx, 0, amount, txdata);
            const bool ok = VerifyScript(scriptSig, s.scriptPubKey, &witness, s.flags, checker, &err);
            // Comparing text first makes a failure readable. The std::string on one side forces a
            // comparison of contents, where two char pointers would be compared by address.
            EXPECT_EQ(ScriptErrorString(err), std::string(ScriptErrorString(s.err))) << s.name;
            EXPECT_EQ(err, s.err) << s.name; // the clean-stack code shares "unknown error"
            EXPECT_EQ(ok, s.err == SCRIPT_ERR_OK) << s.name;
            // The caching checker decides the same.
            const CachingTransactionSignatureChecker caching(&tx, 0, amount, true, txdata);
            // Also passes a null error pointer: leaving out the error report must not change the
            // verdict.
            EXPECT_EQ(VerifyScript(scriptSig, s.scriptPubKey, &witness, s.flags, caching, nullptr), ok) << s.name;
        }
    }
};

std::vector<PyKey> RealSpends::keys;

} // namespace

// Covers outputs that pay to a key or to a key hash. Many rows come in pairs that differ in their
// flags, to show which rule decides. A wrong key makes CHECKSIG push false, giving EVAL_FALSE;
// under STRICT the same non-empty failing signature is an error of its own, SIG_NULLFAIL.
TEST_F(RealSpends, LegacyForms)
{
    // Each of these scripts serves both as the output script and as the script code its signatures
    // commit to.
    const CScript p2pk = CScript() << C(0) << OP_CHECKSIG;
    const CScript p2pkU = CScript() << U(0) << OP_CHECKSIG;
    const CScript p2pkh = CScript() << OP_DUP << OP_HASH160 << Hash160Of(C(1)) << OP_EQUALVERIFY << OP_CHECKSIG;
    const CScript p2pkhU = CScript() << OP_DUP << OP_HASH160 << Hash160Of(U(1)) << OP_EQUALVERIFY << OP_CHECKSIG;
    const valtype c1 = C(1), u1 = U(1);
    auto sigOnly = [](const std::vector<valtype>& s, CScript& ss, CScriptWitness&) { ss << s[0]; };
    // The returned closure keeps its own copy of key, since the parameter is gone by the time Run
    // calls it.
    auto sigAnd = [](valtype key) {
        return [key](const std::vector<valtype>& s, CScript& ss, CScriptWitness&) { ss << s[0] << key; };
    };
    // Puts pre in front of the usual signature and key. With "1" the stack ends as 1 below the
    // CHECKSIG result: the top is true, so WIT accepts it, but two elements remain and the
    // clean-stack rule rejects it.
    auto prefixed = [](CScript pre, valtype key) {
        return [pre, key](const std::vector<valtype>& s, CScript& ss, CScriptWitness&) { ss = pre; ss << s[0] << key; };
    };
    std::vector<Spend> spends = {
        {"pay-to-key", p2pk, {{0, p2pk}}, sigOnly, STRICT, SCRIPT_ERR_OK},
        {"pay-to-key uncompressed", p2pkU, {{0, p2pkU}}, sigOnly, STRICT, SCRIPT_ERR_OK},
        {"pay-to-key wrong key", p2pk, {{1, p2pk}}, sigOnly, P2SH, SCRIPT_ERR_EVAL_FALSE},
        {"pay-to-key wrong key null-fail", p2pk, {{1, p2pk}}, sigOnly, STRICT, SCRIPT_ERR_SIG_NULLFAIL},
        {"pay-to-key high S", p2pk, {{0, p2pk, SIGHASH_ALL, SIGVERSION_BASE, true}}, sigOnly, P2SH, SCRIPT_ERR_OK},
        {"pay-to-key high S strict", p2pk, {{0, p2pk, SIGHASH_ALL, SIGVERSION_BASE, true}}, sigOnly, STRICT, SCRIPT_ERR_SIG_HIGH_S},
        {"pay-to-key hash type 0", p2pk, {{0, p2pk, 0}}, sigOnly, P2SH, SCRIPT_ERR_OK},
        {"pay-to-key hash type 0 strict", p2pk, {{0, p2pk, 0}}, sigOnly, STRICT, SCRIPT_ERR_SIG_HASHTYPE},
        {"pay-to-key none|anyone", p2pk, {{0, p2pk, SIGHASH_NONE | SIGHASH_ANYONECANPAY}}, sigOnly, STRICT, SCRIPT_ERR_OK},
        {"pay-to-key signed other script", p2pk, {{0, p2pkh}}, sigOnly, P2SH, SCRIPT_ERR_EVAL_FALSE},
        {"pay-to-key-hash", p2pkh, {{1, p2pkh}}, sigAnd(c1), STRICT, SCRIPT_ERR_OK},
        {"pay-to-key-hash uncompressed", p2pkhU, {{1, p2pkhU}}, sigAnd(u1), STRICT, SCRIPT_ERR_OK},
        {"pay-to-key-hash other key", p2pkh, {{1, p2pkh}}, sigAnd(u1), STRICT, SCRIPT_ERR_EQUALVERIFY},
        {"pay-to-key-hash extra element", p2pkh, {{1, p2pkh}}, prefixed(Asm("1"), c1), WIT, SCRIPT_ERR_OK},
        {"pay-to-key-hash extra element clean-stack", p2pkh, {{1, p2pkh}}, prefixed(Asm("1"), c1), STRICT, SCRIPT_ERR_CLEANSTACK},
        {"pay-to-key-hash non-push signature script", p2pkh, {{1, p2pkh}}, prefixed(Asm("NOP"), c1), P2SH, SCRIPT_ERR_OK},
        {"pay-to-key-hash non-push sig-push-only", p2pkh, {{1, p2pkh}}, prefixed(Asm("NOP"), c1), P2SH | SCRIPT_VERIFY_SIGPUSHONLY, SCRIPT_ERR_SIG_PUSHONLY},
        {"pay-to-key-hash non-minimal push", p2pkh, {{1, p2pkh}},
         [c1](const std::vector<valtype>& s, CScript& ss, CScriptWitness&) {
             ss << s[0];
             // Built by hand because operator<< would pick the short form. The 33-byte key needs
             // just the length byte 0x21, but here OP_PUSHDATA1 comes before it. The stack ends up
             // the same, so the encoding alone breaks the minimal-push rule.
             ss.push_back(OP_PUSHDATA1);
             ss.push_back(uint8_t(c1.size()));
             ss.insert(ss.end(), c1.begin(), c1.end());
         },
         STRICT, SCRIPT_ERR_MINIMALDATA},
        {"pay-to-key-hash witness given", p2pkh, {{1, p2pkh}},
         [c1](const std::vector<valtype>& s, CScript& ss, CScriptWitness& w) {
             ss << s[0] << c1;
             // The signature script is complete and valid, so the leftover witness on a
             // non-witness output is the one thing to object to.
             w.stack.push_back(valtype{1});
         },
         WIT, SCRIPT_ERR_WITNESS_UNEXPECTED},
        {"pay-to-key-hash witness given, witness rules off", p2pkh, {{1, p2pkh}},
         [c1](const std::vector<valtype>& s, CScript& ss, CScriptWitness& w) {
             ss << s[0] << c1;
             w.stack.push_back(valtype{1});
         },
         P2SH, SCRIPT_ERR_OK},
    };
    Run(spends);
}

// CHECKMULTISIG goes through signatures and keys once, in the same order, and does not return to a
// key it has passed. Skipping key 2 is therefore fine, but swapped signatures or one signature
// given twice run out of keys.
TEST_F(RealSpends, BareMultisig)
{
    const CScript ms = CScript() << OP_2 << C(0) << C(1) << C(2) << OP_3 << OP_CHECKMULTISIG;
    // The numbers in order index the row's signatures, not the keys: {0, 1} with s02 pushes the
    // signatures of keys 0 and 2. The dummy is the additional element CHECKMULTISIG takes from
    // below the signatures. With one signature short, the dummy is counted as a signature and
    // nothing is left for that element.
    auto with = [](std::vector<int> order, CScript dummy) {
        return [order, dummy](const std::vector<valtype>& s, CScript& ss, CScriptWitness&) {
            ss = dummy;
            for (int i : order) ss << s[i];
        };
    };
    // Digits in these names count keys from 0, while the row names count from 1.
    const std::vector<SigSpec> s01 = {{0, ms}, {1, ms}}, s02 = {{0, ms}, {2, ms}}, s12 = {{1, ms}, {2, ms}};
    std::vector<Spend> spends = {
        {"keys 1,2", ms, s01, with({0, 1}, Asm("0")), STRICT, SCRIPT_ERR_OK},
        {"keys 1,3 (key 2 skipped)", ms, s02, with({0, 1}, Asm("0")), STRICT, SCRIPT_ERR_OK},
        {"keys 2,3", ms, s12, with({0, 1}, Asm("0")), STRICT, SCRIPT_ERR_OK},
        {"keys out of order", ms, s01, with({1, 0}, Asm("0")), P2SH, SCRIPT_ERR_EVAL_FALSE},
        {"keys out of order null-fail", ms, s01, with({1, 0}, Asm("0")), STRICT, SCRIPT_ERR_SIG_NULLFAIL},
        {"same signature twice", ms, s01, with({0, 0}, Asm("0")), P2SH, SCRIPT_ERR_EVAL_FALSE},
        {"non-empty extra element", ms, s01, with({0, 1}, Asm("1")), P2SH, SCRIPT_ERR_OK},
        {"non-empty extra element null-dummy", ms, s01, with({0, 1}, Asm("1")), P2SH | SCRIPT_VERIFY_NULLDUMMY, SCRIPT_ERR_SIG_NULLDUMMY},
        {"extra element missing", ms, s01, with({0, 1}, CScript()), P2SH, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {"one signature short", ms, {{0, ms}}, with({0}, Asm("0")), P2SH, SCRIPT_ERR_INVALID_STACK_OPERATION},
    };
    Run(spends);
}

// With flags 0 the output script just compares a hash, so whatever lies below the redeem script
// goes unchecked and even wrong signatures pass. With the P2SH flag the redeem script is also run
// on the remaining elements, and the signature script may contain pushes only.
TEST_F(RealSpends, PayToScriptHash)
{
    const CScript redeem = CScript() << OP_2 << C(0) << C(1) << C(2) << OP_3 << OP_CHECKMULTISIG;
    const CScript spk = P2SHOf(redeem);
    // 105 bytes: OP_2, three keys of 1 + 33 bytes, OP_3 and OP_CHECKMULTISIG. That is within the
    // 520-byte limit for one push.
    const valtype r = ToVec(redeem);
    // The redeem script must be the last push, because the output script hashes the top element.
    // pre supplies the CHECKMULTISIG dummy and, in "0 NOP", an opcode that is not a push.
    auto build = [r](CScript pre) {
        return [r, pre](const std::vector<valtype>& s, CScript& ss, CScriptWitness&) {
            ss = pre;
            for (const auto& sig : s) ss << sig;
            ss << r;
        };
    };
    const std::vector<SigSpec> sigs = {{0, redeem}, {2, redeem}};
    std::vector<Spend> spends = {
        {"2-of-3 redeem script", spk, sigs, build(Asm("0")), STRICT, SCRIPT_ERR_OK},
        {"2-of-3 without the rule", spk, sigs, build(Asm("0")), 0, SCRIPT_ERR_OK},
        {"signed the outer script", spk, {{0, spk}, {2, spk}}, build(Asm("0")), P2SH, SCRIPT_ERR_EVAL_FALSE},
        {"signed the outer script, rule off", spk, {{0, spk}, {2, spk}}, build(Asm("0")), 0, SCRIPT_ERR_OK},
        {"non-push signature script", spk, sigs, build(Asm("0 NOP")), P2SH, SCRIPT_ERR_SIG_PUSHONLY},
        {"non-push signature script, rule off", spk, sigs, build(Asm("0 NOP")), 0, SCRIPT_ERR_OK},
        {"redeem script fails", spk, {{0, redeem}, {0, redeem}}, build(Asm("0")), P2SH, SCRIPT_ERR_EVAL_FALSE},
        {"redeem script fails, rule off", spk, {{0, redeem}, {0, redeem}}, build(Asm("0")), 0, SCRIPT_ERR_OK},
        {"wrong redeem script", P2SHOf(Asm("1")), sigs, build(Asm("0")), P2SH, SCRIPT_ERR_EVAL_FALSE},
    };
    Run(spends);
}

// Native programs need an empty signature script; nested ones need exactly one push of the program
// there. The arguments then come from the witness, and signatures use the digest that covers the
// amount, so a row signed for 4200000000 and checked against 4200000001 ends in a false result.
TEST_F(RealSpends, WitnessPrograms)
{
    const valtype c0 = C(0), u0 = U(0);
    const CScript wpkh = CScript() << OP_0 << Hash160Of(c0);
    const CScript wpkhU = CScript() << OP_0 << Hash160Of(u0);
    // A key-hash program is signed as if it were this pay-to-key-hash script; a signature over the
    // bytes of wpkh itself would not verify.
    const CScript code = CScript() << OP_DUP << OP_HASH160 << Hash160Of(c0) << OP_EQUALVERIFY << OP_CHECKSIG;
    const CScript codeU = CScript() << OP_DUP << OP_HASH160 << Hash160Of(u0) << OP_EQUALVERIFY << OP_CHECKSIG;
    const SigVersion W = SIGVERSION_WITNESS_V0;
    // The witness becomes the signatures followed by tail, so one signature with {c0} gives the
    // two elements a key-hash program requires. Rows with {} or {c0, c0} give one or three and are
    // a mismatch.
    auto wit = [](std::vector<valtype> tail, CScript ss = CScript()) {
        return [tail, ss](const std::vector<valtype>& s, CScript& scriptSig, CScriptWitness& w) {
            scriptSig = ss;
            w.stack = s;
            w.stack.insert(w.stack.end(), tail.begin(), tail.end());
        };
    };
    // Witness script hash over a 1-of-2 multisignature script.
    const CScript ws = CScript() << OP_1 << C(1) << C(2) << OP_2 << OP_CHECKMULTISIG;
    const CScript wsh = CScript() << OP_0 << Sha256Of(ToVec(ws));
    auto wsWit = [ws](CScript ss = CScript()) {
        return [ws, ss](const std::vector<valtype>& s, CScript& scriptSig, CScriptWitness& w) {
            scriptSig = ss;
            // An empty element stands for the CHECKMULTISIG dummy. Witness elements are plain
            // data, so no OP_0 opcode is involved, and STRICT requires the dummy to be empty.
            w.stack = {valtype()};
            w.stack.insert(w.stack.end(), s.begin(), s.end());
            // The witness script has to come last: the verifier takes the final element, compares
            // its SHA-256 with the program and runs it on the elements before it.
            w.stack.push_back(ToVec(ws));
        };
    };
    // Nested in pay-to-script-hash.
    const CScript nestedKey = P2SHOf(wpkh);
    const CScript nestedScript = P2SHOf(wsh);
    const CScript pushWpkh = CScript() << ToVec(wpkh);
    // The same 22-byte program behind OP_PUSHDATA1, 24 bytes where pushWpkh has 23. The P2SH hash
    // still matches, so the rejection comes from the rule that the signature script must be
    // precisely the canonical push.
    CScript pushWpkhLong;
    pushWpkhLong.push_back(OP_PUSHDATA1);
    pushWpkhLong.push_back(uint8_t(wpkh.size()));
    pushWpkhLong.insert(pushWpkhLong.end(), wpkh.begin(), wpkh.end());

    std::vector<Spend> spends = {
        {"key hash", wpkh, {{0, code, SIGHASH_ALL, W}}, wit({c0}), STRICT, SCRIPT_ERR_OK},
        {"key hash single|anyone", wpkh, {{0, code, SIGHASH_SINGLE | SIGHASH_ANYONECANPAY, W}}, wit({c0}), STRICT, SCRIPT_ERR_OK},
        {"key hash other amount", wpkh, {{0, code, SIGHASH_ALL, W}}, wit({c0}), WIT, SCRIPT_ERR_EVAL_FALSE, AMOUNT + 1},
        {"key hash legacy digest", wpkh, {{0, code, SIGHASH_ALL, SIGVERSION_BASE}}, wit({c0}), WIT, SCRIPT_ERR_EVAL_FALSE},
        {"key hash signature script", wpkh, {{0, code, SIGHASH_ALL, W}}, wit({c0}, Asm("1")), WIT, SCRIPT_ERR_WITNESS_MALLEATED},
        {"key hash three elements", wpkh, {{0, code, SIGHASH_ALL, W}}, wit({c0, c0}), WIT, SCRIPT_ERR_WITNESS_PROGRAM_MISMATCH},
        {"key hash one element", wpkh, {{0, code, SIGHASH_ALL, W}}, wit({}), WIT, SCRIPT_ERR_WITNESS_PROGRAM_MISMATCH},
        {"key hash uncompressed", wpkhU, {{0, codeU, SIGHASH_ALL, W}}, wit({u0}), WIT, SCRIPT_ERR_OK},
        {"key hash uncompressed strict", wpkhU, {{0, codeU, SIGHASH_ALL, W}}, wit({u0}), STRICT, SCRIPT_ERR_WITNESS_PUBKEYTYPE},
        // Without the witness rule the witness is not consulted: the program
        // pushes a true value and nothing else is checked.
        {"key hash, witness rule off", wpkh, {{1, code, SIGHASH_ALL, W}}, wit({c0}), P2SH, SCRIPT_ERR_OK},
        {"script hash", wsh, {{2, ws, SIGHASH_ALL, W}}, wsWit(), STRICT, SCRIPT_ERR_OK},
        {"script hash wrong key", wsh, {{0, ws, SIGHASH_ALL, W}}, wsWit(), WIT, SCRIPT_ERR_EVAL_FALSE},
        {"script hash wrong key null-fail", wsh, {{0, ws, SIGHASH_ALL, W}}, wsWit(), STRICT, SCRIPT_ERR_SIG_NULLFAIL},
        {"script hash signature script", wsh, {{2, ws, SIGHASH_ALL, W}}, wsWit(Asm("0")), WIT, SCRIPT_ERR_WITNESS_MALLEATED},
        {"nested key hash", nestedKey, {{0, code, SIGHASH_ALL, W}}, wit({c0}, pushWpkh), STRICT, SCRIPT_ERR_OK},
        {"nested key hash long push", nestedKey, {{0, code, SIGHASH_ALL, W}}, wit({c0}, pushWpkhLong), WIT, SCRIPT_ERR_WITNESS_MALLEATED_P2SH},
        {"nested key hash extra push", nestedKey, {{0, code, SIGHASH_ALL, W}}, wit({c0}, Asm("1") + pushWpkh), WIT, SCRIPT_ERR_WITNESS_MALLEATED_P2SH},
        {"nested script hash", nestedScript, {{1, ws, SIGHASH_ALL, W}}, wsWit(CScript() << ToVec(wsh)), STRICT, SCRIPT_ERR_OK},
    };
    Run(spends);
}

namespace {

// Like Spend, but with finished scripts and witness, since no signatures are made for these rows.
// The witness lists its elements bottom first, with the witness script last.
struct VerifyRow {
    const char* name;
    CScript scriptSig;
    CScript scriptPubKey;
    std::vector<valtype> witness;
    unsigned int flags;
    ScriptError err;
};

// Filler of a chosen length, such as the 520-byte and 521-byte elements on either side of the push
// limit.
valtype Bytes(size_t n, uint8_t b = 0x51) { return valtype(n, b); }

} // namespace

// Each row is decided without checking a signature. The same scripts return under different flags
// to show when a rule applies, and the expected error also fixes which check comes first.
TEST(VerifyScript, StructuralRules)
{
    const CScript empty;
    // Removes the single element that its rows push before it, so running it leaves an empty
    // stack, which counts as false.
    const CScript dropRedeem = Asm("DROP");
    const CScript ws2 = Asm("1 1"); // leaves two true elements
    const CScript wsTrue = Asm("1");
    const CScript wshTrue = CScript() << OP_0 << Sha256Of(ToVec(wsTrue));
    // A witness script must leave exactly one element even without the clean-stack flag: its row
    // uses plain WIT and still expects EVAL_FALSE.
    const CScript wsh2 = CScript() << OP_0 << Sha256Of(ToVec(ws2));
    // DROP discards the witness element and 1 leaves true, so nothing but the element's size
    // separates the 520-byte row from the 521-byte one.
    const CScript wshDrop = CScript() << OP_0 << Sha256Of(ToVec(Asm("DROP 1")));
    // WIT alone accepts this version with any witness, even a 600-byte element; the discourage
    // flag turns the same output into an error.
    const CScript v1 = CScript() << OP_1 << Bytes(32, 0x11);
    // Version 0 gives a meaning to programs of 20 and 32 bytes; other lengths fail before the
    // witness is used.
    const CScript v0len25 = CScript() << OP_0 << Bytes(25, 0x11);
    // The rows' filler keys do not hash to this value, so they end at EQUALVERIFY. The 521-byte
    // rows report PUSH_SIZE instead, showing that element sizes are checked before the script
    // runs.
    const CScript wpkh = CScript() << OP_0 << Bytes(20, 0x22);
    // A witness script longer than 520 bytes: the push limit is for the
    // elements it works on, not for the script itself.
    const CScript wsLong = CScript() << Bytes(500) << OP_DROP << Bytes(100) << OP_DROP << OP_1;
    // The script takes 608 bytes: 3 + 500 for the first push, 1 for DROP, 2 + 100 for the second,
    // then DROP and OP_1. Both pushes inside it stay below 520.
    const CScript wshLong = CScript() << OP_0 << Sha256Of(ToVec(wsLong));
    const std::vector<VerifyRow> rows = {
        {"true signature script", Asm("1"), empty, {}, 0, SCRIPT_ERR_OK},
        {"nothing at all", empty, empty, {}, 0, SCRIPT_ERR_EVAL_FALSE},
        {"false top", Asm("1 0"), empty, {}, 0, SCRIPT_ERR_EVAL_FALSE},
        {"signature script fails first", Asm("RETURN"), Asm("1"), {}, 0, SCRIPT_ERR_OP_RETURN},
        {"output script fails", empty, Asm("VERIFY"), {}, 0, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {"redeem script leaves nothing", CScript() << valtype{1} << ToVec(dropRedeem), P2SHOf(dropRedeem), {}, P2SH, SCRIPT_ERR_EVAL_FALSE},
        {"redeem script rule off", CScript() << valtype{1} << ToVec(dropRedeem), P2SHOf(dropRedeem), {}, 0, SCRIPT_ERR_OK},
        {"non-push signature script under sig-push-only", Asm("1 NOP"), empty, {}, SCRIPT_VERIFY_SIGPUSHONLY, SCRIPT_ERR_SIG_PUSHONLY},
        {"clean stack", Asm("1 1"), empty, {}, WIT | SCRIPT_VERIFY_CLEANSTACK, SCRIPT_ERR_CLEANSTACK},
        {"clean stack ok", Asm("1"), empty, {}, WIT | SCRIPT_VERIFY_CLEANSTACK, SCRIPT_ERR_OK},
        {"version 1 program, garbage witness", empty, v1, {Bytes(600), Bytes(3)}, WIT, SCRIPT_ERR_OK},
        {"version 1 program discouraged", empty, v1, {Bytes(3)}, WIT | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM,
         SCRIPT_ERR_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM},
        {"version 0, 25-byte program", empty, v0len25, {Bytes(3)}, WIT, SCRIPT_ERR_WITNESS_PROGRAM_WRONG_LENGTH},
        {"script hash, empty witness", empty, wshTrue, {}, WIT, SCRIPT_ERR_WITNESS_PROGRAM_WITNESS_EMPTY},
        {"script hash, wrong script", empty, wshTrue, {ToVec(ws2)}, WIT, SCRIPT_ERR_WITNESS_PROGRAM_MISMATCH},
        {"script hash, true", empty, wshTrue, {ToVec(wsTrue)}, WIT, SCRIPT_ERR_OK},
        {"script hash, two true elements", empty, wsh2, {ToVec(ws2)}, WIT, SCRIPT_ERR_EVAL_FALSE},
        {"script hash, 520-byte element", empty, wshDrop, {Bytes(520), ToVec(Asm("DROP 1"))}, WIT, SCRIPT_ERR_OK},
        {"script hash, 521-byte element", empty, wshDrop, {Bytes(521), ToVec(Asm("DROP 1"))}, WIT, SCRIPT_ERR_PUSH_SIZE},
        {"key hash, bad signature", empty, wpkh, {Bytes(9), Bytes(33, 2)}, WIT, SCRIPT_ERR_EQUALVERIFY},
        {"script hash, witness script over 520 bytes", empty, wshLong, {ToVec(wsLong)}, STRICT, SCRIPT_ERR_OK},
        {"key hash, 521-byte signature element", empty, wpkh, {Bytes(521), Bytes(33, 2)}, WIT, SCRIPT_ERR_PUSH_SIZE},
        {"key hash, 521-byte key element", empty, wpkh, {Bytes(9), Bytes(521, 2)}, WIT, SCRIPT_ERR_PUSH_SIZE},
        {"key hash, 520-byte element", empty, wpkh, {Bytes(520), Bytes(33, 2)}, WIT, SCRIPT_ERR_EQUALVERIFY},
        {"witness program, witness rule off", empty, wshTrue, {}, P2SH, SCRIPT_ERR_OK},
        {"witness without program", Asm("1"), empty, {Bytes(1)}, WIT, SCRIPT_ERR_WITNESS_UNEXPECTED},
        {"witness without program, rule off", Asm("1"), empty, {Bytes(1)}, P2SH, SCRIPT_ERR_OK},
        {"nested program, pushed twice", CScript() << ToVec(wshTrue) << ToVec(wshTrue), P2SHOf(wshTrue), {ToVec(wsTrue)}, WIT,
         SCRIPT_ERR_WITNESS_MALLEATED_P2SH},
        {"nested program", CScript() << ToVec(wshTrue), P2SHOf(wshTrue), {ToVec(wsTrue)}, WIT | SCRIPT_VERIFY_CLEANSTACK, SCRIPT_ERR_OK},
    };
    // The plain base checker has no transaction behind it. That is enough because the key-hash
    // rows fail before they reach CHECKSIG.
    const BaseSignatureChecker checker;
    for (const auto& r : rows) {
        CScriptWitness witness;
        witness.stack = r.witness;
        // Starts as success, so a row that expects an error passes only if the verifier wrote one;
        // for successful rows the return value below is the real evidence.
        ScriptError err = SCRIPT_ERR_OK;
        const bool ok = VerifyScript(r.scriptSig, r.scriptPubKey, &witness, r.flags, checker, &err);
        EXPECT_EQ(ScriptErrorString(err), std::string(ScriptErrorString(r.err))) << r.name;
        EXPECT_EQ(err, r.err) << r.name;
        EXPECT_EQ(ok, r.err == SCRIPT_ERR_OK) << r.name;
        if (r.witness.empty()) {
            // A null witness pointer is the empty witness.
            EXPECT_EQ(VerifyScript(r.scriptSig, r.scriptPubKey, nullptr, r.flags, checker, nullptr), ok) << r.name;
        }
    }
}

// Clean-stack needs the witness flag and witness needs the P2SH flag. Breaking this is a caller's
// mistake, answered by ending the process instead of by a ScriptError. The script "1" would
// succeed by itself, leaving the flags as the cause.
TEST(VerifyScript, InconsistentFlagsStopTheProgram)
{
    // The threadsafe style starts the test binary anew for each death check instead of continuing
    // in a bare fork, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const BaseSignatureChecker checker;
    // The pattern is a regular expression matched against the error output, hence the escaped
    // parentheses around the condition's text.
    EXPECT_DEATH(VerifyScript(Asm("1"), CScript(), nullptr, SCRIPT_VERIFY_CLEANSTACK | SCRIPT_VERIFY_P2SH, checker, nullptr),
                 "\\(flags & SCRIPT_VERIFY_WITNESS\\) != 0");
    EXPECT_DEATH(VerifyScript(Asm("1"), CScript(), nullptr, SCRIPT_VERIFY_WITNESS, checker, nullptr),
                 "\\(flags & SCRIPT_VERIFY_P2SH\\) != 0");
}

// Counting reads scripts without running them, so these need not be spendable.
TEST(VerifyScript, WitnessSigOpCounts)
{
    // Counts 1 for CHECKSIG, 2 for the CHECKMULTISIG that directly follows the number 2, and the
    // maximum of 20 for CHECKMULTISIGVERIFY, which has no number before it: 23 in all.
    const CScript ws = Asm("CHECKSIG 2 0 0 2 CHECKMULTISIG CHECKMULTISIGVERIFY");
    const CScript wsh = CScript() << OP_0 << Sha256Of(ToVec(ws));
    const CScript wpkh = CScript() << OP_0 << Bytes(20);
    const CScript v1 = CScript() << OP_1 << Bytes(20);
    // A key-hash program counts 1 whatever the witness holds; a script-hash program counts what
    // its last witness element contains, so an empty witness gives 0. Nested programs are found
    // through the last push, so "1" before it is tolerated here, though a non-push opcode gives 0.
    const struct {
        const char* name;
        CScript scriptSig;
        CScript scriptPubKey;
        std::vector<valtype> witness;
        unsigned int flags;
        size_t count;
    } rows[] = {
        {"key hash", CScript(), wpkh, {}, WIT, 1},
        {"key hash, rule off", CScript(), wpkh, {}, P2SH, 0},
        {"script hash", CScript(), wsh, {ToVec(ws)}, WIT, 1 + 2 + 20},
        {"script hash, empty witness", CScript(), wsh, {}, WIT, 0},
        {"version 1", CScript(), v1, {ToVec(ws)}, WIT, 0},
        {"nested key hash", CScript() << ToVec(wpkh), P2SHOf(wpkh), {}, WIT, 1},
        {"nested script hash", Asm("1") << ToVec(wsh), P2SHOf(wsh), {ToVec(ws)}, WIT, 23},
        {"nested, non-push signature script", Asm("NOP") << ToVec(wpkh), P2SHOf(wpkh), {}, WIT, 0},
        // The redeem script is what the last push left, here OP_1's number.
        {"nested, program below the top", CScript() << ToVec(wpkh) << OP_1, P2SHOf(wpkh), {}, WIT, 0},
        {"no program", Asm("1"), Asm("CHECKSIG"), {ToVec(ws)}, WIT, 0},
    };
    for (const auto& r : rows) {
        CScriptWitness witness;
        witness.stack = r.witness;
        EXPECT_EQ(CountWitnessSigOps(r.scriptSig, r.scriptPubKey, &witness, r.flags), r.count) << r.name;
    }
    // A null witness is accepted as well, and the key-hash count does not depend on it.
    EXPECT_EQ(CountWitnessSigOps(CScript(), wpkh, nullptr, WIT), 1u);
}
