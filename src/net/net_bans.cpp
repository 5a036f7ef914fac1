// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The ban list, the upload target and the writers of peers.dat and
// banlist.dat. The ban list's lock cs_setBanned is never held together with
// cs_vNodes, nor across a file write.

#include <net/net.h>

#include <net/addrdb.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <limits>

// The expiry of a ban: bantimeoffset as an absolute time, or that many
// seconds from now. A huge offset saturates at the largest time instead of
// wrapping into the past.
static int64_t BanExpiry(int64_t now, int64_t bantimeoffset, bool sinceUnixEpoch)
{
    if (sinceUnixEpoch) return bantimeoffset;
    // The check subtracts because now + bantimeoffset could itself overflow. With now = 1000, an
    // offset of 600 gives 1600, while the largest int64_t is returned as that maximum.
    if (bantimeoffset > std::numeric_limits<int64_t>::max() - now) return std::numeric_limits<int64_t>::max();
    return now + bantimeoffset;
}

void CConnman::Ban(const CNetAddr& addr, const BanReason& banReason, int64_t bantimeoffset, bool sinceUnixEpoch)
{
    // Unban builds its key from an address the same way, so it finds the entry made here.
    CSubNet subNet(addr);
    Ban(subNet, banReason, bantimeoffset, sinceUnixEpoch);
}

void CConnman::Ban(const CSubNet& subNet, const BanReason& banReason, int64_t bantimeoffset, bool sinceUnixEpoch)
{
    const int64_t now = GetTime();
    CBanEntry banEntry(now);
    banEntry.banReason = banReason;
    // The default is a duration, so sinceUnixEpoch must be dropped with it: -bantime=3600 read as
    // an absolute time would be an hour into 1970.
    if (bantimeoffset <= 0) {
        bantimeoffset = GetArg("-bantime", (int64_t)DEFAULT_MISBEHAVING_BANTIME);
        sinceUnixEpoch = false;
    }
    banEntry.nBanUntil = BanExpiry(now, bantimeoffset, sinceUnixEpoch);

    {
        LOCK(cs_setBanned);
        // A ban can be extended but not shortened. If the subnet is banned until 2000, a new ban
        // until 1500 returns early: no notice, no disconnects, no write.
        if (setBanned[subNet].nBanUntil < banEntry.nBanUntil) {
            setBanned[subNet] = banEntry;
            setBannedIsDirty = true;
        } else {
            return;
        }
    }
    if (clientInterface) clientInterface->BannedListChanged();
    {
        LOCK(cs_vNodes);
        for (CNode* pnode : vNodes) {
            // Peers are only flagged here, and one subnet may match several of them.
            if (subNet.Match(static_cast<CNetAddr>(pnode->addr))) pnode->fDisconnect = true;
        }
    }
    // Bans with other reasons stay in memory with the dirty flag set until a later DumpBanlist,
    // such as the one in DumpData.
    if (banReason == BanReasonManuallyAdded) DumpBanlist(); // store banlist to disk immediately
}

bool CConnman::Unban(const CNetAddr& addr)
{
    CSubNet subNet(addr);
    return Unban(subNet);
}

bool CConnman::Unban(const CSubNet& subNet)
{
    {
        LOCK(cs_setBanned);
        // Removes only the entry with exactly this key; a wider subnet that covers the address
        // keeps it banned.
        if (!setBanned.erase(subNet)) return false;
        setBannedIsDirty = true;
    }
    if (clientInterface) clientInterface->BannedListChanged();
    DumpBanlist();
    return true;
}

void CConnman::ClearBanned()
{
    {
        LOCK(cs_setBanned);
        setBanned.clear();
        // Without the flag DumpBanlist could return early and leave the old entries in
        // banlist.dat, to be loaded again at the next start.
        setBannedIsDirty = true;
    }
    DumpBanlist();
    if (clientInterface) clientInterface->BannedListChanged();
}

bool CConnman::IsBanned(const CNetAddr& ip)
{
    const int64_t now = GetTime();
    LOCK(cs_setBanned);
    // Every entry may have to be tried, since an address can fall within subnets that are not its
    // own key. Expired entries linger until a sweep, so the time is checked too: a ban until 1000
    // no longer holds at 1000.
    for (const auto& it : setBanned) {
        if (now < it.second.nBanUntil && it.first.Match(ip)) return true;
    }
    return false;
}

bool CConnman::IsBanned(const CSubNet& subnet)
{
    LOCK(cs_setBanned);
    // Looks for this very subnet, not for a wider one containing it.
    auto i = setBanned.find(subnet);
    return i != setBanned.end() && GetTime() < i->second.nBanUntil;
}

void CConnman::GetBanned(banmap_t& banMap)
{
    LOCK(cs_setBanned);
    banMap = setBanned;
}

void CConnman::SetBanned(const banmap_t& banMap)
{
    LOCK(cs_setBanned);
    setBanned = banMap;
    setBannedIsDirty = true;
}

void CConnman::SweepBanned()
{
    const int64_t now = GetTime();
    LOCK(cs_setBanned);
    for (auto it = setBanned.begin(); it != setBanned.end();) {
        if (now > it->second.nBanUntil) {
            LogPrint("net", "%s: Removed banned node ip/subnet from banlist.dat: %s\n", "SweepBanned",
                     it->first.ToString());
            // erase returns the next entry, so the iterator advances by hand only when nothing was
            // removed.
            it = setBanned.erase(it);
            setBannedIsDirty = true;
        } else {
            ++it;
        }
    }
}

bool CConnman::BannedSetIsDirty()
{
    LOCK(cs_setBanned);
    return setBannedIsDirty;
}

void CConnman::SetBannedSetDirty(bool dirty)
{
    LOCK(cs_setBanned);
    setBannedIsDirty = dirty;
}

void CConnman::DumpBanlist()
{
    // The sweep comes before the dirty check because removing an expired entry sets the flag, and
    // the shorter list then gets written.
    SweepBanned(); // clean unused entries (if bantime has expired)
    if (!BannedSetIsDirty()) return;

    const int64_t nStart = GetTimeMillis();
    // Cleared before the copy is taken: a ban added during the write sets the flag again and is
    // saved by the next dump. Clearing it afterwards would lose that change.
    SetBannedSetDirty(false);
    banmap_t banmap;
    GetBanned(banmap);
    CBanDB bandb;
    // After a failed write the flag goes back up, so the next dump tries again.
    if (!bandb.Write(banmap)) SetBannedSetDirty(true);

    LogPrint("net", "Flushed %d banned node ips/subnets to banlist.dat  %dms\n", banmap.size(),
             GetTimeMillis() - nStart);
}

void CConnman::DumpAddresses()
{
    const int64_t nStart = GetTimeMillis();
    CAddrDB adb;
    adb.Write(addrman);
    LogPrint("net", "Flushed %d addresses to peers.dat  %dms\n", addrman.size(), GetTimeMillis() - nStart);
}

void CConnman::DumpData()
{
    DumpAddresses();
    DumpBanlist();
}

void CConnman::LoadAddressAndBanFiles()
{
    if (clientInterface) clientInterface->InitMessage(_("Loading addresses..."));
    {
        const int64_t nStart = GetTimeMillis();
        CAddrDB adb;
        if (adb.Read(addrman)) {
            LogPrintf("Loaded %i addresses from peers.dat  %dms\n", addrman.size(), GetTimeMillis() - nStart);
        } else {
            addrman.Clear(); // the read may have left something behind
            LogPrintf("Invalid or missing peers.dat; recreating\n");
            DumpAddresses();
        }
    }
    if (clientInterface) clientInterface->InitMessage(_("Loading banlist..."));
    {
        const int64_t nStart = GetTimeMillis();
        CBanDB bandb;
        banmap_t banmap;
        if (bandb.Read(banmap)) {
            SetBanned(banmap);        // thread save setter
            // Must follow SetBanned, which raises the flag, and precede SweepBanned, which raises
            // it again if the file held expired entries.
            SetBannedSetDirty(false); // no need to write down, just read data
            SweepBanned();            // sweep out unused entries
            LogPrint("net", "Loaded %d banned node ips/subnets from banlist.dat  %dms\n", banmap.size(),
                     GetTimeMillis() - nStart);
        } else {
            LogPrintf("Invalid or missing banlist.dat; recreating\n");
            SetBannedSetDirty(true); // force write
            DumpBanlist();
        }
    }
}

//
// The upload target
//

void CConnman::SetMaxOutboundTarget(uint64_t limit)
{
    LOCK(cs_totalBytesSent);
    nMaxOutboundLimit = limit;
}

uint64_t CConnman::GetMaxOutboundTarget()
{
    LOCK(cs_totalBytesSent);
    return nMaxOutboundLimit;
}

uint64_t CConnman::GetMaxOutboundTimeframe()
{
    LOCK(cs_totalBytesSent);
    return nMaxOutboundTimeframe;
}

uint64_t CConnman::GetMaxOutboundTimeLeftInCycle()
{
    LOCK(cs_totalBytesSent);
    if (nMaxOutboundLimit == 0) return 0;
    // No cycle has begun, so the whole timeframe is still ahead.
    if (nMaxOutboundCycleStartTime == 0) return nMaxOutboundTimeframe;

    const uint64_t cycleEndTime = nMaxOutboundCycleStartTime + nMaxOutboundTimeframe;
    const uint64_t now = GetTime();
    // The values are unsigned, so a cycle already over is caught before the subtraction could
    // wrap.
    return (cycleEndTime < now) ? 0 : cycleEndTime - now;
}

void CConnman::SetMaxOutboundTimeframe(uint64_t timeframe)
{
    LOCK(cs_totalBytesSent);
    if (nMaxOutboundTimeframe != timeframe) {
        // A new timeframe starts a new cycle; the bytes sent stay counted.
        nMaxOutboundCycleStartTime = GetTime();
    }
    nMaxOutboundTimeframe = timeframe;
}

bool CConnman::OutboundTargetReached(bool historicalBlockServingLimit)
{
    // GetMaxOutboundTimeLeftInCycle takes this lock again below, so it has to be recursive.
    LOCK(cs_totalBytesSent);
    if (nMaxOutboundLimit == 0) return false;

    if (historicalBlockServingLimit) {
        // Keep room for one block of the largest size per 600 s left.
        const uint64_t timeLeftInCycle = GetMaxOutboundTimeLeftInCycle();
        // Whole 600 s steps only: 6000 s left reserve 40,000,000 bytes, 599 s reserve none. With a
        // limit of 100,000,000 and 6000 s left, historical blocks stop at 60,000,000 bytes sent.
        const uint64_t buffer = timeLeftInCycle / 600 * 4000000ULL;
        // Testing the buffer against the limit first keeps the unsigned subtraction from wrapping.
        if (buffer >= nMaxOutboundLimit || nMaxOutboundTotalBytesSentInCycle >= nMaxOutboundLimit - buffer) return true;
    } else if (nMaxOutboundTotalBytesSentInCycle >= nMaxOutboundLimit) {
        return true;
    }
    return false;
}

uint64_t CConnman::GetOutboundTargetBytesLeft()
{
    LOCK(cs_totalBytesSent);
    // Zero means either no limit or nothing left; OutboundTargetReached(false) tells the two
    // apart.
    if (nMaxOutboundLimit == 0) return 0;
    return (nMaxOutboundTotalBytesSentInCycle >= nMaxOutboundLimit) ? 0
                                                                      : nMaxOutboundLimit - nMaxOutboundTotalBytesSentInCycle;
}
