// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// UPnP port mapping through Debian's miniupnpc against a fake gateway in
// Python. Discovery sends SSDP multicast, so every case runs in a forked
// child inside a network namespace of its own, where loopback is the only
// interface: nothing ever reaches the host's networks.

#include <net/mapport.h>

#include <common/chainparams.h>
#include <net/net.h>
#include <net/netbase.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Inside the child gtest's assertions would be lost: a failed check prints
// its reason and ends the case with the line number as exit code.
#define NS_CHECK(cond, what)                                                                  \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "%s:%d: %s\n%s\n", __FILE__, __LINE__, #cond, (what).c_str()); \
            return __LINE__ % 250 + 1;                                                        \
        }                                                                                     \
    } while (0)

// Only loopback may exist where the fake gateway and discovery run.
bool OnlyLoopback()
{
    std::ifstream dev("/proc/self/net/dev");
    std::string line;
    int interfaces = 0;
    bool lo = false;
    while (std::getline(dev, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        interfaces++;
        lo = lo || name == "lo";
    }
    return interfaces == 1 && lo;
}

struct Igd {
    ChildProcess process;
    std::vector<std::string> calls, adds, deletes;

    bool Start(const std::string& options)
    {
        return process.Start(PythonCommand("upnp_igd.py") + " " + options) && process.ReadLine() == "ready";
    }
    // Reads what the gateway reported until `adds` reaches n (or the time
    // runs out).
    void Collect(size_t addsWanted, size_t deletesWanted, int timeoutMs = 8000)
    {
        const int64_t end = GetTimeMillis() + timeoutMs;
        while ((adds.size() < addsWanted || deletes.size() < deletesWanted) && GetTimeMillis() < end) {
            const std::string line = process.ReadLine(static_cast<int>(end - GetTimeMillis()));
            if (line.rfind("call ", 0) == 0) calls.push_back(line.substr(5));
            if (line.rfind("add ", 0) == 0) adds.push_back(line.substr(4));
            if (line.rfind("delete ", 0) == 0) deletes.push_back(line.substr(7));
            if (line.empty()) break;
        }
    }
};

std::string Joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

// Runs body in a fresh network namespace with multicast over loopback;
// skips when namespaces are not permitted here.
void InNamespace(const std::function<int()>& body)
{
    const int rc = RunInNewNetworkNamespace([&]() {
        if (!OnlyLoopback()) return 76;
        if (std::system("ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo") != 0) return 77;
        return body();
    });
    if (rc == 77) GTEST_SKIP() << "network namespaces are not permitted here; UPnP discovery is not tried on the host";
    ASSERT_NE(rc, 76) << "the new network namespace has other interfaces than loopback";
    EXPECT_EQ(rc, 0) << "see the line printed above";
}

const std::string PORT = "45156";

std::string ExpectedAdd()
{
    return "{\"NewEnabled\": \"1\", \"NewExternalPort\": \"" + PORT +
           "\", \"NewInternalClient\": \"127.0.0.1\", \"NewInternalPort\": \"" + PORT +
           "\", \"NewLeaseDuration\": \"0\", \"NewPortMappingDescription\": \"Vestralon " + FormatFullVersion() +
           "\", \"NewProtocol\": \"TCP\", \"NewRemoteHost\": \"\"}";
}

class UPnP : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SelectParams("regtest");
        mapArgs.erase("-port");
        g_upnp_refresh_interval = std::chrono::milliseconds(300);
    }
    void TearDown() override { g_upnp_refresh_interval = std::chrono::minutes(20); }
};

} // namespace

TEST(UPnPDefaults, OffUnlessAskedAndStoppingNothingIsHarmless)
{
    EXPECT_FALSE(DEFAULT_UPNP);
    const std::string log = CaptureLog([] { MapPort(false); });
    EXPECT_EQ(log, "");
}

TEST_F(UPnP, MapsRefreshesRestartsAndDeletesAtStop)
{
    InNamespace([] {
        Igd igd;
        NS_CHECK(igd.Start(""), std::string("the fake gateway did not start"));
        fDiscover = true;
        const std::string log = CaptureLog([&] {
            MapPort(true);
            igd.Collect(2, 0); // the mapping, then its refresh
            MapPort(true);     // a restart: the old mapping goes, a fresh discovery maps again
            igd.Collect(3, 1);
            MapPort(false);
            igd.Collect(3, 2, 3000);
        });
        fDiscover = false;
        NS_CHECK(igd.adds.size() >= 3 && igd.deletes.size() == 2, Joined(igd.adds) + Joined(igd.deletes) + log);
        for (const std::string& add : igd.adds) NS_CHECK(add == ExpectedAdd(), add + "\n" + ExpectedAdd());
        const std::string del = "{\"NewExternalPort\": \"" + PORT + "\", \"NewProtocol\": \"TCP\", \"NewRemoteHost\": \"\"}";
        for (const std::string& d : igd.deletes) NS_CHECK(d == del, d);
        NS_CHECK(log.find("UPnP: ExternalIPAddress = 93.184.216.34\n") != std::string::npos, log);
        NS_CHECK(log.find("UPnP Port Mapping successful.\n") != std::string::npos, log);
        NS_CHECK(log.find("UPNP_DeletePortMapping() returned: 0\n") != std::string::npos, log);
        NS_CHECK(IsLocal(LookupNumeric("93.184.216.34", 45156)), log);
        // Exactly one thread at a time: two starts, two ends.
        size_t starts = 0, pos = 0;
        while ((pos = log.find("upnp thread start\n", pos)) != std::string::npos) starts++, pos++;
        NS_CHECK(starts == 2, log);
        return 0;
    });
}

TEST_F(UPnP, AGatewayNotConnectedMapsNothing)
{
    InNamespace([] {
        Igd igd;
        NS_CHECK(igd.Start("--status Disconnected"), std::string("the fake gateway did not start"));
        const std::string log = CaptureLog([&] {
            MapPort(true);
            MilliSleep(2600); // discovery waits its full 2 s
            MapPort(false);
        });
        igd.Collect(1, 0, 300);
        NS_CHECK(log.find("No valid UPnP IGDs found\n") != std::string::npos, log);
        NS_CHECK(igd.adds.empty(), Joined(igd.adds));
        return 0;
    });
}

TEST_F(UPnP, ARefusedMappingIsRetriedAndDiscoveryOffLeavesTheAddressAlone)
{
    InNamespace([] {
        Igd igd;
        NS_CHECK(igd.Start("--refuse --external 93.184.216.35"), std::string("the fake gateway did not start"));
        fDiscover = false;
        const std::string log = CaptureLog([&] {
            MapPort(true);
            igd.Collect(2, 0);
            MapPort(false);
            igd.Collect(2, 1, 3000);
        });
        NS_CHECK(igd.adds.size() >= 2, Joined(igd.adds) + log);
        const std::string failure =
            "AddPortMapping(" + PORT + ", " + PORT + ", 127.0.0.1) failed with code 718 (ConflictInMappingEntry)\n";
        const size_t first = log.find(failure);
        NS_CHECK(first != std::string::npos && log.find(failure, first + 1) != std::string::npos, log);
        NS_CHECK(log.find("UPnP: ExternalIPAddress") == std::string::npos, log);
        NS_CHECK(!IsLocal(LookupNumeric("93.184.216.35", 45156)), log);
        NS_CHECK(igd.deletes.size() == 1, log);
        return 0;
    });
}
