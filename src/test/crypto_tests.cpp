// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <crypto/hmac_sha256.h>
#include <crypto/hmac_sha512.h>
#include <crypto/ripemd160.h>
#include <crypto/sha1.h>
#include <crypto/sha256.h>
#include <crypto/sha512.h>
#include <compat/memory.h>
#include <support/allocators/zeroafterfree.h>
#include <support/cleanse.h>
#include <util/strencodings.h>

#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Raw message and key bytes, as opposed to the hex strings used for expected results.
typedef std::vector<unsigned char> Bytes;

// The length comes from the string itself, so no terminator is added to the message.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

template <typename H>
std::string Digest(const Bytes& in)
{
    // A true array rather than a pointer, so sizeof below gives the digest size of whichever hash
    // is used.
    unsigned char out[H::OUTPUT_SIZE];
    H().Write(in.data(), in.size()).Finalize(out);
    return HexStr(out, out + sizeof(out));
}

/** Feeds the input in the given piece sizes (cycled) and returns the digest. */
template <typename H>
std::string DigestInPieces(H h, const Bytes& in, const std::vector<size_t>& pieces)
{
    // pos counts the bytes already fed and i counts the pieces used.
    size_t pos = 0, i = 0;
    while (pos < in.size()) {
        // The last piece is cut to what remains: three bytes with pieces 1 and 63 are fed as 1 and
        // then 2. The list must not be empty, since its size is the divisor, and its sizes must be
        // above zero or the loop would not advance.
        const size_t n = std::min(pieces[i++ % pieces.size()], in.size() - pos);
        h.Write(in.data() + pos, n);
        pos += n;
    }
    unsigned char out[H::OUTPUT_SIZE];
    // For empty input the loop makes no Write call, so this also covers finalising an untouched
    // hasher.
    h.Finalize(out);
    return HexStr(out, out + sizeof(out));
}

// Computes the full code and shortens only the printed result. The truncate value counts bytes,
// not hex digits, and must not exceed the output size.
template <typename M>
std::string Mac(const Bytes& key, const Bytes& data, size_t truncate = M::OUTPUT_SIZE)
{
    unsigned char out[M::OUTPUT_SIZE];
    M(key.data(), key.size()).Write(data.data(), data.size()).Finalize(out);
    return HexStr(out, out + truncate);
}

// 56 bytes, or 448 bits. SHA-256 padding needs at least 9 bytes, and only 8 are left in the
// 64-byte block, so the padding spills into a second one.
const std::string abc448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, or 896 bits. This is the same edge for SHA-512, whose padding needs at least 17 bytes
// while 16 are left in the 128-byte block.
const std::string abc896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
// Long enough to go through thousands of blocks, and built once because two tests share it.
const std::string million_a(1000000, 'a');

} // namespace

// Checks three hashes against fixed answers, first fed in one call and then in pieces that strain
// the block buffer.
TEST(CryptoTest, ShaKnownAnswers)
{
    // FIPS 180-4 example messages.
    struct Case {
        std::string in, sha1, sha256, sha512;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {abc448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
        {abc896, "a49b2446a02c645bf419f995b67091253a04a259",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {million_a, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters so that a failure does not print a million letters.
        SCOPED_TRACE(c.in.substr(0, 20));
        EXPECT_EQ(Digest<CSHA1>(B(c.in)), c.sha1);
        EXPECT_EQ(Digest<CSHA256>(B(c.in)), c.sha256);
        EXPECT_EQ(Digest<CSHA512>(B(c.in)), c.sha512);
        // The same message in awkward pieces gives the same digest.
        EXPECT_EQ(DigestInPieces(CSHA256(), B(c.in), {1, 63, 64, 65, 7}), c.sha256);
        // The same idea for 128-byte blocks: 127 and 1 fill one, 128 is a whole block, and 129
        // leaves one byte over.
        EXPECT_EQ(DigestInPieces(CSHA512(), B(c.in), {127, 1, 128, 129}), c.sha512);
        // 3 and 64 make 67, so the second piece has to finish one block and start the next; 61
        // more brings the total to 128, back on a boundary.
        EXPECT_EQ(DigestInPieces(CSHA1(), B(c.in), {3, 64, 61}), c.sha1);
    }
}

TEST(CryptoTest, Ripemd160KnownAnswers)
{
    // The published RIPEMD-160 test vectors.
    const std::pair<std::string, std::string> cases[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {abc448, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "b0e20b6e3116640286ed3a87a5713079b21f5189"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
        {million_a, "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.substr(0, 20));
        EXPECT_EQ(Digest<CRIPEMD160>(B(c.first)), c.second);
        // The first two pieces total 65 bytes, so the second crosses a block boundary while one
        // byte is already waiting in the buffer.
        EXPECT_EQ(DigestInPieces(CRIPEMD160(), B(c.first), {1, 64, 65, 5}), c.second);
    }
}

// Runs the same keys and messages through both HMAC variants, including keys longer than a block
// and one shortened result.
TEST(CryptoTest, HmacRfc4231)
{
    // A truncate of 0 stands for the full length, which differs between the two variants and so is
    // filled in at the call.
    struct Case {
        Bytes key, data;
        std::string mac256, mac512;
        size_t truncate;
    };
    // 131 bytes is longer than both block sizes, 64 and 128, so both variants must hash the key
    // before using it.
    const Bytes key131(131, 0xaa);
    const Case cases[] = {
        {Bytes(20, 0x0b), B("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854", 0},
        {B("Jefe"), B("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737", 0},
        {Bytes(20, 0xaa), Bytes(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb", 0},
        {ParseHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), Bytes(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd", 0},
        {Bytes(20, 0x0c), B("Test With Truncation"),
         "a3b6167473100ee06e0c796c2955552b", "415fad6271580a531d4179bc891d87a6", 16},
        {key131, B("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598", 0},
        {key131, B("This is a test using a larger than block-size key and a larger than block-size data. The key needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58", 0},
    };
    // Raised before use, so the trace counts the cases from 1.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        // For the shortened case, 16 bytes are compared as 32 hex digits.
        EXPECT_EQ(Mac<CHMAC_SHA256>(c.key, c.data, c.truncate ? c.truncate : 32), c.mac256);
        EXPECT_EQ(Mac<CHMAC_SHA512>(c.key, c.data, c.truncate ? c.truncate : 64), c.mac512);
    }
}

// Checks that a hasher copied halfway is independent of its source, and that a finalised hasher
// can be used again after Reset.
TEST(CryptoTest, CopiesResetsAndPaddingBoundaries)
{
    const Bytes msg = B(abc896);
    CSHA256 h;
    // 100 bytes are one full 64-byte block and 36 bytes still buffered, so a correct copy needs
    // the running state, the buffer and the length.
    h.Write(msg.data(), 100);
    CSHA256 copy = h; // a copy taken mid-stream finalizes on its own
    unsigned char a[32], b[32];
    copy.Finalize(a);
    EXPECT_EQ(HexStr(a, a + 32), Digest<CSHA256>(Bytes(msg.begin(), msg.begin() + 100)));
    // The source goes on after its copy was finalised. If the two shared any state, the padding
    // added by the copy would spoil this digest.
    h.Write(msg.data() + 100, msg.size() - 100).Finalize(b);
    EXPECT_EQ(HexStr(b, b + 32), Digest<CSHA256>(msg));
    // Reset starts over: the same input gives the same digest again.
    h.Reset().Write(msg.data(), msg.size()).Finalize(a);
    EXPECT_EQ(HexStr(a, a + 32), HexStr(b, b + 32));
}

TEST(CryptoTest, RandomInputsMatchPython)
{
    // Random messages of random lengths (and the padding boundaries 55, 56,
    // 63, 64, 111, 112, 127, 128), fed in random pieces; HMAC keys around both
    // block sizes. The oracle is Python's hashlib and hmac.
    std::mt19937_64 rng(20260401);
    // The fixed lengths sit on and next to the points where padding moves into another block and
    // where a block is exactly full.
    std::vector<size_t> lengths = {0, 1, 55, 56, 57, 63, 64, 65, 111, 112, 113, 127, 128, 129, 1000, 4097};
    for (int i = 0; i < 120; i++) lengths.push_back(rng() % 700);
    // Ten entries, cycled by the modulus of 10 in the loop below; the two must change together.
    const size_t key_lengths[] = {0, 1, 32, 63, 64, 65, 127, 128, 129, 200};

    // Keeps what was sent to the oracle so that the same message can be hashed here once all the
    // answers are back.
    struct Item {
        Bytes data, key;
        std::vector<size_t> pieces;
    };
    std::vector<Item> items;
    std::string request;
    for (size_t i = 0; i < lengths.size(); i++) {
        Item it;
        it.data.resize(lengths[i]);
        // The assignment keeps the low eight bits of each 64-bit random number.
        for (auto& c : it.data) c = rng();
        it.key.resize(key_lengths[i % 10]);
        for (auto& c : it.key) c = rng();
        // Sizes run from 1 to 150. The added 1 rules out zero, which DigestInPieces could not make
        // progress with.
        for (int p = 0; p < 4; p++) it.pieces.push_back(1 + rng() % 150);
        // An empty field would vanish between the separating spaces, so a dash takes its place.
        const std::string hex = it.data.empty() ? "-" : HexStr(it.data);
        const std::string key = it.key.empty() ? "-" : HexStr(it.key);
        // The order of the six requests for each message fixes the offsets used to read the
        // answers: four plain hashes, then the two HMACs.
        for (const char* algo : {"sha1", "sha256", "sha512", "ripemd160"}) request += std::string(algo) + " " + hex + "\n";
        request += "hmac-sha256 " + hex + " " + key + "\n";
        request += "hmac-sha512 " + hex + " " + key + "\n";
        items.push_back(it);
    }
    // All requests go in one call, so Python is started once rather than for each message.
    const std::vector<std::string> expected = SplitLines(RunPython("hash_oracle.py", request));
    // There are 16 fixed and 120 random lengths, so 136 messages and 816 answers. A missing line
    // would shift the later ones, so a wrong count stops the test.
    ASSERT_EQ(expected.size(), items.size() * 6);
    for (size_t i = 0; i < items.size(); i++) {
        const Item& it = items[i];
        SCOPED_TRACE("length " + std::to_string(it.data.size()) + ", key " + std::to_string(it.key.size()));
        EXPECT_EQ(DigestInPieces(CSHA1(), it.data, it.pieces), expected[6 * i + 0]);
        EXPECT_EQ(DigestInPieces(CSHA256(), it.data, it.pieces), expected[6 * i + 1]);
        EXPECT_EQ(DigestInPieces(CSHA512(), it.data, it.pieces), expected[6 * i + 2]);
        EXPECT_EQ(DigestInPieces(CRIPEMD160(), it.data, it.pieces), expected[6 * i + 3]);
        // The key goes in through the constructor, and the finished object is handed over by
        // value, so the helper treats it like a plain hash.
        EXPECT_EQ(DigestInPieces(CHMAC_SHA256(it.key.data(), it.key.size()), it.data, it.pieces), expected[6 * i + 4]);
        EXPECT_EQ(DigestInPieces(CHMAC_SHA512(it.key.data(), it.key.size()), it.data, it.pieces), expected[6 * i + 5]);
    }
}

// Checks that memory_cleanse clears just the range it is given, then that the wiping allocator
// keeps container contents intact as blocks are moved.
TEST(CryptoTest, MemoryCleanse)
{
    unsigned char buf[37];
    memset(buf, 0xa5, sizeof(buf));
    // A length of zero must leave the buffer untouched.
    memory_cleanse(buf, 0);
    for (unsigned char c : buf) EXPECT_EQ(c, 0xa5);
    // Clears indexes 1 to 35. The bytes at 0 and 36 keep the fill value and would reveal a write
    // outside the range; the odd start and length also test unaligned edges.
    memory_cleanse(buf + 1, 35);
    EXPECT_EQ(buf[0], 0xa5);
    for (int i = 1; i < 36; i++) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[36], 0xa5);

    // The wiping allocator is an ordinary allocator to its containers.
    std::vector<unsigned char, zero_after_free_allocator<unsigned char>> v(100, 7);
    // Growing from 100 to 10000 elements forces a new block, so the old values must be copied
    // before the old block is wiped.
    v.resize(10000, 8);
    EXPECT_EQ(v[99], 7);
    EXPECT_EQ(v[9999], 8);
    // Equal allocators mean that memory obtained through one can be released through the other,
    // here even across element types.
    EXPECT_TRUE(zero_after_free_allocator<int>() == zero_after_free_allocator<char>());

    // Blocks from the mapping size up are not C heap memory, so what peers'
    // unfinished payloads held goes back to the system when it is freed. The
    // C library serves large blocks from its arenas once a block of ten
    // megabytes has come and gone (its threshold follows the largest freed
    // mapping), as happens in a running node. Either side of the boundary,
    // and a block that grows across it, keeps its contents. (A sanitizer's
    // runtime replaces the C heap, whose counters then stay still.)
    void* volatile block = std::malloc(10 << 20);
    // The volatile pointer keeps the compiler from dropping the allocation and release as a pair
    // without effect.
    std::free(block);
    // The sizes are one byte under the boundary, exactly on it, and well above it.
    for (size_t n : {zero_after_free::MAPPED_BLOCK_BYTES - 1, zero_after_free::MAPPED_BLOCK_BYTES, size_t{4000000}}) {
        SCOPED_TRACE(n);
        // Read before the vector exists, so the difference below covers its block.
        const size_t heapBefore = GetHeapBytesInUse();
        std::vector<char, zero_after_free_allocator<char>> big(n, 'x');
        if (n >= zero_after_free::MAPPED_BLOCK_BYTES) {
            // A mapped block must leave the heap count nearly unchanged; the 4096 bytes leave room
            // for small unrelated allocations. The size just under the boundary is not held to
            // this.
            EXPECT_LT(GetHeapBytesInUse() - heapBefore, size_t{4096});
        }
        // For the first size this growth crosses the boundary, so the contents move from a heap
        // block to a mapped one. The checks read the last old byte and the last new one.
        big.resize(n + 300000, 'y');
        EXPECT_EQ(big[n - 1], 'x');
        EXPECT_EQ(big[n + 299999], 'y');
    }
}
