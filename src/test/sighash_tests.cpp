// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Signature digests against an independent Python reference, signatures made
// by python3-cryptography over them, the encoding rules for signatures and
// keys, and the lock-time and sequence checks of the transaction checker.

#include <script/interpreter.h>

#include <script/script_error.h>
#include <util/hash.h>

#include <test/helpers/python.h>
#include <test/helpers/script_util.h>
#include <util/strencodings.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// One private key serves every key pair and signature in these tests, so a key from MakePyKeys
// always belongs to the signatures PySign makes.
const std::string SECRET = "1f0569e96e2b558b1889b52c98044201d58ca31b986c98ecc7c35d92705faf38";

// Prints the bytes in storage order, not reversed the way a hash is usually shown. The oracle's
// output lines and ONE are written in the same order, so plain string comparison works.
std::string DigestHex(const uint256& d) { return HexStr(d.begin(), d.end()); }

// The generator is passed by reference and advances with each byte, so adding or removing a call
// shifts all later random data of the same seed. A length of zero gives an empty vector and draws
// nothing.
valtype RandomBytes(std::mt19937& rng, size_t n)
{
    valtype v(n);
    for (auto& b : v) b = rng() & 0xff;
    return v;
}

// Scripts with separators, separators inside pushes, and truncated pushes,
// mixed with random bytes.
CScript RandomScript(std::mt19937& rng)
{
    // Entries starting with 0x go in as raw bytes. 0x4c02ab announces two bytes of data and brings
    // one, so whatever is appended next is swallowed as data; 0x4d0100ab is a complete push whose
    // single data byte equals the separator opcode.
    static const char* const pieces[] = {"0xab", "0xabab", "[ab]", "[abab]", "DUP", "CHECKSIG", "0x4c02ab",
                                         "0x02abab", "1", "0", "0x00", "0x4d0100ab"};
    CScript s;
    // Zero to five pieces, so an empty script is a possible result.
    const int n = rng() % 6;
    for (int i = 0; i < n; i++) {
        if (rng() % 3 == 0) {
            // Inserted as bare script bytes rather than with the push operator: they are parsed as
            // opcodes and lengths, which is what produces odd and broken scripts.
            const valtype r = RandomBytes(rng, rng() % 5);
            s.insert(s.end(), r.begin(), r.end());
        } else {
            s += Asm(pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))]);
        }
    }
    // This has to come after the loop: the push announces five bytes and has two, and anything
    // appended behind it would fill the gap.
    if (rng() % 4 == 0) s += Asm("0x4c05abab"); // truncated last push
    return s;
}

// Gives one to four inputs and zero to three outputs. Tests that need a fixed shape resize the
// vectors afterwards, which may cut random entries off or add default ones.
CMutableTransaction RandomTransaction(std::mt19937& rng, bool witness)
{
    CMutableTransaction tx;
    // The cast lets half of the 32-bit range come out as negative versions, which both sides must
    // serialize alike.
    tx.nVersion = int32_t(rng());
    tx.nLockTime = (rng() % 2) ? 0 : rng();
    // There is at least one input, so index 0 is usable without a check. Outputs may be missing
    // altogether, which gives SIGHASH_SINGLE cases without a matching output.
    const int ins = 1 + rng() % 4, outs = rng() % 4;
    for (int i = 0; i < ins; i++) {
        CTxIn in;
        const valtype h = RandomBytes(rng, 32);
        std::copy(h.begin(), h.end(), in.prevout.hash.begin());
        in.prevout.n = rng() % 3;
        in.scriptSig = RandomScript(rng);
        in.nSequence = (rng() % 2) ? CTxIn::FINAL_SEQUENCE : rng();
        // About half of the inputs get one witness item, possibly of length zero. Without the
        // witness argument the right side is not evaluated and nothing is drawn, so the two modes
        // consume the generator differently.
        if (witness && rng() % 2) in.scriptWitness.stack.push_back(RandomBytes(rng, rng() % 40));
        tx.vin.push_back(in);
    }
    for (int i = 0; i < outs; i++) {
        // The first factor is widened to 64 bits before the multiplication; in 32 bits the product
        // would wrap. The largest value is 4294967295 * 1000 + 999.
        tx.vout.emplace_back(int64_t(rng()) * 1000 + rng() % 1000, RandomScript(rng));
    }
    return tx;
}

// The arguments of one SignatureHash call. The cases are filled by brace lists in this field
// order, so a reordering has to reach every place that builds one.
struct DigestCase {
    CMutableTransaction tx;
    CScript code;
    // May lie past the last input for legacy cases, where the digest is then the constant one.
    unsigned int nIn;
    // Kept as a full signed 32-bit value, not a byte, because the whole number goes into the
    // digest.
    int hashType;
    // Has an effect under witness rules alone; legacy rows pass 0.
    CAmount amount;
    SigVersion sigversion;
};

// Runs all cases through the reference in one go and compares.
void CompareWithOracle(const std::vector<DigestCase>& cases)
{
    // One text line per case with six fields separated by spaces. Collecting them first means that
    // the Python interpreter starts once and not once per case.
    std::string in;
    // An empty script code is written as a dash, so that the line still has six fields. The hash
    // type goes out as a signed decimal, so -1 stays -1.
    for (const auto& c : cases) {
        in += TxHex(c.tx) + " " + (c.code.empty() ? std::string("-") : HexStr(c.code.begin(), c.code.end())) + " " +
              std::to_string(c.nIn) + " " + std::to_string(c.hashType) + " " + std::to_string(c.amount) + " " +
              std::to_string(int(c.sigversion)) + "\n";
    }
    const std::vector<std::string> expected = SplitLines(RunPython("sighash_oracle.py", in));
    // Answers are matched to cases by position, so a short reply must stop here before expected[i]
    // runs past the end. The assertion leaves this helper and not the calling test, which goes on.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const DigestCase& c = cases[i];
        const CTransaction tx(c.tx);
        const uint256 got = SignatureHash(c.code, tx, c.nIn, c.hashType, c.amount, c.sigversion);
        EXPECT_EQ(DigestHex(got), expected[i]) << "case " << i << " tx " << TxHex(c.tx) << " code "
                                               << HexStr(c.code.begin(), c.code.end()) << " nIn " << c.nIn
                                               << " type " << c.hashType;
        // The call above left the precomputed data out, so for witness cases both ways of
        // obtaining the sub-digests are compared with each other as well as with the reference.
        if (c.sigversion == SIGVERSION_WITNESS_V0) {
            // The shared sub-digests give the same result.
            const PrecomputedTransactionData txdata(tx);
            EXPECT_EQ(SignatureHash(c.code, tx, c.nIn, c.hashType, c.amount, c.sigversion, &txdata), got);
        }
    }
}

// The number one as 32 little-endian bytes, which is why the 01 stands first. The legacy digest
// takes this value when the input, or the output SIGHASH_SINGLE needs, does not exist.
const std::string ONE = "0100000000000000000000000000000000000000000000000000000000000000";

} // namespace

// Works in two stages: the table and all 256 type bytes go through the reference, then a few
// digests are compared with each other, which shows that cases meant to differ really do.
TEST(SignatureHash, LegacyEdgeCasesMatchReference)
{
    std::mt19937 rng(7);
    CMutableTransaction base = RandomTransaction(rng, false);
    // Three inputs and three outputs give each index used below a matching output, so that no row
    // here falls into the constant-one case.
    base.vin.resize(3);
    base.vout.resize(3);
    base.vout[0] = CTxOut(5000, Asm("DUP HASH160 [00112233445566778899aabbccddeeff00112233] EQUALVERIFY CHECKSIG"));
    base.vout[1] = CTxOut(1, CScript());
    base.vout[2] = CTxOut(0, Asm("RETURN"));
    // The low five bits choose the base type: 0x21 & 0x1f is 1, so it signs like SIGHASH_ALL,
    // while -1 leaves 0x1f, which is neither NONE nor SINGLE, and has the ANYONECANPAY bit set
    // too.
    const struct {
        const char* code;
        unsigned int nIn;
        int hashType;
    } rows[] = {
        {"DUP CHECKSIG", 0, SIGHASH_ALL},
        {"[ab] CHECKSIG", 1, SIGHASH_ALL},                      // separator inside a push stays
        {"DUP CODESEPARATOR CODESEPARATOR CHECKSIG", 2, SIGHASH_ALL}, // two in a row both go
        {"CODESEPARATOR", 0, SIGHASH_ALL},                      // nothing but a separator
        {"DUP 0x4c05abab", 0, SIGHASH_ALL},                     // truncated last push
        {"CODESEPARATOR 0x4d01", 0, SIGHASH_ALL},               // truncated length bytes
        {"DUP CHECKSIG", 1, SIGHASH_SINGLE},                    // one real output, one blank
        {"DUP CHECKSIG", 1, SIGHASH_NONE | SIGHASH_ANYONECANPAY}, // one input, no outputs
        {"DUP CHECKSIG", 2, SIGHASH_SINGLE | SIGHASH_ANYONECANPAY},
        {"DUP CHECKSIG", 0, 0x00},
        {"DUP CHECKSIG", 0, 0x04},
        {"DUP CHECKSIG", 0, 0x1f},
        {"DUP CHECKSIG", 0, 0x21}, // base type 1 through the mask
        {"DUP CHECKSIG", 0, -1},
        {"DUP CHECKSIG", 0, int(0x80000001)},
        {"", 1, SIGHASH_ALL},
    };
    std::vector<DigestCase> cases;
    // The amount is 0 throughout because the legacy form does not use it.
    for (const auto& r : rows) cases.push_back({base, Asm(r.code), r.nIn, r.hashType, 0, SIGVERSION_BASE});
    // Every hash-type byte on one input.
    for (int t = 0; t < 256; t++) cases.push_back({base, Asm("DUP CHECKSIG"), 1, t, 0, SIGVERSION_BASE});
    CompareWithOracle(cases);

    // The cases with distinct meanings give distinct digests.
    const CTransaction tx(base);
    const CScript code = Asm("DUP CHECKSIG");
    // Types 0x00 and 0x04 cover the same inputs and outputs as SIGHASH_ALL. The digests differ all
    // the same, since the type value itself is hashed at the end.
    EXPECT_NE(SignatureHash(code, tx, 0, 0x00, 0, SIGVERSION_BASE), SignatureHash(code, tx, 0, 0x01, 0, SIGVERSION_BASE));
    EXPECT_NE(SignatureHash(code, tx, 0, 0x04, 0, SIGVERSION_BASE), SignatureHash(code, tx, 0, 0x01, 0, SIGVERSION_BASE));
    // Legacy hashing drops separator opcodes from the script code, so both scripts come down to
    // DUP CHECKSIG.
    EXPECT_EQ(SignatureHash(Asm("DUP CODESEPARATOR CODESEPARATOR CHECKSIG"), tx, 0, 1, 0, SIGVERSION_BASE),
              SignatureHash(Asm("DUP CHECKSIG"), tx, 0, 1, 0, SIGVERSION_BASE));
    // Here the ab byte is data of a push and stays in the hashed script, which keeps the digest
    // apart from that of an empty push.
    EXPECT_NE(SignatureHash(Asm("[ab] CHECKSIG"), tx, 0, 1, 0, SIGVERSION_BASE),
              SignatureHash(Asm("[] CHECKSIG"), tx, 0, 1, 0, SIGVERSION_BASE));
}

// Each row is checked twice, against the constant directly and against the reference, so an
// agreement of both implementations on some other value would not pass.
TEST(SignatureHash, OneForMissingInputOrOutput)
{
    std::mt19937 rng(11);
    CMutableTransaction mtx = RandomTransaction(rng, false);
    // With three inputs and one output, index 3 is the first missing input, and inputs 1 and 2
    // have no output of their own for SIGHASH_SINGLE.
    mtx.vin.resize(3);
    mtx.vout.resize(1);
    const CTransaction tx(mtx);
    const CScript code = Asm("DUP CHECKSIG");
    const struct {
        unsigned int nIn;
        int hashType;
        // Whether the digest must be the constant. The false rows matter as much: input 2 under
        // ALL or NONE needs no matching output and gets an ordinary digest.
        bool one;
    } rows[] = {
        {3, SIGHASH_ALL, true},
        {1000, SIGHASH_NONE, true},
        {1, SIGHASH_SINGLE, true},
        {2, SIGHASH_SINGLE | SIGHASH_ANYONECANPAY, true},
        {0, SIGHASH_SINGLE, false},
        {2, SIGHASH_ALL, false},
        {2, SIGHASH_NONE, false},
    };
    std::vector<DigestCase> cases;
    for (const auto& r : rows) {
        EXPECT_EQ(DigestHex(SignatureHash(code, tx, r.nIn, r.hashType, 0, SIGVERSION_BASE)) == ONE, r.one)
            << r.nIn << " " << r.hashType;
        cases.push_back({mtx, code, r.nIn, r.hashType, 0, SIGVERSION_BASE});
    }
    CompareWithOracle(cases);
}

// Of the 400 cases the odd ones are witness and the even ones legacy, 200 each, all sent to the
// reference in one run.
TEST(SignatureHash, RandomLegacyAndWitnessMatchReference)
{
    std::mt19937 rng(2026);
    std::vector<DigestCase> cases;
    for (int i = 0; i < 400; i++) {
        const bool witness = i % 2;
        CMutableTransaction tx = RandomTransaction(rng, witness);
        // A legacy index may be one past the last input and then gives the constant one. The
        // witness digest has no such answer and must be given an existing input.
        const unsigned int nIn = witness ? rng() % tx.vin.size() : rng() % (tx.vin.size() + 1);
        // The list mixes the defined types, with and without ANYONECANPAY, with undefined ones.
        static const int types[] = {1, 2, 3, 0x81, 0x82, 0x83, 0, 4, 0x40, 0xff};
        // A quarter of the cases takes any 32-bit type. The 10 must stay equal to the length of
        // the list above.
        const int hashType = (rng() % 4 == 0) ? int(rng()) : types[rng() % 10];
        // The shift moves the first draw up by 20 bits, so amounts reach just below 2^52: far
        // beyond 32 bits, yet never negative.
        const CAmount amount = (int64_t(rng()) << 20) ^ rng();
        cases.push_back({tx, RandomScript(rng), nIn, hashType, amount, witness ? SIGVERSION_WITNESS_V0 : SIGVERSION_BASE});
    }
    CompareWithOracle(cases);
}

TEST(SignatureHash, WitnessDigestCommitsToAmountAndKeepsSeparators)
{
    std::mt19937 rng(5);
    const CTransaction tx(RandomTransaction(rng, true));
    // The separator stands in the middle on purpose: removing it changes the witness digest below,
    // although the legacy digest of both scripts is the same.
    const CScript code = Asm("DUP CODESEPARATOR CHECKSIG");
    const uint256 d = SignatureHash(code, tx, 0, SIGHASH_ALL, 100, SIGVERSION_WITNESS_V0);
    // One unit more in the amount is enough for a different digest, so a signer who was told a
    // wrong amount produces a signature that does not verify.
    EXPECT_NE(d, SignatureHash(code, tx, 0, SIGHASH_ALL, 101, SIGVERSION_WITNESS_V0));
    EXPECT_NE(d, SignatureHash(Asm("DUP CHECKSIG"), tx, 0, SIGHASH_ALL, 100, SIGVERSION_WITNESS_V0));
    // The legacy form ignores the amount.
    EXPECT_EQ(SignatureHash(code, tx, 0, SIGHASH_ALL, 100, SIGVERSION_BASE),
              SignatureHash(code, tx, 0, SIGHASH_ALL, 101, SIGVERSION_BASE));
}

// The digests come from the node's own SignatureHash and the signatures from Python, so what is
// tested here is key parsing, signature parsing and the curve check. The digests themselves are
// covered by the SignatureHash tests.
TEST(TransactionChecker, SignaturesFromAnotherImplementationVerify)
{
    const std::vector<PyKey> keys = MakePyKeys({SECRET});
    ASSERT_EQ(keys.size(), 1u);
    std::mt19937 rng(99);
    CMutableTransaction mtx = RandomTransaction(rng, false);
    // Three inputs against two outputs leave input 2 without an output, which row 3 of the table
    // depends on.
    mtx.vin.resize(3);
    mtx.vout.resize(2);
    const CTransaction tx(mtx);
    const PrecomputedTransactionData txdata(tx);
    const CScript code = Asm("DUP HASH160 [00112233445566778899aabbccddeeff00112233] EQUALVERIFY CHECKSIG");
    const CAmount amount = 123456789;

    struct Case {
        unsigned int nIn;
        int hashType;
        SigVersion sigversion;
        // Points into keys, which therefore must stay alive and unchanged while the cases are in
        // use.
        const valtype* key;
    };
    // Rows 0 and 3 are used again by index after the loop, as sigs[0] and sigs[3]. New rows belong
    // at the end.
    const std::vector<Case> cases = {
        {0, SIGHASH_ALL, SIGVERSION_BASE, &keys[0].compressed},
        {1, SIGHASH_NONE, SIGVERSION_BASE, &keys[0].uncompressed},
        {1, SIGHASH_SINGLE | SIGHASH_ANYONECANPAY, SIGVERSION_BASE, &keys[0].compressed},
        {2, SIGHASH_SINGLE, SIGVERSION_BASE, &keys[0].compressed}, // no output 2: digest one
        {0, SIGHASH_ALL, SIGVERSION_WITNESS_V0, &keys[0].compressed},
        {2, SIGHASH_SINGLE, SIGVERSION_WITNESS_V0, &keys[0].compressed},
        {1, SIGHASH_NONE | SIGHASH_ANYONECANPAY, SIGVERSION_WITNESS_V0, &keys[0].compressed},
    };
    // Requests, signatures and cases run in the same order, so index i means the same row in all
    // three.
    std::vector<SignRequest> requests;
    for (const auto& c : cases) {
        requests.push_back({SECRET, SignatureHash(code, tx, c.nIn, c.hashType, amount, c.sigversion)});
    }
    const std::vector<valtype> sigs = PySign(requests);
    ASSERT_EQ(sigs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        valtype sig = sigs[i];
        // PySign returns the bare DER signature. The checker expects the hash type as one more
        // byte behind it and takes its digest type from there.
        sig.push_back(c.hashType);
        const TransactionSignatureChecker checker(&tx, c.nIn, amount, txdata);
        EXPECT_TRUE(checker.CheckSig(sig, *c.key, code, c.sigversion)) << i;
        // Another amount changes only the witness digest.
        const TransactionSignatureChecker other(&tx, c.nIn, amount + 1);
        // The second checker also gets no precomputed data, so the legacy rows, which still verify
        // with it, cover that path too.
        EXPECT_EQ(other.CheckSig(sig, *c.key, code, c.sigversion), c.sigversion == SIGVERSION_BASE) << i;
        // Another hash-type byte or script code breaks it, except where
        // the digest is one whatever they are.
        if (DigestHex(requests[i].digest) == ONE) continue;
        valtype retyped = sigs[i];
        // The exclusive-or flips the top bit and nothing else: 0x01 becomes 0x81 and 0x83 becomes
        // 0x03. The type stays a defined one, so the failure comes from the digest.
        retyped.push_back(c.hashType ^ SIGHASH_ANYONECANPAY);
        EXPECT_FALSE(checker.CheckSig(retyped, *c.key, code, c.sigversion)) << i;
        // A NOP changes nothing about what the script does, but it is part of the hashed script
        // code.
        EXPECT_FALSE(checker.CheckSig(sig, *c.key, code + Asm("NOP"), c.sigversion)) << i;
    }
    // A signature over one serves every input whose digest is one.
    valtype one_sig = sigs[3];
    one_sig.push_back(SIGHASH_SINGLE);
    // Input 7 of a transaction with three inputs. Index and script code both differ from what row
    // 3 was signed for, and the signature fits because neither enters the constant digest.
    const TransactionSignatureChecker beyond(&tx, 7, amount);
    EXPECT_TRUE(beyond.CheckSig(one_sig, keys[0].compressed, Asm("RETURN"), SIGVERSION_BASE));

    // Malformed keys and signatures answer false.
    const TransactionSignatureChecker checker(&tx, 0, amount);
    valtype good = sigs[0];
    good.push_back(SIGHASH_ALL);
    // 32 bytes behind a compressed-key header that calls for 33.
    valtype short_key(keys[0].compressed.begin(), keys[0].compressed.end() - 1);
    EXPECT_FALSE(checker.CheckSig(good, short_key, code, SIGVERSION_BASE));
    EXPECT_FALSE(checker.CheckSig(valtype(), keys[0].compressed, code, SIGVERSION_BASE));
    // Taking the hash-type byte off leaves an empty signature, a case of its own next to the
    // wholly empty vector above.
    EXPECT_FALSE(checker.CheckSig(valtype{SIGHASH_ALL}, keys[0].compressed, code, SIGVERSION_BASE));
}

// Hash-type bytes that name no defined type: signatures over the reference
// digest of each (not over the node's own SignatureHash) verify without
// STRICTENC and are refused with it, in legacy and witness spends alike.
TEST(TransactionChecker, UndefinedHashTypesAgainstReferenceDigests)
{
    const std::vector<PyKey> keys = MakePyKeys({SECRET});
    ASSERT_EQ(keys.size(), 1u);
    const valtype& pub = keys[0].compressed;
    std::mt19937 rng(2718);
    CMutableTransaction mtx = RandomTransaction(rng, false);
    mtx.vin.resize(3);
    mtx.vout.resize(2);
    for (auto& in : mtx.vin) in.scriptWitness.SetNull();
    const CTransaction tx(mtx);
    const PrecomputedTransactionData txdata(tx);
    const CAmount amount = 987654321;

    const CScript p2pk = CScript() << pub << OP_CHECKSIG;
    // The 20-byte key hash is both the witness program in the output and the hash inside the
    // script code that is signed.
    const uint160 keyHash = Hash160(pub.begin(), pub.end());
    const valtype program(keyHash.begin(), keyHash.end());
    const CScript p2wpkh = CScript() << OP_0 << program;
    // The output holds just the version and the key hash. Under the version 0 rules the signed
    // script code is the matching pay-to-key-hash script, so the reference must be handed this and
    // not p2wpkh.
    const CScript witnessCode = CScript() << OP_DUP << OP_HASH160 << program << OP_EQUALVERIFY << OP_CHECKSIG;
    const unsigned int P2SH_WITNESS = SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_WITNESS;

    struct Case {
        int hashType;
        unsigned int nIn;
        SigVersion sigversion;
    };
    std::vector<Case> cases;
    unsigned int nIn = 0;
    for (int hashType : {0x00, 0x04, 0x21, 0x41, 0x84}) {
        // Five types times two versions give ten cases. The input index goes round 0, 1, 2, 0 and
        // so on, so type 0x00 is legacy on input 0 and witness on input 1, and type 0x04 is legacy
        // on input 2.
        for (SigVersion sv : {SIGVERSION_BASE, SIGVERSION_WITNESS_V0}) cases.push_back({hashType, nIn++ % 3, sv});
    }
    std::string in;
    for (const Case& c : cases) {
        const CScript& code = c.sigversion == SIGVERSION_BASE ? p2pk : witnessCode;
        in += TxHex(tx) + " " + HexStr(code.begin(), code.end()) + " " + std::to_string(c.nIn) + " " +
              std::to_string(c.hashType) + " " + std::to_string(amount) + " " + std::to_string(int(c.sigversion)) + "\n";
    }
    const std::vector<std::string> digests = SplitLines(RunPython("sighash_oracle.py", in));
    ASSERT_EQ(digests.size(), cases.size());
    std::vector<SignRequest> requests;
    for (const std::string& d : digests) {
        const valtype bytes = ParseHex(d);
        // The copy below writes into a fixed 32-byte value, so a digest of another length must not
        // get past this line.
        ASSERT_EQ(bytes.size(), 32u);
        uint256 digest;
        // Copied byte for byte, since the reference prints in storage order. Parsing the text as a
        // displayed hash would reverse it.
        std::copy(bytes.begin(), bytes.end(), digest.begin());
        requests.push_back({SECRET, digest});
    }
    const std::vector<valtype> der = PySign(requests);
    ASSERT_EQ(der.size(), cases.size());

    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        valtype sig = der[i];
        sig.push_back(uint8_t(c.hashType));
        CScript scriptSig, scriptPubKey;
        CScriptWitness witness;
        if (c.sigversion == SIGVERSION_BASE) {
            // The legacy spend carries the signature in the unlocking script.
            scriptSig << sig;
            scriptPubKey = p2pk;
        } else {
            // The witness spend carries signature and key, in this order, and leaves scriptSig
            // empty, which a native witness output requires.
            witness.stack = {sig, pub};
            scriptPubKey = p2wpkh;
        }
        const TransactionSignatureChecker checker(&tx, c.nIn, amount, txdata);
        for (const bool strict : {false, true}) {
            const unsigned int flags = P2SH_WITNESS | (strict ? SCRIPT_VERIFY_STRICTENC : 0);
            // Starts from a code that neither outcome expects, so a verification that leaves the
            // error unset is noticed.
            ScriptError err = SCRIPT_ERR_UNKNOWN_ERROR;
            const bool ok = VerifyScript(scriptSig, scriptPubKey, &witness, flags, checker, &err);
            // The same spend is run twice with one flag changed. Success in the first run shows
            // that the refusal in the second is due to the type byte and not to a bad signature.
            EXPECT_EQ(ok, !strict) << "type " << c.hashType << " sigversion " << c.sigversion << " strict " << strict;
            EXPECT_EQ(err, strict ? SCRIPT_ERR_SIG_HASHTYPE : SCRIPT_ERR_OK)
                << "type " << c.hashType << " sigversion " << c.sigversion << ": " << ScriptErrorString(err);
        }
    }
}

TEST(SignatureEncoding, StrictDerTable)
{
    auto sig = [](const std::string& r, const std::string& s) {
        const valtype R = ParseHex(r), S = ParseHex(s);
        // The second byte counts what follows it without the hash type: two tag and length pairs
        // plus both numbers. For two 32-byte numbers this is 4 + 32 + 32 = 68, and the whole
        // vector has 68 + 2 + 1 = 71 bytes.
        valtype v{0x30, uint8_t(4 + R.size() + S.size()), 0x02, uint8_t(R.size())};
        v.insert(v.end(), R.begin(), R.end());
        v.push_back(0x02);
        v.push_back(uint8_t(S.size()));
        v.insert(v.end(), S.begin(), S.end());
        v.push_back(SIGHASH_ALL);
        return v;
    };
    // The 32-byte numbers start with 0x11 and 0x22, so their top bit is clear. r33 starts with ff
    // behind the 00, and the zero is needed because the number would otherwise read as negative.
    const std::string r32(64, '1'), s32(64, '2'), r33 = "00" + std::string(64, 'f');
    // Changes one byte of a copy. With two 32-byte numbers, R's tag and length are at 2 and 3, S's
    // tag and length at 36 and 37, and the hash type at 70.
    auto with = [](valtype v, size_t pos, uint8_t b) { v[pos] = b; return v; };
    // Seven bytes surround the two numbers, so one-byte numbers give the minimum of 9 and two
    // padded 33-byte numbers the maximum of 73. In the last two rows S's length would be at 5 + 4
    // = 9, the vector's size, and at 5 + 3 = 8, its last byte.
    const struct {
        valtype sig;
        bool valid;
        const char* what;
    } rows[] = {
        {sig(r32, s32), true, "plain 71 bytes"},
        {sig(r33, "00" + std::string(64, 'f')), true, "73 bytes, both padded"},
        {sig("0080" + std::string(64, 'f'), r33), false, "74 bytes"},
        {sig("01", "01"), true, "9 bytes"},
        {valtype{0x30, 0x05, 0x02, 0x01, 0x01, 0x02, 0x00, 0x01}, false, "8 bytes"},
        {sig("007f", s32), false, "R with needless zero"},
        {sig("0080", s32), true, "R with needed zero"},
        {sig("00", s32), true, "R one zero byte"},
        {sig("80", s32), false, "negative R"},
        {sig(r32, "007f"), false, "S with needless zero"},
        {sig(r32, "0080"), true, "S with needed zero"},
        {sig(r32, "ff"), false, "negative S"},
        {sig("", s32), false, "empty R"},
        {sig(r32, ""), false, "empty S"},
        {with(sig(r32, s32), 0, 0x31), false, "not a sequence"},
        {with(sig(r32, s32), 1, 0x45), false, "wrong total length"},
        {with(sig(r32, s32), 2, 0x03), false, "R not an integer"},
        {with(sig(r32, s32), 36, 0x03), false, "S not an integer"},
        {with(sig(r32, s32), 3, 0x40), false, "R length past the end"},
        {with(sig(r32, s32), 37, 0x21), false, "S length mismatch"},
        // R's length points S's length byte exactly at the end, or at the
        // hash-type byte: both must fail without reading past the buffer.
        {valtype{0x30, 0x06, 0x02, 0x04, 0x01, 0x02, 0x01, 0x01, 0x01}, false, "S length byte past the end"},
        {valtype{0x30, 0x06, 0x02, 0x03, 0x01, 0x02, 0x01, 0x01, 0x01}, false, "S length byte is the hash type"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(IsValidSignatureEncoding(r.sig), r.valid) << r.what << " " << HexStr(r.sig);
        ScriptError err = SCRIPT_ERR_OK;
        // With DERSIG alone the flag-driven check must agree with the plain format test, and it
        // names the reason on top.
        EXPECT_EQ(CheckSignatureEncoding(r.sig, SCRIPT_VERIFY_DERSIG, &err), r.valid) << r.what;
        EXPECT_EQ(err, r.valid ? SCRIPT_ERR_OK : SCRIPT_ERR_SIG_DER) << r.what;
        // Without an encoding flag anything goes.
        EXPECT_TRUE(CheckSignatureEncoding(r.sig, SCRIPT_VERIFY_NONE, nullptr)) << r.what;
    }
    // An empty signature passes all three encoding rules, because it is the regular way to let a
    // signature check fail without failing the encoding. A null error pointer is accepted.
    EXPECT_TRUE(CheckSignatureEncoding(valtype(), SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S | SCRIPT_VERIFY_STRICTENC, nullptr));
}

TEST(SignatureEncoding, LowSAndHashTypeTable)
{
    // The transaction has no inputs, so this is the constant one. Any digest would do, since the
    // test looks at encodings and verifies nothing.
    const uint256 digest = SignatureHash(CScript(), CTransaction(), 0, 1, 0, SIGVERSION_BASE);
    // The third field asks for the low or the high form of S over the same digest.
    const std::vector<valtype> sigs = PySign({{SECRET, digest, false}, {SECRET, digest, true}});
    ASSERT_EQ(sigs.size(), 2u);
    auto typed = [](valtype v, uint8_t t) { v.push_back(t); return v; };
    const valtype low = typed(sigs[0], SIGHASH_ALL), high = typed(sigs[1], SIGHASH_ALL);
    // R = 1 and S at the low-S boundary: half the curve order, and one more.
    auto rs = [](const std::string& s) { return ParseHex("30250201010220" + s + "01"); };
    // The total length 0x25 is 37: three bytes for R, two for the tag and length of S, and 32 for
    // S. S starts with 7f, so it needs no padding.
    const valtype half = rs("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0");
    const valtype halfPlusOne = rs("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a1");
    // The type is judged without the ANYONECANPAY bit and must then be 1 to 3: 0x83 gives 3 and
    // passes, 0x84 gives 4, 0x80 gives 0, and 0x41 keeps its stray bit. The row with high S and
    // type 0x00 fixes the order: S is judged before the type.
    const struct {
        valtype sig;
        unsigned int flags;
        ScriptError err;
    } rows[] = {
        {low, SCRIPT_VERIFY_LOW_S, SCRIPT_ERR_OK},
        {high, SCRIPT_VERIFY_LOW_S, SCRIPT_ERR_SIG_HIGH_S},
        {high, SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_OK},
        {typed(sigs[0], 0x00), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_SIG_HASHTYPE},
        {typed(sigs[0], 0x04), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_SIG_HASHTYPE},
        {typed(sigs[0], 0x80), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_SIG_HASHTYPE},
        {typed(sigs[0], 0x84), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_SIG_HASHTYPE},
        {typed(sigs[0], 0x41), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_SIG_HASHTYPE},
        {typed(sigs[0], 0x83), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_OK},
        {typed(sigs[0], 0x03), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_OK},
        {typed(sigs[0], 0x00), SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S, SCRIPT_ERR_OK},
        {typed(sigs[1], 0x00), SCRIPT_VERIFY_LOW_S | SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_SIG_HIGH_S},
        {half, SCRIPT_VERIFY_LOW_S, SCRIPT_ERR_OK},         // S exactly half the order
        {halfPlusOne, SCRIPT_VERIFY_LOW_S, SCRIPT_ERR_SIG_HIGH_S},
        {typed(sigs[0], 0x81), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_OK},
        {typed(sigs[0], 0x82), SCRIPT_VERIFY_STRICTENC, SCRIPT_ERR_OK},
    };
    for (const auto& r : rows) {
        ScriptError err = SCRIPT_ERR_OK;
        EXPECT_EQ(CheckSignatureEncoding(r.sig, r.flags, &err), r.err == SCRIPT_ERR_OK) << HexStr(r.sig);
        EXPECT_EQ(err, r.err) << HexStr(r.sig) << " flags " << r.flags;
    }
}

TEST(SignatureEncoding, PublicKeyTable)
{
    const std::vector<PyKey> keys = MakePyKeys({SECRET});
    ASSERT_EQ(keys.size(), 1u);
    const valtype c = keys[0].compressed, u = keys[0].uncompressed;
    // Replaces the header byte and keeps the length, which makes header and length disagree.
    auto with = [](valtype v, uint8_t h) { v[0] = h; return v; };
    const unsigned int SE = SCRIPT_VERIFY_STRICTENC, WP = SCRIPT_VERIFY_WITNESS_PUBKEYTYPE;
    // Accepted are 33 bytes with header 02 or 03 and 65 bytes with header 04. The last two rows
    // fix the order: one bad key gives the witness error under the witness flag alone, but the
    // general one when STRICTENC is set too.
    const struct {
        valtype key;
        unsigned int flags;
        SigVersion sv;
        ScriptError err;
    } rows[] = {
        {c, SE, SIGVERSION_BASE, SCRIPT_ERR_OK},
        {u, SE, SIGVERSION_BASE, SCRIPT_ERR_OK},
        {with(c, 0x03), SE, SIGVERSION_BASE, SCRIPT_ERR_OK},
        {with(c, 0x04), SE, SIGVERSION_BASE, SCRIPT_ERR_PUBKEYTYPE},
        {with(u, 0x02), SE, SIGVERSION_BASE, SCRIPT_ERR_PUBKEYTYPE},
        {with(u, 0x06), SE, SIGVERSION_BASE, SCRIPT_ERR_PUBKEYTYPE},
        {with(u, 0x07), SE, SIGVERSION_BASE, SCRIPT_ERR_PUBKEYTYPE},
        {valtype(c.begin(), c.end() - 1), SE, SIGVERSION_BASE, SCRIPT_ERR_PUBKEYTYPE},
        {valtype(), SE, SIGVERSION_BASE, SCRIPT_ERR_PUBKEYTYPE},
        {with(u, 0x06), 0, SIGVERSION_BASE, SCRIPT_ERR_OK},
        {u, WP, SIGVERSION_WITNESS_V0, SCRIPT_ERR_WITNESS_PUBKEYTYPE},
        {u, WP, SIGVERSION_BASE, SCRIPT_ERR_OK},
        {c, WP | SE, SIGVERSION_WITNESS_V0, SCRIPT_ERR_OK},
        {with(c, 0x04), WP, SIGVERSION_WITNESS_V0, SCRIPT_ERR_WITNESS_PUBKEYTYPE},
        {with(c, 0x04), WP | SE, SIGVERSION_WITNESS_V0, SCRIPT_ERR_PUBKEYTYPE},
    };
    for (const auto& r : rows) {
        ScriptError err = SCRIPT_ERR_OK;
        EXPECT_EQ(CheckPubKeyEncoding(r.key, r.flags, r.sv, &err), r.err == SCRIPT_ERR_OK) << HexStr(r.key);
        EXPECT_EQ(err, r.err) << HexStr(r.key);
    }
}

TEST(TransactionChecker, LockTimeTable)
{
    // 500000000 divides block heights from times. Operand and transaction lock time must be on the
    // same side of it, and then the operand may not exceed the lock time. A final sequence
    // switches the lock time off, so the check cannot succeed.
    const struct {
        uint32_t txLockTime;
        uint32_t sequence;
        // 64 bits wide because the operand 0xffffffff must stay positive.
        int64_t n;
        bool ok;
    } rows[] = {
        {100, 0, 100, true},
        {100, 0, 99, true},
        {100, 0, 101, false},
        {100, 0, 0, true},
        {499999999, 0, 500000000, false}, // height against time
        {500000000, 0, 499999999, false}, // time against height
        {500000000, 0, 500000000, true},
        {0xffffffff, 0, 0xffffffff, true},
        {100, 0xffffffff, 100, false}, // final input
        {100, 0xfffffffe, 100, true},
    };
    for (const auto& r : rows) {
        CMutableTransaction mtx;
        mtx.nLockTime = r.txLockTime;
        mtx.vin.resize(1);
        mtx.vin[0].nSequence = r.sequence;
        const CTransaction tx(mtx);
        const TransactionSignatureChecker checker(&tx, 0, 0);
        EXPECT_EQ(checker.CheckLockTime(CScriptNum(r.n)), r.ok) << r.txLockTime << " " << r.n;
    }
}

TEST(TransactionChecker, SequenceTable)
{
    // T marks a relative lock as time instead of height, and D switches the input's relative lock
    // off.
    const uint32_t T = CTxIn::RELATIVE_LOCK_TIME_FLAG, D = CTxIn::RELATIVE_LOCK_DISABLE_FLAG;
    // The comparison uses the type bit and the low 16 bits. So 0x003f0000 | 10 counts as 10, and
    // 0x1000000ffff counts as 0xffff, while T | 10 and 10 are different kinds and do not compare.
    const struct {
        // Signed, as in the transaction, although the check reads it as unsigned.
        int32_t version;
        uint32_t sequence;
        int64_t n;
        bool ok;
    } rows[] = {
        {2, 10, 10, true},
        {2, 10, 9, true},
        {2, 10, 11, false},
        {1, 10, 10, false},  // version 1
        {0, 10, 10, false},
        {-1, 10, 10, true},  // 0xffffffff read unsigned is at least 2
        {2, D | 10, 10, false}, // the input's lock is disabled
        {2, T | 10, 10, false}, // time against height
        {2, 10, T | 10, false},
        {2, T | 10, T | 10, true},
        {2, T | 10, T | 11, false},
        {2, 0x003f0000 | 10, 10, true},     // bits outside the mask do not take part
        {2, 10, 0x003f0000 | 10, true},
        {2, 0xffff, 0x1000000ffffLL, true}, // a 5-byte operand, masked
    };
    for (const auto& r : rows) {
        CMutableTransaction mtx;
        mtx.nVersion = r.version;
        mtx.vin.resize(1);
        mtx.vin[0].nSequence = r.sequence;
        const CTransaction tx(mtx);
        const TransactionSignatureChecker checker(&tx, 0, 0);
        EXPECT_EQ(checker.CheckSequence(CScriptNum(r.n)), r.ok) << r.version << " " << r.sequence << " " << r.n;
    }
}

TEST(TransactionChecker, MissingInputAnswersFalse)
{
    // A checker for an input the transaction does not have: the lock-time,
    // sequence and witness signature checks answer false rather than read
    // past the inputs (the legacy digest is one there, tested above).
    const std::vector<PyKey> keys = MakePyKeys({SECRET});
    ASSERT_EQ(keys.size(), 1u);
    CMutableTransaction mtx;
    // Version, lock time and sequence are chosen so that both lock checks succeed for input 0. The
    // false answers for input 1 can then come from nothing but the index.
    mtx.nVersion = 2;
    mtx.nLockTime = 100;
    mtx.vin.resize(1);
    mtx.vin[0].nSequence = 10;
    mtx.vout.emplace_back(1, Asm("1"));
    const CTransaction tx(mtx);
    const TransactionSignatureChecker present(&tx, 0, 0), missing(&tx, 1, 0);
    EXPECT_TRUE(present.CheckLockTime(CScriptNum(100)));
    EXPECT_FALSE(missing.CheckLockTime(CScriptNum(100)));
    EXPECT_TRUE(present.CheckSequence(CScriptNum(10)));
    EXPECT_FALSE(missing.CheckSequence(CScriptNum(10)));
    const uint256 digest = SignatureHash(Asm("CHECKSIG"), tx, 0, SIGHASH_ALL, 0, SIGVERSION_WITNESS_V0);
    const std::vector<valtype> sigs = PySign({{SECRET, digest}});
    ASSERT_EQ(sigs.size(), 1u);
    valtype sig = sigs[0];
    sig.push_back(SIGHASH_ALL);
    // Shows first that the signature is good for the existing input, so that the refusal on the
    // next line means something.
    EXPECT_TRUE(present.CheckSig(sig, keys[0].compressed, Asm("CHECKSIG"), SIGVERSION_WITNESS_V0));
    EXPECT_FALSE(missing.CheckSig(sig, keys[0].compressed, Asm("CHECKSIG"), SIGVERSION_WITNESS_V0));
}

// The base class stands for having no transaction at all. Even operands of zero are refused, which
// a real transaction could satisfy, so scripts with such checks fail under it.
TEST(TransactionChecker, PlainCheckerRefusesEverything)
{
    const BaseSignatureChecker checker;
    EXPECT_FALSE(checker.CheckSig(valtype{1, 2}, valtype(33, 2), CScript(), SIGVERSION_BASE));
    EXPECT_FALSE(checker.CheckSig(valtype(), valtype(), CScript(), SIGVERSION_WITNESS_V0));
    EXPECT_FALSE(checker.CheckLockTime(CScriptNum(0)));
    EXPECT_FALSE(checker.CheckSequence(CScriptNum(0)));
}
