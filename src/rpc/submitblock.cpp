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

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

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

// The verdict one submitblock call waits for: the first BlockChecked event
// of its block while its ProcessNewBlock call runs, raised on whichever
// thread checked the block. Activations run one at a time, so the block
// submitted here is often connected (and found valid or invalid) by the
// activation of another thread that holds its parent; that verdict is this
// block's as much as one raised here. Another thread's verdict that says
// the data may have been corrupted is about the bytes that thread got (a
// block with the same header and other transactions), not about this
// block, and is not taken.
struct SubmitVerdict {
    uint256 hash;
    std::thread::id thread = std::this_thread::get_id();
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
    static submitblock_StateCatcher* Get()
    {
        static submitblock_StateCatcher* const catcher = new submitblock_StateCatcher();
        return catcher;
    }

    // Makes verdict wait for its block: registers the listener for the
    // first waiting submission.
    void Wait(SubmitVerdict& verdict)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutexWaiting);
            m_waiting.insert(std::make_pair(verdict.hash, &verdict));
        }
        std::lock_guard<std::mutex> lock(m_mutexRegistered);
        if (m_nWaiting++ == 0) RegisterValidationInterface(this);
    }

    // Ends the wait of verdict: no event reaches it afterwards.
    void Done(SubmitVerdict& verdict)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutexRegistered);
            if (--m_nWaiting == 0) UnregisterValidationInterface(this);
        }
        std::lock_guard<std::mutex> lock(m_mutexWaiting);
        auto range = m_waiting.equal_range(verdict.hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == &verdict) {
                m_waiting.erase(it);
                break;
            }
        }
    }

protected:
    void BlockChecked(const CBlock& block, const CValidationState& stateIn) override
    {
        const std::thread::id self = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(m_mutexWaiting);
        auto range = m_waiting.equal_range(block.GetHash());
        for (auto it = range.first; it != range.second; ++it) {
            SubmitVerdict* const verdict = it->second;
            if (verdict->found || (verdict->thread != self && stateIn.CorruptionPossible())) continue;
            verdict->found = true;
            verdict->state = stateIn;
        }
    }

private:
    // Guards m_waiting; taken inside cs_main (the events are raised under
    // it) and never held while calling out.
    std::mutex m_mutexWaiting;
    std::multimap<uint256, SubmitVerdict*> m_waiting;
    // Guards m_nWaiting and the registration.
    std::mutex m_mutexRegistered;
    int m_nWaiting = 0;
};

// The verdict waits for the scope's life.
class SubmitVerdictScope
{
public:
    explicit SubmitVerdictScope(SubmitVerdict& verdict) : m_verdict(verdict)
    {
        submitblock_StateCatcher::Get()->Wait(m_verdict);
    }
    ~SubmitVerdictScope() { submitblock_StateCatcher::Get()->Done(m_verdict); }
    SubmitVerdictScope(const SubmitVerdictScope&) = delete;
    SubmitVerdictScope& operator=(const SubmitVerdictScope&) = delete;

private:
    SubmitVerdict& m_verdict;
};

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
