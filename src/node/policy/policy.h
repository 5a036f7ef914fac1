// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_POLICY_POLICY_H
#define VESTRALON_POLICY_POLICY_H

// Relay policy: the rules, stricter than consensus, that a transaction must
// meet before this node keeps it in its memory pool and relays it. A block
// may hold transactions that fail every test here; none of it is consensus.
//
// The tests are pure functions of their arguments and of the policy settings
// below (and fIsBareMultisigStd, fAcceptDatacarrier, nMaxDatacarrierBytes of
// their own modules). They answer false, never throw and log nothing.
//
// The settings are written once by start-up, before any thread that reads
// them runs, and only read afterwards; they take no lock. The memory pool's
// orders read nBytesPerSigOp through the virtual size, so it must not change
// while the pool holds entries.

#include <primitives/block.h>
#include <primitives/transaction.h>
#include <script/interpreter.h>
#include <script/standard.h>
#include <util/amount.h>

#include <cstdint>
#include <string>

class CCoinsViewCache;

/** Highest standard transaction version: 1 and 2 are standard. */
static const int32_t MAX_STANDARD_VERSION = CTransaction::HIGHEST_STANDARD_VERSION;
/** A standard transaction weighs less than this. */
static const unsigned int MAX_STANDARD_TX_WEIGHT = 400000;
/** Largest standard input script. Big enough for a 15-of-15 P2SH multisig
 * spend with compressed keys. */
static const unsigned int MAX_STANDARD_SCRIPTSIG_SIZE = 1650;
/** Most signature operations a P2SH redeem script may hold. */
static const unsigned int MAX_P2SH_SIGOPS = 15;
/** Signature-operation cost above which pool acceptance refuses a
 * transaction: a fifth of the block limit. */
static const unsigned int MAX_STANDARD_TX_SIGOPS_COST = 16000;
/** Largest standard witness script of a P2WSH input. */
static const unsigned int MAX_STANDARD_P2WSH_SCRIPT_SIZE = 3600;
/** Most witness items of a P2WSH input besides the witness script. */
static const unsigned int MAX_STANDARD_P2WSH_STACK_ITEMS = 100;
/** Largest witness item of a P2WSH input besides the witness script. */
static const unsigned int MAX_STANDARD_P2WSH_STACK_ITEM_SIZE = 80;

/** Default of -bytespersigop: the virtual bytes one signature operation
 * counts at least. */
static const unsigned int DEFAULT_BYTES_PER_SIGOP = 20;
/** Default of -dustrelayfee, dorniels per 1,000 bytes. */
static const CAmount DUST_RELAY_TX_FEE = 100000;
/** Default of -incrementalrelayfee, dorniels per 1,000 bytes: the rate by
 * which a replacement or the pool's rolling minimum must exceed what it
 * displaces. */
static const CAmount DEFAULT_INCREMENTAL_RELAY_FEE = 1000;

/** Lock-time rules of the pool: relative lock times, against the median
 * time past (LOCKTIME_VERIFY_SEQUENCE | LOCKTIME_MEDIAN_TIME_PAST). */
static const unsigned int STANDARD_LOCKTIME_VERIFY_FLAGS = 3;

/** Script checks that a failure of is a consensus failure (P2SH only). */
static const unsigned int MANDATORY_SCRIPT_VERIFY_FLAGS = SCRIPT_VERIFY_P2SH;

/** Script checks of relay: every flag but SCRIPT_VERIFY_SIGPUSHONLY (which
 * IsStandardTx enforces on its own, and which would refuse spends that other
 * nodes relay). */
static const unsigned int STANDARD_SCRIPT_VERIFY_FLAGS =
    MANDATORY_SCRIPT_VERIFY_FLAGS | SCRIPT_VERIFY_STRICTENC | SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S |
    SCRIPT_VERIFY_NULLDUMMY | SCRIPT_VERIFY_MINIMALDATA | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS |
    SCRIPT_VERIFY_CLEANSTACK | SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY | SCRIPT_VERIFY_CHECKSEQUENCEVERIFY |
    SCRIPT_VERIFY_WITNESS | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM | SCRIPT_VERIFY_MINIMALIF |
    SCRIPT_VERIFY_NULLFAIL | SCRIPT_VERIFY_WITNESS_PUBKEYTYPE;

/** The relay checks that are not consensus: an input that fails with them
 * and passes without them is refused as non-standard, not as invalid. */
static const unsigned int STANDARD_NOT_MANDATORY_VERIFY_FLAGS =
    STANDARD_SCRIPT_VERIFY_FLAGS & ~MANDATORY_SCRIPT_VERIFY_FLAGS;

static_assert(STANDARD_SCRIPT_VERIFY_FLAGS == 0xffdf, "relay script flags");
static_assert(STANDARD_NOT_MANDATORY_VERIFY_FLAGS == 0xffde, "non-mandatory relay script flags");

/** -bytespersigop. */
extern unsigned int nBytesPerSigOp;
/** -dustrelayfee: the rate at which outputs are judged dust. */
extern CFeeRate dustRelayFee;
/** -incrementalrelayfee. */
extern CFeeRate incrementalRelayFee;

/** The size every fee rate of the pool is taken over: the weight, or the
 * signature-operation cost times nBytesPerSigOp when that is larger, in
 * virtual bytes (weight / 4, rounded up). */
int64_t GetVirtualTransactionSize(int64_t nWeight, int64_t nSigOpCost);
int64_t GetVirtualTransactionSize(const CTransaction& tx, int64_t nSigOpCost = 0);

/** Whether the output's value is below its dust threshold at the rate
 * (CTxOut::GetDustThreshold); unspendable outputs are never dust. */
bool IsDust(const CTxOut& txout, const CFeeRate& dustRelayFeeIn);

/**
 * Whether an output script is of a standard form: pay-to-pubkey,
 * pay-to-key-hash, pay-to-script-hash, bare multisig of 1..3 keys, a null
 * data output within the data-carrier settings, and, only with
 * witnessEnabled, the two version-0 witness forms. whichType receives
 * Solver's type in every case.
 */
bool IsStandard(const CScript& scriptPubKey, txnouttype& whichType, bool witnessEnabled);

/**
 * Whether the transaction on its own (without its inputs' outputs) is
 * standard. On false, reason holds the first rule broken: "version",
 * "tx-size", "scriptsig-size", "scriptsig-not-pushonly", "scriptpubkey",
 * "bare-multisig", "dust" or "multi-op-return". Unchanged on true.
 */
bool IsStandardTx(const CTransaction& tx, std::string& reason, bool witnessEnabled);

/**
 * Whether every input spends a standard output script and, for P2SH
 * outputs, supplies a redeem script of at most MAX_P2SH_SIGOPS signature
 * operations. A coinbase is standard. Every spent output must be available
 * in mapInputs (the caller has fetched them all).
 */
bool AreInputsStandard(const CTransaction& tx, const CCoinsViewCache& mapInputs);

/**
 * Whether the witness data is standard: only witness-program spends (plain
 * or P2SH-wrapped) carry any, and a P2WSH spend stays within the script,
 * item count and item size limits above. A coinbase is standard. Same
 * precondition as AreInputsStandard.
 */
bool IsWitnessStandard(const CTransaction& tx, const CCoinsViewCache& mapInputs);

#endif // VESTRALON_POLICY_POLICY_H
