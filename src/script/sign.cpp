// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/sign.h>

#include <crypto/ripemd160.h>
#include <key/key.h>
#include <script/keystore.h>
#include <util/uint256.h>

#include <cassert>
#include <map>
#include <set>
#include <utility>

typedef std::vector<unsigned char> valtype;

namespace {

/** What produced data must pass: the flag set relay applies to every
 * input, so that whatever is signed here is also relayed. */
const unsigned int SIGNING_VERIFY_FLAGS =
    SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_STRICTENC | SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S |
    SCRIPT_VERIFY_NULLDUMMY | SCRIPT_VERIFY_MINIMALDATA | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS |
    SCRIPT_VERIFY_CLEANSTACK | SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY | SCRIPT_VERIFY_CHECKSEQUENCEVERIFY |
    SCRIPT_VERIFY_WITNESS | SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM | SCRIPT_VERIFY_MINIMALIF |
    SCRIPT_VERIFY_NULLFAIL | SCRIPT_VERIFY_WITNESS_PUBKEYTYPE;
static_assert(SIGNING_VERIFY_FLAGS == 0xffdf, "signing must verify with the relay flag set");

/** Accepts every signature and no lock-time or sequence check. */
class DummySignatureChecker : public BaseSignatureChecker
{
public:
    constexpr DummySignatureChecker() {}

    bool CheckSig(const std::vector<unsigned char>&, const std::vector<unsigned char>&, const CScript&,
                  SigVersion) const override
    {
        return true;
    }
};

const DummySignatureChecker dummyChecker;

bool Sign1(const CKeyID& address, const BaseSignatureCreator& creator, const CScript& scriptCode,
           std::vector<valtype>& ret, SigVersion sigversion)
{
    valtype vchSig;
    if (!creator.CreateSig(vchSig, address, scriptCode, sigversion)) return false;
    ret.push_back(vchSig);
    return true;
}

/** The script id of a version-0 witness script: RIPEMD-160 of its SHA-256,
 * which the 32-byte program already is. */
CScriptID WitnessScriptID(const valtype& program)
{
    uint160 h160;
    CRIPEMD160().Write(program.data(), program.size()).Finalize(h160.begin());
    return CScriptID(h160);
}

} // namespace

TransactionSignatureCreator::TransactionSignatureCreator(const CKeyStore* keystoreIn, const CTransaction* txToIn,
                                                         unsigned int nInIn, const CAmount& amountIn, int nHashTypeIn)
    : BaseSignatureCreator(keystoreIn), txTo(txToIn), nIn(nInIn), nHashType(nHashTypeIn), amount(amountIn),
      checker(txTo, nIn, amountIn)
{
}

bool TransactionSignatureCreator::CreateSig(std::vector<unsigned char>& vchSig, const CKeyID& address,
                                            const CScript& scriptCode, SigVersion sigversion) const
{
    CKey key;
    if (!keystore->GetKey(address, key)) return false;

    // Version-0 witness scripts accept compressed keys only; a signature
    // by an uncompressed key could never be spent there.
    if (sigversion == SIGVERSION_WITNESS_V0 && !key.IsCompressed()) return false;

    // Where the legacy digest has nothing to commit to (no such input, or
    // SIGHASH_SINGLE without a matching output) it is the constant one. A
    // signature over it fits every such spend of this key in any
    // transaction, handing anyone who sees it all the key's legacy outputs,
    // so none is made.
    if (nIn >= txTo->vin.size()) return false;
    if (sigversion == SIGVERSION_BASE && (nHashType & 0x1f) == SIGHASH_SINGLE && nIn >= txTo->vout.size()) {
        return false;
    }

    uint256 hash = SignatureHash(scriptCode, *txTo, nIn, nHashType, amount, sigversion);
    if (!key.Sign(hash, vchSig)) return false;
    vchSig.push_back((unsigned char)nHashType);
    return true;
}

const BaseSignatureChecker& DummySignatureCreator::Checker() const
{
    return dummyChecker;
}

bool DummySignatureCreator::CreateSig(std::vector<unsigned char>& vchSig, const CKeyID&, const CScript&,
                                      SigVersion) const
{
    // A well-formed DER shape (r of 33 bytes, s of 32, both starting 0x01)
    // so that it passes the encoding rules and has the size of the largest
    // low-S signature.
    vchSig.assign(72, '\000');
    vchSig[0] = 0x30;
    vchSig[1] = 69;
    vchSig[2] = 0x02;
    vchSig[3] = 33;
    vchSig[4] = 0x01;
    vchSig[4 + 33] = 0x02;
    vchSig[5 + 33] = 32;
    vchSig[6 + 33] = 0x01;
    vchSig[6 + 33 + 32] = SIGHASH_ALL;
    return true;
}

std::vector<unsigned char> ToByteVector(const CPubKey& pubkey)
{
    return std::vector<unsigned char>(pubkey.begin(), pubkey.end());
}

CScript PushAll(const std::vector<valtype>& values)
{
    CScript result;
    for (const valtype& v : values) {
        if (v.size() == 0) {
            result << OP_0;
        } else if (v.size() == 1 && v[0] >= 1 && v[0] <= 16) {
            result << CScript::EncodeOP_N(v[0]);
        } else {
            result << v;
        }
    }
    return result;
}

bool SignStep(const BaseSignatureCreator& creator, const CScript& scriptPubKey, std::vector<valtype>& ret,
              txnouttype& whichTypeRet, SigVersion sigversion)
{
    CScript scriptRet;
    ret.clear();

    std::vector<valtype> vSolutions;
    if (!Solver(scriptPubKey, whichTypeRet, vSolutions)) return false;

    CKeyID keyID;
    switch (whichTypeRet) {
    case TX_NONSTANDARD:
    case TX_NULLDATA:
        return false;
    case TX_PUBKEY:
        keyID = CPubKey(vSolutions[0]).GetID();
        return Sign1(keyID, creator, scriptPubKey, ret, sigversion);
    case TX_PUBKEYHASH: {
        keyID = CKeyID(uint160(vSolutions[0]));
        if (!Sign1(keyID, creator, scriptPubKey, ret, sigversion)) return false;
        // Without the public key an empty item stands in; the result then
        // fails verification, but the signature is kept.
        CPubKey vch;
        creator.KeyStore().GetPubKey(keyID, vch);
        ret.push_back(ToByteVector(vch));
        return true;
    }
    case TX_SCRIPTHASH:
        if (creator.KeyStore().GetCScript(CScriptID(uint160(vSolutions[0])), scriptRet)) {
            ret.push_back(valtype(scriptRet.begin(), scriptRet.end()));
            return true;
        }
        return false;
    case TX_MULTISIG: {
        ret.push_back(valtype()); // the extra item OP_CHECKMULTISIG consumes
        const int nSigsRequired = vSolutions.front()[0];
        int nSigned = 0;
        for (size_t i = 1; i + 1 < vSolutions.size() && nSigned < nSigsRequired; i++) {
            keyID = CPubKey(vSolutions[i]).GetID();
            if (Sign1(keyID, creator, scriptPubKey, ret, sigversion)) ++nSigned;
        }
        return nSigned == nSigsRequired;
    }
    case TX_WITNESS_V0_KEYHASH:
        ret.push_back(vSolutions[0]);
        return true;
    case TX_WITNESS_V0_SCRIPTHASH:
        if (creator.KeyStore().GetCScript(WitnessScriptID(vSolutions[0]), scriptRet)) {
            ret.push_back(valtype(scriptRet.begin(), scriptRet.end()));
            return true;
        }
        return false;
    }
    return false;
}

bool ProduceSignature(const BaseSignatureCreator& creator, const CScript& fromPubKey, SignatureData& sigdata)
{
    std::vector<valtype> result;
    txnouttype whichType;
    bool solved = SignStep(creator, fromPubKey, result, whichType, SIGVERSION_BASE);
    bool P2SH = false;
    CScript subscript;
    sigdata.scriptWitness.stack.clear();

    if (solved && whichType == TX_SCRIPTHASH) {
        // The redeem script may itself be a witness program; a script hash
        // inside a script hash can never be spent.
        subscript = CScript(result[0].begin(), result[0].end());
        solved = SignStep(creator, subscript, result, whichType, SIGVERSION_BASE) && whichType != TX_SCRIPTHASH;
        P2SH = true;
    }

    if (solved && whichType == TX_WITNESS_V0_KEYHASH) {
        CScript witnessscript;
        witnessscript << OP_DUP << OP_HASH160 << result[0] << OP_EQUALVERIFY << OP_CHECKSIG;
        txnouttype subType;
        solved = SignStep(creator, witnessscript, result, subType, SIGVERSION_WITNESS_V0);
        sigdata.scriptWitness.stack = result;
        result.clear();
    } else if (solved && whichType == TX_WITNESS_V0_SCRIPTHASH) {
        CScript witnessscript(result[0].begin(), result[0].end());
        txnouttype subType;
        solved = SignStep(creator, witnessscript, result, subType, SIGVERSION_WITNESS_V0) &&
                 subType != TX_SCRIPTHASH && subType != TX_WITNESS_V0_SCRIPTHASH &&
                 subType != TX_WITNESS_V0_KEYHASH;
        result.push_back(valtype(witnessscript.begin(), witnessscript.end()));
        sigdata.scriptWitness.stack = result;
        result.clear();
    }

    if (P2SH) result.push_back(valtype(subscript.begin(), subscript.end()));
    sigdata.scriptSig = PushAll(result);

    return solved &&
           VerifyScript(sigdata.scriptSig, fromPubKey, &sigdata.scriptWitness, SIGNING_VERIFY_FLAGS, creator.Checker());
}

void UpdateTransaction(CMutableTransaction& tx, unsigned int nIn, const SignatureData& data)
{
    assert(tx.vin.size() > nIn);
    tx.vin[nIn].scriptSig = data.scriptSig;
    tx.vin[nIn].scriptWitness = data.scriptWitness;
}

SignatureData DataFromTransaction(const CMutableTransaction& tx, unsigned int nIn)
{
    assert(tx.vin.size() > nIn);
    SignatureData data;
    data.scriptSig = tx.vin[nIn].scriptSig;
    data.scriptWitness = tx.vin[nIn].scriptWitness;
    return data;
}

bool SignSignature(const CKeyStore& keystore, const CScript& fromPubKey, CMutableTransaction& txTo, unsigned int nIn,
                   const CAmount& amount, int nHashType)
{
    assert(nIn < txTo.vin.size());

    CTransaction txToConst(txTo);
    TransactionSignatureCreator creator(&keystore, &txToConst, nIn, amount, nHashType);

    SignatureData sigdata;
    bool ret = ProduceSignature(creator, fromPubKey, sigdata);
    UpdateTransaction(txTo, nIn, sigdata);
    return ret;
}

bool SignSignature(const CKeyStore& keystore, const CTransaction& txFrom, CMutableTransaction& txTo, unsigned int nIn,
                   int nHashType)
{
    assert(nIn < txTo.vin.size());
    CTxIn& txin = txTo.vin[nIn];
    assert(txin.prevout.n < txFrom.vout.size());
    const CTxOut& txout = txFrom.vout[txin.prevout.n];

    return SignSignature(keystore, txout.scriptPubKey, txTo, nIn, txout.nValue, nHashType);
}

namespace {

/** The two stacks of one set of unlocking data: the items its scriptSig
 * pushes and its witness. */
struct Stacks {
    std::vector<valtype> script;
    std::vector<valtype> witness;

    Stacks() {}
    explicit Stacks(const std::vector<valtype>& scriptSigStack) : script(scriptSigStack) {}
    explicit Stacks(const SignatureData& data) : witness(data.scriptWitness.stack)
    {
        // Running the unlocking script with no transaction leaves the items
        // it pushes; its verdict does not matter here.
        EvalScript(script, data.scriptSig, SCRIPT_VERIFY_STRICTENC, BaseSignatureChecker(), SIGVERSION_BASE);
    }

    SignatureData Output() const
    {
        SignatureData result;
        result.scriptSig = PushAll(script);
        result.scriptWitness.stack = witness;
        return result;
    }
};

std::vector<valtype> CombineMultisig(const CScript& scriptPubKey, const BaseSignatureChecker& checker,
                                     const std::vector<valtype>& vSolutions, const std::vector<valtype>& sigs1,
                                     const std::vector<valtype>& sigs2, SigVersion sigversion)
{
    // Every distinct non-empty item of either side; a set puts them in
    // byte order, so the outcome does not depend on which side held what.
    std::set<valtype> allsigs;
    for (const valtype& v : sigs1) {
        if (!v.empty()) allsigs.insert(v);
    }
    for (const valtype& v : sigs2) {
        if (!v.empty()) allsigs.insert(v);
    }

    const unsigned int nSigsRequired = vSolutions.front().empty() ? 0 : vSolutions.front()[0];
    const unsigned int nPubKeys = vSolutions.size() - 2;

    // Match each item to the first key (in script order) still without a
    // signature that it verifies for; items matching no key are dropped.
    std::map<valtype, valtype> sigs;
    for (const valtype& sig : allsigs) {
        for (unsigned int i = 0; i < nPubKeys; i++) {
            const valtype& pubkey = vSolutions[i + 1];
            if (sigs.count(pubkey)) continue;
            if (checker.CheckSig(sig, pubkey, scriptPubKey, sigversion)) {
                sigs[pubkey] = sig;
                break;
            }
        }
    }

    // OP_CHECKMULTISIG wants the signatures in key order after its extra
    // item; empty items hold the places of those still missing.
    std::vector<valtype> result;
    result.push_back(valtype());
    unsigned int nSigsHave = 0;
    for (unsigned int i = 0; i < nPubKeys && nSigsHave < nSigsRequired; i++) {
        auto it = sigs.find(vSolutions[i + 1]);
        if (it != sigs.end()) {
            result.push_back(it->second);
            ++nSigsHave;
        }
    }
    for (unsigned int i = nSigsHave; i < nSigsRequired; i++) {
        result.push_back(valtype());
    }
    return result;
}

/** A level of nesting unwound while merging: its script goes back on top of
 * the merged items of the level inside it. */
struct Wrapper {
    bool witness; // a witness script: the inner items move back to the witness
    valtype script;
};

Stacks CombineSignatures(const CScript& scriptPubKeyIn, const BaseSignatureChecker& checker, txnouttype txTypeIn,
                         const std::vector<valtype>& vSolutionsIn, Stacks sigs1, Stacks sigs2, SigVersion sigversion)
{
    // Nested forms are unwound in a loop, not by recursion, and the stacks
    // are moved, not copied, from level to level: the data comes from
    // transactions other parties hand in, and a witness stack (which no
    // interpreter limit bounds here) can nest script-hash forms as deep as
    // it is long.
    CScript scriptPubKey = scriptPubKeyIn;
    txnouttype txType = txTypeIn;
    std::vector<valtype> vSolutions = vSolutionsIn;
    std::vector<Wrapper> wrappers;
    Stacks result;
    for (bool unwound = true; unwound;) {
        unwound = false;
        switch (txType) {
        case TX_NONSTANDARD:
        case TX_NULLDATA:
            // Nothing is known about the form: keep the bigger stack.
            result = std::move(sigs1.script.size() >= sigs2.script.size() ? sigs1 : sigs2);
            break;
        case TX_PUBKEY:
        case TX_PUBKEYHASH:
            // A signature beats a placeholder or nothing.
            result = std::move((sigs1.script.empty() || sigs1.script[0].empty()) ? sigs2 : sigs1);
            break;
        case TX_WITNESS_V0_KEYHASH:
            result = std::move((sigs1.witness.empty() || sigs1.witness[0].empty()) ? sigs2 : sigs1);
            break;
        case TX_SCRIPTHASH: {
            if (sigs1.script.empty() || sigs1.script.back().empty()) {
                result = std::move(sigs2);
                break;
            }
            if (sigs2.script.empty() || sigs2.script.back().empty()) {
                result = std::move(sigs1);
                break;
            }
            // Both carry a redeem script (the first one's is taken): merge
            // what it needs, then put it back on top.
            wrappers.push_back({false, std::move(sigs1.script.back())});
            sigs1.script.pop_back();
            sigs2.script.pop_back();
            const valtype& spk = wrappers.back().script;
            scriptPubKey = CScript(spk.begin(), spk.end());
            Solver(scriptPubKey, txType, vSolutions);
            unwound = true;
            break;
        }
        case TX_WITNESS_V0_SCRIPTHASH: {
            if (sigs1.witness.empty() || sigs1.witness.back().empty()) {
                result = std::move(sigs2);
                break;
            }
            if (sigs2.witness.empty() || sigs2.witness.back().empty()) {
                result = std::move(sigs1);
                break;
            }
            // The witness script's items sit on the witness stack; merge them
            // as a script stack under witness rules, then move them back.
            wrappers.push_back({true, std::move(sigs1.witness.back())});
            for (Stacks* sigs : {&sigs1, &sigs2}) {
                sigs->witness.pop_back();
                sigs->script = std::move(sigs->witness);
                sigs->witness.clear();
            }
            const valtype& spk = wrappers.back().script;
            scriptPubKey = CScript(spk.begin(), spk.end());
            Solver(scriptPubKey, txType, vSolutions);
            sigversion = SIGVERSION_WITNESS_V0;
            unwound = true;
            break;
        }
        case TX_MULTISIG:
            // Solver reports at least m and n for this type.
            if (vSolutions.size() >= 2) {
                result = Stacks(
                    CombineMultisig(scriptPubKey, checker, vSolutions, sigs1.script, sigs2.script, sigversion));
            }
            break;
        }
    }

    for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) {
        if (it->witness) {
            result.witness = std::move(result.script);
            result.script.clear();
            result.witness.push_back(std::move(it->script));
        } else {
            result.script.push_back(std::move(it->script));
        }
    }
    return result;
}

} // namespace

SignatureData CombineSignatures(const CScript& scriptPubKey, const BaseSignatureChecker& checker,
                                const SignatureData& scriptSig1, const SignatureData& scriptSig2)
{
    txnouttype txType;
    std::vector<valtype> vSolutions;
    Solver(scriptPubKey, txType, vSolutions);

    return CombineSignatures(scriptPubKey, checker, txType, vSolutions, Stacks(scriptSig1), Stacks(scriptSig2),
                             SIGVERSION_BASE)
        .Output();
}
