// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block download tracking: the in-flight records, each peer's best known
// block, the choice of blocks inside the download window and the stall and
// time-out rules. All under cs_main, on the message handler thread.

#include <net/net_processing.h>

#include <node/chain.h>
#include <node/validation.h>
#include <util/logging.h>
#include <util/time.h>
#include <util/timedata.h>

#include <algorithm>
#include <cassert>

namespace {

CNodeState& RequireState(NodeId nodeid)
{
    CNodeState* state = State(nodeid);
    assert(state != nullptr);
    return *state;
}

// A known entry that carries chain work, or null.
const CBlockIndex* LookupWorkingBlock(const uint256& hash)
{
    auto it = mapBlockIndex.find(hash);
    if (it == mapBlockIndex.end() || it->second->nChainWork <= 0) return nullptr;
    return it->second;
}

// Makes pindex the peer's best known block unless that has more work.
void RaisePeerBest(CNodeState& state, const CBlockIndex* pindex)
{
    if (state.pindexPeerBest == nullptr || pindex->nChainWork >= state.pindexPeerBest->nChainWork) {
        state.pindexPeerBest = pindex;
    }
}

} // namespace

bool MarkBlockAsReceived(const uint256& hash)
{
    auto itInFlight = mapBlocksInFlight.find(hash);
    if (itInFlight == mapBlocksInFlight.end()) return false;

    CNodeState& state = RequireState(itInFlight->second.first);
    const std::list<QueuedBlock>::iterator entry = itInFlight->second.second;
    state.nInFlightValidHeaders -= entry->fHeaderValidated;
    if (state.nInFlightValidHeaders == 0 && entry->fHeaderValidated) {
        // The last validated request of this peer is gone.
        nPeersWithValidatedDownloads--;
    }
    if (state.listBlocksInFlight.begin() == entry) {
        // The next request's download starts now, never before the last one.
        state.nDownloadStartTime = std::max(state.nDownloadStartTime, GetTimeMicros());
    }
    state.listBlocksInFlight.erase(entry);
    state.nInFlightCount--;
    state.nStallStartTime = 0;
    mapBlocksInFlight.erase(itInFlight);
    return true;
}

bool MarkBlockAsInFlight(NodeId nodeid, const uint256& hash, const Consensus::Params& /*consensusParams*/,
                         const CBlockIndex* pindex, std::list<QueuedBlock>::iterator** pit, bool fPartialBlock)
{
    CNodeState& state = RequireState(nodeid);

    auto itInFlight = mapBlocksInFlight.find(hash);
    if (itInFlight != mapBlocksInFlight.end() && itInFlight->second.first == nodeid) {
        if (pit) *pit = &itInFlight->second.second;
        return false;
    }

    // A request made to another peer is taken over.
    MarkBlockAsReceived(hash);

    const bool fHeaderValidated = pindex != nullptr;
    auto it = state.listBlocksInFlight.insert(state.listBlocksInFlight.end(), QueuedBlock{hash, pindex, fHeaderValidated,
                                  fPartialBlock ? std::unique_ptr<PartiallyDownloadedBlock>(new PartiallyDownloadedBlock(&mempool)) : nullptr});
    state.nInFlightCount++;
    state.nInFlightValidHeaders += fHeaderValidated;
    if (state.nInFlightCount == 1) {
        // The first request of an idle peer starts the download clock.
        state.nDownloadStartTime = GetTimeMicros();
    }
    if (state.nInFlightValidHeaders == 1 && pindex != nullptr) nPeersWithValidatedDownloads++;

    auto inserted = mapBlocksInFlight.insert(std::make_pair(hash, std::make_pair(nodeid, it)));
    if (pit) *pit = &inserted.first->second.second;
    return true;
}

void ProcessBlockAvailability(NodeId nodeid)
{
    CNodeState& state = RequireState(nodeid);
    if (state.hashUnknownAnnounced.IsNull()) return;
    const CBlockIndex* pindex = LookupWorkingBlock(state.hashUnknownAnnounced);
    if (pindex == nullptr) return;
    RaisePeerBest(state, pindex);
    state.hashUnknownAnnounced.SetNull();
}

void UpdateBlockAvailability(NodeId nodeid, const uint256& hash)
{
    ProcessBlockAvailability(nodeid);
    CNodeState& state = RequireState(nodeid);
    const CBlockIndex* pindex = LookupWorkingBlock(hash);
    if (pindex != nullptr) {
        RaisePeerBest(state, pindex);
    } else {
        // Only the latest unknown announcement is kept.
        state.hashUnknownAnnounced = hash;
    }
}

bool PeerHasHeader(const CNodeState* state, const CBlockIndex* pindex)
{
    if (state->pindexPeerBest && pindex == state->pindexPeerBest->GetAncestor(pindex->nHeight)) return true;
    if (state->pindexLastHeaderSent && pindex == state->pindexLastHeaderSent->GetAncestor(pindex->nHeight)) return true;
    return false;
}

bool CanDirectFetch(const Consensus::Params& consensusParams)
{
    return chainActive.Tip()->GetBlockTime() > GetAdjustedTime() - consensusParams.nPowTargetSpacing * DIRECT_FETCH_INTERVALS;
}

uint32_t GetFetchFlags(const CNode* pfrom, const CBlockIndex* /*pprev*/, const Consensus::Params& /*chainparams*/)
{
    uint32_t nFetchFlags = 0;
    if ((pfrom->GetLocalServices() & NODE_WITNESS) && RequireState(pfrom->GetId()).fWitnessCapable) {
        nFetchFlags |= MSG_WITNESS_FLAG;
    }
    return nFetchFlags;
}

const CBlockIndex* LastSharedAncestor(const CBlockIndex* pa, const CBlockIndex* pb)
{
    if (pa->nHeight > pb->nHeight) {
        pa = pa->GetAncestor(pb->nHeight);
    } else if (pb->nHeight > pa->nHeight) {
        pb = pb->GetAncestor(pa->nHeight);
    }
    while (pa != pb && pa && pb) {
        pa = pa->pprev;
        pb = pb->pprev;
    }
    // Two entries of one tree always meet, at the genesis block at the latest.
    assert(pa == pb);
    return pa;
}

void ChooseBlocksToDownload(NodeId nodeid, unsigned int count, std::vector<const CBlockIndex*>& vBlocks,
                            NodeId& nodeStaller, const Consensus::Params& consensusParams)
{
    if (count == 0) return;
    vBlocks.reserve(vBlocks.size() + count);
    CNodeState& state = RequireState(nodeid);

    ProcessBlockAvailability(nodeid);

    if (state.pindexPeerBest == nullptr || state.pindexPeerBest->nChainWork < chainActive.Tip()->nChainWork) {
        // The peer has nothing we want.
        return;
    }

    if (state.pindexCommonAncestor == nullptr) {
        // A fast first guess; LastSharedAncestor below corrects a wrong one.
        state.pindexCommonAncestor = chainActive[std::min(state.pindexPeerBest->nHeight, chainActive.Height())];
    }

    state.pindexCommonAncestor = LastSharedAncestor(state.pindexCommonAncestor, state.pindexPeerBest);
    if (state.pindexCommonAncestor == state.pindexPeerBest) return;

    std::vector<const CBlockIndex*> vToFetch;
    const CBlockIndex* pindexWalk = state.pindexCommonAncestor;
    // One block beyond the window, so that a stall can be seen.
    const int nWindowEnd = state.pindexCommonAncestor->nHeight + DOWNLOAD_WINDOW_BLOCKS;
    const int nMaxHeight = std::min<int>(state.pindexPeerBest->nHeight, nWindowEnd + 1);
    NodeId waitingfor = -1;
    // Whether the witness rules apply to a candidate's block: the deployment
    // state changes only from one signalling window to the next, and the
    // candidates are one chain's in height order, so it is looked up once a
    // window (by the window of the candidate's height).
    const int nSignalWindow = std::max<int>(1, consensusParams.nMinerConfirmationWindow);
    int nWitnessLookedUp = -1;
    bool fWitnessRules = false;
    while (pindexWalk->nHeight < nMaxHeight) {
        // One ancestor lookup per batch, then parent links: a lookup costs
        // about as much as walking a hundred parents.
        const int nToFetch = std::min(nMaxHeight - pindexWalk->nHeight,
                                      std::max<int>(count - vBlocks.size(), FETCH_BATCH_MIN));
        vToFetch.resize(nToFetch);
        pindexWalk = state.pindexPeerBest->GetAncestor(pindexWalk->nHeight + nToFetch);
        vToFetch[nToFetch - 1] = pindexWalk;
        for (int i = nToFetch - 1; i > 0; i--) {
            vToFetch[i - 1] = vToFetch[i]->pprev;
        }

        for (const CBlockIndex* pindex : vToFetch) {
            if (!pindex->IsValid(BLOCK_VALID_TREE)) {
                // The peer's chain is invalid for us (IsValid is false for
                // any entry with a failure flag too).
                return;
            }
            if (!state.fWitnessCapable) {
                if (pindex->nHeight / nSignalWindow != nWitnessLookedUp) {
                    nWitnessLookedUp = pindex->nHeight / nSignalWindow;
                    fWitnessRules = IsWitnessEnabled(pindex->pprev, consensusParams);
                }
                // We would not take this block or its descendants from this peer.
                if (fWitnessRules) return;
            }
            if ((pindex->nStatus & BLOCK_HAVE_DATA) || chainActive.Contains(pindex)) {
                if (pindex->nChainTx) state.pindexCommonAncestor = pindex;
            } else if (mapBlocksInFlight.count(pindex->GetBlockHash()) == 0) {
                if (pindex->nHeight > nWindowEnd) {
                    // The window is full: whoever holds its start is the staller.
                    if (vBlocks.empty() && waitingfor != nodeid) nodeStaller = waitingfor;
                    return;
                }
                vBlocks.push_back(pindex);
                if (vBlocks.size() == count) return;
            } else if (waitingfor == -1) {
                waitingfor = mapBlocksInFlight[pindex->GetBlockHash()].first;
            }
        }
    }
}

bool CheckBlockDownloadTimeouts(CNode* pto, CNodeState& state, int64_t nNow, const Consensus::Params& consensusParams)
{
    if (state.nStallStartTime && state.nStallStartTime < nNow - BLOCK_STALL_TIMEOUT) {
        LogPrintf("Peer=%d is stalling block download, disconnecting\n", pto->GetId());
        pto->fDisconnect = true;
        return true;
    }
    if (!state.listBlocksInFlight.empty()) {
        const QueuedBlock& queuedBlock = state.listBlocksInFlight.front();
        const int nOtherPeersWithValidatedDownloads =
            nPeersWithValidatedDownloads - (state.nInFlightValidHeaders > 0);
        const int64_t nTimeout = consensusParams.nPowTargetSpacing *
                                 (DOWNLOAD_TIMEOUT_BASE + DOWNLOAD_TIMEOUT_PER_PEER * nOtherPeersWithValidatedDownloads);
        if (nNow > state.nDownloadStartTime + nTimeout) {
            LogPrintf("Timeout downloading block %s from peer=%d, disconnecting\n", queuedBlock.hashBlock.ToString(),
                      pto->GetId());
            pto->fDisconnect = true;
            return true;
        }
    }
    return false;
}

void RequestBlocksFromPeer(CNode* pto, CNodeState& state, bool fFetch, std::vector<CInv>& vGetData,
                           const Consensus::Params& consensusParams)
{
    if (pto->fClient || (!fFetch && IsInitialBlockDownload()) ||
        state.nInFlightCount >= MAX_BLOCKS_IN_FLIGHT_PER_PEER) {
        return;
    }
    std::vector<const CBlockIndex*> vToDownload;
    NodeId staller = -1;
    ChooseBlocksToDownload(pto->GetId(), MAX_BLOCKS_IN_FLIGHT_PER_PEER - state.nInFlightCount, vToDownload, staller,
                           consensusParams);
    for (const CBlockIndex* pindex : vToDownload) {
        const uint32_t nFetchFlags = GetFetchFlags(pto, pindex->pprev, consensusParams);
        vGetData.push_back(CInv(MSG_BLOCK | nFetchFlags, pindex->GetBlockHash()));
        MarkBlockAsInFlight(pto->GetId(), pindex->GetBlockHash(), consensusParams, pindex);
        LogPrint("net", "Requesting block %s (%d) peer=%d\n", pindex->GetBlockHash().ToString(), pindex->nHeight,
                 pto->GetId());
    }
    if (state.nInFlightCount == 0 && staller != -1) {
        CNodeState& stallerState = RequireState(staller);
        if (stallerState.nStallStartTime == 0) {
            stallerState.nStallStartTime = GetTimeMicros();
            LogPrint("net", "Stall started peer=%d\n", staller);
        }
    }
}
