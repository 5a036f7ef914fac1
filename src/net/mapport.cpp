// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/mapport.h>

#include <net/net.h>
#include <net/netbase.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/threadinterrupt.h>
#include <util/tracethread.h>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#if MINIUPNPC_API_VERSION < 10
#error "miniupnpc API version 10 or later is required"
#endif

// Keeps a port mapping alive on the local gateway from a background thread. MapPort interrupts and
// joins any running thread, then optionally starts a new one. That thread finds the gateway, may
// record the external address as a local one, and renews the mapping until g_upnp_interrupt breaks
// its wait, after which it removes the mapping and frees the discovery data.
std::chrono::milliseconds g_upnp_refresh_interval = std::chrono::minutes(20);

namespace {

// Non-null from MapPort(true) until StopMapPort; InterruptMapPort and StopMapPort do nothing while
// it is null.
std::unique_ptr<std::thread> upnp_thread;
CThreadInterrupt g_upnp_interrupt;

void ThreadMapPort()
{
    const std::string port = strprintf("%u", static_cast<unsigned short>(GetListenPort()));
    int error = 0;
    struct UPNPDev* devlist = upnpDiscover(2000, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);

    struct UPNPUrls urls;
    struct IGDdatas data;
    std::memset(&urls, 0, sizeof(urls));
    std::memset(&data, 0, sizeof(data));
    char lanaddr[64] = {0};
#if MINIUPNPC_API_VERSION >= 18
    char wanaddr[64] = {0};
    const int r = UPNP_GetValidIGD(devlist, &urls, &data, lanaddr, sizeof(lanaddr), wanaddr, sizeof(wanaddr));
#else
    const int r = UPNP_GetValidIGD(devlist, &urls, &data, lanaddr, sizeof(lanaddr));
#endif
    // Only 1 means a connected gateway. Other non-zero results still fill urls, so these are freed
    // too, while 0 leaves nothing in them to free.
    if (r != 1) {
        LogPrintf("No valid UPnP IGDs found\n");
        freeUPNPDevlist(devlist);
        if (r != 0) FreeUPNPUrls(&urls);
        return;
    }

    // A failure in this block is only logged; the mapping is still attempted without a known
    // external address.
    if (fDiscover) {
        char externalIPAddress[40] = {0};
        const int rext = UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, externalIPAddress);
        if (rext != 0) {
            LogPrintf("UPnP: GetExternalIPAddress() returned %d\n", rext);
        } else if (externalIPAddress[0]) {
            CNetAddr resolved;
            if (LookupHost(externalIPAddress, resolved, false)) {
                LogPrintf("UPnP: ExternalIPAddress = %s\n", resolved.ToString());
                AddLocal(resolved, LOCAL_UPNP);
            }
        } else {
            LogPrintf("UPnP: GetExternalIPAddress failed.\n");
        }
    }

    const std::string strDesc = "Vestralon " + FormatFullVersion();
    // The first request goes out before any wait, and a failed one is simply retried after the
    // next interval. The "0" lease sets no expiry, and an interrupted sleep ends the loop.
    do {
        const int rmap = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, port.c_str(), port.c_str(),
                                             lanaddr, strDesc.c_str(), "TCP", nullptr, "0");
        if (rmap != UPNPCOMMAND_SUCCESS) {
            LogPrintf("AddPortMapping(%s, %s, %s) failed with code %d (%s)\n", port, port, lanaddr, rmap,
                      strupnperror(rmap));
        } else {
            LogPrintf("UPnP Port Mapping successful.\n");
        }
    } while (g_upnp_interrupt.sleep_for(g_upnp_refresh_interval));

    const int rdel = UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, port.c_str(), "TCP", nullptr);
    LogPrintf("UPNP_DeletePortMapping() returned: %d\n", rdel);
    freeUPNPDevlist(devlist);
    FreeUPNPUrls(&urls);
}

} // namespace

void InterruptMapPort()
{
    if (upnp_thread) g_upnp_interrupt();
}

void StopMapPort()
{
    if (upnp_thread) {
        // The join lasts until the loop in ThreadMapPort ends, so InterruptMapPort has to come
        // first.
        if (upnp_thread->joinable()) upnp_thread->join();
        upnp_thread.reset();
    }
}

void MapPort(bool fUseUPnP)
{
    InterruptMapPort();
    StopMapPort();
    if (fUseUPnP) {
        // Reset only after the old thread is joined, or it could miss its interrupt, and before
        // the new one starts, or that would quit after a single request.
        g_upnp_interrupt.reset();
        upnp_thread.reset(new std::thread(&TraceThread<void (*)()>, "upnp", &ThreadMapPort));
    }
}
