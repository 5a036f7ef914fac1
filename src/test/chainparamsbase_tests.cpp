// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/args.h>
#include <util/chainparamsbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// Checks how the command line picks a chain, the RPC port and data directory recorded for each
// chain, the process-wide selection and the help text. SetArgs puts a program name in front of the
// given options and hands them to ParseParameters, from where ChainNameFromCommandLine takes them.
// The cases rely on each call replacing the options of the one before. Later tests leave a chain
// selected, so the first one looks at the unselected state in a process of its own.
void SetArgs(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"vestralon"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParseParameters(static_cast<int>(argv.size()), argv.data());
}

TEST(ChainParamsBaseTest, NothingSelectedAtStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, with no selection yet
    // Two checks in one: if a selection already existed, the child would exit with 0, which does
    // not count as a death and fails the test. Otherwise BaseParams() must abort with a message
    // that names the pointer.
    EXPECT_DEATH(
        {
            if (AreBaseParamsConfigured()) std::_Exit(0);
            BaseParams();
        },
        "pCurrentBaseParams");
}

TEST(ChainParamsBaseTest, ChainNameFromCommandLine)
{
    const std::string both = "Invalid combination of -regtest and -testnet.";
    // Only options that read as true can clash, so -testnet=0 or -notestnet beside -regtest is
    // accepted, while -testnet=2 counts as set.
    const struct {
        std::vector<std::string> args;
        std::string chain; // or the error text
        bool throws;
    } cases[] = {
        {{}, "main", false},
        {{"-testnet"}, "test", false},
        {{"-regtest"}, "regtest", false},
        {{"-regtest", "-testnet=0"}, "regtest", false},
        {{"-regtest", "-notestnet"}, "regtest", false},
        {{"-regtest=0", "-testnet"}, "test", false},
        {{"-testnet=true"}, "main", false}, // a non-numeric value reads as false
        {{"-testnet", "-regtest"}, both, true},
        {{"-regtest=1", "-testnet=2"}, both, true},
    };
    for (const auto& c : cases) {
        SetArgs(c.args);
        try {
            const std::string chain = ChainNameFromCommandLine();
            EXPECT_FALSE(c.throws) << chain;
            EXPECT_EQ(chain, c.chain);
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.throws);
            EXPECT_EQ(e.what(), c.chain);
        }
    }
    SetArgs({});
}

TEST(ChainParamsBaseTest, NetworkRecords)
{
    // The directory need not equal the chain name: "test" uses testnet4.
    const struct {
        const char* name;
        int port;
        std::string dataDir;
    } cases[] = {
        {CBaseChainParams::MAIN, 45157, ""},
        {CBaseChainParams::TESTNET, 45158, "testnet4"},
        {CBaseChainParams::REGTEST, 45159, "regtest"},
    };
    EXPECT_EQ(std::string(CBaseChainParams::MAIN), "main");
    EXPECT_EQ(std::string(CBaseChainParams::TESTNET), "test");
    EXPECT_EQ(std::string(CBaseChainParams::REGTEST), "regtest");
    for (const auto& c : cases) {
        EXPECT_EQ(BaseParams(c.name).RPCPort(), c.port) << c.name;
        EXPECT_EQ(BaseParams(c.name).DataDir(), c.dataDir) << c.name;
        SelectBaseParams(c.name);
        EXPECT_TRUE(AreBaseParamsConfigured());
        EXPECT_EQ(&BaseParams(), &BaseParams(c.name));
    }
}

TEST(ChainParamsBaseTest, UnknownChainLeavesSelection)
{
    SelectBaseParams("test");
    for (const std::string name : {"Main", "testnet", "", "regtest "}) {
        try {
            SelectBaseParams(name);
            ADD_FAILURE() << "accepted [" << name << "]";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "BaseParams: Unknown chain " + name + ".");
        }
        // Checked after each refused name: the failed call must neither clear nor move the
        // selection.
        EXPECT_EQ(BaseParams().RPCPort(), 45158);
    }
}

TEST(ChainParamsBaseTest, HelpText)
{
    const std::string head = "Chain selection options:\n\n  -testnet\n       Use the test chain\n\n";
    std::string usage = "before\n";
    AppendParamsHelpMessages(usage, false);
    EXPECT_EQ(usage, "before\n" + head);

    usage.clear();
    AppendParamsHelpMessages(usage, true);
    EXPECT_EQ(usage.substr(0, head.size()), head);
    // The start and end of the -regtest entry are compared with literal text, because the full
    // comparison below builds its expectation with HelpMessageOpt and would follow a change of
    // layout there.
    const std::string regtest = "  -regtest\n       Enter regression test mode";
    EXPECT_EQ(usage.substr(head.size(), regtest.size()), regtest);
    EXPECT_EQ(usage.substr(usage.size() - 2), "\n\n");
    EXPECT_EQ(usage, head + HelpMessageOpt("-regtest", "Enter regression test mode, which uses a special chain in which "
                                                       "blocks can be solved instantly. This is intended for regression "
                                                       "testing tools and app development."));
}

} // namespace
