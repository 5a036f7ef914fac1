// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/net_processing.h>

#include <common/bloom.h>
#include <common/chainparams.h>
#include <net/netbase.h>
#include <net/netmessagemaker.h>
#include <node/chain.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/timedata.h>
#include <util/version.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ios>
#include <limits>

// Built once for this coin; alerts are retired, so no key exists that could
// sign another one.
const std::vector<unsigned char> FINAL_ALERT_MESSAGE = ParseHex(
    "5c01000000ffffffffffffff7fffffffffffffff7fffffff7fffffff7f0000000000ffffff7f00ffffff7f002f555247454e543a20"
    "416c657274206b657920636f6d70726f6d697365642c2075706772616465207265717569726564004630440220"
    "5d0105eaf51279d005d6c7819b49de1bc960fd47ca93cd86992cc05e0386152a02200bd452c38785a8261eb3ada8a7e3d44c93a99ad3cb"
    "9757e48bf4a83803c1ee06");

// Runs the peer protocol: it keeps one state record per connected peer, reads and dispatches
// incoming messages, and sends what is due to each peer. InitializeNode creates the record,
// ProcessMessages takes one message per call off the peer's queue and passes it to ProcessMessage,
// SendMessages does the periodic outgoing work, and FinalizeNode removes the record. The records,
// the counters and the in-flight map are shared between peers and guarded by cs_main. Ordinary
// commands are handled once version and verack have arrived, in that order. Penalties just mark
// the record; SendRejectsAndCheckIfBanned acts on the mark later, from both loops.
std::map<NodeId, CNodeState> mapNodeState;
// Number of records with fPreferredForDownload set. At zero, SendMessages lets ordinary full peers
// act as fetch candidates.
int nPreferredDownload = 0;
// Number of peers, not blocks, with at least one in-flight block whose header is validated.
int nPeersWithValidatedDownloads = 0;
// Number of records with fHeaderSyncStarted set. SendMessages uses zero as the sign that a new
// sync peer may be picked while our headers are old.
int nSyncStarted = 0;
// Finds the peer and list position for a requested block hash. A std::list iterator survives
// changes to other elements but not the removal of its own, so an entry here has to go together
// with its list element.
std::map<uint256, std::pair<NodeId, std::list<QueuedBlock>::iterator>> mapBlocksInFlight;
// Null until the PeerLogicValidation constructor creates the filter.
std::unique_ptr<CRollingBloomFilter> recentRejects;
std::atomic<int64_t> nTimeBestReceived(0);

// A new record contributes nothing to the global counters, so InitializeNode can add it without
// adjusting them. The null index pointers mean that nothing is known about the peer's chain yet;
// GetNodeStateStats reports that as height -1.
CNodeState::CNodeState(CService addrIn, std::string addrNameIn)
    : addrPeer(addrIn),
      fHandshakeConfirmed(false),
      nBanScore(0),
      fBanRequested(false),
      strPeerName(addrNameIn),
      pindexPeerBest(nullptr),
      hashUnknownAnnounced(),
      pindexCommonAncestor(nullptr),
      pindexLastHeaderSent(nullptr),
      nUnconnectingHeaders(0),
      fHeaderSyncStarted(false),
      nStallStartTime(0),
      nDownloadStartTime(0),
      nInFlightCount(0),
      nInFlightValidHeaders(0),
      fPreferredForDownload(false),
      fWantsHeaderAnnounce(false),
      fWantsCompactAnnounce(false),
      fOffersCompactBlocks(false),
      fWitnessCapable(false),
      fWantsWitnessCompact(false),
      fCompactVersionAgreed(false),
      nServeWarmedHeight(0)
{
}

// Returns null for an unknown id. The pointer leads into the map: adding or removing other peers
// leaves it valid, but FinalizeNode for this peer ends it, so it should not be kept beyond the
// cs_main section in which it was obtained.
CNodeState* State(NodeId pnode)
{
    auto it = mapNodeState.find(pnode);
    if (it == mapNodeState.end()) return nullptr;
    return &it->second;
}

void RefreshPreferredDownload(CNode* pnode, CNodeState* state)
{
    // The old contribution is taken out before the flag changes and the new one is added
    // afterwards, with the bool counting as 0 or 1. Repeated calls therefore don't count a peer
    // twice: with a count of 3, false to true gives 3 - 0 + 1 = 4, and a second call gives 4 - 1 +
    // 1 = 4.
    nPreferredDownload -= state->fPreferredForDownload;
    // Peers we chose (or trust) serve blocks first; one-shot and
    // client-only peers never do.
    state->fPreferredForDownload = (!pnode->fInbound || pnode->fWhitelisted) && !pnode->fOneShot && !pnode->fClient;
    nPreferredDownload += state->fPreferredForDownload;
}

// Opens our side of the handshake. The caller picks the clock: InitializeNode passes the plain
// system time for outbound peers, while ProcessVersionMessage passes the network-adjusted time
// when it answers an inbound one.
void PushNodeVersion(CNode* pnode, CConnman& connman, int64_t nTime)
{
    const ServiceFlags nLocalNodeServices = pnode->GetLocalServices();
    const uint64_t nonce = pnode->GetLocalNonce();
    const int nNodeStartingHeight = pnode->GetMyStartingHeight();
    const NodeId nodeid = pnode->GetId();
    const CAddress addr = pnode->addr;

    // The peer is told its address only if that is routable and not a proxy's; otherwise the
    // address is blank and just the service bits are kept.
    const CAddress addrYou = (addr.IsRoutable() && !IsProxy(addr)) ? addr : CAddress(CService(), addr.nServices);
    // Our own address is left blank too, so this field carries nothing but our services.
    const CAddress addrMe = CAddress(CService(), nLocalNodeServices);

    // No common version has been agreed at this point, so the message is serialized with the
    // initial protocol version.
    connman.PushMessage(pnode, CNetMsgMaker(INIT_PROTO_VERSION)
                                   .Make(NetMsgType::VERSION, PROTOCOL_VERSION, static_cast<uint64_t>(nLocalNodeServices),
                                         nTime, addrYou, addrMe, nonce, strSubVersion, nNodeStartingHeight, ::fRelayTxes));

    // The peer's address reaches the log only when IP logging is switched on.
    if (fLogIPs) {
        LogPrint("net", "send version message: version %d, blocks=%d, us=%s, them=%s, peer=%d\n", PROTOCOL_VERSION,
                 nNodeStartingHeight, addrMe.ToString(), addrYou.ToString(), nodeid);
    } else {
        LogPrint("net", "send version message: version %d, blocks=%d, us=%s, peer=%d\n", PROTOCOL_VERSION,
                 nNodeStartingHeight, addrMe.ToString(), nodeid);
    }
}

// Has to run before messages of this peer are handled, because the handlers use the result of
// State() without a null check. The side that opened the connection speaks first: for an inbound
// peer, our version waits until ProcessVersionMessage has read theirs.
void InitializeNode(CNode* pnode, CConnman& connman)
{
    const CAddress addr = pnode->addr;
    const std::string addrName = pnode->GetAddrName();
    const NodeId nodeid = pnode->GetId();
    {
        LOCK(cs_main);
        // Piecewise construction builds the record in place inside the map, with no temporary to
        // copy. If the id were already present, emplace would leave the existing record unchanged.
        mapNodeState.emplace(std::piecewise_construct, std::forward_as_tuple(nodeid),
                             std::forward_as_tuple(addr, addrName));
    }
    if (!pnode->fInbound) PushNodeVersion(pnode, connman, GetTime());
}

// Undoes what the peer added to the shared state, then drops its record. The output flag is
// cleared first, so that an unknown peer reports false.
void FinalizeNode(NodeId nodeid, bool& fUpdateConnectionTime)
{
    fUpdateConnectionTime = false;
    LOCK(cs_main);
    CNodeState* state = State(nodeid);
    if (state == nullptr) return;

    // Gives up the sync slot. When the count falls back to zero, SendMessages can start header
    // sync with another peer even while our best header is old.
    if (state->fHeaderSyncStarted) nSyncStarted--;

    // Only a well-behaved peer that we chose and that answered refreshes its
    // address.
    if (state->nBanScore == 0 && state->fHandshakeConfirmed) fUpdateConnectionTime = true;

    // The hashes come from the record's own list, so this must run before the record is erased. It
    // also frees these blocks to be requested from somebody else.
    for (const QueuedBlock& entry : state->listBlocksInFlight) {
        mapBlocksInFlight.erase(entry.hashBlock);
    }
    EraseOrphansFor(nodeid);
    nPreferredDownload -= state->fPreferredForDownload;
    // The comparison yields 0 or 1: a peer with three such blocks in flight still counted as one
    // peer and is subtracted once.
    nPeersWithValidatedDownloads -= (state->nInFlightValidHeaders != 0);
    assert(nPeersWithValidatedDownloads >= 0);

    // The state pointer is dangling from here on.
    mapNodeState.erase(nodeid);

    if (mapNodeState.empty()) {
        // The counters are sums over the records: with none left they
        // must all be back at zero.
        assert(mapBlocksInFlight.empty());
        assert(nPreferredDownload == 0);
        assert(nPeersWithValidatedDownloads == 0);
    }
}

// Returns false and leaves stats untouched for an unknown peer. A height of -1 means that no such
// block is known.
bool GetNodeStateStats(NodeId nodeid, CNodeStateStats& stats)
{
    LOCK(cs_main);
    CNodeState* state = State(nodeid);
    if (state == nullptr) return false;
    stats.nMisbehavior = state->nBanScore;
    stats.nSyncHeight = state->pindexPeerBest ? state->pindexPeerBest->nHeight : -1;
    stats.nCommonHeight = state->pindexCommonAncestor ? state->pindexCommonAncestor->nHeight : -1;
    for (const QueuedBlock& queue : state->listBlocksInFlight) {
        // A block requested by hash alone may have no index entry yet and is skipped, so this list
        // can be shorter than the in-flight list. Heights are appended; the vector is not cleared
        // first.
        if (queue.pindexBlock) stats.vHeightInFlight.push_back(queue.pindexBlock->nHeight);
    }
    return true;
}

// Adds to the peer's score with cs_main held by the caller. Crossing the threshold only raises a
// flag, so a handler can go on using the peer and its record until it returns.
void Misbehaving(NodeId pnode, int howmuch)
{
    if (howmuch == 0) return;
    CNodeState* state = State(pnode);
    if (state == nullptr) return;

    state->nBanScore += howmuch;
    const int banscore = static_cast<int>(GetArg("-banscore", static_cast<int64_t>(DEFAULT_BANSCORE_THRESHOLD)));
    // True only on the step that crosses the threshold. With a threshold of 100, going from 95 to
    // 105 requests the ban; a further 10 gives 115 from 105, which was already past it, and is
    // just logged.
    if (state->nBanScore >= banscore && state->nBanScore - howmuch < banscore) {
        LogPrintf("%s: %s peer=%d (%d -> %d) BAN THRESHOLD EXCEEDED\n", "Misbehaving", state->strPeerName, pnode,
                  state->nBanScore - howmuch, state->nBanScore);
        // Picked up by SendRejectsAndCheckIfBanned, at the end of ProcessMessages or in the next
        // SendMessages.
        state->fBanRequested = true;
    } else {
        LogPrintf("%s: %s peer=%d (%d -> %d)\n", "Misbehaving", state->strPeerName, pnode, state->nBanScore - howmuch,
                  state->nBanScore);
    }
}

// Needs cs_main and an existing record. The result is true when a ban request was dealt with, even
// if the peer was spared for being whitelisted or added by hand, so it doesn't mean that the peer
// is being disconnected.
bool SendRejectsAndCheckIfBanned(CNode* pnode, CConnman& connman)
{
    CNodeState& state = *State(pnode->GetId());

    // Rejects go out before the ban is considered, so that the peer can be told why its block was
    // refused.
    for (const CQueuedBlockReject& reject : state.vPendingRejects) {
        connman.PushMessage(pnode, CNetMsgMaker(INIT_PROTO_VERSION)
                                       .Make(NetMsgType::REJECT, std::string(NetMsgType::BLOCK), reject.nCode,
                                             reject.strReason, reject.hashRejected));
    }
    // Cleared so that each reject is sent once.
    state.vPendingRejects.clear();

    if (!state.fBanRequested) return false;
    // Reset before acting, so that a spared peer doesn't produce the same warning on each pass.
    state.fBanRequested = false;
    if (pnode->fWhitelisted) {
        LogPrintf("Warning: not punishing whitelisted peer %s!\n", pnode->addr.ToString());
    } else if (pnode->fAddnode) {
        LogPrintf("Warning: not punishing addnoded peer %s!\n", pnode->addr.ToString());
    } else {
        pnode->fDisconnect = true;
        // A ban goes by address, and one on a local address would also hit other connections from
        // this machine. A local peer is therefore disconnected but not banned.
        if (pnode->addr.IsLocal()) {
            LogPrintf("Warning: not banning local peer %s!\n", pnode->addr.ToString());
        } else {
            connman.Ban(pnode->addr, BanReasonNodeMisbehaving);
        }
    }
    return true;
}

//
// Handlers
//

static bool ProcessVersionMessage(CNode* pfrom, CDataStream& vRecv, CConnman& connman)
{
    // A nonzero nVersion shows that a version was already accepted. A repeat must not renegotiate
    // the connection; it costs one point and the peer stays connected.
    if (pfrom->nVersion != 0) {
        connman.PushMessage(pfrom, CNetMsgMaker(INIT_PROTO_VERSION)
                                       .Make(NetMsgType::REJECT, std::string(NetMsgType::VERSION), static_cast<unsigned char>(REJECT_DUPLICATE),
                                             std::string("Duplicate version message")));
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 1);
        return false;
    }

    int nVersion;
    uint64_t nServiceInt;
    int64_t nTime;
    CAddress addrMe;
    CAddress addrFrom;
    uint64_t nNonce = 1;
    std::string strSubVer;
    // Values that stand when a short message leaves out the trailing fields: height unknown, and
    // transaction relay wanted.
    int nStartingHeight = -1;
    bool fRelay = true;

    // These four fields are mandatory. A shorter message throws, and ProcessMessages answers it as
    // malformed before anything on the peer has changed.
    vRecv >> nVersion >> nServiceInt >> nTime >> addrMe;
    const ServiceFlags nServices = ServiceFlags(nServiceInt);
    // Each optional field needs the ones before it.
    if (!vRecv.empty()) vRecv >> addrFrom >> nNonce;
    // A longer string makes the read throw instead of being cut off.
    if (!vRecv.empty()) vRecv >> LIMITED_STRING(strSubVer, MAX_SUBVERSION_LENGTH);
    if (!vRecv.empty()) vRecv >> nStartingHeight;
    if (!vRecv.empty()) vRecv >> fRelay;

    // Done before the checks below, so that the address entry learns the services really offered
    // even when the peer is then turned away.
    if (!pfrom->fInbound) connman.SetServices(pfrom->addr, nServices);

    // Leaves the bits that were expected but not offered. Expecting 9 (binary 1001) and being
    // offered 1 gives 9 & ~1 = 8, so the peer is dropped; extra services it offers play no part.
    if ((pfrom->nServicesExpected & ~nServices) != 0) {
        LogPrint("net", "peer=%d does not offer the expected services (%08x offered, %08x expected); disconnecting\n",
                 pfrom->GetId(), static_cast<uint64_t>(nServices), static_cast<uint64_t>(pfrom->nServicesExpected));
        connman.PushMessage(pfrom, CNetMsgMaker(INIT_PROTO_VERSION)
                                       .Make(NetMsgType::REJECT, std::string(NetMsgType::VERSION), static_cast<unsigned char>(REJECT_NONSTANDARD),
                                             strprintf("Expected to offer services %08x",
                                                       static_cast<uint64_t>(pfrom->nServicesExpected))));
        pfrom->fDisconnect = true;
        return false;
    }

    if (nVersion < MIN_PEER_PROTO_VERSION) {
        LogPrintf("peer=%d using obsolete version %i; disconnecting\n", pfrom->GetId(), nVersion);
        connman.PushMessage(pfrom, CNetMsgMaker(INIT_PROTO_VERSION)
                                       .Make(NetMsgType::REJECT, std::string(NetMsgType::VERSION), static_cast<unsigned char>(REJECT_OBSOLETE),
                                             strprintf("Version must be %d or greater", MIN_PEER_PROTO_VERSION)));
        pfrom->fDisconnect = true;
        return false;
    }

    // Our own nonce coming back on an inbound connection means that we dialled ourselves. This is
    // tested before we answer with our version, and returns true because the message itself was in
    // order.
    if (pfrom->fInbound && !connman.CheckIncomingNonce(nNonce)) {
        LogPrintf("connected to self at %s, disconnecting\n", pfrom->addr.ToString());
        pfrom->fDisconnect = true;
        return true;
    }

    if (pfrom->fInbound && addrMe.IsRoutable()) SeenLocal(addrMe);

    // For an inbound peer this is our first message, and it has to precede the verack below. An
    // outbound peer got ours from InitializeNode.
    if (pfrom->fInbound) PushNodeVersion(pfrom, connman, GetAdjustedTime());

    connman.PushMessage(pfrom, CNetMsgMaker(INIT_PROTO_VERSION).Make(NetMsgType::VERACK));

    pfrom->nServices = nServices;
    pfrom->SetAddrLocal(addrMe);
    {
        // Both forms of the string change under one lock, so a reader holding it sees a matching
        // pair.
        LOCK(pfrom->cs_SubVer);
        pfrom->strSubVer = strSubVer;
        pfrom->cleanSubVer = SanitizeString(strSubVer);
    }
    pfrom->nStartingHeight = nStartingHeight;
    // A peer without NODE_NETWORK doesn't serve the block chain. This has to be set before
    // RefreshPreferredDownload below, which reads it.
    pfrom->fClient = !(nServices & NODE_NETWORK);
    {
        LOCK(pfrom->cs_filter);
        pfrom->fRelayTxes = fRelay;
    }
    // Both sides write in the lower of the two versions. The send version is set before nVersion,
    // because a nonzero nVersion is what marks the peer's version as received.
    pfrom->SetSendVersion(std::min(nVersion, PROTOCOL_VERSION));
    pfrom->nVersion = nVersion;

    {
        LOCK(cs_main);
        CNodeState* state = State(pfrom->GetId());
        if (nServices & NODE_WITNESS) state->fWitnessCapable = true;
        // Waits until the services are known: at connection time fClient could not be judged yet.
        RefreshPreferredDownload(pfrom, state);
    }

    if (!pfrom->fInbound) {
        // Tell the peer where we can be reached, as soon as we are worth
        // connecting to.
        if (fListen && !IsInitialBlockDownload()) {
            CAddress addr = GetLocalAddress(&pfrom->addr, pfrom->GetLocalServices());
            FastRandomContext insecure_rand;
            if (addr.IsRoutable()) {
                LogPrint("net", "ProcessMessages: advertising address %s\n", addr.ToString());
                pfrom->PushAddress(addr, insecure_rand);
            } else if (IsPeerAddrLocalGood(pfrom)) {
                // Our own idea of our address isn't routable, but the peer's view of it was found
                // plausible, so its IP is used instead.
                addr.SetIP(addrMe);
                LogPrint("net", "ProcessMessages: advertising address %s\n", addr.ToString());
                pfrom->PushAddress(addr, insecure_rand);
            }
        }
        // Peers from CADDR_TIME_VERSION on and one-shot peers are always asked for addresses;
        // older ones only while we know fewer than 1000.
        if (pfrom->fOneShot || pfrom->nVersion >= CADDR_TIME_VERSION || connman.GetAddressCount() < 1000) {
            connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()).Make(NetMsgType::GETADDR));
            pfrom->fGetAddr = true;
        }
        // Reached only after the service, version and self-connection checks, so a refused peer
        // doesn't have its address marked good.
        connman.MarkAddressGood(pfrom->addr);
    }

    LogPrintf("receive version message: %s: version %d, blocks=%d, us=%s, peer=%d%s\n", SanitizeString(strSubVer),
              nVersion, nStartingHeight, addrMe.ToString(), pfrom->GetId(),
              fLogIPs ? (", peeraddr=" + pfrom->addr.ToString()) : std::string());

    // A time near the most negative value would overflow the difference:
    // it saturates (the time filter discards such offsets anyway).
    const int64_t nNow = GetTime();
    // Comparing against the minimum plus nNow avoids doing the subtraction that could overflow.
    // Normally the plain difference is used: nTime 940 with nNow 1000 gives -60, a peer whose
    // clock is a minute behind.
    const int64_t nTimeOffset =
        nTime < std::numeric_limits<int64_t>::min() + nNow ? std::numeric_limits<int64_t>::min() : nTime - nNow;
    pfrom->nTimeOffset = nTimeOffset;
    AddTimeData(pfrom->addr, nTimeOffset);

    if (pfrom->nVersion <= FINAL_ALERT_MAX_VERSION) {
        // The payload is already serialized, so the message is put together by hand instead of
        // through the message maker.
        CSerializedNetMsg alert;
        alert.command = "alert";
        alert.data = FINAL_ALERT_MESSAGE;
        connman.PushMessage(pfrom, std::move(alert));
    }

    // A feeler connection exists to test an address. That was settled by marking the address good
    // above, so the connection can end.
    if (pfrom->fFeeler) {
        assert(pfrom->fInbound == false);
        pfrom->fDisconnect = true;
    }
    return true;
}

static bool ProcessVerackMessage(CNode* pfrom, const CNetMsgMaker& msgMaker, CConnman& connman)
{
    // Takes effect from the next message on: ProcessMessages applies the receive version before it
    // dispatches, so this verack was still read under the earlier one.
    pfrom->SetRecvVersion(std::min(pfrom->nVersion.load(), PROTOCOL_VERSION));

    if (!pfrom->fInbound) {
        LOCK(cs_main);
        // FinalizeNode reads this to decide whether the connection time of the address may be
        // refreshed.
        State(pfrom->GetId())->fHandshakeConfirmed = true;
    }

    if (pfrom->nVersion >= SENDHEADERS_VERSION) {
        connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::SENDHEADERS));
    }
    if (pfrom->nVersion >= SHORT_IDS_BLOCKS_VERSION) {
        // Compact blocks are offered in low-bandwidth mode; the witness
        // form first, when we serve witnesses, as the preferred one.
        bool fAnnounceUsingCMPCTBLOCK = false;
        uint64_t nCMPCTBLOCKVersion = 2;
        // A node that serves witnesses thus sends two offers, version 2 and then version 1;
        // another node sends just version 1. The order matters, since it expresses the preference.
        if (pfrom->GetLocalServices() & NODE_WITNESS) {
            connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::SENDCMPCT, fAnnounceUsingCMPCTBLOCK, nCMPCTBLOCKVersion));
        }
        nCMPCTBLOCKVersion = 1;
        connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::SENDCMPCT, fAnnounceUsingCMPCTBLOCK, nCMPCTBLOCKVersion));
    }
    // Opens the gates in ProcessMessage and SendMessages. It comes last, so that the offers above
    // are queued before regular traffic starts.
    pfrom->fSuccessfullyConnected = true;
    return true;
}

static void ProcessRejectMessage(CDataStream& vRecv)
{
    // Rejects serve logging only, so without debug output the payload isn't even parsed.
    if (!fDebug) return;
    try {
        std::string strMsg;
        unsigned char ccode;
        std::string strReason;
        // The limits bound how much text a peer can make us hold and log; a longer string throws
        // and ends in the handler below.
        vRecv >> LIMITED_STRING(strMsg, CMessageHeader::COMMAND_SIZE) >> ccode >>
            LIMITED_STRING(strReason, MAX_REJECT_MESSAGE_LENGTH);

        std::ostringstream ss;
        ss << strMsg << " code " << itostr(ccode) << ": " << strReason;

        // A hash follows only in rejects of blocks and transactions. Reading one for other
        // commands would run past the end and make a proper reject look unparseable.
        if (strMsg == NetMsgType::BLOCK || strMsg == NetMsgType::TX) {
            uint256 hash;
            vRecv >> hash;
            ss << ": hash " << hash.ToString();
        }
        LogPrint("net", "Reject %s\n", SanitizeString(ss.str()));
    } catch (const std::ios_base::failure&) {
        // A malformed reject is not answered: rejects about rejects could
        // go back and forth for ever.
        LogPrint("net", "Unparseable reject message received\n");
    }
}

static void ProcessPingMessage(CNode* pfrom, CDataStream& vRecv, const CNetMsgMaker& msgMaker, CConnman& connman)
{
    // Old peers send pings without a nonce and expect no answer.
    if (pfrom->nVersion <= BIP0031_VERSION) return;
    uint64_t nonce = 0;
    // The nonce goes back unchanged, which lets the sender match the answer to its ping. A payload
    // under eight bytes throws.
    vRecv >> nonce;
    connman.PushMessage(pfrom, msgMaker.Make(NetMsgType::PONG, nonce));
}

static void ProcessPongMessage(CNode* pfrom, CDataStream& vRecv, int64_t nTimeReceived)
{
    // Measured to the arrival of the message, not to now, so that time spent waiting in our queue
    // doesn't count as network delay.
    const int64_t pingUsecEnd = nTimeReceived;
    uint64_t nonce = 0;
    const size_t nAvail = vRecv.size();
    bool bPingFinished = false;
    std::string sProblem;

    // Bytes beyond the nonce are ignored.
    if (nAvail >= sizeof(nonce)) {
        vRecv >> nonce;
        // Zero stands for no ping outstanding, which works because SendMessages does not draw a
        // zero nonce.
        if (pfrom->nPingNonceSent != 0) {
            if (nonce == pfrom->nPingNonceSent) {
                bPingFinished = true;
                const int64_t pingUsecTime = pingUsecEnd - pfrom->nPingUsecStart;
                // The clock can be set back between ping and pong. A zero or negative time still
                // finishes the ping but leaves the recorded times alone.
                if (pingUsecTime > 0) {
                    pfrom->nPingUsecTime = pingUsecTime;
                    pfrom->nMinPingUsecTime = std::min(pfrom->nMinPingUsecTime.load(), pingUsecTime);
                } else {
                    sProblem = "Timing mishap";
                }
            } else {
                // Overlapping pings are normal: the outstanding one stays.
                sProblem = "Nonce mismatch";
                // We don't send zero, so this can't be the late answer to an earlier ping. The
                // ping is closed; otherwise it would stay open and block the next one.
                if (nonce == 0) {
                    bPingFinished = true;
                    sProblem = "Nonce zero";
                }
            }
        } else {
            sProblem = "Unsolicited pong without ping";
        }
    } else {
        // A short pong still ends the ping, so that the next one can go.
        bPingFinished = true;
        sProblem = "Short payload";
    }

    if (!sProblem.empty()) {
        // Logged before the reset below, while the expected nonce is still there.
        LogPrint("net", "pong peer=%d: %s, %x expected, %x received, %u bytes\n", pfrom->GetId(), sProblem,
                 pfrom->nPingNonceSent.load(), nonce, nAvail);
    }
    // Allows SendMessages to start the next ping once the interval has passed.
    if (bPingFinished) pfrom->nPingNonceSent = 0;
}

// Passes a message through a series of gates before dispatching it: bloom commands we don't serve,
// then version, then verack, then the rest. False makes ProcessMessages log a failure but doesn't
// by itself disconnect the peer. Parsing errors leave as exceptions and are caught there.
bool ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv, int64_t nTimeReceived,
                    const CChainParams& chainparams, CConnman& connman, std::atomic<bool>& interruptMsgProc)
{
    LogPrint("net", "received: %s (%u bytes) peer=%d\n", SanitizeString(strCommand), vRecv.size(), pfrom->GetId());

    // A test aid: a setting of 10 drops about one message in ten at random.
    if (IsArgSet("-dropmessagestest") && GetRand(GetArg("-dropmessagestest", int64_t(0))) == 0) {
        LogPrintf("dropmessagestest DROPPING RECV MESSAGE\n");
        return true;
    }

    // Peers from NO_BLOOM_VERSION on can tell from our service bits that filters aren't served, so
    // they are scored 100; older peers are merely disconnected.
    if (!(pfrom->GetLocalServices() & NODE_BLOOM) &&
        (strCommand == NetMsgType::FILTERLOAD || strCommand == NetMsgType::FILTERADD)) {
        if (pfrom->nVersion >= NO_BLOOM_VERSION) {
            LOCK(cs_main);
            Misbehaving(pfrom->GetId(), 100);
            return false;
        }
        pfrom->fDisconnect = true;
        return false;
    }

    if (strCommand == NetMsgType::REJECT) {
        ProcessRejectMessage(vRecv);
    } else if (strCommand == NetMsgType::VERSION) {
        return ProcessVersionMessage(pfrom, vRecv, connman);
    } else if (pfrom->nVersion == 0) {
        // Nothing but "version" means anything before it.
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 1);
        return false;
    }

    // From here on the version is known (a "reject" before "version" is
    // scored below), and every reply is written in the agreed version.
    if (strCommand == NetMsgType::VERACK) {
        // Has to come before the fSuccessfullyConnected test below, since this handler is what
        // sets that flag.
        return ProcessVerackMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion()), connman);
    }

    // Catches commands sent between version and verack.
    if (!pfrom->fSuccessfullyConnected) {
        LOCK(cs_main);
        Misbehaving(pfrom->GetId(), 1);
        return false;
    }
    const CNetMsgMaker msgMaker(pfrom->GetSendVersion());

    if (strCommand == NetMsgType::ADDR) {
        // Handlers that can fail hand their result straight back; the others fall through to the
        // final return and count as successful.
        return ProcessAddrMessage(pfrom, vRecv, connman, interruptMsgProc);
    } else if (strCommand == NetMsgType::SENDHEADERS) {
        ProcessSendHeadersMessage(pfrom);
    } else if (strCommand == NetMsgType::INV) {
        return ProcessInvMessage(pfrom, vRecv, chainparams.GetConsensus(), connman, interruptMsgProc);
    } else if (strCommand == NetMsgType::GETDATA) {
        return ProcessGetDataMessage(pfrom, vRecv, chainparams.GetConsensus(), connman, interruptMsgProc);
    } else if (strCommand == NetMsgType::GETBLOCKS) {
        return ProcessGetBlocksMessage(pfrom, vRecv, chainparams);
    } else if (strCommand == NetMsgType::TX) {
        return ProcessTxMessage(pfrom, vRecv, connman);
    } else if (strCommand == NetMsgType::GETADDR) {
        ProcessGetAddrMessage(pfrom, connman);
    } else if (strCommand == NetMsgType::MEMPOOL) {
        return ProcessMempoolMessage(pfrom, connman);
    } else if (strCommand == NetMsgType::PING) {
        ProcessPingMessage(pfrom, vRecv, msgMaker, connman);
    } else if (strCommand == NetMsgType::PONG) {
        ProcessPongMessage(pfrom, vRecv, nTimeReceived);
    } else if (strCommand == NetMsgType::FILTERLOAD) {
        ProcessFilterLoadMessage(pfrom, vRecv);
    } else if (strCommand == NetMsgType::FILTERADD) {
        ProcessFilterAddMessage(pfrom, vRecv);
    } else if (strCommand == NetMsgType::FILTERCLEAR) {
        ProcessFilterClearMessage(pfrom);
    } else if (strCommand == NetMsgType::FEEFILTER) {
        ProcessFeeFilterMessage(pfrom, vRecv);
    } else if (strCommand == NetMsgType::NOTFOUND) {
        // Nothing waits for a notfound: the request simply times out.
    } else if (strCommand == NetMsgType::GETHEADERS) {
        return ProcessGetHeadersMessage(pfrom, vRecv, connman);
    } else if (strCommand == NetMsgType::HEADERS && !fImporting && !fReindex) {
        // While importing or reindexing, headers and blocks are unknown.
        return ProcessHeadersMessage(pfrom, vRecv, chainparams, connman);
    } else if (strCommand == NetMsgType::BLOCK && !fImporting && !fReindex) {
        return ProcessBlockMessage(pfrom, vRecv, chainparams);
    } else if (strCommand == NetMsgType::SENDCMPCT) {
        ProcessSendCmpctMessage(pfrom, vRecv);
    } else if (strCommand == NetMsgType::CMPCTBLOCK && !fImporting && !fReindex) {
        return ProcessCmpctBlockMessage(pfrom, vRecv, chainparams, connman, interruptMsgProc);
    } else if (strCommand == NetMsgType::GETBLOCKTXN) {
        return ProcessGetBlockTxnMessage(pfrom, vRecv, chainparams, connman, interruptMsgProc);
    } else if (strCommand == NetMsgType::BLOCKTXN && !fImporting && !fReindex) {
        return ProcessBlockTxnMessage(pfrom, vRecv, chainparams, connman);
    } else {
        // An unknown command costs the peer nothing and counts as handled, so peers with newer
        // protocol additions can stay connected.
        LogPrint("net", "Unknown command \"%s\" from peer=%d\n", SanitizeString(strCommand), pfrom->GetId());
    }
    return true;
}

namespace {

// Copies the payloads of the "headers" and "getdata" messages that arrived
// in the peer's queue since the last look (cs_vProcessMsg held), oldest
// first. Messages leave the queue at its front and arrive at its back, so
// the ones not looked at yet are the last size - nProcessMsgLookedAt.
void CollectAheadLocked(CNode* pfrom, std::vector<std::pair<bool, CDataStream>>& vPayloads)
{
    // Relies on nProcessMsgLookedAt not exceeding the queue size, which ProcessMessages ensures by
    // lowering it as it takes a message. With five messages waiting and three looked at, the walk
    // covers the fifth and then the fourth.
    const size_t nNew = pfrom->vProcessMsg.size() - pfrom->nProcessMsgLookedAt;
    // Messages of other kinds count as looked at too, so they aren't examined again.
    pfrom->nProcessMsgLookedAt = pfrom->vProcessMsg.size();
    auto it = pfrom->vProcessMsg.end();
    for (size_t i = 0; i < nNew; i++) {
        --it;
        const std::string strCommand = it->hdr.GetCommand();
        if (strCommand == NetMsgType::HEADERS || strCommand == NetMsgType::GETDATA) {
            // The payload is copied because reading consumes a stream and the handler needs the
            // original intact. The copy also allows parsing after the queue lock is released.
            vPayloads.emplace_back(strCommand == NetMsgType::HEADERS, it->vRecv);
        }
    }
    // The walk went from back to front; this restores the order of arrival.
    std::reverse(vPayloads.begin(), vPayloads.end());
}

// Hands the headers of a waiting "headers" payload that link up one after
// the other to the warmer, so that the handler finds their proof of work
// checked when it gets to the message. Last first: the handler's own checks
// of the batch go first to last, so the two meet instead of doing the same
// headers. Anything odd about the payload just ends the look; the handler
// deals with it.
void WarmHeadersAhead(CDataStream& stream, const Consensus::Params& consensusParams)
{
    const uint64_t nCount = ReadCompactSize(stream);
    // Checked before the reserve below, so that a claimed count can't demand a huge allocation.
    if (nCount < 2 || nCount > MAX_HEADERS_PER_MESSAGE) return;
    std::vector<CBlockHeader> headers;
    headers.reserve(nCount);
    for (uint64_t n = 0; n < nCount; n++) {
        CBlockHeader header;
        stream >> header;
        // Each header in this message is followed by a transaction count, which has to be read to
        // reach the next header.
        ReadCompactSize(stream);
        // Keeps the linked part: for A, B, C and then X that doesn't follow C, the warmer gets C,
        // B, A.
        if (!headers.empty() && header.hashPrevBlock != headers.back().GetHash()) break;
        headers.push_back(header);
    }
    std::reverse(headers.begin(), headers.end());
    powWarmer.Add(std::move(headers), consensusParams);
}

// Looks ahead at the peer's waiting messages: header batches and requested
// blocks get their proof of work checked in the background (see powWarmer).
void LookAhead(std::vector<std::pair<bool, CDataStream>>& vPayloads, const Consensus::Params& consensusParams)
{
    for (auto& payload : vPayloads) {
        // The try block sits inside the loop so that one malformed payload doesn't stop the
        // others. The error can be dropped here, because the handler will read the same bytes and
        // report it.
        try {
            if (payload.first) {
                WarmHeadersAhead(payload.second, consensusParams);
            } else {
                std::vector<CInv> vInv;
                payload.second >> vInv;
                if (vInv.size() <= MAX_INV_SZ) WarmRequestedBlocks(vInv, false, consensusParams);
            }
        } catch (const std::exception&) {
        }
    }
}

} // namespace

// Handles at most one message per call, so that a single busy peer can't hold up the rest. The
// result says whether more work is waiting for this peer.
bool ProcessMessages(CNode* pfrom, CConnman& connman, std::atomic<bool>& interruptMsgProc)
{
    const CChainParams& chainparams = Params();
    bool fMoreWork = false;

    // Takes up what an earlier getdata left unanswered before a new message is read.
    if (!pfrom->vRecvGetData.empty()) ProcessGetData(pfrom, chainparams.GetConsensus(), connman, interruptMsgProc);
    if (pfrom->fDisconnect) return false;
    // Requests are answered in order: nothing later is read before them.
    if (!pfrom->vRecvGetData.empty()) return true;
    // While sending to this peer is paused, further messages would just produce more replies to
    // queue.
    if (pfrom->fPauseSend) return false;

    std::list<CNetMessage> msgs;
    std::vector<std::pair<bool, CDataStream>> vAhead;
    {
        // Held only while the message is moved out of the queue, not while it is handled, so new
        // messages can be added meanwhile.
        LOCK(pfrom->cs_vProcessMsg);
        if (pfrom->vProcessMsg.empty()) return false;
        // Splicing moves the list node without copying its payload; the message then belongs to
        // msgs and is freed when this call returns.
        msgs.splice(msgs.begin(), pfrom->vProcessMsg, pfrom->vProcessMsg.begin());
        // Taken while the payload is still unread: vRecv.size() shrinks as a handler reads from
        // it.
        pfrom->nProcessQueueSize -= msgs.front().vRecv.size() + CMessageHeader::HEADER_SIZE;
        pfrom->fPauseRecv = pfrom->nProcessQueueSize > connman.GetReceiveFloodSize();
        fMoreWork = !pfrom->vProcessMsg.empty();
        // The message just removed was at the front and so among those looked at. From five queued
        // and five looked at, this gives four and four, and nothing is examined twice. The test
        // avoids going below zero when no look has been made yet.
        if (pfrom->nProcessMsgLookedAt > 0) pfrom->nProcessMsgLookedAt--;
        // Copying payloads is pointless when no warmer runs to use them.
        if (pfrom->fSuccessfullyConnected && powWarmer.Running()) CollectAheadLocked(pfrom, vAhead);
    }
    // Runs on the copies after the lock is released, since parsing and hashing may take a while.
    LookAhead(vAhead, chainparams.GetConsensus());
    CNetMessage& msg(msgs.front());

    msg.SetVersion(pfrom->GetRecvVersion());
    // Wrong start bytes suggest another network or a stream out of step, so the connection ends. A
    // bad header or checksum further down costs just the one message.
    if (std::memcmp(msg.hdr.pchMessageStart, chainparams.MessageStart(), CMessageHeader::MESSAGE_START_SIZE) != 0) {
        LogPrintf("PROCESSMESSAGE: INVALID MESSAGESTART %s peer=%d\n", SanitizeString(msg.hdr.GetCommand()),
                  pfrom->GetId());
        pfrom->fDisconnect = true;
        return false;
    }

    CMessageHeader& hdr = msg.hdr;
    if (!hdr.IsValid(chainparams.MessageStart())) {
        LogPrintf("PROCESSMESSAGE: ERRORS IN HEADER %s peer=%d\n", SanitizeString(hdr.GetCommand()), pfrom->GetId());
        return fMoreWork;
    }
    const std::string strCommand = hdr.GetCommand();
    const unsigned int nMessageSize = hdr.nMessageSize;

    const uint256& hash = msg.GetMessageHash();
    // The checksum consists of the leading bytes of the message hash.
    if (std::memcmp(hash.begin(), hdr.pchChecksum, CMessageHeader::CHECKSUM_SIZE) != 0) {
        LogPrintf("%s(%s, %u bytes): CHECKSUM ERROR expected %s was %s\n", "ProcessMessages", SanitizeString(strCommand),
                  nMessageSize, HexStr(hash.begin(), hash.begin() + CMessageHeader::CHECKSUM_SIZE),
                  HexStr(hdr.pchChecksum, hdr.pchChecksum + CMessageHeader::CHECKSUM_SIZE));
        return fMoreWork;
    }

    bool fRet = false;
    try {
        fRet = ProcessMessage(pfrom, strCommand, msg.vRecv, msg.nTime, chainparams, connman, interruptMsgProc);
        // On shutdown the rest is skipped, including the ban check.
        if (interruptMsgProc) return false;
        // A getdata may have been answered only in part; reporting more work brings on another
        // call to continue it.
        if (!pfrom->vRecvGetData.empty()) fMoreWork = true;
    } catch (const std::ios_base::failure& e) {
        // Parsing may fail before a version has been agreed, so the initial protocol version is
        // used.
        connman.PushMessage(pfrom, CNetMsgMaker(INIT_PROTO_VERSION)
                                       .Make(NetMsgType::REJECT, strCommand, REJECT_MALFORMED,
                                             std::string("error parsing message")));
        const std::string what = e.what();
        // The cases are told apart by the exception text, so rewording the stream errors would
        // change what is logged here.
        if (what.find("end of data") != std::string::npos) {
            LogPrintf("%s(%s, %u bytes): Exception '%s' caught, normally caused by a message being shorter than its "
                      "stated length\n",
                      "ProcessMessages", SanitizeString(strCommand), nMessageSize, what);
        } else if (what.find("size too large") != std::string::npos ||
                   what.find("non-canonical ReadCompactSize()") != std::string::npos) {
            LogPrintf("%s(%s, %u bytes): Exception '%s' caught\n", "ProcessMessages", SanitizeString(strCommand),
                      nMessageSize, what);
        } else {
            PrintExceptionContinue(&e, "ProcessMessages()");
        }
    } catch (const std::exception& e) {
        // Other errors are logged and swallowed, so that one message doesn't end processing for
        // the remaining peers.
        PrintExceptionContinue(&e, "ProcessMessages()");
    } catch (...) {
        PrintExceptionContinue(nullptr, "ProcessMessages()");
    }

    if (!fRet) {
        LogPrintf("%s(%s, %u bytes) FAILED peer=%d\n", "ProcessMessages", SanitizeString(strCommand), nMessageSize,
                  pfrom->GetId());
    }

    // The handlers take cs_main where they need it; here it is taken so that a ban requested by
    // this message takes effect before the next one is read.
    LOCK(cs_main);
    SendRejectsAndCheckIfBanned(pfrom, connman);

    return fMoreWork;
}

// Does one round of outgoing work and returns true on each path. Whatever can't be done now, for
// instance because cs_main is busy, waits for the next call.
bool SendMessages(CNode* pto, CConnman& connman, std::atomic<bool>& interruptMsgProc)
{
    (void)interruptMsgProc;
    if (!pto->fSuccessfullyConnected || pto->fDisconnect) return true;

    const CNetMsgMaker msgMaker(pto->GetSendVersion());

    // Pings go out before cs_main is tried, so that a busy validation
    // cannot make every peer look dead.
    bool pingSend = false;
    if (pto->fPingQueued) pingSend = true;
    // At most one automatic ping is outstanding, and the interval counts from the start of the
    // previous one.
    if (pto->nPingNonceSent == 0 && pto->nPingUsecStart + PING_INTERVAL_MICROS < GetTimeMicros()) pingSend = true;
    if (pingSend) {
        uint64_t nonce = 0;
        // Zero is kept for the meaning that no ping is outstanding, so it is drawn again.
        while (nonce == 0) {
            GetRandBytes(reinterpret_cast<unsigned char*>(&nonce), sizeof(nonce));
        }
        pto->fPingQueued = false;
        // Set before the ping is queued; ProcessPongMessage subtracts it from the arrival time.
        pto->nPingUsecStart = GetTimeMicros();
        if (pto->nVersion > BIP0031_VERSION) {
            pto->nPingNonceSent = nonce;
            connman.PushMessage(pto, msgMaker.Make(NetMsgType::PING, nonce));
        } else {
            // Old peers don't answer, so no ping is recorded as outstanding; otherwise the next
            // one would wait for ever.
            pto->nPingNonceSent = 0;
            connman.PushMessage(pto, msgMaker.Make(NetMsgType::PING));
        }
    }

    TRY_LOCK(cs_main, lockMain);
    if (!lockMain) return true;

    // Ends the round even for a spared peer; the remaining work follows in the next call.
    if (SendRejectsAndCheckIfBanned(pto, connman)) return true;
    CNodeState& state = *State(pto->GetId());
    const Consensus::Params& consensusParams = Params().GetConsensus();

    SendAddresses(pto, connman, msgMaker, GetTimeMicros());

    // Header synchronisation: while we are behind, one fetch candidate at a
    // time; once our best header is less than a day old, every peer.
    if (pindexBestHeader == nullptr) pindexBestHeader = chainActive.Tip();
    // Preferred peers fetch first. With none of them around, an ordinary peer may step in unless
    // it is a client or one-shot. The flag also steers the block requests below.
    const bool fFetch = state.fPreferredForDownload || (nPreferredDownload == 0 && !pto->fClient && !pto->fOneShot);
    if (!state.fHeaderSyncStarted && !pto->fClient && !fImporting && !fReindex) {
        // With a best header 25 hours old, sync starts only if no other peer is syncing; at 23
        // hours the second condition holds and the count no longer matters.
        if ((nSyncStarted == 0 && fFetch) || pindexBestHeader->GetBlockTime() > GetAdjustedTime() - 24 * 60 * 60) {
            state.fHeaderSyncStarted = true;
            nSyncStarted++;
            // Starting one block back gets an answer even from a peer with the same tip. With our
            // best header at 500 we ask from 499, and the peer returns header 500, showing that it
            // has it. The first block has no predecessor and is used itself.
            const CBlockIndex* pindexStart = pindexBestHeader->pprev ? pindexBestHeader->pprev : pindexBestHeader;
            LogPrint("net", "initial getheaders (%d) to peer=%d (startheight:%d)\n", pindexStart->nHeight, pto->GetId(),
                     pto->nStartingHeight.load());
            connman.PushMessage(pto, msgMaker.Make(NetMsgType::GETHEADERS, chainActive.GetLocator(pindexStart), uint256()));
        }
    }

    if (!fReindex && !fImporting && !IsInitialBlockDownload()) {
        GetMainSignals().ResendWalletTransactions(nTimeBestReceived, &connman);
    }

    SendAnnouncements(pto, connman, state, msgMaker, GetTimeMicros());

    // A true result ends the round before more blocks are asked of this peer.
    if (CheckBlockDownloadTimeouts(pto, state, GetTimeMicros(), consensusParams)) return true;

    std::vector<CInv> vGetData;
    // Blocks are put into the same list as the announced items below, so both can share one
    // getdata.
    RequestBlocksFromPeer(pto, state, fFetch, vGetData, consensusParams);

    // Items announced to us whose request is due.
    const int64_t nNow = GetTimeMicros();
    // The map is ordered by due time, so the loop can stop at the first later entry: for times 10,
    // 20 and 40 with nNow at 25, two are handled and 40 stays.
    while (!pto->mapAskFor.empty() && (*pto->mapAskFor.begin()).first <= nNow) {
        const CInv& inv = (*pto->mapAskFor.begin()).second;
        if (!AlreadyHave(inv)) {
            if (fDebug) LogPrint("net", "Requesting %s peer=%d\n", inv.ToString(), pto->GetId());
            vGetData.push_back(inv);
            // A full batch is sent at once, which keeps a long backlog from growing into one
            // oversized message.
            if (vGetData.size() >= MAX_GETDATA_SZ) {
                connman.PushMessage(pto, msgMaker.Make(NetMsgType::GETDATA, vGetData));
                vGetData.clear();
            }
        } else {
            // Had meanwhile: a later announcement may ask for it again.
            pto->setAskFor.erase(inv.hash);
        }
        // Must come last, since inv is a reference into the entry erased here.
        pto->mapAskFor.erase(pto->mapAskFor.begin());
    }
    // Sends the last, partly filled batch.
    if (!vGetData.empty()) connman.PushMessage(pto, msgMaker.Make(NetMsgType::GETDATA, vGetData));

    SendFeeFilter(pto, connman, msgMaker);
    return true;
}

// Hooks the four entry points into the connection layer, which drives this code through them.
void RegisterNodeSignals(CNodeSignals& nodeSignals)
{
    nodeSignals.ProcessMessages.connect(&ProcessMessages);
    nodeSignals.SendMessages.connect(&SendMessages);
    nodeSignals.InitializeNode.connect(&InitializeNode);
    nodeSignals.FinalizeNode.connect(&FinalizeNode);
}

// Has to mirror RegisterNodeSignals: a handler added there but not here would stay connected.
void UnregisterNodeSignals(CNodeSignals& nodeSignals)
{
    nodeSignals.ProcessMessages.disconnect(&ProcessMessages);
    nodeSignals.SendMessages.disconnect(&SendMessages);
    nodeSignals.InitializeNode.disconnect(&InitializeNode);
    nodeSignals.FinalizeNode.disconnect(&FinalizeNode);
}

// Shared by all peers: LookAhead feeds it, and PeerLogicValidation starts and stops it.
CProofOfWorkWarmer powWarmer;

PeerLogicValidation::PeerLogicValidation(CConnman* connmanIn) : connman(connmanIn)
{
    // Remembers about 120000 recent entries with a false-positive rate of one in a million. A
    // rolling filter drops the oldest as new ones come in, so its memory stays fixed.
    recentRejects.reset(new CRollingBloomFilter(120000, 0.000001));
    // With nScriptCheckThreads at 4, the warmer is started with 3.
    powWarmer.Start(nScriptCheckThreads - 1);
}

// Stops the background work when this object goes, well ahead of the destruction of the global
// warmer.
PeerLogicValidation::~PeerLogicValidation() { powWarmer.Stop(); }
