// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The memory pool's entries, index orders, package limits, the add and
// remove paths, the size limit with its rolling minimum fee, expiry,
// prioritisation, the queries, the consistency check, the pool coins view
// and the relative-lock and reorganisation sweep. The main check recomputes every entry's ancestor and
// descendant totals by brute force from the transactions' inputs and
// compares them, and the links, counters and witness list, with what the
// pool keeps incrementally, after every step of random add, remove, block
// and reorganisation sequences.

#include <node/txmempool.h>

#include <consensus/consensus.h>
#include <node/coins.h>
#include <node/core_memusage.h>
#include <node/policy/policy.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <util/memusage.h>
#include <util/moneystr.h>
#include <util/strformat.h>
#include <util/time.h>

#include <test/helpers/blockindex.h>
#include <test/helpers/logcapture.h>

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// Confirmed outputs to spend: distinct fake transaction ids.
COutPoint Confirmed(uint32_t n)
{
    uint256 h;
    h.begin()[0] = 0xc0;
    h.begin()[1] = (unsigned char)(n >> 8);
    h.begin()[2] = (unsigned char)n;
    return COutPoint(h, n);
}

// A transaction spending `ins`, with nOut outputs; scriptSigPad bytes of
// input script make sizes differ.
SharedTransaction MakeTx(const std::vector<COutPoint>& ins, unsigned nOut, size_t scriptSigPad = 0,
                         CAmount value = 10000)
{
    CMutableTransaction tx;
    for (const COutPoint& o : ins) tx.vin.emplace_back(o, CScript() << Bytes(scriptSigPad + 1, 0x01));
    for (unsigned i = 0; i < nOut; i++) tx.vout.emplace_back(value, CScript() << OP_TRUE);
    return MakeSharedTransaction(tx);
}

CTxMemPoolEntry Entry(const SharedTransaction& tx, CAmount fee, int64_t time = 0, int64_t sigOpCost = 0)
{
    return CTxMemPoolEntry(tx, fee, time, 0.0, 1, 0, false, sigOpCost, LockPoints());
}

// Adds with the ancestors found without limits; the pool must accept.
void Add(CTxMemPool& pool, const CTxMemPoolEntry& entry)
{
    CTxMemPool::EntrySet ancestors;
    std::string err;
    ASSERT_TRUE(pool.CalculateMemPoolAncestors(entry, ancestors, CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT,
                                               CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT, err))
        << err;
    pool.addUnchecked(entry.GetTx().GetHash(), entry, ancestors);
}

std::set<uint256> Hashes(const CTxMemPool::EntrySet& s)
{
    std::set<uint256> out;
    for (const auto& it : s) out.insert(it->GetTx().GetHash());
    return out;
}

template <typename Index, typename Compare>
void ExpectSorted(const Index& index, Compare comp, const char* name)
{
    for (auto it = index.begin(); it != index.end(); ++it) {
        auto next = std::next(it);
        if (next == index.end()) break;
        EXPECT_FALSE(comp(*next, *it)) << name << " out of order";
    }
}

// Recomputes everything the pool keeps incrementally from the transactions
// alone and compares.
void CheckPool(const CTxMemPool& pool)
{
    LOCK(pool.cs);
    std::map<uint256, CTxMemPool::EntryIter> byId;
    for (auto it = pool.mapTx.begin(); it != pool.mapTx.end(); ++it) byId[it->GetTx().GetHash()] = it;

    std::map<uint256, std::set<uint256>> parents, children;
    size_t nInputs = 0;
    uint64_t totalSize = 0;
    for (const auto& kv : byId) {
        const CTransaction& tx = kv.second->GetTx();
        totalSize += kv.second->GetTxSize();
        children[kv.first];
        for (const CTxIn& in : tx.vin) {
            nInputs++;
            if (byId.count(in.prevout.hash)) {
                parents[kv.first].insert(in.prevout.hash);
                children[in.prevout.hash].insert(kv.first);
            }
            auto next = pool.mapNextTx.find(&in.prevout);
            ASSERT_TRUE(next != pool.mapNextTx.end());
            EXPECT_EQ(next->second, &tx);
            EXPECT_EQ(next->first, &in.prevout);
        }
    }
    EXPECT_EQ(pool.mapNextTx.size(), nInputs);
    EXPECT_EQ(pool.GetTotalSize(), totalSize);
    EXPECT_EQ(pool.size(), byId.size());

    // Transitive closure over a link map, the start excluded.
    auto closure = [](const std::map<uint256, std::set<uint256>>& links, const uint256& start) {
        std::set<uint256> seen;
        std::vector<uint256> todo{start};
        while (!todo.empty()) {
            const uint256 h = todo.back();
            todo.pop_back();
            auto l = links.find(h);
            if (l == links.end()) continue;
            for (const uint256& n : l->second) {
                if (seen.insert(n).second) todo.push_back(n);
            }
        }
        return seen;
    };

    for (const auto& kv : byId) {
        const CTxMemPoolEntry& e = *kv.second;
        EXPECT_EQ(Hashes(pool.GetMemPoolParents(kv.second)), parents[kv.first]);
        EXPECT_EQ(Hashes(pool.GetMemPoolChildren(kv.second)), children[kv.first]);

        uint64_t count = 1, size = e.GetTxSize();
        CAmount fees = e.GetModifiedFee();
        int64_t sigops = e.GetEntrySigOpCost();
        const std::set<uint256> ancestors = closure(parents, kv.first);
        for (const uint256& a : ancestors) {
            count++;
            size += byId[a]->GetTxSize();
            fees += byId[a]->GetModifiedFee();
            sigops += byId[a]->GetEntrySigOpCost();
        }
        EXPECT_EQ(e.GetCountWithAncestors(), count);
        EXPECT_EQ(e.GetSizeWithAncestors(), size);
        EXPECT_EQ(e.GetModFeesWithAncestors(), fees);
        EXPECT_EQ(e.GetSigOpCostWithAncestors(), sigops);

        // The search by recorded links finds the same set.
        CTxMemPool::EntrySet found;
        std::string err;
        EXPECT_TRUE(pool.CalculateMemPoolAncestors(e, found, CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT,
                                                   CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT, err, false));
        EXPECT_EQ(Hashes(found), ancestors);

        count = 1;
        size = e.GetTxSize();
        fees = e.GetModifiedFee();
        const std::set<uint256> descendants = closure(children, kv.first);
        for (const uint256& d : descendants) {
            count++;
            size += byId[d]->GetTxSize();
            fees += byId[d]->GetModifiedFee();
        }
        EXPECT_EQ(e.GetCountWithDescendants(), count);
        EXPECT_EQ(e.GetSizeWithDescendants(), size);
        EXPECT_EQ(e.GetModFeesWithDescendants(), fees);

        CTxMemPool::EntrySet desc;
        pool.CalculateDescendants(kv.second, desc);
        std::set<uint256> expectDesc = descendants;
        expectDesc.insert(kv.first);
        EXPECT_EQ(Hashes(desc), expectDesc);
    }

    ASSERT_EQ(pool.vTxWitnessHashes.size(), byId.size());
    for (size_t i = 0; i < pool.vTxWitnessHashes.size(); i++) {
        EXPECT_EQ(pool.vTxWitnessHashes[i].second->nWitnessIndexPos, i);
        EXPECT_EQ(pool.vTxWitnessHashes[i].first, pool.vTxWitnessHashes[i].second->GetTx().GetWitnessHash());
    }

    ExpectSorted(pool.mapTx.get<descendant_score>(), CompareTxMemPoolEntryByDescendantScore(), "descendant_score");
    ExpectSorted(pool.mapTx.get<entry_time>(), CompareTxMemPoolEntryByEntryTime(), "entry_time");
    ExpectSorted(pool.mapTx.get<mining_score>(), CompareTxMemPoolEntryByScore(), "mining_score");
    ExpectSorted(pool.mapTx.get<ancestor_score>(), CompareTxMemPoolEntryByAncestorFee(), "ancestor_score");
}

// Records the pool's signals.
struct SignalLog {
    std::vector<uint256> inserted;
    std::vector<std::pair<uint256, MemPoolRemovalReason>> removed;

    explicit SignalLog(CTxMemPool& pool)
    {
        pool.NotifyEntryInserted.connect([this](SharedTransaction tx) { inserted.push_back(tx->GetHash()); });
        pool.NotifyEntryRemoved.connect([this](SharedTransaction tx, MemPoolRemovalReason r) {
            removed.emplace_back(tx->GetHash(), r);
        });
    }
    size_t Count(MemPoolRemovalReason r) const
    {
        return std::count_if(removed.begin(), removed.end(), [r](const auto& p) { return p.second == r; });
    }
};

const uint64_t NL = CTxMemPool::NO_LIMIT;

} // namespace

TEST(MemPoolEntry, Construction)
{
    SharedTransaction tx = MakeTx({Confirmed(1), Confirmed(2)}, 2, 40);
    CTxMemPoolEntry e(tx, 5000, 1234, 7.5, 100, 15000, true, 8, LockPoints());
    const int64_t weight = GetTransactionWeight(*tx);
    EXPECT_EQ(e.GetWeight(), weight);
    EXPECT_EQ(e.GetTxSize(), uint64_t((weight + 3) / 4));
    EXPECT_EQ(e.GetMemoryUsage(), RecursiveDynamicUsage(*tx) + 160);
    EXPECT_EQ(e.GetBaseFee(), 5000);
    EXPECT_EQ(e.GetModifiedFee(), 5000);
    EXPECT_EQ(e.GetEntryTime(), 1234);
    EXPECT_EQ(e.GetStartHeight(), 100u);
    EXPECT_TRUE(e.SpendsCoinbase());
    EXPECT_EQ(e.GetCountWithDescendants(), 1u);
    EXPECT_EQ(e.GetSizeWithDescendants(), e.GetTxSize());
    EXPECT_EQ(e.GetModFeesWithDescendants(), 5000);
    EXPECT_EQ(e.GetCountWithAncestors(), 1u);
    EXPECT_EQ(e.GetSizeWithAncestors(), e.GetTxSize());
    EXPECT_EQ(e.GetModFeesWithAncestors(), 5000);
    EXPECT_EQ(e.GetSigOpCostWithAncestors(), 8);

    // Signature operations that outweigh the bytes set the size.
    CTxMemPoolEntry heavy(tx, 0, 0, 0, 1, 0, false, 1000, LockPoints());
    EXPECT_EQ(heavy.GetTxSize(), 5000u);

    // A fee delta moves both package fee totals by the difference.
    e.UpdateFeeDelta(300);
    e.UpdateFeeDelta(-200);
    EXPECT_EQ(e.GetModifiedFee(), 4800);
    EXPECT_EQ(e.GetModFeesWithDescendants(), 4800);
    EXPECT_EQ(e.GetModFeesWithAncestors(), 4800);

    // Value in = 20000 out + 5000 fee; one dorniel more of confirmed input
    // value than that is impossible.
    CTxMemPoolEntry(tx, 5000, 0, 0, 1, 25000, false, 0, LockPoints());
    EXPECT_DEATH(CTxMemPoolEntry(tx, 5000, 0, 0, 1, 25001, false, 0, LockPoints()), "inChainInputValue <= nValueIn");
    EXPECT_DEATH(e.UpdateDescendantState(-int64_t(e.GetTxSize()), 0, 0), "int64_t\\(nSizeWithDescendants\\) > 0");
    EXPECT_DEATH(e.UpdateAncestorState(0, 0, -1, 0), "int64_t\\(nCountWithAncestors\\) > 0");
    EXPECT_DEATH(e.UpdateAncestorState(0, 0, 0, -9), "int\\(nSigOpCostWithAncestors\\) >= 0");
}

TEST(MemPoolEntry, PriorityNeverWraps)
{
    const CAmount value = 500000000;
    SharedTransaction tx = MakeTx({Confirmed(1)}, 1, 100, value);
    const double start = 1e9;
    CTxMemPoolEntry e(tx, 1000, 0, start, 1000, value, false, 0, LockPoints());
    const double size = tx->CalculateModifiedSize((unsigned int)e.GetTxSize());
    ASSERT_GT(size, 0);

    EXPECT_EQ(e.GetPriority(1000), start);
    EXPECT_EQ(e.GetPriority(1010), start + 10.0 * double(value) / size);
    // Below the entry height the age is negative: less than at entry, never
    // the wrapped four-billion-block age, and clamped at 0.
    EXPECT_EQ(e.GetPriority(999), start - 1.0 * double(value) / size);
    EXPECT_LT(e.GetPriority(999), start);
    EXPECT_EQ(e.GetPriority(0), 0.0);

    CTxMemPoolEntry negative(tx, 1000, 0, -5.0, 1000, 0, false, 0, LockPoints());
    EXPECT_EQ(negative.GetPriority(1000), 0.0);
    EXPECT_EQ(negative.GetPriority(5000), 0.0);
}

TEST(MemPool, FreshAndCleared)
{
    CTxMemPool pool(CFeeRate(1000));
    EXPECT_EQ(pool.GetTransactionsUpdated(), 1u);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.GetTotalSize(), 0u);

    SharedTransaction a = MakeTx({Confirmed(1)}, 1);
    Add(pool, Entry(a, 1000));
    Add(pool, Entry(MakeTx({COutPoint(a->GetHash(), 0)}, 1), 1000));
    EXPECT_EQ(pool.GetTransactionsUpdated(), 3u);
    EXPECT_TRUE(pool.exists(a->GetHash()));

    pool.clear();
    EXPECT_EQ(pool.GetTransactionsUpdated(), 4u);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.GetTotalSize(), 0u);
    EXPECT_TRUE(pool.mapNextTx.empty());
    EXPECT_TRUE(pool.vTxWitnessHashes.empty());
    EXPECT_FALSE(pool.exists(a->GetHash()));
    CheckPool(pool);
}

TEST(MemPool, IndexOrdersAndTies)
{
    CTxMemPool pool(CFeeRate(1000));
    // Equal structure, so equal sizes; equal fees, so equal rates.
    SharedTransaction t1 = MakeTx({Confirmed(1)}, 1), t2 = MakeTx({Confirmed(2)}, 1);
    ASSERT_EQ(GetTransactionWeight(*t1), GetTransactionWeight(*t2));
    Add(pool, Entry(t1, 1000, 100));
    Add(pool, Entry(t2, 1000, 200));
    const uint256 smaller = std::min(t1->GetHash(), t2->GetHash());
    const uint256 larger = std::max(t1->GetHash(), t2->GetHash());

    EXPECT_EQ(pool.mapTx.get<mining_score>().begin()->GetTx().GetHash(), larger);
    EXPECT_EQ(pool.mapTx.get<ancestor_score>().begin()->GetTx().GetHash(), smaller);
    // Equal descendant scores: the later entry is evicted first.
    EXPECT_EQ(pool.mapTx.get<descendant_score>().begin()->GetTx().GetHash(), t2->GetHash());
    EXPECT_EQ(pool.mapTx.get<entry_time>().begin()->GetTx().GetHash(), t1->GetHash());

    // Equal entry times keep their insertion order.
    SharedTransaction t3 = MakeTx({Confirmed(3)}, 1), t4 = MakeTx({Confirmed(4)}, 1);
    Add(pool, Entry(t4, 1, 50));
    Add(pool, Entry(t3, 1, 50));
    auto& byTime = pool.mapTx.get<entry_time>();
    EXPECT_EQ(byTime.begin()->GetTx().GetHash(), t4->GetHash());
    EXPECT_EQ(std::next(byTime.begin())->GetTx().GetHash(), t3->GetHash());

    // A negative fee sorts as the lowest score in every fee order.
    SharedTransaction neg = MakeTx({Confirmed(5)}, 1);
    Add(pool, Entry(neg, -500, 10));
    EXPECT_EQ(pool.mapTx.get<descendant_score>().begin()->GetTx().GetHash(), neg->GetHash());
    EXPECT_EQ(std::prev(pool.mapTx.get<mining_score>().end())->GetTx().GetHash(), neg->GetHash());
    EXPECT_EQ(std::prev(pool.mapTx.get<ancestor_score>().end())->GetTx().GetHash(), neg->GetHash());
    CheckPool(pool);
}

TEST(MemPool, DescendantScoreUsesTheBetterRate)
{
    // Same sizes throughout; rates follow the fees.
    auto ctx = [](uint32_t n) { return MakeTx({Confirmed(n)}, 1); };
    CTxMemPool pool(CFeeRate(1000));
    // A pays 1000 alone; its child lifts the package to 1000 + 9000.
    SharedTransaction a = ctx(1), b = ctx(2), c = ctx(3);
    Add(pool, Entry(a, 1000, 1));
    Add(pool, Entry(MakeTx({COutPoint(a->GetHash(), 0)}, 1), 9000, 1));
    // B pays 3000 alone; its child drags the package down to 3000 + 0.
    Add(pool, Entry(b, 3000, 1));
    Add(pool, Entry(MakeTx({COutPoint(b->GetHash(), 0)}, 1), 0, 1));
    // C pays 4000 alone, nothing below.
    Add(pool, Entry(c, 4000, 1));
    CheckPool(pool);

    // Scores (fee over size): B's child 0/s, A 1000/s by itself but its
    // package is 10000 / (about 2s) = 5000/s, B 3000/s (its own), C 4000/s,
    // A's child 9000/s.
    std::vector<CAmount> fees;
    for (const auto& e : pool.mapTx.get<descendant_score>()) fees.push_back(e.GetBaseFee());
    EXPECT_EQ(fees, (std::vector<CAmount>{0, 3000, 4000, 1000, 9000}));
}

TEST(MemPool, PackageLimitTexts)
{
    CTxMemPool pool(CFeeRate(1000));
    std::string err;
    CTxMemPool::EntrySet anc;

    // Two inputs from one parent count it once.
    SharedTransaction parent = MakeTx({Confirmed(1)}, 30);
    Add(pool, Entry(parent, 1000));
    const CTxMemPoolEntry twoInputs = Entry(MakeTx({COutPoint(parent->GetHash(), 0), COutPoint(parent->GetHash(), 1)}, 1), 1000);
    EXPECT_TRUE(pool.CalculateMemPoolAncestors(twoInputs, anc, 2, NL, NL, NL, err));
    EXPECT_EQ(anc.size(), 1u);
    anc.clear();
    EXPECT_FALSE(pool.CalculateMemPoolAncestors(twoInputs, anc, 1, NL, NL, NL, err));
    EXPECT_EQ(err, "too many unconfirmed parents [limit: 1]");

    // A fan: the parent with 24 children counts 25 with descendants.
    for (uint32_t i = 0; i < 24; i++) Add(pool, Entry(MakeTx({COutPoint(parent->GetHash(), i)}, 1), 1000));
    const uint256 pid = parent->GetHash();
    {
        LOCK(pool.cs);
        ASSERT_EQ(pool.mapTx.find(pid)->GetCountWithDescendants(), 25u);
    }
    const CTxMemPoolEntry fan26 = Entry(MakeTx({COutPoint(pid, 24)}, 1), 1000);
    anc.clear();
    EXPECT_FALSE(pool.CalculateMemPoolAncestors(fan26, anc, 25, NL, 25, NL, err));
    EXPECT_EQ(err, "too many descendants for tx " + pid.ToString() + " [limit: 25]");
    anc.clear();
    EXPECT_TRUE(pool.CalculateMemPoolAncestors(fan26, anc, 25, NL, 26, NL, err));

    // Descendant size: the parent's package plus the new entry.
    uint64_t packageSize;
    {
        LOCK(pool.cs);
        packageSize = pool.mapTx.find(pid)->GetSizeWithDescendants() + fan26.GetTxSize();
    }
    anc.clear();
    EXPECT_TRUE(pool.CalculateMemPoolAncestors(fan26, anc, NL, NL, NL, packageSize, err));
    anc.clear();
    EXPECT_FALSE(pool.CalculateMemPoolAncestors(fan26, anc, NL, NL, NL, packageSize - 1, err));
    EXPECT_EQ(err, strprintf("exceeds descendant size limit for tx %s [limit: %u]", pid.ToString(), packageSize - 1));

    // A chain of 25 below a fresh root: the 26th cannot join.
    CTxMemPool chainPool(CFeeRate(1000));
    std::vector<SharedTransaction> chain{MakeTx({Confirmed(2)}, 1)};
    Add(chainPool, Entry(chain[0], 1000));
    for (int i = 1; i < 25; i++) {
        chain.push_back(MakeTx({COutPoint(chain.back()->GetHash(), 0)}, 1));
        Add(chainPool, Entry(chain.back(), 1000));
    }
    const CTxMemPoolEntry tail = Entry(MakeTx({COutPoint(chain.back()->GetHash(), 0)}, 1), 1000);
    anc.clear();
    const uint32_t updated = chainPool.GetTransactionsUpdated();
    EXPECT_FALSE(chainPool.CalculateMemPoolAncestors(tail, anc, 25, 101000, 25, 101000, err));
    EXPECT_EQ(err, "too many unconfirmed ancestors [limit: 25]");
    EXPECT_EQ(chainPool.GetTransactionsUpdated(), updated);
    anc.clear();
    EXPECT_TRUE(chainPool.CalculateMemPoolAncestors(tail, anc, 26, NL, 26, NL, err));
    EXPECT_EQ(anc.size(), 25u);

    // Ancestor size: the entry and all 25 ancestors.
    uint64_t total = tail.GetTxSize();
    for (const auto& it : anc) total += it->GetTxSize();
    anc.clear();
    EXPECT_TRUE(chainPool.CalculateMemPoolAncestors(tail, anc, NL, total, NL, NL, err));
    anc.clear();
    EXPECT_FALSE(chainPool.CalculateMemPoolAncestors(tail, anc, NL, total - 1, NL, NL, err));
    EXPECT_EQ(err, strprintf("exceeds ancestor size limit [limit: %u]", total - 1));

    EXPECT_TRUE(chainPool.TransactionWithinChainLimit(chain[5]->GetHash(), 26));
    EXPECT_FALSE(chainPool.TransactionWithinChainLimit(chain[0]->GetHash(), 25)); // 25 with descendants
    EXPECT_FALSE(chainPool.TransactionWithinChainLimit(chain[24]->GetHash(), 25)); // 25 with ancestors
    EXPECT_TRUE(chainPool.TransactionWithinChainLimit(tail.GetTx().GetHash(), 1));  // not in the pool
    CheckPool(pool);
    CheckPool(chainPool);
}

TEST(MemPool, BlockRemovalKeepsChildren)
{
    CTxMemPool pool(CFeeRate(1000));
    SignalLog log(pool);
    SharedTransaction a = MakeTx({Confirmed(1)}, 2);
    SharedTransaction b = MakeTx({COutPoint(a->GetHash(), 0)}, 1);
    SharedTransaction c = MakeTx({COutPoint(b->GetHash(), 0), COutPoint(a->GetHash(), 1)}, 1);
    SharedTransaction conflict = MakeTx({Confirmed(7)}, 1);
    SharedTransaction conflictChild = MakeTx({COutPoint(conflict->GetHash(), 0)}, 1);
    for (const auto& tx : {a, b, c, conflict, conflictChild}) Add(pool, Entry(tx, 1000, 0, 4));
    EXPECT_EQ(log.inserted.size(), 5u);

    // The block confirms a and a transaction that double-spends conflict's
    // input.
    SharedTransaction doubleSpend = MakeTx({Confirmed(7)}, 1, 5);
    pool.removeForBlock({a, doubleSpend}, 10);
    CheckPool(pool);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(log.Count(MemPoolRemovalReason::REMOVAL_BLOCK), 1u);
    EXPECT_EQ(log.Count(MemPoolRemovalReason::REMOVAL_CONFLICT), 2u);
    {
        LOCK(pool.cs);
        auto bit = pool.mapTx.find(b->GetHash());
        EXPECT_EQ(bit->GetCountWithAncestors(), 1u);
        EXPECT_TRUE(pool.GetMemPoolParents(bit).empty());
        EXPECT_EQ(bit->GetSigOpCostWithAncestors(), 4);
        auto cit = pool.mapTx.find(c->GetHash());
        EXPECT_EQ(cit->GetCountWithAncestors(), 2u);
        EXPECT_EQ(Hashes(pool.GetMemPoolParents(cit)), std::set<uint256>{b->GetHash()});
    }
}

TEST(MemPool, RemoveRecursiveOfGoneTransaction)
{
    CTxMemPool pool(CFeeRate(1000));
    SignalLog log(pool);
    SharedTransaction gone = MakeTx({Confirmed(1)}, 3);
    SharedTransaction s1 = MakeTx({COutPoint(gone->GetHash(), 0)}, 1);
    SharedTransaction s2 = MakeTx({COutPoint(gone->GetHash(), 2)}, 1);
    SharedTransaction s2child = MakeTx({COutPoint(s2->GetHash(), 0)}, 1);
    SharedTransaction other = MakeTx({Confirmed(2)}, 1);
    for (const auto& tx : {s1, s2, s2child, other}) Add(pool, Entry(tx, 1000));

    pool.removeRecursive(*gone, MemPoolRemovalReason::REMOVAL_REORG);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_TRUE(pool.exists(other->GetHash()));
    EXPECT_EQ(log.Count(MemPoolRemovalReason::REMOVAL_REORG), 3u);
    CheckPool(pool);

    // Nothing of it in the pool, nothing removed.
    pool.removeRecursive(*gone, MemPoolRemovalReason::REMOVAL_REORG);
    EXPECT_EQ(pool.size(), 1u);

    // Removing the last entry empties the witness list.
    pool.removeRecursive(*other);
    EXPECT_TRUE(pool.vTxWitnessHashes.empty());
    CheckPool(pool);
}

TEST(MemPool, ReaddedBlockRelinks)
{
    CTxMemPool pool(CFeeRate(1000));
    // a and b were confirmed; c, spending both, entered the pool after.
    SharedTransaction a = MakeTx({Confirmed(1)}, 2);
    SharedTransaction b = MakeTx({COutPoint(a->GetHash(), 0)}, 1);
    SharedTransaction c = MakeTx({COutPoint(b->GetHash(), 0), COutPoint(a->GetHash(), 1)}, 1);
    SharedTransaction d = MakeTx({COutPoint(c->GetHash(), 0)}, 1);
    Add(pool, Entry(c, 3000));
    Add(pool, Entry(d, 4000));

    // The block is disconnected: its transactions come back in block order,
    // each seeing only its in-pool parents, then the links are rebuilt.
    Add(pool, Entry(a, 1000));
    Add(pool, Entry(b, 2000));
    pool.UpdateTransactionsFromBlock({a->GetHash(), b->GetHash()});
    CheckPool(pool);
    LOCK(pool.cs);
    auto cit = pool.mapTx.find(c->GetHash());
    EXPECT_EQ(cit->GetCountWithAncestors(), 3u); // a counted once
    EXPECT_EQ(cit->GetModFeesWithAncestors(), 6000);
    EXPECT_EQ(pool.mapTx.find(a->GetHash())->GetCountWithDescendants(), 4u);
    EXPECT_EQ(pool.mapTx.find(d->GetHash())->GetModFeesWithAncestors(), 10000);
}

// Random sequences of additions, removals, blocks and reorganisations; the
// brute-force check runs after every step.
TEST(MemPool, RandomGraphsKeepTotals)
{
    for (uint32_t seed = 1; seed <= 4; seed++) {
        std::mt19937 rng(seed);
        auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
        CTxMemPool pool(CFeeRate(1000));
        SignalLog log(pool);

        std::set<COutPoint> chainCreated, chainSpent;
        for (uint32_t i = 0; i < 40; i++) chainCreated.insert(Confirmed(i));
        std::vector<std::vector<SharedTransaction>> blocks;
        uint32_t height = 100;
        size_t nAdded = 0, nRelinked = 0;

        auto available = [&]() {
            std::set<COutPoint> out;
            for (const COutPoint& o : chainCreated) {
                if (!chainSpent.count(o)) out.insert(o);
            }
            LOCK(pool.cs);
            for (const auto& e : pool.mapTx) {
                for (uint32_t i = 0; i < e.GetTx().vout.size(); i++) out.insert(COutPoint(e.GetTx().GetHash(), i));
            }
            for (const auto& e : pool.mapTx) {
                for (const CTxIn& in : e.GetTx().vin) out.erase(in.prevout);
            }
            return std::vector<COutPoint>(out.begin(), out.end());
        };
        auto confirm = [&](const CTransaction& tx, bool connect) {
            for (uint32_t i = 0; i < tx.vout.size(); i++) {
                if (connect) chainCreated.insert(COutPoint(tx.GetHash(), i));
                else chainCreated.erase(COutPoint(tx.GetHash(), i));
            }
            for (const CTxIn& in : tx.vin) {
                if (connect) chainSpent.insert(in.prevout);
                else chainSpent.erase(in.prevout);
            }
        };
        auto randomEntry = [&](const SharedTransaction& tx) {
            return Entry(tx, CAmount(pick(20000)) - 1000, int64_t(pick(50)), int64_t(pick(60)));
        };

        for (int step = 0; step < 300; step++) {
            const size_t op = pick(100);
            std::vector<COutPoint> avail = available();
            if (op < 60 && !avail.empty()) {
                std::vector<COutPoint> ins;
                for (size_t k = 1 + pick(3); k > 0 && !avail.empty(); k--) {
                    const size_t i = pick(avail.size());
                    ins.push_back(avail[i]);
                    avail.erase(avail.begin() + i);
                }
                SharedTransaction tx = MakeTx(ins, 1 + unsigned(pick(3)), pick(200));
                const CTxMemPoolEntry e = randomEntry(tx);
                if (pick(4) == 0) {
                    pool.addUnchecked(tx->GetHash(), e);
                } else {
                    Add(pool, e);
                }
                nAdded++;
            } else if (op < 70 && pool.size() > 0) {
                LOCK(pool.cs);
                auto it = pool.mapTx.begin();
                std::advance(it, pick(pool.mapTx.size()));
                const SharedTransaction tx = it->GetTxRef();
                pool.removeRecursive(*tx, MemPoolRemovalReason::REMOVAL_REORG);
            } else if (op < 88 && pool.size() > 0) {
                // A block: a random entry with all its ancestors, parents
                // first, and sometimes a double-spend of a pool input.
                std::vector<SharedTransaction> block;
                {
                    LOCK(pool.cs);
                    auto it = pool.mapTx.begin();
                    std::advance(it, pick(pool.mapTx.size()));
                    CTxMemPool::EntrySet anc;
                    std::string err;
                    pool.CalculateMemPoolAncestors(*it, anc, NL, NL, NL, NL, err, false);
                    anc.insert(it);
                    std::vector<CTxMemPool::EntryIter> sorted(anc.begin(), anc.end());
                    std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) {
                        return x->GetCountWithAncestors() < y->GetCountWithAncestors();
                    });
                    for (const auto& s : sorted) block.push_back(s->GetTxRef());
                    if (pick(2) == 0) {
                        // Spend, outside the pool, an input of some pool
                        // transaction that is not in the block.
                        auto victim = pool.mapTx.begin();
                        std::advance(victim, pick(pool.mapTx.size()));
                        if (!anc.count(victim)) {
                            const COutPoint o = victim->GetTx().vin[0].prevout;
                            if (chainCreated.count(o)) block.push_back(MakeTx({o}, 1, 3));
                        }
                    }
                }
                pool.removeForBlock(block, height++);
                for (const auto& tx : block) confirm(*tx, true);
                blocks.push_back(block);
            } else if (!blocks.empty()) {
                // Disconnect the last block: its transactions come back in
                // block order; sometimes the last one does not, and what
                // spends it goes.
                std::vector<SharedTransaction> block = blocks.back();
                blocks.pop_back();
                height--;
                for (const auto& tx : block) confirm(*tx, false);
                const bool dropLast = pick(3) == 0;
                std::vector<uint256> readded;
                for (size_t i = 0; i < block.size(); i++) {
                    if (dropLast && i + 1 == block.size()) {
                        pool.removeRecursive(*block[i], MemPoolRemovalReason::REMOVAL_REORG);
                        continue;
                    }
                    Add(pool, randomEntry(block[i]));
                    readded.push_back(block[i]->GetHash());
                }
                pool.UpdateTransactionsFromBlock(readded);
                LOCK(pool.cs);
                for (const uint256& h : readded) {
                    for (const auto& child : pool.GetMemPoolChildren(pool.mapTx.find(h))) {
                        if (!std::count(readded.begin(), readded.end(), child->GetTx().GetHash())) nRelinked++;
                    }
                }
            }
            CheckPool(pool);
            if (::testing::Test::HasFailure()) {
                FAIL() << "seed " << seed << " step " << step;
            }
        }
        // Every path was taken.
        EXPECT_GT(nAdded, 100u);
        EXPECT_GT(nRelinked, 0u);
        EXPECT_GT(log.Count(MemPoolRemovalReason::REMOVAL_BLOCK), 0u);
        EXPECT_GT(log.Count(MemPoolRemovalReason::REMOVAL_CONFLICT), 0u);
        EXPECT_GT(log.Count(MemPoolRemovalReason::REMOVAL_REORG), 0u);
        EXPECT_EQ(log.inserted.size() - log.removed.size(), pool.size());
    }
}

namespace {

// A transaction of exactly `vsize` virtual bytes spending `in`.
SharedTransaction TxOfSize(const COutPoint& in, uint64_t vsize)
{
    for (size_t pad = 0; pad < 2 * vsize; pad++) {
        SharedTransaction tx = MakeTx({in}, 1, pad);
        if (uint64_t(GetVirtualTransactionSize(*tx)) == vsize) return tx;
    }
    ADD_FAILURE() << "no padding gives " << vsize;
    return nullptr;
}

// The pool's memory estimate recomputed from what it holds.
size_t ExpectedUsage(const CTxMemPool& pool, size_t nPrioritised)
{
    LOCK(pool.cs);
    size_t inner = 0, links = 0;
    for (auto it = pool.mapTx.begin(); it != pool.mapTx.end(); ++it) {
        inner += it->GetMemoryUsage();
        links += pool.GetMemPoolParents(it).size() + pool.GetMemPoolChildren(it).size();
    }
    return 336 * pool.mapTx.size() + 64 * pool.mapNextTx.size() + 96 * nPrioritised + 160 * pool.mapTx.size() +
           memusage::MallocUsage(40 * pool.vTxWitnessHashes.capacity()) + inner + 64 * links;
}

struct MockTime {
    explicit MockTime(int64_t t) { SetMockTime(t); }
    ~MockTime() { SetMockTime(0); }
    void Set(int64_t t) { SetMockTime(t); }
};

} // namespace

TEST(MemPoolLimits, MemoryEstimateAndEmptiedPool)
{
    CTxMemPool pool(CFeeRate(1000));
    SharedTransaction a = MakeTx({Confirmed(1), Confirmed(2)}, 2, 10);
    SharedTransaction b = MakeTx({COutPoint(a->GetHash(), 0)}, 1);
    SharedTransaction c = MakeTx({COutPoint(a->GetHash(), 1), COutPoint(b->GetHash(), 0)}, 1);
    pool.PrioritiseTransaction(Confirmed(9).hash, "x", 0, 5);
    EXPECT_EQ(pool.DynamicMemoryUsage(), 96u);
    for (const auto& tx : {a, b, c}) Add(pool, Entry(tx, 1000));
    EXPECT_EQ(pool.DynamicMemoryUsage(), ExpectedUsage(pool, 1));

    // Emptied by removal or by clear, the pool holds no storage any more:
    // only the operator's delta is left.
    pool.removeRecursive(*a, MemPoolRemovalReason::REMOVAL_REORG);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.vTxWitnessHashes.capacity(), 0u);
    EXPECT_EQ(pool.DynamicMemoryUsage(), 96u);
    for (const auto& tx : {a, b, c}) Add(pool, Entry(tx, 1000));
    pool.clear();
    EXPECT_EQ(pool.vTxWitnessHashes.capacity(), 0u);
    EXPECT_EQ(pool.DynamicMemoryUsage(), 96u);
}

TEST(MemPoolLimits, RollingMinimumFee)
{
    const int64_t T0 = 1600000000;
    MockTime clock(T0);
    ASSERT_EQ(incrementalRelayFee, CFeeRate(1000));

    // Evicting a package of fee 1,000 and size 1,000 asks 2,000 per 1,000
    // bytes, held until a block arrives however long that takes.
    {
        CTxMemPool pool(CFeeRate(1000));
        Add(pool, Entry(TxOfSize(Confirmed(1), 1000), 1000));
        Add(pool, Entry(TxOfSize(Confirmed(2), 1000), 50000));
        EXPECT_EQ(pool.GetMinFee(1), CFeeRate(0));
        pool.TrimToSize(pool.DynamicMemoryUsage() - 1);
        EXPECT_EQ(pool.size(), 1u);
        EXPECT_FALSE(pool.exists(TxOfSize(Confirmed(1), 1000)->GetHash()));
        EXPECT_EQ(pool.GetMinFee(1000000), CFeeRate(2000));
        clock.Set(T0 + 1000000);
        EXPECT_EQ(pool.GetMinFee(1000000), CFeeRate(2000));
        clock.Set(T0);
    }

    // After a block the minimum halves per half-life, which depends on how
    // full the pool is: 12 hours from half full, 6 from a quarter, 3 below.
    // The package evicted pays 100,000 per 1,000 bytes: minimum 101,000.
    struct Case {
        size_t limitPerUsage;
        int64_t halfLife;
    };
    for (const Case& c : {Case{1, 43200}, Case{3, 21600}, Case{5, 10800}}) {
        clock.Set(T0);
        CTxMemPool pool(CFeeRate(1000));
        Add(pool, Entry(TxOfSize(Confirmed(1), 1000), 100000));
        Add(pool, Entry(TxOfSize(Confirmed(2), 1000), 900000));
        pool.TrimToSize(pool.DynamicMemoryUsage() - 1);
        ASSERT_EQ(pool.size(), 1u);
        const size_t limit = pool.DynamicMemoryUsage() * c.limitPerUsage;
        EXPECT_EQ(pool.GetMinFee(limit), CFeeRate(101000));
        pool.removeForBlock({}, 1);

        // No decay within 10 seconds, even at exactly 10.
        clock.Set(T0 + 5);
        EXPECT_EQ(pool.GetMinFee(limit), CFeeRate(101000));
        clock.Set(T0 + 10);
        EXPECT_EQ(pool.GetMinFee(limit), CFeeRate(101000));

        clock.Set(T0 + c.halfLife);
        EXPECT_EQ(pool.GetMinFee(limit), CFeeRate(50500)) << c.halfLife;
        clock.Set(T0 + c.halfLife + 7);
        EXPECT_EQ(pool.GetMinFee(limit), CFeeRate(50500)) << c.halfLife;

        // A later eviction at a lower rate leaves the decaying minimum
        // alone; the halving goes on: 25,250, 12,625, 6,312, 3,156, 1,578,
        // then 789, which the floor shows as 1,000; below 500 it is 0.
        const std::vector<CAmount> expect = {25250, 12625, 6312, 3156, 1578, 1000, 0, 0};
        int64_t t = T0 + c.halfLife; // the last decay
        for (size_t k = 0; k < expect.size(); k++) {
            t += c.halfLife;
            clock.Set(t);
            EXPECT_EQ(pool.GetMinFee(limit), CFeeRate(expect[k])) << c.halfLife << " step " << k;
        }
    }

    // A higher eviction raises it again and holds it until the next block;
    // a lower one changes nothing.
    clock.Set(T0);
    CTxMemPool pool(CFeeRate(1000));
    Add(pool, Entry(TxOfSize(Confirmed(1), 1000), 10000));
    Add(pool, Entry(TxOfSize(Confirmed(2), 1000), 5000));
    Add(pool, Entry(TxOfSize(Confirmed(3), 1000), 900000));
    pool.TrimToSize(ExpectedUsage(pool, 0) - 1);
    EXPECT_EQ(pool.GetMinFee(1), CFeeRate(6000));
    pool.removeForBlock({}, 1);
    clock.Set(T0 + 43200);
    EXPECT_EQ(pool.GetMinFee(1), CFeeRate(3000)); // one half-life at "full"
    pool.TrimToSize(ExpectedUsage(pool, 0) - 1);  // the 10,000 one: 11,000
    clock.Set(T0 + 86400);
    EXPECT_EQ(pool.GetMinFee(1), CFeeRate(11000));

    // Emptying returns to zero.
    pool.clear();
    EXPECT_EQ(pool.GetMinFee(1), CFeeRate(0));
}

TEST(MemPoolLimits, TrimToSize)
{
    CTxMemPool pool(CFeeRate(1000));
    // x has two confirmed outputs spent by a (cheap) and b (dear); y's two
    // outputs are spent by the cheap package {c, d}.
    const uint256 x = Confirmed(1).hash, y = Confirmed(2).hash;
    SharedTransaction a = MakeTx({COutPoint(x, 0)}, 1);
    SharedTransaction b = MakeTx({COutPoint(x, 1)}, 1);
    SharedTransaction c = MakeTx({COutPoint(y, 0)}, 1);
    SharedTransaction d = MakeTx({COutPoint(c->GetHash(), 0), COutPoint(y, 1)}, 1);
    Add(pool, Entry(a, 5000));
    Add(pool, Entry(b, 90000));
    Add(pool, Entry(c, 1));
    Add(pool, Entry(d, 2000));

    // At the limit nothing goes and nothing is logged.
    std::string log = CaptureLog([&] { pool.TrimToSize(pool.DynamicMemoryUsage()); });
    EXPECT_EQ(pool.size(), 4u);
    EXPECT_EQ(log, "");

    std::vector<uint256> noSpends;
    pool.TrimToSize(pool.DynamicMemoryUsage() - 1, &noSpends);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_FALSE(pool.exists(c->GetHash()));
    EXPECT_FALSE(pool.exists(d->GetHash()));
    // y is reported once per evicted spender, and c (no longer in the pool,
    // spent by nothing) for d's input.
    EXPECT_EQ(std::count(noSpends.begin(), noSpends.end(), y), 2);
    EXPECT_EQ(std::count(noSpends.begin(), noSpends.end(), c->GetHash()), 1);
    EXPECT_EQ(noSpends.size(), 3u);

    noSpends.clear();
    pool.TrimToSize(pool.DynamicMemoryUsage() - 1, &noSpends);
    EXPECT_FALSE(pool.exists(a->GetHash()));
    // b still spends an output of x.
    EXPECT_TRUE(noSpends.empty());

    pool.TrimToSize(0, &noSpends);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(noSpends, std::vector<uint256>{x});
    EXPECT_EQ(pool.DynamicMemoryUsage(), 0u);
    CheckPool(pool);
}

TEST(MemPoolLimits, ExpireAtTheBoundary)
{
    CTxMemPool pool(CFeeRate(1000));
    SignalLog log(pool);
    SharedTransaction old = MakeTx({Confirmed(1)}, 1);
    SharedTransaction child = MakeTx({COutPoint(old->GetHash(), 0)}, 1);
    SharedTransaction atTime = MakeTx({Confirmed(2)}, 1);
    Add(pool, Entry(old, 1000, 100));
    Add(pool, Entry(child, 1000, 300));
    Add(pool, Entry(atTime, 1000, 200));

    EXPECT_EQ(pool.Expire(100), 0);
    EXPECT_EQ(pool.Expire(200), 2);
    EXPECT_TRUE(pool.exists(atTime->GetHash()));
    EXPECT_FALSE(pool.exists(child->GetHash()));
    EXPECT_EQ(log.Count(MemPoolRemovalReason::REMOVAL_EXPIRY), 2u);
    CheckPool(pool);
}

TEST(MemPoolQueries, PrioritiseTransaction)
{
    CTxMemPool pool(CFeeRate(1000));
    SharedTransaction p = MakeTx({Confirmed(1)}, 1);
    SharedTransaction c = MakeTx({COutPoint(p->GetHash(), 0)}, 1);
    SharedTransaction g = MakeTx({COutPoint(c->GetHash(), 0)}, 1);
    for (const auto& tx : {p, c, g}) Add(pool, Entry(tx, 1000));

    const std::string log = CaptureLog([&] {
        pool.PrioritiseTransaction(c->GetHash(), c->GetHash().ToString(), 1.5, 1000);
        pool.PrioritiseTransaction(c->GetHash(), c->GetHash().ToString(), 0, -400);
    });
    EXPECT_EQ(log, strprintf("PrioritiseTransaction: %s priority += 1.500000, fee += %s\n"
                             "PrioritiseTransaction: %s priority += 0.000000, fee += %s\n",
                             c->GetHash().ToString(), FormatMoney(1000), c->GetHash().ToString(), FormatMoney(-400)));
    {
        LOCK(pool.cs);
        EXPECT_EQ(pool.mapTx.find(c->GetHash())->GetModifiedFee(), 1600);
        EXPECT_EQ(pool.mapTx.find(p->GetHash())->GetModFeesWithDescendants(), 3600);
        EXPECT_EQ(pool.mapTx.find(g->GetHash())->GetModFeesWithAncestors(), 3600);
    }
    CheckPool(pool);
    EXPECT_EQ(pool.info(c->GetHash()).nFeeDelta, 600);
    double dPri = 1;
    CAmount dFee = 1;
    pool.ApplyDeltas(c->GetHash(), dPri, dFee);
    EXPECT_EQ(dPri, 2.5);
    EXPECT_EQ(dFee, 601);

    // Deltas of any size (a saved pool or the command hands in any 64-bit
    // value) accumulate within the money range, and the package totals
    // move by what was applied.
    const CAmount limit = std::numeric_limits<CAmount>::max();
    struct {
        CAmount add;
        CAmount delta; // accumulated afterwards
    } steps[] = {{limit, MAX_MONEY}, {limit, MAX_MONEY}, {-limit, -MAX_MONEY}, {std::numeric_limits<CAmount>::min(), -MAX_MONEY},
                 {MAX_MONEY + 600, 600}};
    for (const auto& step : steps) {
        pool.PrioritiseTransaction(c->GetHash(), "c", 0, step.add);
        EXPECT_EQ(pool.info(c->GetHash()).nFeeDelta, step.delta) << step.add;
        LOCK(pool.cs);
        EXPECT_EQ(pool.mapTx.find(p->GetHash())->GetModFeesWithDescendants(), 3000 + step.delta) << step.add;
        EXPECT_EQ(pool.mapTx.find(g->GetHash())->GetModFeesWithAncestors(), 3000 + step.delta) << step.add;
    }
    CheckPool(pool);

    // Deltas for a txid not yet in the pool wait for it, also across clear;
    // the priority delta is only seen through ApplyDeltas.
    SharedTransaction later = MakeTx({Confirmed(2)}, 1);
    pool.PrioritiseTransaction(later->GetHash(), "later", 3.0, 700);
    pool.clear();
    Add(pool, Entry(later, 1000));
    EXPECT_EQ(pool.info(later->GetHash()).nFeeDelta, 700);
    {
        LOCK(pool.cs);
        EXPECT_EQ(pool.mapTx.find(later->GetHash())->GetModifiedFee(), 1700);
    }
    // A child entering later sees its parent's modified fee.
    SharedTransaction laterChild = MakeTx({COutPoint(later->GetHash(), 0)}, 1);
    Add(pool, Entry(laterChild, 1000));
    CheckPool(pool);

    pool.ClearPrioritisation(later->GetHash());
    dPri = 0;
    dFee = 0;
    pool.ApplyDeltas(later->GetHash(), dPri, dFee);
    EXPECT_EQ(dPri, 0);
    EXPECT_EQ(dFee, 0);
}

TEST(MemPoolQueries, OrderAndLookups)
{
    CTxMemPool pool(CFeeRate(1000));
    SharedTransaction parent = MakeTx({Confirmed(1)}, 2);
    SharedTransaction child = MakeTx({COutPoint(parent->GetHash(), 0)}, 1);
    SharedTransaction other = MakeTx({Confirmed(2)}, 1);
    Add(pool, Entry(parent, 100, 7));
    Add(pool, Entry(child, 90000));
    Add(pool, Entry(other, 5000));

    // Parents first, whatever the child pays; equal depth by mining score.
    std::vector<uint256> hashes{Confirmed(5).hash};
    pool.queryHashes(hashes);
    EXPECT_EQ(hashes, (std::vector<uint256>{other->GetHash(), parent->GetHash(), child->GetHash()}));
    const std::vector<TxMempoolInfo> infos = pool.infoAll();
    ASSERT_EQ(infos.size(), 3u);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(infos[i].txRef->GetHash(), hashes[i]);

    const TxMempoolInfo info = pool.info(parent->GetHash());
    EXPECT_EQ(info.nEntryTime, 7);
    EXPECT_EQ(info.feeRate, CFeeRate(100, GetVirtualTransactionSize(*parent)));
    const TxMempoolInfo none = pool.info(Confirmed(3).hash);
    EXPECT_EQ(none.txRef, nullptr);
    EXPECT_EQ(none.nEntryTime, 0);
    EXPECT_EQ(none.feeRate, CFeeRate(0));
    EXPECT_EQ(pool.get(child->GetHash()), child);
    EXPECT_EQ(pool.get(Confirmed(3).hash), nullptr);

    const uint256 unknown = Confirmed(3).hash;
    EXPECT_FALSE(pool.CompareDepthAndScore(unknown, unknown));
    EXPECT_FALSE(pool.CompareDepthAndScore(unknown, parent->GetHash()));
    EXPECT_TRUE(pool.CompareDepthAndScore(parent->GetHash(), unknown));
    EXPECT_TRUE(pool.CompareDepthAndScore(parent->GetHash(), child->GetHash()));
    EXPECT_FALSE(pool.CompareDepthAndScore(child->GetHash(), parent->GetHash()));
    EXPECT_TRUE(pool.CompareDepthAndScore(other->GetHash(), parent->GetHash()));

    const uint32_t n = pool.GetTransactionsUpdated();
    pool.AddTransactionsUpdated(0xffffffff);
    EXPECT_EQ(pool.GetTransactionsUpdated(), n - 1);

    EXPECT_TRUE(pool.HasNoInputsOf(CTransaction(CMutableTransaction())));
    EXPECT_FALSE(pool.HasNoInputsOf(*MakeTx({Confirmed(8), COutPoint(parent->GetHash(), 1)}, 1)));
    EXPECT_TRUE(pool.HasNoInputsOf(*MakeTx({Confirmed(8)}, 1)));

    // Output 1 of a confirmed transaction spent in the pool.
    SharedTransaction confirmed = MakeTx({Confirmed(20)}, 2);
    Add(pool, Entry(MakeTx({COutPoint(confirmed->GetHash(), 1)}, 1), 1000));
    CCoins coins(*confirmed, 50);
    pool.pruneSpent(confirmed->GetHash(), coins);
    EXPECT_TRUE(coins.IsAvailable(0));
    EXPECT_FALSE(coins.IsAvailable(1));
}

TEST(MemPoolQueries, CoinsViewOverThePool)
{
    CTxMemPool pool(CFeeRate(1000));
    CCoinsView empty;
    CCoinsViewCache base(&empty);
    SharedTransaction spentOut = MakeTx({Confirmed(1)}, 1);
    SharedTransaction unspent = MakeTx({Confirmed(2)}, 2);
    {
        CCoinsModifier m = base.ModifyCoins(spentOut->GetHash());
        *m = CCoins(*spentOut, 10);
        m->Spend(0);
    }
    {
        CCoinsModifier m = base.ModifyCoins(unspent->GetHash());
        *m = CCoins(*unspent, 11);
    }
    SharedTransaction inPool = MakeTx({COutPoint(unspent->GetHash(), 0)}, 2);
    Add(pool, Entry(inPool, 1000));

    CCoinsViewMemPool view(&base, pool);
    CCoins coins;
    ASSERT_TRUE(view.GetCoins(inPool->GetHash(), coins));
    EXPECT_EQ(coins.nHeight, 0x7FFFFFFF);
    EXPECT_EQ(coins.vout, inPool->vout);
    EXPECT_FALSE(view.GetCoins(spentOut->GetHash(), coins));
    ASSERT_TRUE(view.GetCoins(unspent->GetHash(), coins));
    EXPECT_EQ(coins.nHeight, 11);
    EXPECT_TRUE(view.HaveCoins(inPool->GetHash()));
    EXPECT_TRUE(view.HaveCoins(unspent->GetHash()));
    EXPECT_FALSE(view.HaveCoins(spentOut->GetHash()));
    EXPECT_FALSE(view.HaveCoins(Confirmed(7).hash));
}

TEST(MemPoolQueries, ConsistencyCheck)
{
    // The coins view is at a block the index knows: the check takes the
    // spend height from it.
    TestBlockTree tree;
    CBlockIndex* tip = tree.Extend(nullptr, 10, 600);
    {
        LOCK(cs_main);
        mapBlockIndex[tip->GetBlockHash()] = tip;
    }
    CTxMemPool pool(CFeeRate(1000));
    CCoinsView empty;
    CCoinsViewCache coins(&empty);
    coins.SetBestBlock(tip->GetBlockHash());
    SharedTransaction funding = MakeTx({Confirmed(1)}, 2);
    {
        CCoinsModifier m = coins.ModifyCoins(funding->GetHash());
        *m = CCoins(*funding, 5);
    }
    // b depends on a, so it waits until a is applied to the scratch view.
    SharedTransaction a = MakeTx({COutPoint(funding->GetHash(), 0)}, 2, 0, 4000);
    SharedTransaction b = MakeTx({COutPoint(a->GetHash(), 0), COutPoint(a->GetHash(), 1)}, 1, 0, 7000);
    Add(pool, Entry(a, 2000));
    Add(pool, Entry(b, 1000));

    // Off: not even the view is looked at.
    pool.check(nullptr);
    // Always: a sound pool passes, and the view is left as it was.
    pool.SetCheckRate(1.0);
    {
        LOCK(cs_main);
        pool.check(&coins);
    }
    EXPECT_FALSE(coins.HaveCoinsInCache(a->GetHash()));
    EXPECT_TRUE(coins.AccessCoins(funding->GetHash())->IsAvailable(0));

    // A transaction paying out more than it spends is found by the input
    // rules, one spending a coin the view lacks by the input walk.
    {
        CTxMemPool bad(CFeeRate(1000));
        bad.SetCheckRate(1.0);
        Add(bad, Entry(MakeTx({COutPoint(funding->GetHash(), 1)}, 1, 0, 10001), 0));
        EXPECT_DEATH(
            {
                LOCK(cs_main);
                bad.check(&coins);
            },
            "fCheckResult");
    }
    Add(pool, Entry(MakeTx({COutPoint(funding->GetHash(), 5)}, 1), 1000));
    EXPECT_DEATH(
        {
            LOCK(cs_main);
            pool.check(&coins);
        },
        "coins && coins->IsAvailable");

    LOCK(cs_main);
    mapBlockIndex.erase(tip->GetBlockHash());
}

namespace {

// A 30-block active chain (tip height 29) and a coins cache as pcoinsTip,
// for the relative-lock and reorganisation tests.
struct ChainFixture {
    TestBlockTree tree;
    CCoinsView empty;
    CCoinsViewCache tipCoins{&empty};
    CBlockIndex* tip;

    ChainFixture()
    {
        tip = tree.Extend(nullptr, 30, 600);
        LOCK(cs_main);
        chainActive.SetTip(tip);
        pcoinsTip = &tipCoins;
    }
    ~ChainFixture()
    {
        LOCK(cs_main);
        chainActive.SetTip(nullptr);
        pcoinsTip = nullptr;
    }

    // A confirmed transaction at `height` (a coinbase when coinbase is set).
    SharedTransaction Confirm(uint32_t n, int height, bool coinbase = false)
    {
        CMutableTransaction mtx;
        if (coinbase) {
            mtx.vin.emplace_back(COutPoint(), CScript() << Bytes{(unsigned char)n, 1});
        } else {
            mtx.vin.emplace_back(Confirmed(n), CScript() << Bytes{1});
        }
        mtx.vout.emplace_back(50000, CScript() << OP_TRUE);
        SharedTransaction tx = MakeSharedTransaction(mtx);
        CCoinsModifier m = tipCoins.ModifyCoins(tx->GetHash());
        *m = CCoins(*tx, height);
        return tx;
    }
};

SharedTransaction Spend(const COutPoint& in, uint32_t nSequence, uint32_t nLockTime = 0)
{
    CMutableTransaction mtx;
    mtx.nVersion = 2;
    mtx.nLockTime = nLockTime;
    mtx.vin.emplace_back(in, CScript() << Bytes{7}, nSequence);
    mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
    return MakeSharedTransaction(mtx);
}

} // namespace

TEST(MemPoolReorg, SequenceLocksAgainstTheNextBlock)
{
    ChainFixture chain;
    CTxMemPool pool(CFeeRate(1000));
    LOCK2(cs_main, pool.cs);
    const int flags = LOCKTIME_VERIFY_SEQUENCE;
    SharedTransaction k = chain.Confirm(1, 20);
    SharedTransaction inPool = MakeTx({Confirmed(2)}, 1);
    Add(pool, Entry(inPool, 1000));

    struct Case {
        COutPoint in;
        uint32_t nSequence;
        bool ok;
    };
    const std::vector<Case> cases = {
        {COutPoint(k->GetHash(), 0), 10, true},      // locked through height 29, the tip
        {COutPoint(k->GetHash(), 0), 11, false},     // locked through 30, the next block
        {COutPoint(inPool->GetHash(), 0), 0, true},  // a pool input counts at the next height
        {COutPoint(inPool->GetHash(), 0), 1, false}, // so any lock on it fails
    };
    for (const Case& c : cases) {
        LockPoints lp;
        EXPECT_EQ(CheckSequenceLocks(pool, *Spend(c.in, c.nSequence), flags, &lp), c.ok) << c.nSequence;
        ASSERT_NE(lp.highestInputBlock, nullptr);
        EXPECT_EQ(lp.highestInputBlock->nHeight, c.in.hash == k->GetHash() ? 20 : 0);
        // The stored points give the same answer.
        EXPECT_EQ(CheckSequenceLocks(pool, *Spend(c.in, c.nSequence), flags, &lp, true), c.ok);
    }
    // An input nobody has.
    EXPECT_FALSE(CheckSequenceLocks(pool, *Spend(Confirmed(3), 0), flags));
}

TEST(MemPoolReorg, RemoveForReorg)
{
    ChainFixture chain;
    CTxMemPool pool(CFeeRate(1000));
    SignalLog log(pool);
    LOCK2(cs_main, pool.cs);
    const int flags = LOCKTIME_VERIFY_SEQUENCE;

    // The next block is at height 30.
    SharedTransaction cb21 = chain.Confirm(1, 21, true); // 9 blocks deep then: immature
    SharedTransaction cb20 = chain.Confirm(2, 20, true); // 10: mature
    SharedTransaction k = chain.Confirm(3, 20);

    auto entry = [](const SharedTransaction& tx, bool spendsCoinbase, const LockPoints& lp) {
        return CTxMemPoolEntry(tx, 1000, 0, 0.0, 30, 0, spendsCoinbase, 0, lp);
    };
    SharedTransaction immature = Spend(COutPoint(cb21->GetHash(), 0), CTxIn::FINAL_SEQUENCE);
    SharedTransaction immatureChild = MakeTx({COutPoint(immature->GetHash(), 0)}, 1);
    SharedTransaction mature = Spend(COutPoint(cb20->GetHash(), 0), CTxIn::FINAL_SEQUENCE);
    SharedTransaction notFinal = Spend(COutPoint(k->GetHash(), 0), 0xfffffffe, 31);
    Add(pool, entry(immature, true, LockPoints()));
    Add(pool, entry(immatureChild, false, LockPoints()));
    Add(pool, entry(mature, true, LockPoints()));
    Add(pool, entry(notFinal, false, LockPoints()));

    // Lock points computed on a branch that is no longer active are stale
    // and computed anew: on the active chain this spend is locked (its coin
    // at height 20, 11 blocks) while the stale points allowed it.
    SharedTransaction k2 = chain.Confirm(4, 20);
    SharedTransaction lockedHere = Spend(COutPoint(k2->GetHash(), 0), 11);
    LockPoints stale;
    stale.highestInputBlock = chain.tree.Add(chain.tip->pprev, chain.tip->nTime + 1);
    Add(pool, entry(lockedHere, false, stale));

    pool.removeForReorg(&chain.tipCoins, 30, flags);
    EXPECT_FALSE(pool.exists(immature->GetHash()));
    EXPECT_FALSE(pool.exists(immatureChild->GetHash()));
    EXPECT_TRUE(pool.exists(mature->GetHash()));
    EXPECT_FALSE(pool.exists(notFinal->GetHash()));
    EXPECT_FALSE(pool.exists(lockedHere->GetHash()));
    EXPECT_EQ(log.Count(MemPoolRemovalReason::REMOVAL_REORG), 4u);
    CheckPool(pool);
}
