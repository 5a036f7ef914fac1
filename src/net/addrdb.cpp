// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/addrdb.h>

#include <common/chainparams.h>
#include <net/addrman.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strformat.h>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstdio>
#include <exception>

std::string CBanEntry::banReasonToString() const
{
    switch (banReason) {
    case BanReasonNodeMisbehaving:
        return "node misbehaving";
    case BanReasonManuallyAdded:
        return "manually added";
    default:
        return "unknown";
    }
}

// The ban map's payload: a CompactSize count, then the records in key
// order. Reading empties the map first and ignores a repeated subnet.
struct BanMapFormatter {
    banmap_t& map;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        WriteCompactSize(s, map.size());
        for (const auto& entry : map) s << entry.first << entry.second;
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        map.clear();
        const uint64_t nSize = ReadCompactSize(s);
        for (uint64_t i = 0; i < nSize; i++) {
            CSubNet subnet;
            CBanEntry entry;
            s >> subnet >> entry;
            map.emplace(subnet, entry);
        }
    }
};

// Writes magic, payload and checksum to a temporary name beside `path`,
// flushes it to the disk and renames it into place.
template <typename Data>
static bool SerializeFileDB(const std::string& prefix, const boost::filesystem::path& path, const Data& data)
{
    unsigned short randv = 0;
    GetRandBytes((unsigned char*)&randv, sizeof(randv));
    const std::string tmpfn = strprintf("%s.%04x", prefix, randv);

    CDataStream ssData(SERTYPE_DISK, CLIENT_VERSION);
    ssData.write((const char*)Params().MessageStart(), 4);
    ssData << data;
    const uint256 hash = Hash(ssData.begin(), ssData.end());
    ssData << hash;

    const boost::filesystem::path pathTmp = GetDataDir() / tmpfn;
    FILE* file = fopen(pathTmp.string().c_str(), "wb");
    CAutoFile fileout(file, SERTYPE_DISK, CLIENT_VERSION);
    if (fileout.IsNull()) return error("%s: Failed to open file %s", "Write", pathTmp.string());

    // A write that failed leaves no temporary file behind (each has a name
    // of its own); a full disk is named with the file.
    auto failed = [&](const std::string& strWhat) {
        const int nErr = errno;
        fileout.fclose();
        boost::system::error_code ec;
        boost::filesystem::remove(pathTmp, ec);
        return error("%s: %s", "Write", DiskWriteFailure(strWhat, nErr, path.string()));
    };
    try {
        fileout.write(ssData.data(), ssData.size());
    } catch (const std::exception& e) {
        return failed(std::string("Serialize or I/O error - ") + e.what());
    }
    if (!FileCommit(fileout.Get())) return failed("Serialize or I/O error - flush to disk failed");
    fileout.fclose();

    if (!RenameOver(pathTmp, path)) return error("%s: Rename-into-place failed", "Write");
    // Until the directory's entries are on the disk, a loss of power could
    // still bring the old file back.
    if (!DirectoryCommit(path.parent_path()))
        return error("%s: Serialize or I/O error - %s", "Write", "flush of the directory to disk failed");
    return true;
}

// Checks the magic of a stream and decodes the payload that follows.
template <typename Data>
static bool DeserializeDB(CDataStream& stream, Data& data)
{
    try {
        unsigned char pchMsgTmp[4];
        stream >> FLATDATA(pchMsgTmp);
        if (memcmp(pchMsgTmp, Params().MessageStart(), sizeof(pchMsgTmp))) {
            return error("%s: Invalid network magic number", "Read");
        }
        stream >> data;
    } catch (const std::exception& e) {
        return error("%s: Deserialize or I/O error - %s", "Read", e.what());
    }
    return true;
}

template <typename Data>
static bool DeserializeFileDB(const boost::filesystem::path& path, Data& data)
{
    FILE* file = fopen(path.string().c_str(), "rb");
    CAutoFile filein(file, SERTYPE_DISK, CLIENT_VERSION);
    if (filein.IsNull()) return error("%s: Failed to open file %s", "Read", path.string());

    uint64_t fileSize = 0;
    boost::system::error_code ec;
    fileSize = boost::filesystem::file_size(path, ec);
    if (ec) fileSize = 0;
    const uint64_t dataSize = fileSize >= sizeof(uint256) ? fileSize - sizeof(uint256) : 0;

    std::vector<unsigned char> vchData;
    uint256 hashIn;
    try {
        vchData.resize(dataSize);
        filein.read((char*)vchData.data(), dataSize);
        filein >> hashIn;
    } catch (const std::exception& e) {
        return error("%s: Deserialize or I/O error - %s", "Read", e.what());
    }
    filein.fclose();

    CDataStream ssData(vchData, SERTYPE_DISK, CLIENT_VERSION);
    const uint256 hashTmp = Hash(ssData.begin(), ssData.end());
    if (hashIn != hashTmp) return error("%s: Checksum mismatch, data corrupted", "Read");

    return DeserializeDB(ssData, data);
}

CAddrDB::CAddrDB()
{
    pathAddr = GetDataDir() / "peers.dat";
}

bool CAddrDB::Write(const CAddrMan& addr)
{
    return SerializeFileDB("peers.dat", pathAddr, addr);
}

bool CAddrDB::Read(CAddrMan& addr)
{
    // Whatever failed, the caller continues with an empty manager and a
    // fresh key rather than a partly read one.
    const bool ret = DeserializeFileDB(pathAddr, addr);
    if (!ret) addr.Clear();
    return ret;
}

bool CAddrDB::Read(CAddrMan& addr, CDataStream& ssPeers)
{
    const bool ret = DeserializeDB(ssPeers, addr);
    if (!ret) addr.Clear();
    return ret;
}

CBanDB::CBanDB()
{
    pathBanlist = GetDataDir() / "banlist.dat";
}

bool CBanDB::Write(const banmap_t& banSet)
{
    BanMapFormatter fmt{const_cast<banmap_t&>(banSet)};
    return SerializeFileDB("banlist.dat", pathBanlist, fmt);
}

bool CBanDB::Read(banmap_t& banSet)
{
    BanMapFormatter fmt{banSet};
    return DeserializeFileDB(pathBanlist, fmt);
}
