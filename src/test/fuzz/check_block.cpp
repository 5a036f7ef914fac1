// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The context-free block checks on blocks read from untrusted bytes: never
// an exception, the answer always agrees with the state, and a block is
// marked checked only after passing with proof of work and merkle root.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

static void CheckOnce(const CBlock& block, const Consensus::Params& params, bool fCheckPOW, bool fCheckMerkleRoot)
{
    const bool wasChecked = block.fChecked;
    CValidationState state;
    const bool ok = CheckBlock(block, state, params, fCheckPOW, fCheckMerkleRoot);
    assert(ok == state.IsValid());
    if (!ok) {
        int dos = 0;
        assert(state.IsInvalid(dos));
        assert(dos == 10 || dos == 50 || dos == 100);
        assert(state.GetRejectCode() == REJECT_INVALID);
        assert(!state.GetRejectReason().empty());
        assert(!block.fChecked);
    }
    if (!wasChecked && block.fChecked) assert(ok && fCheckPOW && fCheckMerkleRoot);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDataStream ds(data, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CBlock block;
    try {
        ds >> block;
    } catch (const std::ios_base::failure&) {
        return 0;
    }
    // Without proof of work on the main rules, then with it on the
    // regression-test rules, whose target about every other header meets.
    CheckOnce(block, Params(CBaseChainParams::MAIN).GetConsensus(), false, true);
    CheckOnce(block, Params(CBaseChainParams::REGTEST).GetConsensus(), false, false);
    CheckOnce(block, Params(CBaseChainParams::REGTEST).GetConsensus(), true, true);
    CheckOnce(block, Params(CBaseChainParams::REGTEST).GetConsensus(), true, true);
    return 0;
}
