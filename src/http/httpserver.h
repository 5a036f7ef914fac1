// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_HTTPSERVER_H
#define VESTRALON_HTTPSERVER_H

// The HTTP server that carries JSON-RPC and REST, on libevent's evhttp.
//
// One thread ("korvane-http") runs the event loop: it accepts connections,
// refuses clients outside the allow list (403), unknown methods (405) and
// URIs without a handler (404), and puts every other request on a bounded
// work queue (full: 500 "Work queue depth exceeded"). -rpcthreads workers
// ("korvane-httpworker") take requests off the queue and run the handlers.
// A handler's reply is handed back to the event thread, which writes it to
// the socket; a slow handler therefore never blocks other connections.
//
// Hostile clients: at most SetHTTPConnectionLimit connections are open at
// once (more are closed as soon as they are accepted); a request's head must
// arrive within -rpcservertimeout seconds of its first byte and its body
// within as long again after the head, or the connection is closed; when the
// system refuses descriptors, accepting pauses for a moment at a time
// instead of retrying in a loop.
//
// Life cycle, all on the start-up and shutdown thread:
//   InitHTTPServer -> RegisterHTTPHandler... -> StartHTTPServer
//   -> InterruptHTTPServer -> UnregisterHTTPHandler... -> StopHTTPServer.
// The handler list, the allow list and the bound sockets take no lock: they
// are written only while the event thread does not read them (before
// StartHTTPServer, or after InterruptHTTPServer has switched every request
// to the 503 reply).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

struct evhttp_request;
struct event_base;
struct event;
struct timeval;
class CService;
class HTTPRequest;

// Defaults of -rpcthreads, -rpcworkqueue and -rpcservertimeout (seconds).
static const int DEFAULT_HTTP_THREADS = 4;
static const int DEFAULT_HTTP_WORKQUEUE = 16;
static const int DEFAULT_HTTP_SERVER_TIMEOUT = 30;

// Limits libevent enforces before a request reaches the server's callback.
static const size_t MAX_HTTP_HEADERS_SIZE = 8192;
static const size_t MAX_HTTP_BODY_SIZE = 0x02000000; // request body: 32 MiB

// A request handler: the request and the URI after the matched prefix.
// Runs on a worker thread and must answer through req->WriteReply; the
// result is not used by the server.
typedef std::function<bool(HTTPRequest* req, const std::string&)> HTTPRequestHandler;

// Builds the allow list (127.0.0.0/8, ::1 and every -rpcallowip), sets up
// libevent, binds the listening sockets and creates the work queue. False on
// an invalid -rpcallowip (message box), on -rpcssl (message box), when
// libevent cannot be set up, or when no endpoint could be bound; nothing is
// left running then. Also makes the process ignore SIGPIPE: libevent writes
// replies with plain writes, and a client that has gone away must not end
// the node.
bool InitHTTPServer();
// Starts the event thread and -rpcthreads worker threads (at least 1).
// Requires a successful InitHTTPServer. Always true.
bool StartHTTPServer();
// Instead of StartHTTPServer, for a harness whose runs over the same
// requests must take the same paths every time (no thread, no clock): one
// round of the event loop on the calling thread (waiting for an event when
// fWait, as the event thread does), then the handlers of every request
// queued so far, also on the calling thread; their replies go out in the
// next round. Returns whether the server has more to do (a connection
// open, a reply to send, a timer pending). Requires a successful
// InitHTTPServer.
bool RunHTTPServerRound(bool fWait);
// Closes the listening sockets, answers every further request with 503 and
// tells the workers to leave after their current item.
void InterruptHTTPServer();
// Waits for the workers (the event loop keeps running meanwhile, so the
// replies of the last handlers, such as calls woken by the RPC stop, are
// still written), then (at most 2 seconds, then breaking the loop) for the
// event thread, and frees everything. InterruptHTTPServer must have
// run first. Requests still queued are answered 500 "Unhandled request".
void StopHTTPServer();

// The most connections open at once (limit <= 0: no limit, the default).
// A connection accepted beyond it is closed at once. Set before
// InitHTTPServer, which logs it.
void SetHTTPConnectionLimit(int limit);

// The server's event base, null before InitHTTPServer and after
// StopHTTPServer. For events that must run on the event thread.
struct event_base* EventBase();

// Adds a handler for URIs equal to prefix (exactMatch) or starting with it.
// Handlers are tried in registration order; the first match wins.
void RegisterHTTPHandler(const std::string& prefix, bool exactMatch, const HTTPRequestHandler& handler);
// Removes the first handler with this prefix and match mode, if any.
void UnregisterHTTPHandler(const std::string& prefix, bool exactMatch);

// One HTTP request, handed to a handler. Belongs to the event thread until
// it is queued, then to the worker running the handler. Exactly one reply
// is written: WriteReply may run once, and a request destroyed without a
// reply answers 500 "Unhandled request" itself.
class HTTPRequest
{
private:
    struct evhttp_request* req; // not owned; null once the reply is handed over
    bool replySent;

public:
    explicit HTTPRequest(struct evhttp_request* req);
    ~HTTPRequest();
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    enum RequestMethod { UNKNOWN, GET, POST, HEAD, PUT };

    // The URI as sent (path and query).
    std::string GetURI();
    // The client's address and port; the default CService when the
    // connection is already gone.
    CService GetPeer();
    // GET, POST, HEAD or PUT; UNKNOWN for every other method.
    RequestMethod GetRequestMethod();
    // (true, value) of a request header (names compare without regard to
    // case), or (false, "").
    std::pair<bool, std::string> GetHeader(const std::string& hdr);
    // The whole body; drains it, so a second call returns "".
    std::string ReadBody();
    // Adds a reply header. Only before WriteReply.
    void WriteHeader(const std::string& hdr, const std::string& value);
    // Queues the reply for the event thread to send and returns at once;
    // with nDelayMillis the event thread sends it that much later, holding
    // no worker meanwhile. May be called once (asserted).
    void WriteReply(int nStatus, const std::string& strReply = "", int64_t nDelayMillis = 0);
};

// A function run on the event thread, once per trigger. With
// deleteAfterTrigger the event deletes itself after the function ran (such
// an event must be made with new and triggered once). Otherwise the owner
// deletes it, which cancels it if pending; the function may delete its own
// event while it runs.
class HTTPEvent
{
public:
    HTTPEvent(struct event_base* base, bool deleteAfterTrigger, const std::function<void()>& handler);
    ~HTTPEvent();
    HTTPEvent(const HTTPEvent&) = delete;
    HTTPEvent& operator=(const HTTPEvent&) = delete;

    // Runs the function as soon as the loop gets to it (tv null) or after
    // the time-out tv. Safe from any thread.
    void trigger(struct timeval* tv);

    bool deleteAfterTrigger;
    std::function<void()> handler;

private:
    struct event* ev;
};

// A unit of work on the queue. Destroying an item that has not run must
// still release what it holds (a request answers itself then).
class HTTPClosure
{
public:
    virtual void operator()() = 0;
    virtual ~HTTPClosure() {}
};

// A bounded first-in first-out queue of owned work items served by worker
// threads. One mutex guards everything; one condition variable serves the
// workers (new item, interrupt) and WaitForWorkers (a worker left).
//
// A worker that finds the queue empty first watches it for up to
// WORKER_SPIN_MICROS (MAX_WATCHERS workers at a time, yielding the processor
// between looks) before it sleeps: requests of a busy client follow each other
// closely, and taking the next one without being woken saves the enqueuing
// thread (the HTTP event thread, which every request passes) a wake-up call
// and the request the time a sleeping thread takes to be scheduled again.
template <typename WorkItem>
class WorkQueue
{
private:
    std::mutex cs;
    std::condition_variable cond;
    std::deque<std::unique_ptr<WorkItem>> queue;
    bool running;
    size_t maxDepth;
    int numThreads;
    std::atomic<size_t> queued{0}; // queue.size(), written under cs, read without it while watching
    std::atomic<int> watching{0};  // workers watching the queue instead of sleeping (up to MAX_WATCHERS)

    // Watches the queue until it holds an item or the time is up; returns at
    // once when MAX_WATCHERS workers are watching already.
    void Watch()
    {
        int n = watching.load();
        do {
            if (n >= MAX_WATCHERS) return;
        } while (!watching.compare_exchange_weak(n, n + 1));
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(WORKER_SPIN_MICROS);
        while (queued.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        --watching;
    }

public:
    static constexpr int WORKER_SPIN_MICROS = 250;
    static constexpr int MAX_WATCHERS = 4;

    explicit WorkQueue(size_t maxDepthIn) : running(true), maxDepth(maxDepthIn), numThreads(0) {}
    // Destroys the items still queued. Every worker must have left Run.
    ~WorkQueue() {}

    // Takes ownership of item and returns true, or returns false when the
    // queue already holds maxDepth items (the caller keeps the item).
    bool Enqueue(WorkItem* item)
    {
        bool fWake;
        {
            std::unique_lock<std::mutex> lock(cs);
            if (queue.size() >= maxDepth) return false;
            queue.emplace_back(std::unique_ptr<WorkItem>(item));
            queued = queue.size();
            // Each watching worker takes an item itself: it looks at the
            // queue under the mutex once it stops watching, whether it saw
            // the item or its time ran out. Only items beyond the watchers'
            // need a sleeping worker woken.
            fWake = queue.size() > size_t(watching.load());
        }
        // Woken after the unlock, the worker does not block on the mutex
        // the event thread still holds.
        if (fWake) cond.notify_one();
        return true;
    }

    // A worker's body: runs items until Interrupt. Items still queued then
    // are left to the destructor.
    void Run()
    {
        {
            std::unique_lock<std::mutex> lock(cs);
            numThreads += 1;
        }
        while (true) {
            std::unique_ptr<WorkItem> i;
            {
                std::unique_lock<std::mutex> lock(cs);
                if (running && queue.empty()) {
                    lock.unlock();
                    Watch();
                    lock.lock();
                }
                while (running && queue.empty()) cond.wait(lock);
                if (!running) break;
                i = std::move(queue.front());
                queue.pop_front();
                queued = queue.size();
            }
            (*i)();
        }
        std::unique_lock<std::mutex> lock(cs);
        numThreads -= 1;
        cond.notify_all();
    }

    // Runs the queued items on the calling thread, for a server driven
    // without workers (RunHTTPServerRound). Returns how many ran.
    size_t RunQueued()
    {
        size_t nRan = 0;
        while (true) {
            std::unique_ptr<WorkItem> i;
            {
                std::unique_lock<std::mutex> lock(cs);
                if (queue.empty()) return nRan;
                i = std::move(queue.front());
                queue.pop_front();
                queued = queue.size();
            }
            (*i)();
            ++nRan;
        }
    }

    // Makes every worker leave after its current item.
    void Interrupt()
    {
        std::unique_lock<std::mutex> lock(cs);
        running = false;
        cond.notify_all();
    }

    // Blocks until no worker is inside Run.
    void WaitForWorkers()
    {
        std::unique_lock<std::mutex> lock(cs);
        while (numThreads > 0) cond.wait(lock);
    }
};

#endif // VESTRALON_HTTPSERVER_H
