// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// peers.dat and banlist.dat, checked by an independent reader of both
// layouts (src/test/py/peers_banlist.py).

#include <net/addrdb.h>

#include <common/chainparams.h>
#include <net/addrman.h>
#include <net/netbase.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>

namespace {

// Writes the address manager and the ban list into a temporary data directory, then checks the
// files from two sides: a Python script prints their fields line by line, and the same classes
// load them back. The fixture selects regtest and points -datadir at its own directory before a
// test body runs, which the path helpers rely on. The corruption tests take good bytes, damage
// them and match the logged error text. Offsets and sizes follow one frame: 4 bytes of network
// magic, the payload, then a 32-byte checksum.
class AddrDBTest : public ::testing::Test
{
protected:
    TempDir dir;
    // The cache is cleared after -datadir is set; a path remembered from an earlier test would
    // otherwise send GetDataDir to the wrong directory.
    void SetUp() override
    {
        SelectParams("regtest");
        ForceSetArg("-datadir", dir.Path());
        ClearDatadirCache();
    }
    void TearDown() override { ClearDatadirCache(); }

    std::string Path(const char* name) { return (GetDataDir() / name).string(); }
    // kind is "peers" or "banlist". The magic of the selected network goes along as 8 hex digits,
    // so the script can judge it without knowing the chain parameters.
    std::vector<std::string> Reader(const char* kind, const char* name)
    {
        return SplitLines(RunPython("peers_banlist.py", "", {kind, Path(name), HexStr(Params().MessageStart(),
                                                                                       Params().MessageStart() + 4)}));
    }
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
    std::string ReadAll(const char* name)
    {
        std::ifstream f(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Replaces the whole file. The stream is flushed and closed when it goes out of scope, so a
    // Read after this call sees all the bytes.
    void WriteAll(const char* name, const std::string& bytes)
    {
        std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
        f << bytes;
    }
};

// The default port is the one the round-trip test looks for in each tried record.
CService S(const std::string& text, int port = 18444)
{
    return LookupNumeric(text.c_str(), port);
}

} // namespace

TEST_F(AddrDBTest, FreshFilesHaveTheLayoutSizes)
{
    CAddrMan am;
    ASSERT_TRUE(CAddrDB().Write(am));
    // magic 4, header 46, 1024 empty bucket counts, checksum 32
    const std::vector<std::string> peers = Reader("peers", "peers.dat");
    // Stops the test here on a short list, since the checks below index up to element 5.
    ASSERT_GE(peers.size(), 6u);
    // 4 + 46 + 4096 + 32 = 4178 bytes.
    EXPECT_EQ(peers[0], strprintf("size %d", 4 + 46 + 1024 * 4 + 32));
    EXPECT_EQ(peers[1], "checksum ok");
    EXPECT_EQ(peers[2], "magic ok");
    EXPECT_EQ(peers[3], "format 1 32");
    EXPECT_EQ(peers[4], "key " + HexStr(am.GetBucketKey()));
    // The third number is the 1024 buckets plus 2^30: 1073741824 + 1024 = 1073742848.
    EXPECT_EQ(peers[5], "counts 0 0 1073742848");
    EXPECT_EQ(peers.size(), 6u);

    // With no entries, 4 bytes of magic, 1 of count and 32 of checksum remain: 37.
    ASSERT_TRUE(CBanDB().Write(banmap_t()));
    const std::vector<std::string> bans = Reader("banlist", "banlist.dat");
    EXPECT_EQ(bans, (std::vector<std::string>{"size 37", "checksum ok", "magic ok", "count 0"}));
    // No temporary file is left behind after a successful write.
    int files = 0;
    for (auto it = boost::filesystem::directory_iterator(GetDataDir()); it != boost::filesystem::directory_iterator();
         ++it) {
        files++;
    }
    // peers.dat and banlist.dat; a leftover temporary file would make three.
    EXPECT_EQ(files, 2);
}

TEST_F(AddrDBTest, FullManagerRoundTripsAndReaderAgrees)
{
    CAddrMan am;
    for (int i = 0; i < 300; i++) {
        CAddress a(S(strprintf("%d.%d.5.%d", 1 + i % 200, 1 + i / 200, 1 + i % 9)), NODE_NETWORK);
        a.nTime = 1500000000 + i;
        am.Add(a, S(strprintf("%d.8.1.1", 1 + i % 30)));
        if (i % 4 == 0) am.Good(a, 1500001000 + i);
    }
    ASSERT_TRUE(CAddrDB().Write(am));

    const std::vector<std::string> lines = Reader("peers", "peers.dat");
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "checksum ok");
    EXPECT_EQ(lines[5], strprintf("counts %d %d 1073742848", am.NewCount(), am.TriedCount()));
    size_t nNew = 0, nTried = 0, slots = 0;
    for (const std::string& l : lines) {
        if (l.rfind("new ", 0) == 0) nNew++;
        if (l.rfind("tried ", 0) == 0) {
            nTried++;
            EXPECT_NE(l.find(" 18444 "), std::string::npos) << l;
        }
        // Takes the last number of a line such as "bucket 12 3": the search starts at index 7, on
        // the bucket number, finds the space after it and converts the "3".
        if (l.rfind("bucket ", 0) == 0) slots += std::stoi(l.substr(l.find(' ', 7) + 1));
        EXPECT_EQ(l.find("error"), std::string::npos) << l;
    }
    EXPECT_EQ(nNew, am.NewCount());
    EXPECT_EQ(nTried, am.TriedCount());
    // A new entry holds at least one bucket slot and may hold several, so the slot total can
    // exceed the record count but not fall below it.
    EXPECT_GE(slots, nNew);

    CAddrMan back;
    ASSERT_TRUE(CAddrDB().Read(back));
    EXPECT_TRUE(back.CheckConsistency());
    EXPECT_EQ(back.GetBucketKey(), am.GetBucketKey());
    EXPECT_EQ(back.size(), am.size());
    // Written again, the file is identical byte for byte.
    const std::string first = ReadAll("peers.dat");
    // Loading must keep the order of records and their slots for this to hold, not just the set of
    // addresses.
    ASSERT_TRUE(CAddrDB().Write(back));
    EXPECT_EQ(ReadAll("peers.dat"), first);
}

TEST_F(AddrDBTest, CorruptFilesGiveTheirErrorsAndAFreshManager)
{
    CAddrMan am;
    for (int i = 0; i < 20; i++) am.Add(CAddress(S(strprintf("%d.1.1.1", 1 + i)), NODE_NETWORK), S("9.9.9.9"));
    ASSERT_TRUE(CAddrDB().Write(am));
    const std::string good = ReadAll("peers.dat");

    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    std::string flipped = good;
    // Byte 100 lies beyond the 50 bytes of magic and header, inside the first 62-byte record. The
    // stored checksum is left as it was, so it no longer matches.
    flipped[100] ^= 0x01;
    // Drops the 4 bytes of magic in front and the 32 of checksum behind, 36 in all.
    std::string othernet = good.substr(4, good.size() - 36);
    SelectParams("main");
    const std::string mainMagic(reinterpret_cast<const char*>(Params().MessageStart()), 4);
    // Back to regtest before any read: with main still selected, the foreign magic would be the
    // expected one.
    SelectParams("regtest");
    othernet = mainMagic + othernet;
    // A checksum recomputed over the changed bytes gets this case past the checksum test, so the
    // magic is what fails.
    const uint256 h = Hash(othernet.begin(), othernet.end());
    othernet.append(reinterpret_cast<const char*>(h.begin()), 32);
    const Case cases[] = {
        {"flipped", flipped, "ERROR: Read: Checksum mismatch, data corrupted"},
        {"magic", othernet, "ERROR: Read: Invalid network magic number"},
        {"short", good.substr(0, 20), "ERROR: Read: Deserialize or I/O error - "},
    };
    for (const Case& c : cases) {
        WriteAll("peers.dat", c.bytes);
        CAddrMan target;
        // An entry and a key that exist beforehand show what a failed Read does to them: the entry
        // is dropped and a new bucket key is drawn.
        target.Add(CAddress(S("7.7.7.7"), NODE_NETWORK), S("9.9.9.9"));
        const uint256 oldKey = target.GetBucketKey();
        bool ok = true;
        const std::string log = CaptureLog([&] { ok = CAddrDB().Read(target); });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(log.find(c.error), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(target.size(), 0u) << c.name;
        EXPECT_NE(target.GetBucketKey(), oldKey) << c.name;
    }

    // Missing file.
    boost::filesystem::remove(Path("peers.dat"));
    CAddrMan target;
    const std::string log = CaptureLog([&] { EXPECT_FALSE(CAddrDB().Read(target)); });
    EXPECT_NE(log.find("ERROR: Read: Failed to open file"), std::string::npos) << log;
}

TEST_F(AddrDBTest, DuplicateRecordIsADecodeFailure)
{
    CAddrMan am;
    am.Add(CAddress(S("1.2.3.4"), NODE_NETWORK), S("9.9.9.9"));
    am.Add(CAddress(S("5.6.7.8"), NODE_NETWORK), S("9.9.9.9"));
    // Both must be stored, or there would be no second record to overwrite below.
    ASSERT_EQ(am.NewCount(), 2u);
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
    ss << am;
    std::string bytes = ss.str();
    // The stream begins with the magic, so records start at 4 + 46 = 50. The second one, at 112,
    // becomes a copy of the first.
    const size_t rec = 4 + 46;
    bytes.replace(rec + 62, 62, bytes.substr(rec, 62));

    CDataStream in(bytes.data(), bytes.data() + bytes.size(), SERTYPE_DISK, CLIENT_VERSION);
    CAddrMan target;
    // Reading from the stream needs no checksum over the altered bytes, so the duplicate itself is
    // what stops the decoding.
    const std::string log = CaptureLog([&] { EXPECT_FALSE(CAddrDB::Read(target, in)); });
    EXPECT_NE(log.find("ERROR: Read: Deserialize or I/O error - Corrupt CAddrMan serialization, duplicate address."),
              std::string::npos)
        << log;
    EXPECT_EQ(target.size(), 0u);
    EXPECT_TRUE(target.CheckConsistency());
}

TEST_F(AddrDBTest, BanListRoundTripAndReader)
{
    banmap_t bans;
    CSubNet one(S("198.18.0.2"));
    CSubNet wide;
    ASSERT_TRUE(LookupSubNet("10.0.0.0/8", wide));
    CBanEntry e1(1000);
    e1.nBanUntil = 2000;
    e1.banReason = BanReasonNodeMisbehaving;
    CBanEntry e2(3000);
    // The largest 64-bit time must survive unclipped; the reader prints it in full.
    e2.nBanUntil = std::numeric_limits<int64_t>::max();
    e2.banReason = BanReasonManuallyAdded;
    bans[one] = e1;
    bans[wide] = e2;
    ASSERT_TRUE(CBanDB().Write(bans));

    const std::vector<std::string> lines = Reader("banlist", "banlist.dat");
    ASSERT_EQ(lines.size(), 6u);
    // 4 + 1 + 108 + 32 = 145 bytes. Address and mask take 32 of an entry's 54.
    EXPECT_EQ(lines[0], strprintf("size %d", 4 + 1 + 2 * 54 + 32));
    EXPECT_EQ(lines[3], "count 2");
    // In subnet order; 10/8 sorts before 198.18.0.2/32.
    EXPECT_EQ(lines[4], "ban 00000000000000000000ffff0a000000 ffffffffffffffffffffffffff000000 1 1 3000 "
                        "9223372036854775807 2");
    EXPECT_EQ(lines[5], "ban 00000000000000000000ffffc6120002 ffffffffffffffffffffffffffffffff 1 1 1000 2000 1");

    banmap_t back;
    back[CSubNet(S("1.1.1.1"))] = CBanEntry(5); // replaced by the file's contents
    ASSERT_TRUE(CBanDB().Read(back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[one].nBanUntil, 2000);
    EXPECT_EQ(back[wide].banReason, BanReasonManuallyAdded);

    // A flipped byte is caught by the checksum.
    std::string bytes = ReadAll("banlist.dat");
    // The first entry's address fills bytes 5 to 20, after the magic and the count, so this flips
    // one bit of it.
    bytes[10] ^= 0x40;
    WriteAll("banlist.dat", bytes);
    const std::string log = CaptureLog([&] { EXPECT_FALSE(CBanDB().Read(back)); });
    EXPECT_NE(log.find("ERROR: Read: Checksum mismatch, data corrupted"), std::string::npos);
}

TEST_F(AddrDBTest, FailedRenameIsReported)
{
    // A non-empty directory where the file belongs: the rename cannot
    // replace it, and the write reports it instead of claiming success.
    boost::filesystem::create_directories(GetDataDir() / "banlist.dat" / "keep");
    bool ok = true;
    const std::string log = CaptureLog([&] { ok = CBanDB().Write(banmap_t()); });
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("ERROR: Write: Rename-into-place failed"), std::string::npos) << log;
    EXPECT_TRUE(boost::filesystem::is_directory(GetDataDir() / "banlist.dat" / "keep"));
}

TEST_F(AddrDBTest, BanListKnownAnswer)
{
    // The worked example of doc/peers-banlist.md, byte for byte.
    banmap_t bans;
    CBanEntry e(1767000000);
    e.nBanUntil = 1767086400;
    e.banReason = BanReasonNodeMisbehaving;
    bans[CSubNet(S("198.19.0.2"))] = e;
    ASSERT_TRUE(CBanDB().Write(bans));
    // 4 + 1 + 54 + 32 = 91 bytes, or 182 hex digits. Integers are little-endian: 1767000000 is
    // 0x695247c0 and appears as c0475269. The first four bytes are the magic, so the answer holds
    // for regtest alone.
    EXPECT_EQ(HexStr(ReadAll("banlist.dat")),
              "aabbbcdd0100000000000000000000ffffc6130002ffffffffffffffffffffffffffffffff0101000000c04752690000000040"
              "995369000000000186c460656e87911e50e524c7a0c6724c04ae15ed17dd3955f293be65ed832cb6");
}
