// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/walletdbfixture.h>

#include <common/chainparams.h>
#include <util/args.h>
#include <util/config.h>
#include <util/strformat.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

// Points the global wallet environment at a temporary directory for a test, and reads wallet files
// back for comparison. TearDown closes and resets that shared environment, so the next test starts
// without handles from this one. ReferenceSalvage builds its result from Berkeley DB's command
// line tools, independently of the wallet's own salvage.
void WalletDBTest::SetUp()
{
    ForceSetArg("-datadir", tmp.Path());
    ClearDatadirCache();
    SelectParams("regtest");
}

void WalletDBTest::TearDown()
{
    ShutdownEnv();
    ClearDatadirCache();
}

boost::filesystem::path WalletDBTest::DataDir() const
{
    return GetDataDir();
}

void WalletDBTest::ShutdownEnv()
{
    // Flush comes first, while the maps still describe the open files; clearing them then drops
    // leftover entries before Reset prepares the environment for reuse.
    bitdb.Flush(true);
    bitdb.mapOpenDb.clear();
    bitdb.mapFileUseCount.clear();
    bitdb.Reset();
}

std::vector<std::pair<std::string, std::string>> TestDB::All()
{
    std::vector<std::pair<std::string, std::string>> out;
    Dbc* cursor = OpenCursor();
    if (!cursor) return out;
    while (true) {
        CDataStream k(SERTYPE_DISK, CLIENT_VERSION), v(SERTYPE_DISK, CLIENT_VERSION);
        if (ReadAtCursor(cursor, k, v) != 0) break;
        out.emplace_back(k.str(), v.str());
    }
    cursor->close();
    return out;
}

std::vector<CDBEnv::SalvagedRecord> ReferenceSalvage(const boost::filesystem::path& file)
{
    const boost::filesystem::path dump = file.string() + ".dump";
    auto read = [&](const char* pszFlag) {
        boost::system::error_code ec;
        boost::filesystem::remove(dump, ec);
        std::vector<CDBEnv::SalvagedRecord> records;
        const std::string cmd = strprintf("db5.3_dump %s -f %s %s 2>/dev/null", pszFlag, dump.string(), file.string());
        // A nonzero exit still counts as long as a dump was written, since a tool that stumbles
        // over damage may have saved records before it.
        if (std::system(cmd.c_str()) != -1 && boost::filesystem::exists(dump)) {
            std::ifstream in(dump.string());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            CDBEnv::ParseSalvageDump(text, records);
        }
        boost::filesystem::remove(dump, ec);
        return records;
    };
    std::vector<CDBEnv::SalvagedRecord> out;
    std::set<std::vector<unsigned char>> keys;
    for (const auto& r : read("-r")) {
        // insert().second is true at the first sighting of a key, so a record from "-r" wins over
        // one from "-R".
        if (keys.insert(r.first).second) out.push_back(r);
    }
    const std::string verify = strprintf("db5.3_verify -q %s >/dev/null 2>&1", file.string());
    if (std::system(verify.c_str()) == 0) return out;
    for (const auto& r : read("-R")) {
        if (keys.insert(r.first).second) out.push_back(r);
    }
    return out;
}

unsigned int FileMode(const boost::filesystem::path& p)
{
    return static_cast<unsigned int>(boost::filesystem::status(p).permissions()) & 07777;
}

bool HasRecordType(const std::string& key)
{
    // For a key starting with byte 3 and then "key", n is 3 and those three characters are
    // checked; what follows them is free.
    const size_t n = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (n < 1 || n > 32 || key.size() < 1 + n) return false;
    for (size_t i = 1; i <= n; i++) {
        const char c = key[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}
