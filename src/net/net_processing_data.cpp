// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Inventory and data requests: "inv", "getdata" and the serving of its
// queue, "getblocks" and "mempool". Message handler thread only.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <common/merkleblock.h>
#include <net/netmessagemaker.h>
#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/powrecord.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <primitives/block.h>
#include <util/args.h>
#include <util/logging.h>

#include <algorithm>
#include <cassert>

namespace {

// Whether a block type item may be served (cs_main held): active-chain
// blocks always; a side-chain block only when fully validated and less than
// OLD_BLOCK_LIMIT behind the best header, in time and in work, so that
// peers cannot map our old forks.
bool MayServeBlock(const CBlockIndex* pindex, const Consensus::Params& consensusParams)
{
    if (chainActive.Contains(pindex)) return true;
    return pindex->IsValid(BLOCK_VALID_SCRIPTS) && pindexBestHeader != nullptr &&
           pindexBestHeader->GetBlockTime() - pindex->GetBlockTime() < OLD_BLOCK_LIMIT &&
           GetBlockProofEquivalentTime(*pindexBestHeader, *pindex, *pindexBestHeader, consensusParams) <
               OLD_BLOCK_LIMIT;
}

// A block accepted a moment ago may still wait for its connection: the
// first block this call will serve is connected first, so that ServeBlock's
// checks see the chain it makes. Chain activation cannot run under cs_main
// (its own lock comes first), so this runs before ProcessGetData takes it.
void ConnectBlockToServe(const CNode* pfrom)
{
    const auto it = std::find_if(pfrom->vRecvGetData.begin(), pfrom->vRecvGetData.end(), [](const CInv& inv) {
        return inv.type == MSG_BLOCK || inv.type == MSG_FILTERED_BLOCK || inv.type == MSG_CMPCT_BLOCK ||
               inv.type == MSG_WITNESS_BLOCK;
    });
    if (it == pfrom->vRecvGetData.end()) return;
    {
        LOCK(cs_main);
        const BlockMap::iterator mi = mapBlockIndex.find(it->hash);
        if (mi == mapBlockIndex.end()) return;
        const CBlockIndex* pindex = mi->second;
        if (!(pindex->nChainTx && !pindex->IsValid(BLOCK_VALID_SCRIPTS) && pindex->IsValid(BLOCK_VALID_TREE))) return;
    }
    std::shared_ptr<const CBlock> a_recent_block;
    {
        LOCK(cs_most_recent_block);
        a_recent_block = most_recent_block;
    }
    CValidationState dummy;
    ActivateBestChain(dummy, Params(), a_recent_block);
}

// A peer that walks up the active chain block by block (a node syncing from
// us) asks next for the blocks right after this one: their headers go to
// the warmer, MAX_BLOCKS_IN_FLIGHT_PER_PEER ahead, each once. A request
// outside that window only moves the window there, so a peer asking here
// and there costs no checks beyond its own blocks (cs_main held).
void WarmFollowingBlocks(CNode* pfrom, const CBlockIndex* pindex, const Consensus::Params& consensusParams)
{
    if (!powWarmer.Running() || !chainActive.Contains(pindex)) return;
    CNodeState* state = State(pfrom->GetId());
    const int nHeight = pindex->nHeight;
    if (state->nServeWarmedHeight == 0 || nHeight > state->nServeWarmedHeight + 1 ||
        nHeight <= state->nServeWarmedHeight - MAX_BLOCKS_IN_FLIGHT_PER_PEER) {
        // A new run: from the next request on, if it follows this one.
        state->nServeWarmedHeight = nHeight;
        return;
    }
    const int nEnd = std::min(nHeight + MAX_BLOCKS_IN_FLIGHT_PER_PEER, chainActive.Height());
    std::vector<CBlockHeader> headers;
    // This thread reads the block asked for itself right after.
    for (int h = std::max(state->nServeWarmedHeight, nHeight) + 1; h <= nEnd; h++) {
        const CBlockIndex* pnext = chainActive[h];
        // A header checked before (mined or received here) costs its later
        // check nothing: only the others are worth a helper's time.
        if ((pnext->nStatus & BLOCK_HAVE_DATA) && !ProofOfWorkRecordHas(pnext->GetBlockHash(), consensusParams)) {
            headers.push_back(pnext->GetBlockHeader());
        }
    }
    if (nEnd > state->nServeWarmedHeight) state->nServeWarmedHeight = nEnd;
    if (!headers.empty()) powWarmer.Add(std::move(headers), consensusParams);
}

// Serves one block type item (cs_main held). False when the index holds
// the block's data but it cannot be read: the caller refuses the item.
bool ServeBlock(CNode* pfrom, const CInv& inv, const Consensus::Params& consensusParams, CConnman& connman,
                const CNetMsgMaker& msgMaker)
{
    auto mi = mapBlockIndex.find(inv.hash);
    if (mi == mapBlockIndex.end()) return true; // unknown blocks get no answer
    CBlockIndex* pindex = mi->second;

    if (!MayServeBlock(pindex, consensusParams)) {
        LogPrintf("%s: ignoring request from peer=%i for old block that isn't in the main chain\n",
                  "ProcessGetData", pfrom->GetId());
        return true;
    }

    // Past the upload target, historical blocks (and every filtered block)
    // cost a peer its connection, not us our bandwidth.
    if (connman.OutboundTargetReached(true) &&
        ((pindexBestHeader != nullptr &&
          pindexBestHeader->GetBlockTime() - pindex->GetBlockTime() > HISTORICAL_BLOCK_AGE) ||
         inv.type == MSG_FILTERED_BLOCK) &&
        !pfrom->fWhitelisted) {
        LogPrint("net", "historical block serving limit reached, disconnect peer=%d\n", pfrom->GetId());
        pfrom->fDisconnect = true;
        return true;
    }

    if (!(pindex->nStatus & BLOCK_HAVE_DATA)) return true; // pruned: no answer

    WarmFollowingBlocks(pfrom, pindex, consensusParams);

    CBlock block;
    ReadFailure failure = ReadFailure::NONE;
    if (!ReadBlockFromDisk(block, pindex, consensusParams, &failure)) {
        // The index says we hold the data, so this is damaged storage (or a
        // passing failure of the system), not the peer's fault. Stopping
        // here would let any peer stop the node by asking for the block:
        // damage is recorded for the next start, and this peer is told we
        // do not have it.
        LogPrint("net", "%s: cannot load block %s from disk for peer=%d\n", "ProcessGetData", inv.hash.ToString(),
                 pfrom->GetId());
        RecordUnreadableData("blk", pindex->GetBlockPos(), inv.hash, failure);
        return false;
    }

    if (inv.type == MSG_BLOCK) {
        connman.PushMessage(pfrom, msgMaker.Make(SERFLAG_NO_WITNESS, NetMsgType::BLOCK, block));
    } else if (inv.type == MSG_WITNESS_BLOCK) {
        connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::BLOCK, block));
    } else if (inv.type == MSG_FILTERED_BLOCK) {
        bool fSendMerkleBlock = false;
        CMerkleBlock merkleBlock;
        {
            LOCK(pfrom->cs_filter);
            if (pfrom->pfilter) {
                fSendMerkleBlock = true;
                merkleBlock = CMerkleBlock(block, *pfrom->pfilter);
            }
        }
        if (fSendMerkleBlock) {
            connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::MERKLEBLOCK, merkleBlock));
            // The matched transactions follow, so that the client has them
            // without asking (it would not know they exist otherwise).
            for (const auto& pair : merkleBlock.vMatchedTxn) {
                connman.PushMessage(pfrom, msgMaker.Make(SERFLAG_NO_WITNESS, NetMsgType::TX, *block.vtx[pair.first]));
            }
        }
    } else if (inv.type == MSG_CMPCT_BLOCK) {
        // Near the tip the compact form (the peer probably holds most of the
        // transactions); deeper, the full block, in the form the peer's
        // compact-block version asks for.
        const bool fWitness = State(pfrom->GetId())->fWantsWitnessCompact;
        const int nSendFlags = fWitness ? 0 : SERFLAG_NO_WITNESS;
        if (CanDirectFetch(consensusParams) && pindex->nHeight >= chainActive.Height() - COMPACT_SERVE_DEPTH) {
            CBlockHeaderAndShortTxIDs cmpctblock(block, fWitness);
            connman.PushMessage(pfrom, msgMaker.Make(nSendFlags, NetMsgType::CMPCTBLOCK, cmpctblock));
        } else {
            connman.PushMessage(pfrom, msgMaker.Make(nSendFlags, NetMsgType::BLOCK, block));
        }
    }

    if (inv.hash == pfrom->hashContinue) {
        // The peer reached the end of a "getblocks" batch: our tip, right
        // behind the block, makes it ask for the next batch.
        std::vector<CInv> vInv(1, CInv(MSG_BLOCK, chainActive.Tip()->GetBlockHash()));
        connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::INV, vInv));
        pfrom->hashContinue.SetNull();
    }
    return true;
}

// The transaction of a transaction type item, or null (cs_main held).
SharedTransaction FindTransactionToServe(CNode* pfrom, const uint256& hash)
{
    auto mi = mapRelay.find(hash);
    if (mi != mapRelay.end()) return mi->second;
    const int64_t nMempoolReq = pfrom->timeLastMempoolReq;
    if (nMempoolReq != 0) {
        // Only what our "mempool" answer could have shown the peer.
        TxMempoolInfo info = mempool.info(hash);
        if (info.txRef && info.nEntryTime <= nMempoolReq) return info.txRef;
    }
    return SharedTransaction();
}

// Reads a vector of inventory, scoring an oversized one. False (after the
// score and the error line) when it holds more than MAX_INV_SZ entries.
bool ReadInventory(CNode* pfrom, CDataStream& vRecv, const char* pszCommand, std::vector<CInv>& vInv)
{
    vRecv >> vInv;
    if (vInv.size() > MAX_INV_SZ) {
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 20);
        return error("message %s size() = %u", pszCommand, vInv.size());
    }
    return true;
}

} // namespace

// The blocks of a "getdata" are served one per call, each read back from
// disk with its header's proof of work checked again: the warmer checks the
// headers of those after the first ahead, from their index entries, while
// this thread serves the ones before. fFirstNow: the first item is served
// right away (nothing queued before it), so that one is left to this
// thread.
void WarmRequestedBlocks(const std::vector<CInv>& vInv, bool fFirstNow, const Consensus::Params& consensusParams)
{
    std::vector<CBlockHeader> headers;
    {
        LOCK(cs_main);
        for (size_t i = fFirstNow ? 1 : 0; i < vInv.size() && headers.size() < MAX_GETDATA_WARM; i++) {
            const CInv& inv = vInv[i];
            if (inv.type != MSG_BLOCK && inv.type != MSG_WITNESS_BLOCK && inv.type != MSG_FILTERED_BLOCK &&
                inv.type != MSG_CMPCT_BLOCK) {
                continue;
            }
            auto mi = mapBlockIndex.find(inv.hash);
            if (mi != mapBlockIndex.end() && (mi->second->nStatus & BLOCK_HAVE_DATA) &&
                !ProofOfWorkRecordHas(inv.hash, consensusParams)) {
                headers.push_back(mi->second->GetBlockHeader());
            }
        }
    }
    if (!headers.empty()) powWarmer.Add(std::move(headers), consensusParams);
}

void ProcessGetData(CNode* pfrom, const Consensus::Params& consensusParams, CConnman& connman,
                    const std::atomic<bool>& interruptMsgProc)
{
    ConnectBlockToServe(pfrom);

    const CNetMsgMaker msgMaker(pfrom->GetSendVersion());
    std::vector<CInv> vNotFound;
    LOCK(cs_main);

    auto it = pfrom->vRecvGetData.begin();
    while (it != pfrom->vRecvGetData.end()) {
        // A full send queue leaves the rest for a later call.
        if (pfrom->fPauseSend) break;
        if (interruptMsgProc) return;
        const CInv inv = *it;
        ++it;

        const bool fBlockType = inv.type == MSG_BLOCK || inv.type == MSG_FILTERED_BLOCK ||
                                inv.type == MSG_CMPCT_BLOCK || inv.type == MSG_WITNESS_BLOCK;
        if (fBlockType) {
            if (!ServeBlock(pfrom, inv, consensusParams, connman, msgMaker)) vNotFound.push_back(inv);
        } else if (inv.type == MSG_TX || inv.type == MSG_WITNESS_TX) {
            SharedTransaction tx = FindTransactionToServe(pfrom, inv.hash);
            if (tx) {
                const int nSendFlags = inv.type == MSG_TX ? SERFLAG_NO_WITNESS : 0;
                connman.PushMessage(pfrom, msgMaker.Make(nSendFlags, NetMsgType::TX, *tx));
            } else {
                vNotFound.push_back(inv);
            }
        }

        // The wallet counts requests for its own transactions and blocks,
        // served or not.
        GetMainSignals().Inventory(inv.hash);

        // One block per call keeps other peers and messages moving.
        if (fBlockType) break;
    }

    pfrom->vRecvGetData.erase(pfrom->vRecvGetData.begin(), it);

    if (!vNotFound.empty()) {
        // Lets a light client stop waiting for a transaction we do not have
        // (or no longer show), and a peer for a block we cannot read.
        connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::NOTFOUND, vNotFound));
    }
}

bool ProcessGetDataMessage(CNode* pfrom, CDataStream& vRecv, const Consensus::Params& consensusParams,
                           CConnman& connman, const std::atomic<bool>& interruptMsgProc)
{
    std::vector<CInv> vInv;
    if (!ReadInventory(pfrom, vRecv, "getdata", vInv)) return false;

    if (fDebug || vInv.size() != 1) {
        LogPrint("net", "received getdata (%u invsz) peer=%d\n", vInv.size(), pfrom->GetId());
    }
    if ((fDebug && !vInv.empty()) || vInv.size() == 1) {
        LogPrint("net", "received getdata for: %s peer=%d\n", vInv[0].ToString(), pfrom->GetId());
    }

    WarmRequestedBlocks(vInv, pfrom->vRecvGetData.empty(), consensusParams);
    pfrom->vRecvGetData.insert(pfrom->vRecvGetData.end(), vInv.begin(), vInv.end());
    ProcessGetData(pfrom, consensusParams, connman, interruptMsgProc);
    return true;
}

bool ProcessInvMessage(CNode* pfrom, CDataStream& vRecv, const Consensus::Params& consensusParams, CConnman& connman,
                       const std::atomic<bool>& interruptMsgProc)
{
    std::vector<CInv> vInv;
    if (!ReadInventory(pfrom, vRecv, "inv", vInv)) return false;

    // Blocks-only mode: transaction announcements break the peer's promise,
    // except for a whitelisted peer that may relay to us.
    bool fBlocksOnly = !fRelayTxes;
    if (pfrom->fWhitelisted && GetBoolArg("-whitelistrelay", DEFAULT_WHITELISTRELAY)) fBlocksOnly = false;

    const CNetMsgMaker msgMaker(pfrom->GetSendVersion());
    LOCK(cs_main);
    uint32_t nFetchFlags = 0;
    if (pfrom->GetLocalServices() & NODE_WITNESS) nFetchFlags = GetFetchFlags(pfrom, chainActive.Tip(), consensusParams);

    for (CInv& inv : vInv) {
        if (interruptMsgProc) return true;

        const bool fAlreadyHave = AlreadyHave(inv);
        LogPrint("net", "got inv: %s  %s peer=%d\n", inv.ToString(), fAlreadyHave ? "have" : "new", pfrom->GetId());

        if (inv.type == MSG_TX) inv.type |= nFetchFlags;

        if (inv.type == MSG_BLOCK) {
            UpdateBlockAvailability(pfrom->GetId(), inv.hash);
            if (!fAlreadyHave && !fImporting && !fReindex && !mapBlocksInFlight.count(inv.hash)) {
                // Headers first: the block is fetched once its header
                // connects, never straight from an announcement.
                connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::GETHEADERS, chainActive.GetLocator(pindexBestHeader),
                                                         inv.hash));
                LogPrint("net", "getheaders (%d) %s to peer=%d\n", pindexBestHeader->nHeight, inv.hash.ToString(),
                         pfrom->GetId());
            }
        } else {
            pfrom->AddInventoryKnown(inv);
            if (fBlocksOnly) {
                LogPrint("net", "transaction (%s) inv sent in violation of protocol peer=%d\n", inv.hash.ToString(),
                         pfrom->GetId());
            } else if (!fAlreadyHave && !fImporting && !fReindex && !IsInitialBlockDownload()) {
                pfrom->AskFor(inv);
            }
        }

        GetMainSignals().Inventory(inv.hash);
    }
    return true;
}

bool ProcessGetBlocksMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams)
{
    CBlockLocator locator;
    uint256 hashStop;
    vRecv >> locator >> hashStop;

    // A block announced a moment ago should be in the answer: connect it
    // first (without cs_main, which chain activation takes itself).
    {
        CValidationState dummy;
        ActivateBestChain(dummy, chainparams);
    }

    LOCK(cs_main);
    const CBlockIndex* pindex = FindForkInGlobalIndex(chainActive, locator);
    if (pindex) pindex = chainActive.Next(pindex);

    int nLimit = MAX_GETBLOCKS_RESULTS;
    LogPrint("net", "getblocks %d to %s limit %d from peer=%d\n", (pindex ? pindex->nHeight : -1),
             hashStop.IsNull() ? "end" : hashStop.ToString(), nLimit, pfrom->GetId());
    for (; pindex; pindex = chainActive.Next(pindex)) {
        if (pindex->GetBlockHash() == hashStop) {
            LogPrint("net", "  getblocks stopping at %d %s\n", pindex->nHeight, pindex->GetBlockHash().ToString());
            break;
        }
        // A pruning node announces only what it can serve for a while yet:
        // blocks an hour short of the pruning depth.
        const int nPrunedBlocksLikelyToHave =
            MIN_BLOCKS_TO_KEEP - 3600 / chainparams.GetConsensus().nPowTargetSpacing;
        if (fPruneMode &&
            (!(pindex->nStatus & BLOCK_HAVE_DATA) || pindex->nHeight <= chainActive.Tip()->nHeight - nPrunedBlocksLikelyToHave)) {
            LogPrint("net", " getblocks stopping, pruned or too old block at %d %s\n", pindex->nHeight,
                     pindex->GetBlockHash().ToString());
            break;
        }
        pfrom->PushInventory(CInv(MSG_BLOCK, pindex->GetBlockHash()));
        if (--nLimit <= 0) {
            // When the peer asks for this block, it gets our tip announced
            // behind it, which brings its next "getblocks".
            LogPrint("net", "  getblocks stopping at limit %d %s\n", pindex->nHeight, pindex->GetBlockHash().ToString());
            pfrom->hashContinue = pindex->GetBlockHash();
            break;
        }
    }
    return true;
}

bool ProcessMempoolMessage(CNode* pfrom, CConnman& connman)
{
    if (!(pfrom->GetLocalServices() & NODE_BLOOM) && !pfrom->fWhitelisted) {
        LogPrint("net", "mempool request with bloom filters disabled, disconnect peer=%d\n", pfrom->GetId());
        pfrom->fDisconnect = true;
        return true;
    }
    if (connman.OutboundTargetReached(false) && !pfrom->fWhitelisted) {
        LogPrint("net", "mempool request with bandwidth limit reached, disconnect peer=%d\n", pfrom->GetId());
        pfrom->fDisconnect = true;
        return true;
    }
    LOCK(pfrom->cs_inventory);
    pfrom->fSendMempool = true;
    return true;
}
