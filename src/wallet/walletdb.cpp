// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <wallet/walletdb.h>

#include <util/args.h>
#include <util/config.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/time.h>
#include <util/tracethread.h>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <stdexcept>

// Turns wallet operations into typed records of the wallet file. A record operation builds a key
// from a type string, usually joined to an identifier, and hands it to the Write, Read or Erase of
// the underlying handle. Most writers first bump a process-wide counter, and the flush pass
// watches that counter to detach the file once changes have paused. Rewrites that must survive a
// crash are tracked by a marker record, which is erased last. Accounting entries are read back
// with a cursor over their sorted keys.
uint64_t nAccountingEntryNumber = 0;

// Atomic because the flush thread reads it without sharing a lock with the writers. Only
// inequality with an earlier value is tested, so wrapping past the maximum does no harm.
static std::atomic<unsigned int> nWalletDBUpdateCounter(0);

// Called before the file is touched, so it counts attempts, not successes. A refused write costs
// at most one needless flush.
void CWalletDB::IncrementUpdateCounter()
{
    nWalletDBUpdateCounter++;
}

unsigned int CWalletDB::GetUpdateCounter()
{
    return nWalletDBUpdateCounter;
}

bool CWalletDB::WriteName(const std::string& strAddress, const std::string& strName)
{
    IncrementUpdateCounter();
    return Write(std::make_pair(std::string("name"), strAddress), strName);
}

bool CWalletDB::EraseName(const std::string& strAddress)
{
    IncrementUpdateCounter();
    return Erase(std::make_pair(std::string("name"), strAddress));
}

bool CWalletDB::WritePurpose(const std::string& strAddress, const std::string& strPurpose)
{
    IncrementUpdateCounter();
    return Write(std::make_pair(std::string("purpose"), strAddress), strPurpose);
}

bool CWalletDB::ErasePurpose(const std::string& strAddress)
{
    IncrementUpdateCounter();
    return Erase(std::make_pair(std::string("purpose"), strAddress));
}

// The nested pair puts the address before the key, so one address can own many records, each
// replaced or erased on its own.
bool CWalletDB::WriteDestData(const std::string& address, const std::string& key, const std::string& value)
{
    IncrementUpdateCounter();
    return Write(std::make_pair(std::string("destdata"), std::make_pair(address, key)), value);
}

bool CWalletDB::EraseDestData(const std::string& address, const std::string& key)
{
    IncrementUpdateCounter();
    return Erase(std::make_pair(std::string("destdata"), std::make_pair(address, key)));
}

bool CWalletDB::WriteTx(const CWalletTx& wtx)
{
    IncrementUpdateCounter();
    return Write(std::make_pair(std::string("tx"), wtx.GetHash()), wtx);
}

bool CWalletDB::EraseTx(uint256 hash)
{
    IncrementUpdateCounter();
    return Erase(std::make_pair(std::string("tx"), hash));
}

bool CWalletDB::WriteKey(const CPubKey& vchPubKey, const CPrivKey& vchPrivKey, const CKeyMetadata& keyMeta)
{
    IncrementUpdateCounter();
    if (!Write(std::make_pair(std::string("keymeta"), vchPubKey), keyMeta, false)) return false;

    // The check hash lets the loader skip the slow key verification.
    CPrivKey vchKey;
    // Reserving the full size keeps the two inserts from reallocating a buffer that holds the
    // private key: 33 public and 279 private bytes need 312. The public key goes first, and a
    // reader must hash in that same order.
    vchKey.reserve(vchPubKey.size() + vchPrivKey.size());
    vchKey.insert(vchKey.end(), vchPubKey.begin(), vchPubKey.end());
    vchKey.insert(vchKey.end(), vchPrivKey.begin(), vchPrivKey.end());
    return Write(std::make_pair(std::string("key"), vchPubKey),
                 std::make_pair(vchPrivKey, Hash(vchKey.begin(), vchKey.end())), false);
}

bool CWalletDB::WriteCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret,
                                const CKeyMetadata& keyMeta)
{
    IncrementUpdateCounter();
    // A plain copy left beside the encrypted key would defeat the
    // encryption: a failed erase undoes the whole write.
    return WriteAtomically([&]() {
        // The chain stops at the first refusal and passes that false to WriteAtomically. The
        // metadata may be replaced because a key being encrypted can already have its "keymeta"
        // from WriteKey, while an existing "ckey" fails the whole change.
        return Write(std::make_pair(std::string("keymeta"), vchPubKey), keyMeta) &&
               Write(std::make_pair(std::string("ckey"), vchPubKey), vchCryptedSecret, false) &&
               Erase(std::make_pair(std::string("key"), vchPubKey)) &&
               Erase(std::make_pair(std::string("wkey"), vchPubKey));
    });
}

// Overwrites on purpose: a new passphrase replaces the record under the same nID.
bool CWalletDB::WriteMasterKey(unsigned int nID, const CMasterKey& kMasterKey)
{
    IncrementUpdateCounter();
    return Write(std::make_pair(std::string("mkey"), nID), kMasterKey, true);
}

bool CWalletDB::WriteCScript(const uint160& hash, const CScript& redeemScript)
{
    IncrementUpdateCounter();
    return Write(std::make_pair(std::string("cscript"), hash), redeemScript, false);
}

bool CWalletDB::WriteWatchOnly(const CScript& dest, const CKeyMetadata& keyMeta)
{
    IncrementUpdateCounter();
    if (!Write(std::make_pair(std::string("watchmeta"), dest), keyMeta)) return false;
    // The script itself is in the key, so the value is a mere placeholder. The metadata is written
    // first, and if that fails no "watchs" record is added.
    return Write(std::make_pair(std::string("watchs"), dest), '1');
}

bool CWalletDB::EraseWatchOnly(const CScript& dest)
{
    IncrementUpdateCounter();
    if (!Erase(std::make_pair(std::string("watchmeta"), dest))) return false;
    return Erase(std::make_pair(std::string("watchs"), dest));
}

bool CWalletDB::WriteBestBlock(const CBlockLocator& locator)
{
    IncrementUpdateCounter();
    // "bestblock" stays empty for older programs, which expect merkle
    // branches with it.
    Write(std::string("bestblock"), CBlockLocator());
    return Write(std::string("bestblock_nomerkle"), locator);
}

bool CWalletDB::ReadBestBlock(CBlockLocator& locator)
{
    // WriteBestBlock leaves an empty locator here, so reading it successfully is not enough: only
    // one with hashes is accepted. Otherwise the second read replaces whatever this one put into
    // locator, and its result decides.
    if (Read(std::string("bestblock"), locator) && !locator.vHashes.empty()) return true;
    return Read(std::string("bestblock_nomerkle"), locator);
}

bool CWalletDB::WriteOrderPosNext(int64_t nOrderPosNext)
{
    IncrementUpdateCounter();
    return Write(std::string("orderposnext"), nOrderPosNext);
}

bool CWalletDB::WriteDefaultKey(const CPubKey& vchPubKey)
{
    IncrementUpdateCounter();
    return Write(std::string("defaultkey"), vchPubKey);
}

bool CWalletDB::ReadPool(int64_t nPool, CKeyPool& keypool)
{
    return Read(std::make_pair(std::string("pool"), nPool), keypool);
}

bool CWalletDB::WritePool(int64_t nPool, const CKeyPool& keypool)
{
    IncrementUpdateCounter();
    return Write(std::make_pair(std::string("pool"), nPool), keypool);
}

bool CWalletDB::ErasePool(int64_t nPool)
{
    IncrementUpdateCounter();
    return Erase(std::make_pair(std::string("pool"), nPool));
}

bool CWalletDB::WriteMinVersion(int nVersion)
{
    return Write(std::string("minversion"), nVersion);
}

bool CWalletDB::WriteRewritePending()
{
    IncrementUpdateCounter();
    return Write(std::string("rewritepending"), int32_t(1));
}

bool CWalletDB::EraseRewritePending()
{
    IncrementUpdateCounter();
    return Erase(std::string("rewritepending"));
}

bool CWalletDB::ReadRewritePending()
{
    // The presence of the record is the whole signal; the stored 1 is not decoded.
    return KeyExists(std::string("rewritepending"));
}

bool CWalletDB::EraseSalvagedMark()
{
    IncrementUpdateCounter();
    return Erase(std::string(SALVAGED_RECORD));
}

bool CWalletDB::EraseSalvagedKey(const CPubKey& vchPubKey)
{
    IncrementUpdateCounter();
    return Erase(std::make_pair(std::string("ckey"), vchPubKey)) &&
           Erase(std::make_pair(std::string("keymeta"), vchPubKey));
}

// The order carries the crash protection: the marker goes only after both the rewritten file and
// the log removal have succeeded. Erased any earlier, it could no longer tell the next start that
// old secrets may remain.
bool CWalletDB::FinishPendingRewrite(const std::string& strFile)
{
    if (!CDB::Rewrite(strFile)) return false;
    if (!bitdb.RemoveLogFiles()) {
        LogPrintf("%s: the logs of the wallet environment could not be removed\n", __func__);
        return false;
    }
    // The temporary handle is destroyed when the condition has been evaluated, so it is closed
    // before either return.
    if (!CWalletDB(strFile).EraseRewritePending()) return false;
    WalletCrashPoint("rewrite-pending-erased");
    return true;
}

bool CWalletDB::CompletePendingRewrite(const std::string& strFile)
{
    boost::system::error_code ec;
    {
        LOCK(bitdb.cs_env);
        if (!bitdb.Open(GetDataDir())) return false;
        if (bitdb.IsMockEnv()) return true;
        // A swap a crash cut short leaves the file under another name.
        if (!bitdb.mapFileUseCount.count(strFile)) bitdb.FinishInterruptedRewrite(strFile);
    }
    // Tested only after an interrupted swap was finished, since that may bring the file back under
    // its own name. With no file there is nothing pending.
    if (!boost::filesystem::exists(GetDataDir() / strFile, ec)) return true;
    bool fPending;
    {
        // The inner scope closes this handle before FinishPendingRewrite, which needs the calling
        // thread to have none open on the file.
        CWalletDB db(strFile, "r");
        fPending = db.ReadRewritePending();
    }
    if (!fPending) return true;
    LogPrintf("Completing the rewrite of %s that an encryption or a passphrase change began\n", strFile);
    return FinishPendingRewrite(strFile);
}

bool CWalletDB::WriteHDChain(const CHDChain& chain)
{
    IncrementUpdateCounter();
    return Write(std::string("hdchain"), chain);
}

bool CWalletDB::ReadAccount(const std::string& strAccount, CAccount& account)
{
    account.SetNull();
    return Read(std::make_pair(std::string("acc"), strAccount), account);
}

bool CWalletDB::WriteAccount(const std::string& strAccount, const CAccount& account)
{
    return Write(std::make_pair(std::string("acc"), strAccount), account);
}

// The stored value contains neither account nor number; ListAccountCreditDebit recovers both from
// this key.
bool CWalletDB::WriteAccountingEntry(const uint64_t nAccEntryNum, const CAccountingEntry& acentry)
{
    return Write(std::make_pair(std::string("acentry"), std::make_pair(acentry.strAccount, nAccEntryNum)), acentry);
}

bool CWalletDB::WriteAccountingEntry_Backend(const CAccountingEntry& acentry)
{
    // With the counter at 7 the entry is stored under 8. The number stays used when the write
    // fails, so gaps can occur.
    return WriteAccountingEntry(++nAccountingEntryNumber, acentry);
}

// Places the cursor at the first possible key of the account and walks forward until the type or
// account changes. Entries appended before a failure remain in the caller's list when this throws.
void CWalletDB::ListAccountCreditDebit(const std::string& strAccount, std::list<CAccountingEntry>& entries)
{
    // "*" is reserved for this, so an account of that very name cannot be listed by itself.
    const bool fAllAccounts = (strAccount == "*");

    Dbc* pcursor = OpenCursor();
    if (!pcursor) throw std::runtime_error(std::string(__func__) + ": cannot create DB cursor");
    bool fSetRange = true;
    while (true) {
        CDataStream ssKey(WALLET_SER_TYPE, WALLET_SER_VERSION);
        if (fSetRange) {
            // Number 0 and, for all accounts, the empty name form the lowest key of the range.
            // Only the first read seeks with it; later ones start with an empty key stream and
            // just step on.
            ssKey << std::make_pair(std::string("acentry"), std::make_pair((fAllAccounts ? std::string("") : strAccount), uint64_t(0)));
        }
        CDataStream ssValue(WALLET_SER_TYPE, WALLET_SER_VERSION);
        const int ret = ReadAtCursor(pcursor, ssKey, ssValue, fSetRange);
        fSetRange = false;
        if (ret == DB_NOTFOUND) break;
        if (ret != 0) {
            pcursor->close();
            throw std::runtime_error(std::string(__func__) + ": error scanning DB");
        }

        try {
            std::string strType;
            ssKey >> strType;
            // Sorted keys mean the first foreign type ends the range. The break leads to the close
            // after the loop; the throwing paths close the cursor themselves.
            if (strType != "acentry") break;
            CAccountingEntry acentry;
            ssKey >> acentry.strAccount;
            if (!fAllAccounts && acentry.strAccount != strAccount) break;

            // Decoding the value leaves strAccount alone, so the name just taken from the key
            // survives. The entry number is what then remains of the key.
            ssValue >> acentry;
            ssKey >> acentry.nEntryNumber;
            entries.push_back(acentry);
        } catch (const std::exception&) {
            // A damaged entry: say so rather than list a partial history.
            pcursor->close();
            throw std::runtime_error(std::string(__func__) + ": error scanning DB");
        }
    }
    pcursor->close();
}

// Entries of +500 and -200 give 300, and no entries give 0. Exceptions from the listing pass
// through.
CAmount CWalletDB::GetAccountCreditDebit(const std::string& strAccount)
{
    std::list<CAccountingEntry> entries;
    ListAccountCreditDebit(strAccount, entries);

    CAmount nCreditDebit = 0;
    for (const CAccountingEntry& entry : entries) nCreditDebit += entry.nCreditDebit;
    return nCreditDebit;
}

// Starting level with the counter makes Pass idle until a later change moves it.
CWalletDBFlushState::CWalletDBFlushState()
    : nLastSeen(CWalletDB::GetUpdateCounter()), nLastFlushed(CWalletDB::GetUpdateCounter()), nLastWalletUpdate(GetTime())
{
}

bool CWalletDBFlushState::Pass(const std::string& strFile)
{
    const unsigned int nCounter = CWalletDB::GetUpdateCounter();
    if (nLastSeen != nCounter) {
        nLastSeen = nCounter;
        nLastWalletUpdate = GetTime();
    }
    // If a change is first seen at second 100, passes return here until 102; another seen at 101
    // moves that to 103. Nothing is due while the counter equals the last flushed value.
    if (nLastFlushed == nCounter || GetTime() - nLastWalletUpdate < 2) return false;

    TRY_LOCK(bitdb.cs_env, lockDb);
    // Giving up leaves nLastFlushed unchanged, here and in the next two early returns, so a later
    // pass tries again.
    if (!lockDb) return false;

    // Don't do this if any databases are in use.
    int nRefCount = 0;
    for (const auto& entry : bitdb.mapFileUseCount) nRefCount += entry.second;
    if (nRefCount != 0) return false;

    // Last chance for a requested stop to take effect before the flush begins; the exception
    // releases the lock as it unwinds.
    boost::this_thread::interruption_point();
    std::map<std::string, int>::iterator mi = bitdb.mapFileUseCount.find(strFile);
    if (mi == bitdb.mapFileUseCount.end()) return false;

    LogPrint("db", "Flushing %s\n", strFile);
    // Stores the value read at the top, not the current one, so a change made meanwhile still
    // counts as unflushed.
    nLastFlushed = nCounter;
    const int64_t nStart = GetTimeMillis();

    // Flush wallet file so it's self contained.
    bitdb.CloseDb(strFile);
    bitdb.CheckpointLSN(strFile);
    // Without an entry, later passes return early until the file is in use again.
    bitdb.mapFileUseCount.erase(mi++);
    LogPrint("db", "Flushed %s %dms\n", strFile, GetTimeMillis() - nStart);
    return true;
}

void ThreadFlushWalletDB(const std::string& strFile)
{
    RenameThread("korvane-wallet");
    static bool fOneThread = false;
    if (fOneThread) return;
    // Set before the option is checked, so a start with flushing disabled also uses up the only
    // one.
    fOneThread = true;
    if (!GetBoolArg("-flushwallet", DEFAULT_FLUSHWALLET)) return;

    CWalletDBFlushState state;
    while (true) {
        MilliSleep(500);
        state.Pass(strFile);
    }
}
