// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/walletdbfixture.h>

#include <common/chainparams.h>
#include <util/args.h>
#include <util/config.h>

#include <boost/filesystem.hpp>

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

unsigned int FileMode(const boost::filesystem::path& p)
{
    return static_cast<unsigned int>(boost::filesystem::status(p).permissions()) & 07777;
}

bool HasRecordType(const std::string& key)
{
    const size_t n = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (n < 1 || n > 32 || key.size() < 1 + n) return false;
    for (size_t i = 1; i <= n; i++) {
        const char c = key[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}
