// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The signature cache: sizing from -maxsigcachesize with its log line, the
// cuckoo set's eviction of discardable slots, the caching checker's store
// flag and its refusal to remember failures, and concurrent lookups against
// one inserter (run this program under ThreadSanitizer too).

#include <script/sigcache.h>

#include <crypto/common.h>
#include <util/logging.h>
#include <pubkey.h>
#include <random.h>
#include <test/helpers/script_util.h>
#include <util/args.h>

#include "test/helpers/ecc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

const std::string SECRET = "3a1b5c7d9e0f21436587a9cbed0f1e2d3c4b5a69788796a5b4c3d2e1f0a1b2c3";

typedef CuckooCache<uint256, SignatureCacheHasher> Cache;

// A fingerprint whose eight hash words are the given values.
uint256 Entry(std::initializer_list<uint32_t> words)
{
    uint256 e;
    int i = 0;
    for (uint32_t w : words) WriteLE32(e.begin() + 4 * i++, w);
    return e;
}

void SetOption(const std::string& value)
{
    if (value.empty()) {
        LOCK(cs_args);
        mapArgs.erase("-maxsigcachesize");
    } else {
        ForceSetArg("-maxsigcachesize", value);
    }
}

std::string InitAndCaptureLog(const std::string& option, uint32_t* slots)
{
    SetOption(option);
    const bool console = fPrintToConsole, stamps = fLogTimestamps;
    fPrintToConsole = true;
    fLogTimestamps = false;
    testing::internal::CaptureStdout();
    *slots = InitSignatureCache();
    const std::string out = testing::internal::GetCapturedStdout();
    fPrintToConsole = console;
    fLogTimestamps = stamps;
    SetOption("");
    return out;
}

} // namespace

TEST(CuckooCache, Dimensions)
{
    const struct {
        uint64_t n;
        uint32_t slots;
        uint32_t epoch;
    } rows[] = {
        {0, 2, 1},
        {1, 2, 1},
        {2, 2, 1},
        {3, 2, 1},
        {4, 4, 1},
        {100, 64, 28},
        {(uint64_t(32) << 20) / 32, 1048576, 471859},
        {(uint64_t(48) << 20) / 32, 1048576, 471859}, // rounded down to a power of two
        {(uint64_t(16384) << 20) / 32, uint32_t(1) << 29, 241591910}, // 45 x 2^29 does not fit 32 bits
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Cache::SlotsFor(r.n), r.slots) << r.n;
        EXPECT_EQ(Cache::EpochSizeFor(r.slots), r.epoch) << r.n;
    }
    Cache c;
    EXPECT_EQ(c.setup_bytes(100 * 32), 64u);
    EXPECT_EQ(c.slots(), 64u);
    EXPECT_EQ(c.depth(), 6);
    EXPECT_EQ(c.generation_size(), 28u);
    EXPECT_EQ(c.setup(0), 2u);
    EXPECT_EQ(c.depth(), 1);
    EXPECT_EQ(c.generation_size(), 1u);
}

TEST(CuckooCache, UnsizedTableIsNeverIndexed)
{
    Cache c;
    const uint256 e = Entry({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(c.contains(e, false));
    EXPECT_FALSE(c.contains(e, true));
    c.insert(e);
    EXPECT_FALSE(c.contains(e, false));

    CSignatureCache cache;
    cache.Set(e);
    EXPECT_FALSE(cache.Get(e, false));
}

TEST(CuckooCache, DiscardableSlotIsOverwrittenFirst)
{
    // Two slots; an entry's slot is the low bit of each word.
    const uint256 A = Entry({0, 0, 0, 0, 0, 0, 0, 0}); // slot 0 only
    const uint256 B = Entry({1, 1, 1, 1, 1, 1, 1, 1}); // slot 1 only
    const uint256 D = Entry({2, 3, 3, 3, 3, 3, 3, 3}); // slot 0, then 1
    for (const bool erase : {false, true}) {
        Cache c;
        c.setup(2);
        c.insert(A);
        c.insert(B);
        EXPECT_TRUE(c.contains(A, erase));
        EXPECT_TRUE(c.contains(A, false)); // erasing only marks the slot
        c.insert(D);
        EXPECT_TRUE(c.contains(D, false));
        // A live A survives and B is displaced out of the table; a
        // discardable A is simply overwritten.
        EXPECT_EQ(c.contains(A, false), !erase);
        EXPECT_EQ(c.contains(B, false), erase);
    }
}

TEST(CuckooCache, HoldsWhatFitsAndRepeatsAreIdempotent)
{
    Cache c;
    c.setup(1024);
    std::mt19937 rng(3);
    std::vector<uint256> entries(400);
    for (auto& e : entries) {
        for (int i = 0; i < 8; i++) WriteLE32(e.begin() + 4 * i, rng());
        c.insert(e);
        c.insert(e); // a repeat takes no second slot
    }
    size_t found = 0;
    for (const auto& e : entries) found += c.contains(e, false);
    EXPECT_EQ(found, entries.size()); // well below the 45 per cent generation size
}

TEST(SignatureCache, OptionClampingAndLogLine)
{
    const struct {
        const char* option;
        int64_t mib;
    } clamp_rows[] = {{"", 32}, {"-5", 0}, {"0", 0}, {"48", 48}, {"16384", 16384}, {"20000", 16384}, {"99999999999999999999", 16384}};
    for (const auto& r : clamp_rows) {
        SetOption(r.option);
        EXPECT_EQ(GetSignatureCacheSizeMiB(), r.mib) << r.option;
    }
    SetOption("");

    const struct {
        const char* option;
        uint32_t slots;
        const char* log;
    } rows[] = {
        {"0", 2, "Using 0 MiB out of 0 requested for signature cache, able to store 2 elements\n"},
        {"-5", 2, "Using 0 MiB out of 0 requested for signature cache, able to store 2 elements\n"},
        {"48", 1048576, "Using 32 MiB out of 48 requested for signature cache, able to store 1048576 elements\n"},
        {"", 1048576, "Using 32 MiB out of 32 requested for signature cache, able to store 1048576 elements\n"},
        {"1", 32768, "Using 1 MiB out of 1 requested for signature cache, able to store 32768 elements\n"},
    };
    for (const auto& r : rows) {
        uint32_t slots = 0;
        EXPECT_EQ(InitAndCaptureLog(r.option, &slots), r.log) << r.option;
        EXPECT_EQ(slots, r.slots);
    }
}

TEST(SignatureCache, Fingerprints)
{
    const std::vector<PyKey> keys = MakePyKeys({SECRET, "0" + SECRET.substr(1)});
    ASSERT_EQ(keys.size(), 2u);
    const CPubKey k1(keys[0].compressed), k2(keys[1].compressed), k1u(keys[0].uncompressed);
    const uint256 digest = Entry({9, 9, 9});
    const valtype sig{0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01};
    CSignatureCache cache, other;
    EXPECT_EQ(cache.ComputeEntry(digest, sig, k1), cache.ComputeEntry(digest, sig, k1));
    EXPECT_NE(cache.ComputeEntry(digest, sig, k1), cache.ComputeEntry(digest, sig, k2));
    EXPECT_NE(cache.ComputeEntry(digest, sig, k1), cache.ComputeEntry(digest, sig, k1u));
    EXPECT_NE(cache.ComputeEntry(digest, sig, k1), cache.ComputeEntry(Entry({9, 9, 8}), sig, k1));
    EXPECT_NE(cache.ComputeEntry(digest, sig, k1), cache.ComputeEntry(digest, valtype(sig.begin(), sig.end() - 1), k1));
    // Each cache has its own salt.
    EXPECT_NE(cache.ComputeEntry(digest, sig, k1), other.ComputeEntry(digest, sig, k1));
}

TEST(SignatureCache, StoreFlagAndFailures)
{
    SetOption("1");
    InitSignatureCache();
    SetOption("");
    CSignatureCache& cache = GetSignatureCache();

    const std::vector<PyKey> keys = MakePyKeys({SECRET});
    ASSERT_EQ(keys.size(), 1u);
    CMutableTransaction mtx;
    mtx.vin.resize(2);
    mtx.vin[1].prevout.n = 1;
    mtx.vout.emplace_back(1000, Asm("1"));
    const CTransaction tx(mtx);
    const PrecomputedTransactionData txdata(tx);
    const CScript code = Asm("CHECKSIG");
    const CPubKey pubkey(keys[0].compressed);
    const uint256 d0 = SignatureHash(code, tx, 0, SIGHASH_ALL, 0, SIGVERSION_BASE);
    const uint256 d1 = SignatureHash(code, tx, 1, SIGHASH_ALL, 0, SIGVERSION_BASE);
    const std::vector<valtype> der = PySign({{SECRET, d0}, {SECRET, d1}});
    ASSERT_EQ(der.size(), 2u);
    auto typed = [](valtype v) { v.push_back(SIGHASH_ALL); return v; };

    // store = false: verified, not remembered.
    const CachingTransactionSignatureChecker reader0(&tx, 0, 0, false, txdata);
    EXPECT_TRUE(reader0.CheckSig(typed(der[0]), keys[0].compressed, code, SIGVERSION_BASE));
    EXPECT_FALSE(cache.Get(cache.ComputeEntry(d0, der[0], pubkey), false));

    // store = true: remembered.
    const CachingTransactionSignatureChecker writer0(&tx, 0, 0, true, txdata);
    EXPECT_TRUE(writer0.CheckSig(typed(der[0]), keys[0].compressed, code, SIGVERSION_BASE));
    EXPECT_TRUE(cache.Get(cache.ComputeEntry(d0, der[0], pubkey), false));
    EXPECT_TRUE(writer0.CheckSig(typed(der[0]), keys[0].compressed, code, SIGVERSION_BASE));

    // A failure is never remembered, with either flag.
    const CachingTransactionSignatureChecker writer1(&tx, 1, 0, true, txdata);
    EXPECT_FALSE(writer1.CheckSig(typed(der[0]), keys[0].compressed, code, SIGVERSION_BASE));
    EXPECT_FALSE(writer1.CheckSig(typed(der[0]), keys[0].compressed, code, SIGVERSION_BASE));
    EXPECT_FALSE(cache.Get(cache.ComputeEntry(d1, der[0], pubkey), false));

    // A found entry answers without verifying: plant the fingerprint of a
    // triple that does not verify and the checker accepts it.
    cache.Set(cache.ComputeEntry(d1, der[0], pubkey));
    EXPECT_TRUE(writer1.CheckSig(typed(der[0]), keys[0].compressed, code, SIGVERSION_BASE));
    // The plain checker still refuses it.
    const TransactionSignatureChecker plain(&tx, 1, 0, txdata);
    EXPECT_FALSE(plain.CheckSig(typed(der[0]), keys[0].compressed, code, SIGVERSION_BASE));

    // The right signature of input 1 through a non-storing checker.
    const CachingTransactionSignatureChecker reader1(&tx, 1, 0, false, txdata);
    EXPECT_TRUE(reader1.CheckSig(typed(der[1]), keys[0].compressed, code, SIGVERSION_BASE));
    EXPECT_FALSE(cache.Get(cache.ComputeEntry(d1, der[1], pubkey), false));
}

TEST(SignatureCache, ConcurrentLookupsWithOneInserter)
{
    CSignatureCache cache;
    cache.setup_bytes(4096 * 32);
    std::vector<uint256> entries(1500);
    std::mt19937 rng(17);
    for (auto& e : entries) {
        for (int i = 0; i < 8; i++) WriteLE32(e.begin() + 4 * i, rng());
    }
    std::atomic<size_t> hits{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; t++) {
        readers.emplace_back([&, t] {
            size_t local = 0;
            for (size_t i = t; i < 200000; i += 7) {
                local += cache.Get(entries[i % entries.size()], (i & 7) == 0);
            }
            hits += local;
        });
    }
    for (const auto& e : entries) cache.Set(e);
    for (auto& t : readers) t.join();
    // A lookup of everything after the inserts, so some hits are certain.
    for (const auto& e : entries) hits += cache.Get(e, false);
    EXPECT_GT(hits.load(), 0u);
    size_t found = 0;
    for (const auto& e : entries) found += cache.Get(e, false);
    EXPECT_GT(found, 0u);
}
