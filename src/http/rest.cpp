// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <http/rest.h>

#include <common/chainparams.h>
#include <http/httpserver.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/txlookup.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <rpc/blockchain.h>
#include <rpc/blockjson.h>
#include <rpc/jsonrpc.h>
#include <rpc/mempool.h>
#include <rpc/server.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/version.h>

#include <univalue.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Answers HTTP requests for headers, blocks, transactions, unspent outputs and node status as raw
// bytes, hex or JSON. StartREST registers the uri_prefixes table with the HTTP server, which then
// calls the handler of a matching prefix. A handler first refuses requests during warm-up, splits
// the format off the path and checks the parameters, then collects its data and writes one reply.
// Handlers that read the block index, the active chain or the coins themselves do so in a short
// scope under cs_main and send after leaving it. A handler's result is true after a success reply
// and false after RESTERR has sent the error.
const struct {
    RetFormat rf;
    const char* name;
} rf_names[] = {
    {RF_UNDEF, ""},
    {RF_BINARY, "bin"},
    {RF_HEX, "hex"},
    {RF_JSON, "json"},
};

// One unspent output in a getutxos reply.
struct CCoin {
    uint32_t nTxVer; // the version of the transaction that made the output
    uint32_t nHeight; // its block's height; MEMPOOL_HEIGHT for a pool transaction
    CTxOut out;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        // The order of these three fields is the layout of each output in the .bin and .hex
        // getutxos replies, so moving one changes what clients read.
        READWRITE(nTxVer);
        READWRITE(nHeight);
        READWRITE(out);
    }
};

// The constant false lets a caller send the error and leave in a single return statement.
bool RESTERR(HTTPRequest* req, enum HTTPStatusCode status, const std::string& message)
{
    req->WriteHeader("Content-Type", "text/plain");
    req->WriteReply(status, message + "\r\n");
    return false;
}

// On false the 503 reply has already been written, so the caller must return without writing
// another.
bool CheckWarmup(HTTPRequest* req)
{
    std::string statusmessage;
    if (RPCIsInWarmup(&statusmessage)) {
        return RESTERR(req, HTTP_SERVICE_UNAVAILABLE, "Service temporarily unavailable: " + statusmessage);
    }
    return true;
}

// The success reply of the three-format endpoints: the same bytes raw or
// as hex, or the JSON value.
bool WriteSerialized(HTTPRequest* req, RetFormat rf, const CDataStream& ss)
{
    // Anything but RF_BINARY is written as hex, so callers come here only from their RF_BINARY and
    // RF_HEX cases. The raw form gets no newline, because an extra byte would become part of the
    // data.
    if (rf == RF_BINARY) {
        req->WriteHeader("Content-Type", "application/octet-stream");
        req->WriteReply(HTTP_OK, ss.str());
    } else {
        req->WriteHeader("Content-Type", "text/plain");
        req->WriteReply(HTTP_OK, HexStr(ss.begin(), ss.end()) + "\n");
    }
    return true;
}

bool WriteJSON(HTTPRequest* req, const UniValue& value)
{
    req->WriteHeader("Content-Type", "application/json");
    req->WriteReply(HTTP_OK, value.write() + "\n");
    return true;
}

// Kept apart from FormatNotFound because ParseGetUtxosRequest needs the text without sending a
// reply.
std::string FormatNotFoundMessage()
{
    return "output format not found (available: " + AvailableDataFormatsString() + ")";
}

bool FormatNotFound(HTTPRequest* req)
{
    return RESTERR(req, HTTP_NOT_FOUND, FormatNotFoundMessage());
}

bool JSONOnlyFormatNotFound(HTTPRequest* req)
{
    return RESTERR(req, HTTP_NOT_FOUND, "output format not found (available: json)");
}

// A block or transaction id in a path: exactly 64 hex digits, display order.
bool ParseHashStrict(const std::string& strReq, uint256& v)
{
    // Both tests come before SetHex, so v is unchanged when the result is false.
    if (!IsHex(strReq) || strReq.size() != 64) return false;
    v.SetHex(strReq);
    return true;
}

// The common start of the tx and block paths "<hash>.<format>": the warm-up
// check, the format split and the hash. False after an error reply.
bool ParseHashRequest(HTTPRequest* req, const std::string& strURIPart, std::string& hashStr, RetFormat& rf,
                      uint256& hash)
{
    if (!CheckWarmup(req)) return false;
    rf = ParseDataFormat(hashStr, strURIPart);
    // An unknown suffix is still part of hashStr here, so 64 digits followed by ".xml" make 68
    // characters and get this 400. The same digits with no suffix at all pass, and the caller's
    // format switch answers 404.
    if (!ParseHashStrict(hashStr, hash)) return RESTERR(req, HTTP_BAD_REQUEST, "Invalid hash: " + hashStr);
    return true;
}

// Splits at every '/', keeping empty pieces ("a//b" has three).
std::vector<std::string> SplitPath(const std::string& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t pos = s.find('/', start);
        // The piece is stored before the test for the end, so the text behind the last '/' is kept
        // too: "a/" gives "a" and "", and an empty string gives one empty piece.
        parts.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return parts;
}

// A count read the way strtol reads it (leading blanks and a sign allowed,
// reading stops at the first non-digit, no digits give 0), saturated to
// the signed 32-bit range so that a huge count stays out of range rather
// than wrapping into it.
int32_t ReadCount(const std::string& s)
{
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    // The clamp comes before the cast. 4294967297 becomes 2147483647 here and is refused by
    // rest_headers, while a plain cast could turn it into 1. Numbers too large for long long are
    // already saturated by strtoll.
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Walks forward from the given block along the active chain and returns up to count headers, the
// named block first.
bool rest_headers(HTTPRequest* req, const std::string& strURIPart)
{
    if (!CheckWarmup(req)) return false;
    std::string param;
    const RetFormat rf = ParseDataFormat(param, strURIPart);
    const std::vector<std::string> path = SplitPath(param);
    if (path.size() != 2) {
        return RESTERR(req, HTTP_BAD_REQUEST, "No header count specified. Use /rest/headers/<count>/<hash>.<ext>.");
    }
    const int32_t count = ReadCount(path[0]);
    // This must precede headers.reserve(count): a negative count converted to size_t would ask for
    // an enormous allocation. Text without digits reads as 0 and is refused here as well.
    if (count < 1 || count > 2000) return RESTERR(req, HTTP_BAD_REQUEST, "Header count out of range: " + path[0]);

    uint256 hash;
    if (!ParseHashStrict(path[1], hash)) return RESTERR(req, HTTP_BAD_REQUEST, "Invalid hash: " + path[1]);

    std::vector<const CBlockIndex*> headers;
    headers.reserve(count);
    std::vector<BlockChainFacts> facts;
    {
        // Held for both the lookup and the walk, so that the chain cannot be reorganised between
        // two steps.
        LOCK(cs_main);
        BlockMap::const_iterator it = mapBlockIndex.find(hash);
        const CBlockIndex* pindex = (it != mapBlockIndex.end()) ? it->second : nullptr;
        // An unknown hash, or a block off the active chain, is no error: the list stays empty and
        // the reply is an empty array or no header bytes. The walk also ends at the tip, so asking
        // for 5 headers from two blocks below it returns 3.
        while (pindex != nullptr && chainActive.Contains(pindex)) {
            headers.push_back(pindex);
            if (headers.size() == (size_t)count) break;
            pindex = chainActive.Next(pindex);
        }
        // What the JSON reads of the active chain (confirmations, next
        // block), at the moment of the walk; the objects are built outside.
        if (rf == RF_JSON) {
            facts.reserve(headers.size());
            for (const CBlockIndex* header : headers) facts.push_back(GetBlockChainFacts(header));
        }
    }
    UniValue jsonHeaders(UniValue::VARR);
    // facts is filled only for JSON and then runs parallel to headers, index by index. For the
    // other formats it is empty and this loop does nothing.
    for (size_t i = 0; i < facts.size(); i++) jsonHeaders.push_back(blockheaderToJSON(headers[i], facts[i]));

    switch (rf) {
    case RF_BINARY:
    case RF_HEX: {
        CDataStream ssHeader(SERTYPE_NETWORK, PROTOCOL_VERSION);
        // The headers are written back to back with no count in front, so a client learns their
        // number from the length of the reply.
        for (const CBlockIndex* pindex : headers) ssHeader << pindex->GetBlockHeader();
        return WriteSerialized(req, rf, ssHeader);
    }
    case RF_JSON:
        return WriteJSON(req, jsonHeaders);
    default:
        return FormatNotFound(req);
    }
}

bool rest_block(HTTPRequest* req, const std::string& strURIPart, bool showTxDetails)
{
    std::string hashStr;
    RetFormat rf;
    uint256 hash;
    if (!ParseHashRequest(req, strURIPart, hashStr, rf, hash)) return false;

    const CBlockIndex* pblockindex;
    BlockChainFacts facts; // the active chain as the JSON reports it, at the lookup
    {
        LOCK(cs_main);
        BlockMap::const_iterator it = mapBlockIndex.find(hash);
        if (it == mapBlockIndex.end()) return RESTERR(req, HTTP_NOT_FOUND, hashStr + " not found");
        pblockindex = it->second;
        // Taken in the same lock scope as the lookup, because blockToJSON runs later without the
        // lock and needs values from one moment.
        if (rf == RF_JSON) facts = GetBlockChainFacts(pblockindex);
    }
    // Read, parsed and checked without cs_main (as getblock does).
    CBlock block;
    // Only READ goes on. The other two outcomes are both 404, but the text tells a client whether
    // the data was pruned.
    switch (ReadStoredBlock(block, pblockindex, Params().GetConsensus())) {
    case StoredBlock::READ:
        break;
    case StoredBlock::PRUNED:
        return RESTERR(req, HTTP_NOT_FOUND, hashStr + " not available (pruned data)");
    case StoredBlock::UNREADABLE:
        return RESTERR(req, HTTP_NOT_FOUND, hashStr + " not found");
    }
    UniValue objBlock;
    if (rf == RF_JSON) objBlock = blockToJSON(block, pblockindex, facts, showTxDetails);

    switch (rf) {
    case RF_BINARY:
    case RF_HEX: {
        // Blocks and transactions add RPCSerializationFlags() to the version, whereas the headers
        // and getutxos replies use the plain PROTOCOL_VERSION.
        CDataStream ssBlock(SERTYPE_NETWORK, PROTOCOL_VERSION | RPCSerializationFlags());
        ssBlock << block;
        return WriteSerialized(req, rf, ssBlock);
    }
    case RF_JSON:
        return WriteJSON(req, objBlock);
    // Reached when the path had no format suffix. The block has been looked up and read by then,
    // so an unknown hash is reported before a missing format.
    default:
        return FormatNotFound(req);
    }
}

// Fixes the third argument of rest_block, since the handlers in uri_prefixes take only two.
bool rest_block_extended(HTTPRequest* req, const std::string& strURIPart)
{
    return rest_block(req, strURIPart, true);
}

bool rest_block_notxdetails(HTTPRequest* req, const std::string& strURIPart)
{
    return rest_block(req, strURIPart, false);
}

// The JSON-only endpoints: the parameter part is not looked at.
bool rest_json_only(HTTPRequest* req, const std::string& strURIPart, UniValue (*build)())
{
    if (!CheckWarmup(req)) return false;
    std::string param;
    const RetFormat rf = ParseDataFormat(param, strURIPart);
    if (rf != RF_JSON) return JSONOnlyFormatNotFound(req);
    return WriteJSON(req, build());
}

UniValue ChainInfoJSON()
{
    // The RPC function is called directly, not through the RPC server, so the request is made by
    // hand with an empty parameter array.
    JSONRPCRequest jsonRequest;
    jsonRequest.params = UniValue(UniValue::VARR);
    return getblockchaininfo(jsonRequest);
}

// Gives mempoolToJSON the shape without arguments that rest_json_only expects; mempoolInfoToJSON
// already has it and is passed as it is.
UniValue MempoolContentsJSON()
{
    return mempoolToJSON(true);
}

bool rest_chaininfo(HTTPRequest* req, const std::string& strURIPart)
{
    return rest_json_only(req, strURIPart, &ChainInfoJSON);
}

bool rest_mempool_info(HTTPRequest* req, const std::string& strURIPart)
{
    return rest_json_only(req, strURIPart, &mempoolInfoToJSON);
}

bool rest_mempool_contents(HTTPRequest* req, const std::string& strURIPart)
{
    return rest_json_only(req, strURIPart, &MempoolContentsJSON);
}

bool rest_tx(HTTPRequest* req, const std::string& strURIPart)
{
    std::string hashStr;
    RetFormat rf;
    uint256 hash;
    if (!ParseHashRequest(req, strURIPart, hashStr, rf, hash)) return false;

    SharedTransaction tx;
    uint256 hashBlock;
    // Called without cs_main held by this handler. hashBlock is an output here and is handed on to
    // TxToJSON for the JSON form.
    if (!GetTransaction(hash, tx, Params().GetConsensus(), hashBlock, true)) {
        return RESTERR(req, HTTP_NOT_FOUND, hashStr + " not found");
    }

    switch (rf) {
    case RF_BINARY:
    case RF_HEX: {
        CDataStream ssTx(SERTYPE_NETWORK, PROTOCOL_VERSION | RPCSerializationFlags());
        ssTx << *tx;
        return WriteSerialized(req, rf, ssTx);
    }
    case RF_JSON: {
        UniValue objTx(UniValue::VOBJ);
        {
            // The inner scope ends before WriteJSON, so the lock is not held while the reply is
            // formatted and sent.
            LOCK(cs_main);
            TxToJSON(*tx, hashBlock, objTx);
        }
        return WriteJSON(req, objTx);
    }
    default:
        return FormatNotFound(req);
    }
}

// Reads outpoints from the path pieces "txid-n" (after an optional
// "checkmempool"). False on a piece that does not parse.
bool ParseOutpointPieces(const std::vector<std::string>& uriParts, bool& fCheckMemPool,
                         std::vector<COutPoint>& vOutPoints)
{
    size_t first = 0;
    // The word counts only as the first piece; further on it is read as an outpoint and fails to
    // parse. The flag is only ever set here, never cleared, so the caller's default stands without
    // it.
    if (!uriParts.empty() && uriParts[0] == "checkmempool") {
        fCheckMemPool = true;
        first = 1;
    }
    for (size_t i = first; i < uriParts.size(); i++) {
        const std::string& piece = uriParts[i];
        const size_t dash = piece.find('-');
        const std::string strTxid = piece.substr(0, dash);
        const std::string strOutput = dash == std::string::npos ? piece : piece.substr(dash + 1);
        int32_t nOutput;
        // On false, outpoints from earlier pieces may already be in vOutPoints, so the caller must
        // not use the list.
        if (!ParseInt32(strOutput, &nOutput) || !IsHex(strTxid)) return false;
        uint256 txid;
        txid.SetHex(strTxid);
        vOutPoints.push_back(COutPoint(txid, (uint32_t)nOutput));
    }
    return true;
}

// Looks up each requested outpoint and replies with the chain tip, a map of hits and the outputs
// that were found.
bool rest_getutxos(HTTPRequest* req, const std::string& strURIPart)
{
    if (!CheckWarmup(req)) return false;
    std::string param;
    const RetFormat rf = ParseDataFormat(param, strURIPart);
    GetUtxosRequest request;
    int status;
    std::string error;
    // status and error have no useful value before this call and are read only when it returns
    // false.
    if (!ParseGetUtxosRequest(param, rf, req->ReadBody(), request, status, error)) {
        return RESTERR(req, static_cast<HTTPStatusCode>(status), error);
    }
    const bool fCheckMemPool = request.fCheckMemPool;
    const std::vector<COutPoint>& vOutPoints = request.vOutPoints;

    // One bit per outpoint, rounded up to whole bytes: 8 outpoints need 1 byte, 9 need 2.
    std::vector<unsigned char> bitmap((vOutPoints.size() + 7) / 8);
    std::vector<CCoin> outs;
    outs.reserve(vOutPoints.size());
    std::string bitmapStringRepresentation;
    bitmapStringRepresentation.reserve(vOutPoints.size());
    int chainHeight;
    uint256 chainTipHash;
    {
        // One state of the chain and the pool: the tip is read under the
        // same locks as the coins.
        LOCK2(cs_main, mempool.cs);
        // An empty backend that only serves to construct the cache; SetBackend replaces it before
        // the first lookup.
        CCoinsView viewDummy;
        CCoinsViewCache view(&viewDummy);
        CCoinsViewMemPool viewMempool(pcoinsTip, mempool);
        if (fCheckMemPool) {
            view.SetBackend(viewMempool);
        } else {
            view.SetBackend(*pcoinsTip);
        }
        for (size_t i = 0; i < vOutPoints.size(); i++) {
            CCoins coins;
            const uint256& hash = vOutPoints[i].hash;
            bool hit = false;
            if (view.GetCoins(hash, coins)) {
                // This runs whether or not fCheckMemPool is set, so the pool is consulted here
                // even for a request that asks about the chain alone.
                mempool.pruneSpent(hash, coins);
                if (coins.IsAvailable(vOutPoints[i].n)) {
                    hit = true;
                    CCoin coin;
                    coin.nTxVer = coins.nVersion;
                    coin.nHeight = coins.nHeight;
                    coin.out = coins.vout.at(vOutPoints[i].n);
                    // Only hits are added, in request order, so a client needs the bitmap to tell
                    // which outpoint an entry answers. An outpoint asked for twice is answered
                    // twice.
                    outs.push_back(coin);
                }
            }
            bitmapStringRepresentation.append(hit ? "1" : "0");
            // The bytes fill from the lowest bit while the string reads left to right. With three
            // outpoints of which the first two are hits, the string is "110" and the byte is 3.
            // Outpoint 9 goes to bit 1 of the second byte.
            bitmap[i / 8] |= ((uint8_t)hit) << (i % 8);
        }
        chainHeight = chainActive.Height();
        chainTipHash = chainActive.Tip()->GetBlockHash();
    }

    switch (rf) {
    case RF_BINARY:
    case RF_HEX: {
        CDataStream ssGetUTXOResponse(SERTYPE_NETWORK, PROTOCOL_VERSION);
        // This order is the binary layout of the reply: height, tip hash, bitmap, outputs. The two
        // vectors carry their own element counts.
        ssGetUTXOResponse << chainHeight << chainTipHash << bitmap << outs;
        return WriteSerialized(req, rf, ssGetUTXOResponse);
    }
    // Only RF_JSON arrives here, because ParseGetUtxosRequest has already refused a request
    // without a known format.
    default: {
        UniValue objGetUTXOResponse(UniValue::VOBJ);
        objGetUTXOResponse.pushKV("chainHeight", chainHeight);
        objGetUTXOResponse.pushKV("chaintipHash", chainTipHash.GetHex());
        objGetUTXOResponse.pushKV("bitmap", bitmapStringRepresentation);
        UniValue utxos(UniValue::VARR);
        for (const CCoin& coin : outs) {
            UniValue utxo(UniValue::VOBJ);
            // Widened to 64 bits so that the full unsigned 32-bit range stays positive in the
            // JSON.
            utxo.pushKV("txvers", (int64_t)coin.nTxVer);
            utxo.pushKV("height", (int64_t)coin.nHeight);
            utxo.pushKV("value", ValueFromAmount(coin.out.nValue));
            UniValue o(UniValue::VOBJ);
            ScriptPubKeyToJSON(coin.out.scriptPubKey, o, true);
            utxo.pushKV("scriptPubKey", o);
            utxos.push_back(utxo);
        }
        objGetUTXOResponse.pushKV("utxos", utxos);
        return WriteJSON(req, objGetUTXOResponse);
    }
    }
}

// Maps path prefixes to handlers. "/rest/block/" is itself a prefix of the notxdetails path, hence
// the longer one stands first. "/rest/getutxos" has no final slash, so its parameter part starts
// with one, which ParseGetUtxosRequest drops.
const struct {
    const char* prefix;
    bool (*handler)(HTTPRequest* req, const std::string& strReq);
} uri_prefixes[] = {
    {"/rest/tx/", rest_tx},
    {"/rest/block/notxdetails/", rest_block_notxdetails},
    {"/rest/block/", rest_block_extended},
    {"/rest/chaininfo", rest_chaininfo},
    {"/rest/mempool/info", rest_mempool_info},
    {"/rest/mempool/contents", rest_mempool_contents},
    {"/rest/headers/", rest_headers},
    {"/rest/getutxos", rest_getutxos},
};

} // namespace

RetFormat ParseDataFormat(std::string& param, const std::string& strReq)
{
    const size_t pos = strReq.rfind('.');
    if (pos == std::string::npos) {
        param = strReq;
        // The first row of rf_names doubles as the fallback here and at the end, so RF_UNDEF must
        // stay on top of that table.
        return rf_names[0].rf;
    }
    const std::string suff = strReq.substr(pos + 1);
    for (const auto& name : rf_names) {
        if (suff == name.name) {
            // Only the last dot separates the format, so "a.b.json" leaves "a.b" as the parameter.
            param = strReq.substr(0, pos);
            return name.rf;
        }
    }
    // An unknown suffix stays part of the parameter.
    param = strReq;
    return rf_names[0].rf;
}

std::string AvailableDataFormatsString()
{
    std::string formats;
    // Built from rf_names, so a format added to that table shows up in the error messages by
    // itself.
    for (const auto& name : rf_names) {
        if (name.name[0] == '\0') continue;
        if (!formats.empty()) formats += ", ";
        formats += ".";
        formats += name.name;
    }
    return formats;
}

bool ParseGetUtxosRequest(const std::string& param, RetFormat rf, const std::string& strBody,
                          GetUtxosRequest& request, int& status, std::string& error)
{
    // Set in advance because all failures but one are 400; only the unknown format below changes
    // it to 404.
    status = HTTP_BAD_REQUEST;
    std::vector<std::string> uriParts;
    // Drops the leading '/'. A parameter that is empty or just "/" gives no pieces, which means
    // the outpoints must come from the body.
    if (param.length() > 1) uriParts = SplitPath(param.substr(1));

    if (strBody.empty() && uriParts.empty()) {
        error = "Error: empty request";
        return false;
    }

    bool fInputParsed = false;
    if (!uriParts.empty()) {
        if (!ParseOutpointPieces(uriParts, request.fCheckMemPool, request.vOutPoints)) {
            error = "Parse error";
            return false;
        }
        // "/checkmempool" alone ends here even when a body was sent; a request by body carries
        // that choice in its flag byte instead.
        if (request.vOutPoints.empty()) {
            error = "Error: empty request";
            return false;
        }
        fInputParsed = true;
    }

    switch (rf) {
    case RF_HEX:
    case RF_BINARY: {
        const std::vector<unsigned char> body =
            rf == RF_HEX ? ParseHex(strBody) : std::vector<unsigned char>(strBody.begin(), strBody.end());
        if (!body.empty()) {
            // Outpoints come from the path or from the body, never merged from both.
            if (fInputParsed) {
                error = "Combination of URI scheme inputs and raw post data is not allowed";
                return false;
            }
            // The list grows in bounded chunks as outpoints are actually
            // read, so a huge declared count costs nothing.
            try {
                CDataStream oss(body, SERTYPE_NETWORK, PROTOCOL_VERSION);
                uint8_t flag;
                oss >> flag;
                oss >> request.vOutPoints;
                // Assigned after the list has been read, so a body that ends too early leaves the
                // flag as it was.
                request.fCheckMemPool = flag != 0;
            } catch (const std::ios_base::failure&) {
                // Removes outpoints read before the data ran out, so that a failed request leaves
                // no partial list behind.
                request.vOutPoints.clear();
                error = "Parse error";
                return false;
            }
        }
        break;
    }
    case RF_JSON:
        // A JSON request must name its outpoints in the path; a body alone does not count as
        // input.
        if (!fInputParsed) {
            error = "Error: empty request";
            return false;
        }
        break;
    default:
        status = HTTP_NOT_FOUND;
        error = FormatNotFoundMessage();
        return false;
    }

    // Checked after both sources have been read, so one limit covers path and body alike: 15
    // outpoints pass, 16 are refused.
    if (request.vOutPoints.size() > MAX_GETUTXOS_OUTPOINTS) {
        error = strprintf("Error: max outpoints exceeded (max: %d, tried: %d)", MAX_GETUTXOS_OUTPOINTS,
                          request.vOutPoints.size());
        return false;
    }
    return true;
}

bool StartREST()
{
    // false asks for a prefix match instead of an exact one, which lets the hash, count and format
    // follow the registered text.
    for (const auto& up : uri_prefixes) RegisterHTTPHandler(up.prefix, false, up.handler);
    return true;
}

void InterruptREST()
{
}

void StopREST()
{
    // Uses the same prefix and match flag as StartREST, so both must change together for the
    // entries to be found again.
    for (const auto& up : uri_prefixes) UnregisterHTTPHandler(up.prefix, false);
}
