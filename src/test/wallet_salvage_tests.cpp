// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Salvage of wallet files: a damaged leaf page (records checked against
// db5.3_dump -R, the same aggressive salvage, of the same bytes), the kept
// copy of the original bytes, keys-only mode with and without encryption,
// and files with nothing to salvage, which stay where they were beside
// their kept copy.

#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/testfiles.h>
#include <test/helpers/walletdbfixture.h>
#include <util/files.h>
#include <util/strformat.h>
#include <util/time.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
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
    const fs::path dump = DataDir() / "dump.txt";
    runCommand("db5.3_dump -R -f " + dump.string() + " " + copy.string() + " 2>/dev/null");
    std::vector<CDBEnv::SalvagedRecord> ref;
    CDBEnv::ParseSalvageDump(ReadFile(dump), ref);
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

TEST_F(WalletSalvage, KeysOnlyOfEncryptedWalletDropsPlainKeys)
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
    EXPECT_EQ(types, (std::set<std::string>{"mkey", "ckey"}));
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
