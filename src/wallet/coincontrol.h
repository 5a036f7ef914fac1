// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_COINCONTROL_H
#define VESTRALON_WALLET_COINCONTROL_H

// The user's choices for one payment: where change goes, which outputs to
// spend, and how the fee is found. A plain value; no lock.

#include <primitives/transaction.h>
#include <script/standard.h>
#include <util/amount.h>

#include <set>
#include <vector>

class CCoinControl
{
public:
    // CNoDestination: change goes to a fresh key from the key pool.
    CTxDestination destChangeTo;
    // With chosen outputs: the wallet may add more of its own.
    bool fAllowExtraInputs;
    // Watch-only outputs the wallet can solve count as spendable.
    bool fAllowWatchOnlyInputs;
    // The smallest absolute fee the transaction may pay.
    CAmount nMinFeeTotal;
    // Pay exactly feeRateFixed instead of the computed fee.
    bool fFixedFeeRate;
    CFeeRate feeRateFixed;
    // Above 0: the confirmation target for fee estimation.
    int nTargetConfirmations;

    CCoinControl() { ResetCoinControl(); }

    void ResetCoinControl()
    {
        destChangeTo = CNoDestination();
        fAllowExtraInputs = false;
        fAllowWatchOnlyInputs = false;
        nMinFeeTotal = 0;
        fFixedFeeRate = false;
        feeRateFixed = CFeeRate(0);
        nTargetConfirmations = 0;
        setChosen.clear();
    }

    bool HasChosen() const { return !setChosen.empty(); }
    bool IsChosen(const COutPoint& output) const { return setChosen.count(output) > 0; }
    void Choose(const COutPoint& output) { setChosen.insert(output); }
    void Unchoose(const COutPoint& output) { setChosen.erase(output); }
    void UnchooseAll() { setChosen.clear(); }
    // Ascending.
    void ListChosen(std::vector<COutPoint>& vOutpoints) const
    {
        vOutpoints.assign(setChosen.begin(), setChosen.end());
    }

private:
    std::set<COutPoint> setChosen;
};

#endif // VESTRALON_WALLET_COINCONTROL_H
