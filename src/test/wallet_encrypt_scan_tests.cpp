// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// No private key that a wallet held before its encryption survives it
// anywhere in the data directory: every file is searched by an independent
// Python scanner for each key's raw 32 bytes, its DER record and its WIF
// text, after completed encryptions of wallets of about 100, 1,500 and
// 12,000 keys (HD and not), and after restarts that follow a SIGKILL at
// each named step between the commit of the encrypted keys and the end of
// the clean-up. Each time db5.3_verify accepts the file, every key decrypts
// with the passphrase, and balance and transactions are those of before.
// The same for a passphrase change and the old encrypted master key.

#include <common/base58.h>
#include <common/chainparams.h>
#include <compat/process.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/walletchain.h>
#include <util/config.h>
#include <util/strencodings.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>

namespace fs = boost::filesystem;

namespace {

const char* const PASSPHRASE = "correct horse";

// The step at which the child ends itself; empty: none.
std::string g_killAt;
void KillAtNamedPoint(const char* name)
{
    if (g_killAt == name) std::raise(SIGKILL);
}

class EncryptScan : public WalletChainTest
{
protected:
    TempDir outside; // what the test keeps beside the data directory
    std::map<CKeyID, CKey> original;
    CAmount nBalance = 0;
    std::set<uint256> txids;
    std::string plainFile;

    // A wallet of its chain key, nKeys generated keys (HD or not) and its
    // key pool, holding the chain's coinbases; closed afterwards, with its
    // file in the chain's data directory.
    void Build(int nKeys, bool fHD)
    {
        // The keys are made in a wallet without a file and stored in one
        // transaction: one write and checkpoint per key would take minutes.
        {
            CWallet scratch;
            LOCK(scratch.cs_wallet);
            if (fHD) {
                ASSERT_TRUE(scratch.SetHDMasterKey(scratch.GenerateNewHDMasterKey()));
            }
            for (int i = 0; i < nKeys; i++) scratch.GenerateNewKey();
            std::set<CKeyID> ids;
            scratch.GetKeys(ids);
            CWalletDB db("wallet.dat");
            ASSERT_TRUE(db.BeginTxn());
            for (const CKeyID& id : ids) {
                CKey key;
                ASSERT_TRUE(scratch.GetKey(id, key));
                ASSERT_TRUE(db.WriteKey(key.GetPubKey(), key.GetPrivKey(), scratch.mapKeyMeta[id]));
            }
            if (fHD) {
                ASSERT_TRUE(db.WriteHDChain(scratch.hdChainState));
            }
            ASSERT_TRUE(db.CommitTxn());
        }
        wallet.reset(new CWallet("wallet.dat"));
        bool fFirstRun = false;
        ASSERT_EQ(wallet->LoadWallet(fFirstRun), WALLETDB_LOAD_OK);
        ASSERT_EQ(wallet->IsHDEnabled(), fHD);
        FollowChain();
        {
            LOCK2(cs_main, wallet->cs_wallet);
            ASSERT_TRUE(wallet->TopUpKeyPool(20));
            // A record larger than a page: the copy keeps overflow pages.
            ASSERT_TRUE(wallet->AddDestData(chain->Key().GetPubKey().GetID(), "big", BigValue()));
            std::set<CKeyID> ids;
            wallet->GetKeys(ids);
            for (const CKeyID& id : ids) ASSERT_TRUE(wallet->GetKey(id, original[id]));
            for (const auto& item : wallet->mapWallet) txids.insert(item.first);
        }
        nBalance = wallet->GetBalance();
        ASSERT_GT(nBalance, 0);
        ASSERT_EQ(txids.size(), 12u);
        const fs::path home = bitdb.Home();
        Close();
        if (!fs::equivalent(home, GetDataDir())) {
            fs::copy_file(home / "wallet.dat", GetDataDir() / "wallet.dat", fs::copy_options::overwrite_existing);
            fs::remove(home / "wallet.dat");
        }
        plainFile = ReadWhole(GetDataDir() / "wallet.dat");
    }
    void Close()
    {
        if (wallet) UnregisterValidationInterface(wallet.get());
        wallet.reset();
        ShutdownEnv();
    }
    // Opens the wallet the way a start does: the file check, then the load.
    void Start()
    {
        ASSERT_TRUE(CWallet::Verify());
        wallet.reset(new CWallet("wallet.dat"));
        bool fFirstRun = false;
        ASSERT_EQ(wallet->LoadWallet(fFirstRun), WALLETDB_LOAD_OK);
        RegisterValidationInterface(wallet.get());
    }
    static std::string BigValue() { return std::string(6000, 'b') + "end"; }
    static std::string ReadWhole(const fs::path& p)
    {
        std::ifstream f(p.string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // The scanner's hit lines over the whole data directory for every
    // original key and the extra byte strings.
    std::vector<std::string> Scan(const std::vector<std::vector<unsigned char>>& extra = {})
    {
        std::string input;
        for (const auto& k : original) {
            input += "key " + HexStr(k.second.begin(), k.second.end()) + (k.second.IsCompressed() ? " 1\n" : " 0\n");
        }
        for (const auto& e : extra) input += "raw " + HexStr(e) + "\n";
        const std::vector<unsigned char>& prefix = Params().Base58Prefix(CChainParams::SECRET_KEY);
        std::vector<std::string> lines =
            SplitLines(RunPython("wallet_key_scan.py", input, {GetDataDir(false).string(), HexStr(prefix)}));
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) lines.pop_back(); // the count
        return lines;
    }
    // With the wallet closed: the file verifies, no rewrite leftover, and
    // the wallet, started again, is encrypted and whole.
    void CheckEncryptedWallet(const std::string& strPassphrase, const std::string& what)
    {
        Close();
        const std::string file = (GetDataDir() / "wallet.dat").string();
        EXPECT_EQ(std::system(("db5.3_verify -q " + file + " >/dev/null 2>&1").c_str()), 0) << what;
        EXPECT_FALSE(fs::exists(GetDataDir() / RewriteCopyName("wallet.dat"))) << what;
        EXPECT_FALSE(fs::exists(GetDataDir() / RewriteBackupName("wallet.dat"))) << what;
        Start();
        {
            CWalletDB db("wallet.dat", "r");
            EXPECT_FALSE(db.ReadRewritePending()) << what;
        }
        EXPECT_TRUE(wallet->IsEncrypted()) << what;
        EXPECT_TRUE(wallet->IsWalletLocked()) << what;
        ASSERT_TRUE(wallet->Unlock(SecureString(strPassphrase.begin(), strPassphrase.end()))) << what;
        for (const auto& k : original) {
            CKey key;
            ASSERT_TRUE(wallet->GetKey(k.first, key)) << what;
            EXPECT_TRUE(key == k.second) << what;
        }
        EXPECT_EQ(wallet->GetBalance(), nBalance) << what;
        std::set<uint256> now;
        {
            LOCK(wallet->cs_wallet);
            for (const auto& item : wallet->mapWallet) now.insert(item.first);
        }
        EXPECT_EQ(now, txids) << what;
        std::string big;
        EXPECT_TRUE(wallet->GetDestData(chain->Key().GetPubKey().GetID(), "big", &big)) << what;
        EXPECT_EQ(big, BigValue()) << what;
        wallet->Lock();
    }
    // The plain wallet back in place, without logs or leftovers.
    void RestorePlain()
    {
        Close();
        fs::remove_all(GetDataDir() / "database");
        fs::remove(GetDataDir() / RewriteCopyName("wallet.dat"));
        fs::remove(GetDataDir() / RewriteBackupName("wallet.dat"));
        std::ofstream(GetDataDir().string() + "/wallet.dat", std::ios::binary | std::ios::trunc) << plainFile;
    }
    // A child process that loads the wallet and runs op, killed by
    // SIGKILL at the named step.
    void KilledAt(const std::string& point, const std::function<bool(CWallet&)>& op)
    {
        Close();
        g_killAt = point;
        auto child = [&](int) {
            CWallet w("wallet.dat");
            bool fFirstRun = false;
            if (w.LoadWallet(fFirstRun) != WALLETDB_LOAD_OK) return 2;
            g_walletCrashPoint = KillAtNamedPoint;
            if (!op(w)) return 3;
            return 4; // the named step never came
        };
        int fd = -1;
        const int pid = ForkWithPipe(child, fd);
        ASSERT_GT(pid, 0);
        PipeClose(fd);
        EXPECT_EQ(WaitForProcess(pid), 128 + 9) << point;
        g_killAt.clear();
    }
};

// The steps from the commit of the encrypted keys to the end, in order.
const char* const ENCRYPTION_STEPS[] = {
    "encryption-committed",   "encryption-unlocked", "encryption-new-hd-key", "encryption-new-key-pool",
    "rewrite-copying",        "rewrite-copied",      "rewrite-scrubbed",      "rewrite-moved-aside",
    "rewrite-swapped",        "logs-removed",        "rewrite-pending-erased",
};

TEST_F(EncryptScan, ScannerFindsEveryFormOfAPlainKey)
{
    Build(10, true);
    // The plain file holds every key as a DER record.
    std::set<std::string> kinds;
    for (const std::string& line : Scan()) kinds.insert(line.substr(0, line.find(' ')));
    EXPECT_EQ(kinds.count("der"), 1u);
    // And a key's WIF text, as this program writes it, is found too.
    const CKey& key = original.begin()->second;
    std::ofstream(GetDataDir().string() + "/note.txt") << "x " << CKorvaneSecret(key).ToString() << " y\n";
    bool fWif = false;
    for (const std::string& line : Scan()) fWif |= line.compare(0, 4, "wif ") == 0;
    EXPECT_TRUE(fWif);
}

TEST_F(EncryptScan, CompletedEncryptionLeavesNoPlainKey)
{
    struct {
        int nKeys;
        bool fHD;
    } cases[] = {{100, false}, {100, true}, {1500, false}, {1500, true}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.nKeys) + (c.fHD ? " HD" : " plain");
        Build(c.nKeys, c.fHD);
        ASSERT_FALSE(Scan().empty()) << what;
        Start();
        ASSERT_TRUE(wallet->EncryptWallet(PASSPHRASE)) << what;
        // While the wallet still runs, its environment's logs included.
        EXPECT_EQ(Scan(), std::vector<std::string>()) << what;
        CheckEncryptedWallet(PASSPHRASE, what);
        EXPECT_EQ(Scan(), std::vector<std::string>()) << what;
        TearDown();
        original.clear();
        txids.clear();
        SetUp();
    }
}

TEST_F(EncryptScan, CompletedEncryptionOf12000Keys)
{
    Build(12000, true);
    Start();
    ASSERT_TRUE(wallet->EncryptWallet(PASSPHRASE));
    CheckEncryptedWallet(PASSPHRASE, "12000 HD");
    EXPECT_EQ(Scan(), std::vector<std::string>());
}

TEST_F(EncryptScan, KilledAtEachStepAfterTheCommitLeavesNoPlainKey)
{
    Build(100, true);
    int nRounds = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (const char* point : ENCRYPTION_STEPS) {
            RestorePlain();
            KilledAt(point, [](CWallet& w) { return w.EncryptWallet(PASSPHRASE); });
            // The next start finishes the clean-up before the wallet is used.
            Start();
            EXPECT_TRUE(wallet->IsEncrypted()) << point;
            EXPECT_EQ(Scan(), std::vector<std::string>()) << point;
            CheckEncryptedWallet(PASSPHRASE, point);
            EXPECT_EQ(Scan(), std::vector<std::string>()) << point;
            nRounds++;
        }
    }
    EXPECT_GE(nRounds, 20);
}

TEST_F(EncryptScan, PassphraseChangeLeavesNoOldMasterKey)
{
    Build(100, false);
    Start();
    ASSERT_TRUE(wallet->EncryptWallet(PASSPHRASE));
    const char* const steps[] = {"", "passphrase-committed", "rewrite-copied", "rewrite-swapped", "logs-removed"};
    SecureString strOld = PASSPHRASE;
    int n = 0;
    for (const char* point : steps) {
        std::vector<unsigned char> oldKey;
        {
            LOCK(wallet->cs_wallet);
            oldKey = wallet->mapMasterKeyRecords.begin()->second.vchEncryptedKey;
        }
        ASSERT_EQ(Scan({oldKey}).size(), 1u) << point; // the live record
        const std::string strNewText = "staple " + std::to_string(n++);
        const SecureString strNew(strNewText.begin(), strNewText.end());
        if (*point == '\0') {
            ASSERT_TRUE(wallet->ChangeWalletPassphrase(strOld, strNew));
        } else {
            KilledAt(point, [&](CWallet& w) { return w.ChangeWalletPassphrase(strOld, strNew); });
            Start();
        }
        EXPECT_EQ(Scan({oldKey}), std::vector<std::string>()) << point;
        EXPECT_FALSE(wallet->Unlock(strOld)) << point;
        CheckEncryptedWallet(strNewText, point);
        EXPECT_EQ(Scan({oldKey}), std::vector<std::string>()) << point;
        strOld = strNew;
    }
}

} // namespace
