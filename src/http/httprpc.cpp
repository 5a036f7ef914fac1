// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <http/httprpc.h>

#include <common/netaddress.h>
#include <crypto/hmac_sha256.h>
#include <http/httpserver.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <univalue.h>

#include <event2/event.h>

#include <boost/algorithm/string.hpp>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The WWW-Authenticate value of every 401 reply.
const char* const WWW_AUTH_HEADER_DATA = "Basic realm=\"jsonrpc\"";

// A deferred RPC call on the HTTP event thread. Destroying it cancels the
// call if it has not fired.
class HTTPRPCTimer : public RPCTimerBase
{
public:
    // Creates the event with deleteAfterTrigger false: ev is a member of this object, so the
    // callback must not delete it. The timer's owner frees both together.
    HTTPRPCTimer(struct event_base* eventBase, std::function<void()>& func, int64_t millis)
        : ev(eventBase, false, func)
    {
        struct timeval tv;
        // libevent takes whole seconds and the remaining microseconds: 2500 ms becomes tv_sec 2
        // and tv_usec 500000. Passing a non-null pointer makes trigger arm a timer, not fire at
        // once; a delay of 0 still goes through the timer.
        tv.tv_sec = millis / 1000;
        tv.tv_usec = (millis % 1000) * 1000;
        ev.trigger(&tv);
    }

private:
    HTTPEvent ev;
};

class HTTPRPCTimerInterface : public RPCTimerInterface
{
public:
    explicit HTTPRPCTimerInterface(struct event_base* baseIn) : base(baseIn) {}
    const char* Name() override { return "HTTP"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t millis) override
    {
        // The caller receives ownership of the raw pointer, and deleting it is what cancels the
        // call.
        return new HTTPRPCTimer(base, func, millis);
    }

private:
    // Borrowed from the HTTP server. StopHTTPServer frees the base, so this object must be out of
    // use by then.
    struct event_base* base;
};

// "user:password" accepted besides the -rpcauth entries; set once at start.
std::string strRPCUserColonPass;
// Owns the back-end, while the RPC code is given only a raw pointer to it; null unless
// StartHTTPRPC has succeeded.
std::unique_ptr<HTTPRPCTimerInterface> httpRPCTimerInterface;

// Picks the HTTP status from the JSON-RPC error code, then sends the error object itself as the
// body. Code -32601, for example, gives 404, and a code with no case of its own keeps 500.
void JSONErrorReply(HTTPRequest* req, const UniValue& objError, const UniValue& id)
{
    // A thrown value that is not a proper error object (no integer "code")
    // is answered as a server error, not left to end the worker.
    int nStatus = 500;
    const UniValue& code = find_value(objError, "code");
    // Compares the number's text, so a code that is fractional or too large for an int simply
    // fails to match, where a conversion could throw.
    if (code.isNum() && code.getValStr() == std::to_string(RPC_ERR_INVALID_REQUEST)) {
        nStatus = 400;
    } else if (code.isNum() && code.getValStr() == std::to_string(RPC_ERR_METHOD_NOT_FOUND)) {
        nStatus = 404;
    }
    const std::string strReply = JSONRPCReply(NullUniValue, objError, id);
    // Headers have to go in before WriteReply, which hands the request to the event thread and
    // clears the pointer inside req.
    req->WriteHeader("Content-Type", "application/json");
    req->WriteReply(nStatus, strReply);
}


// Decodes the Basic credentials and tries the single configured pair first, then the -rpcauth
// entries. strAuthUsernameOut is filled before the password is checked, so it names a proven user
// only when the result is true.
bool RPCAuthorized(const std::string& strAuth, std::string& strAuthUsernameOut)
{
    if (strRPCUserColonPass.empty()) return false; // nobody may log in
    if (strAuth.compare(0, 6, "Basic ") != 0) return false;
    // The match above proves that at least six characters are present, so substr cannot throw.
    std::string strUserPass64 = strAuth.substr(6);
    boost::trim(strUserPass64);
    const std::string strUserPass = DecodeBase64(strUserPass64);

    const size_t colon = strUserPass.find(':');
    if (colon != std::string::npos) strAuthUsernameOut = strUserPass.substr(0, colon);

    if (TimingResistantEqual(strUserPass, strRPCUserColonPass)) return true;
    return MultiUserAuthorized(strUserPass);
}

bool InitRPCAuthentication()
{
    if (GetArg("-rpcpassword", "") == "") {
        LogPrintf("No rpcpassword set - using random cookie authentication\n");
        // The cookie lands in the same "user:password" string as configured credentials, so
        // RPCAuthorized needs no separate case for it.
        if (!GenerateAuthCookie(&strRPCUserColonPass)) {
            // Read errno first: the calls that build and show the message may overwrite it.
            const std::string reason = std::strerror(errno);
            uiInterface.ThreadSafeMessageBox(
                strprintf(_("Cannot write the RPC authentication cookie file %s: %s. Choose a file this user may "
                            "create with -rpccookiefile, or set -rpcpassword."),
                          GetAuthCookieFile().string(), reason),
                "", STYLE_MSG_ERROR);
            return false;
        }
    } else {
        LogPrintf("Config options rpcuser and rpcpassword will soon be deprecated. Locally-run instances may remove rpcuser to use cookie-based auth, or may be replaced with rpcauth. Please see share/rpcuser for rpcauth auth generation.\n");
        strRPCUserColonPass = GetArg("-rpcuser", "") + ":" + GetArg("-rpcpassword", "");
    }
    return true;
}

} // namespace

bool MultiUserAuthorized(const std::string& strUserPass)
{
    const size_t colon = strUserPass.find(':');
    if (colon == std::string::npos) return false;
    const std::string strUser = strUserPass.substr(0, colon);
    // Splits at the first colon only, so a password may contain colons: "ann:x:y" is user "ann"
    // with password "x:y".
    const std::string strPass = strUserPass.substr(colon + 1);

    const auto it = mapMultiArgs.find("-rpcauth");
    if (it == mapMultiArgs.end()) return false;
    for (const std::string& strRPCAuth : it->second) {
        std::vector<std::string> vFields;
        // "ann:5f$c0" splits into "ann", "5f" and "c0"; an additional ":" or "$" yields a fourth
        // field, and the entry is skipped.
        boost::split(vFields, strRPCAuth, boost::is_any_of(":$"));
        if (vFields.size() != 3) continue; // a malformed entry authorises nobody
        const std::string& strName = vFields[0];
        // Goes on to the next entry and does not fail, so one name may have several entries, each
        // with its own password.
        if (!TimingResistantEqual(strName, strUser)) continue;
        const std::string& strSalt = vFields[1];
        const std::string& strHash = vFields[2];

        unsigned char out[CHMAC_SHA256::OUTPUT_SIZE];
        CHMAC_SHA256(reinterpret_cast<const unsigned char*>(strSalt.data()), strSalt.size())
            .Write(reinterpret_cast<const unsigned char*>(strPass.data()), strPass.size())
            .Finalize(out);
        const std::string strHashFromPass = HexStr(out, out + CHMAC_SHA256::OUTPUT_SIZE);
        if (TimingResistantEqual(strHashFromPass, strHash)) return true;
    }
    return false;
}

bool TimingResistantEqual(const std::string& a, const std::string& b)
{
    // Also keeps the modulo below from dividing by zero.
    if (b.size() == 0) return a.size() == 0;
    // Differing lengths leave a bit set that the loop can only add to. With "abab" against "ab"
    // each byte matches through the wrap-around, yet 4 ^ 2 = 6 keeps the result false.
    size_t accumulator = a.size() ^ b.size();
    for (size_t i = 0; i < a.size(); i++) {
        accumulator |= static_cast<unsigned char>(a[i] ^ b[i % b.size()]);
    }
    return accumulator == 0;
}

// Checks method, then credentials, then body, and each path writes exactly one reply. Failures
// inside the try block travel as exceptions to JSONErrorReply.
bool HTTPReq_JSONRPC(HTTPRequest* req, const std::string&)
{
    if (req->GetRequestMethod() != HTTPRequest::POST) {
        req->WriteReply(405, "JSONRPC server handles only POST requests");
        return false;
    }
    const std::pair<bool, std::string> authHeader = req->GetHeader("authorization");
    if (!authHeader.first) {
        req->WriteHeader("WWW-Authenticate", WWW_AUTH_HEADER_DATA);
        req->WriteReply(401);
        return false;
    }

    // Declared outside the try block so that the catch clauses can echo whatever id had been
    // parsed by then.
    JSONRPCRequest jreq;
    if (!RPCAuthorized(authHeader.second, jreq.authUser)) {
        // Must precede WriteReply, after which req no longer has a connection to ask for the peer.
        LogPrintf("ThreadRPCServer incorrect password attempt from %s\n", req->GetPeer().ToString());
        // Slows down guessing. The event thread sends the answer later, so
        // the pause holds no worker: a stream of wrong passwords cannot
        // starve the callers who know theirs.
        req->WriteHeader("WWW-Authenticate", WWW_AUTH_HEADER_DATA);
        req->WriteReply(401, "", 250);
        return false;
    }

    try {
        UniValue valRequest;
        // ReadBody drains the buffer, so the body can be read only once. A bare number or string
        // is valid JSON but still no call, and is refused as a parse error.
        if (!valRequest.read(req->ReadBody()) || !(valRequest.isObject() || valRequest.isArray())) {
            throw JSONRPCError(RPC_ERR_PARSE, "Parse error");
        }
        jreq.URI = req->GetURI();

        std::string strReply;
        if (valRequest.isObject()) {
            jreq.parse(valRequest);
            const UniValue result = tableRPC.execute(jreq);
            strReply = JSONRPCReply(result, NullUniValue, jreq.id);
        } else {
            strReply = JSONRPCExecBatch(valRequest.get_array());
        }
        req->WriteHeader("Content-Type", "application/json");
        // Sent only once the whole reply string exists, so an exception from execution still finds
        // the request unanswered.
        req->WriteReply(200, strReply);
    } catch (const UniValue& objError) {
        JSONErrorReply(req, objError, jreq.id);
        return false;
    } catch (const std::exception& e) {
        JSONErrorReply(req, JSONRPCError(RPC_ERR_PARSE, e.what()), jreq.id);
        return false;
    }
    return true;
}

bool StartHTTPRPC()
{
    LogPrint("rpc", "Starting HTTP RPC server\n");
    // Comes before the handler is registered, so a failure here leaves nothing to undo.
    if (!InitRPCAuthentication()) return false;

    // Exact match: as a prefix, "/" would also capture every longer path.
    RegisterHTTPHandler("/", true, HTTPReq_JSONRPC);

    assert(EventBase());
    httpRPCTimerInterface.reset(new HTTPRPCTimerInterface(EventBase()));
    RPCSetTimerInterface(httpRPCTimerInterface.get());
    return true;
}

void InterruptHTTPRPC()
{
    LogPrint("rpc", "Interrupting HTTP RPC server\n");
}

void StopHTTPRPC()
{
    LogPrint("rpc", "Stopping HTTP RPC server\n");
    // Both arguments must equal those given at registration, or no entry is removed.
    UnregisterHTTPHandler("/", true);
    // Null when startup failed or never ran, and after an earlier stop, so calling this again does
    // no harm.
    if (httpRPCTimerInterface) {
        // Withdraw the raw pointer before the object behind it is destroyed, or the RPC code would
        // be left with a dangling one.
        RPCUnsetTimerInterface(httpRPCTimerInterface.get());
        httpRPCTimerInterface.reset();
    }
}
