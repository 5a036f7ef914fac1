// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Our own addresses and their scores, the limited networks, the listening
// sockets, and the per-peer name and local-address setters.

#include <net/net.h>

#include <common/chainparams.h>
#include <compat/listen.h>
#include <net/netbase.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/timedata.h>
#include <util/ui_interface.h>

// Keeps a scored table of our own addresses, picks from it the one to tell each peer, and opens
// the sockets that accept connections. Discover and BindListenPort feed the table through
// AddLocal, and SeenLocal raises the scores. AdvertiseLocal reads it through GetLocalAddress and
// GetLocal, sometimes preferring the address the peer sees us at. The table and the network limits
// share cs_mapLocalHost. Limits and fDiscover are checked when an address is added, so they must
// be set beforehand: changing them later removes no entry.
bool fDiscover = true;
bool fListen = true;
bool fRelayTxes = !DEFAULT_BLOCKSONLY;
std::string strSubVersion;

CCriticalSection cs_mapLocalHost;
// Keyed by address without port, so each address has one score and one port.
std::map<CNetAddr, LocalServiceInfo> mapLocalHost;
static bool vfLimited[NET_MAX] = {};

int GetListenPort()
{
    return static_cast<int>(GetArg("-port", static_cast<int64_t>(Params().GetDefaultPort())));
}

bool AddLocal(const CService& addr, int nScore)
{
    if (!addr.IsRoutable()) return false;
    // With discovery off, only scores of LOCAL_MANUAL and above get in.
    if (!fDiscover && nScore < LOCAL_MANUAL) return false;
    if (IsLimited(addr)) return false;

    LogPrintf("AddLocal(%s,%i)\n", addr.ToString(), nScore);

    {
        LOCK(cs_mapLocalHost);
        // Must be read before operator[] below, which inserts a missing entry.
        const bool fAlready = mapLocalHost.count(addr) > 0;
        LocalServiceInfo& info = mapLocalHost[addr];
        if (!fAlready) info = LocalServiceInfo{0, 0};
        // A repeat with at least the stored score replaces the port and ends one above the score
        // given: 4 stored and 4 given make 5. A lower score changes neither, yet the call still
        // returns true.
        if (!fAlready || nScore >= info.nScore) {
            info.nScore = nScore + (fAlready ? 1 : 0);
            info.nPort = addr.GetPort();
        }
    }
    return true;
}

bool AddLocal(const CNetAddr& addr, int nScore)
{
    return AddLocal(CService(addr, GetListenPort()), nScore);
}

bool RemoveLocal(const CService& addr)
{
    LOCK(cs_mapLocalHost);
    LogPrintf("RemoveLocal(%s)\n", addr.ToString());
    // The port plays no part, and true is returned even if the address was not in the table.
    mapLocalHost.erase(addr);
    return true;
}

bool IsLocal(const CService& addr)
{
    LOCK(cs_mapLocalHost);
    // Only the address is compared, so any port on one of our addresses counts as local.
    return mapLocalHost.count(addr) > 0;
}

bool GetLocal(CService& addr, const CNetAddr* paddrPeer)
{
    if (!fListen) return false;

    // Starting below zero lets an entry with score 0 win.
    int nBestScore = -1;
    int nBestReachability = -1;
    {
        LOCK(cs_mapLocalHost);
        for (const auto& entry : mapLocalHost) {
            const int nScore = entry.second.nScore;
            const int nReachability = entry.first.GetReachabilityFrom(paddrPeer);
            // Reachability decides first and the score only breaks ties: reachability 3 with score
            // 1 beats reachability 2 with score 9. On a full tie the earlier entry stays.
            if (nReachability > nBestReachability || (nReachability == nBestReachability && nScore > nBestScore)) {
                addr = CService(entry.first, entry.second.nPort);
                nBestReachability = nReachability;
                nBestScore = nScore;
            }
        }
    }
    // When this is false because the table is empty, addr has not been touched.
    return nBestScore >= 0;
}

CAddress GetLocalAddress(const CNetAddr* paddrPeer, ServiceFlags nLocalServices)
{
    // Used when GetLocal finds nothing: a blank address with our port, which AdvertiseLocal
    // replaces or does not send.
    CAddress ret(CService(CNetAddr(), GetListenPort()), nLocalServices);
    CService addr;
    if (GetLocal(addr, paddrPeer)) {
        ret = CAddress(addr, nLocalServices);
    }
    ret.nTime = GetAdjustedTime();
    return ret;
}

int GetnScore(const CService& addr)
{
    LOCK(cs_mapLocalHost);
    auto it = mapLocalHost.find(addr);
    return it == mapLocalHost.end() ? 0 : it->second.nScore;
}

bool SeenLocal(const CService& addr)
{
    LOCK(cs_mapLocalHost);
    auto it = mapLocalHost.find(addr);
    if (it == mapLocalHost.end()) return false;
    // Each report adds one, which helps this address win ties in GetLocal.
    it->second.nScore++;
    return true;
}

bool IsPeerAddrLocalGood(CNode* pnode)
{
    const CService addrLocal = pnode->GetAddrLocal();
    return fDiscover && pnode->addr.IsRoutable() && addrLocal.IsRoutable() && !IsLimited(addrLocal.GetNetwork());
}

void AdvertiseLocal(CNode* pnode)
{
    if (!fListen || !pnode->fSuccessfullyConnected) return;

    CAddress addrLocal = GetLocalAddress(&pnode->addr, pnode->GetLocalServices());
    // A peer's view of us is tried now and then even when we have an
    // address of our own: it may be the one others can reach.
    if (IsPeerAddrLocalGood(pnode) &&
        (!addrLocal.IsRoutable() || GetRand((GetnScore(addrLocal) > LOCAL_MANUAL) ? 8 : 2) == 0)) {
        // If our own address is not routable, the peer's view is taken whenever it is usable.
        // Otherwise it is taken one time in two, or one in eight once our score exceeds
        // LOCAL_MANUAL. SetIP changes only the address, so the port stays the one we listen on.
        addrLocal.SetIP(pnode->GetAddrLocal());
    }
    if (addrLocal.IsRoutable()) {
        LogPrint("net", "AdvertiseLocal: advertising address %s\n", addrLocal.ToString());
        FastRandomContext insecure_rand;
        pnode->PushAddress(addrLocal, insecure_rand);
    }
}

void SetLimited(enum Network net, bool fLimited)
{
    // Unroutable addresses cannot be limited; AddLocal turns them away by itself.
    if (net == NET_UNROUTABLE) return;
    LOCK(cs_mapLocalHost);
    vfLimited[net] = fLimited;
}

bool IsLimited(enum Network net)
{
    LOCK(cs_mapLocalHost);
    return vfLimited[net];
}

bool IsLimited(const CNetAddr& addr)
{
    return IsLimited(addr.GetNetwork());
}

bool IsReachable(enum Network net)
{
    return !IsLimited(net);
}

bool IsReachable(const CNetAddr& addr)
{
    return IsReachable(addr.GetNetwork());
}

void Discover()
{
    if (!fDiscover) return;

    // The host name is tried first; on Linux it usually resolves to a
    // loopback address only, so the interfaces themselves are read too.
    std::string hostName;
    if (GetLocalHostName(hostName)) {
        std::vector<CNetAddr> vaddr;
        if (LookupHost(hostName.c_str(), vaddr, 0, true)) {
            for (const CNetAddr& addr : vaddr) {
                // AddLocal refuses loopback and other unroutable addresses, so only accepted ones
                // are logged.
                if (AddLocal(CService(addr, GetListenPort()), LOCAL_IF)) {
                    LogPrintf("%s: %s - %s\n", "Discover", hostName, addr.ToString());
                }
            }
        }
    }

    std::vector<InterfaceAddress> interfaces;
    if (GetInterfaceAddresses(interfaces)) {
        for (const InterfaceAddress& ifa : interfaces) {
            CNetAddr addr;
            addr.SetRaw(ifa.address.ipv6 ? NET_IPV6 : NET_IPV4, ifa.address.bytes);
            // An address the host name already gave is added a second time here: a first entry at
            // LOCAL_IF rises to LOCAL_IF + 1, and further repeats at LOCAL_IF leave it there.
            if (AddLocal(CService(addr, GetListenPort()), LOCAL_IF)) {
                LogPrintf("%s: %s - %s\n", "Discover", ifa.name, addr.ToString());
            }
        }
    }
}

//
// CNode: the peer's name and the address it sees us at
//

void CNode::MaybeSetAddrName(const std::string& addrNameIn)
{
    LOCK(cs_addrName);
    // The first name stays; ConnectNode relies on this when a name leads to a peer we already
    // have.
    if (addrName.empty()) addrName = addrNameIn;
}

void CNode::SetAddrLocal(const CService& addrLocalIn)
{
    LOCK(cs_addrLocal);
    // The first valid address is kept for the life of the peer; even an equal one is refused
    // afterwards.
    if (addrLocal.IsValid()) {
        error("Addr local already set for node: %i. Refusing to change from %s to %s", id, addrLocal.ToString(),
              addrLocalIn.ToString());
    } else {
        addrLocal = addrLocalIn;
    }
}

CService CNode::GetAddrLocal() const
{
    LOCK(cs_addrLocal);
    // Returns a copy, so the caller can use it after the lock is released.
    return addrLocal;
}

//
// CConnman: listening sockets
//

bool CConnman::BindListenPort(const CService& addrBind, std::string& strError, bool fWhitelisted)
{
    strError = "";

    SocketAddress sockaddr;
    if (!addrBind.GetSockAddr(sockaddr.get(), &sockaddr.length)) {
        strError = strprintf("Error: Bind address family for %s not supported", addrBind.ToString());
        LogPrintf("%s\n", strError);
        return false;
    }

    SOCKET hListenSocket = CreateStreamSocket(sockaddr);
    if (hListenSocket == INVALID_SOCKET) {
        strError = strprintf("Error: Couldn't open socket for incoming connections (socket returned error %s)",
                             NetworkErrorString(GetSocketError()));
        LogPrintf("%s\n", strError);
        return false;
    }

    // Failing to set either option is harmless: the bind below reports what
    // matters.
    SocketSetReuseAddress(hListenSocket);
    SocketSetNoDelay(hListenSocket);

    if (!SetSocketNonBlocking(hListenSocket, true)) {
        strError = strprintf("BindListenPort: Setting listening socket to non-blocking failed, error %s\n",
                             NetworkErrorString(GetSocketError()));
        LogPrintf("%s\n", strError);
        return false;
    }

    // An IPv6 socket listens for IPv6 only, so that the IPv4 socket can have
    // the same port.
    if (addrBind.IsIPv6()) SocketSetIPv6Only(hListenSocket);

    if (!SocketBind(hListenSocket, sockaddr)) {
        // Read at once, before another call can overwrite the error code.
        const int nErr = GetSocketError();
        if (SocketErrorIsAddressInUse(nErr)) {
            strError = strprintf(_("Unable to bind to %s on this computer. %s is probably already running."),
                                 addrBind.ToString(), _("Vestralon Core"));
        } else {
            strError = strprintf(_("Unable to bind to %s on this computer (bind returned error %s)"), addrBind.ToString(),
                                 NetworkErrorString(nErr));
        }
        LogPrintf("%s\n", strError);
        CloseSocket(hListenSocket);
        return false;
    }
    LogPrintf("Bound to %s\n", addrBind.ToString());

    if (!SocketListen(hListenSocket)) {
        strError = strprintf(_("Error: Listening for incoming connections failed (listen returned error %s)"),
                             NetworkErrorString(GetSocketError()));
        LogPrintf("%s\n", strError);
        CloseSocket(hListenSocket);
        return false;
    }

    // Reached only by a socket that is bound and listening; the flag travels with it in the list.
    vhListenSocket.push_back(ListenSocket(hListenSocket, fWhitelisted));

    // A whitelisted bind is not announced to peers. A bind to the wildcard address is not routable
    // and adds nothing, which leaves finding the real addresses to Discover.
    if (addrBind.IsRoutable() && fDiscover && !fWhitelisted) AddLocal(addrBind, LOCAL_BIND);

    return true;
}
