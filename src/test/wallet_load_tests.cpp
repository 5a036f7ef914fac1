// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Loading wallet files written through the storage layer: the result
// classification as one table, the round trip of a written wallet, the
// upgrade of old transaction records, renumbering of order positions and
// the zapping of selected transactions with the wallet's indexes.

#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/walletfixture.h>
#include <util/args.h>
#include <util/hash.h>
#include <util/strformat.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Puts raw records into a database file with TestDB, runs CWalletDB::LoadWallet on a CWallet, then
// checks the returned result, the wallet's maps, the log and what the file holds afterwards.
// WriteKey and MakeTx supply records; the TestDB that writes them lives in an inner scope, so it
// is destroyed before the load starts. Whether a load changed the file is seen by comparing
// Records() snapshots or by loading the same file into a second CWallet. Some loads switch on the
// global -rescan argument, so the test that checks it has to clear it before each load.
class WalletLoad : public WalletTest
{
protected:
    CKey key;

    void SetUp() override
    {
        WalletTest::SetUp();
        key.MakeNewKey(true);
    }
    // Stores the private key with a hash over the public key bytes followed by the private key
    // bytes. With fGoodHash false the key itself stays intact and just one bit of the hash is
    // wrong, so a load can fail on the hash comparison alone.
    void WriteKey(TestDB& db, const CKey& k, bool fGoodHash)
    {
        CPubKey pub = k.GetPubKey();
        CPrivKey priv = k.GetPrivKey();
        std::vector<unsigned char> v(pub.begin(), pub.end());
        v.insert(v.end(), priv.begin(), priv.end());
        uint256 h = Hash(v.begin(), v.end());
        if (!fGoodHash) *h.begin() ^= 1;
        db.Write(std::make_pair(std::string("key"), pub), std::make_pair(priv, h));
        db.Write(std::make_pair(std::string("keymeta"), pub), CKeyMetadata(1000));
    }
    // The input index n is what makes one transaction differ from another, so a second call with
    // the same n gives the same hash. The order position is wallet data outside that hash, which
    // is why a record written from MakeTx(2, 0) is later looked up with MakeTx(2).GetHash().
    CWalletTx MakeTx(uint32_t n, int64_t nOrderPos = -1)
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(uint256S("77"), n));
        mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
        CWalletTx wtx(nullptr, MakeSharedTransaction(mtx));
        wtx.nOrderPosition = nOrderPos;
        return wtx;
    }
};

TEST_F(WalletLoad, Classification)
{
    struct Case {
        const char* name;
        std::function<void(TestDB&)> fill;
        WalletDBResult expect;
        // Whether the load must leave -rescan switched on. That is expected for unreadable or
        // misfiled transaction records, but not for a bad name or a corrupt key.
        bool fRescan;
        const char* logText;
    };
    CKey other;
    // Uncompressed on purpose of the record order: this public key serializes with length prefix
    // 65, the compressed one in the fixture with 33. In a store sorted by key bytes the fixture's
    // record, the one with the bad hash in "key hash corrupt", is therefore read first, and
    // finding this key afterwards shows that reading continued.
    other.MakeNewKey(false);
    // In "too new" the stored minversion 3000001 is one above CLIENT_VERSION (3000000), so the
    // wallet is refused although its key record is good.
    const Case cases[] = {
        {"clean", [&](TestDB& db) { WriteKey(db, key, true); }, WALLETDB_LOAD_OK, false, "Keys: 1 plaintext, 0 encrypted, 1 w/ metadata, 1 total\n"},
        {"too new", [&](TestDB& db) { db.Write(std::string("minversion"), 3000001); WriteKey(db, key, true); },
         WALLETDB_TOO_NEW, false, ""},
        {"bad name", [&](TestDB& db) {
             WriteKey(db, key, true);
             // The whole value is the byte 0xfd. Read as the length prefix of a string it
             // announces two more bytes, which are not there, so decoding the name fails.
             db.Write(std::make_pair(std::string("name"), std::string("x")), (unsigned char)0xfd);
         }, WALLETDB_NONCRITICAL_ERROR, false, ""},
        {"bad tx", [&](TestDB& db) {
             WriteKey(db, key, true);
             db.Write(std::make_pair(std::string("tx"), uint256S("01")), (unsigned char)0xfd);
         }, WALLETDB_NONCRITICAL_ERROR, true, ""},
        {"tx key mismatch", [&](TestDB& db) {
             // The record decodes well, but its key is not the hash of the transaction stored
             // under it.
             db.Write(std::make_pair(std::string("tx"), uint256S("02")), MakeTx(0, 0));
         }, WALLETDB_NONCRITICAL_ERROR, true, ""},
        {"key hash corrupt", [&](TestDB& db) {
             WriteKey(db, key, false);
             WriteKey(db, other, true);
         }, WALLETDB_CORRUPT, false, "Error reading wallet database: CPubKey/CPrivKey corrupt\n"},
        {"duplicate mkey", [&](TestDB& db) { db.Write(std::make_pair(std::string("mkey"), 7u), CMasterKey()); },
         WALLETDB_CORRUPT, false, "Error reading wallet database: duplicate CMasterKey id 7\n"},
        {"needs rewrite", [&](TestDB& db) {
             // The 48 equal bytes are filler rather than a real encrypted key. The load still gets
             // as far as asking for a rewrite, which an encrypted key together with file version
             // 50000 calls for.
             db.Write(std::make_pair(std::string("ckey"), key.GetPubKey()), std::vector<unsigned char>(48, 1));
             db.Write(std::string("version"), 50000);
         }, WALLETDB_NEED_REWRITE, false, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = strprintf("case%d.dat", i++);
        {
            TestDB db(file, "cr+");
            c.fill(db);
        }
        // mapArgs outlives the loop pass: without this, the -rescan set by "bad tx" would still be
        // there when "key hash corrupt" expects it to be off.
        mapArgs.erase("-rescan");
        CWallet w(file);
        // A file holds one record per key, so the duplicate cannot be written there. Id 7 is put
        // into the wallet's memory instead, and the record in the file then collides with it.
        if (std::string(c.name) == "duplicate mkey") w.mapMasterKeyRecords[7] = CMasterKey();
        WalletDBResult res = WALLETDB_LOAD_OK;
        std::string log = CaptureLog([&] { res = CWalletDB(file, "cr+").LoadWallet(&w); });
        EXPECT_EQ(res, c.expect);
        EXPECT_EQ(GetBoolArg("-rescan", false), c.fRescan);
        EXPECT_NE(log.find(c.logText), std::string::npos) << log;
        if (c.expect == WALLETDB_CORRUPT && std::string(c.name) == "key hash corrupt") {
            EXPECT_TRUE(w.HaveKey(other.GetPubKey().GetID())); // the scan went on
        }
        if (c.expect == WALLETDB_NEED_REWRITE) {
            TestDB db(file, "r");
            int nVersion = 0;
            EXPECT_TRUE(db.Read(std::string("version"), nVersion));
            EXPECT_EQ(nVersion, 50000); // not upgraded
        }
    }
    // Keeps the setting of the last loads from reaching other tests in the same process.
    mapArgs.erase("-rescan");
}

TEST_F(WalletLoad, RoundTripAndUpgrade)
{
    {
        TestDB db("wallet.dat");
        WriteKey(db, key, true);
        // The loader treats 10300 as 300, which the "nFileVersion = 300" log line below confirms.
        db.Write(std::string("version"), 10300);
        db.Write(std::string("minversion"), 60000);
        db.Write(std::make_pair(std::string("pool"), int64_t(3)), CKeyPool(key.GetPubKey()));
        // An old-layout record: marker 31500, nothing after it.
        CWalletTx old = MakeTx(0, 0);
        old.fReceivedTimeIsTxTime = 31500;
        db.Write(std::make_pair(std::string("tx"), old.GetHash()), old);
    }
    std::string log;
    WalletDBResult res;
    log = CaptureLog([&] { res = CWalletDB("wallet.dat", "cr+").LoadWallet(wallet.get()); });
    ASSERT_EQ(res, WALLETDB_LOAD_OK) << log;
    EXPECT_EQ(wallet->nFeatureVersion, 60000);
    EXPECT_NE(log.find("nFileVersion = 300\n"), std::string::npos);
    const uint256 hash = MakeTx(0).GetHash();
    EXPECT_NE(log.find(strprintf("LoadWallet() repairing tx ver=%d %s\n", 31500, hash.ToString())), std::string::npos);
    EXPECT_EQ(wallet->mapWallet.at(hash).fReceivedTimeIsTxTime, 0u);
    EXPECT_TRUE(wallet->HaveKey(key.GetPubKey().GetID()));
    EXPECT_EQ(wallet->setKeyPool.count(3), 1u);

    // Written back: the repaired record and "version" 3000000; a second
    // load changes nothing in the file.
    auto before = Records();
    // A new object starts with empty maps, so what it shows after loading can come from the file
    // alone.
    CWallet again("wallet.dat");
    ASSERT_EQ(CWalletDB("wallet.dat", "cr+").LoadWallet(&again), WALLETDB_LOAD_OK);
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(again.mapWallet.at(hash).fReceivedTimeIsTxTime, 0u);
    int nVersion = 0;
    TestDB db("wallet.dat", "r");
    EXPECT_TRUE(db.Read(std::string("version"), nVersion));
    EXPECT_EQ(nVersion, CLIENT_VERSION);
}

TEST_F(WalletLoad, ReorderByTime)
{
    {
        TestDB db("wallet.dat");
        // By receive time the items are a (10), b (20), c (30) and the accounting entry (40). The
        // first takes 0, which pushes b from its stored 0 to 1; c and the entry follow with 2 and
        // 3, and the next free position is 4.
        CWalletTx a = MakeTx(1, -1), b = MakeTx(2, 0), c = MakeTx(3, -1);
        a.nReceivedTime = 10;
        b.nReceivedTime = 20;
        c.nReceivedTime = 30;
        for (const CWalletTx* w : {&a, &b, &c}) db.Write(std::make_pair(std::string("tx"), w->GetHash()), *w);
        // An entry of another account without a position takes one too.
        CAccountingEntry e;
        e.strAccount = "other";
        e.nTime = 40;
        db.Write(std::make_pair(std::string("acentry"), std::make_pair(e.strAccount, uint64_t(1))), e);
    }
    ASSERT_EQ(CWalletDB("wallet.dat", "cr+").LoadWallet(wallet.get()), WALLETDB_LOAD_OK);
    EXPECT_EQ(wallet->mapWallet.at(MakeTx(1).GetHash()).nOrderPosition, 0);
    EXPECT_EQ(wallet->mapWallet.at(MakeTx(2).GetHash()).nOrderPosition, 1);
    EXPECT_EQ(wallet->mapWallet.at(MakeTx(3).GetHash()).nOrderPosition, 2);
    EXPECT_EQ(wallet->nNextOrderPos, 4);
    ASSERT_EQ(wallet->listAccountingEntries.size(), 1u);
    EXPECT_EQ(wallet->listAccountingEntries.front().nOrderPosition, 3);
    // -1 marks an item without a position, so an index entry left under it would mean the
    // renumbering missed one.
    EXPECT_EQ(wallet->mapOrderedTxItems.count(-1), 0u);

    // Repeating the load with a fresh wallet shows that the new positions were written to the file
    // and not just kept in memory.
    CWallet again("wallet.dat");
    ASSERT_EQ(CWalletDB("wallet.dat", "cr+").LoadWallet(&again), WALLETDB_LOAD_OK);
    EXPECT_EQ(again.mapWallet.at(MakeTx(2).GetHash()).nOrderPosition, 1);
    EXPECT_EQ(again.listAccountingEntries.front().nOrderPosition, 3);
}

// Items that had positions but are not in time order with the ones that
// had none: the renumbered history still gives every item a position of its
// own, keeps the order of the old positions and puts the new ones by time.
TEST_F(WalletLoad, ReorderGivesEveryItemItsOwnPosition)
{
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned int, int64_t>> items; // receive time, position read
        // Runs parallel to items: entry k is the position wanted for the transaction built from
        // items[k].
        std::vector<int64_t> expect;                         // positions afterwards
        // One more than the highest position in expect, so the next item added cannot collide.
        int64_t nNext;
    };
    // In "gap taken twice" the item at 10 takes 0, the old 1 moves to 2, the item at 30 takes 3
    // and the old 2 moves to 4. In "old positions behind" the old positions 0, 1, 2, 3 become 1,
    // 2, 3, 5, still in their order, although the first two were received last; the new item at 30
    // gets 4, between its neighbours in time.
    const Case cases[] = {
        // Renumbered on its own: 0, 2, 3 and 3 for the item at 40.
        {"gap taken twice", {{10, -1}, {20, 1}, {30, -1}, {40, 2}}, {0, 2, 3, 4}, 5},
        {"old positions behind", {{10, -1}, {20, 2}, {30, -1}, {40, 3}, {50, 0}, {60, 1}}, {0, 3, 4, 5, 1, 2}, 6},
        {"one position twice", {{10, 0}, {20, 0}, {30, -1}}, {0, 1, 2}, 3},
        {"dense", {{10, -1}, {20, 0}, {30, -1}}, {0, 1, 2}, 3},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = strprintf("reorder%d.dat", i++);
        std::vector<uint256> ids;
        {
            TestDB db(file, "cr+");
            uint32_t n = 0;
            for (const auto& item : c.items) {
                CWalletTx w = MakeTx(n++, item.second);
                w.nReceivedTime = item.first;
                db.Write(std::make_pair(std::string("tx"), w.GetHash()), w);
                // Remembers the hashes in the order of items, because the database and mapWallet
                // need not keep that order.
                ids.push_back(w.GetHash());
            }
        }
        CWallet w(file);
        ASSERT_EQ(CWalletDB(file, "cr+").LoadWallet(&w), WALLETDB_LOAD_OK);
        for (size_t k = 0; k < ids.size(); k++) EXPECT_EQ(w.mapWallet.at(ids[k]).nOrderPosition, c.expect[k]) << k;
        EXPECT_EQ(w.nNextOrderPos, c.nNext);
        // The file holds the same: a second load renumbers nothing.
        CWallet again(file);
        ASSERT_EQ(CWalletDB(file, "cr+").LoadWallet(&again), WALLETDB_LOAD_OK);
        for (size_t k = 0; k < ids.size(); k++) EXPECT_EQ(again.mapWallet.at(ids[k]).nOrderPosition, c.expect[k]) << k;
        EXPECT_EQ(again.nNextOrderPos, c.nNext);
    }
}

// An accounting entry that cannot be read, in a file that also needs its
// positions renumbered: the scan does not decode entries once it has seen
// an item without a position, so the damage shows only when the entries are
// listed. The load reports a damaged file like any other unreadable entry,
// with nothing upgraded or renumbered.
TEST_F(WalletLoad, UnreadableEntryBehindUnorderedTransaction)
{
    {
        TestDB db("wallet.dat");
        // Older than CLIENT_VERSION, so an upgrade would rewrite this record and show up in the
        // comparison of Records() below.
        db.Write(std::string("version"), 60000);
        CWalletTx a = MakeTx(1, -1);
        db.Write(std::make_pair(std::string("tx"), a.GetHash()), a);
        db.Write(std::make_pair(std::string("acentry"), std::make_pair(std::string(""), uint64_t(1))), (unsigned char)0xfd);
    }
    const auto before = Records();
    // Starts as success, so a load that throws before assigning fails the result check as well.
    WalletDBResult res = WALLETDB_LOAD_OK;
    EXPECT_NO_THROW(res = CWalletDB("wallet.dat", "cr+").LoadWallet(wallet.get()));
    EXPECT_EQ(res, WALLETDB_NONCRITICAL_ERROR);
    EXPECT_EQ(Records(), before);
}

TEST_F(WalletLoad, ZapSelectDropsIndexesAndReturnsAscending)
{
    std::vector<uint256> ids;
    {
        TestDB db("wallet.dat");
        for (uint32_t n = 0; n < 4; ++n) {
            CWalletTx w = MakeTx(n, n);
            db.Write(std::make_pair(std::string("tx"), w.GetHash()), w);
            ids.push_back(w.GetHash());
        }
    }
    ASSERT_EQ(CWalletDB("wallet.dat", "cr+").LoadWallet(wallet.get()), WALLETDB_LOAD_OK);
    // The request is out of creation order and names a hash the wallet does not have. The unknown
    // hash is skipped without an error and does not appear in out.
    std::vector<uint256> in = {ids[2], uint256S("99"), ids[0]}, out;
    // Held to the end of the test, over both zaps and the direct reads of the wallet's maps.
    LOCK(wallet->cs_wallet);
    ASSERT_EQ(CWalletDB("wallet.dat").ZapSelectTx(wallet.get(), in, out), WALLETDB_LOAD_OK);
    // The ids were collected in creation order, which says nothing about how the hashes compare,
    // so the expected list is sorted too.
    std::vector<uint256> expect = {ids[0], ids[2]};
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(out, expect);
    EXPECT_EQ(wallet->mapWallet.size(), 2u);
    EXPECT_EQ(wallet->mapOrderedTxItems.size(), 2u);
    // The index refers to transactions by pointer. An entry that stayed behind after its
    // transaction was erased from mapWallet would dangle, so each remaining one must lead to a
    // transaction still held.
    for (const auto& item : wallet->mapOrderedTxItems) EXPECT_TRUE(wallet->mapWallet.count(item.second.first->GetHash()));
    for (const auto& s : wallet->mapOutpointSpends) EXPECT_TRUE(wallet->mapWallet.count(s.second));

    std::vector<CWalletTx> zapped;
    // Takes the two transactions that the selective zap left and hands them back in zapped; the
    // search after it must then find none.
    ASSERT_EQ(CWalletDB("wallet.dat").ZapWalletTx(wallet.get(), zapped), WALLETDB_LOAD_OK);
    EXPECT_EQ(zapped.size(), 2u);
    std::vector<uint256> left;
    std::vector<CWalletTx> leftTx;
    ASSERT_EQ(CWalletDB("wallet.dat").FindWalletTx(wallet.get(), left, leftTx), WALLETDB_LOAD_OK);
    EXPECT_TRUE(left.empty());
}

} // namespace
