// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_PRIMITIVES_TRANSACTION_H
#define VESTRALON_PRIMITIVES_TRANSACTION_H

// The transaction model: outpoints, inputs with their witness stacks,
// outputs, the immutable CTransaction with its cached id, the editable
// CMutableTransaction, and SharedTransaction through which immutable
// transactions are held everywhere (blocks, pool, relay, wallet, signals).
//
// Binary form (little-endian; vectors and scripts with CompactSize counts):
//   nVersion(4) [00 01 when extended] vin vout [witness stacks] nLockTime(4)
// The extended form (marker 00, flag 01, a witness stack per input after the
// outputs) is written when the transaction has witness data and the stream
// version lacks SERFLAG_NO_WITNESS; otherwise the plain form.
//
// Nothing here judges contents: empty vectors, odd values, huge scripts are
// read, written, hashed and printed as they are. The checks belong to
// validation.

#include <script/script.h>
#include <util/amount.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/** A reference to output n of the transaction with id hash. */
class COutPoint
{
public:
    uint256 hash;
    uint32_t n;

    /** The null outpoint: zero hash, index 0xFFFFFFFF (coinbase inputs). */
    COutPoint() : n(uint32_t(-1)) {}
    COutPoint(const uint256& hashIn, uint32_t nIn) : hash(hashIn), n(nIn) {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(hash);
        READWRITE(n);
    }

    void SetNull()
    {
        hash.SetNull();
        n = uint32_t(-1);
    }
    bool IsNull() const { return hash.IsNull() && n == uint32_t(-1); }

    /** Orders by the stored bytes of hash (byte 0 first, which is not the
     * numeric order of the id), then by n. */
    friend bool operator<(const COutPoint& a, const COutPoint& b)
    {
        const int cmp = a.hash.Compare(b.hash);
        return cmp < 0 || (cmp == 0 && a.n < b.n);
    }
    friend bool operator==(const COutPoint& a, const COutPoint& b) { return a.hash == b.hash && a.n == b.n; }
    friend bool operator!=(const COutPoint& a, const COutPoint& b) { return !(a == b); }

    /** "COutPoint(<first 10 hex digits of hash>, <n>)". */
    std::string ToString() const;
};

/** One input: the output it spends, the unlocking script, the sequence
 * number and the witness stack. The input's own serialization holds
 * prevout, scriptSig and nSequence; the witness is written by the
 * transaction, after all outputs. */
class CTxIn
{
public:
    COutPoint prevout;
    CScript scriptSig;
    uint32_t nSequence;
    CScriptWitness scriptWitness; // empty unless the input has witness data

    /** The input is final; a transaction whose inputs are all final is final
     * whatever its lock time. */
    static constexpr uint32_t FINAL_SEQUENCE = 0xffffffff;
    /** Bit 31: the input carries no relative lock time. */
    static constexpr uint32_t RELATIVE_LOCK_DISABLE_FLAG = (1U << 31);
    /** Bit 22: the relative lock is a time (else a number of blocks). */
    static constexpr uint32_t RELATIVE_LOCK_TIME_FLAG = (1U << 22);
    /** The bits that hold the relative lock value. */
    static constexpr uint32_t RELATIVE_LOCK_MASK = 0x0000ffff;
    /** A time lock is the masked value shifted left by this, i.e. in units
     * of 512 seconds. */
    static constexpr int RELATIVE_LOCK_TIME_SHIFT = 9;

    CTxIn() : nSequence(FINAL_SEQUENCE) {}
    explicit CTxIn(COutPoint prevoutIn, CScript scriptSigIn = CScript(), uint32_t nSequenceIn = FINAL_SEQUENCE)
        : prevout(prevoutIn), scriptSig(std::move(scriptSigIn)), nSequence(nSequenceIn) {}
    CTxIn(uint256 hashPrevTx, uint32_t nOut, CScript scriptSigIn = CScript(), uint32_t nSequenceIn = FINAL_SEQUENCE)
        : prevout(COutPoint(hashPrevTx, nOut)), scriptSig(std::move(scriptSigIn)), nSequence(nSequenceIn) {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(prevout);
        READWRITE(scriptSig);
        READWRITE(nSequence);
    }

    friend bool operator==(const CTxIn& a, const CTxIn& b)
    {
        return a.prevout == b.prevout && a.scriptSig == b.scriptSig && a.nSequence == b.nSequence;
    }
    friend bool operator!=(const CTxIn& a, const CTxIn& b) { return !(a == b); }

    /** "CTxIn(<outpoint>, coinbase <hex>)" or "..., scriptSig=<24 hex>",
     * then ", nSequence=<n>" unless final, then ")". No witness. */
    std::string ToString() const;
};

/** One output: an amount and the script that locks it. */
class CTxOut
{
public:
    CAmount nValue;
    CScript scriptPubKey;

    /** The null output (nValue -1); the coins views mark spent outputs so. */
    CTxOut() { SetNull(); }
    CTxOut(const CAmount& nValueIn, CScript scriptPubKeyIn) : nValue(nValueIn), scriptPubKey(std::move(scriptPubKeyIn)) {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nValue);
        READWRITE(scriptPubKey);
    }

    void SetNull()
    {
        nValue = -1;
        scriptPubKey.clear();
    }
    bool IsNull() const { return nValue == -1; }

    /** The smallest value at which this output is not dust at the given
     * rate: 3 times the fee for the output plus the input that would spend
     * it (148 bytes, or 67 for a witness program). 0 for unspendable
     * scripts. An output is dust when nValue is below it. */
    CAmount GetDustThreshold(const CFeeRate& dustRelayFee) const;

    friend bool operator==(const CTxOut& a, const CTxOut& b) { return a.nValue == b.nValue && a.scriptPubKey == b.scriptPubKey; }
    friend bool operator!=(const CTxOut& a, const CTxOut& b) { return !(a == b); }

    /** "CTxOut(nValue=<VT>.<8 digits>, scriptPubKey=<30 hex>)". */
    std::string ToString() const;
};

struct CMutableTransaction;

/** Writes tx (CTransaction or CMutableTransaction) in the extended form when
 * it has witness data and the stream version allows it, else in the plain
 * form. Witness data is silently dropped under SERFLAG_NO_WITNESS. */
template <typename Stream, typename TxType>
inline void SerializeTransaction(const TxType& tx, Stream& s)
{
    const bool fAllowWitness = !(s.GetVersion() & SERFLAG_NO_WITNESS);

    s << tx.nVersion;
    unsigned char flags = 0;
    if (fAllowWitness && tx.HasWitness()) flags |= 1;
    if (flags) {
        // An empty input vector is the marker: a reader that knows the
        // extended form takes the next byte as the flag.
        const std::vector<CTxIn> vinDummy;
        s << vinDummy;
        s << flags;
    }
    s << tx.vin;
    s << tx.vout;
    if (flags & 1) {
        for (size_t i = 0; i < tx.vin.size(); i++) s << tx.vin[i].scriptWitness.stack;
    }
    s << tx.nLockTime;
}

/** Reads a transaction into tx. An empty input vector followed by a non-zero
 * byte announces the extended form (unless the stream version carries
 * SERFLAG_NO_WITNESS); a flag other than 1 throws "Unknown transaction
 * optional data" after what it announces has been read. On any failure tx
 * keeps what had been read. */
template <typename Stream, typename TxType>
inline void UnserializeTransaction(TxType& tx, Stream& s)
{
    const bool fAllowWitness = !(s.GetVersion() & SERFLAG_NO_WITNESS);

    s >> tx.nVersion;
    unsigned char flags = 0;
    tx.vin.clear();
    tx.vout.clear();
    s >> tx.vin;
    if (tx.vin.empty() && fAllowWitness) {
        s >> flags;
        if (flags != 0) {
            s >> tx.vin;
            s >> tx.vout;
        }
    } else {
        s >> tx.vout;
    }
    if ((flags & 1) && fAllowWitness) {
        flags ^= 1;
        for (size_t i = 0; i < tx.vin.size(); i++) s >> tx.vin[i].scriptWitness.stack;
    }
    if (flags) throw stream_failure("Unknown transaction optional data");
    s >> tx.nLockTime;
}

/** An immutable transaction. Its id is computed once, at construction, and
 * neither fields nor id change afterwards, so any thread reads it without a
 * lock. The default object is the null transaction (version 2, nothing in
 * it, all-zero id, which is not the id of its serialization). */
class CTransaction
{
public:
    /** Version of every default-constructed transaction. */
    static constexpr int32_t DEFAULT_VERSION = 2;
    /** Highest version the relay policy accepts (standard: 1 and 2). */
    static constexpr int32_t HIGHEST_STANDARD_VERSION = 2;

    const int32_t nVersion;
    const std::vector<CTxIn> vin;
    const std::vector<CTxOut> vout;
    const uint32_t nLockTime;

private:
    const uint256 hash; // in memory only

    uint256 ComputeHash() const;

public:
    CTransaction();
    /** Copies the fields, then computes the id. */
    CTransaction(const CMutableTransaction& tx);
    /** Takes over the input and output vectors of tx (left empty), then
     * computes the id. */
    CTransaction(CMutableTransaction&& tx);
    CTransaction(const CTransaction& tx) = default;
    CTransaction& operator=(const CTransaction&) = delete;

    /** Builds the transaction by reading it from a stream (through a
     * CMutableTransaction); the shared-pointer reader uses this. */
    template <typename Stream>
    CTransaction(deserialize_type, Stream& s);

    template <typename Stream>
    inline void Serialize(Stream& s) const
    {
        SerializeTransaction(*this, s);
    }

    bool IsNull() const { return vin.empty() && vout.empty(); }

    /** The cached transaction id (double SHA-256 of the plain form). */
    const uint256& GetHash() const { return hash; }

    /** The id of the extended form; the transaction id when there is no
     * witness data. Computed at every call. */
    uint256 GetWitnessHash() const;

    /** Sum of the output values. Throws std::runtime_error "GetValueOut:
     * value out of range" at the first value or running sum outside
     * 0..MAX_MONEY. */
    CAmount GetValueOut() const;

    /** Serialized size with witness data (wire form, protocol version). */
    unsigned int GetTotalSize() const;

    /** The size without the inputs' share (41 + up to 110 bytes of script
     * each), which priority ignores. nTxSize 0 means the virtual size. */
    unsigned int CalculateModifiedSize(unsigned int nTxSize = 0) const;

    /** dPriorityInputs over the modified size; 0.0 when that is 0. */
    double ComputePriority(double dPriorityInputs, unsigned int nTxSize = 0) const;

    bool IsCoinBase() const { return vin.size() == 1 && vin[0].prevout.IsNull(); }

    /** Some input's witness stack holds an item. */
    bool HasWitness() const
    {
        for (const CTxIn& txin : vin) {
            if (!txin.scriptWitness.IsNull()) return true;
        }
        return false;
    }

    friend bool operator==(const CTransaction& a, const CTransaction& b) { return a.hash == b.hash; }
    friend bool operator!=(const CTransaction& a, const CTransaction& b) { return a.hash != b.hash; }

    std::string ToString() const;
};

/** The editable form of a transaction; freeze it into a CTransaction. Its
 * GetHash recomputes the id of the current contents at every call. */
struct CMutableTransaction {
    int32_t nVersion;
    std::vector<CTxIn> vin;
    std::vector<CTxOut> vout;
    uint32_t nLockTime;

    CMutableTransaction();
    explicit CMutableTransaction(const CTransaction& tx);

    template <typename Stream>
    inline void Serialize(Stream& s) const
    {
        SerializeTransaction(*this, s);
    }

    template <typename Stream>
    inline void Unserialize(Stream& s)
    {
        UnserializeTransaction(*this, s);
    }

    template <typename Stream>
    CMutableTransaction(deserialize_type, Stream& s) : CMutableTransaction()
    {
        Unserialize(s);
    }

    uint256 GetHash() const;

    bool HasWitness() const
    {
        for (const CTxIn& txin : vin) {
            if (!txin.scriptWitness.IsNull()) return true;
        }
        return false;
    }
};

template <typename Stream>
CTransaction::CTransaction(deserialize_type, Stream& s) : CTransaction(CMutableTransaction(deserialize, s))
{
}

/** A shared, immutable transaction. The count is atomic, so pointers to one
 * transaction are copied and dropped on any thread. */
typedef std::shared_ptr<const CTransaction> SharedTransaction;

/** A new SharedTransaction, the transaction and its counter in one
 * allocation. */
template <typename Tx>
static inline SharedTransaction MakeSharedTransaction(Tx&& txIn)
{
    return std::make_shared<const CTransaction>(std::forward<Tx>(txIn));
}

/** 3 x the size without witness data + the size with it (wire form,
 * protocol version). */
int64_t GetTransactionWeight(const CTransaction& tx);

#endif // VESTRALON_PRIMITIVES_TRANSACTION_H
