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

#include "consensus/params.h"
#include "consensus/validation.h"
#include "net.h"
#include "uint256.h"
#include "validationinterface.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBlockIndex;
class CChainParams;
class CDataStream;
class CRollingBloomFilter;

// Default of -banscore: the misbehaviour score at which a peer is dropped.
static const int DEFAULT_BANSCORE_THRESHOLD = 100;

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
// same peer.
bool MarkBlockAsInFlight(NodeId nodeid, const uint256& hash, const Consensus::Params& consensusParams,
                         const CBlockIndex* pindex = nullptr, std::list<QueuedBlock>::iterator** pit = nullptr);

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

// The validation listener of peer processing. Construction (before the
// network starts) creates recentRejects.
class PeerLogicValidation : public CValidationInterface
{
public:
    explicit PeerLogicValidation(CConnman* connmanIn);

private:
    // Used by the listener operations.
    [[maybe_unused]] CConnman* connman;
};

#endif // VESTRALON_NET_PROCESSING_H
