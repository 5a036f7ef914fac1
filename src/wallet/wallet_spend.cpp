// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Turning payments into a signed transaction: outputs, coin selection,
// change to a fresh pool key, the fee found by sizing with placeholder
// signatures, a lock time against fee sniping, signing and the pool's chain
// limits; funding a given transaction; committing and relaying.

#include <wallet/wallet.h>

#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/sign.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strformat.h>
#include <wallet/coincontrol.h>

#include <cassert>

// Fee rules, payment building, funding and committing, all meeting in CreateTransaction. It
// repeats a round of outputs, coin selection, change and sizing until the fee carried by the
// transaction covers the fee that GetMinimumFee, or the coin control, asks for its size.
// FundTransaction turns a caller's partial transaction into recipients and chosen coins, runs the
// same loop without signing, then copies change, amounts and new inputs back. CommitTransaction
// follows a successful CreateTransaction with the same wtxNew and reservekey: it keeps the change
// key, records the transaction and hands it to the pool and the peers.
CAmount CWallet::GetRequiredFee(unsigned int nTxBytes)
{
    return std::max(minTxFee.GetFee(nTxBytes), ::minRelayTxFee.GetFee(nTxBytes));
}

// The fee from payTxFee is the target. When that comes out as zero, the overload below asks the
// pool's estimator instead, with nConfirmTarget as the number of blocks to aim for; otherwise the
// confirmation target plays no part.
CAmount CWallet::GetMinimumFee(unsigned int nTxBytes, unsigned int nConfirmTarget, const CTxMemPool& pool)
{
    return GetMinimumFee(nTxBytes, nConfirmTarget, pool, payTxFee.GetFee(nTxBytes));
}

// Fee sources apply in a fixed order: target, estimate, fall-back rate, required floor, cap. With
// a target of 500, a required fee of 1000 and a maxTxFee of 800 the result is 800, so callers must
// still compare it with the relay minimum, as CreateTransaction does.
CAmount CWallet::GetMinimumFee(unsigned int nTxBytes, unsigned int nConfirmTarget, const CTxMemPool& pool,
                               CAmount targetFee)
{
    CAmount nFeeNeeded = targetFee;
    if (nFeeNeeded == 0) {
        // A rate that is not positive, or beyond the money limit per 1000
        // bytes, is no estimate: the fall-back rate applies as when the
        // estimator has none.
        const CFeeRate estimate = pool.estimateSmartFee(static_cast<int>(nConfirmTarget));
        const bool usable = estimate.GetFee(1000) > 0 && AmountInRange(estimate.GetFee(1000));
        nFeeNeeded = usable ? estimate.GetFee(nTxBytes) : 0;
        // Reached both for an unusable estimate and for a usable rate that yields nothing at this
        // size.
        if (nFeeNeeded <= 0) nFeeNeeded = fallbackFee.GetFee(nTxBytes);
    }
    nFeeNeeded = std::max(nFeeNeeded, GetRequiredFee(nTxBytes));
    // The cap comes last: it wins over the required fee.
    if (nFeeNeeded > ::maxTxFee) nFeeNeeded = ::maxTxFee;
    return nFeeNeeded;
}

// The coin's wallet transaction and output index, for either container.
static const CWalletTx* CoinTx(const CInputCoin& coin)
{
    return coin.first;
}
static const CWalletTx* CoinTx(const std::pair<CWalletTx*, unsigned int>& coin)
{
    return coin.first;
}

// Coins and inputs are matched by position: the n-th coin's script fills the n-th input, so
// txNew.vin must already hold one input per coin in the container's iteration order. On failure,
// inputs handled earlier keep their placeholders.
template <typename ContainerType>
bool CWallet::DummySignTx(CMutableTransaction& txNew, const ContainerType& coins) const
{
    int nIn = 0;
    for (const auto& coin : coins) {
        const CScript& scriptPubKey = CoinTx(coin)->tx->vout[coin.second].scriptPubKey;
        SignatureData sigdata;
        if (!ProduceSignature(DummySignatureCreator(this), scriptPubKey, sigdata)) return false;
        UpdateTransaction(txNew, nIn, sigdata);
        nIn++;
    }
    return true;
}

// The template's body is in this source file, so the two container types are instantiated here for
// callers elsewhere to link against.
template bool CWallet::DummySignTx(CMutableTransaction& txNew, const CoinSet& coins) const;
template bool CWallet::DummySignTx(CMutableTransaction& txNew,
                                   const std::vector<std::pair<CWalletTx*, unsigned int> >& coins) const;

// The fee-loop's outputs: one per recipient, the fee-paying ones bearing
// their share of nFeeRet. False with the message when an output is dust.
static bool AddRecipientOutputs(const std::vector<CRecipient>& vecSend, CAmount nFeeRet,
                                unsigned int nSubtractFeeFromAmount, CMutableTransaction& txNew,
                                std::string& strFailReason)
{
    bool fFirst = true;
    for (const CRecipient& recipient : vecSend) {
        CTxOut txout(recipient.nPayAmount, recipient.scriptPayTo);
        if (recipient.fPayFeeFromAmount) {
            // Integer division leaves a remainder that must be charged to someone, or the outputs
            // would pay less than nFeeRet. A fee of 1000 split three ways takes 333 from each
            // fee-paying recipient and one more, 334 in total, from the first. The divisor cannot
            // be zero here, since this recipient was itself counted in it.
            txout.nValue -= nFeeRet / nSubtractFeeFromAmount;
            // The first one also bears the remainder.
            if (fFirst) {
                fFirst = false;
                txout.nValue -= nFeeRet % nSubtractFeeFromAmount;
            }
        }
        // Tested after the deduction, so an amount that was fine in an early round can fail in a
        // later one with a higher fee, including when the share drives it below zero.
        if (IsDust(txout, ::dustRelayFee)) {
            // In a round where nFeeRet is still zero nothing has been deducted, so the plain
            // message applies even to a fee-paying recipient.
            if (recipient.fPayFeeFromAmount && nFeeRet > 0) {
                strFailReason = txout.nValue < 0 ? _("The transaction amount is too small to pay the fee")
                                                 : _("The transaction amount is too small to send after the fee has "
                                                     "been deducted");
            } else {
                strFailReason = _("Transaction amount too small");
            }
            return false;
        }
        txNew.vout.push_back(txout);
    }
    return true;
}

// On entry nChangePosInOut is the wanted change index, or -1 for a random one; on success it is
// the actual index, or -1 when there is no change output. nFeeRet is purely a result, as its
// incoming value is overwritten. When change went to a pool key, reservekey still holds it on
// success, and the caller has to keep it before the transaction is used. On failure strFailReason
// is set, and the output arguments may hold values from an unfinished round.
bool CWallet::CreateTransaction(const std::vector<CRecipient>& vecSend, CWalletTx& wtxNew, CReserveKey& reservekey,
                                CAmount& nFeeRet, int& nChangePosInOut, std::string& strFailReason,
                                const CCoinControl* coinControl, bool sign)
{
    CAmount nValue = 0;
    // Saved because the loop overwrites nChangePosInOut, and a round that dropped its change must
    // not turn a requested index into a random one for the next.
    const int nChangePosRequest = nChangePosInOut;
    unsigned int nSubtractFeeFromAmount = 0;
    for (const CRecipient& recipient : vecSend) {
        if (recipient.nPayAmount < 0) {
            strFailReason = _("Transaction amounts must not be negative");
            return false;
        }
        // Checked as it grows: many recipients could otherwise wrap the sum.
        nValue += recipient.nPayAmount;
        if (!AmountInRange(recipient.nPayAmount) || !AmountInRange(nValue)) {
            strFailReason = _("Transaction amounts out of range");
            return false;
        }
        // This count divides the fee among those recipients; zero means that the sender pays the
        // fee on top of the amounts.
        if (recipient.fPayFeeFromAmount) nSubtractFeeFromAmount++;
    }
    if (vecSend.empty()) {
        strFailReason = _("Transaction must have at least one recipient");
        return false;
    }

    wtxNew.fReceivedTimeIsTxTime = true;
    wtxNew.AttachWallet(this);
    CMutableTransaction txNew;

    // A lock time at the tip makes it pointless for a miner to re-mine old
    // blocks to take this transaction's fee; now and then it is set lower
    // so that transactions delayed for privacy do not stand out.
    txNew.nLockTime = chainActive.Height();
    // About one time in ten the lock time drops by 0 to 99 blocks. The clamp matters on a short
    // chain: at height 50 a draw of 80 gives 0 rather than a negative number wrapping into a huge
    // unsigned one.
    if (GetRandInt(10) == 0) txNew.nLockTime = std::max(0, (int)txNew.nLockTime - GetRandInt(100));
    assert(txNew.nLockTime <= (unsigned int)chainActive.Height());
    // Lock times from the threshold upward are read as timestamps, so a height must stay below it.
    assert(txNew.nLockTime < LOCKTIME_THRESHOLD);

    {
        // Inputs, placeholder signatures and real signatures are all produced by walking this set,
        // and its stable order is what keeps input n tied to the same coin in all three.
        std::set<CInputCoin> setCoins;
        LOCK2(cs_main, cs_wallet);
        std::vector<COutput> vAvailableCoins;
        // Gathered once for all rounds; cs_main and cs_wallet stay locked until the transaction is
        // built, so the list remains valid while the loop selects from it.
        AvailableCoins(vAvailableCoins, true, coinControl);

        // The first round tries with no fee. A further round starts only when the needed fee
        // exceeds nFeeRet and then sets nFeeRet to it, so the fee rises from round to round.
        nFeeRet = 0;
        while (true) {
            nChangePosInOut = nChangePosRequest;
            txNew.vin.clear();
            txNew.vout.clear();
            wtxNew.fSentByMe = true;
            const bool fFeeFromChange = nSubtractFeeFromAmount == 0;
            // Coins must cover the fee as well only when the sender pays it. For a payment of 9000
            // and a fee of 1000 the target is 10000, but if recipients bear the fee it stays 9000,
            // as their outputs have already shrunk.
            const CAmount nValueToSelect = nValue + (fFeeFromChange ? nFeeRet : 0);
            double dPriority = 0;

            if (!AddRecipientOutputs(vecSend, nFeeRet, nSubtractFeeFromAmount, txNew, strFailReason)) return false;

            setCoins.clear();
            CAmount nValueIn = 0;
            if (!SelectCoins(vAvailableCoins, nValueToSelect, setCoins, nValueIn, coinControl)) {
                strFailReason = _("Insufficient funds");
                return false;
            }
            for (const CInputCoin& pcoin : setCoins) {
                const CAmount nCredit = pcoin.first->tx->vout[pcoin.second].nValue;
                // The coin's age counts from its first confirmation.
                int age = pcoin.first->GetDepthInMainChain();
                assert(age >= 0);
                // Depth 3 counts as 4, as it would be one block later, while an unconfirmed coin
                // stays at 0 and adds nothing to the priority.
                if (age != 0) age += 1;
                dPriority += (double)nCredit * age;
            }

            const CAmount nChange = nValueIn - nValueToSelect;
            if (nChange > 0) {
                CScript scriptChange;
                // A change destination chosen by the caller leaves the key pool alone.
                if (coinControl && !boost::get<CNoDestination>(&coinControl->destChangeTo)) {
                    scriptChange = GetScriptForDestination(coinControl->destChangeTo);
                } else {
                    CPubKey vchPubKey;
                    if (!reservekey.GetReservedKey(vchPubKey)) {
                        strFailReason = _("Keypool ran out, please call keypoolrefill first");
                        return false;
                    }
                    scriptChange = GetScriptForDestination(vchPubKey.GetID());
                }
                CTxOut newTxOut(nChange, scriptChange);

                // With the fee taken from the recipients, dust change is
                // topped up from the first of them rather than lost.
                if (nSubtractFeeFromAmount > 0 && IsDust(newTxOut, ::dustRelayFee)) {
                    // The amount only moves between two outputs, so their sum and the fee are
                    // unchanged. With a threshold of 546 and change of 200, the change gains 346
                    // and the first fee-paying recipient loses 346.
                    const CAmount nDust = newTxOut.GetDustThreshold(::dustRelayFee) - newTxOut.nValue;
                    newTxOut.nValue += nDust;
                    for (unsigned int i = 0; i < vecSend.size(); i++) {
                        // The recipient's index is also its output's index because the change has
                        // not been inserted yet; this step has to stay ahead of the insertion
                        // below.
                        if (vecSend[i].fPayFeeFromAmount) {
                            txNew.vout[i].nValue -= nDust;
                            if (IsDust(txNew.vout[i], ::dustRelayFee)) {
                                strFailReason =
                                    _("The transaction amount is too small to send after the fee has been deducted");
                                return false;
                            }
                            break;
                        }
                    }
                }

                if (IsDust(newTxOut, ::dustRelayFee)) {
                    // Dust change goes to the fee.
                    nChangePosInOut = -1;
                    // Inputs must equal outputs plus fee. With 10300 selected for a target of
                    // 10000 that includes a fee of 1000, the 300 of dropped change makes the fee
                    // 1300, and the extra counts towards the needed fee further down.
                    nFeeRet += nChange;
                    reservekey.ReturnKey();
                } else {
                    if (nChangePosInOut == -1) {
                        // The range includes the current output count, so the change can also land
                        // last.
                        nChangePosInOut = GetRandInt(txNew.vout.size() + 1);
                    } else if ((unsigned int)nChangePosInOut > txNew.vout.size()) {
                        strFailReason = _("Change index out of range");
                        return false;
                    }
                    txNew.vout.insert(txNew.vout.begin() + nChangePosInOut, newTxOut);
                }
            } else {
                reservekey.ReturnKey();
                nChangePosInOut = -1;
            }

            // Sequence below the final value, so the lock time applies;
            // one lower still signals that the payment may be replaced.
            const uint32_t nSequence = fWalletRbf ? CTxIn::FINAL_SEQUENCE - 2 : CTxIn::FINAL_SEQUENCE - 1;
            for (const CInputCoin& coin : setCoins) {
                txNew.vin.push_back(CTxIn(coin.first->GetHash(), coin.second, CScript(), nSequence));
            }

            // Sized with placeholder signatures of the real size.
            if (!DummySignTx(txNew, setCoins)) {
                strFailReason = _("Signing transaction failed");
                return false;
            }
            const unsigned int nBytes = GetVirtualTransactionSize(CTransaction(txNew));
            const CTransaction txNewConst(txNew);
            dPriority = txNewConst.ComputePriority(dPriority, nBytes);
            // The placeholders served only for sizing. They must go before the loop can be left,
            // because an unsigned result would otherwise hand them to the caller as if they were
            // signatures.
            for (CTxIn& vin : txNew.vin) {
                vin.scriptSig = CScript();
                vin.scriptWitness.SetNull();
            }

            const unsigned int currentConfirmationTarget =
                (coinControl && coinControl->nTargetConfirmations > 0) ? coinControl->nTargetConfirmations
                                                                        : nTxConfirmTarget;

            // Leaving here skips the fee computation altogether and keeps whatever nFeeRet the
            // round began with plus any dust change: nothing at all in a first round without dust.
            if (fSendFreeTransactions && nBytes <= FREE_TX_CREATE_SIZE_MAX) {
                const double dPriorityNeeded = mempool.estimateSmartPriority(currentConfirmationTarget);
                if (dPriority >= dPriorityNeeded && dPriority > FREE_PRIORITY_THRESHOLD) break;
            }

            CAmount nFeeNeeded = GetMinimumFee(nBytes, currentConfirmationTarget, mempool);
            // nMinFeeTotal is an absolute amount for the whole transaction, not a rate, and it
            // only ever raises the fee.
            if (coinControl && nFeeNeeded > 0 && coinControl->nMinFeeTotal > nFeeNeeded) {
                nFeeNeeded = coinControl->nMinFeeTotal;
            }
            // Coming last, a fixed rate replaces the computed fee and the minimum total alike.
            if (coinControl && coinControl->fFixedFeeRate) nFeeNeeded = coinControl->feeRateFixed.GetFee(nBytes);

            // Possible although GetMinimumFee applies the relay minimum: its cap can push the fee
            // of a large transaction back below it, and a fixed rate bypasses that minimum.
            if (nFeeNeeded < ::minRelayTxFee.GetFee(nBytes)) {
                strFailReason = _("Transaction too large for fee policy");
                return false;
            }

            if (nFeeRet >= nFeeNeeded) {
                // An earlier round asked for more: the excess goes back into
                // the change rather than to the miner.
                if (nFeeRet > nFeeNeeded && nChangePosInOut != -1 && fFeeFromChange) {
                    txNew.vout[nChangePosInOut].nValue += nFeeRet - nFeeNeeded;
                    nFeeRet = nFeeNeeded;
                }
                break;
            }
            if (nChangePosInOut != -1 && fFeeFromChange) {
                const CAmount additionalFeeNeeded = nFeeNeeded - nFeeRet;
                CTxOut& change = txNew.vout[nChangePosInOut];
                // Taking the shortfall out of the change avoids a new selection, and the size just
                // measured still holds because an amount takes the same space whatever its value.
                // Going from 1000 to a needed 1500 lowers the change by 500, provided at least
                // MIN_FINAL_CHANGE_VALUE is left.
                if (change.nValue >= MIN_FINAL_CHANGE_VALUE + additionalFeeNeeded) {
                    change.nValue -= additionalFeeNeeded;
                    nFeeRet += additionalFeeNeeded;
                    break;
                }
            }
            // Another round, selecting for the higher fee.
            nFeeRet = nFeeNeeded;
        }

        if (sign) {
            // Signing waits until amounts and inputs are final, since SIGHASH_ALL commits to all
            // of them. The copy can be taken before any input is signed because a signature does
            // not cover the other inputs' signatures.
            const CTransaction txNewConst(txNew);
            int nIn = 0;
            for (const CInputCoin& coin : setCoins) {
                const CScript& scriptPubKey = coin.first->tx->vout[coin.second].scriptPubKey;
                SignatureData sigdata;
                if (!ProduceSignature(TransactionSignatureCreator(this, &txNewConst, nIn,
                                                                  coin.first->tx->vout[coin.second].nValue,
                                                                  SIGHASH_ALL),
                                      scriptPubKey, sigdata)) {
                    strFailReason = _("Signing transaction failed");
                    return false;
                }
                UpdateTransaction(txNew, nIn, sigdata);
                nIn++;
            }
        }

        wtxNew.tx = MakeSharedTransaction(txNew);
        if (GetTransactionWeight(*wtxNew.tx) >= STANDARD_TX_WEIGHT_MAX) {
            strFailReason = _("Transaction too large");
            return false;
        }
    }

    if (GetBoolArg("-walletrejectlongchains", DEFAULT_WALLET_REJECT_LONG_CHAINS)) {
        // The pool's package limits, as the pool would apply them on entry.
        LockPoints lp;
        // A trial entry: it is used only to count ancestors and descendants against the limits and
        // is never added to the pool, so its fee, time and height can be zero.
        CTxMemPoolEntry entry(wtxNew.tx, 0, 0, 0, 0, 0, false, 0, lp);
        CTxMemPool::EntrySet setAncestors;
        const size_t nLimitAncestors = GetArg("-limitancestorcount", DEFAULT_ANCESTOR_LIMIT);
        // The size options are given in thousands of bytes, the limits in bytes.
        const size_t nLimitAncestorSize = GetArg("-limitancestorsize", DEFAULT_ANCESTOR_SIZE_LIMIT) * 1000;
        const size_t nLimitDescendants = GetArg("-limitdescendantcount", DEFAULT_DESCENDANT_LIMIT);
        const size_t nLimitDescendantSize = GetArg("-limitdescendantsize", DEFAULT_DESCENDANT_SIZE_LIMIT) * 1000;
        std::string errString;
        LOCK(mempool.cs);
        if (!mempool.CalculateMemPoolAncestors(entry, setAncestors, nLimitAncestors, nLimitAncestorSize,
                                               nLimitDescendants, nLimitDescendantSize, errString)) {
            strFailReason = _("Transaction has too long of a mempool chain");
            return false;
        }
    }
    return true;
}

// The caller's inputs are kept and coins are added as needed to cover the outputs. tx is edited
// only after CreateTransaction succeeds, so a failure leaves it as it was. The added inputs come
// back unsigned, and signing is left to the caller.
bool CWallet::FundTransaction(CMutableTransaction& tx, CAmount& nFeeRet, bool overrideEstimatedFeeRate,
                              const CFeeRate& specificFeeRate, int& nChangePosInOut, std::string& strFailReason,
                              bool includeWatching, bool lockUnspents, const std::set<int>& setSubtractFeeFromOutputs,
                              bool keepReserveKey, const CTxDestination& destChange)
{
    std::vector<CRecipient> vecSend;
    for (size_t idx = 0; idx < tx.vout.size(); idx++) {
        const CTxOut& txOut = tx.vout[idx];
        CRecipient recipient = {txOut.scriptPubKey, txOut.nValue, setSubtractFeeFromOutputs.count(idx) == 1};
        vecSend.push_back(recipient);
    }

    CCoinControl coinControl;
    coinControl.destChangeTo = destChange;
    // The inputs chosen below must be spent, but selection may add others to reach the target.
    coinControl.fAllowExtraInputs = true;
    coinControl.fAllowWatchOnlyInputs = includeWatching;
    coinControl.fFixedFeeRate = overrideEstimatedFeeRate;
    coinControl.feeRateFixed = specificFeeRate;
    for (const CTxIn& txin : tx.vin) coinControl.Choose(txin.prevout);

    CReserveKey reservekey(this);
    CWalletTx wtx;
    if (!CreateTransaction(vecSend, wtx, reservekey, nFeeRet, nChangePosInOut, strFailReason, &coinControl, false)) {
        return false;
    }

    // Inserting the change at the same index lines both output lists up again, which the copying
    // of amounts by index below depends on.
    if (nChangePosInOut != -1) tx.vout.insert(tx.vout.begin() + nChangePosInOut, wtx.tx->vout[nChangePosInOut]);

    // The fee deductions.
    for (unsigned int idx = 0; idx < tx.vout.size(); idx++) tx.vout[idx].nValue = wtx.tx->vout[idx].nValue;

    for (const CTxIn& txin : wtx.tx->vin) {
        // The caller's inputs are skipped, so their order, sequence numbers and any scripts
        // already in them survive; new ones go at the end.
        if (!coinControl.IsChosen(txin.prevout)) {
            tx.vin.push_back(txin);
            if (lockUnspents) {
                LOCK2(cs_main, cs_wallet);
                // Keeps later coin selections from taking the same coin while this transaction is
                // not yet committed.
                LockCoin(txin.prevout);
            }
        }
    }

    if (keepReserveKey) reservekey.KeepKey();
    return true;
}

// The result is true on every path, even when the pool refuses the transaction; the refusal shows
// only in state and the log. With broadcasting off the transaction is just recorded and state is
// left untouched.
bool CWallet::CommitTransaction(CWalletTx& wtxNew, CReserveKey& reservekey, CConnman* connman,
                                CValidationState& state)
{
    {
        LOCK2(cs_main, cs_wallet);
        LogPrintf("CommitTransaction:\n%s", wtxNew.tx->ToString());
        {
            // The change key is used now, whatever the pool says.
            reservekey.KeepKey();
            if (!AddToWallet(wtxNew)) {
                // Kept in memory and sent all the same; a rescan finds it
                // again once it is in a block.
                LogPrintf("CommitTransaction(): %s could not be written to the wallet file\n",
                          wtxNew.GetHash().ToString());
            }

            // The spent coins' cached amounts are stale.
            for (const CTxIn& txin : wtxNew.tx->vin) {
                const auto it = mapWallet.find(txin.prevout.hash);
                if (it == mapWallet.end()) continue; // not a wallet coin: nothing to refresh
                CWalletTx& coin = it->second;
                coin.AttachWallet(this);
                NotifyTransactionChanged(this, coin.GetHash(), CHANGE_UPDATED);
            }
        }

        // Set before the relay below, so the entry exists by the time peers are told of the
        // transaction.
        mapRequestCounts[wtxNew.GetHash()] = 0;

        if (fBroadcastEnabled) {
            // The wallet's own record, so that its chain state is current.
            const auto it = mapWallet.find(wtxNew.GetHash());
            CWalletTx& wtx = it != mapWallet.end() ? it->second : wtxNew;
            // A refusal does not remove the wallet's record, so ReacceptWalletTransactions or the
            // periodic rebroadcast can offer it to the pool again later.
            if (!wtx.AcceptToMemoryPool(::maxTxFee, state)) {
                LogPrintf("CommitTransaction(): Transaction cannot be broadcast immediately, %s\n",
                          state.GetRejectReason());
            } else {
                wtx.RelayWalletTransaction(connman);
            }
        }
    }
    return true;
}
