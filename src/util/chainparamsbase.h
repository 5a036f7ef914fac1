// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CHAINPARAMSBASE_H
#define VESTRALON_CHAINPARAMSBASE_H

// The few network settings needed before (or without) the full chain
// parameters: the network names, each network's default RPC port and data
// subfolder, and the choice of network from the command line.

#include <string>

class CBaseChainParams
{
public:
    // The names of the three networks; the only names the system uses for
    // them. Constant arrays rather than std::string objects, so that other
    // files' static objects may read them during static initialisation.
    static constexpr const char MAIN[] = "main";
    static constexpr const char TESTNET[] = "test";
    static constexpr const char REGTEST[] = "regtest";

    CBaseChainParams(int rpcPort, const std::string& dataDir) : nRPCPort(rpcPort), strDataDir(dataDir) {}

    // The default of -rpcport.
    int RPCPort() const { return nRPCPort; }
    // The network's subfolder of the base data directory; empty for the main
    // network, whose files lie in the base directory itself.
    const std::string& DataDir() const { return strDataDir; }

private:
    int nRPCPort;
    std::string strDataDir;
};

// The selected network's record. Asking before any selection is a
// programming error (assertion).
const CBaseChainParams& BaseParams();

// The record of the network `chain` (exact, case-sensitive). Throws
// std::runtime_error "BaseParams: Unknown chain <chain>." for any other name.
const CBaseChainParams& BaseParams(const std::string& chain);

// Selects the network `chain`. Throws as BaseParams(chain) for an unknown
// name and then leaves the selection unchanged. Called during start-up,
// before other threads run; there is no lock.
void SelectBaseParams(const std::string& chain);

// True once a network has been selected.
bool AreBaseParamsConfigured();

// The network chosen by -regtest and -testnet: "regtest", "test" or "main".
// Throws std::runtime_error "Invalid combination of -regtest and -testnet."
// when both are on.
std::string ChainNameFromCommandLine();

// Appends the chain-selection section of the help text to `usage`; -regtest
// is listed only with `debugHelp`.
void AppendParamsHelpMessages(std::string& usage, bool debugHelp = true);

#endif // VESTRALON_CHAINPARAMSBASE_H
