// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Addresses and private-key texts on the three networks, against an
// independent Python encoder that holds its own copy of the prefixes.

#include <common/base58.h>

#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <script/standard.h>
#include <test/helpers/python.h>
#include <util/strencodings.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks the address and private-key texts that CKorvaneAddress and CKorvaneSecret write and read.
// The first test makes random keys for every network listed here, sends them to the Python encoder
// in one batch per network, and compares each returned text in both directions. The other two work
// from fixed bytes and cover acceptance per network, refusals, and sort order. The selected
// network is state shared by the whole process: texts are written with its prefixes, so each test
// calls SelectParams before it builds one.
const char* const NETWORKS[] = {"main", "test", "regtest"};

// Makes a text with a correct checksum from any prefix and payload, with no check of either, so a
// refusal further down comes from the prefix, size or form and not from a bad checksum. The vector
// starts out filled with the prefix and the copy overwrites all but byte 0: prefix 35 with 21
// payload bytes gives 22 bytes before encoding.
std::string Text(unsigned char prefix, const std::vector<unsigned char>& payload)
{
    std::vector<unsigned char> v(1 + payload.size(), prefix);
    std::copy(payload.begin(), payload.end(), v.begin() + 1);
    return EncodeBase58Check(v);
}

} // namespace

TEST(Base58Params, AddressesAndSecretsMatchPython)
{
    for (const char* net : NETWORKS) {
        SelectParams(net);
        struct Row {
            CKey key;
            CScript script;
        };
        std::vector<Row> rows;
        std::ostringstream in;
        for (int i = 0; i < 20; i++) {
            Row r;
            // True asks for a compressed public key. The second key of the script is uncompressed,
            // so the hashed script holds keys of both lengths.
            r.key.MakeNewKey(true);
            CKey other;
            other.MakeNewKey(false);
            r.script = GetScriptForMultisig(1, {r.key.GetPubKey(), other.GetPubKey()});
            CPubKey pub = r.key.GetPubKey();
            in << net << " " << HexStr(pub.begin(), pub.end()) << " " << HexStr(r.key.begin(), r.key.end()) << " "
               << HexStr(r.script.begin(), r.script.end()) << "\n";
            rows.push_back(r);
        }
        std::vector<std::string> lines = SplitLines(RunPython("b58_oracle.py", in.str(), {"address"}));
        // The oracle answers one line per input line and the loop below pairs them by index, so a
        // short answer has to stop the test here.
        ASSERT_EQ(lines.size(), rows.size()) << net;
        for (size_t i = 0; i < rows.size(); i++) {
            std::istringstream f(lines[i]);
            std::string keyaddr, scriptaddr, classicaddr, secret, secretc;
            // The order of the five fields is fixed by the oracle. A field that is missing leaves
            // its string empty, and the comparison with it then fails.
            f >> keyaddr >> scriptaddr >> classicaddr >> secret >> secretc;
            const CKey& key = rows[i].key;
            const CKeyID keyid = key.GetPubKey().GetID();
            const CScriptID scriptid(rows[i].script);

            EXPECT_EQ(CKorvaneAddress(CTxDestination(keyid)).ToString(), keyaddr) << net;
            EXPECT_EQ(CKorvaneAddress(CTxDestination(scriptid)).ToString(), scriptaddr) << net;
            // The constructor from a destination chooses the script prefix itself, so the other
            // script form can only be had through Set with the prefix type named.
            CKorvaneAddress classic;
            EXPECT_TRUE(classic.Set(scriptid, CChainParams::SCRIPT_ADDRESS));
            EXPECT_EQ(classic.ToString(), classicaddr) << net;
            CKorvaneAddress viaSet;
            EXPECT_TRUE(viaSet.Set(keyid));
            EXPECT_EQ(viaSet.ToString(), keyaddr);

            CKey uncompressed;
            // The same 32 secret bytes with the compression flag off. The two secret texts
            // therefore differ in form but must both lead back to these bytes.
            uncompressed.Set(key.begin(), key.end(), false);
            EXPECT_EQ(CKorvaneSecret(uncompressed).ToString(), secret) << net;
            EXPECT_EQ(CKorvaneSecret(key).ToString(), secretc) << net;

            // And back from the texts.
            CKorvaneAddress a(keyaddr);
            EXPECT_TRUE(a.IsValid());
            EXPECT_FALSE(a.IsScript());
            EXPECT_TRUE(a.Get() == CTxDestination(keyid));
            CKeyID back;
            EXPECT_TRUE(a.GetKeyID(back));
            EXPECT_EQ(back, keyid);

            for (const std::string& text : {scriptaddr, classicaddr}) {
                CKorvaneAddress s;
                ASSERT_TRUE(s.SetString(text));
                EXPECT_TRUE(s.IsValid());
                EXPECT_TRUE(s.IsScript());
                EXPECT_TRUE(s.Get() == CTxDestination(scriptid));
                // A script address carries a 20-byte hash just as a key address does, so the
                // refusal has to come from the prefix. Otherwise a script hash would pass for a
                // key hash.
                EXPECT_FALSE(s.GetKeyID(back));
                // Written again, a destination always takes the second prefix.
                EXPECT_EQ(CKorvaneAddress(s.Get()).ToString(), scriptaddr);
            }
            // If the two script texts were equal, the loop above would have tested one form twice.
            EXPECT_NE(scriptaddr, classicaddr);

            for (const std::string& text : {secret, secretc}) {
                CKorvaneSecret s;
                ASSERT_TRUE(s.SetString(text));
                EXPECT_TRUE(s.IsValid());
                CKey k = s.GetKey();
                EXPECT_TRUE(k.IsValid());
                // Only the text made from the compressed key may bring the flag back. Losing it
                // would give the same secret but another public key, and so another address.
                EXPECT_EQ(k.IsCompressed(), text == secretc);
                EXPECT_EQ(HexStr(k.begin(), k.end()), HexStr(key.begin(), key.end()));
            }
        }
    }
}

TEST(Base58Params, NetworksAndPrefixes)
{
    // One 20-byte value serves for both the key and the script hash, so the texts differ through
    // their prefixes alone.
    std::vector<unsigned char> id(20, 0x42);
    SelectParams("main");
    const std::string main_key = CKorvaneAddress(CTxDestination(CKeyID(uint160(id)))).ToString();
    const std::string main_script = CKorvaneAddress(CTxDestination(CScriptID(uint160(id)))).ToString();
    SelectParams("test");
    const std::string test_key = CKorvaneAddress(CTxDestination(CKeyID(uint160(id)))).ToString();
    SelectParams("regtest");
    EXPECT_EQ(CKorvaneAddress(CTxDestination(CKeyID(uint160(id)))).ToString(), test_key);

    // Each text is valid on its own network only (test and regtest share).
    struct Case {
        std::string text;
        bool main, test, regtest;
    } cases[] = {
        {main_key, true, false, false},
        {main_script, true, false, false},
        {test_key, false, true, true},
    };
    for (const Case& c : cases) {
        CKorvaneAddress a(c.text);
        // Regtest is still the selected network at this point, so the params are passed in
        // explicitly. Holding a text does not tie it to the selected network.
        EXPECT_EQ(a.IsValid(Params("main")), c.main) << c.text;
        EXPECT_EQ(a.IsValid(Params("test")), c.test) << c.text;
        EXPECT_EQ(a.IsValid(Params("regtest")), c.regtest) << c.text;
    }

    // IsValid without an argument judges by the selected network, so the main network must be
    // chosen again before the refusals.
    SelectParams("main");
    // Payloads of the wrong size, unknown prefixes and secrets of the wrong
    // form are not valid, and give no destination.
    struct Bad {
        // In order: a payload one byte too long, one byte too short, three of the right size under
        // prefixes that are not address prefixes here, a good text with its first character cut
        // off, and the empty text.
        std::string text;
    } bad_addresses[] = {
        {Text(35, std::vector<unsigned char>(21, 1))},
        {Text(35, std::vector<unsigned char>(19, 1))},
        {Text(36, std::vector<unsigned char>(20, 1))},
        {Text(176, std::vector<unsigned char>(20, 1))},
        {Text(111, std::vector<unsigned char>(20, 1))},
        {main_key.substr(1)},
        {""},
    };
    for (const Bad& b : bad_addresses) {
        CKorvaneAddress a(b.text);
        EXPECT_FALSE(a.IsValid()) << b.text;
        EXPECT_FALSE(a.IsScript());
        // Index 0 is the first type of the variant, which is also what a default-built
        // CTxDestination holds.
        EXPECT_EQ(a.Get().which(), 0) << b.text;
        CKeyID id_out;
        EXPECT_FALSE(a.GetKeyID(id_out));
    }

    std::vector<unsigned char> secret(32, 0x07);
    // A secret is 32 bytes, or 33 when a final 1 marks it as compressed. A final 2 is refused, and
    // so are 34 bytes ending in 1, which shows that the length counts as well as the last byte.
    std::vector<unsigned char> s33 = secret, s33bad = secret, s34 = secret;
    s33.push_back(1);
    s33bad.push_back(2);
    s34.push_back(1);
    s34.push_back(1);
    struct SecretCase {
        std::string text;
        bool valid;
    } secrets[] = {
        {Text(176, secret), true},
        {Text(176, s33), true},
        {Text(176, s33bad), false},
        {Text(176, s34), false},
        {Text(239, secret), false},
        {Text(35, secret), false},
        {Text(176, std::vector<unsigned char>(31, 7)), false},
    };
    for (const SecretCase& c : secrets) {
        CKorvaneSecret s;
        EXPECT_EQ(s.SetString(c.text), c.valid) << c.text;
        EXPECT_EQ(s.IsValid(), c.valid) << c.text;
    }
    // An out-of-range secret with the right form reads as an invalid key.
    CKorvaneSecret s;
    ASSERT_TRUE(s.SetString(Text(176, std::vector<unsigned char>(32, 0xff))));
    // Thirty-two bytes of 0xff lie above the order of the curve's group. SetString looks at the
    // form only, so a caller has to test the key it gets as well as the text.
    EXPECT_FALSE(s.GetKey().IsValid());
}

TEST(Base58Params, SetAndOrder)
{
    SelectParams("main");
    CKorvaneAddress a(CTxDestination(CKeyID(uint160(std::vector<unsigned char>(20, 0x01)))));
    const std::string before = a.ToString();
    // A destination that is neither key nor script has nothing to encode. Set reports this and
    // leaves the earlier address in place, as the next line confirms.
    EXPECT_FALSE(a.Set(CNoDestination(), CChainParams::SCRIPT_ADDRESS2));
    EXPECT_EQ(a.ToString(), before);
    EXPECT_FALSE(CKorvaneAddress(CTxDestination()).IsValid());

    // On the main network the key-hash prefix (35) sorts between the two
    // script prefixes (5 and 50), whatever the payloads.
    CKorvaneAddress key_hi(CTxDestination(CKeyID(uint160(std::vector<unsigned char>(20, 0xff)))));
    // The payloads are chosen against the expected order: all ff under prefix 35 must still come
    // before all 00 under prefix 50. Against classic_hi both payloads are all ff, so only 35 and 5
    // can decide.
    CKorvaneAddress script_lo(CTxDestination(CScriptID(uint160(std::vector<unsigned char>(20, 0x00)))));
    CKorvaneAddress classic_hi;
    classic_hi.Set(CScriptID(uint160(std::vector<unsigned char>(20, 0xff))), CChainParams::SCRIPT_ADDRESS);
    EXPECT_LT(key_hi.CompareTo(script_lo), 0);
    EXPECT_GT(key_hi.CompareTo(classic_hi), 0);
    EXPECT_TRUE(classic_hi < key_hi && key_hi < script_lo);
}
