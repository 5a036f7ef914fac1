// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/bloom.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <test/helpers/python.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

typedef std::vector<unsigned char> Bytes;

// A filter as "filterload" delivers it: the field, the counts, the flags.
CBloomFilter LoadFilter(const Bytes& field, uint32_t nHashFuncs, uint32_t nTweak, uint8_t nFlags)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << field << nHashFuncs << nTweak << nFlags;
    CBloomFilter filter;
    ss >> filter;
    EXPECT_TRUE(ss.empty());
    filter.UpdateEmptyFull();
    return filter;
}

Bytes Field(const CBloomFilter& filter)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << filter;
    Bytes field;
    ss >> field;
    return field;
}

Bytes RandomBytes(FastRandomContext& rng, size_t n)
{
    Bytes b(n);
    for (auto& x : b) x = rng.NextRand32() & 0xFF;
    return b;
}

uint256 RandomHash(FastRandomContext& rng)
{
    const Bytes b = RandomBytes(rng, 32);
    uint256 h;
    std::copy(b.begin(), b.end(), h.begin());
    return h;
}

// Counts how many of `probes` fresh random keys the filter claims to hold.
template <typename Filter>
int FalsePositives(const Filter& filter, FastRandomContext& rng, int probes)
{
    int n = 0;
    for (int i = 0; i < probes; i++) n += filter.contains(RandomHash(rng));
    return n;
}

} // namespace

// Bit positions of inserted keys against MurmurHash3 in Python: covers the
// seed formula, the modulus and the bit order of the field.
TEST(BloomFilter, BitsMatchReference)
{
    FastRandomContext rng(true);
    struct Case {
        size_t bytes;
        uint32_t nHashFuncs, nTweak;
        std::vector<Bytes> keys;
    };
    std::vector<Case> cases;
    const size_t sizes[] = {1, 3, 64, 1000, MAX_BLOOM_FILTER_SIZE};
    for (size_t size : sizes) {
        for (uint32_t funcs : {1u, 11u, 50u}) {
            Case c{size, funcs, rng.NextRand32(), {}};
            for (int k = 0; k < 8; k++) c.keys.push_back(RandomBytes(rng, k * 5));
            cases.push_back(c);
        }
    }
    std::ostringstream in;
    std::vector<std::string> got;
    for (const Case& c : cases) {
        CBloomFilter filter = LoadFilter(Bytes(c.bytes), c.nHashFuncs, c.nTweak, 0);
        in << "filter " << c.bytes << ' ' << c.nHashFuncs << ' ' << c.nTweak;
        for (const Bytes& k : c.keys) {
            filter.insert(k);
            in << ' ' << (k.empty() ? "-" : HexStr(k));
        }
        in << '\n';
        got.push_back(HexStr(Field(filter)));
        for (const Bytes& k : c.keys) EXPECT_TRUE(filter.contains(k));
    }
    const std::vector<std::string> want = SplitLines(RunPython("bloom_ref.py", in.str()));
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], want[i]) << "case " << i;

    // Published MurmurHash3 x86_32 values seen through a one-function filter
    // whose tweak is the seed: the key sets exactly bit (hash mod field bits).
    struct Vector {
        uint32_t seed;
        const char* hex;
        uint32_t hash;
    };
    const Vector vectors[] = {
        {0x00000000, "", 0x00000000},         {0x00000001, "", 0x514E28B7},
        {0xffffffff, "", 0x81F16F39},         {0x00000000, "ffffffff", 0x76293B50},
        {0x00000000, "21436587", 0xF55B516B}, {0x5082EDEE, "21436587", 0x2362F9DE},
        {0x00000000, "214365", 0x7E4A8634},   {0x00000000, "2143", 0xA0F7B07A},
        {0x00000000, "21", 0x72661CF4},       {0x00000000, "00000000", 0x2362F9DE},
        {0x00000000, "000000", 0x85F0B427},   {0x00000000, "0000", 0x30F4C306},
        {0x00000000, "00", 0x514E28B7},
    };
    for (const Vector& v : vectors) {
        for (size_t bytes : {size_t(1), size_t(7), size_t(4096), size_t(MAX_BLOOM_FILTER_SIZE)}) {
            CBloomFilter f = LoadFilter(Bytes(bytes), 1, v.seed, 0);
            f.insert(ParseHex(v.hex));
            Bytes want(bytes);
            const uint32_t bit = v.hash % (8 * bytes);
            want[bit / 8] |= 1 << (bit % 8);
            EXPECT_EQ(Field(f), want) << v.hex << " seed " << v.seed << ", " << bytes << " bytes";
        }
    }

    // The outpoint and hash forms hash the network bytes.
    CBloomFilter a = LoadFilter(Bytes(100), 5, 7, 0), b = LoadFilter(Bytes(100), 5, 7, 0);
    const uint256 h = RandomHash(rng);
    a.insert(COutPoint(h, 0x01020304));
    Bytes key(36);
    std::copy(h.begin(), h.end(), key.begin());
    key[32] = 0x04, key[33] = 0x03, key[34] = 0x02, key[35] = 0x01;
    b.insert(key);
    EXPECT_EQ(Field(a), Field(b));
    a.insert(h);
    b.insert(Bytes(h.begin(), h.end()));
    EXPECT_EQ(Field(a), Field(b));
    EXPECT_TRUE(a.contains(COutPoint(h, 0x01020304)));
    EXPECT_FALSE(a.contains(COutPoint(h, 0x01020305)));
}

TEST(BloomFilter, StatesAndLimits)
{
    const CBloomFilter def;
    EXPECT_TRUE(def.contains(Bytes{1, 2, 3}));
    EXPECT_TRUE(def.IsWithinSizeConstraints());
    CMutableTransaction mtx;
    mtx.vout.emplace_back(1, CScript() << OP_TRUE);
    const CTransaction tx(mtx);
    CBloomFilter copy = def;
    EXPECT_TRUE(copy.IsRelevantAndUpdate(tx));

    // Loaded without data: full and empty at once, matching everything.
    CBloomFilter none = LoadFilter(Bytes(), 10, 0, 1);
    EXPECT_TRUE(none.contains(Bytes{9}));
    none.insert(Bytes{9});
    EXPECT_TRUE(none.IsRelevantAndUpdate(tx));
    // All zero: empty, matches nothing; all 0xFF: full.
    CBloomFilter zero = LoadFilter(Bytes(10), 3, 0, 0);
    EXPECT_FALSE(zero.contains(Bytes{9}));
    EXPECT_FALSE(zero.IsRelevantAndUpdate(tx));
    EXPECT_TRUE(LoadFilter(Bytes(10, 0xFF), 3, 0, 0).contains(Bytes{9}));
    // Data but no hash functions: every key matches.
    EXPECT_TRUE(LoadFilter(Bytes{0x01}, 0, 0, 0).contains(Bytes{9}));

    struct Limit {
        size_t bytes;
        uint32_t funcs;
        bool ok;
    };
    const Limit limits[] = {{36000, 50, true}, {36001, 50, false}, {36000, 51, false}, {0, 0, true}};
    for (const Limit& l : limits) {
        EXPECT_EQ(LoadFilter(Bytes(l.bytes), l.funcs, 0, 0).IsWithinSizeConstraints(), l.ok) << l.bytes << " " << l.funcs;
    }

    // A short "filterload" payload fails as a stream failure.
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << Bytes(5) << uint32_t(1);
    CBloomFilter f;
    EXPECT_THROW(ss >> f, std::ios_base::failure);
}

// Outputs matched by a filter are added as outpoints according to the flags,
// so a later spend matches; inputs match by outpoint or by a signature-script
// push.
TEST(BloomFilter, RelevantAndUpdate)
{
    FastRandomContext rng(true);
    Bytes pubkey = RandomBytes(rng, 33);
    pubkey[0] = 0x02;
    const Bytes keyhash = RandomBytes(rng, 20);
    const Bytes other = RandomBytes(rng, 20);
    const CScript p2pkh = CScript() << OP_DUP << OP_HASH160 << keyhash << OP_EQUALVERIFY << OP_CHECKSIG;
    const CScript p2pk = CScript() << pubkey << OP_CHECKSIG;
    const CScript bare = CScript() << OP_1 << pubkey << pubkey << OP_2 << OP_CHECKMULTISIG;
    const CScript unrelated = CScript() << OP_DUP << OP_HASH160 << other << OP_EQUALVERIFY << OP_CHECKSIG;

    struct Case {
        const CScript* script;
        Bytes filtered;
        uint8_t flags;
        bool spendMatches;
    };
    const Case cases[] = {
        {&p2pkh, keyhash, 0, false}, {&p2pkh, keyhash, 1, true}, {&p2pkh, keyhash, 2, false},
        {&p2pkh, keyhash, 3, false}, {&p2pk, pubkey, 0, false},  {&p2pk, pubkey, 1, true},
        {&p2pk, pubkey, 2, true},    {&p2pk, pubkey, 3, false},  {&bare, pubkey, 2, true},
        {&bare, pubkey, 0, false},   {&p2pk, pubkey, 5, true},   {&p2pk, pubkey, 6, true},
        {&p2pkh, keyhash, 0xFE, false},
    };
    for (const Case& c : cases) {
        CBloomFilter filter = LoadFilter(Bytes(200), 10, 99, c.flags);
        filter.insert(c.filtered);

        CMutableTransaction funding;
        funding.vin.emplace_back(RandomHash(rng), 0);
        funding.vout.emplace_back(1, unrelated);
        funding.vout.emplace_back(2, *c.script); // the second output pushes the filtered key
        const CTransaction tx1(funding);

        CMutableTransaction spend;
        spend.vin.emplace_back(tx1.GetHash(), 1);
        spend.vout.emplace_back(1, unrelated);
        const CTransaction tx2(spend);
        CMutableTransaction spend0 = spend;
        spend0.vin[0].prevout.n = 0;
        const CTransaction tx3(spend0);

        EXPECT_FALSE(filter.IsRelevantAndUpdate(tx2)) << "not yet";
        EXPECT_TRUE(filter.IsRelevantAndUpdate(tx1));
        EXPECT_EQ(filter.IsRelevantAndUpdate(tx2), c.spendMatches) << "flags " << int(c.flags);
        EXPECT_FALSE(filter.IsRelevantAndUpdate(tx3)) << "the unmatched output is never added";
    }

    // The transaction's own id, a spent outpoint, a signature-script push.
    CMutableTransaction mtx;
    const Bytes sig = RandomBytes(rng, 71);
    const COutPoint prev(RandomHash(rng), 3);
    mtx.vin.emplace_back(prev, CScript() << sig << pubkey);
    mtx.vout.emplace_back(1, unrelated);
    const CTransaction tx(mtx);
    auto matchesWith = [&](const std::function<void(CBloomFilter&)>& add) {
        CBloomFilter f = LoadFilter(Bytes(200), 10, 5, 0);
        add(f);
        return f.IsRelevantAndUpdate(tx);
    };
    EXPECT_TRUE(matchesWith([&](CBloomFilter& f) { f.insert(tx.GetHash()); }));
    EXPECT_TRUE(matchesWith([&](CBloomFilter& f) { f.insert(prev); }));
    EXPECT_TRUE(matchesWith([&](CBloomFilter& f) { f.insert(sig); }));
    EXPECT_TRUE(matchesWith([&](CBloomFilter& f) { f.insert(pubkey); }));
    EXPECT_FALSE(matchesWith([&](CBloomFilter& f) { f.insert(COutPoint(prev.hash, 4)); }));

    // Empty pushes are never tested, and a push that runs past the end of the
    // script ends the walk without testing its partial data.
    CMutableTransaction odd;
    odd.vin.emplace_back(COutPoint(RandomHash(rng), 0), CScript() << OP_0);
    const Bytes truncatedBytes = {0x05, 0xAA, 0xBB};
    const CScript truncated(truncatedBytes.begin(), truncatedBytes.end());
    odd.vout.emplace_back(1, truncated);
    const CTransaction oddTx(odd);
    CBloomFilter f = LoadFilter(Bytes(200), 10, 5, 1);
    f.insert(Bytes());
    f.insert(Bytes{0xAA, 0xBB});
    EXPECT_FALSE(f.IsRelevantAndUpdate(oddTx));
}

// Parameters for the node's three sizes against the formula computed in
// Python, and the Part's figures for the largest.
TEST(RollingBloomFilter, Parameters)
{
    struct Size {
        unsigned int n;
        double rate;
    };
    const Size sizes[] = {{5000, 0.001}, {50000, 0.000001}, {120000, 0.000001}, {1000, 0.01}, {1, 0.5}, {0, 0.1}};
    std::ostringstream in;
    std::vector<std::string> got;
    for (const Size& s : sizes) {
        CRollingBloomFilter f(s.n, s.rate);
        in << "rolling " << s.n << ' ' << s.rate << '\n';
        got.push_back(strprintf("%d %d %u", f.GetHashFuncs(), f.GetEntriesPerGeneration(), f.GetWords()));
    }
    const std::vector<std::string> want = SplitLines(RunPython("bloom_ref.py", in.str()));
    ASSERT_EQ(want.size(), got.size());
    // The last size (no elements) has no positions by the formula; the filter
    // keeps one word pair so that it can be used at all.
    for (size_t i = 0; i + 1 < got.size(); i++) EXPECT_EQ(got[i], want[i]) << sizes[i].n;
    EXPECT_EQ(got.back().substr(got.back().rfind(' ') + 1), "2");
    CRollingBloomFilter big(120000, 0.000001);
    EXPECT_EQ(big.GetHashFuncs(), 20);
    EXPECT_EQ(big.GetEntriesPerGeneration(), 60000);
    CRollingBloomFilter empty(0, 0.1);
    empty.insert(Bytes{1});
    EXPECT_TRUE(empty.contains(Bytes{1}));
}

TEST(RollingBloomFilter, Generations)
{
    FastRandomContext rng(true);
    CRollingBloomFilter f(1000, 0.001);
    std::vector<uint256> first;
    for (int i = 0; i < 100; i++) {
        first.push_back(RandomHash(rng));
        f.insert(first.back());
    }
    for (int i = 0; i < 1000; i++) f.insert(RandomHash(rng)); // 1,000 further inserts
    for (const uint256& h : first) EXPECT_TRUE(f.contains(h));
    for (int i = 0; i < 500; i++) f.insert(RandomHash(rng)); // 1,500 after the first keys
    int remembered = 0;
    for (const uint256& h : first) remembered += f.contains(h);
    EXPECT_LE(remembered, 2) << "gone apart from false positives";

    // The byte-vector and hash forms are the same key.
    const uint256 h = RandomHash(rng);
    f.insert(Bytes(h.begin(), h.end()));
    EXPECT_TRUE(f.contains(h));
    f.reset();
    EXPECT_FALSE(f.contains(h));
    int after = 0;
    for (const uint256& k : first) after += f.contains(k);
    EXPECT_EQ(after, 0);
}

// False positives over 100,000 random probes stay within the rate a filter
// was sized for, measured when it holds the most it ever holds.
TEST(RollingBloomFilter, FalsePositiveRate)
{
    FastRandomContext rng(true);
    const int probes = 100000;
    {
        CRollingBloomFilter f(5000, 0.001);
        for (int i = 0; i < 3 * f.GetEntriesPerGeneration(); i++) f.insert(RandomHash(rng));
        const int fp = FalsePositives(f, rng, probes);
        // Expected at most 100; 140 is four standard deviations above.
        EXPECT_LE(fp, 140) << fp << " false positives";
    }
    {
        // A peer's filter sized by the usual formula for 2,000 keys at 1%.
        const double rate = 0.01;
        const size_t n = 2000;
        const size_t bytes = size_t(-1.0 / (std::log(2) * std::log(2)) * n * std::log(rate) / 8);
        const uint32_t funcs = uint32_t(bytes * 8.0 / n * std::log(2));
        CBloomFilter f = LoadFilter(Bytes(bytes), funcs, rng.NextRand32(), 0);
        for (size_t i = 0; i < n; i++) f.insert(RandomHash(rng));
        const int fp = FalsePositives(f, rng, probes);
        EXPECT_LE(fp, 1130) << fp << " false positives"; // 1,000 expected; 4 sigma
    }
}
