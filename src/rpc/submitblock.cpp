// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// submitblock: a solved block from a miner goes through block processing
// exactly as a block from a peer would (forced), and the validation verdict
// for it is caught from the validation signals while it is processed.

#include <rpc/mining.h>

#include <common/chainparams.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <primitives/block.h>
#include <rpc/server.h>
#include <util/sync.h>

#include <memory>
#include <stdexcept>

UniValue QEP22ValidationResult(const CValidationState& state)
{
    if (state.IsValid()) return NullUniValue;

    const std::string strRejectReason = state.GetRejectReason();
    if (state.IsError()) throw JSONRPCError(RPC_ERR_TRANSACTION_ERROR, strRejectReason);
    if (state.IsInvalid()) {
        if (strRejectReason.empty()) return "rejected";
        return strRejectReason;
    }
    // Should be impossible.
    return "valid?";
}

namespace {

// Listens for the BlockChecked event of one block for the duration of one
// ProcessNewBlock call, raised on the calling thread. Events raised by other
// threads meanwhile are ignored, for this block too (another submission of
// it, or another thread's activation connecting it): the catcher lives on
// this thread's stack, so another thread must neither write its verdict
// while this one does nor touch it once this call has returned and
// unregistered it while that thread is still in the signal. The test is
// whether the catcher is this thread's own, made without reading the
// catcher at all.
class submitblock_StateCatcher : public CValidationInterface
{
public:
    uint256 hash;
    bool found;
    CValidationState state;

    explicit submitblock_StateCatcher(const uint256& hashIn)
        : hash(hashIn), found(false), state(), m_pcatcherBefore(s_pcatcherOfThread)
    {
        s_pcatcherOfThread = this;
    }
    // A submission from inside a listener of another one's processing (on
    // the same thread) hands the thread back to the outer catcher.
    ~submitblock_StateCatcher() { s_pcatcherOfThread = m_pcatcherBefore; }

protected:
    void BlockChecked(const CBlock& block, const CValidationState& stateIn) override
    {
        if (s_pcatcherOfThread != this) return;
        if (block.GetHash() != hash) return;
        found = true;
        state = stateIn;
    }

private:
    const submitblock_StateCatcher* const m_pcatcherBefore;
    static thread_local const submitblock_StateCatcher* s_pcatcherOfThread;
};

thread_local const submitblock_StateCatcher* submitblock_StateCatcher::s_pcatcherOfThread = nullptr;

} // namespace

UniValue submitblock(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "submitblock \"hexdata\" ( \"jsonparametersobject\" )\n"
            "\nAttempts to submit new block to network.\n"
            "\nArguments\n"
            "1. \"hexdata\"        (string, required) the hex-encoded block data to submit\n"
            "2. \"parameters\"     (string, optional) object of optional parameters\n"
            "    {\n"
            "      \"workid\" : \"id\"    (string, optional) if the server provided a workid, it MUST be included with submissions\n"
            "    }\n"
            "\nResult:\n"
            "\nExamples:\n" +
            HelpExampleCli("submitblock", "\"mydata\"") + HelpExampleRpc("submitblock", "\"mydata\""));

    std::shared_ptr<CBlock> blockptr = std::make_shared<CBlock>();
    CBlock& block = *blockptr;
    if (!DecodeHexBlk(block, request.params[0].get_str()))
        throw JSONRPCError(RPC_ERR_DESERIALIZATION, "Block decode failed");

    if (block.vtx.empty() || !block.vtx[0]->IsCoinBase())
        throw JSONRPCError(RPC_ERR_DESERIALIZATION, "Block does not start with a coinbase");

    const uint256 hash = block.GetHash();
    bool fBlockPresent = false;
    {
        LOCK(cs_main);
        const auto mi = mapBlockIndex.find(hash);
        if (mi != mapBlockIndex.end()) {
            const CBlockIndex* pindex = mi->second;
            if (pindex->nStatus & BLOCK_FAILED_MASK) return "duplicate-invalid";
            if (pindex->IsValid(BLOCK_VALID_SCRIPTS)) return "duplicate";
            // The header is known but the block was never fully validated:
            // process it like a new one.
            fBlockPresent = true;
        }
    }

    {
        LOCK(cs_main);
        const auto mi = mapBlockIndex.find(block.hashPrevBlock);
        if (mi != mapBlockIndex.end()) UpdateUncommittedBlockStructures(block, mi->second, Params().GetConsensus());
    }

    submitblock_StateCatcher sc(block.GetHash());
    RegisterValidationInterface(&sc);
    const bool fAccepted = ProcessNewBlock(Params(), blockptr, true, nullptr);
    UnregisterValidationInterface(&sc);

    if (fBlockPresent) {
        if (fAccepted && !sc.found) return "duplicate-inconclusive";
        return "duplicate";
    }
    if (!sc.found) return "inconclusive";
    return QEP22ValidationResult(sc.state);
}
