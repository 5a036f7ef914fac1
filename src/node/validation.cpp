// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/validation.h>

#include <node/txmempool.h>

#include <limits>

// The chain-state objects are defined here, in one file, so that their
// construction order (and the reverse destruction order at exit) is the order
// below whatever the link order. minRelayTxFee is constant-initialised, so the
// memory pool, which keeps a reference to it and reads it when built, may be
// constructed anywhere; it belongs right after minRelayTxFee in this file.

const std::string strMessageMagic = "Vestralon Signed Message:\n";

CCriticalSection cs_main;
CCriticalSection cs_chainActivation;
BlockMap mapBlockIndex;
CChain chainActive;
std::mutex csBestBlock;
std::condition_variable cvBlockChange;
uint256 hashAssumeValid;
CFeeRate minRelayTxFee(100000);
CTxMemPool mempool(::minRelayTxFee);
CScript COINBASE_FLAGS;
std::set<CBlockIndex*, CBlockIndexWorkComparator> setBlockIndexCandidates;
std::multimap<CBlockIndex*, CBlockIndex*> mapBlocksUnlinked;
CCriticalSection cs_nBlockSequenceId;
arith_uint256 nLastPreciousChainwork;
std::set<CBlockIndex*> setDirtyBlockIndex;
VersionBitsCache versionbitscache;
ThresholdConditionCache warningcache[VERSIONBITS_NUM_BITS];

CBlockIndex* pindexBestHeader = nullptr;
CBlockIndex* pindexBestInvalid = nullptr;
CBlockIndex* pindexBestForkTip = nullptr;
CBlockIndex* pindexBestForkBase = nullptr;
int32_t nBlockSequenceId = 1;
int32_t nBlockReverseSequenceId = -1;

std::atomic<bool> fImporting(false);
std::atomic<bool> fReindex(false);
bool fTxIndex = false;
bool fHavePruned = false;
bool fPruneMode = false;
bool fCheckBlockIndex = false;
int nScriptCheckThreads = 0;
uint64_t nPruneTarget = 0;
size_t nCoinCacheUsage = 5000 * 300;
int64_t nMaxTipAge = DEFAULT_MAX_TIP_AGE;
CAmount maxTxFee = DEFAULT_TRANSACTION_MAXFEE;
bool fEnableReplacement = DEFAULT_ENABLE_REPLACEMENT;
bool fCheckpointsEnabled = DEFAULT_CHECKPOINTS_ENABLED;
bool fRequireStandard = true;
bool fIsBareMultisigStd = DEFAULT_PERMIT_BAREMULTISIG;

bool CBlockIndexWorkComparator::operator()(const CBlockIndex* pa, const CBlockIndex* pb) const
{
    // Less work sorts first, so the best candidate is the last element.
    if (pa->nChainWork > pb->nChainWork) return false;
    if (pa->nChainWork < pb->nChainWork) return true;

    // Among equal work the entry whose data arrived first (smallest id) is
    // best; loaded entries have id 0, preferred ones negative ids.
    if (pa->nSequenceId < pb->nSequenceId) return false;
    if (pa->nSequenceId > pb->nSequenceId) return true;

    // Equal ids: the lowest address is best.
    if (pa < pb) return false;
    if (pa > pb) return true;

    return false;
}
