// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <test/helpers/python.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Compares the built-in parameters of the main, test and regression-test networks with a table of
// expected values, one row per network. NetworkTable looks each network up by name, which needs no
// selection, and GenesisBlocksMatchReference checks the genesis blocks again against the output of
// a Python script. The other tests cover unknown names, the death on asking for the current
// network before a selection, and SelectParams itself. Selection and regtest deployments are
// shared by the whole process, so the last test resets the deployment and ends on main.
struct NetworkRow {
    const char* name;
    unsigned char messageStart[4];
    int port;
    uint64_t pruneAfter;
    // Indexed by Base58Type, so the six lists of a row must stand in the order of that enum.
    std::vector<unsigned char> prefixes[CChainParams::MAX_BASE58_TYPES];
    int halving;
    // Signalling blocks needed, and the window they are counted in. Each row asks for three
    // quarters: 6048 of 8064, 1512 of 2016, 108 of 144.
    uint32_t threshold, window;
    const char* powLimit;
    bool minDifficulty, noRetargeting, consistency, requireStandard, onDemand;
    size_t dnsSeeds, fixedSeeds;
    uint32_t nonce, bits;
    const char* genesis;
    int64_t txTime;
};

// These must stay above NETWORKS: its rows copy the vectors at start-up, and objects of one source
// file are initialized in order of definition.
const std::vector<unsigned char> MAIN_EXT_PUB{0x04, 0x88, 0xB2, 0x1E}, MAIN_EXT_SEC{0x04, 0x88, 0xAD, 0xE4};
const std::vector<unsigned char> TEST_EXT_PUB{0x04, 0x35, 0x87, 0xCF}, TEST_EXT_SEC{0x04, 0x35, 0x83, 0x94};
const char* const EASY = "00000fffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";

// Values reach the fields by position alone. Two neighbours of the same type, such as the five
// bools, can be swapped without a compile error.
const NetworkRow NETWORKS[] = {
    {"main", {0x3b, 0xc1, 0xf6, 0xd7}, 45154, 100000, {{35}, {5}, {50}, {176}, MAIN_EXT_PUB, MAIN_EXT_SEC},
     1051200, 6048, 8064, EASY, false, false, false, true, false, 2, 61, 2002629070, 0x1e0ffff0,
     "6b8425cc126a5a4d9be3e9a10436346341278cd89946ca3ca2a9491aee62a794", 1705940498},
    {"test", {0xff, 0xf2, 0xcc, 0xfa}, 45155, 1000, {{111}, {196}, {58}, {239}, TEST_EXT_PUB, TEST_EXT_SEC},
     1051200, 1512, 2016, EASY, true, false, false, false, false, 2, 3, 137894, 0x1e0ffff0,
     "9927960d53a04366c5d538f5abd5b79d15daba2d5f0d112b434f61949f8138fc", 1705940498},
    {"regtest", {0xaa, 0xbb, 0xbc, 0xdd}, 45156, 1000, {{111}, {196}, {58}, {239}, TEST_EXT_PUB, TEST_EXT_SEC},
     150, 108, 144, "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", true, true, true, false, true,
     0, 0, 2, 0x207fffff, "9b4538c5848d940b8104edf41d4842bcb22a3ec8e09290bd03ab6ed08c5346a9", 0},
};

// The fixed seeds must never name a routable host: only the documentation
// ranges are allowed in the tree.
bool IsDocumentationAddress(const SeedSpec6& seed)
{
    // The prefix that marks an IPv4 address held in 16 bytes. A native IPv6 seed fails here;
    // otherwise the four octets begin at offset 12.
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(seed.addr, mapped, 12) != 0) return false;
    const unsigned char* a = seed.addr + 12;
    return (a[0] == 192 && a[1] == 0 && a[2] == 2) || (a[0] == 198 && a[1] == 51 && a[2] == 100) ||
           (a[0] == 203 && a[1] == 0 && a[2] == 113);
}

// The DNS seed entries are literal dotted-decimal addresses, held to the same
// documentation ranges.
bool IsDocumentationAddress(const std::string& host)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    // The final %c converts only when text follows the fourth number, so a count of exactly 4
    // means nothing trails. Only d needs a range check, as a, b and c are compared with fixed
    // values below.
    if (std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4 || d > 255) return false;
    // Printing the numbers back rejects spellings that sscanf lets through: an octet written 02
    // reads as 2, prints as 2 and no longer equals the input.
    if (host != strprintf("%u.%u.%u.%u", a, b, c, d)) return false;
    return (a == 192 && b == 0 && c == 2) || (a == 198 && b == 51 && c == 100) || (a == 203 && b == 0 && c == 113);
}

} // namespace

TEST(ChainParams, NetworkTable)
{
    for (const NetworkRow& row : NETWORKS) {
        SCOPED_TRACE(row.name);
        const CChainParams& p = Params(row.name);
        const Consensus::Params& c = p.GetConsensus();
        EXPECT_EQ(p.NetworkIDString(), row.name);
        EXPECT_EQ(std::vector<unsigned char>(p.MessageStart(), p.MessageStart() + 4),
                  std::vector<unsigned char>(row.messageStart, row.messageStart + 4));
        EXPECT_EQ(p.GetDefaultPort(), row.port);
        EXPECT_EQ(p.PruneAfterHeight(), row.pruneAfter);
        for (int t = 0; t < CChainParams::MAX_BASE58_TYPES; t++) {
            EXPECT_EQ(p.Base58Prefix(static_cast<CChainParams::Base58Type>(t)), row.prefixes[t]) << "prefix " << t;
        }
        EXPECT_EQ(c.nSubsidyHalvingInterval, row.halving);
        EXPECT_EQ(c.QEP34Height, 0);
        EXPECT_EQ(c.QEP65Height, 0);
        EXPECT_EQ(c.QEP66Height, 0);
        EXPECT_TRUE(c.QEP34Hash.IsNull());
        EXPECT_EQ(c.nRuleChangeActivationThreshold, row.threshold);
        EXPECT_EQ(c.nMinerConfirmationWindow, row.window);
        // Holds for regtest only while SelectionAndRegtestDeployments resets what it changed, for
        // instance when the tests are repeated in one process.
        for (const auto& d : c.vDeployments) {
            EXPECT_EQ(d.bit, 0);
            EXPECT_EQ(d.nStartTime, 0);
            EXPECT_EQ(d.nTimeout, 0);
        }
        EXPECT_EQ(c.powLimit, uint256S(row.powLimit));
        EXPECT_EQ(c.fPowAllowMinDifficultyBlocks, row.minDifficulty);
        EXPECT_EQ(c.fPowNoRetargeting, row.noRetargeting);
        EXPECT_EQ(c.nPowTargetSpacing, 60);
        EXPECT_EQ(c.nPowTargetTimespan, 300);
        // A timespan of 300 seconds at 60 seconds a block gives 5 blocks.
        EXPECT_EQ(c.DifficultyAdjustmentInterval(), 5);
        EXPECT_TRUE(c.nMinimumChainWork.IsNull());
        EXPECT_TRUE(c.defaultAssumeValid.IsNull());
        EXPECT_EQ(p.DefaultConsistencyChecks(), row.consistency);
        EXPECT_EQ(p.RequireStandard(), row.requireStandard);
        EXPECT_EQ(p.MineBlocksOnDemand(), row.onDemand);

        ASSERT_EQ(p.DNSSeeds().size(), row.dnsSeeds);
        for (const auto& seed : p.DNSSeeds()) {
            EXPECT_EQ(seed.name, seed.host);
            EXPECT_TRUE(IsDocumentationAddress(seed.host)) << seed.host;
            EXPECT_TRUE(seed.supportsServiceBitsFiltering);
        }
        ASSERT_EQ(p.FixedSeeds().size(), row.fixedSeeds);
        for (const auto& seed : p.FixedSeeds()) {
            EXPECT_TRUE(IsDocumentationAddress(seed));
            EXPECT_EQ(seed.port, row.port);
        }

        const CBlock& genesis = p.GenesisBlock();
        // Of the header fields checked here only nonce and bits differ between networks. Main and
        // test even share their bits, so among these the nonce alone tells them apart.
        EXPECT_EQ(genesis.nNonce, row.nonce);
        EXPECT_EQ(genesis.nBits, row.bits);
        EXPECT_EQ(genesis.nTime, 1705940498u);
        EXPECT_EQ(genesis.nVersion, 1);
        EXPECT_EQ(c.hashGenesisBlock, genesis.GetHash());
        EXPECT_EQ(c.hashGenesisBlock.GetHex(), row.genesis);
        EXPECT_EQ(genesis.hashMerkleRoot, BlockMerkleRoot(genesis));
        EXPECT_EQ(genesis.hashMerkleRoot.GetHex(), "a353e31d04da66a123bc109c801f9b0537548a58163f9cb387183df673df9295");
        ASSERT_EQ(p.Checkpoints().mapCheckpoints.size(), 1u);
        EXPECT_EQ(p.Checkpoints().mapCheckpoints.begin()->first, 0);
        EXPECT_EQ(p.Checkpoints().mapCheckpoints.begin()->second, genesis.GetHash());
        EXPECT_EQ(p.TxData().nTime, row.txTime);
        EXPECT_EQ(p.TxData().nTxCount, 0);
        EXPECT_EQ(p.TxData().dTxRate, 0.0);
    }
    // The test and regression-test networks share their prefixes; main
    // differs in all six.
    for (int t = 0; t < CChainParams::MAX_BASE58_TYPES; t++) {
        const auto type = static_cast<CChainParams::Base58Type>(t);
        EXPECT_EQ(Params("test").Base58Prefix(type), Params("regtest").Base58Prefix(type));
        EXPECT_NE(Params("main").Base58Prefix(type), Params("test").Base58Prefix(type));
    }
    EXPECT_NE(&Params("main"), &Params("test"));
    EXPECT_NE(&Params("test"), &Params("regtest"));
}

// All three genesis blocks rebuilt independently from their fields.
TEST(ChainParams, GenesisBlocksMatchReference)
{
    const auto lines = SplitLines(RunPython("chain_genesis.py"));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string name, id, root, block_hex, pow_hex;
        // Starts at 0 so that a line cut short before its last field fails the check of pow_ok.
        int pow_ok = 0;
        in >> name >> id >> root >> block_hex >> pow_hex >> pow_ok;
        SCOPED_TRACE(name);
        const CBlock& genesis = Params(name).GenesisBlock();
        EXPECT_EQ(genesis.GetHash().GetHex(), id);
        EXPECT_EQ(genesis.hashMerkleRoot.GetHex(), root);
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << genesis;
        EXPECT_EQ(HexStr(ss.begin(), ss.end()), block_hex);
        // 80 bytes of header, 1 byte for the transaction count and 195 for the single transaction:
        // 276.
        EXPECT_EQ(ss.size(), 80u + 1u + 195u);
        EXPECT_EQ(genesis.GetPoWHash().GetHex(), pow_hex);
        EXPECT_EQ(pow_ok, 1);
    }
}

TEST(ChainParams, UnknownNames)
{
    // Names match exactly: wrong case, an empty name and "testnet" instead of "test" are all
    // refused.
    struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"Main", "Params: Unknown chain Main."},
        {"", "Params: Unknown chain ."},
        {"testnet", "Params: Unknown chain testnet."},
    };
    for (const auto& c : cases) {
        try {
            Params(c.name);
            ADD_FAILURE() << "no exception for " << c.name;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

// GoogleTest runs suites whose name ends in DeathTest ahead of the others. That order matters in
// the default fast style: the child is forked from this process and would inherit a selection made
// by an earlier test.
TEST(ChainParamsDeathTest, ParamsBeforeSelection)
{
    // A fresh process has selected nothing yet.
    EXPECT_DEATH(Params(), "pCurrentParams");
}

TEST(ChainParams, SelectionAndRegtestDeployments)
{
    // Moves two selections at once, the chain parameters and the base parameters that hold the RPC
    // port, so both are checked.
    SelectParams(CBaseChainParams::REGTEST);
    EXPECT_EQ(&Params(), &Params("regtest"));
    EXPECT_EQ(BaseParams().RPCPort(), 45159);
    // An unknown name changes neither selection.
    EXPECT_THROW(SelectParams("bogus"), std::runtime_error);
    EXPECT_EQ(&Params(), &Params("regtest"));
    EXPECT_EQ(BaseParams().RPCPort(), 45159);

    UpdateRegtestQEP9Parameters(Consensus::DEPLOYMENT_SEGWIT, 1, 2);
    const auto& seg = Params("regtest").GetConsensus().vDeployments[Consensus::DEPLOYMENT_SEGWIT];
    EXPECT_EQ(seg.bit, 0);
    EXPECT_EQ(seg.nStartTime, 1);
    EXPECT_EQ(seg.nTimeout, 2);
    for (const char* other : {"main", "test"}) {
        const auto& d = Params(other).GetConsensus().vDeployments[Consensus::DEPLOYMENT_SEGWIT];
        EXPECT_EQ(d.nStartTime, 0);
        EXPECT_EQ(d.nTimeout, 0);
    }
    // Back to the zeros NetworkTable expects, since the change lives as long as the process.
    UpdateRegtestQEP9Parameters(Consensus::DEPLOYMENT_SEGWIT, 0, 0);
    SelectParams(CBaseChainParams::MAIN);
    EXPECT_EQ(&Params(), &Params("main"));
}
