// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Applying one block to a coins view and taking it off again, with the undo
// record that makes the second exact.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/tx_verify.h>
#include <node/txdb.h>
#include <node/undo.h>
#include <node/validationinterface.h>
#include <primitives/block.h>
#include <script/interpreter.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>

#include <cassert>
#include <cerrno>

namespace {

// Elapsed microseconds of each step over the process's life; only the bench
// log reads them. Written under cs_main.
int64_t nTimeCheck = 0;
int64_t nTimeForks = 0;
int64_t nTimeConnect = 0;
int64_t nTimeVerify = 0;
int64_t nTimeIndex = 0;
int64_t nTimeCallbacks = 0;

// Blocks whose time is past this check pay-to-script-hash spends by their
// redeem script.
const int64_t P2SH_ACTIVATION_TIME = 1349049599;

// Blocks whose scripts are below the assume-valid block are skipped only
// while the best header is at least this much work (in time) ahead of them.
const int64_t ASSUME_VALID_MIN_AGE = 60 * 60 * 24 * 7 * 2;

double Millis(int64_t nMicros) { return 0.001 * nMicros; }
double Seconds(int64_t nMicros) { return 0.000001 * nMicros; }

// Adds the time since nStart to the counter and makes now the next start.
int64_t Lap(int64_t& nStart, int64_t& nCounter)
{
    const int64_t nNow = GetTimeMicros();
    const int64_t nElapsed = nNow - nStart;
    nCounter += nElapsed;
    nStart = nNow;
    return nElapsed;
}

// Whether the scripts of pindex need checking: not when it is an ancestor of
// the assume-valid block on the best header's chain, that chain has the
// minimum work, and the best header is more than two weeks of work ahead.
bool ScriptChecksNeeded(const CBlockIndex* pindex, const Consensus::Params& consensus)
{
    if (hashAssumeValid.IsNull() || pindexBestHeader == nullptr) return true;
    const BlockMap::const_iterator it = mapBlockIndex.find(hashAssumeValid);
    if (it == mapBlockIndex.end()) return true;
    if (it->second->GetAncestor(pindex->nHeight) != pindex) return true;
    if (pindexBestHeader->GetAncestor(pindex->nHeight) != pindex) return true;
    if (pindexBestHeader->nChainWork < UintToArith256(consensus.nMinimumChainWork)) return true;
    return GetBlockProofEquivalentTime(*pindexBestHeader, *pindex, *pindexBestHeader, consensus) <=
           ASSUME_VALID_MIN_AGE;
}

// The script flags and lock-time flags of the block at pindex.
unsigned int GetBlockScriptFlags(const CBlockIndex* pindex, const Consensus::Params& consensus, int& nLockTimeFlags)
{
    unsigned int flags = SCRIPT_VERIFY_NONE;
    if (pindex->GetBlockTime() > P2SH_ACTIVATION_TIME) flags |= SCRIPT_VERIFY_P2SH;
    if (pindex->nHeight >= consensus.QEP66Height) flags |= SCRIPT_VERIFY_DERSIG;
    if (pindex->nHeight >= consensus.QEP65Height) flags |= SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY;
    nLockTimeFlags = 0;
    if (VersionBitsState(pindex->pprev, consensus, Consensus::DEPLOYMENT_CSV, versionbitscache) == THRESHOLD_ACTIVE) {
        flags |= SCRIPT_VERIFY_CHECKSEQUENCEVERIFY;
        nLockTimeFlags |= LOCKTIME_VERIFY_SEQUENCE;
    }
    if (IsWitnessEnabled(pindex->pprev, consensus)) flags |= SCRIPT_VERIFY_WITNESS | SCRIPT_VERIFY_NULLDUMMY;
    return flags;
}

// Milliseconds per input for the bench log: nElapsed over nInputs - 1 (the
// coinbase's input is no input), 0 when there is none.
double MillisPerInput(int64_t nElapsed, unsigned int nInputs)
{
    return nInputs <= 1 ? 0.0 : Millis(nElapsed) / (nInputs - 1);
}

} // namespace

void UpdateCoins(const CTransaction& tx, CCoinsViewCache& inputs, CTxUndo& txundo, int nHeight)
{
    if (!tx.IsCoinBase()) {
        txundo.vprevout.reserve(tx.vin.size());
        for (size_t i = 0; i < tx.vin.size();) {
            // Inputs that spend outputs of one transaction mostly stand
            // together: one modifier serves the whole run. Taking a
            // modifier measures the record's memory before and after, which
            // for a record of many outputs costs more than the spend.
            const uint256& hash = tx.vin[i].prevout.hash;
            CCoinsModifier coins = inputs.ModifyCoins(hash);
            do {
                const unsigned int nPos = tx.vin[i].prevout.n;
                // The caller has checked HaveInputs.
                assert(coins->IsAvailable(nPos));
                txundo.vprevout.push_back(CTxInUndo(coins->vout[nPos]));
                coins->Spend(nPos);
                if (coins->vout.empty()) {
                    // The last output of its transaction: keep what
                    // recreating the record needs.
                    CTxInUndo& undo = txundo.vprevout.back();
                    undo.nHeight = coins->nHeight;
                    undo.fCoinBase = coins->fCoinBase;
                    undo.nVersion = coins->nVersion;
                }
                i++;
            } while (i < tx.vin.size() && tx.vin[i].prevout.hash == hash);
        }
    }
    inputs.ModifyNewCoins(tx.GetHash(), tx.IsCoinBase())->FromTx(tx, nHeight);
}

void UpdateCoins(const CTransaction& tx, CCoinsViewCache& inputs, int nHeight)
{
    CTxUndo txundo;
    UpdateCoins(tx, inputs, txundo, nHeight);
}

bool ApplyTxInUndo(const CTxInUndo& undo, CCoinsViewCache& view, const COutPoint& out)
{
    bool fClean = true;
    CCoinsModifier coins = view.ModifyCoins(out.hash);
    if (undo.nHeight != 0) {
        // The spent output was its transaction's last: the record was gone.
        if (!coins->IsPruned()) fClean = fClean && error("%s: undo data overwriting existing transaction", __func__);
        coins->Clear();
        coins->fCoinBase = undo.fCoinBase;
        coins->nHeight = int(undo.nHeight);
        coins->nVersion = undo.nVersion;
    } else if (coins->IsPruned()) {
        fClean = fClean && error("%s: undo data adding output to missing transaction", __func__);
    }
    if (coins->IsAvailable(out.n)) fClean = fClean && error("%s: undo data overwriting existing output", __func__);
    if (coins->vout.size() <= out.n) coins->vout.resize(size_t(out.n) + 1);
    coins->vout[out.n] = undo.txout;
    return fClean;
}

bool DisconnectBlock(const CBlock& block, CValidationState& state, const CBlockIndex* pindex, CCoinsViewCache& view,
                     bool* pfClean)
{
    assert(pindex->GetBlockHash() == view.GetBestBlock());
    if (pfClean) *pfClean = false;
    bool fClean = true;

    const CDiskBlockPos pos = pindex->GetUndoPos();
    // The genesis block never has undo data; an entry without a parent that
    // claims some is damage, not something to read against a zero hash.
    if (pos.IsNull() || pindex->pprev == nullptr) return error("DisconnectBlock(): no undo data available");
    CBlockUndo blockUndo;
    ReadFailure failure = ReadFailure::NONE;
    if (!UndoReadFromDisk(blockUndo, pos, pindex->pprev->GetBlockHash(), &failure)) {
        RecordUnreadableData("rev", pos, pindex->GetBlockHash(), failure);
        return error("DisconnectBlock(): failure reading undo data");
    }
    if (blockUndo.vtxundo.size() + 1 != block.vtx.size()) {
        return error("DisconnectBlock(): block and undo data inconsistent");
    }

    // Last transaction first: a later one may spend an earlier one's outputs.
    for (size_t i = block.vtx.size(); i-- > 0;) {
        const CTransaction& tx = *block.vtx[i];
        {
            CCoinsModifier outs = view.ModifyCoins(tx.GetHash());
            outs->ClearUnspendable();
            const CCoins outsBlock(tx, pindex->nHeight);
            if (outsBlock.nVersion < 0) outs->nVersion = outsBlock.nVersion;
            if (*outs != outsBlock) {
                fClean = fClean && error("DisconnectBlock(): added transaction mismatch? database corrupted");
            }
            outs->Clear();
        }
        if (i == 0) continue; // the coinbase spent nothing

        const CTxUndo& txundo = blockUndo.vtxundo[i - 1];
        if (txundo.vprevout.size() != tx.vin.size()) {
            return error("DisconnectBlock(): transaction and undo data inconsistent");
        }
        for (size_t j = tx.vin.size(); j-- > 0;) {
            if (!ApplyTxInUndo(txundo.vprevout[j], view, tx.vin[j].prevout)) fClean = false;
        }
    }

    view.SetBestBlock(pindex->pprev->GetBlockHash());

    if (pfClean) {
        *pfClean = fClean;
        return true;
    }
    return fClean;
}

bool ConnectBlock(const CBlock& block, CValidationState& state, CBlockIndex* pindex, CCoinsViewCache& view,
                  const CChainParams& chainparams, bool fJustCheck)
{
    const Consensus::Params& consensus = chainparams.GetConsensus();
    int64_t nTimeStart = GetTimeMicros();

    if (!CheckBlock(block, state, consensus, !fJustCheck, !fJustCheck)) {
        return error("%s: Consensus::CheckBlock: %s", "ConnectBlock", FormatStateMessage(state));
    }

    const uint256 hashPrevBlock = pindex->pprev == nullptr ? uint256() : pindex->pprev->GetBlockHash();
    assert(hashPrevBlock == view.GetBestBlock());

    // The genesis block's outputs are not spendable: nothing of it is applied.
    if (block.GetHash() == consensus.hashGenesisBlock) {
        if (!fJustCheck) view.SetBestBlock(pindex->GetBlockHash());
        return true;
    }

    const bool fScriptChecks = ScriptChecksNeeded(pindex, consensus);

    int64_t nElapsed = Lap(nTimeStart, nTimeCheck);
    LogPrint("bench", "    - Sanity checks: %.2fms [%.2fs]\n", Millis(nElapsed), Seconds(nTimeCheck));

    // No transaction may overwrite one whose outputs are not all spent.
    const CBlockIndex* pindexQEP34 =
        pindex->pprev == nullptr ? nullptr : pindex->pprev->GetAncestor(consensus.QEP34Height);
    if (pindexQEP34 == nullptr || pindexQEP34->GetBlockHash() != consensus.QEP34Hash) {
        for (const SharedTransaction& tx : block.vtx) {
            const CCoins* coins = view.AccessCoins(tx->GetHash());
            if (coins && !coins->IsPruned()) {
                return state.DoS(100, error("ConnectBlock(): tried to overwrite transaction"), REJECT_INVALID,
                                 "bad-txns-QEP30");
            }
        }
    }

    int nLockTimeFlags = 0;
    const unsigned int flags = GetBlockScriptFlags(pindex, consensus, nLockTimeFlags);

    nElapsed = Lap(nTimeStart, nTimeForks);
    LogPrint("bench", "    - Fork checks: %.2fms [%.2fs]\n", Millis(nElapsed), Seconds(nTimeForks));

    // Every return below passes through the guard's destructor, which waits
    // for the queued checks: none still runs once this function returns.
    CCheckQueueGuard<CScriptCheck> control(fScriptChecks && nScriptCheckThreads ? &scriptcheckqueue : nullptr);

    CBlockUndo blockundo;
    CAmount nFees = 0;
    unsigned int nInputs = 0;
    int64_t nSigOpsCost = 0;
    CDiskTxPos pos(pindex->GetBlockPos(), CompactSizeLength(block.vtx.size()));
    std::vector<std::pair<uint256, CDiskTxPos>> vPos;
    vPos.reserve(block.vtx.size());
    blockundo.vtxundo.reserve(block.vtx.size() - 1);
    // Reserved up front: queued checks point into this vector, so it must
    // never reallocate while they may run.
    std::vector<PrecomputedTransactionData> txdata;
    txdata.reserve(block.vtx.size());

    for (size_t i = 0; i < block.vtx.size(); i++) {
        const CTransaction& tx = *block.vtx[i];
        nInputs += tx.vin.size();

        if (!tx.IsCoinBase()) {
            if (!view.HaveInputs(tx)) {
                return state.DoS(100, error("ConnectBlock(): inputs missing/spent"), REJECT_INVALID,
                                 "bad-txns-inputs-missingorspent");
            }
            std::vector<int> prevheights(tx.vin.size());
            for (size_t j = 0; j < tx.vin.size(); j++) {
                prevheights[j] = view.AccessCoins(tx.vin[j].prevout.hash)->nHeight;
            }
            if (!SequenceLocks(tx, nLockTimeFlags, &prevheights, *pindex)) {
                return state.DoS(100, error("%s: contains a non-QEP68-final transaction", "ConnectBlock"),
                                 REJECT_INVALID, "bad-txns-nonfinal");
            }
        }

        nSigOpsCost += GetTransactionSigOpCost(tx, view, int(flags));
        if (nSigOpsCost > MAX_BLOCK_SIGOPS_COST) {
            return state.DoS(100, error("ConnectBlock(): too many sigops"), REJECT_INVALID, "bad-blk-sigops");
        }

        txdata.emplace_back(tx);
        if (!tx.IsCoinBase()) {
            nFees += view.GetValueIn(tx) - tx.GetValueOut();
            std::vector<CScriptCheck> vChecks;
            if (!CheckInputs(tx, state, view, fScriptChecks, flags, fJustCheck, txdata[i],
                             nScriptCheckThreads ? &vChecks : nullptr)) {
                return error("ConnectBlock(): CheckInputs on %s failed with %s", tx.GetHash().ToString(),
                             FormatStateMessage(state));
            }
            control.Add(vChecks);
        }

        if (tx.IsCoinBase()) {
            UpdateCoins(tx, view, pindex->nHeight);
        } else {
            blockundo.vtxundo.push_back(CTxUndo());
            UpdateCoins(tx, view, blockundo.vtxundo.back(), pindex->nHeight);
        }

        vPos.push_back(std::make_pair(tx.GetHash(), pos));
        pos.nTxOffset += GetSerializeSize(tx, SERTYPE_DISK, CLIENT_VERSION);
    }

    nElapsed = Lap(nTimeStart, nTimeConnect);
    LogPrint("bench", "      - Connect %u transactions: %.2fms (%.3fms/tx, %.3fms/txin) [%.2fs]\n",
             (unsigned int)block.vtx.size(), Millis(nElapsed), Millis(nElapsed) / block.vtx.size(),
             MillisPerInput(nElapsed, nInputs), Seconds(nTimeConnect));

    const CAmount blockReward = nFees + GetBlockSubsidy(pindex->nHeight, consensus);
    if (block.vtx[0]->GetValueOut() > blockReward) {
        return state.DoS(100,
                         error("ConnectBlock(): coinbase pays too much (actual=%d vs limit=%d)",
                               block.vtx[0]->GetValueOut(), blockReward),
                         REJECT_INVALID, "bad-cb-amount");
    }

    if (!control.Wait()) return state.DoS(100, false);

    nElapsed = Lap(nTimeStart, nTimeVerify);
    LogPrint("bench", "    - Verify %u txins: %.2fms (%.3fms/txin) [%.2fs]\n", nInputs == 0 ? 0u : nInputs - 1,
             Millis(nElapsed), MillisPerInput(nElapsed, nInputs), Seconds(nTimeVerify));

    if (fJustCheck) return true;

    // A block connected again after a reorganisation keeps its undo record.
    if (pindex->GetUndoPos().IsNull() || !pindex->IsValid(BLOCK_VALID_SCRIPTS)) {
        if (pindex->GetUndoPos().IsNull()) {
            CDiskBlockPos _pos;
            const unsigned int nUndoSize =
                static_cast<unsigned int>(GetSerializeSize(blockundo, SERTYPE_DISK, CLIENT_VERSION));
            if (!FindUndoPos(state, pindex->nFile, _pos, nUndoSize + 40)) {
                return error("ConnectBlock(): FindUndoPos failed");
            }
            if (!UndoWriteToDisk(blockundo, _pos, hashPrevBlock, chainparams.MessageStart())) {
                const int nErr = errno;
                return AbortNode(state, BlockFileWriteFailure("Failed to write undo data", nErr, _pos, "rev"));
            }
            pindex->nUndoDataPos = _pos.nPos;
            pindex->nStatus |= BLOCK_HAVE_UNDO;
        }
        pindex->RaiseValidity(BLOCK_VALID_SCRIPTS);
        setDirtyBlockIndex.insert(pindex);
    }

    if (fTxIndex) {
        if (pblocktree == nullptr || !pblocktree->WriteTxIndex(vPos)) {
            return AbortNode(state, "Failed to write transaction index");
        }
    }

    view.SetBestBlock(pindex->GetBlockHash());

    nElapsed = Lap(nTimeStart, nTimeIndex);
    LogPrint("bench", "    - Index writing: %.2fms [%.2fs]\n", Millis(nElapsed), Seconds(nTimeIndex));

    // Listeners hear of each block's coinbase when the next block connects.
    static uint256 hashPrevBestCoinBase;
    GetMainSignals().UpdatedTransaction(hashPrevBestCoinBase);
    hashPrevBestCoinBase = block.vtx[0]->GetHash();

    nElapsed = Lap(nTimeStart, nTimeCallbacks);
    LogPrint("bench", "    - Callbacks: %.2fms [%.2fs]\n", Millis(nElapsed), Seconds(nTimeCallbacks));
    return true;
}
