// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block templates from the memory pool: the priority part, package selection
// by ancestor fee rate with the modified-entry set, and the header helpers of
// the block generator.

#include <node/miner.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/tx_verify.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/serialize.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/timedata.h>
#include <util/version.h>

#include <algorithm>
#include <cassert>
#include <map>
#include <stdexcept>
#include <utility>

// Builds candidate blocks on the active tip from the memory pool. A run of CreateNewBlock resets
// the counters, reserves slot 0 for the coinbase, lets an optional priority pass and then the
// fee-rate pass append transactions through AddToBlock, and finally fills in coinbase and header
// and validates the result. Both passes share the running totals and inBlock, so the second
// continues where the first stopped and must first discount what is already in. The free functions
// at the end refresh the time and coinbase of a block that is being searched for a proof of work.
uint64_t nLastBlockTx = 0;
uint64_t nLastBlockSize = 0;
uint64_t nLastBlockWeight = 0;

namespace {

/** Weight, bytes and signature-operation cost kept free for the coinbase. */
const uint64_t COINBASE_RESERVED_WEIGHT = 4000;
const uint64_t COINBASE_RESERVED_SIZE = 1000;
// Added to the running total before the first transaction is tested, so the limit checks leave
// this much for the coinbase without a special case.
const uint64_t COINBASE_RESERVED_SIGOPS = 400;
/** Package failures in a row after which a nearly full block is closed. */
const int64_t MAX_CONSECUTIVE_FAILURES = 1000;

/** The priority part's heap order: lower priority first (so the heap's top
 * is the highest); equal priority: the pool's score order. */
class TxCoinAgePriorityCompare
{
public:
    bool operator()(const std::pair<double, CTxMemPool::EntryIter>& a,
                    const std::pair<double, CTxMemPool::EntryIter>& b) const
    {
        // The arguments are swapped because a heap keeps its greatest element on top: a must rank
        // below b exactly when the score order would place b first.
        if (a.first == b.first) return CompareTxMemPoolEntryByScore()(*(b.second), *(a.second));
        return a.first < b.first;
    }
};

uint64_t NetworkSize(const CTransaction& tx)
{
    return ::GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION);
}

// The entry's priority at the given height, including the adjustment the pool holds for this txid.
// The heap in addPriorityTxs and the -printpriority log both use it, so they show the same figure.
double EntryPriority(const CTxMemPoolEntry& entry, int nHeight)
{
    double dPriority = entry.GetPriority(static_cast<uint32_t>(nHeight));
    CAmount dummy = 0;
    // ApplyDeltas adjusts a priority and a fee together; only the priority is wanted here, so the
    // fee goes to a throwaway.
    mempool.ApplyDeltas(entry.GetTx().GetHash(), dPriority, dummy);
    return dPriority;
}

} // namespace

bool CompareModifiedEntry::operator()(const CTxMemPoolModifiedEntry& a, const CTxMemPoolModifiedEntry& b) const
{
    // Compares fee/size without dividing. With a at 3000 per 200 bytes and b at 5000 per 500, f1 =
    // 3000 * 500 = 1500000 and f2 = 5000 * 200 = 1000000, so a comes first.
    const double f1 = double(a.nModFeesWithAncestors) * double(b.nSizeWithAncestors);
    const double f2 = double(b.nModFeesWithAncestors) * double(a.nSizeWithAncestors);
    // The hash tie-break makes the order of equal rates independent of where entries lie in
    // memory.
    if (f1 == f2) return CTxMemPool::CompareIteratorByHash()(a.iter, b.iter);
    return f1 > f2;
}

// Settles the limits in two steps: options first, where giving only one of weight and size derives
// or lifts the other, then clamping. Later code relies on the clamped values.
BlockAssembler::BlockAssembler(const CChainParams& params) : chainparams(params)
{
    nBlockMaxWeight = DEFAULT_BLOCK_MAX_WEIGHT;
    nBlockMaxSize = DEFAULT_BLOCK_MAX_SIZE;
    const bool fWeightSet = IsArgSet("-blockmaxweight");
    if (fWeightSet) {
        nBlockMaxWeight = static_cast<unsigned int>(GetArg("-blockmaxweight", int64_t(DEFAULT_BLOCK_MAX_WEIGHT)));
        // An explicit weight lifts the size default out of the way, so unless -blockmaxsize is
        // given too, the size no longer restricts the block and need not be counted.
        nBlockMaxSize = MAX_BLOCK_SERIALIZED_SIZE;
    }
    if (IsArgSet("-blockmaxsize")) {
        nBlockMaxSize = static_cast<unsigned int>(GetArg("-blockmaxsize", int64_t(DEFAULT_BLOCK_MAX_SIZE)));
        // A size given alone sets the weight to match, at four weight units per byte: 500000 bytes
        // give 2000000. An explicit weight is left as it is.
        if (!fWeightSet) nBlockMaxWeight = nBlockMaxSize * 4;
    }

    if (IsArgSet("-blockmintxfee")) {
        CAmount n = 0;
        // Text that does not parse as an amount gives a minimum rate of 0, not the default.
        if (!ParseMoney(GetArg("-blockmintxfee", std::string()), n)) n = 0;
        blockMinFeeRate = CFeeRate(n);
    } else {
        blockMinFeeRate = CFeeRate(DEFAULT_BLOCK_MIN_TX_FEE);
    }

    // Room for the coinbase at both ends: at least one small transaction,
    // never the whole consensus limit.
    nBlockMaxWeight = std::max(4000u, std::min(MAX_BLOCK_WEIGHT - 4000u, nBlockMaxWeight));
    // The lower bounds also matter to the unsigned arithmetic in TestForBlock: nBlockMaxWeight -
    // 4000 and nBlockMaxSize - 1000 would wrap to huge values if the limits could be smaller.
    nBlockMaxSize = std::max(1000u, std::min(MAX_BLOCK_SERIALIZED_SIZE - 1000u, nBlockMaxSize));
    // Below the consensus size the weight limit does not bound the size, so
    // sizes must be counted.
    fNeedSizeAccounting = (nBlockMaxSize < MAX_BLOCK_SERIALIZED_SIZE - 1000);

    pBlock = nullptr;
    resetBlock();
}

BlockAssembler::~BlockAssembler() = default;

// Puts all per-template state back to its start, which is what lets one assembler make several
// templates. A new per-template counter must be reset here too.
void BlockAssembler::resetBlock()
{
    inBlock.clear();
    // Size, weight and sigops start at the coinbase's reserve, while nBlockTx and nFees start at
    // 0, because the coinbase is neither counted as a transaction nor pays a fee.
    nBlockSize = COINBASE_RESERVED_SIZE;
    nBlockWeight = COINBASE_RESERVED_WEIGHT;
    nBlockSigOpsCost = COINBASE_RESERVED_SIGOPS;
    fIncludeWitness = false;
    nBlockTx = 0;
    nFees = 0;
    nLastFewTxs = 0;
    fBlockFinished = false;
}

// The order of steps matters: transactions are chosen before the coinbase is written, since its
// value depends on their fees, and the header is completed before validation. Failure is reported
// by exception, never by a null result.
std::unique_ptr<CBlockTemplate> BlockAssembler::CreateNewBlock(const CScript& scriptPubKeyIn, bool fMineWitnessTx)
{
    const int64_t nTimeStart = GetTimeMicros();

    resetBlock();
    blockTemplate.reset(new CBlockTemplate());
    // A borrowed pointer into blockTemplate, used by the selection methods. It is valid only
    // during this call and is cleared before ownership passes to the caller.
    pBlock = &blockTemplate->block;

    // A placeholder coinbase, filled in once the fees are known.
    pBlock->vtx.emplace_back();
    // The placeholders keep both vectors in step with block.vtx, so that the first selected
    // transaction gets index 1 in all three.
    blockTemplate->txFees.push_back(-1);
    blockTemplate->txSigOpsCost.push_back(-1);

    // Held to the end, so that the tip, the pool entries and the iterators kept in inBlock stay
    // fixed while the template is built and validated.
    LOCK2(cs_main, mempool.cs);
    CBlockIndex* pindexPrev = chainActive.Tip();
    if (pindexPrev == nullptr) throw std::runtime_error("CreateNewBlock: no active chain");
    nHeight = pindexPrev->nHeight + 1;

    const Consensus::Params& consensus = chainparams.GetConsensus();
    pBlock->nVersion = ComputeBlockVersion(pindexPrev, consensus);
    // Regression tests may ask for any version, to exercise the version
    // rules.
    if (chainparams.MineBlocksOnDemand())
        pBlock->nVersion = static_cast<int32_t>(GetArg("-blockversion", int64_t(pBlock->nVersion)));

    pBlock->nTime = static_cast<uint32_t>(GetAdjustedTime());
    // Lock times are judged against the parent's median time past rather than the header time,
    // which UpdateTime may still move.
    nLockTimeCutoff = pindexPrev->GetMedianTimePast();

    // Must be known before either selection pass: both leave out transactions with witness data
    // when this is false.
    fIncludeWitness = IsWitnessEnabled(pindexPrev, consensus) && fMineWitnessTx;

    // The priority pass runs first and takes its share of the room; the package pass fills what is
    // left.
    addPriorityTxs();
    int nPackagesSelected = 0;
    int nDescendantsUpdated = 0;
    addPackageTxs(nPackagesSelected, nDescendantsUpdated);

    const int64_t nTime1 = GetTimeMicros();

    nLastBlockTx = nBlockTx;
    nLastBlockSize = nBlockSize;
    nLastBlockWeight = nBlockWeight;

    CMutableTransaction coinbaseTx;
    coinbaseTx.vin.resize(1);
    coinbaseTx.vin[0].prevout.SetNull();
    // With the height in the input script, coinbases that pay the same amount to the same script
    // at different heights still have different txids.
    coinbaseTx.vin[0].scriptSig = CScript() << int64_t(nHeight) << OP_0;
    coinbaseTx.vout.resize(1);
    coinbaseTx.vout[0].scriptPubKey = scriptPubKeyIn;
    coinbaseTx.vout[0].nValue = nFees + GetBlockSubsidy(nHeight, consensus);
    pBlock->vtx[0] = MakeSharedTransaction(std::move(coinbaseTx));
    blockTemplate->coinbaseCommitment = GenerateCoinbaseCommitment(*pBlock, pindexPrev, consensus);
    // The negative total makes txFees sum to zero: transactions paying 500 and 1500 give -2000
    // here.
    blockTemplate->txFees[0] = -nFees;

    LogPrintf("CreateNewBlock(): total size: %u block weight: %u txs: %u fees: %ld sigops %d\n",
              ::GetSerializeSize(*pBlock, SERTYPE_NETWORK, PROTOCOL_VERSION), GetBlockWeight(*pBlock), nBlockTx,
              nFees, nBlockSigOpsCost);

    pBlock->hashPrevBlock = pindexPrev->GetBlockHash();
    // Comes before nBits is computed, because on networks that allow minimum-difficulty blocks the
    // required work can depend on the header time.
    UpdateTime(pBlock, consensus, pindexPrev);
    pBlock->nBits = GetNextWorkRequired(pindexPrev, pBlock, consensus);
    pBlock->nNonce = 0;
    // Legacy signature operations are scaled so that they are in the same cost unit as the entries
    // AddToBlock records.
    blockTemplate->txSigOpsCost[0] = WITNESS_SCALE_FACTOR * int64_t(GetLegacySigOpCount(*pBlock->vtx[0]));

    CValidationState state;
    if (!TestBlockValidity(state, chainparams, *pBlock, pindexPrev, false, false)) {
        throw std::runtime_error(
            strprintf("%s: TestBlockValidity failed: %s", "CreateNewBlock", FormatStateMessage(state)));
    }
    const int64_t nTime2 = GetTimeMicros();

    LogPrint("bench",
             "CreateNewBlock() packages: %.2fms (%d packages, %d updated descendants), validity: %.2fms (total "
             "%.2fms)\n",
             0.001 * (nTime1 - nTimeStart), nPackagesSelected, nDescendantsUpdated, 0.001 * (nTime2 - nTime1),
             0.001 * (nTime2 - nTimeStart));

    pBlock = nullptr;
    // The explicit move is needed because blockTemplate is a member, which a plain return would
    // try to copy. The assembler keeps nothing of the template afterwards.
    return std::move(blockTemplate);
}

// Appends one entry and updates every total. It tests nothing itself: callers must already have
// checked the limits and finality, and must add parents before children, as the order of the calls
// becomes the order in the block.
void BlockAssembler::AddToBlock(EntryIter iter)
{
    pBlock->vtx.push_back(iter->GetTxRef());
    // The base fee is what the transaction really pays. Modified fees only steer the selection;
    // counting them here would make the coinbase claim money that does not exist.
    blockTemplate->txFees.push_back(iter->GetBaseFee());
    blockTemplate->txSigOpsCost.push_back(iter->GetEntrySigOpCost());
    // Measuring the size means serializing the transaction, so it is done only while a size limit
    // needs it.
    if (fNeedSizeAccounting) nBlockSize += NetworkSize(iter->GetTx());
    nBlockWeight += iter->GetWeight();
    ++nBlockTx;
    nBlockSigOpsCost += iter->GetEntrySigOpCost();
    nFees += iter->GetBaseFee();
    inBlock.insert(iter);

    if (GetBoolArg("-printpriority", DEFAULT_PRINTPRIORITY)) {
        LogPrintf("priority %.1f fee %s txid %s\n", EntryPriority(*iter, nHeight),
                  CFeeRate(iter->GetModifiedFee(), iter->GetTxSize()).ToString(), iter->GetTx().GetHash().ToString());
    }
}

// ---------------------------------------------------------------------------
// The priority part.

bool BlockAssembler::isStillDependent(EntryIter iter) const
{
    // Looking at direct parents is enough: a parent enters the block in this pass only after its
    // own parents, so its presence implies the rest of the chain.
    for (EntryIter parent : mempool.GetMemPoolParents(iter)) {
        if (!inBlock.count(parent)) return true;
    }
    return false;
}

// Decides whether a single entry fits now. Besides answering, it may count a near-miss or set
// fBlockFinished, which ends the priority loop; rejected entries are not otherwise remembered.
bool BlockAssembler::TestForBlock(EntryIter iter)
{
    // Reaching the limit exactly counts as too much. With a limit of 3000000 and 2997000 used, an
    // entry of 3500 is refused; 2997000 is above 2996000, so it is a near-miss, but not above
    // 2999600, so the search goes on for smaller entries.
    if (nBlockWeight + iter->GetWeight() >= nBlockMaxWeight) {
        // Once within 400 weight units of the limit, or after 50 near-misses
        // within 4000, nothing more will fit.
        if (nBlockWeight > nBlockMaxWeight - 400 || nLastFewTxs > 50) {
            fBlockFinished = true;
            return false;
        }
        if (nBlockWeight > nBlockMaxWeight - 4000) ++nLastFewTxs;
        return false;
    }

    if (fNeedSizeAccounting) {
        if (nBlockSize + NetworkSize(iter->GetTx()) >= nBlockMaxSize) {
            // The same scheme in bytes. nLastFewTxs is shared with the weight test, so near-misses
            // of both kinds add up towards closing the block.
            if (nBlockSize > nBlockMaxSize - 100 || nLastFewTxs > 50) {
                fBlockFinished = true;
                return false;
            }
            if (nBlockSize > nBlockMaxSize - 1000) ++nLastFewTxs;
            return false;
        }
    }

    if (nBlockSigOpsCost + iter->GetEntrySigOpCost() >= uint64_t(MAX_BLOCK_SIGOPS_COST)) {
        // The coinbase's reserve is spent, or a single sigop could not fit.
        if (nBlockSigOpsCost > uint64_t(MAX_BLOCK_SIGOPS_COST) - 8) fBlockFinished = true;
        return false;
    }

    // A transaction that is not yet final is merely passed over; it says nothing about the room
    // left, so the block stays open.
    return IsFinalTx(iter->GetTx(), nHeight, nLockTimeCutoff);
}

// Takes entries from a heap by descending priority and parks those with a missing parent until
// that parent is added. It ends when its byte share is used, priority drops to the free threshold,
// the block is finished or the heap is empty.
void BlockAssembler::addPriorityTxs()
{
    unsigned int nBlockPrioritySize = static_cast<unsigned int>(
        GetArg("-blockprioritysize", int64_t(DEFAULT_BLOCK_PRIORITY_SIZE)));
    nBlockPrioritySize = std::min(nBlockMaxSize, nBlockPrioritySize);
    if (nBlockPrioritySize == 0) return;

    const bool fSizeAccountingBefore = fNeedSizeAccounting;
    // The end of this part is measured in bytes, so sizes must be counted here even if no size
    // limit applies to the block as a whole.
    fNeedSizeAccounting = true;

    typedef std::pair<double, EntryIter> PriorityItem;
    std::vector<PriorityItem> vecPriority;
    vecPriority.reserve(mempool.mapTx.size());
    for (EntryIter mi = mempool.mapTx.begin(); mi != mempool.mapTx.end(); ++mi) {
        vecPriority.push_back(PriorityItem(EntryPriority(*mi, nHeight), mi));
    }
    TxCoinAgePriorityCompare pricomparer;
    std::make_heap(vecPriority.begin(), vecPriority.end(), pricomparer);

    // Entries waiting for an in-pool parent, with their priority.
    std::map<EntryIter, double, CTxMemPool::CompareIteratorByHash> waitPriMap;

    while (!vecPriority.empty() && !fBlockFinished) {
        EntryIter iter = vecPriority.front().second;
        const double actualPriority = vecPriority.front().first;
        std::pop_heap(vecPriority.begin(), vecPriority.end(), pricomparer);
        vecPriority.pop_back();

        // Every pool entry is in the heap once; finding one again means the
        // bookkeeping is broken.
        if (inBlock.count(iter)) assert(false);

        // A skipped transaction never enters inBlock, so its in-pool descendants stay parked and
        // are left out of this part as well.
        if (!fIncludeWitness && iter->GetTx().HasWitness()) continue;

        if (isStillDependent(iter)) {
            // Parked instead of pushed back: with its priority unchanged it could return to the
            // top at once and the loop would make no progress.
            waitPriMap.insert(std::make_pair(iter, actualPriority));
            continue;
        }

        if (TestForBlock(iter)) {
            AddToBlock(iter);
            // Past the priority size, or once priority no longer counts as
            // high, the fee-rate part takes over.
            if (nBlockSize >= nBlockPrioritySize || actualPriority <= ALLOW_FREE_PRIORITY_THRESHOLD) break;

            // Only children already popped and parked are found here; the others are still in the
            // heap. A child goes back with its old priority and is parked again if another parent
            // is still missing.
            for (EntryIter child : mempool.GetMemPoolChildren(iter)) {
                auto wpiter = waitPriMap.find(child);
                if (wpiter == waitPriMap.end()) continue;
                vecPriority.push_back(PriorityItem(wpiter->second, wpiter->first));
                std::push_heap(vecPriority.begin(), vecPriority.end(), pricomparer);
                waitPriMap.erase(wpiter);
            }
        }
    }
    fNeedSizeAccounting = fSizeAccountingBefore;
}

// ---------------------------------------------------------------------------
// Packages by ancestor fee rate.

bool BlockAssembler::TestPackage(uint64_t packageSize, int64_t packageSigOpsCost) const
{
    // Estimates the package's weight at four units per byte of pool size: 250 bytes need 1000
    // units. AddToBlock later adds each entry's own weight instead.
    if (nBlockWeight + uint64_t(WITNESS_SCALE_FACTOR) * packageSize >= nBlockMaxWeight) return false;
    if (nBlockSigOpsCost + uint64_t(packageSigOpsCost) >= uint64_t(MAX_BLOCK_SIGOPS_COST)) return false;
    return true;
}

// Checks what the package sums cannot show: finality, witness data and serialized size. One
// failing member rejects the whole package, since a child cannot go in without its ancestors.
bool BlockAssembler::TestPackageTransactions(const CTxMemPool::EntrySet& package) const
{
    // A local running total, so that the members are measured together while a rejected package
    // leaves nBlockSize untouched.
    uint64_t nPotentialBlockSize = nBlockSize;
    for (EntryIter it : package) {
        if (!IsFinalTx(it->GetTx(), nHeight, nLockTimeCutoff)) return false;
        if (!fIncludeWitness && it->GetTx().HasWitness()) return false;
        if (fNeedSizeAccounting) {
            nPotentialBlockSize += NetworkSize(it->GetTx());
            if (nPotentialBlockSize >= nBlockMaxSize) return false;
        }
    }
    return true;
}

bool BlockAssembler::SkipMapTxEntry(EntryIter it, const indexed_modified_transaction_set& mapModifiedTx,
                                    const IterSet& failedTx) const
{
    assert(it != mempool.mapTx.end());
    // An entry in mapModifiedTx is passed over because its place in the pool's order rests on
    // outdated sums; it competes through the modified set instead. The other two are already
    // included or already refused.
    return mapModifiedTx.count(it) || inBlock.count(it) || failedTx.count(it);
}

void BlockAssembler::SortForBlock(const CTxMemPool::EntrySet& package, std::vector<EntryIter>& sortedEntries) const
{
    // An entry has more in-pool ancestors than each of its parents, so this
    // order puts parents first.
    sortedEntries.assign(package.begin(), package.end());
    // For a chain where B spends A and C spends B, the counts are 1, 2 and 3, giving A, B, C.
    // Ancestors already in the block still count, which does not disturb the order. Equal counts
    // cannot be parent and child, so the hash may decide.
    std::sort(sortedEntries.begin(), sortedEntries.end(), [](const EntryIter& a, const EntryIter& b) {
        if (a->GetCountWithAncestors() != b->GetCountWithAncestors())
            return a->GetCountWithAncestors() < b->GetCountWithAncestors();
        return CTxMemPool::CompareIteratorByHash()(a, b);
    });
}

// Takes the given entries out of the ancestor sums of their descendants, creating modified entries
// where needed. The pool itself is not changed. Returns the number of updates, so a descendant of
// two added entries counts twice.
int BlockAssembler::UpdatePackagesForAdded(const CTxMemPool::EntrySet& alreadyAdded,
                                           indexed_modified_transaction_set& mapModifiedTx) const
{
    int nDescendantsUpdated = 0;
    for (EntryIter it : alreadyAdded) {
        CTxMemPool::EntrySet descendants;
        mempool.CalculateDescendants(it, descendants);
        const int64_t nSize = int64_t(it->GetTxSize());
        const CAmount nModFee = it->GetModifiedFee();
        const int64_t nSigOps = it->GetEntrySigOpCost();
        for (EntryIter desc : descendants) {
            // Entries that are in the block themselves are no longer candidates and need no sums.
            if (alreadyAdded.count(desc)) continue;
            ++nDescendantsUpdated;
            modtxiter mit = mapModifiedTx.find(desc);
            if (mit == mapModifiedTx.end()) {
                // Starts from the pool's full sums and subtracts the added ancestor. A child with
                // 600 bytes and 3000 in fees, whose parent of 200 bytes and 500 in fees went in,
                // is left with 400 and 2500.
                CTxMemPoolModifiedEntry modEntry(desc);
                modEntry.nSizeWithAncestors -= nSize;
                modEntry.nModFeesWithAncestors -= nModFee;
                modEntry.nSigOpCostWithAncestors -= nSigOps;
                mapModifiedTx.insert(modEntry);
            } else {
                // The fee rate is the key of the second index, so the change must go through
                // modify, which moves the element to its new place.
                mapModifiedTx.modify(mit, [&](CTxMemPoolModifiedEntry& e) {
                    e.nSizeWithAncestors -= nSize;
                    e.nModFeesWithAncestors -= nModFee;
                    e.nSigOpCostWithAncestors -= nSigOps;
                });
            }
        }
    }
    return nDescendantsUpdated;
}

// Merges two sequences sorted by ancestor fee rate, the pool's index and mapModifiedTx, and takes
// the better head each round. A chosen package is added whole, after which its descendants are
// re-ranked.
void BlockAssembler::addPackageTxs(int& nPackagesSelected, int& nDescendantsUpdated)
{
    // Entries whose ancestors are partly in the block, with the sums of the
    // rest; and entries that failed a test (their ancestor sums can only
    // fall, but so can the room left, so they are not retried).
    indexed_modified_transaction_set mapModifiedTx;
    IterSet failedTx;

    // The priority part's entries already count.
    CTxMemPool::EntrySet alreadyIn(inBlock.begin(), inBlock.end());
    // Needed before the first choice, or descendants of priority transactions would be ranked with
    // ancestors that are already in. The count is dropped, so the statistics cover the package
    // pass only.
    UpdatePackagesForAdded(alreadyIn, mapModifiedTx);

    auto& byAncestor = mempool.mapTx.get<ancestor_score>();
    auto mi = byAncestor.begin();
    EntryIter iter;
    int64_t nConsecutiveFailed = 0;

    while (mi != byAncestor.end() || !mapModifiedTx.empty()) {
        if (mi != byAncestor.end() && SkipMapTxEntry(mempool.mapTx.project<0>(mi), mapModifiedTx, failedTx)) {
            ++mi;
            continue;
        }

        bool fUsingModified = false;
        modtxscoreiter modit = mapModifiedTx.get<ancestor_score>().begin();
        if (mi == byAncestor.end()) {
            // The loop condition guarantees that mapModifiedTx is not empty once the pool walk has
            // ended, so modit can be dereferenced.
            iter = modit->iter;
            fUsingModified = true;
        } else {
            iter = mempool.mapTx.project<0>(mi);
            if (modit != mapModifiedTx.get<ancestor_score>().end() &&
                CompareModifiedEntry()(*modit, CTxMemPoolModifiedEntry(iter))) {
                iter = modit->iter;
                fUsingModified = true;
            } else {
                // The walk advances only when its own entry is taken. If a modified entry wins,
                // the same pool entry competes again in the next round.
                ++mi;
            }
        }

        assert(!inBlock.count(iter));

        uint64_t packageSize = iter->GetSizeWithAncestors();
        CAmount packageFees = iter->GetModFeesWithAncestors();
        int64_t packageSigOpsCost = iter->GetSigOpCostWithAncestors();
        if (fUsingModified) {
            // The pool's sums would still charge for ancestors already in the block, so a modified
            // entry must be tested with its reduced ones.
            packageSize = modit->nSizeWithAncestors;
            packageFees = modit->nModFeesWithAncestors;
            packageSigOpsCost = modit->nSigOpCostWithAncestors;
        }

        // Candidates come in descending fee rate: nothing later pays enough.
        if (packageFees < blockMinFeeRate.GetFee(packageSize)) return;

        // A modified entry that failed is not tried again; a pool entry is
        // passed by the walk anyway.
        auto dropFailed = [&]() {
            if (!fUsingModified) return;
            // Invalidates modit, so nothing may use it afterwards; iter is a separate copy and
            // stays usable.
            mapModifiedTx.get<ancestor_score>().erase(modit);
            failedTx.insert(iter);
        };

        if (!TestPackage(packageSize, packageSigOpsCost)) {
            dropFailed();
            // Only packages refused for weight or sigops count, and a successful one resets the
            // count. Giving up also requires the block to be nearly full, so a run of large
            // packages cannot close a fairly empty one.
            ++nConsecutiveFailed;
            if (nConsecutiveFailed > MAX_CONSECUTIVE_FAILURES &&
                nBlockWeight > nBlockMaxWeight - COINBASE_RESERVED_WEIGHT) {
                break;
            }
            continue;
        }

        CTxMemPool::EntrySet ancestors;
        std::string dummy;
        mempool.CalculateMemPoolAncestors(*iter, ancestors, CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT,
                                          CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT, dummy, false);
        // Ancestors already in the block must go, or they would be added twice. What remains
        // matches the reduced sums tested above.
        for (auto it = ancestors.begin(); it != ancestors.end();) {
            if (inBlock.count(*it))
                it = ancestors.erase(it);
            else
                ++it;
        }
        ancestors.insert(iter);

        if (!TestPackageTransactions(ancestors)) {
            dropFailed();
            continue;
        }

        nConsecutiveFailed = 0;

        std::vector<EntryIter> sortedEntries;
        SortForBlock(ancestors, sortedEntries);
        for (EntryIter entry : sortedEntries) {
            AddToBlock(entry);
            // Does nothing for entries that were never modified. For the others it is required, as
            // an included entry left in the set would come up again and trip the assertion above.
            mapModifiedTx.erase(entry);
        }

        ++nPackagesSelected;
        // Runs after the whole package is in, so that its members are recognised by alreadyAdded
        // and only descendants outside it are adjusted.
        nDescendantsUpdated += UpdatePackagesForAdded(ancestors, mapModifiedTx);
    }
}

// ---------------------------------------------------------------------------
// Header helpers.

int64_t UpdateTime(CBlockHeader* pblock, const Consensus::Params& consensusParams, const CBlockIndex* pindexPrev)
{
    const int64_t nOldTime = pblock->nTime;
    // The +1 makes the time strictly later than the median of the preceding blocks, even when the
    // adjusted clock lags behind it.
    const int64_t nNewTime = std::max(pindexPrev->GetMedianTimePast() + 1, GetAdjustedTime());
    if (nOldTime < nNewTime) pblock->nTime = static_cast<uint32_t>(nNewTime);

    // A later time may allow a minimum-difficulty block.
    if (consensusParams.fPowAllowMinDifficultyBlocks)
        pblock->nBits = GetNextWorkRequired(pindexPrev, pblock, consensusParams);

    // Measured against the computed time, not the stored one: a header at 1000 with a computed
    // time of 990 keeps 1000 and returns -10.
    return nNewTime - nOldTime;
}

// Changing the coinbase changes the merkle root, which gives the header a fresh range of nonces to
// search with the same transactions.
void IncrementExtraNonce(CBlock* pblock, const CBlockIndex* pindexPrev, unsigned int& nExtraNonce)
{
    // Process-wide, as the generator threads share one counter per parent.
    static uint256 hashPrevBlock;
    if (hashPrevBlock != pblock->hashPrevBlock) {
        nExtraNonce = 0;
        hashPrevBlock = pblock->hashPrevBlock;
    }
    ++nExtraNonce;
    const int nHeight = pindexPrev->nHeight + 1;
    // Works on a mutable copy, because transactions in a block are shared; the block then gets a
    // new one instead of an edit in place.
    CMutableTransaction txCoinbase(*pblock->vtx[0]);
    txCoinbase.vin[0].scriptSig = (CScript() << int64_t(nHeight) << CScriptNum(int64_t(nExtraNonce))) + COINBASE_FLAGS;
    // Consensus allows at most 100 bytes in a coinbase input script, so longer COINBASE_FLAGS
    // would make every block invalid.
    assert(txCoinbase.vin[0].scriptSig.size() <= 100);
    pblock->vtx[0] = MakeSharedTransaction(std::move(txCoinbase));
    // Must follow the replacement of vtx[0], since the root commits to the new coinbase's txid.
    pblock->hashMerkleRoot = BlockMerkleRoot(*pblock);
}
