// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <http/httpserver.h>

#include <common/netaddress.h>
#include <compat/eventthreads.h>
#include <compat/sockets.h>
#include <net/netbase.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/tracethread.h>
#include <util/ui_interface.h>

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>
#include <event2/listener.h>
#include <event2/util.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Work items in existence (queued or with a handler). While there are any,
// replies are on their way to the event thread, which then watches for them
// a little before it sleeps (ThreadHTTP).
std::atomic<int> workItemsAlive{0};

// How long the event thread, woken for a request, keeps looking for more
// events without sleeping while handlers are at work: long enough for a
// quick handler's reply, short enough that a slow one costs little.
const int EVENT_SPIN_MICROS = 100;

// Requests taken and replies sent by the event thread so far (read and
// written on it alone): a round of the loop that changed it did work.
uint64_t eventActivity = 0;

// Set before StopHTTPServer breaks the loop, so that ThreadHTTP stops
// between two rounds of the loop too.
std::atomic<bool> fLoopBreakRequested{false};

// Replies handed to the event thread (WriteReply without delay), sent in
// the order they came. While the event thread watches for events without
// sleeping (fEventThreadWatching) it looks at the list after every round;
// otherwise the handing thread activates eventReplies to wake it. A worker
// checks the flag after putting its reply on the list, and the event thread
// looks at the list after clearing the flag, so no reply is left behind.
struct PendingReply {
    struct evhttp_request* req;
    int status;
};
std::mutex csReplies;
std::vector<PendingReply> pendingReplies; // guarded by csReplies
std::atomic<bool> fEventThreadWatching{false};
struct event* eventReplies = nullptr;

// Event thread: sends every reply handed over so far.
void SendPendingReplies()
{
    std::vector<PendingReply> replies;
    {
        std::lock_guard<std::mutex> lock(csReplies);
        if (pendingReplies.empty()) return;
        replies.swap(pendingReplies);
    }
    for (const PendingReply& reply : replies) evhttp_send_reply(reply.req, reply.status, nullptr, nullptr);
    ++eventActivity;
}

void RepliesReady(evutil_socket_t, short, void*)
{
    SendPendingReplies();
}

// A request with its handler, queued for a worker.
class HTTPWorkItem final : public HTTPClosure
{
public:
    HTTPWorkItem(std::unique_ptr<HTTPRequest> reqIn, const std::string& pathIn, const HTTPRequestHandler& funcIn)
        : req(std::move(reqIn)), path(pathIn), func(funcIn)
    {
        ++workItemsAlive;
    }
    ~HTTPWorkItem() override
    {
        req.reset(); // answers a request left without a reply
        --workItemsAlive;
    }
    void operator()() override { func(req.get(), path); }

    std::unique_ptr<HTTPRequest> req;

private:
    std::string path;
    HTTPRequestHandler func;
};

struct HTTPPathHandler {
    HTTPPathHandler(const std::string& prefixIn, bool exactMatchIn, const HTTPRequestHandler& handlerIn)
        : prefix(prefixIn), exactMatch(exactMatchIn), handler(handlerIn)
    {
    }
    std::string prefix;
    bool exactMatch;
    HTTPRequestHandler handler;
};

struct event_base* eventBase = nullptr;
struct evhttp* eventHTTP = nullptr;
std::vector<CSubNet> rpc_allow_subnets;
std::unique_ptr<WorkQueue<HTTPClosure>> workQueue;
std::vector<HTTPPathHandler> pathHandlers;
std::vector<struct evhttp_bound_socket*> boundSockets;
std::thread threadHTTP;
std::future<bool> threadResult;
// Keeps the event loop running from StartHTTPServer until the workers have
// left in StopHTTPServer, so that the replies of the last handlers are
// written even when no connection has an event pending.
struct event* eventKeepLoop = nullptr;
// Activated by StopHTTPServer: the event thread drops eventKeepLoop.
struct event* eventEndKeepLoop = nullptr;

// ---- connection watch (all of it on the event thread) ----
//
// Every accepted connection gets an entry: it counts towards the
// connection limit, and it carries the deadlines of the request being
// received. The head (request line and headers) must be complete within the
// time-out from its first byte, the body within the time-out from the end
// of the head, however slowly the bytes trickle in; libevent's own time-out
// only bounds the silence between two reads.

struct HTTPConnection {
    struct evhttp_connection* evcon = nullptr;
    struct evbuffer* input = nullptr; // the connection's receive buffer (libevent's)
    struct evbuffer_cb_entry* inputWatch = nullptr;
    struct event* deadline = nullptr;
    // IDLE: no byte of the next request yet; HEAD and BODY: receiving, under
    // a deadline; BUSY: complete, with a handler or being answered.
    enum Phase { IDLE, HEAD, BODY, BUSY } phase = IDLE;
    bool noDelay = false; // Nagle's algorithm is off on the socket
    // Line ends seen at the end of the head so far: 1 after "\n", 2 after
    // "\n\r" (a line is ended by "\n" or "\r\n"; the head by an empty line).
    int lineEnd = 0;
};

std::unordered_map<struct evhttp_connection*, std::unique_ptr<HTTPConnection>> connections;
size_t maxConnections = 0; // 0: no limit
int requestTimeout = DEFAULT_HTTP_SERVER_TIMEOUT;
int64_t lastLimitLog = 0;  // seconds; the limit is logged at most once a minute
uint64_t refusedSinceLog = 0;

// Accepting paused after the system refused a new descriptor.
std::set<struct evconnlistener*> pausedListeners;
struct event* eventResumeAccept = nullptr;
bool acceptBackoff = false; // between the first refusal and the next accepted connection
const int ACCEPT_BACKOFF_MILLIS = 500;

bool ClientAllowed(const CNetAddr& netaddr)
{
    if (!netaddr.IsValid()) return false;
    for (const CSubNet& subnet : rpc_allow_subnets) {
        if (subnet.Match(netaddr)) return true;
    }
    return false;
}

// True when subnet holds loopback addresses only (inside 127/8, or ::1).
bool AdmitsOnlyLoopback(const CSubNet& subnet, const CNetAddr& localv6)
{
    if (subnet == CSubNet(localv6)) return true;
    const std::string text = subnet.ToString();
    CNetAddr network;
    if (!LookupHost(text.substr(0, text.find('/')).c_str(), network, false) || !network.IsIPv4() ||
        network.GetByte(3) != 127)
        return false;
    // The mask may be non-contiguous: any free bit of the first octet would
    // admit a network other than 127.
    for (int bit = 0; bit < 8; ++bit) {
        unsigned char ipv4[4];
        for (int i = 0; i < 4; ++i) ipv4[i] = (unsigned char)network.GetByte(3 - i);
        ipv4[0] ^= (unsigned char)(1 << bit);
        CNetAddr probe;
        probe.SetRaw(NET_IPV4, ipv4);
        if (subnet.Match(probe)) return false;
    }
    return true;
}

bool InitHTTPAllowList()
{
    rpc_allow_subnets.clear();
    CNetAddr localv4;
    CNetAddr localv6;
    LookupHost("127.0.0.1", localv4, false);
    LookupHost("::1", localv6, false);
    rpc_allow_subnets.push_back(CSubNet(localv4, 8)); // always allow IPv4 local subnet
    rpc_allow_subnets.push_back(CSubNet(localv6));    // always allow IPv6 localhost
    const auto it = mapMultiArgs.find("-rpcallowip");
    if (it != mapMultiArgs.end()) {
        for (const std::string& strAllow : it->second) {
            CSubNet subnet;
            LookupSubNet(strAllow.c_str(), subnet);
            if (!subnet.IsValid()) {
                uiInterface.ThreadSafeMessageBox(
                    strprintf("Invalid -rpcallowip subnet specification: %s. Valid are a single IP (e.g. 1.2.3.4), a network/netmask (e.g. 1.2.3.4/255.255.255.0) or a network/CIDR (e.g. 1.2.3.4/24).", strAllow),
                    "", STYLE_MSG_ERROR);
                return false;
            }
            rpc_allow_subnets.push_back(subnet);
        }
        for (const std::string& strAllow : it->second) {
            CSubNet subnet;
            LookupSubNet(strAllow.c_str(), subnet);
            if (!AdmitsOnlyLoopback(subnet, localv6)) {
                LogPrintf("WARNING: -rpcallowip admits clients beyond this machine; HTTP Basic authentication "
                          "sends the RPC password, wallet pass phrases and keys to them in the clear\n");
                break;
            }
        }
    }
    std::string strAllowed;
    for (const CSubNet& subnet : rpc_allow_subnets) strAllowed += subnet.ToString() + " ";
    LogPrint("http", "Allowing HTTP connections from: %s\n", strAllowed);
    return true;
}

std::string RequestMethodString(HTTPRequest::RequestMethod m)
{
    switch (m) {
    case HTTPRequest::GET: return "GET";
    case HTTPRequest::POST: return "POST";
    case HTTPRequest::HEAD: return "HEAD";
    case HTTPRequest::PUT: return "PUT";
    default: return "unknown";
    }
}

// Replies go out in one write each, so Nagle's algorithm only adds delay:
// a reply longer than one segment would wait for the client's delayed
// acknowledgement (some 40 ms) before its last segment is sent.
void DisableNagle(struct evhttp_request* req)
{
    struct evhttp_connection* conn = evhttp_request_get_connection(req);
    struct bufferevent* bev = conn ? evhttp_connection_get_bufferevent(conn) : nullptr;
    if (bev) SocketSetNoDelay(bufferevent_getfd(bev));
}

HTTPConnection* FindConnection(struct evhttp_connection* evcon)
{
    const auto it = connections.find(evcon);
    return it == connections.end() ? nullptr : it->second.get();
}

void ArmDeadline(HTTPConnection& conn)
{
    if (requestTimeout <= 0) return;
    struct timeval tv;
    tv.tv_sec = requestTimeout;
    tv.tv_usec = 0;
    evtimer_add(conn.deadline, &tv);
}

// Follows the head through n bytes; true at its end (the body's deadline
// has then started).
bool ScanHead(HTTPConnection& conn, const char* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            if (conn.lineEnd > 0) {
                conn.phase = HTTPConnection::BODY;
                conn.lineEnd = 0;
                ArmDeadline(conn);
                return true;
            }
            conn.lineEnd = 1;
        } else if (c == '\r' && conn.lineEnd == 1) {
            conn.lineEnd = 2;
        } else {
            conn.lineEnd = 0;
        }
    }
    return false;
}

// Takes the last `added` bytes of the receive buffer into the request's
// phase: the first byte starts the head's deadline, the empty line that ends
// the head starts the body's.
void TakeBytes(HTTPConnection& conn, size_t added)
{
    if (added == 0 || conn.phase == HTTPConnection::BUSY || conn.phase == HTTPConnection::BODY) return;
    if (conn.phase == HTTPConnection::IDLE) {
        conn.phase = HTTPConnection::HEAD;
        conn.lineEnd = 0;
        ArmDeadline(conn);
    }
    const size_t length = evbuffer_get_length(conn.input);
    added = std::min(added, length);
    struct evbuffer_ptr pos;
    if (evbuffer_ptr_set(conn.input, &pos, length - added, EVBUFFER_PTR_SET) != 0) return;
    char chunk[1024];
    while (added > 0) {
        const ev_ssize_t got = evbuffer_copyout_from(conn.input, &pos, chunk, std::min(added, sizeof(chunk)));
        if (got <= 0) return;
        if (ScanHead(conn, chunk, static_cast<size_t>(got))) return;
        added -= static_cast<size_t>(got);
        evbuffer_ptr_set(conn.input, &pos, static_cast<size_t>(got), EVBUFFER_PTR_ADD);
    }
}

void ConnectionInput(struct evbuffer*, const struct evbuffer_cb_info* info, void* arg)
{
    TakeBytes(*static_cast<HTTPConnection*>(arg), info->n_added);
}

void ConnectionClosed(struct evhttp_connection* evcon, void*)
{
    const auto it = connections.find(evcon);
    if (it == connections.end()) return;
    HTTPConnection& conn = *it->second;
    if (conn.inputWatch) evbuffer_remove_cb_entry(conn.input, conn.inputWatch);
    event_free(conn.deadline);
    connections.erase(it);
}

void DeadlineExpired(evutil_socket_t, short, void* arg)
{
    HTTPConnection& conn = *static_cast<HTTPConnection*>(arg);
    char* address = nullptr;
    uint16_t port = 0;
    evhttp_connection_get_peer(conn.evcon, &address, &port);
    LogPrint("http", "Closing HTTP connection from %s port %u: request %s not complete within %d seconds\n",
             address ? address : "?", (unsigned int)port, conn.phase == HTTPConnection::HEAD ? "head" : "body",
             requestTimeout);
    // Calls ConnectionClosed, which frees conn and this timer.
    evhttp_connection_free(conn.evcon);
}

// A request has been answered: the next one on the connection starts with
// the bytes already waiting, if any.
void RequestAnswered(struct evhttp_request*, void* arg)
{
    HTTPConnection* conn = FindConnection(static_cast<struct evhttp_connection*>(arg));
    if (!conn) return;
    conn->phase = HTTPConnection::IDLE;
    conn->lineEnd = 0;
    TakeBytes(*conn, evbuffer_get_length(conn->input));
}

// Runs once libevent has made the connection around the buffer that
// NewConnectionBuffer returned (the buffer's callback argument is then the
// connection): counts it, or closes it at once when the limit is reached.
void AttachConnection(evutil_socket_t, short, void* arg)
{
    struct bufferevent* bev = static_cast<struct bufferevent*>(arg);
    bufferevent_data_cb readcb = nullptr;
    void* cbarg = nullptr;
    bufferevent_getcb(bev, &readcb, nullptr, nullptr, &cbarg);
    struct evhttp_connection* evcon = static_cast<struct evhttp_connection*>(cbarg);
    if (readcb && evcon && !connections.count(evcon)) {
        if (acceptBackoff) {
            LogPrintf("HTTP: accepting connections again\n");
            acceptBackoff = false;
        }
        if (maxConnections > 0 && connections.size() >= maxConnections) {
            ++refusedSinceLog;
            const int64_t now = GetTime();
            if (now - lastLimitLog >= 60) {
                LogPrintf("HTTP: %u connections open, the limit; closing new connections (%u closed)\n",
                          (unsigned int)connections.size(), (unsigned int)refusedSinceLog);
                lastLimitLog = now;
                refusedSinceLog = 0;
            }
            evhttp_connection_free(evcon);
        } else {
            std::unique_ptr<HTTPConnection> conn(new HTTPConnection);
            conn->evcon = evcon;
            conn->input = bufferevent_get_input(bev);
            conn->deadline = evtimer_new(eventBase, DeadlineExpired, conn.get());
            assert(conn->deadline);
            conn->inputWatch = evbuffer_add_cb(conn->input, ConnectionInput, conn.get());
            evhttp_connection_set_closecb(evcon, ConnectionClosed, nullptr);
            HTTPConnection& c = *conn;
            connections[evcon] = std::move(conn);
            TakeBytes(c, evbuffer_get_length(c.input));
        }
    }
    bufferevent_decref(bev);
}

// libevent asks for the buffer of each accepted connection before it makes
// the connection; the connection itself is looked at once it exists.
struct bufferevent* NewConnectionBuffer(struct event_base* base, void*)
{
    struct bufferevent* bev = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
    if (!bev) return nullptr;
    // Held until AttachConnection has run, in case libevent gives the
    // connection up before.
    bufferevent_incref(bev);
    if (event_base_once(base, -1, EV_TIMEOUT, AttachConnection, bev, nullptr) != 0) {
        bufferevent_decref(bev);
    }
    return bev;
}

void ResumeAccept(evutil_socket_t, short, void*)
{
    for (struct evconnlistener* listener : pausedListeners) evconnlistener_enable(listener);
    pausedListeners.clear();
}

// The system refused a new descriptor (or accept failed otherwise): instead
// of retrying at once, which libevent would do in a tight loop, stop
// accepting on this socket for a moment. One line per back-off: the next is
// logged only after a connection was accepted again.
void AcceptFailed(struct evconnlistener* listener, void*)
{
    const int err = EVUTIL_SOCKET_ERROR();
    evconnlistener_disable(listener);
    pausedListeners.insert(listener);
    if (!acceptBackoff) {
        LogPrintf("HTTP: cannot accept connections (%s); retrying every %d ms until a connection is accepted again\n",
                  std::strerror(err), ACCEPT_BACKOFF_MILLIS);
        acceptBackoff = true;
    }
    if (!evtimer_pending(eventResumeAccept, nullptr)) {
        struct timeval tv;
        tv.tv_sec = ACCEPT_BACKOFF_MILLIS / 1000;
        tv.tv_usec = (ACCEPT_BACKOFF_MILLIS % 1000) * 1000;
        evtimer_add(eventResumeAccept, &tv);
    }
}

void KeepLoop(evutil_socket_t, short, void*) {}

void EndKeepLoop(evutil_socket_t, short, void*)
{
    if (eventKeepLoop) event_del(eventKeepLoop);
}

void http_request_cb(struct evhttp_request* req, void* /* arg */)
{
    ++eventActivity;
    struct evhttp_connection* evcon = evhttp_request_get_connection(req);
    HTTPConnection* conn = evcon ? FindConnection(evcon) : nullptr;
    if (!conn || !conn->noDelay) {
        DisableNagle(req);
        if (conn) conn->noDelay = true;
    }
    if (conn) {
        // Complete: no deadline while a handler works on it.
        conn->phase = HTTPConnection::BUSY;
        evtimer_del(conn->deadline);
        evhttp_request_set_on_complete_cb(req, RequestAnswered, evcon);
    }
    std::unique_ptr<HTTPRequest> hreq(new HTTPRequest(req));

    LogPrint("http", "Received a %s request for %s from %s\n",
             RequestMethodString(hreq->GetRequestMethod()), hreq->GetURI(), hreq->GetPeer().ToString());

    if (!ClientAllowed(hreq->GetPeer())) {
        hreq->WriteReply(403);
        return;
    }
    if (hreq->GetRequestMethod() == HTTPRequest::UNKNOWN) {
        hreq->WriteReply(405);
        return;
    }

    const std::string strURI = hreq->GetURI();
    std::string path;
    auto i = pathHandlers.begin();
    for (; i != pathHandlers.end(); ++i) {
        bool match = false;
        if (i->exactMatch) {
            match = (strURI == i->prefix);
        } else {
            match = (strURI.compare(0, i->prefix.size(), i->prefix) == 0);
        }
        if (match) {
            path = strURI.substr(i->prefix.size());
            break;
        }
    }
    if (i == pathHandlers.end()) {
        hreq->WriteReply(404);
        return;
    }

    assert(workQueue);
    std::unique_ptr<HTTPWorkItem> item(new HTTPWorkItem(std::move(hreq), path, i->handler));
    if (workQueue->Enqueue(item.get())) {
        item.release(); // the queue owns it now
    } else {
        LogPrintf("WARNING: request rejected because http work queue depth exceeded, it can be increased with the -rpcworkqueue= setting\n");
        item->req->WriteReply(500, "Work queue depth exceeded");
    }
}

void http_reject_request_cb(struct evhttp_request* req, void*)
{
    LogPrint("http", "Rejecting request while shutting down\n");
    evhttp_send_error(req, HTTP_SERVUNAVAIL, nullptr);
}

// The event loop. While handlers are at work, rounds only look for events
// (EVLOOP_NONBLOCK) until EVENT_SPIN_MICROS have passed without a request
// taken or a reply sent: a quick handler's reply is then sent without the
// event thread going to sleep and being woken for it, and under steady load
// the workers never need to wake it. Otherwise each round sleeps until
// there is something to do, as event_base_dispatch would.
bool ThreadHTTP(struct event_base* base, struct evhttp* /* http */)
{
    RenameThread("korvane-http");
    LogPrint("http", "Entering http event loop\n");
    bool fBroken = false;
    std::chrono::steady_clock::time_point spinUntil;
    while (true) {
        if (fLoopBreakRequested) {
            fBroken = true;
            break;
        }
        const bool fSpin = workItemsAlive.load() > 0 && std::chrono::steady_clock::now() < spinUntil;
        if (fSpin) {
            fEventThreadWatching = true;
        } else if (fEventThreadWatching) {
            // About to sleep: from now on replies wake the loop; those
            // handed over while it watched are sent first.
            fEventThreadWatching = false;
            SendPendingReplies();
        }
        const uint64_t activityBefore = eventActivity;
        const int rc = event_base_loop(base, fSpin ? EVLOOP_NONBLOCK : EVLOOP_ONCE);
        if (fSpin) SendPendingReplies();
        if (event_base_got_break(base)) {
            fBroken = true;
            break;
        }
        if (rc != 0) break; // no events left (or a failure): the loop has ended
        if (!fSpin || eventActivity != activityBefore) {
            spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(EVENT_SPIN_MICROS);
        }
    }
    fEventThreadWatching = false;
    LogPrint("http", "Exited http event loop\n");
    return !fBroken;
}

// The -rpcbind values are bound only with -rpcallowip. An onion name among
// them is refused before anything starts: libevent would hand it to the
// system's resolver, which cannot answer it and would tell the DNS server
// which service we meant. A Tor onion service points at a local address.
bool CheckRPCBindNames()
{
    if (!IsArgSet("-rpcallowip") || !mapMultiArgs.count("-rpcbind")) return true;
    for (const std::string& strRPCBind : mapMultiArgs.at("-rpcbind")) {
        int nPort = 0;
        std::string host, onion;
        SplitHostPort(strRPCBind, nPort, host);
        if (IsOnionName(host, onion)) {
            uiInterface.ThreadSafeMessageBox(
                strprintf("Cannot bind the RPC server to %s (-rpcbind): an onion name is not an address of this machine. Bind to a local address and point the onion service at it.", strRPCBind),
                "", STYLE_MSG_ERROR);
            return false;
        }
    }
    return true;
}

bool HTTPBindAddresses(struct evhttp* http)
{
    const int defaultPort = GetArg("-rpcport", BaseParams().RPCPort());
    const uint16_t port = static_cast<uint16_t>(defaultPort);
    std::vector<std::pair<std::string, uint16_t>> endpoints;

    if (!IsArgSet("-rpcallowip")) {
        // Without an allow list only loopback clients may connect, so listen
        // on loopback only.
        endpoints.push_back(std::make_pair("::1", port));
        endpoints.push_back(std::make_pair("127.0.0.1", port));
        if (IsArgSet("-rpcbind")) {
            LogPrintf("WARNING: option -rpcbind was ignored because -rpcallowip was not specified, refusing to allow everyone to connect\n");
        }
    } else if (mapMultiArgs.count("-rpcbind")) {
        for (const std::string& strRPCBind : mapMultiArgs.at("-rpcbind")) {
            int nPort = port;
            std::string host;
            SplitHostPort(strRPCBind, nPort, host);
            endpoints.push_back(std::make_pair(host, static_cast<uint16_t>(nPort)));
        }
    } else {
        endpoints.push_back(std::make_pair("::", port));
        endpoints.push_back(std::make_pair("0.0.0.0", port));
    }

    for (const auto& endpoint : endpoints) {
        LogPrint("http", "Binding RPC on address %s port %i\n", endpoint.first, endpoint.second);
        struct evhttp_bound_socket* bind_handle =
            evhttp_bind_socket_with_handle(http, endpoint.first.empty() ? nullptr : endpoint.first.c_str(), endpoint.second);
        if (bind_handle) {
            boundSockets.push_back(bind_handle);
        } else {
            LogPrintf("Binding RPC on address %s port %i failed.\n", endpoint.first, endpoint.second);
        }
    }
    return !boundSockets.empty();
}

void HTTPWorkQueueRun(WorkQueue<HTTPClosure>* queue)
{
    RenameThread("korvane-httpworker");
    queue->Run();
}

void libevent_log_cb(int severity, const char* msg)
{
    if (severity >= EVENT_LOG_WARN) {
        LogPrintf("libevent: %s\n", msg);
    } else {
        LogPrint("libevent", "libevent: %s\n", msg);
    }
}

void httpevent_callback_fn(evutil_socket_t, short, void* data)
{
    HTTPEvent* self = static_cast<HTTPEvent*>(data);
    if (self->deleteAfterTrigger) {
        self->handler();
        delete self;
    } else {
        // The function may delete this event (an RPC timer replaced from its
        // own callback), which would destroy the function while it runs: run
        // a copy.
        const std::function<void()> handler = self->handler;
        handler();
    }
}

} // namespace

bool InitHTTPServer()
{
    if (!InitHTTPAllowList() || !CheckRPCBindNames()) return false;

    if (GetBoolArg("-rpcssl", false)) {
        uiInterface.ThreadSafeMessageBox("SSL mode for RPC (-rpcssl) is no longer supported.", "", STYLE_MSG_ERROR);
        return false;
    }

    IgnoreBrokenPipeSignal();

    event_set_log_callback(&libevent_log_cb);
    event_enable_debug_logging(LogAcceptCategory("libevent") ? EVENT_DBG_ALL : EVENT_DBG_NONE);
    if (!UseEventThreads()) {
        LogPrintf("libevent: thread support could not be enabled\n");
        return false;
    }

    // Timers on the precise monotonic clock: on the default coarse one a
    // timer armed from a worker (the pause after a wrong password) can fire
    // up to a clock tick, some milliseconds, before its time.
    struct event_config* config = event_config_new();
    if (!config) {
        LogPrintf("Couldn't create an event_base: exiting\n");
        return false;
    }
    event_config_set_flag(config, EVENT_BASE_FLAG_PRECISE_TIMER);
    struct event_base* base = event_base_new_with_config(config);
    event_config_free(config);
    if (!base) {
        LogPrintf("Couldn't create an event_base: exiting\n");
        return false;
    }
    struct evhttp* http = evhttp_new(base);
    if (!http) {
        LogPrintf("couldn't create evhttp. Exiting.\n");
        event_base_free(base);
        return false;
    }

    requestTimeout = static_cast<int>(GetArg("-rpcservertimeout", DEFAULT_HTTP_SERVER_TIMEOUT));
    evhttp_set_timeout(http, requestTimeout);
    evhttp_set_max_headers_size(http, MAX_HTTP_HEADERS_SIZE);
    evhttp_set_max_body_size(http, MAX_HTTP_BODY_SIZE);
    // Every method libevent knows reaches http_request_cb, which answers
    // those it does not serve with 405 (libevent alone would answer 501).
    evhttp_set_allowed_methods(http, EVHTTP_REQ_GET | EVHTTP_REQ_POST | EVHTTP_REQ_HEAD | EVHTTP_REQ_PUT |
                                         EVHTTP_REQ_DELETE | EVHTTP_REQ_OPTIONS | EVHTTP_REQ_TRACE |
                                         EVHTTP_REQ_CONNECT | EVHTTP_REQ_PATCH);
    evhttp_set_gencb(http, http_request_cb, nullptr);
    evhttp_set_bevcb(http, NewConnectionBuffer, nullptr);

    if (!HTTPBindAddresses(http)) {
        LogPrintf("Unable to bind any endpoint for RPC server\n");
        evhttp_free(http);
        event_base_free(base);
        return false;
    }
    eventResumeAccept = evtimer_new(base, ResumeAccept, nullptr);
    assert(eventResumeAccept);
    eventReplies = event_new(base, -1, 0, RepliesReady, nullptr);
    assert(eventReplies);
    for (struct evhttp_bound_socket* bound : boundSockets) {
        evconnlistener_set_error_cb(evhttp_bound_socket_get_listener(bound), AcceptFailed);
    }
    if (maxConnections > 0) LogPrintf("HTTP: at most %u connections at once\n", (unsigned int)maxConnections);

    LogPrint("http", "Initialized HTTP server\n");
    int workQueueDepth = std::max(static_cast<int>(GetArg("-rpcworkqueue", DEFAULT_HTTP_WORKQUEUE)), 1);
    LogPrintf("HTTP: creating work queue of depth %d\n", workQueueDepth);

    workQueue.reset(new WorkQueue<HTTPClosure>(workQueueDepth));
    eventBase = base;
    eventHTTP = http;
    return true;
}

bool StartHTTPServer()
{
    LogPrint("http", "Starting HTTP server\n");
    const int rpcThreads = std::max(static_cast<int>(GetArg("-rpcthreads", DEFAULT_HTTP_THREADS)), 1);
    LogPrintf("HTTP: starting %d worker threads\n", rpcThreads);
    eventKeepLoop = event_new(eventBase, -1, EV_PERSIST, KeepLoop, nullptr);
    assert(eventKeepLoop);
    eventEndKeepLoop = event_new(eventBase, -1, 0, EndKeepLoop, nullptr);
    assert(eventEndKeepLoop);
    struct timeval day;
    day.tv_sec = 86400;
    day.tv_usec = 0;
    event_add(eventKeepLoop, &day);
    fLoopBreakRequested = false;
    std::packaged_task<bool(event_base*, evhttp*)> task(ThreadHTTP);
    threadResult = task.get_future();
    threadHTTP = std::thread(std::move(task), eventBase, eventHTTP);

    for (int i = 0; i < rpcThreads; i++) {
        std::thread rpc_worker(HTTPWorkQueueRun, workQueue.get());
        rpc_worker.detach();
    }
    return true;
}

bool RunHTTPServerRound(bool fWait)
{
    assert(eventBase && workQueue && !threadHTTP.joinable());
    event_base_loop(eventBase, fWait ? EVLOOP_ONCE : EVLOOP_NONBLOCK);
    workQueue->RunQueued();
    // An idle server watches its listening sockets (one event each) and
    // nothing else; a connection, a pending reply or a timer adds events.
    const int nEvents = event_base_get_num_events(eventBase, EVENT_BASE_COUNT_ADDED) +
                        event_base_get_num_events(eventBase, EVENT_BASE_COUNT_ACTIVE);
    return nEvents > static_cast<int>(boundSockets.size());
}

void InterruptHTTPServer()
{
    LogPrint("http", "Interrupting HTTP server\n");
    if (eventHTTP) {
        // Stop accepting; requests on connections still open get 503. The
        // listeners belong to the event thread (its back-off pauses and
        // resumes them), so a running loop does this itself.
        const auto stopAccepting = [] {
            if (eventResumeAccept) evtimer_del(eventResumeAccept);
            pausedListeners.clear();
            for (evhttp_bound_socket* socket : boundSockets) {
                evhttp_del_accept_socket(eventHTTP, socket);
            }
            boundSockets.clear(); // freed with their listeners
            evhttp_set_gencb(eventHTTP, http_reject_request_cb, nullptr);
        };
        if (threadHTTP.joinable()) {
            std::promise<void> done;
            std::future<void> doneFuture = done.get_future();
            HTTPEvent* ev = new HTTPEvent(eventBase, true, [&stopAccepting, &done] {
                stopAccepting();
                done.set_value();
            });
            ev->trigger(nullptr);
            doneFuture.wait();
        } else {
            stopAccepting();
        }
    }
    if (workQueue) workQueue->Interrupt();
}

void StopHTTPServer()
{
    LogPrint("http", "Stopping HTTP server\n");
    if (workQueue) {
        LogPrint("http", "Waiting for HTTP worker threads to exit\n");
        workQueue->WaitForWorkers();
        workQueue.reset();
    }
    // The workers have handed over their last replies; the loop may end once
    // they are written. A running loop drops its keep-alive itself: deleting
    // a timer from another thread does not wake the loop, which would sleep
    // on in its wait (until the 2 s limit below) before it saw that nothing
    // was left to watch. Woken by the one-shot event, it looks again after
    // the callback and ends when no connection or reply is left.
    if (eventKeepLoop) {
        if (threadHTTP.joinable()) {
            event_active(eventEndKeepLoop, 0, 0);
        } else {
            event_del(eventKeepLoop);
        }
    }
    if (eventBase) {
        LogPrint("http", "Waiting for HTTP event thread to exit\n");
        // Give the loop the chance to write the replies the last handlers
        // queued before breaking it.
        if (threadResult.valid() &&
            threadResult.wait_for(std::chrono::milliseconds(2000)) == std::future_status::timeout) {
            LogPrintf("HTTP event loop did not exit within allotted time, sending loopbreak\n");
            // The flag stops the loop between two rounds, the break within
            // one; a break that lands between rounds is repeated.
            fLoopBreakRequested = true;
            do {
                event_base_loopbreak(eventBase);
            } while (threadResult.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout);
        }
        if (threadHTTP.joinable()) threadHTTP.join();
    }
    if (eventHTTP) {
        evhttp_free(eventHTTP); // closes the connections (ConnectionClosed for each)
        eventHTTP = nullptr;
    }
    connections.clear();
    if (eventKeepLoop) {
        event_free(eventKeepLoop);
        eventKeepLoop = nullptr;
    }
    if (eventEndKeepLoop) {
        event_free(eventEndKeepLoop);
        eventEndKeepLoop = nullptr;
    }
    if (eventResumeAccept) {
        event_free(eventResumeAccept);
        eventResumeAccept = nullptr;
    }
    if (eventReplies) {
        event_free(eventReplies);
        eventReplies = nullptr;
    }
    {
        // Handed over after the loop had ended: never sent, and their
        // requests were freed with the HTTP server.
        std::lock_guard<std::mutex> lock(csReplies);
        pendingReplies.clear();
    }
    pausedListeners.clear();
    acceptBackoff = false;
    if (eventBase) {
        event_base_free(eventBase);
        eventBase = nullptr;
    }
    boundSockets.clear();
    threadResult = std::future<bool>();
    LogPrint("http", "Stopped HTTP server\n");
}

void SetHTTPConnectionLimit(int limit)
{
    maxConnections = limit > 0 ? static_cast<size_t>(limit) : 0;
}

struct event_base* EventBase()
{
    return eventBase;
}

void RegisterHTTPHandler(const std::string& prefix, bool exactMatch, const HTTPRequestHandler& handler)
{
    LogPrint("http", "Registering HTTP handler for %s (exactmatch %d)\n", prefix, exactMatch ? 1 : 0);
    pathHandlers.push_back(HTTPPathHandler(prefix, exactMatch, handler));
}

void UnregisterHTTPHandler(const std::string& prefix, bool exactMatch)
{
    for (auto i = pathHandlers.begin(); i != pathHandlers.end(); ++i) {
        if (i->prefix == prefix && i->exactMatch == exactMatch) {
            LogPrint("http", "Unregistering HTTP handler for %s (exactmatch %d)\n", prefix, exactMatch ? 1 : 0);
            pathHandlers.erase(i);
            return;
        }
    }
}

HTTPEvent::HTTPEvent(struct event_base* base, bool deleteAfterTriggerIn, const std::function<void()>& handlerIn)
    : deleteAfterTrigger(deleteAfterTriggerIn), handler(handlerIn)
{
    ev = event_new(base, -1, 0, httpevent_callback_fn, this);
    assert(ev);
}

HTTPEvent::~HTTPEvent()
{
    event_free(ev);
}

void HTTPEvent::trigger(struct timeval* tv)
{
    if (tv == nullptr) {
        event_active(ev, 0, 0); // immediately trigger event in main thread
    } else {
        evtimer_add(ev, tv); // trigger after timeval passed
    }
}

HTTPRequest::HTTPRequest(struct evhttp_request* reqIn) : req(reqIn), replySent(false)
{
}

HTTPRequest::~HTTPRequest()
{
    if (!replySent) {
        // Keep track of whether the reply was sent, to avoid request leaks.
        LogPrintf("%s: Unhandled request\n", "~HTTPRequest");
        WriteReply(500, "Unhandled request");
    }
}

std::pair<bool, std::string> HTTPRequest::GetHeader(const std::string& hdr)
{
    const struct evkeyvalq* headers = evhttp_request_get_input_headers(req);
    assert(headers);
    const char* val = evhttp_find_header(headers, hdr.c_str());
    if (val) return std::make_pair(true, std::string(val));
    return std::make_pair(false, std::string());
}

std::string HTTPRequest::ReadBody()
{
    struct evbuffer* buf = evhttp_request_get_input_buffer(req);
    if (!buf) return "";
    const size_t size = evbuffer_get_length(buf);
    if (size == 0) return "";
    // One copy out of libevent's buffer chain, then the buffer is drained.
    const char* data = reinterpret_cast<const char*>(evbuffer_pullup(buf, size));
    if (!data) return "";
    std::string rv(data, size);
    evbuffer_drain(buf, size);
    return rv;
}

void HTTPRequest::WriteHeader(const std::string& hdr, const std::string& value)
{
    struct evkeyvalq* headers = evhttp_request_get_output_headers(req);
    assert(headers);
    evhttp_add_header(headers, hdr.c_str(), value.c_str());
}

void HTTPRequest::WriteReply(int nStatus, const std::string& strReply, int64_t nDelayMillis)
{
    assert(!replySent && req);
    // The socket is written by the event thread: hand the send over to it.
    struct evbuffer* evb = evhttp_request_get_output_buffer(req);
    assert(evb);
    evbuffer_add(evb, strReply.data(), strReply.size());
    struct evhttp_request* req_copy = req;
    if (nDelayMillis > 0) {
        HTTPEvent* ev = new HTTPEvent(eventBase, true, [req_copy, nStatus] {
            evhttp_send_reply(req_copy, nStatus, nullptr, nullptr);
        });
        struct timeval tv;
        tv.tv_sec = nDelayMillis / 1000;
        tv.tv_usec = (nDelayMillis % 1000) * 1000;
        ev->trigger(&tv);
    } else {
        assert(eventReplies);
        {
            std::lock_guard<std::mutex> lock(csReplies);
            pendingReplies.push_back(PendingReply{req_copy, nStatus});
        }
        if (!fEventThreadWatching.load()) event_active(eventReplies, 0, 0);
    }
    replySent = true;
    req = nullptr; // transferred back to the event thread
}

CService HTTPRequest::GetPeer()
{
    evhttp_connection* con = evhttp_request_get_connection(req);
    CService peer;
    if (con) {
        // The text is owned by libevent and must not be freed.
        char* address = nullptr;
        uint16_t port = 0;
        evhttp_connection_get_peer(con, &address, &port);
        if (address) peer = LookupNumeric(address, port);
    }
    return peer;
}

std::string HTTPRequest::GetURI()
{
    return evhttp_request_get_uri(req);
}

HTTPRequest::RequestMethod HTTPRequest::GetRequestMethod()
{
    switch (evhttp_request_get_command(req)) {
    case EVHTTP_REQ_GET: return GET;
    case EVHTTP_REQ_POST: return POST;
    case EVHTTP_REQ_HEAD: return HEAD;
    case EVHTTP_REQ_PUT: return PUT;
    default: return UNKNOWN;
    }
}
