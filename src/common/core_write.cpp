// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/core_io.h>

#include <common/base58.h>
#include <primitives/transaction.h>
#include <script/interpreter.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/moneystr.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/uint256.h>
#include <util/version.h>

#include <univalue.h>

#include <map>

namespace {

// Turns scripts and transactions into text and JSON. FormatScript and ScriptToAsmStr both walk a
// script with GetOp2, but the first writes the word forms that ParseScript reads, while the second
// writes asm for display. TxToUniv passes its entry to TxInputsOutputsToUniv, which describes each
// output through ScriptPubKeyToUniv, and that takes its asm from ScriptToAsmStr. The caller
// supplies the JSON objects, and keys are appended in the order of the calls. This map names the
// last byte of a signature, so 0x81 reads as ALL|ANYONECANPAY.
const std::map<unsigned char, std::string> mapSigHashTypes = {
    {static_cast<unsigned char>(SIGHASH_ALL), "ALL"},
    {static_cast<unsigned char>(SIGHASH_ALL | SIGHASH_ANYONECANPAY), "ALL|ANYONECANPAY"},
    {static_cast<unsigned char>(SIGHASH_NONE), "NONE"},
    {static_cast<unsigned char>(SIGHASH_NONE | SIGHASH_ANYONECANPAY), "NONE|ANYONECANPAY"},
    {static_cast<unsigned char>(SIGHASH_SINGLE), "SINGLE"},
    {static_cast<unsigned char>(SIGHASH_SINGLE | SIGHASH_ANYONECANPAY), "SINGLE|ANYONECANPAY"},
};

// The asm text of one push longer than 4 bytes.
std::string LongPushToAsm(const std::vector<unsigned char>& vch, bool fDecodeSighash)
{
    // Only data that passes the strict signature check has its last byte read as a hash type;
    // other long pushes stay plain hex. The caller sends only pushes above 4 bytes, so vch.back()
    // exists.
    if (fDecodeSighash && CheckSignatureEncoding(vch, SCRIPT_VERIFY_STRICTENC, nullptr)) {
        const auto it = mapSigHashTypes.find(vch.back());
        if (it != mapSigHashTypes.end()) {
            return HexStr(vch.begin(), vch.end() - 1) + "[" + it->second + "]";
        }
    }
    return HexStr(vch);
}

// An amount as a JSON number in FormatMoney's form.
UniValue MoneyValue(const CAmount& amount) { return UniValue(UniValue::VNUM, FormatMoney(amount)); }

} // namespace

// Writes small numbers in decimal, opcodes from OP_NOP to OP_NOP10 by short name, and the rest as
// hex. The bytes 51 02 ab cd ac become "1 0x02 0xabcd CHECKSIG".
std::string FormatScript(const CScript& script)
{
    std::string ret;
    CScript::const_iterator it = script.begin();
    opcodetype op;
    while (it != script.end()) {
        // Keeps the start of this operation, since GetOp2 moves `it`. Both the hex of a push and
        // the undecodable tail are cut from here.
        const CScript::const_iterator it2 = it;
        std::vector<unsigned char> vch;
        if (!script.GetOp2(it, op, &vch)) {
            ret += "0x" + HexStr(it2, script.end()) + " ";
            break;
        }
        if (op == OP_0) {
            ret += "0 ";
        } else if (op == OP_1NEGATE || (op >= OP_1 && op <= OP_16)) {
            // OP_1 - 1 is 0x50, so OP_1NEGATE (0x4f) gives -1 and OP_16 (0x60) gives 16.
            ret += strprintf("%i ", int(op) - int(OP_1 - 1));
        } else if (op >= OP_NOP && op <= OP_NOP10) {
            std::string str(GetOpName(op));
            if (str.compare(0, 3, "OP_") == 0) str.erase(0, 3);
            ret += str + " ";
        } else if (!vch.empty()) {
            // After the read `it` stands just past the data, so stepping back by its size
            // separates the opcode and length bytes from the pushed bytes.
            ret += "0x" + HexStr(it2, it - vch.size()) + " 0x" + HexStr(it - vch.size(), it) + " ";
        } else {
            ret += "0x" + HexStr(it2, it) + " ";
        }
    }
    // Each piece ends in a space, so one is removed at the end; an empty script has none to
    // remove.
    if (!ret.empty()) ret.pop_back();
    return ret;
}

std::string ScriptToAsmStr(const CScript& script, bool fAttemptSighashDecode)
{
    std::string str;
    // An unspendable script, such as an OP_RETURN output, carries data rather than signatures, so
    // a push in it that happens to look like one stays plain hex.
    const bool fDecode = fAttemptSighashDecode && !script.IsUnspendable();
    opcodetype opcode;
    std::vector<unsigned char> vch;
    CScript::const_iterator pc = script.begin();
    while (pc < script.end()) {
        if (!str.empty()) str += " ";
        // A push that runs past the end of the script cannot be decoded further, so the text so
        // far is returned with this marker.
        if (!script.GetOp2(pc, opcode, &vch)) {
            str += "[error]";
            return str;
        }
        if (opcode >= OP_0 && opcode <= OP_PUSHDATA4) {
            // Pushes of up to 4 bytes are shown as script numbers: little-endian with the sign in
            // the top bit, so e8 03 prints as 1000. An empty push prints as 0.
            if (vch.size() <= 4) {
                str += strprintf("%d", CScriptNum(vch, false).getint());
            } else {
                str += LongPushToAsm(vch, fDecode);
            }
        } else {
            str += GetOpName(opcode);
        }
    }
    return str;
}

// serializeFlags is merged into the version word, which is how the stream tells the transaction's
// serializer to leave out witness data, for instance.
std::string EncodeHexTx(const CTransaction& tx, int serializeFlags)
{
    CDataStream ssTx(SERTYPE_NETWORK, PROTOCOL_VERSION | serializeFlags);
    ssTx << tx;
    return HexStr(ssTx.begin(), ssTx.end());
}

void ScriptPubKeyToUniv(const CScript& scriptPubKey, UniValue& out, bool fIncludeHex)
{
    txnouttype type;
    std::vector<CTxDestination> addresses;
    int nRequired;

    out.pushKV("asm", ScriptToAsmStr(scriptPubKey));
    if (fIncludeHex) out.pushKV("hex", HexStr(scriptPubKey.begin(), scriptPubKey.end()));

    // Without destinations only the type is added, and reqSigs and addresses are absent. The type
    // is read on this path too, so ExtractDestinations must set it even when it returns false;
    // nRequired is read only after success.
    if (!ExtractDestinations(scriptPubKey, type, addresses, nRequired)) {
        out.pushKV("type", GetTxnOutputType(type));
        return;
    }

    out.pushKV("reqSigs", nRequired);
    out.pushKV("type", GetTxnOutputType(type));

    UniValue a(UniValue::VARR);
    for (const CTxDestination& addr : addresses) {
        CKorvaneAddress address;
        address.Set(addr, CChainParams::SCRIPT_ADDRESS2);
        a.push_back(address.ToString());
    }
    out.pushKV("addresses", a);
}

// Shared body for the JSON forms of a transaction. witnessKeys chooses which inputs get a
// "txinwitness" key, and valueOf chooses how amounts are written.
void TxInputsOutputsToUniv(const CTransaction& tx, TxWitnessKeys witnessKeys, UniValue (*valueOf)(const CAmount&),
                           UniValue& entry)
{
    const bool fCoinBase = tx.IsCoinBase();
    const bool fAnyWitness = tx.HasWitness();
    UniValue vin(UniValue::VARR);
    for (const CTxIn& txin : tx.vin) {
        UniValue in(UniValue::VOBJ);
        // A coinbase input spends no earlier output, so its script is shown as raw hex instead of
        // an outpoint and asm.
        if (fCoinBase) {
            in.pushKV("coinbase", HexStr(txin.scriptSig.begin(), txin.scriptSig.end()));
        } else {
            in.pushKV("txid", txin.prevout.hash.GetHex());
            in.pushKV("vout", int64_t(txin.prevout.n));
            UniValue o(UniValue::VOBJ);
            o.pushKV("asm", ScriptToAsmStr(txin.scriptSig, true));
            o.pushKV("hex", HexStr(txin.scriptSig.begin(), txin.scriptSig.end()));
            in.pushKV("scriptSig", o);
        }
        // With ALL_WHEN_ANY, one input with a witness gives every input the key, as an empty array
        // where there is none. Otherwise an input gets it only for its own witness, and a coinbase
        // input never does.
        const bool fWitnessKey = witnessKeys == TxWitnessKeys::ALL_WHEN_ANY
                                     ? fAnyWitness
                                     : !fCoinBase && !txin.scriptWitness.IsNull();
        if (fWitnessKey) {
            UniValue txinwitness(UniValue::VARR);
            for (const auto& item : txin.scriptWitness.stack) {
                txinwitness.push_back(HexStr(item.begin(), item.end()));
            }
            in.pushKV("txinwitness", txinwitness);
        }
        // Widened to 64 bits so that the common value 0xffffffff prints as 4294967295 and not as a
        // negative number.
        in.pushKV("sequence", int64_t(txin.nSequence));
        vin.push_back(in);
    }
    entry.pushKV("vin", vin);

    UniValue vout(UniValue::VARR);
    for (unsigned int i = 0; i < tx.vout.size(); i++) {
        const CTxOut& txout = tx.vout[i];
        UniValue out(UniValue::VOBJ);
        out.pushKV("value", valueOf(txout.nValue));
        out.pushKV("n", int64_t(i));
        UniValue o(UniValue::VOBJ);
        ScriptPubKeyToUniv(txout.scriptPubKey, o, true);
        out.pushKV("scriptPubKey", o);
        vout.push_back(out);
    }
    entry.pushKV("vout", vout);
}

void TxToUniv(const CTransaction& tx, const uint256& hashBlock, UniValue& entry)
{
    entry.pushKV("txid", tx.GetHash().GetHex());
    entry.pushKV("hash", tx.GetWitnessHash().GetHex());
    entry.pushKV("version", int64_t(tx.nVersion));
    entry.pushKV("locktime", int64_t(tx.nLockTime));

    TxInputsOutputsToUniv(tx, TxWitnessKeys::OWN, &MoneyValue, entry);

    // A null hash means that no block is known for the transaction, and the key is then left out.
    if (!hashBlock.IsNull()) entry.pushKV("blockhash", hashBlock.GetHex());

    entry.pushKV("hex", EncodeHexTx(tx));
}
