// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet file's load after the record scan, and the zapping of its
// transactions, on a file of records built from untrusted bytes (in the
// in-memory database environment): well-formed transactions, accounting
// entries with and without order positions, keys with good and bad check
// hashes, key metadata, pool entries, versions, best blocks, and raw
// records of any type, read with LLVM's FuzzedDataProvider (integers from
// the input's end, strings from its front; the seed maker writes that form).
// The first integer picks what runs:
// - load: a file that fails is left as it was; a clean one keeps every
//   record but the renumbered transactions and entries, "version" and
//   "orderposnext"; after a renumbering no two items of the history share a
//   position, the items that had one keep their order, the others follow
//   their times, and the file holds what memory holds; a second load of the
//   result finds nothing to change;
// - zap: every "tx" record is erased and returned, nothing else touched (or
//   nothing at all when the file cannot be read);
// - select zap: after a load, the chosen transactions leave the file and
//   the wallet together with every index entry naming them.

#include <common/base58.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <test/fuzz/regtestdir.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/time.h>
#include <wallet/db.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const FILE_NAME = "wallet.dat";

typedef std::map<std::string, std::string> Records; // key bytes -> value bytes

class RecordDB : public CWalletDB
{
public:
    using CWalletDB::CWalletDB;
    using CWalletDB::Erase;
    using CWalletDB::Write;

    void Put(const std::string& key, const std::string& value)
    {
        Dbt datKey(const_cast<char*>(key.data()), key.size());
        Dbt datValue(const_cast<char*>(value.data()), value.size());
        assert(pDb && pDb->put(nullptr, &datKey, &datValue, 0) == 0);
    }

    Records All()
    {
        Records out;
        Dbc* cursor = OpenCursor();
        assert(cursor);
        while (true) {
            CDataStream k(WALLET_SER_TYPE, WALLET_SER_VERSION), v(WALLET_SER_TYPE, WALLET_SER_VERSION);
            const int ret = ReadAtCursor(cursor, k, v);
            if (ret == DB_NOTFOUND) break;
            assert(ret == 0);
            out[k.str()] = v.str();
        }
        cursor->close();
        return out;
    }
};

Records Snapshot()
{
    RecordDB db(FILE_NAME, "r", false);
    return db.All();
}

// The type string a key starts with; false when it has none.
bool TypeOf(const std::string& key, std::string& strType)
{
    try {
        CDataStream ss(key.data(), key.data() + key.size(), WALLET_SER_TYPE, WALLET_SER_VERSION);
        ss >> strType;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <typename T>
bool Decode(const std::string& bytes, T& value)
{
    try {
        CDataStream ss(bytes.data(), bytes.data() + bytes.size(), WALLET_SER_TYPE, WALLET_SER_VERSION);
        ss >> value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <typename T>
std::string Encode(const T& value)
{
    CDataStream ss(WALLET_SER_TYPE, WALLET_SER_VERSION);
    ss << value;
    return ss.str();
}

std::string TypedKey(const std::string& strType) { return Encode(strType); }

// Keys, each with its public key, made once (fixed secrets).
struct KeyMaterial {
    CKey key;
    CPubKey pub;
    CPrivKey priv;
    uint256 check; // over public then private key bytes
};

const std::vector<KeyMaterial>& Keys()
{
    static const std::vector<KeyMaterial> keys = [] {
        std::vector<KeyMaterial> out;
        for (unsigned char n = 1; n <= 4; n++) {
            KeyMaterial m;
            const std::vector<unsigned char> secret(32, n);
            m.key.Set(secret.begin(), secret.end(), n % 2 == 1);
            m.pub = m.key.GetPubKey();
            m.priv = m.key.GetPrivKey();
            std::vector<unsigned char> v(m.pub.begin(), m.pub.end());
            v.insert(v.end(), m.priv.begin(), m.priv.end());
            m.check = Hash(v.begin(), v.end());
            out.push_back(m);
        }
        return out;
    }();
    return keys;
}

const char* const ACCOUNTS[] = {"", "a", "b", "ab"};
const char* const RAW_TYPES[] = {"tx", "acentry", "key", "wkey", "ckey", "mkey", "keymeta", "watchmeta", "watchs",
                                 "pool", "version", "minversion", "orderposnext", "bestblock", "bestblock_nomerkle",
                                 "name", "purpose", "destdata", "cscript", "defaultkey", "hdchain", "acc"};

int64_t SmallPosition(FuzzedDataProvider& fdp)
{
    // Mostly small, so that positions meet; -1 is "none".
    return fdp.ConsumeBool() ? -1 : fdp.ConsumeIntegralInRange<int64_t>(0, 24);
}

CWalletTx MakeTx(FuzzedDataProvider& fdp)
{
    CMutableTransaction mtx;
    const int nIn = fdp.ConsumeIntegralInRange<int>(1, 2);
    for (int i = 0; i < nIn; i++) {
        uint256 prev;
        *prev.begin() = fdp.ConsumeIntegralInRange<uint8_t>(1, 8);
        mtx.vin.emplace_back(COutPoint(prev, fdp.ConsumeIntegralInRange<uint32_t>(0, 3)));
    }
    mtx.vout.emplace_back(fdp.ConsumeIntegralInRange<CAmount>(0, 50 * DORNIELS_PER_COIN), CScript() << OP_TRUE);
    mtx.nLockTime = fdp.ConsumeIntegral<uint32_t>();
    CWalletTx wtx(nullptr, MakeSharedTransaction(mtx));
    wtx.nReceivedTime = fdp.ConsumeIntegralInRange<unsigned int>(0, 40);
    wtx.nOrderPosition = SmallPosition(fdp);
    if (fdp.ConsumeBool()) wtx.hashContainingBlock = uint256S(fdp.ConsumeBool() ? "1" : "ab");
    wtx.nPosInBlock = fdp.ConsumeBool() ? -1 : 0;
    if (fdp.ConsumeIntegralInRange<int>(0, 7) == 0) {
        // A record of the old layout: its marker in the receive-time flag.
        wtx.fReceivedTimeIsTxTime = fdp.ConsumeIntegralInRange<unsigned int>(31400, 31710);
    }
    if (fdp.ConsumeBool()) wtx.mapValue["comment"] = fdp.ConsumeRandomLengthString(16);
    return wtx;
}

// Writes the records the input describes, noting the transaction ids.
void WriteRecords(FuzzedDataProvider& fdp, RecordDB& db, std::vector<uint256>& txIds)
{
    const std::vector<KeyMaterial>& keys = Keys();
    const int nRecords = fdp.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < nRecords && fdp.remaining_bytes() > 0; i++) {
        const KeyMaterial& k = keys[fdp.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)];
        switch (fdp.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
        case 1: {
            CWalletTx wtx = MakeTx(fdp);
            const std::string value = Encode(wtx) + fdp.ConsumeRandomLengthString(12);
            const uint256 id = fdp.ConsumeIntegralInRange<int>(0, 15) == 0 ? uint256S("5") : wtx.GetHash();
            db.Put(Encode(std::make_pair(std::string("tx"), id)), value);
            txIds.push_back(id);
            break;
        }
        case 2:
        case 3: {
            CAccountingEntry e;
            e.strAccount = ACCOUNTS[fdp.ConsumeIntegralInRange<size_t>(0, 3)];
            e.strOtherAccount = ACCOUNTS[fdp.ConsumeIntegralInRange<size_t>(0, 3)];
            e.nCreditDebit = fdp.ConsumeIntegralInRange<CAmount>(-1000, 1000);
            e.nTime = fdp.ConsumeIntegralInRange<int64_t>(-2, 40);
            e.nOrderPosition = SmallPosition(fdp);
            e.strComment = fdp.ConsumeRandomLengthString(8);
            const uint64_t nNumber = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange<uint64_t>(0, 300)
                                                       : fdp.ConsumeIntegral<uint64_t>();
            db.Write(std::make_pair(std::string("acentry"), std::make_pair(e.strAccount, nNumber)), e);
            break;
        }
        case 4: {
            const int form = fdp.ConsumeIntegralInRange<int>(0, 3);
            uint256 check = k.check;
            if (form == 1) *check.begin() ^= 1;
            if (form == 3) {
                CWalletKey wkey;
                wkey.vchPrivKey = k.priv;
                db.Write(std::make_pair(std::string("wkey"), k.pub), std::make_pair(wkey, check));
            } else if (form == 2) {
                db.Write(std::make_pair(std::string("key"), k.pub), k.priv);
            } else {
                db.Write(std::make_pair(std::string("key"), k.pub), std::make_pair(k.priv, check));
            }
            break;
        }
        case 5:
            if (fdp.ConsumeBool()) {
                db.Write(std::make_pair(std::string("keymeta"), k.pub),
                         CKeyMetadata(fdp.ConsumeIntegralInRange<int64_t>(0, 100)));
            } else {
                const CScript script = CScript() << OP_TRUE << fdp.ConsumeIntegralInRange<int64_t>(0, 3);
                db.Write(std::make_pair(std::string("watchs"), script), fdp.ConsumeBool() ? '1' : '0');
                if (fdp.ConsumeBool()) db.Write(std::make_pair(std::string("watchmeta"), script), CKeyMetadata(5));
            }
            break;
        case 6: {
            CKeyPool pool(k.pub);
            pool.nPoolTime = fdp.ConsumeIntegralInRange<int64_t>(0, 100);
            db.Write(std::make_pair(std::string("pool"), fdp.ConsumeIntegralInRange<int64_t>(-2, 20)), pool);
            break;
        }
        case 7: {
            static const int versions[] = {0, 300, 10300, 40000, 50000, 60000, 130000, CLIENT_VERSION - 1,
                                           CLIENT_VERSION, CLIENT_VERSION + 1};
            const int v = fdp.ConsumeBool() ? versions[fdp.ConsumeIntegralInRange<size_t>(0, 9)] : fdp.ConsumeIntegral<int>();
            if (fdp.ConsumeIntegralInRange<int>(0, 3) == 0) {
                db.Write(std::string("minversion"), v);
            } else {
                db.Write(std::string("version"), v);
            }
            break;
        }
        case 8:
            if (fdp.ConsumeBool()) {
                db.Erase(std::string("version"));
            } else {
                db.Write(std::string("orderposnext"), fdp.ConsumeIntegralInRange<int64_t>(-1, 30));
            }
            break;
        case 9: {
            CBlockLocator locator;
            const int n = fdp.ConsumeIntegralInRange<int>(0, 3);
            for (int i = 0; i < n; i++) locator.vHashes.push_back(uint256S(std::to_string(i + 1)));
            db.Write(std::string(fdp.ConsumeBool() ? "bestblock" : "bestblock_nomerkle"), locator);
            break;
        }
        case 10: {
            std::vector<unsigned char> secret(48, fdp.ConsumeIntegral<uint8_t>());
            db.Write(std::make_pair(std::string("ckey"), k.pub), secret);
            break;
        }
        case 11: {
            CMasterKey mkey;
            mkey.vchEncryptedKey.assign(48, 2);
            mkey.vchDeriveSalt.assign(8, 3);
            db.Write(std::make_pair(std::string("mkey"), fdp.ConsumeIntegralInRange<unsigned int>(1, 3)), mkey);
            break;
        }
        case 12: {
            const std::string address = CKorvaneAddress(k.pub.GetID()).ToString();
            db.Write(std::make_pair(std::string(fdp.ConsumeBool() ? "name" : "purpose"), address),
                     fdp.ConsumeRandomLengthString(8));
            break;
        }
        case 13:
            if (fdp.ConsumeBool()) {
                db.Write(std::string("defaultkey"), k.pub);
            } else {
                CHDChain chain;
                chain.idMasterKey = k.pub.GetID();
                chain.nNextChildIndex = fdp.ConsumeIntegral<uint32_t>();
                db.Write(std::string("hdchain"), chain);
            }
            break;
        default: {
            // A raw record: a known type (or none) and bytes from the input.
            std::string key;
            if (fdp.ConsumeIntegralInRange<int>(0, 7) != 0) {
                key = TypedKey(RAW_TYPES[fdp.ConsumeIntegralInRange<size_t>(0, sizeof(RAW_TYPES) / sizeof(RAW_TYPES[0]) - 1)]);
            }
            key += fdp.ConsumeRandomLengthString(40);
            const std::string value = fdp.ConsumeRandomLengthString(200);
            if (!key.empty()) db.Put(key, value);
            break;
        }
        }
    }
}

// One history item as the harness sees it: where it came from in the file
// and its position before and after.
struct Item {
    bool fTx;
    int64_t nTime;
    size_t nListing; // order among items of its kind: id order, listing order
    int64_t nBefore;
    int64_t nAfter;
};

void CheckHistory(CWallet& wallet, const Records& before, const Records& after, bool fRenumbered)
{
    // Positions before, from the records as they were.
    std::map<uint256, int64_t> txBefore;
    std::vector<int64_t> entryBefore; // in key order, the order of their listing
    for (const auto& r : before) {
        std::string strType;
        if (!TypeOf(r.first, strType)) continue;
        if (strType == "tx") {
            std::pair<std::string, uint256> key;
            CWalletTx wtx;
            if (Decode(r.first, key) && Decode(r.second, wtx)) txBefore[key.second] = wtx.nOrderPosition;
        } else if (strType == "acentry") {
            CAccountingEntry e;
            assert(Decode(r.second, e));
            entryBefore.push_back(e.nOrderPosition);
        }
    }

    std::vector<Item> items;
    size_t n = 0;
    for (const auto& tx : wallet.mapWallet) {
        assert(txBefore.count(tx.first));
        items.push_back({true, (int64_t)tx.second.nReceivedTime, n++, txBefore[tx.first], tx.second.nOrderPosition});
    }
    n = 0;
    assert(wallet.listAccountingEntries.size() == entryBefore.size());
    for (const CAccountingEntry& e : wallet.listAccountingEntries) {
        items.push_back({false, e.nTime, n, entryBefore[n], e.nOrderPosition});
        n++;
    }

    // The ordered history holds each item once, under its position.
    assert(wallet.mapOrderedTxItems.size() == items.size());
    for (const auto& o : wallet.mapOrderedTxItems) {
        assert((o.second.first == nullptr) != (o.second.second == nullptr));
        const int64_t pos = o.second.first ? o.second.first->nOrderPosition : o.second.second->nOrderPosition;
        assert(o.first == pos);
    }

    if (!fRenumbered) {
        for (const Item& item : items) assert(item.nAfter == item.nBefore);
    } else {
        std::set<int64_t> seen;
        for (const Item& item : items) {
            assert(item.nAfter >= 0 && item.nAfter < wallet.nNextOrderPos);
            assert(seen.insert(item.nAfter).second);
        }
        // The items that had positions keep their order; the others take
        // theirs by time, transactions before entries at equal times.
        for (const Item& a : items) {
            for (const Item& b : items) {
                if (a.nBefore != -1 && b.nBefore != -1 && a.nBefore < b.nBefore) assert(a.nAfter < b.nAfter);
                if (a.nBefore == -1 && b.nBefore == -1 &&
                    std::make_tuple(a.nTime, !a.fTx, a.nListing) < std::make_tuple(b.nTime, !b.fTx, b.nListing)) {
                    assert(a.nAfter < b.nAfter);
                }
            }
        }
        int64_t nStored = -2;
        const auto it = after.find(TypedKey("orderposnext"));
        assert(it != after.end() && Decode(it->second, nStored));
        assert(nStored == wallet.nNextOrderPos);
    }

    // The file holds the positions memory holds.
    for (const auto& r : after) {
        std::string strType;
        if (!TypeOf(r.first, strType) || strType != "tx") continue;
        std::pair<std::string, uint256> key;
        CWalletTx wtx;
        assert(Decode(r.first, key) && Decode(r.second, wtx));
        assert(wallet.mapWallet.at(key.second).nOrderPosition == wtx.nOrderPosition);
    }
}

// Whether every record of a type the loader reads once (or, for "tx" and
// "acentry", once per id) sits under exactly the key the writer gives it.
// A damaged file can hold a second one under a longer key, which the loader
// reads as well, the later one winning: the harness's account of such a
// file stops at what holds for any file.
bool CanonicalKeys(const Records& records)
{
    static const char* const singles[] = {"version", "minversion", "orderposnext", "bestblock", "bestblock_nomerkle",
                                          "defaultkey", "hdchain"};
    for (const auto& r : records) {
        std::string strType;
        if (!TypeOf(r.first, strType)) continue;
        for (const char* single : singles) {
            if (strType == single && r.first != TypedKey(single)) return false;
        }
        if (strType == "tx" && r.first.size() != TypedKey("tx").size() + 32) return false;
        if (strType == "acentry") {
            std::pair<std::string, std::pair<std::string, uint64_t>> key;
            if (!Decode(r.first, key) || Encode(key) != r.first) return false;
        }
    }
    return true;
}

// The records of these types may change in a clean load.
bool LoadMayRewrite(const std::string& strType)
{
    return strType == "tx" || strType == "acentry" || strType == "version" || strType == "orderposnext";
}

void CheckLoad(const Records& before)
{
    CWallet wallet(FILE_NAME);
    WalletDBResult result;
    {
        CWalletDB db(FILE_NAME, "cr+", false);
        result = db.LoadWallet(&wallet);
    }
    const Records after = Snapshot();

    int nMinVersion = 0;
    const auto minIt = before.find(TypedKey("minversion"));
    const bool fMinVersion = minIt != before.end() && Decode(minIt->second, nMinVersion);
    assert((result == WALLETDB_TOO_NEW) == (fMinVersion && nMinVersion > CLIENT_VERSION));
    if (fMinVersion && result != WALLETDB_TOO_NEW) assert(wallet.nFeatureVersion == nMinVersion);

    // What the file has of best blocks reads back as the handle says.
    {
        CBlockLocator expect, locator;
        const auto b = after.find(TypedKey("bestblock"));
        const auto bn = after.find(TypedKey("bestblock_nomerkle"));
        bool fExpect = b != after.end() && Decode(b->second, expect) && !expect.vHashes.empty();
        if (!fExpect) {
            expect.SetNull();
            fExpect = bn != after.end() && Decode(bn->second, expect);
        }
        const bool fRead = CWalletDB(FILE_NAME, "r", false).ReadBestBlock(locator);
        assert(fRead == fExpect);
        if (fRead) assert(locator.vHashes == expect.vHashes);
    }

    if (result == WALLETDB_TOO_NEW || result == WALLETDB_CORRUPT || result == WALLETDB_NONCRITICAL_ERROR) {
        // A file that failed is neither upgraded nor renumbered.
        assert(after == before);
        return;
    }
    // Nothing goes; a missing "version" or "orderposnext" may come (and,
    // in a damaged file, a record read under a longer key is written back
    // under its own).
    const bool fCanonical = CanonicalKeys(before);
    for (const auto& r : after) {
        if (!before.count(r.first) && fCanonical) {
            assert(r.first == TypedKey("version") || r.first == TypedKey("orderposnext"));
        }
    }
    for (const auto& r : before) {
        const auto it = after.find(r.first);
        assert(it != after.end());
        std::string strType;
        assert(TypeOf(r.first, strType));
        if (result == WALLETDB_NEED_REWRITE) {
            if (strType != "tx") assert(it->second == r.second);
        } else if (!LoadMayRewrite(strType)) {
            assert(it->second == r.second);
        }
    }
    if (result == WALLETDB_NEED_REWRITE || result == WALLETDB_LOAD_FAIL) return;
    assert(result == WALLETDB_LOAD_OK);
    if (!fCanonical) return;

    // "version": the client's once the file's was lower.
    {
        int nBefore = 0, nAfter = 0;
        const auto b = before.find(TypedKey("version"));
        if (b != before.end()) assert(Decode(b->second, nBefore));
        if (nBefore == 10300) nBefore = 300;
        assert(Decode(after.at(TypedKey("version")), nAfter));
        if (nBefore < CLIENT_VERSION) {
            assert(nAfter == CLIENT_VERSION);
        } else {
            assert(after.at(TypedKey("version")) == b->second);
        }
    }

    // Counts of the scan: keys without metadata make the birth unknown.
    unsigned int nKeys = 0, nMeta = 0;
    bool fUnordered = false;
    std::set<int64_t> pool;
    for (const auto& r : before) {
        std::string strType;
        assert(TypeOf(r.first, strType));
        if (strType == "key" || strType == "ckey" || strType == "watchs") nKeys++;
        if (strType == "keymeta" || strType == "watchmeta") nMeta++;
        if (strType == "pool") {
            std::pair<std::string, int64_t> key;
            assert(Decode(r.first, key));
            pool.insert(key.second);
        }
        if (strType == "tx") {
            CWalletTx wtx;
            assert(Decode(r.second, wtx));
            if (wtx.nOrderPosition == -1) fUnordered = true;
        }
        if (strType == "acentry") {
            CAccountingEntry e;
            if (Decode(r.second, e) && e.nOrderPosition == -1) fUnordered = true;
        }
    }
    if (nKeys != nMeta) assert(wallet.nFirstKeyTime == 1);
    assert(std::set<int64_t>(wallet.setKeyPool.begin(), wallet.setKeyPool.end()) == pool);

    {
        LOCK(wallet.cs_wallet);
        CheckHistory(wallet, before, after, fUnordered);
    }

    // A second load of the result finds nothing to change.
    CWallet again(FILE_NAME);
    assert(CWalletDB(FILE_NAME, "cr+", false).LoadWallet(&again) == WALLETDB_LOAD_OK);
    assert(Snapshot() == after);
    assert(again.nNextOrderPos == wallet.nNextOrderPos);
    for (const auto& tx : wallet.mapWallet) assert(again.mapWallet.at(tx.first).nOrderPosition == tx.second.nOrderPosition);
}

void CheckZap(const Records& before)
{
    CWallet wallet(FILE_NAME);
    std::vector<CWalletTx> vTxs;
    const WalletDBResult result = CWalletDB(FILE_NAME, "cr+", false).ZapWalletTx(&wallet, vTxs);
    const Records after = Snapshot();
    assert(wallet.mapWallet.empty());

    // What a zap needs: the file's "minversion" in reach, every record's
    // type readable, every "tx" record decodable. It erases each id it
    // read under the id's own key: all "tx" records of a file whose keys
    // are as the writer makes them, but not one a damaged file holds under
    // a longer key.
    bool fReadable = true;
    std::vector<std::string> txValues;
    Records rest = before;
    for (const auto& r : before) {
        std::string strType;
        if (!TypeOf(r.first, strType)) {
            fReadable = false;
            continue;
        }
        if (strType != "tx") continue;
        std::pair<std::string, uint256> key;
        CWalletTx wtx;
        if (!Decode(r.first, key) || !Decode(r.second, wtx)) {
            fReadable = false;
            continue;
        }
        txValues.push_back(Encode(wtx));
        rest.erase(Encode(key));
    }
    int nMinVersion = 0;
    const auto minIt = before.find(TypedKey("minversion"));
    const bool fTooNew = minIt != before.end() && Decode(minIt->second, nMinVersion) && nMinVersion > CLIENT_VERSION;
    if (fTooNew) {
        assert(result == WALLETDB_TOO_NEW);
    } else {
        assert((result == WALLETDB_LOAD_OK) == fReadable);
        if (!fReadable) assert(result == WALLETDB_CORRUPT);
    }
    if (result != WALLETDB_LOAD_OK) {
        assert(after == before);
        return;
    }
    assert(after == rest);
    if (CanonicalKeys(before)) {
        for (const auto& r : after) assert(r.first.compare(0, TypedKey("tx").size(), TypedKey("tx")) != 0);
    }
    assert(vTxs.size() == txValues.size());
    for (size_t i = 0; i < vTxs.size(); i++) assert(Encode(vTxs[i]) == txValues[i]);
}

void CheckSelectZap(FuzzedDataProvider& fdp, const std::vector<uint256>& written)
{
    CWallet wallet(FILE_NAME);
    if (CWalletDB(FILE_NAME, "cr+", false).LoadWallet(&wallet) != WALLETDB_LOAD_OK) return;
    const Records before = Snapshot();
    std::vector<uint256> in, out;
    for (const uint256& id : written) {
        if (fdp.ConsumeBool()) in.push_back(id);
    }
    in.push_back(uint256S("99"));
    std::set<uint256> inFile;
    for (const auto& r : before) {
        std::string strType;
        std::pair<std::string, uint256> key;
        if (TypeOf(r.first, strType) && strType == "tx" && Decode(r.first, key)) inFile.insert(key.second);
    }
    std::vector<uint256> expect;
    for (const uint256& id : std::set<uint256>(in.begin(), in.end())) {
        if (inFile.count(id)) expect.push_back(id);
    }
    const size_t nWalletBefore = wallet.mapWallet.size();
    {
        LOCK(wallet.cs_wallet);
        assert(CWalletDB(FILE_NAME, "cr+", false).ZapSelectTx(&wallet, in, out) == WALLETDB_LOAD_OK);
        assert(out == expect);
        assert(wallet.mapWallet.size() + out.size() == nWalletBefore);
        for (const uint256& id : out) assert(!wallet.mapWallet.count(id));
        for (const auto& o : wallet.mapOrderedTxItems) {
            if (o.second.first) assert(wallet.mapWallet.count(o.second.first->GetHash()));
        }
        for (const auto& s : wallet.mapOutpointSpends) assert(wallet.mapWallet.count(s.second));
    }
    const Records after = Snapshot();
    Records expectFile = before;
    for (const uint256& id : out) expectFile.erase(Encode(std::make_pair(std::string("tx"), id)));
    assert(after == expectFile);
}

} // namespace

#ifdef FUZZ_HAVE_LSAN
// Berkeley DB keeps its in-memory databases in region memory that it
// reaches through offsets, never pointers: the leak checker would take all
// of it for lost. Everything else stays checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdb_cxx\n"; }
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = MakeRegtestDataDir();
        // No clock: neither for the time stamps of log lines no one reads
        // nor for a new pool entry's time. The values the code compares
        // steer the mutations, and a clock's would make no two runs alike.
        fLogTimestamps = false;
        SetMockTime(1500000000);
        ECC_Start();
        static ECCVerifyHandle handle;
        bitdb.MakeMock();
        // The one database of the run goes with the environment.
        std::atexit([] { bitdb.CloseDb(FILE_NAME); });
        Keys();
    }
    // The process-wide state a load leaves: the highest entry number seen
    // and a soft-set -rescan.
    nAccountingEntryNumber = 0;
    mapArgs.erase("-rescan");

    FuzzedDataProvider fdp(data, size);
    const int mode = fdp.ConsumeIntegralInRange<int>(0, 2);
    std::vector<uint256> txIds;
    {
        // What a new file holds: its "version".
        RecordDB db(FILE_NAME, "cr+", false);
        db.WriteFileVersion(CLIENT_VERSION);
        WriteRecords(fdp, db, txIds);
    }
    const Records before = Snapshot();
    if (mode == 0) {
        CheckLoad(before);
    } else if (mode == 1) {
        CheckZap(before);
    } else {
        CheckSelectZap(fdp, txIds);
    }

    // The next input starts from an empty file. Emptied, not removed: a
    // database made anew for every input would leave Berkeley DB's own
    // allocations behind each time, and a leak check after each input
    // costs more than the input.
    u_int32_t nRemoved = 0;
    assert(bitdb.mapOpenDb.at(FILE_NAME)->truncate(nullptr, &nRemoved, DB_AUTO_COMMIT) == 0);
    return 0;
}
