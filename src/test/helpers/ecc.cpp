// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/ecc.h>

#include <key/key.h>
#include <key/pubkey.h>

#include <gtest/gtest.h>

namespace {

class ECCEnvironment : public ::testing::Environment
{
    ECCVerifyHandle* handle = nullptr;

public:
    void SetUp() override
    {
        ECC_Start();
        handle = new ECCVerifyHandle();
    }
    void TearDown() override
    {
        delete handle;
        handle = nullptr;
        ECC_Stop();
    }
};

} // namespace

bool test_ecc::RegisterEnvironment()
{
    // Several translation units of one program may include the header; the
    // environment is added once.
    static const bool added = (::testing::AddGlobalTestEnvironment(new ECCEnvironment), true);
    return added;
}
