// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <support/allocators/zeroafterfree.h>
#include <util/hash.h>
#include <util/prevector.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <test/helpers/python.h>

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Checks each hash primitive against a source that shares no code with it: a Python script,
// OpenSSL's SipHash, or fixed published values. The Python-backed tests gather their questions
// into one text request, run the script once and match reply lines to inputs by position, so the
// order of building and reading must stay the same. Random inputs come from generators with fixed
// seeds, which makes a failure repeatable. The remaining checks compare different ways of feeding
// the same bytes to a hasher, which must agree.
typedef std::vector<unsigned char> Bytes;

/** SipHash-2-4 computed by OpenSSL's EVP_MAC "SIPHASH" (8-byte output). */
uint64_t OpenSSLSipHash(uint64_t k0, uint64_t k1, const Bytes& data)
{
    unsigned char key[16];
    // The key halves are laid out little-endian, k0 first: k0 = 0x0706050403020100 becomes the
    // bytes 00 01 .. 07.
    WriteLE64(key, k0);
    WriteLE64(key + 8, k1);
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    // These are EXPECT checks because the ASSERT forms return without a value and so compile only
    // in functions returning void.
    EXPECT_NE(mac, nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    // OpenSSL's SipHash gives 16 bytes by default; asking for 8 selects the 64-bit variant. The
    // parameter array keeps a pointer to size, so the variable must live until EVP_MAC_init has
    // read it.
    size_t size = 8;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size), OSSL_PARAM_construct_end()};
    EXPECT_EQ(EVP_MAC_init(ctx, key, sizeof(key), params), 1);
    EXPECT_EQ(EVP_MAC_update(ctx, data.data(), data.size()), 1);
    unsigned char out[8];
    size_t outlen = 0;
    EXPECT_EQ(EVP_MAC_final(ctx, out, &outlen, sizeof(out)), 1);
    EXPECT_EQ(outlen, 8u);
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return ReadLE64(out);
}

/** A record whose serialization records the stream's type and version. */
struct TypeVersionProbe {
    // Mutable because Serialize is const. The value -1 stays in place if serialization never
    // reached the probe.
    mutable int seen_type = -1, seen_version = -1;
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        seen_type = s.GetType();
        seen_version = s.GetVersion();
        ::Serialize(s, uint32_t(0x01020304));
        ::Serialize(s, std::string("abc"));
    }
};

} // namespace

TEST(HashTest, CompositionsAndRanges)
{
    // The oracle is Python: SHA-256 twice and RIPEMD-160 of SHA-256.
    const std::string inputs[] = {"", "61", "616263", std::string(110, 'f'), std::string(400, '7')};
    std::string request;
    for (const std::string& in : inputs) {
        // An empty input goes out as "-", so that its request line still has a second field.
        const std::string h = in.empty() ? "-" : in;
        request += "hash256 " + h + "\nhash160 " + h + "\n";
    }
    const std::vector<std::string> expected = SplitLines(RunPython("hash_oracle.py", request));
    // Five inputs with two questions each give ten lines: hash256 of input i at 2 * i, hash160 at
    // 2 * i + 1. A wrong count stops the test before anything is indexed.
    ASSERT_EQ(expected.size(), 10u);
    for (size_t i = 0; i < 5; i++) {
        // The 110 digits become 55 bytes, the longest message whose SHA-256 padding still fits in
        // one 64-byte block; the 400 digits become 200 bytes, which take four blocks.
        const Bytes in = ParseHex(inputs[i]);
        SCOPED_TRACE(inputs[i]);
        const uint256 h = Hash(in.begin(), in.end());
        EXPECT_EQ(HexStr(h.begin(), h.end()), expected[2 * i]);
        const uint160 h160 = Hash160(in.begin(), in.end());
        EXPECT_EQ(HexStr(h160.begin(), h160.end()), expected[2 * i + 1]);
        EXPECT_EQ(Hash160(in), h160);
        // Digest bytes are stored in order, so the hex form is reversed.
        std::string rev;
        // Takes digit pairs from the end, keeping the order inside a pair: "abcd" gives "cd", then
        // "ab", so "cdab".
        for (size_t k = expected[2 * i].size(); k >= 2; k -= 2) rev += expected[2 * i].substr(k - 2, 2);
        EXPECT_EQ(h.GetHex(), rev);

        // Every kind of byte range hashes the same bytes.
        const unsigned char* p = in.data();
        // The element type here is plain char, which may be signed, so bytes from 0x80 up must
        // hash as the same byte values.
        const std::vector<char, zero_after_free_allocator<char>> zv(in.begin(), in.end());
        const prevector<28, unsigned char> pv(in.begin(), in.end());
        EXPECT_EQ(Hash(p, p + in.size()), h);
        EXPECT_EQ(Hash(zv.begin(), zv.end()), h);
        EXPECT_EQ(Hash(pv.begin(), pv.end()), h);
        EXPECT_EQ(Hash160(pv), h160);

        // Two ranges hash as their concatenation, wherever the split is.
        for (size_t split : {size_t(0), in.size() / 2, in.size()}) {
            EXPECT_EQ(Hash(in.begin(), in.begin() + split, in.begin() + split, in.end()), h);
        }
    }
    // The empty range: the double SHA-256 of zero bytes.
    EXPECT_EQ(Hash((const unsigned char*)nullptr, (const unsigned char*)nullptr).GetHex(),
              "56944c5d3f98413ef45cf54545538103cc9f298e0575820ad3591376e2e0f65d");
}

TEST(HashTest, HashWriter)
{
    TypeVersionProbe probe;
    // The type and version travel with the stream only; the probe notes them as it is serialized,
    // and they add no bytes to the hash.
    const uint256 h = SerializeHash(probe, SERTYPE_HASH, 0x40000000);
    EXPECT_EQ(probe.seen_type, SERTYPE_HASH);
    EXPECT_EQ(probe.seen_version, 0x40000000);
    // The same bytes by hand: 04 03 02 01, then CompactSize 3 and "abc".
    const Bytes bytes = ParseHex("0403020103616263");
    EXPECT_EQ(h, Hash(bytes.begin(), bytes.end()));

    // Type and version differ from the call above on purpose: the same two values must still give
    // the same hash.
    CHashWriter w(SERTYPE_DISK, 70015);
    EXPECT_EQ(w.GetType(), SERTYPE_DISK);
    EXPECT_EQ(w.GetVersion(), 70015);
    w << uint32_t(0x01020304) << std::string("abc");
    EXPECT_EQ(w.GetHash(), h);

    // A blob serializes as its stored bytes.
    CHashWriter w2(SERTYPE_HASH, 0);
    // No length goes in front of the 32 bytes, otherwise the hash would differ from that of the
    // plain range.
    w2 << h;
    EXPECT_EQ(w2.GetHash(), Hash(h.begin(), h.end()));
}

TEST(HashTest, SipHashMatchesOpenSSL)
{
    // The reference vectors: key 00 01 .. 0f, messages 00 01 .. of length 0 to 63.
    const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0F0E0D0C0B0A0908ULL;
    EXPECT_EQ(CSipHasher(k0, k1).Finalize(), 0x726fdb47dd0e0e31ULL);
    Bytes msg;
    // This one hasher lives through the whole loop and gets one byte per pass, so it also shows
    // that finalizing leaves its state fit for more writes.
    CSipHasher running(k0, k1);
    for (int len = 0; len < 64; len++) {
        SCOPED_TRACE(len);
        const uint64_t ref = OpenSSLSipHash(k0, k1, msg);
        EXPECT_EQ(running.Finalize(), ref); // byte by byte, finalized along the way
        EXPECT_EQ(CSipHasher(k0, k1).Write(msg.data(), msg.size()).Finalize(), ref);
        // At this point the message is 00 to 0e. The fixed value ties the OpenSSL helper itself to
        // a known answer, not just the two implementations to each other.
        if (len == 15) {
            EXPECT_EQ(ref, 0xa129ca6149be45e5ULL);
        }
        // Appended after the checks, so msg holds exactly len bytes at the top of each pass. The
        // address of the last byte is taken afresh, since push_back may move the buffer.
        msg.push_back((unsigned char)len);
        running.Write(&msg.back(), 1);
    }

    // Random keys, lengths and pieces.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200; i++) {
        const uint64_t a = rng(), b = rng();
        Bytes data(rng() % 300);
        for (auto& c : data) c = rng();
        CSipHasher h(a, b);
        size_t pos = 0;
        while (pos < data.size()) {
            // Pieces are 0 to 19 bytes, cut to what is left. Empty writes thus occur as well, and
            // pieces start and end at odd places within the 8-byte words.
            const size_t n = std::min<size_t>(rng() % 20, data.size() - pos);
            h.Write(data.data() + pos, n);
            pos += n;
        }
        ASSERT_EQ(h.Finalize(), OpenSSLSipHash(a, b, data)) << "length " << data.size();
    }
}

TEST(HashTest, SipHashWordsAndUint256)
{
    const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0F0E0D0C0B0A0908ULL;
    // A word write equals eight byte writes of its little-endian bytes.
    const uint64_t word = 0x1122334455667788ULL;
    unsigned char le[8];
    WriteLE64(le, word);
    CSipHasher words(k0, k1), bytes(k0, k1);
    words.Write(word);
    bytes.Write(le, 8);
    EXPECT_EQ(words.Finalize(), bytes.Finalize());
    EXPECT_EQ(words.Finalize(), words.Finalize()); // Finalize does not consume
    // A copy carries the keyed prefix.
    CSipHasher copy = words;
    // Both sides now stand for the same 11 bytes: the word, then three more. The write goes to the
    // copy and leaves words as it was.
    EXPECT_EQ(copy.Write(le, 3).Finalize(), bytes.Write(le, 3).Finalize());

    std::mt19937_64 rng(11);
    for (int i = 0; i < 50; i++) {
        uint256 v;
        for (auto& c : v) c = rng();
        const uint64_t a = rng(), b = rng();
        const uint64_t ref = CSipHasher(a, b).Write(v.begin(), 32).Finalize();
        // The one-call form for a 32-byte value must match the general hasher fed with the bytes,
        // and with the same bytes as four little-endian words.
        EXPECT_EQ(SipHashUint256(a, b, v), ref);
        EXPECT_EQ(CSipHasher(a, b).Write(ReadLE64(v.begin())).Write(ReadLE64(v.begin() + 8)).Write(ReadLE64(v.begin() + 16)).Write(ReadLE64(v.begin() + 24)).Finalize(), ref);
        EXPECT_EQ(ref, OpenSSLSipHash(a, b, Bytes(v.begin(), v.end())));
    }
}

TEST(HashDeathTest, SipHashWordWriteNeedsWholeWords)
{
    CSipHasher h(1, 2);
    const unsigned char three[3] = {1, 2, 3};
    // Three bytes leave the hasher in the middle of a word, so the word write that follows must
    // hit the assertion. EXPECT_DEATH runs it in a child process and matches the message.
    h.Write(three, 3);
    EXPECT_DEATH(h.Write(uint64_t{5}), "count % 8 == 0");
}

TEST(HashTest, MurmurHash3)
{
    // Published MurmurHash3 x86_32 values: empty input, every tail length, whole blocks.
    struct Case {
        uint32_t seed;
        std::string hex;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00000000, "", 0x00000000},
        {0x00000001, "", 0x514E28B7},
        {0xffffffff, "", 0x81F16F39},
        {0x00000000, "ffffffff", 0x76293B50},
        {0x00000000, "21436587", 0xF55B516B},
        {0x5082EDEE, "21436587", 0x2362F9DE},
        {0x00000000, "214365", 0x7E4A8634},
        {0x00000000, "2143", 0xA0F7B07A},
        {0x00000000, "21", 0x72661CF4},
        {0x00000000, "00000000", 0x2362F9DE},
        {0x00000000, "000000", 0x85F0B427},
        {0x00000000, "0000", 0x30F4C306},
        {0x00000000, "00", 0x514E28B7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MurmurHash3(c.seed, ParseHex(c.hex)), c.expected) << c.hex << " seed " << c.seed;
    }

    // Random seeds and lengths 0 to 40 against the Python reference.
    std::mt19937_64 rng(3);
    std::vector<std::pair<uint32_t, Bytes>> items;
    std::string request;
    for (int i = 0; i < 200; i++) {
        // Lengths cycle through 0 to 40, so 200 items cover each length at least four times, with
        // all four remainders modulo the 4-byte block.
        Bytes data(i % 41);
        for (auto& c : data) c = rng();
        const uint32_t seed = rng();
        unsigned char s[4];
        // Big-endian, so that the seed's hex text reads as the number itself: seed 1 is sent as
        // 00000001.
        WriteBE32(s, seed);
        request += "murmur3 " + (data.empty() ? std::string("-") : HexStr(data)) + " " + HexStr(s, s + 4) + "\n";
        items.emplace_back(seed, data);
    }
    const std::vector<std::string> expected = SplitLines(RunPython("hash_oracle.py", request));
    ASSERT_EQ(expected.size(), items.size());
    for (size_t i = 0; i < items.size(); i++) {
        EXPECT_EQ(strprintf("%08x", MurmurHash3(items[i].first, items[i].second)), expected[i]);
    }
}

TEST(HashTest, QEP32HashMatchesHmacSha512)
{
    std::mt19937_64 rng(5);
    // The values sit at both ends of the range and around the top bit; 0x01020304 has four
    // different bytes, so a wrong byte order cannot pass unnoticed.
    const uint32_t indexes[] = {0, 1, 0x7fffffff, 0x80000000, 0x80000001, 0xffffffff, 0x01020304};
    std::string request;
    struct Item {
        uint256 cc;
        uint32_t index;
        unsigned char header;
        unsigned char data[32];
    };
    std::vector<Item> items;
    for (uint32_t index : indexes) {
        Item it;
        for (auto& c : it.cc) c = rng();
        it.index = index;
        // The header merely follows the index's lowest bit, so that both values occur: 0x80000001
        // gets 0x02, 0x80000000 gets 0x00.
        it.header = index & 1 ? 0x02 : 0x00;
        for (auto& c : it.data) c = rng();
        unsigned char idx[4];
        WriteBE32(idx, index);
        // Message: header byte, 32 data bytes, the index big-endian.
        request += "qep32 " + HexStr(&it.header, &it.header + 1) + HexStr(it.data, it.data + 32) + HexStr(idx, idx + 4) + " " + HexStr(it.cc.begin(), it.cc.end()) + "\n";
        items.push_back(it);
    }
    // Guards the request's own format: the index stands last before the space, and little-endian
    // text would read 00000080 there.
    EXPECT_NE(request.find("80000000 "), std::string::npos);
    const std::vector<std::string> expected = SplitLines(RunPython("hash_oracle.py", request));
    ASSERT_EQ(expected.size(), items.size());
    for (size_t i = 0; i < items.size(); i++) {
        unsigned char out[64];
        QEP32Hash(items[i].cc, items[i].index, items[i].header, items[i].data, out);
        EXPECT_EQ(HexStr(out, out + 64), expected[i]) << "index " << items[i].index;
    }
}
