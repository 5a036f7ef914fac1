// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The raw-transaction command table and the commands that build, decode,
// fetch and submit serialized transactions without a wallet. Signing lives
// in rawsign.cpp and the output proofs in txoutproof.cpp.

#include "rpc/rawtransaction.h"

#include "base58.h"
#include "core_io.h"
#include "primitives/transaction.h"
#include "rpc/server.h"
#include "script/script.h"
#include "script/standard.h"
#include "util/strencodings.h"

#include <limits>
#include <set>
#include <stdexcept>

namespace {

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

    RPCTypeCheck(request.params, {UniValue::VARR, UniValue::VOBJ, UniValue::VNUM}, true);
    if (request.params[0].isNull() || request.params[1].isNull())
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, arguments 1 and 2 must be non-null");

    const UniValue& inputs = request.params[0].get_array();
    const UniValue& sendTo = request.params[1].get_obj();

    CMutableTransaction rawTx;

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

        const UniValue& vout_v = find_value(o, "vout");
        if (!vout_v.isNum())
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, missing vout key");
        int nOutput = vout_v.get_int();
        if (nOutput < 0)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, vout must be positive");

        // A lock time only binds when some input is not final.
        uint32_t nSequence = (rawTx.nLockTime ? CTxIn::FINAL_SEQUENCE - 1 : CTxIn::FINAL_SEQUENCE);

        const UniValue& sequenceObj = find_value(o, "sequence");
        if (sequenceObj.isNum()) {
            int64_t seqNr64 = sequenceObj.get_int64();
            if (seqNr64 < 0 || seqNr64 > std::numeric_limits<uint32_t>::max())
                throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, sequence number is out of range");
            nSequence = (uint32_t)seqNr64;
        }

        rawTx.vin.push_back(CTxIn(COutPoint(txid, nOutput), CScript(), nSequence));
    }

    std::set<CKorvaneAddress> setAddress;
    for (const std::string& name_ : sendTo.getKeys()) {
        if (name_ == "data") {
            std::vector<unsigned char> data = ParseHexV(sendTo[name_].getValStr(), "Data");
            rawTx.vout.push_back(CTxOut(0, CScript() << OP_RETURN << data));
        } else {
            CKorvaneAddress address(name_);
            if (!address.IsValid())
                throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, std::string("Invalid Vestralon address: ") + name_);
            if (setAddress.count(address))
                throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, std::string("Invalid parameter, duplicated address: ") + name_);
            setAddress.insert(address);

            CScript scriptPubKey = GetScriptForDestination(address.Get());
            CAmount nAmount = AmountFromValue(sendTo[name_]);
            rawTx.vout.push_back(CTxOut(nAmount, scriptPubKey));
        }
    }

    return EncodeHexTx(rawTx);
}

// Rows in the order start-up registers them.
const CRPCCommand commands[] = {
    //  category              name                      actor (function)         okSafeMode  argNames
    //  --------------------- ------------------------  -----------------------  ----------  ----------
    // { "rawtransactions",    "getrawtransaction",      &getrawtransaction,      true,       {"txid", "verbose"} },
    { "rawtransactions",    "createrawtransaction",   &createrawtransaction,   true,       {"inputs", "outputs", "locktime"} },
    // { "rawtransactions",    "decoderawtransaction",   &decoderawtransaction,   true,       {"hexstring"} },
    // { "rawtransactions",    "decodescript",           &decodescript,           true,       {"hexstring"} },
    // { "rawtransactions",    "sendrawtransaction",     &sendrawtransaction,     false,      {"hexstring", "allowhighfees"} },
    // { "rawtransactions",    "signrawtransaction",     &signrawtransaction,     false,      {"hexstring", "prevtxs", "privkeys", "sighashtype"} },
    // { "blockchain",         "gettxoutproof",          &gettxoutproof,          true,       {"txids", "blockhash"} },
    // { "blockchain",         "verifytxoutproof",       &verifytxoutproof,       true,       {"proof"} },
};

} // namespace

void RegisterRawTransactionRPCCommands(CRPCTable& t)
{
    for (const CRPCCommand& row : commands)
        t.appendCommand(row.name, &row);
}
