// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SCRIPT_INTERPRETER_H
#define VESTRALON_SCRIPT_INTERPRETER_H

// The script engine: the verification flags every caller chooses its rules
// with, the checker through which the evaluator reaches the spending
// transaction, transaction signature digests (legacy and version-0 witness),
// the signature and public-key encoding rules, the evaluator EvalScript, and
// VerifyScript, which decides whether one input may spend one output.
//
// Everything here takes part in block validity: a change to any result is a
// change of the consensus rules.

#include <primitives/transaction.h>
#include <script/script.h>
#include <script/script_error.h>
#include <util/amount.h>
#include <util/uint256.h>

#include <cstdint>
#include <vector>

class CPubKey;

/** Signature hash types: the last byte of every transaction signature. The
 * base type is the value AND 0x1f; unknown base types hash as SIGHASH_ALL. */
enum {
    SIGHASH_ALL = 1,
    SIGHASH_NONE = 2,
    SIGHASH_SINGLE = 3,
    SIGHASH_ANYONECANPAY = 0x80,
};

/** Verification flags: each bit switches one rule on. Bits above 0x8000 are
 * not defined. */
enum {
    SCRIPT_VERIFY_NONE = 0,

    // Pay-to-script-hash: evaluate the redeem script (and a nested witness
    // program).
    SCRIPT_VERIFY_P2SH = (1U << 0),

    // Signatures must be DER with a defined hash type; public keys 33 bytes
    // starting 02/03 or 65 bytes starting 04.
    SCRIPT_VERIFY_STRICTENC = (1U << 1),

    // Signatures must be strict DER.
    SCRIPT_VERIFY_DERSIG = (1U << 2),

    // Signature S must not exceed half the curve order.
    SCRIPT_VERIFY_LOW_S = (1U << 3),

    // The extra stack element of the multisignature opcodes must be empty.
    SCRIPT_VERIFY_NULLDUMMY = (1U << 4),

    // The signature script must contain only pushes.
    SCRIPT_VERIFY_SIGPUSHONLY = (1U << 5),

    // Pushes and script numbers must be minimally encoded.
    SCRIPT_VERIFY_MINIMALDATA = (1U << 6),

    // The upgradable no-operation opcodes fail.
    SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS = (1U << 7),

    // Exactly one element must remain after verification. Requires
    // SCRIPT_VERIFY_P2SH and SCRIPT_VERIFY_WITNESS.
    SCRIPT_VERIFY_CLEANSTACK = (1U << 8),

    // OP_CHECKLOCKTIMEVERIFY is enforced.
    SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY = (1U << 9),

    // OP_CHECKSEQUENCEVERIFY is enforced.
    SCRIPT_VERIFY_CHECKSEQUENCEVERIFY = (1U << 10),

    // Witness programs are verified against the input's witness. Requires
    // SCRIPT_VERIFY_P2SH.
    SCRIPT_VERIFY_WITNESS = (1U << 11),

    // Witness programs of versions 1 to 16 fail.
    SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM = (1U << 12),

    // In version-0 witness scripts, OP_IF/OP_NOTIF arguments must be empty
    // or the one byte 0x01.
    SCRIPT_VERIFY_MINIMALIF = (1U << 13),

    // A failing signature check must have an empty signature.
    SCRIPT_VERIFY_NULLFAIL = (1U << 14),

    // In version-0 witness scripts only compressed public keys are accepted.
    SCRIPT_VERIFY_WITNESS_PUBKEYTYPE = (1U << 15),
};

/** Which rules and which digest a script runs under. */
enum SigVersion {
    SIGVERSION_BASE = 0,       // signature, output and redeem scripts
    SIGVERSION_WITNESS_V0 = 1, // scripts run from a version-0 witness program
};

/** Most counted operations (opcodes above OP_16, plus multisignature key
 * counts) in one script. */
static const int MAX_OPS_PER_SCRIPT = 201;

/** Most elements on the main and alternate stacks together. */
static const int MAX_STACK_SIZE = 1000;

/** Largest operand of OP_CHECKLOCKTIMEVERIFY and OP_CHECKSEQUENCEVERIFY, in
 * bytes (lock times reach 2^32 - 1, which needs five). */
static const size_t LOCKTIME_MAX_NUM_SIZE = 5;

/** Whether a signature (with its trailing hash-type byte) passes the
 * encoding rules the flags switch on: strict DER under DERSIG, LOW_S or
 * STRICTENC; low S under LOW_S; a defined hash type (1, 2, 3, with or
 * without 0x80) under STRICTENC. An empty signature always passes (it is
 * the compact way to fail a check). On failure sets serror (when not null)
 * to SCRIPT_ERR_SIG_DER, SCRIPT_ERR_SIG_HIGH_S or SCRIPT_ERR_SIG_HASHTYPE. */
bool CheckSignatureEncoding(const std::vector<unsigned char>& vchSig, unsigned int flags, ScriptError* serror);

/** The strict DER test: 0x30 len 0x02 lenR R 0x02 lenS S hashtype, 9 to 73
 * bytes, no negative and no needlessly padded R or S. */
bool IsValidSignatureEncoding(const std::vector<unsigned char>& vchSig);

/** Whether a public key passes the rules the flags switch on: under
 * STRICTENC 33 bytes starting 02/03 or 65 bytes starting 04
 * (SCRIPT_ERR_PUBKEYTYPE); under WITNESS_PUBKEYTYPE with
 * SIGVERSION_WITNESS_V0 only the 33-byte form
 * (SCRIPT_ERR_WITNESS_PUBKEYTYPE). */
bool CheckPubKeyEncoding(const std::vector<unsigned char>& vchPubKey, unsigned int flags, const SigVersion& sigversion, ScriptError* serror);

/** The three sub-digests of a transaction that every version-0 witness
 * digest of its inputs shares. Computed by the constructor when the
 * transaction carries witness data (see ready); read-only afterwards, so
 * the script-check threads of one transaction may share one. */
struct PrecomputedTransactionData {
    uint256 hashPrevouts; // double SHA-256 of every input's outpoint
    uint256 hashSequence; // double SHA-256 of every input's sequence number
    uint256 hashOutputs;  // double SHA-256 of every serialized output
    // Whether the three are filled. Only a transaction with witness data can
    // reach a witness signature hash, so for the others (most of those in a
    // legacy block) nothing is hashed ahead; SignatureHash computes what it
    // needs itself when the fields are not filled.
    bool ready;

    explicit PrecomputedTransactionData(const CTransaction& tx);
};

uint256 GetPrevoutHash(const CTransaction& txTo);
uint256 GetSequenceHash(const CTransaction& txTo);
uint256 GetOutputsHash(const CTransaction& txTo);

/**
 * The digest a signature of input nIn of txTo with hash type nHashType
 * signs. Under SIGVERSION_BASE the legacy form: scriptCode with its
 * OP_CODESEPARATORs removed stands in for the input's script; for nIn out of
 * range, or SIGHASH_SINGLE without a matching output, the digest is the
 * number one (first byte 0x01), and no error is reported. Under
 * SIGVERSION_WITNESS_V0 the version-0 witness form, which commits to amount;
 * nIn must be an existing input there. cache, when given, supplies the
 * shared sub-digests; without it they are recomputed on every call.
 * Digest computation cannot fail.
 */
uint256 SignatureHash(const CScript& scriptCode, const CTransaction& txTo, unsigned int nIn, int nHashType,
                      const CAmount& amount, SigVersion sigversion, const PrecomputedTransactionData* cache = nullptr);

/**
 * The evaluator's view of the spending transaction. This plain form has no
 * transaction: every signature, lock-time and sequence check fails, which
 * suits callers that only run scripts (standardness, signature combination).
 */
class BaseSignatureChecker
{
public:
    virtual bool CheckSig(const std::vector<unsigned char>& scriptSig, const std::vector<unsigned char>& vchPubKey,
                          const CScript& scriptCode, SigVersion sigversion) const
    {
        return false;
    }

    virtual bool CheckLockTime(const CScriptNum& nLockTime) const { return false; }

    virtual bool CheckSequence(const CScriptNum& nSequence) const { return false; }

    virtual ~BaseSignatureChecker() {}
};

/**
 * Checks signatures, lock times and sequences against input nIn of a real
 * transaction. Borrows the transaction and the precomputed data, which must
 * outlive the checker. Every mismatch answers false; nothing raises.
 * Read-only once built, so threads may share one.
 */
class TransactionSignatureChecker : public BaseSignatureChecker
{
private:
    const CTransaction* txTo;
    unsigned int nIn;
    const CAmount amount;
    const PrecomputedTransactionData* txdata;

public:
    /** Whether vchSig (DER, no hash-type byte) is pubkey's signature of
     * sighash. Here the elliptic-curve check itself; the caching checker
     * answers from its cache first. */
    virtual bool VerifySignature(const std::vector<unsigned char>& vchSig, const CPubKey& vchPubKey, const uint256& sighash) const;

    TransactionSignatureChecker(const CTransaction* txToIn, unsigned int nInIn, const CAmount& amountIn)
        : txTo(txToIn), nIn(nInIn), amount(amountIn), txdata(nullptr) {}
    TransactionSignatureChecker(const CTransaction* txToIn, unsigned int nInIn, const CAmount& amountIn,
                                const PrecomputedTransactionData& txdataIn)
        : txTo(txToIn), nIn(nInIn), amount(amountIn), txdata(&txdataIn) {}

    /** False for an invalid key, an empty signature or a signature that does
     * not verify over the digest its last byte (the hash type) selects. */
    bool CheckSig(const std::vector<unsigned char>& scriptSig, const std::vector<unsigned char>& vchPubKey,
                  const CScript& scriptCode, SigVersion sigversion) const override;

    /** True when nLockTime and the transaction's lock time are of the same
     * kind (heights below LOCKTIME_THRESHOLD, else times), nLockTime is not
     * above it, and input nIn is not final. */
    bool CheckLockTime(const CScriptNum& nLockTime) const override;

    /** True for a transaction of version 2 or more whose input nIn has a
     * relative lock (bit 31 clear) of the same kind as nSequence (bit 22)
     * and not below it. nSequence is not negative and has bit 31 clear (the
     * evaluator sees to both). */
    bool CheckSequence(const CScriptNum& nSequence) const override;
};

/** A transaction checker over its own frozen copy of a mutable transaction
 * (signers check what they produce against the transaction being built). */
class MutableTransactionSignatureChecker : public TransactionSignatureChecker
{
private:
    const CTransaction txTo;

public:
    MutableTransactionSignatureChecker(const CMutableTransaction* txToIn, unsigned int nInIn, const CAmount& amountIn)
        : TransactionSignatureChecker(&txTo, nInIn, amountIn), txTo(*txToIn) {}
};

/** False when every byte is zero, or all are zero but a last 0x80 (negative
 * zero); the empty element is false. */
bool CastToBool(const std::vector<unsigned char>& vch);

/**
 * Runs script over stack (the caller's, modified in place; its state is
 * left as reached, also on failure). serror, when given, always ends
 * holding the outcome: SCRIPT_ERR_OK with a true result, else the first
 * error met. Exceptions inside the evaluation (script-number decoding,
 * allocation) end it with SCRIPT_ERR_UNKNOWN_ERROR; none leave. Whether the
 * final stack is acceptable is the caller's business. Re-entrant.
 */
bool EvalScript(std::vector<std::vector<unsigned char>>& stack, const CScript& script, unsigned int flags,
                const BaseSignatureChecker& checker, SigVersion sigversion, ScriptError* serror = nullptr);

/**
 * Whether scriptSig (with witness, null meaning none) satisfies scriptPubKey
 * under flags: the signature script, the output script, a
 * pay-to-script-hash redeem script and a witness program, in that order.
 * serror, when given, ends holding the outcome. Passing
 * SCRIPT_VERIFY_CLEANSTACK without SCRIPT_VERIFY_P2SH and
 * SCRIPT_VERIFY_WITNESS, or SCRIPT_VERIFY_WITNESS without
 * SCRIPT_VERIFY_P2SH, is a caller error that stops the program
 * (assertion). Re-entrant.
 */
bool VerifyScript(const CScript& scriptSig, const CScript& scriptPubKey, const CScriptWitness* witness,
                  unsigned int flags, const BaseSignatureChecker& checker, ScriptError* serror = nullptr);

/** The witness signature operations of one input: 0 without
 * SCRIPT_VERIFY_WITNESS (which requires SCRIPT_VERIFY_P2SH, asserted); for
 * a native or pay-to-script-hash-wrapped version-0 program, 1 for a key hash
 * and the accurate count of the witness script for a script hash. */
size_t CountWitnessSigOps(const CScript& scriptSig, const CScript& scriptPubKey, const CScriptWitness* witness,
                          unsigned int flags);

#endif // VESTRALON_SCRIPT_INTERPRETER_H
