// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The standard output forms: Solver's shape table, destinations to scripts
// and back, and the destination order.

#include <script/standard.h>

#include <key/key.h>
#include <key/pubkey.h>
#include <util/hash.h>
#include <util/strencodings.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <set>

namespace {

// Checks how output scripts are classified, how they are built from destinations and keys, and how
// destinations are read back out of them. Small byte helpers assemble the input scripts opcode by
// opcode, so most expectations do not lean on the builders under test. Tables then feed these
// scripts to Solver, ExtractDestination and ExtractDestinations, and the output arguments are
// preset to recognisable values to show what a call writes when it fails. The remaining tests
// cover the witness form of a script and the ordering that lets destinations serve as set keys.
typedef std::vector<unsigned char> Bytes;

// Joins the parts in order with nothing between them. A braced list such as {0x76, 0xa9} is taken
// as raw opcode bytes; data that needs a length byte has to go through Push first.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A direct push of the bytes (all pushes here are below 76 bytes).
Bytes Push(const Bytes& b) { return Cat({{(unsigned char)b.size()}, b}); }

// The iterator pair copies the bytes as they are. Handing the vector itself to CScript would make
// a script that is one push of those bytes.
CScript Script(const Bytes& b) { return CScript(b.begin(), b.end()); }

// Returns the serialized public key for the secret number n: 33 bytes when compressed, 65 when
// not. The same n gives the same key in each test. Keep n within 1 to 255, because it is cut to
// one byte and a zero secret is not a valid key.
Bytes KeyBytes(int n, bool compressed)
{
    Bytes secret(32, 0);
    // The secret is a big-endian number, so the last byte is the least significant and the secret
    // equals n.
    secret[31] = (unsigned char)n;
    CKey k;
    k.Set(secret.begin(), secret.end(), compressed);
    CPubKey p = k.GetPubKey();
    return Bytes(p.begin(), p.end());
}

} // namespace

TEST(ScriptStandard, SolverShapes)
{
    const Bytes K1 = KeyBytes(1, true), K2 = KeyBytes(2, true), U = KeyBytes(3, false);
    const Bytes H(20, 0x5a), H21(21, 0x5a), P32(32, 0x77);
    // 33 bytes long like a compressed key, but 0x05 is not a public key header. The rows that use
    // it expect success, which shows that Solver goes by length and leaves the check of the key to
    // others.
    const Bytes NOTKEY = Cat({{0x05}, Bytes(32, 0x11)});
    Bytes k16; // 16 keys
    // The expected solutions for 16-of-16 are the required count, the 16 keys in script order and
    // the key count, 18 entries in all. The counts are one-byte vectors holding the number 16, not
    // the opcode 0x60.
    std::vector<Bytes> sol16 = {{16}};
    for (int i = 1; i <= 16; i++) {
        Bytes k = KeyBytes(i, true);
        k16 = Cat({k16, Push(k)});
        sol16.push_back(k);
    }
    sol16.push_back({16});

    // A false result comes in two kinds. With TX_NONSTANDARD no shape matched and the solutions
    // are empty. With TX_MULTISIG the shape matched but the counts are unacceptable, and the
    // parsed parts are still handed out: 0x52, one key, 0x51, 0xae gives {2}, the key and {1}, and
    // fails because 2 exceeds 1.
    struct Case {
        const char* name;
        Bytes script;
        bool ok;
        txnouttype type;
        std::vector<Bytes> solutions;
    } cases[] = {
        {"pubkey", Cat({Push(K1), {0xac}}), true, TX_PUBKEY, {K1}},
        {"pubkey uncompressed", Cat({Push(U), {0xac}}), true, TX_PUBKEY, {U}},
        {"pubkey of any content", Cat({Push(NOTKEY), {0xac}}), true, TX_PUBKEY, {NOTKEY}},
        {"pubkey of 32 bytes", Cat({Push(Bytes(32, 2)), {0xac}}), false, TX_NONSTANDARD, {}},
        {"pubkey of 66 bytes", Cat({Push(Bytes(66, 4)), {0xac}}), false, TX_NONSTANDARD, {}},
        {"pubkey with trailing byte", Cat({Push(K1), {0xac, 0x61}}), false, TX_NONSTANDARD, {}},
        {"pubkeyhash", Cat({{0x76, 0xa9}, Push(H), {0x88, 0xac}}), true, TX_PUBKEYHASH, {H}},
        {"pubkeyhash of 21 bytes", Cat({{0x76, 0xa9}, Push(H21), {0x88, 0xac}}), false, TX_NONSTANDARD, {}},
        // Placeholders check the pushed data, not the push opcode.
        {"pubkeyhash via PUSHDATA1", Cat({{0x76, 0xa9, 0x4c, 0x14}, H, {0x88, 0xac}}), true, TX_PUBKEYHASH, {H}},
        {"truncated push", Cat({{0x76, 0xa9, 0x14}, Bytes(10, 1)}), false, TX_NONSTANDARD, {}},
        {"scripthash", Cat({{0xa9}, Push(H), {0x87}}), true, TX_SCRIPTHASH, {H}},
        {"scripthash with trailing byte", Cat({{0xa9}, Push(H), {0x87, 0x87}}), false, TX_NONSTANDARD, {}},
        {"1-of-2", Cat({{0x51}, Push(K1), Push(K2), {0x52, 0xae}}), true, TX_MULTISIG, {{1}, K1, K2, {2}}},
        {"1-of-2 mixed", Cat({{0x51}, Push(U), Push(NOTKEY), {0x52, 0xae}}), true, TX_MULTISIG, {{1}, U, NOTKEY, {2}}},
        {"16-of-16", Cat({{0x60}, k16, {0x60, 0xae}}), true, TX_MULTISIG, sol16},
        {"m > n", Cat({{0x52}, Push(K1), {0x51, 0xae}}), false, TX_MULTISIG, {{2}, K1, {1}}},
        {"m = 0", Cat({{0x00}, Push(K1), {0x51, 0xae}}), false, TX_MULTISIG, {{0}, K1, {1}}},
        {"n = 0", Cat({{0x00}, {0x00, 0xae}}), false, TX_MULTISIG, {{0}, {0}}},
        {"no keys", Cat({{0x51}, {0x51, 0xae}}), false, TX_MULTISIG, {{1}, {1}}},
        {"n disagrees", Cat({{0x51}, Push(K1), Push(K2), {0x53, 0xae}}), false, TX_MULTISIG, {{1}, K1, K2, {3}}},
        {"m not a small integer", Cat({{0x4f}, Push(K1), {0x51, 0xae}}), false, TX_NONSTANDARD, {}},
        {"witness keyhash", Cat({{0x00}, Push(H)}), true, TX_WITNESS_V0_KEYHASH, {H}},
        {"witness scripthash", Cat({{0x00}, Push(P32)}), true, TX_WITNESS_V0_SCRIPTHASH, {P32}},
        {"witness v0 of 23 bytes", Cat({{0x00}, Push(Bytes(23, 1))}), false, TX_NONSTANDARD, {}},
        {"witness v1", Cat({{0x51}, Push(P32)}), false, TX_NONSTANDARD, {}},
        {"witness v16 of 2 bytes", {0x60, 0x02, 0xaa, 0xbb}, false, TX_NONSTANDARD, {}},
        {"OP_RETURN", {0x6a}, true, TX_NULLDATA, {}},
        {"OP_RETURN pushes", Cat({{0x6a}, Push(Bytes(75, 1)), {0x4c, 0x64}, Bytes(100, 2), {0x00, 0x51, 0x60}}), true, TX_NULLDATA, {}},
        {"OP_RETURN OP_DUP", {0x6a, 0x76}, false, TX_NONSTANDARD, {}},
        {"OP_RETURN truncated push", {0x6a, 0x05, 0x01}, false, TX_NONSTANDARD, {}},
        {"empty", {}, false, TX_NONSTANDARD, {}},
        {"OP_CHECKSIG alone", {0xac}, false, TX_NONSTANDARD, {}},
    };
    for (const Case& c : cases) {
        txnouttype type = TX_NULLDATA;
        // One junk entry that no row expects, so Solver has to clear the vector even when it
        // returns false.
        std::vector<Bytes> solutions = {{9, 9}};
        EXPECT_EQ(Solver(Script(c.script), type, solutions), c.ok) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(solutions, c.solutions) << c.name;
    }
}

TEST(ScriptStandard, OutputTypeTexts)
{
    // The index is the enum value, so this table also fixes the numbering: the witness script hash
    // is 6 and comes before the witness key hash at 7.
    const char* texts[] = {"nonstandard", "pubkey", "pubkeyhash", "scripthash", "multisig", "nulldata",
                           "witness_v0_scripthash", "witness_v0_keyhash"};
    for (int t = 0; t < 8; t++) EXPECT_STREQ(GetTxnOutputType((txnouttype)t), texts[t]);
    // A value past the last type gives a null pointer, not "nonstandard", so a caller must check
    // before treating the result as text.
    EXPECT_EQ(GetTxnOutputType((txnouttype)8), nullptr);
    // Both settings are read without being set here, so anything in the same process that changes
    // them has to restore them for these checks to hold.
    EXPECT_TRUE(fAcceptDatacarrier);
    EXPECT_EQ(nMaxDatacarrierBytes, 83u);
}

// Runs a destination to its script and back, then does the same for raw keys, where the way back
// ends at the key's hash and not at the key.
TEST(ScriptStandard, DestinationsToScriptsAndBack)
{
    const Bytes K1 = KeyBytes(1, true), U = KeyBytes(3, false);
    const CPubKey pub(K1), upub(U);
    const CKeyID keyid = pub.GetID();
    const CScript redeem = GetScriptForMultisig(1, {pub, upub});
    const CScriptID scriptid(redeem);
    EXPECT_EQ(scriptid, CScriptID(Hash160(redeem.begin(), redeem.end())));
    // Braces are needed: with parentheses this line would declare a function instead of a
    // variable.
    const CScriptID empty_id{CScript()};
    EXPECT_EQ(HexStr(empty_id.begin(), empty_id.end()), "b472a266d0bd89c13706a4132ccfb16f7c3b9fcb");

    const std::string idhex = HexStr(keyid.begin(), keyid.end());
    const std::string shex = HexStr(scriptid.begin(), scriptid.end());
    // Expected scripts are hex built around the hash: 14 is the length byte for 20 bytes, between
    // the opcodes of the two forms. No destination gives an empty script.
    struct Case {
        CTxDestination dest;
        std::string script;
    } cases[] = {
        {CNoDestination(), ""},
        {keyid, "76a914" + idhex + "88ac"},
        {scriptid, "a914" + shex + "87"},
    };
    for (const Case& c : cases) {
        CScript s = GetScriptForDestination(c.dest);
        EXPECT_EQ(HexStr(s.begin(), s.end()), c.script);
        CTxDestination back = CKeyID(); // overwritten only on success
        bool ok = ExtractDestination(s, back);
        // which() is the index of the held alternative, and 0 is CNoDestination. Its empty script
        // has nothing to extract, so that row must fail while the two hash rows succeed.
        EXPECT_EQ(ok, c.dest.which() != 0);
        if (ok) {
            EXPECT_TRUE(back == c.dest);
        } else {
            EXPECT_TRUE(back == CTxDestination(CKeyID()));
        }
    }

    // Raw public keys: 35 and 67 bytes; an invalid key an empty push.
    struct RawCase {
        // The leading byte of the expected script is the key length, 0x21 for 33 and 0x41 for 65.
        // The invalid key is still written out, as 00ac, and extraction then fails.
        CPubKey key;
        std::string script;
    } raw_cases[] = {
        {pub, "21" + HexStr(K1) + "ac"},
        {upub, "41" + HexStr(U) + "ac"},
        {CPubKey(), "00ac"},
    };
    for (const RawCase& c : raw_cases) {
        CScript s = GetScriptForRawPubKey(c.key);
        EXPECT_EQ(HexStr(s.begin(), s.end()), c.script);
        CTxDestination dest;
        EXPECT_EQ(ExtractDestination(s, dest), c.key.IsValid());
        if (c.key.IsValid()) {
            // Paying to a key and paying to its hash lead to the same destination, so the two
            // script forms cannot be told apart afterwards.
            EXPECT_TRUE(dest == CTxDestination(c.key.GetID()));
        }
    }

    // A pay-to-pubkey output whose key has a bad header has no destination.
    Bytes bad = K1;
    // The length stays 33, so the script still has the pay-to-pubkey shape; the failure comes from
    // the key check that follows the shape match.
    bad[0] = 0x05;
    // Preset to a real key id, so the last check can show that a failed extraction leaves the
    // argument alone.
    CTxDestination dest = keyid;
    EXPECT_FALSE(ExtractDestination(Script(Cat({Push(bad), {0xac}})), dest));
    EXPECT_TRUE(dest == CTxDestination(keyid));

    EXPECT_EQ(HexStr(redeem.begin(), redeem.end()), "5121" + HexStr(K1) + "41" + HexStr(U) + "52ae");
    // The builder does not compare the two counts. It writes the 2-of-1 script that the "m > n"
    // row of SolverShapes rejects, so a caller has to keep the required count within the number of
    // keys.
    CScript m_above_n = GetScriptForMultisig(2, {pub});
    EXPECT_EQ(HexStr(m_above_n.begin(), m_above_n.end()), "5221" + HexStr(K1) + "51ae");
}

TEST(ScriptStandard, ExtractDestinations)
{
    const Bytes K1 = KeyBytes(1, true), K2 = KeyBytes(2, true);
    Bytes bad1 = K1, bad2 = K2;
    bad1[0] = 0x05;
    bad2[0] = 0x04; // 33 bytes under an uncompressed header
    const CKeyID id1 = CPubKey(K1).GetID(), id2 = CPubKey(K2).GetID();
    const Bytes H(20, 0x5a), P32(32, 0x77);

    // Malformed keys are dropped from the destinations, but the required count stays as the script
    // states it. The 2-of-2 row with one bad key therefore gives one destination and required 2,
    // so required can exceed the size of the list. With no usable key left the call fails.
    struct Case {
        const char* name;
        Bytes script;
        bool ok;
        txnouttype type;
        std::vector<CTxDestination> dests;
        // In the nulldata and nonstandard rows -7 is the preset from the loop below, meaning the
        // argument was not written. The other failing rows expect 1, so there the count is written
        // before the call gives up.
        int required;
    } cases[] = {
        {"1-of-2", Cat({{0x51}, Push(K1), Push(K2), {0x52, 0xae}}), true, TX_MULTISIG, {id1, id2}, 1},
        {"2-of-2, one malformed", Cat({{0x52}, Push(bad1), Push(K2), {0x52, 0xae}}), true, TX_MULTISIG, {id2}, 2},
        {"1-of-2, both malformed", Cat({{0x51}, Push(bad1), Push(bad2), {0x52, 0xae}}), false, TX_MULTISIG, {}, 1},
        {"pubkeyhash", Cat({{0x76, 0xa9}, Push(H), {0x88, 0xac}}), true, TX_PUBKEYHASH, {CKeyID(uint160(H))}, 1},
        {"scripthash", Cat({{0xa9}, Push(H), {0x87}}), true, TX_SCRIPTHASH, {CScriptID(uint160(H))}, 1},
        {"pubkey", Cat({Push(K1), {0xac}}), true, TX_PUBKEY, {id1}, 1},
        {"malformed pubkey", Cat({Push(bad1), {0xac}}), false, TX_PUBKEY, {}, 1},
        {"witness keyhash", Cat({{0x00}, Push(H)}), false, TX_WITNESS_V0_KEYHASH, {}, 1},
        {"witness scripthash", Cat({{0x00}, Push(P32)}), false, TX_WITNESS_V0_SCRIPTHASH, {}, 1},
        {"nulldata", {0x6a, 0x01, 0x01}, false, TX_NULLDATA, {}, -7},
        {"nonstandard", {0x61}, false, TX_NONSTANDARD, {}, -7},
    };
    for (const Case& c : cases) {
        txnouttype type = TX_SCRIPTHASH;
        // The preset entry must be gone afterwards in each row, including the failing ones, so the
        // call clears the list before it decides.
        std::vector<CTxDestination> dests = {CNoDestination()};
        int required = -7;
        EXPECT_EQ(ExtractDestinations(Script(c.script), type, dests, required), c.ok) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_TRUE(dests == c.dests) << c.name;
        EXPECT_EQ(required, c.required) << c.name;
    }
}

TEST(ScriptStandard, WitnessScripts)
{
    const Bytes K1 = KeyBytes(1, true), K2 = KeyBytes(2, true);
    const CKeyID id1 = CPubKey(K1).GetID();
    const CScript p2pk = GetScriptForRawPubKey(CPubKey(K1));
    const CScript p2pkh = GetScriptForDestination(id1);
    const CScript multi = GetScriptForMultisig(1, {CPubKey(K1), CPubKey(K2)});
    const CScript garbage = Script({0x61, 0x4c}); // not even parsable
    const CScript empty;

    // Computes the digest directly with OpenSSL, so the expected program does not come from the
    // hashing code inside the function under test.
    auto sha256 = [](const CScript& s) {
        unsigned char md[32];
        SHA256(s.data(), s.size(), md);
        return Bytes(md, md + 32);
    };
    // A pay-to-pubkey and a pay-to-pubkeyhash script for one key collapse into the same 20-byte
    // program, the key id. Anything else, even bytes that cannot be parsed or no bytes, becomes a
    // 32-byte program holding a single SHA-256 of the script, so a result here says nothing about
    // whether the script can be spent.
    struct Case {
        CScript script;
        Bytes expected;
    } cases[] = {
        {p2pk, Cat({{0x00, 0x14}, Bytes(id1.begin(), id1.end())})},
        {p2pkh, Cat({{0x00, 0x14}, Bytes(id1.begin(), id1.end())})},
        {multi, Cat({{0x00, 0x20}, sha256(multi)})},
        {garbage, Cat({{0x00, 0x20}, sha256(garbage)})},
        {empty, Cat({{0x00, 0x20}, sha256(empty)})},
    };
    for (const Case& c : cases) {
        CScript w = GetScriptForWitness(c.script);
        EXPECT_EQ(HexStr(w.begin(), w.end()), HexStr(c.expected));
    }
}

// A std::set needs a strict order in which unequal values never tie. This test checks that for
// destinations of mixed kinds.
TEST(ScriptStandard, DestinationOrder)
{
    uint160 low, high;
    *low.begin() = 0x01;       // stored byte 0 decides, not the hex text
    *(high.end() - 1) = 0xff;
    // A default-constructed destination holds CNoDestination, so the two must be equal and neither
    // may sort before the other.
    const CTxDestination none1, none2 = CNoDestination();
    const CTxDestination k_low = CKeyID(low), k_high = CKeyID(high);
    const CTxDestination s_low = CScriptID(low), s_zero = CScriptID(uint160());

    EXPECT_TRUE(none1 == none2);
    EXPECT_FALSE(none1 < none2);
    EXPECT_FALSE(none2 < none1);
    EXPECT_EQ(none1.which(), 0);
    // high is zero in its first stored byte and low has 0x01 there, so high sorts first although
    // its last byte is 0xff.
    EXPECT_TRUE(k_high < k_low);
    // The same 20 bytes as a key id and as a script id are different destinations, because the
    // kind is compared as well.
    EXPECT_FALSE(k_low == CTxDestination(CScriptID(low)));

    // Empty before every key id, every key id before every script id.
    const std::vector<CTxDestination> ordered = {none1, CKeyID(uint160()), k_high, k_low, s_zero, CScriptID(high), s_low};
    for (size_t i = 0; i < ordered.size(); i++) {
        // Comparing all pairs, in both directions and with themselves, covers irreflexivity,
        // asymmetry and transitivity for the seven values.
        for (size_t j = 0; j < ordered.size(); j++) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
            EXPECT_EQ(ordered[i] == ordered[j], i == j) << i << " " << j;
        }
    }
    // Filled in reverse, so the set has to sort the entries itself; the next check would also
    // notice an entry lost as a duplicate.
    std::set<CTxDestination> set(ordered.rbegin(), ordered.rend());
    EXPECT_TRUE(std::vector<CTxDestination>(set.begin(), set.end()) == ordered);
}
