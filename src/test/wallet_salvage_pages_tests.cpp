// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Salvage of wallet files damaged at random pages or cut short: each time
// the salvaged records are exactly those Berkeley DB's own salvage tool
// (db5.3_dump -R) finds in the same bytes, the damaged original survives
// byte for byte, and a file with nothing to salvage stays where it was.

#include <test/helpers/testfiles.h>
#include <test/helpers/walletdbfixture.h>
#include <util/files.h>
#include <util/random.h>
#include <util/strencodings.h>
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

typedef std::set<std::pair<std::string, std::string>> RecordSet;

class WalletSalvagePages : public WalletDBTest
{
protected:
    const int64_t nTime = 1700000000;
    std::string intact;

    void SetUp() override
    {
        WalletDBTest::SetUp();
        SetMockTime(nTime);
        {
            TestDB db("wallet.dat", "cr+");
            for (int i = 0; i < 400; i++) {
                ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), strprintf("addr%03d", i)),
                                     std::string(60 + i % 50, 'a' + i % 26)));
            }
        }
        ShutdownEnv();
        intact = ReadFile(DataDir() / "wallet.dat");
    }
    void TearDown() override
    {
        SetMockTime(0);
        WalletDBTest::TearDown();
    }
    // What Berkeley DB's tools read of the bytes (ReferenceSalvage: the
    // live pages first, then the aggressive salvage for the keys they
    // lack), of the pieces the aggressive salvage reads at damaged offsets
    // only those whose key starts with a record type, and of those only
    // the ones the wallet can read (a damaged page can give a sound type
    // with a value that does not decode).
    RecordSet Reference(const std::string& bytes)
    {
        const fs::path copy = DataDir() / "copy.dat";
        WriteFile(copy, bytes);
        const std::vector<CDBEnv::SalvagedRecord> ref = ReferenceSalvage(copy);
        fs::remove(copy);
        RecordSet out;
        std::set<std::string> keys;
        CWallet reader;
        CWalletScanState wss;
        for (const auto& r : ref) {
            std::string key(r.first.begin(), r.first.end());
            if (!HasRecordType(key)) continue;
            CDataStream ssKey(r.first, SERTYPE_DISK, CLIENT_VERSION), ssValue(r.second, SERTYPE_DISK, CLIENT_VERSION);
            std::string strType, strErr;
            LOCK(reader.cs_wallet);
            if (!ReadKeyValue(&reader, ssKey, ssValue, wss, strType, strErr) || !keys.insert(key).second) continue;
            out.emplace(key, std::string(r.second.begin(), r.second.end()));
        }
        return out;
    }
    RecordSet Salvaged()
    {
        TestDB db("wallet.dat", "r");
        const auto all = db.All();
        return RecordSet(all.begin(), all.end());
    }
    // Salvages damaged bytes put in place of the wallet file and checks the
    // outcome against the reference.
    void Check(const std::string& damaged, const std::string& what)
    {
        SCOPED_TRACE(what);
        const RecordSet want = Reference(damaged);
        WriteFile(DataDir() / "wallet.dat", damaged);
        const std::string backup = strprintf("wallet.%d.bak", nTime);
        fs::remove(DataDir() / backup);
        ASSERT_TRUE(bitdb.Open(DataDir()));
        CWalletDB::Recover(bitdb, "wallet.dat");
        EXPECT_EQ(ReadFile(DataDir() / backup), damaged); // kept whatever happens
        if (want.empty()) {
            // Nothing to salvage: the damaged file stays under its name.
            EXPECT_EQ(ReadFile(DataDir() / "wallet.dat"), damaged);
        } else {
            const RecordSet got = Salvaged();
            std::vector<std::pair<std::string, std::string>> onlyGot, onlyWant;
            std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(onlyGot));
            std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(onlyWant));
            EXPECT_TRUE(onlyGot.empty()) << onlyGot.size() << " records only salvaged, the first "
                                         << (onlyGot.empty() ? "" : HexStr(onlyGot[0].first));
            EXPECT_TRUE(onlyWant.empty()) << onlyWant.size() << " records only in the reference, the first "
                                          << (onlyWant.empty() ? "" : HexStr(onlyWant[0].first));
        }
        ShutdownEnv();
    }
};

TEST_F(WalletSalvagePages, RandomPagesMatchTheReferenceSalvage)
{
    const size_t nPages = intact.size() / 4096;
    ASSERT_GT(nPages, 4u);
    for (int round = 0; round < 6; round++) {
        // Any page but the first (the file's meta page) at a random offset.
        const size_t page = 1 + GetRand(nPages - 1);
        const size_t offset = GetRand(4096 - 64);
        std::string bytes = intact;
        for (size_t i = 0; i < 64; i++) bytes[page * 4096 + offset + i] = char(GetRand(256));
        Check(bytes, strprintf("page %u offset %u", page, offset));
    }
}

TEST_F(WalletSalvagePages, TruncatedFiles)
{
    const size_t nPages = intact.size() / 4096;
    for (size_t keep : {size_t(1), nPages / 2, nPages - 1}) {
        Check(intact.substr(0, keep * 4096), strprintf("%u of %u pages", keep, nPages));
        Check(intact.substr(0, keep * 4096 + 1000), strprintf("%u pages and 1000 bytes", keep));
    }
}

} // namespace
