// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/mining.h>

#include <common/chainparams.h>
#include <common/core_io.h>
#include <consensus/arith_uint256.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/blockjson.h>
#include <rpc/generate.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <util/amount.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/warnings.h>

#include <cstdint>
#include <stdexcept>

// Answers the mining status, prioritisation and estimate commands, and registers them along with
// the template, submission and generate handlers declared in the included headers. Each handler
// here tests the argument count first and throws its help text, then reads its parameters and
// returns a JSON value. The hash rate is chain work divided by time: GetNetworkHashPS walks back
// from an end block, getnetworkhashps takes cs_main around it, and getmininginfo reaches it
// through that handler. The estimate commands run from EstimateTarget to a mempool estimator, and
// FeeRateValue and SmartEstimate shape the replies that need it.
UniValue GetNetworkHashPS(int lookup, int height)
{
    // The tip is the fallback for a negative height and for one at or past the tip, so chainActive
    // is indexed only with a height below the tip's. A chain with no blocks has a null tip, which
    // the next test catches.
    const CBlockIndex* pb = chainActive.Tip();
    if (height >= 0 && height < chainActive.Height()) pb = chainActive[height];
    // Genesis is refused as an end block because it has no predecessor to measure a time span
    // against. Past this point nHeight is at least 1, so the clamp below cannot bring lookup down
    // to 0.
    if (pb == nullptr || !pb->nHeight) return 0;

    // Zero or less: the blocks since the last difficulty change.
    if (lookup <= 0) lookup = pb->nHeight % Params().GetConsensus().DifficultyAdjustmentInterval() + 1;
    // The bound keeps the walk on the chain: nHeight steps back from pb land exactly on genesis,
    // and one more would follow a null pprev. An end block at height 50 turns the default of 120
    // into 50. The value computed above needs the bound too: with an interval of 2016 it is 50 %
    // 2016 + 1 = 51 at that height.
    if (lookup > pb->nHeight) lookup = pb->nHeight;

    // pb0 stops lookup blocks below pb, so lookup + 1 timestamps are compared, pb's own included.
    // For an end block at 1000 and a lookup of 120 it stops at 880.
    const CBlockIndex* pb0 = pb;
    int64_t minTime = pb0->GetBlockTime();
    int64_t maxTime = minTime;
    for (int i = 0; i < lookup; i++) {
        pb0 = pb0->pprev;
        const int64_t time = pb0->GetBlockTime();
        // Block times need not rise with height, so the span comes from the extremes seen and not
        // from the two end blocks. Times of 1000, 1300 and 1200 give 300 seconds, where last minus
        // first would give 200.
        minTime = std::min(time, minTime);
        maxTime = std::max(time, maxTime);
    }
    // Equal times would make the divisor below zero. Once they differ, timeDiff is at least 1,
    // since maxTime is never below minTime.
    if (minTime == maxTime) return 0;

    // nChainWork is cumulative and includes the block's own work, so the difference covers the
    // blocks after pb0 and leaves out pb0 itself. With pb at 1000 and pb0 at 880 that is the work
    // of blocks 881 to 1000.
    const arith_uint256 workDiff = pb->nChainWork - pb0->nChainWork;
    const int64_t timeDiff = maxTime - minTime;
    // The 256-bit work becomes a double first, so this is a floating-point division that keeps
    // fractions: 6,000,000 units of work over 600 seconds give 10000 per second.
    return workDiff.getdouble() / timeDiff;
}

// Both parameters are optional and are passed on without a range check, since GetNetworkHashPS
// gives every out-of-range height or lookup a meaning of its own.
UniValue getnetworkhashps(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() > 2)
        throw std::runtime_error(
            "getnetworkhashps ( nblocks height )\n"
            "\nReturns the estimated network hashes per second based on the last n blocks.\n"
            "Pass in [nblocks] to override # of blocks, -1 specifies since last difficulty change.\n"
            "Pass in [height] to estimate the network speed at the time when a certain block was found.\n"
            "\nArguments:\n"
            "1. nblocks     (numeric, optional, default=120) The number of blocks, or -1 for blocks since last difficulty change.\n"
            "2. height      (numeric, optional, default=-1) To estimate at the time of the given height.\n"
            "\nResult:\n"
            "x             (numeric) Hashes per second estimated\n"
            "\nExamples:\n" +
            HelpExampleCli("getnetworkhashps", "") + HelpExampleRpc("getnetworkhashps", ""));

    // Held through the whole walk, so the tip cannot move between the choice of the end block and
    // the reading of its work. getmininginfo already holds cs_main when it calls this handler, so
    // the lock must stay one that a thread can take again.
    LOCK(cs_main);
    const int height = request.params.size() > 1 ? request.params[1].get_int() : -1;
    const int lookup = request.params.size() > 0 ? request.params[0].get_int() : 120;
    return GetNetworkHashPS(lookup, height);
}

// Builds the reply under one hold of cs_main, so that the height, the difficulty and the hash rate
// describe the same tip.
UniValue getmininginfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getmininginfo\n"
            "\nReturns a json object containing mining-related information."
            "\nResult:\n"
            "{\n"
            "  \"blocks\": nnn,             (numeric) The current block\n"
            "  \"currentblocksize\": nnn,   (numeric) The last block size\n"
            "  \"currentblockweight\": nnn, (numeric) The last block weight\n"
            "  \"currentblocktx\": nnn,     (numeric) The last block transaction\n"
            "  \"difficulty\": xxx.xxxxx    (numeric) The current difficulty\n"
            "  \"errors\": \"...\"            (string) Current errors\n"
            "  \"networkhashps\": nnn,      (numeric) The network hashes per second\n"
            "  \"pooledtx\": n              (numeric) The size of the mempool\n"
            "  \"chain\": \"xxxx\",           (string) current network name as defined in QEP70 (main, test, regtest)\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getmininginfo", "") + HelpExampleRpc("getmininginfo", ""));

    LOCK(cs_main);
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("blocks", (int)chainActive.Height());
    obj.pushKV("currentblocksize", (uint64_t)nLastBlockSize);
    obj.pushKV("currentblockweight", (uint64_t)nLastBlockWeight);
    obj.pushKV("currentblocktx", (uint64_t)nLastBlockTx);
    obj.pushKV("difficulty", (double)GetDifficulty());
    obj.pushKV("errors", GetWarnings("statusbar"));
    // The request is handed on as it came. Its parameter list is empty and it is not a help
    // request, both tested above, so the handler uses its defaults of 120 blocks and the tip. If
    // this command ever took parameters of its own, they would be read there as nblocks and
    // height.
    obj.pushKV("networkhashps", getnetworkhashps(request));
    obj.pushKV("pooledtx", (uint64_t)mempool.size());
    obj.pushKV("chain", Params().NetworkIDString());
    return obj;
}

// Adjusts how the pool ranks a transaction, without changing the transaction. All three parameters
// are read before the pool is called, so a value of the wrong type throws while nothing has been
// altered.
UniValue prioritisetransaction(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 3)
        throw std::runtime_error(
            "prioritisetransaction <txid> <priority delta> <fee delta>\n"
            "\nAccepts the transaction into mined blocks at a higher (or lower) priority.\n"
            "\nArguments:\n"
            "1. \"txid\"       (string, required) The transaction id.\n"
            "2. priority_delta (numeric, required) The priority to add or subtract.\n"
            "                  The transaction selection algorithm considers the tx as it would have a higher priority.\n"
            "                  (priority of a transaction is calculated: coinage * value_in_dorniels / txsize) \n"
            "3. fee_delta      (numeric, required) The fee value (in dorniels) to add (or subtract, if negative).\n"
            "                  The fee is not actually paid, only the algorithm for selecting transactions into a block\n"
            "                  considers the transaction as it would have paid a higher (or lower) fee.\n"
            "\nResult:\n"
            "true              (boolean) Returns true\n"
            "\nExamples:\n" +
            HelpExampleCli("prioritisetransaction", "\"txid\" 0.0 10000") +
            HelpExampleRpc("prioritisetransaction", "\"txid\", 0.0, 10000"));

    LOCK(cs_main);
    const std::string strHash = request.params[0].get_str();
    const uint256 hash = ParseHashStr(strHash, "txid");
    // The fee delta is a whole number of dorniels, unlike amounts that go through AmountFromValue:
    // 10000 here means 10000 dorniels, or 0.00010000 VT. A negative value lowers the fee used for
    // ranking.
    const CAmount nAmount = request.params[2].get_int64();
    const double dPriorityDelta = request.params[1].get_real();
    mempool.PrioritiseTransaction(hash, strHash, dPriorityDelta, nAmount);
    return true;
}

namespace {

// "number" is the only type the estimate commands take; a wrong type is
// RPC_ERR_TYPE, the value itself is then read as a 32-bit integer.
int EstimateTarget(const JSONRPCRequest& request)
{
    // RPCTypeCheck passes over a parameter that is absent, so the read of params[0] relies on the
    // callers having tested for exactly one argument.
    RPCTypeCheck(request.params, {UniValue::VNUM});
    return request.params[0].get_int();
}

// {key: value, "blocks": the target at which the estimate was found}.
UniValue SmartEstimate(const char* key, const UniValue& value, int answerFound)
{
    // Both smart estimates build their reply here, so the two objects differ only in the name and
    // value of the first key.
    UniValue result(UniValue::VOBJ);
    result.pushKV(key, value);
    result.pushKV("blocks", answerFound);
    return result;
}

// The fee for 1000 bytes in VT, or -1 for "no estimate" (a rate of 0).
UniValue FeeRateValue(const CFeeRate& feeRate)
{
    // The zero rate has to be caught before the conversion, which would turn it into 0.00000000
    // and make a missing estimate look like a free one. Any other rate becomes the fee for 1000
    // bytes, so 12345 dorniels read as 0.00012345.
    if (feeRate == CFeeRate(0)) return -1.0;
    return ValueFromAmount(feeRate.GetFee(1000));
}

} // namespace

UniValue estimatefee(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "estimatefee nblocks\n"
            "\nEstimates the approximate fee per kilobyte needed for a transaction to begin\n"
            "confirmation within nblocks blocks.\n"
            "\nArguments:\n"
            "1. nblocks     (numeric, required)\n"
            "\nResult:\n"
            "n              (numeric) estimated fee-per-kilobyte in " + CURRENCY_UNIT + "\n"
            "\n"
            "A negative value is returned if not enough transactions and blocks\n"
            "have been observed to make an estimate.\n"
            "-1 is always returned for nblocks == 1 as it is impossible to calculate\n"
            "a fee that is high enough to get reliably included in the next block.\n"
            "\nExample:\n" +
            HelpExampleCli("estimatefee", "6") + HelpExampleRpc("estimatefee", "6"));

    int nBlocks = EstimateTarget(request);
    // Targets below 1 are raised to 1 and not refused, so 0 and -5 give the same answer as 1. The
    // smart estimates pass the target on as given.
    if (nBlocks < 1) nBlocks = 1;
    return FeeRateValue(mempool.estimateFee(nBlocks));
}

UniValue estimatepriority(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "estimatepriority nblocks\n"
            "\nEstimates the approximate priority a zero-fee transaction needs to begin\n"
            "confirmation within nblocks blocks.\n"
            "\nArguments:\n"
            "1. nblocks     (numeric, required)\n"
            "\nResult:\n"
            "n              (numeric) estimated priority\n"
            "\n"
            "A negative value is returned if not enough transactions and blocks\n"
            "have been observed to make an estimate.\n"
            "\nExample:\n" +
            HelpExampleCli("estimatepriority", "6") + HelpExampleRpc("estimatepriority", "6"));

    int nBlocks = EstimateTarget(request);
    if (nBlocks < 1) nBlocks = 1;
    // The pool's number is returned as it is. A priority is not an amount, so neither the
    // 1000-byte conversion nor the VT formatting of FeeRateValue applies.
    return mempool.estimatePriority(nBlocks);
}

UniValue estimatesmartfee(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "estimatesmartfee nblocks\n"
            "\nWARNING: This interface is unstable and may disappear or change!\n"
            "\nEstimates the approximate fee per kilobyte needed for a transaction to begin\n"
            "confirmation within nblocks blocks if possible and return the number of blocks\n"
            "for which the estimate is valid.\n"
            "\nArguments:\n"
            "1. nblocks     (numeric, required)\n"
            "\nResult:\n"
            "{\n"
            "  \"feerate\" : x.x,     (numeric) estimate fee-per-kilobyte (in " + CURRENCY_UNIT + ")\n"
            "  \"blocks\" : n         (numeric) block number where estimate was found\n"
            "}\n"
            "\n"
            "A negative value is returned if not enough transactions and blocks\n"
            "have been observed to make an estimate for any number of blocks.\n"
            "However it will not return a value below the mempool reject fee.\n"
            "\nExample:\n" +
            HelpExampleCli("estimatesmartfee", "6") + HelpExampleRpc("estimatesmartfee", "6"));

    const int nBlocks = EstimateTarget(request);
    // Starts at the requested target, so "blocks" has a defined value even if the estimator does
    // not write to it. If the estimator stores another target, the reply shows that one.
    int answerFound = nBlocks;
    const CFeeRate feeRate = mempool.estimateSmartFee(nBlocks, &answerFound);
    // A zero rate puts -1 under "feerate", and "blocks" is still present, so a client has to look
    // at the sign of the rate before using either.
    return SmartEstimate("feerate", FeeRateValue(feeRate), answerFound);
}

UniValue estimatesmartpriority(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "estimatesmartpriority nblocks\n"
            "\nWARNING: This interface is unstable and may disappear or change!\n"
            "\nEstimates the approximate priority a zero-fee transaction needs to begin\n"
            "confirmation within nblocks blocks if possible and return the number of blocks\n"
            "for which the estimate is valid.\n"
            "\nArguments:\n"
            "1. nblocks     (numeric, required)\n"
            "\nResult:\n"
            "{\n"
            "  \"priority\" : x.x,    (numeric) estimated priority\n"
            "  \"blocks\" : n         (numeric) block number where estimate was found\n"
            "}\n"
            "\n"
            "A negative value is returned if not enough transactions and blocks\n"
            "have been observed to make an estimate for any number of blocks.\n"
            "However if the mempool reject fee is set it will return 1e9 * MAX_MONEY.\n"
            "\nExample:\n" +
            HelpExampleCli("estimatesmartpriority", "6") + HelpExampleRpc("estimatesmartpriority", "6"));

    const int nBlocks = EstimateTarget(request);
    int answerFound = nBlocks;
    // Same path as estimatesmartfee, except that the double goes into the reply directly and the
    // estimator's own value for "no estimate" is what the client sees.
    const double priority = mempool.estimateSmartPriority(nBlocks, &answerFound);
    return SmartEstimate("priority", priority, answerFound);
}

// clang-format off
static const CRPCCommand commands[] =
{ //  category              name                      actor (function)         okSafeMode argNames
  //  --------------------- ------------------------  -----------------------  ---------- --------
    { "mining",             "getnetworkhashps",       &getnetworkhashps,       true,  {"nblocks", "height"} },
    { "mining",             "getmininginfo",          &getmininginfo,          true,  {} },
    { "mining",             "prioritisetransaction",  &prioritisetransaction,  true,  {"txid", "priority_delta", "fee_delta"} },
    { "mining",             "getblocktemplate",       &getblocktemplate,       true,  {"template_request"} },
    { "mining",             "submitblock",            &submitblock,            true,  {"hexdata", "parameters"} },
    { "generating",         "generate",               &generate,               true,  {"nblocks", "maxtries"} },
    { "generating",         "generatetoaddress",      &generatetoaddress,      true,  {"nblocks", "address", "maxtries"} },
    { "util",               "estimatefee",            &estimatefee,            true,  {"nblocks"} },
    { "util",               "estimatepriority",       &estimatepriority,       true,  {"nblocks"} },
    { "util",               "estimatesmartfee",       &estimatesmartfee,       true,  {"nblocks"} },
    { "util",               "estimatesmartpriority",  &estimatesmartpriority,  true,  {"nblocks"} },
};
// clang-format on

void RegisterMiningRPCCommands(CRPCTable& t)
{
    // The loop variable must stay a reference: &row is then the address of an element of the
    // static array, valid as long as the program runs. A copy per iteration would hand the table a
    // pointer to a local that is gone after the call.
    for (const CRPCCommand& row : commands) t.appendCommand(row.name, &row);
}
