// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <wallet/walletrecords.h>

#include <wallet/wallet.h>

#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/time.h>

// Converts wallet transactions and accounting entries between their in-memory fields and the older
// stored layout, where newer fields hide inside a string map or behind the comment text. The
// serializers in the classes call the folding helpers before writing and the trimming ones
// afterwards; reading runs the reverse step. Absent keys stand for defaults, so both directions
// must agree on them.
const uint256 CMerkleTx::ABANDON_HASH(uint256S("0000000000000000000000000000000000000000000000000000000000000001"));

CKeyPool::CKeyPool() : nPoolTime(GetTime()) {}

CKeyPool::CKeyPool(const CPubKey& vchPubKeyIn) : nPoolTime(GetTime()), vchPubKey(vchPubKeyIn) {}

// An empty transaction instead of a null pointer lets GetHash and IsCoinBase work at once.
CMerkleTx::CMerkleTx() : tx(MakeSharedTransaction(CMutableTransaction())), nPosInBlock(-1) {}

CMerkleTx::CMerkleTx(SharedTransaction arg) : tx(std::move(arg)), nPosInBlock(-1) {}

// Resets only the wallet's own fields; the transaction and its block position stay. pwallet must
// be set before MarkDirty, which reads it.
void CWalletTx::Init(const CWallet* pwalletIn)
{
    pwallet = pwalletIn;
    mapValue.clear();
    vOrderEntries.clear();
    fReceivedTimeIsTxTime = 0;
    nReceivedTime = 0;
    nSmartTime = 0;
    fSentByMe = false;
    strSendingAccount.clear();
    nOrderPosition = -1;
    MarkDirty();
    nCachedDebit = nCachedCredit = nCachedImmatureCredit = nCachedAvailableCredit = 0;
    nCachedWatchDebit = nCachedWatchCredit = nCachedImmatureWatchCredit = nCachedAvailableWatchCredit = 0;
    nCachedChange = 0;
}

void CWalletTx::MarkDirty()
{
    fDebitIsCached = fCreditIsCached = fImmatureCreditIsCached = fAvailableCreditIsCached = false;
    fWatchDebitIsCached = fWatchCreditIsCached = fImmatureWatchCreditIsCached = fAvailableWatchCreditIsCached = false;
    fChangeIsCached = false;
    // The wallet's kept totals hold this transaction's amounts.
    if (pwallet) pwallet->NoteTxDirty(GetHash());
}

static const char* const FOLDED_KEYS[] = {"fromaccount", "version", "spent", "n", "timesmart"};

// Works on a copy. "fromaccount" is stored even when empty, while position -1 and smart time 0 are
// left out, and UnfoldMapValue restores those values from the missing keys. Position 7 becomes "n"
// = "7".
mapValue_t CWalletTx::FoldedMapValue() const
{
    mapValue_t m = mapValue;
    m["fromaccount"] = strSendingAccount;
    if (nOrderPosition != -1) m["n"] = i64tostr(nOrderPosition);
    if (nSmartTime) m["timesmart"] = strprintf("%u", nSmartTime);
    return m;
}

void CWalletTx::EraseFoldedKeys() const
{
    mapValue_t& m = const_cast<mapValue_t&>(mapValue);
    for (const char* key : FOLDED_KEYS) m.erase(key);
}

void CWalletTx::UnfoldMapValue()
{
    mapValue_t::const_iterator it = mapValue.find("fromaccount");
    strSendingAccount = it != mapValue.end() ? it->second : std::string();
    it = mapValue.find("n");
    nOrderPosition = it != mapValue.end() ? atoi64(it->second) : -1;
    it = mapValue.find("timesmart");
    nSmartTime = it != mapValue.end() ? static_cast<unsigned int>(atoi64(it->second)) : 0;
    // Must come last, as the fields above are read from these keys.
    EraseFoldedKeys();
}

void CAccountingEntry::SetNull()
{
    strAccount.clear();
    nCreditDebit = 0;
    nTime = 0;
    strOtherAccount.clear();
    strComment.clear();
    mapValue.clear();
    nOrderPosition = -1;
    nEntryNumber = 0;
    vchExtra.clear();
}

std::string CAccountingEntry::StoredComment(int nType, int nVersion) const
{
    mapValue_t m = mapValue;
    if (nOrderPosition != -1) m["n"] = i64tostr(nOrderPosition);
    std::string strStored = strComment;
    // A comment "rent" with position 3 becomes "rent", a zero byte, then the map holding "n" =
    // "3". With no position, map or extra bytes it stays plain "rent". Extra bytes alone still get
    // an empty map before them, so the reader knows where they begin.
    if (!m.empty() || !vchExtra.empty()) {
        CDataStream ss(nType, nVersion);
        ss << m;
        strStored.push_back('\0');
        strStored.append(ss.begin(), ss.end());
        strStored.append(vchExtra.begin(), vchExtra.end());
    }
    return strStored;
}

void CAccountingEntry::TrimAfterWrite() const
{
    std::string& comment = const_cast<std::string&>(strComment);
    const size_t nSepPos = comment.find('\0');
    if (nSepPos != std::string::npos) comment.erase(nSepPos);
    const_cast<mapValue_t&>(mapValue).erase("n");
}

void CAccountingEntry::SetFromStoredComment(const std::string& strStored, int nType, int nVersion)
{
    const size_t nSepPos = strStored.find('\0');
    mapValue.clear();
    vchExtra.clear();
    if (nSepPos != std::string::npos) {
        CDataStream ss(strStored.data() + nSepPos + 1, strStored.data() + strStored.size(), nType, nVersion);
        ss >> mapValue;
        // Whatever the map did not consume is kept, so writing the entry again preserves it.
        vchExtra.assign(ss.begin(), ss.end());
    }
    mapValue_t::const_iterator it = mapValue.find("n");
    nOrderPosition = it != mapValue.end() ? atoi64(it->second) : -1;
    // Without a zero byte the whole string is the comment. A malformed map throws before this,
    // leaving the old comment and position in place.
    strComment = nSepPos != std::string::npos ? strStored.substr(0, nSepPos) : strStored;
    mapValue.erase("n");
}
