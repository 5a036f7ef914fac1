// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The "dnsseed" thread: fills the address manager from the network's DNS
// seeds when the node has too few useful peers.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strformat.h>
#include <util/time.h>

bool CConnman::SleepNet(std::chrono::milliseconds duration)
{
    return netSleep ? netSleep(duration) : interruptNet.sleep_for(duration);
}

namespace {

// How long the seed thread gives the regular outbound connections before
// it decides whether seeding is needed (seconds), and the fewest fully
// connected peers with the relevant services that make it unnecessary.
const int DNSSEED_GRACE_SECONDS = 11;
const int DNSSEED_ENOUGH_PEERS = 2;

} // namespace

void CConnman::ThreadDNSAddressSeed()
{
    // Seeding is for a node that knows no addresses or cannot reach its
    // peers; when enough useful peers turned up meanwhile, skip it.
    if (addrman.size() > 0 && !GetBoolArg("-forcednsseed", DEFAULT_FORCEDNSSEED)) {
        if (!SleepNet(std::chrono::seconds(DNSSEED_GRACE_SECONDS))) return;
        int nRelevant = 0;
        {
            LOCK(cs_vNodes);
            for (const CNode* pnode : vNodes) {
                if (pnode->fSuccessfullyConnected && (pnode->nServices & nRelevantServices) == nRelevantServices) {
                    nRelevant++;
                }
            }
        }
        if (nRelevant >= DNSSEED_ENOUGH_PEERS) {
            LogPrintf("P2P peers available. Skipped DNS seeding.\n");
            return;
        }
    }

    const auto resolve = [this](const std::string& name, std::vector<CNetAddr>& addrs) {
        return dnsLookup ? dnsLookup(name, addrs) : LookupHost(name.c_str(), addrs, 0, true);
    };

    LogPrintf("Loading addresses from DNS seeds (could take a while)\n");
    int found = 0;
    for (const CDNSSeedData& seed : Params().DNSSeeds()) {
        if (interruptNet) return;
        if (HaveNameProxy()) {
            // Names must not be resolved here: the proxy connects to the seed.
            AddOneShot(seed.host);
            continue;
        }
        ServiceFlags requiredServiceBits = nRelevantServices;
        std::string host = seed.host;
        if (!seed.supportsServiceBitsFiltering || requiredServiceBits == NODE_NETWORK) {
            requiredServiceBits = NODE_NETWORK;
        } else {
            host = strprintf("x%x.%s", static_cast<uint64_t>(requiredServiceBits), seed.host);
        }
        std::vector<CNetAddr> vIPs;
        std::vector<CAddress> vAdd;
        if (resolve(host, vIPs)) {
            for (const CNetAddr& ip : vIPs) {
                CAddress addr(CService(ip, Params().GetDefaultPort()), requiredServiceBits);
                // A random age between three and seven days, so that these
                // addresses rank below ones heard from peers.
                addr.nTime = GetTime() - 3 * 24 * 60 * 60 - GetRand(4 * 24 * 60 * 60);
                vAdd.push_back(addr);
                found++;
            }
        }
        if (interruptNet) return;
        if (!vAdd.empty()) {
            std::vector<CNetAddr> sources;
            CService seedSource;
            if (resolve(seed.name, sources) && !sources.empty()) seedSource = CService(sources[0], 0);
            AddNewAddresses(vAdd, CAddress(seedSource, NODE_NONE), 0);
        }
    }
    LogPrintf("%d addresses found from DNS seeds\n", found);
}
