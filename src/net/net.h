// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_NET_H
#define VESTRALON_NET_H

// Peer connections: the peer object CNode with its send and receive queues,
// the framing of messages (CNetMessage on receive, CConnman::PushMessage on
// send), and the connection manager CConnman that owns every peer and the
// network threads.
//
// The peer-to-peer protocol itself (handshake, inventory, blocks) lives in
// peer processing, which the manager reaches only through the hooks of
// CNodeSignals.
//
// Lock order: cs_main before CConnman::cs_vNodes; cs_vNodes before the
// per-peer locks; of those, cs_vSend before cs_hSocket. The per-peer locks
// (cs_inventory, cs_vSend, cs_hSocket, cs_vRecv, cs_vProcessMsg, cs_filter,
// cs_feeFilter, cs_SubVer, cs_addrName, cs_addrLocal) are otherwise taken one
// at a time. CConnman::mutexMsgProc is a leaf, never held while calling out.

#include <common/bloom.h>
#include <common/netaddress.h>
#include <common/protocol.h>
#include <compat/listen.h>
#include <compat/sockets.h>
#include <net/addrdb.h>
#include <net/addrman.h>
#include <net/limitedmap.h>
#include <util/amount.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/sync.h>
#include <util/threadinterrupt.h>
#include <util/uint256.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/signals2/signal.hpp>

class CClientUIInterface;
class CNode;
class CScheduler;

// The largest payload accepted from a peer, in bytes.
static const unsigned int MAX_PROTOCOL_MESSAGE_LENGTH = 4 * 1000 * 1000;
// Addresses queued for one addr message at most.
static const unsigned int MAX_ADDR_TO_SEND = 1000;
// Outbound (full-relay) connections at most.
static const int MAX_OUTBOUND_CONNECTIONS = 8;
// Connections to added nodes at most.
static const int MAX_ADDNODE_CONNECTIONS = 8;
// Default of -maxconnections.
static const unsigned int DEFAULT_MAX_PEER_CONNECTIONS = 125;
// Defaults of -maxreceivebuffer and -maxsendbuffer, in units of 1000 bytes.
static const size_t DEFAULT_MAXRECEIVEBUFFER = 5 * 1000;
static const size_t DEFAULT_MAXSENDBUFFER = 1 * 1000;
// Length of the upload-target cycle, in seconds.
static const uint64_t MAX_UPLOAD_TIMEFRAME = 60 * 60 * 24;
// How often the address and ban files are written, in seconds.
static const int DUMP_ADDRESSES_INTERVAL = 15 * 60;
// Bounds of one peer's request schedule; beyond them AskFor drops requests.
static const unsigned int MAPASKFOR_MAX_SZ = 50000; // MAX_INV_SZ
static const unsigned int SETASKFOR_MAX_SZ = 2 * MAPASKFOR_MAX_SZ;
// Items remembered across all peers with their last request time.
static const unsigned int MAX_INV_SZ = 50000;
// Default of -dnsseed.
static const bool DEFAULT_DNSSEED = true;
// Default of -forcednsseed.
static const bool DEFAULT_FORCEDNSSEED = false;
// Mean interval between feeler connections, in seconds.
static const int FEELER_INTERVAL = 120;
// Default of -bantime, in seconds.
static const unsigned int DEFAULT_MISBEHAVING_BANTIME = 60 * 60 * 24;

// The per-command counters put every command the node does not know here.
extern const char* const NET_MESSAGE_COMMAND_OTHER;

typedef int64_t NodeId;

// Command name -> bytes (payload + 24-byte header).
typedef std::map<std::string, uint64_t> mapMsgCmdSize;

// A message ready to be framed: its command and its payload bytes.
struct CSerializedNetMsg {
    CSerializedNetMsg() = default;
    CSerializedNetMsg(CSerializedNetMsg&&) = default;
    CSerializedNetMsg& operator=(CSerializedNetMsg&&) = default;
    // Not copyable: payloads are moved into the send queue.
    CSerializedNetMsg(const CSerializedNetMsg&) = delete;
    CSerializedNetMsg& operator=(const CSerializedNetMsg&) = delete;

    std::vector<unsigned char> data;
    std::string command;
};

// Calls the connected handlers in connection order and stops at the first
// that returns false. True when all return true or none is connected.
struct CombinerAll {
    typedef bool result_type;

    template <typename I>
    bool operator()(I first, I last) const
    {
        while (first != last) {
            if (!(*first)) return false;
            ++first;
        }
        return true;
    }
};

class CConnman;

// The hooks through which the connection manager reaches peer processing.
// Handlers run on the raising thread: ProcessMessages and SendMessages on
// the message handler ("msghand"), InitializeNode on the thread that
// created the peer (before it joins the peer list), FinalizeNode on the
// thread that deletes it (the socket thread, or the one running Stop).
struct CNodeSignals {
    // The peer has more work: the message handler starts its next pass at
    // once instead of sleeping.
    boost::signals2::signal<bool(CNode*, CConnman&, std::atomic<bool>&), CombinerAll> ProcessMessages;
    // Runs under the peer's cs_sendProcessing; the result is ignored.
    boost::signals2::signal<bool(CNode*, CConnman&, std::atomic<bool>&), CombinerAll> SendMessages;
    boost::signals2::signal<void(CNode*, CConnman&)> InitializeNode;
    // The flag enters false; a handler sets it to have the address manager
    // record the connection time.
    boost::signals2::signal<void(NodeId, bool&)> FinalizeNode;
};

// The process-wide hub.
CNodeSignals& GetNodeSignals();

// A received message under assembly: the 24-byte header, then the payload.
// Owned by the socket thread until complete, then by peer processing.
class CNetMessage
{
private:
    mutable CDoubleSHA256 hasher; // fed with every payload byte as it arrives
    mutable uint256 data_hash;    // the payload hash, once computed

public:
    bool in_data; // the header is complete; the payload is being read

    CDataStream hdrbuf; // the header bytes as they arrive
    CMessageHeader hdr; // the parsed header
    unsigned int nHdrPos;

    CDataStream vRecv; // the payload
    unsigned int nDataPos;

    int64_t nTime; // microseconds at which the message became complete

    CNetMessage(const unsigned char* pchMessageStartIn, int nTypeIn, int nVersionIn);

    bool complete() const
    {
        if (!in_data) return false;
        return (hdr.nMessageSize == nDataPos);
    }

    // The payload's double SHA-256. Only for a complete message (asserted).
    const uint256& GetMessageHash() const;

    void SetVersion(int nVersionIn)
    {
        hdrbuf.SetVersion(nVersionIn);
        vRecv.SetVersion(nVersionIn);
    }

    // Takes header bytes; returns the count taken, or -1 when the complete
    // header does not parse or announces more than MAX_SIZE bytes. Start
    // bytes, checksum and command are checked by peer processing.
    int readHeader(const char* pch, unsigned int nBytes);
    // Takes payload bytes; returns the count taken. The buffer grows at most
    // 256 KiB beyond what has arrived, so a large announced size alone
    // allocates nothing.
    int readData(const char* pch, unsigned int nBytes);
};

// The state of one added node (an -addnode value or an RPC addnode entry).
struct AddedNodeInfo {
    std::string strAddedNode; // the entry as stored
    CService resolvedAddress; // the matching peer's address; invalid when not connected
    bool fConnected;
    bool fInbound; // the matching peer connected to us
};

// A snapshot of one peer, for getpeerinfo and the GUI's peer table.
class CNodeStats
{
public:
    NodeId nodeid;
    ServiceFlags nServices;
    bool fRelayTxes;
    int64_t nLastSend;
    int64_t nLastRecv;
    int64_t nTimeConnected;
    int64_t nTimeOffset;
    std::string addrName;
    int nVersion;
    std::string cleanSubVer;
    bool fInbound;
    bool fAddnode;
    int nStartingHeight;
    uint64_t nSendBytes;
    mapMsgCmdSize mapSendBytesPerMsgCmd;
    uint64_t nRecvBytes;
    mapMsgCmdSize mapRecvBytesPerMsgCmd;
    bool fWhitelisted;
    double dPingTime;
    double dPingWait;
    double dMinPing;
    std::string addrLocal;
    CAddress addr;
};

// One peer connection. Created by the connection manager with one reference
// held for the peer list; deleted only once it is off the list, no thread
// holds a reference and its inventory and send locks are free. Fields are
// guarded as commented; "msghand" fields are only touched by peer
// processing on the message handler thread; atomics need no lock; fields
// "set before publishing" are written by the creator before the peer joins
// the peer list and only read afterwards.
class CNode
{
    friend class CConnman;

public:
    std::atomic<ServiceFlags> nServices;
    ServiceFlags nServicesExpected; // set before publishing
    SOCKET hSocket;                 // cs_hSocket
    size_t nSendSize;               // cs_vSend: bytes of vSendMsg not yet fully sent, whole buffers
    size_t nSendOffset;             // cs_vSend: bytes of the first buffer already sent
    uint64_t nSendBytes;            // cs_vSend
    std::deque<std::vector<unsigned char>> vSendMsg; // cs_vSend: header and payload buffers
    CCriticalSection cs_vSend;
    CCriticalSection cs_hSocket;
    CCriticalSection cs_vRecv;

    CCriticalSection cs_vProcessMsg;
    std::list<CNetMessage> vProcessMsg; // cs_vProcessMsg: complete messages, oldest first
    size_t nProcessQueueSize;           // cs_vProcessMsg: sum of payload + 24 over vProcessMsg
    // cs_vProcessMsg: how many leading messages of vProcessMsg peer
    // processing has already looked ahead at (see ProcessMessages).
    size_t nProcessMsgLookedAt = 0;

    CCriticalSection cs_sendProcessing; // held around the SendMessages hook

    std::deque<CInv> vRecvGetData; // msghand
    uint64_t nRecvBytes;           // cs_vRecv
    std::atomic<int> nRecvVersion;

    std::atomic<int64_t> nLastSend; // seconds
    std::atomic<int64_t> nLastRecv; // seconds
    const int64_t nTimeConnected;   // seconds, system clock
    std::atomic<int64_t> nTimeOffset;
    const CAddress addr;
    std::atomic<int> nVersion;
    // strSubVer is what the peer sent; cleanSubVer is safe to show and log.
    std::string strSubVer, cleanSubVer; // cs_SubVer
    CCriticalSection cs_SubVer;
    bool fWhitelisted; // set before publishing
    bool fFeeler;      // set before publishing
    bool fOneShot;     // set before publishing
    bool fAddnode;     // set before publishing
    bool fClient;      // msghand
    const bool fInbound;
    std::atomic_bool fSuccessfullyConnected;
    std::atomic_bool fDisconnect;
    // We use fRelayTxes for two purposes: the version message's relay flag
    // and, for light clients, whether a filter was loaded.
    bool fRelayTxes; // cs_filter
    bool fSentAddr;  // msghand
    CSemaphoreGrant grantOutbound;
    CCriticalSection cs_filter;
    CBloomFilter* pfilter; // cs_filter; owned, never null
    std::atomic<int> nRefCount;

    const uint64_t nKeyedNetGroup;
    std::atomic_bool fPauseRecv;
    std::atomic_bool fPauseSend;

protected:
    mapMsgCmdSize mapSendBytesPerMsgCmd; // cs_vSend
    mapMsgCmdSize mapRecvBytesPerMsgCmd; // cs_vRecv

public:
    uint256 hashContinue; // msghand
    std::atomic<int> nStartingHeight;

    // Address relay, msghand.
    std::vector<CAddress> vAddrToSend;
    CRollingBloomFilter addrKnown;
    bool fGetAddr;
    int64_t nNextAddrSend;      // microseconds
    int64_t nNextLocalAddrSend; // microseconds

    // Inventory, cs_inventory.
    CRollingBloomFilter filterInventoryKnown;
    std::set<uint256> setInventoryTxToSend;
    std::vector<uint256> vInventoryBlockToSend;
    CCriticalSection cs_inventory;
    // The request schedule; guarded by the callers' cs_main.
    std::set<uint256> setAskFor;
    std::multimap<int64_t, CInv> mapAskFor; // microseconds -> item
    int64_t nNextInvSend;                   // msghand, microseconds
    std::vector<uint256> vBlockHashesToAnnounce; // cs_inventory
    bool fSendMempool;                           // cs_inventory

    std::atomic<int64_t> timeLastMempoolReq; // seconds
    std::atomic<int64_t> nLastBlockTime;     // seconds
    std::atomic<int64_t> nLastTXTime;        // seconds

    // Pings, microseconds.
    std::atomic<uint64_t> nPingNonceSent; // 0: none outstanding
    std::atomic<int64_t> nPingUsecStart;
    std::atomic<int64_t> nPingUsecTime;
    std::atomic<int64_t> nMinPingUsecTime;
    std::atomic<bool> fPingQueued;

    CAmount minFeeFilter; // cs_feeFilter
    CCriticalSection cs_feeFilter;
    CAmount lastSentFeeFilter;     // msghand
    int64_t nextSendTimeFeeFilter; // msghand, microseconds

    CNode(NodeId id, ServiceFlags nLocalServicesIn, int nMyStartingHeightIn, SOCKET hSocketIn, const CAddress& addrIn,
          uint64_t nKeyedNetGroupIn, uint64_t nLocalHostNonceIn, const std::string& addrNameIn = "", bool fInboundIn = false);
    // Closes the socket if still open, frees the filter and returns a held
    // outbound slot.
    ~CNode();

    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

private:
    const NodeId id;
    const uint64_t nLocalHostNonce;
    const ServiceFlags nLocalServices;
    const int nMyStartingHeight;
    int nSendVersion; // set once, by peer processing
    std::list<CNetMessage> vRecvMsg; // cs_vRecv, socket thread only; at most the last is incomplete

    mutable CCriticalSection cs_addrName;
    std::string addrName; // cs_addrName

    CService addrLocal; // cs_addrLocal
    mutable CCriticalSection cs_addrLocal;

public:
    NodeId GetId() const { return id; }
    uint64_t GetLocalNonce() const { return nLocalHostNonce; }
    int GetMyStartingHeight() const { return nMyStartingHeight; }
    ServiceFlags GetLocalServices() const { return nLocalServices; }

    int GetRefCount() const
    {
        assert(nRefCount >= 0);
        return nRefCount;
    }
    CNode* AddRef()
    {
        nRefCount++;
        return this;
    }
    void Release() { nRefCount--; }

    // Cuts received bytes into messages at the end of vRecvMsg and counts
    // them; `complete` tells whether at least one message was completed.
    // False when the peer must be disconnected (a header that does not
    // parse, or a payload above MAX_PROTOCOL_MESSAGE_LENGTH, refused as soon
    // as the header is in); the counters already updated stay. Only the
    // socket thread calls it.
    bool ReceiveMsgBytes(const char* pch, unsigned int nBytes, bool& complete);

    void SetRecvVersion(int nVersionIn) { nRecvVersion = nVersionIn; }
    int GetRecvVersion() const { return nRecvVersion; }
    // Stores the version once; a second call is logged and ignored.
    void SetSendVersion(int nVersionIn);
    // The version set by SetSendVersion; INIT_PROTO_VERSION (logged as an
    // error) while unset.
    int GetSendVersion() const;

    // The name the peer is known by. (Also written by the outbound code.)
    std::string GetAddrName() const;
    // Sets the name only while it is still empty. Takes cs_addrName.
    void MaybeSetAddrName(const std::string& addrNameIn);

    // The address the peer says it sees us at (from its "version"). Set
    // once: a second call keeps the first address and logs an error. Takes
    // cs_addrLocal.
    void SetAddrLocal(const CService& addrLocalIn);
    CService GetAddrLocal() const;

    // Queues an address for the peer's next addr message unless it is
    // invalid or known to the peer; with 1000 queued a random one is
    // replaced. msghand.
    void PushAddress(const CAddress& _addr, FastRandomContext& insecure_rand);

    // Remembers that the peer has the item; takes cs_inventory.
    void AddInventoryKnown(const CInv& inv);
    // Queues a transaction (unless known to the peer) or block announcement;
    // other types are ignored. Takes cs_inventory.
    void PushInventory(const CInv& inv);

    // Schedules a request for the item: at once for the first request of it
    // from any peer, two minutes after the previous one otherwise. Caller
    // holds cs_main.
    void AskFor(const CInv& inv);

    // Sets fDisconnect and closes the socket (once). Takes cs_hSocket.
    void CloseSocketDisconnect();

    // Fills `stats`, taking each peer lock only around what it guards.
    void copyStats(CNodeStats& stats);
};

// The connection manager: owns every peer, the peer list and the network
// threads. Start-up creates one (g_connman), calls Start; shutdown calls
// Interrupt, then Stop, then destroys it.
class CConnman
{
public:
    struct Options {
        ServiceFlags nLocalServices = NODE_NONE;
        ServiceFlags nRelevantServices = NODE_NONE;
        int nMaxConnections = 0;
        int nMaxOutbound = 0;
        int nMaxAddnode = 0;
        int nMaxFeeler = 0;
        int nBestHeight = 0;
        CClientUIInterface* uiInterface = nullptr;
        unsigned int nSendBufferMaxSize = 0;
        unsigned int nReceiveFloodSize = 0;
        uint64_t nMaxOutboundTimeframe = 0;
        uint64_t nMaxOutboundLimit = 0;
    };

    // A listening socket; peers accepted on a whitelisted one are
    // whitelisted.
    struct ListenSocket {
        SOCKET socket;
        bool whitelisted;

        ListenSocket(SOCKET socket_, bool whitelisted_) : socket(socket_), whitelisted(whitelisted_) {}
    };

    // The two keys of the deterministic randomizers, fresh random values at
    // every start.
    CConnman(uint64_t seed0, uint64_t seed1);
    // Interrupt, then Stop.
    ~CConnman();

    CConnman(const CConnman&) = delete;
    CConnman& operator=(const CConnman&) = delete;

    // Starts the network threads: the socket handler ("net"), then the
    // message handler ("msghand"). Bind the listening sockets first. Always
    // returns true; a thread that cannot be created throws the platform's
    // error (std::system_error).
    bool Start(CScheduler& scheduler, std::string& strNodeError, Options options);
    // Makes every network thread leave its loop and pending SOCKS5
    // handshakes give up. Joins nothing; may be called more than once.
    void Interrupt();
    // Joins the threads, disconnects and deletes every peer and frees the
    // slot semaphores. Call Interrupt first, or Stop waits for the threads.
    void Stop();

    // Switching off disconnects every peer; no connections are made while
    // off. Raises uiInterface's NotifyNetworkActiveChanged either way.
    void SetNetworkActive(bool active);
    bool GetNetworkActive() const { return fNetworkActive; }

    // Frames `msg` and queues it (the payload is moved); written at once
    // when the queue was empty. Sets the peer's fPauseSend when its queue
    // exceeds the send buffer limit, but never refuses a message. Any
    // thread; takes the peer's cs_vSend.
    void PushMessage(CNode* pnode, CSerializedNetMsg&& msg);

    // Calls func for every fully connected peer, in list order, holding
    // cs_vNodes for the whole walk (func may take only per-peer locks).
    template <typename Callable>
    void ForEachConnectedNode(Callable&& func)
    {
        LOCK(cs_vNodes);
        for (CNode* node : vNodes) {
            if (NodeFullyConnected(node)) func(node);
        }
    }

    // The same, then post() while cs_vNodes is still held: for choices
    // over all peers that must act on the peers they chose.
    template <typename Callable, typename CallableAfter>
    void ForEachConnectedNodeThen(Callable&& pre, CallableAfter&& post)
    {
        LOCK(cs_vNodes);
        for (CNode* node : vNodes) {
            if (NodeFullyConnected(node)) pre(node);
        }
        post();
    }

    // One snapshot per peer of the peer list, in list order.
    void GetNodeStats(std::vector<CNodeStats>& vstats);

    // Moves the leading complete messages of the peer's receive list to its
    // processing queue, updates the receive pause flag and wakes the message
    // handler. The socket thread calls it after ReceiveMsgBytes reported a
    // completed message.
    void HandOverCompleteMessages(CNode* pnode);

    // Writes queued send buffers until the socket would block. Caller holds
    // the peer's cs_vSend. Returns the bytes written. A send error other than
    // a transient one disconnects the peer.
    size_t SocketSendData(CNode* pnode) const;

    // The last step of creating a peer (inbound or outbound): the peer
    // list's reference is taken, InitializeNode is raised on the calling
    // thread, and the peer joins the end of the peer list. The manager owns
    // it from then on.
    void AddNode(CNode* pnode);

    NodeId GetNewNodeId();
    ServiceFlags GetLocalServices() const { return nLocalServices; }
    int GetBestHeight() const { return nBestHeight; }
    void SetBestHeight(int height) { nBestHeight = height; }
    unsigned int GetReceiveFloodSize() const { return nReceiveFloodSize; }
    unsigned int GetSendBufferSize() const { return nSendBufferMaxSize; }

    // A SipHash-2-4 hasher under the manager's two keys with `id` already
    // written; the caller writes its data and finalizes.
    CSipHasher GetDeterministicRandomizer(uint64_t id) const;

    void WakeMessageHandler();

    // Traffic totals of all peers.
    void RecordBytesRecv(uint64_t bytes);
    void RecordBytesSent(uint64_t bytes);
    uint64_t GetTotalBytesRecv();
    uint64_t GetTotalBytesSent();

    // A peer that is connected, finished the handshake and is not being
    // disconnected.
    static bool NodeFullyConnected(const CNode* pnode);

    // --- Outbound connections and the address manager's forwarders
    // (net_outbound.cpp) ---

    // The one gate for every outbound attempt. Refuses (false, no effect)
    // while interrupted or switched off, a local, banned or already connected
    // address (without pszDest), or a name already connected (with pszDest).
    // A grant given is moved into the new peer. Any thread but the socket
    // thread; no lock held while connecting.
    bool OpenNetworkConnection(const CAddress& addrConnect, bool fCountFailure, CSemaphoreGrant* grantOutbound = nullptr,
                               const char* pszDest = nullptr, bool fOneShot = false, bool fFeeler = false,
                               bool fAddnode = false);
    // Queues a destination to connect to once, to learn addresses.
    void AddOneShot(const std::string& strDest);

    // --- Added nodes (net_addednodes.cpp) ---

    // Appends strNode to the added-node list; false (no change) when the
    // very same text is listed. Entries compare as exact bytes: no name
    // resolution, no case folding, no port normalisation.
    bool AddNode(const std::string& strNode);
    // Removes the first entry equal to strNode; false when there is none.
    bool RemoveAddedNode(const std::string& strNode);
    // One row per entry, in list order. An entry that reads as a numeric
    // address (default port when it has none) matches the peer with exactly
    // that address and port; any other entry the peer whose address name is
    // that text. Takes cs_vAddedNodes for the copy, then cs_vNodes for the
    // matching, never both at once.
    std::vector<AddedNodeInfo> GetAddedNodeInfo();

    // --- DNS seeding (net_dnsseed.cpp) ---

    // The body of "dnsseed" (started by Start with -dnsseed, the default):
    // unless -forcednsseed or the address manager is empty, waits 11 s and
    // gives up when two fully connected peers offer the relevant services;
    // then asks every seed of the network for addresses (through the name
    // proxy as one-shots when one is set) and adds them to the address
    // manager. Returns when done or interrupted. Public so that tests can
    // run it on their own thread.
    void ThreadDNSAddressSeed();

    // Test seams of the "addcon" and "dnsseed" threads; set them before
    // Start. dnsLookup resolves a seed's name (all addresses, DNS allowed;
    // unset: LookupHost). netSleep is their interruptible wait, false when
    // interrupted (unset: interruptNet's).
    std::function<bool(const std::string& name, std::vector<CNetAddr>& addrs)> dnsLookup;
    std::function<bool(std::chrono::milliseconds)> netSleep;

    enum NumConnections {
        CONNECTIONS_NONE = 0,
        CONNECTIONS_IN = (1U << 0),
        CONNECTIONS_OUT = (1U << 1),
        CONNECTIONS_ALL = (CONNECTIONS_IN | CONNECTIONS_OUT),
    };
    size_t GetNodeCount(NumConnections flags);

    // Peer lookups under cs_vNodes; the pointer is only safe while the
    // caller keeps the peer alive (cs_vNodes or a reference).
    CNode* FindNode(const std::string& addrName);
    CNode* FindNode(const CService& addr);
    CNode* FindNode(const CNetAddr& ip);
    CNode* FindNode(const CSubNet& subNet);
    bool DisconnectNode(NodeId id);
    bool DisconnectNode(const std::string& strNode);
    // Runs func with cs_vNodes held on the fully connected peer of that id;
    // false when there is none.
    bool ForNode(NodeId id, std::function<bool(CNode* pnode)> func);

    void MarkAddressGood(const CAddress& addr);
    void SetServices(const CService& addr, ServiceFlags nServices);
    std::vector<CAddress> GetAddresses();
    size_t GetAddressCount() const;
    void AddNewAddresses(const std::vector<CAddress>& vAddr, const CAddress& addrFrom, int64_t nTimePenalty = 0);
    void AddNewAddress(const CAddress& addr, const CAddress& addrFrom, int64_t nTimePenalty = 0);

    // One pass of the "opencon" loop after its one-shot step: waits for an
    // outbound slot, adds the fixed seeds when due, picks a regular or feeler
    // address and opens it. nStart is the thread's start time (seconds);
    // nNextFeeler the feeler timer (microseconds), advanced when a feeler is
    // due. Public so that tests can drive it with a dial observer.
    void OpenConnectionsPass(int64_t nStart, int64_t& nNextFeeler);
    // The selection loop of a pass: the address to connect to, or an
    // invalid one. nTriesOut receives the tries used.
    CAddress SelectAddressToConnect(bool fFeeler, const std::set<std::vector<unsigned char>>& setConnected,
                                    int nOutbound, int nOutboundRelevant, int* nTriesOut = nullptr);
    // Takes one queued one-shot and tries it.
    void ProcessOneShot();

    // Test seam: when set, OpenNetworkConnection reports each destination
    // that passed its refusals here (address, destination name or "",
    // feeler, one-shot) and dials only when it returns true. Set it while
    // no thread opens connections (before Start, or with -connect=0).
    std::function<bool(const CAddress&, const std::string&, bool, bool)> dialObserver;

    // The address manager, for start-up and tests; its own lock guards it.
    CAddrMan& GetAddrMan() { return addrman; }

    // --- Bans and the upload target (net_bans.cpp) ---

    // Bans a subnet (or one address) until bantimeoffset seconds from now,
    // or until that absolute time with sinceUnixEpoch; 0 or less means
    // -bantime from now. The expiry is clamped to the 64-bit range. A longer
    // existing ban is left alone. Disconnects the matching peers; a manual
    // ban writes banlist.dat at once. Takes cs_setBanned, then cs_vNodes
    // (never both).
    void Ban(const CNetAddr& netAddr, const BanReason& reason, int64_t bantimeoffset = 0, bool sinceUnixEpoch = false);
    void Ban(const CSubNet& subNet, const BanReason& reason, int64_t bantimeoffset = 0, bool sinceUnixEpoch = false);
    void ClearBanned(); // RPC clearbanned; writes banlist.dat
    // The exact subnet is listed and not run out.
    bool IsBanned(const CSubNet& subnet);
    // Some listed subnet not run out contains the address.
    bool IsBanned(const CNetAddr& ip);
    // Removes the exact subnet (not a wider one); false when absent.
    bool Unban(const CNetAddr& ip);
    bool Unban(const CSubNet& ip);
    // A copy of the list, run-out entries not yet swept included.
    void GetBanned(banmap_t& banmap);
    void SetBanned(const banmap_t& banmap);
    void SetBannedSetDirty(bool dirty = true);
    bool BannedSetIsDirty();
    // Removes run-out entries.
    void SweepBanned();
    // Writers of peers.dat and banlist.dat; DumpData does both (the
    // scheduler every 900 s, and Stop).
    void DumpBanlist();
    void DumpAddresses();
    void DumpData();

    void SetMaxOutboundTarget(uint64_t limit);
    uint64_t GetMaxOutboundTarget();
    void SetMaxOutboundTimeframe(uint64_t timeframe);
    uint64_t GetMaxOutboundTimeframe();
    // Whether the upload target of the cycle is reached; with
    // historicalBlockServingLimit, room is kept for one largest block per
    // 600 s left in the cycle.
    bool OutboundTargetReached(bool historicalBlockServingLimit);
    uint64_t GetOutboundTargetBytesLeft();
    uint64_t GetMaxOutboundTimeLeftInCycle();

private:
    // --- Outbound connections (net_outbound.cpp) ---
    void ThreadOpenConnections();
    // "addcon": keeps the added nodes connected, each with a slot of its
    // own (semAddnode) outside the regular outbound slots; retries 60 s
    // after a pass that tried something, else looks again after 2 s.
    void ThreadOpenAddedConnections();
    // The wait of the added-node and seed threads (netSleep when set).
    bool SleepNet(std::chrono::milliseconds duration);
    CNode* ConnectNode(CAddress addrConnect, const char* pszDest, bool fCountFailure);
    // Loads peers.dat and banlist.dat (recreating what cannot be read).
    void LoadAddressAndBanFiles();

    CAddrMan addrman;

    // --- Bans (net_bans.cpp) ---
    banmap_t setBanned;    // cs_setBanned
    CCriticalSection cs_setBanned;
    bool setBannedIsDirty; // cs_setBanned: the list differs from banlist.dat

public:
    // --- Listening, inbound peers and eviction (net_listen.cpp,
    // net_sockethandler.cpp) ---

    // Opens, binds and listens on a socket for addrBind and adds it to the
    // listening sockets; peers accepted on it are whitelisted when
    // fWhitelisted. On failure strError holds the reason (also logged) and
    // nothing is left open. Call before Start.
    bool BindListenPort(const CService& addrBind, std::string& strError, bool fWhitelisted = false);

    // False when an outbound peer still in its handshake sent our nonce:
    // the inbound peer that presents it is ourselves.
    bool CheckIncomingNonce(uint64_t nonce);

    // Whether some -whitelist range contains the address.
    bool IsWhitelistedRange(const CNetAddr& addr);
    void AddWhitelistedRange(const CSubNet& subnet);

    // Marks one inbound peer for disconnection to make room for a new
    // one; false when every inbound peer is protected. Takes cs_vNodes.
    bool AttemptToEvictConnection();

    // The keyed net group of an address: peers of one group share it; the
    // value depends on the manager's secret keys.
    uint64_t CalculateKeyedNetGroup(const CAddress& addr) const;

    // The inbound limit: nMaxConnections - (nMaxOutbound + nMaxFeeler).
    int GetMaxInbound() const { return nMaxConnections - (nMaxOutbound + nMaxFeeler); }

    // The number of peers on the peer list.
    size_t GetNodeCount();

private:
    // The body of the "net" thread: polls the listening sockets and every
    // peer, accepts, reads, writes, applies the time-outs and deletes
    // disconnected peers. Returns when interruptNet fires.
    void ThreadSocketHandler();
    // One pass's deferred removal and deletion of disconnected peers.
    void DisconnectNodes();
    // Reads what is waiting on the peer's socket.
    void ReceiveFromNode(CNode* pnode);
    // Accepts one connection from a listening socket that poll found ready.
    void AcceptConnection(const ListenSocket& hListenSocket);
    // The peer count the UI was last told about; socket thread only.
    size_t nPrevNodeCount = 0;

    void ThreadMessageHandler();
    // Raises FinalizeNode and frees the peer.
    void DeleteNode(CNode* pnode);

    CCriticalSection cs_totalBytesRecv;
    CCriticalSection cs_totalBytesSent;
    uint64_t nTotalBytesRecv;                   // cs_totalBytesRecv
    uint64_t nTotalBytesSent;                   // cs_totalBytesSent
    uint64_t nMaxOutboundTotalBytesSentInCycle; // cs_totalBytesSent
    uint64_t nMaxOutboundCycleStartTime;        // cs_totalBytesSent, seconds
    uint64_t nMaxOutboundLimit;                 // bytes per cycle, 0 = none
    uint64_t nMaxOutboundTimeframe;             // seconds

    std::vector<CSubNet> vWhitelistedRange; // cs_vWhitelistedRange
    CCriticalSection cs_vWhitelistedRange;

    unsigned int nSendBufferMaxSize;
    unsigned int nReceiveFloodSize;

    std::vector<ListenSocket> vhListenSocket;
    std::atomic<bool> fNetworkActive;
    // Set by Start once the address and ban files have been read, so that
    // Stop writes them back.
    bool fAddressesInitialized;

    std::deque<std::string> vOneShots; // cs_vOneShots
    CCriticalSection cs_vOneShots;
    std::vector<std::string> vAddedNodes; // cs_vAddedNodes
    CCriticalSection cs_vAddedNodes;
    std::vector<CNode*> vNodes; // cs_vNodes
    // The local nonces of outbound connections made but not yet on vNodes:
    // their version message may already be out (a send to an empty queue
    // goes at once), and a connection to ourselves must be recognised by
    // it before the node is listed. cs_vNodes.
    std::multiset<uint64_t> setConnectingNonces;
    // Off the peer list, awaiting deletion; only the socket thread and Stop
    // touch it.
    std::list<CNode*> vNodesDisconnected;
    // Socket thread only: peers were deleted since the heap was last given
    // back to the system, and when that was (milliseconds).
    bool fReleaseHeapPending = false;
    int64_t nLastHeapRelease = 0;
    mutable CCriticalSection cs_vNodes;
    std::atomic<NodeId> nLastNodeId;

    ServiceFlags nLocalServices;
    ServiceFlags nRelevantServices;

    CSemaphore* semOutbound;
    CSemaphore* semAddnode;
    int nMaxConnections;
    int nMaxOutbound;
    int nMaxAddnode;
    int nMaxFeeler;
    std::atomic<int> nBestHeight;
    CClientUIInterface* clientInterface;

    const uint64_t nSeed0, nSeed1;

    bool fMsgProcWake; // mutexMsgProc: a wake-up is pending
    std::condition_variable condMsgProc;
    std::mutex mutexMsgProc;
    std::atomic<bool> flagInterruptMsgProc;

    CThreadInterrupt interruptNet;
    // Ends the socket handler's wait when a peer joins vNodes, so that the
    // new socket is watched at once rather than after the wait in progress
    // times out.
    SocketPollWakeUp wakeSocketHandler;

    std::thread threadDNSAddressSeed;
    std::thread threadSocketHandler;
    std::thread threadOpenAddedConnections;
    std::thread threadOpenConnections;
    std::thread threadMessageHandler;
};

// --- Socket handler time-outs and eviction (net_sockethandler.cpp) ---

// A peer that sent or received nothing this long after connecting, or
// that has not finished the handshake by then, is dropped (seconds).
static const int64_t INITIAL_SILENCE_TIMEOUT = 60;
// Longest silence on either direction of a connection (seconds).
static const int TIMEOUT_INTERVAL = 20 * 60;
// Peers of protocol version 60000 or below may stay silent this long
// (seconds).
static const int OLD_PEER_RECV_TIMEOUT = 90 * 60;
// A ping unanswered this long drops the peer (microseconds).
static const int64_t PING_TIMEOUT_MICROS = 20 * 60 * 1000000LL;

// Which time-out, if any, applies to a peer at `now` (seconds, system
// clock) and `nowMicros`. The first matching rule in this order wins.
enum class NodeTimeout { NONE, NO_FIRST_MESSAGE, SEND, RECEIVE, PING, HANDSHAKE };
NodeTimeout CheckNodeTimeout(const CNode& node, int64_t now, int64_t nowMicros);

// What eviction knows of one inbound candidate.
struct NodeEvictionCandidate {
    NodeId id;
    int64_t nTimeConnected;
    int64_t nMinPingUsecTime;
    int64_t nLastBlockTime;
    int64_t nLastTXTime;
    bool fRelevantServices;
    bool fRelayTxes;
    CAddress addr;
    uint64_t nKeyedNetGroup;
};

// The orders of the protection steps: each returns whether a sorts before
// b, so the protected candidates are the last of each sort.
bool CompareNetGroupKeyed(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b);
bool ReverseCompareNodeMinPingTime(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b);
bool CompareNodeTXTime(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b);
bool CompareNodeBlockTime(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b);
bool ReverseCompareNodeTimeConnected(const NodeEvictionCandidate& a, const NodeEvictionCandidate& b);

// The eviction choice over a candidate list (reordered in place): after
// the protections, the most recently connected peer of the largest net
// group. False when every candidate is protected.
bool SelectNodeToEvict(std::vector<NodeEvictionCandidate>& candidates, NodeId& victim);

// --- Local addresses (net_listen.cpp) ---

// Scores of our own addresses, by how they were learnt.
enum {
    LOCAL_NONE,   // unknown
    LOCAL_IF,     // an address of a local interface
    LOCAL_BIND,   // an address we bound to
    LOCAL_UPNP,   // the external address of the UPnP gateway
    LOCAL_MANUAL, // -externalip, or the onion service
    LOCAL_MAX
};

struct LocalServiceInfo {
    int nScore;
    int nPort;
};

static const bool DEFAULT_LISTEN = true;
static const bool DEFAULT_BLOCKSONLY = false;

// Set by start-up before the network starts: -listen, -discover, whether
// we relay transactions (not -blocksonly), and the user agent we send.
extern bool fDiscover;
extern bool fListen;
extern bool fRelayTxes;
extern std::string strSubVersion;

// Our own addresses with their scores and ports, and the limited networks.
// cs_mapLocalHost is innermost: nothing else is locked while it is held.
extern CCriticalSection cs_mapLocalHost;
extern std::map<CNetAddr, LocalServiceInfo> mapLocalHost;

// Adds or raises one of our addresses; false when it is not routable, not
// wanted (discovery off and a score below LOCAL_MANUAL) or on a limited
// network.
bool AddLocal(const CService& addr, int nScore = LOCAL_NONE);
bool AddLocal(const CNetAddr& addr, int nScore = LOCAL_NONE);
bool RemoveLocal(const CService& addr);
bool IsLocal(const CService& addr);
// The best of our addresses for a peer (null: any peer); false when not
// listening or none is known.
bool GetLocal(CService& addr, const CNetAddr* paddrPeer = nullptr);
// Our address for a peer with our services and the adjusted time; the
// unspecified address with the listen port when none is known.
CAddress GetLocalAddress(const CNetAddr* paddrPeer, ServiceFlags nLocalServices);
int GetnScore(const CService& addr);
// A peer reports seeing us at addr: raises its score when it is ours.
bool SeenLocal(const CService& addr);
bool IsPeerAddrLocalGood(CNode* pnode);
// Queues our address for the peer when it is worth advertising.
// Message-handler thread.
void AdvertiseLocal(CNode* pnode);
void SetLimited(enum Network net, bool fLimited = true);
bool IsLimited(enum Network net);
bool IsLimited(const CNetAddr& addr);
bool IsReachable(enum Network net);
bool IsReachable(const CNetAddr& addr);
// Adds the host's interface addresses with LOCAL_IF (when fDiscover).
void Discover();
// -port, or the network's default port.
int GetListenPort();

// Separates the uses of GetDeterministicRandomizer.
static const uint64_t RANDOMIZER_ID_NETGROUP = 0x6c0edd8036ef4036ULL;
static const uint64_t RANDOMIZER_ID_LOCALHOSTNONCE = 0xd93e69e2bbfa5735ULL;
static const uint64_t RANDOMIZER_ID_ADDRESS_RELAY = 0x3cac0035b5866b90ULL;

// --- Outbound timers (net_outbound.cpp) ---

// nNow (microseconds) plus an exponentially distributed delay with a mean of
// average_interval_seconds: the feeler timer and the per-peer send timers.
int64_t PoissonNextSend(int64_t nNow, int average_interval_seconds);

// The one connection manager of the node; null before start-up creates it.
extern std::unique_ptr<CConnman> g_connman;

// For every item, the time (microseconds) it was last scheduled to be
// requested from any peer. Guarded by cs_main (the callers of AskFor).
extern limitedmap<uint256, int64_t> mapAlreadyAskedFor;

#endif // VESTRALON_NET_H
