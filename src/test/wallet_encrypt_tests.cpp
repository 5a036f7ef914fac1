// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Wallet encryption on a wallet file: across restarts the right passphrase
// unlocks, a wrong one fails, a changed one works; no plain key record and
// no old private key's bytes remain in the file or the environment's logs;
// a refused passphrase-change write keeps the old passphrase; and a process
// killed at any moment of an encryption leaves a wallet that is wholly
// plain or wholly encrypted.

#include <compat/process.h>
#include <test/helpers/ecc.h>
#include <test/helpers/testfiles.h>
#include <test/helpers/walletfixture.h>
#include <util/random.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace {

class WalletEncrypt : public WalletTest
{
protected:
    std::map<CKeyID, CKey> original; // every private key before encrypting

    // A plain HD wallet with a key pool and a few extra keys.
    void MakePlainWallet()
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->SetHDMasterKey(wallet->GenerateNewHDMasterKey()));
        ASSERT_TRUE(wallet->TopUpKeyPool(10));
        for (int i = 0; i < 3; i++) wallet->GenerateNewKey();
        std::set<CKeyID> ids;
        wallet->GetKeys(ids);
        for (const CKeyID& id : ids) ASSERT_TRUE(wallet->GetKey(id, original[id]));
    }
    // Closes the wallet and its environment, then loads the file again.
    void Reload()
    {
        wallet.reset();
        ShutdownEnv();
        wallet.reset(new CWallet("wallet.dat"));
        bool fFirstRun = false;
        ASSERT_EQ(wallet->LoadWallet(fFirstRun), WALLETDB_LOAD_OK);
    }
    // The record types of the file and how often each occurs.
    std::map<std::string, int> Types()
    {
        std::map<std::string, int> types;
        for (const auto& r : Records()) {
            CDataStream ss(r.first.data(), r.first.data() + r.first.size(), SERTYPE_DISK, CLIENT_VERSION);
            std::string t;
            ss >> t;
            types[t]++;
        }
        return types;
    }
    // Whether any old private key's 32 bytes appear in the data directory's
    // wallet file or the environment's log folder.
    std::string OldKeyBytesFoundIn()
    {
        std::vector<fs::path> files = {DataDir() / "wallet.dat"};
        if (fs::exists(DataDir() / "database")) {
            for (fs::directory_iterator it(DataDir() / "database"); it != fs::directory_iterator(); ++it) {
                files.push_back(it->path());
            }
        }
        for (const fs::path& p : files) {
            const std::string bytes = ReadFile(p);
            for (const auto& k : original) {
                const std::string secret(reinterpret_cast<const char*>(k.second.begin()), 32);
                if (bytes.find(secret) != std::string::npos) return p.string();
            }
        }
        return "";
    }
};

TEST_F(WalletEncrypt, PassphraseAcrossRestartsAndNoPlainKeyLeft)
{
    MakePlainWallet();
    CKeyID hdBefore;
    {
        LOCK(wallet->cs_wallet);
        hdBefore = wallet->hdChainState.idMasterKey;
    }
    ASSERT_FALSE(OldKeyBytesFoundIn().empty()); // the search finds plain keys

    int nStatus = 0;
    boost::signals2::scoped_connection c =
        wallet->NotifyStatusChanged.connect([&](CCryptoKeyStore*) { nStatus++; });
    ASSERT_TRUE(wallet->EncryptWallet("correct horse"));
    EXPECT_EQ(nStatus, 4);
    EXPECT_TRUE(wallet->IsEncrypted());
    EXPECT_TRUE(wallet->IsWalletLocked());
    {
        LOCK(wallet->cs_wallet);
        EXPECT_NE(wallet->hdChainState.idMasterKey, hdBefore); // a new seed
        // A new pool: none of its keys existed before.
        EXPECT_EQ(wallet->setKeyPool.size(), DEFAULT_KEYPOOL_SIZE);
        CWalletDB db("wallet.dat");
        for (int64_t nIndex : wallet->setKeyPool) {
            CKeyPool kp;
            ASSERT_TRUE(db.ReadPool(nIndex, kp));
            EXPECT_EQ(original.count(kp.vchPubKey.GetID()), 0u);
        }
        EXPECT_GE(wallet->nFeatureVersion, WALLETFEATURE_ENCRYPTION);
    }
    EXPECT_FALSE(wallet->EncryptWallet("again")); // once only
    c.disconnect();

    Reload();
    EXPECT_TRUE(wallet->IsEncrypted());
    EXPECT_TRUE(wallet->IsWalletLocked());
    EXPECT_FALSE(wallet->Unlock("wrong"));
    EXPECT_TRUE(wallet->IsWalletLocked());
    ASSERT_TRUE(wallet->Unlock("correct horse"));
    for (const auto& k : original) {
        CKey key;
        ASSERT_TRUE(wallet->GetKey(k.first, key));
        EXPECT_TRUE(key == k.second);
    }

    // A wrong old passphrase locks, even a wallet that was unlocked.
    EXPECT_FALSE(wallet->ChangeWalletPassphrase("wrong", "battery staple"));
    EXPECT_TRUE(wallet->IsWalletLocked());
    ASSERT_TRUE(wallet->ChangeWalletPassphrase("correct horse", "battery staple"));
    EXPECT_TRUE(wallet->IsWalletLocked()); // as it was
    ASSERT_TRUE(wallet->Unlock("battery staple"));
    ASSERT_TRUE(wallet->ChangeWalletPassphrase("battery staple", "staple"));
    EXPECT_FALSE(wallet->IsWalletLocked()); // as it was

    Reload();
    EXPECT_FALSE(wallet->Unlock("correct horse"));
    EXPECT_FALSE(wallet->Unlock("battery staple"));
    EXPECT_TRUE(wallet->Unlock("staple"));

    wallet.reset();
    ShutdownEnv();
    const std::map<std::string, int> types = Types();
    EXPECT_EQ(types.count("key"), 0u);
    EXPECT_EQ(types.count("wkey"), 0u);
    EXPECT_EQ(types.at("mkey"), 1);
    EXPECT_GE(types.at("ckey"), static_cast<int>(original.size()));
    EXPECT_EQ(OldKeyBytesFoundIn(), "");
}

TEST_F(WalletEncrypt, LogsHoldNoOldKeyRightAfterEncrypting)
{
    MakePlainWallet();
    ASSERT_TRUE(wallet->EncryptWallet("pw"));
    // While the wallet is still running, its environment's logs included.
    EXPECT_EQ(OldKeyBytesFoundIn(), "");
    // And the wallet goes on writing.
    ASSERT_TRUE(wallet->Unlock("pw"));
    CPubKey k;
    EXPECT_TRUE(wallet->GetKeyFromPool(k));
}

TEST_F(WalletEncrypt, CopiesThatStillHoldPlainKeysAreNamed)
{
    MakePlainWallet();
    // Files of 1 MiB (far beyond what locked memory takes at once): a
    // secret across the boundary of the scanner's 64 KiB pieces, one at the
    // very end, one in a file of another name, and a file of near misses.
    const std::string secret(reinterpret_cast<const char*>(original.begin()->second.begin()), 32);
    const size_t nSize = 1 << 20;
    auto with = [&](size_t at) {
        std::string bytes(nSize, '\x5a');
        bytes.replace(at, 32, secret);
        return bytes;
    };
    std::string nearMiss(nSize, '\x5a');
    for (size_t at = 0; at + 32 <= nSize; at += 4096) nearMiss.replace(at, 31, secret.substr(0, 31));
    WriteFile(DataDir() / "wallet.1700000000.bak", with(65536 - 10));
    WriteFile(DataDir() / "wallet.dat.1700000000.torn", with(nSize - 32));
    WriteFile(DataDir() / "wallet.1700000001.bak", nearMiss);
    WriteFile(DataDir() / "peers.dat", with(100));
    fs::create_directories(DataDir() / "database.1700000000.bak");
    WriteFile(DataDir() / "database.1700000000.bak" / "log.0000000001", with(4096));

    ASSERT_TRUE(wallet->EncryptWallet(SecureString("correct horse")));
    EXPECT_EQ(wallet->GetCopiesWithPlainKeys(),
              (std::vector<std::string>{"database.1700000000.bak/log.0000000001", "wallet.1700000000.bak",
                                        "wallet.dat.1700000000.torn"}));
    const std::string text = CopiesWithPlainKeysText(wallet->GetCopiesWithPlainKeys());
    EXPECT_NE(text.find("wallet.1700000000.bak"), std::string::npos) << text;
    EXPECT_TRUE(CopiesWithPlainKeysText({}).empty());
    // They are named, never removed.
    EXPECT_TRUE(fs::exists(DataDir() / "wallet.1700000000.bak"));
}

TEST_F(WalletEncrypt, NewKeysThatCannotBeStoredLeaveTheWalletLocked)
{
    // A wallet without a file cannot keep a key pool: the keys are
    // encrypted, the new pool fails.
    CWallet scratch;
    CKey key;
    key.MakeNewKey(true);
    {
        LOCK(scratch.cs_wallet);
        ASSERT_TRUE(scratch.AddKey(key));
    }
    EXPECT_FALSE(scratch.EncryptWallet("pw"));
    EXPECT_TRUE(scratch.IsEncrypted());
    EXPECT_TRUE(scratch.IsWalletLocked());
    ASSERT_TRUE(scratch.Unlock("pw"));
    CKey back;
    ASSERT_TRUE(scratch.GetKey(key.GetPubKey().GetID(), back));
    EXPECT_TRUE(back == key);
}

TEST_F(WalletEncrypt, RefusedPassphraseWriteKeepsTheOldPassphrase)
{
    MakePlainWallet();
    ASSERT_TRUE(wallet->EncryptWallet("old"));
    CMasterKey before;
    {
        LOCK(wallet->cs_wallet);
        before = wallet->mapMasterKeyRecords.begin()->second;
    }
    {
        bitdb.Flush(false);
        ScopedRefusedWrites refuse("wallet.dat");
        EXPECT_FALSE(wallet->ChangeWalletPassphrase("old", "new"));
    }
    EXPECT_TRUE(wallet->IsWalletLocked());
    {
        LOCK(wallet->cs_wallet);
        EXPECT_EQ(wallet->mapMasterKeyRecords.begin()->second.vchEncryptedKey, before.vchEncryptedKey);
        EXPECT_EQ(wallet->mapMasterKeyRecords.begin()->second.nDeriveIterations, before.nDeriveIterations);
    }
    EXPECT_FALSE(wallet->Unlock("new"));
    EXPECT_TRUE(wallet->Unlock("old"));
    Reload();
    EXPECT_TRUE(wallet->Unlock("old"));
}

TEST_F(WalletEncrypt, KilledDuringEncryptionLeavesWhollyPlainOrWhollyEncrypted)
{
    MakePlainWallet();
    wallet.reset();
    ShutdownEnv();
    const std::string plainFile = ReadFile(DataDir() / "wallet.dat");

    auto child = [](int fd) {
        CWallet w("wallet.dat");
        bool fFirstRun = false;
        if (w.LoadWallet(fFirstRun) != WALLETDB_LOAD_OK) return 2;
        const char go = 'L';
        if (!PipeWriteAll(fd, &go, 1)) return 3;
        if (!w.EncryptWallet("pw")) return 4;
        const char done = 'D';
        PipeWriteAll(fd, &done, 1);
        MilliSleep(10000); // wait to be killed
        return 5;
    };

    int64_t nDuration = 0;
    int nPlain = 0, nEncrypted = 0;
    for (int round = 0; round < 7; round++) {
        WriteFile(DataDir() / "wallet.dat", plainFile);
        fs::remove_all(DataDir() / "database");
        int fd = -1;
        const int pid = ForkWithPipe(child, fd);
        ASSERT_GT(pid, 0);
        char c = 0;
        ASSERT_EQ(PipeRead(fd, &c, 1), 1);
        ASSERT_EQ(c, 'L');
        const int64_t nStart = GetTimeMillis();
        if (round == 0) {
            // The first round measures how long an encryption takes.
            ASSERT_EQ(PipeRead(fd, &c, 1), 1);
            ASSERT_EQ(c, 'D');
            nDuration = GetTimeMillis() - nStart;
        } else {
            // Early points are denser: the commit comes after the
            // passphrase calibration, the new key pool takes the most time.
            MilliSleep(nDuration * (round - 1) * (round - 1) / 36 + GetRand(std::max<int64_t>(1, nDuration / 50)));
        }
        ASSERT_TRUE(KillProcessHard(pid));
        EXPECT_EQ(WaitForProcess(pid), 128 + 9);
        PipeClose(fd);

        // The next start: recovery from the logs, then the load.
        wallet.reset(new CWallet("wallet.dat"));
        bool fFirstRun = false;
        ASSERT_EQ(wallet->LoadWallet(fFirstRun), WALLETDB_LOAD_OK) << "round " << round;
        const std::map<std::string, int> types = Types();
        if (!wallet->IsEncrypted()) {
            nPlain++;
            EXPECT_EQ(types.count("mkey"), 0u) << round;
            EXPECT_EQ(types.count("ckey"), 0u) << round;
        } else {
            nEncrypted++;
            EXPECT_EQ(types.count("key"), 0u) << round;
            EXPECT_EQ(types.at("mkey"), 1) << round;
            EXPECT_TRUE(wallet->Unlock("pw")) << round;
        }
        for (const auto& k : original) {
            CKey key;
            ASSERT_TRUE(wallet->GetKey(k.first, key)) << round;
            EXPECT_TRUE(key == k.second) << round;
        }
        wallet.reset();
        ShutdownEnv();
    }
    EXPECT_GT(nEncrypted, 0);
    EXPECT_GT(nPlain, 0);
}

} // namespace
