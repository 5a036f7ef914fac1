// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/torcontrol.h>

#include <compat/eventthreads.h>
#include <compat/fileops.h>
#include <crypto/hmac_sha256.h>
#include <net/net.h>
#include <net/netbase.h>
#include <support/cleanse.h>
#include <util/args.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strencodings.h>
#include <util/tracethread.h>

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/filesystem.hpp>

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/util.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// ---- TorControlConnection ----

TorControlConnection::TorControlConnection(struct event_base* base) : eventBase(base), bufConn(nullptr)
{
}

TorControlConnection::~TorControlConnection()
{
    // The buffer event is null before the first Connect and after Disconnect. It is made with
    // BEV_OPT_CLOSE_ON_FREE, so freeing it also closes the socket.
    if (bufConn) bufferevent_free(bufConn);
}

// Libevent takes plain function pointers, so this is static and gets the object back through ctx,
// which Connect sets to this. It drains all the complete lines buffered so far, since one read
// event may bring several replies or just part of one. The unfinished part stays in the input
// buffer, and pendingReply carries a half-received reply over to the next call.
void TorControlConnection::readcb(struct bufferevent* bev, void* ctx)
{
    TorControlConnection* self = static_cast<TorControlConnection*>(ctx);
    struct evbuffer* input = bufferevent_get_input(bev);
    size_t n_read_out = 0;
    char* line;
    while ((line = evbuffer_readln(input, &n_read_out, EVBUFFER_EOL_CRLF)) != nullptr) {
        // The length is passed explicitly so that a zero byte inside a line does not cut it short.
        // evbuffer_readln returns malloc'd memory without the line end, which is why free()
        // follows.
        std::string s(line, n_read_out);
        free(line);
        if (s.size() < 4) continue; // Short lines carry nothing (a lone "." ends a data block).
        // A line is a three-digit status, a separator and the text. "250-AUTH METHODS=NULL" gives
        // status 250, separator '-' and text "AUTH METHODS=NULL", and the reply stays open. A
        // following "250 OK" has a space as separator and completes it with two entries in lines.
        self->pendingReply.status = atoi(s.substr(0, 3).c_str());
        self->pendingReply.lines.push_back(s.substr(4));
        if (s[3] != ' ') continue; // More lines follow.
        // The reply is complete. Take it (and its handler) out first: the
        // handler may send commands or drop the connection.
        TorControlReply reply;
        std::swap(reply, self->pendingReply);
        // Asynchronous replies answer no command. Taking a handler from the queue for one would
        // shift each later reply to the wrong command.
        if (reply.status >= 600) {
            self->asyncEvents(*self, reply);
        } else if (!self->replyHandlers.empty()) {
            // Replies carry no command id: they are matched by order alone, the oldest queued
            // handler taking the next synchronous reply. The handler is moved out and popped
            // before the call because it may push a new one through Command or clear the queue
            // through Disconnect.
            ReplyHandler handler = std::move(self->replyHandlers.front());
            self->replyHandlers.pop_front();
            handler(*self, reply);
        } else {
            LogPrint("tor", "tor: Received unexpected sync reply %i\n", reply.status);
        }
        // A handler that disconnected freed this buffer event.
        if (self->bufConn != bev) return;
    }
    // An incomplete line this long is not a control port talking.
    if (evbuffer_get_length(input) > MAX_LINE_LENGTH) {
        LogPrintf("tor: Disconnecting because MAX_LINE_LENGTH exceeded\n");
        self->Disconnect();
    }
}

// Reports the outcome of Connect and, later, the loss of an established connection. `what` is a
// set of bits, so the flags are tested with & and not compared.
void TorControlConnection::eventcb(struct bufferevent* bev, short what, void* ctx)
{
    TorControlConnection* self = static_cast<TorControlConnection*>(ctx);
    if (what & BEV_EVENT_CONNECTED) {
        LogPrint("tor", "tor: Successfully connected!\n");
        if (self->onConnected) self->onConnected(*self);
    } else if (what & (BEV_EVENT_EOF | BEV_EVENT_ERROR)) {
        if (what & BEV_EVENT_ERROR) {
            LogPrint("tor", "tor: Error connecting to Tor control socket\n");
        } else {
            LogPrint("tor", "tor: End of stream\n");
        }
        // The old connection is torn down before the callback runs, so the owner finds no stale
        // handlers or half reply and may start a new connection from inside it.
        self->Disconnect();
        if (self->onDisconnected) self->onDisconnected(*self);
    }
}

bool TorControlConnection::Connect(const std::string& target, const ConnectionCallback& connected,
                                   const ConnectionCallback& disconnected)
{
    // Done before the address is parsed, so a bad target also ends the previous connection.
    if (bufConn) Disconnect();
    struct sockaddr_storage connect_to_addr;
    // Passed in as the room available and set by the parser to the real address length. That
    // differs between IPv4 and IPv6, and sockaddr_storage has room for either.
    int connect_to_addrlen = sizeof(connect_to_addr);
    if (evutil_parse_sockaddr_port(target.c_str(), reinterpret_cast<struct sockaddr*>(&connect_to_addr),
                                   &connect_to_addrlen) < 0) {
        LogPrintf("tor: Error parsing socket address %s\n", target);
        return false;
    }

    // With -1 there is no socket yet: bufferevent_socket_connect makes one of the right address
    // family.
    bufConn = bufferevent_socket_new(eventBase, -1, BEV_OPT_CLOSE_ON_FREE);
    if (!bufConn) return false;
    // `this` is handed to libevent as a raw pointer, so the object must not move or die while the
    // buffer event exists. The deleted copy operations and the destructor keep to that.
    bufferevent_setcb(bufConn, TorControlConnection::readcb, nullptr, TorControlConnection::eventcb, this);
    bufferevent_enable(bufConn, EV_READ | EV_WRITE);
    onConnected = connected;
    onDisconnected = disconnected;

    if (bufferevent_socket_connect(bufConn, reinterpret_cast<struct sockaddr*>(&connect_to_addr),
                                   connect_to_addrlen) < 0) {
        LogPrintf("tor: Error connecting to address %s\n", target);
        return false;
    }
    return true;
}

bool TorControlConnection::Disconnect()
{
    if (bufConn) bufferevent_free(bufConn);
    // Besides preventing a second free, the null tells readcb that a handler dropped the
    // connection, and makes Command refuse until the next Connect.
    bufConn = nullptr;
    replyHandlers.clear();
    pendingReply.Clear();
    return true;
}

bool TorControlConnection::Command(const std::string& cmd, const ReplyHandler& reply_handler)
{
    if (!bufConn) return false;
    struct evbuffer* buf = bufferevent_get_output(bufConn);
    if (!buf) return false;
    // evbuffer_add copies the bytes, so a caller may wipe its command string as soon as Command
    // returns. The sending itself happens later, from the event loop.
    evbuffer_add(buf, cmd.data(), cmd.size());
    evbuffer_add(buf, "\r\n", 2);
    // Pushed in the same order as the commands are written; readcb depends on this to pair replies
    // with handlers. An empty std::function must not be passed, as readcb calls the handler
    // without testing it.
    replyHandlers.push_back(reply_handler);
    return true;
}

// ---- Reply parsing ----

std::pair<std::string, std::string> SplitTorReplyLine(const std::string& s)
{
    // Just the first space counts: the rest may hold several KEY=VALUE pairs, which
    // ParseTorReplyMapping takes apart.
    const size_t ptr = s.find(' ');
    if (ptr == std::string::npos) return std::make_pair(s, std::string());
    return std::make_pair(s.substr(0, ptr), s.substr(ptr + 1));
}

// A single pass with one index. For METHODS=COOKIE,SAFECOOKIE COOKIEFILE="/a b" the first value
// ends at the space, while the second keeps its space because it is quoted, giving two entries. A
// plain "OK" has no "=" and gives an empty map, so callers can pass lines that are not mappings
// and simply find no key.
std::map<std::string, std::string> ParseTorReplyMapping(const std::string& s)
{
    std::map<std::string, std::string> mapping;
    size_t ptr = 0;
    while (ptr < s.size()) {
        std::string key, value;
        while (ptr < s.size() && s[ptr] != '=') {
            key.push_back(s[ptr]);
            ++ptr;
        }
        if (ptr == s.size()) return std::map<std::string, std::string>(); // No "=": nothing at all.
        ++ptr;                                                             // Skip "=".
        if (ptr < s.size() && s[ptr] == '"') {
            ++ptr; // Skip the opening quote.
            bool escape_next = false;
            while (ptr < s.size() && (escape_next || s[ptr] != '"')) {
                // A backslash protects the next character unless it is itself protected. In a\"b
                // the quote does not end the value, while in a\\" the second backslash is
                // protected and the quote after it does.
                escape_next = (s[ptr] == '\\' && !escape_next);
                value.push_back(s[ptr]);
                ++ptr;
            }
            if (ptr == s.size()) return std::map<std::string, std::string>(); // No closing quote.
            ++ptr;                                                             // Skip the closing quote.
        } else {
            while (ptr < s.size() && s[ptr] != ' ') {
                value.push_back(s[ptr]);
                ++ptr;
            }
        }
        // Steps over one separator. At the end of the text there is none, and the outer loop then
        // ends.
        if (ptr < s.size() && s[ptr] == ' ') ++ptr;
        mapping[key] = value;
    }
    return mapping;
}

std::vector<unsigned char> ComputeResponse(const std::string& key, const std::vector<unsigned char>& cookie,
                                           const std::vector<unsigned char>& clientNonce,
                                           const std::vector<unsigned char>& serverNonce)
{
    CHMAC_SHA256 computeHash(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    std::vector<unsigned char> computedHash(CHMAC_SHA256::OUTPUT_SIZE, 0);
    // The order of the three writes is part of the protocol: Tor hashes the same sequence, and any
    // other order gives a different result.
    computeHash.Write(cookie.data(), cookie.size());
    computeHash.Write(clientNonce.data(), clientNonce.size());
    computeHash.Write(serverNonce.data(), serverNonce.size());
    computeHash.Finalize(computedHash.data());
    return computedHash;
}

std::pair<bool, std::string> ReadBinaryFile(const std::string& filename, size_t maxsize)
{
    FILE* f = std::fopen(filename.c_str(), "rb");
    if (f == nullptr) return std::make_pair(false, std::string());
    std::string retval;
    char buffer[128];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
        retval.append(buffer, buffer + n);
        // Tested after a whole chunk is added. With maxsize 32, a 32-byte file is returned whole,
        // while a 200-byte file stops at 128 bytes; the size then differs from 32 and the caller
        // can tell that the file is too long.
        if (retval.size() > maxsize) break;
    }
    std::fclose(f);
    // The files read here hold private keys and cookies, so the stack copy is wiped. The returned
    // string is left for the caller to wipe.
    memory_cleanse(buffer, sizeof(buffer));
    return std::make_pair(true, retval);
}

std::string TorOnionKeyType(const std::string& key)
{
    static const std::string fresh = "NEW:";
    // compare() clips to the key's length, so a key shorter than four characters just fails to
    // match. "NEW:RSA1024" gives "RSA1024"; without the prefix the type is what stands before the
    // first colon.
    if (key.compare(0, fresh.size(), fresh) == 0) return key.substr(fresh.size());
    const size_t colon = key.find(':');
    return colon == std::string::npos ? std::string() : key.substr(0, colon);
}

bool TorOnionKeyIsSendable(const std::string& key)
{
    if (key.empty()) return false;
    for (const char c : key) {
        // The cast gives bytes from 0x80 up the same value whether char is signed or not. What
        // passes is 0x21 to 0x7e.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) return false;
    }
    return true;
}

std::string TorOnionKeyFromFile(const std::string& content)
{
    static const char* const blanks = " \t\r\n\v\f";
    // Content of nothing but white space gives an empty key, which the controller treats like
    // having no key.
    const size_t first = content.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const size_t last = content.find_last_not_of(blanks);
    return content.substr(first, last - first + 1);
}

std::string KeepRefusedTorKeyFile(const std::string& path)
{
    // A kept key is a private key: a name already taken is never reused.
    for (int n = 0; n < 1000; n++) {
        // The first name tried has no number; then come .1 to .999, after which the search gives
        // up.
        const std::string kept = path + ".rsa1024" + (n == 0 ? std::string() : strprintf(".%d", n));
        if (FileRenameNoReplace(path.c_str(), kept.c_str())) {
            FileSetOwnerOnly(kept.c_str());
            return kept;
        }
        // A taken name is the one failure that another name can cure. Any other error would come
        // back for each name, so the search stops at once.
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

int64_t NextTorReconnectDelay(int64_t delay)
{
    // Compared before growing, so the result cannot pass the cap or overflow. With a cap of
    // 3600000000 the threshold is 2400000000, the value whose next step is exactly the cap. From
    // the start the waits run 1000000, 1500000, 2250000, 3375000 and so on.
    if (delay >= TOR_RECONNECT_DELAY_MAX / 3 * 2) return TOR_RECONNECT_DELAY_MAX;
    return delay + delay / 2;
}

bool QuoteTorPassword(const std::string& password, std::string& quoted)
{
    std::string out = "\"";
    for (const char c : password) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
        // The password a"b becomes "a\"b", quotes included. Unescaped, the inner quote would end
        // the argument early.
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    // The output is touched on success alone; after a false return `quoted` still has its previous
    // content.
    quoted.swap(out);
    return true;
}

bool WriteTorPrivateKeyFile(const std::string& path, const std::string& key)
{
    const std::string tmp = path + ".new";
    boost::system::error_code ec;
    boost::filesystem::remove(tmp, ec); // A leftover of an interrupted write.
    // Created new (never through an existing file or link), owner-only.
    if (!FileCreateNew(tmp.c_str(), key.data(), key.size(), 0600)) return false;
    // "rb+" opens the file for writing without truncating it, so the key just written stays while
    // it is flushed to disk.
    FILE* file = std::fopen(tmp.c_str(), "rb+");
    const bool synced = file != nullptr && FileCommit(file);
    if (file) std::fclose(file);
    // The conditions run from left to right, and the rename comes last. Until it succeeds `path`
    // keeps the old key, so a crash or a full disk cannot leave a half-written key there.
    if (!synced || !FileSetOwnerOnly(tmp.c_str()) || !RenameOver(tmp, path)) {
        boost::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// ---- TorController ----

namespace {

// Splits a non-negative count into whole seconds and the rest: 1500000 becomes 1 s and 500000 us.
struct timeval MicrosToTimeval(int64_t micros)
{
    struct timeval tv;
    tv.tv_sec = micros / 1000000;
    tv.tv_usec = micros % 1000000;
    return tv;
}

} // namespace

TorController::TorController(struct event_base* baseIn, const std::string& target)
    : eventBase(baseIn),
      controlTarget(target),
      connection(baseIn),
      onionKeyRefused(false),
      reconnectTimer(nullptr),
      reconnectDelay(TOR_RECONNECT_DELAY_INITIAL)
{
    // Made before the first connection attempt because disconnected_cb arms it. It has no
    // descriptor and no flags, so it is a plain timer that fires once for each event_add.
    reconnectTimer = event_new(eventBase, -1, 0, reconnect_cb, this);
    if (!reconnectTimer) LogPrintf("tor: Failed to create event for reconnection: out of memory?\n");
    if (!connection.Connect(controlTarget, std::bind(&TorController::connected_cb, this, std::placeholders::_1),
                            std::bind(&TorController::disconnected_cb, this, std::placeholders::_1))) {
        LogPrintf("tor: Initiating connection to Tor control port %s failed\n", controlTarget);
    }
    // Reading the key after Connect is early enough: it is used once Tor has accepted the
    // authentication, and those replies are handled by the event loop, which TorControlThread
    // enters after this constructor returns.
    const std::string keyFile = GetPrivateKeyFile();
    std::pair<bool, std::string> pkf = ReadBinaryFile(keyFile);
    if (pkf.first) {
        LogPrint("tor", "tor: Reading cached private key from %s\n", keyFile);
        onionKey = TorOnionKeyFromFile(pkf.second);
        // An empty file is not refused: onionKey stays empty, auth_cb asks for a new key and the
        // file is replaced. A non-empty key that cannot be sent blocks this, so that the owner's
        // file survives.
        if (!onionKey.empty() && !TorOnionKeyIsSendable(onionKey)) {
            // Sent, a line end would split the command in two; the content
            // is a secret and is not logged.
            LogPrintf("tor: The private key in %s holds a line end, a space or another character that cannot be sent "
                      "to Tor; no onion service is published until the file is corrected\n",
                      keyFile);
            // Wiped first because clear() just sets the length and leaves the characters in
            // memory.
            memory_cleanse(&onionKey[0], onionKey.size());
            onionKey.clear();
            onionKeyRefused = true;
        }
        // An older file may have been written readable by others.
        if (!FileSetOwnerOnly(keyFile.c_str())) {
            LogPrintf("tor: Unable to make %s readable by its owner only\n", keyFile);
        }
        if (!pkf.second.empty()) memory_cleanse(&pkf.second[0], pkf.second.size());
    }
}

TorController::~TorController()
{
    if (reconnectTimer) {
        event_free(reconnectTimer);
        reconnectTimer = nullptr;
    }
    // Done here because destroying the connection member does not call disconnected_cb. A valid
    // onionService means that AddLocal succeeded and has not been undone yet.
    if (onionService.IsValid()) RemoveLocal(onionService);
    if (!onionKey.empty()) memory_cleanse(&onionKey[0], onionKey.size());
}

std::string TorController::GetPrivateKeyFile()
{
    return (GetDataDir() / "onion_private_key").string();
}

// Handles the answer to SendAddOnion. Success stores the key and tries to announce the address; a
// refusal of the RSA1024 type leads to a second request with a newer type; other failures are just
// logged, leaving the node without an onion service on this connection.
void TorController::add_onion_cb(TorControlConnection& conn, const TorControlReply& reply)
{
    if (reply.status == 250) {
        LogPrint("tor", "tor: ADD_ONION successful\n");
        // Cleared so that an id from an earlier connection cannot stand in for one missing from
        // this reply.
        onionServiceId.clear();
        for (const std::string& s : reply.lines) {
            std::map<std::string, std::string> m = ParseTorReplyMapping(s);
            std::map<std::string, std::string>::iterator i;
            if ((i = m.find("ServiceID")) != m.end()) onionServiceId = i->second;
            // Tor returns the key when it made a new one. For a stored key there is no such line,
            // and onionKey keeps the value that was sent.
            if ((i = m.find("PrivateKey")) != m.end()) onionKey = i->second;
        }
        if (onionServiceId.empty()) {
            LogPrintf("tor: Add onion reply without a service ID\n");
            return;
        }
        if (WriteTorPrivateKeyFile(GetPrivateKeyFile(), onionKey)) {
            LogPrint("tor", "tor: Cached service private key to %s\n", GetPrivateKeyFile());
        } else {
            LogPrintf("tor: Error writing service private key to %s\n", GetPrivateKeyFile());
        }
        // Only the 16-letter ids fit the 10 bytes an onion address has here;
        // the 56-letter ones cannot be put into address messages.
        const CService service = LookupNumeric(std::string(onionServiceId + ".onion").c_str(), GetListenPort());
        // onionService is set just when the address was really added, which keeps the later
        // RemoveLocal calls paired with a successful AddLocal.
        if (service.IsTor() && AddLocal(service, LOCAL_MANUAL)) {
            onionService = service;
            LogPrintf("tor: Got service ID %s, advertising service %s\n", onionServiceId, onionService.ToString());
        } else {
            const std::string name = strprintf("%s.onion:%d", onionServiceId, GetListenPort());
            if (onionServiceId != onionServiceReported) {
                LogPrintf("tor: Got service ID %s, onion service %s is listening but not announced to peers "
                          "(they can connect to it by name through Tor)\n",
                          onionServiceId, name);
                onionServiceReported = onionServiceId;
            } else {
                LogPrint("tor", "tor: Onion service %s published again, not announced to peers\n", name);
            }
        }
    } else if (reply.status == 513 && TorOnionKeyType(onionKey) == "RSA1024") {
        // Tor 0.4.6 and later no longer make the old 16-letter services.
        LogPrintf("tor: Tor refuses RSA1024 onion services; asking for an ED25519-V3 service instead\n");
        // The literal "NEW:RSA1024" is a request and not a stored key. Anything else of this type
        // came from the key file or from Tor, and is worth keeping.
        if (onionKey != "NEW:RSA1024") {
            // A stored key of the old type is kept beside the new one, under
            // a name of its own: a key kept before is never replaced.
            const std::string keyFile = GetPrivateKeyFile();
            if (boost::filesystem::exists(keyFile)) {
                const std::string keptFile = KeepRefusedTorKeyFile(keyFile);
                if (keptFile.empty()) {
                    LogPrintf("tor: Error moving %s to a free name beside it; no new key is made\n", keyFile);
                    // Returns before onionKey changes. Going on would let the next success write
                    // its key over the one that could not be moved away.
                    return;
                }
                LogPrintf("tor: Kept the refused RSA1024 key as %s\n", keptFile);
            }
        }
        memory_cleanse(&onionKey[0], onionKey.size());
        onionKey = "NEW:ED25519-V3";
        SendAddOnion(conn);
    } else if (reply.status == 510) {
        LogPrintf("tor: Add onion failed with unrecognized command (You probably need to upgrade Tor)\n");
    } else {
        LogPrintf("tor: Add onion failed; error code %d\n", reply.status);
    }
}

// Called after authentication and again from add_onion_cb when the key type changes. Tor ties a
// service added without the Detach flag to the control connection, so it has to be asked for again
// on each new connection.
void TorController::SendAddOnion(TorControlConnection& conn)
{
    // A key from the file was checked in the constructor, but one returned by Tor enters onionKey
    // unchecked and is sent back on the next connection.
    if (!TorOnionKeyIsSendable(onionKey)) {
        LogPrintf("tor: The onion service key Tor returned holds characters that cannot be sent back; ADD_ONION is "
                  "not sent\n");
        return;
    }
    // The command carries the private key: it is never logged.
    std::string command = strprintf("ADD_ONION %s Port=%i,127.0.0.1:%i", onionKey, GetListenPort(), GetListenPort());
    conn.Command(command, std::bind(&TorController::add_onion_cb, this, std::placeholders::_1, std::placeholders::_2));
    memory_cleanse(&command[0], command.size());
}

void TorController::auth_cb(TorControlConnection& conn, const TorControlReply& reply)
{
    if (reply.status != 250) {
        LogPrintf("tor: Authentication failed\n");
        return;
    }
    LogPrint("tor", "tor: Authentication successful\n");

    // Onion peers are reached through this Tor unless -onion says otherwise.
    if (GetArg("-onion", "") == "") {
        proxyType addrOnion = proxyType(LookupNumeric("127.0.0.1", 9050), true);
        SetProxy(NET_TOR, addrOnion);
        SetLimited(NET_TOR, false);
    }

    // Tested after the proxy setup, so a bad key file stops the onion service but not outgoing
    // connections to onion peers.
    if (onionKeyRefused) {
        LogPrintf("tor: No onion service is asked for: the private key in %s cannot be sent\n", GetPrivateKeyFile());
        return;
    }
    // A new key of the old type while Tor makes them: its address can be
    // announced. Tor refusing the type is answered in add_onion_cb.
    if (onionKey.empty()) onionKey = "NEW:RSA1024";
    SendAddOnion(conn);
}

// Second step of SAFECOOKIE: checks Tor's proof, then answers with our own. It needs authCookie
// and authClientNonce as protocolinfo_cb left them. Each failure returns without sending anything,
// so authentication goes no further on this connection.
void TorController::authchallenge_cb(TorControlConnection& conn, const TorControlReply& reply)
{
    if (reply.status != 250) {
        LogPrintf("tor: SAFECOOKIE authentication challenge failed\n");
        return;
    }
    LogPrint("tor", "tor: SAFECOOKIE authentication challenge successful\n");
    std::pair<std::string, std::string> l = SplitTorReplyLine(reply.lines.empty() ? std::string() : reply.lines[0]);
    if (l.first != "AUTHCHALLENGE") {
        LogPrintf("tor: Invalid reply to AUTHCHALLENGE\n");
        return;
    }
    std::map<std::string, std::string> m = ParseTorReplyMapping(l.second);
    // operator[] gives an empty string for a missing key. The hash or nonce is then empty, and the
    // size test or the comparison below turns the reply down.
    const std::vector<unsigned char> serverHash = ParseHex(m["SERVERHASH"]);
    const std::vector<unsigned char> serverNonce = ParseHex(m["SERVERNONCE"]);
    LogPrint("tor", "tor: AUTHCHALLENGE ServerHash %s ServerNonce %s\n", HexStr(serverHash), HexStr(serverNonce));
    if (serverNonce.size() != static_cast<size_t>(TOR_NONCE_SIZE)) {
        LogPrintf("tor: ServerNonce is not 32 bytes, as required by spec\n");
        return;
    }
    // Tor proves first that it knows the cookie; only then do we.
    const std::vector<unsigned char> computedServerHash =
        ComputeResponse(TOR_SAFE_SERVERKEY, authCookie, authClientNonce, serverNonce);
    if (computedServerHash != serverHash) {
        LogPrintf("tor: ServerHash %s does not match expected ServerHash %s\n", HexStr(serverHash),
                  HexStr(computedServerHash));
        return;
    }
    const std::vector<unsigned char> computedClientHash =
        ComputeResponse(TOR_SAFE_CLIENTKEY, authCookie, authClientNonce, serverNonce);
    conn.Command("AUTHENTICATE " + HexStr(computedClientHash),
                 std::bind(&TorController::auth_cb, this, std::placeholders::_1, std::placeholders::_2));
}

// Chooses one authentication method from what Tor offers and sends the first command for it. A
// configured password comes first, then NULL, then SAFECOOKIE. One choice is made per connection:
// if it fails, the next method is not tried.
void TorController::protocolinfo_cb(TorControlConnection& conn, const TorControlReply& reply)
{
    if (reply.status != 250) {
        LogPrintf("tor: Requesting protocol info failed\n");
        return;
    }
    std::set<std::string> methods;
    std::string cookiefile;
    for (const std::string& s : reply.lines) {
        std::pair<std::string, std::string> l = SplitTorReplyLine(s);
        if (l.first == "AUTH") {
            std::map<std::string, std::string> m = ParseTorReplyMapping(l.second);
            std::map<std::string, std::string>::iterator i;
            if ((i = m.find("METHODS")) != m.end()) {
                methods.clear();
                std::vector<std::string> pieces;
                // "COOKIE,SAFECOOKIE" becomes two set entries, so count() matches whole names. A
                // search in the text would find COOKIE inside SAFECOOKIE.
                boost::split(pieces, i->second, boost::is_any_of(","));
                methods.insert(pieces.begin(), pieces.end());
            }
            if ((i = m.find("COOKIEFILE")) != m.end()) cookiefile = i->second;
        } else if (l.first == "VERSION") {
            std::map<std::string, std::string> m = ParseTorReplyMapping(l.second);
            std::map<std::string, std::string>::iterator i;
            if ((i = m.find("Tor")) != m.end()) LogPrint("tor", "tor: Connected to Tor version %s\n", i->second);
        }
    }
    for (const std::string& s : methods) LogPrint("tor", "tor: Supported authentication method: %s\n", s);

    const TorControlConnection::ReplyHandler auth = std::bind(&TorController::auth_cb, this, std::placeholders::_1, std::placeholders::_2);
    std::string torpassword = GetArg("-torpassword", "");
    // With a password set, the other methods are not considered, even when Tor does not offer
    // HASHEDPASSWORD.
    if (!torpassword.empty()) {
        if (methods.count("HASHEDPASSWORD")) {
            LogPrint("tor", "tor: Using HASHEDPASSWORD authentication\n");
            std::string quoted;
            if (!QuoteTorPassword(torpassword, quoted)) {
                LogPrintf("tor: -torpassword contains control characters; it is not sent\n");
            } else {
                // The command carries the password: it is never logged.
                std::string command = "AUTHENTICATE " + quoted;
                conn.Command(command, auth);
                memory_cleanse(&command[0], command.size());
                memory_cleanse(&quoted[0], quoted.size());
            }
        } else {
            LogPrintf("tor: Password provided with -torpassword, but HASHEDPASSWORD authentication is not available\n");
        }
        memory_cleanse(&torpassword[0], torpassword.size());
    } else if (methods.count("NULL")) {
        LogPrint("tor", "tor: Using NULL authentication\n");
        conn.Command("AUTHENTICATE", auth);
    } else if (methods.count("SAFECOOKIE")) {
        LogPrint("tor", "tor: Using SAFECOOKIE authentication, reading cookie authentication from %s\n", cookiefile);
        std::pair<bool, std::string> status_cookie = ReadBinaryFile(cookiefile, TOR_COOKIE_SIZE);
        // Both tests are needed: the first tells whether the file could be opened, the second
        // rejects short and long files. A file over the limit comes back with more than 32 bytes
        // and fails here.
        if (status_cookie.first && status_cookie.second.size() == static_cast<size_t>(TOR_COOKIE_SIZE)) {
            // Kept as members because the server's hash arrives in a later callback, which needs
            // the same cookie and nonce.
            authCookie = std::vector<unsigned char>(status_cookie.second.begin(), status_cookie.second.end());
            authClientNonce = std::vector<unsigned char>(TOR_NONCE_SIZE, 0);
            // A fresh nonce for each attempt ties Tor's proof to this exchange; a hash recorded
            // from an earlier one will not match.
            GetRandBytes(authClientNonce.data(), authClientNonce.size());
            conn.Command("AUTHCHALLENGE SAFECOOKIE " + HexStr(authClientNonce),
                         std::bind(&TorController::authchallenge_cb, this, std::placeholders::_1,
                                   std::placeholders::_2));
        } else if (status_cookie.first) {
            LogPrintf("tor: Authentication cookie %s is not exactly %i bytes, as is required by the spec\n",
                      cookiefile, TOR_COOKIE_SIZE);
        } else {
            LogPrintf("tor: Authentication cookie %s could not be opened (check permissions)\n", cookiefile);
        }
        if (!status_cookie.second.empty()) memory_cleanse(&status_cookie.second[0], status_cookie.second.size());
    } else if (methods.count("HASHEDPASSWORD")) {
        // Reached just when no password is configured, since that case was taken by the first
        // branch.
        LogPrintf("tor: The only supported authentication mechanism left is password, but no password provided "
                  "with -torpassword\n");
    } else {
        LogPrintf("tor: No supported authentication method\n");
    }
}

void TorController::connected_cb(TorControlConnection& conn)
{
    // Reset on connecting, so the wait grows over attempts that fail in a row and a later loss
    // starts again at one second.
    reconnectDelay = TOR_RECONNECT_DELAY_INITIAL;
    // PROTOCOLINFO is allowed before authentication and tells which methods Tor accepts. Each
    // later command is sent from the handler of the reply before it.
    if (!conn.Command("PROTOCOLINFO 1", std::bind(&TorController::protocolinfo_cb, this, std::placeholders::_1,
                                                  std::placeholders::_2))) {
        LogPrintf("tor: Error sending initial protocolinfo command\n");
    }
}

// Reached from eventcb for a failed attempt as well as for a lost connection, after the connection
// has been cleaned up. onionKey is left alone so that the service can be published again.
void TorController::disconnected_cb(TorControlConnection& conn)
{
    if (onionService.IsValid()) RemoveLocal(onionService);
    // Reset so that neither a repeated failure nor the destructor withdraws the same address
    // twice.
    onionService = CService();
    LogPrint("tor", "tor: Not connected to Tor control port %s, trying to reconnect\n", controlTarget);
    if (!reconnectTimer) return;
    // Whole milliseconds, as the wait has always been counted.
    struct timeval time = MicrosToTimeval(reconnectDelay / 1000 * 1000);
    // The timer fires once. If the attempt it starts ends in an error event, this callback runs
    // again and arms it with the longer wait.
    event_add(reconnectTimer, &time);
    reconnectDelay = NextTorReconnectDelay(reconnectDelay);
}

void TorController::Reconnect()
{
    if (!connection.Connect(controlTarget, std::bind(&TorController::connected_cb, this, std::placeholders::_1),
                            std::bind(&TorController::disconnected_cb, this, std::placeholders::_1))) {
        LogPrintf("tor: Re-initiating connection to Tor control port %s failed\n", controlTarget);
    }
}

// Static for the same reason as the connection's callbacks: the controller comes back through the
// pointer given to event_new.
void TorController::reconnect_cb(int fd, short what, void* arg)
{
    TorController* self = static_cast<TorController*>(arg);
    self->Reconnect();
}

// ---- The "torcontrol" thread ----

namespace {

// Set from a successful StartTorControl until StopTorControl, and null otherwise; the null makes
// the interrupt and stop functions do nothing. It is written before the thread starts and cleared
// after the join, so the thread sees one value throughout.
struct event_base* gBase = nullptr;
// Must be joined before the program ends: destroying a std::thread that is still joinable
// terminates the process.
std::thread torControlThread;

void TorControlThread()
{
    // Lives on this thread's stack, so it is destroyed here once the loop ends. Its timer and
    // connection are gone before the join in StopTorControl returns and the base is freed.
    TorController ctrl(gBase, GetArg("-torcontrol", DEFAULT_TOR_CONTROL));
    event_base_dispatch(gBase);
}

} // namespace

void StartTorControl(boost::thread_group& threadGroup, CScheduler& scheduler)
{
    assert(!gBase);
    // Comes before event_base_new because libevent gives locks to bases created after thread
    // support is turned on, and InterruptTorControl acts on this base from another thread.
    UseEventThreads();
    gBase = event_base_new();
    if (!gBase) {
        LogPrintf("tor: Unable to create event_base\n");
        return;
    }
    torControlThread = std::thread(&TraceThread<void (*)()>, "torcontrol", &TorControlThread);
}

void InterruptTorControl()
{
    if (gBase) {
        LogPrintf("tor: Thread interrupt\n");
        // A timed exit, not a break: a break asked for before the thread
        // enters its loop would be forgotten when the loop starts, and the
        // stop would then wait for ever.
        struct timeval now = {0, 0};
        event_base_loopexit(gBase, &now);
    }
}

void StopTorControl()
{
    if (gBase) {
        // Joining first is essential: the controller uses the base until its destructor has
        // finished. Setting gBase to null afterwards satisfies the assert in StartTorControl, so
        // the thread can be started again.
        if (torControlThread.joinable()) torControlThread.join();
        event_base_free(gBase);
        gBase = nullptr;
    }
}
