// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_HTTPRPC_H
#define VESTRALON_HTTPRPC_H

// JSON-RPC over the HTTP server: the handler of the URI "/" (POST only),
// HTTP Basic authentication against -rpcuser/-rpcpassword, the cookie or
// any -rpcauth entry, single calls and batches through tableRPC, and the
// RPC timer back-end on the HTTP event thread.
//
// HTTP statuses: 200 for a result and for every batch; 401 (with a
// WWW-Authenticate header) without or with wrong credentials, the latter
// after a 250 ms pause of the serving worker; 405 for other methods; 400
// for a malformed request object (-32600), 404 for an unknown method
// (-32601) and 500 for every other error, each with the JSON error reply.

#include <string>

class HTTPRequest;
class UniValue;

// Sets up authentication (writing the cookie file when no -rpcpassword is
// set; false, after a message box, when that fails), registers the handler
// and installs the timer back-end. Call after InitHTTPServer (the event base
// must exist) and before StartHTTPServer.
bool StartHTTPRPC();
// Logs and does nothing else: the HTTP server's interrupt stops the work.
void InterruptHTTPRPC();
// Unregisters the handler and removes the timer back-end. Call after
// InterruptHTTPServer and before StopHTTPServer.
void StopHTTPRPC();

// The handler of "/". Runs on HTTP worker threads, several at once; reads
// the credentials and the option store without a lock (both are fixed
// before the server starts). True only when a 200 reply was written.
bool HTTPReq_JSONRPC(HTTPRequest* req, const std::string&);

// Whether a equals b, in time that depends on the length of a only, never
// on where the first difference lies. For every comparison of secrets.
bool TimingResistantEqual(const std::string& a, const std::string& b);

/** True when "user:password" matches one of the -rpcauth entries. An entry
 * is "name:salt$hash", hash the lower-case hex HMAC-SHA256 of the password
 * keyed with the salt's text; a malformed entry authorises nobody. */
bool MultiUserAuthorized(const std::string& strUserPass);

#endif // VESTRALON_HTTPRPC_H
