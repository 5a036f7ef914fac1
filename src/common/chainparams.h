// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CHAINPARAMS_H
#define VESTRALON_CHAINPARAMS_H

// The parameters of the three networks, "main", "test" and "regtest": the
// consensus rules, message start bytes, ports, seeds, address prefixes,
// checkpoints and the verified genesis block. One immutable record per
// network is built during static initialisation; start-up selects one and
// every subsystem reads it through Params(). No lock: the records are written
// only before the node's threads start.

#include <consensus/params.h>
#include <primitives/block.h>
#include <util/chainparamsbase.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CDNSSeedData {
    std::string name, host;
    bool supportsServiceBitsFiltering;
    CDNSSeedData(const std::string& strName, const std::string& strHost, bool supportsServiceBitsFilteringIn = false)
        : name(strName), host(strHost), supportsServiceBitsFiltering(supportsServiceBitsFilteringIn) {}
};

/** A fixed seed: an IPv6 address (IPv4 stored IPv4-mapped) and a port. */
struct SeedSpec6 {
    uint8_t addr[16];
    uint16_t port;
};

typedef std::map<int, uint256> MapCheckpoints;

struct CCheckpointData {
    MapCheckpoints mapCheckpoints;
};

/** Figures for the synchronisation progress estimate. */
struct ChainTxData {
    int64_t nTime;    // time of the last known transaction count
    int64_t nTxCount; // transactions up to nTime
    double dTxRate;   // transactions per second after nTime
};

class CChainParams
{
public:
    enum Base58Type {
        PUBKEY_ADDRESS,
        SCRIPT_ADDRESS,
        SCRIPT_ADDRESS2,
        SECRET_KEY,
        EXT_PUBLIC_KEY,
        EXT_SECRET_KEY,

        MAX_BASE58_TYPES
    };

    const Consensus::Params& GetConsensus() const { return consensus; }
    const unsigned char* MessageStart() const { return pchMessageStart; }
    int GetDefaultPort() const { return nDefaultPort; }

    const CBlock& GenesisBlock() const { return genesis; }
    /** Default of -checkblockindex and of -checkmempool. */
    bool DefaultConsistencyChecks() const { return fDefaultConsistencyChecks; }
    /** The memory pool accepts only standard transactions. */
    bool RequireStandard() const { return fRequireStandardTxs; }
    uint64_t PruneAfterHeight() const { return nPruneAfterHeight; }
    /** Blocks are mined on request (the regression-test network). */
    bool MineBlocksOnDemand() const { return fMineBlocksOnDemand; }
    /** "main", "test" or "regtest". */
    std::string NetworkIDString() const { return strNetworkID; }
    const std::vector<CDNSSeedData>& DNSSeeds() const { return vSeeds; }
    const std::vector<unsigned char>& Base58Prefix(Base58Type type) const { return base58Prefixes[type]; }
    const std::vector<SeedSpec6>& FixedSeeds() const { return vFixedSeeds; }
    const CCheckpointData& Checkpoints() const { return checkpointData; }
    const ChainTxData& TxData() const { return chainTxData; }

protected:
    CChainParams();

    Consensus::Params consensus;
    unsigned char pchMessageStart[4];
    int nDefaultPort;
    uint64_t nPruneAfterHeight;
    std::vector<CDNSSeedData> vSeeds;
    std::vector<unsigned char> base58Prefixes[MAX_BASE58_TYPES];
    std::string strNetworkID;
    CBlock genesis;
    std::vector<SeedSpec6> vFixedSeeds;
    bool fDefaultConsistencyChecks;
    bool fRequireStandardTxs;
    bool fMineBlocksOnDemand;
    CCheckpointData checkpointData;
    ChainTxData chainTxData;
};

/** The selected network's parameters. Calling it before SelectParams is a
 * programming error (assertion). */
const CChainParams& Params();

/** The parameters of the network `chain` ("main", "test", "regtest";
 * case-sensitive) without selecting it. Throws std::runtime_error
 * "Params: Unknown chain <chain>." for any other name. */
const CChainParams& Params(const std::string& chain);

/** Selects the base parameters and then the parameters of `chain`. An
 * unknown name throws from the base selection and changes neither. */
void SelectParams(const std::string& chain);

/** Replaces the start time and timeout of deployment `d` of the
 * regression-test network (its bit stays), whether or not it is selected. */
void UpdateRegtestQEP9Parameters(Consensus::DeploymentPos d, int64_t nStartTime, int64_t nTimeout);

#endif // VESTRALON_CHAINPARAMS_H
