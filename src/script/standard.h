// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SCRIPT_STANDARD_H
#define VESTRALON_SCRIPT_STANDARD_H

// The standard output script forms: recognising them (Solver), the
// destinations they pay to, and building the script for a destination, a
// public key, a multisig key list or a witness program. Everything is a pure
// function of its arguments; the only shared state is the read-only template
// table and the two data-carrier policy settings below.

#include <key/pubkey.h>
#include <script/script.h>
#include <util/uint256.h>

#include <boost/variant.hpp>

#include <cstdint>
#include <vector>

static const bool DEFAULT_ACCEPT_DATACARRIER = true;

/** Default of -datacarriersize: the largest standard null-data output
 * script, counting the OP_RETURN and the push opcodes. */
static const unsigned int MAX_OP_RETURN_RELAY = 83;

/** Whether null-data outputs are standard (-datacarrier). Set at start-up. */
extern bool fAcceptDatacarrier;

/** The largest standard null-data output script (-datacarriersize). Set at
 * start-up; Solver itself applies no size limit. */
extern unsigned nMaxDatacarrierBytes;

/** The id of a script: Hash160 of its bytes; pay-to-script-hash outputs and
 * redeem scripts in the key store are keyed by it. */
class CScriptID : public uint160
{
public:
    CScriptID() : uint160() {}
    explicit CScriptID(const CScript& in);
    explicit CScriptID(const uint160& in) : uint160(in) {}
};

/** The kinds of output script. The values are fixed; GetTxnOutputType gives
 * the text shown by RPC and the GUI. */
enum txnouttype {
    TX_NONSTANDARD,
    // 'standard' transaction types:
    TX_PUBKEY,
    TX_PUBKEYHASH,
    TX_SCRIPTHASH,
    TX_MULTISIG,
    TX_NULLDATA,
    TX_WITNESS_V0_SCRIPTHASH,
    TX_WITNESS_V0_KEYHASH,
};

/** The destination of nothing recognisable. All empty destinations are
 * equal. */
class CNoDestination
{
public:
    friend bool operator==(const CNoDestination&, const CNoDestination&) { return true; }
    friend bool operator<(const CNoDestination&, const CNoDestination&) { return false; }
};

/**
 * What an output pays to: nothing recognisable, a key id or a script id (in
 * this alternative order). Default-constructed it holds CNoDestination.
 * Ordered by alternative first, then by the id's 20 bytes (memcmp order);
 * wallet maps keyed by destination rely on it. Code that consumes a
 * destination visits it and handles all three alternatives.
 */
typedef boost::variant<CNoDestination, CKeyID, CScriptID> CTxDestination;

/** "nonstandard", "pubkey", ...; nullptr for a value outside the enum. */
const char* GetTxnOutputType(txnouttype t);

/**
 * Classifies an output script and returns the data it carries: the public
 * key (TX_PUBKEY), the 20-byte hash (TX_PUBKEYHASH, TX_SCRIPTHASH), m, the
 * keys and n as one-byte vectors around them (TX_MULTISIG), the witness
 * program (witness types), nothing (TX_NULLDATA). On failure typeRet is
 * TX_NONSTANDARD and vSolutionsRet empty, except that a script of the
 * multisig shape with a bad m-of-n returns false with TX_MULTISIG and the
 * collected solutions.
 */
bool Solver(const CScript& scriptPubKey, txnouttype& typeRet, std::vector<std::vector<unsigned char>>& vSolutionsRet);

/** The single destination of a pay-to-pubkey (with a well-formed key),
 * pay-to-key-hash or pay-to-script-hash output; addressRet is written only
 * when true is returned. Witness outputs have no destination here. */
bool ExtractDestination(const CScript& scriptPubKey, CTxDestination& addressRet);

/**
 * All destinations of an output and the number of signatures it needs. For
 * a multisig output: m and the key ids of its well-formed keys (true when at
 * least one). Otherwise 1 and ExtractDestination's result. False for a
 * non-standard or null-data output; typeRet is always Solver's type.
 */
bool ExtractDestinations(const CScript& scriptPubKey, txnouttype& typeRet, std::vector<CTxDestination>& addressRet, int& nRequiredRet);

/** The output script paying to a destination; empty for CNoDestination. */
CScript GetScriptForDestination(const CTxDestination& dest);

/** push(key bytes) OP_CHECKSIG. */
CScript GetScriptForRawPubKey(const CPubKey& pubkey);

/** m, the keys in order, n, OP_CHECKMULTISIG. nRequired and keys.size()
 * must be in 0..16 (asserted by the small-integer encoder); callers check
 * 1 <= m <= n <= 16. */
CScript GetScriptForMultisig(int nRequired, const std::vector<CPubKey>& keys);

/** The version-0 witness output for a script: the 20-byte key-hash program
 * for a pay-to-pubkey or pay-to-key-hash script, else the 32-byte SHA-256 of
 * the script. */
CScript GetScriptForWitness(const CScript& redeemscript);

#endif // VESTRALON_SCRIPT_STANDARD_H
