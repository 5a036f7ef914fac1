// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-chain command table and its chain queries: the chain summary,
// the tip, blocks and headers by id or height, the difficulty and the tips
// of the block tree. The unspent-output commands live in rpc/txoutset.cpp,
// the pool commands in rpc/mempool.cpp, verification, pruning and steering
// in rpc/chainmaint.cpp; their rows are here so the table keeps one order.

#include <rpc/blockchain.h>

#include <common/chainparams.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/validation.h>
#include <node/versionbits.h>
#include <rpc/blockjson.h>
#include <rpc/chainmaint.h>
#include <rpc/mempool.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <util/version.h>

#include <set>
#include <stdexcept>

// Turns an id argument into a hash. get_str throws when the argument is not a string, but the text
// itself is not checked here for length or digits, so badly formed text raises no error at this
// point. A caller finds out when the resulting hash matches nothing, as BlockArguments does with
// "Block not found".
uint256 ParseHashLenient(const UniValue& v)
{
    uint256 hash;
    hash.SetHex(v.get_str());
    return hash;
}

// Gives the height of the tip, not a tally of blocks. Heights start at 0 and getblockhash accepts
// them up to and including this value, so an answer of 1000 stands for 1001 blocks, and 1000 is
// itself a height that can be asked for.
UniValue getblockcount(const JSONRPCRequest& request)
{
    // Asking for help and passing the wrong number of arguments end the same way: the usage text
    // is thrown as a runtime_error. The handlers here do this first, before reading arguments or
    // taking cs_main.
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getblockcount\n"
            "\nReturns the number of blocks in the longest blockchain.\n"
            "\nResult:\n"
            "n    (numeric) The current block count\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockcount", "") + HelpExampleRpc("getblockcount", ""));

    LOCK(cs_main);
    return chainActive.Height();
}

// The hash of the block whose height getblockcount reports. Each request takes the lock for
// itself, so the tip can move between two calls; a client that needs a height and hash that belong
// together should use getblockchaininfo, which reads both under one lock.
UniValue getbestblockhash(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getbestblockhash\n"
            "\nReturns the hash of the best (tip) block in the longest blockchain.\n"
            "\nResult:\n"
            "\"hex\"      (string) the block hash hex encoded\n"
            "\nExamples:\n" +
            HelpExampleCli("getbestblockhash", "") + HelpExampleRpc("getbestblockhash", ""));

    LOCK(cs_main);
    return chainActive.Tip()->GetBlockHash().GetHex();
}

// The same GetDifficulty() call, without a block argument, fills "difficulty" in
// getblockchaininfo, so the two commands agree as long as the chain has not moved between them.
UniValue getdifficulty(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getdifficulty\n"
            "\nReturns the proof-of-work difficulty as a multiple of the minimum difficulty.\n"
            "\nResult:\n"
            "n.nnn       (numeric) the proof-of-work difficulty as a multiple of the minimum difficulty.\n"
            "\nExamples:\n" +
            HelpExampleCli("getdifficulty", "") + HelpExampleRpc("getdifficulty", ""));

    LOCK(cs_main);
    return GetDifficulty();
}

// Looks up a block by its height on the active chain. The answer for a given height can change
// after a reorganisation, and blocks on side branches cannot be reached this way; getblock and
// getblockheader take ids and find those too.
UniValue getblockhash(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "getblockhash height\n"
            "\nReturns hash of block in best-block-chain at height provided.\n"
            "\nArguments:\n"
            "1. height         (numeric, required) The height index\n"
            "\nResult:\n"
            "\"hash\"         (string) The block hash\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockhash", "1000") + HelpExampleRpc("getblockhash", "1000"));

    // Held across both the range check and the lookup. If it were released in between, the chain
    // could get shorter and a height that passed the check might no longer have an entry to
    // dereference.
    LOCK(cs_main);
    // get_int throws for a value that is not a number, so a height sent as a string fails here and
    // not with the range error below.
    int nHeight = request.params[0].get_int();
    // Both ends are inclusive. With the tip at 1000, heights 0 and 1000 pass, while -1 and 1001
    // are refused.
    if (nHeight < 0 || nHeight > chainActive.Height())
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Block height out of range");
    return chainActive[nHeight]->GetBlockHash().GetHex();
}

// The arguments of getblock and getblockheader: the entry of the block id
// (read leniently) and the verbosity (default true; absent or null gives
// it). The verbosity is read before the lookup, so a wrongly typed one
// fails even for an unknown block. Unknown id: error -5. Caller holds
// cs_main.
static const CBlockIndex* BlockArguments(const JSONRPCRequest& request, bool& fVerbose)
{
    // The first argument is read without a size check: both callers have already refused a request
    // with no arguments.
    const uint256 hash = ParseHashLenient(request.params[0]);
    fVerbose = true;
    // The size test comes first so that an absent argument is not looked at. The null test lets a
    // client fill the position without choosing a value, which keeps the default of true.
    if (request.params.size() > 1 && !request.params[1].isNull()) fVerbose = request.params[1].get_bool();
    // find is used and not operator[], which would add an empty entry for an unknown id.
    // getchaintips walks this map and dereferences its values, so a null entry left behind by a
    // failed lookup would break it.
    BlockMap::iterator it = mapBlockIndex.find(hash);
    if (it == mapBlockIndex.end() || it->second == nullptr)
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Block not found");
    // Both callers go on using this pointer after they release cs_main, so they depend on index
    // entries staying in memory while a request runs.
    return it->second;
}

// Answers from the block index alone. The lookup and the chain-dependent facts are taken under
// cs_main, and the reply is built after the lock is released. With verbose false the facts are not
// gathered, since the raw header has no use for them.
UniValue getblockheader(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "getblockheader \"blockhash\" ( verbose )\n"
            "\nIf verbose is false, returns a string that is serialized, hex-encoded data for blockheader 'hash'.\n"
            "If verbose is true, returns an Object with information about blockheader <hash>.\n"
            "\nArguments:\n"
            "1. \"blockhash\"          (string, required) The block hash\n"
            "2. verbose                (boolean, optional, default=true) true for a json object, false for the hex encoded data\n"
            "\nResult (for verbose = true):\n"
            "{\n"
            "  \"hash\" : \"hash\",     (string) the block hash (same as provided)\n"
            "  \"confirmations\" : n,   (numeric) The number of confirmations, or -1 if the block is not on the main chain\n"
            "  \"height\" : n,          (numeric) The block height or index\n"
            "  \"version\" : n,         (numeric) The block version\n"
            "  \"versionHex\" : \"00000000\", (string) The block version formatted in hexadecimal\n"
            "  \"merkleroot\" : \"xxxx\", (string) The merkle root\n"
            "  \"time\" : ttt,          (numeric) The block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"mediantime\" : ttt,    (numeric) The median block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"nonce\" : n,           (numeric) The nonce\n"
            "  \"bits\" : \"1d00ffff\", (string) The bits\n"
            "  \"difficulty\" : x.xxx,  (numeric) The difficulty\n"
            "  \"chainwork\" : \"0000...1f3\"     (string) Expected number of hashes required to produce the current chain (in hex)\n"
            "  \"previousblockhash\" : \"hash\",  (string) The hash of the previous block\n"
            "  \"nextblockhash\" : \"hash\",      (string) The hash of the next block\n"
            "}\n"
            "\nResult (for verbose=false):\n"
            "\"data\"             (string) A string that is serialized, hex-encoded data for block 'hash'.\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockheader", "\"00000000c937983704a73af28acdec37b049d214adbda81d7e2a3dd146f6ed09\"") +
            HelpExampleRpc("getblockheader", "\"00000000c937983704a73af28acdec37b049d214adbda81d7e2a3dd146f6ed09\""));

    // These three are declared outside the locked block because the reply is built after it.
    // BlockArguments sets fVerbose before returning, and if it throws nothing below is reached, so
    // the flag is not read unset.
    bool fVerbose;
    const CBlockIndex* pblockindex;
    BlockChainFacts facts;
    {
        LOCK(cs_main);
        pblockindex = BlockArguments(request, fVerbose);
        // Taken under the same lock as the lookup, so the facts and the entry belong to one state
        // of the chain. Anything that depends on the active chain has to be captured here, not
        // after the block ends.
        if (fVerbose) facts = GetBlockChainFacts(pblockindex);
    }
    // The header fields of an entry never change: no lock needed.
    if (fVerbose) return blockheaderToJSON(pblockindex, facts);
    CDataStream ssBlock(SERTYPE_NETWORK, PROTOCOL_VERSION);
    // The header comes from the index entry and not through ReadStoredBlock, so the "pruned data"
    // and "Can't read block" errors of getblock do not arise here.
    ssBlock << pblockindex->GetBlockHeader();
    return HexStr(ssBlock.begin(), ssBlock.end());
}

// Works in three steps: find the entry and note its place in the chain under cs_main, read the
// block without the lock, then format it. An unknown id fails in the first step, and missing or
// unreadable data in the second, so a client can tell the cases apart by the error.
UniValue getblock(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "getblock \"blockhash\" ( verbose )\n"
            "\nIf verbose is false, returns a string that is serialized, hex-encoded data for block 'hash'.\n"
            "If verbose is true, returns an Object with information about block <hash>.\n"
            "\nArguments:\n"
            "1. \"blockhash\"          (string, required) The block hash\n"
            "2. verbose                (boolean, optional, default=true) true for a json object, false for the hex encoded data\n"
            "\nResult (for verbose = true):\n"
            "{\n"
            "  \"hash\" : \"hash\",     (string) the block hash (same as provided)\n"
            "  \"confirmations\" : n,   (numeric) The number of confirmations, or -1 if the block is not on the main chain\n"
            "  \"strippedsize\" : n,    (numeric) The block size excluding witness data\n"
            "  \"size\" : n,            (numeric) The block size\n"
            "  \"weight\" : n           (numeric) The block weight\n"
            "  \"height\" : n,          (numeric) The block height or index\n"
            "  \"version\" : n,         (numeric) The block version\n"
            "  \"versionHex\" : \"00000000\", (string) The block version formatted in hexadecimal\n"
            "  \"merkleroot\" : \"xxxx\", (string) The merkle root\n"
            "  \"tx\" : [               (array of string) The transaction ids\n"
            "     \"transactionid\"     (string) The transaction id\n"
            "     ,...\n"
            "  ],\n"
            "  \"time\" : ttt,          (numeric) The block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"mediantime\" : ttt,    (numeric) The median block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"nonce\" : n,           (numeric) The nonce\n"
            "  \"bits\" : \"1d00ffff\", (string) The bits\n"
            "  \"difficulty\" : x.xxx,  (numeric) The difficulty\n"
            "  \"chainwork\" : \"xxxx\",  (string) Expected number of hashes required to produce the chain up to this block (in hex)\n"
            "  \"previousblockhash\" : \"hash\",  (string) The hash of the previous block\n"
            "  \"nextblockhash\" : \"hash\"       (string) The hash of the next block\n"
            "}\n"
            "\nResult (for verbose=false):\n"
            "\"data\"             (string) A string that is serialized, hex-encoded data for block 'hash'.\n"
            "\nExamples:\n" +
            HelpExampleCli("getblock", "\"00000000c937983704a73af28acdec37b049d214adbda81d7e2a3dd146f6ed09\"") +
            HelpExampleRpc("getblock", "\"00000000c937983704a73af28acdec37b049d214adbda81d7e2a3dd146f6ed09\""));

    bool fVerbose;
    const CBlockIndex* pblockindex;
    // The object's view of the active chain, as it is at the lookup; the
    // block's own contents do not depend on it.
    BlockChainFacts facts;
    {
        // The scope ends before the block is read. Extending it over ReadStoredBlock would keep
        // everything else that needs cs_main waiting for the disk.
        LOCK(cs_main);
        pblockindex = BlockArguments(request, fVerbose);
        if (fVerbose) facts = GetBlockChainFacts(pblockindex);
    }

    // The file is read, parsed and checked without cs_main, so that other
    // requests and block connection go on meanwhile.
    CBlock block;
    // READ is the one result that goes on to the code below. The other two throw, so the block is
    // not formatted unless it was read. A new result value needs its own case, or it would fall
    // through to the formatting.
    switch (ReadStoredBlock(block, pblockindex, Params().GetConsensus())) {
    case StoredBlock::READ:
        break;
    case StoredBlock::PRUNED:
        // This can happen for a block whose entry was found moments ago: the index keeps entries
        // for blocks whose data has been pruned. Since the lock is already released, the reading
        // step has to report the missing data itself.
        throw JSONRPCError(RPC_ERR_INTERNAL, "Block not available (pruned data)");
    case StoredBlock::UNREADABLE:
        throw JSONRPCError(RPC_ERR_INTERNAL, "Can't read block from disk");
    }

    if (!fVerbose) {
        // The flags are combined with the version number because that is the value the
        // serialization code can consult, so the hex may depend on them. getblockheader passes the
        // plain version.
        CDataStream ssBlock(SERTYPE_NETWORK, PROTOCOL_VERSION | RPCSerializationFlags());
        ssBlock << block;
        return HexStr(ssBlock.begin(), ssBlock.end());
    }
    // The facts date from the lookup and not from this moment. If the tip was at 105 then and
    // block 106 was connected during the read, the reply still describes the chain ending at 105,
    // which keeps its chain-dependent fields consistent with each other.
    return blockToJSON(block, pblockindex, facts);
}

// One height-activated rule of "softforks": enforced from its height on.
static UniValue SoftForkDesc(const std::string& name, int version, const CBlockIndex* pindex,
                             const Consensus::Params& consensusParams)
{
    // The starting value stays in place for a version without a case below, and every tip is at or
    // above height 0, so such a rule would be reported as enforced. The callers pass 2, 3 and 4; a
    // new version needs its own case.
    int nActivationHeight = 0;
    // The version numbers do not follow the rule numbers: version 3 belongs to QEP66 and version 4
    // to QEP65. The names given in getblockchaininfo use the same pairing, and the two places must
    // be changed together.
    switch (version) {
    case 2: nActivationHeight = consensusParams.QEP34Height; break;
    case 3: nActivationHeight = consensusParams.QEP66Height; break;
    case 4: nActivationHeight = consensusParams.QEP65Height; break;
    }
    UniValue rv(UniValue::VOBJ);
    rv.pushKV("id", name);
    rv.pushKV("version", version);
    UniValue reject(UniValue::VOBJ);
    // Compares the tip's own height. For an activation height of 100 this is false while the tip
    // is at 99 and becomes true once block 100 is the tip.
    reject.pushKV("status", pindex->nHeight >= nActivationHeight);
    rv.pushKV("reject", reject);
    return rv;
}

// Describes one version-bits deployment as of the current tip. The state and the height it dates
// from come from two separate calls, so cs_main must be held across the whole function for them to
// refer to the same tip; getblockchaininfo holds it.
static UniValue QEP9SoftForkDesc(const Consensus::Params& consensusParams, Consensus::DeploymentPos id)
{
    UniValue rv(UniValue::VOBJ);
    const ThresholdState thresholdState = VersionBitsTipState(consensusParams, id);
    // There is no default case, so a state added to the enumeration needs a line here, or the
    // object would go out without a "status".
    switch (thresholdState) {
    case THRESHOLD_DEFINED: rv.pushKV("status", "defined"); break;
    case THRESHOLD_STARTED: rv.pushKV("status", "started"); break;
    case THRESHOLD_LOCKED_IN: rv.pushKV("status", "locked_in"); break;
    case THRESHOLD_ACTIVE: rv.pushKV("status", "active"); break;
    case THRESHOLD_FAILED: rv.pushKV("status", "failed"); break;
    }
    // The bit is reported during signalling and in no other state, so clients must treat the field
    // as optional.
    if (thresholdState == THRESHOLD_STARTED) rv.pushKV("bit", consensusParams.vDeployments[id].bit);
    rv.pushKV("startTime", consensusParams.vDeployments[id].nStartTime);
    rv.pushKV("timeout", consensusParams.vDeployments[id].nTimeout);
    rv.pushKV("since", VersionBitsTipStateSinceHeight(consensusParams, id));
    return rv;
}

// Deployments without a timeout were never announced and are left out.
static void QEP9SoftForkDescPushBack(UniValue& qep9_softforks, const std::string& name,
                                     const Consensus::Params& consensusParams, Consensus::DeploymentPos id)
{
    // The test is strict: a timeout of 0 or below drops the deployment from the result. If that
    // holds for every deployment, the caller still returns "qep9_softforks", as an empty object.
    if (consensusParams.vDeployments[id].nTimeout > 0)
        qep9_softforks.pushKV(name, QEP9SoftForkDesc(consensusParams, id));
}

// Collects the chain summary in one pass. The tip is fetched once and passed to the helpers that
// take a block, while the height, the difficulty and the deployment states are looked up
// separately, so they match the tip because the lock is held throughout.
UniValue getblockchaininfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getblockchaininfo\n"
            "Returns an object containing various state info regarding blockchain processing.\n"
            "\nResult:\n"
            "{\n"
            "  \"chain\": \"xxxx\",        (string) current network name (main, test, regtest)\n"
            "  \"blocks\": xxxxxx,         (numeric) the current number of blocks processed in the server\n"
            "  \"headers\": xxxxxx,        (numeric) the current number of headers we have validated\n"
            "  \"bestblockhash\": \"...\", (string) the hash of the currently best block\n"
            "  \"difficulty\": xxxxxx,     (numeric) the current difficulty\n"
            "  \"mediantime\": xxxxxx,     (numeric) median time for the current best block\n"
            "  \"verificationprogress\": xxxx, (numeric) estimate of verification progress [0..1]\n"
            "  \"chainwork\": \"xxxx\"     (string) total amount of work in active chain, in hexadecimal\n"
            "  \"pruned\": xx,             (boolean) if the blocks are subject to pruning\n"
            "  \"softforks\": [            (array) status of softforks in progress\n"
            "     {\n"
            "        \"id\": \"xxxx\",        (string) name of softfork\n"
            "        \"version\": xx,         (numeric) block version\n"
            "        \"reject\": {            (object) progress toward rejecting pre-softfork blocks\n"
            "           \"status\": xx,       (boolean) true if threshold reached\n"
            "        },\n"
            "     }, ...\n"
            "  ],\n"
            "  \"qep9_softforks\": {          (object) status of QEP9 softforks in progress\n"
            "     \"xxxx\" : {                (string) name of the softfork\n"
            "        \"status\": \"xxxx\",    (string) one of \"defined\", \"started\", \"locked_in\", \"active\", \"failed\"\n"
            "        \"bit\": xx,             (numeric) the bit (0-28) in the block version field used to signal this softfork (only for \"started\" status)\n"
            "        \"startTime\": xx,       (numeric) the minimum median time past of a block at which the bit gains its meaning\n"
            "        \"timeout\": xx,         (numeric) the median time past of a block at which the deployment is considered failed if not yet locked in\n"
            "        \"since\": xx            (numeric) height of the first block to which the status applies\n"
            "     }\n"
            "  }\n"
            "  \"pruneheight\": xxxxxx,    (numeric) lowest-height complete block stored (only present if pruning is enabled)\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockchaininfo", "") + HelpExampleRpc("getblockchaininfo", ""));

    // Held until the object is complete. Releasing it between fields could pair the height of one
    // tip with the hash or work of another.
    LOCK(cs_main);
    const CChainParams& chainparams = Params();
    const Consensus::Params& consensusParams = chainparams.GetConsensus();
    const CBlockIndex* tip = chainActive.Tip();

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("chain", chainparams.NetworkIDString());
    obj.pushKV("blocks", chainActive.Height());
    // The best header can be ahead of the active chain while blocks are still being fetched:
    // "blocks" may be 500 while "headers" is 800. Without any best header the value is -1, which
    // cannot be mistaken for the height of the first block.
    obj.pushKV("headers", pindexBestHeader ? pindexBestHeader->nHeight : -1);
    obj.pushKV("bestblockhash", tip->GetBlockHash().GetHex());
    obj.pushKV("difficulty", GetDifficulty());
    obj.pushKV("mediantime", MedianTimeOf(tip));
    obj.pushKV("verificationprogress", GuessVerificationProgress(chainparams.TxData(), tip));
    obj.pushKV("chainwork", tip->nChainWork.GetHex());
    obj.pushKV("pruned", fPruneMode);

    // An array, so clients see these rules in the order pushed here, whereas the deployments
    // further down are keyed by name.
    UniValue softforks(UniValue::VARR);
    softforks.push_back(SoftForkDesc("qep34", 2, tip, consensusParams));
    softforks.push_back(SoftForkDesc("qep66", 3, tip, consensusParams));
    softforks.push_back(SoftForkDesc("qep65", 4, tip, consensusParams));
    obj.pushKV("softforks", softforks);

    UniValue qep9_softforks(UniValue::VOBJ);
    QEP9SoftForkDescPushBack(qep9_softforks, "csv", consensusParams, Consensus::DEPLOYMENT_CSV);
    QEP9SoftForkDescPushBack(qep9_softforks, "segwit", consensusParams, Consensus::DEPLOYMENT_SEGWIT);
    obj.pushKV("qep9_softforks", qep9_softforks);

    if (fPruneMode) {
        // Walks back from the tip for as long as the parent still has its data, and stops at the
        // first gap or at the first block of the chain. With the tip at 1000 and data missing for
        // 799 but present from 800 on, the result is 800. Blocks stored below the gap do not
        // count, because the walk does not cross it.
        const CBlockIndex* block = tip;
        while (block && block->pprev && (block->pprev->nStatus & BLOCK_HAVE_DATA)) block = block->pprev;
        // block cannot be null here: it starts as the tip, which was already dereferenced above,
        // and moves only to a parent that was tested first.
        obj.pushKV("pruneheight", block->nHeight);
    }
    return obj;
}

// Tip-set order: higher first, equal heights by entry identity.
struct CompareBlocksByHeight {
    // std::set treats two elements as the same when neither sorts before the other. Comparing
    // heights alone would therefore make two tips at height 120 count as one, and the second would
    // be dropped from the getchaintips result.
    bool operator()(const CBlockIndex* a, const CBlockIndex* b) const
    {
        if (a->nHeight != b->nHeight) return (a->nHeight > b->nHeight);
        // The pointers themselves are compared, not the hashes. This keeps equal heights apart but
        // gives them no meaningful order, so clients should not rely on which of them comes first.
        return a < b;
    }
};

// Finds the tips in two passes, first gathering the entries off the active chain and their
// parents, then keeping those that are nobody's parent. For an active chain A1-A2-A3 with a branch
// B2-B3 on A1, the first pass gives entries {B2, B3} and parents {A1, B2}. B2 drops out, B3 stays,
// and A3 is added as the active tip.
UniValue getchaintips(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getchaintips\n"
            "Return information about all known tips in the block tree,"
            " including the main chain as well as orphaned branches.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"height\": xxxx,         (numeric) height of the chain tip\n"
            "    \"hash\": \"xxxx\",         (string) block hash of the tip\n"
            "    \"branchlen\": 0          (numeric) zero for main chain\n"
            "    \"status\": \"active\"      (string) \"active\" for the main chain\n"
            "  },\n"
            "  {\n"
            "    \"height\": xxxx,\n"
            "    \"hash\": \"xxxx\",\n"
            "    \"branchlen\": 1          (numeric) length of branch connecting the tip to the main chain\n"
            "    \"status\": \"xxxx\"        (string) status of the chain (active, valid-fork, valid-headers, headers-only, invalid)\n"
            "  }\n"
            "]\n"
            "Possible values for status:\n"
            "1.  \"invalid\"               This branch contains at least one invalid block\n"
            "2.  \"headers-only\"          Not all blocks for this branch are available, but the headers are valid\n"
            "3.  \"valid-headers\"         All blocks are available for this branch, but they were never fully validated\n"
            "4.  \"valid-fork\"            This branch is not part of the active chain, but is fully validated\n"
            "5.  \"active\"                This is the tip of the active main chain, which is certainly valid\n"
            "\nExamples:\n" +
            HelpExampleCli("getchaintips", "") + HelpExampleRpc("getchaintips", ""));

    // Held for the whole scan, since the map, the active chain and the entries' status must not
    // change between the passes. The work grows with the size of the block index, not with the
    // number of tips.
    LOCK(cs_main);

    // Entries off the active chain that no other such entry builds on are
    // the tips of the side branches.
    std::set<const CBlockIndex*> setOrphans;
    // Parents of the entries in setOrphans. The block a branch forks from lands here as well,
    // although it is on the active chain; that does no harm, as the second pass looks up nothing
    // but members of setOrphans.
    std::set<const CBlockIndex*> setPrevs;
    for (const auto& item : mapBlockIndex) {
        if (!chainActive.Contains(item.second)) {
            setOrphans.insert(item.second);
            setPrevs.insert(item.second->pprev);
        }
    }
    std::set<const CBlockIndex*, CompareBlocksByHeight> setTips;
    for (const CBlockIndex* orphan : setOrphans) {
        // erase returns how many elements it removed, so 0 means that no entry off the active
        // chain names this one as its parent. Removing a parent during the check is fine, because
        // each entry is visited once.
        if (setPrevs.erase(orphan) == 0) setTips.insert(orphan);
    }
    // The active tip was skipped by the first pass, so it has to be added by hand. It is listed
    // even when a known block that is not yet connected builds on it; that block then appears as a
    // tip of its own, with a branch length of 1.
    setTips.insert(chainActive.Tip());

    UniValue res(UniValue::VARR);
    for (const CBlockIndex* block : setTips) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("height", block->nHeight);
        obj.pushKV("hash", block->GetBlockHash().GetHex());
        // FindFork gives the last block that the branch shares with the active chain. A branch tip
        // at height 3 that forks off at height 1 has length 2. For the active tip the fork is the
        // block itself, which gives the 0 described in the help.
        const int branchLen = block->nHeight - chainActive.FindFork(block)->nHeight;
        obj.pushKV("branchlen", branchLen);

        std::string status;
        // The first test that matches decides the status, so the order of this chain matters. Only
        // the active tip can match here, as the other members were chosen for being off the active
        // chain.
        if (chainActive.Contains(block)) {
            status = "active";
        } else if (block->nStatus & BLOCK_FAILED_MASK) {
            // Tested before the data and validity checks, so a branch marked as failed is reported
            // as invalid even if some of its blocks were never received. The tip's own status bits
            // are what is read; its ancestors are not walked.
            status = "invalid";
        } else if (block->nChainTx == 0) {
            // nChainTx stays 0 until the transactions of the block and of all its ancestors are
            // known, so one missing block anywhere along the branch is enough to give this status.
            status = "headers-only";
        } else if (block->IsValid(BLOCK_VALID_SCRIPTS)) {
            // The stronger validity level has to be tested first. A fully validated block also
            // passes the BLOCK_VALID_TREE test below, so with the two swapped it would be reported
            // as "valid-headers".
            status = "valid-fork";
        } else if (block->IsValid(BLOCK_VALID_TREE)) {
            status = "valid-headers";
        } else {
            // Catches whatever none of the tests above matched, so that the field is present for
            // each tip.
            status = "unknown";
        }
        obj.pushKV("status", status);
        res.push_back(obj);
    }
    // The tips come out in the order of setTips, highest first. The active tip is therefore not
    // necessarily at the front: a longer branch of bare headers sorts before it, and clients
    // should look for the status "active".
    return res;
}

// Rows in their fixed order; commented rows are built elsewhere and are
// filled in as their handlers land.
// clang-format off
static const CRPCCommand commands[] =
{ //  category              name                      actor (function)         okSafeMode argNames
  //  --------------------- ------------------------  -----------------------  ---------- ----------
    { "blockchain",         "getblockchaininfo",      &getblockchaininfo,      true,  {} },
    { "blockchain",         "getbestblockhash",       &getbestblockhash,       true,  {} },
    { "blockchain",         "getblockcount",          &getblockcount,          true,  {} },
    { "blockchain",         "getblock",               &getblock,               true,  {"blockhash","verbose"} },
    { "blockchain",         "getblockhash",           &getblockhash,           true,  {"height"} },
    { "blockchain",         "getblockheader",         &getblockheader,         true,  {"blockhash","verbose"} },
    { "blockchain",         "getchaintips",           &getchaintips,           true,  {} },
    { "blockchain",         "getdifficulty",          &getdifficulty,          true,  {} },
    { "blockchain",         "getmempoolancestors",    &getmempoolancestors,    true,  {"txid","verbose"} },
    { "blockchain",         "getmempooldescendants",  &getmempooldescendants,  true,  {"txid","verbose"} },
    { "blockchain",         "getmempoolentry",        &getmempoolentry,        true,  {"txid"} },
    { "blockchain",         "getmempoolinfo",         &getmempoolinfo,         true,  {} },
    { "blockchain",         "getrawmempool",          &getrawmempool,          true,  {"verbose"} },
    { "blockchain",         "gettxout",               &gettxout,               true,  {"txid","n","include_mempool"} },
    { "blockchain",         "gettxoutsetinfo",        &gettxoutsetinfo,        true,  {} },
    { "blockchain",         "pruneblockchain",        &pruneblockchain,        true,  {"height"} },
    { "blockchain",         "verifychain",            &verifychain,            true,  {"checklevel","nblocks"} },
    { "blockchain",         "preciousblock",          &preciousblock,          true,  {"blockhash"} },
    { "hidden",             "invalidateblock",        &invalidateblock,        true,  {"blockhash"} },
    { "hidden",             "reconsiderblock",        &reconsiderblock,        true,  {"blockhash"} },
    { "hidden",             "waitfornewblock",        &waitfornewblock,        true,  {"timeout"} },
    { "hidden",             "waitforblock",           &waitforblock,           true,  {"blockhash","timeout"} },
    { "hidden",             "waitforblockheight",     &waitforblockheight,     true,  {"height","timeout"} },
};
// clang-format on

void RegisterBlockchainRPCCommands(CRPCTable& t)
{
    // The loop variable must stay a reference. What is handed over is the address of the row in
    // the static table, which lasts as long as the program; with a copy it would be the address of
    // a local that is gone after each pass.
    for (const CRPCCommand& command : commands) t.appendCommand(command.name, &command);
}
