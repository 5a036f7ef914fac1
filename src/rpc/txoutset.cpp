// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/txoutset.h>

#include <node/chain.h>
#include <node/coins.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/blockchain.h>
#include <rpc/blockjson.h>
#include <rpc/server.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/serialize.h>
#include <util/sync.h>
#include <util/version.h>

#include <memory>
#include <stdexcept>

// The height coins made from a pool transaction carry: not yet in a block.
static const int MEMPOOL_HEIGHT = 0x7FFFFFFF;

// The counters in stats are added to and never reset here, so the caller must pass a freshly
// constructed object. After a false return stats may be partly filled and must not be used.
bool GetUTXOStats(CCoinsView* view, CCoinsStats& stats)
{
    std::unique_ptr<CCoinsViewCursor> pcursor(view->Cursor());
    if (!pcursor) return error("%s: unable to open a cursor", __func__);

    CHashWriter ss(SERTYPE_HASH, PROTOCOL_VERSION);
    // The block id is taken from the cursor that supplies the records, so the reported block and
    // the scanned contents have the same source.
    stats.hashBlock = pcursor->GetBestBlock();
    {
        // The lock lives only in this inner block, because the walk below visits the whole set and
        // would otherwise stall everything else that needs cs_main.
        LOCK(cs_main);
        BlockMap::const_iterator it = mapBlockIndex.find(stats.hashBlock);
        // Zero covers both an id missing from the index and an entry with a null pointer. A
        // genuine height of 0 looks the same, so callers cannot tell them apart.
        stats.nHeight = (it != mapBlockIndex.end() && it->second) ? it->second->nHeight : 0;
    }
    // Hashing the block id first ties the digest to the tip: identical coins at two different
    // blocks give different digests.
    ss << stats.hashBlock;
    CAmount nTotalAmount = 0;
    while (pcursor->Valid()) {
        uint256 key;
        CCoins coins;
        // One unreadable record abandons the whole scan, since totals and a digest that skipped it
        // would look complete.
        if (!pcursor->GetKey(key) || !pcursor->GetValue(coins)) {
            return error("%s: unable to read value", "GetUTXOStats");
        }
        stats.nTransactions++;
        ss << key;
        for (unsigned int i = 0; i < coins.vout.size(); i++) {
            const CTxOut& out = coins.vout[i];
            // Spent outputs remain as null entries, so the positions of later outputs do not shift
            // and i is still the real output number.
            if (!out.IsNull()) {
                stats.nTransactionOutputs++;
                // The index is written plus one to keep 0 free as the end marker. With outputs 0
                // and 2 unspent, the record hashes as txid, 1, output 0, 3, output 2, 0.
                ss << VARINT(i + 1);
                ss << out;
                nTotalAmount += out.nValue;
            }
        }
        // The 32 stands for the txid key, so a stored value of 50 bytes adds 82. This must run
        // before Next(), while the cursor is still on this record.
        stats.nSerializedSize += 32 + pcursor->GetValueSize();
        ss << VARINT(0);
        pcursor->Next();
    }
    stats.hashSerialized = ss.GetHash();
    stats.nTotalAmount = nTotalAmount;
    return true;
}

UniValue gettxoutsetinfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "gettxoutsetinfo\n"
            "\nReturns statistics about the unspent transaction output set.\n"
            "Note this call may take some time.\n"
            "\nResult:\n"
            "{\n"
            "  \"height\":n,     (numeric) The current block height (index)\n"
            "  \"bestblock\": \"hex\",   (string) the best block hash hex\n"
            "  \"transactions\": n,      (numeric) The number of transactions\n"
            "  \"txouts\": n,            (numeric) The number of output transactions\n"
            "  \"bytes_serialized\": n,  (numeric) The serialized size\n"
            "  \"hash_serialized\": \"hash\",   (string) The serialized hash\n"
            "  \"total_amount\": x.xxx          (numeric) The total amount in VT\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("gettxoutsetinfo", "") + HelpExampleRpc("gettxoutsetinfo", ""));

    UniValue ret(UniValue::VOBJ);
    CCoinsStats stats;
    // The scan walks database records, so cached changes are written out first; otherwise coins
    // changed only in memory would be reported wrongly.
    FlushStateToDisk();
    if (!GetUTXOStats(pcoinsTip, stats)) throw JSONRPCError(RPC_ERR_INTERNAL, "Unable to read UTXO set");
    ret.pushKV("height", int64_t(stats.nHeight));
    ret.pushKV("bestblock", stats.hashBlock.GetHex());
    ret.pushKV("transactions", stats.nTransactions);
    ret.pushKV("txouts", stats.nTransactionOutputs);
    ret.pushKV("bytes_serialized", stats.nSerializedSize);
    ret.pushKV("hash_serialized", stats.hashSerialized.GetHex());
    ret.pushKV("total_amount", ValueFromAmount(stats.nTotalAmount));
    return ret;
}

// An unknown transaction, a spent output and an output number out of range all give a null result
// rather than an error.
UniValue gettxout(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 2 || request.params.size() > 3)
        throw std::runtime_error(
            "gettxout \"txid\" n ( include_mempool )\n"
            "\nReturns details about an unspent transaction output.\n"
            "\nArguments:\n"
            "1. \"txid\"             (string, required) The transaction id\n"
            "2. n                  (numeric, required) vout number\n"
            "3. include_mempool    (boolean, optional, default=true) Whether to include the mempool\n"
            "\nResult:\n"
            "{\n"
            "  \"bestblock\" : \"hash\",    (string) the block hash\n"
            "  \"confirmations\" : n,       (numeric) The number of confirmations\n"
            "  \"value\" : x.xxx,           (numeric) The transaction value in VT\n"
            "  \"scriptPubKey\" : {         (json object)\n"
            "     \"asm\" : \"code\",       (string) \n"
            "     \"hex\" : \"hex\",        (string) \n"
            "     \"reqSigs\" : n,          (numeric) Number of required signatures\n"
            "     \"type\" : \"pubkeyhash\", (string) The type, eg pubkeyhash\n"
            "     \"addresses\" : [          (array of string) array of addresses\n"
            "        \"address\"     (string) address\n"
            "        ,...\n"
            "     ]\n"
            "  },\n"
            "  \"version\" : n,            (numeric) The version\n"
            "  \"coinbase\" : true|false   (boolean) Coinbase or not\n"
            "}\n"
            "\nExamples:\n"
            "\nGet unspent transactions\n" +
            HelpExampleCli("listunspent", "") + "\nView the details\n" + HelpExampleCli("gettxout", "\"txid\" 1") +
            "\nAs a json rpc call\n" + HelpExampleRpc("gettxout", "\"txid\", 1"));

    const uint256 hash = ParseHashLenient(request.params[0]);
    const int n = request.params[1].get_int();
    bool fMempool = true;
    // An explicit null counts as an omitted argument and keeps the default of true.
    if (request.params.size() > 2 && !request.params[2].isNull()) fMempool = request.params[2].get_bool();

    // cs_main only for the lookups; the object is built from copies.
    CCoins coins;
    uint256 hashBestBlock;
    const CBlockIndex* pindex;
    int nBestHeight = 0;
    {
        LOCK(cs_main);
        if (fMempool) {
            // Taken inside cs_main and held over both the lookup and pruneSpent, so the pool
            // cannot change between the two. Code that needs both locks must take them in this
            // order to avoid a deadlock.
            LOCK(mempool.cs);
            CCoinsViewMemPool view(pcoinsTip, mempool);
            if (!view.GetCoins(hash, coins)) return NullUniValue;
            mempool.pruneSpent(hash, coins); // what the pool spends counts as spent
        } else {
            // Without the pool, an output that only a pool transaction spends is still reported as
            // unspent.
            if (!pcoinsTip->GetCoins(hash, coins)) return NullUniValue;
        }
        // The bounds are tested before vout is indexed: a record with three entries accepts 0 to
        // 2.
        if (n < 0 || (unsigned int)n >= coins.vout.size() || coins.vout[n].IsNull()) return NullUniValue;

        // Read under the same lock as the coins, so the confirmation count compares a coin and a
        // tip from the same moment.
        hashBestBlock = pcoinsTip->GetBestBlock();
        BlockMap::iterator it = mapBlockIndex.find(hashBestBlock);
        pindex = it != mapBlockIndex.end() ? it->second : nullptr;
        if (pindex) nBestHeight = pindex->nHeight;
    }

    UniValue ret(UniValue::VOBJ);
    ret.pushKV("bestblock", hashBestBlock.GetHex());
    // The pool height is a marker, not a real height, and subtracting it would give a huge
    // negative count. Otherwise the containing block counts as one: with the tip at 100, a coin
    // from height 98 has 3 confirmations.
    if (coins.nHeight == MEMPOOL_HEIGHT || pindex == nullptr)
        ret.pushKV("confirmations", 0);
    else
        ret.pushKV("confirmations", nBestHeight - coins.nHeight + 1);
    ret.pushKV("value", ValueFromAmount(coins.vout[n].nValue));
    UniValue o(UniValue::VOBJ);
    ScriptPubKeyToJSON(coins.vout[n].scriptPubKey, o, true);
    ret.pushKV("scriptPubKey", o);
    ret.pushKV("version", coins.nVersion);
    ret.pushKV("coinbase", coins.fCoinBase);

    return ret;
}
