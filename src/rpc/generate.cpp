// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/generate.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/powrecord.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <rpc/server.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/shutdown.h>
#include <util/sync.h>

#include <memory>
#include <stdexcept>

UniValue generateBlocks(boost::shared_ptr<CReserveScript> coinbaseScript, int nGenerate, uint64_t nMaxTries,
                        bool keepScript)
{
    // The end height in 64 bits: the caller's count may be as large as an
    // int goes, and the loop is bounded by the tries anyway.
    int64_t nHeight = 0;
    int64_t nHeightEnd = 0;
    {
        LOCK(cs_main);
        nHeight = chainActive.Height();
        nHeightEnd = nHeight + int64_t(nGenerate);
    }
    unsigned int nExtraNonce = 0;
    UniValue blockHashes(UniValue::VARR);
    // Grinding ends with a shutdown request or when the RPC server stops
    // (if it ran at the start: the console also works without a server),
    // so that a long run does not hold up the node's exit.
    const bool fRPCWasRunning = IsRPCRunning();
    const auto fStop = [fRPCWasRunning] { return ShutdownRequested() || (fRPCWasRunning && !IsRPCRunning()); };
    const CChainParams& chainparams = Params();
    while (nHeight < nHeightEnd) {
        std::unique_ptr<CBlockTemplate> pblocktemplate(
            BlockAssembler(chainparams).CreateNewBlock(coinbaseScript->reserveScript));
        if (!pblocktemplate.get()) throw JSONRPCError(RPC_ERR_INTERNAL, "Couldn't create new block");
        CBlock* pblock = &pblocktemplate->block;
        {
            LOCK(cs_main);
            IncrementExtraNonce(pblock, chainActive.Tip(), nExtraNonce);
        }
        if (nMaxTries == 0) break;
        bool fFound = false;
        while (pblock->nNonce < GENERATE_NONCE_RANGE) {
            if (fStop()) return blockHashes;
            if (CheckHeaderProofOfWork(*pblock, chainparams.GetConsensus())) {
                fFound = true;
                break;
            }
            ++pblock->nNonce;
            --nMaxTries;
            if (nMaxTries == 0) return blockHashes;
        }
        if (!fFound) continue; // a fresh assembly brings a new extra nonce
        std::shared_ptr<const CBlock> shared_pblock = std::make_shared<const CBlock>(*pblock);
        if (!ProcessNewBlock(chainparams, shared_pblock, true, nullptr))
            throw JSONRPCError(RPC_ERR_INTERNAL, "ProcessNewBlock, block not accepted");
        ++nHeight;
        blockHashes.push_back(pblock->GetHash().GetHex());
        if (keepScript) coinbaseScript->KeepScript();
    }
    return blockHashes;
}

// maxtries is a signed 32-bit argument. A negative value would turn into a
// count near 2^64 (mining without end), so it is refused.
static uint64_t MaxTriesFrom(const UniValue& v)
{
    if (v.isNull()) return DEFAULT_GENERATE_MAXTRIES;
    const int nMaxTries = v.get_int();
    if (nMaxTries < 0) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "maxtries must not be negative");
    return uint64_t(nMaxTries);
}

UniValue generate(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "generate nblocks ( maxtries )\n"
            "\nMine up to nblocks blocks immediately (before the RPC call returns)\n"
            "\nArguments:\n"
            "1. nblocks      (numeric, required) How many blocks are generated immediately.\n"
            "2. maxtries     (numeric, optional, default=1000000) How many iterations to try.\n"
            "\nResult:\n"
            "[ blockhashes ]     (array) hashes of blocks generated\n"
            "\nExamples:\n"
            "\nGenerate 11 blocks\n" +
            HelpExampleCli("generate", "11") + HelpExampleRpc("generate", "11"));

    int nGenerate = request.params[0].get_int();
    uint64_t nMaxTries = MaxTriesFrom(request.params.size() > 1 ? request.params[1] : NullUniValue);

    boost::shared_ptr<CReserveScript> coinbaseScript;
    GetMainSignals().GetScriptForMining(coinbaseScript);

    // No listener answered: no wallet, or its key pool is empty.
    if (!coinbaseScript)
        throw JSONRPCError(RPC_ERR_KEYPOOL_RAN_OUT, "Error: Keypool ran out, please call keypoolrefill first");
    if (coinbaseScript->reserveScript.empty())
        throw JSONRPCError(RPC_ERR_INTERNAL, "No coinbase script available (mining requires a wallet)");

    return generateBlocks(coinbaseScript, nGenerate, nMaxTries, true);
}

UniValue generatetoaddress(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 2 || request.params.size() > 3)
        throw std::runtime_error(
            "generatetoaddress nblocks \"address\" ( maxtries )\n"
            "\nMine blocks immediately to a specified address (before the RPC call returns)\n"
            "\nArguments:\n"
            "1. nblocks      (numeric, required) How many blocks are generated immediately.\n"
            "2. \"address\"    (string, required) The address to send the newly generated VT to.\n"
            "3. maxtries     (numeric, optional, default=1000000) How many iterations to try.\n"
            "\nResult:\n"
            "[ blockhashes ]     (array) hashes of blocks generated\n"
            "\nExamples:\n"
            "\nGenerate 11 blocks to myaddress\n" +
            HelpExampleCli("generatetoaddress", "11 \"myaddress\"") +
            HelpExampleRpc("generatetoaddress", "11, \"myaddress\""));

    int nGenerate = request.params[0].get_int();
    uint64_t nMaxTries = MaxTriesFrom(request.params.size() > 2 ? request.params[2] : NullUniValue);

    CKorvaneAddress address(request.params[1].get_str());
    if (!address.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Error: Invalid address");

    boost::shared_ptr<CReserveScript> coinbaseScript(new CReserveScript());
    coinbaseScript->reserveScript = GetScriptForDestination(address.Get());

    return generateBlocks(coinbaseScript, nGenerate, nMaxTries, false);
}
