// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The "addcon" and "dnsseed" threads of the connection manager, on a
// virtual clock: their waits go through the sleep seam, which records each
// one and returns at once, so minutes of the schedule pass in milliseconds.
// Added peers are real loopback listeners; seeds are answered by the lookup
// seam, so no name ever reaches a resolver.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/addrman.h>
#include <net/netbase.h>
#include <test/helpers/connmanfixture.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/resolvercount.h>
#include <util/args.h>
#include <util/config.h>
#include <util/scheduler.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace {

// A loopback port that completes connections (the kernel's backlog) and
// never says anything.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin = {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sin);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0 && listen(fd, 16) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) == 0) {
            port = ntohs(sin.sin_port);
        }
    }
    ~Listener() { close(fd); }
    std::string Name() const { return strprintf("127.0.0.1:%d", port); }
};

// A started connection manager without outbound or seed threads, whose
// added-node thread sleeps on the virtual clock. Events: "dial <name>" and
// "sleep <ms>", in order.
class Rig
{
public:
    ScopedConsoleLog consoleLog; // outlives the manager's threads
    StartedConnman node;
    CConnman* connman;
    std::mutex m;
    std::vector<std::string> events;
    int64_t virtualMs = 0;
    std::atomic<bool> stopping{false};

    Rig(int nMaxAddnode, ServiceFlags relevant, const std::vector<std::string>& addnodes = {})
        : node(CService(), false), connman(node.connman.get())
    {
        ForceSetArg("-dnsseed", "0");
        if (!addnodes.empty()) mapMultiArgsStore["-addnode"] = addnodes;
        connman->netSleep = [this](std::chrono::milliseconds d) {
            {
                std::lock_guard<std::mutex> lock(m);
                events.push_back(strprintf("sleep %d", d.count()));
                virtualMs += d.count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return !stopping.load();
        };
        connman->dialObserver = [this](const CAddress&, const std::string& dest, bool, bool) {
            std::lock_guard<std::mutex> lock(m);
            events.push_back("dial " + dest);
            return true;
        };
        CConnman::Options options = TestConnmanOptions();
        options.nRelevantServices = relevant;
        options.nMaxAddnode = nMaxAddnode;
        std::string error;
        connman->Start(node.scheduler, error, options);
    }
    ~Rig()
    {
        // The threads end before the recorders they call go away.
        stopping = true;
        connman->Interrupt();
        connman->Stop();
        mapMultiArgsStore.erase("-addnode");
        mapArgs.erase("-dnsseed");
        mapArgs.erase("-forcednsseed");
    }

    // The events so far, comma-separated, with each run of 2 s sleeps
    // shown as one "idle".
    std::string Schedule()
    {
        std::lock_guard<std::mutex> lock(m);
        std::string s;
        std::string last;
        for (const std::string& e : events) {
            const std::string shown = e == "sleep 2000" ? "idle" : e;
            if (shown == "idle" && last == "idle") continue;
            s += (s.empty() ? "" : ",") + shown;
            last = shown;
        }
        return s;
    }
    bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        const int64_t end = GetTimeMillis() + timeoutMs;
        while (!done()) {
            if (GetTimeMillis() > end) return false;
            MilliSleep(5);
        }
        return true;
    }
    size_t Count(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m);
        return std::count(events.begin(), events.end(), event);
    }
    bool Connected(const std::string& name)
    {
        for (const AddedNodeInfo& info : connman->GetAddedNodeInfo()) {
            if (info.strAddedNode == name) return info.fConnected;
        }
        return false;
    }
};

} // namespace

TEST(AddedNodes, ADroppedPeerIsDialledAgainOnTheSchedule)
{
    SelectParams("regtest");
    Listener a, b;
    Rig rig(MAX_ADDNODE_CONNECTIONS, NODE_NETWORK, {a.Name(), b.Name()});
    // Both dialled half a second apart, then a minute's pause, then a look
    // every 2 s while nothing is missing.
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Schedule().find("idle") != std::string::npos; })) << rig.Schedule();
    EXPECT_TRUE(rig.Connected(a.Name()) && rig.Connected(b.Name()));

    ASSERT_TRUE(rig.connman->DisconnectNode(a.Name()));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Count("dial " + a.Name()) == 2; })) << rig.Schedule();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Connected(a.Name()) && rig.Count("sleep 60000") == 2; }));
    std::vector<CNodeStats> stats;
    rig.connman->GetNodeStats(stats);
    ASSERT_EQ(stats.size(), 2u);
    for (const CNodeStats& s : stats) EXPECT_TRUE(s.fAddnode) << s.addrName;

    const std::string A = "dial " + a.Name(), B = "dial " + b.Name();
    const std::regex expected(A + ",sleep 500," + B + ",sleep 500,sleep 60000,idle," + A +
                              ",sleep 500,sleep 60000(,idle)?");
    EXPECT_TRUE(std::regex_match(rig.Schedule(), expected)) << rig.Schedule();
}

TEST(AddedNodes, NeverMorePeersThanSlots)
{
    SelectParams("regtest");
    Listener a, b, c;
    Rig rig(2, NODE_NETWORK, {a.Name(), b.Name(), c.Name()});
    const std::string A = "dial " + a.Name(), B = "dial " + b.Name(), C = "dial " + c.Name();
    const std::string full = A + ",sleep 500," + B + ",sleep 500,sleep 60000";
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Schedule() == full; })) << rig.Schedule();
    // Both slots are held: the thread waits for one, looking at nothing.
    MilliSleep(300);
    EXPECT_EQ(rig.Schedule(), full);
    EXPECT_FALSE(rig.Connected(c.Name()));

    // A slot comes back when its peer is gone; the first missing entry in
    // list order takes it, and the third still waits.
    ASSERT_TRUE(rig.connman->DisconnectNode(b.Name()));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Schedule() == full + "," + B + ",sleep 500,sleep 60000"; }))
        << rig.Schedule();
    MilliSleep(200);
    EXPECT_EQ(rig.Count(C), 0u);
    EXPECT_TRUE(rig.Connected(a.Name()) && rig.Connected(b.Name()));
    EXPECT_FALSE(rig.Connected(c.Name()));
}

// Every way a peer is named (-addnode, -seednode as a one-shot, -connect and
// "addnode onetry" through the connection gate) takes an onion name with a
// trailing dot or in capitals to the onion proxy by name, and never to the
// resolver, also with DNS allowed.
TEST(AddedNodes, OnionNamesNeverReachTheResolver)
{
    SelectParams("regtest");
    const std::string v3 = "wtdpa4n3qaea537z2dokf52j22wcygtnfkhan3blwxudkowmhux6ixad";
    const int rc = RunInChild([&] {
        ChildProcess stub;
        if (!stub.Start(PythonCommand("socks5_stub.py") + " --mode refuse --count 4")) return 1;
        const std::string port = stub.ReadLine();
        if (port.rfind("port ", 0) != 0) return 2;
        if (!SetProxy(NET_TOR, proxyType(LookupNumeric(("127.0.0.1:" + port.substr(5)).c_str())))) return 3;
        fNameLookup = true;
        ClearResolverCalls();
        std::set<std::string> requests;
        {
            Rig rig(MAX_ADDNODE_CONNECTIONS, NODE_NETWORK, {v3 + ".onion.:8333", "5WYQRZBVRDSUMNOK.ONION.:8334"});
            rig.connman->AddOneShot(v3 + ".ONION.");
            rig.connman->ProcessOneShot();
            rig.connman->OpenNetworkConnection(CAddress(), false, nullptr, "5wyqrzbvrdsumnok.onion.:8335");
            for (int i = 0; i < 4; i++) {
                std::string line = stub.ReadLine();
                if (line.rfind("greeting ", 0) == 0) line = stub.ReadLine();
                requests.insert(line);
            }
        }
        const std::set<std::string> want = {
            "request " + v3 + ".onion 8333", "request 5WYQRZBVRDSUMNOK.ONION 8334",
            "request " + v3 + ".ONION " + std::to_string(Params().GetDefaultPort()), "request 5wyqrzbvrdsumnok.onion 8335"};
        const std::vector<ResolverCall> calls = ResolverCalls();
        for (const ResolverCall& call : calls) std::fprintf(stderr, "resolver asked for %s\n", call.name.c_str());
        for (const std::string& r : requests) std::fprintf(stderr, "stub: %s\n", r.c_str());
        return requests == want && calls.empty() ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
}

namespace {

struct SeedCase {
    const char* what;
    ServiceFlags relevant;
    bool knownAddress;  // the address manager holds one address already
    bool force;         // -forcednsseed
    int usefulPeers;    // fully connected peers with the relevant services
    bool waits;         // the 11 s grace comes first
    std::vector<std::string> queries;
    int added;          // addresses from the seeds
    const char* lastLine;
};

} // namespace

TEST(DNSSeed, QueriesFollowTheRules)
{
    SelectParams("main"); // two seeds, 192.0.2.53 and 198.51.100.53; regtest has none
    const ServiceFlags witness = ServiceFlags(NODE_NETWORK | NODE_WITNESS);
    const std::vector<SeedCase> cases = {
        {"empty address manager: at once", NODE_NETWORK, false, false, 0, false,
         {"192.0.2.53", "192.0.2.53", "198.51.100.53"}, 2, "2 addresses found from DNS seeds\n"},
        {"service bits in the name", witness, false, false, 0, false,
         {"x9.192.0.2.53", "192.0.2.53", "x9.198.51.100.53"}, 2, "2 addresses found from DNS seeds\n"},
        {"known addresses: the grace first", NODE_NETWORK, true, false, 1, true,
         {"192.0.2.53", "192.0.2.53", "198.51.100.53"}, 2, "2 addresses found from DNS seeds\n"},
        {"two useful peers: skipped", NODE_NETWORK, true, false, 2, true, {}, 0,
         "P2P peers available. Skipped DNS seeding.\n"},
        {"-forcednsseed", NODE_NETWORK, true, true, 2, false, {"192.0.2.53", "192.0.2.53", "198.51.100.53"}, 2,
         "2 addresses found from DNS seeds\n"},
    };
    // The known address and the two the seeds give are in three /16 groups,
    // so that they land in buckets of their own: two of one group from one
    // source share a bucket and met at one position about once in 64 runs.
    const CNetAddr known = LookupNumeric("104.16.0.99");
    for (const SeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(0, c.relevant);
        if (c.force) ForceSetArg("-forcednsseed", "1");
        if (c.knownAddress) {
            rig.connman->AddNewAddress(CAddress(CService(known, 45154), NODE_NETWORK), CAddress(CService(known, 0), NODE_NONE));
        }
        for (int i = 0; i < c.usefulPeers; i++) {
            CNode* pnode = new CNode(rig.connman->GetNewNodeId(), NODE_NETWORK, 0, INVALID_SOCKET,
                                     CAddress(LookupNumeric(strprintf("93.184.216.%d", 10 + i).c_str(), 45154), NODE_NETWORK), 0, 0);
            pnode->fSuccessfullyConnected = true;
            pnode->nServices = ServiceFlags(c.relevant | NODE_BLOOM);
            rig.connman->AddNode(pnode);
        }
        std::vector<std::string> queries;
        rig.connman->dnsLookup = [&](const std::string& name, std::vector<CNetAddr>& out) {
            queries.push_back(name);
            if (name.find("192.0.2.53") == std::string::npos) return false;
            out = {LookupNumeric("93.184.216.1"), LookupNumeric("151.101.0.2")};
            return true;
        };
        const int64_t before = GetTime();
        const std::string log = CaptureLog([&] { rig.connman->ThreadDNSAddressSeed(); });
        EXPECT_EQ(rig.Schedule(), c.waits ? "sleep 11000" : "");
        EXPECT_EQ(queries, c.queries);
        EXPECT_EQ(rig.connman->GetAddrMan().size(), static_cast<size_t>(c.added + (c.knownAddress ? 1 : 0)));
        EXPECT_NE(log.find(c.lastLine), std::string::npos) << log;
        if (c.added == 0) continue;
        // Each address: the default port, the services asked for, an age of
        // three to seven days, and the seed as its source.
        std::set<std::string> seen;
        for (int i = 0; i < 500 && seen.size() < static_cast<size_t>(c.added); i++) {
            const CAddrInfo info = rig.connman->GetAddrMan().Select(true);
            if (static_cast<const CNetAddr&>(info) == known) continue;
            seen.insert(info.ToStringIPPort());
            EXPECT_EQ(info.GetPort(), 45154);
            EXPECT_EQ(info.nServices, c.relevant == witness ? witness : NODE_NETWORK);
            EXPECT_LE(info.nTime, before - 3 * 24 * 3600 + 1);
            EXPECT_GE(info.nTime, before - 7 * 24 * 3600);
            EXPECT_EQ(info.sourceAddr.ToString(), "93.184.216.1"); // what the seed's name resolved to
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.added));
    }
}

TEST(DNSSeed, ANameProxyGetsTheSeedsAsOneShots)
{
    SelectParams("main");
    // The proxy table cannot be emptied again: a child of its own.
    const int rc = RunInChild([] {
        Rig rig(0, NODE_NETWORK);
        SetNameProxy(proxyType(LookupNumeric("127.0.0.1", 9050)));
        int lookups = 0;
        rig.connman->dnsLookup = [&](const std::string&, std::vector<CNetAddr>&) {
            lookups++;
            return false;
        };
        rig.connman->ThreadDNSAddressSeed();
        // The queued one-shots, recorded and never dialled.
        std::string dials;
        rig.connman->dialObserver = [&](const CAddress&, const std::string& dest, bool, bool oneshot) {
            dials += (dials.empty() ? "" : ",") + dest + (oneshot ? " (one-shot)" : "");
            return false;
        };
        rig.connman->ProcessOneShot();
        rig.connman->ProcessOneShot();
        if (lookups != 0) return 1;
        if (dials != "192.0.2.53 (one-shot),198.51.100.53 (one-shot)") {
            std::fprintf(stderr, "%s\n", dials.c_str());
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
}
