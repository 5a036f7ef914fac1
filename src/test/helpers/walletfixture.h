// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_WALLETFIXTURE_H
#define VESTRALON_TEST_HELPERS_WALLETFIXTURE_H

// Fixtures of the wallet object's tests: a fresh data directory with an
// empty wallet file "wallet.dat" and a CWallet on it, the options the test
// set removed again afterwards, and a way to make the file refuse writes.

#include <test/helpers/walletdbfixture.h>
#include <wallet/wallet.h>

#include <memory>
#include <string>
#include <vector>

class WalletTest : public WalletDBTest
{
protected:
    std::unique_ptr<CWallet> wallet;
    void SetUp() override;
    void TearDown() override;
    // Sets an option for this test only.
    void SetArg(const std::string& strArg, const std::string& strValue);
    // Every record of the wallet file as (key bytes, value bytes).
    std::vector<std::pair<std::string, std::string>> Records();

private:
    std::vector<std::string> m_setArgs;
};

// While it lives, the wallet file is shared through a database handle
// opened read-only, so every write of the wallet fails the way a full disk
// or a refused write does; reads still work. No handle of the file may be
// open when it is made or destroyed.
class ScopedRefusedWrites
{
public:
    explicit ScopedRefusedWrites(const std::string& strFile);
    ~ScopedRefusedWrites();

private:
    std::string m_file;
};

#endif // VESTRALON_TEST_HELPERS_WALLETFIXTURE_H
