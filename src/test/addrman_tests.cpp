// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The address manager: placement against an independent re-implementation
// of the bucket hashes, the per-group limits, the life of an entry, and the
// serialized tables.

#include <net/addrman.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <util/clientversion.h>
#include <util/streams.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

namespace {

// A manager with a fixed key and, optionally, a scripted RandomInt.
class TestAddrMan : public CAddrMan
{
public:
    // The fixed default key makes buckets and positions repeat from run to run. The key is set
    // while the tables are still empty; changing it later would leave entries in slots that no
    // longer match their hashes.
    explicit TestAddrMan(const uint256& key = uint256S("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20"))
    {
        nBucketKey = key;
    }
    int randomOverride = -1; // >= 0: RandomInt returns min(this, nMax - 1)
    // The cap keeps the scripted value inside the range a caller expects, 0 to nMax - 1: an
    // override of 7 with nMax 5 gives 4. A negative override falls through to the real generator.
    int RandomInt(int nMax) override
    {
        if (randomOverride >= 0) return std::min(randomOverride, nMax - 1);
        return CAddrMan::RandomInt(nMax);
    }
    // Opens the manager's lookup to the tests. The parameter carries no port, so an entry is found
    // by its address alone, and the pointer lets a test read fields such as nTime and nRefCount
    // directly.
    CAddrInfo* FindEntry(const CNetAddr& addr) { return Find(addr); }
};

// The result also serves as a source address, where the port plays no part.
CService S(const std::string& text, int port = 45154)
{
    return LookupNumeric(text.c_str(), port);
}

// An nTime of 0 stands for "an hour ago", recent enough for the entry not to count as terrible. A
// test that needs a real zero has to set the field after the call.
CAddress A(const std::string& text, int port = 45154, uint32_t nTime = 0)
{
    CAddress a(S(text, port), NODE_NETWORK);
    a.nTime = nTime ? nTime : uint32_t(GetAdjustedTime() - 3600);
    return a;
}

// The selected network is global state, so main is selected again before each test instead of
// relying on what ran earlier.
class AddrManTest : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams("main"); }
};

} // namespace

TEST_F(AddrManTest, PlacementAgreesWithPythonReference)
{
    TestAddrMan am;
    const uint256 key = am.GetBucketKey();
    std::ostringstream in;
    std::vector<CAddrInfo> infos;
    // The true argument makes the generator deterministic, so the same 60 addresses are checked on
    // each run.
    FastRandomContext rng(true);
    for (int i = 0; i < 60; i++) {
        const std::string ip = strprintf("%d.%d.%d.%d", 1 + rng.NextRand32() % 200, rng.NextRand32() % 256,
                                         rng.NextRand32() % 256, 1 + rng.NextRand32() % 250);
        const CNetAddr src = S(strprintf("%d.%d.1.1", 1 + rng.NextRand32() % 200, rng.NextRand32() % 256));
        CAddrInfo info(A(ip, 1000 + i), src);
        infos.push_back(info);
        in << HexStr(key) << " " << HexStr(info.GetKey()) << " " << HexStr(info.GetGroup()) << " "
           << HexStr(src.GetGroup()) << "\n";
    }
    // One IPv6 address too.
    CAddrInfo v6(A("2001:4860::8888", 45154), S("2a00:1450::1"));
    infos.push_back(v6);
    in << HexStr(key) << " " << HexStr(v6.GetKey()) << " " << HexStr(v6.GetGroup()) << " "
       << HexStr(S("2a00:1450::1").GetGroup()) << "\n";

    const std::vector<std::string> lines = SplitLines(RunPython("addrman_ref.py", in.str()));
    // One answer line per address is needed before the loop pairs them by index.
    ASSERT_EQ(lines.size(), infos.size());
    for (size_t i = 0; i < infos.size(); i++) {
        // A position is computed from its bucket, so the buckets come first. The script's line
        // holds tried bucket, new bucket, tried position and new position, in that order; the flag
        // of GetBucketPosition is true for the new table.
        const int tb = infos[i].GetTriedBucket(key);
        const int nb = infos[i].GetNewBucket(key);
        EXPECT_EQ(lines[i], strprintf("%d %d %d %d", tb, nb, infos[i].GetBucketPosition(key, false, tb),
                                      infos[i].GetBucketPosition(key, true, nb)))
            << infos[i].ToString();
    }

    // And the manager puts a new address exactly there.
    for (size_t i = 0; i < 10; i++) am.Add(infos[i], infos[i].sourceAddr);
    for (size_t i = 0; i < 10; i++) {
        // Starts as true, so the false expected below has to be set by GetPlacement.
        bool fInTried = true;
        std::vector<std::pair<int, int>> slots;
        if (!am.GetPlacement(infos[i], fInTried, slots)) continue; // lost a slot contest
        ASSERT_EQ(slots.size(), 1u);
        EXPECT_FALSE(fInTried);
        // The new bucket and position come from the slot the manager really used. The tried pair
        // is computed, since none of these entries has been marked good.
        EXPECT_EQ(lines[i], strprintf("%d %d %d %d", infos[i].GetTriedBucket(key), slots[0].first,
                                      infos[i].GetBucketPosition(key, false, infos[i].GetTriedBucket(key)),
                                      slots[0].second));
    }
}

TEST_F(AddrManTest, GroupLimits)
{
    // The limits must hold for whatever key a node draws, so this one is random.
    const uint256 key = GetRandHash();
    // One /16 reaches at most 8 tried buckets.
    std::set<int> tried;
    for (int i = 0; i < 4000; i++) {
        CAddrInfo info(A(strprintf("250.1.%d.%d", i / 256, i % 256)), S("250.1.1.1"));
        tried.insert(info.GetTriedBucket(key));
    }
    EXPECT_LE(tried.size(), 8u);
    // The floor is below 8 because two of the group's choices may hash to the same bucket.
    EXPECT_GE(tried.size(), 6u); // and spreads over them

    // One source group reaches at most 64 new buckets, whatever it reports.
    std::set<int> buckets;
    const CNetAddr src = S("251.4.1.1");
    // 200 first octets times 20 second octets give 4000 different /16 groups, so the source is the
    // one thing the addresses share.
    for (int i = 0; i < 4000; i++) {
        CAddrInfo info(A(strprintf("%d.%d.1.1", 1 + i % 200, i / 200)), src);
        buckets.insert(info.GetNewBucket(key, src));
    }
    EXPECT_LE(buckets.size(), 64u);
    EXPECT_GE(buckets.size(), 50u);

    // One address reported by one source group always lands in one bucket.
    CAddrInfo info(A("1.2.3.4"), S("251.4.1.1"));
    EXPECT_EQ(info.GetNewBucket(key, S("251.4.9.9")), info.GetNewBucket(key, S("251.4.200.1")));
}

TEST_F(AddrManTest, AddRefusesAndMerges)
{
    TestAddrMan am;
    const CNetAddr src = S("252.2.2.2");
    // Not routable: no change, no log.
    const std::string logged = CaptureLog([&] {
        EXPECT_FALSE(am.Add(A("192.168.1.1"), src));
        EXPECT_FALSE(am.Add(A("127.0.0.1"), src));
    });
    EXPECT_EQ(logged, "");
    EXPECT_EQ(am.size(), 0u);
    EXPECT_TRUE(am.Add(A("1.2.3.4", 45154, 1000000), src, 100));
    EXPECT_EQ(am.size(), 1u);
    // The penalty of 100 seconds is taken off the offered time: 1000000 - 100 = 999900.
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nTime, 1000000u - 100);

    // Known address: never new again, whatever the port; time 0 only adds services.
    CAddress again = A("1.2.3.4", 9999);
    // Set after the call, because A() turns a time of 0 into an hour ago.
    again.nTime = 0;
    again.nServices = NODE_WITNESS;
    EXPECT_FALSE(am.Add(again, src));
    EXPECT_EQ(am.size(), 1u);
    // Services are combined: the stored NODE_NETWORK stays and NODE_WITNESS is added.
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nServices, ServiceFlags(NODE_NETWORK | NODE_WITNESS));
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nTime, 1000000u - 100);

    // Offered with itself as source: no penalty.
    EXPECT_TRUE(am.Add(A("5.6.7.8", 45154, 2000000), S("5.6.7.8"), 500));
    EXPECT_EQ(am.FindEntry(S("5.6.7.8"))->nTime, 2000000u);
    EXPECT_TRUE(am.CheckConsistency());
}

TEST_F(AddrManTest, GoodAttemptConnected)
{
    TestAddrMan am;
    const CNetAddr src = S("252.2.2.2");
    ASSERT_TRUE(am.Add(A("1.2.3.4"), src));

    // Good for another port only sets the last-good time.
    am.Good(S("1.2.3.4", 1111), 5000);
    EXPECT_FALSE(am.FindEntry(S("1.2.3.4"))->fInTried);
    // Marking an address the manager does not hold must not create an entry for it.
    am.Good(S("9.9.9.9"), 5000);
    EXPECT_EQ(am.TriedCount(), 0u);

    // Two attempts with no good-marking between count once.
    am.Attempt(S("1.2.3.4"), true, 6000);
    am.Attempt(S("1.2.3.4"), true, 6001);
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nTryCount, 1);
    // The second attempt still moves the last-try time, although it leaves the count at 1.
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nLastTryTime, 6001);

    am.Good(S("1.2.3.4"), 7000);
    const CAddrInfo* e = am.FindEntry(S("1.2.3.4"));
    EXPECT_TRUE(e->fInTried);
    // References count slots in the new table, so an entry that has moved to tried has none.
    EXPECT_EQ(e->nRefCount, 0);
    EXPECT_EQ(e->nTryCount, 0);
    EXPECT_EQ(e->nLastSuccessTime, 7000);
    EXPECT_EQ(am.TriedCount(), 1u);
    EXPECT_EQ(am.NewCount(), 0u);

    // Connected within 20 minutes of the last-seen time leaves it.
    const uint32_t seen = am.FindEntry(S("1.2.3.4"))->nTime;
    // Exactly 1200 seconds is still within the limit; 1201 is the first difference that updates
    // the time.
    am.Connected(S("1.2.3.4"), seen + 1200);
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nTime, seen);
    am.Connected(S("1.2.3.4"), seen + 1201);
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nTime, seen + 1201);

    am.SetServices(S("1.2.3.4"), NODE_BLOOM);
    // SetServices replaces the bits, unlike Add, which merges them: NODE_NETWORK is gone here.
    EXPECT_EQ(am.FindEntry(S("1.2.3.4"))->nServices, NODE_BLOOM);
    EXPECT_TRUE(am.CheckConsistency());
}

TEST_F(AddrManTest, TerribleAndChance)
{
    // IsTerrible and GetChance take the time as an argument, so a fixed value makes the boundaries
    // exact.
    const int64_t now = 100000000;
    CAddrInfo e(A("1.2.3.4", 45154, now - 100), S("252.2.2.2"));
    // The rows vary what decides the verdict. The first has the same zero time as the second, but
    // a try 30 seconds ago shields it. Ten failures condemn an entry whose last success is 8 days
    // old and spare one whose success is 6 days old.
    struct Case {
        uint32_t nTime;
        int64_t lastTry;
        int64_t lastSuccess;
        int tries;
        bool terrible;
    } cases[] = {
        {0, now - 30, 0, 0, false},           // tried in the last minute
        {0, now - 120, 0, 0, true},           // never seen
        {uint32_t(now + 601), 0, 0, 0, true}, // from the future
        {uint32_t(now - 31 * 86400), 0, 0, 0, true},
        {uint32_t(now - 100), 0, 0, 3, true},                 // never good, 3 failures
        {uint32_t(now - 100), 0, now - 8 * 86400, 10, true},  // no success for a week, 10 failures
        {uint32_t(now - 100), 0, now - 6 * 86400, 10, false}, // a recent success
        {uint32_t(now - 100), 0, 0, 2, false},
    };
    for (const Case& c : cases) {
        e.nTime = c.nTime;
        e.nLastTryTime = c.lastTry;
        e.nLastSuccessTime = c.lastSuccess;
        e.nTryCount = c.tries;
        EXPECT_EQ(e.IsTerrible(now), c.terrible) << c.nTime << " " << c.lastTry << " " << c.tries;
    }
    // 300 seconds is within ten minutes of the last try, which brings in the factor 0.01.
    e.nLastTryTime = now - 300;
    for (int tries : {0, 3, 8, 12}) {
        e.nTryCount = tries;
        // Each failure multiplies the chance by 0.66, up to eight of them: 3 tries give 0.01 *
        // 0.287496, about 0.0029, and 12 give the same as 8.
        EXPECT_DOUBLE_EQ(e.GetChance(now), 0.01 * std::pow(0.66, std::min(tries, 8)));
    }
    // Just past ten minutes the 0.01 no longer applies, and with no failures the chance is whole.
    e.nLastTryTime = now - 601;
    e.nTryCount = 0;
    EXPECT_DOUBLE_EQ(e.GetChance(now), 1.0);
}

TEST_F(AddrManTest, SelectAndGetAddr)
{
    TestAddrMan am;
    // An empty manager answers with an invalid address, which callers have to test for.
    EXPECT_FALSE(am.Select().IsValid());
    EXPECT_FALSE(am.Select(true).IsValid());
    EXPECT_TRUE(am.GetAddr().empty());

    ASSERT_TRUE(am.Add(A("1.2.3.4"), S("252.2.2.2")));
    am.Good(S("1.2.3.4"));
    // Tried entries only: new-only selection finds nothing.
    EXPECT_FALSE(am.Select(true).IsValid());
    EXPECT_EQ(static_cast<CService>(am.Select()), S("1.2.3.4"));

    // GetAddr returns floor(23 % of n), at most 2500.
    TestAddrMan big;
    for (int i = 0; big.size() < 100; i++) {
        big.Add(A(strprintf("%d.%d.%d.1", 1 + i % 200, (i / 200) % 256, i / 51200)), S(strprintf("%d.9.1.1", 1 + i % 200)));
    }
    EXPECT_EQ(big.size(), 100u);
    EXPECT_EQ(big.GetAddr().size(), 23u);

    TestAddrMan four;
    for (int i = 0; i < 4; i++) four.Add(A(strprintf("%d.1.1.1", 11 + i * 20)), S("252.2.2.2"));
    EXPECT_EQ(four.size(), 4u);
    // 23 % of 4 is 0.92, which rounds down to nothing.
    EXPECT_TRUE(four.GetAddr().empty());
    EXPECT_TRUE(big.CheckConsistency());
}

TEST_F(AddrManTest, GetAddrCapAndSkipsTerrible)
{
    TestAddrMan am;
    // The three varying octets give 223 * 256 = 57088 addresses before the third one changes. The
    // sources vary too, since a single source group reaches at most 64 new buckets, too few for
    // this many entries.
    for (int i = 0; am.size() < 20000; i++) {
        am.Add(A(strprintf("%d.%d.%d.%d", 1 + i % 223, (i / 223) % 256, (i / 57088) % 256, 7)),
               S(strprintf("%d.%d.1.1", 1 + (i * 7) % 223, (i / 3) % 256)));
    }
    // 23 % of 20000 would be 4600, so the cap decides.
    EXPECT_EQ(am.GetAddr().size(), 2500u);

    // Worthless entries never come back.
    TestAddrMan bad;
    for (int i = 0; i < 200; i++) {
        CAddress a = A(strprintf("%d.%d.1.1", 1 + i % 200, i / 200 + 1), 45154,
                       uint32_t(GetAdjustedTime() - 40 * 86400));
        bad.Add(a, S(strprintf("%d.7.1.1", 1 + i)));
    }
    // Shows that the empty answer below comes from the age of 40 days and not from an empty
    // manager: 23 % of more than 100 entries would be at least 23.
    EXPECT_GT(bad.size(), 100u);
    EXPECT_TRUE(bad.GetAddr().empty());
}

TEST_F(AddrManTest, TriedCollisionEvictsToNew)
{
    TestAddrMan am;
    // Find two addresses of one /16 that share a tried slot.
    const uint256 key = am.GetBucketKey();
    // Remembers the first address seen for each tried slot (bucket, position). One /16 reaches at
    // most 8 tried buckets, so a second address for some slot turns up long before the loop ends.
    std::map<std::pair<int, int>, CAddrInfo> seen;
    CAddress first, second;
    for (int i = 0; i < 20000; i++) {
        CAddrInfo info(A(strprintf("3.3.%d.%d", i / 250, 1 + i % 250)), S("252.2.2.2"));
        const int b = info.GetTriedBucket(key);
        const std::pair<int, int> slot(b, info.GetBucketPosition(key, false, b));
        auto it = seen.find(slot);
        if (it != seen.end()) {
            first = it->second;
            second = info;
            break;
        }
        seen.emplace(slot, info);
    }
    // Fails if the search ended without finding a pair.
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(am.Add(first, S("252.2.2.2")));
    ASSERT_TRUE(am.Add(second, S("253.2.2.2")));
    am.Good(first);
    // The slot already holds the first address, so marking the second good pushes the first one
    // out of the tried table.
    am.Good(second);
    EXPECT_TRUE(am.FindEntry(second)->fInTried);
    ASSERT_NE(am.FindEntry(first), nullptr);
    EXPECT_FALSE(am.FindEntry(first)->fInTried);
    // The displaced entry is not lost: it goes back to the new table, in a single slot.
    EXPECT_EQ(am.FindEntry(first)->nRefCount, 1);
    EXPECT_TRUE(am.CheckConsistency());
}

TEST_F(AddrManTest, SerializeRoundTripSlotForSlot)
{
    TestAddrMan am;
    std::vector<CAddress> all;
    for (int i = 0; i < 600; i++) {
        CAddress a = A(strprintf("%d.%d.%d.9", 1 + i % 200, 1 + i / 200, i % 7));
        all.push_back(a);
        am.Add(a, S(strprintf("%d.3.1.1", 1 + i % 40)));
        if (i % 5 == 0) am.Add(a, S(strprintf("%d.4.1.1", 100 + i % 40))); // extra references
    }
    // Every third address is marked good, so both tables have contents to compare.
    for (int i = 0; i < 600; i += 3) am.Good(all[i]);
    ASSERT_TRUE(am.CheckConsistency());

    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << am;
    // Starts with a random key, so the equal keys below show that the key came from the stream.
    TestAddrMan back(GetRandHash());
    ss >> back;
    ASSERT_TRUE(back.CheckConsistency());
    EXPECT_EQ(back.GetBucketKey(), am.GetBucketKey());
    EXPECT_EQ(back.size(), am.size());
    EXPECT_EQ(back.NewCount(), am.NewCount());
    EXPECT_EQ(back.TriedCount(), am.TriedCount());
    for (const CAddress& a : all) {
        bool t1 = false, t2 = false;
        std::vector<std::pair<int, int>> s1, s2;
        const bool k1 = am.GetPlacement(a, t1, s1);
        // Whether an address is held at all must agree first. Those the manager refused or dropped
        // are then skipped, as FindEntry would have no entry to read.
        ASSERT_EQ(k1, back.GetPlacement(a, t2, s2));
        if (!k1) continue;
        EXPECT_EQ(t1, t2);
        EXPECT_EQ(s1, s2) << a.ToString();
        EXPECT_EQ(am.FindEntry(a)->nTime, back.FindEntry(a)->nTime);
        EXPECT_EQ(am.FindEntry(a)->nLastSuccessTime, back.FindEntry(a)->nLastSuccessTime);
    }
    // The same bytes again.
    CDataStream ss2(SERTYPE_DISK, CLIENT_VERSION);
    ss2 << back;
    // The first stream has already been read from, so the original manager is written afresh for
    // the comparison.
    CDataStream ss3(SERTYPE_DISK, CLIENT_VERSION);
    ss3 << am;
    EXPECT_EQ(ss2.str(), ss3.str());
}

TEST_F(AddrManTest, UnserializeRejectsBadData)
{
    TestAddrMan am;
    am.Add(A("1.2.3.4"), S("252.2.2.2"));
    am.Add(A("5.6.7.8"), S("252.2.2.2"));
    // Both entries are needed, as the duplicate is made by overwriting the second record.
    ASSERT_EQ(am.size(), 2u);
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << am;
    const std::string good = ss.str();

    // The second new record repeats the first one's address.
    std::string dup = good;
    // Format byte, key size byte, 32-byte key and three 4-byte counts: 46. There is no network
    // magic here, because the manager is serialized on its own.
    const size_t rec = 1 + 1 + 32 + 4 + 4 + 4;
    dup.replace(rec + 62, 62, good.substr(rec, 62));

    std::string badkey = good;
    // Byte 1 is the key size, 32 in a good stream.
    badkey[1] = 31;

    std::string toomany = good;
    const int32_t n = 65537;
    // The count of new entries follows the format byte, the size byte and the key: 1 + 1 + 32 =
    // 34.
    memcpy(&toomany[34], &n, 4);

    struct Case {
        std::string bytes;
        const char* what;
    } cases[] = {
        {dup, "duplicate address"},
        {badkey, "Incorrect keysize in addrman deserialization"},
        {toomany, "Corrupt CAddrMan serialization, nNew exceeds limit."},
        {good.substr(0, good.size() - 3), ""}, // short read
    };
    for (const Case& c : cases) {
        TestAddrMan target;
        // An entry present beforehand shows that a failed load empties the manager instead of
        // leaving old or half-read contents.
        target.Add(A("9.9.9.9"), S("252.2.2.2"));
        CDataStream in(c.bytes.data(), c.bytes.data() + c.bytes.size(), SERTYPE_DISK, CLIENT_VERSION);
        try {
            in >> target;
            // Reached only if the bad bytes were read without an exception.
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const std::ios_base::failure& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
        EXPECT_EQ(target.size(), 0u);
        EXPECT_TRUE(target.CheckConsistency());
    }
}
