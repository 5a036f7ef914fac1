// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// signrawtransaction: signs the inputs of a serialized transaction with keys
// given in the call or the loaded wallet's, merges the signatures other
// copies carry and reports which inputs verify. Nothing is stored.

#include <rpc/rawtransaction.h>

#include <common/base58.h>
#include <common/core_io.h>
#include <key/key.h>
#include <node/coins.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <rpc/server.h>
#include <script/interpreter.h>
#include <script/keystore.h>
#include <script/script.h>
#include <script/script_error.h>
#include <script/sign.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <util/version.h>
#include <wallet/wallet.h>

#include <map>
#include <stdexcept>

namespace {

// The six standard signature-hash names; exact, upper case.
const std::map<std::string, int>& SigHashValues()
{
    // Built on the first call and kept for the life of the program. Each ANYONECANPAY row ORs the
    // flag onto its base type, so ALL|ANYONECANPAY is 0x01 | 0x80 = 0x81, and signrawtransaction
    // can mask the flag off again.
    static const std::map<std::string, int> mapSigHashValues = {
        {"ALL", SIGHASH_ALL},
        {"ALL|ANYONECANPAY", SIGHASH_ALL | SIGHASH_ANYONECANPAY},
        {"NONE", SIGHASH_NONE},
        {"NONE|ANYONECANPAY", SIGHASH_NONE | SIGHASH_ANYONECANPAY},
        {"SINGLE", SIGHASH_SINGLE},
        {"SINGLE|ANYONECANPAY", SIGHASH_SINGLE | SIGHASH_ANYONECANPAY},
    };
    // A reference to the one static map, so the iterators signrawtransaction takes from two
    // separate calls, find() and end(), belong to the same container and may be compared.
    return mapSigHashValues;
}

// Appends the error entry of one input to vErrorsRet.
void TxInErrorToJSON(const CTxIn& txin, UniValue& vErrorsRet, const std::string& strMessage)
{
    UniValue entry(UniValue::VOBJ);
    entry.pushKV("txid", txin.prevout.hash.ToString());
    // The casts keep the full unsigned 32-bit range: a final sequence shows as 4294967295, not as
    // -1.
    entry.pushKV("vout", (uint64_t)txin.prevout.n);
    // Shows the script as it stands at the call: the incoming one when the spent output was not
    // found, the merged one when verification failed.
    entry.pushKV("scriptSig", HexStr(txin.scriptSig.begin(), txin.scriptSig.end()));
    entry.pushKV("sequence", (uint64_t)txin.nSequence);
    entry.pushKV("error", strMessage);
    vErrorsRet.push_back(entry);
}

// Every transaction serialized one after another in bytes; at least one.
std::vector<CMutableTransaction> ReadVariants(const std::vector<unsigned char>& bytes)
{
    CDataStream ssData(bytes, SERTYPE_NETWORK, PROTOCOL_VERSION);
    std::vector<CMutableTransaction> txVariants;
    // The copies follow one another without count or separator, so the loop ends when the stream
    // is used up. Left-over bytes that do not form a whole transaction fail the entire call, even
    // after good copies.
    while (!ssData.empty()) {
        try {
            CMutableTransaction tx;
            ssData >> tx;
            txVariants.push_back(tx);
        } catch (const std::exception&) {
            throw JSONRPCError(RPC_ERR_DESERIALIZATION, "TX decode failed");
        }
    }
    if (txVariants.empty())
        throw JSONRPCError(RPC_ERR_DESERIALIZATION, "Missing transaction");
    return txVariants;
}

// Writes the caller's description of previous outputs into view, and with
// fGivenKeys their redeem scripts into keystore.
void ApplyPrevTxs(const UniValue& prevTxs, CCoinsViewCache& view, CBasicKeyStore& keystore, bool fGivenKeys)
{
    // Entries apply in order, and an error in a later one throws with the earlier ones already
    // written. That leaves no trace in the node, because view and keystore are both locals of
    // signrawtransaction.
    for (unsigned int idx = 0; idx < prevTxs.size(); idx++) {
        const UniValue& p = prevTxs[idx];
        if (!p.isObject())
            throw JSONRPCError(RPC_ERR_DESERIALIZATION, "expected object with {\"txid'\",\"vout\",\"scriptPubKey\"}");

        const UniValue& prevOut = p.get_obj();
        // std::map orders the keys, so they are checked in the order
        // scriptPubKey, txid, vout.
        RPCTypeCheckObj(prevOut, {
                                     {"txid", UniValueType(UniValue::VSTR)},
                                     {"vout", UniValueType(UniValue::VNUM)},
                                     {"scriptPubKey", UniValueType(UniValue::VSTR)},
                                 });

        uint256 txid = ParseHashO(prevOut, "txid");

        // Index 0 is the first output and passes; only negative numbers are refused. After this
        // test the cast to unsigned below cannot turn a negative index into a huge one.
        int nOut = find_value(prevOut, "vout").get_int();
        if (nOut < 0)
            throw JSONRPCError(RPC_ERR_DESERIALIZATION, "vout must be positive");

        std::vector<unsigned char> pkData(ParseHexO(prevOut, "scriptPubKey"));
        CScript scriptPubKey(pkData.begin(), pkData.end());

        {
            // Gives write access to the cached record of txid, an empty one if the view has none.
            // The inner block ends that access before the redeem script is handled and before the
            // next entry opens its own.
            CCoinsModifier coins = view.ModifyCoins(txid);
            // An output the view already knows must carry the same script: the caller may add
            // unknown outputs but not redefine known ones. The message shows both scripts in asm
            // form, the known one first.
            if (coins->IsAvailable(nOut) && coins->vout[nOut].scriptPubKey != scriptPubKey) {
                std::string err("Previous output scriptPubKey mismatch:\n");
                err = err + ScriptToAsmStr(coins->vout[nOut].scriptPubKey) + "\nvs:\n" +
                      ScriptToAsmStr(scriptPubKey);
                throw JSONRPCError(RPC_ERR_DESERIALIZATION, err);
            }
            if ((unsigned int)nOut >= coins->vout.size())
                coins->vout.resize(nOut + 1);
            coins->vout[nOut].scriptPubKey = scriptPubKey;
            // Zero stands when no amount is given, even over a value the view had loaded. Witness
            // signatures commit to the amount, so for such an input it has to be the true one;
            // 0.01 is stored as 1000000 dorniels.
            coins->vout[nOut].nValue = 0;
            if (prevOut.exists("amount"))
                coins->vout[nOut].nValue = AmountFromValue(find_value(prevOut, "amount"));
        }

        // With given keys the redeem script cannot come from the wallet.
        if (fGivenKeys && (scriptPubKey.IsPayToScriptHash() || scriptPubKey.IsPayToWitnessScriptHash())) {
            // The first check had no redeemScript entry, since the script is needed only in this
            // case. Here a missing one fails with "Missing redeemScript". When the wallet signs, a
            // redeemScript in the entry is ignored.
            RPCTypeCheckObj(prevOut, {
                                         {"txid", UniValueType(UniValue::VSTR)},
                                         {"vout", UniValueType(UniValue::VNUM)},
                                         {"scriptPubKey", UniValueType(UniValue::VSTR)},
                                         {"redeemScript", UniValueType(UniValue::VSTR)},
                                     });
            const UniValue& v = find_value(prevOut, "redeemScript");
            if (!v.isNull()) {
                std::vector<unsigned char> rsData(ParseHexV(v, "redeemScript"));
                CScript redeemScript(rsData.begin(), rsData.end());
                keystore.AddCScript(redeemScript); // longer than 520 bytes: refused, not an error
            }
        }
    }
}

} // namespace

// Works on one merged copy of the transaction: it loads the spent outputs, settles the key source,
// applies prevtxs, then signs, merges and verifies input by input. Problems with the parameters
// throw, while an input that cannot be found or verified becomes an entry in errors and the loop
// goes on with the others.
UniValue signrawtransaction(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() < 1 || request.params.size() > 4)
        throw std::runtime_error(
            "signrawtransaction \"hexstring\" ( [{\"txid\":\"id\",\"vout\":n,\"scriptPubKey\":\"hex\",\"redeemScript\":\"hex\"},...] [\"privatekey1\",...] sighashtype )\n"
            "\nSign inputs for raw transaction (serialized, hex-encoded).\n"
            "The second optional argument (may be null) is an array of previous transaction outputs that\n"
            "this transaction depends on but may not yet be in the block chain.\n"
            "The third optional argument (may be null) is an array of base58-encoded private\n"
            "keys that, if given, will be the only keys used to sign the transaction.\n"
            "\nArguments:\n"
            "1. \"hexstring\"     (string, required) The transaction hex string\n"
            "2. \"prevtxs\"       (string, optional) An json array of previous dependent transaction outputs\n"
            "     [               (json array of json objects, or 'null' if none provided)\n"
            "       {\n"
            "         \"txid\":\"id\",             (string, required) The transaction id\n"
            "         \"vout\":n,                  (numeric, required) The output number\n"
            "         \"scriptPubKey\": \"hex\",   (string, required) script key\n"
            "         \"redeemScript\": \"hex\",   (string, required for P2SH or P2WSH) redeem script\n"
            "         \"amount\": value            (numeric, optional, default=0) The amount spent in " + CURRENCY_UNIT + "\n"
            "       }\n"
            "       ,...\n"
            "    ]\n"
            "3. \"privkeys\"     (string, optional) A json array of base58-encoded private keys for signing\n"
            "    [                  (json array of strings, or 'null' if none provided)\n"
            "      \"privatekey\"   (string) private key in base58-encoding\n"
            "      ,...\n"
            "    ]\n"
            "4. \"sighashtype\"     (string, optional, default=ALL) The signature hash type. Must be one of\n"
            "       \"ALL\"\n"
            "       \"NONE\"\n"
            "       \"SINGLE\"\n"
            "       \"ALL|ANYONECANPAY\"\n"
            "       \"NONE|ANYONECANPAY\"\n"
            "       \"SINGLE|ANYONECANPAY\"\n"
            "\nResult:\n"
            "{\n"
            "  \"hex\" : \"value\",           (string) The hex-encoded raw transaction with signature(s)\n"
            "  \"complete\" : true|false,   (boolean) If the transaction has a complete set of signatures\n"
            "  \"errors\" : [                 (json array of objects) Script verification errors (if there are any)\n"
            "    {\n"
            "      \"txid\" : \"hash\",           (string) The hash of the referenced, previous transaction\n"
            "      \"vout\" : n,                (numeric) The index of the output to spent and used as input\n"
            "      \"scriptSig\" : \"hex\",       (string) The hex-encoded signature script\n"
            "      \"sequence\" : n,            (numeric) Script sequence number\n"
            "      \"error\" : \"text\"           (string) Verification or signing error related to the input\n"
            "    }\n"
            "    ,...\n"
            "  ]\n"
            "}\n"
            "\nExamples:\n"
            + HelpExampleCli("signrawtransaction", "\"myhex\"")
            + HelpExampleRpc("signrawtransaction", "\"myhex\""));

    // Both locks are held to the end, because the signing loop reads wallet keys. Without a wallet
    // the second pointer is null and only cs_main is taken.
    LOCK2(cs_main, pwalletMain ? &pwalletMain->cs_wallet : nullptr);

    // Nulls pass, so each optional parameter is tested with isNull before use. A null first
    // parameter gets through here too, but ParseHexV below treats it as empty text and throws.
    RPCTypeCheck(request.params, {UniValue::VSTR, UniValue::VARR, UniValue::VARR, UniValue::VSTR}, true);

    std::vector<CMutableTransaction> txVariants = ReadVariants(ParseHexV(request.params[0], "argument 1"));

    // The merged transaction: the first variant, collecting every
    // variant's signatures.
    CMutableTransaction mergedTx(txVariants[0]);

    // The spent outputs, from the chain state overlaid with the pool; the
    // cache goes back to an empty base so that nothing is written through.
    CCoinsView viewDummy;
    CCoinsViewCache view(&viewDummy);
    {
        LOCK(mempool.cs);
        CCoinsViewCache& viewChain = *pcoinsTip;
        CCoinsViewMemPool viewMempool(&viewChain, mempool);
        view.SetBackend(viewMempool);

        // Whatever the signing loop will ask for has to be fetched now, since lookups after the
        // switch to viewDummy find only what is cached. Records that do not exist are no error
        // yet; prevtxs may still supply them.
        for (const CTxIn& txin : mergedTx.vin) {
            view.AccessCoins(txin.prevout.hash); // loads the record into the cache
        }

        // Must come before the block closes: viewMempool ends with it, and a later cache miss
        // would otherwise go through a dangling pointer.
        view.SetBackend(viewDummy);
    }

    // Keys given in the call live only here: CKey and the decoded secret
    // keep their bytes in locked memory that is wiped when freed, and the
    // store goes with this call.
    bool fGivenKeys = false;
    CBasicKeyStore tempKeystore;
    if (request.params.size() > 2 && !request.params[2].isNull()) {
        // An empty array counts as given too: the wallet is then left out, no key is available,
        // and the call in effect merges and checks the signatures already present.
        fGivenKeys = true;
        const UniValue& keys = request.params[2].get_array();
        for (unsigned int idx = 0; idx < keys.size(); idx++) {
            const UniValue& k = keys[idx];
            CKorvaneSecret vchSecret;
            if (!vchSecret.SetString(k.get_str()))
                throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid private key");
            CKey key = vchSecret.GetKey();
            if (!key.IsValid())
                throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Private key outside allowed range");
            tempKeystore.AddKey(key);
        }
    } else if (pwalletMain && pwalletMain->IsWalletLocked()) {
        // A locked wallet matters only when its keys are to be used. With given keys, or with no
        // wallet loaded, the call goes on.
        throw JSONRPCError(RPC_ERR_UNLOCK_NEEDED, "Error: Please enter the wallet passphrase with walletpassphrase first.");
    }

    // Needs fGivenKeys settled first, as that decides whether redeem scripts are collected, and
    // must run before the signing loop, which reads view.
    if (request.params.size() > 1 && !request.params[1].isNull())
        ApplyPrevTxs(request.params[1].get_array(), view, tempKeystore, fGivenKeys);

    const CKeyStore& keystore = (fGivenKeys || !pwalletMain) ? static_cast<const CKeyStore&>(tempKeystore)
                                                              : static_cast<const CKeyStore&>(*pwalletMain);

    int nHashType = SIGHASH_ALL;
    if (request.params.size() > 3 && !request.params[3].isNull()) {
        auto it = SigHashValues().find(request.params[3].get_str());
        if (it == SigHashValues().end())
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid sighash param");
        nHashType = it->second;
    }
    // Masks the flag off before comparing: SINGLE|ANYONECANPAY is 0x83, and 0x83 without 0x80 is
    // 3, which is SIGHASH_SINGLE.
    bool fHashSingle = ((nHashType & ~SIGHASH_ANYONECANPAY) == SIGHASH_SINGLE);

    UniValue vErrors(UniValue::VARR);

    // The checkers verify against the transaction as it came in; signing
    // changes only input scripts, which no signature digest covers.
    const CTransaction txConst(mergedTx);
    for (unsigned int i = 0; i < mergedTx.vin.size(); i++) {
        // A reference into mergedTx, so the scripts that UpdateTransaction writes further down are
        // the ones VerifyScript reads through txin.
        CTxIn& txin = mergedTx.vin[i];
        const CCoins* coins = view.AccessCoins(txin.prevout.hash);
        if (coins == nullptr || !coins->IsAvailable(txin.prevout.n)) {
            TxInErrorToJSON(txin, vErrors, "Input not found or already spent");
            continue;
        }
        const CScript& prevPubKey = coins->vout[txin.prevout.n].scriptPubKey;
        const CAmount& amount = coins->vout[txin.prevout.n].nValue;

        // Stays empty when SINGLE has no output at index i, for example input index 2 of a
        // transaction with two outputs. Signatures from the copies are still merged in below.
        SignatureData sigdata;
        // SIGHASH_SINGLE signs only inputs that have a matching output.
        if (!fHashSingle || (i < mergedTx.vout.size()))
            ProduceSignature(MutableTransactionSignatureCreator(&keystore, &mergedTx, i, amount, nHashType), prevPubKey, sigdata);

        // Folds the copies in one at a time, the first included, each result feeding the next
        // round. For a 2-of-3 multisig, one copy may hold one signature and another copy a second;
        // after both rounds sigdata has the two together. Copies with too few inputs are passed
        // over.
        for (const CMutableTransaction& txv : txVariants) {
            if (txv.vin.size() > i)
                sigdata = CombineSignatures(prevPubKey, TransactionSignatureChecker(&txConst, i, amount), sigdata,
                                            DataFromTransaction(txv, i));
        }

        UpdateTransaction(mergedTx, i, sigdata);

        ScriptError serror = SCRIPT_ERR_OK;
        if (!VerifyScript(txin.scriptSig, prevPubKey, &txin.scriptWitness, STANDARD_SCRIPT_VERIFY_FLAGS,
                          TransactionSignatureChecker(&txConst, i, amount), &serror)) {
            TxInErrorToJSON(txin, vErrors, ScriptErrorString(serror));
        }
    }
    bool fComplete = vErrors.empty();

    UniValue result(UniValue::VOBJ);
    // Returned even when incomplete, so the hex can go to the next signer or back into this call
    // beside other copies.
    result.pushKV("hex", EncodeHexTx(mergedTx));
    result.pushKV("complete", fComplete);
    if (!vErrors.empty())
        result.pushKV("errors", vErrors);
    return result;
}
