// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Outbound connections: the "opencon" thread (one-shots, regular and feeler
// connections chosen from the address manager, the fixed-seed fallback, or
// only the -connect peers), the one gate every attempt passes, and the
// connection manager's thin operations on the peer list and the address
// manager. No lock is held while a socket connects.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/time.h>
#include <util/timedata.h>

#include <cmath>

// The fixed seeds are added at most once per process.
static bool g_fixed_seeds_added = false;

int64_t PoissonNextSend(int64_t nNow, int average_interval_seconds)
{
    return nNow + (int64_t)(log1p(GetRand(1ULL << 48) * -0.0000000000000035527136788 /* -1/2^48 */) *
                                average_interval_seconds * -1000000.0 +
                            0.5);
}

// The fixed seeds as addresses aged 7 to 14 days.
static std::vector<CAddress> ConvertSeed6(const std::vector<SeedSpec6>& vSeedsIn)
{
    const int64_t nOneWeek = 7 * 24 * 60 * 60;
    std::vector<CAddress> vSeedsOut;
    vSeedsOut.reserve(vSeedsIn.size());
    for (const SeedSpec6& seed : vSeedsIn) {
        struct in6_addr ip;
        memcpy(&ip, seed.addr, sizeof(ip));
        CAddress addr(CService(ip, seed.port), NODE_NETWORK);
        addr.nTime = GetTime() - GetRand(nOneWeek) - nOneWeek;
        vSeedsOut.push_back(addr);
    }
    return vSeedsOut;
}

//
// Thin operations
//

CNode* CConnman::FindNode(const CNetAddr& ip)
{
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (static_cast<CNetAddr>(pnode->addr) == ip) return pnode;
    }
    return nullptr;
}

CNode* CConnman::FindNode(const CSubNet& subNet)
{
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (subNet.Match(static_cast<CNetAddr>(pnode->addr))) return pnode;
    }
    return nullptr;
}

CNode* CConnman::FindNode(const std::string& addrName)
{
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (pnode->GetAddrName() == addrName) return pnode;
    }
    return nullptr;
}

CNode* CConnman::FindNode(const CService& addr)
{
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (static_cast<CService>(pnode->addr) == addr) return pnode;
    }
    return nullptr;
}

bool CConnman::DisconnectNode(const std::string& strNode)
{
    LOCK(cs_vNodes);
    if (CNode* pnode = FindNode(strNode)) {
        pnode->fDisconnect = true;
        return true;
    }
    return false;
}

bool CConnman::DisconnectNode(NodeId id)
{
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (id == pnode->GetId()) {
            pnode->fDisconnect = true;
            return true;
        }
    }
    return false;
}

bool CConnman::ForNode(NodeId id, std::function<bool(CNode* pnode)> func)
{
    CNode* found = nullptr;
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (pnode->GetId() == id) {
            found = pnode;
            break;
        }
    }
    return found != nullptr && NodeFullyConnected(found) && func(found);
}

size_t CConnman::GetNodeCount(NumConnections flags)
{
    LOCK(cs_vNodes);
    if (flags == CConnman::CONNECTIONS_ALL) return vNodes.size();

    size_t nNum = 0;
    for (const CNode* pnode : vNodes) {
        if (flags & (pnode->fInbound ? CONNECTIONS_IN : CONNECTIONS_OUT)) nNum++;
    }
    return nNum;
}

void CConnman::MarkAddressGood(const CAddress& addr)
{
    addrman.Good(addr, GetAdjustedTime());
}

void CConnman::SetServices(const CService& addr, ServiceFlags nServices)
{
    addrman.SetServices(addr, nServices);
}

std::vector<CAddress> CConnman::GetAddresses()
{
    return addrman.GetAddr();
}

size_t CConnman::GetAddressCount() const
{
    return addrman.size();
}

void CConnman::AddNewAddresses(const std::vector<CAddress>& vAddr, const CAddress& addrFrom, int64_t nTimePenalty)
{
    // The manager logs the "Added ..." line itself, in category "addrman".
    addrman.Add(vAddr, addrFrom, nTimePenalty);
}

void CConnman::AddNewAddress(const CAddress& addr, const CAddress& addrFrom, int64_t nTimePenalty)
{
    addrman.Add(addr, addrFrom, nTimePenalty);
}

void CConnman::AddOneShot(const std::string& strDest)
{
    LOCK(cs_vOneShots);
    vOneShots.push_back(strDest);
}

//
// Connecting
//

CNode* CConnman::ConnectNode(CAddress addrConnect, const char* pszDest, bool fCountFailure)
{
    if (pszDest == nullptr) {
        if (IsLocal(addrConnect)) return nullptr;

        // Look for an existing connection.
        if (FindNode(static_cast<CService>(addrConnect))) {
            LogPrintf("Failed to open new connection, already connected\n");
            return nullptr;
        }
    }

    LogPrint("net", "trying connection %s lastseen=%.1fhrs\n", pszDest ? pszDest : addrConnect.ToString(),
             pszDest ? 0.0 : (double)(GetAdjustedTime() - addrConnect.nTime) / 3600.0);

    SOCKET hSocket;
    bool proxyConnectionFailed = false;
    const bool connected = pszDest ? ConnectSocketByName(addrConnect, hSocket, pszDest, Params().GetDefaultPort(),
                                                         nConnectTimeout, &proxyConnectionFailed)
                                   : ConnectSocket(addrConnect, hSocket, nConnectTimeout, &proxyConnectionFailed);
    if (!connected) {
        // A proxy we could not reach says nothing about the address.
        if (!proxyConnectionFailed) addrman.Attempt(addrConnect, fCountFailure, GetAdjustedTime());
        return nullptr;
    }

    if (pszDest && addrConnect.IsValid()) {
        // The name resolved to an endpoint we already have.
        LOCK(cs_vNodes);
        CNode* pnode = FindNode(static_cast<CService>(addrConnect));
        if (pnode) {
            pnode->MaybeSetAddrName(std::string(pszDest));
            CloseSocket(hSocket);
            LogPrintf("Failed to open new connection, already connected\n");
            return nullptr;
        }
    }

    addrman.Attempt(addrConnect, fCountFailure, GetAdjustedTime());

    const NodeId id = GetNewNodeId();
    const uint64_t nonce = GetDeterministicRandomizer(RANDOMIZER_ID_LOCALHOSTNONCE).Write(id).Finalize();
    CNode* pnode = new CNode(id, nLocalServices, GetBestHeight(), hSocket, addrConnect,
                             CalculateKeyedNetGroup(addrConnect), nonce, pszDest ? pszDest : "", false);
    pnode->nServicesExpected = ServiceFlags(addrConnect.nServices & nRelevantServices);
    pnode->AddRef();
    return pnode;
}

bool CConnman::OpenNetworkConnection(const CAddress& addrConnect, bool fCountFailure, CSemaphoreGrant* grantOutbound,
                                     const char* pszDest, bool fOneShot, bool fFeeler, bool fAddnode)
{
    if (interruptNet) return false;
    if (!fNetworkActive) return false;
    if (!pszDest) {
        if (IsLocal(addrConnect) || FindNode(static_cast<CNetAddr>(addrConnect)) || IsBanned(addrConnect) ||
            FindNode(addrConnect.ToStringIPPort())) {
            return false;
        }
    } else if (FindNode(std::string(pszDest))) {
        return false;
    }

    if (dialObserver && !dialObserver(addrConnect, pszDest ? pszDest : "", fFeeler, fOneShot)) return false;

    CNode* pnode = ConnectNode(addrConnect, pszDest, fCountFailure);
    if (!pnode) return false;

    if (grantOutbound) grantOutbound->MoveTo(pnode->grantOutbound);
    if (fOneShot) pnode->fOneShot = true;
    if (fFeeler) pnode->fFeeler = true;
    if (fAddnode) pnode->fAddnode = true;

    {
        LOCK(cs_vNodes);
        setConnectingNonces.insert(pnode->GetLocalNonce());
    }
    GetNodeSignals().InitializeNode(pnode, *this);
    {
        LOCK(cs_vNodes);
        setConnectingNonces.erase(setConnectingNonces.find(pnode->GetLocalNonce()));
        vNodes.push_back(pnode);
    }
    wakeSocketHandler.Signal();
    return true;
}

void CConnman::ProcessOneShot()
{
    std::string strDest;
    {
        LOCK(cs_vOneShots);
        if (vOneShots.empty()) return;
        strDest = vOneShots.front();
        vOneShots.pop_front();
    }
    CAddress addr;
    CSemaphoreGrant grant(*semOutbound, true);
    if (grant) {
        if (!OpenNetworkConnection(addr, false, &grant, strDest.c_str(), true)) AddOneShot(strDest);
    }
}

//
// The "opencon" thread
//

CAddress CConnman::SelectAddressToConnect(bool fFeeler, const std::set<std::vector<unsigned char>>& setConnected,
                                          int nOutbound, int nOutboundRelevant, int* nTriesOut)
{
    const int64_t nANow = GetAdjustedTime();
    int nTries = 0;
    CAddress addrConnect;
    while (!interruptNet) {
        CAddrInfo addr = addrman.Select(fFeeler);

        // Only one connection per net group, and never to ourselves.
        if (!addr.IsValid() || setConnected.count(addr.GetGroup()) || IsLocal(addr)) break;

        // With only poor addresses left the loop would spin: give up after
        // 100 tries and ask again on the next pass.
        nTries++;
        if (nTries > 100) break;

        if (IsLimited(addr)) continue;

        // Only addresses that announce full nodes.
        if (!(addr.nServices & NODE_NETWORK)) continue;

        // Not recently tried, unless there is nothing else.
        if (nANow - addr.nLastTryTime < 600 && nTries < 30) continue;

        // Once few outbound peers are left, any full node will do.
        ServiceFlags nRequiredServices = nRelevantServices;
        if (nTries >= 40 && nOutbound < (nMaxOutbound >> 1)) nRequiredServices = NODE_NETWORK;
        if ((addr.nServices & nRequiredServices) != nRequiredServices) continue;

        // The default port first.
        if (addr.GetPort() != Params().GetDefaultPort() && nTries < 50) continue;

        addrConnect = addr;
        // Half of the outbound slots hold peers with every relevant service
        // already: the rest need only be full nodes.
        addrConnect.nServices = (nOutboundRelevant >= (nMaxOutbound >> 1)) ? NODE_NETWORK : nRequiredServices;
        break;
    }
    if (nTriesOut) *nTriesOut = nTries;
    return addrConnect;
}

void CConnman::OpenConnectionsPass(int64_t nStart, int64_t& nNextFeeler)
{
    CSemaphoreGrant grant(*semOutbound);
    if (interruptNet) return;

    // Without addresses from DNS, fall back to the fixed seeds after a
    // minute, once per process.
    if (addrman.size() == 0 && (GetTime() - nStart > 60) && !g_fixed_seeds_added) {
        LogPrintf("Adding fixed seed nodes as DNS doesn't seem to be available.\n");
        const CNetAddr local = LookupNumeric("127.0.0.1");
        addrman.Add(ConvertSeed6(Params().FixedSeeds()), local);
        g_fixed_seeds_added = true;
    }

    // One outbound peer per net group; inbound and added peers block none.
    int nOutbound = 0;
    int nOutboundRelevant = 0;
    std::set<std::vector<unsigned char>> setConnected;
    {
        LOCK(cs_vNodes);
        for (const CNode* pnode : vNodes) {
            if (pnode->fInbound || pnode->fAddnode) continue;
            if (pnode->fSuccessfullyConnected && !pnode->fFeeler &&
                ((pnode->nServices & nRelevantServices) == nRelevantServices)) {
                nOutboundRelevant++;
            }
            setConnected.insert(pnode->addr.GetGroup());
            nOutbound++;
        }
    }

    // With every regular slot in use, make a feeler connection now and then
    // to test a new-table address.
    bool fFeeler = false;
    if (nOutbound >= nMaxOutbound) {
        const int64_t nTime = GetTimeMicros();
        if (nTime > nNextFeeler) {
            nNextFeeler = PoissonNextSend(nTime, FEELER_INTERVAL);
            fFeeler = true;
        } else {
            return;
        }
    }

    const CAddress addrConnect = SelectAddressToConnect(fFeeler, setConnected, nOutbound, nOutboundRelevant);
    if (!addrConnect.IsValid()) return;

    if (fFeeler) {
        // Spread feelers so that a burst of them cannot be timed.
        if (!interruptNet.sleep_for(std::chrono::milliseconds(GetRandInt(1000)))) return;
        LogPrint("net", "Making feeler connection to %s\n", addrConnect.ToString());
    }
    OpenNetworkConnection(addrConnect, (int)setConnected.size() >= std::min(nMaxConnections - 1, 2), &grant, nullptr,
                          false, fFeeler);
}

void CConnman::ThreadOpenConnections()
{
    // Only the -connect peers, when any are given.
    const auto it = mapMultiArgs.find("-connect");
    if (it != mapMultiArgs.end() && !it->second.empty()) {
        const std::vector<std::string> vConnect = it->second;
        for (int64_t nLoop = 0;; nLoop++) {
            ProcessOneShot();
            for (const std::string& strAddr : vConnect) {
                CAddress addr(CService(), NODE_NONE);
                OpenNetworkConnection(addr, false, nullptr, strAddr.c_str());
                for (int i = 0; i < 10 && i < nLoop; i++) {
                    if (!interruptNet.sleep_for(std::chrono::milliseconds(500))) return;
                }
            }
            if (!interruptNet.sleep_for(std::chrono::milliseconds(500))) return;
        }
    }

    const int64_t nStart = GetTime();
    int64_t nNextFeeler = PoissonNextSend(nStart * 1000 * 1000, FEELER_INTERVAL);
    while (!interruptNet) {
        ProcessOneShot();
        if (!interruptNet.sleep_for(std::chrono::milliseconds(500))) return;
        OpenConnectionsPass(nStart, nNextFeeler);
    }
}
