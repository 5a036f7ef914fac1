// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Public keys: the length rules, the wire form, the lax signature parser,
// verification of foreign (OpenSSL-made, high- and low-S) signatures, and
// recovery from compact signatures.

#include <key/pubkey.h>

#include <key/key.h>
#include <test/helpers/python.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <secp256k1.h>

#include <sstream>

namespace {

const char* const SECRET = "5c2a2e5b5b8a0b1e7dcd6c8f6e8dd6b4f2b18c2a9e1d0c3b4a59687766554433";

CKey FixedKey(bool compressed)
{
    std::vector<unsigned char> s = ParseHex(SECRET);
    CKey key;
    key.Set(s.begin(), s.end(), compressed);
    return key;
}

bool AllZeroAfterHeader(const CPubKey& key)
{
    for (unsigned int i = 1; i < CPubKey::PUBLIC_KEY_SIZE; i++)
        if (key.data()[i] != 0) return false;
    return key.data()[0] == 0xff;
}

} // namespace

TEST(PubKey, LengthFollowsTheFirstByte)
{
    CPubKey full = FixedKey(false).GetPubKey();
    CPubKey comp = FixedKey(true).GetPubKey();
    std::vector<unsigned char> f(full.begin(), full.end()), c(comp.begin(), comp.end());
    auto with_header = [](std::vector<unsigned char> v, unsigned char h) { v[0] = h; return v; };
    auto resized = [](std::vector<unsigned char> v, size_t n) { v.resize(n); return v; };
    struct Case {
        std::vector<unsigned char> bytes;
        unsigned int size;
    } cases[] = {
        {c, 33},
        {f, 65},
        {with_header(c, 0x03), 33},
        {with_header(f, 0x06), 65},
        {with_header(f, 0x07), 65},
        {resized(f, 64), 0},             // 0x04 but 64 bytes
        {resized(c, 65), 0},             // 0x02 but 65 bytes
        {with_header(c, 0x05), 0},
        {with_header(c, 0x00), 0},
        {with_header(f, 0xff), 0},
        {{}, 0},
    };
    for (const Case& k : cases) {
        CPubKey key(k.bytes);
        EXPECT_EQ(key.size(), k.size) << HexStr(k.bytes);
        EXPECT_EQ(key.IsValid(), k.size > 0);
        EXPECT_EQ(key.IsCompressed(), k.size == 33);
        if (k.size) {
            EXPECT_EQ(std::vector<unsigned char>(key.begin(), key.end()), k.bytes);
        } else {
            EXPECT_TRUE(AllZeroAfterHeader(key));
        }
    }
    for (int h = 0; h < 256; h++) {
        unsigned int expected = (h == 2 || h == 3) ? 33 : (h == 4 || h == 6 || h == 7) ? 65 : 0;
        EXPECT_EQ(CPubKey::GetLen(h), expected);
    }
    // Only genuine points are fully valid; a hybrid header with the wrong
    // parity is not.
    EXPECT_TRUE(full.IsFullyValid());
    EXPECT_TRUE(comp.IsFullyValid());
    EXPECT_TRUE(CPubKey(with_header(f, 0x06 | (f[64] & 1))).IsFullyValid());
    EXPECT_FALSE(CPubKey(with_header(f, 0x06 | (~f[64] & 1))).IsFullyValid());
    std::vector<unsigned char> not_on_curve = f;
    not_on_curve[64] ^= 1;
    EXPECT_TRUE(CPubKey(not_on_curve).IsValid());
    EXPECT_FALSE(CPubKey(not_on_curve).IsFullyValid());
    EXPECT_FALSE(CPubKey().IsFullyValid());
    EXPECT_EQ(full.GetID(), CKeyID(Hash160(f)));
    EXPECT_EQ(comp.GetID(), CKeyID(Hash160(c)));

    // Decompress gives the 65-byte form of the same point.
    CPubKey d = comp;
    ASSERT_TRUE(d.Decompress());
    EXPECT_EQ(d, full);
    CPubKey bad;
    EXPECT_FALSE(bad.Decompress());
}

TEST(PubKey, Serialization)
{
    CPubKey comp = FixedKey(true).GetPubKey();
    CPubKey full = FixedKey(false).GetPubKey();

    for (const CPubKey& k : {comp, full, CPubKey()}) {
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << k;
        EXPECT_EQ(ss.size(), 1 + k.size());
        CPubKey back = comp;
        ss >> back;
        EXPECT_EQ(back, k);
        EXPECT_TRUE(ss.empty());
    }

    // A length that disagrees with the first byte gives an invalid key
    // without stale bytes of an earlier value; a long length is skipped.
    struct Case {
        std::string hex;
        size_t left; // bytes left in the stream afterwards
    } cases[] = {
        {"21" + HexStr(std::vector<unsigned char>(33, 0x04)) + "aa", 1},
        {"41" + HexStr(std::vector<unsigned char>(65, 0x02)) + "aa", 1},
        {"0102aa", 1},
        {"00aa", 1},
        {"46" + HexStr(std::vector<unsigned char>(70, 0x02)) + "aa", 1},
        {"fd0001" + HexStr(std::vector<unsigned char>(256, 0x03)), 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = ParseHex(c.hex);
        CDataStream ss(bytes, SERTYPE_NETWORK, PROTOCOL_VERSION);
        CPubKey k = full;
        ss >> k;
        EXPECT_FALSE(k.IsValid()) << c.hex;
        EXPECT_TRUE(AllZeroAfterHeader(k)) << c.hex;
        EXPECT_EQ(ss.size(), c.left) << c.hex;
    }

    // A stream that ends early throws its read error.
    for (const char* hex : {"21" "02", "46" "0202", "fd"}) {
        std::vector<unsigned char> bytes = ParseHex(hex);
        CDataStream ss(bytes, SERTYPE_NETWORK, PROTOCOL_VERSION);
        CPubKey k = full;
        EXPECT_THROW(ss >> k, std::ios_base::failure) << hex;
        EXPECT_FALSE(k.IsValid());
    }
    std::vector<unsigned char> bytes = ParseHex("2102");
    CDataStream ss(bytes, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CPubKey k;
    try {
        ss >> k;
        ADD_FAILURE() << "no exception";
    } catch (const std::ios_base::failure& e) {
        EXPECT_STREQ(e.what(), "CDataStream::read(): end of data");
    }
}

// Lax parsing of signatures: the forms the chain contains must keep
// parsing, and everything must either parse or fail cleanly.
TEST(PubKey, LaxDerParser)
{
    CKey key = FixedKey(true);
    CPubKey pub = key.GetPubKey();
    // A digest whose signature has an R with its top bit set, so that strict
    // DER needs a zero sign byte in front of it (about every second digest).
    uint256 hash;
    std::vector<unsigned char> sig;
    for (unsigned char i = 0;; i++) {
        hash = Hash(SECRET, SECRET + 10, &i, &i + 1);
        ASSERT_TRUE(key.Sign(hash, sig));
        if (sig[3] == 33) break;
    }
    ASSERT_EQ(sig[0], 0x30);
    ASSERT_EQ(sig[2], 0x02);
    size_t rlen = sig[3];
    std::vector<unsigned char> r(sig.begin() + 4, sig.begin() + 4 + rlen);
    size_t slen = sig[5 + rlen];
    std::vector<unsigned char> s(sig.begin() + 6 + rlen, sig.begin() + 6 + rlen + slen);
    ASSERT_EQ(sig.size(), 6 + rlen + slen);

    auto cat = [](std::initializer_list<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    auto u = [](size_t n) { return std::vector<unsigned char>{(unsigned char)n}; };
    const std::vector<unsigned char> r32(r.end() - 32, r.end());
    const std::vector<unsigned char> R = cat({{0x02}, u(r.size()), r});
    const std::vector<unsigned char> S = cat({{0x02}, u(s.size()), s});
    const std::vector<unsigned char> order =
        ParseHex("00fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");

    const std::vector<unsigned char> order_minus_1 =
        ParseHex("00fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140");
    // The values as a lax reader takes them: unsigned, whatever the sign bit.
    const std::vector<unsigned char> r_unsigned(r.begin() + 1, r.end());
    ASSERT_EQ(r[0], 0x00);
    ASSERT_TRUE(r_unsigned[0] & 0x80);

    // OVERFLOWS: parses to the all-zero signature, which never verifies.
    enum Expect { FAIL, OVERFLOWS, PARSE_ONLY, VERIFIES };
    struct Case {
        const char* name;
        std::vector<unsigned char> der;
        Expect expect;
    } cases[] = {
        {"strict", sig, VERIFIES},
        {"wrong sequence length", cat({{0x30, 0x05}, R, S}), VERIFIES},
        {"long-form sequence length", cat({{0x30, 0x82, 0xff, 0xff}, R, S}), VERIFIES},
        {"R with extra leading zeros", cat({{0x30, 0x00, 0x02}, u(r.size() + 3), {0, 0, 0}, r, S}), VERIFIES},
        {"long-form R length", cat({{0x30, 0x00, 0x02, 0x81}, u(r.size()), r, S}), VERIFIES},
        {"long-form length with zero bytes", cat({{0x30, 0x00, 0x02, 0x88, 0, 0, 0, 0, 0, 0, 0}, u(r.size()), r, S}), VERIFIES},
        {"eight significant length bytes", cat({{0x30, 0x00, 0x02, 0x88, 1, 0, 0, 0, 0, 0, 0}, u(r.size()), r, S}), FAIL},
        {"trailing bytes after S", cat({sig, {0x01, 0x02, 0x03}}), VERIFIES},
        {"R without its sign byte", cat({{0x30, 0x00, 0x02}, u(r_unsigned.size()), r_unsigned, S}), VERIFIES},
        {"long-form S length", cat({{0x30, 0x00}, R, {0x02, 0x82, 0x00}, u(s.size()), s}), VERIFIES},
        {"long-form sequence length of no bytes", cat({{0x30, 0x80}, R, S}), VERIFIES},
        {"R of 33 significant bytes", cat({{0x30, 0x00, 0x02, 0x21, 0x01}, r32, S}), OVERFLOWS},
        {"R equal to the order", cat({{0x30, 0x00, 0x02, 0x21}, order, S}), OVERFLOWS},
        {"S equal to the order", cat({{0x30, 0x00}, R, {0x02, 0x21}, order}), OVERFLOWS},
        {"S of 33 significant bytes", cat({{0x30, 0x00}, R, {0x02, 0x21, 0x01}, r32}), OVERFLOWS},
        {"R one below the order", cat({{0x30, 0x00, 0x02, 0x21}, order_minus_1, S}), PARSE_ONLY},
        {"empty R", cat({{0x30, 0x00, 0x02, 0x00}, S}), PARSE_ONLY},
        {"no sequence tag", cat({{0x31, 0x00}, R, S}), FAIL},
        {"no R tag", cat({{0x30, 0x00, 0x03}, u(r.size()), r, S}), FAIL},
        {"R runs past the end", cat({{0x30, 0x00, 0x02, 0x7f}, r}), FAIL},
        {"S missing", cat({{0x30, 0x00}, R}), FAIL},
        {"S runs past the end", cat({{0x30, 0x00}, R, {0x02, 0x21}, s}), FAIL},
        {"no S tag", cat({{0x30, 0x00}, R, {0x04}, u(s.size()), s}), FAIL},
        {"R length bytes missing", {0x30, 0x00, 0x02, 0x85, 0x00, 0x00}, FAIL},
        {"S length byte missing", cat({{0x30, 0x00}, R, {0x02}}), FAIL},
        {"sequence length bytes missing", {0x30, 0x84, 0x00}, FAIL},
        {"only the tag", {0x30}, FAIL},
        {"empty", {}, FAIL},
    };
    for (const Case& c : cases) {
        secp256k1_ecdsa_signature parsed;
        int ok = ecdsa_signature_parse_der_lax(secp256k1_context_static, &parsed, c.der.data(), c.der.size());
        EXPECT_EQ(ok != 0, c.expect != FAIL) << c.name;
        EXPECT_EQ(pub.Verify(hash, c.der), c.expect == VERIFIES) << c.name;
        // The overflow and failure cases leave the all-zero signature behind;
        // everything else keeps its values.
        unsigned char compact[64];
        secp256k1_ecdsa_signature_serialize_compact(secp256k1_context_static, compact, &parsed);
        const bool zero = HexStr(compact, compact + 64) == std::string(128, '0');
        EXPECT_EQ(zero, c.expect == FAIL || c.expect == OVERFLOWS) << c.name;
        if (c.expect == VERIFIES) {
            EXPECT_EQ(HexStr(compact, compact + 32), HexStr(r_unsigned)) << c.name;
        }
    }
}

// Signatures made by OpenSSL with random nonces, half of them with high S:
// all verify (the node normalises), and CheckLowS tells the halves apart.
TEST(PubKey, VerifiesForeignSignatures)
{
    std::ostringstream in;
    std::vector<CKey> keys;
    std::vector<uint256> hashes;
    for (int i = 0; i < 40; i++) {
        CKey k;
        k.MakeNewKey(i % 3 != 0);
        uint256 h = GetRandHash();
        keys.push_back(k);
        hashes.push_back(h);
        in << HexStr(k.begin(), k.end()) << " " << HexStr(h.begin(), h.end()) << " " << (i % 2 ? "high" : "low") << "\n";
    }
    std::vector<std::string> lines = SplitLines(RunPython("key_ecdsa.py", in.str(), {"sign"}));
    ASSERT_EQ(lines.size(), keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        std::vector<unsigned char> sig = ParseHex(lines[i]);
        CPubKey pub = keys[i].GetPubKey();
        EXPECT_TRUE(pub.Verify(hashes[i], sig)) << lines[i];
        EXPECT_EQ(CPubKey::CheckLowS(sig), i % 2 == 0) << lines[i];
        uint256 other = hashes[i];
        *other.begin() ^= 1;
        EXPECT_FALSE(pub.Verify(other, sig));
        CPubKey stranger = keys[(i + 1) % keys.size()].GetPubKey();
        EXPECT_FALSE(stranger.Verify(hashes[i], sig));
    }
    EXPECT_FALSE(CPubKey::CheckLowS({}));
    EXPECT_FALSE(CPubKey().Verify(hashes[0], ParseHex(lines[0])));
    EXPECT_FALSE(keys[0].GetPubKey().Verify(hashes[0], {}));
}

TEST(PubKey, RecoverCompact)
{
    uint256 hash = GetRandHash();
    CKey comp = FixedKey(true), full = FixedKey(false);
    std::vector<unsigned char> sigc, sigf;
    ASSERT_TRUE(comp.SignCompact(hash, sigc));
    ASSERT_TRUE(full.SignCompact(hash, sigf));
    ASSERT_EQ(sigc.size(), 65u);
    EXPECT_GE(sigc[0], 31);
    EXPECT_LE(sigc[0], 34);
    EXPECT_GE(sigf[0], 27);
    EXPECT_LE(sigf[0], 30);

    CPubKey rec;
    ASSERT_TRUE(rec.RecoverCompact(hash, sigc));
    EXPECT_EQ(rec, comp.GetPubKey());
    // The same signature with the header moved to 27..30 gives the 65-byte
    // form of the same point; only the low three bits count.
    std::vector<unsigned char> moved = sigc;
    moved[0] -= 4;
    ASSERT_TRUE(rec.RecoverCompact(hash, moved));
    EXPECT_EQ(rec, full.GetPubKey());
    moved[0] += 8; // 35..38: same bits as 27..30
    ASSERT_TRUE(rec.RecoverCompact(hash, moved));
    EXPECT_EQ(rec, full.GetPubKey());

    // Another digest recovers some other key; a bad length or R/S at the
    // order fails and leaves the key as it was.
    uint256 other = GetRandHash();
    CPubKey k2;
    if (k2.RecoverCompact(other, sigc)) {
        EXPECT_NE(k2, comp.GetPubKey());
    }
    CPubKey keep = comp.GetPubKey();
    std::vector<unsigned char> shorter(sigc.begin(), sigc.end() - 1);
    EXPECT_FALSE(keep.RecoverCompact(hash, shorter));
    std::vector<unsigned char> high = sigc;
    std::fill(high.begin() + 1, high.begin() + 33, 0xff);
    EXPECT_FALSE(keep.RecoverCompact(hash, high));
    EXPECT_EQ(keep, comp.GetPubKey());
}
