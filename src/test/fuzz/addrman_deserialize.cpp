// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The peers.dat payload and the ban list read from untrusted bytes. The
// first byte picks what is read: the address manager's payload from a
// stream; or the bytes as the whole file peers.dat or banlist.dat (magic,
// payload, checksum) in a data directory of its own. Reading the address
// manager either succeeds with every invariant intact, or fails and leaves
// the manager empty and consistent. A manager or ban map that was read
// writes again and reads back the same.

#include <common/chainparams.h>
#include <net/addrdb.h>
#include <net/addrman.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/time.h>

#include <boost/filesystem.hpp>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <string>

static void WriteBytes(const boost::filesystem::path& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.string().c_str(), "wb");
    assert(f);
    assert(fwrite(data, 1, size, f) == size);
    fclose(f);
}

// A manager that was read: sound, usable, and written again the same.
static void CheckRead(CAddrMan& am)
{
    assert(am.CheckConsistency());
    (void)am.Select();
    (void)am.GetAddr();
    assert(am.CheckConsistency());

    CDataStream out(SERTYPE_DISK, CLIENT_VERSION);
    out << am;
    const std::string written = out.str();
    CAddrMan back;
    out >> back;
    CDataStream again(SERTYPE_DISK, CLIENT_VERSION);
    again << back;
    assert(again.str() == written);
    assert(back.size() == am.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string dir;
    if (dir.empty()) {
        SelectParams("regtest");
        fPrintToDebugLog = false;
        // A frozen clock: entries are judged (and chosen) by their age, and
        // a clock that moves would give the same input other paths and the
        // fuzzer's comparison table values that differ from run to run. It
        // reads what the seed maker's clock read (the seeds' entries are an
        // hour old).
        SetMockTime(1705941104);
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/fuzz_addrdb_XXXXXX";
        assert(mkdtemp(&tmpl[0]));
        dir = tmpl;
        ForceSetArg("-datadir", dir);
        ClearDatadirCache();
        boost::filesystem::create_directories(GetDataDir());
        std::atexit([] { boost::filesystem::remove_all(dir); });
    }
    if (size == 0) return 0;
    const uint8_t kind = data[0] % 3;
    data++;
    size--;

    if (kind == 0) {
        static CAddrMan am;
        CDataStream ss(data, data + size, SERTYPE_DISK, CLIENT_VERSION);
        try {
            ss >> am;
        } catch (const std::ios_base::failure&) {
            assert(am.size() == 0);
            assert(am.CheckConsistency());
            return 0;
        }
        CheckRead(am);
    } else if (kind == 1) {
        WriteBytes(GetDataDir() / "peers.dat", data, size);
        CAddrMan am;
        if (!CAddrDB().Read(am)) {
            assert(am.size() == 0);
            assert(am.CheckConsistency());
            return 0;
        }
        // A file that read has a sound checksum over magic and payload.
        assert(size >= 36);
        assert(Hash(data, data + size - 32) == uint256(std::vector<unsigned char>(data + size - 32, data + size)));
        CheckRead(am);
        assert(CAddrDB().Write(am));
        CAddrMan back;
        assert(CAddrDB().Read(back));
        assert(back.size() == am.size());
    } else {
        WriteBytes(GetDataDir() / "banlist.dat", data, size);
        banmap_t bans;
        if (!CBanDB().Read(bans)) return 0;
        assert(size >= 36);
        assert(CBanDB().Write(bans));
        banmap_t back;
        assert(CBanDB().Read(back));
        assert(back.size() == bans.size());
        for (auto a = bans.begin(), b = back.begin(); a != bans.end(); ++a, ++b) {
            assert(a->first == b->first);
            assert(a->second.nVersion == b->second.nVersion && a->second.nCreateTime == b->second.nCreateTime &&
                   a->second.nBanUntil == b->second.nBanUntil && a->second.banReason == b->second.banReason);
        }
    }
    return 0;
}
