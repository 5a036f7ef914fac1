// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet file's records. Every record type is written through CWalletDB,
// the file is closed cleanly, db5.3_verify checks it and db5.3_dump, parsed
// by an independent Python reader of the record layouts (wallet_dump.py),
// shows every key byte for byte and decodes every value, the folded fields
// of wallet transactions and the comment extension of accounting entries
// among them. Then the rules of the compound writers, the refusal of
// strings the reader would refuse, truncated values and the ordered listing
// of accounting entries.

#include <key/key.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/walletdbfixture.h>
#include <util/strencodings.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class WalletRecords : public WalletDBTest
{
};

// Exposes the generic access of the typed handle.
class RawWalletDB : public CWalletDB
{
public:
    using CWalletDB::CWalletDB;
    using CWalletDB::Read;
    using CWalletDB::Write;
};

uint256 H(unsigned char b)
{
    uint256 h;
    std::fill(h.begin(), h.end(), b);
    h.begin()[0] = 0x10;
    return h;
}

CKey NewKey(bool compressed = true)
{
    CKey k;
    k.MakeNewKey(compressed);
    return k;
}

CWalletTx MakeTx(int n)
{
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(H(n), 1));
    mtx.vout.push_back(CTxOut(5000 + n, CScript() << OP_TRUE));
    return CWalletTx(nullptr, MakeSharedTransaction(std::move(mtx)));
}

// A value stored as exactly these bytes.
struct RawBytes {
    std::string b;
    template <typename S>
    void Serialize(S& s) const { s.write(b.data(), b.size()); }
};

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(WalletRecords, EveryRecordAsDumpedByBerkeleyDB)
{
    const CKey key = NewKey(), key2 = NewKey(false);
    const CPubKey pub = key.GetPubKey(), pub2 = key2.GetPubKey();
    const std::string P = HexStr(pub), P2 = HexStr(pub2);
    const CScript script = GetScriptForDestination(pub.GetID());
    const std::string S = HexStr(script);
    nAccountingEntryNumber = 0;
    std::vector<std::string> expected;

    CWalletTx wtx = MakeTx(1);
    const CWalletTx plain = MakeTx(2);
    {
        CWalletDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.WriteName("VaddrX", "label one"));
        ASSERT_TRUE(db.WritePurpose("VaddrX", "receive"));
        ASSERT_TRUE(db.WriteDestData("VaddrX", "rr0", "payload"));
        expected.push_back("name VaddrX : label one");
        expected.push_back("purpose VaddrX : receive");
        expected.push_back("destdata VaddrX rr0 : payload");

        wtx.hashContainingBlock = H(0x33);
        wtx.nPosInBlock = 3;
        wtx.mapValue["comment"] = "hi";
        wtx.mapValue["version"] = "stale";
        wtx.vOrderEntries.emplace_back("Message", "m");
        wtx.fReceivedTimeIsTxTime = 1;
        wtx.nReceivedTime = 1700000000;
        wtx.nSmartTime = 1700000005;
        wtx.fSentByMe = true;
        wtx.strSendingAccount = "acct";
        wtx.nOrderPosition = 7;
        ASSERT_TRUE(db.WriteTx(wtx));
        // The folded keys are gone from memory after the write.
        EXPECT_EQ(wtx.mapValue, (mapValue_t{{"comment", "hi"}}));
        expected.push_back("tx " + wtx.GetHash().GetHex() + " : block=" + H(0x33).GetHex() +
                           " pos=3 map={comment=hi,fromaccount=acct,n=7,timesmart=1700000005,version=stale}"
                           " order={Message=m} txtime=1 received=1700000000 fromme=1 spent=0");
        ASSERT_TRUE(db.WriteTx(plain));
        expected.push_back("tx " + plain.GetHash().GetHex() + " : block=" + uint256().GetHex() +
                           " pos=-1 map={fromaccount=} order={} txtime=0 received=0 fromme=0 spent=0");

        CAccountingEntry e;
        e.strAccount = "a";
        e.nCreditDebit = -500000000;
        e.nTime = 1700000100;
        e.strOtherAccount = "b";
        e.strComment = "x";
        ASSERT_TRUE(db.WriteAccountingEntry_Backend(e)); // number 1, no extension
        expected.push_back("acentry a 1 : credit=-500000000 time=1700000100 other=b comment=x");
        e.nOrderPosition = 7;
        ASSERT_TRUE(db.WriteAccountingEntry_Backend(e)); // number 2, map with "n"
        EXPECT_EQ(e.strComment, "x");
        EXPECT_TRUE(e.mapValue.empty());
        expected.push_back("acentry a 2 : credit=-500000000 time=1700000100 other=b comment=x map={n=7} extra=");
        e.nOrderPosition = -1;
        e.mapValue["k"] = "v";
        e.vchExtra = {0xde, 0xad};
        ASSERT_TRUE(db.WriteAccountingEntry(256, e));
        expected.push_back("acentry a 256 : credit=-500000000 time=1700000100 other=b comment=x map={k=v} extra=dead");

        CAccount acc;
        acc.vchPubKey = pub;
        ASSERT_TRUE(db.WriteAccount("a", acc));
        expected.push_back("acc a : pub=" + P);

        CKeyMetadata meta(1234);
        meta.strHDPath = "m/0'/0'/1'";
        meta.idHDMaster = pub2.GetID();
        ASSERT_TRUE(db.WriteKey(pub, key.GetPrivKey(), meta));
        expected.push_back("key " + P + " : priv=214 hash=ok");
        expected.push_back("keymeta " + P + " : meta v10 t1234 path=m/0'/0'/1' id=" + HexStr(pub2.GetID()));
        CKeyMetadata basic(99);
        basic.nMetaVersion = CKeyMetadata::VERSION_BASIC;
        const std::vector<unsigned char> crypted(48, 0x5c);
        ASSERT_TRUE(db.WriteCryptedKey(pub2, crypted, basic));
        expected.push_back("ckey " + P2 + " : crypted=" + HexStr(crypted));
        expected.push_back("keymeta " + P2 + " : meta v1 t99");

        CMasterKey mk;
        mk.vchEncryptedKey.assign(48, 0x11);
        mk.vchDeriveSalt.assign(8, 0x22);
        mk.nDeriveIterations = 54321;
        ASSERT_TRUE(db.WriteMasterKey(1, mk));
        expected.push_back("mkey 1 : enc=" + HexStr(mk.vchEncryptedKey) + " salt=2222222222222222 method=0 iter=54321 params=");

        ASSERT_TRUE(db.WriteCScript(CScriptID(script), script));
        expected.push_back("cscript " + HexStr(CScriptID(script)) + " : script=" + S);
        ASSERT_TRUE(db.WriteWatchOnly(script, CKeyMetadata(5)));
        expected.push_back("watchs " + S + " : char=1");
        expected.push_back("watchmeta " + S + " : meta v10 t5 path= id=" + HexStr(CKeyID()));

        CBlockLocator loc({H(1), H(2)});
        ASSERT_TRUE(db.WriteBestBlock(loc));
        expected.push_back("bestblock : locator=");
        expected.push_back("bestblock_nomerkle : locator=" + H(1).GetHex() + "," + H(2).GetHex());
        ASSERT_TRUE(db.WriteOrderPosNext(8));
        expected.push_back("orderposnext : 8");
        ASSERT_TRUE(db.WriteDefaultKey(pub));
        expected.push_back("defaultkey : pub=" + P);
        CKeyPool pool(pub2);
        pool.nPoolTime = 1600000000;
        ASSERT_TRUE(db.WritePool(5, pool));
        expected.push_back("pool 5 : pool v3000000 t1600000000 pub=" + P2);
        ASSERT_TRUE(db.WriteMinVersion(60000));
        expected.push_back("minversion : 60000");
        CHDChain chain;
        chain.nNextChildIndex = 17;
        chain.idMasterKey = pub.GetID();
        ASSERT_TRUE(db.WriteHDChain(chain));
        expected.push_back("hdchain : chain v1 next=17 id=" + HexStr(pub.GetID()));
        expected.push_back("version : 3000000");
    }
    ShutdownEnv();

    const std::string file = (DataDir() / "wallet.dat").string();
    EXPECT_EQ(std::system(("db5.3_verify -q " + file + " >/dev/null 2>&1").c_str()), 0);
    const std::vector<std::string> got = SplitLines(RunPython("wallet_dump.py", "", {file}));
    EXPECT_EQ(Sorted(got), Sorted(expected));

    // And this program reads back what it wrote.
    RawWalletDB db("wallet.dat", "r+");
    CWalletTx back;
    ASSERT_TRUE(db.Read(std::make_pair(std::string("tx"), wtx.GetHash()), back));
    EXPECT_EQ(back.GetHash(), wtx.GetHash());
    EXPECT_EQ(back.strSendingAccount, "acct");
    EXPECT_EQ(back.nOrderPosition, 7);
    EXPECT_EQ(back.nSmartTime, 1700000005u);
    EXPECT_EQ(back.mapValue, (mapValue_t{{"comment", "hi"}}));
    EXPECT_EQ(back.nPosInBlock, 3);
    EXPECT_TRUE(back.fSentByMe);
    ASSERT_TRUE(db.Read(std::make_pair(std::string("tx"), plain.GetHash()), back));
    EXPECT_EQ(back.nOrderPosition, -1);
    EXPECT_EQ(back.nSmartTime, 0u);
    EXPECT_TRUE(back.mapValue.empty());

    std::list<CAccountingEntry> entries;
    db.ListAccountCreditDebit("a", entries);
    ASSERT_EQ(entries.size(), 3u);
    // Key order: the number's little-endian bytes, so 256 comes first.
    auto it = entries.begin();
    EXPECT_EQ(it->nEntryNumber, 256u);
    EXPECT_EQ(it->mapValue, (mapValue_t{{"k", "v"}}));
    EXPECT_EQ(it->vchExtra, (std::vector<unsigned char>{0xde, 0xad}));
    ++it;
    EXPECT_EQ(it->nEntryNumber, 1u);
    EXPECT_EQ(it->nOrderPosition, -1);
    ++it;
    EXPECT_EQ(it->nEntryNumber, 2u);
    EXPECT_EQ(it->nOrderPosition, 7);
    EXPECT_EQ(it->strComment, "x");
    EXPECT_TRUE(it->mapValue.empty());
    EXPECT_EQ(db.GetAccountCreditDebit("*"), -1500000000);
    EXPECT_EQ(db.GetAccountCreditDebit("b"), 0);
}

TEST_F(WalletRecords, CompoundWriters)
{
    const CKey key = NewKey();
    const CPubKey pub = key.GetPubKey();
    CWalletDB db("wallet.dat", "cr+");
    RawWalletDB raw("wallet.dat", "r+");
    const unsigned int before = CWalletDB::GetUpdateCounter();
    ASSERT_TRUE(db.WriteKey(pub, key.GetPrivKey(), CKeyMetadata(1)));
    EXPECT_GT(CWalletDB::GetUpdateCounter(), before);
    // Metadata already there: no second key record.
    EXPECT_FALSE(db.WriteKey(pub, key.GetPrivKey(), CKeyMetadata(2)));

    // The encrypted key replaces the metadata and the plain key.
    const std::vector<unsigned char> crypted(48, 0x42);
    ASSERT_TRUE(db.WriteCryptedKey(pub, crypted, CKeyMetadata(3)));
    CKeyMetadata meta;
    ASSERT_TRUE(raw.Read(std::make_pair(std::string("keymeta"), pub), meta));
    EXPECT_EQ(meta.nKeyBirthTime, 3);
    std::pair<CPrivKey, uint256> plain;
    EXPECT_FALSE(raw.Read(std::make_pair(std::string("key"), pub), plain));
    // A second encrypted key for it fails as a whole: the metadata stays.
    EXPECT_FALSE(db.WriteCryptedKey(pub, crypted, CKeyMetadata(4)));
    ASSERT_TRUE(raw.Read(std::make_pair(std::string("keymeta"), pub), meta));
    EXPECT_EQ(meta.nKeyBirthTime, 3);
    // Inside the caller's transaction, the failed write leaves the
    // transaction usable and undoes nothing of it.
    ASSERT_TRUE(db.BeginTxn());
    ASSERT_TRUE(db.WriteOrderPosNext(11));
    EXPECT_FALSE(db.WriteCryptedKey(pub, crypted, CKeyMetadata(5)));
    ASSERT_TRUE(db.CommitTxn());
    int64_t pos = 0;
    ASSERT_TRUE(raw.Read(std::string("orderposnext"), pos));
    EXPECT_EQ(pos, 11);

    // Best block: an empty "bestblock" yields the other one.
    CBlockLocator loc;
    EXPECT_FALSE(db.ReadBestBlock(loc));
    ASSERT_TRUE(db.WriteBestBlock(CBlockLocator({H(7)})));
    ASSERT_TRUE(db.ReadBestBlock(loc));
    EXPECT_EQ(loc.vHashes, std::vector<uint256>{H(7)});
    ASSERT_TRUE(raw.Write(std::string("bestblock"), CBlockLocator({H(8)})));
    ASSERT_TRUE(db.ReadBestBlock(loc));
    EXPECT_EQ(loc.vHashes, std::vector<uint256>{H(8)});

    // Watch-only pairs, accounts, key pool.
    const CScript script = GetScriptForDestination(pub.GetID());
    ASSERT_TRUE(db.WriteWatchOnly(script, CKeyMetadata(1)));
    ASSERT_TRUE(db.EraseWatchOnly(script));
    char c = 0;
    EXPECT_FALSE(raw.Read(std::make_pair(std::string("watchs"), script), c));
    CAccount acc;
    acc.vchPubKey = pub;
    EXPECT_FALSE(db.ReadAccount("nobody", acc));
    EXPECT_FALSE(acc.vchPubKey.IsValid());
    CKeyPool kp;
    EXPECT_FALSE(db.ReadPool(1, kp));
    ASSERT_TRUE(db.WritePool(1, CKeyPool(pub)));
    ASSERT_TRUE(db.ReadPool(1, kp));
    EXPECT_EQ(kp.vchPubKey, pub);
    ASSERT_TRUE(db.ErasePool(1));
    EXPECT_FALSE(db.ReadPool(1, kp));

    // Running entry numbers continue after the highest one seen.
    nAccountingEntryNumber = 41;
    CAccountingEntry e;
    e.strAccount = "z";
    ASSERT_TRUE(db.WriteAccountingEntry_Backend(e));
    std::list<CAccountingEntry> entries;
    db.ListAccountCreditDebit("z", entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().nEntryNumber, 42u);
}

// The plain key cannot be erased (another transaction holds its page, and
// transactions are told not to wait for locks): the encrypted key and its
// metadata are not written either.
TEST_F(WalletRecords, EncryptedKeyWriteUndoneWhenPlainKeyStays)
{
    const CKey key = NewKey();
    const CPubKey pub = key.GetPubKey();
    CWalletDB db("wallet.dat", "cr+");
    RawWalletDB raw("wallet.dat", "r+");
    ASSERT_TRUE(db.WriteKey(pub, key.GetPrivKey(), CKeyMetadata(1)));
    // Records sorting between "key" and "ckey" put the plain key on a page
    // of its own, away from the pages the other records go to.
    for (int i = 0; i < 200; i++) ASSERT_TRUE(raw.Write(std::make_pair(std::string("kez"), i), std::string(500, 'z')));

    std::pair<CPrivKey, uint256> plain;
    ASSERT_TRUE(raw.Read(std::make_pair(std::string("key"), pub), plain));
    RawWalletDB blocker("wallet.dat", "r+");
    ASSERT_TRUE(blocker.BeginTxn());
    ASSERT_TRUE(blocker.Write(std::make_pair(std::string("key"), pub), plain));
    bitdb.Env()->set_flags(DB_TXN_NOWAIT, 1);
    // The pages of "ckey" and "keymeta" are free.
    ASSERT_TRUE(raw.Write(std::make_pair(std::string("keymeta"), std::string("probe")), 1));

    const std::vector<unsigned char> crypted(48, 0x42);
    EXPECT_FALSE(db.WriteCryptedKey(pub, crypted, CKeyMetadata(2)));
    bitdb.Env()->set_flags(DB_TXN_NOWAIT, 0);
    ASSERT_TRUE(blocker.AbortTxn());

    std::vector<unsigned char> ct;
    EXPECT_FALSE(raw.Read(std::make_pair(std::string("ckey"), pub), ct));
    CKeyMetadata meta;
    ASSERT_TRUE(raw.Read(std::make_pair(std::string("keymeta"), pub), meta));
    EXPECT_EQ(meta.nKeyBirthTime, 1);
    EXPECT_TRUE(raw.Read(std::make_pair(std::string("key"), pub), plain));

    // Without the blocker it goes through.
    EXPECT_TRUE(db.WriteCryptedKey(pub, crypted, CKeyMetadata(2)));
    EXPECT_FALSE(raw.Read(std::make_pair(std::string("key"), pub), plain));
}

TEST_F(WalletRecords, StringsTheReaderRefusesAreNotWritten)
{
    CWalletDB db("wallet.dat", "cr+");
    RawWalletDB raw("wallet.dat", "r+");
    struct Case {
        size_t other, comment, extra;
        bool stored;
    };
    const Case cases[] = {
        {65536, 0, 0, true},
        {65537, 0, 0, false},
        {0, 65536, 0, true},
        {0, 65537, 0, false},
        {0, 65530, 10, false}, // the extension pushes the stored comment over
    };
    uint64_t n = 0;
    for (const Case& c : cases) {
        CAccountingEntry e;
        e.strAccount = "big";
        e.strOtherAccount.assign(c.other, 'o');
        e.strComment.assign(c.comment, 'c');
        e.vchExtra.assign(c.extra, 0x01);
        EXPECT_EQ(db.WriteAccountingEntry(++n, e), c.stored) << c.other << " " << c.comment;
        CAccountingEntry back;
        EXPECT_EQ(raw.Read(std::make_pair(std::string("acentry"), std::make_pair(std::string("big"), n)), back), c.stored);
        if (c.stored) {
            EXPECT_EQ(back.strOtherAccount.size(), c.other);
            EXPECT_EQ(back.strComment.size(), c.comment);
        }
    }
    // The legacy wallet key's comment follows the same rule.
    CWalletKey wkey;
    wkey.strComment.assign(65537, 'w');
    EXPECT_FALSE(raw.Write(std::string("wkeytest"), wkey));
}

TEST_F(WalletRecords, TruncatedValuesReadAsMissing)
{
    const CPubKey pub = NewKey().GetPubKey();
    RawWalletDB db("wallet.dat", "cr+");
    CWalletTx wtx = MakeTx(3);
    wtx.mapValue["comment"] = "c";
    wtx.nOrderPosition = 4;
    CAccountingEntry e;
    e.nOrderPosition = 9;
    e.vchExtra = {1, 2, 3};
    CKeyMetadata meta(5);
    meta.strHDPath = "m/1";
    CMasterKey mk;
    mk.vchEncryptedKey.assign(48, 1);
    mk.vchDeriveSalt.assign(8, 2);
    CHDChain chain;
    CKeyPool pool(pub);

    // Each value's full stored form, then every shorter prefix of it.
    auto check = [&](const char* name, auto value) {
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        ss << value;
        const std::string full = ss.str();
        for (size_t len = 0; len < full.size(); len++) {
            ASSERT_TRUE(db.Write(std::string("raw"), RawBytes{full.substr(0, len)}));
            decltype(value) out;
            EXPECT_FALSE(db.Read(std::string("raw"), out)) << name << " cut at " << len;
        }
        ASSERT_TRUE(db.Write(std::string("raw"), RawBytes{full}));
        decltype(value) out;
        EXPECT_TRUE(db.Read(std::string("raw"), out)) << name;
    };
    check("tx", wtx);
    check("acentry", e);
    check("keymeta", meta);
    check("mkey", mk);
    check("hdchain", chain);
    check("pool", pool);
    check("locator", CBlockLocator({H(1)}));

    // A damaged accounting entry stops the listing with an error.
    ASSERT_TRUE(db.Write(std::make_pair(std::string("acentry"), std::make_pair(std::string("q"), uint64_t(1))), std::string("\x05")));
    std::list<CAccountingEntry> entries;
    try {
        db.ListAccountCreditDebit("q", entries);
        FAIL() << "listed a damaged entry";
    } catch (const std::runtime_error& ex) {
        EXPECT_EQ(std::string(ex.what()), "ListAccountCreditDebit: error scanning DB");
    }
}

} // namespace
