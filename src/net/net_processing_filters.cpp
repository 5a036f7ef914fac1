// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The small per-peer settings: "sendheaders", the bloom filter messages of
// light clients and "feefilter"; and the fee filter we send. Message
// handler thread only.

#include <net/net_processing.h>

#include <common/bloom.h>
#include <net/netmessagemaker.h>
#include <node/policy/fees.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/script.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/time.h>

#include <memory>

void ProcessSendHeadersMessage(CNode* pfrom)
{
    LOCK(cs_main);
    State(pfrom->GetId())->fWantsHeaderAnnounce = true;
}

void ProcessFilterLoadMessage(CNode* pfrom, CDataStream& vRecv)
{
    CBloomFilter filter;
    vRecv >> filter;
    if (!filter.IsWithinSizeConstraints()) {
        // An oversized filter would cost us memory and matching time.
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 100);
        return;
    }
    LOCK(pfrom->cs_filter);
    delete pfrom->pfilter;
    pfrom->pfilter = new CBloomFilter(filter);
    pfrom->pfilter->UpdateEmptyFull();
    pfrom->fRelayTxes = true;
}

void ProcessFilterAddMessage(CNode* pfrom, CDataStream& vRecv)
{
    std::vector<unsigned char> vData;
    vRecv >> vData;
    // No script push is larger, so a larger element can only be abuse.
    if (vData.size() > MAX_SCRIPT_ELEMENT_SIZE) {
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 100);
        return;
    }
    LOCK(pfrom->cs_filter);
    pfrom->pfilter->insert(vData);
}

void ProcessFilterClearMessage(CNode* pfrom)
{
    LOCK(pfrom->cs_filter);
    if (pfrom->GetLocalServices() & NODE_BLOOM) {
        delete pfrom->pfilter;
        pfrom->pfilter = new CBloomFilter();
    }
    pfrom->fRelayTxes = true;
}

void ProcessFeeFilterMessage(CNode* pfrom, CDataStream& vRecv)
{
    CAmount newFeeFilter = 0;
    vRecv >> newFeeFilter;
    if (!AmountInRange(newFeeFilter)) return;
    {
        LOCK(pfrom->cs_feeFilter);
        pfrom->minFeeFilter = newFeeFilter;
    }
    LogPrint("net", "received: feefilter of %s from peer=%d\n", CFeeRate(newFeeFilter).ToString(), pfrom->GetId());
}

void SendFeeFilter(CNode* pto, CConnman& connman, const CNetMsgMaker& msgMaker)
{
    if (pto->nVersion <= FEEFILTER_VERSION || !GetBoolArg("-feefilter", DEFAULT_FEEFILTER) ||
        (pto->fWhitelisted && GetBoolArg("-whitelistforcerelay", DEFAULT_WHITELISTFORCERELAY))) {
        return;
    }
    const CAmount currentFilter =
        mempool.GetMinFee(GetArg("-maxmempool", int64_t(DEFAULT_MAX_MEMPOOL_SIZE)) * 1000000).GetFee(1000);
    const int64_t timeNow = GetTimeMicros();
    if (timeNow > pto->nextSendTimeFeeFilter) {
        // The rounding hides our exact pool minimum from the peer.
        static CFeeRate default_feerate(DEFAULT_FEEFILTER_ROUNDING_RATE);
        static FeeFilterRounder filterRounder(default_feerate);
        CAmount filterToSend = filterRounder.round(currentFilter);
        // Without free relay, nothing below the relay fee gets in anyway.
        if (GetArg("-limitfreerelay", int64_t(DEFAULT_LIMITFREERELAY)) <= 0) {
            filterToSend = std::max(filterToSend, ::minRelayTxFee.GetFee(1000));
        }
        if (filterToSend != pto->lastSentFeeFilter) {
            connman.PushMessage(pto, msgMaker.Make(NetMsgType::FEEFILTER, filterToSend));
            pto->lastSentFeeFilter = filterToSend;
        }
        pto->nextSendTimeFeeFilter = PoissonNextSend(timeNow, AVG_FEEFILTER_BROADCAST_INTERVAL);
    } else if (timeNow + MAX_FEEFILTER_CHANGE_DELAY * 1000000 < pto->nextSendTimeFeeFilter &&
               (currentFilter < 3 * pto->lastSentFeeFilter / 4 || currentFilter > 4 * pto->lastSentFeeFilter / 3)) {
        // A large change in our pool's minimum goes out soon, at a random
        // moment, not at the next regular time.
        pto->nextSendTimeFeeFilter = timeNow + GetRandInt(MAX_FEEFILTER_CHANGE_DELAY) * 1000000;
    }
}
