// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/mempool.h>

#include <node/bestblock.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/server.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/strformat.h>
#include <util/sync.h>

#include <set>
#include <stdexcept>

namespace {

// The txid of a pool command's first parameter.
uint256 ParsePoolTxid(const UniValue& v)
{
    // The label goes along for the error about a malformed txid. It is fixed, so a command using
    // this helper must take the txid as its first parameter, as both users here do.
    return ParseHashV(v, "parameter 1");
}

// Ids or entry objects of a gathered set of entries, in the set's order.
UniValue EntrySetToJSON(const CTxMemPool::EntrySet& entries, bool fVerbose)
{
    // The elements are iterators into mempool.mapTx, so the caller must hold mempool.cs until this
    // returns. An empty set is a normal result and gives [] here or {} in the verbose form.
    if (!fVerbose) {
        UniValue o(UniValue::VARR);
        for (CTxMemPool::EntryIter it : entries)
            o.push_back(it->GetTx().GetHash().ToString());
        return o;
    }
    UniValue o(UniValue::VOBJ);
    for (CTxMemPool::EntryIter it : entries) {
        UniValue info(UniValue::VOBJ);
        entryToJSON(info, *it);
        o.pushKV(it->GetTx().GetHash().ToString(), info);
    }
    return o;
}

// The shared body of the ancestor and descendant commands.
UniValue RelativesToJSON(const JSONRPCRequest& request, bool fAncestors)
{
    // Both arguments are read before the lock is taken, so a bad one fails without holding up the
    // pool. If both are bad, the error is the one about verbose, since it is read first.
    bool fVerbose = false;
    if (request.params.size() > 1)
        fVerbose = request.params[1].get_bool();
    uint256 hash = ParsePoolTxid(request.params[0]);

    // Held until the return value is built: the iterator found below and those gathered in entries
    // stay usable only while no other thread can remove transactions.
    LOCK(mempool.cs);
    CTxMemPool::EntryIter it = mempool.mapTx.find(hash);
    if (it == mempool.mapTx.end())
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Transaction not in mempool");

    CTxMemPool::EntrySet entries;
    if (fAncestors) {
        // All four limits are lifted so that the walk gathers the whole ancestry instead of
        // failing at a bound. With no bound to exceed, the error text in dummy is not looked at.
        uint64_t noLimit = CTxMemPool::NO_LIMIT;
        std::string dummy;
        mempool.CalculateMemPoolAncestors(*it, entries, noLimit, noLimit, noLimit, noLimit, dummy, false);
    } else {
        // The starting transaction is put into the set as well. For a chain where B spends A and C
        // spends B, a call for A gathers A, B and C, and the erase leaves B and C.
        mempool.CalculateDescendants(it, entries);
        entries.erase(it); // the transaction is not its own descendant
    }
    return EntrySetToJSON(entries, fVerbose);
}

// The help lines of a verbose result: txids to entry objects.
std::string EntryMapHelp()
{
    // Only the wrapping that maps a txid to an entry is written here; the field lines come from
    // EntryDescriptionString, so that getmempoolentry can print the same fields without the outer
    // map.
    return "{                           (json object)\n"
           "  \"transactionid\" : {       (json object)\n" +
           EntryDescriptionString() +
           "  }, ...\n"
           "}\n";
}

// The help text of the ancestor and descendant commands; kind is
// "ancestor" or "descendant".
std::string RelativesHelp(const std::string& method, const std::string& kind)
{
    // The plural is made by adding "s" to kind, so "ancestor" reads "returns all in-mempool
    // ancestors". Another kind must fit that pattern and also the singular use in the result
    // section.
    return method + " txid (verbose)\n"
           "\nIf txid is in the mempool, returns all in-mempool " + kind + "s.\n"
           "\nArguments:\n"
           "1. \"txid\"                 (string, required) The transaction id (must be in mempool)\n"
           "2. verbose                  (boolean, optional, default=false) True for a json object, false for array of transaction ids\n"
           "\nResult (for verbose=false):\n"
           "[                       (json array of strings)\n"
           "  \"transactionid\"           (string) The transaction id of an in-mempool " + kind + " transaction\n"
           "  ,...\n"
           "]\n"
           "\nResult (for verbose=true):\n"
           + EntryMapHelp() +
           "\nExamples:\n"
           + HelpExampleCli(method, "\"mytxid\"")
           + HelpExampleRpc(method, "\"mytxid\"");
}

} // namespace

// Describes the keys entryToJSON writes, in the same order; a field added, renamed or moved there
// must be changed here too. The text has no enclosing braces, because its users put them around it
// at different depths.
std::string EntryDescriptionString()
{
    return "    \"size\" : n,             (numeric) virtual transaction size as defined in BIP 141. This is different from actual serialized size for witness transactions as witness data is discounted.\n"
           "    \"fee\" : n,              (numeric) transaction fee in " + CURRENCY_UNIT + "\n"
           "    \"modifiedfee\" : n,      (numeric) transaction fee with fee deltas used for mining priority\n"
           "    \"time\" : n,             (numeric) local time transaction entered pool in seconds since 1 Jan 1970 GMT\n"
           "    \"height\" : n,           (numeric) block height when transaction entered pool\n"
           "    \"startingpriority\" : n, (numeric) priority when transaction entered pool\n"
           "    \"currentpriority\" : n,  (numeric) transaction priority now\n"
           "    \"descendantcount\" : n,  (numeric) number of in-mempool descendant transactions (including this one)\n"
           "    \"descendantsize\" : n,   (numeric) virtual transaction size of in-mempool descendants (including this one)\n"
           "    \"descendantfees\" : n,   (numeric) modified fees (see above) of in-mempool descendants (including this one), in dorniels\n"
           "    \"ancestorcount\" : n,    (numeric) number of in-mempool ancestor transactions (including this one)\n"
           "    \"ancestorsize\" : n,     (numeric) virtual transaction size of in-mempool ancestors (including this one)\n"
           "    \"ancestorfees\" : n,     (numeric) modified fees (see above) of in-mempool ancestors (including this one), in dorniels\n"
           "    \"depends\" : [           (array) unconfirmed transactions used as inputs for this transaction\n"
           "        \"transactionid\",    (string) parent transaction id\n"
           "       ... ]\n";
}

// Appends the fields to info, which the caller has made an object. The caller must hold
// mempool.cs, as the callers in this file do, so that the entry stays alive and its totals and
// parents belong to one state of the pool.
void entryToJSON(UniValue& info, const CTxMemPoolEntry& e)
{
    info.pushKV("size", (int64_t)e.GetTxSize());
    info.pushKV("fee", ValueFromAmount(e.GetBaseFee()));
    info.pushKV("modifiedfee", ValueFromAmount(e.GetModifiedFee()));
    info.pushKV("time", e.GetEntryTime());
    info.pushKV("height", (int64_t)e.GetStartHeight());
    // Priority depends on the height it is asked for. This one uses the entry's own start height,
    // while currentpriority below uses the tip, so the two differ only through the blocks added
    // since entry.
    info.pushKV("startingpriority", e.GetPriority(e.GetStartHeight()));
    // The tip's height as validation publishes it: chainActive needs cs_main,
    // which may not be taken after the pool's lock.
    int nTipHeight = GetBestBlock().height;
    // A negative height, meaning no usable tip, counts as 0. Cast directly, -1 would become
    // 4294967295 and give a priority for an absurdly distant block.
    info.pushKV("currentpriority", e.GetPriority(nTipHeight < 0 ? 0 : (uint32_t)nTipHeight));
    info.pushKV("descendantcount", (int64_t)e.GetCountWithDescendants());
    info.pushKV("descendantsize", (int64_t)e.GetSizeWithDescendants());
    // Pushed as a plain integer in the smallest unit, as is ancestorfees, whereas fee and
    // modifiedfee pass through ValueFromAmount. Clients rely on the difference, which the help
    // text states.
    info.pushKV("descendantfees", e.GetModFeesWithDescendants());
    info.pushKV("ancestorcount", (int64_t)e.GetCountWithAncestors());
    info.pushKV("ancestorsize", (int64_t)e.GetSizeWithAncestors());
    info.pushKV("ancestorfees", e.GetModFeesWithAncestors());

    // The set drops repeats and sorts by the txid's text. A transaction spending two outputs of A
    // and one of B lists A and B once each, in an order independent of its inputs.
    std::set<std::string> setDepends;
    for (const CTxIn& txin : e.GetTx().vin) {
        // Only direct parents still in the pool are listed; a parent already confirmed is left
        // out, so depends may be an empty array.
        if (mempool.exists(txin.prevout.hash))
            setDepends.insert(txin.prevout.hash.ToString());
    }
    UniValue depends(UniValue::VARR);
    for (const std::string& dep : setDepends)
        depends.push_back(dep);
    info.pushKV("depends", depends);
}

UniValue mempoolToJSON(bool fVerbose)
{
    if (fVerbose) {
            // Covers the whole walk, since entryToJSON works on references into mapTx. Nothing
            // called inside the loop may take cs_main, because that lock has to come before this
            // one.
            LOCK(mempool.cs);
        UniValue o(UniValue::VOBJ);
        for (const CTxMemPoolEntry& e : mempool.mapTx) {
            UniValue info(UniValue::VOBJ);
            entryToJSON(info, e);
            // Pool ids are unique, so the duplicate-key scan of pushKV, which
            // makes a large pool quadratic, is left out.
            o.__pushKV(e.GetTx().GetHash().ToString(), info);
        }
        return o;
    }
    // The ids are copied out first and turned into text from the copy, so this form does not hold
    // the pool's lock in this function while it builds the array.
    std::vector<uint256> vtxid;
    mempool.queryHashes(vtxid);
    UniValue a(UniValue::VARR);
    for (const uint256& hash : vtxid)
        a.push_back(hash.ToString());
    return a;
}

UniValue mempoolInfoToJSON()
{
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("size", (int64_t)mempool.size());
    ret.pushKV("bytes", (int64_t)mempool.GetTotalSize());
    ret.pushKV("usage", (int64_t)mempool.DynamicMemoryUsage());
    // The option counts in millions of bytes, not in units of 1048576: a setting of 300 gives
    // 300000000.
    size_t maxmempool = GetArg("-maxmempool", DEFAULT_MAX_MEMPOOL_SIZE) * 1000000;
    ret.pushKV("maxmempool", (int64_t)maxmempool);
    // The minimum fee rate depends on the size limit, so it is given the same byte value as
    // reported above. GetFee(1000) turns the rate into the fee for 1000 bytes, matching the "/kB"
    // in the help text.
    ret.pushKV("mempoolminfee", ValueFromAmount(mempool.GetMinFee(maxmempool).GetFee(1000)));
    return ret;
}

UniValue getrawmempool(const JSONRPCRequest& request)
{
    // A help request and a wrong number of arguments end the same way: the usage text leaves as a
    // standard exception, before any argument is read.
    if (request.fHelp || request.params.size() > 1)
        throw std::runtime_error(
            "getrawmempool ( verbose )\n"
            "\nReturns all transaction ids in memory pool as a json array of string transaction ids.\n"
            "\nArguments:\n"
            "1. verbose (boolean, optional, default=false) True for a json object, false for array of transaction ids\n"
            "\nResult: (for verbose = false):\n"
            "[                     (json array of string)\n"
            "  \"transactionid\"     (string) The transaction id\n"
            "  ,...\n"
            "]\n"
            "\nResult: (for verbose = true):\n"
            + EntryMapHelp() +
            "\nExamples:\n"
            + HelpExampleCli("getrawmempool", "true")
            + HelpExampleRpc("getrawmempool", "true"));

    bool fVerbose = false;
    // Only the argument's presence is tested, so the default applies when it is omitted; a value
    // that is not a JSON boolean, such as 1 or "true" in quotes, makes get_bool throw.
    if (request.params.size() > 0)
        fVerbose = request.params[0].get_bool();

    return mempoolToJSON(fVerbose);
}

UniValue getmempoolancestors(const JSONRPCRequest& request)
{
    // RelativesToJSON reads the first parameter without checking the count, so this test has to
    // come before it.
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(RelativesHelp("getmempoolancestors", "ancestor"));

    return RelativesToJSON(request, true);
}

UniValue getmempooldescendants(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(RelativesHelp("getmempooldescendants", "descendant"));

    return RelativesToJSON(request, false);
}

UniValue getmempoolentry(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "getmempoolentry txid\n"
            "\nReturns mempool data for given transaction\n"
            "\nArguments:\n"
            "1. \"txid\"                   (string, required) The transaction id (must be in mempool)\n"
            "\nResult:\n"
            "{                           (json object)\n"
            + EntryDescriptionString()
            + "}\n"
            "\nExamples:\n"
            + HelpExampleCli("getmempoolentry", "\"mytxid\"")
            + HelpExampleRpc("getmempoolentry", "\"mytxid\""));

    uint256 hash = ParsePoolTxid(request.params[0]);

    // Taken before the lookup and kept through entryToJSON, so the entry found cannot leave the
    // pool while its fields are read.
    LOCK(mempool.cs);
    CTxMemPool::EntryIter it = mempool.mapTx.find(hash);
    if (it == mempool.mapTx.end())
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Transaction not in mempool");

    // The entry's fields form the result itself, not a map keyed by txid as in the verbose lists,
    // since the caller already knows the id.
    UniValue info(UniValue::VOBJ);
    entryToJSON(info, *it);
    return info;
}

UniValue getmempoolinfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getmempoolinfo\n"
            "\nReturns details on the active state of the TX memory pool.\n"
            "\nResult:\n"
            "{\n"
            "  \"size\": xxxxx,               (numeric) Current tx count\n"
            "  \"bytes\": xxxxx,              (numeric) Sum of all virtual transaction sizes as defined in BIP 141. Differs from actual serialized size because witness data is discounted\n"
            "  \"usage\": xxxxx,              (numeric) Total memory usage for the mempool\n"
            "  \"maxmempool\": xxxxx,         (numeric) Maximum memory usage for the mempool\n"
            "  \"mempoolminfee\": xxxxx       (numeric) Minimum fee for tx to be accepted, in " + CURRENCY_UNIT + "/kB\n"
            "}\n"
            "\nExamples:\n"
            + HelpExampleCli("getmempoolinfo", "")
            + HelpExampleRpc("getmempoolinfo", ""));

    return mempoolInfoToJSON();
}
