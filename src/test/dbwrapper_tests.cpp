// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The LevelDB wrapper against Debian's LevelDB on disk and in memory, with
// python3-plyvel (leveldb_ref.py) as the independent reader and writer of
// the same files, and damaged files for the failure paths.

#include <node/dbwrapper.h>
#include <test/helpers/dberror.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/strencodings.h>
#include <util/uint256.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>

namespace fs = boost::filesystem;

namespace {

const size_t CACHE = 1 << 20;

std::vector<std::string> Dump(const fs::path& path) { return SplitLines(RunPython("leveldb_ref.py", "", {"dump", path.string()})); }

void Put(const fs::path& path, const std::string& lines)
{
    EXPECT_EQ(RunPython("leveldb_ref.py", lines, {"put", path.string()}), "ok\n");
}

std::vector<fs::path> TableFiles(const fs::path& dir)
{
    std::vector<fs::path> out;
    for (fs::directory_iterator it(dir), end; it != end; ++it) {
        if (it->path().extension() == ".ldb") out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// 3000 records of 200 bytes: more than the 256 KiB write buffer of a 1 MiB
// cache, so they reach table files.
void FillTables(const fs::path& path)
{
    CDBWrapper db(path, CACHE);
    for (uint32_t i = 0; i < 3000; i++) db.Write(std::make_pair('k', i), std::vector<unsigned char>(200, (unsigned char)i));
}

bool ReadAll(const fs::path& path)
{
    CDBWrapper db(path, CACHE);
    std::vector<unsigned char> v;
    for (uint32_t i = 0; i < 3000; i++) {
        if (!db.Read(std::make_pair('k', i), v) || v != std::vector<unsigned char>(200, (unsigned char)i)) return false;
    }
    return true;
}

} // namespace

TEST(DBWrapper, ObfuscationKeyRecord)
{
    TempDir tmp;
    const fs::path path = fs::path(tmp.Path()) / "obf";
    std::string key;
    const std::string first = CaptureLog([&] {
        CDBWrapper db(path, CACHE, false, false, true);
        key = HexStr(dbwrapper_private::GetObfuscateKey(db));
        db.Write('x', uint32_t(0x01020304));
    });
    EXPECT_NE(first.find("Opening LevelDB in " + path.string() + "\n"), std::string::npos);
    EXPECT_NE(first.find("Opened LevelDB successfully\n"), std::string::npos);
    EXPECT_NE(first.find("Wrote new obfuscate key for " + path.string() + ": " + key + "\n"), std::string::npos);
    EXPECT_NE(first.find("Using obfuscation key for " + path.string() + ": " + key + "\n"), std::string::npos);
    ASSERT_EQ(key.size(), 16u);
    EXPECT_NE(key, std::string(16, '0'));

    // Stored as the 15-byte key 0e 00 "obfuscate_key" and the value 08 <key>;
    // the 'x' value is XOR-ed with it.
    const std::vector<unsigned char> k = ParseHex(key);
    std::vector<unsigned char> x = {0x04, 0x03, 0x02, 0x01};
    for (size_t i = 0; i < x.size(); i++) x[i] ^= k[i];
    EXPECT_EQ(Dump(path), (std::vector<std::string>{"0e006f62667573636174655f6b6579 08" + key, "78 " + HexStr(x)}));

    // Reopening keeps the key and writes nothing new.
    const std::string second = CaptureLog([&] {
        CDBWrapper db(path, CACHE, false, false, true);
        EXPECT_EQ(HexStr(dbwrapper_private::GetObfuscateKey(db)), key);
        uint32_t v = 0;
        EXPECT_TRUE(db.Read('x', v));
        EXPECT_EQ(v, 0x01020304u);
        EXPECT_FALSE(db.IsEmpty());
    });
    EXPECT_EQ(second.find("Wrote new obfuscate key"), std::string::npos);
    EXPECT_NE(second.find("Using obfuscation key for " + path.string() + ": " + key + "\n"), std::string::npos);

    // A database that holds records but no key keeps the zero key.
    const fs::path plain = fs::path(tmp.Path()) / "plain";
    Put(plain, "61 05\n");
    const std::string third = CaptureLog([&] {
        CDBWrapper db(plain, CACHE, false, false, true);
        EXPECT_EQ(HexStr(dbwrapper_private::GetObfuscateKey(db)), std::string(16, '0'));
    });
    EXPECT_NE(third.find("Using obfuscation key for " + plain.string() + ": 0000000000000000\n"), std::string::npos);
    EXPECT_EQ(Dump(plain), (std::vector<std::string>{"61 05"}));
}

TEST(DBWrapper, ReadsWhatPlyvelWrote)
{
    TempDir tmp;
    const fs::path path = fs::path(tmp.Path()) / "db";
    // An obfuscated value (key 0102030405060708), a plain database otherwise.
    Put(path, "0e006f62667573636174655f6b6579 080102030405060708\n"
              "6101000000 0301010100\n"   // ('a', 1) -> a uint32 and one more byte
              "6102000000 01\n"           // ('a', 2) -> one byte, too short for a uint32
              "62 \n");                   // 'b' with an empty value
    CDBWrapper db(path, CACHE, false, false, true);
    EXPECT_EQ(HexStr(dbwrapper_private::GetObfuscateKey(db)), "0102030405060708");
    uint32_t v = 0;
    EXPECT_TRUE(db.Read(std::make_pair('a', uint32_t(1)), v));
    EXPECT_EQ(v, 0x05020302u); // 03 01 01 01 ^ 01 02 03 04, little-endian; the fifth byte is ignored
    // A value shorter than its type reads as false, without throwing.
    uint32_t w = 77;
    EXPECT_FALSE(db.Read(std::make_pair('a', uint32_t(2)), w));
    EXPECT_FALSE(db.Read('b', w));
    EXPECT_TRUE(db.Exists('b'));
    EXPECT_FALSE(db.Exists('z'));

    // The iterator: keys in byte order; a key that does not parse is false.
    std::unique_ptr<CDBIterator> it(db.NewIterator());
    it->Seek(std::make_pair('a', uint32_t(0)));
    std::pair<char, uint32_t> key;
    ASSERT_TRUE(it->Valid());
    EXPECT_TRUE(it->GetKey(key));
    EXPECT_EQ(key, std::make_pair('a', uint32_t(1)));
    EXPECT_EQ(it->GetValueSize(), 5u);
    it->Next();
    it->Next();
    ASSERT_TRUE(it->Valid());
    EXPECT_FALSE(it->GetKey(key)); // 'b' alone is too short for (char, uint32)
    char tag = 0;
    EXPECT_TRUE(it->GetKey(tag));
    EXPECT_EQ(tag, 'b');
    EXPECT_FALSE(it->GetValue(w));
    it->Next();
    EXPECT_FALSE(it->Valid());
}

TEST(DBWrapper, BatchesAndMemoryDatabases)
{
    TempDir tmp;
    const fs::path path = fs::path(tmp.Path()) / "mem";
    {
        CDBWrapper db(path, CACHE, true, true, true);
        EXPECT_FALSE(db.IsEmpty()); // the obfuscation record counts
        CDBBatch batch(db);
        batch.Write('a', uint256S("01"));
        batch.Write('b', std::string("text"));
        batch.Erase('a');
        batch.Write('c', int32_t(-5));
        EXPECT_FALSE(db.Exists('b')); // nothing before the commit
        EXPECT_TRUE(db.WriteBatch(batch, true));
        EXPECT_FALSE(db.Exists('a'));
        std::string s;
        int32_t n = 0;
        EXPECT_TRUE(db.Read('b', s));
        EXPECT_EQ(s, "text");
        EXPECT_TRUE(db.Read('c', n));
        EXPECT_EQ(n, -5);
        EXPECT_TRUE(db.Erase('c', true));
        EXPECT_FALSE(db.Read('c', n));
    }
    // Nothing on disk, not even the folder; a new memory database is empty.
    EXPECT_FALSE(fs::exists(path));
    CDBWrapper db(path, CACHE, true, false, false);
    EXPECT_TRUE(db.IsEmpty());
    EXPECT_FALSE(fs::exists(path));
}

TEST(DBWrapper, DamagedFilesAreCorruptionAndNothingIsWiped)
{
    TempDir tmp;
    const fs::path path = fs::path(tmp.Path()) / "db";
    FillTables(path);
    { CDBWrapper reopen(path, CACHE); } // moves the last log into a table
    ASSERT_TRUE(ReadAll(path));
    const std::vector<fs::path> tables = TableFiles(path);
    ASSERT_FALSE(tables.empty());

    // One flipped byte in the first data block of each table file: which of
    // them are live is not known from outside (a compaction cut short by a
    // close leaves a newer file, often empty, that nothing uses), but every
    // record is in one of them.
    std::vector<std::string> kept;
    size_t damagedFiles = 0;
    for (const fs::path& table : tables) {
        std::ifstream in(table.string(), std::ios::binary);
        kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (kept.back().size() <= 1000) continue;
        std::string damaged = kept.back();
        damaged[100] ^= 0x40;
        std::ofstream(table.string(), std::ios::binary | std::ios::trunc) << damaged;
        damagedFiles++;
    }
    ASSERT_GT(damagedFiles, 0u);
    EXPECT_EQ(DbErrorOf([&] { ReadAll(path); }), "Database corrupted");
    // A full scan meets the damaged block too, and says so instead of ending.
    EXPECT_EQ(DbErrorOf([&] {
        CDBWrapper db(path, CACHE);
        std::unique_ptr<CDBIterator> it(db.NewIterator());
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
        }
    }), "Database corrupted");
    for (size_t i = 0; i < tables.size(); i++) {
        std::ofstream(tables[i].string(), std::ios::binary | std::ios::trunc) << kept[i];
    }
    EXPECT_TRUE(ReadAll(path));

    // Missing table files: refused at open. Every table file goes, for the
    // same reason as above (listed again: the opens since may have removed
    // unused ones).
    const std::vector<fs::path> now = TableFiles(path);
    const fs::path aside = path.parent_path() / "aside";
    fs::create_directory(aside);
    for (const fs::path& t : now) fs::rename(t, aside / t.filename());
    EXPECT_EQ(DbErrorOf([&] { CDBWrapper db(path, CACHE); }), "Database corrupted");
    for (const fs::path& t : now) fs::rename(aside / t.filename(), t);
    EXPECT_TRUE(ReadAll(path));
}

TEST(DBWrapper, LockAndUnwritableFolderAreIOErrors)
{
    TempDir tmp;
    const fs::path path = fs::path(tmp.Path()) / "db";
    CDBWrapper first(path, CACHE);
    first.Write('k', uint32_t(9));
    EXPECT_EQ(DbErrorOf([&] { CDBWrapper second(path, CACHE); }), "Database I/O error");
    uint32_t v = 0;
    EXPECT_TRUE(first.Read('k', v));
    EXPECT_EQ(v, 9u);
    // /proc refuses new folders to every user, root included.
    EXPECT_EQ(DbErrorOf([&] { CDBWrapper db("/proc/vestralon-db-test", CACHE); }), "Database I/O error");
}

TEST(DBWrapper, WipeOnlyWhenAsked)
{
    TempDir tmp;
    const fs::path path = fs::path(tmp.Path()) / "db";
    {
        CDBWrapper db(path, CACHE);
        db.Write('k', uint32_t(1));
    }
    {
        CDBWrapper db(path, CACHE);
        EXPECT_TRUE(db.Exists('k'));
    }
    const std::string log = CaptureLog([&] {
        CDBWrapper db(path, CACHE, false, true);
        EXPECT_FALSE(db.Exists('k'));
        EXPECT_TRUE(db.IsEmpty());
    });
    EXPECT_NE(log.find("Wiping LevelDB in " + path.string() + "\n"), std::string::npos);
}

// A database on a volume that fills up: the failing write names the full
// disk and LevelDB's own file (which lies in the database's folder); a
// failure that is not a full disk keeps the plain text.
TEST(DBWrapper, FullDiskNamesTheFile)
{
    Tmpfs volume("1m");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): full-disk check skipped";
    const fs::path path = fs::path(volume.Path()) / "db";
    CDBWrapper db(path, CACHE);
    // Larger than the volume, in batches that each go to the log.
    std::string error = "no error";
    for (uint32_t i = 0; i < 400 && error == "no error"; i++) {
        error = DbErrorOf([&] {
            CDBBatch batch(db);
            for (uint32_t j = 0; j < 16; j++) batch.Write(std::make_pair(i, j), std::vector<unsigned char>(200, 0x5a));
            db.WriteBatch(batch, true);
        });
    }
    const std::string prefix = "Database I/O error: the disk is full: ";
    const std::string suffix = " could not be written";
    ASSERT_EQ(error.compare(0, prefix.size(), prefix), 0) << error;
    ASSERT_GT(error.size(), prefix.size() + suffix.size()) << error;
    EXPECT_EQ(error.compare(error.size() - suffix.size(), suffix.size(), suffix), 0) << error;
    // A log or a table of a compaction (removed again after the failure).
    const fs::path file = error.substr(prefix.size(), error.size() - prefix.size() - suffix.size());
    EXPECT_EQ(file.parent_path(), path) << error;
    EXPECT_TRUE(file.extension() == ".log" || file.extension() == ".ldb") << error;

    EXPECT_EQ(dbwrapper_private::DiskFullFile(leveldb::Status::IOError(path.string() + "/LOCK", "Permission denied")), "");
    EXPECT_EQ(dbwrapper_private::DiskFullFile(leveldb::Status::Corruption("No space left on device")), "");
}
