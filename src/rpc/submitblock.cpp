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
#include <mutex>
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

// The verdict one submitblock call waits for: the BlockChecked event of its
// block, raised on the calling thread during its ProcessNewBlock call.
// Events raised by other threads meanwhile are ignored, for this block too
// (another submission of it, or another thread's activation connecting it).
struct SubmitVerdict {
    uint256 hash;
    bool found = false;
    CValidationState state;
};

// One listener serves every submission, and it is never destroyed: the
// signal hub calls its listeners through plain pointers, and a listener
// unregistered while another thread is inside the signal can still be
// called once more. It stays registered while any submission waits.
class submitblock_StateCatcher : public CValidationInterface
{
public:
    static thread_local SubmitVerdict* s_pverdictOfThread;

protected:
    void BlockChecked(const CBlock& block, const CValidationState& stateIn) override
    {
        SubmitVerdict* const verdict = s_pverdictOfThread;
        if (verdict == nullptr || block.GetHash() != verdict->hash) return;
        verdict->found = true;
        verdict->state = stateIn;
    }
};

thread_local SubmitVerdict* submitblock_StateCatcher::s_pverdictOfThread = nullptr;

// Makes `verdict` this thread's for the scope's life. A submission from
// inside a listener of another one's processing (on the same thread) hands
// the thread back to the outer one when it ends.
class SubmitVerdictScope
{
public:
    explicit SubmitVerdictScope(SubmitVerdict& verdict) : m_pverdictBefore(submitblock_StateCatcher::s_pverdictOfThread)
    {
        submitblock_StateCatcher::s_pverdictOfThread = &verdict;
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_nWaiting++ == 0) RegisterValidationInterface(Catcher());
    }
    ~SubmitVerdictScope()
    {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            if (--s_nWaiting == 0) UnregisterValidationInterface(Catcher());
        }
        submitblock_StateCatcher::s_pverdictOfThread = m_pverdictBefore;
    }
    SubmitVerdictScope(const SubmitVerdictScope&) = delete;
    SubmitVerdictScope& operator=(const SubmitVerdictScope&) = delete;

private:
    static submitblock_StateCatcher* Catcher()
    {
        static submitblock_StateCatcher* const catcher = new submitblock_StateCatcher();
        return catcher;
    }
    SubmitVerdict* const m_pverdictBefore;
    static std::mutex s_mutex;
    static int s_nWaiting;
};

std::mutex SubmitVerdictScope::s_mutex;
int SubmitVerdictScope::s_nWaiting = 0;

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

    SubmitVerdict sc;
    sc.hash = block.GetHash();
    bool fAccepted;
    {
        SubmitVerdictScope scope(sc);
        fAccepted = ProcessNewBlock(Params(), blockptr, true, nullptr);
    }

    if (fBlockPresent) {
        if (fAccepted && !sc.found) return "duplicate-inconclusive";
        return "duplicate";
    }
    if (!sc.found) return "inconclusive";
    return QEP22ValidationResult(sc.state);
}
