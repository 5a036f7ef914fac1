// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_REST_H
#define VESTRALON_REST_H

// The REST interface: read-only views of the chain, the memory pool and the
// unspent outputs, served to plain HTTP requests under "/rest/" on the HTTP
// server that also carries JSON-RPC. No credentials are asked for: any
// client the HTTP server admits (its allow list) may read.
//
// Every path ends in a format suffix: ".bin" (raw bytes, network
// serialization), ".hex" (the same bytes as lower-case hex and "\n") or
// ".json" (compact JSON and "\n"). Errors are "text/plain" with the message
// and "\r\n", status 400, 404 or 503 (the latter during RPC warm-up).
//
// Handlers run on the HTTP worker threads, several at once; they keep no
// state between requests and take cs_main (then the pool's lock) as the
// node's lock order demands.

#include <primitives/transaction.h>

#include <string>
#include <vector>

class HTTPRequest;

// Registers the REST path prefixes with the HTTP server (prefix matches,
// the notxdetails block path before the plain block path). Call after
// InitHTTPServer and before StartHTTPServer. Returns true.
bool StartREST();
// Nothing to interrupt: the handlers do not wait for anything.
void InterruptREST();
// Removes the REST prefixes again. Call after InterruptHTTPServer.
void StopREST();

// The most outpoints one getutxos request may ask about.
static const size_t MAX_GETUTXOS_OUTPOINTS = 15;

// The formats, by the suffix of the path; RF_UNDEF for none or an unknown one.
enum RetFormat {
    RF_UNDEF,
    RF_BINARY,
    RF_HEX,
    RF_JSON,
};

// Splits strReq at its last "." into the parameter part and the format.
// Without a dot, or with a suffix that is no format name, the whole text is
// the parameter and the format RF_UNDEF; a bare trailing dot gives the text
// before it and RF_UNDEF.
RetFormat ParseDataFormat(std::string& param, const std::string& strReq);
// ".bin, .hex, .json".
std::string AvailableDataFormatsString();

// What a getutxos request asks: the outpoints, in the order they are to be
// answered, and whether memory-pool transactions count.
struct GetUtxosRequest {
    bool fCheckMemPool = false;
    std::vector<COutPoint> vOutPoints;
};

// Reads a getutxos request from its parameter part (behind "/rest/getutxos",
// as ParseDataFormat left it: "/checkmempool" and "/<txid>-<n>" pieces),
// its format and its body (for .bin the raw bytes, for .hex their hex text:
// a flag byte, a CompactSize count and 36-byte outpoints; ignored for
// .json). False with the HTTP status (400 or 404) and the error text of the
// reply when the request cannot be answered; at most MAX_GETUTXOS_OUTPOINTS
// outpoints on success. Pure: no lock, no state.
bool ParseGetUtxosRequest(const std::string& param, RetFormat rf, const std::string& strBody,
                          GetUtxosRequest& request, int& status, std::string& error);

#endif // VESTRALON_REST_H
