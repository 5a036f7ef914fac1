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
// and nLastPreciousChainwork. Lock order: cs_main before cs_LastBlockFile,
// before cs_nBlockSequenceId, before the memory pool's own lock. The option
// values are written by start-up before the node's threads run and only read
// afterwards, without a lock.

#include <amount.h>
#include <arith_uint256.h>
#include <chain.h>
#include <checkqueue.h>
#include <consensus/consensus.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <script/script_error.h>
#include <uint256.h>
#include <util/sync.h>
#include <versionbits.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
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
 * flags value counts as 0. The active chain must not be empty. */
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

/** The context-free block checks. Returns at once for a block that has
 * passed them with both flags before; sets that mark (fChecked) only when
 * both flags are set. A merkle failure sets the corruption flag: the block
 * must then not be marked invalid for good. */
bool CheckBlock(const CBlock& block, CValidationState& state, const Consensus::Params& consensusParams,
                bool fCheckPOW = true, bool fCheckMerkleRoot = true);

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

#endif // VESTRALON_VALIDATION_H
