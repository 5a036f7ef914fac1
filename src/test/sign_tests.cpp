// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/sign.h>

#include <crypto/sha256.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <script/interpreter.h>
#include <script/keystore.h>
#include <script/standard.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <test/helpers/python.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty value stands for an absent item: a multisig slot without a signature, or a key that is
// not known.
typedef std::vector<unsigned char> Bytes;


// The relay flag set, spelled out: what every produced input must pass.
const unsigned int STANDARD_FLAGS =
    SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_STRICTENC | SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S |
    SCRIPT_VERIFY_NULLDUMMY | SCRIPT_VERIFY_MINIMALDATA | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS |
    SCRIPT_VERIFY_CLEANSTACK | SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY | SCRIPT_VERIFY_CHECKSEQUENCEVERIFY |
    SCRIPT_VERIFY_WITNESS | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM | SCRIPT_VERIFY_MINIMALIF |
    SCRIPT_VERIFY_NULLFAIL | SCRIPT_VERIFY_WITNESS_PUBKEYTYPE;

// The flag is part of the key's identity: it decides the public key bytes, and with them the key
// hash and the output script.
struct TestKey {
    const char* secret;
    bool compressed;
};
// Keys 0 to 2 compressed, key 3 uncompressed.
const TestKey TEST_KEYS[] = {
    {"4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318", true},
    {"1b4d2a7c8e9f0a3b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b", true},
    {"e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35", true},
    {"9a5c0e1f2d3b4a6978856c4f3e2d1c0b0a99887766554433221100ffeeddccbb", false},
};

// The index must be one of TEST_KEYS. The check is an expectation and not an assertion, because a
// fatal assertion cannot be used in a function that returns a value.
CKey MakeKey(int i)
{
    Bytes v = ParseHex(TEST_KEYS[i].secret);
    CKey key;
    key.Set(v.begin(), v.end(), TEST_KEYS[i].compressed);
    EXPECT_TRUE(key.IsValid());
    return key;
}

// Two inputs, two outputs; the tests sign input 1 so that the index matters.
CMutableTransaction FixedTx()
{
    // Nothing in here is random. The pinned signature is made over this transaction, so a change
    // to any signed field changes the pinned bytes.
    CMutableTransaction tx;
    tx.nVersion = 1;
    tx.nLockTime = 0;
    tx.vin.resize(2);
    tx.vin[0].prevout = COutPoint(uint256S("a1b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccddeeff00"), 0);
    tx.vin[0].nSequence = 0xffffffff;
    // The output number 3 matters: IndexPreconditions pairs this input with a previous transaction
    // that has a single output.
    tx.vin[1].prevout = COutPoint(uint256S("00ffeeddccbbaa99887766554433221100f9e8d7c6b5a4938271605f4e3d2c1b"), 3);
    tx.vin[1].nSequence = 0xfffffffe;
    // Two outputs, so the signed input has a matching one under SIGHASH_SINGLE. The test for the
    // constant digest cuts one off.
    tx.vout.resize(2);
    tx.vout[0].nValue = 4999990000;
    tx.vout[0].scriptPubKey = GetScriptForDestination(CKeyID(uint160(Bytes(20, 0x42))));
    tx.vout[1].nValue = 12345;
    tx.vout[1].scriptPubKey = CScript() << OP_RETURN << Bytes{0xde, 0xad};
    return tx;
}

const unsigned int SIGNED_INPUT = 1;
// Larger than 32 bits can hold, so an amount cut short on its way into the witness digest would
// give a different signature.
const CAmount SPENT_AMOUNT = 5000000000;

std::string TxJson(const CMutableTransaction& tx)
{
    std::string vin, vout;
    for (const CTxIn& in : tx.vin) {
        // The hash is written in storage order, not as displayed. The comma goes in front of every
        // element but the first, which is recognized by the still empty string.
        vin += strprintf("%s{\"hash\":\"%s\",\"n\":%u,\"seq\":%u}", vin.empty() ? "" : ",",
                         HexStr(in.prevout.hash.begin(), in.prevout.hash.end()), in.prevout.n, in.nSequence);
    }
    for (const CTxOut& out : tx.vout) {
        vout += strprintf("%s{\"value\":%d,\"script\":\"%s\"}", vout.empty() ? "" : ",", out.nValue,
                          HexStr(out.scriptPubKey));
    }
    return strprintf("{\"version\":%d,\"locktime\":%u,\"vin\":[%s],\"vout\":[%s]}", tx.nVersion, tx.nLockTime, vin,
                     vout);
}

// One output form to spend: the form's name (inner form with wrappers in
// front, as the oracle reads it), its keys, m for multisig, which keys the
// signer holds, and the hash type.
struct Form {
    // Parts are joined by dashes with the outermost first: p2sh-p2wsh-multisig is a multisig
    // script in a witness script hash in a script hash.
    std::string form;
    // Indexes into TEST_KEYS, in the order in which the keys appear in the script.
    std::vector<int> keys;
    // Zero for forms without a threshold, where nothing reads it while the script is built.
    int m;
    // Positions within keys, not indexes into TEST_KEYS: keys {3} with have {0} means that the
    // signer holds test key 3.
    std::vector<int> have;
    int hashType;
};

// Writes one JSON object and a line end, since the oracle takes one request per line. Keys go out
// as secrets, because the oracle derives the public keys and signs on its own.
std::string FormJson(const Form& f, const CMutableTransaction& tx)
{
    std::string keys, have;
    for (int k : f.keys) {
        keys += strprintf("%s{\"secret\":\"%s\",\"compressed\":%s}", keys.empty() ? "" : ",", TEST_KEYS[k].secret,
                          TEST_KEYS[k].compressed ? "true" : "false");
    }
    for (int h : f.have) {
        have += strprintf("%s%d", have.empty() ? "" : ",", h);
    }
    return strprintf("{\"tx\":%s,\"nIn\":%u,\"amount\":%d,\"hashtype\":%d,\"form\":\"%s\",\"keys\":[%s],\"m\":%d,"
                     "\"have\":[%s]}\n",
                     TxJson(tx), SIGNED_INPUT, SPENT_AMOUNT, f.hashType, f.form, keys, f.m, have);
}

// What the oracle expects.
struct Expected {
    // Both in hex; an empty unlocking script is the empty string.
    std::string spk, scriptSig;
    bool solved = false;
    // Hex per item, bottom of the stack first. Empty items stay in the list, since their position
    // counts.
    std::vector<std::string> witness;
};

// Asks for all forms in one Python run and returns the answers in the order of the forms.
std::vector<Expected> AskOracle(const std::vector<Form>& forms, const CMutableTransaction& tx)
{
    std::string input;
    for (const Form& f : forms) input += FormJson(f, tx);
    std::vector<Expected> result;
    for (const std::string& line : SplitLines(RunPython("sign_oracle.py", input))) {
        std::istringstream ss(line);
        Expected e;
        std::string solved, item;
        // The stream skips any run of blanks, so an empty field would disappear and shift the
        // rest. The oracle writes a dash for it, which is turned back into an empty string here
        // and for the witness items.
        ss >> e.spk >> e.scriptSig >> solved;
        if (e.scriptSig == "-") e.scriptSig = "";
        e.solved = solved == "1";
        while (ss >> item) e.witness.push_back(item == "-" ? "" : item);
        result.push_back(e);
    }
    EXPECT_EQ(result.size(), forms.size());
    // Callers index the result by form without a check. After a wrong count, already reported
    // above, this keeps them in range with blank entries that fail their comparisons.
    result.resize(forms.size());
    return result;
}

std::vector<std::string> Split(const std::string& form)
{
    std::vector<std::string> parts;
    std::istringstream ss(form);
    std::string part;
    while (std::getline(ss, part, '-')) parts.push_back(part);
    return parts;
}

// A single SHA-256 of the script gives a 32-byte program; that length sets it apart from the
// 20-byte key-hash program of the same version. The script is not stored, so a caller who wants to
// sign must add it.
CScript WitnessScriptHashProgram(const CScript& witnessScript)
{
    uint256 hash;
    CSHA256().Write(witnessScript.data(), witnessScript.size()).Finalize(hash.begin());
    return CScript() << OP_0 << Bytes(hash.begin(), hash.end());
}

// Builds the output script of a form and fills store with what the signer
// holds: the private keys in f.have and every script the form nests.
CScript BuildForm(const Form& f, CBasicKeyStore& store)
{
    // The script is built from the inside out: the inner script, then the witness program around
    // it, then the script hash around that. Each hash covers the finished script of the step
    // before, so the steps cannot be swapped.
    std::vector<std::string> parts = Split(f.form);
    const std::string inner = parts.back();
    // With the inner form taken off, the search for wrappers sees nothing but wrappers.
    parts.pop_back();
    auto wrapped = [&](const char* w) { return std::find(parts.begin(), parts.end(), w) != parts.end(); };

    std::vector<CPubKey> pubs;
    for (int k : f.keys) pubs.push_back(MakeKey(k).GetPubKey());
    // The double lookup turns a position in the form into a test key. Public keys of keys not held
    // still go into the script above, but not into the store.
    for (int h : f.have) store.AddKey(MakeKey(f.keys[h]));

    CScript base;
    if (inner == "p2pk") {
        base = GetScriptForRawPubKey(pubs[0]);
    } else if (inner == "p2pkh" || inner == "p2wpkh") {
        // p2wpkh starts from the pay-to-key-hash script as well; GetScriptForWitness below turns
        // it into the program with the same key hash.
        base = GetScriptForDestination(pubs[0].GetID());
    } else {
        base = GetScriptForMultisig(f.m, pubs);
    }

    CScript program = base;
    if (inner == "p2wpkh") {
        program = GetScriptForWitness(base);
    } else if (wrapped("p2wsh")) {
        // The output shows just a hash, so the signer can find the witness script nowhere but in
        // the store.
        EXPECT_TRUE(store.AddCScript(base));
        program = WitnessScriptHashProgram(base);
    }
    if (wrapped("p2sh")) {
        // What goes in is the script directly under the hash. For nested witness forms that is the
        // short program, not the witness script, which was added separately above.
        EXPECT_TRUE(store.AddCScript(program));
        return GetScriptForDestination(CScriptID(program));
    }
    return program;
}

std::vector<std::string> WitnessHex(const CScriptWitness& w)
{
    std::vector<std::string> out;
    for (const Bytes& item : w.stack) out.push_back(HexStr(item));
    return out;
}

// Checks the pair of unlocking script and witness as a spender would present it, without writing
// it into the transaction. The error pointer may stay null.
bool VerifyStandard(const SignatureData& data, const CScript& spk, const CMutableTransaction& tx, unsigned int nIn,
                    CAmount amount, ScriptError* err = nullptr)
{
    MutableTransactionSignatureChecker checker(&tx, nIn, amount);
    return VerifyScript(data.scriptSig, spk, &data.scriptWitness, STANDARD_FLAGS, checker, err);
}

// Returns the data even when solved comes back false, because partial signatures are compared and
// merged by the tests. The output script and the flag are handed back through the references.
SignatureData Produce(const Form& f, const CMutableTransaction& tx, CScript& spk, bool& solved)
{
    CBasicKeyStore store;
    spk = BuildForm(f, store);
    SignatureData data;
    solved = ProduceSignature(MutableTransactionSignatureCreator(&store, &tx, SIGNED_INPUT, SPENT_AMOUNT, f.hashType),
                              spk, data);
    return data;
}

const int ALL = SIGHASH_ALL;
const int NONE = SIGHASH_NONE;
const int SINGLE = SIGHASH_SINGLE;
const int ACP = SIGHASH_ANYONECANPAY;

// Every standard form, nested ones included, complete and partial, against
// the independent builder: exact output script, unlocking script and
// witness bytes (deterministic signatures), and complete ones verify with
// the relay flags.
TEST(SignTest, EveryFormMatchesTheOracle)
{
    // For example, p2sh-multisig with keys {0, 1, 2}, m 2 and have {0, 2} is a two-of-three script
    // hash signed by the first and third key. Rows with test key 3 have an uncompressed key, which
    // decides the outcome in the witness forms.
    const std::vector<Form> forms = {
        {"p2pk", {0}, 0, {0}, ALL},
        {"p2pk", {3}, 0, {0}, ALL},
        {"p2pkh", {0}, 0, {0}, ALL},
        {"p2pkh", {3}, 0, {0}, NONE},
        {"p2pkh", {1}, 0, {0}, SINGLE},
        {"p2pkh", {2}, 0, {0}, ALL | ACP},
        {"p2pkh", {1}, 0, {0}, NONE | ACP},
        {"multisig", {0, 3}, 1, {0, 1}, ALL},
        {"multisig", {0, 1, 2}, 2, {0, 1, 2}, ALL}, // only the first two sign
        {"p2sh-p2pkh", {1}, 0, {0}, ALL},
        {"p2sh-p2pk", {3}, 0, {0}, SINGLE | ACP},
        {"p2sh-multisig", {0, 1, 2}, 2, {0, 2}, ALL},
        {"p2wpkh", {0}, 0, {0}, ALL},
        {"p2wpkh", {1}, 0, {0}, SINGLE | ACP},
        {"p2wpkh", {2}, 0, {0}, NONE},
        {"p2sh-p2wpkh", {2}, 0, {0}, ALL},
        {"p2wsh-multisig", {0, 1, 2}, 2, {1, 2}, ALL},
        {"p2wsh-p2pkh", {0}, 0, {0}, NONE | ACP},
        {"p2wsh-p2pk", {1}, 0, {0}, SINGLE},
        {"p2sh-p2wsh-multisig", {0, 1, 2}, 2, {0, 1, 2}, ALL},
        {"p2sh-p2wsh-p2pk", {1}, 0, {0}, ALL},
        // Partial: false, with what could be made kept.
        {"multisig", {0, 1, 2}, 2, {2}, ALL},
        {"p2sh-multisig", {0, 1, 2}, 2, {}, ALL},
        {"p2wsh-multisig", {0, 1, 2}, 2, {0}, ALL},
        {"p2sh-p2wsh-multisig", {0, 1, 2}, 3, {0, 1}, ALL},
        {"p2pkh", {0}, 0, {}, ALL},
        {"p2sh-p2wpkh", {1}, 0, {}, ALL},
        // Uncompressed keys cannot sign under witness rules; legacy is fine.
        {"p2wpkh", {3}, 0, {0}, ALL},
        {"p2wsh-multisig", {0, 3}, 2, {0, 1}, ALL},
        {"p2sh-p2pkh", {3}, 0, {0}, ALL},
    };
    const CMutableTransaction tx = FixedTx();
    const std::vector<Expected> expected = AskOracle(forms, tx);
    for (size_t i = 0; i < forms.size(); i++) {
        const Form& f = forms[i];
        SCOPED_TRACE(strprintf("%s keys %d have %d m %d hashtype %#x", f.form, f.keys.size(), f.have.size(), f.m,
                               f.hashType));
        CScript spk;
        bool solved = false;
        SignatureData data = Produce(f, tx, spk, solved);
        EXPECT_EQ(HexStr(spk), expected[i].spk);
        EXPECT_EQ(HexStr(data.scriptSig), expected[i].scriptSig);
        EXPECT_EQ(WitnessHex(data.scriptWitness), expected[i].witness);
        EXPECT_EQ(solved, expected[i].solved);
        ScriptError err;
        // Verification has to agree with the signer's own verdict both ways: what it calls
        // complete must pass, and what it calls partial must fail.
        EXPECT_EQ(VerifyStandard(data, spk, tx, SIGNED_INPUT, SPENT_AMOUNT, &err), solved) << ScriptErrorString(err);
        // The witness commits to the amount: another amount fails.
        if (solved && !data.scriptWitness.IsNull()) {
            // Legacy signatures say nothing about the amount, so this holds for data with a
            // witness alone.
            EXPECT_FALSE(VerifyStandard(data, spk, tx, SIGNED_INPUT, SPENT_AMOUNT + 1));
        }

        // SignSignature writes the same (also partial) data into the input.
        CBasicKeyStore store;
        // Called for the store it fills; the returned script is the same spk that Produce built
        // above.
        BuildForm(f, store);
        CMutableTransaction txTo = tx;
        EXPECT_EQ(SignSignature(store, spk, txTo, SIGNED_INPUT, SPENT_AMOUNT, f.hashType), solved);
        EXPECT_EQ(txTo.vin[SIGNED_INPUT].scriptSig, data.scriptSig);
        EXPECT_EQ(txTo.vin[SIGNED_INPUT].scriptWitness.stack, data.scriptWitness.stack);
        // Signing one input must leave the other one alone.
        EXPECT_TRUE(txTo.vin[0].scriptSig.empty());
    }
}

// A pinned answer, worked out once with the oracle, so that the oracle and
// the signer cannot drift together.
const char* const PINNED_P2PKH_SCRIPTSIG =
    "47304402203adab739510115198be465f10a08b7effb822746e69ecc537b051398214c1a3e0220355e69cf6e817174183aea3afbe9cbdd"
    "77664744d4438d73769af0d3910da5410121024e3b81af9c2234cad09d679ce6035ed1392347ce64ce405f5dcd36228a25de6e";

TEST(SignTest, PinnedPayToKeyHashBytes)
{
    // Form, key, hash type and transaction must stay as they were when the bytes were pinned.
    const Form f = {"p2pkh", {0}, 0, {0}, ALL};
    CScript spk;
    bool solved = false;
    SignatureData data = Produce(f, FixedTx(), spk, solved);
    ASSERT_TRUE(solved);
    EXPECT_EQ(HexStr(data.scriptSig), PINNED_P2PKH_SCRIPTSIG);
}

// Uses the overload that looks up the spent output itself: it takes script and amount from the
// output that the input's prevout names.
TEST(SignTest, SignSignatureFromPreviousTransaction)
{
    CBasicKeyStore store;
    const CKey key = MakeKey(1);
    store.AddKey(key);
    CMutableTransaction from;
    from.vin.resize(1);
    // Four outputs with the real one last, so that taking the wrong index finds a blank output and
    // fails.
    from.vout.resize(4);
    from.vout[3].nValue = SPENT_AMOUNT;
    from.vout[3].scriptPubKey = GetScriptForWitness(GetScriptForDestination(key.GetPubKey().GetID()));
    const CTransaction txFrom(from);

    CMutableTransaction tx = FixedTx();
    // Needs the finished txFrom, since its hash depends on all its fields. The fixed prevout is
    // replaced because it names another transaction.
    tx.vin[SIGNED_INPUT].prevout = COutPoint(txFrom.GetHash(), 3);
    ASSERT_TRUE(SignSignature(store, txFrom, tx, SIGNED_INPUT, SIGHASH_ALL));
    const SignatureData data = DataFromTransaction(tx, SIGNED_INPUT);
    EXPECT_TRUE(data.scriptSig.empty());
    // Signature and key. The amount under the signature came from the previous output, which the
    // verification with SPENT_AMOUNT confirms.
    ASSERT_EQ(data.scriptWitness.stack.size(), 2u);
    EXPECT_TRUE(VerifyStandard(data, txFrom.vout[3].scriptPubKey, tx, SIGNED_INPUT, SPENT_AMOUNT));
}

// The key is in the store in every case, and so are the nested scripts except where a row is about
// a missing one. A failure is therefore due to the form of the script.
TEST(SignTest, UnsolvableForms)
{
    const CKey key = MakeKey(0);
    const CPubKey pub = key.GetPubKey();
    const CScript p2pkh = GetScriptForDestination(pub.GetID());
    const CScript p2shOfP2pkh = GetScriptForDestination(CScriptID(p2pkh));
    CScript cltv;
    // A pay-to-key script behind a lock time. The key could sign it, but it matches none of the
    // templates the signer solves.
    cltv << CScriptNum(100) << OP_CHECKLOCKTIMEVERIFY << OP_DROP << ToByteVector(pub) << OP_CHECKSIG;

    struct Case {
        const char* name;
        CScript spk;
        std::vector<CScript> scripts; // redeem and witness scripts held
    };
    const std::vector<Case> cases = {
        // No script hash inside a script hash.
        {"p2sh of p2sh", GetScriptForDestination(CScriptID(p2shOfP2pkh)), {p2shOfP2pkh, p2pkh}},
        {"p2sh of non-standard", GetScriptForDestination(CScriptID(cltv)), {cltv}},
        {"p2wsh of p2wpkh", WitnessScriptHashProgram(GetScriptForWitness(p2pkh)), {GetScriptForWitness(p2pkh)}},
        {"p2wsh of p2sh", WitnessScriptHashProgram(p2shOfP2pkh), {p2shOfP2pkh, p2pkh}},
        {"p2sh with unknown redeem script", p2shOfP2pkh, {}},
        {"p2wsh with unknown witness script", WitnessScriptHashProgram(p2pkh), {}},
        {"null data", CScript() << OP_RETURN << Bytes{1, 2, 3}, {}},
        {"witness version 1", CScript() << OP_1 << Bytes(32, 7), {}},
        {"non-standard", cltv, {}},
    };
    const CMutableTransaction tx = FixedTx();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBasicKeyStore store;
        store.AddKey(key);
        for (const CScript& s : c.scripts) store.AddCScript(s);
        SignatureData data;
        // The real signer and the placeholder signer walk the same script templates, so both have
        // to give up on the same forms.
        EXPECT_FALSE(ProduceSignature(MutableTransactionSignatureCreator(&store, &tx, SIGNED_INPUT, SPENT_AMOUNT, ALL),
                                      c.spk, data));
        EXPECT_FALSE(ProduceSignature(DummySignatureCreator(&store), c.spk, data));
    }
}

// A legacy SIGHASH_SINGLE digest for an input without a matching output is
// the constant one, and a signature over it would fit any such spend of the
// key: none is made. Witness digests commit to the transaction all the same.
TEST(SignTest, NoSignatureOverTheConstantDigest)
{
    const CKey key = MakeKey(0);
    CBasicKeyStore store;
    store.AddKey(key);
    const CScript p2pkh = GetScriptForDestination(key.GetPubKey().GetID());
    const CScript p2wpkh = GetScriptForWitness(p2pkh);
    CMutableTransaction tx = FixedTx();
    // Input 0 keeps its output, so one transaction serves the rows that sign and those that
    // refuse.
    tx.vout.resize(1); // input 1 has no matching output

    struct Case {
        const char* name;
        CScript spk;
        unsigned int nIn;
        int hashType;
        // Whether a signature is expected. Only legacy SIGHASH_SINGLE on input 1 is refused: ALL
        // and NONE need no matching output, and the witness digest is not constant.
        bool signs;
    };
    const std::vector<Case> cases = {
        {"legacy, single, no output", p2pkh, 1, SINGLE, false},
        {"legacy, single anyone-can-pay, no output", p2pkh, 1, SINGLE | ACP, false},
        {"legacy, single, output present", p2pkh, 0, SINGLE, true},
        {"legacy, all", p2pkh, 1, ALL, true},
        {"legacy, none", p2pkh, 1, NONE, true},
        {"witness, single, no output", p2wpkh, 1, SINGLE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignatureData data;
        EXPECT_EQ(ProduceSignature(MutableTransactionSignatureCreator(&store, &tx, c.nIn, SPENT_AMOUNT, c.hashType),
                                   c.spk, data),
                  c.signs);
        // Doubles as a check on the refusals: with nothing signed the spend cannot verify.
        EXPECT_EQ(VerifyStandard(data, c.spk, tx, c.nIn, SPENT_AMOUNT), c.signs);
        if (!c.signs) {
            EXPECT_TRUE(data.scriptSig.empty());
        }
    }

    // A creator bound to an input the transaction lacks makes nothing (the
    // witness digest would otherwise stop the process).
    Bytes sig;
    // The transaction has inputs 0 and 1, so 2 is the first index past the end. Both digest
    // versions must refuse, and CreateSig has to notice it before it computes a digest.
    for (SigVersion v : {SIGVERSION_BASE, SIGVERSION_WITNESS_V0}) {
        EXPECT_FALSE(MutableTransactionSignatureCreator(&store, &tx, 2, SPENT_AMOUNT, ALL)
                         .CreateSig(sig, key.GetPubKey().GetID(), p2pkh, v));
    }
}

TEST(SignTest, Placeholders)
{
    // 30 45 02 21 01 00.. 02 20 01 00.. 01
    Bytes expected(72, 0);
    // The 72 bytes are a two-byte header, 2 + 33 for R, 2 + 32 for S, and the hash type. The total
    // 0x45 is 69 = 35 + 34. R and S start with 01 at 4 and 39, so neither has a needless zero in
    // front nor reads as negative.
    expected[0] = 0x30, expected[1] = 0x45, expected[2] = 0x02, expected[3] = 0x21, expected[4] = 0x01;
    expected[37] = 0x02, expected[38] = 0x20, expected[39] = 0x01, expected[71] = 0x01;

    CBasicKeyStore empty;
    DummySignatureCreator dummy(&empty);
    Bytes sig;
    // Works with an empty store and an empty key id: the placeholder depends on no key, which lets
    // a caller measure an input before it can sign.
    ASSERT_TRUE(dummy.CreateSig(sig, CKeyID(), CScript(), SIGVERSION_WITNESS_V0));
    EXPECT_EQ(sig, expected);
    // A placeholder has to pass the strict encoding test, or a script check would refuse it before
    // it reaches the checker.
    EXPECT_TRUE(IsValidSignatureEncoding(sig));

    // Only the key id known: SignStep succeeds with an empty public key, but
    // the result does not verify.
    const CPubKey pub = MakeKey(0).GetPubKey();
    const CScript p2pkh = GetScriptForDestination(pub.GetID());
    std::vector<Bytes> items;
    txnouttype type;
    EXPECT_TRUE(SignStep(dummy, p2pkh, items, type, SIGVERSION_BASE));
    EXPECT_EQ(type, TX_PUBKEYHASH);
    // The second item is empty because the store cannot turn the key id into a public key. The
    // step still counts as done, so its success alone does not mean a usable input.
    EXPECT_EQ(items, (std::vector<Bytes>{expected, Bytes()}));
    SignatureData data;
    EXPECT_FALSE(ProduceSignature(dummy, p2pkh, data));
    // The failed call still leaves what the step made in the unlocking script.
    EXPECT_EQ(data.scriptSig, PushAll(items));

    // With the public key known from a watched script, placeholders solve
    // it, nested in witness forms too.
    CBasicKeyStore watching;
    // A pay-to-key script contains the full public key, so watching it gives the store the key for
    // its id without a private key.
    watching.AddWatchOnly(GetScriptForRawPubKey(pub));
    const CScript p2wpkh = GetScriptForWitness(p2pkh);
    // Needed for the last script of the loop, which shows the hash of this program and not the
    // program itself.
    watching.AddCScript(p2wpkh);
    DummySignatureCreator dummyWatching(&watching);
    for (const CScript& spk : {p2pkh, p2wpkh, GetScriptForDestination(CScriptID(p2wpkh))}) {
        SignatureData d;
        EXPECT_TRUE(ProduceSignature(dummyWatching, spk, d)) << HexStr(spk);
    }
}

TEST(SignTest, PushAll)
{
    const Bytes big(300, 0xcc);
    struct Case {
        std::vector<Bytes> items;
        std::string hex;
    };
    // Items take the shortest encoding: empty gives 00, values 1 to 16 their opcodes (05 gives 55,
    // 10 gives 60), and 0x11 needs a plain push. A zero byte becomes 0100, since 00 would push an
    // empty item. Lengths switch at 76 to 4c with one length byte and for 300 to 4d with 2c01, low
    // byte first.
    const std::vector<Case> cases = {
        {{Bytes(), Bytes{0x05}, Bytes{0x11}, Bytes{0xab, 0xcd}}, "00550111" "02abcd"},
        {{Bytes{0x01}, Bytes{0x10}, Bytes{0x00}, Bytes{0x81}}, "5160" "0100" "0181"},
        {{Bytes(75, 0xaa)}, "4b" + HexStr(Bytes(75, 0xaa))},
        {{Bytes(76, 0xaa)}, "4c4c" + HexStr(Bytes(76, 0xaa))},
        {{big}, "4d2c01" + HexStr(big)},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexStr(PushAll(c.items)), c.hex);
    }
    // A key that was never set converts to an empty item, which is how an unknown key shows up
    // among the placeholders.
    EXPECT_EQ(ToByteVector(CPubKey()), Bytes());
}

TEST(SignTest, TransactionDataRoundTrip)
{
    CMutableTransaction tx = FixedTx();
    SignatureData data(CScript() << OP_0 << Bytes{1, 2, 3});
    // The empty second item must survive the trip: in a witness it is a real stack entry and not
    // padding.
    data.scriptWitness.stack = {Bytes{9}, Bytes()};
    UpdateTransaction(tx, 1, data);
    const SignatureData back = DataFromTransaction(tx, 1);
    EXPECT_EQ(back.scriptSig, data.scriptSig);
    EXPECT_EQ(back.scriptWitness.stack, data.scriptWitness.stack);
    // The data was written to input 1, so input 0 must still be blank.
    EXPECT_TRUE(tx.vin[0].scriptSig.empty());
    EXPECT_TRUE(tx.vin[0].scriptWitness.IsNull());
}

// Index preconditions are programming errors: the callers (RPC) check first.
TEST(SignDeathTest, IndexPreconditions)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    CBasicKeyStore store;
    CMutableTransaction tx = FixedTx();
    CMutableTransaction from;
    from.vout.resize(1);
    const CTransaction txFrom(from); // one output: prevout 3 of input 1 is out of range
    struct Case {
        const char* name;
        // Held back as a function, so that the call runs inside EXPECT_DEATH, in the child process
        // that is meant to die.
        std::function<void()> call;
        // A regular expression matched against the text the failing process prints, hence the
        // escaped brackets. Rewording an assertion in the signing code breaks the match.
        const char* assertion;
    };
    // Index 2 is one past the two inputs. The last row has a valid input, and there it is the
    // output number in its prevout that is out of range.
    const std::vector<Case> cases = {
        {"UpdateTransaction", [&] { UpdateTransaction(tx, 2, SignatureData()); }, "tx.vin.size\\(\\) > nIn"},
        {"DataFromTransaction", [&] { DataFromTransaction(tx, 2); }, "tx.vin.size\\(\\) > nIn"},
        {"SignSignature", [&] { SignSignature(store, CScript(), tx, 2, 0, ALL); }, "nIn < txTo.vin.size\\(\\)"},
        {"SignSignature from", [&] { SignSignature(store, txFrom, tx, 2, ALL); }, "nIn < txTo.vin.size\\(\\)"},
        {"SignSignature prevout", [&] { SignSignature(store, txFrom, tx, 1, ALL); },
         "txin.prevout.n < txFrom.vout.size\\(\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.call(), c.assertion);
    }
}

// --- Merging ---------------------------------------------------------------

SignatureData FromHex(const std::string& scriptSig, const std::vector<std::string>& witness)
{
    // The script bytes are taken as they are, without adding pushes, so a test can hand in
    // encodings the signer would not produce. Empty text gives an empty script.
    Bytes s = ParseHex(scriptSig);
    SignatureData d(CScript(s.begin(), s.end()));
    // Empty text becomes an empty item and is not skipped.
    for (const std::string& w : witness) d.scriptWitness.stack.push_back(ParseHex(w));
    return d;
}

// The 2-of-3 round in every nesting: one copy signed by key 3, another by
// key 1, merged into key order, equal to the oracle's both-keys answer.
TEST(CombineTest, TwoOfThreeRound)
{
    const CMutableTransaction tx = FixedTx();
    const std::vector<std::string> nestings = {"multisig", "p2sh-multisig", "p2wsh-multisig", "p2sh-p2wsh-multisig"};
    // Three entries per nesting: at 3i the third key signs alone, at 3i + 1 the first, and at 3i +
    // 2 both. The loop below relies on this order.
    std::vector<Form> forms;
    for (const std::string& n : nestings) {
        forms.push_back({n, {0, 1, 2}, 2, {2}, ALL});
        forms.push_back({n, {0, 1, 2}, 2, {0}, ALL});
        forms.push_back({n, {0, 1, 2}, 2, {0, 2}, ALL});
    }
    const std::vector<Expected> expected = AskOracle(forms, tx);
    for (size_t i = 0; i < nestings.size(); i++) {
        SCOPED_TRACE(nestings[i]);
        CScript spk;
        // Starts as true so that the expectation after Produce shows that the flag was really
        // written.
        bool solved = true;
        const SignatureData byKey3 = Produce(forms[3 * i], tx, spk, solved);
        EXPECT_FALSE(solved);
        const SignatureData byKey1 = Produce(forms[3 * i + 1], tx, spk, solved);
        EXPECT_FALSE(solved);
        const Expected& both = expected[3 * i + 2];

        MutableTransactionSignatureChecker checker(&tx, SIGNED_INPUT, SPENT_AMOUNT);
        // Either copy may come first. The result must be the same, because the signatures are put
        // in the order of the keys and not of the arguments.
        for (bool swap : {false, true}) {
            const SignatureData merged = swap ? CombineSignatures(spk, checker, byKey1, byKey3)
                                              : CombineSignatures(spk, checker, byKey3, byKey1);
            EXPECT_EQ(HexStr(merged.scriptSig), both.scriptSig);
            EXPECT_EQ(WitnessHex(merged.scriptWitness), both.witness);
            EXPECT_TRUE(VerifyStandard(merged, spk, tx, SIGNED_INPUT, SPENT_AMOUNT));
        }
        // Merging with nothing keeps the partial data; bare multisig gets
        // its missing slot as an empty item.
        const SignatureData alone = CombineSignatures(spk, checker, byKey3, SignatureData());
        CScript expectedAlone = byKey3.scriptSig;
        // The partial script has the leading empty item and one signature. Two signatures are
        // needed, so merging appends an OP_0 for the missing one. In the script-hash nestings the
        // partial data comes back unchanged.
        if (nestings[i] == "multisig") expectedAlone << OP_0;
        EXPECT_EQ(HexStr(alone.scriptSig), HexStr(expectedAlone));
        EXPECT_EQ(alone.scriptWitness.stack, byKey3.scriptWitness.stack);
    }
}

TEST(CombineTest, MultisigItems)
{
    const CMutableTransaction tx = FixedTx();
    CMutableTransaction otherTx = tx;
    // Another lock time gives another digest, so a signature made for this copy is well formed and
    // from a right key, yet does not verify for tx.
    otherTx.nLockTime = 1;
    std::vector<CPubKey> pubs;
    for (int k : {0, 1, 2}) pubs.push_back(MakeKey(k).GetPubKey());
    const CScript spk = GetScriptForMultisig(2, pubs);

    // Makes one bare signature with the store holding that single key. CreateSig is called
    // directly because a full signing run would give a script with empty slots.
    auto sign = [&](const CMutableTransaction& t, int k) {
        CBasicKeyStore store;
        store.AddKey(MakeKey(k));
        Bytes sig;
        EXPECT_TRUE(MutableTransactionSignatureCreator(&store, &t, SIGNED_INPUT, SPENT_AMOUNT, ALL)
                        .CreateSig(sig, pubs[k].GetID(), spk, SIGVERSION_BASE));
        return sig;
    };
    const Bytes sig0 = sign(tx, 0), sig1 = sign(tx, 1), sig2 = sign(tx, 2), foreign = sign(otherTx, 1);
    const Bytes E;
    auto data = [](const std::vector<Bytes>& items) { return SignatureData(PushAll(items)); };
    // A script with nothing but the pushed multisig script, an item that is neither empty nor a
    // signature. Merging must not mistake it for one.
    const CScript redeemPush = CScript() << Bytes(spk.begin(), spk.end());

    struct Case {
        const char* name;
        SignatureData a, b;
        std::vector<Bytes> merged;
    };
    // The expected list is the extra item that CHECKMULTISIG takes, then two slots filled in key
    // order, with empty items for signatures not found. With all three present, the first two keys
    // fill the slots and sig2 is left out.
    const std::vector<Case> cases = {
        {"same signature on both sides", data({E, sig1}), data({E, sig1}), {E, sig1, E}},
        {"foreign signature dropped", data({E, foreign}), data({E, sig2}), {E, sig2, E}},
        {"all three: first two keys", data({E, sig2, sig0}), data({E, sig1}), {E, sig0, sig1}},
        {"order of items irrelevant", data({E, sig2}), data({sig0}), {E, sig0, sig2}},
        {"nothing useful", data({E, E}), SignatureData(redeemPush), {E, E, E}},
    };
    // A real checker is needed here: a signature does not say whose it is, so merging finds its
    // key by verifying it.
    MutableTransactionSignatureChecker checker(&tx, SIGNED_INPUT, SPENT_AMOUNT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureData merged = CombineSignatures(spk, checker, c.a, c.b);
        EXPECT_EQ(merged.scriptSig, PushAll(c.merged));
        EXPECT_TRUE(merged.scriptWitness.IsNull());
    }
}

TEST(CombineTest, OtherForms)
{
    const CPubKey pub = MakeKey(0).GetPubKey();
    const CScript p2pkh = GetScriptForDestination(pub.GetID());
    const CScript p2sh = GetScriptForDestination(CScriptID(p2pkh));
    const CScript p2wpkh = GetScriptForWitness(p2pkh);
    const CScript p2wsh = WitnessScriptHashProgram(p2pkh);
    const CScript v1 = CScript() << OP_1 << Bytes(32, 7);
    const std::string redeem = HexStr(p2pkh);
    // Nine bytes with the hash type, hence the push opcode 09 below.
    const std::string sigHex = std::string("3006020101020101") + "01"; // only its position matters here
    const std::string keyHex = HexStr(ToByteVector(pub));
    const std::string sigHex2 = std::string("3006020101020102") + "01";
    // The unlocking script of pay-to-key-hash: a push of 9 bytes for the signature, then 0x21 = 33
    // for the key.
    const std::string full = "09" + sigHex + "21" + keyHex;
    const std::string full2 = "09" + sigHex2 + "21" + keyHex;
    // The redeem script comes last: 0x19 is 25, the length of a pay-to-key-hash script.
    const std::string fullP2sh = full + "19" + redeem;

    struct Case {
        const char* name;
        CScript spk;
        SignatureData a, b;
        SignatureData merged;
    };
    // Key-hash forms take the first side whose signature item is not empty. Script-hash forms look
    // at the last item: if it is empty, that side has placeholders and loses, otherwise the items
    // before it are merged by the inner script. An unknown version goes by the number of items,
    // and a tie by the order of the arguments.
    const std::vector<Case> cases = {
        {"p2pkh full first", p2pkh, FromHex(full, {}), FromHex("", {}), FromHex(full, {})},
        {"p2pkh full second", p2pkh, FromHex("", {}), FromHex(full, {}), FromHex(full, {})},
        {"p2pkh placeholder loses", p2pkh, FromHex("0021" + keyHex, {}), FromHex(full, {}), FromHex(full, {})},
        {"p2pkh two full: the first", p2pkh, FromHex(full, {}), FromHex(full2, {}),
         FromHex(full, {})},
        {"p2wpkh full second", p2wpkh, FromHex("", {}), FromHex("", {sigHex, keyHex}), FromHex("", {sigHex, keyHex})},
        {"p2wpkh empty first item", p2wpkh, FromHex("", {"", keyHex}), FromHex("", {sigHex, keyHex}),
         FromHex("", {sigHex, keyHex})},
        {"p2sh placeholders only", p2sh, FromHex("00", {}), FromHex(fullP2sh, {}), FromHex(fullP2sh, {})},
        {"p2sh other placeholders", p2sh, FromHex(fullP2sh, {}), FromHex("0000", {}), FromHex(fullP2sh, {})},
        {"p2sh both: inner merge", p2sh, FromHex("00" "21" + keyHex + "19" + redeem, {}), FromHex(fullP2sh, {}),
         FromHex(fullP2sh, {})},
        {"p2wsh both: inner merge", p2wsh, FromHex("", {"", keyHex, redeem}), FromHex("", {sigHex, keyHex, redeem}),
         FromHex("", {sigHex, keyHex, redeem})},
        {"p2wsh no witness script", p2wsh, FromHex("", {sigHex, ""}), FromHex("", {sigHex, keyHex, redeem}),
         FromHex("", {sigHex, keyHex, redeem})},
        {"unknown version: more items", v1, FromHex("51", {}), FromHex("5152", {}), FromHex("5152", {})},
        {"unknown version: tie to first", v1, FromHex("5152", {"aa"}), FromHex("5354", {}),
         FromHex("5152", {"aa"})},
        // Pushes come out re-encoded in the shortest form.
        {"re-encoded pushes", v1, FromHex("4c03abcdef" "0110" "4d0100ff", {}), FromHex("", {}),
         FromHex("03abcdef" "60" "01ff", {})},
    };
    // This checker refuses every signature, so the results show that these forms are merged by the
    // shape of the items alone.
    const BaseSignatureChecker checker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureData merged = CombineSignatures(c.spk, checker, c.a, c.b);
        EXPECT_EQ(HexStr(merged.scriptSig), HexStr(c.merged.scriptSig));
        EXPECT_EQ(WitnessHex(merged.scriptWitness), WitnessHex(c.merged.scriptWitness));
    }
}

// Unlocking data from a transaction handed in by another party can nest
// script-hash forms as deep as its witness is long; merging must neither
// exhaust the stack nor copy the stacks at every level.
TEST(CombineTest, DeepNestingFromWitness)
{
    // The script is its own next level: every witness item is this same script-hash script, so
    // taking one off as the inner script uncovers another of the same form.
    const CScript p2sh = GetScriptForDestination(CScriptID(CScript() << OP_1));
    const Bytes p2shBytes(p2sh.begin(), p2sh.end());
    // Large enough that one stack frame per level, or a copy of the remaining items per level,
    // would show as a crash or a very long run.
    const size_t depth = 100000;
    SignatureData a, b;
    a.scriptWitness.stack.assign(depth, p2shBytes);
    b.scriptWitness.stack.assign(depth, p2shBytes);
    // A mark at the bottom, the last item to be reached. It makes the two inputs differ, so the
    // comparison at the end tells which one the result was built from.
    b.scriptWitness.stack[0] = Bytes{0x42};
    const CScript spk = WitnessScriptHashProgram(p2sh);
    // Every level takes the first input's script; at the bottom the first
    // input is used up, so the (empty) rest of the second wins.
    const SignatureData merged = CombineSignatures(spk, BaseSignatureChecker(), a, b);
    EXPECT_TRUE(merged.scriptSig.empty());
    EXPECT_EQ(merged.scriptWitness.stack, a.scriptWitness.stack);
}

} // namespace
