// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The socket handler ("net" thread), inbound acceptance, eviction and the
// time-outs of idle or half-open peers.

#include <net/net.h>

#include <compat/listen.h>
#include <compat/memory.h>
#include <net/netbase.h>
#include <util/logging.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <algorithm>
#include <map>
#include <unordered_map>

// Each pass waits at most this long for a socket (milliseconds): it also
// bounds how long queued output and disconnected peers wait.
static const int SOCKET_HANDLER_WAIT_MS = 50;
// Bytes read from one peer in one pass at most.
static const size_t RECEIVE_CHUNK_SIZE = 64 * 1024;

//
// Eviction
//

bool CompareNetGroupKeyed(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b)
{
    return a.nKeyedNetGroup < b.nKeyedNetGroup;
}

bool ReverseCompareNodeMinPingTime(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b)
{
    return a.nMinPingUsecTime > b.nMinPingUsecTime;
}

bool CompareNodeTXTime(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b)
{
    // Among equal times a relaying peer, then the older connection, is
    // worth more.
    if (a.nLastTXTime != b.nLastTXTime) return a.nLastTXTime < b.nLastTXTime;
    if (a.fRelayTxes != b.fRelayTxes) return b.fRelayTxes;
    return a.nTimeConnected > b.nTimeConnected;
}

bool CompareNodeBlockTime(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b)
{
    if (a.nLastBlockTime != b.nLastBlockTime) return a.nLastBlockTime < b.nLastBlockTime;
    if (a.fRelevantServices != b.fRelevantServices) return b.fRelevantServices;
    return a.nTimeConnected > b.nTimeConnected;
}

bool ReverseCompareNodeTimeConnected(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b)
{
    return a.nTimeConnected > b.nTimeConnected;
}

// Sorts by `comp` and drops the last `count` (at most all): those are
// protected from eviction.
template <typename Compare>
static void ProtectTail(std::vector<NodeEvictionCandidate>& candidates, Compare comp, size_t count)
{
    std::sort(candidates.begin(), candidates.end(), comp);
    candidates.erase(candidates.end() - std::min(count, candidates.size()), candidates.end());
}

bool SelectNodeToEvict(std::vector<NodeEvictionCandidate>& candidates, NodeId& victim)
{
    if (candidates.empty()) return false;

    // An attacker controls few net groups, and cannot easily fake low
    // latency, fresh transactions and blocks or a long-standing
    // connection: peers strong in any of these keep their slot.
    ProtectTail(candidates, CompareNetGroupKeyed, 4);
    if (candidates.empty()) return false;
    ProtectTail(candidates, ReverseCompareNodeMinPingTime, 8);
    if (candidates.empty()) return false;
    ProtectTail(candidates, CompareNodeTXTime, 4);
    if (candidates.empty()) return false;
    ProtectTail(candidates, CompareNodeBlockTime, 4);
    if (candidates.empty()) return false;
    ProtectTail(candidates, ReverseCompareNodeTimeConnected, candidates.size() / 2);
    if (candidates.empty()) return false;

    // The remaining candidates are in order of connection time, newest
    // first; the largest net group loses its newest member, and of equal
    // groups the one whose newest member came last.
    uint64_t naMostConnections = 0;
    unsigned int nMostConnections = 0;
    int64_t nMostConnectionsTime = 0;
    std::map<uint64_t, std::vector<NodeEvictionCandidate>> mapNetGroupNodes;
    for (const NodeEvictionCandidate& node : candidates) {
        std::vector<NodeEvictionCandidate>& group = mapNetGroupNodes[node.nKeyedNetGroup];
        group.push_back(node);
        const int64_t grouptime = group[0].nTimeConnected;
        if (group.size() > nMostConnections || (group.size() == nMostConnections && grouptime > nMostConnectionsTime)) {
            nMostConnections = group.size();
            nMostConnectionsTime = grouptime;
            naMostConnections = node.nKeyedNetGroup;
        }
    }
    victim = mapNetGroupNodes[naMostConnections].front().id;
    return true;
}

bool CConnman::AttemptToEvictConnection()
{
    std::vector<NodeEvictionCandidate> vEvictionCandidates;
    {
        LOCK(cs_vNodes);
        for (CNode* node : vNodes) {
            if (node->fWhitelisted || !node->fInbound || node->fDisconnect) continue;
            bool fRelayTxes;
            {
                LOCK(node->cs_filter);
                fRelayTxes = node->fRelayTxes;
            }
            NodeEvictionCandidate candidate = {node->GetId(), node->nTimeConnected, node->nMinPingUsecTime,
                                               node->nLastBlockTime, node->nLastTXTime,
                                               (node->nServices & nRelevantServices) == nRelevantServices, fRelayTxes,
                                               node->addr, node->nKeyedNetGroup};
            vEvictionCandidates.push_back(candidate);
        }
    }

    NodeId victim;
    if (!SelectNodeToEvict(vEvictionCandidates, victim)) return false;

    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes) {
        if (pnode->GetId() == victim) {
            pnode->fDisconnect = true;
            return true;
        }
    }
    return false;
}

uint64_t CConnman::CalculateKeyedNetGroup(const CAddress& ad) const
{
    const std::vector<unsigned char> vchNetGroup(ad.GetGroup());
    return GetDeterministicRandomizer(RANDOMIZER_ID_NETGROUP).Write(vchNetGroup.data(), vchNetGroup.size()).Finalize();
}

bool CConnman::CheckIncomingNonce(uint64_t nonce)
{
    LOCK(cs_vNodes);
    if (setConnectingNonces.count(nonce)) return false;
    for (const CNode* pnode : vNodes) {
        if (!pnode->fSuccessfullyConnected && !pnode->fInbound && pnode->GetLocalNonce() == nonce) return false;
    }
    return true;
}

bool CConnman::IsWhitelistedRange(const CNetAddr& addr)
{
    LOCK(cs_vWhitelistedRange);
    for (const CSubNet& subnet : vWhitelistedRange) {
        if (subnet.Match(addr)) return true;
    }
    return false;
}

void CConnman::AddWhitelistedRange(const CSubNet& subnet)
{
    LOCK(cs_vWhitelistedRange);
    vWhitelistedRange.push_back(subnet);
}

size_t CConnman::GetNodeCount()
{
    LOCK(cs_vNodes);
    return vNodes.size();
}

//
// Inbound acceptance
//

void CConnman::AcceptConnection(const ListenSocket& hListenSocket)
{
    SocketAddress sockaddr;
    SOCKET hSocket = SocketAccept(hListenSocket.socket, sockaddr);
    const int nAcceptErr = GetSocketError();
    CAddress addr;
    int nInbound = 0;

    if (hSocket != INVALID_SOCKET) {
        if (!addr.SetSockAddr(sockaddr.get())) {
            LogPrintf("Warning: Unknown socket family\n");
        }
    }

    const bool whitelisted = hListenSocket.whitelisted || IsWhitelistedRange(addr);
    {
        LOCK(cs_vNodes);
        for (const CNode* pnode : vNodes) {
            if (pnode->fInbound) nInbound++;
        }
    }

    if (hSocket == INVALID_SOCKET) {
        if (!SocketErrorIsWouldBlock(nAcceptErr)) {
            LogPrintf("socket error accept failed: %s\n", NetworkErrorString(nAcceptErr));
        }
        return;
    }

    if (!fNetworkActive) {
        LogPrintf("connection from %s dropped: not accepting new connections\n", addr.ToString());
        CloseSocket(hSocket);
        return;
    }

    SocketSetNoDelay(hSocket);

    if (!whitelisted && IsBanned(addr)) {
        LogPrintf("connection from %s dropped (banned)\n", addr.ToString());
        CloseSocket(hSocket);
        return;
    }

    if (nInbound >= GetMaxInbound()) {
        if (!AttemptToEvictConnection()) {
            LogPrint("net", "failed to find an eviction candidate - connection dropped (full)\n");
            CloseSocket(hSocket);
            return;
        }
    }

    const NodeId id = GetNewNodeId();
    const uint64_t nonce = GetDeterministicRandomizer(RANDOMIZER_ID_LOCALHOSTNONCE).Write(id).Finalize();

    CNode* pnode = new CNode(id, nLocalServices, GetBestHeight(), hSocket, addr, CalculateKeyedNetGroup(addr), nonce, "",
                             true);
    pnode->fWhitelisted = whitelisted;

    LogPrint("net", "connection from %s accepted\n", addr.ToString());
    AddNode(pnode);
}

//
// Time-outs
//

NodeTimeout CheckNodeTimeout(const CNode& node, int64_t now, int64_t nowMicros)
{
    if (now - node.nTimeConnected <= INITIAL_SILENCE_TIMEOUT) return NodeTimeout::NONE;
    if (node.nLastRecv == 0 || node.nLastSend == 0) return NodeTimeout::NO_FIRST_MESSAGE;
    if (now - node.nLastSend > TIMEOUT_INTERVAL) return NodeTimeout::SEND;
    if (now - node.nLastRecv > (node.nVersion > 60000 ? TIMEOUT_INTERVAL : OLD_PEER_RECV_TIMEOUT)) {
        return NodeTimeout::RECEIVE;
    }
    if (node.nPingNonceSent && node.nPingUsecStart + PING_TIMEOUT_MICROS < nowMicros) return NodeTimeout::PING;
    if (!node.fSuccessfullyConnected) return NodeTimeout::HANDSHAKE;
    return NodeTimeout::NONE;
}

// Applies the time-out that CheckNodeTimeout finds, with its log line.
static void ApplyNodeTimeout(CNode* pnode)
{
    const int64_t now = GetSystemTimeInSeconds();
    const int64_t nowMicros = GetTimeMicros();
    switch (CheckNodeTimeout(*pnode, now, nowMicros)) {
    case NodeTimeout::NONE:
        return;
    case NodeTimeout::NO_FIRST_MESSAGE:
        LogPrint("net", "socket no message in first 60 seconds, %d %d from %d\n", pnode->nLastRecv != 0,
                 pnode->nLastSend != 0, pnode->GetId());
        break;
    case NodeTimeout::SEND:
        LogPrintf("socket sending timeout: %is\n", now - pnode->nLastSend);
        break;
    case NodeTimeout::RECEIVE:
        LogPrintf("socket receive timeout: %is\n", now - pnode->nLastRecv);
        break;
    case NodeTimeout::PING:
        LogPrintf("ping timeout: %fs\n", 0.000001 * (nowMicros - pnode->nPingUsecStart));
        break;
    case NodeTimeout::HANDSHAKE:
        LogPrintf("version handshake timeout from %d\n", pnode->GetId());
        break;
    }
    pnode->fDisconnect = true;
}

//
// The socket handler
//

void CConnman::DisconnectNodes()
{
    {
        LOCK(cs_vNodes);
        std::vector<CNode*> vNodesCopy = vNodes;
        for (CNode* pnode : vNodesCopy) {
            if (!pnode->fDisconnect) continue;
            vNodes.erase(std::remove(vNodes.begin(), vNodes.end(), pnode), vNodes.end());
            pnode->grantOutbound.Release();
            pnode->CloseSocketDisconnect();
            pnode->Release();
            vNodesDisconnected.push_back(pnode);
        }
    }

    // A peer is deleted only when no thread uses it any more; busy locks
    // put it off to a later pass rather than block this thread.
    std::list<CNode*> vNodesDisconnectedCopy = vNodesDisconnected;
    for (CNode* pnode : vNodesDisconnectedCopy) {
        if (pnode->GetRefCount() > 0) continue;
        bool fDelete = false;
        {
            TRY_LOCK(pnode->cs_inventory, lockInv);
            if (lockInv) {
                TRY_LOCK(pnode->cs_vSend, lockSend);
                if (lockSend) fDelete = true;
            }
        }
        if (fDelete) {
            vNodesDisconnected.remove(pnode);
            DeleteNode(pnode);
            fReleaseHeapPending = true;
        }
    }

    // The allocator keeps what departed peers' buffers freed (up to the
    // size of their unfinished messages) as its own: hand it back, at most
    // once a second, and once more after the last departure of a burst.
    const int64_t nNow = GetTimeMillis();
    if (fReleaseHeapPending && nNow - nLastHeapRelease >= 1000) {
        ReleaseFreeHeapMemory();
        nLastHeapRelease = nNow;
        fReleaseHeapPending = false;
    }
}

void CConnman::ReceiveFromNode(CNode* pnode)
{
    char pchBuf[RECEIVE_CHUNK_SIZE];
    ssize_t nBytes = 0;
    int nErr = 0;
    {
        LOCK(pnode->cs_hSocket);
        if (pnode->hSocket == INVALID_SOCKET) return;
        nBytes = SocketRecv(pnode->hSocket, pchBuf, sizeof(pchBuf));
        if (nBytes < 0) nErr = GetSocketError();
    }
    if (nBytes > 0) {
        bool notify = false;
        if (!pnode->ReceiveMsgBytes(pchBuf, nBytes, notify)) pnode->CloseSocketDisconnect();
        RecordBytesRecv(nBytes);
        if (notify) HandOverCompleteMessages(pnode);
    } else if (nBytes == 0) {
        if (!pnode->fDisconnect) LogPrint("net", "socket closed\n");
        pnode->CloseSocketDisconnect();
    } else if (!SocketErrorIsWouldBlock(nErr)) {
        if (!pnode->fDisconnect) LogPrintf("socket recv error %s\n", NetworkErrorString(nErr));
        pnode->CloseSocketDisconnect();
    }
}

void CConnman::ThreadSocketHandler()
{
    while (!interruptNet) {
        DisconnectNodes();

        size_t nCount;
        {
            LOCK(cs_vNodes);
            nCount = vNodes.size();
        }
        if (nCount != nPrevNodeCount) {
            nPrevNodeCount = nCount;
            if (clientInterface) clientInterface->NotifyNumConnectionsChanged(nCount);
        }

        // What to wait for on each socket. A peer with output pending is
        // not read from until it drains, and one over its receive flood
        // limit is not read from at all.
        std::vector<SocketPollEntry> entries;
        for (const ListenSocket& hListenSocket : vhListenSocket) {
            SocketPollEntry e;
            e.s = hListenSocket.socket;
            e.wantRead = true;
            entries.push_back(e);
        }
        {
            LOCK(cs_vNodes);
            for (CNode* pnode : vNodes) {
                bool select_send;
                {
                    LOCK(pnode->cs_vSend);
                    select_send = !pnode->vSendMsg.empty();
                }
                const bool select_recv = !select_send && !pnode->fPauseRecv;
                LOCK(pnode->cs_hSocket);
                if (pnode->hSocket == INVALID_SOCKET) continue;
                // A peer that waits for nothing is left out: poll would
                // report its hang-up on every pass, spinning this thread.
                if (!select_send && !select_recv) continue;
                SocketPollEntry e;
                e.s = pnode->hSocket;
                e.wantRead = select_recv;
                e.wantWrite = select_send;
                entries.push_back(e);
            }
        }

        // Last, and taken off again before the peers' entries are read.
        const bool fWakeWatched = wakeSocketHandler.ReadEnd() != INVALID_SOCKET;
        if (fWakeWatched) {
            SocketPollEntry e;
            e.s = wakeSocketHandler.ReadEnd();
            e.wantRead = true;
            entries.push_back(e);
        }

        int nPoll = SocketPollMany(entries, SOCKET_HANDLER_WAIT_MS);
        if (interruptNet) return;
        if (fWakeWatched) {
            if (entries.back().readable) wakeSocketHandler.Drain();
            entries.pop_back();
        }

        if (nPoll == SOCKET_ERROR) {
            if (!entries.empty()) {
                LogPrintf("socket select error %s\n", NetworkErrorString(GetSocketError()));
                // Try every socket: reads that find nothing are harmless,
                // and a lasting failure must not stall the peers.
                for (SocketPollEntry& e : entries) {
                    e.readable = true;
                    e.writable = false;
                    e.error = false;
                }
            }
            if (!interruptNet.sleep_for(std::chrono::milliseconds(SOCKET_HANDLER_WAIT_MS))) return;
        } else if (nPoll == 0 && entries.empty() && !fWakeWatched) {
            // Nothing to watch: poll returned at once.
            if (!interruptNet.sleep_for(std::chrono::milliseconds(SOCKET_HANDLER_WAIT_MS))) return;
        }

        for (size_t i = 0; i < vhListenSocket.size() && i < entries.size(); ++i) {
            if (vhListenSocket[i].socket != INVALID_SOCKET && entries[i].readable) AcceptConnection(vhListenSocket[i]);
        }

        std::unordered_map<SOCKET, const SocketPollEntry*> ready;
        for (size_t i = vhListenSocket.size(); i < entries.size(); ++i) {
            ready[entries[i].s] = &entries[i];
        }

        std::vector<CNode*> vNodesCopy;
        {
            LOCK(cs_vNodes);
            vNodesCopy = vNodes;
            for (CNode* pnode : vNodesCopy) pnode->AddRef();
        }
        for (CNode* pnode : vNodesCopy) {
            if (interruptNet) return;

            bool recvSet = false, sendSet = false;
            {
                LOCK(pnode->cs_hSocket);
                if (pnode->hSocket == INVALID_SOCKET) continue;
                auto it = ready.find(pnode->hSocket);
                if (it != ready.end()) {
                    recvSet = it->second->readable;
                    sendSet = it->second->writable;
                }
            }

            if (recvSet) ReceiveFromNode(pnode);

            if (sendSet) {
                LOCK(pnode->cs_vSend);
                const size_t nBytes = SocketSendData(pnode);
                if (nBytes) RecordBytesSent(nBytes);
            }

            ApplyNodeTimeout(pnode);
        }
        {
            LOCK(cs_vNodes);
            for (CNode* pnode : vNodesCopy) pnode->Release();
        }
    }
}
