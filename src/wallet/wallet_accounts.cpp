// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Order positions of the wallet's history (renumbered by time when some
// items lack one), accounting entries and moves between accounts, account
// amounts, balances, addresses and receiving keys.

#include <wallet/wallet.h>

#include <node/validation.h>
#include <util/timedata.h>

#include <algorithm>
#include <map>

WalletDBResult CWallet::ReorderTransactions()
{
    LOCK(cs_wallet);
    CWalletDB walletdb(strWalletFileName);

    // By time; at equal times transactions before entries, each in its
    // listing order. Entries of every account take part, so that no
    // account keeps entries without a position.
    typedef std::multimap<int64_t, TxPair> TxItemsByTime;
    TxItemsByTime txByTime;
    for (auto& item : mapWallet) {
        CWalletTx* wtx = &item.second;
        txByTime.insert(std::make_pair((int64_t)wtx->nReceivedTime, TxPair(wtx, nullptr)));
    }
    std::list<CAccountingEntry> acentries;
    walletdb.ListAccountCreditDebit("*", acentries);
    for (CAccountingEntry& entry : acentries) {
        txByTime.insert(std::make_pair(entry.nTime, TxPair(nullptr, &entry)));
    }

    nNextOrderPos = 0;
    std::vector<int64_t> nOrderPosOffsets;
    // Every item in the order walked, with the position it was read with.
    std::vector<std::pair<int64_t*, int64_t>> walked;
    for (auto& item : txByTime) {
        CWalletTx* const pwtx = item.second.first;
        CAccountingEntry* const pacentry = item.second.second;
        int64_t& nOrderPos = pwtx ? pwtx->nOrderPosition : pacentry->nOrderPosition;
        walked.emplace_back(&nOrderPos, nOrderPos);

        if (nOrderPos == -1) {
            nOrderPos = nNextOrderPos++;
            nOrderPosOffsets.push_back(nOrderPos);
        } else {
            const int64_t nOrderPosOff =
                std::count_if(nOrderPosOffsets.begin(), nOrderPosOffsets.end(), [&](int64_t n) { return n <= nOrderPos; });
            nOrderPos += nOrderPosOff;
            nNextOrderPos = std::max(nNextOrderPos, nOrderPos + 1);
        }
    }

    // An item that had a position is raised by the new positions handed out
    // before it in time, which says nothing of those handed out after it: an
    // item read later can land on a new position, and items of one position
    // keep sharing it. Such items move up, in the order of their positions
    // and then of the walk, so that no two share one; positions that meet
    // nothing stay as they are.
    std::vector<size_t> byPosition(walked.size());
    for (size_t i = 0; i < walked.size(); i++) byPosition[i] = i;
    std::stable_sort(byPosition.begin(), byPosition.end(),
                     [&](size_t a, size_t b) { return *walked[a].first < *walked[b].first; });
    int64_t nLast = -1;
    for (size_t i : byPosition) {
        int64_t& nOrderPos = *walked[i].first;
        nOrderPos = std::max(nOrderPos, nLast + 1);
        nLast = nOrderPos;
    }
    nNextOrderPos = std::max(nNextOrderPos, nLast + 1);

    size_t i = 0;
    for (auto& item : txByTime) {
        const auto& w = walked[i++];
        if (*w.first == w.second) continue;
        CWalletTx* const pwtx = item.second.first;
        CAccountingEntry* const pacentry = item.second.second;
        const bool fWritten = pwtx ? walletdb.WriteTx(*pwtx) : walletdb.WriteAccountingEntry(pacentry->nEntryNumber, *pacentry);
        if (!fWritten) return WALLETDB_LOAD_FAIL;
    }
    walletdb.WriteOrderPosNext(nNextOrderPos);
    return WALLETDB_LOAD_OK;
}

int64_t CWallet::IncOrderPosNext(CWalletDB* pwalletdb)
{
    const int64_t nRet = nNextOrderPos++;
    if (pwalletdb) {
        pwalletdb->WriteOrderPosNext(nNextOrderPos);
    } else if (fHasFile) {
        CWalletDB(strWalletFileName).WriteOrderPosNext(nNextOrderPos);
    }
    return nRet;
}

bool CWallet::AddAccountingEntry(const CAccountingEntry& acentry, CWalletDB* pwalletdb)
{
    if (!pwalletdb->WriteAccountingEntry_Backend(acentry)) return false;
    listAccountingEntries.push_back(acentry);
    CAccountingEntry& entry = listAccountingEntries.back();
    mapOrderedTxItems.insert(std::make_pair(entry.nOrderPosition, TxPair(nullptr, &entry)));
    return true;
}

bool CWallet::AddAccountingEntry(const CAccountingEntry& acentry)
{
    CWalletDB walletdb(strWalletFileName);
    return AddAccountingEntry(acentry, &walletdb);
}

// Takes the entries AccountMove added back out of the history.
static void DropNewEntries(CWallet& wallet, size_t nBefore)
{
    while (wallet.listAccountingEntries.size() > nBefore) {
        CAccountingEntry* pentry = &wallet.listAccountingEntries.back();
        auto range = wallet.mapOrderedTxItems.equal_range(pentry->nOrderPosition);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.second == pentry) {
                wallet.mapOrderedTxItems.erase(it);
                break;
            }
        }
        wallet.listAccountingEntries.pop_back();
    }
}

bool CWallet::AccountMove(const std::string& strFrom, const std::string& strTo, CAmount nAmount,
                          const std::string& strComment)
{
    CWalletDB walletdb(strWalletFileName);
    if (!walletdb.BeginTxn()) return false;

    const int64_t nNow = GetAdjustedTime();
    const int64_t nOrderPosBefore = nNextOrderPos;
    const uint64_t nEntryNumberBefore = nAccountingEntryNumber;
    const size_t nEntriesBefore = listAccountingEntries.size();

    CAccountingEntry debit;
    debit.nOrderPosition = IncOrderPosNext(&walletdb);
    debit.strAccount = strFrom;
    debit.nCreditDebit = -nAmount;
    debit.nTime = nNow;
    debit.strOtherAccount = strTo;
    debit.strComment = strComment;
    bool fOk = AddAccountingEntry(debit, &walletdb);

    CAccountingEntry credit;
    credit.nOrderPosition = IncOrderPosNext(&walletdb);
    credit.strAccount = strTo;
    credit.nCreditDebit = nAmount;
    credit.nTime = nNow;
    credit.strOtherAccount = strFrom;
    credit.strComment = strComment;
    fOk = fOk && AddAccountingEntry(credit, &walletdb);

    // Half a move must not reach the file, nor stay in memory.
    if (fOk && walletdb.CommitTxn()) return true;
    if (walletdb.IsInTxn()) walletdb.AbortTxn();
    DropNewEntries(*this, nEntriesBefore);
    nNextOrderPos = nOrderPosBefore;
    nAccountingEntryNumber = nEntryNumberBefore;
    return false;
}

void CWallet::ListAccountCreditDebit(const std::string& strAccount, std::list<CAccountingEntry>& entries)
{
    CWalletDB walletdb(strWalletFileName);
    walletdb.ListAccountCreditDebit(strAccount, entries);
}

void CWalletTx::GetAccountAmounts(const std::string& strAccount, CAmount& nReceived, CAmount& nSent, CAmount& nFee,
                                  const isminefilter& filter) const
{
    nReceived = nSent = nFee = 0;
    CAmount allFee;
    std::string strSentAccount;
    std::list<COutputEntry> listReceived;
    std::list<COutputEntry> listSent;
    GetAmounts(listReceived, listSent, allFee, strSentAccount, filter);

    if (strAccount == strSentAccount) {
        for (const COutputEntry& s : listSent) nSent += s.amount;
        nFee = allFee;
    }
    LOCK(pwallet->cs_wallet);
    for (const COutputEntry& r : listReceived) {
        auto mi = pwallet->mapAddressBook.find(r.destination);
        if (mi != pwallet->mapAddressBook.end()) {
            if (mi->second.name == strAccount) nReceived += r.amount;
        } else if (strAccount.empty()) {
            nReceived += r.amount;
        }
    }
}

CAmount CWallet::GetAccountBalance(CWalletDB& walletdb, const std::string& strAccount, int nMinDepth,
                                   const isminefilter& filter)
{
    CAmount nBalance = 0;
    for (const auto& item : mapWallet) {
        const CWalletTx& wtx = item.second;
        const int nDepth = wtx.GetDepthInMainChain();
        if (!CheckFinalTx(*wtx.tx) || wtx.GetBlocksToMaturity() > 0 || nDepth < 0) continue;
        CAmount nReceived, nSent, nFee;
        wtx.GetAccountAmounts(strAccount, nReceived, nSent, nFee, filter);
        if (nReceived != 0 && nDepth >= nMinDepth) nBalance += nReceived;
        nBalance -= nSent + nFee;
    }
    nBalance += walletdb.GetAccountCreditDebit(strAccount);
    return nBalance;
}

CAmount CWallet::GetAccountBalance(const std::string& strAccount, int nMinDepth, const isminefilter& filter)
{
    CWalletDB walletdb(strWalletFileName);
    return GetAccountBalance(walletdb, strAccount, nMinDepth, filter);
}

std::set<CTxDestination> CWallet::GetAccountAddresses(const std::string& strAccount) const
{
    LOCK(cs_wallet);
    std::set<CTxDestination> result;
    for (const auto& item : mapAddressBook) {
        if (item.second.name == strAccount) result.insert(item.first);
    }
    return result;
}

bool CWallet::GetAccountPubkey(CPubKey& pubKey, const std::string& strAccount, bool bForceNew)
{
    CWalletDB walletdb(strWalletFileName);
    CAccount account;
    walletdb.ReadAccount(strAccount, account);

    if (!bForceNew) {
        if (!account.vchPubKey.IsValid()) {
            bForceNew = true;
        } else {
            // A key already paid to is used up: receiving goes to a new one.
            const CScript scriptPubKey = GetScriptForDestination(account.vchPubKey.GetID());
            for (auto it = mapWallet.begin(); it != mapWallet.end() && account.vchPubKey.IsValid(); ++it) {
                for (const CTxOut& txout : it->second.tx->vout) {
                    if (txout.scriptPubKey == scriptPubKey) {
                        bForceNew = true;
                        break;
                    }
                }
            }
        }
    }
    if (bForceNew) {
        if (!GetKeyFromPool(account.vchPubKey)) return false;
        SetAddressBook(account.vchPubKey.GetID(), strAccount, "receive");
        walletdb.WriteAccount(strAccount, account);
    }
    pubKey = account.vchPubKey;
    return true;
}
