// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_VALIDATION_H
#define VESTRALON_VALIDATION_H

// Validation: the process-wide chain state and the operations that judge and
// change it. Everything here exists once per process.
//
// cs_main (recursive) guards mapBlockIndex, every CBlockIndex field that
// changes, chainActive, the best-header and best-invalid pointers, the
// candidate set, mapBlocksUnlinked, the dirty sets, the version-bits caches
// and nLastPreciousChainwork. Lock order: cs_chainActivation before cs_main,
// before cs_LastBlockFile, before cs_nBlockSequenceId, before the memory
// pool's own lock. The option values are written by start-up before the
// node's threads run and only read afterwards, without a lock.

#include <consensus/arith_uint256.h>
#include <consensus/consensus.h>
#include <node/chain.h>
#include <node/checkqueue.h>
#include <node/versionbits.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <script/script_error.h>
#include <util/amount.h>
#include <util/sync.h>
#include <util/uint256.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CBlock;
class CBlockHeader;
class CChainParams;
class CValidationState;
class CCoins;
class CCoinsViewCache;
class CCoinsView;
class CTxInUndo;
class CTxUndo;
struct PrecomputedTransactionData;
namespace boost {
class thread_group;
}
namespace Consensus {
struct Params;
}

// ---------------------------------------------------------------------------
// Option defaults and shared limits.

/** Blocks below the tip that pruning never removes. */
static const unsigned int MIN_BLOCKS_TO_KEEP = 288;
/** Default of -maxmempool, in MB (x 1,000,000 bytes). */
static const unsigned int DEFAULT_MAX_MEMPOOL_SIZE = 5;
/** Default of -mempoolexpiry, in hours. */
static const unsigned int DEFAULT_MEMPOOL_EXPIRY = 336;
/** Defaults of -limitancestorcount and -limitdescendantcount. */
static const unsigned int DEFAULT_ANCESTOR_LIMIT = 25;
static const unsigned int DEFAULT_DESCENDANT_LIMIT = 25;
/** Defaults of -limitancestorsize and -limitdescendantsize, in kB (x 1,000). */
static const unsigned int DEFAULT_ANCESTOR_SIZE_LIMIT = 101;
static const unsigned int DEFAULT_DESCENDANT_SIZE_LIMIT = 101;
static const bool DEFAULT_RELAYPRIORITY = true;
/** Default of -limitfreerelay, thousands of bytes per minute. */
static const unsigned int DEFAULT_LIMITFREERELAY = 0;
static const bool DEFAULT_ENABLE_REPLACEMENT = true;
static const bool DEFAULT_PERMIT_BAREMULTISIG = true;
static const bool DEFAULT_CHECKPOINTS_ENABLED = true;
static const bool DEFAULT_TXINDEX = false;
/** Default of -maxtipage: one year, in seconds. */
static const int64_t DEFAULT_MAX_TIP_AGE = 31536000;
static const signed int DEFAULT_CHECKBLOCKS = 24;
static const unsigned int DEFAULT_CHECKLEVEL = 3;
/** -par: 0 means as many as there are cores. */
static const int DEFAULT_SCRIPTCHECK_THREADS = 0;
static const int MAX_SCRIPTCHECK_THREADS = 16;
/** Default of -maxtxfee, in dorniels. */
static const CAmount DEFAULT_TRANSACTION_MAXFEE = 10000000;
// DEFAULT_BYTES_PER_SIGOP (-bytespersigop) is defined with the policy rules.
/** Default and bounds of -dbcache, in MiB. */
static const int64_t nDefaultDbCache = 450;
static const int64_t nMinDbCache = 4;
static const int64_t nMaxDbCache = 16384;

// ---------------------------------------------------------------------------
// Chain-state globals.

/** The bucket hash of the block map: the first 8 bytes of the block hash. */
struct BlockHasher {
    size_t operator()(const uint256& hash) const { return size_t(hash.GetCheapHash()); }
};

/** Block hash to entry; owns the entries. */
typedef std::unordered_map<uint256, CBlockIndex*, BlockHasher> BlockMap;

/** The order of the candidate tips (a before b): less chain work first; for
 * equal work the later-arrived (greater nSequenceId) first; then the greater
 * address first. The best entry therefore sorts last. */
struct CBlockIndexWorkComparator {
    bool operator()(const CBlockIndex* pa, const CBlockIndex* pb) const;
};

/** Signs messages: "Vestralon Signed Message:\n". */
extern const std::string strMessageMagic;

/** The main validation lock. */
extern CCriticalSection cs_main;
/** One chain activation at a time (recursive): held by ActivateBestChain for
 * its whole run, across the steps between which it releases cs_main, and by
 * PreciousBlock and the invalidate and reconsider commands around their
 * change and the activation that follows it. Taken before cs_main, never by
 * a thread that holds cs_main without already holding this. */
extern CCriticalSection cs_chainActivation;
/** Every known header. */
extern BlockMap mapBlockIndex;
/** The active chain. */
extern CChain chainActive;
/** Pairs with cvBlockChange: taken only by waiters. */
extern std::mutex csBestBlock;
/** Notified at every new tip (without csBestBlock). */
extern std::condition_variable cvBlockChange;
/** Ancestors of this block skip their script checks; zero: none. */
extern uint256 hashAssumeValid;
/** The minimum relay fee rate (-minrelaytxfee). Constant-initialised, so any
 * static initialiser may read it. */
extern CFeeRate minRelayTxFee;
/** Appended to the coinbase script of mined blocks (empty). */
extern CScript COINBASE_FLAGS;
/** Entries that could become the tip: data for them and all ancestors, valid
 * to BLOCK_VALID_TRANSACTIONS, not failed, at least as much work as the tip. */
extern std::set<CBlockIndex*, CBlockIndexWorkComparator> setBlockIndexCandidates;
/** Parent -> child pairs where the child's data is stored but some
 * ancestor's is not. */
extern std::multimap<CBlockIndex*, CBlockIndex*> mapBlocksUnlinked;
/** Guards nBlockSequenceId. */
extern CCriticalSection cs_nBlockSequenceId;
/** Work of the tip when the precious-block command last ran. */
extern arith_uint256 nLastPreciousChainwork;
/** Entries changed since the block index was last written. */
extern std::set<CBlockIndex*> setDirtyBlockIndex;
/** Deployment states by version bits, one cache per deployment. */
extern VersionBitsCache versionbitscache;

/** The valid header with the most work. */
extern CBlockIndex* pindexBestHeader;
/** The failed entry with the most work. */
extern CBlockIndex* pindexBestInvalid;
/** State of the large-fork warning. */
extern CBlockIndex* pindexBestForkTip;
extern CBlockIndex* pindexBestForkBase;
/** Next sequence id given to an entry whose data arrives (starts at 1). */
extern int32_t nBlockSequenceId;
/** Next negative sequence id of the precious-block command (starts at -1). */
extern int32_t nBlockReverseSequenceId;

/** The import thread is reading block files. Written by that thread, read by
 * others, hence atomic. */
extern std::atomic<bool> fImporting;
/** The block index is being rebuilt from the block files; atomic for the
 * same reason. */
extern std::atomic<bool> fReindex;
extern bool fTxIndex;
/** Block files were pruned at some time. */
extern bool fHavePruned;
extern bool fPruneMode;
/** Run CheckBlockIndex after changes to the index. */
extern bool fCheckBlockIndex;
/** Script-check threads including the validating thread. */
extern int nScriptCheckThreads;
/** Pruning target in bytes; the largest value means manual pruning only. */
extern uint64_t nPruneTarget;
/** Byte budget of the coins cache. */
extern size_t nCoinCacheUsage;
/** Tip age (seconds) beyond which the node counts as in initial download. */
extern int64_t nMaxTipAge;
/** Highest absolute fee that wallet transactions and the raw-transaction
 * command accept. */
extern CAmount maxTxFee;
extern bool fEnableReplacement;
extern bool fCheckpointsEnabled;
extern bool fRequireStandard;
extern bool fIsBareMultisigStd;

// ---------------------------------------------------------------------------
// Finality and sequence locks. Callers hold cs_main.

/** The relative-lock result of a transaction, cached by its pool entry. */
struct LockPoints {
    /** Last height at which the transaction is still locked; -1: none. */
    int height;
    /** Last median time past at which it is still locked; -1: none. */
    int64_t time;
    /** The active-chain block at the greatest height among the inputs that
     * count; the lock points hold while it stays on the active chain. */
    CBlockIndex* highestInputBlock;

    LockPoints() : height(0), time(0), highestInputBlock(nullptr) {}
};

/** Whether tx may be in the next block by its lock time: at the active
 * height + 1, against the tip's median time past with
 * LOCKTIME_MEDIAN_TIME_PAST in flags, else the adjusted time. A negative
 * flags value counts as 0. With no tip yet, the chain of the genesis block
 * alone is the judge (next height 1, its block time as median time past). */
bool CheckFinalTx(const CTransaction& tx, int flags = -1);

/** Whether lp still holds: its highest input block is null or on the active
 * chain. lp must not be null. */
bool TestLockPointValidity(const LockPoints* lp);

// ---------------------------------------------------------------------------
// Block-index consistency check.

/** With fCheckBlockIndex set, checks every invariant of the block index, the
 * active chain, the candidates and the unlinked map, and stops the process
 * with an assertion on the first broken one. Takes cs_main itself. */
void CheckBlockIndex(const Consensus::Params& consensusParams);

// ---------------------------------------------------------------------------
// Block checks, the block subsidy, the witness commitment and the block
// version. The context-free checks take no lock and may run on any thread;
// the contextual ones read the index and the version-bits cache and run
// under cs_main (their callers hold it).

/** Headers may be at most this far (seconds) ahead of the adjusted time. */
static const int64_t MAX_FUTURE_BLOCK_TIME = 2 * 60 * 60;

/** Proof of work of the header's scrypt hash against its nBits (with
 * fCheckPOW): "high-hash", score 50. */
bool CheckBlockHeader(const CBlockHeader& block, CValidationState& state, const Consensus::Params& consensusParams,
                      bool fCheckPOW = true);
/** The same with the header's id (block.GetHash()) known already. */
bool CheckBlockHeader(const CBlockHeader& block, const uint256& hash, CValidationState& state,
                      const Consensus::Params& consensusParams, bool fCheckPOW = true);

/** The context-free block checks. Returns at once for a block that has
 * passed them with both flags before; sets that mark (fChecked) only when
 * both flags are set. A merkle failure sets the corruption flag: the block
 * must then not be marked invalid for good. */
bool CheckBlock(const CBlock& block, CValidationState& state, const Consensus::Params& consensusParams,
                bool fCheckPOW = true, bool fCheckMerkleRoot = true);
/** The same with the block's id (block.GetHash()) known already. */
bool CheckBlock(const CBlock& block, const uint256& hash, CValidationState& state,
                const Consensus::Params& consensusParams, bool fCheckPOW = true, bool fCheckMerkleRoot = true);

/** The header's target, time and version against its parent pindexPrev
 * (never null) and the adjusted time. */
bool ContextualCheckBlockHeader(const CBlockHeader& block, CValidationState& state,
                                const Consensus::Params& consensusParams, const CBlockIndex* pindexPrev,
                                int64_t nAdjustedTime);

/** Refuses (score 100, code 0) a block that would fork below the newest
 * checkpoint in the index, logging the refusal. */
bool CheckIndexAgainstCheckpoint(const CBlockIndex* pindexPrev, CValidationState& state,
                                 const CChainParams& chainparams);

/** Finality, the coinbase height, the witness rules and the weight of a
 * block whose parent is pindexPrev (null only for the genesis block). The
 * block must have passed CheckBlock: it has transactions, a coinbase first. */
bool ContextualCheckBlock(const CBlock& block, CValidationState& state, const Consensus::Params& consensusParams,
                          const CBlockIndex* pindexPrev);

/** The block reward at nHeight, in dorniels. */
CAmount GetBlockSubsidy(int nHeight, const Consensus::Params& consensusParams);

/** "<reason>[, <debug message>] (code <n>)". */
std::string FormatStateMessage(const CValidationState& state);

/** The index of the witness commitment output of the coinbase (the last
 * one when several match), or -1. */
int GetWitnessCommitmentIndex(const CBlock& block);
/** For a block whose coinbase output commitpos holds a witness commitment
 * (GetWitnessCommitmentIndex): null when the coinbase's witness nonce is 32
 * bytes and the output commits to the block's witness merkle root with it,
 * else the reject reason ("bad-witness-nonce-size" or
 * "bad-witness-merkle-match"). */
const char* WitnessCommitmentFault(const CBlock& block, int commitpos);

/** With a commitment, segwit active and no coinbase witness, gives the
 * coinbase the witness nonce of 32 zero bytes; otherwise changes nothing. */
void UpdateUncommittedBlockStructures(CBlock& block, const CBlockIndex* pindexPrev,
                                      const Consensus::Params& consensusParams);

/** Adds a witness commitment output to a template's coinbase when the
 * segwit deployment has a time-out and the block has none yet; returns its
 * script (empty when none was added). Then completes the coinbase with
 * UpdateUncommittedBlockStructures. */
std::vector<unsigned char> GenerateCoinbaseCommitment(CBlock& block, const CBlockIndex* pindexPrev,
                                                      const Consensus::Params& consensusParams);

/** The version a miner should give the block after pindexPrev: the top bits
 * and the bit of every started or locked-in deployment. Takes cs_main. */
int32_t ComputeBlockVersion(const CBlockIndex* pindexPrev, const Consensus::Params& params);

/** Whether the segwit rules apply to the block after pindexPrev. Takes
 * cs_main. */
bool IsWitnessEnabled(const CBlockIndex* pindexPrev, const Consensus::Params& params);

/** The deployment's state for the block after the active tip, and the height
 * since which it holds. Take cs_main. */
ThresholdState VersionBitsTipState(const Consensus::Params& params, Consensus::DeploymentPos pos);
int VersionBitsTipStateSinceHeight(const Consensus::Params& params, Consensus::DeploymentPos pos);

/** Detects blocks that signal a version bit this node does not set itself:
 * never starts late, never times out. */
class WarningBitsConditionChecker : public AbstractThresholdConditionChecker
{
private:
    int bit;

public:
    explicit WarningBitsConditionChecker(int bitIn) : bit(bitIn) {}

    bool Condition(const CBlockIndex* pindex, const Consensus::Params& params) const override;
    int64_t BeginTime(const Consensus::Params& params) const override { return 0; }
    int64_t EndTime(const Consensus::Params& params) const override { return std::numeric_limits<int64_t>::max(); }
    int Period(const Consensus::Params& params) const override { return int(params.nMinerConfirmationWindow); }
    int Threshold(const Consensus::Params& params) const override
    {
        return int(params.nRuleChangeActivationThreshold);
    }
};

/** One cache per signalling bit for WarningBitsConditionChecker; cs_main. */
extern ThresholdConditionCache warningcache[VERSIONBITS_NUM_BITS];

// ---------------------------------------------------------------------------
// Input checks, the script-check queue, connecting and disconnecting blocks.
// Everything below except the script checks themselves runs under cs_main;
// the checks run on the "scriptch" workers too (see CScriptCheck).

/** Coinbase outputs are spendable this many blocks after their own. */
static const int COINBASE_MATURITY = 10;
/** Checks one thread takes from the script-check queue at once. */
static const unsigned int SCRIPT_CHECK_BATCH_SIZE = 128;

/** One deferred verification of one input's scripts. Holds a copy of the
 * spent output's script and amount, and pointers (not owned) to the spending
 * transaction and its precomputed signature-hash data: both must stay alive
 * and unmoved until the check has run. Moved by swap only. Running it reads
 * only these and the signature cache (which has its own lock), so it may
 * run on any thread while the validating thread holds cs_main. */
class CScriptCheck
{
private:
    CScript scriptPubKey;
    CAmount amount;
    const CTransaction* ptxTo;
    unsigned int nIn;
    unsigned int nFlags;
    bool cacheStore;
    ScriptError scriptError;
    const PrecomputedTransactionData* txdata;

public:
    CScriptCheck()
        : amount(0), ptxTo(nullptr), nIn(0), nFlags(0), cacheStore(false), scriptError(SCRIPT_ERR_UNKNOWN_ERROR),
          txdata(nullptr)
    {
    }
    /** The check of input nInIn of txToIn, which spends an output of
     * txFromIn (that output must exist in txFromIn.vout). */
    CScriptCheck(const CCoins& txFromIn, const CTransaction& txToIn, unsigned int nInIn, unsigned int nFlagsIn,
                 bool cacheIn, const PrecomputedTransactionData* txdataIn);

    /** Verifies the input; records the script error. */
    bool operator()();

    void swap(CScriptCheck& check);

    ScriptError GetScriptError() const { return scriptError; }
};

/** The process-wide script-check queue, batch size SCRIPT_CHECK_BATCH_SIZE;
 * used by one block connection at a time through a CCheckQueueGuard. */
extern CCheckQueue<CScriptCheck> scriptcheckqueue;

/** Body of a "scriptch" worker thread: runs the queue's worker loop; ends
 * only by thread interruption. */
void ThreadScriptCheck();

/** Start-up's part: sets nScriptCheckThreads from -par (0 or less: add the
 * number of cores; 1 or less after that: 0, inline checks; above
 * MAX_SCRIPTCHECK_THREADS: that), logs "Using %u threads for script
 * verification" and starts nScriptCheckThreads - 1 workers in threadGroup
 * (none when it is 0 or 1). Returns nScriptCheckThreads. */
int StartScriptCheckThreads(boost::thread_group& threadGroup);

namespace Consensus {
/** The script-free input rules of a non-coinbase tx against inputs at
 * spend height nSpendHeight: inputs present ("Inputs unavailable", code 0,
 * score 0), coinbase maturity, value ranges and the fee. Fills state and
 * returns false on the first failure. */
bool CheckTxInputs(const CTransaction& tx, CValidationState& state, const CCoinsViewCache& inputs, int nSpendHeight);
} // namespace Consensus

/** The height of the view's best block plus 1. The best block must be in
 * mapBlockIndex (asserted). Takes cs_main. */
int GetSpendHeight(const CCoinsViewCache& inputs);

/** Consensus::CheckTxInputs at GetSpendHeight, then (with fScriptChecks) one
 * script verification per input under flags. With pvChecks the checks are
 * appended there for the caller to run (nothing runs now); without, they run
 * at once, and a failure is reported as "mandatory-script-verify-flag-failed
 * (<error>)" (score 100) or, when the input passes without the
 * policy-only flags, "non-mandatory-script-verify-flag (<error>)" (score 0,
 * REJECT_NONSTANDARD). A coinbase returns true without reading the view.
 * txdata must outlive the appended checks. */
bool CheckInputs(const CTransaction& tx, CValidationState& state, const CCoinsViewCache& inputs, bool fScriptChecks,
                 unsigned int flags, bool cacheStore, const PrecomputedTransactionData& txdata,
                 std::vector<CScriptCheck>* pvChecks = nullptr);

/** Applies tx to inputs at nHeight: spends its inputs (which must be
 * available: asserted), recording each spent output in txundo, and adds
 * its own outputs. */
void UpdateCoins(const CTransaction& tx, CCoinsViewCache& inputs, CTxUndo& txundo, int nHeight);
/** The same without keeping the undo entries. */
void UpdateCoins(const CTransaction& tx, CCoinsViewCache& inputs, int nHeight);

/** Puts the output of one undo entry back at out. Always does so; returns
 * false (logged) when the view did not look as connecting had left it. */
bool ApplyTxInUndo(const CTxInUndo& undo, CCoinsViewCache& view, const COutPoint& out);

/** Checks block fully against view, whose best block must be the block's
 * parent (asserted), and unless fJustCheck applies it: spends and adds the
 * coins, writes the undo record (when the entry has none yet), the
 * transaction index (with fTxIndex) and makes the block the view's best
 * block. pindex is the block's entry in mapBlockIndex. On false the view is
 * partly changed and must be discarded; state tells invalid data from a node
 * failure (AbortNode). Uses scriptcheckqueue when nScriptCheckThreads is not
 * 0. */
bool ConnectBlock(const CBlock& block, CValidationState& state, CBlockIndex* pindex, CCoinsViewCache& view,
                  const CChainParams& chainparams, bool fJustCheck = false);

/** Takes block, whose entry pindex must be view's best block (asserted), off
 * view with its undo record; the parent becomes the best block. Never sets
 * state. Without pfClean, returns whether everything matched; with it,
 * stores that there and returns true, or false when the undo data is
 * missing, unreadable or does not fit the block (the view must then be
 * discarded). */
bool DisconnectBlock(const CBlock& block, CValidationState& state, const CBlockIndex* pindex, CCoinsViewCache& view,
                     bool* pfClean = nullptr);

// ---------------------------------------------------------------------------
// The memory pool of this process and its relative-lock check.

class CTxMemPool;

/** The memory pool. Built right after minRelayTxFee, which it keeps a
 * reference to; its own lock `cs` is taken after cs_main. */
extern CTxMemPool mempool;

/** CheckSequenceLocks(mempool, tx, flags, lp, useExistingLockPoints) (see
 * txmempool.h): whether tx's relative lock times allow it into the block
 * after the active tip. The caller holds cs_main and mempool.cs. */
bool CheckSequenceLocks(const CTransaction& tx, int flags, LockPoints* lp = nullptr,
                        bool useExistingLockPoints = false);

// ---------------------------------------------------------------------------
// Flushing the chain state and pruning block files.
//
// FlushStateToDisk writes, in this order: the open blk and rev files, then
// the block-index entries and file records that point into them (one synced
// block-tree batch), then deletes pruned file pairs, then the coins cache,
// and last announces the best chain to the wallet. A later step never runs
// when an earlier one failed, so the best block on disk never runs ahead of
// what the block-tree database records. It takes cs_main and then
// cs_LastBlockFile; the pool's memory use is read before either.

/** How urgent a flush is. */
enum class FlushStateMode {
    None = 0,     //!< write only what pruning requires
    IfNeeded = 1, //!< also everything when the coins cache is over its budget
    Periodic = 2, //!< also when the cache is large or an interval has passed
    Always = 3,   //!< write everything
};

/** Blocks and index are written at least this often in periodic mode. */
static const int64_t DATABASE_WRITE_INTERVAL = 60 * 60;
/** The coins cache is flushed at least this often in periodic mode. */
static const int64_t DATABASE_FLUSH_INTERVAL = 24 * 60 * 60;
/** Pruning starts when the files come within this of the target: one blk
 * chunk and one rev chunk. */
static const uint64_t PRUNE_BUFFER_SIZE = 17825792;
/** Free disk space demanded per cached coins record before a flush. */
static const uint64_t FLUSH_DISK_BYTES_PER_ENTRY = 512;

/** What one call of FlushStateToDisk does, from its mode and the clock. */
struct FlushDecision {
    bool fCacheLarge = false;
    bool fCacheCritical = false;
    bool fPeriodicWrite = false;
    bool fPeriodicFlush = false;
    /** Everything: the blocks, the index and the coins cache. */
    bool fDoFullFlush = false;
    /** The blocks and the index (full flush or periodic write). */
    bool fWriteIndex = false;
    /** SetBestChain is raised. */
    bool fNotify = false;
};

/** The decision table of FlushStateToDisk. Times in microseconds; the
 * budget is nCoinCacheUsageIn plus what the pool (limit nPoolLimit bytes,
 * nPoolUsage in use) leaves unused; cacheUsage is the coins cache's own
 * DynamicMemoryUsage (doubled here for its peak). fPruneFlush: pruning chose
 * files. Pure: reads no global. */
FlushDecision DecideFlush(FlushStateMode mode, int64_t nNow, int64_t nLastWrite, int64_t nLastFlush,
                          int64_t nLastSetChain, size_t cacheUsage, size_t nCoinCacheUsageIn, int64_t nPoolLimit,
                          int64_t nPoolUsage, bool fPruneFlush);

/** Flushes by mode (see above); nManualPruneHeight > 0 prunes the files up
 * to that height in prune mode. False on a disk or database failure: state
 * is then an error ("out of disk space") or the node has been aborted
 * ("Failed to write to block index database", "Failed to write to coin
 * database", "System error while flushing: ..."; on a full disk followed
 * by the DiskFullReason naming the file). */
bool FlushStateToDisk(CValidationState& state, FlushStateMode mode, int nManualPruneHeight = 0);
/** Always mode; false when the flush failed (shown through AbortNode, or
 * a lack of space refused it), as at shutdown, where nothing else reports
 * it. */
bool FlushStateToDisk();
/** Start-up in prune mode: sets fCheckForPruning, then mode None. */
void PruneAndFlush();
/** The prune command: mode None with a manual prune height (0 or less
 * prunes nothing by height). */
void PruneBlockFilesManual(int nManualPruneHeight);

/** Bytes of all blk files plus all rev files, from vinfoBlockFile. Caller
 * holds cs_main. */
uint64_t CalculateCurrentUsage();

/** Chooses old file pairs so that the files fall below nPruneTarget with
 * PRUNE_BUFFER_SIZE to spare, never the last file nor one holding a block
 * within MIN_BLOCKS_TO_KEEP of the tip, and prunes their entries
 * (PruneOneBlockFile); the files themselves are deleted later by the flush.
 * Nothing happens on an empty chain, without a target, or up to
 * nPruneAfterHeight. Caller holds cs_main and cs_LastBlockFile. */
void FindFilesToPrune(std::set<int>& setFilesToPrune, uint64_t nPruneAfterHeight);
/** The same without the target: every file whose blocks are all at or
 * below min(nManualPruneHeight, tip - MIN_BLOCKS_TO_KEEP). Requires prune
 * mode and a height above 0 (asserted). */
void FindFilesToPruneManual(std::set<int>& setFilesToPrune, int nManualPruneHeight);
/** Forgets file fileNumber: every index entry in it loses its data and undo
 * flags and positions (and is marked dirty), its unlinked pairs go, and its
 * file record is zeroed (and marked dirty). Caller holds cs_main and
 * cs_LastBlockFile. */
void PruneOneBlockFile(int fileNumber);
/** Deletes the blk and rev files of the given numbers. A missing file is no
 * error; one that cannot be deleted throws the file-system error. */
void UnlinkPrunedFiles(const std::set<int>& setFilesToPrune);

// ---------------------------------------------------------------------------
// Memory-pool acceptance. Callers hold cs_main.

/** Priority above which a free transaction counts as high priority. */
static const double ALLOW_FREE_PRIORITY_THRESHOLD = 57600000.0;
/** Most pool transactions one replacement may evict. */
static const uint64_t MAX_REPLACEMENT_CANDIDATES = 100;
/** Default of -prematurewitness. */
static const bool DEFAULT_PREMATURE_WITNESS = false;

/** Whether tx enters pool, fills state with the first rule it breaks. With
 * fLimitFree a transaction paying less than the relay fee passes only the
 * free-relay limiter (-limitfreerelay). Missing inputs leave state valid and
 * set *pfMissingInputs. Replaced pool transactions are appended to
 * plTxnReplaced. fOverrideMempoolLimit skips the trim to -maxmempool;
 * nAbsurdFee (0: none) refuses higher fees. Entry time: GetTime(). */
bool AcceptToMemoryPool(CTxMemPool& pool, CValidationState& state, const SharedTransaction& tx, bool fLimitFree,
                        bool* pfMissingInputs, std::list<SharedTransaction>* plTxnReplaced = nullptr,
                        bool fOverrideMempoolLimit = false, CAmount nAbsurdFee = 0);
/** The same with the entry time given (disconnected blocks, mempool.dat). */
bool AcceptToMemoryPoolWithTime(CTxMemPool& pool, CValidationState& state, const SharedTransaction& tx,
                                bool fLimitFree, bool* pfMissingInputs, int64_t nAcceptTime,
                                std::list<SharedTransaction>* plTxnReplaced = nullptr,
                                bool fOverrideMempoolLimit = false, CAmount nAbsurdFee = 0);

/** Expires the entries older than age seconds, trims the pool to limit
 * bytes and drops from pcoinsTip the coins nothing in the pool needs any
 * more. */
void LimitMempoolSize(CTxMemPool& pool, size_t limit, unsigned long age);

// ---------------------------------------------------------------------------
// The saved memory pool, mempool.dat in the data directory (format in
// doc/mempool-dat.md). Both work on `mempool`.

/** Writes the pool's transactions (parents first) with their entry times
 * and fee deltas, and the other fee deltas, to "mempool.dat.new", commits
 * it and renames it over "mempool.dat". Returns false, logged, when the
 * file cannot be opened, written or renamed; "mempool.dat" is then as
 * before. */
bool DumpMempool();

/** Reads "mempool.dat", restores the fee deltas and offers each unexpired
 * transaction to the pool with its saved entry time (taking cs_main around
 * each). True when the whole file was read; false for a missing file, a
 * version other than 1 (nothing loaded), a shutdown request, or a damaged
 * file (the records before the damage stay). */
bool LoadMempool();

// ---------------------------------------------------------------------------
// Tip updates, chain activation, and invalidating, reconsidering and
// preferring blocks.
//
// Every function here needs cs_main held by the caller, except
// IsInitialBlockDownload and PreciousBlock (which take it themselves),
// AlertNotify (no lock) and ActivateBestChain (see there). A caller of
// InvalidateBlock or ResetBlockFailureFlags that activates the chain
// afterwards takes cs_chainActivation first and holds it across both, so
// that no other activation runs in between.

struct ChainTxData;

/** Makes pindexNew (possibly the old tip's parent) the tip of chainActive,
 * tells the pool, wakes the cvBlockChange waiters, raises the unknown-rules
 * and unknown-version warnings (outside initial download) and logs the
 * "UpdateTip: new best=..." line. */
void UpdateTip(CBlockIndex* pindexNew, const CChainParams& chainParams);

/** Records pindexNew as pindexBestInvalid when it has more work, logs it and
 * the tip (which must exist), and runs CheckForkWarningConditions. */
void InvalidChainFound(CBlockIndex* pindexNew);

/** Sets or clears the warnings service's large-work-fork and
 * large-work-invalid-chain flags from pindexBestForkTip and
 * pindexBestInvalid; nothing during initial download. A fork 72 or more
 * blocks behind the tip is forgotten. */
void CheckForkWarningConditions();

/** Remembers pindexNewForkTip as the best large fork when it is recent, has
 * more than seven blocks' worth of work above its fork point and is higher
 * than the one remembered; then CheckForkWarningConditions. */
void CheckForkWarningConditionsOnNewFork(CBlockIndex* pindexNewForkTip);

/** Raises uiInterface.NotifyAlertChanged and, with -alertnotify set, runs
 * that command on a detached thread with every "%s" replaced by the
 * sanitized message in single quotes. Needs no lock, never throws (a thread
 * that cannot be started is logged). */
void AlertNotify(const std::string& strMessage);

/** Whether the node is still catching up: importing, reindexing, no tip, too
 * little work, or a tip older than nMaxTipAge. Once false it stays false for
 * the life of the process (read without a lock from then on). Takes cs_main
 * until then. */
bool IsInitialBlockDownload();

/** The share (about 0 to 1) of all transactions up to now that the chain up
 * to pindex holds, estimated from the chain parameters' data; 0.0 for null. */
double GuessVerificationProgress(const ChainTxData& data, const CBlockIndex* pindex);

/** The first locator entry that chain contains or whose ancestor at the
 * chain's height is the tip (then the tip); else the chain's genesis entry
 * (null for an empty chain). */
CBlockIndex* FindForkInGlobalIndex(const CChain& chain, const CBlockLocator& locator);

/** Moves chainActive to the valid chain with the most work among the blocks
 * whose data are held, in steps: each step takes cs_main, chooses the best
 * candidate afresh, disconnects back to the fork point and connects blocks
 * towards it until the chain has gained work, keeps `mempool` in line,
 * announces the transactions (SyncTransaction), and after releasing cs_main
 * raises UpdatedBlockTip and the UI tip signal. Holds cs_chainActivation
 * throughout, so a second caller waits until the first has returned; the
 * caller must therefore not hold cs_main unless it holds cs_chainActivation
 * already (cs_main is then held across all of it). pblock is the block
 * just received (may be null); it spares a disk read when it is the block
 * being aimed at. Invalid blocks met on the way are marked failed and
 * skipped; their verdict reaches listeners only through BlockChecked, and
 * the result is then still true. False (state in error) on a system error:
 * blocks connected earlier in that step stay connected and are still
 * announced. A step that leaves the tip below where it began (it met an
 * invalid block or a failure on the way up) makes the entries the old tip
 * outranked candidates again before it releases cs_main, so the index is
 * whole wherever the activation stops (a shutdown request ends it between
 * steps). Ends with CheckBlockIndex and a periodic flush. */
bool ActivateBestChain(CValidationState& state, const CChainParams& chainparams,
                       std::shared_ptr<const CBlock> pblock = std::shared_ptr<const CBlock>());

/** Takes the tip off the chain state (its undo data) and, unless fBare,
 * offers its transactions back to the pool; the parent becomes the tip.
 * False when the block or its undo data cannot be read or the flush fails
 * (state then says why). */
bool DisconnectTip(CValidationState& state, const CChainParams& chainparams, bool fBare = false);

/** Drops from setBlockIndexCandidates every entry that sorts before the tip. */
void PruneBlockIndexCandidates();

/** Whether pindex could be the tip: valid up to its transactions and the
 * data of its whole chain held. */
bool IsBlockIndexCandidate(const CBlockIndex* pindex);

/** Inserts pindex into setBlockIndexCandidates when it could be the tip and
 * does not sort before the tip. */
void AddBlockIndexCandidate(CBlockIndex* pindex);

/** AddBlockIndexCandidate for every entry: after the tip went back (an
 * invalidation, a reorganisation that failed on the way up), entries the
 * old tip outranked are candidates again. Visits the whole index. */
void RefillBlockIndexCandidates();

/** Marks pindex failed and disconnects the active chain down to its parent;
 * the caller runs ActivateBestChain afterwards while state is valid. The
 * genesis block cannot be invalidated: refused (state invalid, reason
 * "cannot invalidate the genesis block"), nothing changed. False also when a disconnection failed
 * (the blocks taken off so far stay off, pindex stays failed). */
bool InvalidateBlock(CValidationState& state, const CChainParams& chainparams, CBlockIndex* pindex);

/** Clears the failure flags of pindex, its descendants and its ancestors,
 * then recomputes the marks under the lowest ancestor cleared: a block that
 * did not fail itself keeps BLOCK_FAILED_CHILD only while its parent is
 * marked. Every block there with data is linked as its data's arrival would
 * link it (LinkBlockWithData) and made a candidate unless it sorts before
 * the tip, all before it returns, under the caller's cs_main. Always true. */
bool ResetBlockFailureFlags(CBlockIndex* pindex);

/** Makes pindex win the tie against the other tips of equal work (a
 * negative sequence id, smaller at every call while the tip's work stays),
 * then ActivateBestChain. True at once when pindex has less work than the
 * tip. Takes cs_chainActivation, then cs_main, itself. */
bool PreciousBlock(CValidationState& state, const CChainParams& params, CBlockIndex* pindex);

// ---------------------------------------------------------------------------
// Header and block acceptance, and block-file import.
//
// Headers and blocks from outside (peers, the submission and mining
// commands, block files) enter the block index and the block files here.
// A header that fails its own checks never gets an entry; a block whose data
// is at fault (state invalid, corruption flag clear) marks its entry
// BLOCK_FAILED_VALID, one that may have been altered in transit does not, so
// the right data can still be accepted for it. Storage failures go through
// AbortNode (state in error mode).


/** The best header last announced by NotifyHeaderTip (null at first). */
extern CBlockIndex* pindexHeaderOld;

/** Takes one block. Caller must not hold cs_main. fForceProcessing: the
 * caller asked for it (or it comes from RPC), which lifts the limits on
 * unrequested blocks. *fNewBlock (may be null) tells whether the block was
 * new and processed. False when the block was refused or could not be
 * stored (the verdict reaches listeners through BlockChecked), or when chain
 * activation failed; a block kept on a side branch gives true. */
bool ProcessNewBlock(const CChainParams& chainparams, const std::shared_ptr<const CBlock> pblock,
                     bool fForceProcessing, bool* fNewBlock);
/** The same with the block's id (pblock->GetHash()) known already. */
bool ProcessNewBlock(const CChainParams& chainparams, const std::shared_ptr<const CBlock> pblock, const uint256& hash,
                     bool fForceProcessing, bool* fNewBlock);

/** Takes a batch of headers in order; stops at the first one refused
 * (state says why; no header-tip notice is sent then). On success *ppindex
 * (if given) is the entry of the last header. Caller must not hold cs_main. */
bool ProcessNewBlockHeaders(const std::vector<CBlockHeader>& headers, CValidationState& state,
                            const CChainParams& chainparams, const CBlockIndex** ppindex = nullptr);
/** The same with the headers' ids known already: hashes[i] is
 * headers[i].GetHash(), for every header. */
bool ProcessNewBlockHeaders(const std::vector<CBlockHeader>& headers, const std::vector<uint256>& hashes,
                            CValidationState& state, const CChainParams& chainparams,
                            const CBlockIndex** ppindex = nullptr);

/** A full dry run of block on top of pindexPrev, which must be the active
 * tip (asserted): contextual header checks, block checks (proof of work and
 * merkle root as asked) and a connection against a scratch view. Stores
 * nothing, changes neither the index nor pcoinsTip. Caller holds cs_main. */
bool TestBlockValidity(CValidationState& state, const CChainParams& chainparams, const CBlock& block,
                       CBlockIndex* pindexPrev, bool fCheckPOW = true, bool fCheckMerkleRoot = true);

/** Checks a header and gives it an index entry (or returns the one it has);
 * *ppindex (may be null) receives it, also for a known header marked failed
 * ("duplicate", score 0). Caller holds cs_main. */
bool AcceptBlockHeader(const CBlockHeader& block, CValidationState& state, const CChainParams& chainparams,
                       CBlockIndex** ppindex);
/** The same with the header's id (block.GetHash()) known already. */
bool AcceptBlockHeader(const CBlockHeader& block, const uint256& hash, CValidationState& state,
                       const CChainParams& chainparams, CBlockIndex** ppindex);

/** Checks a block and stores it: in a new blk record, or with dbp (import of
 * the node's own block files) at the place where it already lies. Without
 * fRequested a block is skipped (true, nothing stored) unless it has more
 * work than the tip, has never had data and lies at most
 * MIN_BLOCKS_TO_KEEP above the tip. Caller holds cs_main. */
bool AcceptBlock(const std::shared_ptr<const CBlock>& pblock, CValidationState& state,
                 const CChainParams& chainparams, CBlockIndex** ppindex, bool fRequested,
                 const CDiskBlockPos* dbp, bool* fNewBlock);
/** The same with the block's id (pblock->GetHash()) known already. */
bool AcceptBlock(const std::shared_ptr<const CBlock>& pblock, const uint256& hash, CValidationState& state,
                 const CChainParams& chainparams, CBlockIndex** ppindex, bool fRequested,
                 const CDiskBlockPos* dbp, bool* fNewBlock);

/** The entry of header's hash, new (at BLOCK_VALID_TREE, linked to its
 * parent when known, made pindexBestHeader when it has strictly more work)
 * or the existing one unchanged. Caller holds cs_main. */
CBlockIndex* AddToBlockIndex(const CBlockHeader& block);
/** The same with the header's id (block.GetHash()) known already. */
CBlockIndex* AddToBlockIndex(const CBlockHeader& block, const uint256& hash);

/** Records that pindexNew's block (stored at pos) has its data, then links
 * it (LinkBlockWithData). Caller holds cs_main. */
bool ReceivedBlockTransactions(const CBlock& block, CValidationState& state, CBlockIndex* pindexNew,
                               const CDiskBlockPos& pos);

/** Links pindexNew, whose data are stored and which has no nChainTx yet, as
 * its data's arrival does: when its parent's chain has all its data (or it
 * has no parent), it and the descendants waiting in mapBlocksUnlinked get
 * nChainTx and sequence ids (parents first) and become candidates unless
 * they sort before the tip; otherwise (parent, pindexNew) waits in
 * mapBlocksUnlinked, also when the parent is marked failed. Caller holds
 * cs_main. */
void LinkBlockWithData(CBlockIndex* pindexNew);

/** Raises uiInterface.HeaderTipUpdated when pindexBestHeader changed since
 * the last call. Caller must not hold cs_main. */
void NotifyHeaderTip();

/** Blocks met before their parent while importing the node's own block
 * files (parent hash -> position); lives across files and calls. Used by
 * the import thread only. */
extern std::multimap<uint256, CDiskBlockPos> mapBlocksUnknownParent;

/** Blocks held in the node's own block files that the index holds no data
 * for (hash -> position): met by an import of those files (a reindex, or
 * the start that takes back blocks stored after the last flush) before
 * their parent, whose header the index did not know. A block that arrives
 * again is accounted for where it lies instead of being written a second
 * time (AcceptBlock); one accepted, or whose file is pruned, is forgotten.
 * The changes since the last write of the index are in
 * setDirtyUnindexedBlocks; the flush writes them with the index entries, so
 * that a later start finds the blocks again although the file records
 * already cover them. Guarded by cs_main. */
extern std::map<uint256, CDiskBlockPos> mapUnindexedBlocks;
extern std::set<uint256> setDirtyUnindexedBlocks;

/** Remembers (pos not null) or forgets (pos null) the block hash in
 * mapUnindexedBlocks and marks the change dirty. Caller holds cs_main. */
void NoteUnindexedBlock(const uint256& hash, const CDiskBlockPos* pos);

/** Fills mapUnindexedBlocks from the block-tree database after loading,
 * dropping (and marking dirty) what the index holds data for or what lies
 * outside the recorded part of its file. */
void LoadUnindexedBlocks();

/** Reads a file of blk records (taking ownership of fileIn, which is closed
 * on every path) and accepts every block in it, skipping garbage, records
 * of impossible size and blocks that do not parse. dbp null: an outside
 * file, accepted blocks are written anew and blocks with an unknown parent
 * are skipped. dbp given (reindex): its nFile is the file's number, blocks
 * are accepted where they lie and blocks before their parent wait in
 * mapBlocksUnknownParent until it is accepted. True when at least one block
 * was loaded. Caller must not hold cs_main; an interruption point of the
 * import thread. */
bool LoadExternalBlockFile(const CChainParams& chainparams, FILE* fileIn, CDiskBlockPos* dbp = nullptr);

/** Takes back the blocks that lie in the block files beyond the sizes the
 * loaded file records give (stored after the last flush, so the index does
 * not know them): from the last recorded file on, each file that is longer
 * than its record is read from the recorded end like a reindexed file, and
 * every block found is accepted where it lies (checked as any block is).
 * The records grow over the blocks taken back, so new blocks are appended
 * after them. Garbage and torn records are skipped. Called by loading,
 * after the index is in memory and before anything is written. Blocks are
 * accepted on a chain with a tip: when the chain state is empty (never
 * flushed) and there is a tail to read, the chain the index holds is
 * connected first. Returns the number of blocks taken back, or -1 (logged)
 * when that chain cannot be connected. Caller must not hold cs_main. */
int RecoverUnrecordedBlocks(const CChainParams& chainparams);

// ---------------------------------------------------------------------------
// Loading the block index at start-up, and start-up chain verification.
//
// Start-up calls, in this order (and again from the start after the user
// agrees to a rebuild): UnloadBlockIndex, LoadBlockIndex, InitBlockIndex,
// RewindBlockIndex (not during a reindex), then CVerifyDB::VerifyDB. The
// databases (pblocktree, pcoinsTip) must be open.

/** Rebuilds the in-memory index from the block-tree database: the derived
 * fields (chain work, transaction counts, skip pointers), the candidates,
 * the best header and best invalid entry, the block-file records, the
 * pruned, reindex and txindex flags, and makes the coins database's best
 * block the active tip (an empty chain state leaves the chain empty; a tip
 * marked failed is disconnected down to the last block not marked). Then
 * takes back the blocks stored after the last flush
 * (RecoverUnrecordedBlocks). With fReindex set it loads nothing. False
 * (logged) when the database cannot be read or holds what no consistent
 * index holds: an entry whose parent has no record, heights, validity
 * levels or targets that cannot be, a last block file without record or
 * file, positions outside what their file's record says was written, a
 * best block of the chain state that the index lacks (an index behind the
 * chain state) or holds without the data of its chain, coins without a best
 * block, a blk file holding the data of an entry is missing, block data
 * found unreadable while the node ran (RecordUnreadableData), or a failed
 * tip that cannot be disconnected. An
 * index whose records all read but hold no genesis block of this network
 * (another network's) is left as read, with nothing derived: true, for
 * start-up to refuse for its genesis block.
 * Takes no lock: runs before any other thread uses the index. */
bool LoadBlockIndex(const CChainParams& chainparams);

/** The entry for hash, created with every field zero when new (its
 * pBlockHash pointing at the map's key); null for the zero hash. The
 * insert callback of CBlockTreeDB::LoadBlockIndexGuts. Caller holds cs_main
 * or runs before other threads. */
CBlockIndex* InsertBlockIndex(const uint256& hash);

/** Empties everything LoadBlockIndex filled, frees every entry, clears the
 * memory pool, the version-bits and warning caches, and resets the file
 * bookkeeping and nBlockSequenceId. Takes cs_main. */
void UnloadBlockIndex();

/** On a fresh data directory (no genesis entry) outside a reindex: records
 * -txindex as the database flag and writes the genesis block to the block
 * files and the index, then flushes everything. The genesis block is not
 * connected here; the first chain activation does that. True when there was
 * nothing to do. Takes cs_main. */
bool InitBlockIndex(const CChainParams& chainparams);

/** Forgets blocks accepted before segregated witness was enforced whose
 * witness data were never checked: disconnects them from the active chain
 * and reduces their entries to headers, so they are downloaded again. On
 * networks where the deployment is not active it only refills the
 * candidates, checks the index and flushes. Takes cs_main. */
bool RewindBlockIndex(const CChainParams& chainparams);

/** Checks the newest blocks of the active chain against the block files and
 * the coins database. Its lifetime brackets a progress display (the
 * "Verifying blocks..." signal at 0 and the empty title at 100). */
class CVerifyDB
{
public:
    CVerifyDB();
    ~CVerifyDB();
    CVerifyDB(const CVerifyDB&) = delete;
    CVerifyDB& operator=(const CVerifyDB&) = delete;

    /** The last nCheckDepth blocks (0 or less: all, down to height 1) at
     * nCheckLevel (clamped to 0..4): 0 read, 1 CheckBlock, 2 undo read, 3
     * disconnect from a scratch view over coinsview, 4 connect them again.
     * Nothing is written. True when nothing was wrong or a shutdown was
     * requested; false with the first problem logged. Takes cs_main. */
    bool VerifyDB(const CChainParams& chainparams, CCoinsView* coinsview, int nCheckLevel, int nCheckDepth);
};

#endif // VESTRALON_VALIDATION_H
