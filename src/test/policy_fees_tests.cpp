// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The fee estimator against a second implementation in Python
// (src/test/py/fee_estimator_ref.py), driven by the same trace of pool
// entries, removals and blocks: every median (the doubles exactly), every
// estimate and the file's bytes must agree. Then fee_estimates.dat: write,
// read, write is byte-identical; the Python reader parses it; the old format
// is read; and every damaged file is refused with the estimator unchanged.

#include <node/policy/fees.h>

#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <util/clientversion.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strformat.h>

#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

const CAmount MIN_RELAY = 100000;

SharedTransaction MakeTx(uint32_t n, size_t pad)
{
    CMutableTransaction tx;
    uint256 h;
    h.begin()[0] = 0xfe;
    h.begin()[1] = (unsigned char)(n >> 16);
    h.begin()[2] = (unsigned char)(n >> 8);
    h.begin()[3] = (unsigned char)n;
    tx.vin.emplace_back(COutPoint(h, 0), CScript() << Bytes(pad + 1, 0x01));
    tx.vout.emplace_back(10000, CScript() << OP_TRUE);
    return MakeSharedTransaction(tx);
}

CTxMemPoolEntry Entry(const SharedTransaction& tx, CAmount fee, uint32_t height)
{
    return CTxMemPoolEntry(tx, fee, 0, 0.0, height, 0, false, 0, LockPoints());
}

// fee_estimates.dat through a real file, as the node writes and reads it.
class EstimatesFile
{
public:
    EstimatesFile() : path(dir.Path() + "/fee_estimates.dat") {}

    Bytes Write(const CTxMemPool& pool) const
    {
        {
            CAutoFile file(fopen(path.c_str(), "wb"), SERTYPE_DISK, CLIENT_VERSION);
            EXPECT_TRUE(pool.WriteFeeEstimates(file));
        }
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Read(CTxMemPool& pool, const Bytes& bytes) const
    {
        Put(bytes);
        CAutoFile file(fopen(path.c_str(), "rb"), SERTYPE_DISK, CLIENT_VERSION);
        return pool.ReadFeeEstimates(file);
    }

    // The estimator's own Read (fields 3 on) of `bytes` after the 8 bytes
    // of version fields, for the error texts.
    void ReadStats(CBlockPolicyEstimator& est, const Bytes& bytes, int version) const
    {
        Put(Bytes(bytes.begin() + 8, bytes.end()));
        CAutoFile file(fopen(path.c_str(), "rb"), SERTYPE_DISK, CLIENT_VERSION);
        est.Read(file, version);
    }

private:
    void Put(const Bytes& bytes) const
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f != nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        fclose(f);
    }

    TempDir dir;
    std::string path;
};

std::string Hex(const Bytes& b)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

std::string DoubleHex(double d)
{
    // The same text as Python's float.hex.
    if (d == 0) return std::signbit(d) ? "-0x0.0p+0" : "0x0.0p+0";
    char buf[64];
    snprintf(buf, sizeof(buf), "%a", d);
    std::string s = buf;
    // C prints "0x1p+3" where Python prints "0x1.0000000000000p+3".
    const size_t p = s.find('p');
    const size_t x = s.find('x');
    std::string mant = s.substr(x + 2, p - x - 2); // after "0x1"
    if (!mant.empty() && mant[0] == '.') mant = mant.substr(1);
    mant.resize(13, '0');
    return s.substr(0, x + 2) + "." + mant + s.substr(p);
}

// The pool with a second estimator fed the same calls, so the medians can
// be read; every call is also written to a trace for the Python estimator.
struct TracedPool {
    CTxMemPool pool{CFeeRate(MIN_RELAY)};
    CBlockPolicyEstimator shadow{CFeeRate(MIN_RELAY)};
    std::ostringstream trace;

    TracedPool()
    {
        trace << "init " << MIN_RELAY << "\n";
        pool.NotifyEntryRemoved.connect([this](SharedTransaction tx, MemPoolRemovalReason) {
            shadow.removeTx(tx->GetHash());
            trace << "rm " << tx->GetHash().ToString() << "\n";
        });
    }

    void Add(const CTxMemPoolEntry& e, bool valid)
    {
        trace << "tx " << e.GetTx().GetHash().ToString() << " " << e.GetStartHeight() << " " << e.GetBaseFee() << " "
              << e.GetTxSize() << " " << (valid ? 1 : 0) << "\n";
        shadow.processTransaction(e, valid);
        pool.addUnchecked(e.GetTx().GetHash(), e, valid);
    }

    void Block(const std::vector<SharedTransaction>& vtx, uint32_t height)
    {
        std::vector<const CTxMemPoolEntry*> entries;
        trace << "block " << height;
        {
            LOCK(pool.cs);
            for (const auto& tx : vtx) {
                const auto it = pool.mapTx.find(tx->GetHash());
                if (it == pool.mapTx.end()) continue;
                entries.push_back(&*it);
                trace << " " << tx->GetHash().ToString();
            }
            trace << "\n";
            shadow.processBlock(height, entries);
        }
        pool.removeForBlock(vtx, height);
    }

    // The lines the Python estimator prints for "est <pool minimum>".
    std::string Estimates(CAmount poolMin)
    {
        trace << "est " << poolMin << "\n";
        std::string out;
        for (int t = 1; t <= 25; t++) {
            const double median = shadow.GetFeeRateStats().EstimateMedianVal(t, SUFFICIENT_FEE_TXS, MIN_SUCCESS_RATE,
                                                                              true, shadow.GetHighestBlockSeen());
            int at = -1;
            const CAmount smart = pool.estimateSmartFee(t, &at).GetFee(1000);
            EXPECT_EQ(pool.estimateFee(t), shadow.estimateFee(t));
            out += strprintf("est %d %s %d %d %d\n", t, DoubleHex(median), pool.estimateFee(t).GetFee(1000), smart, at);
        }
        return out;
    }
};

// A pool that has seen `blocks` blocks of random traffic: higher fee rates
// confirm sooner, some entries enter out of step with the chain, some are
// not valid for estimation, some leave without a block, and some blocks are
// stale (at or below the highest seen).
void RunTraffic(TracedPool& tp, int blocks, uint32_t seed, std::string* estimates)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](uint32_t n) { return uint32_t(std::uniform_int_distribution<uint32_t>(0, n - 1)(rng)); };
    uint32_t n = seed << 20;
    uint32_t height = 0;
    for (int b = 0; b < blocks; b++) {
        for (int k = 0; k < 30; k++) {
            const SharedTransaction tx = MakeTx(n++, pick(300));
            const int64_t vsize = GetVirtualTransactionSize(*tx);
            // Rates from 50,000 to about 5,000,000 per 1,000 bytes,
            // log-spread.
            const double rate = 50000.0 * std::pow(100.0, double(pick(10000)) / 10000.0);
            const CAmount fee = CAmount(rate * double(vsize) / 1000.0) + 1;
            const uint32_t entryHeight = pick(20) == 0 ? height + 1 : height;
            tp.Add(Entry(tx, fee, entryHeight), pick(10) != 0);
        }
        std::vector<SharedTransaction> vtx;
        {
            LOCK(tp.pool.cs);
            // The best-paying 24, and now and then a random cheap one.
            const auto& index = tp.pool.mapTx.get<mining_score>();
            for (auto it = index.begin(); it != index.end() && vtx.size() < 24; ++it) vtx.push_back(it->GetTxRef());
            if (pick(3) == 0 && tp.pool.mapTx.size() > 30) {
                auto it = index.end();
                std::advance(it, -1 - int(pick(5)));
                vtx.push_back(it->GetTxRef());
            }
        }
        if (pick(15) == 0) {
            // A stale block: ignored by the estimator, its entries still go.
            tp.Block(vtx, height);
            continue;
        }
        tp.Block(vtx, ++height);
        // Entries waiting 40 blocks leave without a block.
        std::vector<SharedTransaction> old;
        {
            LOCK(tp.pool.cs);
            for (const auto& e : tp.pool.mapTx) {
                if (e.GetStartHeight() + 40 < height) old.push_back(e.GetTxRef());
            }
        }
        for (const auto& tx : old) tp.pool.removeRecursive(*tx, MemPoolRemovalReason::REMOVAL_EXPIRY);
        if (estimates && b % 25 == 24) *estimates += tp.Estimates(0);
    }
}

} // namespace

TEST(FeeEstimator, MatchesReferenceImplementation)
{
    for (uint32_t seed : {1u, 2u}) {
        TracedPool tp;
        std::string mine;
        RunTraffic(tp, 250, seed, &mine);
        EstimatesFile file;
        const Bytes bytes = file.Write(tp.pool);
        tp.trace << "file\n";
        mine += "file " + Hex(bytes) + "\n";

        const std::string theirs = RunPython("fee_estimator_ref.py", tp.trace.str());
        ASSERT_EQ(SplitLines(mine).size(), SplitLines(theirs).size()) << theirs.substr(0, 500);
        const std::vector<std::string> a = SplitLines(mine), b = SplitLines(theirs);
        for (size_t i = 0; i < a.size(); i++) ASSERT_EQ(a[i], b[i]) << "seed " << seed << " line " << i;

        // The traffic produced answers, not only -1.
        EXPECT_GT(tp.pool.estimateFee(2).GetFee(1000), 0);
        EXPECT_GT(tp.pool.estimateFee(25).GetFee(1000), 0);
        EXPECT_GE(tp.pool.estimateFee(2), tp.pool.estimateFee(25));
    }
}

TEST(FeeEstimator, TargetsAndTracking)
{
    CBlockPolicyEstimator est{CFeeRate(MIN_RELAY)};
    EXPECT_EQ(est.GetFeeRateStats().GetBucketCount(), 50u);
    EXPECT_EQ(est.GetFeeRateStats().GetMaxConfirms(), 25u);
    CTxMemPool pool{CFeeRate(MIN_RELAY)};

    // No data: 0 everywhere; the smart form reports the target tried last.
    int at = 0;
    EXPECT_EQ(est.estimateFee(5), CFeeRate(0));
    EXPECT_EQ(est.estimateSmartFee(1, &at, pool), CFeeRate(0));
    EXPECT_EQ(at, 25);
    EXPECT_EQ(est.estimateSmartFee(26, &at, pool), CFeeRate(0));
    EXPECT_EQ(at, 26);
    EXPECT_EQ(est.estimateSmartFee(0, &at, pool), CFeeRate(0));
    EXPECT_EQ(at, 0);
    EXPECT_EQ(est.estimatePriority(3), -1);
    EXPECT_EQ(est.estimateSmartPriority(3, &at, pool), -1);
    EXPECT_EQ(at, 3);

    // 600 transactions at one rate, each mined one block after entry.
    std::vector<CTxMemPoolEntry> entries;
    uint32_t n = 0;
    for (uint32_t h = 1; h <= 20; h++) {
        std::vector<CTxMemPoolEntry> batch;
        for (int k = 0; k < 30; k++) {
            batch.push_back(Entry(MakeTx(n++, 0), 0, h - 1));
            const CAmount fee = CFeeRate(300000).GetFee(batch.back().GetTxSize());
            batch.back() = Entry(batch.back().GetTxRef(), fee, h - 1);
            est.processTransaction(batch.back(), true);
        }
        // A second report of a tracked txid changes nothing.
        est.processTransaction(batch.back(), true);
        std::vector<const CTxMemPoolEntry*> ptrs;
        for (const auto& e : batch) ptrs.push_back(&e);
        est.processBlock(h, ptrs);
    }
    // Confirmed within 1 block counts for every target; target 1 itself is
    // never answered.
    EXPECT_EQ(est.estimateFee(1), CFeeRate(0));
    EXPECT_EQ(est.estimateFee(26), CFeeRate(0));
    // (The average of equal rates may round one dorniel below them.)
    for (int t = 2; t <= 25; t++) EXPECT_NEAR(double(est.estimateFee(t).GetFee(1000)), 300000, 1) << t;
    EXPECT_NEAR(double(est.estimateSmartFee(1, &at, pool).GetFee(1000)), 300000, 1);
    EXPECT_EQ(at, 2);

    // A stale block changes nothing: no decay, nothing recorded.
    const double median = est.GetFeeRateStats().EstimateMedianVal(3, 1, 0.95, true, 20);
    std::vector<CTxMemPoolEntry> late{Entry(MakeTx(n++, 0), 100000, 20)};
    est.processTransaction(late[0], true);
    std::vector<const CTxMemPoolEntry*> ptrs{&late[0]};
    est.processBlock(20, ptrs);
    EXPECT_EQ(est.GetHighestBlockSeen(), 20u);
    EXPECT_EQ(est.GetFeeRateStats().EstimateMedianVal(3, 1, 0.95, true, 20), median);
    // ... and the pool's removal afterwards only stops tracking.
    EXPECT_TRUE(est.removeTx(late[0].GetTx().GetHash()));
    EXPECT_FALSE(est.removeTx(late[0].GetTx().GetHash()));
    EXPECT_EQ(est.GetFeeRateStats().EstimateMedianVal(3, 1, 0.95, true, 20), median);
}

TEST(FeeEstimator, SmartFeeFollowsPoolMinimum)
{
    CTxMemPool pool{CFeeRate(MIN_RELAY)};
    uint32_t n = 0;
    for (int k = 0; k < 5; k++) {
        const CTxMemPoolEntry e = Entry(MakeTx(n++, 100), 20000, 0);
        pool.addUnchecked(e.GetTx().GetHash(), e);
    }
    const CAmount expect = CFeeRate(20000, Entry(MakeTx(0, 100), 0, 0).GetTxSize()).GetFee(1000) + 1000;
    pool.TrimToSize(pool.DynamicMemoryUsage() - 1);
    int at = 0;
    EXPECT_EQ(pool.estimateSmartFee(4, &at), CFeeRate(expect));
    EXPECT_EQ(at, 25);
    EXPECT_EQ(pool.estimateSmartPriority(4, &at), INF_PRIORITY);
    EXPECT_EQ(pool.estimateFee(4), CFeeRate(0));
}

TEST(FeeEstimatesFile, RoundTripAndIndependentReader)
{
    TracedPool tp;
    RunTraffic(tp, 60, 7, nullptr);
    EstimatesFile file;
    const Bytes first = file.Write(tp.pool);
    // The size the layout note gives for the default buckets.
    EXPECT_EQ(first.size(), 11249u);

    CTxMemPool fresh{CFeeRate(MIN_RELAY)};
    ASSERT_TRUE(file.Read(fresh, first));
    EXPECT_EQ(file.Write(fresh), first);

    // The independent reader finds every field where the layout note puts
    // it and nothing after the last.
    const std::vector<std::string> lines = SplitLines(RunPython("fee_estimator_ref.py", Hex(first), {"parse"}));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "required 139900");
    EXPECT_EQ(lines[1], "writer 3000000");
    EXPECT_EQ(lines[2], strprintf("best %u", tp.shadow.GetHighestBlockSeen()));
    EXPECT_EQ(lines[3], "decay " + DoubleHex(0.998));
    std::string bounds = "bounds";
    double x = double(MIN_RELAY);
    for (; x <= 1e7; x *= 1.1) bounds += " " + DoubleHex(x);
    bounds += " " + DoubleHex(2.5e15);
    EXPECT_EQ(lines[4], bounds);
    EXPECT_EQ(lines[7], "rows 25");
    EXPECT_EQ(lines.back(), "end 1");
    EXPECT_EQ(lines.size(), 8u + 25u + 1u);
}

namespace {

// A file in the program's layout, built field by field so that each field
// can be damaged on its own.
struct FileFields {
    int32_t required = 139900;
    int32_t writer = 3000000;
    int32_t best = 1234;
    double decay = 0.998;
    std::vector<double> bounds;
    std::vector<double> sums;
    std::vector<double> counts;
    std::vector<std::vector<double>> rows;
    bool secondBlock = false;

    FileFields()
    {
        for (double x = 100000; x <= 1e7; x *= 1.1) bounds.push_back(x);
        bounds.push_back(2.5e15);
        // Each bucket's average in the middle of its range, as real blocks
        // leave it (the last one just above its lower bound).
        for (size_t i = 0; i < bounds.size(); i++) {
            const double lower = i ? bounds[i - 1] : 0;
            const double upper = i + 1 < bounds.size() ? bounds[i] : lower * 1.1;
            counts.push_back(double(i) * 0.5 + 1);
            sums.push_back(counts.back() * (lower + upper) / 2);
        }
        rows.assign(25, counts);
    }

    Bytes Serialize() const
    {
        CDataStream s(SERTYPE_DISK, CLIENT_VERSION);
        s << required << writer << best;
        for (int k = 0; k < (secondBlock ? 2 : 1); k++) s << decay << bounds << sums << counts << rows;
        return Bytes(s.begin(), s.end());
    }
};

} // namespace

TEST(FeeEstimatesFile, OldFormatIsReadAndItsPriorityBlockDiscarded)
{
    FileFields f;
    f.writer = 130000;
    f.secondBlock = true;
    EstimatesFile file;
    CTxMemPool pool{CFeeRate(MIN_RELAY)};
    ASSERT_TRUE(file.Read(pool, f.Serialize()));

    FileFields expect;
    EXPECT_EQ(file.Write(pool), expect.Serialize());

    // The same old file cut inside its priority block keeps nothing of it.
    CTxMemPool other{CFeeRate(MIN_RELAY)};
    const Bytes untouched = file.Write(other);
    Bytes cut = f.Serialize();
    cut.resize(cut.size() - 8);
    EXPECT_FALSE(file.Read(other, cut));
    EXPECT_EQ(file.Write(other), untouched);
}

TEST(FeeEstimatesFile, DamagedFilesAreRefusedAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const char* const REAL_TOTALS = " Feerate sums and tx counts must be real totals";
    const char* const OUTSIDE = " Average feerate outside its bucket";
    const char* const CONFIRMED = " Confirmed counts must be within the tx counts";
    struct Case {
        const char* name;
        std::function<void(FileFields&)> damage;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"decay 0", [](FileFields& f) { f.decay = 0; }, " Decay must be between 0 and 1 (non-inclusive)"},
        {"decay 1", [](FileFields& f) { f.decay = 1; }, " Decay must be between 0 and 1 (non-inclusive)"},
        {"decay NaN", [nan](FileFields& f) { f.decay = nan; }, " Decay must be between 0 and 1 (non-inclusive)"},
        {"one bucket",
         [](FileFields& f) {
             f.bounds = {2.5e15};
             f.sums = {0};
             f.counts = {0};
             f.rows.assign(25, {0});
         },
         " Must have between 2 and 1000 feerate buckets"},
        {"1001 buckets",
         [](FileFields& f) {
             f.bounds.clear();
             for (int i = 1; i <= 1001; i++) f.bounds.push_back(i * 1e12);
             f.sums.assign(1001, 0);
             f.counts.assign(1001, 0);
             f.rows.assign(25, f.counts);
         },
         " Must have between 2 and 1000 feerate buckets"},
        {"bounds not ascending", [](FileFields& f) { std::swap(f.bounds[3], f.bounds[4]); },
         " Feerate bucket bounds must be ascending"},
        {"equal bounds", [](FileFields& f) { f.bounds[4] = f.bounds[3]; }, " Feerate bucket bounds must be ascending"},
        {"NaN bound", [nan](FileFields& f) { f.bounds[7] = nan; }, " Feerate bucket bounds must be ascending"},
        {"bounds stop short", [](FileFields& f) { f.bounds.back() = 2e7; }, " Feerate buckets must cover every feerate"},
        {"sums short", [](FileFields& f) { f.sums.pop_back(); }, " Mismatch in feerate average bucket count"},
        {"counts long", [](FileFields& f) { f.counts.push_back(0); }, " Mismatch in tx count bucket count"},
        {"no rows", [](FileFields& f) { f.rows.clear(); },
         "  Must maintain estimates for between 1 and 1008 (one week) confirms"},
        {"1009 rows", [](FileFields& f) { f.rows.assign(1009, f.counts); },
         "  Must maintain estimates for between 1 and 1008 (one week) confirms"},
        {"24 rows", [](FileFields& f) { f.rows.resize(24); }, " Must maintain estimates for at least 25 confirms"},
        {"a short row", [](FileFields& f) { f.rows[11].pop_back(); }, " Mismatch in feerate conf average bucket count"},
        {"negative height", [](FileFields& f) { f.best = -5; }, " Negative best seen height"},
        // Figures no run of blocks can leave: an estimate from them would be
        // negative or beyond any amount.
        {"negative sum", [](FileFields& f) { f.sums[5] = -1; }, REAL_TOTALS},
        {"negative count", [](FileFields& f) { f.counts[5] = -0.5; }, REAL_TOTALS},
        {"NaN sum", [nan](FileFields& f) { f.sums[5] = nan; }, REAL_TOTALS},
        {"NaN count", [nan](FileFields& f) { f.counts[5] = nan; }, REAL_TOTALS},
        {"infinite sum", [inf](FileFields& f) { f.sums[5] = inf; }, REAL_TOTALS},
        {"infinite count", [inf](FileFields& f) { f.counts[5] = inf; }, REAL_TOTALS},
        {"huge sum", [](FileFields& f) { f.sums[43] = 5.9e276; }, REAL_TOTALS},
        {"huge count and sum",
         [](FileFields& f) {
             f.counts[43] = 3.8e180;
             f.sums[43] = 3.8e180 * f.bounds[43];
             for (auto& row : f.rows) row[43] = 0;
         },
         REAL_TOTALS},
        {"average beyond the top bucket", [](FileFields& f) { f.sums.back() = f.counts.back() * 1e19; }, OUTSIDE},
        {"average above its bucket", [](FileFields& f) { f.sums[5] = f.counts[5] * f.bounds[6]; }, OUTSIDE},
        {"average below its bucket", [](FileFields& f) { f.sums[5] = f.counts[5] * f.bounds[3]; }, OUTSIDE},
        {"sum without count",
         [](FileFields& f) {
             f.counts[5] = 0;
             for (auto& row : f.rows) row[5] = 0;
         },
         OUTSIDE},
        {"confirmed beyond the count", [](FileFields& f) { f.rows[3][5] = f.counts[5] * 2; }, CONFIRMED},
        {"negative confirmed", [](FileFields& f) { f.rows[3][5] = -1; }, CONFIRMED},
        {"NaN confirmed", [nan](FileFields& f) { f.rows[3][5] = nan; }, CONFIRMED},
    };

    EstimatesFile file;
    TracedPool tp;
    RunTraffic(tp, 30, 3, nullptr);
    const Bytes before = file.Write(tp.pool);

    for (const Case& c : cases) {
        FileFields f;
        c.damage(f);
        const Bytes bytes = f.Serialize();
        std::string log;
        bool ok = true;
        log = CaptureLog([&] { ok = file.Read(tp.pool, bytes); });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(log.find("CTxMemPool::ReadFeeEstimates(): unable to read policy estimator data (non-fatal)\n"),
                  std::string::npos)
            << c.name << ": " << log;
        EXPECT_EQ(file.Write(tp.pool), before) << c.name;

        CBlockPolicyEstimator est{CFeeRate(MIN_RELAY)};
        try {
            file.ReadStats(est, bytes, f.writer);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Corrupt estimates file.") + c.error) << c.name;
        }
    }

    // Every truncation of a sound file (three buckets keep it short; every
    // field boundary is still crossed).
    FileFields small;
    small.bounds = {1e5, 1e6, 2.5e15};
    small.sums = {1e5, 2e6, 0};
    small.counts = {1, 2, 0};
    small.rows.assign(25, small.counts);
    const Bytes sound = small.Serialize();
    for (size_t len = 0; len < sound.size(); len++) {
        const Bytes cut(sound.begin(), sound.begin() + len);
        ASSERT_FALSE(file.Read(tp.pool, cut)) << len;
    }
    EXPECT_EQ(file.Write(tp.pool), before);

    // A file for a newer program.
    FileFields newer;
    newer.required = 3000001;
    bool ok = true;
    const std::string log = CaptureLog([&] { ok = file.Read(tp.pool, newer.Serialize()); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(log, "ERROR: CTxMemPool::ReadFeeEstimates(): up-version (3000001) fee estimate file\n");
    EXPECT_EQ(file.Write(tp.pool), before);

    // The sound file itself is taken.
    ASSERT_TRUE(file.Read(tp.pool, sound));
    EXPECT_EQ(file.Write(tp.pool), sound);
}

// The file the fuzzer found: a bucket average of 1.6e96 once answered
// "estimatesmartfee 2" with a negative rate. It is refused, and the
// estimator starts empty.
TEST(FeeEstimatesFile, FoundFileWithAnAbsurdAverageStartsEmpty)
{
    std::ifstream in(std::string(VESTRALON_TEST_PY_DIR) + "/../fuzz/corpus/fee_estimates/regression-negative-rate",
                     std::ios::binary);
    const Bytes found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(found.size(), 11249u);
    EstimatesFile file;
    CTxMemPool pool{CFeeRate(MIN_RELAY)};
    const Bytes empty = file.Write(pool);
    bool ok = true;
    const std::string log = CaptureLog([&] { ok = file.Read(pool, found); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(log, "CTxMemPool::ReadFeeEstimates(): unable to read policy estimator data (non-fatal)\n");
    EXPECT_EQ(file.Write(pool), empty);
    for (int t = 1; t <= 25; t++) {
        EXPECT_EQ(pool.estimateSmartFee(t), CFeeRate(0)) << t;
        EXPECT_EQ(pool.estimateFee(t), CFeeRate(0)) << t;
    }
}

TEST(FeeFilterRounder, RoundsToTheSet)
{
    FeeFilterRounder rounder{CFeeRate(MIN_RELAY)};
    // The set: 0, then 50,000 x 1.1^k up to 1e7.
    std::vector<double> set{0};
    for (double x = 50000; x <= 1e7; x *= 1.1) set.push_back(x);

    EXPECT_EQ(rounder.round(0), 0);
    for (int i = 0; i < 20; i++) EXPECT_EQ(rounder.round(CAmount(2e7)), CAmount(set.back()));

    // An exact set value: itself a third of the time, else the next lower.
    const CAmount exact = 50000;
    ASSERT_EQ(double(exact), set[1]);
    int same = 0, lower = 0;
    for (int i = 0; i < 3000; i++) {
        const CAmount r = rounder.round(exact);
        if (r == exact) {
            same++;
        } else if (r == 0) {
            lower++;
        } else {
            ADD_FAILURE() << r;
        }
    }
    EXPECT_EQ(same + lower, 3000);
    EXPECT_GT(same, 850);
    EXPECT_LT(same, 1150);

    // Between two set values: the upper one or the lower one.
    for (int i = 0; i < 30; i++) {
        const CAmount r = rounder.round(CAmount(set[20]) + 1);
        EXPECT_TRUE(r == CAmount(set[21]) || r == CAmount(set[20])) << r;
    }

    // Below the first non-zero value: that value or 0.
    for (int i = 0; i < 30; i++) {
        const CAmount r = rounder.round(100);
        EXPECT_TRUE(r == 0 || r == 50000) << r;
    }
}
