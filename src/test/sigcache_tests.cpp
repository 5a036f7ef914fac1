// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The signature cache: sizing from -maxsigcachesize with its log line, the
// cuckoo set's eviction of discardable slots, the caching checker's store
// flag and its refusal to remember failures, and concurrent lookups against
// one inserter (run this program under ThreadSanitizer too).

#include <script/sigcache.h>

#include <crypto/common.h>
#include <key/pubkey.h>
#include <test/helpers/python.h>
#include <test/helpers/script_util.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strencodings.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace {

// Most checks work on fingerprints made by hand or from a seeded generator, whose eight words
// decide which slots an entry may take. CuckooModel is a second implementation of the set that
// runs in step with Cache, while SignatureCacheTestAccess opens the private state that Difference
// compares after each step. The checker test uses the cache shared through GetSignatureCache,
// which InitSignatureCache has to size first; other tests build their own. SetOption changes the
// global arguments, so its callers clear the option when they finish. Keys, signatures and
// expected hashes come from Python helpers.
const std::string SECRET = "3a16c40af9dc4990c3e72504f6ca0727b00af622182f3b2c9cf48916f92b3db1";

typedef CuckooCache<uint256, SignatureCacheHasher> Cache;

// A fingerprint whose eight hash words are the given values.
uint256 Entry(std::initializer_list<uint32_t> words)
{
    uint256 e;
    int i = 0;
    // Little-endian to match the ReadLE32 in CuckooModel::Candidates, so word i here is candidate
    // i there. More than eight words would write past the 32 bytes.
    for (uint32_t w : words) WriteLE32(e.begin() + 4 * i++, w);
    return e;
}

// An empty value removes the option, so that the default of 32 MiB applies, instead of storing an
// empty string.
void SetOption(const std::string& value)
{
    if (value.empty()) {
        LOCK(cs_args);
        mapArgs.erase("-maxsigcachesize");
    } else {
        ForceSetArg("-maxsigcachesize", value);
    }
}

// The log is routed to standard output and captured there, with timestamps off so that the text
// can be compared exactly. Both logging flags return to their earlier values, but the option is
// always left unset. The slot count comes back through slots, which must not be null.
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
    // Slots are the largest power of two not above n, and at least 2; the generation is 45 per
    // cent of them, rounded down, and at least 1. For n = 100 that is 64 slots and 45 * 64 / 100 =
    // 28.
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
    // Sizing again replaces the earlier dimensions, depth and generation size included.
    EXPECT_EQ(c.setup(0), 2u);
    EXPECT_EQ(c.depth(), 1);
    EXPECT_EQ(c.generation_size(), 1u);
}

TEST(CuckooCache, UnsizedTableIsNeverIndexed)
{
    // No setup call is made, so there are no slots to index: an insert has to be dropped quietly
    // and a lookup has to report absence.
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
        // With A live, neither slot is free. The first victim is D's candidate 1, which is slot 1,
        // so D replaces B; two slots allow one round only, and B is dropped. With A marked, D's
        // candidate 0 is free and D goes there without touching B.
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
    // The generation size is 45 * 1024 / 100 = 460, so 400 entries stay within one generation and
    // none is aged out.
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
    // Negative sizes become 0 and large ones 16384. The last row does not fit in 64 bits and must
    // still give the maximum, not wrap round to a small or negative size.
    const struct {
        const char* option;
        int64_t mib;
    } clamp_rows[] = {{"", 32}, {"-5", 0}, {"0", 0}, {"48", 48}, {"16384", 16384}, {"20000", 16384}, {"99999999999999999999", 16384}};
    for (const auto& r : clamp_rows) {
        SetOption(r.option);
        EXPECT_EQ(GetSignatureCacheSizeMiB(), r.mib) << r.option;
    }
    SetOption("");

    // The first figure is the size really used: 48 MiB would hold 1572864 entries of 32 bytes,
    // which rounds down to 1048576, or 32 MiB. The second figure is the request after clamping, so
    // -5 is logged as 0. Even a size of 0 leaves two slots.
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
    // k1 and k1u are the same key in two encodings; their fingerprints must differ because the
    // encoded bytes are what gets hashed.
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
    // Two inputs give two digests, d0 and d1, so a signature made for input 0 serves as a
    // well-formed but wrong signature for input 1.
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
    // CheckSig expects the hash type as a last byte after the DER signature, while the
    // fingerprints below are computed from the signature without it.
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
    // The repeat matters: had the first call stored its failure, this one would find the entry and
    // return true.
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
    // Gives 4096 slots with a generation of 1843, so the 1500 entries fit in one generation.
    cache.setup_bytes(4096 * 32);
    std::vector<uint256> entries(1500);
    std::mt19937 rng(17);
    for (auto& e : entries) {
        for (int i = 0; i < 8; i++) WriteLE32(e.begin() + 4 * i, rng());
    }
    std::atomic<size_t> hits{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; t++) {
        // t is captured by value because the loop goes on changing it while the threads start. All
        // else is shared by reference, which holds only because the threads are joined before
        // these locals go out of scope.
        readers.emplace_back([&, t] {
            size_t local = 0;
            // A step of 7 shares no factor with 1500 or with 8, so each reader visits all the
            // entries, and one lookup in eight passes true as the second argument.
            for (size_t i = t; i < 200000; i += 7) {
                local += cache.Get(entries[i % entries.size()], (i & 7) == 0);
            }
            hits += local;
        });
    }
    for (const auto& e : entries) cache.Set(e);
    // The readers add to hits as they end, so the total is complete only after the joins.
    for (auto& t : readers) t.join();
    // A lookup of everything after the inserts, so some hits are certain.
    for (const auto& e : entries) hits += cache.Get(e, false);
    EXPECT_GT(hits.load(), 0u);
    size_t found = 0;
    for (const auto& e : entries) found += cache.Get(e, false);
    EXPECT_GT(found, 0u);
}

// Reads the private state of the set and of the cache.
struct SignatureCacheTestAccess {
    static const uint256& Nonce(const CSignatureCache& cache) { return cache.nonce; }
    static const uint256& Slot(const Cache& c, uint32_t i) { return c.table[i]; }
    static bool Discardable(const Cache& c, uint32_t i) { return c.is_discardable(i); }
    static bool Epoch(const Cache& c, uint32_t i) { return c.epoch_flags[i]; }
    static uint32_t Counter(const Cache& c) { return c.epoch_heuristic_counter; }
};

namespace {

// The set as its rules describe it, slot by slot, written without looking
// at the class: one struct per slot, no packed bits.
class CuckooModel
{
public:
    struct Slot {
        uint256 element;
        // An unused slot needs no flag of its own: it is simply one that may be overwritten, so a
        // new table starts with each slot set this way.
        bool collect = true; // may be overwritten
        bool epoch = false;  // belongs to the newest generation
    };
    std::vector<Slot> slots;
    uint32_t epoch_size = 0;
    // Insertions left before the next count of live entries.
    uint32_t counter = 0;
    int depth = 0;

    // For n = 24, log2 is about 4.58 and is cut to 4, giving 16 slots, a generation of 45 * 16 /
    // 100 = 7 and a counter that starts at 7.
    explicit CuckooModel(uint64_t n)
    {
        if (n < 2) n = 2;
        depth = int(std::log2(float(n)));
        slots.assign(size_t(1) << depth, Slot());
        epoch_size = std::max<uint32_t>(1, uint32_t(45 * slots.size() / 100));
        counter = epoch_size;
    }

    std::vector<uint32_t> Candidates(const uint256& e) const
    {
        std::vector<uint32_t> locs;
        // The mask selects the low bits and works only because the slot count is a power of two:
        // with 16 slots, word 0x23 gives slot 3. Several words may name the same slot.
        for (int i = 0; i < 8; ++i) locs.push_back(ReadLE32(e.begin() + 4 * i) & uint32_t(slots.size() - 1));
        return locs;
    }

    // Erasing leaves the element and its epoch flag in place, so it is still found until an
    // insertion overwrites it.
    bool Contains(const uint256& e, bool erase)
    {
        for (uint32_t loc : Candidates(e)) {
            if (slots[loc].element == e) {
                if (erase) slots[loc].collect = true;
                return true;
            }
        }
        return false;
    }

    // Ageing comes first, then a search for the element itself, then placement with displacement.
    // The element is taken by value because the swaps below replace it with whichever one is
    // displaced.
    void Insert(uint256 e)
    {
        if (counter != 0) {
            --counter;
        } else {
            uint32_t live = 0;
            for (const Slot& s : slots) live += s.epoch && !s.collect;
            // A full generation moves each slot on by one step: newest entries become older, and
            // older ones become collectable. The else keeps a slot from taking both steps at once,
            // which would discard the generation that has just ended.
            if (live >= epoch_size) {
                for (Slot& s : slots) {
                    if (s.epoch) s.epoch = false;
                    else s.collect = true;
                }
                counter = epoch_size;
            } else {
                // Waits for as many insertions as could fill the generation, but at least a
                // sixteenth of it, so that full scans stay rare. With a generation of 115 and 112
                // live, 3 are missing and the counter becomes 7.
                counter = std::max(epoch_size / 16, epoch_size - live);
            }
        }
        std::vector<uint32_t> locs = Candidates(e);
        // All candidates are searched before a free slot is taken, otherwise a repeat could occupy
        // a second one. A match is revived and joins the newest generation, even if the ageing
        // above has just made it collectable.
        for (uint32_t loc : locs) {
            if (slots[loc].element == e) {
                slots[loc].collect = false;
                slots[loc].epoch = true;
                return;
            }
        }
        // The epoch flag of the element in hand, which travels with it; a new element belongs to
        // the newest generation.
        bool last_epoch = true;
        int64_t last_slot = -1;
        // The number of rounds bounds the chain. If no free slot turns up, the element still in
        // hand at the end is dropped, and that is usually an older one and not the one being
        // inserted.
        for (int round = 0; round < depth; ++round) {
            for (uint32_t loc : locs) {
                if (slots[loc].collect) {
                    slots[loc].element = e;
                    slots[loc].collect = false;
                    slots[loc].epoch = last_epoch;
                    return;
                }
            }
            // The first victim is candidate 1. Later the element in hand has just left last_slot,
            // so the choice is the candidate after the first one naming that slot, with 7 wrapping
            // to 0, instead of going straight back.
            size_t victim_index = 1;
            for (size_t j = 0; j < 8; ++j) {
                if (int64_t(locs[j]) == last_slot) {
                    victim_index = (j + 1) % 8;
                    break;
                }
            }
            Slot& victim = slots[locs[victim_index]];
            last_slot = locs[victim_index];
            std::swap(victim.element, e);
            std::swap(victim.epoch, last_epoch);
            locs = Candidates(e);
        }
    }
};

// Where the set and the model differ, or the empty string.
std::string Difference(const Cache& c, const CuckooModel& m)
{
    // Compared first, because the loop below uses the same index for both tables.
    if (c.slots() != m.slots.size()) return "slot count";
    if (SignatureCacheTestAccess::Counter(c) != m.counter) {
        return "counter " + std::to_string(SignatureCacheTestAccess::Counter(c)) + " != " + std::to_string(m.counter);
    }
    for (uint32_t i = 0; i < c.slots(); ++i) {
        if (SignatureCacheTestAccess::Slot(c, i) != m.slots[i].element) return "element of slot " + std::to_string(i);
        if (SignatureCacheTestAccess::Discardable(c, i) != m.slots[i].collect) return "collection flag of slot " + std::to_string(i);
        if (SignatureCacheTestAccess::Epoch(c, i) != m.slots[i].epoch) return "epoch flag of slot " + std::to_string(i);
    }
    return "";
}

} // namespace

TEST(CuckooCache, FollowsTheModelThroughRandomSequences)
{
    // Small tables, a pool of elements several times their size (so that
    // repeats, displacement chains, dropped elements and generation changes
    // all happen), and lookups with and without erasing.
    for (const uint64_t n : {0, 4, 8, 16, 24, 64, 256}) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            // Each pair of size and seed gets its own repeatable sequence, as n stays below 1000:
            // n = 64 with seed 2 gives 2064.
            std::mt19937 rng(seed * 1000 + uint32_t(n));
            Cache c;
            c.setup(n);
            CuckooModel m(n);
            std::vector<uint256> pool(4 * m.slots.size() + 3);
            for (auto& e : pool) {
                for (int i = 0; i < 8; ++i) WriteLE32(e.begin() + 4 * i, rng());
            }
            ASSERT_EQ(Difference(c, m), "") << "after setup(" << n << ")";
            for (int step = 0; step < 3000; ++step) {
                const uint256& e = pool[rng() % pool.size()];
                // Six draws in ten insert, two look up with erasing and two without. Each draw is
                // made once and applied to both sides, so they see identical calls.
                const uint32_t op = rng() % 10;
                if (op < 6) {
                    c.insert(e);
                    m.Insert(e);
                } else {
                    const bool erase = op < 8;
                    ASSERT_EQ(c.contains(e, erase), m.Contains(e, erase)) << "n " << n << " seed " << seed << " step " << step;
                }
                // Comparing the whole state after each step makes a failure name the step where
                // the two part, not a later lookup that shows it.
                ASSERT_EQ(Difference(c, m), "") << "n " << n << " seed " << seed << " step " << step << " op " << op;
            }
        }
    }
}

TEST(SignatureCache, FingerprintsMatchHashlib)
{
    // SHA-256 of salt, digest, the key's bytes (none for an invalid key) and
    // the signature as given, computed by hashlib.
    const std::vector<PyKey> keys = MakePyKeys({SECRET});
    ASSERT_EQ(keys.size(), 1u);
    valtype badKey = keys[0].compressed;
    badKey[0] = 0x05; // no valid header: the key holds no bytes
    const struct {
        valtype key;
        valtype sig;
    } rows[] = {
        {keys[0].compressed, {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01}},
        {keys[0].uncompressed, {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x7f}},
        {keys[0].compressed, {}},
        {badKey, {0x30, 0x00}},
    };
    CSignatureCache cache;
    // The salt belongs to this one cache, so the expected hashes cannot be constants and have to
    // be computed from it at run time.
    const uint256& nonce = SignatureCacheTestAccess::Nonce(cache);
    const uint256 digest = Entry({0x01020304, 0xa0b0c0d0, 7, 0, 0xffffffff, 9, 10, 11});
    std::string input;
    for (const auto& r : rows) {
        const CPubKey pub(r.key);
        const valtype keyBytes = pub.size() ? valtype(pub.begin(), pub.end()) : valtype();
        // The parts are joined without separators or lengths, in the order in which ComputeEntry
        // must hash them.
        input += "sha256 " + HexStr(nonce.begin(), nonce.end()) + HexStr(digest.begin(), digest.end()) + HexStr(keyBytes) +
                 HexStr(r.sig) + "\n";
    }
    const std::vector<std::string> want = SplitLines(RunPython("hash_oracle.py", input));
    ASSERT_EQ(want.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < want.size(); ++i) {
        const uint256 entry = cache.ComputeEntry(digest, rows[i].sig, CPubKey(rows[i].key));
        EXPECT_EQ(HexStr(entry.begin(), entry.end()), want[i]) << "row " << i;
    }
    // Confirms what the last row relies on, that a bad header byte leaves a key with no bytes to
    // hash.
    EXPECT_EQ(CPubKey(badKey).size(), 0u);
}

