// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Salvage of wallet files: a damaged leaf page (records checked against
// what db5.3_dump -r and -R read of the same bytes), the kept copy of the
// original bytes (also when start-up trims the file before the salvage,
// and when it is killed at any step of it), keys-only mode with and
// without encryption, the meaning of each record of an encrypted wallet
// checked before it is written and at the first unlock, an encrypted
// wallet without its master key, and files with nothing to salvage, which
// stay where they were beside their kept copy.

#include <compat/process.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/testfiles.h>
#include <test/helpers/walletdbfixture.h>
#include <util/files.h>
#include <util/strformat.h>
#include <util/shutdown.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <util/warnings.h>
#include <wallet/crypter.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <set>

namespace fs = boost::filesystem;

namespace {

class WalletSalvage : public WalletDBTest
{
protected:
    const int64_t nTime = 1700000000;
    void SetUp() override
    {
        WalletDBTest::SetUp();
        SetMockTime(nTime);
    }
    void TearDown() override
    {
        SetMockTime(0);
        WalletDBTest::TearDown();
    }
    std::string Backup() const { return strprintf("wallet.%d.bak", nTime); }
    std::set<std::pair<std::string, std::string>> RecordSet(const std::string& file)
    {
        TestDB db(file, "r");
        auto all = db.All();
        return std::set<std::pair<std::string, std::string>>(all.begin(), all.end());
    }
    // The record types of a file.
    std::set<std::string> Types(const std::string& file)
    {
        std::set<std::string> types;
        for (const auto& r : RecordSet(file)) {
            CDataStream ss(r.first.data(), r.first.data() + r.first.size(), SERTYPE_DISK, CLIENT_VERSION);
            std::string t;
            ss >> t;
            types.insert(t);
        }
        return types;
    }
    void Detach()
    {
        bitdb.Flush(false);
    }
};

TEST_F(WalletSalvage, DamagedLeafMatchesDbDumpAndKeepsOriginal)
{
    {
        TestDB db("wallet.dat", "cr+");
        for (int i = 0; i < 300; i++) {
            ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), strprintf("addr%03d", i)), std::string(100, 'x')));
        }
    }
    ShutdownEnv();
    const fs::path p = DataDir() / "wallet.dat";
    std::string bytes = ReadFile(p);
    const size_t page = (bytes.size() / 2) & ~size_t(4095);
    for (size_t i = page + 26; i < page + 60; i++) bytes[i] = char(0xA5);
    WriteFile(p, bytes);

    // The independent reference: Berkeley DB's own salvage tool on a copy.
    const fs::path copy = DataDir() / "copy.dat";
    WriteFile(copy, bytes);
    const std::vector<CDBEnv::SalvagedRecord> ref = ReferenceSalvage(copy);
    ASSERT_FALSE(ref.empty());

    ASSERT_TRUE(bitdb.Open(DataDir()));
    std::string log = CaptureLog([] { CWalletDB::Recover(bitdb, "wallet.dat"); });
    EXPECT_NE(log.find("Kept a copy of wallet.dat as " + Backup() + "\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(DataDir() / Backup()), bytes); // the original survives
    EXPECT_EQ(FileMode(DataDir() / Backup()), 0600u);
    EXPECT_FALSE(fs::exists(DataDir() / "wallet.dat.salvage"));

    std::set<std::pair<std::string, std::string>> want;
    for (const auto& r : ref) {
        const std::string key(r.first.begin(), r.first.end());
        if (HasRecordType(key)) want.emplace(key, std::string(r.second.begin(), r.second.end()));
    }
    const auto got = RecordSet("wallet.dat");
    std::vector<std::pair<std::string, std::string>> onlyGot, onlyWant;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(onlyGot));
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(onlyWant));
    EXPECT_TRUE(onlyGot.empty()) << onlyGot.size() << " " << (onlyGot.empty() ? "" : onlyGot[0].first);
    EXPECT_TRUE(onlyWant.empty()) << onlyWant.size() << " " << (onlyWant.empty() ? "" : onlyWant[0].first);
    EXPECT_GT(got.size(), 200u);
}

TEST_F(WalletSalvage, KeysOnly)
{
    CKey key, key2;
    key.MakeNewKey(true);
    key2.MakeNewKey(true);
    CHDChain chain;
    {
        TestDB db("wallet.dat", "cr+");
        db.Write(std::make_pair(std::string("key"), key.GetPubKey()), std::make_pair(key.GetPrivKey(), uint256()));
        // A key record that does not decode.
        db.Write(std::make_pair(std::string("key"), key2.GetPubKey()), (unsigned char)1);
        db.Write(std::make_pair(std::string("name"), std::string("addr")), std::string("label"));
        db.Write(std::make_pair(std::string("pool"), int64_t(1)), CKeyPool(key.GetPubKey()));
        db.Write(std::string("hdchain"), chain);
    }
    Detach();
    std::string log = CaptureLog([] { EXPECT_TRUE(CWalletDB::Recover(bitdb, "wallet.dat", true)); });
    EXPECT_NE(log.find("WARNING: CWalletDB::Recover skipping key: "), std::string::npos) << log;
    const std::set<std::string> types = Types("wallet.dat");
    EXPECT_EQ(types, (std::set<std::string>{"key", "hdchain"}));
    EXPECT_EQ(RecordSet("wallet.dat").size(), 2u);
}

// A damaged page can yield a record whose type is sound and whose value is
// not: written back, it would make the wallet refuse the salvaged file.
TEST_F(WalletSalvage, RecordsThatDoNotLoadAreLeftOutAndCountAsLost)
{
    CKey key, key2;
    key.MakeNewKey(true);
    key2.MakeNewKey(true);
    {
        TestDB db("wallet.dat", "cr+");
        db.Write(std::make_pair(std::string("key"), key.GetPubKey()), std::make_pair(key.GetPrivKey(), uint256()));
        db.Write(std::make_pair(std::string("key"), key2.GetPubKey()), (unsigned char)1);
        db.Write(std::make_pair(std::string("name"), std::string("addr")), std::string("label"));
    }
    Detach();
    std::string log = CaptureLog([] { EXPECT_FALSE(CWalletDB::Recover(bitdb, "wallet.dat")); });
    EXPECT_NE(log.find("WARNING: CWalletDB::Recover skipping key: "), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: salvage of wallet.dat was partial"), std::string::npos) << log;
    EXPECT_EQ(Types("wallet.dat"), (std::set<std::string>{"key", "name", "version"}));
    CWallet wallet("wallet.dat");
    EXPECT_EQ(CWalletDB("wallet.dat", "r+").LoadWallet(&wallet), WALLETDB_LOAD_OK);
    EXPECT_TRUE(wallet.HaveKey(key.GetPubKey().GetID()));
}

// Plain keys beside encrypted ones on the live pages: an encryption that
// damage interrupted. None is dropped, in keys-only mode either.
TEST_F(WalletSalvage, KeysOnlyOfInterruptedEncryptionKeepsPlainKeys)
{
    CKey key;
    key.MakeNewKey(true);
    CKey key2;
    key2.MakeNewKey(true);
    {
        TestDB db("wallet.dat", "cr+");
        db.Write(std::make_pair(std::string("key"), key.GetPubKey()), std::make_pair(key.GetPrivKey(), uint256()));
        db.Write(std::make_pair(std::string("mkey"), 1u), CMasterKey());
        db.Write(std::make_pair(std::string("ckey"), key2.GetPubKey()), std::vector<unsigned char>(48, 7));
    }
    Detach();
    EXPECT_TRUE(CWalletDB::Recover(bitdb, "wallet.dat", true));
    const std::set<std::string> types = Types("wallet.dat");
    EXPECT_EQ(types, (std::set<std::string>{"key", "mkey", "ckey", "salvaged"}));
}

const char* const PASSPHRASE = "salvage test passphrase";

// An encrypted wallet's records written as the wallet writes them.
struct EncryptedRecords {
    CKeyingMaterial vMasterKey;
    CMasterKey kMasterKey;
    EncryptedRecords() : vMasterKey(32)
    {
        for (size_t i = 0; i < vMasterKey.size(); i++) vMasterKey[i] = static_cast<unsigned char>(i * 7 + 1);
        kMasterKey.vchDeriveSalt.assign(8, 0x5a);
        kMasterKey.nDeriveIterations = 100;
        CCrypter crypter;
        EXPECT_TRUE(crypter.SetKeyFromPassphrase(PASSPHRASE, kMasterKey.vchDeriveSalt, kMasterKey.nDeriveIterations,
                                                 kMasterKey.nDeriveMethod));
        EXPECT_TRUE(crypter.Encrypt(vMasterKey, kMasterKey.vchEncryptedKey));
    }
    std::vector<unsigned char> Crypted(const CKey& key) const
    {
        std::vector<unsigned char> out;
        EXPECT_TRUE(EncryptSecret(vMasterKey, CKeyingMaterial(key.begin(), key.end()), key.GetPubKey().GetHash(), out));
        return out;
    }
};

// A compressed public key whose x has no point on the curve.
CPubKey OffCurvePubKey()
{
    std::vector<unsigned char> bytes(33, 0);
    bytes[0] = 0x02;
    for (unsigned char x = 1;; x++) {
        bytes[32] = x;
        CPubKey pubkey(bytes.begin(), bytes.end());
        if (pubkey.IsValid() && !pubkey.IsFullyValid()) return pubkey;
    }
}

std::string Rec(const char* type, const CPubKey& pubkey)
{
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << std::make_pair(std::string(type), pubkey);
    return std::string(ss.begin(), ss.end());
}

// What each record means is checked before it is written: an encrypted
// key's public key must be a point, metadata must belong to a key that is
// kept (one that is not counts as a lost key). A damaged page can pair a
// key's value with another public key: at the first unlock that key is
// dropped, not the wallet (no shutdown), and the plain keys of an
// interrupted encryption are encrypted.
TEST_F(WalletSalvage, EncryptedWalletRecordsAreCheckedAndItUnlocks)
{
    const EncryptedRecords enc;
    CKey k1, k2, k3, k4;
    for (CKey* k : {&k1, &k2, &k3, &k4}) k->MakeNewKey(true);
    const CPubKey offCurve = OffCurvePubKey();
    {
        TestDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.Write(std::make_pair(std::string("mkey"), 1u), enc.kMasterKey));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("ckey"), k1.GetPubKey()), enc.Crypted(k1)));
        // k1's value under k4's public key, and under a key that is no point.
        ASSERT_TRUE(db.Write(std::make_pair(std::string("ckey"), k4.GetPubKey()), enc.Crypted(k1)));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("ckey"), offCurve), enc.Crypted(k1)));
        // Still in the clear: the encryption was cut short.
        ASSERT_TRUE(db.Write(std::make_pair(std::string("key"), k2.GetPubKey()),
                             std::make_pair(k2.GetPrivKey(), uint256())));
        for (const CKey* k : {&k1, &k2, &k3}) {
            ASSERT_TRUE(db.Write(std::make_pair(std::string("keymeta"), k->GetPubKey()), CKeyMetadata(nTime)));
        }
        ASSERT_TRUE(db.Write(std::make_pair(std::string("pool"), int64_t(1)), CKeyPool(k1.GetPubKey())));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("pool"), int64_t(2)), CKeyPool(k3.GetPubKey())));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), std::string("addr")), std::string("label")));
        // An HD chain whose master key is gone with the damage.
        CHDChain chain;
        chain.idMasterKey = k3.GetPubKey().GetID();
        ASSERT_TRUE(db.Write(std::string("hdchain"), chain));
    }
    Detach();
    EXPECT_FALSE(CWalletDB::Recover(bitdb, "wallet.dat")); // partial: k3 is gone
    EXPECT_FALSE(CWalletDB::LastRecoveryLacksMasterKey());
    // k3 is named by its metadata and its pool entry: one key lost.
    EXPECT_EQ(ReadFile(DataDir() / PartialSalvageMarkerName("wallet.dat")), Backup() + "\n1\n");
    const auto records = RecordSet("wallet.dat");
    std::set<std::string> keys;
    for (const auto& r : records) keys.insert(r.first);
    EXPECT_TRUE(keys.count(Rec("key", k2.GetPubKey())));
    EXPECT_TRUE(keys.count(Rec("ckey", k1.GetPubKey())));
    EXPECT_TRUE(keys.count(Rec("ckey", k4.GetPubKey())));
    EXPECT_FALSE(keys.count(Rec("ckey", offCurve)));
    EXPECT_TRUE(keys.count(Rec("keymeta", k2.GetPubKey())));
    EXPECT_FALSE(keys.count(Rec("keymeta", k3.GetPubKey())));
    EXPECT_EQ(Types("wallet.dat"),
              (std::set<std::string>{"ckey", "hdchain", "key", "keymeta", "mkey", "name", "pool", "salvaged", "version"}));

    {
        CWallet wallet("wallet.dat");
        ASSERT_EQ(CWalletDB("wallet.dat", "cr+").LoadWallet(&wallet), WALLETDB_LOAD_OK);
        EXPECT_TRUE(wallet.IsEncrypted());
        EXPECT_TRUE(wallet.IsSalvaged());
        EXPECT_EQ(wallet.PendingPlainKeyCount(), 1u);
        EXPECT_TRUE(wallet.HaveKey(k2.GetPubKey().GetID())); // its coins count while locked
        CKey got;
        EXPECT_FALSE(wallet.GetKey(k2.GetPubKey().GetID(), got)); // but it signs nothing
        EXPECT_FALSE(wallet.Unlock("wrong passphrase"));
        ASSERT_TRUE(wallet.Unlock(PASSPHRASE));
        EXPECT_FALSE(ShutdownRequested());
        EXPECT_FALSE(wallet.IsSalvaged());
        EXPECT_TRUE(wallet.GetKey(k1.GetPubKey().GetID(), got) && got == k1);
        EXPECT_TRUE(wallet.GetKey(k2.GetPubKey().GetID(), got) && got == k2);
        EXPECT_FALSE(wallet.HaveKey(k4.GetPubKey().GetID()));
        EXPECT_NE(GetWarnings("gui").find("1 encrypted keys kept by the salvage"), std::string::npos)
            << GetWarnings("gui");
        // Unlocked, the lost HD master key is replaced, and keys derive.
        EXPECT_NE(GetWarnings("gui").find("the HD seed of wallet.dat was lost"), std::string::npos);
        CKeyID idMaster;
        {
            LOCK(wallet.cs_wallet);
            idMaster = wallet.hdChainState.idMasterKey;
        }
        EXPECT_NE(idMaster, k3.GetPubKey().GetID());
        EXPECT_TRUE(wallet.HaveKey(idMaster));
        CPubKey fresh;
        EXPECT_TRUE(wallet.GetKeyFromPool(fresh));
        SetMiscWarning("");
    }
    Detach();
    std::set<std::string> after;
    for (const auto& r : RecordSet("wallet.dat")) after.insert(r.first);
    EXPECT_TRUE(after.count(Rec("ckey", k2.GetPubKey())));
    EXPECT_FALSE(after.count(Rec("key", k2.GetPubKey())));
    EXPECT_FALSE(after.count(Rec("ckey", k4.GetPubKey())));
    EXPECT_EQ(Types("wallet.dat").count("salvaged"), 0u);
    // The next start: an encrypted wallet like any other.
    CWallet wallet("wallet.dat");
    ASSERT_EQ(CWalletDB("wallet.dat", "cr+").LoadWallet(&wallet), WALLETDB_LOAD_OK);
    EXPECT_FALSE(wallet.IsSalvaged());
    ASSERT_TRUE(wallet.Unlock(PASSPHRASE));
    CKey got;
    EXPECT_TRUE(wallet.GetKey(k2.GetPubKey().GetID(), got) && got == k2);

    // Plain keys beside encrypted ones in a file no salvage wrote: damaged,
    // as before.
    {
        TestDB db("mixed.dat", "cr+");
        ASSERT_TRUE(db.Write(std::make_pair(std::string("mkey"), 1u), enc.kMasterKey));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("ckey"), k1.GetPubKey()), enc.Crypted(k1)));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("key"), k2.GetPubKey()),
                             std::make_pair(k2.GetPrivKey(), uint256())));
    }
    CWallet mixed("mixed.dat");
    EXPECT_EQ(CWalletDB("mixed.dat", "cr+").LoadWallet(&mixed), WALLETDB_CORRUPT);
}

// Encrypted keys without any master key could never be unlocked, and a
// start would take the wallet for a new one: the file stays as it is.
TEST_F(WalletSalvage, EncryptedKeysWithoutMasterKeyLeaveTheFileAsItIs)
{
    const EncryptedRecords enc;
    CKey k1;
    k1.MakeNewKey(true);
    {
        TestDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.Write(std::make_pair(std::string("ckey"), k1.GetPubKey()), enc.Crypted(k1)));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("keymeta"), k1.GetPubKey()), CKeyMetadata(nTime)));
        ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), std::string("addr")), std::string("label")));
    }
    ShutdownEnv();
    const std::string bytes = ReadFile(DataDir() / "wallet.dat");
    ASSERT_TRUE(bitdb.Open(DataDir()));
    EXPECT_FALSE(CWalletDB::Recover(bitdb, "wallet.dat"));
    EXPECT_TRUE(CWalletDB::LastRecoveryLacksMasterKey());
    EXPECT_EQ(ReadFile(DataDir() / "wallet.dat"), bytes);
    EXPECT_EQ(ReadFile(DataDir() / Backup()), bytes);
    EXPECT_FALSE(fs::exists(DataDir() / PartialSalvageMarkerName("wallet.dat")));
}

// A start-up check of a wallet file cut to half, with unwritten pages at
// its end, which the check cuts off before the environment opens.
class WalletSalvageStart : public WalletSalvage
{
protected:
    std::string found; // the file as the start finds it
    void SetUp() override
    {
        WalletSalvage::SetUp();
        {
            TestDB db("wallet.dat", "cr+");
            for (int i = 0; i < 300; i++) {
                ASSERT_TRUE(
                    db.Write(std::make_pair(std::string("name"), strprintf("addr%03d", i)), std::string(100, 'x')));
            }
        }
        ShutdownEnv();
        found = ReadFile(DataDir() / "wallet.dat");
        found.resize((found.size() / 2) & ~size_t(4095));
        found += std::string(2 * 4096, char(0xA5));
        WriteFile(DataDir() / "wallet.dat", found);
    }
    // CWallet::Verify, its result and the messages it showed.
    bool Start(std::vector<std::string>& boxes)
    {
        auto conn = uiInterface.ThreadSafeMessageBox.connect(
            [&boxes](const std::string& message, const std::string&, unsigned int) {
                boxes.push_back(message);
                return false;
            });
        bool ok = false;
        CaptureLog([&] { ok = CWallet::Verify(); });
        conn.disconnect();
        return ok;
    }
    // The files of the data directory byte-equal to the file as found.
    std::vector<std::string> CopiesOfFound()
    {
        std::vector<std::string> out;
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it) {
            const std::string name = it->path().filename().string();
            if (name != "wallet.dat" && fs::is_regular_file(it->path()) && ReadFile(it->path()) == found)
                out.push_back(name);
        }
        return out;
    }
};

TEST_F(WalletSalvageStart, TheCopyNamedIsTheFileAsFound)
{
    std::vector<std::string> boxes;
    EXPECT_FALSE(Start(boxes)); // partial: this start stops
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(Backup()), std::string::npos) << boxes[0];
    EXPECT_EQ(ReadFile(DataDir() / Backup()), found);
    EXPECT_EQ(FileMode(DataDir() / Backup()), 0600u);
    EXPECT_TRUE(fs::exists(DataDir() / PartialSalvageMarkerName("wallet.dat")));
    ShutdownEnv();
}

// Killed at each step of the salvage: what the next start must know is on
// the disk before the salvaged file takes the wallet's name, and a copy
// byte-equal to the file as found is kept.
TEST_F(WalletSalvageStart, KilledAtEachStepLosesNeitherTheCopyNorTheMarker)
{
    static std::string s_killAt;
    const char* const steps[] = {"salvage-copy-kept", "salvage-written", "salvage-marker-written", "salvage-swapped"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it) fs::remove_all(it->path());
        WriteFile(DataDir() / "wallet.dat", found);
        s_killAt = step;
        int fd = -1;
        const int pid = ForkWithPipe(
            [](int) {
                g_walletCrashPoint = [](const char* name) {
                    if (s_killAt == name) std::raise(SIGKILL);
                };
                CWallet::Verify();
                return 3; // the step never came
            },
            fd);
        ASSERT_GT(pid, 0);
        PipeClose(fd);
        ASSERT_EQ(WaitForProcess(pid), 128 + 9);
        const bool fSwapped = ReadFile(DataDir() / "wallet.dat") != found;
        EXPECT_EQ(fSwapped, std::string(step) == "salvage-swapped");
        if (fSwapped) {
            EXPECT_TRUE(fs::exists(DataDir() / PartialSalvageMarkerName("wallet.dat")));
        }
        EXPECT_FALSE(CopiesOfFound().empty());
        // The next start either loads what was salvaged (the marker still
        // tells of the loss) or stops again naming such a copy.
        std::vector<std::string> boxes;
        const bool ok = Start(boxes);
        const std::vector<std::string> copies = CopiesOfFound();
        if (ok) {
            EXPECT_TRUE(fSwapped);
            EXPECT_TRUE(fs::exists(DataDir() / PartialSalvageMarkerName("wallet.dat")));
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(std::any_of(copies.begin(), copies.end(),
                                    [&](const std::string& c) { return boxes[0].find(c) != std::string::npos; }))
                << boxes[0];
        }
        ShutdownEnv();
    }
    s_killAt.clear();
}

TEST_F(WalletSalvage, NonDatabaseFileLeftInPlace)
{
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a database", std::string(8192, 'z')},
    };
    ASSERT_TRUE(bitdb.Open(DataDir()));
    // Each time the file stays as it was, and so does the copy kept of it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(DataDir() / "wallet.dat", c.bytes);
        std::string log = CaptureLog([] { EXPECT_FALSE(CWalletDB::Recover(bitdb, "wallet.dat")); });
        const std::string copy = CWalletDB::LastRecoveryCopy();
        EXPECT_NE(log.find("Kept a copy of wallet.dat as " + copy + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Salvage(aggressive) found no records in " + copy + ".\n"), std::string::npos) << log;
        ASSERT_TRUE(fs::exists(DataDir() / "wallet.dat"));
        EXPECT_EQ(ReadFile(DataDir() / "wallet.dat"), c.bytes);
        EXPECT_EQ(ReadFile(DataDir() / copy), c.bytes);
    }

    // A database without records: nothing to salvage, and the file stays
    // under its name instead of leaving start-up to make a fresh one.
    fs::remove(DataDir() / "wallet.dat");
    {
        Db db(bitdb.Env(), 0);
        ASSERT_EQ(db.open(nullptr, "wallet.dat", "main", DB_BTREE, DB_CREATE, 0), 0);
        db.close(0);
    }
    const std::string empty = ReadFile(DataDir() / "wallet.dat");
    std::string log = CaptureLog([] { EXPECT_FALSE(CWalletDB::Recover(bitdb, "wallet.dat")); });
    const std::string copy = CWalletDB::LastRecoveryCopy();
    EXPECT_NE(log.find("Salvage(aggressive) found no records in " + copy + ".\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(DataDir() / "wallet.dat"), empty);
    EXPECT_EQ(ReadFile(DataDir() / copy), empty);
    // Three copies within one second, none over another.
    EXPECT_EQ(copy, strprintf("wallet.%d-2.bak", nTime));

    EXPECT_FALSE(IsKeyType("keymeta"));
    EXPECT_FALSE(IsKeyType("pool"));
    EXPECT_FALSE(IsKeyType(""));
    EXPECT_TRUE(IsKeyType("ckey"));
}

} // namespace
