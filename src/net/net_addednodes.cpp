// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The added-node list and the "addcon" thread that keeps its peers
// connected: the peers an operator names with -addnode or the addnode
// command. The list lives in memory only; the entries are the operator's
// texts, compared byte for byte.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <util/args.h>

#include <chrono>
#include <map>
#include <utility>

bool CConnman::AddNode(const std::string& strNode)
{
    LOCK(cs_vAddedNodes);
    for (const std::string& it : vAddedNodes) {
        if (strNode == it) return false;
    }
    vAddedNodes.push_back(strNode);
    return true;
}

bool CConnman::RemoveAddedNode(const std::string& strNode)
{
    LOCK(cs_vAddedNodes);
    for (std::vector<std::string>::iterator it = vAddedNodes.begin(); it != vAddedNodes.end(); ++it) {
        if (strNode == *it) {
            vAddedNodes.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<AddedNodeInfo> CConnman::GetAddedNodeInfo()
{
    std::vector<std::string> lAddresses;
    {
        LOCK(cs_vAddedNodes);
        lAddresses = vAddedNodes;
    }

    // The connected peers by endpoint and by the name they were opened
    // with; a later peer overrides an earlier one of the same key.
    std::map<CService, bool> mapConnected;
    std::map<std::string, std::pair<bool, CService>> mapConnectedByName;
    {
        LOCK(cs_vNodes);
        for (const CNode* pnode : vNodes) {
            if (pnode->addr.IsValid()) mapConnected[pnode->addr] = pnode->fInbound;
            const std::string addrName = pnode->GetAddrName();
            if (!addrName.empty()) {
                mapConnectedByName[addrName] = std::make_pair(pnode->fInbound, static_cast<const CService&>(pnode->addr));
            }
        }
    }

    std::vector<AddedNodeInfo> ret;
    ret.reserve(lAddresses.size());
    for (const std::string& strAddNode : lAddresses) {
        // A numeric entry, never resolved here: name lookups happen only when
        // connecting.
        const CService service(LookupNumeric(strAddNode.c_str(), Params().GetDefaultPort()));
        AddedNodeInfo info = {strAddNode, CService(), false, false};
        if (service.IsValid()) {
            auto it = mapConnected.find(service);
            if (it != mapConnected.end()) {
                info.resolvedAddress = service;
                info.fConnected = true;
                info.fInbound = it->second;
            }
        } else {
            auto it = mapConnectedByName.find(strAddNode);
            if (it != mapConnectedByName.end()) {
                info.resolvedAddress = it->second.second;
                info.fConnected = true;
                info.fInbound = it->second.first;
            }
        }
        ret.push_back(info);
    }
    return ret;
}

void CConnman::ThreadOpenAddedConnections()
{
    {
        LOCK(cs_vAddedNodes);
        const auto it = mapMultiArgs.find("-addnode");
        if (it != mapMultiArgs.end()) vAddedNodes = it->second;
    }

    while (true) {
        CSemaphoreGrant grant(*semAddnode);
        const std::vector<AddedNodeInfo> vInfo = GetAddedNodeInfo();
        bool tried = false;
        for (const AddedNodeInfo& info : vInfo) {
            if (info.fConnected) continue;
            // Never wait for a slot here: the list may change meanwhile.
            if (!grant.TryAcquire()) break;
            tried = true;
            // Numeric entries keep their address; names are resolved by
            // the connection itself.
            const CService service(LookupNumeric(info.strAddedNode.c_str(), Params().GetDefaultPort()));
            OpenNetworkConnection(CAddress(service, NODE_NONE), false, &grant, info.strAddedNode.c_str(), false, false,
                                  true);
            if (!SleepNet(std::chrono::milliseconds(500))) return;
        }
        if (!SleepNet(std::chrono::seconds(tried ? 60 : 2))) return;
    }
}
