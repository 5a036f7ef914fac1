// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The raw-transaction command table and the commands that build, decode,
// fetch and submit serialized transactions without a wallet. Signing lives
// in rawsign.cpp and the output proofs in txoutproof.cpp.

#include <rpc/rawtransaction.h>

#include <rpc/register.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/coins.h>
#include <node/txlookup.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <rpc/blockjson.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/sync.h>

#include <limits>
#include <set>
#include <utility>
#include <stdexcept>

// Turns one address text into its output script and records the address in setAddress, which the
// caller keeps across all outputs of one transaction so that a second use of an address throws.
// Both checks come before the insert, so a refused address leaves the set unchanged.
CScript RecipientScript(const std::string& name_, std::set<CKorvaneAddress>& setAddress)
{
    CKorvaneAddress address(name_);
    if (!address.IsValid())
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, std::string("Invalid Vestralon address: ") + name_);
    if (setAddress.count(address))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, std::string("Invalid parameter, duplicated address: ") + name_);
    setAddress.insert(address);
    return GetScriptForDestination(address.Get());
}

namespace {

// The help lines of the transaction object's keys, "txid" to "vout".
std::string TxObjectHelp()
{
    // Both getrawtransaction and decoderawtransaction fill their objects through TxToJSON, so they
    // share this text. The outer braces are left to the callers, which lets getrawtransaction put
    // hex before these keys and the block keys after them.
    return std::string(
        "  \"txid\" : \"id\",        (string) The transaction id\n"
        "  \"hash\" : \"id\",        (string) The transaction hash (differs from txid for witness transactions)\n"
        "  \"size\" : n,             (numeric) The transaction size\n"
        "  \"vsize\" : n,            (numeric) The virtual transaction size (differs from size for witness transactions)\n"
        "  \"version\" : n,          (numeric) The version\n"
        "  \"locktime\" : ttt,       (numeric) The lock time\n"
        "  \"vin\" : [               (array of json objects)\n"
        "     {\n"
        "       \"txid\": \"id\",    (string) The transaction id\n"
        "       \"vout\": n,         (numeric) The output number\n"
        "       \"scriptSig\": {     (json object) The script\n"
        "         \"asm\": \"asm\",  (string) asm\n"
        "         \"hex\": \"hex\"   (string) hex\n"
        "       },\n"
        "       \"txinwitness\": [\"hex\", ...] (array of string) hex-encoded witness data (if any)\n"
        "       \"sequence\": n     (numeric) The script sequence number\n"
        "     }\n"
        "     ,...\n"
        "  ],\n"
        "  \"vout\" : [             (array of json objects)\n"
        "     {\n"
        "       \"value\" : x.xxx,            (numeric) The value in " + CURRENCY_UNIT + "\n"
        "       \"n\" : n,                    (numeric) index\n"
        "       \"scriptPubKey\" : {          (json object)\n"
        "         \"asm\" : \"asm\",          (string) the asm\n"
        "         \"hex\" : \"hex\",          (string) the hex\n"
        "         \"reqSigs\" : n,            (numeric) The required sigs\n"
        "         \"type\" : \"pubkeyhash\",  (string) The type, eg 'pubkeyhash'\n"
        "         \"addresses\" : [           (json array of string)\n"
        "           \"address\"        (string) Vestralon address\n"
        "           ,...\n"
        "         ]\n"
        "       }\n"
        "     }\n"
        "     ,...\n"
        "  ],\n");
}


// Looks the transaction up by id and gives either its hex or, with verbose, an object holding the
// same hex plus the decoded fields. The hex is made before the two cases part, so both forms of
// the answer agree.
UniValue getrawtransaction(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "getrawtransaction \"txid\" ( verbose )\n"
            "\nNOTE: By default this function only works for mempool transactions. If the -txindex option is\n"
            "enabled, it also works for blockchain transactions.\n"
            "DEPRECATED: for now, it also works for transactions with unspent outputs.\n"
            "\nReturn the raw transaction data.\n"
            "\nIf verbose is 'true', returns an Object with information about 'txid'.\n"
            "If verbose is 'false' or omitted, returns a string that is serialized, hex-encoded data for 'txid'.\n"
            "\nArguments:\n"
            "1. \"txid\"      (string, required) The transaction id\n"
            "2. verbose       (bool, optional, default=false) If false, return a string, otherwise return a json object\n"
            "\nResult (if verbose is not set or set to false):\n"
            "\"data\"      (string) The serialized, hex-encoded data for 'txid'\n"
            "\nResult (if verbose is set to true):\n"
            "{\n"
            "  \"hex\" : \"data\",       (string) The serialized, hex-encoded data for 'txid'\n"
            + TxObjectHelp() +
            "  \"blockhash\" : \"hash\",   (string) the block hash\n"
            "  \"confirmations\" : n,      (numeric) The confirmations\n"
            "  \"time\" : ttt,             (numeric) The transaction time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"blocktime\" : ttt         (numeric) The block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "}\n"
            "\nExamples:\n"
            + HelpExampleCli("getrawtransaction", "\"mytxid\"")
            + HelpExampleCli("getrawtransaction", "\"mytxid\" true")
            + HelpExampleRpc("getrawtransaction", "\"mytxid\", true"));

    // Held for the whole command, so the lookup and the block details TxToJSON adds come from the
    // same chain state.
    LOCK(cs_main);

    uint256 hash = ParseHashV(request.params[0], "parameter 1");

    bool fVerbose = false;
    // Numbers are accepted beside booleans, with a nonzero one meaning true, so 1 and true give
    // the same answer. An explicit null is neither and throws, unlike a parameter left out.
    if (request.params.size() > 1) {
        if (request.params[1].isNum()) {
            if (request.params[1].get_int() != 0)
                fVerbose = true;
        } else if (request.params[1].isBool()) {
            fVerbose = request.params[1].isTrue();
        } else {
            throw JSONRPCError(RPC_ERR_TYPE, "Invalid type provided. Verbose parameter must be a boolean.");
        }
    }

    SharedTransaction tx;
    uint256 hashBlock;
    // hashBlock comes back as the block that holds the transaction and stays null for one in the
    // pool. The final true also permits the lookup through unspent outputs that the help text
    // calls deprecated. The error text depends on fTxIndex, because without the index a confirmed
    // transaction may exist and still not be found.
    if (!GetTransaction(hash, tx, Params().GetConsensus(), hashBlock, true))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY,
                           std::string(fTxIndex ? "No such mempool or blockchain transaction"
                                                : "No such mempool transaction. Use -txindex to enable blockchain transaction queries") +
                               ". Use gettransaction for wallet transactions.");

    // RPCSerializationFlags lets the node's settings decide the serialized form of the hex, such
    // as whether witness data is included.
    std::string strHex = EncodeHexTx(*tx, RPCSerializationFlags());
    if (!fVerbose)
        return strHex;

    UniValue result(UniValue::VOBJ);
    result.pushKV("hex", strHex);
    // Adds its keys to the object that already has hex, so hex stays first. A null hashBlock means
    // there is no block to report.
    TxToJSON(*tx, hashBlock, result);
    return result;
}

// Builds the transaction in a fixed order: lock time, inputs, outputs. Nothing here looks at the
// chain, so the inputs are not checked to exist and no fee is worked out; the caller must add any
// change output, or the difference between inputs and outputs goes to fees.
UniValue createrawtransaction(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 2 || request.params.size() > 3)
        throw std::runtime_error(
            "createrawtransaction [{\"txid\":\"id\",\"vout\":n},...] {\"address\":amount,\"data\":\"hex\",...} ( locktime )\n"
            "\nCreate a transaction spending the given inputs and creating new outputs.\n"
            "Outputs can be addresses or data.\n"
            "Returns hex-encoded raw transaction.\n"
            "Note that the transaction's inputs are not signed, and\n"
            "it is not stored in the wallet or transmitted to the network.\n"

            "\nArguments:\n"
            "1. \"inputs\"                (array, required) A json array of json objects\n"
            "     [\n"
            "       {\n"
            "         \"txid\":\"id\",    (string, required) The transaction id\n"
            "         \"vout\":n,         (numeric, required) The output number\n"
            "         \"sequence\":n      (numeric, optional) The sequence number\n"
            "       } \n"
            "       ,...\n"
            "     ]\n"
            "2. \"outputs\"               (object, required) a json object with outputs\n"
            "    {\n"
            "      \"address\": x.xxx,    (numeric or string, required) The key is the Vestralon address, the numeric value (can be string) is the " + CURRENCY_UNIT + " amount\n"
            "      \"data\": \"hex\"      (string, required) The key is \"data\", the value is hex encoded data\n"
            "      ,...\n"
            "    }\n"
            "3. locktime                  (numeric, optional, default=0) Raw locktime. Non-0 value also locktime-activates inputs\n"
            "\nResult:\n"
            "\"transaction\"              (string) hex string of the transaction\n"

            "\nExamples:\n"
            + HelpExampleCli("createrawtransaction", "\"[{\\\"txid\\\":\\\"myid\\\",\\\"vout\\\":0}]\" \"{\\\"address\\\":0.01}\"")
            + HelpExampleCli("createrawtransaction", "\"[{\\\"txid\\\":\\\"myid\\\",\\\"vout\\\":0}]\" \"{\\\"data\\\":\\\"00010203\\\"}\"")
            + HelpExampleRpc("createrawtransaction", "\"[{\\\"txid\\\":\\\"myid\\\",\\\"vout\\\":0}]\", \"{\\\"address\\\":0.01}\"")
            + HelpExampleRpc("createrawtransaction", "\"[{\\\"txid\\\":\\\"myid\\\",\\\"vout\\\":0}]\", \"{\\\"data\\\":\\\"00010203\\\"}\""));

    // Nulls are let through for the sake of the optional locktime, so the two required parameters
    // need their own null test right after.
    RPCTypeCheck(request.params, {UniValue::VARR, UniValue::VOBJ, UniValue::VNUM}, true);
    if (request.params[0].isNull() || request.params[1].isNull())
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, arguments 1 and 2 must be non-null");

    const UniValue& inputs = request.params[0].get_array();
    const UniValue& sendTo = request.params[1].get_obj();

    CMutableTransaction rawTx;

    // Comes before the inputs, because their default sequence number depends on whether the lock
    // time is zero. Reading into 64 bits lets the range test see overflow: 4294967295 is accepted,
    // and 4294967296 is refused instead of wrapping to 0.
    if (request.params.size() > 2 && !request.params[2].isNull()) {
        int64_t nLockTime = request.params[2].get_int64();
        if (nLockTime < 0 || nLockTime > std::numeric_limits<uint32_t>::max())
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, locktime out of range");
        rawTx.nLockTime = nLockTime;
    }

    for (unsigned int idx = 0; idx < inputs.size(); idx++) {
        const UniValue& input = inputs[idx];
        const UniValue& o = input.get_obj();

        uint256 txid = ParseHashO(o, "txid");

        // find_value gives a null value for an absent key, so a missing vout and one of the wrong
        // type end in the same error.
        const UniValue& vout_v = find_value(o, "vout");
        if (!vout_v.isNum())
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, missing vout key");
        int nOutput = vout_v.get_int();
        if (nOutput < 0)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, vout must be positive");

        // A lock time only binds when some input is not final.
        uint32_t nSequence = (rawTx.nLockTime ? CTxIn::FINAL_SEQUENCE - 1 : CTxIn::FINAL_SEQUENCE);

        const UniValue& sequenceObj = find_value(o, "sequence");
        // An absent sequence is null, not a number, and leaves the default. A given one replaces
        // it outright: with 4294967295 on every input, a nonzero lock time is not enforced.
        if (sequenceObj.isNum()) {
            int64_t seqNr64 = sequenceObj.get_int64();
            if (seqNr64 < 0 || seqNr64 > std::numeric_limits<uint32_t>::max())
                throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, sequence number is out of range");
            nSequence = (uint32_t)seqNr64;
        }

        // The empty CScript is the signature's place, which signrawtransaction can fill in later.
        rawTx.vin.push_back(CTxIn(COutPoint(txid, nOutput), CScript(), nSequence));
    }

    std::set<CKorvaneAddress> setAddress;
    // Outputs follow the order of the object's keys, so the caller decides each output's index.
    // The name "data" is reserved for a data output and is not tried as an address.
    for (const std::string& name_ : sendTo.getKeys()) {
        if (name_ == "data") {
            std::vector<unsigned char> data = ParseHexV(sendTo[name_].getValStr(), "Data");
            // An OP_RETURN output can never be spent, so its value is 0 and no coins are lost in
            // it. The hex 00010203 becomes the script 6a 04 00 01 02 03: the opcode, the push
            // length and the four bytes.
            rawTx.vout.push_back(CTxOut(0, CScript() << OP_RETURN << data));
        } else {
            CScript scriptPubKey = RecipientScript(name_, setAddress);
            // Takes a number or a string: 0.01 becomes 1000000 dorniels. Zero is accepted, while
            // negative, too large or too finely divided amounts throw.
            CAmount nAmount = AmountFromValue(sendTo[name_]);
            rawTx.vout.push_back(CTxOut(nAmount, scriptPubKey));
        }
    }

    return EncodeHexTx(rawTx);
}

// Decodes the given bytes without looking the transaction up, so it need not be known to the node
// and the outputs it spends need not exist.
UniValue decoderawtransaction(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "decoderawtransaction \"hexstring\"\n"
            "\nReturn a JSON object representing the serialized, hex-encoded transaction.\n"
            "\nArguments:\n"
            "1. \"hexstring\"      (string, required) The transaction hex string\n"
            "\nResult:\n"
            "{\n"
            + TxObjectHelp() +
            "}\n"
            "\nExamples:\n"
            + HelpExampleCli("decoderawtransaction", "\"hexstring\"")
            + HelpExampleRpc("decoderawtransaction", "\"hexstring\""));

    LOCK(cs_main);
    RPCTypeCheck(request.params, {UniValue::VSTR});

    CMutableTransaction mtx;
    // The last argument also lets the decoder try the form without witness data. That matters for
    // a transaction with no inputs, as createrawtransaction gives for an empty list: its zero
    // input count looks like the marker of the witness form.
    if (!DecodeHexTx(mtx, request.params[0].get_str(), true))
        throw JSONRPCError(RPC_ERR_DESERIALIZATION, "TX decode failed");

    UniValue result(UniValue::VOBJ);
    // The null block hash tells TxToJSON that no block is known, so the object gets no block keys.
    // mtx is moved from and must not be used afterwards.
    TxToJSON(CTransaction(std::move(mtx)), uint256(), result);
    return result;
}

// Works on the script bytes alone and takes no lock, as it reads no chain state.
UniValue decodescript(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "decodescript \"hexstring\"\n"
            "\nDecode a hex-encoded script.\n"
            "\nArguments:\n"
            "1. \"hexstring\"     (string, required) the hex encoded script\n"
            "\nResult:\n"
            "{\n"
            "  \"asm\":\"asm\",   (string) Script public key\n"
            "  \"reqSigs\": n,    (numeric) The required signatures\n"
            "  \"type\":\"type\", (string) The output type\n"
            "  \"addresses\": [   (json array of string)\n"
            "     \"address\"     (string) Vestralon address\n"
            "     ,...\n"
            "  ],\n"
            "  \"p2sh\",\"address\" (string) address of P2SH script wrapping this redeem script (not returned if the script is already a P2SH).\n"
            "}\n"
            "\nExamples:\n"
            + HelpExampleCli("decodescript", "\"hexstring\"")
            + HelpExampleRpc("decodescript", "\"hexstring\""));

    RPCTypeCheck(request.params, {UniValue::VSTR});

    UniValue r(UniValue::VOBJ);
    CScript script;
    // ParseHexV refuses empty text, so that case is kept apart here and leaves script empty rather
    // than throwing.
    if (request.params[0].get_str().size() > 0) {
        std::vector<unsigned char> scriptData(ParseHexV(request.params[0], "argument"));
        script = CScript(scriptData.begin(), scriptData.end());
    } else {
        // The empty text is the empty script.
    }
    // The false leaves out the hex key, which would only repeat the argument. The type written
    // here is what the next step reads back.
    ScriptPubKeyToJSON(script, r, false);

    UniValue type = find_value(r, "type");
    if (type.isStr() && type.get_str() != "scripthash") {
        // The pay-to-script-hash form of a script that is already one would
        // be a useless second wrapping, so none is shown for those.
        r.pushKV("p2sh", CKorvaneAddress(CScriptID(script)).ToString());
    }
    return r;
}

// Checks the transaction against chain and pool, adds it to the pool if new, and announces it to
// the connected peers. Sending the same one again while it waits in the pool is no error:
// acceptance is skipped, the announcement is repeated and the same hash comes back.
UniValue sendrawtransaction(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "sendrawtransaction \"hexstring\" ( allowhighfees )\n"
            "\nSubmits raw transaction (serialized, hex-encoded) to local node and network.\n"
            "\nAlso see createrawtransaction and signrawtransaction calls.\n"
            "\nArguments:\n"
            "1. \"hexstring\"    (string, required) The hex string of the raw transaction)\n"
            "2. allowhighfees    (boolean, optional, default=false) Allow high fees\n"
            "\nResult:\n"
            "\"hex\"             (string) The transaction hash in hex\n"
            "\nExamples:\n"
            "\nCreate a transaction\n"
            + HelpExampleCli("createrawtransaction", "\"[{\\\"txid\\\" : \\\"mytxid\\\",\\\"vout\\\":0}]\" \"{\\\"myaddress\\\":0.01}\"") +
            "Sign the transaction, and get back the hex\n"
            + HelpExampleCli("signrawtransaction", "\"myhex\"") +
            "\nSend the transaction (signed hex)\n"
            + HelpExampleCli("sendrawtransaction", "\"signedhex\"") +
            "\nAs a json rpc call\n"
            + HelpExampleRpc("sendrawtransaction", "\"signedhex\""));

    // Held from the chain lookup through acceptance, so no block can be connected between the two
    // and make fHaveChain stale.
    LOCK(cs_main);
    // The check stops at the shorter list, so allowhighfees may be left out, but a null in its
    // place throws.
    RPCTypeCheck(request.params, {UniValue::VSTR, UniValue::VBOOL});

    CMutableTransaction mtx;
    if (!DecodeHexTx(mtx, request.params[0].get_str()))
        throw JSONRPCError(RPC_ERR_DESERIALIZATION, "TX decode failed");
    SharedTransaction tx(MakeSharedTransaction(std::move(mtx)));
    const uint256& hashTx = tx->GetHash();

    // The node's own fee limit, passed to AcceptToMemoryPool as the highest fee it will take. Zero
    // means no limit there, not that every fee is too high.
    CAmount nMaxRawTxFee = maxTxFee;
    if (request.params.size() > 1 && request.params[1].get_bool())
        nMaxRawTxFee = 0;

    const CCoins* existingCoins = pcoinsTip->AccessCoins(hashTx);
    bool fHaveMempool = mempool.exists(hashTx);
    // Pool transactions' coins records carry the pool height, which no
    // confirmed record reaches.
    bool fHaveChain = existingCoins && existingCoins->nHeight < 1000000000;
    if (fHaveChain)
        throw JSONRPCError(RPC_ERR_ALREADY_IN_CHAIN, "transaction already in block chain");
    // Without a connection manager the transaction could not be announced;
    // refuse before acceptance so that a failure never leaves it in the pool.
    if (!g_connman)
        throw JSONRPCError(RPC_ERR_P2P_DISABLED, "Error: Peer-to-peer functionality missing or disabled");
    if (!fHaveMempool) {
        CValidationState state;
        bool fMissingInputs = false;
        // The outcome is read in a fixed order: a rejection by the rules comes with its code and
        // reason, missing inputs get a fixed text, and other failures pass on the bare reason.
        // fMissingInputs is tested apart from state, since unknown inputs do not mark the
        // transaction invalid.
        if (!AcceptToMemoryPool(mempool, state, tx, false, &fMissingInputs, nullptr, false, nMaxRawTxFee)) {
            if (state.IsInvalid())
                throw JSONRPCError(RPC_ERR_TRANSACTION_REJECTED, strprintf("%i: %s", state.GetRejectCode(), state.GetRejectReason()));
            if (fMissingInputs)
                throw JSONRPCError(RPC_ERR_TRANSACTION_ERROR, "Missing inputs");
            throw JSONRPCError(RPC_ERR_TRANSACTION_ERROR, state.GetRejectReason());
        }
    }

    // Reached both for a newly accepted transaction and for one that was in the pool already. Only
    // the inventory, type and hash, is queued for each peer; peers that lack the transaction ask
    // for it themselves.
    CInv inv(MSG_TX, hashTx);
    g_connman->ForEachConnectedNode([&inv](CNode* pnode) { pnode->PushInventory(inv); });
    return hashTx.GetHex();
}

// Rows in the order start-up registers them.
const CRPCCommand commands[] = {
    //  category              name                      actor (function)         okSafeMode  argNames
    //  --------------------- ------------------------  -----------------------  ----------  ----------
    { "rawtransactions",    "getrawtransaction",      &getrawtransaction,      true,       {"txid", "verbose"} },
    { "rawtransactions",    "createrawtransaction",   &createrawtransaction,   true,       {"inputs", "outputs", "locktime"} },
    { "rawtransactions",    "decoderawtransaction",   &decoderawtransaction,   true,       {"hexstring"} },
    { "rawtransactions",    "decodescript",           &decodescript,           true,       {"hexstring"} },
    { "rawtransactions",    "sendrawtransaction",     &sendrawtransaction,     false,      {"hexstring", "allowhighfees"} },
    { "rawtransactions",    "signrawtransaction",     &signrawtransaction,     false,      {"hexstring", "prevtxs", "privkeys", "sighashtype"} },
    { "blockchain",         "gettxoutproof",          &gettxoutproof,          true,       {"txids", "blockhash"} },
    { "blockchain",         "verifytxoutproof",       &verifytxoutproof,       true,       {"proof"} },
};

} // namespace

void RegisterRawTransactionRPCCommands(CRPCTable& t)
{
    // row must be a reference: the table is handed the address of each element of commands, which
    // lives as long as the program. With a copy, the pointer would refer to a loop variable that
    // is gone after its step.
    for (const CRPCCommand& row : commands)
        t.appendCommand(row.name, &row);
}
