// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/chainparamsbase.h>

#include <util/args.h>
#include <util/strformat.h>
#include <util/ui_interface.h>

#include <cassert>
#include <stdexcept>

namespace {

// Built on first use, so that a selection made from another file's static
// initialisation still finds them.
const CBaseChainParams& MainBaseParams()
{
    // One object serves every call and lasts until the program exits, so SelectBaseParams can keep
    // its address.
    static const CBaseChainParams mainParams(45157, "");
    return mainParams;
}

const CBaseChainParams& TestNetBaseParams()
{
    // The folder name differs from the network name "test", so paths must come from DataDir() and
    // not from the name.
    static const CBaseChainParams testNetParams(45158, "testnet4");
    return testNetParams;
}

const CBaseChainParams& RegTestBaseParams()
{
    static const CBaseChainParams regTestParams(45159, "regtest");
    return regTestParams;
}

// Points at one of the static records above and owns nothing; null means that no network has been
// selected.
const CBaseChainParams* pCurrentBaseParams = nullptr;

} // namespace

const CBaseChainParams& BaseParams()
{
    assert(pCurrentBaseParams);
    // A reference kept by a caller does not follow a later SelectBaseParams; it still names the
    // earlier network.
    return *pCurrentBaseParams;
}

const CBaseChainParams& BaseParams(const std::string& chain)
{
    // `chain` is a std::string, so this compares the text and not the array's address.
    if (chain == CBaseChainParams::MAIN) return MainBaseParams();
    if (chain == CBaseChainParams::TESTNET) return TestNetBaseParams();
    if (chain == CBaseChainParams::REGTEST) return RegTestBaseParams();
    throw std::runtime_error(strprintf("%s: Unknown chain %s.", "BaseParams", chain));
}

void SelectBaseParams(const std::string& chain)
{
    // The lookup finishes before the assignment, so an exception leaves the old pointer in place.
    pCurrentBaseParams = &BaseParams(chain);
}

bool AreBaseParamsConfigured()
{
    return pCurrentBaseParams != nullptr;
}

std::string ChainNameFromCommandLine()
{
    // Values count, not mere presence: "-testnet -regtest=0" selects "test" without an error. The
    // arguments must have been parsed already, or both read as false.
    const bool fRegTest = GetBoolArg("-regtest", false);
    const bool fTestNet = GetBoolArg("-testnet", false);

    // Has to precede the returns below, or -regtest would silently win when both are on.
    if (fTestNet && fRegTest) throw std::runtime_error("Invalid combination of -regtest and -testnet.");
    if (fRegTest) return CBaseChainParams::REGTEST;
    if (fTestNet) return CBaseChainParams::TESTNET;
    return CBaseChainParams::MAIN;
}

void AppendParamsHelpMessages(std::string& usage, bool debugHelp)
{
    usage += HelpMessageGroup(_("Chain selection options:"));
    usage += HelpMessageOpt("-testnet", _("Use the test chain"));
    if (debugHelp) {
        // Unlike the other texts here, this description does not go through _().
        usage += HelpMessageOpt("-regtest", "Enter regression test mode, which uses a special chain in which blocks can be solved instantly. "
                                            "This is intended for regression testing tools and app development.");
    }
}
