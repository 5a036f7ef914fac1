// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/interpreter.h>

#include <crypto/ripemd160.h>
#include <crypto/sha1.h>
#include <crypto/sha256.h>
#include <key/pubkey.h>
#include <util/hash.h>
#include <util/serialize.h>

#include <cassert>
#include <cstring>
#include <stdexcept>

typedef std::vector<unsigned char> valtype;

namespace {

inline bool set_success(ScriptError* ret)
{
    if (ret) *ret = SCRIPT_ERR_OK;
    return true;
}

inline bool set_error(ScriptError* ret, const ScriptError serror)
{
    if (ret) *ret = serror;
    return false;
}

// Hashers must not be handed the null data pointer of an empty vector.
inline const unsigned char* DataOf(const valtype& v)
{
    static const unsigned char blank = 0;
    return v.empty() ? &blank : v.data();
}

const valtype vchFalse(0);
const valtype vchZero(0);
const valtype vchTrue(1, 1);
const CScriptNum bnZero(0);
const CScriptNum bnOne(1);
const CScriptNum bnFalse(0);
const CScriptNum bnTrue(1);

// Throws rather than failing silently: the evaluator tests stack sizes
// before popping, so this only fires on a programming error, and an escaped
// exception still ends the evaluation with SCRIPT_ERR_UNKNOWN_ERROR.
inline void popstack(std::vector<valtype>& stack)
{
    if (stack.empty()) throw std::runtime_error("popstack(): stack empty");
    stack.pop_back();
}

bool IsCompressedOrUncompressedPubKey(const valtype& vchPubKey)
{
    if (vchPubKey.size() < CPubKey::COMPRESSED_PUBLIC_KEY_SIZE) return false;
    if (vchPubKey[0] == 0x04) return vchPubKey.size() == CPubKey::PUBLIC_KEY_SIZE;
    if (vchPubKey[0] == 0x02 || vchPubKey[0] == 0x03) return vchPubKey.size() == CPubKey::COMPRESSED_PUBLIC_KEY_SIZE;
    return false; // neither form (hybrid 06/07 included)
}

bool IsCompressedPubKey(const valtype& vchPubKey)
{
    if (vchPubKey.size() != CPubKey::COMPRESSED_PUBLIC_KEY_SIZE) return false;
    return vchPubKey[0] == 0x02 || vchPubKey[0] == 0x03;
}

bool IsLowDERSignature(const valtype& vchSig, ScriptError* serror)
{
    if (!IsValidSignatureEncoding(vchSig)) return set_error(serror, SCRIPT_ERR_SIG_DER);
    // The hash-type byte is not part of the DER encoding.
    const valtype vchSigCopy(vchSig.begin(), vchSig.begin() + vchSig.size() - 1);
    if (!CPubKey::CheckLowS(vchSigCopy)) return set_error(serror, SCRIPT_ERR_SIG_HIGH_S);
    return true;
}

bool IsDefinedHashtypeSignature(const valtype& vchSig)
{
    if (vchSig.empty()) return false;
    const unsigned char nHashType = vchSig[vchSig.size() - 1] & (~(SIGHASH_ANYONECANPAY));
    return nHashType >= SIGHASH_ALL && nHashType <= SIGHASH_SINGLE;
}

bool CheckMinimalPush(const valtype& data, opcodetype opcode)
{
    if (data.size() == 0) {
        return opcode == OP_0;
    } else if (data.size() == 1 && data[0] >= 1 && data[0] <= 16) {
        return opcode == OP_1 + (data[0] - 1);
    } else if (data.size() == 1 && data[0] == 0x81) {
        return opcode == OP_1NEGATE;
    } else if (data.size() <= 75) {
        return opcode == int(data.size());
    } else if (data.size() <= 255) {
        return opcode == OP_PUSHDATA1;
    } else if (data.size() <= 65535) {
        return opcode == OP_PUSHDATA2;
    }
    return true;
}

bool IsDisabledOpcode(opcodetype opcode)
{
    switch (opcode) {
    case OP_CAT:
    case OP_SUBSTR:
    case OP_LEFT:
    case OP_RIGHT:
    case OP_INVERT:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_2MUL:
    case OP_2DIV:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_LSHIFT:
    case OP_RSHIFT:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CastToBool(const valtype& vch)
{
    for (size_t i = 0; i < vch.size(); i++) {
        if (vch[i] != 0) {
            // Negative zero is still zero.
            if (i == vch.size() - 1 && vch[i] == 0x80) return false;
            return true;
        }
    }
    return false;
}

bool IsValidSignatureEncoding(const valtype& sig)
{
    // Format: 0x30 [total-length] 0x02 [R-length] [R] 0x02 [S-length] [S] [sighash]
    // All lengths are one byte: no long forms, and the total fits 73 bytes.
    if (sig.size() < 9) return false;
    if (sig.size() > 73) return false;
    if (sig[0] != 0x30) return false;
    if (sig[1] != sig.size() - 3) return false; // covers everything but the hash type

    const unsigned int lenR = sig[3];
    if (5 + lenR >= sig.size()) return false; // S's length byte must be inside
    const unsigned int lenS = sig[5 + lenR];
    if (size_t(lenR + lenS + 7) != sig.size()) return false;

    if (sig[2] != 0x02) return false;
    if (lenR == 0) return false;
    if (sig[4] & 0x80) return false; // negative R
    if (lenR > 1 && (sig[4] == 0x00) && !(sig[5] & 0x80)) return false; // needless zero

    if (sig[lenR + 4] != 0x02) return false;
    if (lenS == 0) return false;
    if (sig[lenR + 6] & 0x80) return false;
    if (lenS > 1 && (sig[lenR + 6] == 0x00) && !(sig[lenR + 7] & 0x80)) return false;

    return true;
}

bool CheckSignatureEncoding(const valtype& vchSig, unsigned int flags, ScriptError* serror)
{
    // An empty signature is the compact way to make a check fail on
    // purpose, so it is never an encoding error.
    if (vchSig.size() == 0) return true;
    if ((flags & (SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_LOW_S | SCRIPT_VERIFY_STRICTENC)) != 0 &&
        !IsValidSignatureEncoding(vchSig)) {
        return set_error(serror, SCRIPT_ERR_SIG_DER);
    } else if ((flags & SCRIPT_VERIFY_LOW_S) != 0 && !IsLowDERSignature(vchSig, serror)) {
        return false;
    } else if ((flags & SCRIPT_VERIFY_STRICTENC) != 0 && !IsDefinedHashtypeSignature(vchSig)) {
        return set_error(serror, SCRIPT_ERR_SIG_HASHTYPE);
    }
    return true;
}

bool CheckPubKeyEncoding(const valtype& vchPubKey, unsigned int flags, const SigVersion& sigversion, ScriptError* serror)
{
    if ((flags & SCRIPT_VERIFY_STRICTENC) != 0 && !IsCompressedOrUncompressedPubKey(vchPubKey)) {
        return set_error(serror, SCRIPT_ERR_PUBKEYTYPE);
    }
    if ((flags & SCRIPT_VERIFY_WITNESS_PUBKEYTYPE) != 0 && sigversion == SIGVERSION_WITNESS_V0 &&
        !IsCompressedPubKey(vchPubKey)) {
        return set_error(serror, SCRIPT_ERR_WITNESS_PUBKEYTYPE);
    }
    return true;
}

bool EvalScript(std::vector<valtype>& stack, const CScript& script, unsigned int flags,
                const BaseSignatureChecker& checker, SigVersion sigversion, ScriptError* serror)
{
#define stacktop(i) (stack.at(stack.size() + (i)))
#define altstacktop(i) (altstack.at(altstack.size() + (i)))

    CScript::const_iterator pc = script.begin();
    const CScript::const_iterator pend = script.end();
    CScript::const_iterator pbegincodehash = script.begin();
    opcodetype opcode;
    valtype vchPushValue;
    std::vector<bool> vfExec;
    size_t nExecFalse = 0; // false entries in vfExec
    std::vector<valtype> altstack;
    set_error(serror, SCRIPT_ERR_UNKNOWN_ERROR);
    if (script.size() > size_t(MAX_SCRIPT_SIZE)) return set_error(serror, SCRIPT_ERR_SCRIPT_SIZE);
    int nOpCount = 0;
    const bool fRequireMinimal = (flags & SCRIPT_VERIFY_MINIMALDATA) != 0;

    try {
        while (pc < pend) {
            const bool fExec = nExecFalse == 0;

            // Read instruction
            if (!script.GetOp(pc, opcode, vchPushValue)) return set_error(serror, SCRIPT_ERR_BAD_OPCODE);
            if (vchPushValue.size() > MAX_SCRIPT_ELEMENT_SIZE) return set_error(serror, SCRIPT_ERR_PUSH_SIZE);

            // Pushes and the small numbers do not count towards the limit.
            if (opcode > OP_16 && ++nOpCount > MAX_OPS_PER_SCRIPT) return set_error(serror, SCRIPT_ERR_OP_COUNT);

            // Disabled opcodes fail even in a branch that is not executed.
            if (IsDisabledOpcode(opcode)) return set_error(serror, SCRIPT_ERR_DISABLED_OPCODE);

            if (fExec && 0 <= opcode && opcode <= OP_PUSHDATA4) {
                if (fRequireMinimal && !CheckMinimalPush(vchPushValue, opcode)) {
                    return set_error(serror, SCRIPT_ERR_MINIMALDATA);
                }
                stack.push_back(vchPushValue);
            } else if (fExec || (OP_IF <= opcode && opcode <= OP_ENDIF)) {
                switch (opcode) {
                //
                // Push value
                //
                case OP_1NEGATE:
                case OP_1:
                case OP_2:
                case OP_3:
                case OP_4:
                case OP_5:
                case OP_6:
                case OP_7:
                case OP_8:
                case OP_9:
                case OP_10:
                case OP_11:
                case OP_12:
                case OP_13:
                case OP_14:
                case OP_15:
                case OP_16: {
                    // ( -- value)
                    const CScriptNum bn(int(opcode) - int(OP_1 - 1));
                    stack.push_back(bn.getvch());
                    // The result of these opcodes is always minimal.
                } break;

                //
                // Control
                //
                case OP_NOP:
                    break;

                case OP_CHECKLOCKTIMEVERIFY: {
                    if (!(flags & SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY)) {
                        // not enabled; treat as a NOP2
                        if (flags & SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS) {
                            return set_error(serror, SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS);
                        }
                        break;
                    }
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);

                    // Five bytes: lock times reach 2^32 - 1, beyond the
                    // signed four-byte range of the arithmetic opcodes. The
                    // operand stays on the stack so that the opcode can keep
                    // behaving as a NOP for old clients.
                    const CScriptNum nLockTime(stacktop(-1), fRequireMinimal, LOCKTIME_MAX_NUM_SIZE);
                    if (nLockTime < 0) return set_error(serror, SCRIPT_ERR_NEGATIVE_LOCKTIME);
                    if (!checker.CheckLockTime(nLockTime)) return set_error(serror, SCRIPT_ERR_UNSATISFIED_LOCKTIME);
                    break;
                }

                case OP_CHECKSEQUENCEVERIFY: {
                    if (!(flags & SCRIPT_VERIFY_CHECKSEQUENCEVERIFY)) {
                        // not enabled; treat as a NOP3
                        if (flags & SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS) {
                            return set_error(serror, SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS);
                        }
                        break;
                    }
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);

                    const CScriptNum nSequence(stacktop(-1), fRequireMinimal, LOCKTIME_MAX_NUM_SIZE);
                    if (nSequence < 0) return set_error(serror, SCRIPT_ERR_NEGATIVE_LOCKTIME);

                    // With the disable flag set the opcode is a NOP, which
                    // leaves room for future meanings of the other bits.
                    if ((nSequence & CTxIn::RELATIVE_LOCK_DISABLE_FLAG) != 0) break;

                    if (!checker.CheckSequence(nSequence)) return set_error(serror, SCRIPT_ERR_UNSATISFIED_LOCKTIME);
                    break;
                }

                case OP_NOP1:
                case OP_NOP4:
                case OP_NOP5:
                case OP_NOP6:
                case OP_NOP7:
                case OP_NOP8:
                case OP_NOP9:
                case OP_NOP10: {
                    if (flags & SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS) {
                        return set_error(serror, SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS);
                    }
                } break;

                case OP_IF:
                case OP_NOTIF: {
                    // <expression> if [statements] [else [statements]] endif
                    bool fValue = false;
                    if (fExec) {
                        if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_UNBALANCED_CONDITIONAL);
                        const valtype& vch = stacktop(-1);
                        if (sigversion == SIGVERSION_WITNESS_V0 && (flags & SCRIPT_VERIFY_MINIMALIF)) {
                            if (vch.size() > 1) return set_error(serror, SCRIPT_ERR_MINIMALIF);
                            if (vch.size() == 1 && vch[0] != 1) return set_error(serror, SCRIPT_ERR_MINIMALIF);
                        }
                        fValue = CastToBool(vch);
                        if (opcode == OP_NOTIF) fValue = !fValue;
                        popstack(stack);
                    }
                    vfExec.push_back(fValue);
                    if (!fValue) ++nExecFalse;
                } break;

                case OP_ELSE: {
                    if (vfExec.empty()) return set_error(serror, SCRIPT_ERR_UNBALANCED_CONDITIONAL);
                    if (vfExec.back()) {
                        ++nExecFalse;
                    } else {
                        --nExecFalse;
                    }
                    vfExec.back() = !vfExec.back();
                } break;

                case OP_ENDIF: {
                    if (vfExec.empty()) return set_error(serror, SCRIPT_ERR_UNBALANCED_CONDITIONAL);
                    if (!vfExec.back()) --nExecFalse;
                    vfExec.pop_back();
                } break;

                case OP_VERIFY: {
                    // (true -- ) or
                    // (false -- false) and return
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    if (CastToBool(stacktop(-1))) {
                        popstack(stack);
                    } else {
                        return set_error(serror, SCRIPT_ERR_VERIFY);
                    }
                } break;

                case OP_RETURN:
                    return set_error(serror, SCRIPT_ERR_OP_RETURN);

                //
                // Stack ops
                //
                case OP_TOALTSTACK: {
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    altstack.push_back(stacktop(-1));
                    popstack(stack);
                } break;

                case OP_FROMALTSTACK: {
                    if (altstack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_ALTSTACK_OPERATION);
                    stack.push_back(altstacktop(-1));
                    popstack(altstack);
                } break;

                case OP_2DROP: {
                    // (x1 x2 -- )
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    popstack(stack);
                    popstack(stack);
                } break;

                case OP_2DUP: {
                    // (x1 x2 -- x1 x2 x1 x2)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch1 = stacktop(-2);
                    valtype vch2 = stacktop(-1);
                    stack.push_back(std::move(vch1));
                    stack.push_back(std::move(vch2));
                } break;

                case OP_3DUP: {
                    // (x1 x2 x3 -- x1 x2 x3 x1 x2 x3)
                    if (stack.size() < 3) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch1 = stacktop(-3);
                    valtype vch2 = stacktop(-2);
                    valtype vch3 = stacktop(-1);
                    stack.push_back(std::move(vch1));
                    stack.push_back(std::move(vch2));
                    stack.push_back(std::move(vch3));
                } break;

                case OP_2OVER: {
                    // (x1 x2 x3 x4 -- x1 x2 x3 x4 x1 x2)
                    if (stack.size() < 4) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch1 = stacktop(-4);
                    valtype vch2 = stacktop(-3);
                    stack.push_back(std::move(vch1));
                    stack.push_back(std::move(vch2));
                } break;

                case OP_2ROT: {
                    // (x1 x2 x3 x4 x5 x6 -- x3 x4 x5 x6 x1 x2)
                    if (stack.size() < 6) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch1 = stacktop(-6);
                    valtype vch2 = stacktop(-5);
                    stack.erase(stack.end() - 6, stack.end() - 4);
                    stack.push_back(std::move(vch1));
                    stack.push_back(std::move(vch2));
                } break;

                case OP_2SWAP: {
                    // (x1 x2 x3 x4 -- x3 x4 x1 x2)
                    if (stack.size() < 4) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    swap(stacktop(-4), stacktop(-2));
                    swap(stacktop(-3), stacktop(-1));
                } break;

                case OP_IFDUP: {
                    // (x - 0 | x x)
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    if (CastToBool(stacktop(-1))) {
                        valtype vch = stacktop(-1);
                        stack.push_back(std::move(vch));
                    }
                } break;

                case OP_DEPTH: {
                    // -- stacksize
                    const CScriptNum bn(int64_t(stack.size()));
                    stack.push_back(bn.getvch());
                } break;

                case OP_DROP: {
                    // (x -- )
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    popstack(stack);
                } break;

                case OP_DUP: {
                    // (x -- x x)
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch = stacktop(-1);
                    stack.push_back(std::move(vch));
                } break;

                case OP_NIP: {
                    // (x1 x2 -- x2)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    stack.erase(stack.end() - 2);
                } break;

                case OP_OVER: {
                    // (x1 x2 -- x1 x2 x1)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch = stacktop(-2);
                    stack.push_back(std::move(vch));
                } break;

                case OP_PICK:
                case OP_ROLL: {
                    // (xn ... x2 x1 x0 n - xn ... x2 x1 x0 xn)
                    // (xn ... x2 x1 x0 n - ... x2 x1 x0 xn)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    const int n = CScriptNum(stacktop(-1), fRequireMinimal).getint();
                    popstack(stack);
                    if (n < 0 || size_t(n) >= stack.size()) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch = stacktop(-n - 1);
                    if (opcode == OP_ROLL) stack.erase(stack.end() - n - 1);
                    stack.push_back(std::move(vch));
                } break;

                case OP_ROT: {
                    // (x1 x2 x3 -- x2 x3 x1)
                    //  x2 x1 x3  after first swap
                    //  x2 x3 x1  after second swap
                    if (stack.size() < 3) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    swap(stacktop(-3), stacktop(-2));
                    swap(stacktop(-2), stacktop(-1));
                } break;

                case OP_SWAP: {
                    // (x1 x2 -- x2 x1)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    swap(stacktop(-2), stacktop(-1));
                } break;

                case OP_TUCK: {
                    // (x1 x2 -- x2 x1 x2)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    valtype vch = stacktop(-1);
                    stack.insert(stack.end() - 2, std::move(vch));
                } break;

                case OP_SIZE: {
                    // (in -- in size)
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    const CScriptNum bn(int64_t(stacktop(-1).size()));
                    stack.push_back(bn.getvch());
                } break;

                //
                // Bitwise logic
                //
                case OP_EQUAL:
                case OP_EQUALVERIFY: {
                    // (x1 x2 - bool)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    const bool fEqual = (stacktop(-2) == stacktop(-1));
                    popstack(stack);
                    popstack(stack);
                    stack.push_back(fEqual ? vchTrue : vchFalse);
                    if (opcode == OP_EQUALVERIFY) {
                        if (fEqual) {
                            popstack(stack);
                        } else {
                            return set_error(serror, SCRIPT_ERR_EQUALVERIFY);
                        }
                    }
                } break;

                //
                // Numeric
                //
                case OP_1ADD:
                case OP_1SUB:
                case OP_NEGATE:
                case OP_ABS:
                case OP_NOT:
                case OP_0NOTEQUAL: {
                    // (in -- out)
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    CScriptNum bn(stacktop(-1), fRequireMinimal);
                    switch (opcode) {
                    case OP_1ADD: bn += bnOne; break;
                    case OP_1SUB: bn -= bnOne; break;
                    case OP_NEGATE: bn = -bn; break;
                    case OP_ABS:
                        if (bn < bnZero) bn = -bn;
                        break;
                    case OP_NOT: bn = (bn == bnZero); break;
                    case OP_0NOTEQUAL: bn = (bn != bnZero); break;
                    default: assert(!"invalid opcode"); break;
                    }
                    popstack(stack);
                    stack.push_back(bn.getvch());
                } break;

                case OP_ADD:
                case OP_SUB:
                case OP_BOOLAND:
                case OP_BOOLOR:
                case OP_NUMEQUAL:
                case OP_NUMEQUALVERIFY:
                case OP_NUMNOTEQUAL:
                case OP_LESSTHAN:
                case OP_GREATERTHAN:
                case OP_LESSTHANOREQUAL:
                case OP_GREATERTHANOREQUAL:
                case OP_MIN:
                case OP_MAX: {
                    // (x1 x2 -- out)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    const CScriptNum bn1(stacktop(-2), fRequireMinimal);
                    const CScriptNum bn2(stacktop(-1), fRequireMinimal);
                    CScriptNum bn(0);
                    switch (opcode) {
                    case OP_ADD: bn = bn1 + bn2; break;
                    case OP_SUB: bn = bn1 - bn2; break;
                    case OP_BOOLAND: bn = (bn1 != bnZero && bn2 != bnZero); break;
                    case OP_BOOLOR: bn = (bn1 != bnZero || bn2 != bnZero); break;
                    case OP_NUMEQUAL: bn = (bn1 == bn2); break;
                    case OP_NUMEQUALVERIFY: bn = (bn1 == bn2); break;
                    case OP_NUMNOTEQUAL: bn = (bn1 != bn2); break;
                    case OP_LESSTHAN: bn = (bn1 < bn2); break;
                    case OP_GREATERTHAN: bn = (bn1 > bn2); break;
                    case OP_LESSTHANOREQUAL: bn = (bn1 <= bn2); break;
                    case OP_GREATERTHANOREQUAL: bn = (bn1 >= bn2); break;
                    case OP_MIN: bn = (bn1 < bn2 ? bn1 : bn2); break;
                    case OP_MAX: bn = (bn1 > bn2 ? bn1 : bn2); break;
                    default: assert(!"invalid opcode"); break;
                    }
                    popstack(stack);
                    popstack(stack);
                    stack.push_back(bn.getvch());

                    if (opcode == OP_NUMEQUALVERIFY) {
                        if (CastToBool(stacktop(-1))) {
                            popstack(stack);
                        } else {
                            return set_error(serror, SCRIPT_ERR_NUMEQUALVERIFY);
                        }
                    }
                } break;

                case OP_WITHIN: {
                    // (x min max -- out)
                    if (stack.size() < 3) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    const CScriptNum bn1(stacktop(-3), fRequireMinimal);
                    const CScriptNum bn2(stacktop(-2), fRequireMinimal);
                    const CScriptNum bn3(stacktop(-1), fRequireMinimal);
                    const bool fValue = (bn2 <= bn1 && bn1 < bn3);
                    popstack(stack);
                    popstack(stack);
                    popstack(stack);
                    stack.push_back(fValue ? vchTrue : vchFalse);
                } break;

                //
                // Crypto
                //
                case OP_RIPEMD160:
                case OP_SHA1:
                case OP_SHA256:
                case OP_HASH160:
                case OP_HASH256: {
                    // (in -- hash)
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    const valtype& vch = stacktop(-1);
                    valtype vchHash((opcode == OP_RIPEMD160 || opcode == OP_SHA1 || opcode == OP_HASH160) ? 20 : 32);
                    if (opcode == OP_RIPEMD160) {
                        CRIPEMD160().Write(DataOf(vch), vch.size()).Finalize(vchHash.data());
                    } else if (opcode == OP_SHA1) {
                        CSHA1().Write(DataOf(vch), vch.size()).Finalize(vchHash.data());
                    } else if (opcode == OP_SHA256) {
                        CSHA256().Write(DataOf(vch), vch.size()).Finalize(vchHash.data());
                    } else if (opcode == OP_HASH160) {
                        CSHA256RIPEMD160().Write(DataOf(vch), vch.size()).Finalize(vchHash.data());
                    } else {
                        CDoubleSHA256().Write(DataOf(vch), vch.size()).Finalize(vchHash.data());
                    }
                    popstack(stack);
                    stack.push_back(std::move(vchHash));
                } break;

                case OP_CODESEPARATOR: {
                    // Signatures below sign only the script from here on.
                    pbegincodehash = pc;
                } break;

                case OP_CHECKSIG:
                case OP_CHECKSIGVERIFY: {
                    // (sig pubkey -- bool)
                    if (stack.size() < 2) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);

                    const valtype& vchSig = stacktop(-2);
                    const valtype& vchPubKey = stacktop(-1);

                    // The signed script code cannot contain the signature
                    // itself; legacy scripts drop every canonical push of it.
                    CScript scriptCode(pbegincodehash, pend);
                    if (sigversion == SIGVERSION_BASE) scriptCode.FindAndDelete(CScript(vchSig));

                    if (!CheckSignatureEncoding(vchSig, flags, serror) ||
                        !CheckPubKeyEncoding(vchPubKey, flags, sigversion, serror)) {
                        // serror is set
                        return false;
                    }
                    const bool fSuccess = checker.CheckSig(vchSig, vchPubKey, scriptCode, sigversion);

                    if (!fSuccess && (flags & SCRIPT_VERIFY_NULLFAIL) && vchSig.size()) {
                        return set_error(serror, SCRIPT_ERR_SIG_NULLFAIL);
                    }

                    popstack(stack);
                    popstack(stack);
                    stack.push_back(fSuccess ? vchTrue : vchFalse);
                    if (opcode == OP_CHECKSIGVERIFY) {
                        if (fSuccess) {
                            popstack(stack);
                        } else {
                            return set_error(serror, SCRIPT_ERR_CHECKSIGVERIFY);
                        }
                    }
                } break;

                case OP_CHECKMULTISIG:
                case OP_CHECKMULTISIGVERIFY: {
                    // ([extra] [sig ...] num_of_signatures [pubkey ...] num_of_pubkeys -- bool)

                    int i = 1;
                    if (stack.size() < size_t(i)) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);

                    int nKeysCount = CScriptNum(stacktop(-i), fRequireMinimal).getint();
                    if (nKeysCount < 0 || nKeysCount > MAX_PUBKEYS_PER_MULTISIG) {
                        return set_error(serror, SCRIPT_ERR_PUBKEY_COUNT);
                    }
                    nOpCount += nKeysCount;
                    if (nOpCount > MAX_OPS_PER_SCRIPT) return set_error(serror, SCRIPT_ERR_OP_COUNT);
                    int ikey = ++i;
                    // Pops left before the signatures are reached (key
                    // count, keys and signature count); for NULLFAIL.
                    int ikey2 = nKeysCount + 2;
                    i += nKeysCount;
                    if (stack.size() < size_t(i)) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);

                    int nSigsCount = CScriptNum(stacktop(-i), fRequireMinimal).getint();
                    if (nSigsCount < 0 || nSigsCount > nKeysCount) return set_error(serror, SCRIPT_ERR_SIG_COUNT);
                    int isig = ++i;
                    i += nSigsCount;
                    // One element more than counts, keys and signatures: the
                    // extra element below the signatures, which an
                    // off-by-one of the original opcode consumes.
                    if (stack.size() < size_t(i)) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);

                    CScript scriptCode(pbegincodehash, pend);
                    for (int k = 0; k < nSigsCount; k++) {
                        const valtype& vchSig = stacktop(-isig - k);
                        if (sigversion == SIGVERSION_BASE) scriptCode.FindAndDelete(CScript(vchSig));
                    }

                    bool fSuccess = true;
                    while (fSuccess && nSigsCount > 0) {
                        const valtype& vchSig = stacktop(-isig);
                        const valtype& vchPubKey = stacktop(-ikey);

                        // Encoding is checked pair by pair, as the matching
                        // reaches them, so a bad encoding that matching
                        // never reaches is not an error.
                        if (!CheckSignatureEncoding(vchSig, flags, serror) ||
                            !CheckPubKeyEncoding(vchPubKey, flags, sigversion, serror)) {
                            // serror is set
                            return false;
                        }

                        const bool fOk = checker.CheckSig(vchSig, vchPubKey, scriptCode, sigversion);
                        if (fOk) {
                            isig++;
                            nSigsCount--;
                        }
                        ikey++;
                        nKeysCount--;

                        // More signatures left than keys: cannot succeed.
                        if (nSigsCount > nKeysCount) fSuccess = false;
                    }

                    // Clean up the stack of the actual arguments.
                    while (i-- > 1) {
                        if (!fSuccess && (flags & SCRIPT_VERIFY_NULLFAIL) && !ikey2 && stacktop(-1).size()) {
                            return set_error(serror, SCRIPT_ERR_SIG_NULLFAIL);
                        }
                        if (ikey2 > 0) ikey2--;
                        popstack(stack);
                    }

                    // The extra element. Its content is not checked unless
                    // NULLDUMMY asks for it to be empty.
                    if (stack.size() < 1) return set_error(serror, SCRIPT_ERR_INVALID_STACK_OPERATION);
                    if ((flags & SCRIPT_VERIFY_NULLDUMMY) && stacktop(-1).size()) {
                        return set_error(serror, SCRIPT_ERR_SIG_NULLDUMMY);
                    }
                    popstack(stack);

                    stack.push_back(fSuccess ? vchTrue : vchFalse);

                    if (opcode == OP_CHECKMULTISIGVERIFY) {
                        if (fSuccess) {
                            popstack(stack);
                        } else {
                            return set_error(serror, SCRIPT_ERR_CHECKMULTISIGVERIFY);
                        }
                    }
                } break;

                default:
                    return set_error(serror, SCRIPT_ERR_BAD_OPCODE);
                }
            }

            // Size limits
            if (stack.size() + altstack.size() > size_t(MAX_STACK_SIZE)) return set_error(serror, SCRIPT_ERR_STACK_SIZE);
        }
    } catch (...) {
        return set_error(serror, SCRIPT_ERR_UNKNOWN_ERROR);
    }

    if (!vfExec.empty()) return set_error(serror, SCRIPT_ERR_UNBALANCED_CONDITIONAL);

    return set_success(serror);

#undef stacktop
#undef altstacktop
}

namespace {

/** Writes the legacy digest's stand-in for the signed input's script: the
 * script code without its OP_CODESEPARATORs. The length prefix counts the
 * whole script minus the separators, while the bytes stop where the reader
 * stopped; for a script whose last push is truncated the two disagree,
 * which is kept because signatures over such scripts exist. */
template <typename S>
void SerializeScriptCode(S& s, const CScript& scriptCode)
{
    CScript::const_iterator it = scriptCode.begin();
    CScript::const_iterator itBegin = it;
    opcodetype opcode;
    unsigned int nCodeSeparators = 0;
    while (scriptCode.GetOp(it, opcode)) {
        if (opcode == OP_CODESEPARATOR) nCodeSeparators++;
    }
    ::WriteCompactSize(s, scriptCode.size() - nCodeSeparators);
    it = itBegin;
    while (scriptCode.GetOp(it, opcode)) {
        if (opcode == OP_CODESEPARATOR) {
            s.write((const char*)&*itBegin, it - itBegin - 1);
            itBegin = it;
        }
    }
    if (it != itBegin) s.write((const char*)&*itBegin, it - itBegin);
}

uint256 LegacySignatureHash(const CScript& scriptCode, const CTransaction& txTo, unsigned int nIn, int nHashType)
{
    const bool fAnyoneCanPay = (nHashType & SIGHASH_ANYONECANPAY) != 0;
    const bool fHashSingle = (nHashType & 0x1f) == SIGHASH_SINGLE;
    const bool fHashNone = (nHashType & 0x1f) == SIGHASH_NONE;

    CHashWriter ss(SERTYPE_HASH, 0);
    ss << txTo.nVersion;

    const unsigned int nInputs = fAnyoneCanPay ? 1 : txTo.vin.size();
    ::WriteCompactSize(ss, nInputs);
    for (unsigned int i = 0; i < nInputs; i++) {
        const unsigned int nInput = fAnyoneCanPay ? nIn : i;
        const CTxIn& txin = txTo.vin[nInput];
        ss << txin.prevout;
        if (nInput != nIn) {
            // Other inputs' scripts are blanked: they hold signatures.
            ss << CScript();
        } else {
            SerializeScriptCode(ss, scriptCode);
        }
        if (nInput != nIn && (fHashSingle || fHashNone)) {
            // Others may replace their inputs' sequence numbers.
            ss << uint32_t(0);
        } else {
            ss << txin.nSequence;
        }
    }

    const unsigned int nOutputs = fHashNone ? 0 : (fHashSingle ? nIn + 1 : txTo.vout.size());
    ::WriteCompactSize(ss, nOutputs);
    for (unsigned int nOutput = 0; nOutput < nOutputs; nOutput++) {
        if (fHashSingle && nOutput != nIn) {
            ss << CTxOut(); // blank: amount -1, empty script
        } else {
            ss << txTo.vout[nOutput];
        }
    }

    ss << txTo.nLockTime;
    ss << nHashType;
    return ss.GetHash();
}

} // namespace

uint256 GetPrevoutHash(const CTransaction& txTo)
{
    CHashWriter ss(SERTYPE_HASH, 0);
    for (const CTxIn& txin : txTo.vin) ss << txin.prevout;
    return ss.GetHash();
}

uint256 GetSequenceHash(const CTransaction& txTo)
{
    CHashWriter ss(SERTYPE_HASH, 0);
    for (const CTxIn& txin : txTo.vin) ss << txin.nSequence;
    return ss.GetHash();
}

uint256 GetOutputsHash(const CTransaction& txTo)
{
    CHashWriter ss(SERTYPE_HASH, 0);
    for (const CTxOut& txout : txTo.vout) ss << txout;
    return ss.GetHash();
}

PrecomputedTransactionData::PrecomputedTransactionData(const CTransaction& txTo) : ready(txTo.HasWitness())
{
    if (ready) {
        hashPrevouts = GetPrevoutHash(txTo);
        hashSequence = GetSequenceHash(txTo);
        hashOutputs = GetOutputsHash(txTo);
    }
}

uint256 SignatureHash(const CScript& scriptCode, const CTransaction& txTo, unsigned int nIn, int nHashType,
                      const CAmount& amount, SigVersion sigversion, const PrecomputedTransactionData* cache)
{
    if (cache && !cache->ready) cache = nullptr;
    if (sigversion == SIGVERSION_WITNESS_V0) {
        assert(nIn < txTo.vin.size());
        const int nBaseType = nHashType & 0x1f;
        uint256 hashPrevouts;
        uint256 hashSequence;
        uint256 hashOutputs;

        if (!(nHashType & SIGHASH_ANYONECANPAY)) {
            hashPrevouts = cache ? cache->hashPrevouts : GetPrevoutHash(txTo);
        }
        if (!(nHashType & SIGHASH_ANYONECANPAY) && nBaseType != SIGHASH_SINGLE && nBaseType != SIGHASH_NONE) {
            hashSequence = cache ? cache->hashSequence : GetSequenceHash(txTo);
        }
        if (nBaseType != SIGHASH_SINGLE && nBaseType != SIGHASH_NONE) {
            hashOutputs = cache ? cache->hashOutputs : GetOutputsHash(txTo);
        } else if (nBaseType == SIGHASH_SINGLE && nIn < txTo.vout.size()) {
            CHashWriter ss(SERTYPE_HASH, 0);
            ss << txTo.vout[nIn];
            hashOutputs = ss.GetHash();
        }

        CHashWriter ss(SERTYPE_HASH, 0);
        ss << txTo.nVersion;
        ss << hashPrevouts;
        ss << hashSequence;
        ss << txTo.vin[nIn].prevout;
        ss << scriptCode; // whole: witness scripts keep their separators
        ss << amount;
        ss << txTo.vin[nIn].nSequence;
        ss << hashOutputs;
        ss << txTo.nLockTime;
        ss << nHashType;
        return ss.GetHash();
    }

    // A digest of the number one where no real one exists: old signatures
    // rely on it, so it is a valid (if dangerous) thing to sign.
    static const uint256 one = [] {
        uint256 v;
        *v.begin() = 1;
        return v;
    }();
    if (nIn >= txTo.vin.size()) return one;
    if ((nHashType & 0x1f) == SIGHASH_SINGLE && nIn >= txTo.vout.size()) return one;

    return LegacySignatureHash(scriptCode, txTo, nIn, nHashType);
}

bool TransactionSignatureChecker::VerifySignature(const std::vector<unsigned char>& vchSig, const CPubKey& pubkey,
                                                  const uint256& sighash) const
{
    return pubkey.Verify(sighash, vchSig);
}

bool TransactionSignatureChecker::CheckSig(const std::vector<unsigned char>& vchSigIn,
                                           const std::vector<unsigned char>& vchPubKey, const CScript& scriptCode,
                                           SigVersion sigversion) const
{
    const CPubKey pubkey(vchPubKey);
    if (!pubkey.IsValid()) return false;

    // Hash type is one byte tacked on to the end of the signature.
    std::vector<unsigned char> vchSig(vchSigIn);
    if (vchSig.empty()) return false;
    const int nHashType = vchSig.back();
    vchSig.pop_back();

    // The witness digest needs the input itself; a checker built for an
    // input that does not exist cannot have a valid signature there.
    if (sigversion == SIGVERSION_WITNESS_V0 && nIn >= txTo->vin.size()) return false;

    const uint256 sighash = SignatureHash(scriptCode, *txTo, nIn, nHashType, amount, sigversion, txdata);
    return VerifySignature(vchSig, pubkey, sighash);
}

bool TransactionSignatureChecker::CheckLockTime(const CScriptNum& nLockTime) const
{
    // Heights and times cannot be compared: the lock time and the operand
    // must be of the same kind.
    if (!((txTo->nLockTime < LOCKTIME_THRESHOLD && nLockTime < int64_t(LOCKTIME_THRESHOLD)) ||
          (txTo->nLockTime >= LOCKTIME_THRESHOLD && nLockTime >= int64_t(LOCKTIME_THRESHOLD)))) {
        return false;
    }

    if (nLockTime > int64_t(txTo->nLockTime)) return false;

    // A final input would let the transaction be mined whatever its lock
    // time, which would make the check meaningless.
    if (nIn >= txTo->vin.size()) return false;
    if (txTo->vin[nIn].nSequence == CTxIn::FINAL_SEQUENCE) return false;

    return true;
}

bool TransactionSignatureChecker::CheckSequence(const CScriptNum& nSequence) const
{
    if (nIn >= txTo->vin.size()) return false;
    const int64_t txToSequence = int64_t(txTo->vin[nIn].nSequence);

    // Relative lock times exist from transaction version 2 on.
    if (static_cast<uint32_t>(txTo->nVersion) < 2) return false;

    // An input whose relative lock is disabled cannot satisfy one.
    if (txToSequence & CTxIn::RELATIVE_LOCK_DISABLE_FLAG) return false;

    // Only the type flag and the value take part; the other bits are free
    // for future meanings.
    const uint32_t nLockTimeMask = CTxIn::RELATIVE_LOCK_TIME_FLAG | CTxIn::RELATIVE_LOCK_MASK;
    const int64_t txToSequenceMasked = txToSequence & nLockTimeMask;
    const CScriptNum nSequenceMasked = nSequence & nLockTimeMask;

    const int64_t kTimeFlag = CTxIn::RELATIVE_LOCK_TIME_FLAG;
    if (!((txToSequenceMasked < kTimeFlag && nSequenceMasked < kTimeFlag) ||
          (txToSequenceMasked >= kTimeFlag && nSequenceMasked >= kTimeFlag))) {
        return false;
    }

    return nSequenceMasked <= txToSequenceMasked;
}

namespace {

bool VerifyWitnessProgram(const CScriptWitness& witness, int witversion, const std::vector<unsigned char>& program,
                          unsigned int flags, const BaseSignatureChecker& checker, ScriptError* serror)
{
    std::vector<valtype> stack;
    CScript scriptPubKey;

    if (witversion == 0) {
        if (program.size() == 32) {
            // Script hash: the last witness element is the script.
            if (witness.stack.size() == 0) return set_error(serror, SCRIPT_ERR_WITNESS_PROGRAM_WITNESS_EMPTY);
            const valtype& script_bytes = witness.stack.back();
            scriptPubKey = CScript(script_bytes.begin(), script_bytes.end());
            stack = std::vector<valtype>(witness.stack.begin(), witness.stack.end() - 1);
            uint256 hashScriptPubKey;
            CSHA256().Write(DataOf(script_bytes), script_bytes.size()).Finalize(hashScriptPubKey.begin());
            if (std::memcmp(hashScriptPubKey.begin(), program.data(), 32) != 0) {
                return set_error(serror, SCRIPT_ERR_WITNESS_PROGRAM_MISMATCH);
            }
        } else if (program.size() == 20) {
            // Key hash: a signature and a key, checked as a key-hash output.
            if (witness.stack.size() != 2) return set_error(serror, SCRIPT_ERR_WITNESS_PROGRAM_MISMATCH);
            scriptPubKey << OP_DUP << OP_HASH160 << program << OP_EQUALVERIFY << OP_CHECKSIG;
            stack = witness.stack;
        } else {
            return set_error(serror, SCRIPT_ERR_WITNESS_PROGRAM_WRONG_LENGTH);
        }
    } else if (flags & SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM) {
        return set_error(serror, SCRIPT_ERR_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM);
    } else {
        // Higher versions are left to future soft forks: anyone can spend.
        return set_success(serror);
    }

    // Witness elements are not pushes, so the push limit is applied here.
    for (const valtype& elem : stack) {
        if (elem.size() > MAX_SCRIPT_ELEMENT_SIZE) return set_error(serror, SCRIPT_ERR_PUSH_SIZE);
    }

    if (!EvalScript(stack, scriptPubKey, flags, checker, SIGVERSION_WITNESS_V0, serror)) {
        // serror is set
        return false;
    }

    // Witness scripts always obey the clean-stack rule.
    if (stack.size() != 1) return set_error(serror, SCRIPT_ERR_EVAL_FALSE);
    if (!CastToBool(stack.back())) return set_error(serror, SCRIPT_ERR_EVAL_FALSE);
    return true;
}

size_t WitnessSigOps(int witversion, const std::vector<unsigned char>& witprogram, const CScriptWitness& witness)
{
    if (witversion == 0) {
        if (witprogram.size() == 20) return 1;
        if (witprogram.size() == 32 && witness.stack.size() > 0) {
            const CScript subscript(witness.stack.back().begin(), witness.stack.back().end());
            return subscript.GetSigOpCount(true);
        }
    }
    // Future versions count nothing until a soft fork defines them.
    return 0;
}

} // namespace

bool VerifyScript(const CScript& scriptSig, const CScript& scriptPubKey, const CScriptWitness* witness,
                  unsigned int flags, const BaseSignatureChecker& checker, ScriptError* serror)
{
    static const CScriptWitness emptyWitness;
    if (witness == nullptr) witness = &emptyWitness;
    bool hadWitness = false;

    set_error(serror, SCRIPT_ERR_UNKNOWN_ERROR);

    if ((flags & SCRIPT_VERIFY_SIGPUSHONLY) != 0 && !scriptSig.IsPushOnly()) {
        return set_error(serror, SCRIPT_ERR_SIG_PUSHONLY);
    }

    std::vector<valtype> stack, stackCopy;
    if (!EvalScript(stack, scriptSig, flags, checker, SIGVERSION_BASE, serror)) {
        // serror is set
        return false;
    }
    if (flags & SCRIPT_VERIFY_P2SH) stackCopy = stack;
    if (!EvalScript(stack, scriptPubKey, flags, checker, SIGVERSION_BASE, serror)) {
        // serror is set
        return false;
    }
    if (stack.empty()) return set_error(serror, SCRIPT_ERR_EVAL_FALSE);
    if (CastToBool(stack.back()) == false) return set_error(serror, SCRIPT_ERR_EVAL_FALSE);

    // Bare witness programs
    int witnessversion;
    std::vector<unsigned char> witnessprogram;
    if (flags & SCRIPT_VERIFY_WITNESS) {
        if (scriptPubKey.IsWitnessProgram(witnessversion, witnessprogram)) {
            hadWitness = true;
            if (scriptSig.size() != 0) {
                // The signature script must be empty, or it could be
                // changed without changing the transaction's witness id.
                return set_error(serror, SCRIPT_ERR_WITNESS_MALLEATED);
            }
            if (!VerifyWitnessProgram(*witness, witnessversion, witnessprogram, flags, checker, serror)) {
                return false;
            }
            // Bypass the clean-stack check below: the witness program
            // leaves the legacy stack as it was.
            stack.resize(1);
        }
    }

    // Additional validation for pay-to-script-hash transactions:
    if ((flags & SCRIPT_VERIFY_P2SH) && scriptPubKey.IsPayToScriptHash()) {
        // scriptSig must be literals-only or validation fails
        if (!scriptSig.IsPushOnly()) return set_error(serror, SCRIPT_ERR_SIG_PUSHONLY);

        // Restore the stack as the signature script left it.
        swap(stack, stackCopy);

        // stack cannot be empty here, because if it was the P2SH hash
        // comparison of the output script would have failed.
        assert(!stack.empty());

        const valtype& pubKeySerialized = stack.back();
        const CScript pubKey2(pubKeySerialized.begin(), pubKeySerialized.end());
        popstack(stack);

        if (!EvalScript(stack, pubKey2, flags, checker, SIGVERSION_BASE, serror)) {
            // serror is set
            return false;
        }
        if (stack.empty()) return set_error(serror, SCRIPT_ERR_EVAL_FALSE);
        if (!CastToBool(stack.back())) return set_error(serror, SCRIPT_ERR_EVAL_FALSE);

        // Pay-to-script-hash witness program
        if (flags & SCRIPT_VERIFY_WITNESS) {
            if (pubKey2.IsWitnessProgram(witnessversion, witnessprogram)) {
                hadWitness = true;
                if (scriptSig != CScript() << std::vector<unsigned char>(pubKey2.begin(), pubKey2.end())) {
                    // Exactly the one canonical push of the redeem script,
                    // for the same reason as above.
                    return set_error(serror, SCRIPT_ERR_WITNESS_MALLEATED_P2SH);
                }
                if (!VerifyWitnessProgram(*witness, witnessversion, witnessprogram, flags, checker, serror)) {
                    return false;
                }
                stack.resize(1);
            }
        }
    }

    // The clean-stack rule is a soft fork only together with the
    // pay-to-script-hash and witness rules: without them a redeem script or
    // witness would be left on the stack of valid spends.
    if ((flags & SCRIPT_VERIFY_CLEANSTACK) != 0) {
        assert((flags & SCRIPT_VERIFY_P2SH) != 0);
        assert((flags & SCRIPT_VERIFY_WITNESS) != 0);
        if (stack.size() != 1) return set_error(serror, SCRIPT_ERR_CLEANSTACK);
    }

    if (flags & SCRIPT_VERIFY_WITNESS) {
        // A witness on an input that has no witness program could be
        // changed at will without changing the transaction id.
        assert((flags & SCRIPT_VERIFY_P2SH) != 0);
        if (!hadWitness && !witness->IsNull()) return set_error(serror, SCRIPT_ERR_WITNESS_UNEXPECTED);
    }

    return set_success(serror);
}

size_t CountWitnessSigOps(const CScript& scriptSig, const CScript& scriptPubKey, const CScriptWitness* witness,
                          unsigned int flags)
{
    static const CScriptWitness witnessEmpty;

    if ((flags & SCRIPT_VERIFY_WITNESS) == 0) return 0;
    assert((flags & SCRIPT_VERIFY_P2SH) != 0);

    int witnessversion;
    std::vector<unsigned char> witnessprogram;
    if (scriptPubKey.IsWitnessProgram(witnessversion, witnessprogram)) {
        return WitnessSigOps(witnessversion, witnessprogram, witness ? *witness : witnessEmpty);
    }

    if (scriptPubKey.IsPayToScriptHash() && scriptSig.IsPushOnly()) {
        CScript::const_iterator pc = scriptSig.begin();
        std::vector<unsigned char> data;
        while (pc < scriptSig.end()) {
            opcodetype opcode;
            scriptSig.GetOp(pc, opcode, data);
        }
        const CScript subscript(data.begin(), data.end());
        if (subscript.IsWitnessProgram(witnessversion, witnessprogram)) {
            return WitnessSigOps(witnessversion, witnessprogram, witness ? *witness : witnessEmpty);
        }
    }

    return 0;
}
