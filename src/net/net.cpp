// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/scheduler.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/tracethread.h>
#include <util/ui_interface.h>
#include <util/version.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

const char* const NET_MESSAGE_COMMAND_OTHER = "*other*";

// A peer's payload buffer grows by at most this much beyond the bytes that
// have arrived.
static const unsigned int RECV_BUFFER_GROWTH = 256 * 1024;
// A repeated request for an item waits this long after the previous one,
// across all peers (microseconds).
static const int64_t ASKFOR_RETRY_INTERVAL = 2 * 60 * 1000000LL;
// The message handler sleeps at most this long when no peer has more work.
static const int MESSAGE_HANDLER_WAIT_MS = 100;

std::unique_ptr<CConnman> g_connman;
limitedmap<uint256, int64_t> mapAlreadyAskedFor(MAX_INV_SZ);

CNodeSignals& GetNodeSignals()
{
    static CNodeSignals g_signals;
    return g_signals;
}

//
// CNetMessage
//

CNetMessage::CNetMessage(const unsigned char* pchMessageStartIn, int nTypeIn, int nVersionIn)
    : data_hash(), in_data(false), hdrbuf(nTypeIn, nVersionIn), hdr(pchMessageStartIn), nHdrPos(0),
      vRecv(nTypeIn, nVersionIn), nDataPos(0), nTime(0)
{
    hdrbuf.resize(CMessageHeader::HEADER_SIZE);
}

const uint256& CNetMessage::GetMessageHash() const
{
    assert(complete());
    if (data_hash.IsNull()) hasher.Finalize(data_hash.begin());
    return data_hash;
}

int CNetMessage::readHeader(const char* pch, unsigned int nBytes)
{
    const unsigned int nRemaining = CMessageHeader::HEADER_SIZE - nHdrPos;
    const unsigned int nCopy = std::min(nRemaining, nBytes);
    std::memcpy(&hdrbuf[nHdrPos], pch, nCopy);
    nHdrPos += nCopy;
    if (nHdrPos < CMessageHeader::HEADER_SIZE) return nCopy;

    try {
        hdrbuf >> hdr;
    } catch (const std::exception&) {
        return -1;
    }
    if (hdr.nMessageSize > MAX_SIZE) return -1;
    in_data = true;
    return nCopy;
}

int CNetMessage::readData(const char* pch, unsigned int nBytes)
{
    const unsigned int nRemaining = hdr.nMessageSize - nDataPos;
    const unsigned int nCopy = std::min(nRemaining, nBytes);
    if (vRecv.size() < nDataPos + nCopy) {
        // Grow in steps, never beyond the announced size: the room taken
        // follows what arrived (at most twice that), so a peer that stops
        // part-way holds no more than it sent.
        const unsigned int nTarget = std::min(hdr.nMessageSize, nDataPos + nCopy + RECV_BUFFER_GROWTH);
        vRecv.reserve(std::min<size_t>(hdr.nMessageSize, std::max<size_t>(nTarget, 2 * vRecv.size())));
        vRecv.resize(nTarget);
    }
    hasher.Write(reinterpret_cast<const unsigned char*>(pch), nCopy);
    std::memcpy(&vRecv[nDataPos], pch, nCopy);
    nDataPos += nCopy;
    return nCopy;
}

//
// CNode
//

CNode::CNode(NodeId idIn, ServiceFlags nLocalServicesIn, int nMyStartingHeightIn, SOCKET hSocketIn, const CAddress& addrIn,
             uint64_t nKeyedNetGroupIn, uint64_t nLocalHostNonceIn, const std::string& addrNameIn, bool fInboundIn)
    : nServices(NODE_NONE),
      nServicesExpected(NODE_NONE),
      hSocket(hSocketIn),
      nSendSize(0),
      nSendOffset(0),
      nSendBytes(0),
      nProcessQueueSize(0),
      nRecvBytes(0),
      nRecvVersion(INIT_PROTO_VERSION),
      nLastSend(0),
      nLastRecv(0),
      nTimeConnected(GetSystemTimeInSeconds()),
      nTimeOffset(0),
      addr(addrIn),
      nVersion(0),
      fWhitelisted(false),
      fFeeler(false),
      fOneShot(false),
      fAddnode(false),
      fClient(false),
      fInbound(fInboundIn),
      fSuccessfullyConnected(false),
      fDisconnect(false),
      fRelayTxes(false),
      fSentAddr(false),
      pfilter(new CBloomFilter()),
      nRefCount(0),
      nKeyedNetGroup(nKeyedNetGroupIn),
      fPauseRecv(false),
      fPauseSend(false),
      hashContinue(),
      nStartingHeight(-1),
      addrKnown(5000, 0.001),
      fGetAddr(false),
      nNextAddrSend(0),
      nNextLocalAddrSend(0),
      filterInventoryKnown(50000, 0.000001),
      nNextInvSend(0),
      fSendMempool(false),
      timeLastMempoolReq(0),
      nLastBlockTime(0),
      nLastTXTime(0),
      nPingNonceSent(0),
      nPingUsecStart(0),
      nPingUsecTime(0),
      nMinPingUsecTime(std::numeric_limits<int64_t>::max()),
      fPingQueued(false),
      minFeeFilter(0),
      lastSentFeeFilter(0),
      nextSendTimeFeeFilter(0),
      id(idIn),
      nLocalHostNonce(nLocalHostNonceIn),
      nLocalServices(nLocalServicesIn),
      nMyStartingHeight(nMyStartingHeightIn),
      nSendVersion(0),
      addrName(addrNameIn.empty() ? addrIn.ToStringIPPort() : addrNameIn)
{
    filterInventoryKnown.reset();

    for (const std::string& msg : getAllNetMessageTypes()) {
        mapRecvBytesPerMsgCmd[msg] = 0;
    }
    mapRecvBytesPerMsgCmd[NET_MESSAGE_COMMAND_OTHER] = 0;

    if (fLogIPs) {
        LogPrint("net", "Added connection to %s peer=%d\n", addrName, id);
    } else {
        LogPrint("net", "Added connection peer=%d\n", id);
    }
}

CNode::~CNode()
{
    CloseSocket(hSocket);
    delete pfilter;
}

bool CNode::ReceiveMsgBytes(const char* pch, unsigned int nBytes, bool& complete)
{
    complete = false;
    const int64_t nTimeMicros = GetTimeMicros();
    LOCK(cs_vRecv);
    nLastRecv = nTimeMicros / 1000000;
    nRecvBytes += nBytes;
    while (nBytes > 0) {
        if (vRecvMsg.empty() || vRecvMsg.back().complete()) {
            vRecvMsg.push_back(CNetMessage(Params().MessageStart(), SERTYPE_NETWORK, INIT_PROTO_VERSION));
        }
        CNetMessage& msg = vRecvMsg.back();

        const int handled = msg.in_data ? msg.readData(pch, nBytes) : msg.readHeader(pch, nBytes);
        if (handled < 0) return false;

        if (msg.in_data && msg.hdr.nMessageSize > MAX_PROTOCOL_MESSAGE_LENGTH) {
            LogPrint("net", "Oversized message from peer=%i, disconnecting\n", GetId());
            return false;
        }

        pch += handled;
        nBytes -= handled;

        if (msg.complete()) {
            mapMsgCmdSize::iterator i = mapRecvBytesPerMsgCmd.find(msg.hdr.GetCommand());
            if (i == mapRecvBytesPerMsgCmd.end()) i = mapRecvBytesPerMsgCmd.find(NET_MESSAGE_COMMAND_OTHER);
            assert(i != mapRecvBytesPerMsgCmd.end());
            i->second += msg.hdr.nMessageSize + CMessageHeader::HEADER_SIZE;

            msg.nTime = nTimeMicros;
            complete = true;
        }
    }
    return true;
}

void CNode::SetSendVersion(int nVersionIn)
{
    // The send version is agreed once, in the version handshake; a later
    // change would garble every message already built with the old one.
    if (nSendVersion != 0) {
        error("Send version already set for node: %i. Refusing to change from %i to %i", id, nSendVersion, nVersionIn);
    } else {
        nSendVersion = nVersionIn;
    }
}

int CNode::GetSendVersion() const
{
    // Before the handshake only the initial version may be used; asking
    // earlier is a fault of the caller, logged so it can be found.
    if (nSendVersion == 0) {
        error("Requesting unset send version for node: %i. Using %i", id, INIT_PROTO_VERSION);
        return INIT_PROTO_VERSION;
    }
    return nSendVersion;
}

std::string CNode::GetAddrName() const
{
    LOCK(cs_addrName);
    return addrName;
}

void CNode::PushAddress(const CAddress& _addr, FastRandomContext& insecure_rand)
{
    // Known addresses are not sent again; a full queue has a random entry
    // replaced, so a flood of addresses cannot grow it.
    if (_addr.IsValid() && !addrKnown.contains(_addr.GetKey())) {
        if (vAddrToSend.size() >= MAX_ADDR_TO_SEND) {
            vAddrToSend[insecure_rand.NextRand32() % vAddrToSend.size()] = _addr;
        } else {
            vAddrToSend.push_back(_addr);
        }
    }
}

void CNode::AddInventoryKnown(const CInv& inv)
{
    LOCK(cs_inventory);
    filterInventoryKnown.insert(inv.hash);
}

void CNode::PushInventory(const CInv& inv)
{
    LOCK(cs_inventory);
    if (inv.type == MSG_TX) {
        if (!filterInventoryKnown.contains(inv.hash)) {
            setInventoryTxToSend.insert(inv.hash);
        }
    } else if (inv.type == MSG_BLOCK) {
        vInventoryBlockToSend.push_back(inv.hash);
    }
}

void CNode::AskFor(const CInv& inv)
{
    if (mapAskFor.size() > MAPASKFOR_MAX_SZ || setAskFor.size() > SETASKFOR_MAX_SZ) return;
    // One outstanding request per item and peer.
    if (!setAskFor.insert(inv.hash).second) return;

    // Each item is asked of one peer at a time: the next peer's request is
    // due two minutes after the time handed out last.
    int64_t nRequestTime;
    limitedmap<uint256, int64_t>::const_iterator it = mapAlreadyAskedFor.find(inv.hash);
    if (it != mapAlreadyAskedFor.end()) {
        nRequestTime = it->second;
    } else {
        nRequestTime = 0;
    }
    LogPrint("net", "askfor %s  %d (%s) peer=%d\n", inv.ToString(), nRequestTime,
             DateTimeStrFormat("%H:%M:%S", nRequestTime / 1000000), id);

    // Scheduled times handed out are strictly increasing, so two items asked
    // in the same microsecond keep their order.
    int64_t nNow = GetTimeMicros() - 1000000;
    static int64_t nLastTime;
    ++nLastTime;
    nNow = std::max(nNow, nLastTime);
    nLastTime = nNow;

    // A first request is due one second in the past, so it leaves at once.
    nRequestTime = std::max(nRequestTime + ASKFOR_RETRY_INTERVAL, nNow);
    if (it != mapAlreadyAskedFor.end()) {
        mapAlreadyAskedFor.update(it, nRequestTime);
    } else {
        mapAlreadyAskedFor.insert(std::make_pair(inv.hash, nRequestTime));
    }
    mapAskFor.insert(std::make_pair(nRequestTime, inv));
}

void CNode::CloseSocketDisconnect()
{
    fDisconnect = true;
    LOCK(cs_hSocket);
    if (hSocket != INVALID_SOCKET) {
        LogPrint("net", "disconnecting peer=%d\n", id);
        CloseSocket(hSocket);
    }
}

void CNode::copyStats(CNodeStats& stats)
{
    stats.nodeid = this->GetId();
    stats.nServices = nServices;
    {
        LOCK(cs_filter);
        stats.fRelayTxes = fRelayTxes;
    }
    stats.nLastSend = nLastSend;
    stats.nLastRecv = nLastRecv;
    stats.nTimeConnected = nTimeConnected;
    stats.nTimeOffset = nTimeOffset;
    stats.addrName = GetAddrName();
    stats.nVersion = nVersion;
    {
        LOCK(cs_SubVer);
        stats.cleanSubVer = cleanSubVer;
    }
    stats.fInbound = fInbound;
    stats.fAddnode = fAddnode;
    stats.nStartingHeight = nStartingHeight;
    {
        LOCK(cs_vSend);
        stats.mapSendBytesPerMsgCmd = mapSendBytesPerMsgCmd;
        stats.nSendBytes = nSendBytes;
    }
    {
        LOCK(cs_vRecv);
        stats.mapRecvBytesPerMsgCmd = mapRecvBytesPerMsgCmd;
        stats.nRecvBytes = nRecvBytes;
    }
    stats.fWhitelisted = fWhitelisted;

    // A ping that is still out shows how long it has been waiting, so a
    // stalled peer can be seen before its pong arrives.
    int64_t nPingUsecWait = 0;
    if ((0 != nPingNonceSent) && (0 != nPingUsecStart)) {
        nPingUsecWait = GetTimeMicros() - nPingUsecStart;
    }
    stats.dPingTime = static_cast<double>(nPingUsecTime) / 1e6;
    stats.dPingWait = static_cast<double>(nPingUsecWait) / 1e6;
    stats.dMinPing = static_cast<double>(nMinPingUsecTime) / 1e6;

    {
        LOCK(cs_addrLocal);
        stats.addrLocal = addrLocal.IsValid() ? addrLocal.ToStringIPPort() : "";
    }
    stats.addr = addr;
}

//
// CConnman
//

CConnman::CConnman(uint64_t nSeed0In, uint64_t nSeed1In)
    : setBannedIsDirty(false),
      nTotalBytesRecv(0),
      nTotalBytesSent(0),
      nMaxOutboundTotalBytesSentInCycle(0),
      nMaxOutboundCycleStartTime(0),
      nMaxOutboundLimit(0),
      nMaxOutboundTimeframe(0),
      nSendBufferMaxSize(0),
      nReceiveFloodSize(0),
      fNetworkActive(true),
      fAddressesInitialized(false),
      nLastNodeId(0),
      nLocalServices(NODE_NONE),
      nRelevantServices(NODE_NONE),
      semOutbound(nullptr),
      semAddnode(nullptr),
      nMaxConnections(0),
      nMaxOutbound(0),
      nMaxAddnode(0),
      nMaxFeeler(0),
      nBestHeight(0),
      clientInterface(nullptr),
      nSeed0(nSeed0In),
      nSeed1(nSeed1In),
      fMsgProcWake(false),
      flagInterruptMsgProc(false)
{
}

CConnman::~CConnman()
{
    Interrupt();
    Stop();
}

NodeId CConnman::GetNewNodeId()
{
    return nLastNodeId.fetch_add(1, std::memory_order_relaxed);
}

bool CConnman::Start(CScheduler& scheduler, std::string& strNodeError, Options connOptions)
{
    // A peer that resets while we write must not end the process.
    IgnoreBrokenPipeSignal();

    {
        LOCK(cs_totalBytesRecv);
        nTotalBytesRecv = 0;
    }
    {
        LOCK(cs_totalBytesSent);
        nTotalBytesSent = 0;
        nMaxOutboundTotalBytesSentInCycle = 0;
        nMaxOutboundCycleStartTime = 0;
    }

    nRelevantServices = connOptions.nRelevantServices;
    nLocalServices = connOptions.nLocalServices;
    nMaxConnections = connOptions.nMaxConnections;
    nMaxOutbound = std::min(connOptions.nMaxOutbound, nMaxConnections);
    nMaxAddnode = connOptions.nMaxAddnode;
    nMaxFeeler = connOptions.nMaxFeeler;

    nSendBufferMaxSize = connOptions.nSendBufferMaxSize;
    nReceiveFloodSize = connOptions.nReceiveFloodSize;

    {
        LOCK(cs_totalBytesSent);
        nMaxOutboundLimit = connOptions.nMaxOutboundLimit;
        nMaxOutboundTimeframe = connOptions.nMaxOutboundTimeframe;
    }

    SetBestHeight(connOptions.nBestHeight);

    clientInterface = connOptions.uiInterface;

    // The address and ban files, before any thread may use them.
    LoadAddressAndBanFiles();
    fAddressesInitialized = true;

    uiInterface.InitMessage(_("Starting network threads..."));

    if (semOutbound == nullptr) {
        // Outbound and feeler connections share these slots.
        semOutbound = new CSemaphore(std::min((nMaxOutbound + nMaxFeeler), nMaxConnections));
    }
    if (semAddnode == nullptr) {
        semAddnode = new CSemaphore(nMaxAddnode);
    }

    // Re-arm what Interrupt fired.
    InterruptSocks5(false);
    interruptNet.reset();
    flagInterruptMsgProc = false;
    {
        std::unique_lock<std::mutex> lock(mutexMsgProc);
        fMsgProcWake = false;
    }

    threadSocketHandler = std::thread(&TraceThread<std::function<void()>>, "net",
                                      std::function<void()>(std::bind(&CConnman::ThreadSocketHandler, this)));

    if (GetBoolArg("-dnsseed", DEFAULT_DNSSEED)) {
        threadDNSAddressSeed =
            std::thread(&TraceThread<std::function<void()>>, "dnsseed",
                        std::function<void()>(std::bind(&CConnman::ThreadDNSAddressSeed, this)));
    }

    // Added nodes, on slots of their own. Without any slot the thread could
    // never connect, and would wait on the empty semaphore beyond the reach
    // of Interrupt (which posts one wake-up per slot).
    if (nMaxAddnode > 0) {
        threadOpenAddedConnections =
            std::thread(&TraceThread<std::function<void()>>, "addcon",
                        std::function<void()>(std::bind(&CConnman::ThreadOpenAddedConnections, this)));
    }

    // Outbound connections, unless -connect is exactly "0".
    {
        const auto itConnect = mapMultiArgs.find("-connect");
        const bool fNoConnect = itConnect != mapMultiArgs.end() && itConnect->second.size() == 1 &&
                                itConnect->second[0] == "0";
        if (!fNoConnect) {
            threadOpenConnections =
                std::thread(&TraceThread<std::function<void()>>, "opencon",
                            std::function<void()>(std::bind(&CConnman::ThreadOpenConnections, this)));
        }
    }

    threadMessageHandler = std::thread(&TraceThread<std::function<void()>>, "msghand",
                                       std::function<void()>(std::bind(&CConnman::ThreadMessageHandler, this)));

    // Write the address and ban files now and then.
    scheduler.scheduleEvery(std::bind(&CConnman::DumpData, this), DUMP_ADDRESSES_INTERVAL);
    return true;
}

void CConnman::Interrupt()
{
    {
        std::lock_guard<std::mutex> lock(mutexMsgProc);
        flagInterruptMsgProc = true;
    }
    condMsgProc.notify_all();

    interruptNet();
    InterruptSocks5(true);

    // Wake every thread that waits for a slot; each then sees the interrupt.
    if (semOutbound) {
        for (int i = 0; i < (nMaxOutbound + nMaxFeeler); i++) {
            semOutbound->post();
        }
    }
    if (semAddnode) {
        for (int i = 0; i < nMaxAddnode; i++) {
            semAddnode->post();
        }
    }
}

void CConnman::Stop()
{
    if (threadMessageHandler.joinable()) threadMessageHandler.join();
    if (threadOpenConnections.joinable()) threadOpenConnections.join();
    if (threadOpenAddedConnections.joinable()) threadOpenAddedConnections.join();
    if (threadDNSAddressSeed.joinable()) threadDNSAddressSeed.join();
    if (threadSocketHandler.joinable()) threadSocketHandler.join();

    if (fAddressesInitialized) {
        DumpData();
        fAddressesInitialized = false;
    }

    // The threads are gone: nothing else touches the lists now.
    for (CNode* pnode : vNodes) {
        pnode->CloseSocketDisconnect();
    }
    for (ListenSocket& hListenSocket : vhListenSocket) {
        if (hListenSocket.socket != INVALID_SOCKET) {
            if (!CloseSocket(hListenSocket.socket)) {
                LogPrintf("CloseSocket(hListenSocket) failed with error %s\n", NetworkErrorString(GetSocketError()));
            }
        }
    }

    // Deleted regardless of references: no thread is left to hold one.
    std::vector<CNode*> nodes;
    {
        LOCK(cs_vNodes);
        nodes.swap(vNodes);
    }
    for (CNode* pnode : nodes) {
        DeleteNode(pnode);
    }
    for (CNode* pnode : vNodesDisconnected) {
        DeleteNode(pnode);
    }
    vNodesDisconnected.clear();
    vhListenSocket.clear();
    delete semOutbound;
    semOutbound = nullptr;
    delete semAddnode;
    semAddnode = nullptr;
}

void CConnman::DeleteNode(CNode* pnode)
{
    assert(pnode);
    bool fUpdateConnectionTime = false;
    GetNodeSignals().FinalizeNode(pnode->GetId(), fUpdateConnectionTime);
    if (fUpdateConnectionTime) addrman.Connected(pnode->addr);
    delete pnode;
}

void CConnman::AddNode(CNode* pnode)
{
    pnode->AddRef();
    GetNodeSignals().InitializeNode(pnode, *this);
    {
        LOCK(cs_vNodes);
        vNodes.push_back(pnode);
    }
    wakeSocketHandler.Signal();
}

void CConnman::SetNetworkActive(bool active)
{
    if (fDebug) {
        LogPrint("net", "SetNetworkActive: %s\n", active ? 1 : 0);
    }

    if (!active) {
        fNetworkActive = false;
        LOCK(cs_vNodes);
        // Close the sockets at once; the socket thread removes the peers.
        for (CNode* pnode : vNodes) {
            pnode->CloseSocketDisconnect();
        }
    } else {
        fNetworkActive = true;
    }

    uiInterface.NotifyNetworkActiveChanged(fNetworkActive);
}

CSipHasher CConnman::GetDeterministicRandomizer(uint64_t id) const
{
    return CSipHasher(nSeed0, nSeed1).Write(id);
}

bool CConnman::NodeFullyConnected(const CNode* pnode)
{
    return pnode && pnode->fSuccessfullyConnected && !pnode->fDisconnect;
}

void CConnman::WakeMessageHandler()
{
    {
        std::lock_guard<std::mutex> lock(mutexMsgProc);
        fMsgProcWake = true;
    }
    condMsgProc.notify_one();
}

void CConnman::RecordBytesRecv(uint64_t bytes)
{
    LOCK(cs_totalBytesRecv);
    nTotalBytesRecv += bytes;
}

void CConnman::RecordBytesSent(uint64_t bytes)
{
    LOCK(cs_totalBytesSent);
    nTotalBytesSent += bytes;

    const uint64_t now = GetTime();
    if (nMaxOutboundCycleStartTime + nMaxOutboundTimeframe < now) {
        // A new upload-target cycle begins.
        nMaxOutboundCycleStartTime = now;
        nMaxOutboundTotalBytesSentInCycle = 0;
    }
    nMaxOutboundTotalBytesSentInCycle += bytes;
}

uint64_t CConnman::GetTotalBytesRecv()
{
    LOCK(cs_totalBytesRecv);
    return nTotalBytesRecv;
}

uint64_t CConnman::GetTotalBytesSent()
{
    LOCK(cs_totalBytesSent);
    return nTotalBytesSent;
}

void CConnman::GetNodeStats(std::vector<CNodeStats>& vstats)
{
    vstats.clear();
    LOCK(cs_vNodes);
    vstats.reserve(vNodes.size());
    for (CNode* pnode : vNodes) {
        vstats.emplace_back();
        pnode->copyStats(vstats.back());
    }
}

void CConnman::HandOverCompleteMessages(CNode* pnode)
{
    size_t nSizeAdded = 0;
    std::list<CNetMessage>::iterator it(pnode->vRecvMsg.begin());
    for (; it != pnode->vRecvMsg.end(); ++it) {
        if (!it->complete()) break;
        nSizeAdded += it->vRecv.size() + CMessageHeader::HEADER_SIZE;
    }
    {
        LOCK(pnode->cs_vProcessMsg);
        pnode->vProcessMsg.splice(pnode->vProcessMsg.end(), pnode->vRecvMsg, pnode->vRecvMsg.begin(), it);
        pnode->nProcessQueueSize += nSizeAdded;
        pnode->fPauseRecv = pnode->nProcessQueueSize > nReceiveFloodSize;
    }
    WakeMessageHandler();
}

size_t CConnman::SocketSendData(CNode* pnode) const
{
    std::deque<std::vector<unsigned char>>::iterator it = pnode->vSendMsg.begin();
    size_t nSentSize = 0;

    // The queued buffers go out together, as many as one call takes: a
    // message's header and payload (and the messages queued behind it) cost
    // one system call instead of one each. The bytes and their order are
    // those of sending the buffers one after the other.
    while (it != pnode->vSendMsg.end()) {
        assert(it->size() > pnode->nSendOffset);
        SocketSendPiece pieces[SOCKET_SEND_MAX_PIECES];
        size_t nPieces = 0;
        for (auto itPiece = it; itPiece != pnode->vSendMsg.end() && nPieces < SOCKET_SEND_MAX_PIECES; ++itPiece) {
            const size_t nSkip = nPieces == 0 ? pnode->nSendOffset : 0;
            pieces[nPieces++] = SocketSendPiece{itPiece->data() + nSkip, itPiece->size() - nSkip};
        }
        ssize_t nBytes = 0;
        {
            LOCK(pnode->cs_hSocket);
            if (pnode->hSocket == INVALID_SOCKET) break;
            nBytes = SocketSendGather(pnode->hSocket, pieces, nPieces);
        }
        if (nBytes > 0) {
            pnode->nLastSend = GetSystemTimeInSeconds();
            pnode->nSendBytes += nBytes;
            nSentSize += nBytes;
            // Account the written bytes buffer by buffer.
            size_t nLeft = static_cast<size_t>(nBytes);
            bool fPartial = false;
            while (nLeft > 0) {
                const size_t nRest = it->size() - pnode->nSendOffset;
                if (nLeft < nRest) {
                    pnode->nSendOffset += nLeft;
                    fPartial = true;
                    break;
                }
                nLeft -= nRest;
                pnode->nSendOffset = 0;
                pnode->nSendSize -= it->size();
                pnode->fPauseSend = pnode->nSendSize > nSendBufferMaxSize;
                it++;
            }
            // The kernel buffer is full; the socket thread goes on once the
            // socket is writable.
            if (fPartial) break;
        } else {
            if (nBytes < 0) {
                const int nErr = GetSocketError();
                if (!SocketErrorIsWouldBlock(nErr)) {
                    LogPrintf("socket send error %s\n", NetworkErrorString(nErr));
                    pnode->CloseSocketDisconnect();
                }
            }
            // A send of 0 bytes means the same as would-block.
            break;
        }
    }

    if (it == pnode->vSendMsg.end()) {
        assert(pnode->nSendOffset == 0);
        assert(pnode->nSendSize == 0);
    }
    pnode->vSendMsg.erase(pnode->vSendMsg.begin(), it);
    return nSentSize;
}

void CConnman::PushMessage(CNode* pnode, CSerializedNetMsg&& msg)
{
    const size_t nMessageSize = msg.data.size();
    const size_t nTotalSize = nMessageSize + CMessageHeader::HEADER_SIZE;
    LogPrint("net", "sending %s (%d bytes) peer=%d\n", SanitizeString(msg.command), nMessageSize, pnode->GetId());

    std::vector<unsigned char> serializedHeader;
    serializedHeader.reserve(CMessageHeader::HEADER_SIZE);
    unsigned char hash[CDoubleSHA256::OUTPUT_SIZE];
    CDoubleSHA256().Write(msg.data.data(), nMessageSize).Finalize(hash);
    CMessageHeader hdr(Params().MessageStart(), msg.command.c_str(), nMessageSize);
    std::memcpy(hdr.pchChecksum, hash, CMessageHeader::CHECKSUM_SIZE);
    CVectorWriter{SERTYPE_NETWORK, INIT_PROTO_VERSION, serializedHeader, 0, hdr};

    size_t nBytesSent = 0;
    {
        LOCK(pnode->cs_vSend);
        const bool optimisticSend(pnode->vSendMsg.empty());

        pnode->mapSendBytesPerMsgCmd[msg.command] += nTotalSize;
        pnode->nSendSize += nTotalSize;
        // The limit only pauses the producers; the message is queued anyway.
        if (pnode->nSendSize > nSendBufferMaxSize) pnode->fPauseSend = true;
        pnode->vSendMsg.push_back(std::move(serializedHeader));
        if (nMessageSize) pnode->vSendMsg.push_back(std::move(msg.data));

        // An empty queue means no send is pending: write now rather than wait
        // for the socket thread's next pass.
        if (optimisticSend) nBytesSent = SocketSendData(pnode);
    }
    if (nBytesSent) RecordBytesSent(nBytesSent);
}

void CConnman::ThreadMessageHandler()
{
    while (!flagInterruptMsgProc) {
        std::vector<CNode*> vNodesCopy;
        {
            LOCK(cs_vNodes);
            vNodesCopy = vNodes;
            for (CNode* pnode : vNodesCopy) {
                pnode->AddRef();
            }
        }

        bool fMoreWork = false;

        for (CNode* pnode : vNodesCopy) {
            if (pnode->fDisconnect) continue;

            // A peer whose send queue is over its limit gets no spin: its
            // work waits until the queue drains.
            const bool fMoreNodeWork = GetNodeSignals().ProcessMessages(pnode, *this, flagInterruptMsgProc);
            fMoreWork |= (fMoreNodeWork && !pnode->fPauseSend);
            if (flagInterruptMsgProc) return;

            {
                LOCK(pnode->cs_sendProcessing);
                GetNodeSignals().SendMessages(pnode, *this, flagInterruptMsgProc);
            }
            if (flagInterruptMsgProc) return;
        }

        {
            LOCK(cs_vNodes);
            for (CNode* pnode : vNodesCopy) {
                pnode->Release();
            }
        }

        std::unique_lock<std::mutex> lock(mutexMsgProc);
        if (!fMoreWork) {
            condMsgProc.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(MESSAGE_HANDLER_WAIT_MS),
                                   [this] { return fMsgProcWake || flagInterruptMsgProc; });
        }
        fMsgProcWake = false;
    }
}
