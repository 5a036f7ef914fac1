// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Wallet start-up as the node's start-up runs it (Verify, InitLoadWallet,
// postInitProcess) on a regression-test chain, restarts, the option
// refusals, damaged and too-new files, and backups.

#include <node/chain.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/testfiles.h>
#include <test/helpers/walletdbfixture.h>
#include <util/args.h>
#include <util/config.h>
#include <util/files.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

class WalletInit : public testing::Test
{
protected:
    std::unique_ptr<ChainBuilder> chain;
    std::vector<std::string> errors, warnings;
    boost::signals2::connection conn;
    std::vector<std::string> setArgs;

    void SetUp() override
    {
        chain.reset(new ChainBuilder());
        chain->MineEmpty(3);
        conn = uiInterface.ThreadSafeMessageBox.connect(
            [this](const std::string& message, const std::string&, unsigned int style) {
                ((style & STYLE_ICON_ERROR) ? errors : warnings).push_back(message);
                return false;
            });
    }
    void TearDown() override
    {
        Unload();
        ShutdownEnv();
        conn.disconnect();
        {
            LOCK(cs_args);
            for (const std::string& a : setArgs) mapArgs.erase(a);
        }
        chain.reset(); // takes cs_main, which is never taken under cs_args
    }
    void SetArg(const std::string& a, const std::string& v)
    {
        ForceSetArg(a, v);
        setArgs.push_back(a);
    }
    void ClearArg(const std::string& a)
    {
        LOCK(cs_args);
        mapArgs.erase(a);
    }
    // What node shutdown does with the wallet.
    static void Unload()
    {
        if (!pwalletMain) return;
        pwalletMain->Flush(false);
        pwalletMain->Flush(true);
        UnregisterValidationInterface(pwalletMain);
        delete pwalletMain;
        pwalletMain = nullptr;
    }
    static void ShutdownEnv()
    {
        bitdb.Flush(true);
        bitdb.mapOpenDb.clear();
        bitdb.mapFileUseCount.clear();
        bitdb.Reset();
    }
    // Start-up's wallet steps in their order; the log of the run.
    bool Start(std::string* pLog = nullptr)
    {
        errors.clear();
        warnings.clear();
        bool ok = false;
        const std::string log = CaptureLog([&] { ok = CWallet::Verify() && CWallet::InitLoadWallet(); });
        if (pLog) *pLog = log;
        return ok;
    }
    void Restart()
    {
        Unload();
        ShutdownEnv();
    }
    fs::path WalletPath() const { return GetDataDir() / "wallet.dat"; }
    // A first start whose keys are born with the chain's blocks, so that
    // later rescans read them; the default key (invalid when it failed).
    CPubKey StartBornWithTheChain()
    {
        SetMockTime(chain->Tip()->GetBlockTime());
        const bool ok = Start();
        SetMockTime(0);
        if (!ok) return CPubKey();
        LOCK(pwalletMain->cs_wallet);
        return pwalletMain->pubkeyDefault;
    }
};

TEST_F(WalletInit, WalletNameWithFolderIsRefusedBeforeAnyFileIsTouched)
{
    const std::vector<std::string> refused = {"sub/w.dat", "/tmp/w.dat", "../w.dat", "./w.dat", ".."};
    for (const std::string& name : refused) {
        SetArg("-wallet", name);
        EXPECT_FALSE(Start()) << name;
        ASSERT_EQ(errors.size(), 1u) << name;
        EXPECT_EQ(errors[0], strprintf("Wallet %s resides outside data directory %s", name, GetDataDir()));
        EXPECT_FALSE(bitdb.IsOpen()) << name;
    }
    EXPECT_FALSE(fs::exists(GetDataDir() / "database"));
}

TEST_F(WalletInit, DisabledWalletStartsWithoutOne)
{
    SetArg("-disablewallet", "1");
    std::string log;
    EXPECT_TRUE(Start(&log));
    EXPECT_EQ(pwalletMain, nullptr);
    EXPECT_NE(log.find("Wallet disabled!\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(WalletPath()));
}

TEST_F(WalletInit, FirstRunMakesHDWalletAndSecondStartDoesNotRescan)
{
    std::string log;
    ASSERT_TRUE(Start(&log)) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(errors.empty() && warnings.empty());
    ASSERT_NE(pwalletMain, nullptr);
    EXPECT_NE(log.find("Performing wallet upgrade to 60000\n"), std::string::npos);
    EXPECT_EQ(log.find("Rescanning last"), std::string::npos) << log;
    CPubKey defaultKey;
    {
        LOCK(pwalletMain->cs_wallet);
        EXPECT_EQ(pwalletMain->nFeatureVersion, WALLETFEATURE_HD);
        EXPECT_TRUE(pwalletMain->IsHDEnabled());
        defaultKey = pwalletMain->pubkeyDefault;
        ASSERT_TRUE(defaultKey.IsValid());
        const auto it = pwalletMain->mapAddressBook.find(defaultKey.GetID());
        ASSERT_NE(it, pwalletMain->mapAddressBook.end());
        EXPECT_EQ(it->second.name, "");
        EXPECT_EQ(it->second.purpose, "receive");
    }
    {
        CWalletDB db("wallet.dat");
        CBlockLocator loc;
        ASSERT_TRUE(db.ReadBestBlock(loc));
        ASSERT_FALSE(loc.vHashes.empty());
        EXPECT_EQ(loc.vHashes[0], chainActive.Tip()->GetBlockHash());
    }
    boost::thread_group threads;
    pwalletMain->postInitProcess(threads);
    pwalletMain->postInitProcess(threads); // the flush thread starts once
    EXPECT_EQ(threads.size(), 1u);
    threads.interrupt_all();
    threads.join_all();

    // A clean shutdown leaves a self-contained file: no log folder remains,
    // and Berkeley DB's own dump tool reads a copy of it elsewhere, alone.
    Restart();
    EXPECT_FALSE(fs::exists(GetDataDir() / "database"));
    {
        TempDir elsewhere;
        const fs::path copy = fs::path(elsewhere.Path()) / "copy.dat", dump = fs::path(elsewhere.Path()) / "dump.txt";
        fs::copy_file(WalletPath(), copy);
        runCommand("db5.3_dump -f " + dump.string() + " " + copy.string());
        const std::string text = ReadFile(dump);
        EXPECT_NE(text.find("DATA=END"), std::string::npos);
        EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 200); // the key pool's records and more
    }
    ASSERT_TRUE(Start(&log));
    EXPECT_EQ(log.find("Rescanning last"), std::string::npos) << log;
    EXPECT_EQ(log.find("Performing wallet upgrade"), std::string::npos) << log;
    LOCK(pwalletMain->cs_wallet);
    EXPECT_EQ(pwalletMain->pubkeyDefault, defaultKey);
    EXPECT_TRUE(pwalletMain->IsHDEnabled());
}

TEST_F(WalletInit, StartAfterNewBlocksRescansOnlyThem)
{
    const CPubKey key = StartBornWithTheChain();
    ASSERT_TRUE(key.IsValid());
    Restart();
    // Blocks paying the wallet while it was not running.
    CMutableTransaction pay =
        chain->Spend({chain->CoinbaseOutpoint(1)}, {CTxOut(DORNIELS_PER_COIN, GetScriptForDestination(key.GetID()))});
    chain->MineEmpty(10);
    chain->Mine({pay});
    std::string log;
    ASSERT_TRUE(Start(&log));
    EXPECT_NE(log.find("Rescanning last 11 blocks (from block 3)...\n"), std::string::npos) << log;
    LOCK2(cs_main, pwalletMain->cs_wallet);
    EXPECT_EQ(pwalletMain->mapWallet.count(CTransaction(pay).GetHash()), 1u);
}

TEST_F(WalletInit, ZapKeepsOrLosesTheMetadataByMode)
{
    const CPubKey key = StartBornWithTheChain();
    ASSERT_TRUE(key.IsValid());
    chain->MineEmpty(10);
    CMutableTransaction pay =
        chain->Spend({chain->CoinbaseOutpoint(1)}, {CTxOut(DORNIELS_PER_COIN, GetScriptForDestination(key.GetID()))});
    chain->Mine({pay});
    const uint256 hash = CTransaction(pay).GetHash();
    {
        LOCK2(cs_main, pwalletMain->cs_wallet);
        CWalletTx& wtx = pwalletMain->mapWallet.at(hash);
        wtx.mapValue["comment"] = "rent";
        ASSERT_TRUE(CWalletDB("wallet.dat").WriteTx(wtx));
    }
    // Mode 1 brings the metadata back with the rescan, mode 2 does not.
    for (const char* mode : {"1", "2"}) {
        Restart();
        SetArg("-zapwallettxes", mode);
        SetArg("-rescan", "1"); // as the option interaction sets it
        ASSERT_TRUE(Start()) << mode;
        LOCK2(cs_main, pwalletMain->cs_wallet);
        ASSERT_EQ(pwalletMain->mapWallet.count(hash), 1u) << mode;
        EXPECT_EQ(pwalletMain->mapWallet.at(hash).mapValue.count("comment"), std::string(mode) == "1" ? 1u : 0u)
            << mode;
    }
    Restart();
    ClearArg("-zapwallettxes");
    ClearArg("-rescan");
    ASSERT_TRUE(Start());
    LOCK(pwalletMain->cs_wallet);
    EXPECT_EQ(pwalletMain->mapWallet.at(hash).mapValue.count("comment"), 0u); // written as zapped
}

TEST_F(WalletInit, UnopenableLogFolderIsMovedAsideOnce)
{
    fs::create_directories(GetDataDir());
    WriteFile(GetDataDir() / "database", "not a folder");
    SetMockTime(1700000000);
    std::string log;
    const bool ok = Start(&log);
    SetMockTime(0);
    ASSERT_TRUE(ok) << log;
    EXPECT_NE(log.find(strprintf("Moved old %s to %s. Retrying.\n", (GetDataDir() / "database").string(),
                                 (GetDataDir() / "database.1700000000.bak").string())),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadFile(GetDataDir() / "database.1700000000.bak"), "not a folder");
}

TEST_F(WalletInit, HDToggleAndDowngradeAreRefused)
{
    struct Case {
        const char* firstUseHD;
        const char* arg;
        const char* value;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"1", "-usehd", "0", "Error loading wallet.dat: You can't disable HD on a already existing HD wallet"},
        {"0", "-usehd", "1", "Error loading wallet.dat: You can't enable HD on a already existing non-HD wallet"},
        {"1", "-upgradewallet", "1", "Cannot downgrade wallet"},
        {"0", "-upgradewallet", "59999", "Cannot downgrade wallet"},
    };
    for (const Case& c : cases) {
        SetArg("-usehd", c.firstUseHD);
        ASSERT_TRUE(Start());
        Restart();
        ClearArg("-usehd");
        SetArg(c.arg, c.value);
        EXPECT_FALSE(Start()) << c.arg << "=" << c.value;
        ASSERT_EQ(errors.size(), 1u) << c.arg << "=" << c.value;
        EXPECT_EQ(errors[0], c.error);
        EXPECT_EQ(pwalletMain, nullptr);
        ShutdownEnv();
        // Nothing of the wallet is lost: the same records load again.
        ClearArg(c.arg);
        ASSERT_TRUE(Start()) << (errors.empty() ? "" : errors[0]);
        Restart();
        fs::remove(WalletPath());
    }
    // Not giving -usehd, and an upgrade to 0 (the latest), never fail.
    SetArg("-usehd", "0");
    ASSERT_TRUE(Start());
    Restart();
    ClearArg("-usehd");
    SetArg("-upgradewallet", "");
    ASSERT_TRUE(Start());
    LOCK(pwalletMain->cs_wallet);
    EXPECT_EQ(pwalletMain->nFeatureVersion, WALLETFEATURE_LATEST);
    EXPECT_EQ(pwalletMain->nMaxFeatureVersion, CLIENT_VERSION);
}

TEST_F(WalletInit, TooNewWalletFailsAndStaysAsItWas)
{
    ASSERT_TRUE(Start());
    Restart();
    {
        TestDB db("wallet.dat", "r+");
        ASSERT_TRUE(db.Write(std::string("minversion"), CLIENT_VERSION + 1));
    }
    ShutdownEnv();
    const std::string before = ReadFile(WalletPath());
    EXPECT_FALSE(Start());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error loading wallet.dat: Wallet requires newer version of Vestralon Core");
    ShutdownEnv();
    EXPECT_EQ(ReadFile(WalletPath()), before);
}

// The offset of the Berkeley DB btree leaf page that holds address-book
// names only (every key a "name" record) and among them `marker`, or 0.
// Page layout: the page size is the meta page's 32-bit field at 20; a page
// has its entry count at 20 (16 bits), its type at 25 (5: btree leaf), then
// the entries' 16-bit offsets from 26; an item is a 16-bit length, a type
// byte (1: plain data) and the bytes, keys and values alternating.
size_t AddressBookLeafPage(const std::string& file, const std::string& marker)
{
    auto u16 = [&](size_t at) { return size_t(uint8_t(file[at])) | size_t(uint8_t(file[at + 1])) << 8; };
    if (file.size() < 24) return 0;
    const size_t pagesize = u16(20) | u16(22) << 16;
    if (pagesize < 512 || pagesize > 65536) return 0;
    const std::string name("\x04name", 5);
    for (size_t page = pagesize; page + pagesize <= file.size(); page += pagesize) {
        const size_t entries = u16(page + 20);
        if (uint8_t(file[page + 25]) != 5 || entries < 2 || 26 + 2 * entries > pagesize) continue;
        bool onlyNames = true;
        for (size_t i = 0; i < entries && onlyNames; i += 2) {
            const size_t item = u16(page + 26 + 2 * i);
            onlyNames = item + 3 + name.size() <= pagesize && (uint8_t(file[page + item + 2]) & 0x7f) == 1 &&
                        file.compare(page + item + 3, name.size(), name) == 0;
        }
        if (onlyNames && file.substr(page, pagesize).find(marker) != std::string::npos) return page;
    }
    return 0;
}

TEST_F(WalletInit, DamagedWalletIsSalvagedOrLeftAsItWas)
{
    ASSERT_TRUE(Start());
    CPubKey key;
    {
        LOCK(pwalletMain->cs_wallet);
        key = pwalletMain->pubkeyDefault;
        // Enough address-book records that a damaged page of them holds
        // none of the keys. Fixed keys, so that the pages split alike in
        // every run and Berkeley DB's salvage meets the same damage.
        for (int i = 0; i < 300; i++) {
            unsigned char secret[32] = {1};
            secret[30] = uint8_t(i >> 8);
            secret[31] = uint8_t(i + 1);
            CKey k;
            k.Set(secret, secret + 32, true);
            pwalletMain->SetAddressBook(k.GetPubKey().GetID(), strprintf("label%03d%s", i, std::string(80, 'x')),
                                        "send");
        }
    }
    // Rewritten in key order, so that the pages split alike in every run
    // (the wallet's own keys are random) and the salvage meets the same
    // damage.
    ASSERT_TRUE(CDB::Rewrite("wallet.dat"));
    Restart();
    const std::string intact = ReadFile(WalletPath());
    const size_t page = AddressBookLeafPage(intact, "label150");
    ASSERT_NE(page, 0u);

    // A garbled leaf page: salvaged, a warning, start-up goes on with the
    // keys. A file cut short: what its pages still hold is salvaged, an
    // error, a copy of it is kept, and the next start loads the salvaged
    // records with a warning.
    for (const bool fTruncate : {false, true}) {
        std::string bytes = intact;
        if (fTruncate) {
            bytes.resize(page + 4096 + 100);
        } else {
            // The first eight records' offsets point off the page. The free
            // space between the offsets and the items, which holds leftovers
            // of earlier splits that an aggressive salvage would read as
            // items, is cleared.
            for (size_t i = page + 26; i < page + 58; i++) bytes[i] = char(0xA5);
            const size_t entries = uint8_t(bytes[page + 20]) | uint8_t(bytes[page + 21]) << 8;
            const size_t hoffset = uint8_t(bytes[page + 22]) | uint8_t(bytes[page + 23]) << 8;
            for (size_t i = page + 26 + 2 * entries; i < page + hoffset; i++) bytes[i] = 0;
        }
        WriteFile(WalletPath(), bytes);
        SetMockTime(1700000000);
        const bool ok = Start();
        SetMockTime(0);
        if (fTruncate) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(errors.size(), 1u);
            // The garbled case before kept its copy under the plain name.
            EXPECT_EQ(errors[0], strprintf("wallet.dat corrupt, salvage failed The file as it was before the salvage "
                                           "is kept as wallet.1700000000-1.bak in %s.",
                                           GetDataDir()));
            ShutdownEnv();
            EXPECT_EQ(ReadFile(GetDataDir() / "wallet.1700000000-1.bak"), bytes);
            // What the salvage read of the pages before the cut is in place;
            // the next start loads it and says it is partial.
            ASSERT_TRUE(Start()) << (errors.empty() ? "" : errors[0]);
            ASSERT_GE(warnings.size(), 1u);
            EXPECT_EQ(warnings.back().find("Warning: Wallet file wallet.dat was only partly salvaged; the damaged "
                                           "original is kept as wallet.1700000000-1.bak in "),
                      0u)
                << warnings.back();
            Restart();
        } else {
            ASSERT_TRUE(ok) << (errors.empty() ? "" : errors[0]);
            // The garbled page may also have held a record that no longer
            // decodes: then the load adds its own warning.
            ASSERT_GE(warnings.size(), 1u);
            ASSERT_LE(warnings.size(), 2u);
            if (warnings.size() == 2) {
                EXPECT_EQ(warnings[1], "Error reading wallet.dat! All keys read correctly, but transaction data or "
                                       "address book entries might be missing or incorrect.");
            }
            EXPECT_EQ(warnings[0], strprintf("Warning: Wallet file corrupt, data salvaged! Original wallet.dat saved "
                                             "as wallet.1700000000.bak in %s; if your balance or transactions are "
                                             "incorrect you should restore from a backup.",
                                             GetDataDir()));
            EXPECT_EQ(ReadFile(GetDataDir() / "wallet.1700000000.bak"), bytes); // the damaged original is kept
            {
                LOCK(pwalletMain->cs_wallet);
                EXPECT_TRUE(pwalletMain->HaveKey(key.GetID()));
                EXPECT_EQ(pwalletMain->pubkeyDefault, key);
                EXPECT_GT(pwalletMain->mapAddressBook.size(), 250u);
            }
            Restart();
        }
    }
}

TEST_F(WalletInit, PartialSalvageIsToldAtTheNextStartOnce)
{
    // What a partial salvage leaves beside the wallet file.
    fs::create_directories(GetDataDir());
    WriteFile(GetDataDir() / PartialSalvageMarkerName("wallet.dat"), "wallet.1700000000.bak\n");
    ASSERT_TRUE(Start());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], strprintf("Warning: Wallet file wallet.dat was only partly salvaged; the damaged original "
                                     "is kept as wallet.1700000000.bak in %s. At least 0 keys and 0 transactions "
                                     "of the wallet are missing. If your balance or transactions are incorrect you "
                                     "should restore from a backup.",
                                     GetDataDir()));
    EXPECT_FALSE(fs::exists(GetDataDir() / PartialSalvageMarkerName("wallet.dat")));
    Restart();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(WalletInit, BackupToFolderAndFileAndNeverOntoTheWallet)
{
    ASSERT_TRUE(Start());
    const fs::path folder = GetDataDir() / "backups";
    fs::create_directories(folder);
    const fs::path file = GetDataDir() / "copy.dat";
    WriteFile(file, "old contents");

    std::string log = CaptureLog([&] { EXPECT_TRUE(pwalletMain->BackupWallet(folder.string())); });
    EXPECT_NE(log.find(strprintf("copied wallet.dat to %s\n", (folder / "wallet.dat").string())), std::string::npos);
    EXPECT_TRUE(pwalletMain->BackupWallet(file.string()));
    // The backups are whole wallet files: the live file detached, byte-identical.
    EXPECT_EQ(ReadFile(folder / "wallet.dat"), ReadFile(WalletPath()));
    EXPECT_EQ(ReadFile(file), ReadFile(WalletPath()));
    {
        // And they open on their own.
        TestDB db("copy.dat", "r");
        EXPECT_GT(db.All().size(), 100u);
    }

    const std::string before = ReadFile(WalletPath());
    for (const fs::path& self : {WalletPath(), GetDataDir(), GetDataDir() / "." / "wallet.dat"}) {
        log = CaptureLog([&] { EXPECT_FALSE(pwalletMain->BackupWallet(self.string())) << self; });
        EXPECT_NE(log.find("the destination is the wallet file itself"), std::string::npos) << log;
    }
    EXPECT_EQ(ReadFile(WalletPath()), before);

    const fs::path unwritable = GetDataDir() / "nowhere" / "w.dat";
    log = CaptureLog([&] { EXPECT_FALSE(pwalletMain->BackupWallet(unwritable.string())); });
    EXPECT_NE(log.find(strprintf("error copying wallet.dat to %s - ", unwritable.string())), std::string::npos) << log;

    // The wallet goes on working after a backup.
    CPubKey k;
    EXPECT_TRUE(pwalletMain->GetKeyFromPool(k));
}

} // namespace
