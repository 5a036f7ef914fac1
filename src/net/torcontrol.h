// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TORCONTROL_H
#define VESTRALON_TORCONTROL_H

// Publishing the node as a Tor onion service through Tor's control port.
//
// TorControlConnection is the line protocol: one connection on a libevent
// event base, commands out, CRLF reply lines in, each reply handed to the
// handler of the command it answers. TorController drives the conversation
// (authentication, ADD_ONION, reconnection) on the "torcontrol" thread that
// StartTorControl starts. Everything except the three Start/Interrupt/Stop
// functions runs on the thread that dispatches the event base; no locks.

#include <common/netaddress.h>

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct event_base;
struct bufferevent;
struct event;
class CScheduler;
namespace boost {
class thread_group;
}

static const char* const DEFAULT_TOR_CONTROL = "127.0.0.1:9051";
// The size Tor's control protocol fixes for the cookie file and for both
// safe-cookie nonces.
static const int TOR_COOKIE_SIZE = 32;
static const int TOR_NONCE_SIZE = 32;
// The HMAC keys of safe-cookie authentication, fixed by Tor.
static const std::string TOR_SAFE_SERVERKEY = "Tor safe cookie authentication server-to-controller hash";
static const std::string TOR_SAFE_CLIENTKEY = "Tor safe cookie authentication controller-to-server hash";
// The most that may stay buffered as an incomplete reply line (bytes).
static const size_t MAX_LINE_LENGTH = 100000;
// Waits between reconnection attempts, in microseconds: the first, and the
// cap the growing wait never passes (a Tor started hours later is still
// found within the hour).
static const int64_t TOR_RECONNECT_DELAY_INITIAL = 1000000;
static const int64_t TOR_RECONNECT_DELAY_MAX = 3600LL * 1000000;

// One reply of the control port: the status of its last line and the text
// of every line after its four-character prefix.
class TorControlReply
{
public:
    TorControlReply() { Clear(); }

    int status;
    std::vector<std::string> lines;

    void Clear()
    {
        status = 0;
        lines.clear();
    }
};

class TorControlConnection
{
public:
    typedef std::function<void(TorControlConnection&)> ConnectionCallback;
    typedef std::function<void(TorControlConnection&, const TorControlReply&)> ReplyHandler;

    // The event base is not owned and must outlive the connection.
    explicit TorControlConnection(struct event_base* base);
    // Closes the socket; queued handlers are dropped without being called.
    ~TorControlConnection();

    TorControlConnection(const TorControlConnection&) = delete;
    TorControlConnection& operator=(const TorControlConnection&) = delete;

    // Starts connecting to a numeric "address:port" (no name resolution),
    // dropping a previous connection first. True when the attempt started;
    // the outcome arrives through `connected` or `disconnected`.
    bool Connect(const std::string& target, const ConnectionCallback& connected,
                 const ConnectionCallback& disconnected);
    // Closes the socket without calling the disconnected callback. The
    // handlers of commands sent on it and a partly received reply are
    // dropped too, so that nothing of a lost connection reaches the handlers
    // of the next one. Returns true.
    bool Disconnect();
    // Sends `cmd` followed by CRLF and queues the handler for its reply.
    // False (nothing sent or queued) without a connection.
    bool Command(const std::string& cmd, const ReplyHandler& reply_handler);

    // Raised for every asynchronous reply (status 600 and above); such
    // replies never reach a command's handler.
    boost::signals2::signal<void(TorControlConnection&, const TorControlReply&)> asyncEvents;

private:
    ConnectionCallback onConnected;
    ConnectionCallback onDisconnected;
    struct event_base* eventBase;
    struct bufferevent* bufConn;
    TorControlReply pendingReply;
    std::deque<ReplyHandler> replyHandlers;

    static void readcb(struct bufferevent* bev, void* ctx);
    static void eventcb(struct bufferevent* bev, short what, void* ctx);
};

// A reply line split at its first space: "AUTH METHODS=NULL" gives "AUTH"
// and "METHODS=NULL"; without a space the rest is empty.
std::pair<std::string, std::string> SplitTorReplyLine(const std::string& s);

// Space-separated KEY=VALUE pairs. A quoted value keeps its backslash
// escapes as they stand. A text ending inside a key or a quoted value gives
// an empty map; a later key replaces an earlier one.
std::map<std::string, std::string> ParseTorReplyMapping(const std::string& s);

// HMAC-SHA256 keyed with `key` over cookie, client nonce and server nonce.
std::vector<unsigned char> ComputeResponse(const std::string& key, const std::vector<unsigned char>& cookie,
                                           const std::vector<unsigned char>& clientNonce,
                                           const std::vector<unsigned char>& serverNonce);

// Reads the file in 128-byte chunks until its end or until more than
// maxsize bytes are read (so the result may exceed maxsize by less than 128
// bytes; callers check the size). (false, "") when it cannot be opened.
std::pair<bool, std::string> ReadBinaryFile(const std::string& filename,
                                            size_t maxsize = std::numeric_limits<size_t>::max());

// The key type of an ADD_ONION key argument: "RSA1024" for "NEW:RSA1024"
// and for a stored "RSA1024:<blob>", "ED25519-V3" for "ED25519-V3:<blob>";
// empty for a text of neither form.
std::string TorOnionKeyType(const std::string& key);

// Whether `key` can stand as the key argument of ADD_ONION: not empty, and
// printable ASCII without spaces (as every key type and base-64 blob is). A
// line end would end the command early and a space would add arguments.
bool TorOnionKeyIsSendable(const std::string& key);

// The key in the content of a key file: the content without the white
// space around it (a file written with "echo" ends in a line end).
std::string TorOnionKeyFromFile(const std::string& content);

// Moves a key file Tor refused to the first free name of
// `<path>.rsa1024`, `<path>.rsa1024.1`, `<path>.rsa1024.2`, ..., never over
// an existing file, and makes it readable and writable by the owner only.
// Returns the name it was given; empty (nothing moved) on failure.
std::string KeepRefusedTorKeyFile(const std::string& path);

// The wait after `delay` microseconds: half as long again, never above
// TOR_RECONNECT_DELAY_MAX.
int64_t NextTorReconnectDelay(int64_t delay);

// The argument of AUTHENTICATE for a password: between double quotes, with
// a backslash before every backslash and double quote. False for a password
// holding a control character (CR and LF would end the command early).
bool QuoteTorPassword(const std::string& password, std::string& quoted);

// Writes the onion service's private key to `path`, readable and writable
// by the owner only: to a new file beside it first, synced, then renamed
// over the old one. False when any step failed (nothing is left behind).
bool WriteTorPrivateKeyFile(const std::string& path, const std::string& key);

// The conversation with Tor, on one event base.
class TorController
{
public:
    // Connects at once and reads the cached key, if any.
    TorController(struct event_base* base, const std::string& target);
    // Withdraws the published onion address.
    ~TorController();

    TorController(const TorController&) = delete;
    TorController& operator=(const TorController&) = delete;

    // The path of onion_private_key in the network's data directory.
    std::string GetPrivateKeyFile();

    // Connects again (the reconnection timer).
    void Reconnect();

private:
    struct event_base* eventBase;
    const std::string controlTarget;
    TorControlConnection connection;
    // The key argument of ADD_ONION: the stored key, "NEW:RSA1024" without
    // one, "NEW:ED25519-V3" when Tor refuses RSA1024, and after a success
    // the key Tor returned.
    std::string onionKey;
    std::string onionServiceId;
    // The key file holds a key that cannot be sent: no service is asked for
    // (a new key would replace the file).
    bool onionKeyRefused;
    // The service id whose address was last reported as not announced, so
    // that reconnections do not repeat it in the log.
    std::string onionServiceReported;
    struct event* reconnectTimer;
    int64_t reconnectDelay; // microseconds
    // The announced onion address; invalid while none is announced (also
    // while a service whose address cannot be announced is published).
    CService onionService;
    std::vector<unsigned char> authCookie;
    std::vector<unsigned char> authClientNonce;

    void connected_cb(TorControlConnection& conn);
    void disconnected_cb(TorControlConnection& conn);
    void protocolinfo_cb(TorControlConnection& conn, const TorControlReply& reply);
    void authchallenge_cb(TorControlConnection& conn, const TorControlReply& reply);
    void auth_cb(TorControlConnection& conn, const TorControlReply& reply);
    void add_onion_cb(TorControlConnection& conn, const TorControlReply& reply);
    // Sends ADD_ONION with onionKey for the listening port.
    void SendAddOnion(TorControlConnection& conn);

    static void reconnect_cb(int fd, short what, void* arg);
};

// Starts the "torcontrol" thread, which talks to -torcontrol (default
// DEFAULT_TOR_CONTROL). Neither argument is used: the thread is not part of
// the group. A second start without a stop in between is a programming
// error (asserted).
void StartTorControl(boost::thread_group& threadGroup, CScheduler& scheduler);
// Makes the thread leave its event loop, also when it has not entered it
// yet. Any thread.
void InterruptTorControl();
// Joins the thread and frees the event base. Call InterruptTorControl
// first, or this waits until the thread ends by itself.
void StopTorControl();

#endif // VESTRALON_TORCONTROL_H
