// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-tree and chain-state databases on disk, read back after closing
// by python3-plyvel with an independent parser of the stored forms
// (leveldb_ref.py, coins_ref.py): obfuscated coins and best block, block-index
// records whose header hashes to their key, cursors over foreign ranges,
// and the failure paths of the chain state.

#include <common/chainparams.h>
#include <node/coins.h>
#include <node/txdb.h>
#include <test/helpers/dberror.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace fs = boost::filesystem;

namespace {

// Tests that write coins and block-index data through CCoinsViewDB and CBlockTreeDB and check the
// bytes on disk, not only what the same classes read back. Small generators turn a number into an
// id, a script and a coin, so expected values are recomputed from that number and need no
// fixtures. Most tests follow one cycle: write inside an inner scope, let the scope close the
// database, have a Python script list or alter the directory, then reopen it. That order matters,
// because LevelDB allows only one process to hold a database. The last test instead serializes
// fixed values in memory and compares their hex.
const size_t CACHE = 8 << 20;

// A data directory of its own for each test.
class TxdbTest : public testing::Test
{
protected:
    TempDir tmp;
    void SetUp() override
    {
        // The cached data directory has to be dropped after the argument changes, or GetDataDir
        // could still name the directory of the test before.
        ForceSetArg("-datadir", tmp.Path());
        ClearDatadirCache();
        SelectParams("regtest");
    }
    // The Python script is pointed at this path and the one below, so both must name the
    // directories the database classes open themselves.
    fs::path Chainstate() const { return GetDataDir() / "chainstate"; }
    fs::path BlockIndex() const { return GetDataDir() / "blocks" / "index"; }
};

// Fills the id with eight words, each computed modulo 2^32. The multiplier of n is odd, so
// different n give different first words and ids never collide. For n = 1 the first word is
// 2654435761, and the word at offset 4 is larger by 4 * 40503 = 162012.
uint256 Id(uint32_t n)
{
    uint256 h;
    for (int i = 0; i < 32; i += 4) {
        uint32_t v = n * 2654435761u + uint32_t(i) * 40503u;
        std::memcpy(h.begin() + i, &v, 4);
    }
    return h;
}

// Gives pay-to-pubkey-hash, pay-to-script-hash or a free-form script by n % 3, so stored coins
// cover standard and other scripts. The cast keeps the low byte: n = 300 fills the hash with 44.
// The free-form push may be empty, as for n = 50.
CScript Script(uint32_t n)
{
    switch (n % 3) {
    case 0: return CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, (unsigned char)n) << OP_EQUALVERIFY << OP_CHECKSIG;
    case 1: return CScript() << OP_HASH160 << std::vector<unsigned char>(20, (unsigned char)n) << OP_EQUAL;
    default: return CScript() << std::vector<unsigned char>(n % 50, 0x51) << OP_DROP;
    }
}

// Builds a coin with gaps between its outputs. For n = 5 it is a coinbase at height 35, version 2,
// with six slots: 1 and 4 are set because n + k is divisible by 3, slot 5 because it is the last,
// and 0, 2 and 3 stay null.
CCoins Coins(uint32_t n)
{
    CCoins c;
    c.fCoinBase = n % 5 == 0;
    c.nHeight = int(n * 7);
    c.nVersion = int(n % 3);
    c.vout.resize(1 + n % 13);
    for (size_t k = 0; k < c.vout.size(); k++) {
        // The last slot is always filled, so a generated coin is never pruned and never ends in a
        // null output.
        if (k + 1 == c.vout.size() || (n + k) % 3 == 0) c.vout[k] = CTxOut(CAmount(n * 1000 + k), Script(n + uint32_t(k)));
    }
    return c;
}

// Writes a coin as the Python script prints it: version, coinbase flag, height, then
// index:value:script for each output that is not null. Coins(1) becomes "1 0 7 1:1001:02515175",
// its slot 0 being null and skipped.
std::string PythonForm(const CCoins& c)
{
    std::ostringstream s;
    s << c.nVersion << " " << int(c.fCoinBase) << " " << c.nHeight << " ";
    bool first = true;
    for (size_t k = 0; k < c.vout.size(); k++) {
        if (c.vout[k].IsNull()) continue;
        s << (first ? "" : ",") << k << ":" << c.vout[k].nValue << ":" << HexStr(c.vout[k].scriptPubKey);
        first = false;
    }
    return s.str();
}

// Hex in stored byte order, as in the raw database keys. uint256::ToString prints the bytes
// reversed and would not match them.
std::string HashHex(const uint256& h) { return HexStr(h.begin(), h.end()); }
std::string IdHex(uint32_t n) { return HashHex(Id(n)); }

// Marks the entry as changed, which BatchWrite needs before it acts on it. Passing an empty CCoins
// turns the entry into an erase.
void AddDirty(CoinsCacheMap& map, const uint256& id, const CCoins& coins)
{
    CCoinsCacheEntry& e = map[id];
    e.coins = coins;
    e.flags = CCoinsCacheEntry::DIRTY;
}

} // namespace

TEST_F(TxdbTest, ChainstateReadsBackThroughPlyvel)
{
    std::map<uint256, CCoins> written;
    std::string key, log;
    {
        // Declared in an inner scope so that the database is closed before Python opens the same
        // directory.
        CCoinsViewDB db(CACHE);
        EXPECT_TRUE(db.GetBestBlock().IsNull());
        CoinsCacheMap map;
        for (uint32_t n = 1; n <= 300; n++) {
            AddDirty(map, Id(n), Coins(n));
            written[Id(n)] = Coins(n);
        }
        // A clean entry is not written; a dirty pruned one is an erase.
        map[Id(900)].coins = Coins(900);
        AddDirty(map, Id(901), CCoins());
        // The commit message checked further down is debug output of this category, so both the
        // category and fDebug are set around the captured call.
        mapMultiArgsStore["-debug"] = {"coindb"};
        fDebug = true;
        log = CaptureLog([&] { EXPECT_TRUE(db.BatchWrite(map, Id(7777))); });
        fDebug = false;
        // A successful write consumes the map, which is why it can be refilled below without
        // carrying old entries along.
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(db.GetBestBlock(), Id(7777));

        // A zero best block writes no 'B' record; the erase removes a coin.
        AddDirty(map, Id(5), CCoins());
        written.erase(Id(5));
        EXPECT_TRUE(db.BatchWrite(map, uint256()));
        EXPECT_EQ(db.GetBestBlock(), Id(7777));
        CCoins back;
        EXPECT_FALSE(db.GetCoins(Id(5), back));
        EXPECT_FALSE(db.HaveCoins(Id(900)));
        EXPECT_TRUE(db.GetCoins(Id(6), back));
        EXPECT_EQ(back, Coins(6));
        EXPECT_TRUE(db.HaveCoins(Id(6)));
    }
    // 301 is the 300 coins plus the pruned entry 901; the clean entry 900 is counted only in the
    // total of 302.
    EXPECT_NE(log.find("Committing 301 changed transactions (out of 302) to coin database...\n"), std::string::npos) << log;

    const std::vector<std::string> lines = SplitLines(RunPython("leveldb_ref.py", "", {"chainstate", Chainstate().string()}));
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].substr(0, 4), "key ");
    EXPECT_NE(lines[0], "key none");
    EXPECT_NE(lines[0], "key 0000000000000000");
    // The XOR key is not known in advance, so its line is copied from the output; everything after
    // it is computed independently.
    std::vector<std::string> expected{lines[0], "best " + IdHex(7777)};
    std::vector<std::string> coinLines;
    for (const auto& w : written) coinLines.push_back("coin " + HexStr(w.first.begin(), w.first.end()) + " " + PythonForm(w.second));
    std::sort(coinLines.begin(), coinLines.end());
    expected.insert(expected.end(), coinLines.begin(), coinLines.end());
    std::vector<std::string> got = lines;
    std::sort(got.begin() + 1, got.end()); // 'B' sorts before 'c', hex keys in byte order
    EXPECT_EQ(got, expected);
}

TEST_F(TxdbTest, CursorWalksOnlyTheCoinsRange)
{
    std::map<uint256, uint32_t> idToN;
    {
        CCoinsViewDB db(CACHE);
        // Declared after db and therefore destroyed first: LevelDB iterators must be released
        // before their database. The other tests of the cursor here keep the same order.
        std::unique_ptr<CCoinsViewCursor> empty(db.Cursor());
        EXPECT_FALSE(empty->Valid());
        uint256 k;
        EXPECT_FALSE(empty->GetKey(k));
        CoinsCacheMap map;
        for (uint32_t n = 1; n <= 50; n++) AddDirty(map, Id(n), Coins(n)), idToN[Id(n)] = n;
        EXPECT_TRUE(db.BatchWrite(map, Id(1)));
    }
    // Records of a foreign tag after the range, and a short 'c' key, put
    // there by another writer: the cursor ends at either.
    RunPython("leveldb_ref.py", "64" + std::string(64, '0') + " 00\n", {"put", Chainstate().string()});
    {
        CCoinsViewDB db(CACHE);
        std::unique_ptr<CCoinsViewCursor> cursor(db.Cursor());
        EXPECT_EQ(cursor->GetBestBlock(), Id(1));
        std::vector<uint256> seen;
        // The walk has to stop at the foreign record, whose key starts with 64 and so sorts right
        // after the coins, which start with 63.
        for (; cursor->Valid(); cursor->Next()) {
            uint256 k;
            CCoins c;
            ASSERT_TRUE(cursor->GetKey(k));
            ASSERT_TRUE(cursor->GetValue(c));
            // Must come before idToN[k], which would insert a zero for an unknown id and compare
            // the coin with Coins(0).
            ASSERT_EQ(idToN.count(k), 1u);
            EXPECT_EQ(c, Coins(idToN[k]));
            EXPECT_GT(cursor->GetValueSize(), 0u);
            seen.push_back(k);
        }
        EXPECT_EQ(seen.size(), 50u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [](const uint256& a, const uint256& b) { return a.Compare(b) < 0; }));
        uint256 k;
        EXPECT_FALSE(cursor->GetKey(k));
    }
    // A 'c' key too short for an id, sorting before every coins record.
    RunPython("leveldb_ref.py", "6300 00\n", {"put", Chainstate().string()});
    CCoinsViewDB db(CACHE);
    std::unique_ptr<CCoinsViewCursor> cursor(db.Cursor());
    // The two-byte key 63 00 is now the first record of the range. No id can be read from it, so
    // the cursor is invalid from the start even though 50 good coins follow.
    EXPECT_FALSE(cursor->Valid());
}

TEST_F(TxdbTest, UnreadableCoinsRecordIsCorruption)
{
    std::string key;
    {
        CCoinsViewDB db(CACHE);
        CoinsCacheMap map;
        AddDirty(map, Id(1), Coins(1));
        EXPECT_TRUE(db.BatchWrite(map, Id(2)));
    }
    // A record that stops inside its first output, stored with the XOR key
    // as every value is.
    const std::vector<std::string> dump = SplitLines(RunPython("leveldb_ref.py", "", {"dump", Chainstate().string()}));
    std::string obf;
    for (const auto& l : dump) {
        // A dump line is key hex, a space, then value hex. Offset 33 skips the 30 key digits, the
        // space and the two digits of the value's leading byte, which leaves the 16 digits of the
        // 8-byte XOR key.
        if (l.substr(0, 30) == "0e006f62667573636174655f6b6579") obf = l.substr(33);
    }
    ASSERT_EQ(obf.size(), 16u);
    std::vector<unsigned char> value = ParseHex("0102"), k = ParseHex(obf);
    // Byte i is XORed with key byte i, as the database will undo it on reading. Written plainly,
    // the two bytes would be decoded into something other than the intended record.
    for (size_t i = 0; i < value.size(); i++) value[i] ^= k[i];
    RunPython("leveldb_ref.py", "63" + IdHex(3) + " " + HexStr(value) + "\n", {"put", Chainstate().string()});

    CCoinsViewDB db(CACHE);
    CCoins c;
    // Three outcomes are kept apart: an unreadable record raises an error and is logged, a
    // neighbouring record still reads, and an absent one just gives false.
    const std::string log = CaptureLog([&] { EXPECT_EQ(DbErrorOf([&] { db.GetCoins(Id(3), c); }), "Database corrupted"); });
    EXPECT_NE(log.find("Unreadable coins record for " + Id(3).ToString()), std::string::npos) << log;
    EXPECT_TRUE(db.GetCoins(Id(1), c));
    EXPECT_FALSE(db.GetCoins(Id(4), c));
    // Through a cache the error passes unchanged.
    CCoinsViewCache cache(&db);
    EXPECT_EQ(DbErrorOf([&] { cache.AccessCoins(Id(3)); }), "Database corrupted");
}

TEST_F(TxdbTest, BlockIndexRecordsAndLoad)
{
    // A chain of six entries with every combination of the data and undo
    // flags; the headers differ in every field.
    std::vector<std::unique_ptr<CBlockIndex>> entries;
    std::vector<uint256> hashes;
    // Growing past the reserved capacity would move the hashes and leave every pBlockHash
    // dangling, so this number must cover all the entries made in the loop.
    hashes.reserve(6); // the entries point at these
    const unsigned int statuses[] = {0, BLOCK_HAVE_DATA, BLOCK_HAVE_UNDO, BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO | 3, 5 | 32, BLOCK_HAVE_DATA | 64};
    for (int i = 0; i < 6; i++) {
        CBlockHeader h;
        h.nVersion = 4 + i;
        h.hashPrevBlock = i ? hashes.back() : uint256();
        h.hashMerkleRoot = Id(100 + i);
        h.nTime = 1500000000 + i;
        h.nBits = 0x207fffff - i;
        h.nNonce = 3 * i + 1;
        // The header must be complete before it is hashed, since the hash covers all its fields
        // and the next header links to it.
        hashes.push_back(h.GetHash());
        entries.emplace_back(new CBlockIndex(h));
        CBlockIndex& e = *entries.back();
        e.pBlockHash = &hashes.back();
        e.pprev = i ? entries[i - 1].get() : nullptr;
        e.nHeight = i;
        e.nStatus = statuses[i];
        e.nTx = i * 10;
        e.nFile = 2 + i;
        // Positions are nonzero for every entry, including those without the matching flag, so a
        // position stored without its flag would show up in the comparison.
        e.nBlockDataPos = 1000 * i + 8;
        e.nUndoDataPos = 700 * i + 8;
    }
    CBlockFileInfo info;
    info.AddBlock(3, 1500000003);
    info.nSize = 12345;
    info.nUndoSize = 678;
    {
        CBlockTreeDB db(CACHE);
        std::vector<const CBlockIndex*> list;
        for (const auto& e : entries) list.push_back(e.get());
        EXPECT_TRUE(db.WriteBatchSync({{0, &info}, {1, &info}}, 1, list));
        EXPECT_TRUE(db.WriteReindexing(true));
        EXPECT_TRUE(db.WriteFlag("txindex", true));
        EXPECT_TRUE(db.WriteFlag("prunedblockfiles", false));
        EXPECT_TRUE(db.WriteTxIndex({{Id(9), CDiskTxPos(CDiskBlockPos(3, 81), 17)}}));
    }
    std::vector<std::string> lines = SplitLines(RunPython("leveldb_ref.py", "", {"blocktree", BlockIndex().string()}));
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[0], "key none");
    // Flags are stored as the characters '0' and '1', hence 30 and 31 in hex.
    std::vector<std::string> expected{"key none", "flag prunedblockfiles 30", "flag txindex 31", "reindex 31"};
    std::vector<std::string> blocks;
    for (const auto& e : entries) {
        // The file number is stored if either flag is set, each position only with its own flag.
        // Entry 2 has undo data only, so its fields read 4 0 1408: file 4, no data position, undo
        // at 700 * 2 + 8.
        const bool file = e->nStatus & (BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO);
        std::ostringstream s;
        s << "block 1 " << e->nHeight << " " << e->nStatus << " " << e->nTx << " " << (file ? e->nFile : 0) << " "
          << ((e->nStatus & BLOCK_HAVE_DATA) ? e->nBlockDataPos : 0) << " " << ((e->nStatus & BLOCK_HAVE_UNDO) ? e->nUndoDataPos : 0) << " "
          << e->nVersion << " " << (e->pprev ? HashHex(e->pprev->GetBlockHash()) : std::string(64, '0')) << " "
          << e->nTime << " " << e->nBits << " " << e->nNonce << " 3000000";
        blocks.push_back(s.str());
    }
    std::vector<std::string> sortedBlocks;
    for (const auto& l : lines) {
        if (l.substr(0, 6) == "block ") sortedBlocks.push_back(l);
    }
    // The database lists blocks in hash order, not height order, so both sides are sorted as text.
    // Comparing whole lists also catches surplus block records, which the searches below would
    // not.
    std::sort(blocks.begin(), blocks.end());
    std::sort(sortedBlocks.begin(), sortedBlocks.end());
    EXPECT_EQ(sortedBlocks, blocks);
    for (const std::string& want : {std::string("file 0 1 12345 678 3 3 1500000003 1500000003"), std::string("file 1 1 12345 678 3 3 1500000003 1500000003"),
                                    std::string("last 1"), "txpos " + IdHex(9) + " 3 81 17"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    }
    for (const auto& want : expected) EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;

    // Loading through the caller's insert function.
    CBlockTreeDB db(CACHE);
    std::map<uint256, std::unique_ptr<CBlockIndex>> loaded;
    std::map<uint256, uint256> keyOf;
    // Returns the one entry for a hash and creates it on first sight, because records arrive in
    // hash order and a child may come before its parent. A zero hash gives null, leaving the first
    // block without a predecessor. The pointers into keyOf stay valid because std::map does not
    // move its elements.
    auto insert = [&](const uint256& hash) -> CBlockIndex* {
        if (hash.IsNull()) return nullptr;
        auto& slot = loaded[hash];
        if (!slot) {
            slot.reset(new CBlockIndex());
            keyOf[hash] = hash;
            slot->pBlockHash = &keyOf[hash];
        }
        return slot.get();
    };
    ASSERT_TRUE(db.LoadBlockIndexGuts(insert));
    ASSERT_EQ(loaded.size(), 6u);
    for (const auto& e : entries) {
        const CBlockIndex& l = *loaded[e->GetBlockHash()];
        const bool file = e->nStatus & (BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO);
        EXPECT_EQ(l.nHeight, e->nHeight);
        EXPECT_EQ(l.nStatus, e->nStatus);
        EXPECT_EQ(l.nTx, e->nTx);
        EXPECT_EQ(l.nFile, file ? e->nFile : 0);
        EXPECT_EQ(l.nBlockDataPos, (e->nStatus & BLOCK_HAVE_DATA) ? e->nBlockDataPos : 0u);
        EXPECT_EQ(l.nUndoDataPos, (e->nStatus & BLOCK_HAVE_UNDO) ? e->nUndoDataPos : 0u);
        // The header is rebuilt from the loaded fields and the linked predecessor, so one wrong
        // field or link changes the hash.
        EXPECT_EQ(l.GetBlockHeader().GetHash(), e->GetBlockHash());
        EXPECT_EQ(l.pprev ? l.pprev->GetBlockHash() : uint256(), e->pprev ? e->pprev->GetBlockHash() : uint256());
    }
    CBlockFileInfo back;
    EXPECT_TRUE(db.ReadBlockFileInfo(1, back));
    EXPECT_EQ(back.ToString(), info.ToString());
    EXPECT_FALSE(db.ReadBlockFileInfo(2, back));
    int last = -1;
    EXPECT_TRUE(db.ReadLastBlockFile(last));
    EXPECT_EQ(last, 1);
    bool f = false;
    EXPECT_TRUE(db.ReadReindexing(f));
    EXPECT_TRUE(f);
    EXPECT_TRUE(db.WriteReindexing(false));
    EXPECT_TRUE(db.ReadReindexing(f));
    EXPECT_FALSE(f);
    EXPECT_TRUE(db.ReadFlag("txindex", f));
    EXPECT_TRUE(f);
    EXPECT_TRUE(db.ReadFlag("prunedblockfiles", f));
    EXPECT_FALSE(f);
    // Set to true first, so that a failed read which cleared the output would be noticed.
    f = true;
    EXPECT_FALSE(db.ReadFlag("never", f));
    EXPECT_TRUE(f);
    CDiskTxPos pos;
    EXPECT_TRUE(db.ReadTxIndex(Id(9), pos));
    EXPECT_EQ(pos.nFile, 3);
    EXPECT_EQ(pos.nPos, 81u);
    EXPECT_EQ(pos.nTxOffset, 17u);
    EXPECT_FALSE(db.ReadTxIndex(Id(10), pos));
}

TEST_F(TxdbTest, EmptyAndUnreadableBlockIndex)
{
    {
        CBlockTreeDB db(CACHE, true);
        int calls = 0;
        EXPECT_TRUE(db.LoadBlockIndexGuts([&](const uint256&) -> CBlockIndex* { calls++; return nullptr; }));
        EXPECT_EQ(calls, 0);
    }
    // The memory-only database above must not have created the directory.
    EXPECT_FALSE(fs::exists(BlockIndex()));
    { CBlockTreeDB db(CACHE); }
    RunPython("leveldb_ref.py", "62" + std::string(64, 'a') + " 8e\n", {"put", BlockIndex().string()});
    CBlockTreeDB db(CACHE);
    CBlockIndex dummy;
    // The insert function always supplies a usable entry, so the failure can only come from the
    // record, whose single byte is too short for one. Loading reports it by returning false, not
    // by throwing.
    const std::string log = CaptureLog([&] { EXPECT_FALSE(db.LoadBlockIndexGuts([&](const uint256&) { return &dummy; })); });
    EXPECT_NE(log.find("ERROR: LoadBlockIndex() : failed to read value\n"), std::string::npos) << log;
}

// Run by ctest under a file-size limit (extra_tests.cmake), with SIGXFSZ
// ignored so that a write past the limit fails with an error as a full disk
// would. A failed batch leaves the database as the last good batch left it,
// keeps every entry in the cache, and no later chain-state batch is written
// in this process.
TEST_F(TxdbTest, FailedChainstateWriteStopsFurtherWrites)
{
    // Without the limit the large flush would succeed and the test fail. The failure state also
    // lasts for the whole process, so provoking it in a normal run would block chain-state writes
    // in other tests.
    if (!std::getenv("VESTRALON_EXPECT_FSIZE_LIMIT")) GTEST_SKIP() << "needs the file-size limit of its ctest entry";
    {
        CCoinsViewDB db(CACHE);
        CCoinsViewCache cache(&db);
        for (uint32_t n = 1; n <= 100; n++) *cache.ModifyNewCoins(Id(n), false) = Coins(n);
        cache.SetBestBlock(Id(5000));
        ASSERT_TRUE(cache.Flush());
        EXPECT_FALSE(ChainstateWriteFailed());

        for (uint32_t n = 101; n <= 20000; n++) *cache.ModifyNewCoins(Id(n), false) = Coins(n);
        cache.SetBestBlock(Id(5001));
        // Taken before the failing flush, to show afterwards that no cached coin was lost.
        const unsigned int size = cache.GetCacheSize();
        EXPECT_EQ(DbErrorOf([&] { cache.Flush(); }), "Database I/O error");
        EXPECT_TRUE(ChainstateWriteFailed());
        EXPECT_EQ(cache.GetCacheSize(), size);
        EXPECT_TRUE(cache.HaveCoins(Id(20000)));
        // Refused from now on, even into another (memory-only) database.
        EXPECT_FALSE(cache.Flush());
        EXPECT_EQ(cache.GetCacheSize(), size);
        // This database has no file that could hit the limit, so the refusal below can only come
        // from the process-wide failure state. The map keeps its entry, unlike after a successful
        // write.
        CCoinsViewDB other(CACHE, true);
        CoinsCacheMap map;
        AddDirty(map, Id(1), Coins(1));
        EXPECT_FALSE(other.BatchWrite(map, Id(1)));
        EXPECT_EQ(map.size(), 1u);
    }
    CCoinsViewDB db(CACHE);
    // The best block of the failed batch, 5001, must not appear: coins and best block are written
    // together or not at all. The checks below probe the first and last coin of that batch.
    EXPECT_EQ(db.GetBestBlock(), Id(5000));
    CCoins c;
    for (uint32_t n = 1; n <= 100; n++) ASSERT_TRUE(db.GetCoins(Id(n), c)) << n;
    EXPECT_FALSE(db.GetCoins(Id(101), c));
    EXPECT_FALSE(db.GetCoins(Id(20000), c));
}

// The worked example of doc/databases.md.
TEST(TxdbFormat, DocumentedExample)
{
    const CBlock& genesis = Params("main").GenesisBlock();
    // Kept in a local variable because entry stores only a pointer to it.
    const uint256 hash = genesis.GetHash();
    CBlockIndex entry(genesis);
    entry.pBlockHash = &hash;
    entry.nStatus = 29;
    entry.nTx = 1;
    entry.nFile = 0;
    entry.nBlockDataPos = 8;
    entry.nUndoDataPos = 8;
    CDataStream key(SERTYPE_DISK, CLIENT_VERSION), value(SERTYPE_DISK, CLIENT_VERSION);
    key << std::make_pair('b', hash);
    value << CBlockIndexRecord(&entry);
    EXPECT_EQ(HexStr(key.begin(), key.end()), "6294a762ee1a49a9a23cca4699d88c274163343604a1e9e39b4d5a6a12cc25846b");
    // 80b68c40 is the variable-length form of 3000000. Each byte adds seven bits, and one is added
    // after every byte with its high bit set: 0 becomes 1, then 183, then 23437, then 23437 * 128
    // + 64. Next come height 0, status 29 as 1d, one transaction, file 0 and both positions, then
    // the plain header.
    EXPECT_EQ(HexStr(value.begin(), value.end()),
              "80b68c40001d01000808" "01000000" + std::string(64, '0') +
                  "9592df73f63d1887b39c3f16588a5437059b1f809c10bc23a166da041de353a3" "1296ae65" "f0ff0f1e" "ceb15d77");

    CBlockFileInfo info;
    info.AddBlock(0, 1705940498);
    info.nSize = 285;
    CDataStream fkey(SERTYPE_DISK, CLIENT_VERSION), fvalue(SERTYPE_DISK, CLIENT_VERSION);
    fkey << std::make_pair('f', int32_t(0));
    fvalue << info;
    EXPECT_EQ(HexStr(fkey.begin(), fkey.end()), "6600000000");
    // One block, then 811d for the size, (1 + 1) * 128 + 29 = 285, then zero undo size and two
    // zero heights, and the same time twice as first and last.
    EXPECT_EQ(HexStr(fvalue.begin(), fvalue.end()), "01811d00000085acb9ab1285acb9ab12");

    const std::vector<unsigned char> obf = ParseHex("0f1e2d3c4b5a6978");
    CDataStream coin(ParseHex("020c0409008f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f30013c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c86af3b"), SERTYPE_DISK, CLIENT_VERSION);
    coin.Xor(obf);
    // The eight key bytes repeat along the value: the first byte is 02 ^ 0f = 0d, and the ninth,
    // 8f, meets 0f again and gives 80.
    EXPECT_EQ(HexStr(coin.begin(), coin.end()), "0d1229354bd5e6f78091a2b3c4d5e6f78091a2b3c4d5e6f7802e2c0077665544332211007766554433221100776655fea025");
    CDataStream best(SERTYPE_DISK, CLIENT_VERSION);
    best << hash;
    // Each value starts over at the first key byte, so the leading hash byte 94 becomes 94 ^ 0f =
    // 9b.
    best.Xor(obf);
    EXPECT_EQ(HexStr(best.begin(), best.end()), "9bb94fd25113c0da33d46ba593d64e396c2a1b38eab38ae34244472e877fed13");
}
