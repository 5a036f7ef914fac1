// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's keys: HD derivation against an independent Python
// implementation (wallet_hd_ref.py), the key pool's sizes and indexes, the
// life of a reservation, a locked wallet, refused writes, a pool record with
// an invalid key, and the first-key time.

#include <node/validation.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/walletfixture.h>
#include <util/args.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks how the wallet creates keys, fills and hands out its key pool, and records key metadata,
// comparing what it holds in memory with what its file contains. The pool tests choose a size
// through -keypool or a call argument, drive the wallet's methods, and compare setKeyPool with the
// indexes PoolIndexesInFile collects from the file's records. Expected exceptions go through
// ErrorOf, which turns them into text, and the HD test takes its expected keys from separate
// Python scripts. A pool index can leave setKeyPool while its record stays in the file, so the two
// are checked separately.
class WalletKeys : public WalletTest
{
protected:
    // The indexes of the "pool" records in the wallet file, ascending.
    std::set<int64_t> PoolIndexesInFile()
    {
        std::set<int64_t> indexes;
        for (const auto& rec : Records()) {
            // A record's key starts with its type string. Only a "pool" key is known here to
            // continue with a 64-bit index, so the type has to be read first and other records
            // skipped before the index is read.
            CDataStream ssKey(rec.first.data(), rec.first.data() + rec.first.size(), SERTYPE_DISK, CLIENT_VERSION);
            std::string strType;
            ssKey >> strType;
            if (strType != "pool") continue;
            int64_t nIndex;
            ssKey >> nIndex;
            indexes.insert(nIndex);
        }
        return indexes;
    }
    // Returns the message of a std::runtime_error thrown by f, or "no error" when f returns
    // normally, so a comparison with the expected message also fails if nothing was thrown.
    // Exceptions of other types are not caught here.
    std::string ErrorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    }
};

// A wallet whose store is encrypted and locked, with no keys.
class LockedWallet : public CWallet
{
public:
    // Encryption is switched on during construction, before any key is added and with no
    // passphrase given, so the wallet has nothing to unlock with and stays locked.
    explicit LockedWallet(const std::string& strFile) : CWallet(strFile) { SetCrypted(); }
};

TEST_F(WalletKeys, HdChainMatchesReferenceAndSkipsPresentChildren)
{
    std::vector<std::string> expected;
    CPubKey master;
    const int nKeys = 40;
    {
        // The lock's scope must end before wallet.reset() below, because cs_wallet belongs to the
        // wallet and may not be held while it is destroyed.
        LOCK(wallet->cs_wallet);
        master = wallet->GenerateNewHDMasterKey();
        ASSERT_TRUE(wallet->SetHDMasterKey(master));
        EXPECT_TRUE(wallet->IsHDEnabled());
        EXPECT_EQ(wallet->nFeatureVersion, WALLETFEATURE_HD);
        const CKeyMetadata& mmeta = wallet->mapKeyMeta[master.GetID()];
        EXPECT_EQ(mmeta.strHDPath, "m");
        EXPECT_EQ(mmeta.idHDMaster, master.GetID());

        CKey masterKey;
        ASSERT_TRUE(wallet->GetKey(master.GetID(), masterKey));
        const std::string strSecret = HexStr(masterKey.begin(), masterKey.end());

        // Child 5 is already held (imported), so generation passes it by.
        std::vector<std::string> table = SplitLines(RunPython("wallet_hd_ref.py", strSecret + " table 6\n"));
        ASSERT_EQ(table.size(), 6u);
        // A table row holds the child index, the child secret in hex and its public key in hex.
        // The public key derived from the secret is compared with the row before the import, so a
        // mismatch between the two implementations shows up here and not as a wrong skip later.
        std::istringstream row5(table[5]);
        std::string idx, childHex, pubHex;
        row5 >> idx >> childHex >> pubHex;
        const std::vector<unsigned char> childSecret = ParseHex(childHex);
        CKey child5;
        child5.Set(childSecret.begin(), childSecret.end(), true);
        ASSERT_EQ(HexStr(child5.GetPubKey()), pubHex);
        ASSERT_TRUE(wallet->AddKeyPubKey(child5, child5.GetPubKey()));

        // The script is told the same secret, the number of keys and the child to skip. It answers
        // with one "path publickey" line per key and a last "next N" line, hence nKeys + 1 lines.
        // With child 5 skipped, 40 keys use children 0 to 4 and 6 to 40, so the counter ends at
        // 41.
        expected = SplitLines(RunPython("wallet_hd_ref.py", strprintf("%s wallet %d 5\n", strSecret, nKeys)));
        ASSERT_EQ(expected.size(), size_t(nKeys) + 1);
        for (int i = 0; i < nKeys; i++) {
            const CPubKey pub = wallet->GenerateNewKey();
            const CKeyMetadata& meta = wallet->mapKeyMeta[pub.GetID()];
            EXPECT_EQ(meta.strHDPath + " " + HexStr(pub), expected[i]) << "key " << i;
            EXPECT_EQ(meta.idHDMaster, master.GetID());
            EXPECT_TRUE(pub.IsCompressed());
        }
        EXPECT_EQ(strprintf("next %u", wallet->hdChainState.nNextChildIndex), expected[nKeys]);
    }

    // The file, read by the independent record reader, holds the same paths,
    // master id and counter.
    wallet.reset();
    // The dump script opens wallet.dat from another process, so the wallet is destroyed and the
    // database environment shut down before it runs.
    ShutdownEnv();
    const std::string strId = HexStr(master.GetID());
    std::map<std::string, std::string> meta; // public key hex -> metadata text
    std::string strChain;
    for (const std::string& line :
         SplitLines(RunPython("wallet_dump.py", "", {(DataDir() / "wallet.dat").string()}))) {
        // "keymeta " is 8 characters long, so the public key runs from position 8 to the next
        // space. rfind with position 0 can match only at the start of the line, which makes it a
        // prefix test.
        if (line.rfind("keymeta ", 0) == 0) meta[line.substr(8, line.find(' ', 8) - 8)] = line;
        if (line.rfind("hdchain ", 0) == 0) strChain = line;
    }
    // Including " id=" after the path makes the match exact: a child path that merely begins with
    // "m" would not pass.
    EXPECT_NE(meta[HexStr(master)].find(" path=m id=" + strId), std::string::npos) << meta[HexStr(master)];
    for (int i = 0; i < nKeys; i++) {
        const std::string strPath = expected[i].substr(0, expected[i].find(' '));
        const std::string strPub = expected[i].substr(expected[i].find(' ') + 1);
        EXPECT_NE(meta[strPub].find(" path=" + strPath + " id=" + strId), std::string::npos) << meta[strPub];
    }
    // substr(5) cuts off "next ", leaving the bare counter for comparison.
    EXPECT_EQ(strChain, "hdchain : chain v1 next=" + expected[nKeys].substr(5) + " id=" + strId);
}

TEST_F(WalletKeys, PoolSizes)
{
    struct Case {
        const char* keypool; // nullptr: -keypool unset
        unsigned int nTopUp;
        size_t nExpected;
    };
    // The pool is filled to its target plus one. A nonzero nTopUp is the target and overrides
    // -keypool: "3" with 5 gives 6, while "3" with 0 gives 4. A negative setting counts as 0, so
    // "-5" gives 1, and leaving the option unset gives 101.
    const Case cases[] = {
        {nullptr, 0, 101}, {"0", 0, 1}, {"-5", 0, 1}, {nullptr, 5, 6}, {"3", 5, 6}, {"3", 0, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string strFile = strprintf("pool%d.dat", n++);
        { CWalletDB create(strFile, "cr+"); }
        if (c.keypool) SetArg("-keypool", c.keypool);
        else {
            // The value set by the case before is still in mapArgs, so it is erased to make the
            // option truly unset.
            LOCK(cs_args);
            mapArgs.erase("-keypool");
        }
        CWallet w(strFile);
        ASSERT_TRUE(w.TopUpKeyPool(c.nTopUp));
        EXPECT_EQ(w.GetKeyPoolSize(), c.nExpected) << strFile;
        EXPECT_EQ(*w.setKeyPool.begin(), 1);
        // Smallest index 1, largest index equal to the size, and no duplicates in a set: together
        // these prove the indexes have no gaps.
        EXPECT_EQ(*w.setKeyPool.rbegin(), int64_t(c.nExpected));
    }
}

TEST_F(WalletKeys, NewKeyPoolWritesIndexesFromOne)
{
    ASSERT_TRUE(wallet->TopUpKeyPool(7)); // 1..8, replaced below
    SetArg("-keypool", "3");
    // NewKeyPool writes exactly -keypool entries, here 3, without the extra one that TopUpKeyPool
    // adds; the top-up below therefore still appends index 4.
    ASSERT_TRUE(wallet->NewKeyPool());
    EXPECT_EQ(wallet->setKeyPool, (std::set<int64_t>{1, 2, 3}));
    EXPECT_EQ(PoolIndexesInFile(), (std::set<int64_t>{1, 2, 3}));
    ASSERT_TRUE(wallet->TopUpKeyPool());
    EXPECT_EQ(wallet->setKeyPool, (std::set<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(PoolIndexesInFile(), (std::set<int64_t>{1, 2, 3, 4}));
}

TEST_F(WalletKeys, ReserveKeepReturn)
{
    SetArg("-keypool", "2");
    CPubKey first;
    // Reserving first tops the pool up to 2 + 1 = 3 entries, then takes the smallest index out of
    // setKeyPool. The second GetReservedKey on the same object returns the key already held, so
    // only index 1 is missing.
    std::string log = CaptureLog([&] {
        CReserveKey reserve(wallet.get());
        ASSERT_TRUE(reserve.GetReservedKey(first));
        CPubKey again;
        ASSERT_TRUE(reserve.GetReservedKey(again));
        EXPECT_EQ(again, first);
        EXPECT_EQ(wallet->setKeyPool, (std::set<int64_t>{2, 3}));
    }); // destroyed unkept: index 1 goes back
    EXPECT_NE(log.find("keypool added key 3, size=3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("keypool reserve 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("keypool return 1\n"), std::string::npos) << log;
    EXPECT_TRUE(wallet->HaveKey(first.GetID()));

    CPubKey kept;
    log = CaptureLog([&] { ASSERT_TRUE(wallet->GetKeyFromPool(kept)); });
    EXPECT_EQ(kept, first); // the smallest index again
    EXPECT_NE(log.find("keypool keep 1\n"), std::string::npos) << log;
    EXPECT_EQ(PoolIndexesInFile(), (std::set<int64_t>{2, 3})); // the kept record is gone

    // A mining script pays to the reserved key; dropping it returns the key.
    boost::shared_ptr<CReserveScript> script;
    wallet->GetScriptForMining(script);
    ASSERT_TRUE(script);
    CKeyPool entry;
    // Reserving removes the index from setKeyPool but leaves the record in the file until the key
    // is kept, so entry 2 can still be read while the script holds it.
    ASSERT_TRUE(CWalletDB("wallet.dat").ReadPool(2, entry));
    EXPECT_EQ(script->reserveScript, GetScriptForRawPubKey(entry.vchPubKey));
    script.reset();
    EXPECT_EQ(*wallet->setKeyPool.begin(), 2);
}

TEST_F(WalletKeys, LockedWalletHandsOutNothingNew)
{
    { CWalletDB create("locked.dat", "cr+"); }
    LockedWallet w("locked.dat");
    ASSERT_TRUE(w.IsWalletLocked());
    EXPECT_FALSE(w.TopUpKeyPool());
    // Both outputs start with usable-looking values, so the checks prove that the call itself
    // resets them to -1 and to an invalid key.
    int64_t nIndex = 7;
    CKeyPool keypool(CPubKey(ParseHex("02" + std::string(64, '1'))));
    w.ReserveKeyFromKeyPool(nIndex, keypool);
    EXPECT_EQ(nIndex, -1);
    EXPECT_FALSE(keypool.vchPubKey.IsValid());
    CPubKey pub;
    EXPECT_FALSE(w.GetKeyFromPool(pub));
    CReserveKey reserve(&w);
    EXPECT_FALSE(reserve.GetReservedKey(pub));
    EXPECT_FALSE(w.NewKeyPool());
}

// Every pool index must have its record: a write that fails throws and
// leaves no index behind.
TEST_F(WalletKeys, RefusedWritesLeaveNoIndexWithoutRecord)
{
    ASSERT_TRUE(wallet->TopUpKeyPool(2));
    {
        ScopedRefusedWrites refused("wallet.dat");
        // The pool holds 3 entries and a target of 5 needs 6, so a new key must be written and the
        // refusal is reached.
        EXPECT_EQ(ErrorOf([&] { wallet->TopUpKeyPool(5); }), "GenerateNewKey: AddKey failed");
        EXPECT_EQ(ErrorOf([&] { wallet->NewKeyPool(); }), "GenerateNewKey: AddKey failed");
        // NewKeyPool empties the set before it generates keys, so its failure leaves an empty
        // pool, not the old one.
        EXPECT_TRUE(wallet->setKeyPool.empty());
        CKey key;
        key.MakeNewKey(true);
        EXPECT_FALSE(wallet->SetDefaultKey(key.GetPubKey()));
        EXPECT_FALSE(wallet->pubkeyDefault.IsValid());
    }
    ASSERT_TRUE(wallet->TopUpKeyPool(2));
    EXPECT_EQ(PoolIndexesInFile(), wallet->setKeyPool);

    // A wallet without a file cannot keep pool records at all.
    CWallet scratch;
    // The message differs from the refused-write case: without a file the key itself is added, and
    // the failure comes only when its pool record is written.
    EXPECT_EQ(ErrorOf([&] { scratch.TopUpKeyPool(); }), "TopUpKeyPool: writing generated key failed");
    EXPECT_EQ(ErrorOf([&] { scratch.NewKeyPool(); }), "NewKeyPool: writing generated key failed");
    EXPECT_TRUE(scratch.setKeyPool.empty());
}

TEST_F(WalletKeys, InvalidPoolRecordIsReportedAndNeverHandedOut)
{
    SetArg("-keypool", "2");
    ASSERT_TRUE(wallet->TopUpKeyPool());
    CKeyPool second;
    ASSERT_TRUE(CWalletDB("wallet.dat").ReadPool(2, second));
    ASSERT_TRUE(CWalletDB("wallet.dat").WritePool(1, CKeyPool())); // invalid public key

    EXPECT_EQ(ErrorOf([&] { wallet->GetOldestKeyPoolTime(); }), "GetOldestKeyPoolTime: invalid key in key pool");
    std::set<CKeyID> ids;
    EXPECT_EQ(ErrorOf([&] { wallet->GetAllReserveKeys(ids); }), "GetAllReserveKeys: invalid key in key pool");
    int64_t nIndex;
    CKeyPool keypool;
    std::string log = CaptureLog([&] {
        EXPECT_EQ(ErrorOf([&] { wallet->ReserveKeyFromKeyPool(nIndex, keypool); }),
                  "ReserveKeyFromKeyPool: invalid key in key pool");
    });
    EXPECT_NE(log.find("ReserveKeyFromKeyPool: key pool entry 1 holds an invalid public key"), std::string::npos);
    // The index is set to -1 although the call threw, so a caller that catches the exception has
    // no entry to keep or return.
    EXPECT_EQ(nIndex, -1);
    EXPECT_FALSE(keypool.vchPubKey.IsValid());

    // The failed call already took index 1 out of the set, so this one moves on to 2. It also tops
    // the pool up again, adding index 4.
    wallet->ReserveKeyFromKeyPool(nIndex, keypool);
    EXPECT_EQ(nIndex, 2);
    EXPECT_EQ(keypool.vchPubKey, second.vchPubKey);

    // An unreadable record is refused as well.
    ASSERT_TRUE(CWalletDB("wallet.dat").ErasePool(3));
    // Index 3 leaves the set despite the failed read, and the top-up before it added 5. The set is
    // now 4 and 5, which is why the next call meets the foreign key written to entry 4 and then
    // serves 5.
    EXPECT_EQ(ErrorOf([&] { wallet->ReserveKeyFromKeyPool(nIndex, keypool); }), "ReserveKeyFromKeyPool: read failed");
    // A key the store lacks (what a salvage can leave) leaves the file too,
    // and the next entry serves at once.
    CKey stranger;
    stranger.MakeNewKey(true);
    ASSERT_TRUE(CWalletDB("wallet.dat").WritePool(4, CKeyPool(stranger.GetPubKey())));
    log = CaptureLog([&] { wallet->ReserveKeyFromKeyPool(nIndex, keypool); });
    EXPECT_NE(log.find("key pool entry 4 names a key the wallet does not hold; dropped"), std::string::npos) << log;
    EXPECT_EQ(nIndex, 5);
    EXPECT_TRUE(wallet->HaveKey(keypool.vchPubKey.GetID()));
    CKeyPool gone;
    EXPECT_FALSE(CWalletDB("wallet.dat").ReadPool(4, gone));
}

TEST_F(WalletKeys, PoolEntriesWithoutTheirKeyAreDroppedFromTheFile)
{
    SetArg("-keypool", "5");
    ASSERT_TRUE(wallet->TopUpKeyPool());
    CKey stranger;
    stranger.MakeNewKey(true);
    // Entry 2 unreadable, 4 an invalid key, 5 a key the store lacks.
    {
        CWalletDB db("wallet.dat");
        ASSERT_TRUE(db.ErasePool(2));
        ASSERT_TRUE(db.WritePool(4, CKeyPool()));
        ASSERT_TRUE(db.WritePool(5, CKeyPool(stranger.GetPubKey())));
    }
    // The pool starts as 1 to 6, the target of 5 plus one; dropping 2, 4 and 5 leaves 1, 3 and 6.
    EXPECT_EQ(wallet->DropPoolEntriesWithoutKey(), 3u);
    EXPECT_EQ(wallet->setKeyPool, (std::set<int64_t>{1, 3, 6}));
    CKeyPool keypool;
    for (int64_t n : {2, 4, 5}) EXPECT_FALSE(CWalletDB("wallet.dat").ReadPool(n, keypool)) << n;
    EXPECT_EQ(wallet->DropPoolEntriesWithoutKey(), 0u);
    std::set<CKeyID> ids;
    // This call throws on an invalid key, so returning three ids also shows that the bad entries
    // are gone.
    wallet->GetAllReserveKeys(ids);
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(WalletKeys, KeysAndFirstKeyTime)
{
    LOCK(wallet->cs_wallet);
    struct Case {
        int64_t nStart, nTime, nExpected;
    };
    // A stored 0 means no time is known yet, so 500 replaces it; otherwise the earlier time wins.
    // A key time of 0 is stored as 1, never as 0, which would read as unset again, and once at 1
    // the value stays there.
    const Case cases[] = {{0, 500, 500}, {500, 400, 400}, {400, 900, 400}, {400, 1, 1}, {400, 0, 1}, {1, 300, 1}};
    for (const Case& c : cases) {
        wallet->nFirstKeyTime = c.nStart;
        wallet->UpdateTimeFirstKey(c.nTime);
        EXPECT_EQ(wallet->nFirstKeyTime, c.nExpected) << c.nStart << " " << c.nTime;
    }
    wallet->nFirstKeyTime = 0;
    CKey key;
    key.MakeNewKey(true);
    ASSERT_TRUE(wallet->LoadKeyMetadata(key.GetPubKey().GetID(), CKeyMetadata(0)));
    EXPECT_EQ(wallet->nFirstKeyTime, 1);

    // Random keys are uncompressed until the wallet may use compressed ones.
    EXPECT_FALSE(wallet->GenerateNewKey().IsCompressed());
    EXPECT_EQ(wallet->nFeatureVersion, WALLETFEATURE_BASE);
    ASSERT_TRUE(wallet->SetMaxVersion(WALLETFEATURE_LATEST));
    const CPubKey pub = wallet->GenerateNewKey();
    EXPECT_TRUE(pub.IsCompressed());
    // SetMaxVersion only permits newer features. The wallet's own version rises when one is used,
    // and just as far as compressed keys need, not to the permitted maximum.
    EXPECT_EQ(wallet->nFeatureVersion, WALLETFEATURE_COMPRESSED_KEYS);
    EXPECT_EQ(wallet->mapKeyMeta[pub.GetID()].nMetaVersion, 10);

    // Holding a key ends watching its scripts.
    CKey watched;
    watched.MakeNewKey(true);
    const CScript p2pkh = GetScriptForDestination(watched.GetPubKey().GetID());
    ASSERT_TRUE(wallet->AddWatchOnly(p2pkh, 1000));
    ASSERT_TRUE(wallet->AddKey(watched));
    EXPECT_FALSE(wallet->HaveWatchOnly(p2pkh));
    EXPECT_TRUE(wallet->HaveKey(watched.GetPubKey().GetID()));

    ASSERT_TRUE(wallet->SetDefaultKey(pub));
    EXPECT_EQ(wallet->pubkeyDefault, pub);
}

} // namespace
