// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_NET_PROCESSING_H
#define VESTRALON_NET_PROCESSING_H

// Peer message processing: the synchronisation record of every peer
// (CNodeState), misbehaviour scores, the four hooks on the connection
// manager's CNodeSignals, the dispatch of received messages and the version
// handshake.
//
// Everything here except the per-peer locks of CNode is guarded by cs_main:
// the records, the counters and mapBlocksInFlight. cs_main comes before
// every lock of the connection code.

#include <consensus/params.h>
#include <consensus/validationstate.h>
#include <net/blockencodings.h>
#include <net/net.h>
#include <node/powrecord.h>
#include <node/validationinterface.h>
#include <primitives/transaction.h>
#include <util/uint256.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBlockIndex;
class CChainParams;
class CDataStream;
class CNetMsgMaker;
class CRollingBloomFilter;

// Default of -banscore: the misbehaviour score at which a peer is dropped.
static const int DEFAULT_BANSCORE_THRESHOLD = 100;
// Defaults of the relay options the peer logic reads.
static const bool DEFAULT_FEEFILTER = true;
static const unsigned int DEFAULT_MAX_ORPHAN_TRANSACTIONS = 100;
static const unsigned int DEFAULT_BLOCK_RECONSTRUCTION_EXTRA_TXN = 100;
static const bool DEFAULT_WHITELISTRELAY = true;
static const bool DEFAULT_WHITELISTFORCERELAY = true;

// Protocol versions of the handshake rules.
static const int MIN_PEER_PROTO_VERSION = 70002;
static const int SENDHEADERS_VERSION = 70012;
static const int SHORT_IDS_BLOCKS_VERSION = 70014;
static const int NO_BLOOM_VERSION = 70011;
static const int FINAL_ALERT_MAX_VERSION = 70012;
static const int BIP0031_VERSION = 60000; // pings carry a nonce above it
static const unsigned int MAX_SUBVERSION_LENGTH = 256;
static const unsigned int MAX_REJECT_MESSAGE_LENGTH = 111;
// A ping is sent when none was sent for this long (microseconds).
static const int64_t PING_INTERVAL_MICROS = 2 * 60 * 1000000LL;

// Reject codes: those of validation (consensus/validation.h) and the one
// for payloads that do not parse. Every code goes on the wire as one byte.
static const unsigned char REJECT_MALFORMED = 0x01;

// The retired alert system's final message, sent unchanged to peers of
// version FINAL_ALERT_MAX_VERSION or below so that they stop waiting for
// alerts: one length byte and the 92-byte alert, one length byte and its
// 70-byte signature (164 bytes).
extern const std::vector<unsigned char> FINAL_ALERT_MESSAGE;

// A block reject to be sent to a peer (queued by the validation listener).
struct CQueuedBlockReject {
    unsigned char nCode;
    std::string strReason;
    uint256 hashRejected;
};

// A block requested from a peer and not yet received.
struct QueuedBlock {
    uint256 hashBlock;
    const CBlockIndex* pindexBlock; // may be null when the header is not known yet
    bool fHeaderValidated;          // pindexBlock was given: the header was valid at request time
    // The block under reconstruction when it is fetched as a compact block.
    std::unique_ptr<PartiallyDownloadedBlock> pPartialBlock;
};

// What we know of one peer's chain and conduct. Created by InitializeNode,
// destroyed by FinalizeNode; guarded by cs_main.
struct CNodeState {
    const CService addrPeer;
    bool fHandshakeConfirmed;
    int nBanScore;
    bool fBanRequested;
    const std::string strPeerName;
    std::vector<CQueuedBlockReject> vPendingRejects;
    const CBlockIndex* pindexPeerBest;
    uint256 hashUnknownAnnounced;
    const CBlockIndex* pindexCommonAncestor;
    const CBlockIndex* pindexLastHeaderSent;
    int nUnconnectingHeaders;
    bool fHeaderSyncStarted;
    int64_t nStallStartTime; // microseconds; 0: not stalling
    std::list<QueuedBlock> listBlocksInFlight;
    int64_t nDownloadStartTime; // microseconds
    int nInFlightCount;
    int nInFlightValidHeaders;
    bool fPreferredForDownload;
    bool fWantsHeaderAnnounce;
    bool fWantsCompactAnnounce;
    bool fOffersCompactBlocks;
    bool fWitnessCapable;
    bool fWantsWitnessCompact;
    bool fCompactVersionAgreed;
    // Blocks of the active chain served to the peer: the highest height
    // whose header was handed to powWarmer ahead of its request (0: none).
    int nServeWarmedHeight;

    CNodeState(CService addrIn, std::string addrNameIn);
};

// A peer's record for getpeerinfo and the GUI.
struct CNodeStateStats {
    int nMisbehavior;
    int nSyncHeight;
    int nCommonHeight;
    std::vector<int> vHeightInFlight;
};

// The process-wide state of peer processing; all under cs_main.
extern std::map<NodeId, CNodeState> mapNodeState;
extern int nPreferredDownload;
extern int nPeersWithValidatedDownloads;
extern int nSyncStarted;
extern std::map<uint256, std::pair<NodeId, std::list<QueuedBlock>::iterator>> mapBlocksInFlight;
extern std::unique_ptr<CRollingBloomFilter> recentRejects;
// Announcements to a peer wait while our new height is at most the height
// it reported at connection minus this.
static const int ANNOUNCE_HEIGHT_SLACK = 2000;

// Time of the last new chain tip (seconds), for the wallet's rebroadcast.
extern std::atomic<int64_t> nTimeBestReceived;

// Entries of one "getdata" the send loop builds at most.
static const unsigned int MAX_GETDATA_SZ = 1000;

// Background proof-of-work checks of headers the message handler is about
// to check: a peer's header batches waiting behind other messages, the
// blocks a peer asked for (ReadBlockFromDisk checks each one's header
// again when it is served). Running while a PeerLogicValidation exists.
extern CProofOfWorkWarmer powWarmer;
// Block type items served to a peer beyond the one being served now have
// their headers checked ahead, at most this many per "getdata".
static const unsigned int MAX_GETDATA_WARM = 128;
// Hands the headers of the known, stored blocks that vInv asks for to
// powWarmer (the first item skipped when fFirstNow: it is served at once by
// the calling thread). Takes cs_main.
void WarmRequestedBlocks(const std::vector<CInv>& vInv, bool fFirstNow, const Consensus::Params& consensusParams);

// The peer's record, or null. Caller holds cs_main.
CNodeState* State(NodeId pnode);

// Adds `howmuch` to the peer's score; the first time the score reaches
// -banscore a ban is requested, carried out by the next
// SendRejectsAndCheckIfBanned. Unknown peers and 0 are ignored. Caller holds
// cs_main.
void Misbehaving(NodeId pnode, int howmuch);

// Sends the peer's queued block rejects and carries out a requested ban:
// whitelisted and addnode peers are only warned about, others are
// disconnected (and, unless they are local, banned). True when a ban request
// was consumed. Caller holds cs_main; the peer must have a record.
bool SendRejectsAndCheckIfBanned(CNode* pnode, CConnman& connman);

// Fills `stats`; false (stats untouched) for an unknown peer. Takes cs_main.
bool GetNodeStateStats(NodeId nodeid, CNodeStateStats& stats);

// Recounts whether the peer is a preferred download source. Caller holds
// cs_main.
void RefreshPreferredDownload(CNode* pnode, CNodeState* state);

// The CNodeSignals hooks. InitializeNode sends our "version" to outbound
// peers at once; inbound peers get it in reply to theirs.
void InitializeNode(CNode* pnode, CConnman& connman);
void FinalizeNode(NodeId nodeid, bool& fUpdateConnectionTime);

// Processes at most one message of the peer's queue; true when more work is
// waiting. Message handler thread only.
bool ProcessMessages(CNode* pfrom, CConnman& connman, std::atomic<bool>& interrupt);

// The handler of one message. False when the message failed (logged by
// ProcessMessages). Throws the stream's failure for a truncated or malformed
// payload.
bool ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv, int64_t nTimeReceived,
                    const CChainParams& chainparams, CConnman& connman, std::atomic<bool>& interrupt);

// What the node volunteers to the peer on each message-handler pass. Takes
// cs_main only if free. Always true.
bool SendMessages(CNode* pto, CConnman& connman, std::atomic<bool>& interrupt);

// Queues our "version" (written with INIT_PROTO_VERSION) with time nTime.
void PushNodeVersion(CNode* pnode, CConnman& connman, int64_t nTime);

// Connects / disconnects ProcessMessages, SendMessages, InitializeNode and
// FinalizeNode, in this order.
void RegisterNodeSignals(CNodeSignals& nodeSignals);
void UnregisterNodeSignals(CNodeSignals& nodeSignals);

// ---------------------------------------------------------------------------
// Block download tracking (net_processing_download.cpp)
//
// Which block is requested from which peer (one peer per block), what each
// peer is known to have, the choice of the next blocks inside the download
// window, and the two rules that drop a slow peer. Every function here
// requires cs_main and an existing record for the peers it names (a missing
// record is a broken invariant). Nothing here sends a message.

// How far beyond the common ancestor blocks are requested.
static const int DOWNLOAD_WINDOW_BLOCKS = 1024;
// Requests outstanding at one peer.
static const int MAX_BLOCKS_IN_FLIGHT_PER_PEER = 16;
// A peer that holds the download window up this long is dropped (microseconds).
static const int64_t BLOCK_STALL_TIMEOUT = 2 * 1000000;
// Block download time-out in millionths of a block interval: the fixed part
// and the part added per other peer downloading blocks with valid headers.
static const int64_t DOWNLOAD_TIMEOUT_BASE = 1000000;
static const int64_t DOWNLOAD_TIMEOUT_PER_PEER = 500000;
// Least number of headers walked per step of the block choice.
static const int FETCH_BATCH_MIN = 128;
// Block intervals within which the tip counts as recent for direct fetch.
static const int DIRECT_FETCH_INTERVALS = 20;

// Forgets the request of the block, whoever it was made to. False when it
// was not in flight. The owner's next request starts its clock now.
bool MarkBlockAsReceived(const uint256& hash);

// Records a request of the block from the peer, taking it over from any
// other peer. pindex may be null (header not known). When pit is given it
// receives the position of the record in the peer's list. False (and *pit
// set to the existing record) when the block is already in flight from this
// same peer. fPartialBlock: a new record gets an empty
// PartiallyDownloadedBlock over the process-wide pool (a compact block).
bool MarkBlockAsInFlight(NodeId nodeid, const uint256& hash, const Consensus::Params& consensusParams,
                         const CBlockIndex* pindex = nullptr, std::list<QueuedBlock>::iterator** pit = nullptr,
                         bool fPartialBlock = false);

// Turns a pending unknown announcement into the peer's best known block once
// its header is known.
void ProcessBlockAvailability(NodeId nodeid);

// Takes note that the peer announced the block (known or not).
void UpdateBlockAvailability(NodeId nodeid, const uint256& hash);

// Whether the peer is known to have the header of pindex.
bool PeerHasHeader(const CNodeState* state, const CBlockIndex* pindex);

// Whether our tip is recent enough to fetch announced blocks at once.
bool CanDirectFetch(const Consensus::Params& consensusParams);

// Inventory flags for a block request to this peer (the witness flag when
// both sides serve witness data). The last two arguments are unused.
uint32_t GetFetchFlags(const CNode* pfrom, const CBlockIndex* pprev, const Consensus::Params& chainparams);

// The last common ancestor of two entries of one block tree.
const CBlockIndex* LastSharedAncestor(const CBlockIndex* pa, const CBlockIndex* pb);

// Appends up to count entries to request from the peer next, lowest first;
// may name in nodeStaller the peer that holds the window up.
void ChooseBlocksToDownload(NodeId nodeid, unsigned int count, std::vector<const CBlockIndex*>& vBlocks,
                            NodeId& nodeStaller, const Consensus::Params& consensusParams);

// The download supervision of one peer at time nNow (microseconds): true
// when the peer stalled the window too long or its oldest request is
// overdue; the peer is then logged and marked for disconnection.
bool CheckBlockDownloadTimeouts(CNode* pto, CNodeState& state, int64_t nNow, const Consensus::Params& consensusParams);

// The block requests of one send pass: chooses up to the peer's free
// in-flight slots, appends their inventory to vGetData, marks them in
// flight and marks the staller. fFetch: the peer is a fetch candidate.
void RequestBlocksFromPeer(CNode* pto, CNodeState& state, bool fFetch, std::vector<CInv>& vGetData,
                           const Consensus::Params& consensusParams);

// ---------------------------------------------------------------------------
// Header and block intake (net_processing_headers.cpp)
//
// The handlers of "headers", "block" and "getheaders", called by
// ProcessMessage once the handshake is complete (the first two only while
// neither importing nor reindexing). Each takes cs_main itself and must be
// called without it; a truncated or malformed payload throws the stream's
// failure to the dispatcher.

// Most headers in one message; a full batch makes us ask for more.
static const unsigned int MAX_HEADERS_PER_MESSAGE = 2000;
// A batch shorter than this whose first parent is unknown is an
// announcement that does not connect (answered with "getheaders").
static const unsigned int MAX_ANNOUNCEMENT_HEADERS = 8;
// Every this many unconnecting announcements in a row cost 20 points.
static const int UNCONNECTING_HEADERS_PERIOD = 10;

// Block id to (the peer that first sent the full block, whether a bad
// verdict punishes it). Consumed by the block-checked event; guarded by
// cs_main.
extern std::map<uint256, std::pair<NodeId, bool>> mapBlockSource;

// "headers": validates the batch, records what the peer has, continues
// header synchronisation after a full batch and fetches announced blocks
// directly near the tip. False (after scoring) for an oversized,
// non-continuous or invalid batch.
bool ProcessHeadersMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman);

// "block": hands the block to validation, forced when it was requested (or
// comes from a whitelisted peer outside initial download). Always true.
bool ProcessBlockMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams);

// "getheaders": up to MAX_HEADERS_PER_MESSAGE headers of the active chain
// after the locator's fork point (or the one header with the stop hash for
// an empty locator). Nothing for a non-whitelisted peer during initial
// download. Always true.
bool ProcessGetHeadersMessage(CNode* pfrom, CDataStream& vRecv, CConnman& connman);

// ---------------------------------------------------------------------------
// Inventory and data requests (net_processing_data.cpp)
//
// The handlers of "inv", "getdata", "getblocks" and "mempool" (called by
// ProcessMessage once the handshake is complete, without cs_main) and the
// serving of a peer's queued data requests.

// Side-chain blocks older than this behind the best header (in time or in
// equivalent work) are not served (seconds).
static const int64_t OLD_BLOCK_LIMIT = 30 * 24 * 60 * 60;
// Blocks older than this behind the best header count as historical for the
// upload target (seconds).
static const int64_t HISTORICAL_BLOCK_AGE = 7 * 24 * 60 * 60;
// Blocks announced per "getblocks".
static const int MAX_GETBLOCKS_RESULTS = 500;
// Compact blocks are served only this close to the tip (blocks).
static const int COMPACT_SERVE_DEPTH = 5;

// Works off the front of the peer's vRecvGetData: blocks from disk (at most
// one per call; unknown, old side-chain and pruned blocks get no answer),
// transactions from the relay map or, after a "mempool" request, from the
// pool (the rest is answered with "notfound"). Stops early, leaving the rest
// queued, while the peer's send queue is full; returns at once, touching
// nothing, when interrupted. A stored block that cannot be read is logged,
// goes unanswered and shuts the node down through AbortNode. A block not yet
// connected that could be is connected first (ActivateBestChain), so the
// caller must not hold cs_main. Takes cs_main.
void ProcessGetData(CNode* pfrom, const Consensus::Params& consensusParams, CConnman& connman,
                    const std::atomic<bool>& interruptMsgProc);

// "getdata": queues the items and serves what can be served now. False
// (scored 20) for more than MAX_INV_SZ items.
bool ProcessGetDataMessage(CNode* pfrom, CDataStream& vRecv, const Consensus::Params& consensusParams,
                           CConnman& connman, const std::atomic<bool>& interruptMsgProc);

// "inv": unknown blocks are answered with "getheaders" (never "getdata"),
// unknown transactions are scheduled for request (AskFor). False (scored 20)
// for more than MAX_INV_SZ items.
bool ProcessInvMessage(CNode* pfrom, CDataStream& vRecv, const Consensus::Params& consensusParams, CConnman& connman,
                       const std::atomic<bool>& interruptMsgProc);

// "getblocks": queues "inv" for up to MAX_GETBLOCKS_RESULTS active-chain
// blocks after the locator's fork point, before the stop hash; after a full
// batch the peer's hashContinue names its last block. Always true.
bool ProcessGetBlocksMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams);

// "mempool": the send loop answers with the pool's inventory; a peer
// without our bloom service (unless whitelisted) or past the upload target
// is disconnected instead. Always true.
bool ProcessMempoolMessage(CNode* pfrom, CConnman& connman);

// ---------------------------------------------------------------------------
// Addresses (net_processing_addr.cpp)

// Only fresh addresses are relayed (seconds), and only from "addr" messages
// of at most this many entries (larger ones answer someone's "getaddr").
static const int64_t ADDR_RELAY_FRESHNESS = 10 * 60;
static const size_t ADDR_RELAY_MAX_BATCH = 10;
// Mean intervals of our own address's and of the queued addresses'
// announcements (seconds).
static const int AVG_LOCAL_ADDRESS_BROADCAST_INTERVAL = 24 * 24 * 60;
static const int AVG_ADDRESS_BROADCAST_INTERVAL = 30;

// "addr": stores the reachable addresses (with a 2-hour time penalty) and
// relays fresh routable ones; ends a one-shot connection. False (scored 20)
// for more than MAX_ADDR_TO_SEND addresses. Takes cs_main only to score.
bool ProcessAddrMessage(CNode* pfrom, CDataStream& vRecv, CConnman& connman, const std::atomic<bool>& interruptMsgProc);

// Queues the address for the one or two (when reachable) fully connected
// peers of version CADDR_TIME_VERSION or later that the day's keyed hash of
// the address ranks highest. Takes cs_vNodes.
void RelayAddress(const CAddress& addr, bool fReachable, CConnman& connman);

// "getaddr": answered once per inbound connection with the address
// manager's sample; ignored from outbound peers.
void ProcessGetAddrMessage(CNode* pfrom, CConnman& connman);

// The address steps of the send loop at nNow (microseconds): our own
// address now and then (outside initial download), and the queued
// addresses the peer does not know yet, in "addr" messages of at most
// MAX_ADDR_TO_SEND.
void SendAddresses(CNode* pto, CConnman& connman, const CNetMsgMaker& msgMaker, int64_t nNow);

// ---------------------------------------------------------------------------
// Announcements and the relay map (net_processing_relay.cpp)

// More queued block hashes than this are announced by "inv" only.
static const unsigned int MAX_BLOCKS_TO_ANNOUNCE = 8;
// Mean trickle interval for inbound peers (seconds); outbound peers get
// half of it.
static const int INVENTORY_BROADCAST_INTERVAL = 5;
// Transactions announced per trickle.
static const unsigned int INVENTORY_BROADCAST_MAX = 35;
// How long an announced transaction can be fetched (microseconds).
static const int64_t RELAY_MAP_LIFETIME = 15 * 60 * 1000000LL;

// Transactions announced in the last RELAY_MAP_LIFETIME, with their expiry
// queue (in insertion, hence expiry, order). Guarded by cs_main.
extern std::map<uint256, SharedTransaction> mapRelay;
extern std::deque<std::pair<int64_t, std::map<uint256, SharedTransaction>::iterator>> vRelayExpiration;

// The announcement step of the send loop at nNow (microseconds): the queued
// block hashes as "headers" (when the peer asked for them and they connect)
// or as "inv", then the queued block inventory, the answer to a "mempool"
// request and the transaction trickle. Caller holds cs_main; takes the
// peer's cs_inventory, cs_filter and cs_feeFilter.
void SendAnnouncements(CNode* pto, CConnman& connman, CNodeState& state, const CNetMsgMaker& msgMaker, int64_t nNow);

// ---------------------------------------------------------------------------
// Transactions and orphans (net_processing_tx.cpp)

// A transaction whose inputs are not known yet, kept until its parents
// arrive.
struct COrphanTx {
    SharedTransaction tx;
    NodeId fromPeer;
    int64_t nTimeExpire; // seconds
};

// Orders iterators by the address of what they point to.
struct IteratorComparator {
    template <typename I>
    bool operator()(const I& a, const I& b) const
    {
        return &(*a) < &(*b);
    }
};

// The orphan pool and its index by spent output; guarded by cs_main.
extern std::map<uint256, COrphanTx> mapOrphanTransactions;
extern std::map<COutPoint, std::set<std::map<uint256, COrphanTx>::iterator, IteratorComparator>>
    mapOrphanTransactionsByPrev;
// The tip for which recentRejects holds.
extern uint256 hashRecentRejectsChainTip;

// How long an orphan waits for its parents, and the least spacing of the
// sweeps that expire orphans (seconds).
static const int64_t ORPHAN_TX_EXPIRE_TIME = 20 * 60;
static const int64_t ORPHAN_TX_EXPIRE_INTERVAL = 5 * 60;
// Refused transactions with a larger memory estimate are not kept for
// compact-block reconstruction (bytes).
static const size_t MAX_EXTRA_TXN_USAGE = 100000;

// The ring of recently refused, orphaned, replaced and evicted transactions
// (witness hash, transaction) that compact-block reconstruction may use, and
// its next slot. Its size is -blockreconstructionextratxn at first use; 0 or
// less keeps it empty. Guarded by cs_main.
extern std::vector<std::pair<uint256, SharedTransaction>> vExtraTxnForCompact;
extern size_t vExtraTxnForCompactIt;

// Stores an orphan from the peer; false when it is one already or weighs
// MAX_STANDARD_TX_WEIGHT or more. Caller holds cs_main.
bool AddOrphanTx(const SharedTransaction& tx, NodeId peer);
// 1 when the orphan was there and is erased, else 0. Caller holds cs_main.
int EraseOrphanTx(const uint256& hash);
// Erases the peer's orphans. Caller holds cs_main.
void EraseOrphansFor(NodeId peer);
// Expires orphans (at most every ORPHAN_TX_EXPIRE_INTERVAL) and evicts
// random ones down to nMaxOrphans; the number evicted (expired ones not
// counted). Caller holds cs_main.
unsigned int LimitOrphanTxSize(unsigned int nMaxOrphans);
void AddToCompactExtraTransactions(const SharedTransaction& tx);

// "tx": into the pool (relayed, and its waiting orphans after it), or kept
// as an orphan with its parents asked of the same peer, or refused
// (remembered, answered with "reject" and scored as the pool says). Ignored
// in blocks-only mode. Always true. Takes cs_main.
bool ProcessTxMessage(CNode* pfrom, CDataStream& vRecv, CConnman& connman);

// Queues the transaction's id for announcement to every fully connected
// peer that does not know it yet. Takes cs_vNodes.
void RelayTransaction(const CTransaction& tx, CConnman& connman);

// Whether we have the item, or need not ask for it: a transaction refused at
// this tip, in the pool, an orphan or (probably) mined; a block in the
// index; any unknown type. Caller holds cs_main.
bool AlreadyHave(const CInv& inv);

// ---------------------------------------------------------------------------
// Settings, filters and fee filters (net_processing_filters.cpp)

// Peers above this version get our fee filter.
static const int FEEFILTER_VERSION = 70013;
// The fee rate (dorniels per 1000 bytes) from which the rounding set of the
// fee filter we send is built.
static const CAmount DEFAULT_FEEFILTER_ROUNDING_RATE = 100000;
// Mean interval of our fee filter announcements, and the longest delay of
// one after a large change of our pool's minimum fee (seconds).
static const int AVG_FEEFILTER_BROADCAST_INTERVAL = 10 * 60;
static const int MAX_FEEFILTER_CHANGE_DELAY = 5 * 60;

// "sendheaders": announce blocks to the peer by headers. Takes cs_main.
void ProcessSendHeadersMessage(CNode* pfrom);
// "filterload": an oversized filter scores 100 and changes nothing; else it
// replaces the peer's filter and turns transaction relay on.
void ProcessFilterLoadMessage(CNode* pfrom, CDataStream& vRecv);
// "filteradd": an element over MAX_SCRIPT_ELEMENT_SIZE scores 100.
void ProcessFilterAddMessage(CNode* pfrom, CDataStream& vRecv);
// "filterclear": a filter that lets everything through (when we offer the
// bloom service) and transaction relay on.
void ProcessFilterClearMessage(CNode* pfrom);
// "feefilter": the peer's minimum fee rate for announcements; values
// outside 0 to MAX_MONEY are ignored.
void ProcessFeeFilterMessage(CNode* pfrom, CDataStream& vRecv);
// The fee-filter step of the send loop: our pool's minimum fee rate,
// rounded, every AVG_FEEFILTER_BROADCAST_INTERVAL on average and soon after
// a large change; none for old peers, with -feefilter off, or to a
// whitelisted peer while -whitelistforcerelay is on.
void SendFeeFilter(CNode* pto, CConnman& connman, const CNetMsgMaker& msgMaker);

// ---------------------------------------------------------------------------
// Compact block relay (net_processing_cmpct.cpp)

// Peers asked to announce new blocks to us with "cmpctblock".
static const unsigned int MAX_HIGH_BANDWIDTH_PEERS = 3;
// "getblocktxn" deeper than this below the tip is answered with the block.
static const int MAX_BLOCKTXN_DEPTH = 10;
// Least protocol version of a peer that gets early "cmpctblock" pushes.
static const int CMPCT_EARLY_ANNOUNCE_VERSION = 70015;

// Peers asked for high-bandwidth announcements, oldest first. cs_main.
extern std::list<NodeId> lNodesAnnouncingHeaderAndIDs;

// The block announced early last, and its compact form (witness ids).
// Replaced together only by NewPoWValidBlock; readers copy the pointers
// (the objects are immutable) under cs_most_recent_block, which comes after
// cs_main and is released before any disk read.
extern CCriticalSection cs_most_recent_block;
extern uint256 most_recent_block_hash;
extern std::shared_ptr<const CBlock> most_recent_block;
extern std::shared_ptr<const CBlockHeaderAndShortTxIDs> most_recent_compact_block;
// The compact form of most_recent_block (built with witness ids), made on
// first use: most new blocks are announced early to nobody, and then nothing
// needs it. Null when the cache holds no block. Caller holds
// cs_most_recent_block.
std::shared_ptr<const CBlockHeaderAndShortTxIDs> MostRecentCompactBlock();

// "sendcmpct": version 1 always, version 2 only when we offer witness
// service; anything else is ignored. Takes cs_main.
void ProcessSendCmpctMessage(CNode* pfrom, CDataStream& vRecv);
// "cmpctblock": rebuilds the block from the pool and the extra ring, asks
// for what is missing, or falls back to a full-block request or to the
// "headers" handler. Call without cs_main. Returns the result of a
// recursive handler, else true.
bool ProcessCmpctBlockMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman,
                              const std::atomic<bool>& interruptMsgProc);
// "getblocktxn": the transactions from the cached most recent block or
// from disk; deeper than MAX_BLOCKTXN_DEPTH the whole block. Call without
// cs_main.
bool ProcessGetBlockTxnMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman,
                               const std::atomic<bool>& interruptMsgProc);
// "blocktxn": completes a compact block in flight from this peer. Call
// without cs_main.
bool ProcessBlockTxnMessage(CNode* pfrom, CDataStream& vRecv, const CChainParams& chainparams, CConnman& connman);
// Makes the peer one of our high-bandwidth sources (the newest); the
// oldest of MAX_HIGH_BANDWIDTH_PEERS is told to stop. Caller holds cs_main.
void MaybeSetPeerAsAnnouncingHeaderAndIDs(NodeId nodeid, CConnman& connman);

// The validation listener of peer processing. Construction (before the
// network starts) creates recentRejects. Start-up registers it after
// creating the connection manager and unregisters it before freeing it.
class PeerLogicValidation final : public CValidationInterface
{
public:
    // Also starts powWarmer's helpers (nScriptCheckThreads - 1 of them);
    // the destructor stops them.
    explicit PeerLogicValidation(CConnman* connmanIn);
    ~PeerLogicValidation();

    // Tells the connection manager the new height and, outside initial
    // download, queues up to MAX_BLOCKS_TO_ANNOUNCE new block hashes for
    // every fully connected peer whose reported height is near enough,
    // then wakes the message handler. Raised without cs_main.
    void UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex* pindexFork, bool fInitialDownload) override;
    // A transaction of a connected block: erases the orphans that spend
    // any output it spends (included or now in conflict). Takes cs_main.
    void SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int nPosInBlock) override;
    // An invalid block from a peer that is still here queues a "reject"
    // and scores it when the source may be punished; the block's source
    // entry is consumed. Takes cs_main.
    void BlockChecked(const CBlock& block, const CValidationState& state) override;
    // A block with valid proof of work was stored: the first one of each
    // height goes as "cmpctblock" to the high-bandwidth peers at once,
    // before it is connected, and becomes the most recent block. Called
    // with cs_main held.
    void NewPoWValidBlock(const CBlockIndex* pindex, const std::shared_ptr<const CBlock>& pblock) override;

private:
    CConnman* connman;
};

#endif // VESTRALON_NET_PROCESSING_H
