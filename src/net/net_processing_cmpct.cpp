// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Compact block relay: "sendcmpct" negotiation, our high-bandwidth sources,
// the early push of a new block to the peers that asked for it, and the
// handlers of "cmpctblock", "getblocktxn" and "blocktxn".

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <net/blockencodings.h>
#include <net/netmessagemaker.h>
#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/time.h>
#include <util/version.h>

#include <algorithm>
#include <cassert>

std::list<NodeId> lNodesAnnouncingHeaderAndIDs;

CCriticalSection cs_most_recent_block;
uint256 most_recent_block_hash;
std::shared_ptr<const CBlock> most_recent_block;
std::shared_ptr<const CBlockHeaderAndShortTxIDs> most_recent_compact_block;

std::shared_ptr<const CBlockHeaderAndShortTxIDs> MostRecentCompactBlock()
{
    if (!most_recent_compact_block && most_recent_block) {
        most_recent_compact_block = std::make_shared<const CBlockHeaderAndShortTxIDs>(*most_recent_block, true);
    }
    return most_recent_compact_block;
}

namespace {

bool WeOfferWitness(const CNode* pnode) { return (pnode->GetLocalServices() & NODE_WITNESS) != 0; }

// Asks the peer for the whole block (the fall-back of every doubtful case).
void RequestFullBlock(CNode* pfrom, const CBlockIndex* pindex, const CChainParams& chainparams, CConnman& connman)
{
    std::vector<CInv> vInv(1);
    vInv[0] = CInv(MSG_BLOCK | GetFetchFlags(pfrom, pindex->pprev, chainparams.GetConsensus()), pindex->GetBlockHash());
    connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()).Make(NetMsgType::GETDATA, vInv));
}

void SendBlockTransactions(const CBlock& block, const BlockTransactionsRequest& req, CNode* pfrom, CConnman& connman)
{
    BlockTransactions resp(req);
    for (size_t i = 0; i < req.indexes.size(); i++) {
        if (req.indexes[i] >= block.vtx.size()) {
            LOCK(cs_main);
            Misbehaving(pfrom->GetId(), 100);
            LogPrintf("Peer %d sent us a getblocktxn with out-of-bounds tx indices\n", pfrom->GetId());
            return;
        }
        resp.txs[i] = block.vtx[req.indexes[i]];
    }
    LOCK(cs_main);
    CNodeState* state = State(pfrom->GetId());
    const int nSendFlags = (state && state->fWantsWitnessCompact) ? 0 : SERFLAG_NO_WITNESS;
    connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()).Make(nSendFlags, NetMsgType::BLOCKTXN, resp));
}

// Finishes a compact block in flight from this peer with the transactions
// it supplied. Takes cs_main.
bool ProcessBlockTransactions(CNode* pfrom, const BlockTransactions& resp, const CChainParams& chainparams,
                              CConnman& connman)
{
    std::shared_ptr<CBlock> pblock = std::make_shared<CBlock>();
    bool fBlockRead = false;
    {
        LOCK(cs_main);
        auto it = mapBlocksInFlight.find(resp.blockHash);
        if (it == mapBlocksInFlight.end() || !it->second.second->pPartialBlock ||
            it->second.first != pfrom->GetId()) {
            LogPrint("net", "Peer %d sent us block transactions for block we weren't expecting\n", pfrom->GetId());
            return true;
        }
        PartiallyDownloadedBlock& partialBlock = *it->second.second->pPartialBlock;
        ReadStatus status = partialBlock.FillBlock(*pblock, resp.txs);
        if (status == READ_INVALID) {
            MarkBlockAsReceived(resp.blockHash); // resets the in-flight state
            Misbehaving(pfrom->GetId(), 100);
            LogPrintf("Peer %d sent us invalid compact block/non-matching block transactions\n", pfrom->GetId());
            return true;
        } else if (status == READ_COLLISION) {
            // The short ids misled us; the block stays in flight from this peer.
            const CBlockIndex* pindex = it->second.second->pindexBlock;
            std::vector<CInv> vInv(1);
            vInv[0] = CInv(MSG_BLOCK | GetFetchFlags(pfrom, pindex ? pindex->pprev : nullptr, chainparams.GetConsensus()),
                           resp.blockHash);
            connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()).Make(NetMsgType::GETDATA, vInv));
            return true;
        }
        // READ_OK or READ_CHECK_FAILED: validation gives the verdict. The
        // sender is not punished for it (the punish flag is false): a
        // mismatched transaction from our own pool could explain it.
        MarkBlockAsReceived(resp.blockHash);
        mapBlockSource.emplace(resp.blockHash, std::make_pair(pfrom->GetId(), false));
        fBlockRead = true;
    }
    if (fBlockRead) {
        bool fNewBlock = false;
        ProcessNewBlock(chainparams, pblock, /*fForceProcessing=*/true, &fNewBlock);
        if (fNewBlock) pfrom->nLastBlockTime = GetTime();
    }
    return true;
}

} // namespace

void ProcessSendCmpctMessage(CNode* pfrom, CDataStream& vRecv)
{
    bool fAnnounceUsingCMPCTBLOCK = false;
    uint64_t nCMPCTBLOCKVersion = 0;
    vRecv >> fAnnounceUsingCMPCTBLOCK >> nCMPCTBLOCKVersion;
    const bool fWitness = WeOfferWitness(pfrom);
    if (nCMPCTBLOCKVersion != 1 && !(nCMPCTBLOCKVersion == 2 && fWitness)) return;

    LOCK(cs_main);
    CNodeState* state = State(pfrom->GetId());
    if (state == nullptr) return;
    // The first accepted message fixes the version.
    if (!state->fOffersCompactBlocks) {
        state->fOffersCompactBlocks = true;
        state->fWantsWitnessCompact = nCMPCTBLOCKVersion == 2;
    }
    if (state->fWantsWitnessCompact == (nCMPCTBLOCKVersion == 2)) state->fWantsCompactAnnounce = fAnnounceUsingCMPCTBLOCK;
    if (!state->fCompactVersionAgreed) {
        state->fCompactVersionAgreed = fWitness ? nCMPCTBLOCKVersion == 2 : nCMPCTBLOCKVersion == 1;
    }
}

void MaybeSetPeerAsAnnouncingHeaderAndIDs(NodeId nodeid, CConnman& connman)
{
    CNodeState* nodestate = State(nodeid);
    if (!nodestate || !nodestate->fCompactVersionAgreed || !nodestate->fOffersCompactBlocks) return;

    for (auto it = lNodesAnnouncingHeaderAndIDs.begin(); it != lNodesAnnouncingHeaderAndIDs.end(); ++it) {
        if (*it == nodeid) {
            lNodesAnnouncingHeaderAndIDs.erase(it);
            lNodesAnnouncingHeaderAndIDs.push_back(nodeid);
            return;
        }
    }
    connman.ForNode(nodeid, [&connman](CNode* pfrom) {
        const uint64_t nCMPCTBLOCKVersion = WeOfferWitness(pfrom) ? 2 : 1;
        if (lNodesAnnouncingHeaderAndIDs.size() >= MAX_HIGH_BANDWIDTH_PEERS) {
            // The oldest source makes room, connected or not.
            connman.ForNode(lNodesAnnouncingHeaderAndIDs.front(), [&connman, nCMPCTBLOCKVersion](CNode* pnodeStop) {
                connman.PushMessage(pnodeStop, CNetMsgMaker(pnodeStop->GetSendVersion())
                                                   .Make(NetMsgType::SENDCMPCT, false, nCMPCTBLOCKVersion));
                return true;
            });
            lNodesAnnouncingHeaderAndIDs.pop_front();
        }
        connman.PushMessage(pfrom,
                            CNetMsgMaker(pfrom->GetSendVersion()).Make(NetMsgType::SENDCMPCT, true, nCMPCTBLOCKVersion));
        lNodesAnnouncingHeaderAndIDs.push_back(pfrom->GetId());
        return true;
    });
}

void PeerLogicValidation::NewPoWValidBlock(const CBlockIndex* pindex, const std::shared_ptr<const CBlock>& pblock)
{
    const CNetMsgMaker msgMaker(PROTOCOL_VERSION);

    LOCK(cs_main);
    static int nHighestFastAnnounce = 0;
    if (pindex->nHeight <= nHighestFastAnnounce) return;
    nHighestFastAnnounce = pindex->nHeight;

    const bool fWitnessEnabled = IsWitnessEnabled(pindex->pprev, Params().GetConsensus());
    // pindex is the block's own entry: its hash is the block's id.
    const uint256 hashBlock(pindex->GetBlockHash());
    {
        LOCK(cs_most_recent_block);
        most_recent_block_hash = hashBlock;
        most_recent_block = pblock;
        most_recent_compact_block.reset(); // made when first needed
    }

    // The compact form costs a hash of every transaction: it is made only
    // for a peer that takes it, once for all of them.
    std::shared_ptr<const CBlockHeaderAndShortTxIDs> pcmpctblock;
    connman->ForEachConnectedNode([this, &pcmpctblock, &pblock, pindex, &msgMaker, fWitnessEnabled, &hashBlock](CNode* pnode) {
        if (pnode->nVersion < CMPCT_EARLY_ANNOUNCE_VERSION || pnode->fDisconnect) return;
        ProcessBlockAvailability(pnode->GetId());
        CNodeState& state = *State(pnode->GetId());
        if (state.fWantsCompactAnnounce && (!fWitnessEnabled || state.fWantsWitnessCompact) &&
            !PeerHasHeader(&state, pindex) && PeerHasHeader(&state, pindex->pprev)) {
            LogPrint("net", "%s sending header-and-ids %s to peer=%d\n", "PeerLogicValidation::NewPoWValidBlock",
                     hashBlock.ToString(), pnode->GetId());
            if (!pcmpctblock) pcmpctblock = std::make_shared<const CBlockHeaderAndShortTxIDs>(*pblock, true);
            connman->PushMessage(pnode, msgMaker.Make(NetMsgType::CMPCTBLOCK, *pcmpctblock));
            state.pindexLastHeaderSent = pindex;
        }
    });
    // What was sent is what the cache answers with later.
    if (pcmpctblock) {
        LOCK(cs_most_recent_block);
        if (most_recent_block_hash == hashBlock && !most_recent_compact_block) most_recent_compact_block = pcmpctblock;
    }
}

bool ProcessCmpctBlockMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman,
                              const std::atomic<bool>& interruptMsgProc)
{
    CBlockHeaderAndShortTxIDs cmpctblock;
    vRecv >> cmpctblock; // derives the keys

    {
        LOCK(cs_main);
        if (mapBlockIndex.find(cmpctblock.header.hashPrevBlock) == mapBlockIndex.end()) {
            // We cannot place it yet: catch up with the peer's headers.
            if (!IsInitialBlockDownload()) {
                connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion())
                                               .Make(NetMsgType::GETHEADERS, chainActive.GetLocator(pindexBestHeader),
                                                     uint256()));
            }
            return true;
        }
    }

    const CBlockIndex* pindex = nullptr;
    CValidationState state;
    if (!ProcessNewBlockHeaders({cmpctblock.header}, state, chainparams, &pindex)) {
        int nDoS = 0;
        if (state.IsInvalid(nDoS)) {
            if (nDoS > 0) {
                LOCK(cs_main);
                Misbehaving(pfrom->GetId(), nDoS);
            }
            LogPrintf("Peer %d sent us invalid header via cmpctblock\n", pfrom->GetId());
            return true;
        }
    }

    // Filled when the block can be finished without a request; the
    // recursive handlers are entered after cs_main is released.
    bool fProcessBLOCKTXN = false;
    BlockTransactions blockTxnMsg;
    bool fRevertToHeaderProcessing = false;
    CDataStream vHeadersMsg(SERTYPE_NETWORK, PROTOCOL_VERSION);
    bool fBlockReconstructed = false;
    std::shared_ptr<CBlock> pblock = std::make_shared<CBlock>();

    {
        LOCK(cs_main);
        if (pindex == nullptr) {
            auto mi = mapBlockIndex.find(cmpctblock.header.GetHash());
            assert(mi != mapBlockIndex.end());
            pindex = mi->second;
        }
        UpdateBlockAvailability(pfrom->GetId(), pindex->GetBlockHash());
        CNodeState* nodestate = State(pfrom->GetId());
        assert(nodestate != nullptr);

        auto blockInFlightIt = mapBlocksInFlight.find(pindex->GetBlockHash());
        const bool fAlreadyInFlight = blockInFlightIt != mapBlocksInFlight.end();

        if (pindex->nStatus & BLOCK_HAVE_DATA) return true;

        if (pindex->nChainWork <= chainActive.Tip()->nChainWork || pindex->nTx != 0) {
            // Not better than our tip, or once held and pruned.
            if (fAlreadyInFlight) RequestFullBlock(pfrom, pindex, chainparams, connman);
            return true;
        }

        // Far from the tip, parallel download fetches it.
        if (!fAlreadyInFlight && !CanDirectFetch(chainparams.GetConsensus())) return true;

        if (IsWitnessEnabled(pindex->pprev, chainparams.GetConsensus()) && !nodestate->fCompactVersionAgreed) {
            return true;
        }

        if (pindex->nHeight <= chainActive.Height() + 2) {
            if ((!fAlreadyInFlight && nodestate->nInFlightCount < MAX_BLOCKS_IN_FLIGHT_PER_PEER) ||
                (fAlreadyInFlight && blockInFlightIt->second.first == pfrom->GetId())) {
                std::list<QueuedBlock>::iterator* queuedBlockIt = nullptr;
                if (!MarkBlockAsInFlight(pfrom->GetId(), pindex->GetBlockHash(), chainparams.GetConsensus(), pindex,
                                         &queuedBlockIt, /*fPartialBlock=*/true)) {
                    if (!(*queuedBlockIt)->pPartialBlock) {
                        (*queuedBlockIt)->pPartialBlock.reset(new PartiallyDownloadedBlock(&mempool));
                    } else {
                        LogPrint("net", "Peer sent us compact block we were already syncing!\n");
                        return true;
                    }
                }
                PartiallyDownloadedBlock& partialBlock = *(*queuedBlockIt)->pPartialBlock;
                ReadStatus status = partialBlock.InitData(cmpctblock, vExtraTxnForCompact);
                if (status == READ_INVALID) {
                    MarkBlockAsReceived(pindex->GetBlockHash()); // resets the in-flight state
                    Misbehaving(pfrom->GetId(), 100);
                    LogPrintf("Peer %d sent us invalid compact block\n", pfrom->GetId());
                    return true;
                } else if (status == READ_COLLISION) {
                    RequestFullBlock(pfrom, pindex, chainparams, connman);
                    return true;
                }

                BlockTransactionsRequest req;
                bool fBeyondRequest = false;
                for (size_t i = 0; i < cmpctblock.BlockTxCount(); i++) {
                    if (partialBlock.IsTxAvailable(i)) continue;
                    if (i > 0xffff) {
                        fBeyondRequest = true; // "getblocktxn" positions are 16-bit
                        break;
                    }
                    req.indexes.push_back(uint16_t(i));
                }
                if (fBeyondRequest) {
                    RequestFullBlock(pfrom, pindex, chainparams, connman);
                    return true;
                }
                if (req.indexes.empty()) {
                    // Everything is at hand: finish it like an empty "blocktxn".
                    blockTxnMsg.blockHash = pindex->GetBlockHash();
                    fProcessBLOCKTXN = true;
                } else {
                    req.blockHash = pindex->GetBlockHash();
                    connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()).Make(NetMsgType::GETBLOCKTXN, req));
                }
            } else {
                // Someone else is fetching it, or this peer is busy: try to
                // rebuild it from what we hold, asking nobody for anything.
                PartiallyDownloadedBlock tempBlock(&mempool);
                ReadStatus status = tempBlock.InitData(cmpctblock, vExtraTxnForCompact);
                if (status != READ_OK) return true;
                std::vector<SharedTransaction> dummy;
                status = tempBlock.FillBlock(*pblock, dummy);
                if (status == READ_OK) fBlockReconstructed = true;
            }
        } else {
            if (fAlreadyInFlight) {
                RequestFullBlock(pfrom, pindex, chainparams, connman);
                return true;
            }
            // More than two blocks ahead: treat it as a header announcement.
            std::vector<CBlock> headers(1, CBlock(cmpctblock.header));
            vHeadersMsg << headers;
            fRevertToHeaderProcessing = true;
        }
    }

    if (fProcessBLOCKTXN) return ProcessBlockTransactions(pfrom, blockTxnMsg, chainparams, connman);

    if (fRevertToHeaderProcessing) return ProcessHeadersMessage(pfrom, vHeadersMsg, chainparams, connman);

    if (fBlockReconstructed) {
        const uint256 hash = pblock->GetHash();
        {
            LOCK(cs_main);
            mapBlockSource.emplace(hash, std::make_pair(pfrom->GetId(), false));
        }
        bool fNewBlock = false;
        ProcessNewBlock(chainparams, pblock, /*fForceProcessing=*/true, &fNewBlock);
        if (fNewBlock) pfrom->nLastBlockTime = GetTime();

        // Only now, so that a compact block announcing a malformed block
        // cannot cancel the real download from the other peer.
        LOCK(cs_main);
        if (pindex->IsValid(BLOCK_VALID_TRANSACTIONS)) MarkBlockAsReceived(hash);
    }
    (void)interruptMsgProc;
    return true;
}

bool ProcessGetBlockTxnMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman,
                               const std::atomic<bool>& interruptMsgProc)
{
    BlockTransactionsRequest req;
    vRecv >> req;

    std::shared_ptr<const CBlock> recent_block;
    {
        LOCK(cs_most_recent_block);
        if (most_recent_block_hash == req.blockHash) recent_block = most_recent_block;
    }
    if (recent_block) {
        SendBlockTransactions(*recent_block, req, pfrom, connman);
        return true;
    }

    CBlock block;
    bool fDeep = false;
    {
        LOCK(cs_main);
        auto it = mapBlockIndex.find(req.blockHash);
        if (it == mapBlockIndex.end() || !(it->second->nStatus & BLOCK_HAVE_DATA)) {
            LogPrintf("Peer %d sent us a getblocktxn for a block we don't have\n", pfrom->GetId());
            return true;
        }
        if (it->second->nHeight < chainActive.Height() - MAX_BLOCKTXN_DEPTH) {
            // Deep requests get the whole block, so that cheap requests
            // cannot make us read many old blocks from disk.
            LogPrint("net", "Peer %d sent us a getblocktxn for a block > %i deep\n", pfrom->GetId(), MAX_BLOCKTXN_DEPTH);
            CNodeState* state = State(pfrom->GetId());
            CInv inv(state && state->fWantsWitnessCompact ? MSG_WITNESS_BLOCK : MSG_BLOCK, req.blockHash);
            pfrom->vRecvGetData.push_back(inv);
            fDeep = true;
        } else if (ReadFailure failure = ReadFailure::NONE;
                   !ReadBlockFromDisk(block, it->second, chainparams.GetConsensus(), &failure)) {
            // The index says the data is there: damaged storage is recorded
            // for the next start. The peer is told we do not have it.
            RecordUnreadableData("blk", it->second->GetBlockPos(), req.blockHash, failure);
            const std::vector<CInv> vNotFound(1, CInv(MSG_BLOCK, req.blockHash));
            connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()).Make(NetMsgType::NOTFOUND, vNotFound));
            return true;
        }
    }
    if (fDeep) {
        // Outside cs_main: serving a block may activate the chain first.
        ProcessGetData(pfrom, chainparams.GetConsensus(), connman, interruptMsgProc);
        return true;
    }
    SendBlockTransactions(block, req, pfrom, connman);
    return true;
}

bool ProcessBlockTxnMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman)
{
    BlockTransactions resp;
    vRecv >> resp;
    return ProcessBlockTransactions(pfrom, resp, chainparams, connman);
}
