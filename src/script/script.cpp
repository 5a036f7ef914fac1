// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/script.h>

#include <util/strencodings.h>

#include <algorithm>
#include <array>

namespace {

// Turns opcodes into printable names, encodes and decodes script numbers, and builds, parses and
// examines scripts held as byte strings. The builders append at the end of the script and return
// it, so calls can be chained; integers and script numbers that need a data push go through the
// byte-vector overload, which picks the push header. Reading rests on GetOp2, which steps over one
// operation at a time; signature counting, the push-only test and sub-script removal walk with it,
// so bytes inside pushed data are not mistaken for opcodes. The template tests instead compare
// bytes at fixed offsets after checking the size.
const char* OpNameOf(int op)
{
    switch (op) {
    case OP_0: return "0";
    case OP_PUSHDATA1: return "OP_PUSHDATA1";
    case OP_PUSHDATA2: return "OP_PUSHDATA2";
    case OP_PUSHDATA4: return "OP_PUSHDATA4";
    case OP_1NEGATE: return "-1";
    case OP_RESERVED: return "OP_RESERVED";
    case OP_1: return "1";
    case OP_2: return "2";
    case OP_3: return "3";
    case OP_4: return "4";
    case OP_5: return "5";
    case OP_6: return "6";
    case OP_7: return "7";
    case OP_8: return "8";
    case OP_9: return "9";
    case OP_10: return "10";
    case OP_11: return "11";
    case OP_12: return "12";
    case OP_13: return "13";
    case OP_14: return "14";
    case OP_15: return "15";
    case OP_16: return "16";

    case OP_NOP: return "OP_NOP";
    case OP_VER: return "OP_VER";
    case OP_IF: return "OP_IF";
    case OP_NOTIF: return "OP_NOTIF";
    case OP_VERIF: return "OP_VERIF";
    case OP_VERNOTIF: return "OP_VERNOTIF";
    case OP_ELSE: return "OP_ELSE";
    case OP_ENDIF: return "OP_ENDIF";
    case OP_VERIFY: return "OP_VERIFY";
    case OP_RETURN: return "OP_RETURN";

    case OP_TOALTSTACK: return "OP_TOALTSTACK";
    case OP_FROMALTSTACK: return "OP_FROMALTSTACK";
    case OP_2DROP: return "OP_2DROP";
    case OP_2DUP: return "OP_2DUP";
    case OP_3DUP: return "OP_3DUP";
    case OP_2OVER: return "OP_2OVER";
    case OP_2ROT: return "OP_2ROT";
    case OP_2SWAP: return "OP_2SWAP";
    case OP_IFDUP: return "OP_IFDUP";
    case OP_DEPTH: return "OP_DEPTH";
    case OP_DROP: return "OP_DROP";
    case OP_DUP: return "OP_DUP";
    case OP_NIP: return "OP_NIP";
    case OP_OVER: return "OP_OVER";
    case OP_PICK: return "OP_PICK";
    case OP_ROLL: return "OP_ROLL";
    case OP_ROT: return "OP_ROT";
    case OP_SWAP: return "OP_SWAP";
    case OP_TUCK: return "OP_TUCK";

    case OP_CAT: return "OP_CAT";
    case OP_SUBSTR: return "OP_SUBSTR";
    case OP_LEFT: return "OP_LEFT";
    case OP_RIGHT: return "OP_RIGHT";
    case OP_SIZE: return "OP_SIZE";

    case OP_INVERT: return "OP_INVERT";
    case OP_AND: return "OP_AND";
    case OP_OR: return "OP_OR";
    case OP_XOR: return "OP_XOR";
    case OP_EQUAL: return "OP_EQUAL";
    case OP_EQUALVERIFY: return "OP_EQUALVERIFY";
    case OP_RESERVED1: return "OP_RESERVED1";
    case OP_RESERVED2: return "OP_RESERVED2";

    case OP_1ADD: return "OP_1ADD";
    case OP_1SUB: return "OP_1SUB";
    case OP_2MUL: return "OP_2MUL";
    case OP_2DIV: return "OP_2DIV";
    case OP_NEGATE: return "OP_NEGATE";
    case OP_ABS: return "OP_ABS";
    case OP_NOT: return "OP_NOT";
    case OP_0NOTEQUAL: return "OP_0NOTEQUAL";
    case OP_ADD: return "OP_ADD";
    case OP_SUB: return "OP_SUB";
    case OP_MUL: return "OP_MUL";
    case OP_DIV: return "OP_DIV";
    case OP_MOD: return "OP_MOD";
    case OP_LSHIFT: return "OP_LSHIFT";
    case OP_RSHIFT: return "OP_RSHIFT";
    case OP_BOOLAND: return "OP_BOOLAND";
    case OP_BOOLOR: return "OP_BOOLOR";
    case OP_NUMEQUAL: return "OP_NUMEQUAL";
    case OP_NUMEQUALVERIFY: return "OP_NUMEQUALVERIFY";
    case OP_NUMNOTEQUAL: return "OP_NUMNOTEQUAL";
    case OP_LESSTHAN: return "OP_LESSTHAN";
    case OP_GREATERTHAN: return "OP_GREATERTHAN";
    case OP_LESSTHANOREQUAL: return "OP_LESSTHANOREQUAL";
    case OP_GREATERTHANOREQUAL: return "OP_GREATERTHANOREQUAL";
    case OP_MIN: return "OP_MIN";
    case OP_MAX: return "OP_MAX";
    case OP_WITHIN: return "OP_WITHIN";

    case OP_RIPEMD160: return "OP_RIPEMD160";
    case OP_SHA1: return "OP_SHA1";
    case OP_SHA256: return "OP_SHA256";
    case OP_HASH160: return "OP_HASH160";
    case OP_HASH256: return "OP_HASH256";
    case OP_CODESEPARATOR: return "OP_CODESEPARATOR";
    case OP_CHECKSIG: return "OP_CHECKSIG";
    case OP_CHECKSIGVERIFY: return "OP_CHECKSIGVERIFY";
    case OP_CHECKMULTISIG: return "OP_CHECKMULTISIG";
    case OP_CHECKMULTISIGVERIFY: return "OP_CHECKMULTISIGVERIFY";

    case OP_NOP1: return "OP_NOP1";
    // OP_NOP2 and OP_NOP3 are aliases of this value and the next, so giving them cases of their
    // own would be duplicate labels and fail to compile.
    case OP_CHECKLOCKTIMEVERIFY: return "OP_CHECKLOCKTIMEVERIFY";
    case OP_CHECKSEQUENCEVERIFY: return "OP_CHECKSEQUENCEVERIFY";
    case OP_NOP4: return "OP_NOP4";
    case OP_NOP5: return "OP_NOP5";
    case OP_NOP6: return "OP_NOP6";
    case OP_NOP7: return "OP_NOP7";
    case OP_NOP8: return "OP_NOP8";
    case OP_NOP9: return "OP_NOP9";
    case OP_NOP10: return "OP_NOP10";

    case OP_INVALIDOPCODE: return "OP_INVALIDOPCODE";
    // Reached for the direct push lengths 0x01 to 0x4b and the unassigned bytes 0xba to 0xfe, so
    // the table built from this switch holds no null entry.
    default: return "OP_UNKNOWN";
    }
}

// Built once at first use; lookups are then a direct index.
const std::array<const char*, 256>& OpNameTable()
{
    // Initialisation of a function-local static is thread-safe, so concurrent first callers wait
    // for one finished table.
    static const std::array<const char*, 256> table = [] {
        std::array<const char*, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = OpNameOf(i);
        return t;
    }();
    return table;
}

} // namespace

const char* GetOpName(opcodetype opcode)
{
    // Guards the array index below, since the enum's int base lets values outside one byte arrive
    // here.
    if (opcode < 0 || opcode > 0xff) return "OP_UNKNOWN";
    return OpNameTable()[opcode];
}

CScriptNum::CScriptNum(const std::vector<unsigned char>& vch, bool fRequireMinimal, const size_t nMaxNumSize)
{
    // Eight bytes fill the 64-bit accumulator; a ninth would need a shift by 64, which is
    // undefined.
    assert(nMaxNumSize <= 8);
    if (vch.size() > nMaxNumSize) throw scriptnum_error("script number overflow");
    // Empty input is the minimal form of zero and has no last byte to inspect. ff 00 passes as 255
    // because ff already uses its top bit, while 01 00 and a lone 80 (negative zero) are refused.
    if (fRequireMinimal && !vch.empty()) {
        // The last byte may only be 0x00 or 0x80 when it carries the sign
        // that the byte before it (top bit set) has no room for.
        if ((vch.back() & 0x7f) == 0 && (vch.size() <= 1 || (vch[vch.size() - 2] & 0x80) == 0)) {
            throw scriptnum_error("non-minimally encoded script number");
        }
    }
    // Must return before the sign bit is located, because size() - 1 would wrap around for an
    // empty vector.
    if (vch.empty()) {
        m_value = 0;
        return;
    }
    uint64_t result = 0;
    for (size_t i = 0; i < vch.size(); ++i) result |= uint64_t(vch[i]) << (8 * i);
    // The sign sits in the top bit of the last byte supplied, not in bit 63. For 80 80, result is
    // 0x8080 and sign_bit 0x8000, leaving magnitude 0x80 and the value -128.
    const uint64_t sign_bit = uint64_t(0x80) << (8 * (vch.size() - 1));
    if (result & sign_bit) {
        // With the sign bit cleared the magnitude is at most 2^63 - 1, so the negation cannot
        // overflow. Without the minimal check, a lone 80 decodes to plain 0.
        m_value = -int64_t(result & ~sign_bit);
    } else {
        m_value = int64_t(result);
    }
}

std::vector<unsigned char> CScriptNum::serialize(const int64_t& value)
{
    std::vector<unsigned char> result;
    if (value == 0) return result;

    const bool neg = value < 0;
    // Unsigned negation gives 2^63 for the smallest value without overflow.
    uint64_t absvalue = neg ? ~uint64_t(value) + 1 : uint64_t(value);
    // Emits the low byte first. Zero has already returned, so at least one byte is written and
    // back() below is valid.
    while (absvalue) {
        result.push_back(uint8_t(absvalue & 0xff));
        absvalue >>= 8;
    }
    // If the magnitude already uses the top bit, the sign needs a byte of its own: 255 becomes ff
    // 00 and -255 becomes ff 80. The smallest 64-bit value therefore takes nine bytes, more than
    // the decoding constructor accepts.
    if (result.back() & 0x80) {
        result.push_back(neg ? 0x80 : 0x00);
    } else if (neg) {
        result.back() |= 0x80;
    }
    return result;
}

CScript& CScript::push_int64(int64_t n)
{
    // OP_1 - 1 is 0x50, so -1 maps to 0x4f (OP_1NEGATE) and 16 to 0x60 (OP_16).
    if (n == -1 || (n >= 1 && n <= 16)) {
        push_back(static_cast<unsigned char>(n + (OP_1 - 1)));
    } else if (n == 0) {
        push_back(OP_0);
    } else {
        *this << CScriptNum::serialize(n);
    }
    return *this;
}

CScript& CScript::operator<<(opcodetype opcode)
{
    // Checked before the narrowing cast, which would otherwise turn 0x100 into OP_0; the script is
    // unchanged when this throws.
    if (opcode < 0 || opcode > 0xff) throw std::runtime_error("CScript::operator<<(): invalid opcode");
    insert(end(), static_cast<unsigned char>(opcode));
    return *this;
}

// Unlike the int64_t overload, the number 5 becomes 01 05 rather than OP_5. Zero has no bytes, so
// its push is the single byte 00, the same as OP_0.
CScript& CScript::operator<<(const CScriptNum& b)
{
    *this << b.getvch();
    return *this;
}

CScript& CScript::operator<<(const std::vector<unsigned char>& b)
{
    const size_t n = b.size();
    // Below 0x4c the length byte is itself the opcode. A push of 75 bytes starts 4b, one of 76
    // starts 4c 4c, and one of 256 starts 4d 00 01. Contents are not examined, so a one-byte
    // vector holding 5 stays a data push, and MAX_SCRIPT_ELEMENT_SIZE is not enforced here.
    if (n < OP_PUSHDATA1) {
        insert(end(), static_cast<unsigned char>(n));
    } else if (n <= 0xff) {
        const unsigned char head[2] = {OP_PUSHDATA1, static_cast<unsigned char>(n)};
        insert(end(), head, head + 2);
    } else if (n <= 0xffff) {
        const unsigned char head[3] = {OP_PUSHDATA2, static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8)};
        insert(end(), head, head + 3);
    } else {
        const unsigned char head[5] = {OP_PUSHDATA4, static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                       static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
        insert(end(), head, head + 5);
    }
    insert(end(), b.begin(), b.end());
    return *this;
}

bool CScript::GetOp2(const_iterator& pc, opcodetype& opcodeRet, std::vector<unsigned char>* pvchRet) const
{
    // Outputs are reset first so that each failing return leaves them in the failed state; the
    // real opcode is stored only at the very end.
    opcodeRet = OP_INVALIDOPCODE;
    if (pvchRet) pvchRet->clear();
    if (pc >= end()) return false;

    const unsigned int opcode = *pc++;
    if (opcode <= OP_PUSHDATA4) {
        uint64_t nSize = 0;
        if (opcode < OP_PUSHDATA1) {
            nSize = opcode;
        } else {
            const size_t nLen = opcode == OP_PUSHDATA1 ? 1 : opcode == OP_PUSHDATA2 ? 2 : 4;
            // The length bytes must be known to exist before pc[i] reads them.
            if (size_t(end() - pc) < nLen) return false;
            // Little-endian, matching the builder: 00 01 after OP_PUSHDATA2 gives 0 + (1 << 8) =
            // 256.
            for (size_t i = 0; i < nLen; ++i) nSize |= uint64_t(pc[i]) << (8 * i);
            pc += nLen;
        }
        // Compares the remaining bytes with the claimed size instead of advancing first, since a
        // four-byte length can point far beyond the end.
        if (uint64_t(end() - pc) < nSize) return false;
        if (pvchRet) pvchRet->assign(pc, pc + nSize);
        pc += nSize;
    }
    opcodeRet = static_cast<opcodetype>(opcode);
    return true;
}

unsigned int CScript::GetSigOpCount(bool fAccurate) const
{
    unsigned int n = 0;
    const_iterator pc = begin();
    // No opcode precedes the first one, so a multisig check at the very start counts as the
    // maximum.
    opcodetype lastOpcode = OP_INVALIDOPCODE;
    while (pc < end()) {
        opcodetype opcode;
        // Operations counted before the unreadable one still stand.
        if (!GetOp(pc, opcode)) break;
        if (opcode == OP_CHECKSIG || opcode == OP_CHECKSIGVERIFY) {
            n++;
        } else if (opcode == OP_CHECKMULTISIG || opcode == OP_CHECKMULTISIGVERIFY) {
            // In OP_2 <key> <key> <key> OP_3 OP_CHECKMULTISIG the last opcode is OP_3, adding 3
            // instead of 20. OP_0 lies outside the range and so adds 20.
            if (fAccurate && lastOpcode >= OP_1 && lastOpcode <= OP_16) {
                n += DecodeOP_N(lastOpcode);
            } else {
                n += MAX_PUBKEYS_PER_MULTISIG;
            }
        }
        lastOpcode = opcode;
    }
    return n;
}

unsigned int CScript::GetSigOpCount(const CScript& scriptSig) const
{
    if (!IsPayToScriptHash()) return GetSigOpCount(true);

    // The redeem script is the last push of the scriptSig; a scriptSig that
    // is not push-only cannot spend the output and counts nothing.
    const_iterator pc = scriptSig.begin();
    std::vector<unsigned char> vData;
    while (pc < scriptSig.end()) {
        opcodetype opcode;
        // Each read clears vData first, so after the loop it holds the final push alone. It is
        // empty if that was a small-number opcode or scriptSig had no operations, and the count is
        // then 0.
        if (!scriptSig.GetOp(pc, opcode, vData)) return 0;
        if (opcode > OP_16) return 0;
    }
    // The iterator constructor takes the raw bytes. The vector constructor would wrap them in a
    // single push, hiding every signature operation inside.
    const CScript subscript(vData.begin(), vData.end());
    return subscript.GetSigOpCount(true);
}

bool CScript::IsPayToScriptHash() const
{
    // The size test comes first so that the fixed indexes are in range: opcode, length byte, 20
    // hash bytes and the closing opcode make 23.
    return size() == 23 && (*this)[0] == OP_HASH160 && (*this)[1] == 0x14 && (*this)[22] == OP_EQUAL;
}

bool CScript::IsPayToWitnessScriptHash() const
{
    return size() == 34 && (*this)[0] == OP_0 && (*this)[1] == 0x20;
}

bool CScript::IsWitnessProgram(int& version, std::vector<unsigned char>& program) const
{
    if (size() < 4 || size() > 42) return false;
    // OP_0 is tested apart because OP_1NEGATE, OP_RESERVED and the push opcodes lie between it and
    // OP_1. This check also meets the precondition of DecodeOP_N below.
    if ((*this)[0] != OP_0 && ((*this)[0] < OP_1 || (*this)[0] > OP_16)) return false;
    // The second byte must be a direct push length that accounts for all remaining bytes.
    // OP_PUSHDATA1 cannot pass, since 0x4c + 2 is 78, above the 42-byte limit.
    if (size_t((*this)[1]) + 2 != size()) return false;
    version = DecodeOP_N(static_cast<opcodetype>((*this)[0]));
    program = std::vector<unsigned char>(begin() + 2, end());
    return true;
}

// pc is a copy, so the caller's iterator stays put; an empty range yields true.
bool CScript::IsPushOnly(const_iterator pc) const
{
    while (pc < end()) {
        opcodetype opcode;
        if (!GetOp(pc, opcode)) return false;
        // OP_RESERVED counts as a push here: it is only an error when
        // executed, and this test does not execute.
        if (opcode > OP_16) return false;
    }
    return true;
}

bool CScript::IsPushOnly() const
{
    return IsPushOnly(begin());
}

int CScript::FindAndDelete(const CScript& b)
{
    int nFound = 0;
    // An empty pattern would match without advancing pc, and the inner loop would never end.
    if (b.empty()) return nFound;
    CScript result;
    const_iterator pc = begin();
    const_iterator pc2 = begin();
    opcodetype opcode;
    do {
        // Copies the operation just parsed, from pc2 up to pc; on the first pass the range is
        // empty.
        result.insert(result.end(), pc2, pc);
        // Tested only where an operation starts. With script 01 ac ac and pattern ac, the first ac
        // is push data and stays; the second is removed, leaving 01 ac and a count of 1. A match
        // may end inside an operation, and parsing then resumes right after the removed bytes.
        while (size_t(end() - pc) >= b.size() && std::equal(b.begin(), b.end(), pc)) {
            pc += b.size();
            ++nFound;
        }
        pc2 = pc;
    } while (GetOp(pc, opcode));

    // A failed read may have moved pc, but pc2 still marks where that operation began, so an
    // unreadable tail is kept byte for byte.
    if (nFound > 0) {
        const_iterator pend = end();
        result.insert(result.end(), pc2, pend);
        *this = std::move(result);
    }
    return nFound;
}

std::string CScriptWitness::ToString() const
{
    std::string ret = "CScriptWitness(";
    for (size_t i = 0; i < stack.size(); i++) {
        // Separators depend on the index and not on the text so far; an empty stack prints as
        // "CScriptWitness()".
        if (i) ret += ", ";
        ret += HexStr(stack[i]);
    }
    return ret + ")";
}
