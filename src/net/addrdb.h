// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_ADDRDB_H
#define VESTRALON_ADDRDB_H

// The address file peers.dat (the whole address manager) and the ban file
// banlist.dat (the ban map), both in the network-specific data directory.
// Both share one wrapper: the network's four message-start bytes, the
// payload, then the double SHA-256 of everything before it. Layouts with a
// worked example: doc/peers-banlist.md.
//
// A file is always written whole under a temporary name, flushed to the
// disk and renamed over the old one, so a crash never leaves a half-written
// file under the real name. Every failure is logged with "ERROR: ..." and
// reported by a false result; nothing throws to callers. The objects keep
// only their path and may be used from any thread; the address manager's
// own lock guards its serialization.

#include <common/netaddress.h>
#include <util/serialize.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>

class CAddrMan;
class CDataStream;

typedef enum BanReason {
    BanReasonUnknown = 0,
    BanReasonNodeMisbehaving = 1,
    BanReasonManuallyAdded = 2
} BanReason;

// One ban. The ban holds while the current time is below nBanUntil.
class CBanEntry
{
public:
    static const int CURRENT_VERSION = 1;
    int nVersion;
    int64_t nCreateTime; // seconds
    int64_t nBanUntil;   // seconds
    uint8_t banReason;

    CBanEntry() { SetNull(); }
    explicit CBanEntry(int64_t nCreateTimeIn)
    {
        SetNull();
        nCreateTime = nCreateTimeIn;
    }

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(this->nVersion);
        READWRITE(nCreateTime);
        READWRITE(nBanUntil);
        READWRITE(banReason);
    }

    void SetNull()
    {
        nVersion = CBanEntry::CURRENT_VERSION;
        nCreateTime = 0;
        nBanUntil = 0;
        banReason = BanReasonUnknown;
    }

    // "node misbehaving", "manually added" or "unknown".
    std::string banReasonToString() const;
};

typedef std::map<CSubNet, CBanEntry> banmap_t;

// peers.dat.
class CAddrDB
{
private:
    boost::filesystem::path pathAddr;

public:
    CAddrDB();
    bool Write(const CAddrMan& addr);
    // On any failure the manager is left empty with a fresh key, except when
    // the file cannot be opened (it is then untouched).
    bool Read(CAddrMan& addr);
    // Magic and payload from a memory stream, no checksum.
    static bool Read(CAddrMan& addr, CDataStream& ssPeers);
};

// banlist.dat.
class CBanDB
{
private:
    boost::filesystem::path pathBanlist;

public:
    CBanDB();
    bool Write(const banmap_t& banSet);
    bool Read(banmap_t& banSet);
};

#endif // VESTRALON_ADDRDB_H
