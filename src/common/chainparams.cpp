// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/chainparams.h>

#include <consensus/merkle.h>
#include <script/script.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <algorithm>
#include <cassert>
#include <iterator>
#include <stdexcept>

#include <common/chainparamsseeds.h>

namespace {

// The genesis coinbase pays nothing to this key; its unlocking script holds
// the compact target 0x1d00ffff, the number 4 and the timestamp text.
const char* const GENESIS_TIMESTAMP = "NY Times 22/Jan/2024 Americans Feel Better About the Economy";
const char* const GENESIS_OUTPUT_KEY =
    "040184710fa68291ad5023690c80f3a49c3f8d45b8c8157fb67928bc4a8e4d3eb4b101f34d4604fa08dce601aaf02f470216fe1abc850badb179c45070ac7b03a9";
// One constant serves all three networks, because the root covers only the coinbase, which does
// not depend on the time, nonce or bits of the header. A change to the timestamp text, the key or
// the reward changes it and every genesis hash.
const char* const GENESIS_MERKLE_ROOT = "0xa353e31d04da66a123bc109c801f9b0537548a58163f9cb387183df673df9295";

// The DNS seed entries of the main and test networks: literal addresses, in
// the documentation range like the fixed seeds.
const char* const DNS_SEEDS[] = {"192.0.2.53", "198.51.100.53"};

// Assembles the block around a single coinbase and mines nothing: the caller passes a nonce
// already found for exactly these contents.
CBlock CreateGenesisBlock(uint32_t nTime, uint32_t nNonce, uint32_t nBits, int32_t nVersion, const CAmount& genesisReward)
{
    const std::string timestamp(GENESIS_TIMESTAMP);
    CMutableTransaction txNew;
    txNew.nVersion = 1;
    txNew.vin.resize(1);
    txNew.vout.resize(1);
    // CScriptNum(4) is pushed as a data byte, where a plain 4 would become the opcode OP_4. The
    // script bytes feed the transaction hash, so the two forms are not interchangeable.
    txNew.vin[0].scriptSig = CScript() << 486604799 << CScriptNum(4)
                                       << std::vector<unsigned char>(timestamp.begin(), timestamp.end());
    txNew.vout[0].nValue = genesisReward;
    txNew.vout[0].scriptPubKey = CScript() << ParseHex(GENESIS_OUTPUT_KEY) << OP_CHECKSIG;

    CBlock genesis;
    genesis.nTime = nTime;
    genesis.nBits = nBits;
    genesis.nNonce = nNonce;
    genesis.nVersion = nVersion;
    genesis.vtx.push_back(MakeSharedTransaction(std::move(txNew)));
    genesis.hashPrevBlock.SetNull();
    // Needs vtx filled first. With one transaction the root is simply that transaction's hash.
    genesis.hashMerkleRoot = BlockMerkleRoot(genesis);
    return genesis;
}

void SetAllDeployments(Consensus::Params& consensus)
{
    for (auto& d : consensus.vDeployments) {
        d.bit = 0;
        d.nStartTime = 0;
        d.nTimeout = 0;
    }
}

} // namespace

// Gives the plain numbers and flags defined values; the CNetworkParams constructor then replaces
// them from a row.
CChainParams::CChainParams()
    : pchMessageStart{0, 0, 0, 0},
      nDefaultPort(0),
      nPruneAfterHeight(0),
      fDefaultConsistencyChecks(false),
      fRequireStandardTxs(false),
      fMineBlocksOnDemand(false),
      chainTxData{0, 0, 0.0}
{
    consensus.nSubsidyHalvingInterval = 0;
    consensus.QEP34Height = 0;
    consensus.QEP65Height = 0;
    consensus.QEP66Height = 0;
    consensus.nRuleChangeActivationThreshold = 0;
    consensus.nMinerConfirmationWindow = 0;
    SetAllDeployments(consensus);
    consensus.fPowAllowMinDifficultyBlocks = false;
    consensus.fPowNoRetargeting = false;
    consensus.nPowTargetSpacing = 0;
    consensus.nPowTargetTimespan = 0;
}

namespace {

// What differs between the networks, one row each.
struct NetworkValues {
    // The rows below are initialised by position, so the order of these members is the order of
    // the values. A member added in the middle must be added at the same place in all three rows;
    // neighbours of the same type can be swapped without a compile error.
    const char* networkID;
    int subsidyHalvingInterval;
    // In each row this is three quarters of the window that follows: 6048 of 8064, 1512 of 2016,
    // 108 of 144.
    uint32_t ruleChangeActivationThreshold;
    uint32_t minerConfirmationWindow;
    const char* powLimit;
    bool powAllowMinDifficultyBlocks;
    bool powNoRetargeting;
    unsigned char messageStart[4];
    int defaultPort;
    uint64_t pruneAfterHeight;
    uint32_t genesisNonce;
    uint32_t genesisBits;
    // Serves twice: as the expected value in the genesis check and as the checkpoint at height 0.
    const char* genesisHash;
    bool dnsSeeds;
    unsigned char pubkeyPrefix, scriptPrefix, script2Prefix, secretPrefix;
    unsigned char extPublicPrefix[4], extSecretPrefix[4];
    const SeedSpec6* fixedSeeds;
    size_t fixedSeedCount;
    bool defaultConsistencyChecks;
    bool requireStandardTxs;
    bool mineBlocksOnDemand;
    ChainTxData txData;
};

// The genesis bits of the main and test rows fit just under this limit: 0x1e0ffff0 stands for
// 0x0ffff0 * 2^216, which written as 64 hex digits begins 00000ffff0.
const char* const EASIEST_POW_LIMIT = "00000fffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";

// At the 60-second spacing set below, 1051200 blocks between halvings take 730 days.
const NetworkValues MAIN_VALUES = {
    "main", 1051200, 6048, 8064, EASIEST_POW_LIMIT, false, false,
    {0x3b, 0xc1, 0xf6, 0xd7}, 45154, 100000,
    2002629070, 0x1e0ffff0, "0x6b8425cc126a5a4d9be3e9a10436346341278cd89946ca3ca2a9491aee62a794",
    true, 35, 5, 50, 176, {0x04, 0x88, 0xB2, 0x1E}, {0x04, 0x88, 0xAD, 0xE4},
    pnSeed6_main, std::size(pnSeed6_main),
    false, true, false, {1705940498, 0, 0.0}};

// Shares the genesis time and bits with the main row, so the nonce alone gives this network its
// own genesis hash.
const NetworkValues TESTNET_VALUES = {
    "test", 1051200, 1512, 2016, EASIEST_POW_LIMIT, true, false,
    {0xff, 0xf2, 0xcc, 0xfa}, 45155, 1000,
    137894, 0x1e0ffff0, "0x9927960d53a04366c5d538f5abd5b79d15daba2d5f0d112b434f61949f8138fc",
    true, 111, 196, 58, 239, {0x04, 0x35, 0x87, 0xCF}, {0x04, 0x35, 0x83, 0x94},
    pnSeed6_test, std::size(pnSeed6_test),
    false, false, false, {1705940498, 0, 0.0}};

// Has the same address and key prefixes as the test network, so a prefix does not tell these two
// apart. No seeds of either kind are configured.
const NetworkValues REGTEST_VALUES = {
    "regtest", 150, 108, 144, "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", true, true,
    {0xaa, 0xbb, 0xbc, 0xdd}, 45156, 1000,
    2, 0x207fffff, "0x9b4538c5848d940b8104edf41d4842bcb22a3ec8e09290bd03ab6ed08c5346a9",
    false, 111, 196, 58, 239, {0x04, 0x35, 0x87, 0xCF}, {0x04, 0x35, 0x83, 0x94},
    nullptr, 0,
    true, false, true, {0, 0, 0.0}};

// The three networks fill the same fields in the same steps, each from its
// row: the consensus rules, the message start and ports, then the genesis
// block with its checks, then seeds, prefixes, flags and the checkpoint.
class CNetworkParams : public CChainParams
{
protected:
    // Runs during static initialisation, so a failed genesis assertion ends the program before
    // main() starts.
    explicit CNetworkParams(const NetworkValues& v)
    {
        strNetworkID = v.networkID;
        consensus.nSubsidyHalvingInterval = v.subsidyHalvingInterval;
        consensus.QEP34Height = 0;
        consensus.QEP65Height = 0;
        consensus.QEP66Height = 0;
        consensus.powLimit = uint256S(v.powLimit);
        // In seconds, like the spacing: the timespan covers five blocks (300 / 60).
        consensus.nPowTargetTimespan = 300;
        consensus.nPowTargetSpacing = 60;
        consensus.fPowAllowMinDifficultyBlocks = v.powAllowMinDifficultyBlocks;
        consensus.fPowNoRetargeting = v.powNoRetargeting;
        consensus.nRuleChangeActivationThreshold = v.ruleChangeActivationThreshold;
        consensus.nMinerConfirmationWindow = v.minerConfirmationWindow;
        SetAllDeployments(consensus);

        std::copy(std::begin(v.messageStart), std::end(v.messageStart), pchMessageStart);
        nDefaultPort = v.defaultPort;
        nPruneAfterHeight = v.pruneAfterHeight;

        genesis = CreateGenesisBlock(1705940498, v.genesisNonce, v.genesisBits, 1, 0);
        consensus.hashGenesisBlock = genesis.GetHash();
        // Checked before the block hash to separate the causes: a failure here points to the
        // coinbase, a failure only in the next check to the header values.
        assert(genesis.hashMerkleRoot == uint256S(GENESIS_MERKLE_ROOT));
        assert(consensus.hashGenesisBlock == uint256S(v.genesisHash));

        if (v.dnsSeeds) {
            for (const char* seed : DNS_SEEDS) vSeeds.emplace_back(seed, seed, true);
        }
        // The braces build a vector holding this one byte, not a vector of that length. The
        // extended key prefixes below have four bytes.
        base58Prefixes[PUBKEY_ADDRESS] = {v.pubkeyPrefix};
        base58Prefixes[SCRIPT_ADDRESS] = {v.scriptPrefix};
        base58Prefixes[SCRIPT_ADDRESS2] = {v.script2Prefix};
        base58Prefixes[SECRET_KEY] = {v.secretPrefix};
        base58Prefixes[EXT_PUBLIC_KEY].assign(std::begin(v.extPublicPrefix), std::end(v.extPublicPrefix));
        base58Prefixes[EXT_SECRET_KEY].assign(std::begin(v.extSecretPrefix), std::end(v.extSecretPrefix));
        // For a null pointer with count 0 the range is empty and so is the list.
        vFixedSeeds.assign(v.fixedSeeds, v.fixedSeeds + v.fixedSeedCount);

        fDefaultConsistencyChecks = v.defaultConsistencyChecks;
        fRequireStandardTxs = v.requireStandardTxs;
        fMineBlocksOnDemand = v.mineBlocksOnDemand;
        checkpointData = CCheckpointData{{{0, uint256S(v.genesisHash)}}};
        chainTxData = v.txData;
    }
};

class CMainParams : public CNetworkParams
{
public:
    CMainParams() : CNetworkParams(MAIN_VALUES) {}
};

class CTestNetParams : public CNetworkParams
{
public:
    CTestNetParams() : CNetworkParams(TESTNET_VALUES) {}
};

class CRegTestParams : public CNetworkParams
{
public:
    CRegTestParams() : CNetworkParams(REGTEST_VALUES)
    {
        // NetworkValues has no member for these two, so they are set after the base constructor
        // has run.
        consensus.nMinimumChainWork = uint256S("0x00");
        consensus.defaultAssumeValid = uint256S("0x00");
    }

    // The deployment position indexes the array directly, so it must be a real one.
    void UpdateQEP9Parameters(Consensus::DeploymentPos d, int64_t nStartTime, int64_t nTimeout)
    {
        consensus.vDeployments[d].nStartTime = nStartTime;
        consensus.vDeployments[d].nTimeout = nTimeout;
    }
};

// All three are built and checked at every start, whichever network is selected later. They must
// stay below the rows they read, since objects in one source file are initialised in order of
// definition.
CMainParams mainParams;
CTestNetParams testNetParams;
CRegTestParams regTestParams;

// Points at one of the static records above and owns nothing. References from Params() keep naming
// the old record after another selection.
const CChainParams* pCurrentParams = nullptr;

} // namespace

const CChainParams& Params()
{
    assert(pCurrentParams);
    return *pCurrentParams;
}

const CChainParams& Params(const std::string& chain)
{
    if (chain == CBaseChainParams::MAIN) return mainParams;
    if (chain == CBaseChainParams::TESTNET) return testNetParams;
    if (chain == CBaseChainParams::REGTEST) return regTestParams;
    throw std::runtime_error(strprintf("%s: Unknown chain %s.", __func__, chain));
}

void SelectParams(const std::string& chain)
{
    SelectBaseParams(chain);
    // The base selection has already changed by now, so both lookups must accept the same names.
    pCurrentParams = &Params(chain);
}

void UpdateRegtestQEP9Parameters(Consensus::DeploymentPos d, int64_t nStartTime, int64_t nTimeout)
{
    // Goes to the record directly because pCurrentParams gives only const access. If this network
    // is selected, readers of Params() see the new values at once.
    regTestParams.UpdateQEP9Parameters(d, nStartTime, nTimeout);
}
