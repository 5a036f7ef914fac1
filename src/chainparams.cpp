// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <chainparams.h>

#include <consensus/merkle.h>
#include <script/script.h>
#include <strformat.h>
#include <utilstrencodings.h>

#include <cassert>
#include <iterator>
#include <stdexcept>

#include <chainparamsseeds.h>

namespace {

// The genesis coinbase pays nothing to this key; its unlocking script holds
// the compact target 0x1d00ffff, the number 4 and the timestamp text.
const char* const GENESIS_TIMESTAMP = "NY Times 22/Jan/2024 Americans Feel Better About the Economy";
// The key bytes are part of the coinbase output, so editing this text changes the transaction hash
// and with it the merkle root and the three genesis hashes.
const char* const GENESIS_OUTPUT_KEY =
    "040184710fa68291ad5023690c80f3a49c3f8d45b8c8157fb67928bc4a8e4d3eb4b101f34d4604fa08dce601aaf02f470216fe1abc850badb179c45070ac7b03a9";
// One root serves the three networks, because SetGenesis builds the same coinbase for each of them
// and varies only the nonce and the bits in the header.
const char* const GENESIS_MERKLE_ROOT = "0xa353e31d04da66a123bc109c801f9b0537548a58163f9cb387183df673df9295";

// The DNS seed entries of the main and test networks: literal addresses, in
// the documentation range like the fixed seeds.
const char* const DNS_SEEDS[] = {"192.0.2.53", "198.51.100.53"};

// Builds a block with a single coinbase transaction and no predecessor. The result is fully
// determined by the arguments and the constants above, which is what lets SetGenesis compare it
// with hard-coded hashes.
CBlock CreateGenesisBlock(uint32_t nTime, uint32_t nNonce, uint32_t nBits, int32_t nVersion, const CAmount& genesisReward)
{
    const std::string timestamp(GENESIS_TIMESTAMP);
    CMutableTransaction txNew;
    txNew.nVersion = 1;
    txNew.vin.resize(1);
    txNew.vout.resize(1);
    // The order and the encoding of these three pushes are part of the transaction hash. A
    // different integer type or push form may serialize to other bytes and fail the merkle root
    // check.
    txNew.vin[0].scriptSig = CScript() << 486604799 << CScriptNum(4)
                                       << std::vector<unsigned char>(timestamp.begin(), timestamp.end());
    txNew.vout[0].nValue = genesisReward;
    txNew.vout[0].scriptPubKey = CScript() << ParseHex(GENESIS_OUTPUT_KEY) << OP_CHECKSIG;

    CBlock genesis;
    genesis.nTime = nTime;
    genesis.nBits = nBits;
    genesis.nNonce = nNonce;
    genesis.nVersion = nVersion;
    // The transaction is moved from here, so txNew must not be read afterwards.
    genesis.vtx.push_back(MakeSharedTransaction(std::move(txNew)));
    genesis.hashPrevBlock.SetNull();
    // Must come after the push into vtx, since the root is computed from the block's transactions.
    // With a single transaction the root is that transaction's hash.
    genesis.hashMerkleRoot = BlockMerkleRoot(genesis);
    return genesis;
}

// Gives every deployment slot the same zero bit, start and timeout. UpdateQEP9Parameters can later
// replace the two times of a regtest slot, but not its bit.
void SetAllDeployments(Consensus::Params& consensus)
{
    for (auto& d : consensus.vDeployments) {
        d.bit = 0;
        d.nStartTime = 0;
        d.nTimeout = 0;
    }
}

} // namespace

// Fills the plain fields with zero or false before a network's constructor body runs, so a number
// or flag that body leaves out has a defined value instead of an indeterminate one.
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

// Common tail of the three constructors: the genesis block, its checks and
// the checkpoint at height 0.
class CNetworkParams : public CChainParams
{
protected:
    // Builds the genesis block at a fixed time with a reward of 0 and stops the program if the
    // merkle root or the block hash differs from the expected constant. An edit to any genesis
    // input therefore needs a new root or new hashes here as well. It runs inside the
    // constructors, so the check happens for each network at startup, whichever one is selected
    // later.
    void SetGenesis(uint32_t nNonce, uint32_t nBits, const char* genesisHash)
    {
        genesis = CreateGenesisBlock(1705940498, nNonce, nBits, 1, 0);
        consensus.hashGenesisBlock = genesis.GetHash();
        assert(genesis.hashMerkleRoot == uint256S(GENESIS_MERKLE_ROOT));
        assert(consensus.hashGenesisBlock == uint256S(genesisHash));
        checkpointData = CCheckpointData{{{0, uint256S(genesisHash)}}};
    }

    // The four address and key prefixes are one byte long, which matches the default nVersionBytes
    // of CBase58Data::SetString. The extended key prefixes take four bytes. The pubkey prefix must
    // differ from both script prefixes, or CKorvaneAddress::Get could not tell a key id from a
    // script id.
    void SetPrefixes(unsigned char pubkey, unsigned char script, unsigned char script2, unsigned char secret,
                     std::vector<unsigned char> extPub, std::vector<unsigned char> extSecret)
    {
        base58Prefixes[PUBKEY_ADDRESS] = {pubkey};
        base58Prefixes[SCRIPT_ADDRESS] = {script};
        base58Prefixes[SCRIPT_ADDRESS2] = {script2};
        base58Prefixes[SECRET_KEY] = {secret};
        base58Prefixes[EXT_PUBLIC_KEY] = std::move(extPub);
        base58Prefixes[EXT_SECRET_KEY] = std::move(extSecret);
    }

    void SetMessageStart(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
    {
        pchMessageStart[0] = a;
        pchMessageStart[1] = b;
        pchMessageStart[2] = c;
        pchMessageStart[3] = d;
    }
};

class CMainParams : public CNetworkParams
{
public:
    CMainParams()
    {
        strNetworkID = "main";
        // In blocks: 1051200 blocks at 60 seconds each are 63,072,000 seconds, or 730 days.
        consensus.nSubsidyHalvingInterval = 1051200;
        consensus.QEP34Height = 0;
        consensus.QEP65Height = 0;
        consensus.QEP66Height = 0;
        // The genesis bits 0x1e0ffff0 expand to a target starting 00000ffff0, just under this
        // limit. The two values should be changed together.
        consensus.powLimit = uint256S("00000fffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
        // Both are in seconds; 300 / 60 makes a timespan of five blocks.
        consensus.nPowTargetTimespan = 300;
        consensus.nPowTargetSpacing = 60;
        consensus.fPowAllowMinDifficultyBlocks = false;
        consensus.fPowNoRetargeting = false;
        // In blocks: 6048 of a window of 8064 is 75 percent, and a window lasts about 5.6 days at
        // 60 seconds per block.
        consensus.nRuleChangeActivationThreshold = 6048;
        consensus.nMinerConfirmationWindow = 8064;
        SetAllDeployments(consensus);

        SetMessageStart(0x3b, 0xc1, 0xf6, 0xd7);
        nDefaultPort = 45154;
        nPruneAfterHeight = 100000;

        SetGenesis(2002629070, 0x1e0ffff0, "0x6b8425cc126a5a4d9be3e9a10436346341278cd89946ca3ca2a9491aee62a794");

        for (const char* seed : DNS_SEEDS) vSeeds.emplace_back(seed, seed, true);
        SetPrefixes(35, 5, 50, 176, {0x04, 0x88, 0xB2, 0x1E}, {0x04, 0x88, 0xAD, 0xE4});
        vFixedSeeds = std::vector<SeedSpec6>(std::begin(pnSeed6_main), std::end(pnSeed6_main));

        fDefaultConsistencyChecks = false;
        fRequireStandardTxs = true;
        fMineBlocksOnDemand = false;
        // The first value repeats the genesis time used in SetGenesis and has to follow it if that
        // changes.
        chainTxData = ChainTxData{1705940498, 0, 0.0};
    }
};

class CTestNetParams : public CNetworkParams
{
public:
    CTestNetParams()
    {
        strNetworkID = "test";
        consensus.nSubsidyHalvingInterval = 1051200;
        consensus.QEP34Height = 0;
        consensus.QEP65Height = 0;
        consensus.QEP66Height = 0;
        consensus.powLimit = uint256S("00000fffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
        consensus.nPowTargetTimespan = 300;
        consensus.nPowTargetSpacing = 60;
        // One of the differences from the main network, along with the smaller activation window,
        // the relaxed standardness flag and the network's own port, message start and prefixes.
        consensus.fPowAllowMinDifficultyBlocks = true;
        consensus.fPowNoRetargeting = false;
        // Again 75 percent: 1512 of 2016 blocks.
        consensus.nRuleChangeActivationThreshold = 1512;
        consensus.nMinerConfirmationWindow = 2016;
        SetAllDeployments(consensus);

        SetMessageStart(0xff, 0xf2, 0xcc, 0xfa);
        nDefaultPort = 45155;
        nPruneAfterHeight = 1000;

        SetGenesis(137894, 0x1e0ffff0, "0x9927960d53a04366c5d538f5abd5b79d15daba2d5f0d112b434f61949f8138fc");

        for (const char* seed : DNS_SEEDS) vSeeds.emplace_back(seed, seed, true);
        SetPrefixes(111, 196, 58, 239, {0x04, 0x35, 0x87, 0xCF}, {0x04, 0x35, 0x83, 0x94});
        vFixedSeeds = std::vector<SeedSpec6>(std::begin(pnSeed6_test), std::end(pnSeed6_test));

        fDefaultConsistencyChecks = false;
        fRequireStandardTxs = false;
        fMineBlocksOnDemand = false;
        chainTxData = ChainTxData{1705940498, 0, 0.0};
    }
};

class CRegTestParams : public CNetworkParams
{
public:
    CRegTestParams()
    {
        strNetworkID = "regtest";
        consensus.nSubsidyHalvingInterval = 150;
        consensus.QEP34Height = 0;
        consensus.QEP65Height = 0;
        consensus.QEP66Height = 0;
        // The genesis bits 0x207fffff expand to a target starting 7fffff, so about every second
        // hash meets it and blocks cost almost no work.
        consensus.powLimit = uint256S("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
        consensus.nPowTargetTimespan = 300;
        consensus.nPowTargetSpacing = 60;
        consensus.fPowAllowMinDifficultyBlocks = true;
        consensus.fPowNoRetargeting = true;
        // 75 percent once more, 108 of 144, in a window short enough to mine through in a test.
        consensus.nRuleChangeActivationThreshold = 108;
        consensus.nMinerConfirmationWindow = 144;
        SetAllDeployments(consensus);
        consensus.nMinimumChainWork = uint256S("0x00");
        consensus.defaultAssumeValid = uint256S("0x00");

        SetMessageStart(0xaa, 0xbb, 0xbc, 0xdd);
        nDefaultPort = 45156;
        nPruneAfterHeight = 1000;

        SetGenesis(2, 0x207fffff, "0x9b4538c5848d940b8104edf41d4842bcb22a3ec8e09290bd03ab6ed08c5346a9");

        // Regtest has no seeds of either kind.
        vSeeds.clear();
        vFixedSeeds.clear();
        // Same prefixes as the test network, so an address or key text of one also passes the
        // prefix checks of the other.
        SetPrefixes(111, 196, 58, 239, {0x04, 0x35, 0x87, 0xCF}, {0x04, 0x35, 0x83, 0x94});

        fDefaultConsistencyChecks = true;
        fRequireStandardTxs = false;
        fMineBlocksOnDemand = true;
        chainTxData = ChainTxData{0, 0, 0.0};
    }

    // Changes the regtest object in place. d must be a valid index into vDeployments.
    void UpdateQEP9Parameters(Consensus::DeploymentPos d, int64_t nStartTime, int64_t nTimeout)
    {
        consensus.vDeployments[d].nStartTime = nStartTime;
        consensus.vDeployments[d].nTimeout = nTimeout;
    }
};

// All three objects are built during static initialization and live until the program ends.
// Selecting a chain only moves the pointer below.
CMainParams mainParams;
CTestNetParams testNetParams;
CRegTestParams regTestParams;

// Null until SelectParams succeeds for the first time; it points at one of the objects above and
// owns nothing.
const CChainParams* pCurrentParams = nullptr;

} // namespace

// Needs an earlier SelectParams. A reference kept by the caller stays with the network it was
// taken from, even if another chain is selected later.
const CChainParams& Params()
{
    assert(pCurrentParams);
    return *pCurrentParams;
}

// Looks a network up by name without selecting it, so it also works before SelectParams.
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
    // An unknown name throws before the assignment, so the pointer keeps its previous value.
    pCurrentParams = &Params(chain);
}

// Acts on the regtest object whichever chain is selected, and references already handed out for
// regtest see the new times.
void UpdateRegtestQEP9Parameters(Consensus::DeploymentPos d, int64_t nStartTime, int64_t nTimeout)
{
    regTestParams.UpdateQEP9Parameters(d, nStartTime, nTimeout);
}
