// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_PROTOCOL_H
#define VESTRALON_RPC_PROTOCOL_H

// The JSON-RPC message layer: one call in memory (JSONRPCRequest) and how it
// is read from a request object, the builders of request, reply and error
// objects, the error codes every RPC failure carries, and the authentication
// cookie file.
//
// Every RPC failure travels as a thrown UniValue error object made by
// JSONRPCError; the command table, the batch executor and the HTTP handler
// catch it by the type UniValue and put it into the reply.

#include <univalue.h>

#include <boost/filesystem/path.hpp>

#include <string>

// The HTTP status codes the RPC and REST handlers answer with.
enum HTTPStatusCode {
    HTTP_OK = 200,
    HTTP_BAD_REQUEST = 400,
    HTTP_UNAUTHORIZED = 401,
    HTTP_FORBIDDEN = 403,
    HTTP_NOT_FOUND = 404,
    HTTP_BAD_METHOD = 405,
    HTTP_INTERNAL_SERVER_ERROR = 500,
    HTTP_SERVICE_UNAVAILABLE = 503,
};

// The codes of RPC error objects. The numbers are part of the protocol that
// clients depend on; never renumber them.
enum RPCErrorCode {
    // Standard JSON-RPC 2.0 errors.
    RPC_ERR_INVALID_REQUEST = -32600, // not a well-formed call object
    RPC_ERR_METHOD_NOT_FOUND = -32601, // unknown, or unavailable in this configuration
    RPC_ERR_INTERNAL = -32603,        // the server's own failure
    RPC_ERR_PARSE = -32700,           // unreadable JSON, or a standard exception outside a command

    // General application errors.
    RPC_ERR_MISC = -1,                // a standard exception escaping a command
    RPC_ERR_SAFE_MODE = -2,           // refused while safe mode is in force
    RPC_ERR_TYPE = -3,                // a value of the wrong type
    RPC_ERR_INVALID_ADDRESS_OR_KEY = -5, // bad address or key; unknown block or transaction
    RPC_ERR_OUT_OF_MEMORY = -7,
    RPC_ERR_INVALID_PARAMETER = -8,   // invalid, missing or out-of-range parameter
    RPC_ERR_DATABASE = -20,
    RPC_ERR_DESERIALIZATION = -22,    // a transaction or block that could not be decoded
    RPC_ERR_TRANSACTION_ERROR = -25,
    RPC_ERR_TRANSACTION_REJECTED = -26,
    RPC_ERR_ALREADY_IN_CHAIN = -27,
    RPC_ERR_IN_WARMUP = -28,          // the server is still starting

    // Peer-to-peer client errors.
    RPC_ERR_NOT_CONNECTED = -9,
    RPC_ERR_IN_INITIAL_DOWNLOAD = -10,
    RPC_ERR_NODE_ALREADY_ADDED = -23,
    RPC_ERR_NODE_NOT_ADDED = -24,
    RPC_ERR_NODE_NOT_CONNECTED = -29,
    RPC_ERR_P2P_DISABLED = -31,

    // Wallet errors.
    RPC_ERR_WALLET = -4,
    RPC_ERR_INSUFFICIENT_FUNDS = -6,
    RPC_ERR_INVALID_ACCOUNT_NAME = -11,
    RPC_ERR_KEYPOOL_RAN_OUT = -12,
    RPC_ERR_UNLOCK_NEEDED = -13,
    RPC_ERR_PASSPHRASE_INCORRECT = -14,
    RPC_ERR_WRONG_ENCRYPTION_STATE = -15,
    RPC_ERR_ENCRYPTION_FAILED = -16,
};

// One RPC call. A plain value: copied freely, destroyed member by member.
// A default-made request has a null id, null params, fHelp false and empty
// strings.
class JSONRPCRequest
{
public:
    UniValue id;           // the caller's id, echoed in the reply; any JSON type
    std::string strMethod; // the method name
    UniValue params;       // after parse: an array (positional) or an object (named)
    bool fHelp = false;    // only the command's help text is asked for
    std::string URI;       // the HTTP request URI, set by the HTTP handler
    std::string authUser;  // the authenticated user, set by the HTTP handler

    // Fills id, strMethod and params from a request object, or throws a
    // JSONRPCError object with RPC_ERR_INVALID_REQUEST and one of the texts
    // "Invalid Request object", "Missing method", "Method must be a string",
    // "Params must be an array or object". Once the value is known to be an
    // object, id is set before anything else is checked, so an error reply
    // carries the caller's id. Absent or null params become an empty array.
    // Of repeated keys the first counts; other members are ignored. fHelp,
    // URI and authUser are left as they are.
    //
    // With the "rpc" log category on, logs the method name (sanitised) and
    // nothing else of the request: parameters may carry passphrases.
    void parse(const UniValue& valRequest);
};

// {"code": code, "message": message}. Callers throw the result.
UniValue JSONRPCError(int code, const std::string& message);

// {"result", "error", "id"}. With a non-null error the result is null
// whatever was given; with a null error the result is the given one.
UniValue JSONRPCReplyObj(const UniValue& result, const UniValue& error, const UniValue& id);

// JSONRPCReplyObj written compactly, followed by "\n".
std::string JSONRPCReply(const UniValue& result, const UniValue& error, const UniValue& id);

// {"method": method, "params": params, "id": id}, the form a client sends.
UniValue JSONRPCRequestObj(const std::string& strMethod, const UniValue& params, const UniValue& id);

// The cookie's user name and the default cookie file name.
extern const char* const COOKIEAUTH_USER; // "__cookie__"
extern const char* const COOKIEAUTH_FILE; // ".cookie"

// The cookie file's path: -rpccookiefile (default ".cookie"); a relative
// path is taken in the network's data directory.
boost::filesystem::path GetAuthCookieFile();

// Makes a new cookie, "__cookie__:" and 64 lower-case hex digits of 32
// random bytes, and writes it without a line end to a newly created cookie
// file readable and writable by its owner only. An old file of that name is
// removed first, never written through: it could be a link placed by
// someone else, or carry wider permissions. Returns false (after logging)
// when the file cannot be created or written, with errno saying why; then
// no partial file is left.
// On success logs the path and stores the cookie in *cookie_out when given.
// Never logs the cookie itself.
bool GenerateAuthCookie(std::string* cookie_out);

// Reads the cookie file's first line into *cookie_out (when given). False,
// leaving *cookie_out unchanged, when the file cannot be opened. An empty
// file gives true and an empty cookie.
bool GetAuthCookie(std::string* cookie_out);

// Removes the cookie file this process wrote with GenerateAuthCookie, and
// only while it still holds that cookie; without a cookie of its own the
// process removes nothing. A missing file is no error; other failures are
// logged, never thrown.
void DeleteAuthCookie();

#endif // VESTRALON_RPC_PROTOCOL_H
