// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <primitives/transaction.h>

#include <util/hash.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <algorithm>

namespace {

// Weight units per byte outside the witness; witness bytes count one.
const int64_t TX_WITNESS_SCALE = 4;

} // namespace

std::string COutPoint::ToString() const
{
    return strprintf("COutPoint(%s, %u)", hash.ToString().substr(0, 10), n);
}

std::string CTxIn::ToString() const
{
    std::string str = "CTxIn(";
    str += prevout.ToString();
    if (prevout.IsNull()) {
        str += strprintf(", coinbase %s", HexStr(scriptSig));
    } else {
        str += strprintf(", scriptSig=%s", HexStr(scriptSig).substr(0, 24));
    }
    if (nSequence != FINAL_SEQUENCE) str += strprintf(", nSequence=%u", nSequence);
    str += ")";
    return str;
}

CAmount CTxOut::GetDustThreshold(const CFeeRate& dustRelayFee) const
{
    if (scriptPubKey.IsUnspendable()) return 0;

    // The output itself, plus the input that would spend it: outpoint (36),
    // script length (1), sequence (4) and a typical 107-byte signature
    // script, whose witness form counts a quarter.
    uint64_t nSize = GetSerializeSize(*this, SERTYPE_DISK, 0);
    int witnessversion = 0;
    std::vector<unsigned char> witnessprogram;
    if (scriptPubKey.IsWitnessProgram(witnessversion, witnessprogram)) {
        nSize += 32 + 4 + 1 + (107 / TX_WITNESS_SCALE) + 4; // 67
    } else {
        nSize += 32 + 4 + 1 + 107 + 4; // 148
    }
    return 3 * dustRelayFee.GetFee(nSize);
}

std::string CTxOut::ToString() const
{
    return strprintf("CTxOut(nValue=%d.%08d, scriptPubKey=%s)", nValue / DORNIELS_PER_COIN, nValue % DORNIELS_PER_COIN,
                     HexStr(scriptPubKey).substr(0, 30));
}

CMutableTransaction::CMutableTransaction() : nVersion(CTransaction::DEFAULT_VERSION), nLockTime(0) {}

CMutableTransaction::CMutableTransaction(const CTransaction& tx)
    : nVersion(tx.nVersion), vin(tx.vin), vout(tx.vout), nLockTime(tx.nLockTime) {}

uint256 CMutableTransaction::GetHash() const
{
    return SerializeHash(*this, SERTYPE_HASH, SERFLAG_NO_WITNESS);
}

uint256 CTransaction::ComputeHash() const
{
    // The id covers the plain form only, so witness data never changes it.
    return SerializeHash(*this, SERTYPE_HASH, SERFLAG_NO_WITNESS);
}

CTransaction::CTransaction() : nVersion(CTransaction::DEFAULT_VERSION), vin(), vout(), nLockTime(0), hash() {}

CTransaction::CTransaction(const CMutableTransaction& tx)
    : nVersion(tx.nVersion), vin(tx.vin), vout(tx.vout), nLockTime(tx.nLockTime), hash(ComputeHash()) {}

CTransaction::CTransaction(CMutableTransaction&& tx)
    : nVersion(tx.nVersion), vin(std::move(tx.vin)), vout(std::move(tx.vout)), nLockTime(tx.nLockTime), hash(ComputeHash())
{
    // A moved-from vector is only "valid but unspecified"; the source is
    // promised empty.
    tx.vin.clear();
    tx.vout.clear();
}

uint256 CTransaction::GetWitnessHash() const
{
    if (!HasWitness()) return GetHash();
    return SerializeHash(*this, SERTYPE_HASH, 0);
}

CAmount CTransaction::GetValueOut() const
{
    CAmount nValueOut = 0;
    for (const CTxOut& txout : vout) {
        // The value is checked before it is added, so the sum cannot
        // overflow; the outcome is that of adding first and checking both.
        if (!AmountInRange(txout.nValue)) throw std::runtime_error("GetValueOut: value out of range");
        nValueOut += txout.nValue;
        if (!AmountInRange(nValueOut)) throw std::runtime_error("GetValueOut: value out of range");
    }
    return nValueOut;
}

unsigned int CTransaction::GetTotalSize() const
{
    return (unsigned int)GetSerializeSize(*this, SERTYPE_NETWORK, PROTOCOL_VERSION);
}

unsigned int CTransaction::CalculateModifiedSize(unsigned int nTxSize) const
{
    if (nTxSize == 0) nTxSize = (unsigned int)((GetTransactionWeight(*this) + TX_WITNESS_SCALE - 1) / TX_WITNESS_SCALE);
    for (const CTxIn& txin : vin) {
        const unsigned int offset = 41U + std::min(110U, (unsigned int)txin.scriptSig.size());
        if (nTxSize > offset) nTxSize -= offset;
    }
    return nTxSize;
}

double CTransaction::ComputePriority(double dPriorityInputs, unsigned int nTxSize) const
{
    nTxSize = CalculateModifiedSize(nTxSize);
    if (nTxSize == 0) return 0.0;
    return dPriorityInputs / nTxSize;
}

std::string CTransaction::ToString() const
{
    std::string str;
    str += strprintf("CTransaction(hash=%s, ver=%d, vin.size=%u, vout.size=%u, nLockTime=%u)\n",
                     GetHash().ToString().substr(0, 10), nVersion, vin.size(), vout.size(), nLockTime);
    for (const CTxIn& txin : vin) str += "    " + txin.ToString() + "\n";
    for (const CTxIn& txin : vin) str += "    " + txin.scriptWitness.ToString() + "\n";
    for (const CTxOut& txout : vout) str += "    " + txout.ToString() + "\n";
    return str;
}

int64_t GetTransactionWeight(const CTransaction& tx)
{
    return int64_t(GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS)) * (TX_WITNESS_SCALE - 1) +
           int64_t(GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION));
}
