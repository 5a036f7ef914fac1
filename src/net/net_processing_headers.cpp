// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Header and block intake ("headers", "block") and the answer to
// "getheaders". Message handler thread only; cs_main is taken for the
// bookkeeping and released around validation, which takes it itself.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <net/netmessagemaker.h>
#include <node/chain.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <util/logging.h>
#include <util/time.h>

#include <cassert>

std::map<uint256, std::pair<NodeId, bool>> mapBlockSource;

namespace {

// The direct fetch of announced blocks toward pindexLast (cs_main held):
// the missing blocks between the active chain and pindexLast, earliest
// first, as long as the peer has free slots.
void DirectFetchTowards(CNode* pfrom, CNodeState& nodestate, const CBlockIndex* pindexLast,
                        const CChainParams& chainparams, const CNetMsgMaker& msgMaker, CConnman& connman)
{
    std::vector<const CBlockIndex*> vToFetch;
    const CBlockIndex* pindexWalk = pindexLast;
    // Walk back to the active chain, collecting blocks we lack.
    while (pindexWalk && !chainActive.Contains(pindexWalk) && vToFetch.size() <= size_t(MAX_BLOCKS_IN_FLIGHT_PER_PEER)) {
        if (!(pindexWalk->nStatus & BLOCK_HAVE_DATA) && !mapBlocksInFlight.count(pindexWalk->GetBlockHash()) &&
            (!IsWitnessEnabled(pindexWalk->pprev, chainparams.GetConsensus()) || nodestate.fWitnessCapable)) {
            vToFetch.push_back(pindexWalk);
        }
        pindexWalk = pindexWalk->pprev;
    }
    // Not on the active chain after all those steps: a reorganisation too
    // deep to fetch directly; the ordinary download takes it.
    if (!pindexWalk || !chainActive.Contains(pindexWalk)) {
        LogPrint("net", "Large reorg, won't direct fetch to %s (%d)\n", pindexLast->GetBlockHash().ToString(),
                 pindexLast->nHeight);
        return;
    }

    std::vector<CInv> vGetData;
    for (auto it = vToFetch.rbegin(); it != vToFetch.rend(); ++it) {
        const CBlockIndex* pindex = *it;
        if (nodestate.nInFlightCount >= MAX_BLOCKS_IN_FLIGHT_PER_PEER) break;
        const uint32_t nFetchFlags = GetFetchFlags(pfrom, pindex->pprev, chainparams.GetConsensus());
        vGetData.push_back(CInv(MSG_BLOCK | nFetchFlags, pindex->GetBlockHash()));
        MarkBlockAsInFlight(pfrom->GetId(), pindex->GetBlockHash(), chainparams.GetConsensus(), pindex);
        LogPrint("net", "Requesting block %s from  peer=%d\n", pindex->GetBlockHash().ToString(), pfrom->GetId());
    }
    if (vGetData.size() > 1) {
        LogPrint("net", "Downloading blocks toward %s (%d) via headers direct fetch\n",
                 pindexLast->GetBlockHash().ToString(), pindexLast->nHeight);
    }
    if (vGetData.empty()) return;
    // A lone block with nothing else downloading comes faster as a compact
    // block, when the peer speaks our version and the parent is connectable.
    if (nodestate.fCompactVersionAgreed && vGetData.size() == 1 && mapBlocksInFlight.size() == 1 &&
        pindexLast->pprev->IsValid(BLOCK_VALID_CHAIN)) {
        vGetData[0] = CInv(MSG_CMPCT_BLOCK, vGetData[0].hash);
    }
    connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::GETDATA, vGetData));
}

} // namespace

bool ProcessHeadersMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman)
{
    const CNetMsgMaker msgMaker(pfrom->GetSendVersion());
    std::vector<CBlockHeader> headers;

    // Bounded before anything is read or allocated.
    const unsigned int nCount = ReadCompactSize(vRecv);
    if (nCount > MAX_HEADERS_PER_MESSAGE) {
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 20);
        return error("headers message size = %u", nCount);
    }
    headers.resize(nCount);
    for (unsigned int n = 0; n < nCount; n++) {
        vRecv >> headers[n];
        ReadCompactSize(vRecv); // the transaction count, always 0
    }

    if (nCount == 0) return true;

    std::vector<uint256> hashes; // the headers' ids, in order
    {
        LOCK(cs_main);
        CNodeState* nodestate = State(pfrom->GetId());
        assert(nodestate != nullptr);

        // A short batch that does not connect is an announcement of a block
        // whose ancestors we lack: ask for the headers in between.
        if (mapBlockIndex.find(headers[0].hashPrevBlock) == mapBlockIndex.end() && nCount < MAX_ANNOUNCEMENT_HEADERS) {
            // The send loop sets the best header before any peer is
            // served; a record that is still empty stands for our tip.
            const CBlockIndex* pindexBest = pindexBestHeader ? pindexBestHeader : chainActive.Tip();
            nodestate->nUnconnectingHeaders++;
            connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::GETHEADERS, chainActive.GetLocator(pindexBest), uint256()));
            LogPrint("net",
                     "received header %s: missing prev block %s, sending getheaders (%d) to end (peer=%d, "
                     "nUnconnectingHeaders=%d)\n",
                     headers[0].GetHash().ToString(), headers[0].hashPrevBlock.ToString(), pindexBest->nHeight,
                     pfrom->GetId(), nodestate->nUnconnectingHeaders);
            // The peer can serve the last block once its headers arrive
            // from anyone.
            UpdateBlockAvailability(pfrom->GetId(), headers.back().GetHash());
            if (nodestate->nUnconnectingHeaders % UNCONNECTING_HEADERS_PERIOD == 0) {
                Misbehaving(pfrom->GetId(), 20);
            }
            return true;
        }

        hashes.reserve(headers.size());
        for (const CBlockHeader& header : headers) {
            if (!hashes.empty() && header.hashPrevBlock != hashes.back()) {
                Misbehaving(pfrom->GetId(), 20);
                return error("non-continuous headers sequence");
            }
            hashes.push_back(header.GetHash());
        }
    }

    CValidationState state;
    const CBlockIndex* pindexLast = nullptr;
    if (!ProcessNewBlockHeaders(headers, hashes, state, chainparams, &pindexLast)) {
        int nDoS = 0;
        if (state.IsInvalid(nDoS)) {
            if (nDoS > 0) {
                LOCK(cs_main);
                Misbehaving(pfrom->GetId(), nDoS);
            }
            return error("invalid header received");
        }
    }

    {
        LOCK(cs_main);
        CNodeState* nodestate = State(pfrom->GetId());
        assert(nodestate != nullptr);
        if (nodestate->nUnconnectingHeaders > 0) {
            LogPrint("net", "peer=%d: resetting nUnconnectingHeaders (%d -> 0)\n", pfrom->GetId(),
                     nodestate->nUnconnectingHeaders);
        }
        nodestate->nUnconnectingHeaders = 0;

        // Validation accepted the batch, so it names the last entry. A
        // failure that did not mark the state invalid may leave it unset:
        // then there is nothing more to learn from this batch.
        if (pindexLast == nullptr) return true;
        UpdateBlockAvailability(pfrom->GetId(), pindexLast->GetBlockHash());

        if (nCount == MAX_HEADERS_PER_MESSAGE) {
            // A full batch: the peer very likely has more.
            LogPrint("net", "more getheaders (%d) to end to peer=%d (startheight:%d)\n", pindexLast->nHeight,
                     pfrom->GetId(), pfrom->nStartingHeight.load());
            connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::GETHEADERS, chainActive.GetLocator(pindexLast), uint256()));
        }

        if (CanDirectFetch(chainparams.GetConsensus()) && pindexLast->IsValid(BLOCK_VALID_TREE) &&
            chainActive.Tip()->nChainWork <= pindexLast->nChainWork) {
            DirectFetchTowards(pfrom, *nodestate, pindexLast, chainparams, msgMaker, connman);
        }
    }
    return true;
}

bool ProcessBlockMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams)
{
    std::shared_ptr<CBlock> pblock = std::make_shared<CBlock>();
    vRecv >> *pblock;
    const uint256 hash = pblock->GetHash();

    LogPrint("net", "received block %s peer=%d\n", hash.ToString(), pfrom->GetId());

    // A whitelisted peer's unrequested blocks are taken outside initial
    // download; any block we asked anyone for is taken in any case.
    bool forceProcessing = pfrom->fWhitelisted && !IsInitialBlockDownload();
    {
        LOCK(cs_main);
        forceProcessing |= MarkBlockAsReceived(hash);
        // The first sender answers for the block's verdict.
        mapBlockSource.emplace(hash, std::make_pair(pfrom->GetId(), true));
    }
    bool fNewBlock = false;
    ProcessNewBlock(chainparams, pblock, hash, forceProcessing, &fNewBlock);
    if (fNewBlock) pfrom->nLastBlockTime = GetTime();
    return true;
}

bool ProcessGetHeadersMessage(CNode* pfrom, CDataStream& vRecv, CConnman& connman)
{
    CBlockLocator locator;
    uint256 hashStop;
    vRecv >> locator >> hashStop;

    LOCK(cs_main);
    if (IsInitialBlockDownload() && !pfrom->fWhitelisted) {
        LogPrint("net", "Ignoring getheaders from peer=%d because node is in initial block download\n", pfrom->GetId());
        return true;
    }

    CNodeState* nodestate = State(pfrom->GetId());
    assert(nodestate != nullptr);
    const CBlockIndex* pindex = nullptr;
    if (locator.IsNull()) {
        // Only the header with the stop hash, wherever it lies.
        auto mi = mapBlockIndex.find(hashStop);
        if (mi == mapBlockIndex.end()) return true;
        pindex = mi->second;
    } else {
        pindex = FindForkInGlobalIndex(chainActive, locator);
        if (pindex) pindex = chainActive.Next(pindex);
    }

    // Blocks with empty transaction lists: each header goes out followed by
    // a zero transaction count.
    std::vector<CBlock> vHeaders;
    int nLimit = MAX_HEADERS_PER_MESSAGE;
    LogPrint("net", "getheaders %d to %s from peer=%d\n", (pindex ? pindex->nHeight : -1),
             hashStop.IsNull() ? "end" : hashStop.ToString(), pfrom->GetId());
    for (; pindex; pindex = chainActive.Next(pindex)) {
        vHeaders.push_back(CBlock(pindex->GetBlockHeader()));
        if (--nLimit <= 0 || pindex->GetBlockHash() == hashStop) break;
    }
    // What the peer now knows of our chain, for header announcements; a walk
    // that ran off the chain's end leaves the peer at our tip.
    nodestate->pindexLastHeaderSent = pindex ? pindex : chainActive.Tip();
    connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()).Make(NetMsgType::HEADERS, vHeaders));
    return true;
}
