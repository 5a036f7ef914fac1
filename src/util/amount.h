// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_AMOUNT_H
#define VESTRALON_AMOUNT_H

// Amounts of money and fee rates.

#include <cstdint>
#include <string>

// A count of dorniels, the smallest unit. Signed: differences and fee
// deltas may be negative.
typedef int64_t CAmount;

static const CAmount DORNIELS_PER_COIN = 100000000; // one VT
static const CAmount DORNIELS_PER_CENT = 1000000;   // 0.01 VT

// The unit's text, "VT".
extern const std::string CURRENCY_UNIT;

// The largest valid amount, 25,000,000 VT. This is not the money supply: it
// bounds every output value, sum of outputs and sum of inputs, which keeps
// all amount arithmetic far away from the 64-bit limit. Changing it is a
// consensus change.
static const CAmount MAX_MONEY = 25000000 * DORNIELS_PER_COIN;

// True when 0 <= nValue <= MAX_MONEY.
inline bool AmountInRange(const CAmount& nValue)
{
    return nValue >= 0 && nValue <= MAX_MONEY;
}

// A fee rate in dorniels per 1,000 bytes. It may be negative.
class CFeeRate
{
private:
    CAmount nDornielsPerK;

public:
    // constexpr, so that a process-wide rate is constant-initialised and
    // may be read by other static initialisers in any order.
    constexpr CFeeRate() : nDornielsPerK(0) {}
    constexpr explicit CFeeRate(const CAmount& nDornielsPerK_) : nDornielsPerK(nDornielsPerK_) {}
    // The rate of a fee paid for nBytes bytes: nFeePaid * 1000 / nBytes,
    // truncated toward zero; 0 when nBytes is 0. nBytes must not exceed
    // the largest int64_t (asserted).
    CFeeRate(const CAmount& nFeePaid, uint64_t nBytes);

    // The fee for nBytes bytes: rate * nBytes / 1000, truncated toward zero,
    // except that a non-empty size never costs 0 at a non-zero rate (it
    // costs 1 or -1 dorniel instead). GetFee(1000) is the rate. nBytes must
    // not exceed the largest int64_t (asserted).
    CAmount GetFee(uint64_t nBytes) const;

    friend bool operator<(const CFeeRate& a, const CFeeRate& b) { return a.nDornielsPerK < b.nDornielsPerK; }
    friend bool operator>(const CFeeRate& a, const CFeeRate& b) { return a.nDornielsPerK > b.nDornielsPerK; }
    friend bool operator==(const CFeeRate& a, const CFeeRate& b) { return a.nDornielsPerK == b.nDornielsPerK; }
    friend bool operator!=(const CFeeRate& a, const CFeeRate& b) { return a.nDornielsPerK != b.nDornielsPerK; }
    friend bool operator<=(const CFeeRate& a, const CFeeRate& b) { return a.nDornielsPerK <= b.nDornielsPerK; }
    friend bool operator>=(const CFeeRate& a, const CFeeRate& b) { return a.nDornielsPerK >= b.nDornielsPerK; }
    // Adds the per-1,000-bytes values (a package rate plus the incremental
    // relay rate).
    CFeeRate& operator+=(const CFeeRate& a)
    {
        nDornielsPerK += a.nDornielsPerK;
        return *this;
    }

    // "%d.%08d VT/kB": whole VT and exactly eight decimals, untrimmed,
    // e.g. "0.00100000 VT/kB" for 100,000.
    std::string ToString() const;
};

#endif // VESTRALON_AMOUNT_H
