// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block and transaction announcements of the send loop, and the relay map
// from which announced transactions are served. Message handler thread
// with cs_main held.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <net/netmessagemaker.h>
#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/logging.h>
#include <util/time.h>

#include <algorithm>
#include <cassert>

std::map<uint256, SharedTransaction> mapRelay;
std::deque<std::pair<int64_t, std::map<uint256, SharedTransaction>::iterator>> vRelayExpiration;

namespace {

// Heap order of the trickle: the top is the transaction the pool orders
// first (fewest unconfirmed ancestors), so parents go before children.
class CompareInvMempoolOrder
{
    CTxMemPool* mp;

public:
    explicit CompareInvMempoolOrder(CTxMemPool* _mempool) : mp(_mempool) {}

    bool operator()(std::set<uint256>::iterator a, std::set<uint256>::iterator b)
    {
        // A heap puts its greatest element on top: "a below b" when the
        // pool orders b first.
        return mp->CompareDepthAndScore(*b, *a);
    }
};

// Whether the peer's fee filter lets a transaction of this rate through.
bool PassesFeeFilter(CAmount filterrate, const CFeeRate& feeRate)
{
    return filterrate == 0 || feeRate.GetFee(1000) >= filterrate;
}

// Step A: the queued block hashes, as headers, one compact block or an
// inventory fallback (cs_inventory held by the caller).
void AnnounceBlocks(CNode* pto, CConnman& connman, CNodeState& state, const CNetMsgMaker& msgMaker)
{
    std::vector<CBlock> vHeaders;
    bool fRevertToInv = (!state.fWantsHeaderAnnounce &&
                         (!state.fWantsCompactAnnounce || pto->vBlockHashesToAnnounce.size() > 1)) ||
                        pto->vBlockHashesToAnnounce.size() > MAX_BLOCKS_TO_ANNOUNCE;
    const CBlockIndex* pBestIndex = nullptr;
    ProcessBlockAvailability(pto->GetId());

    if (!fRevertToInv) {
        bool fFoundStartingHeader = false;
        // Headers only when they connect to what the peer has; otherwise
        // an "inv" makes it ask for the headers it lacks.
        for (const uint256& hash : pto->vBlockHashesToAnnounce) {
            auto mi = mapBlockIndex.find(hash);
            assert(mi != mapBlockIndex.end());
            const CBlockIndex* pindex = mi->second;
            if (chainActive[pindex->nHeight] != pindex) {
                fRevertToInv = true; // reorganised away from it
                break;
            }
            if (pBestIndex != nullptr && pindex->pprev != pBestIndex) {
                fRevertToInv = true; // the queue is not one chain
                break;
            }
            pBestIndex = pindex;
            if (fFoundStartingHeader) {
                vHeaders.push_back(CBlock(pindex->GetBlockHeader()));
            } else if (PeerHasHeader(&state, pindex)) {
                continue;
            } else if (pindex->pprev == nullptr || PeerHasHeader(&state, pindex->pprev)) {
                fFoundStartingHeader = true;
                vHeaders.push_back(CBlock(pindex->GetBlockHeader()));
            } else {
                fRevertToInv = true;
                break;
            }
        }
    }

    if (!fRevertToInv && !vHeaders.empty()) {
        if (vHeaders.size() == 1 && state.fWantsCompactAnnounce) {
            // One new block for a high-bandwidth peer: the compact form,
            // from the most recent block cache when it holds this block.
            LogPrint("net", "%s sending header-and-ids %s to peer=%d\n", "SendMessages",
                     vHeaders.front().GetHash().ToString(), pto->GetId());
            const int nSendFlags = state.fWantsWitnessCompact ? 0 : SERFLAG_NO_WITNESS;
            bool fGotBlockFromCache = false;
            {
                LOCK(cs_most_recent_block);
                if (most_recent_block_hash == pBestIndex->GetBlockHash() && most_recent_block) {
                    if (state.fWantsWitnessCompact) {
                        connman.PushMessage(pto, msgMaker.Make(nSendFlags, NetMsgType::CMPCTBLOCK, *MostRecentCompactBlock()));
                    } else {
                        CBlockHeaderAndShortTxIDs cmpctblock(*most_recent_block, state.fWantsWitnessCompact);
                        connman.PushMessage(pto, msgMaker.Make(nSendFlags, NetMsgType::CMPCTBLOCK, cmpctblock));
                    }
                    fGotBlockFromCache = true;
                }
            }
            if (!fGotBlockFromCache) {
                CBlock block;
                ReadFailure failure = ReadFailure::NONE;
                if (ReadBlockFromDisk(block, pBestIndex, Params().GetConsensus(), &failure)) {
                    CBlockHeaderAndShortTxIDs cmpctblock(block, state.fWantsWitnessCompact);
                    connman.PushMessage(pto, msgMaker.Make(nSendFlags, NetMsgType::CMPCTBLOCK, cmpctblock));
                } else {
                    // Damaged storage is recorded for the next start; the
                    // block is not announced to this peer.
                    RecordUnreadableData("blk", pBestIndex->GetBlockPos(), pBestIndex->GetBlockHash(), failure);
                    pto->vBlockHashesToAnnounce.clear();
                    return;
                }
            }
            state.pindexLastHeaderSent = pBestIndex;
        } else if (state.fWantsHeaderAnnounce) {
            if (vHeaders.size() > 1) {
                LogPrint("net", "%s: %u headers, range (%s, %s), to peer=%d\n", "SendMessages", vHeaders.size(),
                         vHeaders.front().GetHash().ToString(), vHeaders.back().GetHash().ToString(), pto->GetId());
            } else {
                LogPrint("net", "%s: sending header %s to peer=%d\n", "SendMessages",
                         vHeaders.front().GetHash().ToString(), pto->GetId());
            }
            connman.PushMessage(pto, msgMaker.Make(NetMsgType::HEADERS, vHeaders));
            state.pindexLastHeaderSent = pBestIndex;
        } else {
            fRevertToInv = true;
        }
    }

    if (fRevertToInv && !pto->vBlockHashesToAnnounce.empty()) {
        // The newest queued hash was our tip at some time; the peer fetches
        // the rest through headers.
        const uint256& hashToAnnounce = pto->vBlockHashesToAnnounce.back();
        auto mi = mapBlockIndex.find(hashToAnnounce);
        assert(mi != mapBlockIndex.end());
        const CBlockIndex* pindex = mi->second;
        if (chainActive[pindex->nHeight] != pindex) {
            LogPrint("net", "Announcing block %s not on main chain (tip=%s)\n", hashToAnnounce.ToString(),
                     chainActive.Tip()->GetBlockHash().ToString());
        }
        if (!PeerHasHeader(&state, pindex)) {
            pto->vInventoryBlockToSend.push_back(hashToAnnounce);
            LogPrint("net", "%s: sending inv peer=%d hash=%s\n", "SendMessages", pto->GetId(), hashToAnnounce.ToString());
        }
    }
    pto->vBlockHashesToAnnounce.clear();
}

// Appends inv to vInv, sending a full message first.
void AppendInv(CNode* pto, CConnman& connman, const CNetMsgMaker& msgMaker, std::vector<CInv>& vInv, const CInv& inv)
{
    vInv.push_back(inv);
    if (vInv.size() == MAX_INV_SZ) {
        connman.PushMessage(pto, msgMaker.Make(NetMsgType::INV, vInv));
        vInv.clear();
    }
}

} // namespace

void SendAnnouncements(CNode* pto, CConnman& connman, CNodeState& state, const CNetMsgMaker& msgMaker, int64_t nNow)
{
    {
        LOCK(pto->cs_inventory);
        AnnounceBlocks(pto, connman, state, msgMaker);
    }

    std::vector<CInv> vInv;
    {
        LOCK(pto->cs_inventory);
        vInv.reserve(std::max<size_t>(pto->vInventoryBlockToSend.size(), INVENTORY_BROADCAST_MAX));

        // Blocks are never held back by the trickle timer.
        for (const uint256& hash : pto->vInventoryBlockToSend) {
            AppendInv(pto, connman, msgMaker, vInv, CInv(MSG_BLOCK, hash));
        }
        pto->vInventoryBlockToSend.clear();

        bool fSendTrickle = pto->fWhitelisted;
        if (pto->nNextInvSend < nNow) {
            fSendTrickle = true;
            // Outbound peers are chosen by us, so a shorter delay gives an
            // observer less to learn than it would from inbound ones.
            pto->nNextInvSend = PoissonNextSend(nNow, INVENTORY_BROADCAST_INTERVAL >> !pto->fInbound);
        }

        if (fSendTrickle) {
            {
                LOCK(pto->cs_filter);
                if (!pto->fRelayTxes) pto->setInventoryTxToSend.clear();
            }

            // The answer to "mempool": every pool transaction the peer's
            // filters let through.
            if (pto->fSendMempool) {
                std::vector<TxMempoolInfo> vtxinfo = mempool.infoAll();
                pto->fSendMempool = false;
                CAmount filterrate = 0;
                {
                    LOCK(pto->cs_feeFilter);
                    filterrate = pto->minFeeFilter;
                }
                LOCK(pto->cs_filter);
                for (const TxMempoolInfo& txinfo : vtxinfo) {
                    const uint256& hash = txinfo.txRef->GetHash();
                    pto->setInventoryTxToSend.erase(hash);
                    if (!PassesFeeFilter(filterrate, txinfo.feeRate)) continue;
                    if (pto->pfilter && !pto->pfilter->IsRelevantAndUpdate(*txinfo.txRef)) continue;
                    pto->filterInventoryKnown.insert(hash);
                    AppendInv(pto, connman, msgMaker, vInv, CInv(MSG_TX, hash));
                }
                pto->timeLastMempoolReq = GetTime();
            }

            // The trickle: at most INVENTORY_BROADCAST_MAX per interval,
            // parents first, taken from a heap instead of a full sort.
            std::vector<std::set<uint256>::iterator> vInvTx;
            vInvTx.reserve(pto->setInventoryTxToSend.size());
            for (auto it = pto->setInventoryTxToSend.begin(); it != pto->setInventoryTxToSend.end(); it++) {
                vInvTx.push_back(it);
            }
            CAmount filterrate = 0;
            {
                LOCK(pto->cs_feeFilter);
                filterrate = pto->minFeeFilter;
            }
            CompareInvMempoolOrder compareInvMempoolOrder(&mempool);
            std::make_heap(vInvTx.begin(), vInvTx.end(), compareInvMempoolOrder);
            unsigned int nRelayedTransactions = 0;
            LOCK(pto->cs_filter);
            while (!vInvTx.empty() && nRelayedTransactions < INVENTORY_BROADCAST_MAX) {
                std::pop_heap(vInvTx.begin(), vInvTx.end(), compareInvMempoolOrder);
                std::set<uint256>::iterator it = vInvTx.back();
                vInvTx.pop_back();
                const uint256 hash = *it;
                pto->setInventoryTxToSend.erase(it);
                if (pto->filterInventoryKnown.contains(hash)) continue;
                TxMempoolInfo txinfo = mempool.info(hash);
                if (!txinfo.txRef) continue; // gone from the pool
                if (!PassesFeeFilter(filterrate, txinfo.feeRate)) continue;
                if (pto->pfilter && !pto->pfilter->IsRelevantAndUpdate(*txinfo.txRef)) continue;

                AppendInv(pto, connman, msgMaker, vInv, CInv(MSG_TX, hash));
                nRelayedTransactions++;
                {
                    // Expired only when something is added, and only from
                    // the front: the queue is in expiry order.
                    while (!vRelayExpiration.empty() && vRelayExpiration.front().first < nNow) {
                        mapRelay.erase(vRelayExpiration.front().second);
                        vRelayExpiration.pop_front();
                    }
                    auto ret = mapRelay.insert(std::make_pair(hash, txinfo.txRef));
                    if (ret.second) vRelayExpiration.push_back(std::make_pair(nNow + RELAY_MAP_LIFETIME, ret.first));
                }
                pto->filterInventoryKnown.insert(hash);
            }
        }
    }
    if (!vInv.empty()) connman.PushMessage(pto, msgMaker.Make(NetMsgType::INV, vInv));
}

void RelayTransaction(const CTransaction& tx, CConnman& connman)
{
    const CInv inv(MSG_TX, tx.GetHash());
    connman.ForEachConnectedNode([&inv](CNode* pnode) { pnode->PushInventory(inv); });
}

void PeerLogicValidation::UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex* pindexFork,
                                          bool fInitialDownload)
{
    const int nNewHeight = pindexNew->nHeight;
    connman->SetBestHeight(nNewHeight);

    if (!fInitialDownload) {
        // The new blocks, newest first; a longer reorganisation is left to
        // the peers' own synchronisation.
        std::vector<uint256> vHashes;
        const CBlockIndex* pindexToAnnounce = pindexNew;
        while (pindexToAnnounce != pindexFork) {
            vHashes.push_back(pindexToAnnounce->GetBlockHash());
            pindexToAnnounce = pindexToAnnounce->pprev;
            if (vHashes.size() == MAX_BLOCKS_TO_ANNOUNCE) break;
        }
        connman->ForEachConnectedNode([nNewHeight, &vHashes](CNode* pnode) {
            // A peer far ahead of us learns nothing from our blocks.
            const int nSyncHeight = pnode->nStartingHeight != -1 ? pnode->nStartingHeight - ANNOUNCE_HEIGHT_SLACK : 0;
            if (nNewHeight > nSyncHeight) {
                LOCK(pnode->cs_inventory);
                for (auto it = vHashes.rbegin(); it != vHashes.rend(); ++it) pnode->vBlockHashesToAnnounce.push_back(*it);
            }
        });
        connman->WakeMessageHandler();
    }
    nTimeBestReceived = GetTime();
}

void PeerLogicValidation::SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int nPosInBlock)
{
    if (nPosInBlock == -1) return;
    LOCK(cs_main);
    std::vector<uint256> vOrphanErase;
    // Orphans spending what the block's transaction spends are in the block
    // too, or in conflict with it: neither can enter the pool any more.
    for (const CTxIn& txin : tx.vin) {
        auto itByPrev = mapOrphanTransactionsByPrev.find(txin.prevout);
        if (itByPrev == mapOrphanTransactionsByPrev.end()) continue;
        for (auto mi = itByPrev->second.begin(); mi != itByPrev->second.end(); ++mi) {
            vOrphanErase.push_back((*mi)->second.tx->GetHash());
        }
    }
    if (!vOrphanErase.empty()) {
        int nErased = 0;
        for (const uint256& orphanHash : vOrphanErase) nErased += EraseOrphanTx(orphanHash);
        LogPrint("mempool", "Erased %d orphan tx included or conflicted by block\n", nErased);
    }
}

void PeerLogicValidation::BlockChecked(const CBlock& block, const CValidationState& state)
{
    LOCK(cs_main);
    const uint256 hash = block.GetHash();
    auto it = mapBlockSource.find(hash);

    int nDoS = 0;
    if (state.IsInvalid(nDoS)) {
        if (it != mapBlockSource.end() && State(it->second.first)) {
            assert(state.GetRejectCode() < REJECT_INTERNAL);
            CQueuedBlockReject reject = {static_cast<unsigned char>(state.GetRejectCode()),
                                         state.GetRejectReason().substr(0, MAX_REJECT_MESSAGE_LENGTH), hash};
            State(it->second.first)->vPendingRejects.push_back(reject);
            if (nDoS > 0 && it->second.second) Misbehaving(it->second.first, nDoS);
        }
    }
    else if (state.IsValid() && !IsInitialBlockDownload() && mapBlocksInFlight.count(hash) == mapBlocksInFlight.size() &&
             it != mapBlockSource.end()) {
        // The sender of a good block that nothing else competed with is
        // fast enough to push new blocks to us.
        MaybeSetPeerAsAnnouncingHeaderAndIDs(it->second.first, *connman);
    }
    if (it != mapBlockSource.end()) mapBlockSource.erase(it);
}
