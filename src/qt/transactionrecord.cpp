// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/transactionrecord.h>

#include <common/base58.h>
#include <node/chain.h>
#include <node/validation.h>
#include <script/ismine.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/strformat.h>
#include <util/timedata.h>
#include <wallet/wallet.h>

#include <limits>

namespace {

// Seconds after its time received from which a never-requested
// transaction counts as stale (strictly more).
const int64_t STALE_AFTER_SECONDS = 120;

// Tests the bit, not equality, so an ownership value that combines watch-only with other flags
// still counts.
bool IsWatchOnly(isminetype mine) { return (mine & ISMINE_WATCH_ONLY) != 0; }

// Whether wtx is stale: older than the limit and never requested by a peer.
// A count of -1 (not tracked) is never stale.
bool NeverRequested(const CWalletTx& wtx)
{
    // The age is signed: a received time ahead of the adjusted clock gives a negative age, which
    // is never stale.
    return GetAdjustedTime() - (int64_t)wtx.nReceivedTime > STALE_AFTER_SECONDS && wtx.GetRequestCount() == 0;
}

std::string ValueOr(const mapValue_t& mapValue, const std::string& key)
{
    // Uses find so that looking up an absent key adds nothing to the map; the caller gets an empty
    // text instead.
    auto it = mapValue.find(key);
    return it == mapValue.end() ? std::string() : it->second;
}

} // namespace

// A starting point for decomposeTransaction, which fills in type, address and amounts once it has
// examined the output.
TransactionRecord::TransactionRecord(const uint256& hashIn, int64_t timeIn)
    : TransactionRecord(hashIn, timeIn, Other, std::string(), 0, 0)
{
}

// The output index stays 0 for rows that stand for a whole transaction. The status is left at its
// defaults until updateStatus runs.
TransactionRecord::TransactionRecord(const uint256& hashIn, int64_t timeIn, int typeIn, const std::string& addressIn,
                                     const CAmount& debitIn, const CAmount& creditIn)
    : hash(hashIn), time(timeIn), type(typeIn), address(addressIn), debit(debitIn), credit(creditIn), outputIndex(0),
      involvesWatchOnly(false)
{
}

bool TransactionRecord::showTransaction(const CWalletTx& wtx)
{
    // The depth is read only for a coinbase: the other thread that calls
    // this holds its own locks, and a plain transaction never needs it.
    if (wtx.IsCoinBase()) return wtx.GetDepthInMainChain() > 0;
    return true;
}

// Picks the shape of the result by the net effect on the wallet, watch-only funds included. A net
// gain or a coinbase gives a row per own output; otherwise the ownership of inputs and outputs
// decides between one self-payment row, a row per foreign output, or one net row. Statuses are not
// computed here, so callers run updateStatus on the rows.
QList<TransactionRecord> TransactionRecord::decomposeTransaction(const CWallet* wallet, const CWalletTx& wtx)
{
    QList<TransactionRecord> parts;
    const CTransaction& tx = *wtx.tx;
    const int64_t nTime = wtx.GetTxTime();
    const CAmount nCredit = wtx.GetCredit(ISMINE_ALL);
    const CAmount nDebit = wtx.GetDebit(ISMINE_ALL);
    const CAmount nNet = nCredit - nDebit;
    const uint256 hash = wtx.GetHash();
    const mapValue_t mapValue = wtx.mapValue;

    if (nNet > 0 || wtx.IsCoinBase()) {
        for (unsigned int i = 0; i < tx.vout.size(); i++) {
            const CTxOut& txout = tx.vout[i];
            const isminetype mine = wallet->IsMine(txout);
            // Foreign outputs give no row, so a coinbase that pays nothing to this wallet yields
            // an empty list.
            if (mine == ISMINE_NO) continue;
            TransactionRecord sub(hash, nTime);
            sub.outputIndex = (int)i;
            sub.credit = txout.nValue;
            sub.involvesWatchOnly = IsWatchOnly(mine);
            CTxDestination address;
            // An output can belong to the wallet without yielding a single destination of its own;
            // it then falls back to the sender text stored with the transaction.
            if (ExtractDestination(txout.scriptPubKey, address) && IsMine(*wallet, address) != ISMINE_NO) {
                sub.type = ReceivedWithAddress;
                sub.address = CKorvaneAddress(address).ToString();
            } else {
                sub.type = ReceivedFromOther;
                sub.address = ValueOr(mapValue, "from");
            }
            // Overrides only the type, after the address was chosen, so a mined row keeps its
            // address.
            if (wtx.IsCoinBase()) sub.type = Mined;
            parts.append(sub);
        }
        // This branch returns early and so misses the loop at the end of the method; the order
        // position has to be set here as well.
        for (TransactionRecord& part : parts) part.orderPos = wtx.nOrderPosition;
        return parts;
    }

    // Unlike the per-output flag above, this one gathers inputs and outputs and applies to each
    // row made below.
    bool fInvolvesWatchOnly = false;
    bool fAllFromMe = true;
    for (const CTxIn& txin : tx.vin) {
        const isminetype mine = wallet->IsMine(txin);
        if (IsWatchOnly(mine)) fInvolvesWatchOnly = true;
        if (mine == ISMINE_NO) fAllFromMe = false;
    }
    bool fAllToMe = true;
    for (const CTxOut& txout : tx.vout) {
        const isminetype mine = wallet->IsMine(txout);
        if (IsWatchOnly(mine)) fInvolvesWatchOnly = true;
        if (mine == ISMINE_NO) fAllToMe = false;
    }

    if (fAllFromMe && fAllToMe) {
        const CAmount nChange = wtx.GetChange();
        // Change is taken out of both sides, so the row still sums to the net. With 100 in, 60 to
        // an own address and 39 change, debit is -61 and credit 60, which leaves the fee of -1.
        TransactionRecord sub(hash, nTime, PaymentToSelf, std::string(), -(nDebit - nChange), nCredit - nChange);
        sub.involvesWatchOnly = fInvolvesWatchOnly;
        parts.append(sub);
    } else if (fAllFromMe) {
        // The whole fee is charged to the first foreign output.
        CAmount nTxFee = nDebit - tx.GetValueOut();
        for (unsigned int i = 0; i < tx.vout.size(); i++) {
            const CTxOut& txout = tx.vout[i];
            if (wallet->IsMine(txout) != ISMINE_NO) continue; // change
            TransactionRecord sub(hash, nTime);
            sub.outputIndex = (int)i;
            sub.involvesWatchOnly = fInvolvesWatchOnly;
            CTxDestination address;
            if (ExtractDestination(txout.scriptPubKey, address)) {
                sub.type = SentToAddress;
                sub.address = CKorvaneAddress(address).ToString();
            } else {
                sub.type = SentToOther;
                sub.address = ValueOr(mapValue, "to");
            }
            CAmount nValue = txout.nValue;
            // Zeroing the fee after its first use keeps it from being charged twice. With 100 in,
            // 70 to a foreign output and 29 change, the fee is 1 and that row's debit is -71,
            // equal to the wallet's net.
            if (nTxFee > 0) {
                nValue += nTxFee;
                nTxFee = 0;
            }
            sub.debit = -nValue;
            parts.append(sub);
        }
    } else {
        // Inputs of mixed ownership cannot be split by counterparty, so one row carries the net.
        // It is zero or negative here, since a gain took the first branch, and therefore fits in
        // debit.
        TransactionRecord sub(hash, nTime, Other, std::string(), nNet, 0);
        sub.involvesWatchOnly = fInvolvesWatchOnly;
        parts.append(sub);
    }
    for (TransactionRecord& part : parts) part.orderPos = wtx.nOrderPosition;
    return parts;
}

void TransactionRecord::updateStatus(const CWalletTx& wtx)
{
    const CBlockIndex* pindex = nullptr;
    // A transaction without a known block finds no entry, and pindex stays null.
    BlockMap::iterator mi = mapBlockIndex.find(wtx.hashContainingBlock);
    if (mi != mapBlockIndex.end()) pindex = mi->second;

    // Zero padding makes text order match numeric order. The maximum height puts transactions
    // without a block after those in one, and the output index separates rows of the same
    // transaction.
    status.sortKey = strprintf("%010d-%01d-%010u-%03d",
                               pindex ? pindex->nHeight : std::numeric_limits<int>::max(),
                               wtx.IsCoinBase() ? 1 : 0, wtx.nReceivedTime, outputIndex);
    status.countsForBalance = wtx.IsTrusted() && wtx.GetBlocksToMaturity() <= 0;
    status.depth = wtx.GetDepthInMainChain();
    // Set before the early returns below, so open and mined rows also count as computed at this
    // height for statusUpdateNeeded.
    status.lastHeight = chainActive.Height();

    const CTransaction& tx = *wtx.tx;
    if (!CheckFinalTx(tx)) {
        // The lock time field holds either a height or a time; values from the threshold up are
        // times.
        if (tx.nLockTime >= LOCKTIME_THRESHOLD) {
            status.code = TransactionRecordStatus::OpenUntilDate;
            status.openFor = tx.nLockTime;
        } else {
            status.code = TransactionRecordStatus::OpenForBlocks;
            // Widened before subtracting, so the result is signed. Lock time 500 at height 498
            // gives 2.
            status.openFor = (int64_t)tx.nLockTime - chainActive.Height();
        }
        return;
    }

    if (type == Mined) {
        if (wtx.GetBlocksToMaturity() > 0) {
            if (status.depth > 0) {
                // Written only on this path, so other codes may carry an old value; read it only
                // together with Immature.
                status.maturesIn = wtx.GetBlocksToMaturity();
                status.code = NeverRequested(wtx) ? TransactionRecordStatus::NotRelayed : TransactionRecordStatus::Immature;
            } else {
                status.code = TransactionRecordStatus::NotAccepted;
            }
        } else {
            status.code = TransactionRecordStatus::Confirmed;
        }
        return;
    }

    // The order of tests matters: a conflicted transaction is reported as such even when it was
    // also never requested, and the later branches can rely on a depth of at least 0.
    if (status.depth < 0) {
        status.code = TransactionRecordStatus::Conflicted;
    } else if (NeverRequested(wtx)) {
        status.code = TransactionRecordStatus::Offline;
    } else if (status.depth == 0) {
        status.code = wtx.IsAbandoned() ? TransactionRecordStatus::Abandoned : TransactionRecordStatus::Unconfirmed;
    } else if (status.depth < RecommendedNumConfirmations) {
        // Depths 1 to 5 end here; 6 falls through to Confirmed.
        status.code = TransactionRecordStatus::Confirming;
    } else {
        status.code = TransactionRecordStatus::Confirmed;
    }
}

bool TransactionRecord::statusUpdateNeeded() const
{
    // Compares heights only, which keeps the check cheap enough to run on each row access.
    return status.lastHeight != chainActive.Height();
}

QString TransactionRecord::getTxID() const { return QString::fromStdString(hash.ToString()); }

int TransactionRecord::getOutputIndex() const { return outputIndex; }
