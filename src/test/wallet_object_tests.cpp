// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet object: its defaults, the destructor's handling of an
// unfinished encryption, the address book with its notifications and
// records, destination data, redeem scripts (the 520-byte limit when added
// and when loaded), watch-only scripts and the feature versions.

#include <common/base58.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/walletfixture.h>
#include <util/strformat.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Drives a CWallet through its public methods and checks three things side by side: the in-memory
// maps, the notifications sent to connected slots, and the records that reached the wallet file.
// RecordTypes reduces the file to a multiset of type names, so a test can tell a record that was
// overwritten from one that was added. Scratch wallets built without a file name show which
// results depend on having a file. Signal handlers are connected before the first change, since
// the tests compare the complete list of notices.
class WalletObject : public WalletTest
{
protected:
    // The record types in the wallet file, with their keys' address texts
    // where they have one: "name <address>", "purpose <address>", ...
    std::multiset<std::string> RecordTypes()
    {
        // A multiset keeps repeated types, so two "cscript" records would count as 2.
        std::multiset<std::string> types;
        for (const auto& rec : Records()) {
            // The raw key bytes are decoded with the serializer that wrote them; the record type
            // is the string they begin with.
            CDataStream ssKey(rec.first.data(), rec.first.data() + rec.first.size(), SERTYPE_DISK, CLIENT_VERSION);
            std::string strType;
            ssKey >> strType;
            // In these types an address string follows the type. Other keys continue with
            // different data, such as the public key of a "key" record, and must not be read as a
            // string. For "destdata" the item's own name after the address is left unread, so two
            // items of one address give the same text twice.
            if (strType == "name" || strType == "purpose" || strType == "destdata") {
                std::string strAddress;
                ssKey >> strAddress;
                strType += " " + strAddress;
            }
            types.insert(strType);
        }
        return types;
    }
    // The key is dropped on return, so the id belongs to no wallet and counts as not ours.
    CKeyID NewKeyID()
    {
        CKey key;
        key.MakeNewKey(true);
        return key.GetPubKey().GetID();
    }
};

// One address book notice in the order address, label, is mine, purpose, change type. A tuple
// gives the comparison that the check of the whole list needs.
typedef std::tuple<std::string, std::string, bool, std::string, int> BookNotice;

TEST_F(WalletObject, Defaults)
{
    // The second wallet is allocated in the list itself and freed at the end of its own pass; the
    // first stays owned by the fixture. The checks are EXPECT rather than ASSERT, so a failing one
    // does not skip the delete.
    for (CWallet* w : {wallet.get(), new CWallet()}) {
        EXPECT_FALSE(w->IsHDEnabled());
        EXPECT_EQ(w->nFeatureVersion, WALLETFEATURE_BASE);
        EXPECT_EQ(w->nMaxFeatureVersion, WALLETFEATURE_BASE);
        EXPECT_FALSE(w->pubkeyDefault.IsValid());
        EXPECT_TRUE(w->mapWallet.empty() && w->mapAddressBook.empty() && w->setKeyPool.empty());
        EXPECT_EQ(w->nFirstKeyTime, 0);
        EXPECT_EQ(w->hdChainState.nChainVersion, 1);
        EXPECT_FALSE(w->GetBroadcastTransactions());
        EXPECT_EQ(w->pwalletdbEncryption, nullptr);
        if (w != wallet.get()) {
            EXPECT_FALSE(w->fHasFile);
            EXPECT_EQ(w->GetName(), "");
            delete w;
        } else {
            EXPECT_TRUE(w->fHasFile);
            EXPECT_EQ(w->GetName(), "wallet.dat");
        }
    }
    // Amounts count 100000000 units to the coin, so these are 0.001 and 0.02 per kB.
    EXPECT_EQ(CWallet::minTxFee, CFeeRate(100000));
    EXPECT_EQ(CWallet::fallbackFee, CFeeRate(2000000));
    EXPECT_EQ(nTxConfirmTarget, 6u);
    EXPECT_EQ(std::string(DEFAULT_WALLET_DAT), "wallet.dat");
}

TEST_F(WalletObject, DestructorDropsAnUnfinishedEncryption)
{
    // From here the pointer is the wallet's to clean up; the test never deletes it.
    wallet->pwalletdbEncryption = new CWalletDB("wallet.dat");
    ASSERT_TRUE(wallet->pwalletdbEncryption->BeginTxn());
    // Written inside the open transaction, so the record is pending and not yet in the file. Were
    // the destructor to commit, it would be counted below.
    ASSERT_TRUE(wallet->pwalletdbEncryption->WriteMinVersion(40000));
    wallet.reset();
    EXPECT_EQ(RecordTypes().count("minversion"), 0u);
}

TEST_F(WalletObject, AddressBookNotificationsAndRecords)
{
    std::vector<BookNotice> notices;
    // The change type is stored as a plain int so that the tuples compare simply. Notices are kept
    // in order of arrival, which the final comparison relies on.
    wallet->NotifyAddressBookChanged.connect([&](CWallet*, const CTxDestination& dest, const std::string& label,
                                                 bool isMine, const std::string& purpose, ChangeType status) {
        notices.emplace_back(CKorvaneAddress(dest).ToString(), label, isMine, purpose, int(status));
    });
    CKey own;
    own.MakeNewKey(true);
    {
        LOCK(wallet->cs_wallet);
        // Makes idOwn an address of this wallet, so its notice carries isMine true. It also
        // accounts for the "key" and "keymeta" records expected below.
        wallet->AddKey(own);
    }
    const CKeyID idOwn = own.GetPubKey().GetID(), idOther = NewKeyID(), idData = NewKeyID();
    const std::string strOwn = CKorvaneAddress(idOwn).ToString(), strOther = CKorvaneAddress(idOther).ToString();
    const std::string strData = CKorvaneAddress(idData).ToString();

    EXPECT_TRUE(wallet->SetAddressBook(idOther, "bob", "")); // no purpose: only "name"
    EXPECT_EQ(wallet->mapAddressBook[idOther].purpose, "unknown");
    EXPECT_TRUE(wallet->SetAddressBook(idOwn, "me", "receive"));
    // A second call for the same address overwrites its "name" record, so the file still holds
    // one, and adds the "purpose" record that the first call left out.
    EXPECT_TRUE(wallet->SetAddressBook(idOther, "robert", "send"));
    EXPECT_EQ(RecordTypes(), (std::multiset<std::string>{"name " + strOther, "name " + strOwn, "purpose " + strOwn,
                                                         "purpose " + strOther, "version", "key", "keymeta"}));
    {
        // The destination data calls are made with cs_wallet held; SetAddressBook and
        // DelAddressBook are called without it throughout this test.
        LOCK(wallet->cs_wallet);
        EXPECT_TRUE(wallet->AddDestData(idData, "rr0", "request")); // makes an entry
        EXPECT_EQ(wallet->mapAddressBook[idData].purpose, "unknown");
        EXPECT_FALSE(wallet->AddDestData(CNoDestination(), "k", "v"));
        EXPECT_FALSE(wallet->EraseDestData(idData, "absent"));
        std::string value;
        EXPECT_TRUE(wallet->GetDestData(idData, "rr0", &value));
        EXPECT_EQ(value, "request");
        // A null value pointer asks just whether the item exists. idOwn has an address book entry
        // but no such item, while the fresh id on the next line has no entry at all.
        EXPECT_FALSE(wallet->GetDestData(idOwn, "rr0", nullptr));
        EXPECT_FALSE(wallet->GetDestData(NewKeyID(), "rr0", nullptr));
        EXPECT_TRUE(wallet->AddDestData(idData, "rr1", "second"));
    }
    EXPECT_EQ(RecordTypes().count("destdata " + strData), 2u);
    EXPECT_TRUE(wallet->SetAddressBook(idData, "payment", ""));
    EXPECT_TRUE(wallet->DelAddressBook(idData));   // erases its destination data too
    wallet->DelAddressBook(idData);                // no entry: still notified
    EXPECT_EQ(RecordTypes().count("destdata " + strData), 0u);
    EXPECT_EQ(RecordTypes().count("name " + strData), 0u);
    EXPECT_EQ(wallet->mapAddressBook.count(idData), 0u);

    // The destination data calls add nothing to this list. The entry they made for idData is why
    // naming it later is reported as updated and not as new.
    const std::vector<BookNotice> expected = {
        BookNotice(strOther, "bob", false, "", CHANGE_NEW),
        BookNotice(strOwn, "me", true, "receive", CHANGE_NEW),
        BookNotice(strOther, "robert", false, "send", CHANGE_UPDATED),
        BookNotice(strData, "payment", false, "", CHANGE_UPDATED), // made by destination data
        BookNotice(strData, "", false, "", CHANGE_DELETED),
        BookNotice(strData, "", false, "", CHANGE_DELETED),
    };
    EXPECT_EQ(notices, expected);

    // A scratch wallet changes memory and reports that nothing was stored.
    CWallet scratch;
    EXPECT_FALSE(scratch.SetAddressBook(idOther, "x", "send"));
    EXPECT_EQ(scratch.mapAddressBook[idOther].name, "x");
    LOCK(scratch.cs_wallet);
    // Unlike SetAddressBook, the destination data calls report success on a wallet without a file.
    EXPECT_TRUE(scratch.AddDestData(idOther, "k", "v"));
    EXPECT_TRUE(scratch.EraseDestData(idOther, "k"));
}

TEST_F(WalletObject, RedeemScriptLimit)
{
    LOCK(wallet->cs_wallet);
    // OP_1 is a one-byte opcode, so 520 of them make a script of exactly the limit, and the OP_2
    // appended below makes 521.
    const std::vector<unsigned char> ops(520, OP_1);
    const CScript s520(ops.begin(), ops.end());
    CScript s521 = s520;
    s521 << OP_2;
    ASSERT_EQ(s520.size(), 520u);
    EXPECT_TRUE(wallet->AddCScript(s520));
    EXPECT_TRUE(wallet->HaveCScript(CScriptID(s520)));
    EXPECT_EQ(RecordTypes().count("cscript"), 1u);

    std::string log = CaptureLog([&] { EXPECT_FALSE(wallet->AddCScript(s521)); });
    EXPECT_NE(log.find("CBasicKeyStore::AddCScript(): redeemScripts > 520 bytes are invalid"), std::string::npos);
    EXPECT_FALSE(wallet->HaveCScript(CScriptID(s521)));
    EXPECT_EQ(RecordTypes().count("cscript"), 1u);

    // Loading reports success for the oversized script although it is not kept, so one such record
    // does not make a wallet unloadable; the warning names the address that must not be used.
    log = CaptureLog([&] { EXPECT_TRUE(wallet->LoadCScript(s521)); });
    EXPECT_NE(log.find(strprintf("LoadCScript: Warning: This wallet contains a redeemScript of size 521 which exceeds "
                                 "maximum size 520 thus can never be redeemed. Do not use address %s.\n",
                                 CKorvaneAddress(CScriptID(s521)).ToString())),
              std::string::npos)
        << log;
    EXPECT_FALSE(wallet->HaveCScript(CScriptID(s521)));
    // The fixture's wallet already has the 520-byte script from AddCScript, so a fresh one is
    // needed to show that loading adds it.
    CWallet loaded;
    EXPECT_TRUE(loaded.LoadCScript(s520));
    EXPECT_TRUE(loaded.HaveCScript(CScriptID(s520)));
}

TEST_F(WalletObject, WatchOnlyScripts)
{
    std::vector<bool> notices;
    wallet->NotifyWatchonlyChanged.connect([&](bool fHave) { notices.push_back(fHave); });
    LOCK(wallet->cs_wallet);
    const CScript a = GetScriptForDestination(NewKeyID()), b = GetScriptForDestination(NewKeyID());
    EXPECT_TRUE(wallet->AddWatchOnly(a, 5000));
    // The first key time starts at 0, which stands for not set: 5000 replaces it, and after that
    // an earlier time wins, as 4000 does below.
    EXPECT_EQ(wallet->nFirstKeyTime, 5000);
    EXPECT_TRUE(wallet->AddWatchOnly(b, 4000));
    EXPECT_EQ(wallet->nFirstKeyTime, 4000);
    EXPECT_EQ(wallet->mapKeyMeta[CScriptID(a)].nKeyBirthTime, 5000);
    EXPECT_EQ(RecordTypes().count("watchs"), 2u);
    EXPECT_EQ(RecordTypes().count("watchmeta"), 2u);
    EXPECT_TRUE(wallet->RemoveWatchOnly(a)); // one left: no notice
    EXPECT_TRUE(wallet->RemoveWatchOnly(b)); // the last one
    // Both additions report true, and the one false comes from removing the last script.
    EXPECT_EQ(notices, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(RecordTypes().count("watchs"), 0u);
    EXPECT_EQ(wallet->mapKeyMeta.count(CScriptID(a)), 1u); // metadata stays in memory

    EXPECT_TRUE(wallet->LoadWatchOnly(a));
    EXPECT_TRUE(wallet->HaveWatchOnly(a));
    // Loading brings the script back into memory without a fourth notice and without writing a
    // "watchs" record.
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(RecordTypes().count("watchs"), 0u);
}

TEST_F(WalletObject, FeatureVersions)
{
    // The wallet's "minversion" record, or 0 when there is none.
    auto stored = [&]() {
        for (const auto& rec : Records()) {
            CDataStream ssKey(rec.first.data(), rec.first.data() + rec.first.size(), SERTYPE_DISK, CLIENT_VERSION);
            std::string strType;
            ssKey >> strType;
            if (strType != "minversion") continue;
            CDataStream ssValue(rec.second.data(), rec.second.data() + rec.second.size(), SERTYPE_DISK,
                                CLIENT_VERSION);
            int n;
            ssValue >> n;
            return n;
        }
        return 0;
    };
    struct Case {
        WalletFeature feature;
        bool fExplicit;
        // The wallet's version, its maximum version and the stored "minversion" expected after the
        // call.
        int nMin, nMax, nStored;
    };
    const Case cases[] = {
        {WALLETFEATURE_ENCRYPTION, false, 40000, 40000, 0},     // 40000 writes nothing
        {WALLETFEATURE_ENCRYPTION, true, 60000, 60000, 60000},  // explicit beyond the maximum: latest
        {WALLETFEATURE_HD, false, 130000, 130000, 130000},
    };
    for (const Case& c : cases) {
        // The new wallet is not loaded, so its versions start at the base. The cases share one
        // file, so the record is erased first and stored() sees what this case wrote.
        CWallet w("wallet.dat");
        { TestDB("wallet.dat").Erase(std::string("minversion")); }
        EXPECT_TRUE(w.SetMinVersion(c.feature, nullptr, c.fExplicit));
        EXPECT_EQ(w.nFeatureVersion, c.nMin);
        EXPECT_EQ(w.nMaxFeatureVersion, c.nMax);
        EXPECT_EQ(stored(), c.nStored);
    }
    // With the maximum raised first, an explicit request for 40000 is within bounds and taken
    // literally. In the second case above the maximum was still the base version, and the same
    // request went to 60000.
    EXPECT_TRUE(wallet->SetMaxVersion(WALLETFEATURE_LATEST));
    EXPECT_TRUE(wallet->SetMinVersion(WALLETFEATURE_ENCRYPTION, nullptr, true));
    EXPECT_EQ(wallet->nFeatureVersion, 40000); // allowed: taken as asked
    // Asking for a lower version succeeds without effect, whereas lowering the maximum below the
    // current version is refused.
    EXPECT_TRUE(wallet->SetMinVersion(WALLETFEATURE_BASE));
    EXPECT_EQ(wallet->nFeatureVersion, 40000); // never lowered
    EXPECT_FALSE(wallet->SetMaxVersion(WALLETFEATURE_BASE));
    EXPECT_EQ(wallet->nMaxFeatureVersion, WALLETFEATURE_LATEST);
}

} // namespace
