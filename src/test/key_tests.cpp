// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Private keys, signing, the DER private-key form and extended keys, checked
// against independent implementations: RFC 6979 in Python, OpenSSL through
// python3-cryptography and the openssl command, and a Python derivation of
// extended keys.

#include <key/key.h>

#include <key/pubkey.h>
#include <node/validation.h>
#include <test/helpers/python.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/strencodings.h>
#include <util/uint256.h>
#include <util/version.h>

#include <crypto/common.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// Nothing is checked here: input that is not 32 bytes long or is out of range comes back as an
// invalid key.
CKey KeyFromHex(const std::string& hex, bool compressed)
{
    std::vector<unsigned char> v = ParseHex(hex);
    CKey key;
    key.Set(v.begin(), v.end(), compressed);
    return key;
}

std::string Hex(const CKey& k) { return HexStr(k.begin(), k.end()); }
std::string Hex(const CPubKey& k) { return HexStr(k.begin(), k.end()); }
std::string Hex(const uint256& h) { return HexStr(h.begin(), h.end()); }
template <typename T>
std::string Hex(const T& v) { return HexStr(v.begin(), v.end()); }

// The order n of the secp256k1 group; a secret is valid from 1 to n - 1.
const std::string ORDER = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";

} // namespace

TEST(Key, SecretRange)
{
    struct Case {
        std::string hex;
        bool valid;
    } cases[] = {
        {std::string(64, '0'), false},
        {std::string(63, '0') + "1", true},
        {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140", true}, // n - 1
        {ORDER, false},
        {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364142", false},
        {std::string(64, 'f'), false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> v = ParseHex(c.hex);
        EXPECT_EQ(CKey::Check(v.data()), c.valid) << c.hex;
        CKey key;
        key.Set(v.begin(), v.end(), true);
        EXPECT_EQ(key.IsValid(), c.valid) << c.hex;
        EXPECT_EQ(key.size(), c.valid ? 32u : 0u);
    }
    CKey fresh;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_FALSE(fresh.IsCompressed());
    // Bytes of 1 form a number well inside the range, so these two can be refused only for their
    // length.
    std::vector<unsigned char> v31(31, 1), v33(33, 1);
    fresh.Set(v31.begin(), v31.end(), true);
    EXPECT_FALSE(fresh.IsValid());
    fresh.Set(v33.begin(), v33.end(), true);
    EXPECT_FALSE(fresh.IsValid());

    std::vector<unsigned char> sig;
    // After the failed Set calls the key is still invalid, and signing answers with false.
    // GetPubKey and GetPrivKey on such a key stop the process instead, as the death test below
    // pins.
    EXPECT_FALSE(fresh.Sign(GetRandHash(), sig));
    EXPECT_FALSE(fresh.SignCompact(GetRandHash(), sig));
    EXPECT_TRUE(ECC_InitSanityCheck());
}

// Secrets go to the script one per line, and each answer line holds the compressed and then the
// full public key, in the same order. Each secret is then loaded in both forms and checked against
// its own public key, the other form and another key.
TEST(Key, PublicKeysMatchOpenSSL)
{
    std::vector<CKey> keys;
    std::ostringstream in;
    for (int i = 0; i < 50; i++) {
        CKey k;
        k.MakeNewKey(true);
        keys.push_back(k);
        in << Hex(k) << "\n";
    }
    // Secret 1 gives the group's generator as public key. It has to stay last, because the final
    // check reads the last answer line and compares its first 66 digits, the 33 compressed bytes,
    // with that known point.
    keys.push_back(KeyFromHex(std::string(63, '0') + "1", true));
    in << std::string(63, '0') << "1\n";
    std::vector<std::string> lines = SplitLines(RunPython("key_ecdsa.py", in.str(), {"pubkeys"}));
    ASSERT_EQ(lines.size(), keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        std::istringstream f(lines[i]);
        std::string comp, full;
        f >> comp >> full;
        CKey k = keys[i];
        EXPECT_EQ(Hex(k.GetPubKey()), comp);
        CKey u = KeyFromHex(Hex(k), false);
        EXPECT_EQ(Hex(u.GetPubKey()), full);
        EXPECT_TRUE(k.VerifyPubKey(k.GetPubKey()));
        EXPECT_TRUE(u.VerifyPubKey(u.GetPubKey()));
        // The compression must agree too.
        EXPECT_FALSE(k.VerifyPubKey(u.GetPubKey()));
        EXPECT_FALSE(u.VerifyPubKey(k.GetPubKey()));
        EXPECT_FALSE(k.VerifyPubKey(keys[(i + 1) % keys.size()].GetPubKey()));
    }
    EXPECT_EQ(lines.back().substr(0, 66), "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
}

// Signatures are RFC 6979 deterministic, byte for byte as an independent
// implementation computes them, with and without the test-case entropy;
// every DER signature verifies in OpenSSL and here, and has low S.
TEST(Key, DeterministicSignatures)
{
    struct Row {
        CKey key;
        uint256 hash;
        uint32_t test_case;
    };
    std::vector<Row> rows;
    std::ostringstream in;
    for (int i = 0; i < 60; i++) {
        Row r;
        r.key.MakeNewKey(i % 2 == 0);
        r.hash = GetRandHash();
        // GetRand stays below its argument, so the sum runs from 1 to 0xffffffff and cannot wrap
        // to 0, which would mean no extra entropy. Compression alternates while the test case
        // cycles through three kinds, so six rows cover every combination and 60 rows cover each
        // ten times.
        const uint32_t test_cases[3] = {0, 1, (uint32_t)GetRand(0xffffffffULL) + 1};
        r.test_case = test_cases[i % 3];
        rows.push_back(r);
        std::string extra = "-";
        if (r.test_case) {
            unsigned char e[32] = {0};
            // The extra entropy is 32 bytes with the test case little-endian at the front: 1
            // becomes the byte 01 followed by 31 zero bytes. Test case 0 sends a dash instead,
            // since 32 zero bytes would still be entropy and change the nonce.
            WriteLE32(e, r.test_case);
            extra = HexStr(e, e + 32);
        }
        in << Hex(r.key) << " " << Hex(r.hash) << " " << extra << "\n";
    }
    std::vector<std::string> lines = SplitLines(RunPython("rfc6979_sign.py", in.str()));
    ASSERT_EQ(lines.size(), rows.size());

    std::ostringstream verify_in;
    std::vector<std::vector<unsigned char>> sigs;
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& r = rows[i];
        std::istringstream f(lines[i]);
        std::string der, compact;
        f >> der >> compact;
        std::vector<unsigned char> sig, again;
        ASSERT_TRUE(r.key.Sign(r.hash, sig, r.test_case));
        EXPECT_EQ(HexStr(sig), der) << "row " << i;
        ASSERT_TRUE(r.key.Sign(r.hash, again, r.test_case));
        EXPECT_EQ(sig, again);
        EXPECT_TRUE(CPubKey::CheckLowS(sig));
        EXPECT_TRUE(r.key.GetPubKey().Verify(r.hash, sig));
        if (r.test_case) {
            std::vector<unsigned char> plain;
            // Without the test case the nonce differs, so an equal signature would mean that the
            // extra entropy was ignored.
            r.key.Sign(r.hash, plain);
            EXPECT_NE(plain, sig);
        } else {
            // The compact form uses the same nonce without extra entropy.
            std::vector<unsigned char> csig;
            ASSERT_TRUE(r.key.SignCompact(r.hash, csig));
            std::vector<unsigned char> expected = ParseHex(compact);
            // The script's header byte describes an uncompressed key. A compressed one adds 4, so
            // 27 becomes 31. RecoverCompact reads the form from that byte, which is why the
            // recovered key can be compared whole.
            if (r.key.IsCompressed()) expected[0] += 4;
            EXPECT_EQ(HexStr(csig), HexStr(expected)) << "row " << i;
            CPubKey rec;
            ASSERT_TRUE(rec.RecoverCompact(r.hash, csig));
            EXPECT_EQ(rec, r.key.GetPubKey());
        }
        sigs.push_back(sig);
        verify_in << Hex(r.key.GetPubKey()) << " " << Hex(r.hash) << " " << HexStr(sig) << "\n";
    }
    // A wrong digest must be refused by the same oracle.
    uint256 wrong = rows[0].hash;
    *wrong.begin() ^= 0x80;
    // Row 0's real signature goes in with one bit of its digest flipped, to show that the oracle
    // can answer 0; a script that accepted everything would otherwise pass. This line comes last,
    // so verdicts has one entry more than rows.
    verify_in << Hex(rows[0].key.GetPubKey()) << " " << Hex(wrong) << " " << HexStr(sigs[0]) << "\n";
    std::vector<std::string> verdicts = SplitLines(RunPython("key_ecdsa.py", verify_in.str(), {"verify"}));
    ASSERT_EQ(verdicts.size(), rows.size() + 1);
    for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(verdicts[i], "1") << "row " << i;
    EXPECT_EQ(verdicts.back(), "0");
}

TEST(Key, SignedMessageDigest)
{
    // Double SHA-256 of the two strings with their CompactSize lengths,
    // computed independently with hashlib over the text
    // "Vestralon Signed Message:\n", so the program's constant is pinned too.
    const std::string& magic = strMessageMagic;
    CHashWriter ss(SERTYPE_HASH, 0);
    // Each string is written with its length in front: 0x1a for the 26 bytes of the magic and 05
    // for hello, 33 bytes in all before hashing. Joining the strings first would give one length
    // and another digest.
    ss << magic << std::string("hello");
    uint256 digest = ss.GetHash();
    EXPECT_EQ(digest, uint256S("ae793975e187faebbaf89a8ba85eb58af40c486e55f458c7005dca7c71d4007e"));

    CKey key;
    key.MakeNewKey(true);
    std::vector<unsigned char> sig;
    ASSERT_TRUE(key.SignCompact(digest, sig));
    std::vector<unsigned char> round = DecodeBase64(EncodeBase64(sig.data(), sig.size()).c_str());
    CPubKey rec;
    ASSERT_TRUE(rec.RecoverCompact(digest, round));
    EXPECT_EQ(rec.GetID(), key.GetPubKey().GetID());
    CHashWriter other(SERTYPE_HASH, 0);
    other << magic << std::string("hellO");
    // Recovery still succeeds for a changed message but yields some other key. A true result
    // therefore proves nothing by itself; the signer's ID has to be compared.
    ASSERT_TRUE(rec.RecoverCompact(other.GetHash(), round));
    EXPECT_NE(rec.GetID(), key.GetPubKey().GetID());
}

// Each key is written as DER, read by OpenSSL, and read back here in two ways: SetPrivKey is told
// the compression, and Load takes it from the public key. The DER carries the compressed public
// key for both kinds of key, so it is 214 bytes either way and cannot tell which form was in use.
TEST(Key, DerPrivateKeys)
{
    std::vector<CKey> keys;
    std::ostringstream in;
    for (int i = 0; i < 12; i++) {
        CKey k;
        k.MakeNewKey(i % 2 == 0);
        keys.push_back(k);
    }
    // A secret with leading zero bytes and the extremes of the range.
    keys.push_back(KeyFromHex("0000000000000000000000000000000000000000000000000000000000000001", true));
    keys.push_back(KeyFromHex("00ff" + std::string(60, '1'), false));
    keys.push_back(KeyFromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140", true));
    for (const CKey& k : keys) {
        ASSERT_TRUE(k.IsValid());
        CPrivKey der = k.GetPrivKey();
        ASSERT_EQ(der.size(), 214u);
        in << Hex(der) << "\n";
    }
    std::vector<std::string> lines = SplitLines(RunPython("key_openssl_der.py", in.str()));
    ASSERT_EQ(lines.size(), keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        const CKey& k = keys[i];
        CKey compressed = KeyFromHex(Hex(k), true);
        // OpenSSL reads the secret and the compressed public key, whatever
        // the key's own compression.
        EXPECT_EQ(lines[i], Hex(k) + " " + Hex(compressed.GetPubKey()) + " ok");

        CPrivKey der = k.GetPrivKey();
        CKey back;
        ASSERT_TRUE(back.SetPrivKey(der, k.IsCompressed()));
        EXPECT_TRUE(back == k);
        CKey loaded;
        ASSERT_TRUE(loaded.Load(der, k.GetPubKey()));
        EXPECT_TRUE(loaded == k);
        EXPECT_EQ(loaded.IsCompressed(), k.IsCompressed());
        // The compression comes from the public key handed beside the DER.
        CKey other_form;
        CPubKey flipped = KeyFromHex(Hex(k), !k.IsCompressed()).GetPubKey();
        ASSERT_TRUE(other_form.Load(der, flipped));
        EXPECT_EQ(other_form.IsCompressed(), !k.IsCompressed());
        CKey wrong;
        // Load compares the public key with the secret and refuses a foreign one. With the last
        // argument true it skips that check and succeeds, so the caller must then know that the
        // two belong together.
        EXPECT_FALSE(wrong.Load(der, keys[(i + 1) % keys.size()].GetPubKey()));
        EXPECT_TRUE(wrong.Load(der, keys[(i + 1) % keys.size()].GetPubKey(), true));
    }
}

TEST(Key, DerPrivateKeyImport)
{
    // The two leading zero bytes allow the row that stores only 30 bytes of the secret and must
    // still give the same key. The literal secret below has to stay equal to this one, as accepted
    // rows are compared with it.
    CKey k = KeyFromHex("0007b084d81555a97162f15cc9ddde20e1b0b257c3134b599db14eaea60e6a80", true);
    CPrivKey der = k.GetPrivKey();
    auto with = [&](std::initializer_list<std::pair<size_t, unsigned char>> edits) {
        CPrivKey v = der;
        for (auto e : edits) v[e.first] = e.second;
        return v;
    };
    auto from_hex = [](const std::string& hex) {
        std::vector<unsigned char> v = ParseHex(hex);
        return CPrivKey(v.begin(), v.end());
    };
    const std::string secret = "0007b084d81555a97162f15cc9ddde20e1b0b257c3134b599db14eaea60e6a80";
    // Offsets in the written form: 0 is the sequence tag, 1 the count of length bytes with the top
    // bit set, 2 the length 0xd3, 3 to 5 the version integer, 6 the octet string tag, 7 its length
    // 0x20, and 8 to 39 the secret. Hand-made rows with a full secret end right after it, so their
    // length is 0x25: 3 bytes of version, 2 of octet header and 32 of secret, 37 in all.
    struct Case {
        const char* name;
        CPrivKey input;
        bool ok;
    } cases[] = {
        {"as written", der, true},
        {"short-form length refused", with({{1, 0x7f}}), false},
        {"no long-form bit", with({{1, 0x01}}), false},
        {"three length bytes", with({{1, 0x83}}), false},
        {"zero length bytes", with({{1, 0x80}}), false},
        {"not a sequence", with({{0, 0x31}}), false},
        {"version 2", with({{5, 0x02}}), false},
        {"not an octet string", with({{6, 0x03}}), false},
        {"octet string of 33 bytes", with({{7, 0x21}}), false},
        {"sequence longer than the input", with({{2, 0xd4}}), false},
        // The secret's two leading zero bytes left out: the rest is read
        // right-aligned, and nothing after the OCTET STRING is examined.
        {"secret in 30 bytes", from_hex("308124020101041e" + secret.substr(4) + "a0"), true},
        {"one-byte length form", from_hex("3081250201010420" + secret), true},
        {"two-byte length form", from_hex("308200250201010420" + secret), true},
        {"zero secret", from_hex("3081250201010420" + std::string(64, '0')), false},
        {"secret equal to the order", from_hex("3081250201010420" + ORDER), false},
        {"empty", CPrivKey(), false},
    };
    for (const Case& c : cases) {
        // Starting from a valid key shows that a refused import clears it: after a false result
        // the caller cannot go on with the old secret.
        CKey out = KeyFromHex(std::string(63, '0') + "5", true); // valid before
        EXPECT_EQ(out.SetPrivKey(c.input, true), c.ok) << c.name;
        EXPECT_EQ(out.IsValid(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(Hex(out), secret) << c.name;
        }
    }
    // Every truncation before the end of the secret fails; after it, the
    // remaining structure is not needed.
    for (size_t len = 0; len <= der.size(); len++) {
        CPrivKey cut(der.begin(), der.begin() + len);
        CKey out;
        // The outer length (211) must fit, so only the full form passes.
        EXPECT_EQ(out.SetPrivKey(cut, true), len == der.size()) << len;
    }
}

// Extended keys against an independent derivation: the master key from the
// seed, then hardened and normal steps, private and public.
TEST(Key, ExtendedKeysMatchPython)
{
    // Indexes from 0x80000000 up are hardened. The list mixes both kinds and includes the highest
    // of each, 0x7fffffff and 0xffffffff.
    const std::vector<uint32_t> path = {0, 0x80000000, 1, 0x80000001, 0x7fffffff, 0xffffffff, 2};
    std::vector<std::vector<unsigned char>> seeds = {
        ParseHex("000102030405060708090a0b0c0d0e0f"),
        std::vector<unsigned char>(64, 0xab),
    };
    for (int i = 0; i < 4; i++) {
        // GetRand(49) gives 0 to 48, so seeds are 16 to 64 bytes long.
        std::vector<unsigned char> s(16 + GetRand(49));
        GetRandBytes(s.data(), s.size());
        seeds.push_back(s);
    }
    std::ostringstream in;
    std::string path_text;
    for (uint32_t p : path) path_text += (path_text.empty() ? "" : ",") + std::to_string(p);
    for (const auto& s : seeds) in << HexStr(s) << " " << path_text << "\n";
    std::vector<std::string> lines = SplitLines(RunPython("key_qep32.py", in.str()));
    ASSERT_EQ(lines.size(), seeds.size());

    for (size_t i = 0; i < seeds.size(); i++) {
        std::istringstream f(lines[i]);
        std::vector<std::string> expected;
        std::string item;
        while (f >> item) expected.push_back(item);
        ASSERT_EQ(expected.size(), path.size() + 1);

        CExtKey key;
        key.SetMaster(seeds[i].data(), seeds[i].size());
        CExtPubKey pub = key.Neuter();
        // Step 0 checks the master key itself, which is why an answer line holds one entry more
        // than the path. Each later step derives from the child before it, so one wrong key or
        // chain code also spoils the steps after it.
        for (size_t step = 0; step <= path.size(); step++) {
            if (step > 0) {
                CExtKey child;
                ASSERT_TRUE(key.Derive(child, path[step - 1]));
                // Only an index with the top bit clear can be derived from the public key; the
                // public Derive asserts on a hardened one. Both routes must meet at the same
                // child.
                if ((path[step - 1] >> 31) == 0) {
                    CExtPubKey pubchild;
                    ASSERT_TRUE(pub.Derive(pubchild, path[step - 1]));
                    EXPECT_TRUE(pubchild == child.Neuter());
                }
                key = child;
                // This is taken from the private key again, since a hardened step leaves the
                // public side with no child of its own.
                pub = key.Neuter();
            }
            unsigned char code[QEP32_EXTKEY_SIZE], pubcode[QEP32_EXTKEY_SIZE];
            key.Encode(code);
            pub.Encode(pubcode);
            // The 74 bytes are depth 1, parent fingerprint 4, child number 4, chain code 32 and
            // key 33.
            EXPECT_EQ(HexStr(code, code + 74) + "/" + HexStr(pubcode, pubcode + 74), expected[step])
                << "seed " << i << " step " << step;

            CExtKey decoded;
            decoded.Decode(code);
            EXPECT_TRUE(decoded == key);
            CExtPubKey pubdecoded;
            pubdecoded.Decode(pubcode);
            EXPECT_TRUE(pubdecoded == pub);
        }
    }
}

TEST(Key, ExtendedKeyDecodeEdges)
{
    CExtKey key;
    std::vector<unsigned char> seed(32, 7);
    key.SetMaster(seed.data(), seed.size());
    EXPECT_TRUE(key.key.IsValid());
    EXPECT_TRUE(key.key.IsCompressed());
    EXPECT_EQ(key.nDepth, 0);
    EXPECT_EQ(key.nChild, 0u);
    unsigned char code[QEP32_EXTKEY_SIZE];
    key.Encode(code);
    // The key field starts at offset 41. A private key fills it with a zero byte and 32 bytes of
    // secret, where a public key has its header 02 or 03.
    EXPECT_EQ(code[41], 0);

    // A secret at or above the order decodes to an invalid key.
    std::vector<unsigned char> order = ParseHex(ORDER);
    // Only the secret at offsets 42 to 73 is replaced, so the key alone can cause the refusal.
    std::copy(order.begin(), order.end(), code + 42);
    CExtKey bad;
    bad.Decode(code);
    EXPECT_FALSE(bad.key.IsValid());

    // A public encoding needs the header 02 or 03.
    CExtPubKey pub = key.Neuter();
    unsigned char pubcode[QEP32_EXTKEY_SIZE];
    pub.Encode(pubcode);
    // 0x04 and 0x06 begin 65-byte keys, which cannot fit the 33-byte field; the others begin no
    // key at all.
    for (unsigned char h : {0x00, 0x04, 0x05, 0x06, 0xff}) {
        pubcode[41] = h;
        CExtPubKey p;
        p.Decode(pubcode);
        EXPECT_FALSE(p.pubkey.IsValid()) << int(h);
    }

    // Depth wraps at 8 bits.
    CExtKey deep = key;
    // 255 + 1 is stored as 0, so a depth of 0 does not by itself prove a master key. The child
    // number and parent fingerprint are still set.
    deep.nDepth = 255;
    CExtKey child;
    ASSERT_TRUE(deep.Derive(child, 3));
    EXPECT_EQ(child.nDepth, 0);
    EXPECT_EQ(child.nChild, 3u);
    CKeyID parent = key.key.GetPubKey().GetID();
    EXPECT_EQ(0, memcmp(child.vchFingerprint, parent.begin(), 4));
}

// Programming errors stop the process on an assertion naming the broken
// condition.
TEST(KeyDeathTest, AssertionTexts)
{
    CKey invalid;
    // Both forms share one secret, so compression is the only reason the uncompressed one is
    // refused.
    CKey uncompressed = KeyFromHex(std::string(63, '0') + "7", false);
    CKey compressed = KeyFromHex(std::string(63, '0') + "7", true);
    CExtPubKey extpub;
    extpub.pubkey = uncompressed.GetPubKey();
    CExtKey extinvalid;
    ChainCode cc, ccout;
    CKey child;
    CPubKey pubchild;
    // Each call is wrapped in a function because it must not run until EXPECT_DEATH starts it in a
    // child process. The text is a regular expression, so brackets are escaped, and it quotes the
    // asserted condition: rewording an assertion means changing its row. The last row relies on
    // the signing context being started already when the test runs.
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* text; // regular expression
    } cases[] = {
        {"public key of an invalid key", [&] { invalid.GetPubKey(); }, "fValid"},
        {"DER of an invalid key", [&] { invalid.GetPrivKey(); }, "fValid"},
        {"derive from an invalid key", [&] { invalid.Derive(child, ccout, 1, cc); }, "IsValid\\(\\)"},
        {"derive from an uncompressed key", [&] { uncompressed.Derive(child, ccout, 1, cc); }, "IsCompressed\\(\\)"},
        {"hardened public derivation",
         [&] { compressed.GetPubKey().Derive(pubchild, ccout, 0x80000000, cc); }, "\\(nChild >> 31\\) == 0"},
        {"encode an uncompressed extended key", [&] {
             unsigned char code[QEP32_EXTKEY_SIZE];
             extpub.Encode(code);
         }, "pubkey.size\\(\\) == 33"},
        {"encode an invalid extended key", [&] {
             unsigned char code[QEP32_EXTKEY_SIZE];
             extinvalid.Encode(code);
         }, "key.size\\(\\) == 32"},
        {"signing context started twice", [] { ECC_Start(); }, "secp256k1_context_sign == NULL"},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(c.run(), c.text) << c.name;
    }
}
