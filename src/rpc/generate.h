// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_GENERATE_H
#define VESTRALON_RPC_GENERATE_H

// Mining inside the node, for the regression-test network and tests: the
// commands generate (to a key of the wallet's key pool) and
// generatetoaddress (their rows sit in the mining table, rpc/mining.cpp).
// A call holds its RPC thread until it is done; it takes cs_main only for
// moments, never while it grinds or hands a block to validation.

#include <boost/shared_ptr.hpp>
#include <univalue.h>

#include <cstdint>

class CReserveScript;
class JSONRPCRequest;

// Nonces tried on one assembled block before it is rebuilt with the next
// extra nonce.
static const unsigned int GENERATE_NONCE_RANGE = 0x10000;
// Default of maxtries: nonces over the whole call.
static const int DEFAULT_GENERATE_MAXTRIES = 1000000;

// Mines up to nGenerate blocks on the tip, paying to coinbaseScript's
// script, trying at most nMaxTries nonces over the whole call; with
// keepScript, KeepScript is called after each block found. Returns the ids
// of the blocks found (fewer when the tries ran out, on a shutdown request,
// or when the RPC server, running at the start, stops). Throws error -32603
// "Couldn't create new block" or "ProcessNewBlock, block not accepted";
// blocks found before an error stay in the chain. Caller holds no lock.
UniValue generateBlocks(boost::shared_ptr<CReserveScript> coinbaseScript, int nGenerate, uint64_t nMaxTries,
                        bool keepScript);

UniValue generate(const JSONRPCRequest& request);
UniValue generatetoaddress(const JSONRPCRequest& request);

#endif // VESTRALON_RPC_GENERATE_H
