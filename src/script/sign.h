// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SCRIPT_SIGN_H
#define VESTRALON_SCRIPT_SIGN_H

// Producing the unlocking data of a transaction input (its scriptSig and
// witness stack) for every standard output form, nested script-hash and
// witness forms included, and merging two partial sets of unlocking data
// for the same input. The same machinery serves real signing, size
// estimation with placeholder signatures and the solvability test of the
// ownership check. Nothing here holds a lock or keeps state between calls;
// key stores are read through their own lock.

#include <key/pubkey.h>
#include <primitives/transaction.h>
#include <script/interpreter.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/amount.h>

#include <vector>

class CKeyID;
class CKeyStore;

/** The unlocking data of one input. */
struct SignatureData {
    CScript scriptSig;
    CScriptWitness scriptWitness;

    SignatureData() {}
    explicit SignatureData(const CScript& script) : scriptSig(script) {}
};

/** Makes the signatures one input needs, and names the checker that
 * verifies them. The key store is borrowed and must outlive the creator. */
class BaseSignatureCreator
{
protected:
    const CKeyStore* keystore;

public:
    explicit BaseSignatureCreator(const CKeyStore* keystoreIn) : keystore(keystoreIn) {}
    const CKeyStore& KeyStore() const { return *keystore; }
    virtual ~BaseSignatureCreator() {}

    /** The checker that accepts what this creator makes. */
    virtual const BaseSignatureChecker& Checker() const = 0;

    /** On success vchSig holds a signature by the key of keyid over
     * scriptCode, ending in the hash-type byte. */
    virtual bool CreateSig(std::vector<unsigned char>& vchSig, const CKeyID& keyid, const CScript& scriptCode,
                           SigVersion sigversion) const = 0;
};

/** Real signatures over input nIn of a transaction. The transaction is
 * borrowed and must outlive the creator. */
class TransactionSignatureCreator : public BaseSignatureCreator
{
    const CTransaction* txTo;
    unsigned int nIn;
    int nHashType;
    CAmount amount;
    const TransactionSignatureChecker checker;

public:
    /** amount is the value of the output being spent (witness digests commit
     * to it). */
    TransactionSignatureCreator(const CKeyStore* keystoreIn, const CTransaction* txToIn, unsigned int nInIn,
                                const CAmount& amountIn, int nHashTypeIn = SIGHASH_ALL);
    const BaseSignatureChecker& Checker() const override { return checker; }

    /** False when the store has no private key for keyid, (under
     * SIGVERSION_WITNESS_V0, where only compressed keys are accepted) the
     * key is uncompressed, nIn is not an input of the transaction, or (under
     * SIGVERSION_BASE) the hash type is SIGHASH_SINGLE and there is no
     * output nIn: the digest would then be the constant one, and a signature
     * over it could be reused for any such spend of the key. Otherwise a
     * deterministic low-S DER signature of SignatureHash followed by the low
     * byte of the hash type. */
    bool CreateSig(std::vector<unsigned char>& vchSig, const CKeyID& keyid, const CScript& scriptCode,
                   SigVersion sigversion) const override;
};

/** A TransactionSignatureCreator over its own immutable copy of a mutable
 * transaction, taken at construction. */
class MutableTransactionSignatureCreator : public TransactionSignatureCreator
{
    const CTransaction tx;

public:
    MutableTransactionSignatureCreator(const CKeyStore* keystoreIn, const CMutableTransaction* txToIn, unsigned int nInIn,
                                       const CAmount& amountIn, int nHashTypeIn)
        : TransactionSignatureCreator(keystoreIn, &tx, nInIn, amountIn, nHashTypeIn), tx(*txToIn)
    {
    }
};

/**
 * Placeholder signatures: 72 bytes, the size of a real signature with a
 * 33-byte r, made without consulting the key store. Its checker accepts
 * every signature but no lock-time or sequence check, so a script that needs
 * one never verifies with placeholders. Used for size estimates and for the
 * solvability test; the key store still supplies scripts and public keys.
 */
class DummySignatureCreator : public BaseSignatureCreator
{
public:
    explicit DummySignatureCreator(const CKeyStore* keystoreIn) : BaseSignatureCreator(keystoreIn) {}
    const BaseSignatureChecker& Checker() const override;
    bool CreateSig(std::vector<unsigned char>& vchSig, const CKeyID& keyid, const CScript& scriptCode,
                   SigVersion sigversion) const override;
};

/** The serialized bytes of pubkey (33 or 65); empty for an invalid key. */
std::vector<unsigned char> ToByteVector(const CPubKey& pubkey);

/** An unlocking script pushing values in order: an empty item as OP_0, a
 * single byte 1..16 as OP_1..OP_16, anything else as the shortest push. */
CScript PushAll(const std::vector<std::vector<unsigned char>>& values);

/**
 * One level of solving: the items scriptPubKey needs from its spender (for a
 * script-hash or witness-script-hash output, the script itself), written to
 * ret after emptying it; whichTypeRet gets Solver's type. False when the
 * form is not standard or a key or script is missing; ret then keeps
 * whatever could be made.
 */
bool SignStep(const BaseSignatureCreator& creator, const CScript& scriptPubKey,
              std::vector<std::vector<unsigned char>>& ret, txnouttype& whichTypeRet, SigVersion sigversion);

/**
 * Fills sigdata (its scriptSig replaced, its witness stack emptied and
 * refilled) with the unlocking data for spending fromPubKey, nesting into
 * script-hash and version-0 witness forms. True only when the data is
 * complete and verifies with the standard relay flags under the creator's
 * checker. A false result still leaves the partial work in sigdata (for a
 * 2-of-3 output with one key: the leading empty item and one signature),
 * ready to be merged with CombineSignatures.
 */
bool ProduceSignature(const BaseSignatureCreator& creator, const CScript& fromPubKey, SignatureData& sigdata);

/**
 * Signs input nIn of txTo, which spends an output of fromPubKey worth
 * amount, with the keys of keystore, and writes the result (also a partial
 * one) into that input. nIn must be an input index (asserted: callers check
 * it first). Returns ProduceSignature's result.
 */
bool SignSignature(const CKeyStore& keystore, const CScript& fromPubKey, CMutableTransaction& txTo, unsigned int nIn,
                   const CAmount& amount, int nHashType);

/** The same for the output of txFrom that input nIn spends. nIn must be an
 * input index and that input's previous output index must be within txFrom
 * (both asserted). */
bool SignSignature(const CKeyStore& keystore, const CTransaction& txFrom, CMutableTransaction& txTo, unsigned int nIn,
                   int nHashType);

/**
 * Merges two sets of unlocking data for the same input and output: for
 * multisig the signatures that verify under checker are placed in key
 * order (m slots, empty where missing); for the other forms the more
 * complete set wins, the first on a tie. Nested script-hash and witness
 * forms are merged level by level. Never fails: unknown forms fall back to
 * the bigger stack, and what is not useful is dropped. The unlocking script
 * is always re-encoded with minimal pushes.
 */
SignatureData CombineSignatures(const CScript& scriptPubKey, const BaseSignatureChecker& checker,
                                const SignatureData& scriptSig1, const SignatureData& scriptSig2);

/** Copies data into input nIn of tx. nIn must be an input index
 * (asserted). */
void UpdateTransaction(CMutableTransaction& tx, unsigned int nIn, const SignatureData& data);

/** The unlocking data of input nIn of tx. nIn must be an input index
 * (asserted). */
SignatureData DataFromTransaction(const CMutableTransaction& tx, unsigned int nIn);

#endif // VESTRALON_SCRIPT_SIGN_H
