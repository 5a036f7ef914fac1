// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Address exchange: "addr" with the relay of fresh addresses, "getaddr",
// and the address steps of the send loop. Message handler thread only.

#include <net/net_processing.h>

#include <net/netmessagemaker.h>
#include <node/validation.h>
#include <util/logging.h>
#include <util/time.h>
#include <util/timedata.h>

#include <algorithm>

void RelayAddress(const CAddress& addr, bool fReachable, CConnman& connman)
{
    const unsigned int nRelayNodes = fReachable ? 2 : 1;

    // The same address goes to the same peers for a day: repeating it does
    // not spread it further, and its targets are not predictable from
    // outside (the hasher is keyed with the manager's secrets).
    const uint64_t hashAddr = addr.GetHash();
    const CSipHasher hasher = connman.GetDeterministicRandomizer(RANDOMIZER_ID_ADDRESS_RELAY)
                                  .Write(hashAddr << 32)
                                  .Write((GetTime() + hashAddr) / (24 * 60 * 60));
    FastRandomContext insecure_rand;

    std::pair<uint64_t, CNode*> best[2] = {{0, nullptr}, {0, nullptr}};
    auto sortfunc = [&best, &hasher, nRelayNodes](CNode* pnode) {
        if (pnode->nVersion < CADDR_TIME_VERSION) return;
        const uint64_t hashKey = CSipHasher(hasher).Write(pnode->GetId()).Finalize();
        for (unsigned int i = 0; i < nRelayNodes; i++) {
            if (hashKey > best[i].first) {
                std::copy(best + i, best + nRelayNodes - 1, best + i + 1);
                best[i] = std::make_pair(hashKey, pnode);
                break;
            }
        }
    };
    auto pushfunc = [&addr, &best, nRelayNodes, &insecure_rand] {
        for (unsigned int i = 0; i < nRelayNodes && best[i].first != 0; i++) {
            best[i].second->PushAddress(addr, insecure_rand);
        }
    };
    connman.ForEachConnectedNodeThen(std::move(sortfunc), std::move(pushfunc));
}

bool ProcessAddrMessage(CNode* pfrom, CDataStream& vRecv, CConnman& connman, const std::atomic<bool>& interruptMsgProc)
{
    std::vector<CAddress> vAddr;
    vRecv >> vAddr;

    // Old peers' addresses carry no time; we have enough without them.
    if (pfrom->nVersion < CADDR_TIME_VERSION && connman.GetAddressCount() > 1000) return true;
    if (vAddr.size() > MAX_ADDR_TO_SEND) {
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 20);
        return error("message addr size() = %u", vAddr.size());
    }

    std::vector<CAddress> vAddrOk;
    const int64_t nNow = GetAdjustedTime();
    const int64_t nSince = nNow - ADDR_RELAY_FRESHNESS;
    for (CAddress& addr : vAddr) {
        if (interruptMsgProc) return true;
        if (!(addr.nServices & NODE_NETWORK)) continue;

        // Implausible times would make an address look fresh for ever or
        // never; they get a neutral age instead.
        if (addr.nTime <= 100000000 || addr.nTime > nNow + 10 * 60) addr.nTime = nNow - 5 * 24 * 60 * 60;
        pfrom->addrKnown.insert(addr.GetKey());
        const bool fReachable = IsReachable(addr);
        if (addr.nTime > nSince && !pfrom->fGetAddr && vAddr.size() <= ADDR_RELAY_MAX_BATCH && addr.IsRoutable()) {
            // A fresh address announced on its own, not our getaddr's answer.
            RelayAddress(addr, fReachable, connman);
        }
        if (fReachable) vAddrOk.push_back(addr);
    }
    connman.AddNewAddresses(vAddrOk, pfrom->addr, 2 * 60 * 60);
    // A short batch is the whole answer to our "getaddr".
    if (vAddr.size() < MAX_ADDR_TO_SEND) pfrom->fGetAddr = false;
    // A seed connection has done its work once it answered.
    if (pfrom->fOneShot) pfrom->fDisconnect = true;
    return true;
}

void ProcessGetAddrMessage(CNode* pfrom, CConnman& connman)
{
    // Answering outbound peers would let a peer we connect to learn which
    // addresses we would give: enough to tell our connections apart.
    if (!pfrom->fInbound) {
        LogPrint("net", "Ignoring \"getaddr\" from outbound connection. peer=%d\n", pfrom->GetId());
        return;
    }
    // Once per connection, so that the whole table cannot be read out.
    if (pfrom->fSentAddr) {
        LogPrint("net", "Ignoring repeated \"getaddr\". peer=%d\n", pfrom->GetId());
        return;
    }
    pfrom->fSentAddr = true;
    pfrom->vAddrToSend.clear();
    FastRandomContext insecure_rand;
    for (const CAddress& addr : connman.GetAddresses()) pfrom->PushAddress(addr, insecure_rand);
}

void SendAddresses(CNode* pto, CConnman& connman, const CNetMsgMaker& msgMaker, int64_t nNow)
{
    if (!IsInitialBlockDownload() && pto->nNextLocalAddrSend < nNow) {
        AdvertiseLocal(pto);
        pto->nNextLocalAddrSend = PoissonNextSend(nNow, AVG_LOCAL_ADDRESS_BROADCAST_INTERVAL);
    }

    if (pto->nNextAddrSend < nNow) {
        pto->nNextAddrSend = PoissonNextSend(nNow, AVG_ADDRESS_BROADCAST_INTERVAL);
        std::vector<CAddress> vAddr;
        vAddr.reserve(pto->vAddrToSend.size());
        for (const CAddress& addr : pto->vAddrToSend) {
            if (pto->addrKnown.contains(addr.GetKey())) continue;
            pto->addrKnown.insert(addr.GetKey());
            vAddr.push_back(addr);
            if (vAddr.size() >= MAX_ADDR_TO_SEND) {
                connman.PushMessage(pto, msgMaker.Make(NetMsgType::ADDR, vAddr));
                vAddr.clear();
            }
        }
        pto->vAddrToSend.clear();
        if (!vAddr.empty()) connman.PushMessage(pto, msgMaker.Make(NetMsgType::ADDR, vAddr));
        // A burst of addresses should not keep its memory for ever.
        if (pto->vAddrToSend.capacity() > 40) pto->vAddrToSend.shrink_to_fit();
    }
}
