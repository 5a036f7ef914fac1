// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/walletfixture.h>

#include <util/args.h>
#include <wallet/walletdb.h>

#include <stdexcept>

// Puts a CWallet on a newly created "wallet.dat" and undoes the test's options afterwards. The
// wallet is released before the base class closes the database environment it uses.
void WalletTest::SetUp()
{
    WalletDBTest::SetUp();
    { CWalletDB create("wallet.dat", "cr+"); }
    wallet.reset(new CWallet("wallet.dat"));
}

void WalletTest::TearDown()
{
    wallet.reset();
    {
        LOCK(cs_args);
        for (const std::string& arg : m_setArgs) mapArgs.erase(arg);
    }
    WalletDBTest::TearDown();
}

void WalletTest::SetArg(const std::string& strArg, const std::string& strValue)
{
    ForceSetArg(strArg, strValue);
    m_setArgs.push_back(strArg);
}

std::vector<std::pair<std::string, std::string>> WalletTest::Records()
{
    TestDB db("wallet.dat", "r");
    return db.All();
}

ScopedRefusedWrites::ScopedRefusedWrites(const std::string& strFile) : m_file(strFile)
{
    LOCK(bitdb.cs_env);
    // The cached handle has to go first, because the entry set below replaces it in mapOpenDb.
    bitdb.CloseDb(m_file);
    Db* pdb = new Db(bitdb.Env(), 0);
    if (pdb->open(nullptr, m_file.c_str(), "main", DB_BTREE, DB_RDONLY | DB_THREAD, 0) != 0) {
        delete pdb;
        throw std::runtime_error("ScopedRefusedWrites: cannot open " + m_file);
    }
    // Later users of the file find this read-only handle in the map and share it, which is what
    // makes their writes fail.
    bitdb.mapOpenDb[m_file] = pdb;
}

ScopedRefusedWrites::~ScopedRefusedWrites()
{
    LOCK(bitdb.cs_env);
    bitdb.CloseDb(m_file);
}
