// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/transactiondesc.h>

#include <common/base58.h>
#include <consensus/consensus.h>
#include <node/coins.h>
#include <node/validation.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/paymentrequestplus.h>
#include <qt/paymentserver.h>
#include <qt/transactionrecord.h>
#include <script/ismine.h>
#include <script/standard.h>
#include <util/logging.h>
#include <util/sync.h>
#include <util/timedata.h>
#include <wallet/wallet.h>

#include <QByteArray>

#include <algorithm>
#include <string>

namespace {

// A transaction received this many seconds ago (or more) that no peer has
// asked for counts as offline.
const int64_t OFFLINE_AFTER_SECONDS = 120;

QString LabelledLine(const QString& label, const QString& value)
{
    return "<b>" + label + ":</b> " + value + "<br>";
}

QString NoteBlock(const QString& label, const QString& text)
{
    return "<br><b>" + label + ":</b><br>" + text + "<br>";
}

// The non-empty note under key, or an empty text.
std::string Note(const mapValue_t& mapValue, const char* key)
{
    auto it = mapValue.find(key);
    return it == mapValue.end() ? std::string() : it->second;
}

// The address-book name of dest, or an empty text.
std::string BookName(const CWallet* wallet, const CTxDestination& dest)
{
    auto it = wallet->mapAddressBook.find(dest);
    return it == wallet->mapAddressBook.end() ? std::string() : it->second.name;
}

// The escaped address-book name followed by a space, when it has one.
QString NamePrefix(const CWallet* wallet, const CTxDestination& dest)
{
    const std::string name = BookName(wallet, dest);
    return name.empty() ? QString() : GUIUtil::HtmlEscape(name) + " ";
}

QString Amount(int unit, CAmount amount, bool plusSign = false)
{
    return KorvaneUnits::formatHtmlWithUnit(unit, amount, plusSign);
}

// Every wallet-owned input's debit and every wallet-owned output's credit,
// one labelled line each (the mixed-input amounts and the debug section).
QString OwnedInputsAndOutputs(const CWallet* wallet, const CTransaction& tx, int unit)
{
    QString strHTML;
    for (const CTxIn& txin : tx.vin) {
        if (wallet->IsMine(txin) != ISMINE_NO)
            strHTML += LabelledLine(TransactionDesc::tr("Debit"), Amount(unit, -wallet->GetDebit(txin, ISMINE_ALL)));
    }
    for (const CTxOut& txout : tx.vout) {
        if (wallet->IsMine(txout) != ISMINE_NO)
            strHTML += LabelledLine(TransactionDesc::tr("Credit"), Amount(unit, wallet->GetCredit(txout, ISMINE_ALL)));
    }
    return strHTML;
}

QString TrueFalse(bool value)
{
    return value ? TransactionDesc::tr("true") : TransactionDesc::tr("false");
}

} // namespace

QString TransactionDesc::FormatTxStatus(const CWalletTx& wtx)
{
    const CTransaction& tx = *wtx.tx;
    if (!CheckFinalTx(tx)) {
        if (tx.nLockTime < LOCKTIME_THRESHOLD)
            return tr("Open for %n more block(s)", "", (int)((int64_t)tx.nLockTime - chainActive.Height()));
        return tr("Open until %1").arg(GUIUtil::dateTimeStr((qint64)tx.nLockTime));
    }
    const int nDepth = wtx.GetDepthInMainChain();
    if (nDepth < 0) return tr("conflicted with a transaction with %1 confirmations").arg(-nDepth);
    if (GetAdjustedTime() - (int64_t)wtx.nReceivedTime > OFFLINE_AFTER_SECONDS && wtx.GetRequestCount() == 0)
        return tr("%1/offline").arg(nDepth);
    if (nDepth == 0) {
        QString s = tr("0/unconfirmed, %1").arg(wtx.InMempool() ? tr("in memory pool") : tr("not in memory pool"));
        if (wtx.IsAbandoned()) s += ", " + tr("abandoned");
        return s;
    }
    if (nDepth < TransactionRecord::RecommendedNumConfirmations) return tr("%1/unconfirmed").arg(nDepth);
    return tr("%1 confirmations").arg(nDepth);
}

namespace {

// The parts of the description, in the order it shows them. Each is called
// with cs_main and then wallet->cs_wallet held.

// The status, how far the transaction was broadcast, and its date.
QString StatusAndDate(const CWalletTx& wtx)
{
    QString strHTML = "<b>" + TransactionDesc::tr("Status") + ":</b> " + TransactionDesc::FormatTxStatus(wtx);
    const int nRequests = wtx.GetRequestCount();
    if (nRequests == 0)
        strHTML += TransactionDesc::tr(", has not been successfully broadcast yet");
    else if (nRequests > 0)
        strHTML += TransactionDesc::tr(", broadcast through %n node(s)", "", nRequests);
    strHTML += "<br>";
    const int64_t nTime = wtx.GetTxTime();
    strHTML += LabelledLine(TransactionDesc::tr("Date"), nTime ? GUIUtil::dateTimeStr((qint64)nTime) : QString());
    return strHTML;
}

// Where the coins came from: generated, the sender's note, or the book's
// address they were received on.
QString Source(const CWallet* wallet, const CWalletTx& wtx, const TransactionRecord* rec, CAmount nNet,
               const std::string& strFrom)
{
    if (wtx.IsCoinBase()) return LabelledLine(TransactionDesc::tr("Source"), TransactionDesc::tr("Generated"));
    if (!strFrom.empty()) return LabelledLine(TransactionDesc::tr("From"), GUIUtil::HtmlEscape(strFrom));
    if (nNet <= 0) return QString();
    // Received on an address of the book: show which one.
    const CKorvaneAddress address(rec->address);
    if (!address.IsValid()) return QString();
    const CTxDestination dest = address.Get();
    auto it = wallet->mapAddressBook.find(dest);
    if (it == wallet->mapAddressBook.end()) return QString();
    QString strHTML = LabelledLine(TransactionDesc::tr("From"), TransactionDesc::tr("unknown"));
    strHTML += "<b>" + TransactionDesc::tr("To") + ":</b> " + GUIUtil::HtmlEscape(rec->address);
    const QString word = IsMine(*wallet, dest) == ISMINE_SPENDABLE ? TransactionDesc::tr("own address")
                                                                   : TransactionDesc::tr("watch-only");
    if (!it->second.name.empty())
        strHTML += " (" + word + ", " + TransactionDesc::tr("label") + ": " + GUIUtil::HtmlEscape(it->second.name) +
                   ")";
    else
        strHTML += " (" + word + ")";
    return strHTML + "<br>";
}

// Where they went, as the sender wrote it down.
QString NotedRecipient(const CWallet* wallet, const std::string& strTo)
{
    if (strTo.empty()) return QString();
    QString strHTML = "<b>" + TransactionDesc::tr("To") + ":</b> ";
    const CKorvaneAddress address(strTo);
    if (address.IsValid()) strHTML += NamePrefix(wallet, address.Get());
    return strHTML + GUIUtil::HtmlEscape(strTo) + "<br>";
}

// What the transaction moved for the wallet: the credit of a receipt or of
// a coinbase, or, for a spend, every output with its debit and credit,
// the totals of a payment to oneself and the fee.
QString Amounts(const CWallet* wallet, const CWalletTx& wtx, int unit, CAmount nCredit, CAmount nDebit, CAmount nNet,
                const std::string& strTo)
{
    const CTransaction& tx = *wtx.tx;
    QString strHTML;
    if (wtx.IsCoinBase() && nCredit == 0) {
        // Not yet mature: the credit is what the outputs will be worth.
        CAmount nUnmatured = 0;
        for (const CTxOut& txout : tx.vout) nUnmatured += wallet->GetCredit(txout, ISMINE_ALL);
        strHTML += "<b>" + TransactionDesc::tr("Credit") + ":</b> ";
        if (wtx.GetDepthInMainChain() > 0)
            strHTML += Amount(unit, nUnmatured) + " (" +
                       TransactionDesc::tr("matures in %n more block(s)", "", wtx.GetBlocksToMaturity()) + ")";
        else
            strHTML += "(" + TransactionDesc::tr("not accepted") + ")";
        return strHTML + "<br>";
    }
    if (nNet > 0) return LabelledLine(TransactionDesc::tr("Credit"), Amount(unit, nNet));

    // The weakest ownership among the inputs, and among the outputs.
    isminetype fAllFromMe = ISMINE_SPENDABLE;
    for (const CTxIn& txin : tx.vin) fAllFromMe = std::min(fAllFromMe, wallet->IsMine(txin));
    isminetype fAllToMe = ISMINE_SPENDABLE;
    for (const CTxOut& txout : tx.vout) fAllToMe = std::min(fAllToMe, wallet->IsMine(txout));

    // Mixed inputs: only what the wallet can account for.
    if (fAllFromMe == ISMINE_NO) return OwnedInputsAndOutputs(wallet, tx, unit);

    if (fAllFromMe & ISMINE_WATCH_ONLY)
        strHTML += LabelledLine(TransactionDesc::tr("From"), TransactionDesc::tr("watch-only"));

    for (const CTxOut& txout : tx.vout) {
        const isminetype toSelf = wallet->IsMine(txout);
        // Change to a spendable address of a fully spendable spend.
        if (toSelf == ISMINE_SPENDABLE && fAllFromMe == ISMINE_SPENDABLE) continue;

        CTxDestination dest;
        if (strTo.empty() && ExtractDestination(txout.scriptPubKey, dest)) {
            strHTML += "<b>" + TransactionDesc::tr("To") + ":</b> " + NamePrefix(wallet, dest) +
                       GUIUtil::HtmlEscape(CKorvaneAddress(dest).ToString());
            if (toSelf == ISMINE_SPENDABLE)
                strHTML += " (own address)";
            else if (toSelf & ISMINE_WATCH_ONLY)
                strHTML += " (watch-only)";
            strHTML += "<br>";
        }
        strHTML += LabelledLine(TransactionDesc::tr("Debit"), Amount(unit, -txout.nValue));
        if (toSelf != ISMINE_NO) strHTML += LabelledLine(TransactionDesc::tr("Credit"), Amount(unit, txout.nValue));
    }

    if (fAllToMe != ISMINE_NO) {
        // Payment to oneself
        const CAmount nValue = nCredit - wtx.GetChange();
        strHTML += LabelledLine(TransactionDesc::tr("Total debit"), Amount(unit, -nValue));
        strHTML += LabelledLine(TransactionDesc::tr("Total credit"), Amount(unit, nValue));
    }

    const CAmount nTxFee = nDebit - tx.GetValueOut();
    if (nTxFee > 0) strHTML += LabelledLine(TransactionDesc::tr("Transaction fee"), Amount(unit, -nTxFee));
    return strHTML;
}

// The notes stored with the transaction, its identifiers and size.
QString NotesAndIdentifiers(const CWalletTx& wtx, const TransactionRecord* rec)
{
    QString strHTML;
    const std::string strMessage = Note(wtx.mapValue, "message");
    if (!strMessage.empty())
        strHTML += NoteBlock(TransactionDesc::tr("Message"), GUIUtil::HtmlEscape(strMessage, true));
    const std::string strComment = Note(wtx.mapValue, "comment");
    if (!strComment.empty())
        strHTML += NoteBlock(TransactionDesc::tr("Comment"), GUIUtil::HtmlEscape(strComment, true));

    strHTML += LabelledLine(TransactionDesc::tr("Transaction ID"), rec->getTxID());
    strHTML += "<b>" + TransactionDesc::tr("Transaction total size") + ":</b> " +
               QString::number(wtx.tx->GetTotalSize()) + " bytes<br>";
    strHTML += LabelledLine(TransactionDesc::tr("Output index"), QString::number(rec->getOutputIndex()));
    return strHTML;
}

// The message of a payment URI, and the merchant of a paid payment request.
QString OrderForm(const CWalletTx& wtx)
{
    QString strHTML;
    for (const auto& entry : wtx.vOrderEntries) {
        if (entry.first == "Message")
            strHTML += NoteBlock(TransactionDesc::tr("Message"), GUIUtil::HtmlEscape(entry.second, true));
    }
    for (const auto& entry : wtx.vOrderEntries) {
        if (entry.first != "PaymentRequest") continue;
        PaymentRequestPlus req;
        req.parse(QByteArray(entry.second.data(), (int)entry.second.size()));
        QString merchant;
        if (req.getMerchant(PaymentServer::getCertStore(), merchant))
            strHTML += LabelledLine(TransactionDesc::tr("Merchant"), GUIUtil::HtmlEscape(merchant));
    }
    return strHTML;
}

// The maturity rule, for mined coins.
QString MaturityNote(const CWalletTx& wtx)
{
    if (!wtx.IsCoinBase()) return QString();
    return "<br>" +
           TransactionDesc::tr(
               "Generated coins must mature %1 blocks before they can be spent. When you generated this "
               "block, it was broadcast to the network to be added to the block chain. If it fails to get "
               "into the chain, its state will change to \"not accepted\" and it won't be spendable. This "
               "may occasionally happen if another node generates a block within a few seconds of yours.")
               .arg(QString::number(COINBASE_MATURITY_DEPTH)) +
           "<br>";
}

// With debugging output on: the wallet's debits and credits, the
// transaction dump and every input's previous output.
QString DebugSection(const CWallet* wallet, const CTransaction& tx, int unit)
{
    QString strHTML = "<hr><br>" + TransactionDesc::tr("Debug information") + "<br><br>";
    strHTML += OwnedInputsAndOutputs(wallet, tx, unit);
    strHTML += "<br><b>" + TransactionDesc::tr("Transaction") + ":</b><br>" + GUIUtil::HtmlEscape(tx.ToString(), true);
    strHTML += "<br><b>" + TransactionDesc::tr("Inputs") + ":</b>" + "<ul>";
    for (const CTxIn& txin : tx.vin) {
        const COutPoint& prevout = txin.prevout;
        CCoins prev;
        if (!pcoinsTip || !pcoinsTip->GetCoins(prevout.hash, prev)) continue;
        // A spent output stays in the record as a null placeholder.
        if (prevout.n >= prev.vout.size() || prev.vout[prevout.n].IsNull()) continue;
        const CTxOut& vout = prev.vout[prevout.n];
        strHTML += "<li>";
        CTxDestination dest;
        if (ExtractDestination(vout.scriptPubKey, dest))
            strHTML += NamePrefix(wallet, dest) + GUIUtil::HtmlEscape(CKorvaneAddress(dest).ToString());
        strHTML += " " + TransactionDesc::tr("Amount") + "=" + Amount(unit, vout.nValue);
        const isminetype mine = wallet->IsMine(vout);
        strHTML += " IsMine=" + TrueFalse(mine & ISMINE_SPENDABLE);
        strHTML += " IsWatchOnly=" + TrueFalse(mine & ISMINE_WATCH_ONLY) + "</li>";
    }
    return strHTML + "</ul>";
}

} // namespace

QString TransactionDesc::toHTML(CWallet* wallet, CWalletTx& wtx, TransactionRecord* rec, int unit)
{
    LOCK2(cs_main, wallet->cs_wallet);
    const CAmount nCredit = wtx.GetCredit(ISMINE_ALL);
    const CAmount nDebit = wtx.GetDebit(ISMINE_ALL);
    const CAmount nNet = nCredit - nDebit;
    const std::string strTo = Note(wtx.mapValue, "to");

    QString strHTML;
    strHTML.reserve(4000);
    strHTML += "<html><font face='verdana, arial, helvetica, sans-serif'>";
    strHTML += StatusAndDate(wtx);
    strHTML += Source(wallet, wtx, rec, nNet, Note(wtx.mapValue, "from"));
    strHTML += NotedRecipient(wallet, strTo);
    strHTML += Amounts(wallet, wtx, unit, nCredit, nDebit, nNet, strTo);
    strHTML += LabelledLine(tr("Net amount"), Amount(unit, nNet, true));
    strHTML += NotesAndIdentifiers(wtx, rec);
    strHTML += OrderForm(wtx);
    strHTML += MaturityNote(wtx);
    if (fDebug) strHTML += DebugSection(wallet, *wtx.tx, unit);
    strHTML += "</font></html>";
    return strHTML;
}
