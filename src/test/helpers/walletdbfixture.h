// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_WALLETDB_H
#define VESTRALON_TEST_HELPERS_WALLETDB_H

// Fixtures of the wallet storage tests: a data directory of its own for each
// test, with the wallet environment shut down and reset afterwards, and a
// handle that exposes the generic record access.

#include <test/helpers/tempdir.h>
#include <wallet/db.h>

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

class WalletDBTest : public testing::Test
{
protected:
    TempDir tmp;
    void SetUp() override;
    void TearDown() override;
    // The network's data directory, where the environment lives.
    boost::filesystem::path DataDir() const;
    // Detaches every file and closes the environment (its log folder goes).
    void ShutdownEnv();
};

class TestDB : public CDB
{
public:
    using CDB::CDB;
    using CDB::Erase;
    using CDB::KeyExists;
    using CDB::Read;
    using CDB::Write;
    // Every record as (key bytes, value bytes), in key order.
    std::vector<std::pair<std::string, std::string>> All();
};

// True when the record key starts with a record type: a length byte of 1
// to 32 and as many lower-case letters, digits or underscores. A salvage
// leaves out the pieces of damaged pages that do not.
bool HasRecordType(const std::string& key);

// What Berkeley DB's own tools read of a file (a copy: nothing is written
// to it), as a salvage should keep it: the records db5.3_dump -r reads off
// the live pages, then, when db5.3_verify finds the file damaged, those of
// db5.3_dump -R whose key the first lacks; each key once, the first found.
std::vector<CDBEnv::SalvagedRecord> ReferenceSalvage(const boost::filesystem::path& file);

// The permission bits of a file, e.g. 0600.
unsigned int FileMode(const boost::filesystem::path& p);

#endif // VESTRALON_TEST_HELPERS_WALLETDB_H
