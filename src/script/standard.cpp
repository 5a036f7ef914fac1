// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/standard.h>

#include <crypto/sha256.h>
#include <util/hash.h>

#include <map>

// Recognises output scripts by their shape and builds them again from ids, keys and key lists.
// Solver is the centre: it tests the script-hash, witness and data-carrier layouts first, then
// walks the script beside each template and collects the data found at the placeholders. The
// functions that extract destinations or build a witness output index that result by position, so
// the order in which Solver stores its solutions must stay in step with them. The two policy
// settings defined here are not read by the functions below.
bool fAcceptDatacarrier = DEFAULT_ACCEPT_DATACARRIER;
unsigned nMaxDatacarrierBytes = MAX_OP_RETURN_RELAY;

CScriptID::CScriptID(const CScript& in) : uint160(Hash160(in.begin(), in.end())) {}

const char* GetTxnOutputType(txnouttype t)
{
    switch (t) {
    case TX_NONSTANDARD: return "nonstandard";
    case TX_PUBKEY: return "pubkey";
    case TX_PUBKEYHASH: return "pubkeyhash";
    case TX_SCRIPTHASH: return "scripthash";
    case TX_MULTISIG: return "multisig";
    case TX_NULLDATA: return "nulldata";
    case TX_WITNESS_V0_KEYHASH: return "witness_v0_keyhash";
    case TX_WITNESS_V0_SCRIPTHASH: return "witness_v0_scripthash";
    }
    return nullptr;
}

namespace {

// Placeholder codes of the templates: byte values that are no opcode of the
// script language, so a template can never match them literally.
const unsigned char TEMPLATE_SMALLINTEGER = 0xfa; // OP_0 or OP_1..OP_16
const unsigned char TEMPLATE_PUBKEYS = 0xfb;      // a run of 33..65-byte pushes
const unsigned char TEMPLATE_PUBKEYHASH = 0xfd;   // a 20-byte push
const unsigned char TEMPLATE_PUBKEY = 0xfe;       // one 33..65-byte push

typedef std::multimap<txnouttype, CScript> TemplateMap;

CScript MakeTemplate(std::initializer_list<unsigned char> bytes)
{
    std::vector<unsigned char> v(bytes);
    return CScript(v.begin(), v.end());
}

// Built on first use; a function-local static is initialised exactly once
// even when several threads call Solver together.
const TemplateMap& Templates()
{
    static const TemplateMap mTemplates = {
        // public key, OP_CHECKSIG
        {TX_PUBKEY, MakeTemplate({TEMPLATE_PUBKEY, OP_CHECKSIG})},
        // OP_DUP OP_HASH160 key hash OP_EQUALVERIFY OP_CHECKSIG
        {TX_PUBKEYHASH, MakeTemplate({OP_DUP, OP_HASH160, TEMPLATE_PUBKEYHASH, OP_EQUALVERIFY, OP_CHECKSIG})},
        // m, public keys, n, OP_CHECKMULTISIG
        {TX_MULTISIG, MakeTemplate({TEMPLATE_SMALLINTEGER, TEMPLATE_PUBKEYS, TEMPLATE_SMALLINTEGER, OP_CHECKMULTISIG})},
    };
    return mTemplates;
}

// A test of length only: sizes in between, such as 40, pass too, so code that needs a well-formed
// key still has to ask CPubKey::IsValid.
bool IsPubKeySize(size_t n)
{
    return n >= CPubKey::COMPRESSED_PUBLIC_KEY_SIZE && n <= CPubKey::PUBLIC_KEY_SIZE;
}

std::vector<unsigned char> PubKeyBytes(const CPubKey& key)
{
    return std::vector<unsigned char>(key.begin(), key.end());
}

} // namespace

bool Solver(const CScript& scriptPubKey, txnouttype& typeRet, std::vector<std::vector<unsigned char>>& vSolutionsRet)
{
    const TemplateMap& mTemplates = Templates();
    // The null-data branch returns without storing anything, so its empty result depends on this
    // clear.
    vSolutionsRet.clear();

    // Pay-to-script-hash is tested first: it is the most constrained form,
    // and spends of it are checked specially by the interpreter.
    if (scriptPubKey.IsPayToScriptHash()) {
        typeRet = TX_SCRIPTHASH;
        // The script is OP_HASH160, a push byte, 20 hash bytes and OP_EQUAL, 23 bytes in all, so
        // the hash occupies offsets 2 to 21.
        vSolutionsRet.emplace_back(scriptPubKey.begin() + 2, scriptPubKey.begin() + 22);
        return true;
    }

    int witnessversion;
    std::vector<unsigned char> witnessprogram;
    if (scriptPubKey.IsWitnessProgram(witnessversion, witnessprogram)) {
        // In version 0 the length alone tells the two kinds apart, 20 bytes for a key hash and 32
        // for a script hash; another length falls through to the non-standard result.
        if (witnessversion == 0 && witnessprogram.size() == 20) {
            typeRet = TX_WITNESS_V0_KEYHASH;
            vSolutionsRet.push_back(witnessprogram);
            return true;
        }
        if (witnessversion == 0 && witnessprogram.size() == 32) {
            typeRet = TX_WITNESS_V0_SCRIPTHASH;
            vSolutionsRet.push_back(witnessprogram);
            return true;
        }
        // Other versions are reserved for future soft forks.
        typeRet = TX_NONSTANDARD;
        return false;
    }

    // Provably unspendable data carrier: OP_RETURN and pushes only. The size
    // limit is policy, applied by the standardness test.
    if (scriptPubKey.size() >= 1 && scriptPubKey[0] == OP_RETURN && scriptPubKey.IsPushOnly(scriptPubKey.begin() + 1)) {
        typeRet = TX_NULLDATA;
        return true;
    }

    for (const auto& tplate : mTemplates) {
        const CScript& script2 = tplate.second;
        // Drops what a failed template left behind: a public key followed by OP_DROP, for example,
        // stores the key before the first template fails on the second operation.
        vSolutionsRet.clear();

        opcodetype opcode1, opcode2;
        std::vector<unsigned char> vch1, vch2;
        CScript::const_iterator pc1 = scriptPubKey.begin();
        CScript::const_iterator pc2 = script2.begin();
        while (true) {
            if (pc1 == scriptPubKey.end() && pc2 == script2.end()) {
                typeRet = tplate.first;
                if (typeRet == TX_MULTISIG) {
                    unsigned char m = vSolutionsRet.front()[0];
                    unsigned char n = vSolutionsRet.back()[0];
                    // For 2-of-3 the solutions are {2}, three keys and {3}: 5 entries, and 5 - 2
                    // equals n. With one key missing, 4 - 2 gives 2 instead of 3 and the script is
                    // refused. typeRet is already TX_MULTISIG by then, so callers must look at the
                    // return value.
                    if (m < 1 || n < 1 || m > n || vSolutionsRet.size() - 2 != n) return false;
                }
                return true;
            }
            if (!scriptPubKey.GetOp(pc1, opcode1, vch1)) break;
            if (!script2.GetOp(pc2, opcode2, vch2)) break;

            if (opcode2 == TEMPLATE_PUBKEYS) {
                // The first key was already read above. The loop stores pushes of key size until
                // another operation comes and leaves that one in opcode1 and vch1, which for
                // 2-of-3 is OP_3. With no keys it does nothing, and the operation already read is
                // compared.
                while (IsPubKeySize(vch1.size())) {
                    vSolutionsRet.push_back(vch1);
                    if (!scriptPubKey.GetOp(pc1, opcode1, vch1)) break;
                }
                if (!script2.GetOp(pc2, opcode2, vch2)) break;
                // The placeholder after the keys is compared below with the
                // script operation that ended the run.
            }

            if (opcode2 == TEMPLATE_PUBKEY) {
                if (!IsPubKeySize(vch1.size())) break;
                vSolutionsRet.push_back(vch1);
            } else if (opcode2 == TEMPLATE_PUBKEYHASH) {
                // Only the length of the data counts, not which push opcode carried it, so a
                // script rebuilt from the hash can differ in its bytes from the one matched.
                if (vch1.size() != 20) break;
                vSolutionsRet.push_back(vch1);
            } else if (opcode2 == TEMPLATE_SMALLINTEGER) {
                if (opcode1 == OP_0 || (opcode1 >= OP_1 && opcode1 <= OP_16)) {
                    unsigned char n = (unsigned char)CScript::DecodeOP_N(opcode1);
                    vSolutionsRet.push_back(std::vector<unsigned char>(1, n));
                } else {
                    break;
                }
            } else if (opcode1 != opcode2 || vch1 != vch2) {
                break;
            }
        }
    }

    vSolutionsRet.clear();
    typeRet = TX_NONSTANDARD;
    return false;
}

bool ExtractDestination(const CScript& scriptPubKey, CTxDestination& addressRet)
{
    std::vector<std::vector<unsigned char>> vSolutions;
    txnouttype whichType;
    if (!Solver(scriptPubKey, whichType, vSolutions)) return false;

    if (whichType == TX_PUBKEY) {
        CPubKey pubKey(vSolutions[0]);
        if (!pubKey.IsValid()) return false;
        // The key id is the same hash that a pay-to-key-hash output carries, so both ways of
        // paying one key give one destination, and GetScriptForDestination turns it into the
        // key-hash form.
        addressRet = pubKey.GetID();
        return true;
    }
    if (whichType == TX_PUBKEYHASH) {
        addressRet = CKeyID(uint160(vSolutions[0]));
        return true;
    }
    if (whichType == TX_SCRIPTHASH) {
        addressRet = CScriptID(uint160(vSolutions[0]));
        return true;
    }
    return false;
}

// nRequiredRet is left untouched when Solver fails or the output is null data. A witness output
// sets it to 1 and still returns false, with addressRet empty.
bool ExtractDestinations(const CScript& scriptPubKey, txnouttype& typeRet, std::vector<CTxDestination>& addressRet, int& nRequiredRet)
{
    addressRet.clear();
    typeRet = TX_NONSTANDARD;
    std::vector<std::vector<unsigned char>> vSolutions;
    if (!Solver(scriptPubKey, typeRet, vSolutions)) return false;
    if (typeRet == TX_NULLDATA) return false;

    if (typeRet == TX_MULTISIG) {
        nRequiredRet = vSolutions.front()[0];
        for (size_t i = 1; i + 1 < vSolutions.size(); i++) {
            CPubKey pubKey(vSolutions[i]);
            // A malformed key is passed over while nRequiredRet stays m, so a 2-of-2 script with
            // one bad key reports two signatures but only one destination.
            if (!pubKey.IsValid()) continue;
            addressRet.push_back(pubKey.GetID());
        }
        return !addressRet.empty();
    }

    nRequiredRet = 1;
    CTxDestination address;
    if (!ExtractDestination(scriptPubKey, address)) return false;
    addressRet.push_back(address);
    return true;
}

namespace {

// Picks the script layout by the alternative the destination holds, so a new alternative in
// CTxDestination needs an overload here too. The target script is borrowed and emptied before
// writing.
class CScriptVisitor : public boost::static_visitor<bool>
{
    CScript* script;

public:
    explicit CScriptVisitor(CScript* scriptin) : script(scriptin) {}

    bool operator()(const CNoDestination&) const
    {
        script->clear();
        return false;
    }

    bool operator()(const CKeyID& keyID) const
    {
        script->clear();
        *script << OP_DUP << OP_HASH160 << std::vector<unsigned char>(keyID.begin(), keyID.end()) << OP_EQUALVERIFY << OP_CHECKSIG;
        return true;
    }

    bool operator()(const CScriptID& scriptID) const
    {
        script->clear();
        *script << OP_HASH160 << std::vector<unsigned char>(scriptID.begin(), scriptID.end()) << OP_EQUAL;
        return true;
    }
};

} // namespace

CScript GetScriptForDestination(const CTxDestination& dest)
{
    CScript script;
    boost::apply_visitor(CScriptVisitor(&script), dest);
    return script;
}

CScript GetScriptForRawPubKey(const CPubKey& pubKey)
{
    return CScript() << PubKeyBytes(pubKey) << OP_CHECKSIG;
}

// Writes the layout that the TX_MULTISIG template matches: 2 with three keys gives OP_2, the keys,
// OP_3, OP_CHECKMULTISIG. Key order is part of the script, so the same keys in another order give
// another script hash.
CScript GetScriptForMultisig(int nRequired, const std::vector<CPubKey>& keys)
{
    CScript script;
    script << CScript::EncodeOP_N(nRequired);
    for (const CPubKey& key : keys) script << PubKeyBytes(key);
    script << CScript::EncodeOP_N(keys.size()) << OP_CHECKMULTISIG;
    return script;
}

CScript GetScriptForWitness(const CScript& redeemscript)
{
    CScript ret;
    txnouttype typ;
    std::vector<std::vector<unsigned char>> vSolutions;
    if (Solver(redeemscript, typ, vSolutions)) {
        if (typ == TX_PUBKEY) {
            // Hashing the key here yields the same 22-byte output as the key-hash branch below
            // yields for that key.
            uint160 h = Hash160(vSolutions[0].begin(), vSolutions[0].end());
            ret << OP_0 << std::vector<unsigned char>(h.begin(), h.end());
            return ret;
        }
        if (typ == TX_PUBKEYHASH) {
            ret << OP_0 << vSolutions[0];
            return ret;
        }
    }
    uint256 hash;
    // Scripts that Solver does not recognise end up here too, along with multisig ones. This is a
    // single SHA-256, unlike the Hash160 behind CScriptID, so the two hashes of one script are not
    // interchangeable.
    CSHA256().Write(redeemscript.data(), redeemscript.size()).Finalize(hash.begin());
    ret << OP_0 << std::vector<unsigned char>(hash.begin(), hash.end());
    return ret;
}
