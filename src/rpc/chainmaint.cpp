// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-chain commands that act on the chain state (verifying, pruning,
// invalidating, reconsidering and preferring blocks) and the three commands
// that wait for a tip. Their rows are in rpc/blockchain.cpp's table.

#include <rpc/chainmaint.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/validation.h>
#include <rpc/blockchange.h>
#include <rpc/server.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/sync.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

// A time target above this is a time in seconds, not a height.
const int64_t PRUNE_TIME_THRESHOLD = 1000000000;
// How far before a time target the pruned-to block may lie.
const int64_t PRUNE_TIME_WINDOW = 7200;

// The block of a lenient hash argument (leading white space and "0x"
// skipped, the hex digits right-aligned), or RPC_ERR_INVALID_ADDRESS_OR_KEY
// "Block not found". Caller holds cs_main.
CBlockIndex* LookupBlockArg(const UniValue& value)
{
    uint256 hash;
    hash.SetHex(value.get_str());
    const auto it = mapBlockIndex.find(hash);
    if (it == mapBlockIndex.end()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Block not found");
    return it->second;
}

void ThrowIfInvalid(const CValidationState& state)
{
    if (!state.IsValid()) throw JSONRPCError(RPC_ERR_DATABASE, state.GetRejectReason());
}

// Writes the marks an invalidation or reconsideration changed, with the
// chain state the activation after it reached, before the command returns:
// a kill afterwards keeps them (they would otherwise wait for the next
// periodic write). The coins go with the index, so that the chain state on
// disk is never at a block the index on disk holds as failed. A failure
// here is reported unless the command failed already.
void WriteChangedMarks(CValidationState& state)
{
    CValidationState stateFlush;
    if (!FlushStateToDisk(stateFlush, FlushStateMode::Always) && state.IsValid()) state = stateFlush;
}

} // namespace

UniValue verifychain(const JSONRPCRequest& request)
{
    int nCheckLevel = GetArg("-checklevel", DEFAULT_CHECKLEVEL);
    int nCheckDepth = GetArg("-checkblocks", DEFAULT_CHECKBLOCKS);
    if (request.fHelp || request.params.size() > 2)
        throw std::runtime_error(
            "verifychain ( checklevel nblocks )\n"
            "\nVerifies blockchain database.\n"
            "\nArguments:\n"
            "1. checklevel   (numeric, optional, 0-4, default=" + strprintf("%d", nCheckLevel) + ") How thorough the block verification is.\n"
            "2. nblocks      (numeric, optional, default=" + strprintf("%d", nCheckDepth) + ", 0=all) The number of blocks to check.\n"
            "\nResult:\n"
            "true|false       (boolean) Verified or not\n"
            "\nExamples:\n" +
            HelpExampleCli("verifychain", "") + HelpExampleRpc("verifychain", ""));

    LOCK(cs_main);
    if (request.params.size() > 0) nCheckLevel = request.params[0].get_int();
    if (request.params.size() > 1) nCheckDepth = request.params[1].get_int();
    return CVerifyDB().VerifyDB(Params(), pcoinsTip, nCheckLevel, nCheckDepth);
}

UniValue pruneblockchain(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "pruneblockchain\n"
            "\nArguments:\n"
            "1. \"height\"       (numeric, required) The block height to prune up to. May be set to a discrete height, or a unix timestamp\n"
            "                  to prune blocks whose block time is at least 2 hours older than the provided timestamp.\n"
            "\nResult:\n"
            "n    (numeric) Height of the last block pruned.\n"
            "\nExamples:\n" +
            HelpExampleCli("pruneblockchain", "1000") + HelpExampleRpc("pruneblockchain", "1000"));

    if (!fPruneMode)
        throw JSONRPCError(RPC_ERR_METHOD_NOT_FOUND, "Cannot prune blocks because node is not in prune mode.");

    LOCK(cs_main);
    int heightParam = request.params[0].get_int();
    if (heightParam < 0) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Negative block height.");

    if (heightParam > PRUNE_TIME_THRESHOLD) {
        const CBlockIndex* pindex = chainActive.FindEarliestAtLeast(heightParam - PRUNE_TIME_WINDOW);
        if (!pindex)
            throw JSONRPCError(RPC_ERR_INTERNAL, "Could not find block with at least the specified timestamp.");
        heightParam = pindex->nHeight;
    }

    unsigned int height = (unsigned int)heightParam;
    const unsigned int chainHeight = (unsigned int)chainActive.Height();
    if (chainActive.Height() < 0 || chainHeight < Params().PruneAfterHeight())
        throw JSONRPCError(RPC_ERR_INTERNAL, "Blockchain is too short for pruning.");
    if (height > chainHeight)
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Blockchain is shorter than the attempted prune height.");
    if (height > chainHeight - MIN_BLOCKS_TO_KEEP) {
        LogPrint("rpc", "Attempt to prune blocks close to the tip.  Retaining the minimum number of blocks.\n");
        height = chainHeight - MIN_BLOCKS_TO_KEEP;
    }

    PruneBlockFilesManual(height);
    return uint64_t(height);
}

UniValue invalidateblock(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "invalidateblock \"blockhash\"\n"
            "\nPermanently marks a block as invalid, as if it violated a consensus rule.\n"
            "\nArguments:\n"
            "1. \"blockhash\"   (string, required) the hash of the block to mark as invalid\n"
            "\nResult:\n"
            "\nExamples:\n" +
            HelpExampleCli("invalidateblock", "\"blockhash\"") + HelpExampleRpc("invalidateblock", "\"blockhash\""));

    CValidationState state;
    // No other activation runs between the change and the one that follows
    // it (which could otherwise connect the block again).
    LOCK(cs_chainActivation);
    {
        LOCK(cs_main);
        CBlockIndex* pblockindex = LookupBlockArg(request.params[0]);
        // Validation refuses the genesis block (nothing would be left to
        // activate) with an invalid state and changes nothing.
        InvalidateBlock(state, Params(), pblockindex);
    }
    if (state.IsValid()) ActivateBestChain(state, Params());
    WriteChangedMarks(state);
    ThrowIfInvalid(state);
    return NullUniValue;
}

UniValue reconsiderblock(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "reconsiderblock \"blockhash\"\n"
            "\nRemoves invalidity status of a block and its descendants, reconsider them for activation.\n"
            "This can be used to undo the effects of invalidateblock.\n"
            "\nArguments:\n"
            "1. \"blockhash\"   (string, required) the hash of the block to reconsider\n"
            "\nResult:\n"
            "\nExamples:\n" +
            HelpExampleCli("reconsiderblock", "\"blockhash\"") + HelpExampleRpc("reconsiderblock", "\"blockhash\""));

    LOCK(cs_chainActivation); // as in invalidateblock
    {
        LOCK(cs_main);
        CBlockIndex* pblockindex = LookupBlockArg(request.params[0]);
        ResetBlockFailureFlags(pblockindex);
    }
    CValidationState state;
    ActivateBestChain(state, Params());
    WriteChangedMarks(state);
    ThrowIfInvalid(state);
    return NullUniValue;
}

UniValue preciousblock(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "preciousblock \"blockhash\"\n"
            "\nTreats a block as if it were received before others with the same work.\n"
            "\nA later preciousblock call can override the effect of an earlier one.\n"
            "\nThe effects of preciousblock are not retained across restarts.\n"
            "\nArguments:\n"
            "1. \"blockhash\"   (string, required) the hash of the block to mark as precious\n"
            "\nResult:\n"
            "\nExamples:\n" +
            HelpExampleCli("preciousblock", "\"blockhash\"") + HelpExampleRpc("preciousblock", "\"blockhash\""));

    CBlockIndex* pblockindex;
    {
        LOCK(cs_main);
        pblockindex = LookupBlockArg(request.params[0]);
    }
    CValidationState state;
    PreciousBlock(state, Params(), pblockindex);
    ThrowIfInvalid(state);
    return NullUniValue;
}

// ---------------------------------------------------------------------------
// Tip waiting. The waiters read latestblock under cs_blockchange, which
// RPCNotifyBlockChange writes before it wakes them, so the id and height
// always come from the same announcement.

namespace {

// Waits on cond_blockchange until done(latestblock) holds, the RPC server
// stops or the timeout (milliseconds; 0 = none, negative = already passed)
// expires; returns {"hash", "height"} of latestblock at that moment. start
// runs once under cs_blockchange before the first test.
UniValue WaitForTip(int timeout, const std::function<void(const CUpdatedBlock&)>& start,
                    const std::function<bool(const CUpdatedBlock&)>& done)
{
    CUpdatedBlock block;
    {
        std::unique_lock<std::mutex> lock(cs_blockchange);
        start(latestblock);
        const auto stop = [&] { return done(latestblock) || !IsRPCRunning(); };
        if (timeout)
            cond_blockchange.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout),
                                        stop);
        else
            cond_blockchange.wait(lock, stop);
        block = latestblock;
    }
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("hash", block.hash.GetHex());
    ret.pushKV("height", block.height);
    return ret;
}

const char* const WAIT_RESULT_HELP =
    "\nResult:\n"
    "{                           (json object)\n"
    "  \"hash\" : {       (string) The blockhash\n"
    "  \"height\" : {     (int) Block height\n"
    "}\n";

} // namespace

UniValue waitfornewblock(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() > 1)
        throw std::runtime_error(
            std::string("waitfornewblock (timeout)\n"
                        "\nWaits for a specific new block and returns useful info about it.\n"
                        "\nReturns the current block on timeout or exit.\n"
                        "\nArguments:\n"
                        "1. timeout (int, optional, default=0) Time in milliseconds to wait for a response. 0 indicates no timeout.\n") +
            WAIT_RESULT_HELP + "\nExamples:\n" + HelpExampleCli("waitfornewblock", "1000") +
            HelpExampleRpc("waitfornewblock", "1000"));

    int timeout = 0;
    if (request.params.size() > 0) timeout = request.params[0].get_int();
    CUpdatedBlock first;
    return WaitForTip(
        timeout, [&](const CUpdatedBlock& b) { first = b; },
        [&](const CUpdatedBlock& b) { return b.height != first.height || b.hash != first.hash; });
}

UniValue waitforblock(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            std::string("waitforblock <blockhash> (timeout)\n"
                        "\nWaits for a specific new block and returns useful info about it.\n"
                        "\nReturns the current block on timeout or exit.\n"
                        "\nArguments:\n"
                        "1. \"blockhash\" (required, string) Block hash to wait for.\n"
                        "2. timeout       (int, optional, default=0) Time in milliseconds to wait for a response. 0 indicates no timeout.\n") +
            WAIT_RESULT_HELP + "\nExamples:\n" +
            HelpExampleCli("waitforblock", "\"0000000000079f8ef3d2c688c244eb7a4570b24c9ed7b4a8c619eb02596f8862\", 1000") +
            HelpExampleRpc("waitforblock", "\"0000000000079f8ef3d2c688c244eb7a4570b24c9ed7b4a8c619eb02596f8862\", 1000"));

    uint256 hash;
    hash.SetHex(request.params[0].get_str());
    int timeout = 0;
    if (request.params.size() > 1) timeout = request.params[1].get_int();
    return WaitForTip(
        timeout, [](const CUpdatedBlock&) {}, [&](const CUpdatedBlock& b) { return b.hash == hash; });
}

UniValue waitforblockheight(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            std::string("waitforblockheight <height> (timeout)\n"
                        "\nWaits for (at least) block height and returns the height and hash\n"
                        "of the current tip.\n"
                        "\nReturns the current block on timeout or exit.\n"
                        "\nArguments:\n"
                        "1. height  (required, int) Block height to wait for (int)\n"
                        "2. timeout (int, optional, default=0) Time in milliseconds to wait for a response. 0 indicates no timeout.\n") +
            WAIT_RESULT_HELP + "\nExamples:\n" + HelpExampleCli("waitforblockheight", "\"100\", 1000") +
            HelpExampleRpc("waitforblockheight", "\"100\", 1000"));

    const int height = request.params[0].get_int();
    int timeout = 0;
    if (request.params.size() > 1) timeout = request.params[1].get_int();
    return WaitForTip(
        timeout, [](const CUpdatedBlock&) {}, [&](const CUpdatedBlock& b) { return b.height >= height; });
}
