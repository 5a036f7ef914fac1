// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SCRIPT_SCRIPT_H
#define VESTRALON_SCRIPT_SCRIPT_H

// Scripts as byte strings of opcodes and pushed data: the container, the
// opcode set and its names, the builders, the operation parser, the
// structural tests, signature-operation counting, sub-script removal, script
// numbers and the witness stack of an input. Evaluation is the interpreter's.

#include <util/prevector.h>
#include <util/serialize.h>

#include <cassert>
#include <climits>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

/** Largest data push, in bytes; also the limit on redeem scripts. */
static const unsigned int MAX_SCRIPT_ELEMENT_SIZE = 520;

/** Signature operations an OP_CHECKMULTISIG(VERIFY) counts for when its key
 * count is not given by the opcode before it; the most keys it may take. */
static const int MAX_PUBKEYS_PER_MULTISIG = 20;

/** A script larger than this can never be spent. */
static const int MAX_SCRIPT_SIZE = 10000;

/** Lock times below this are block heights; from it on, Unix times. */
static const unsigned int LOCKTIME_THRESHOLD = 500000000;

/** The 256 byte values of script operations. The underlying type is int so
 * that an out-of-range value handed to CScript::operator<< can be detected
 * (and refused) rather than being undefined. */
enum opcodetype : int {
    // pushes
    OP_0 = 0x00,
    OP_FALSE = OP_0,
    OP_PUSHDATA1 = 0x4c,
    OP_PUSHDATA2 = 0x4d,
    OP_PUSHDATA4 = 0x4e,
    OP_1NEGATE = 0x4f,
    OP_RESERVED = 0x50,
    OP_1 = 0x51,
    OP_TRUE = OP_1,
    OP_2 = 0x52,
    OP_3 = 0x53,
    OP_4 = 0x54,
    OP_5 = 0x55,
    OP_6 = 0x56,
    OP_7 = 0x57,
    OP_8 = 0x58,
    OP_9 = 0x59,
    OP_10 = 0x5a,
    OP_11 = 0x5b,
    OP_12 = 0x5c,
    OP_13 = 0x5d,
    OP_14 = 0x5e,
    OP_15 = 0x5f,
    OP_16 = 0x60,

    // control
    OP_NOP = 0x61,
    OP_VER = 0x62,
    OP_IF = 0x63,
    OP_NOTIF = 0x64,
    OP_VERIF = 0x65,
    OP_VERNOTIF = 0x66,
    OP_ELSE = 0x67,
    OP_ENDIF = 0x68,
    OP_VERIFY = 0x69,
    OP_RETURN = 0x6a,

    // stack
    OP_TOALTSTACK = 0x6b,
    OP_FROMALTSTACK = 0x6c,
    OP_2DROP = 0x6d,
    OP_2DUP = 0x6e,
    OP_3DUP = 0x6f,
    OP_2OVER = 0x70,
    OP_2ROT = 0x71,
    OP_2SWAP = 0x72,
    OP_IFDUP = 0x73,
    OP_DEPTH = 0x74,
    OP_DROP = 0x75,
    OP_DUP = 0x76,
    OP_NIP = 0x77,
    OP_OVER = 0x78,
    OP_PICK = 0x79,
    OP_ROLL = 0x7a,
    OP_ROT = 0x7b,
    OP_SWAP = 0x7c,
    OP_TUCK = 0x7d,

    // splice
    OP_CAT = 0x7e,
    OP_SUBSTR = 0x7f,
    OP_LEFT = 0x80,
    OP_RIGHT = 0x81,
    OP_SIZE = 0x82,

    // bit logic
    OP_INVERT = 0x83,
    OP_AND = 0x84,
    OP_OR = 0x85,
    OP_XOR = 0x86,
    OP_EQUAL = 0x87,
    OP_EQUALVERIFY = 0x88,
    OP_RESERVED1 = 0x89,
    OP_RESERVED2 = 0x8a,

    // numeric
    OP_1ADD = 0x8b,
    OP_1SUB = 0x8c,
    OP_2MUL = 0x8d,
    OP_2DIV = 0x8e,
    OP_NEGATE = 0x8f,
    OP_ABS = 0x90,
    OP_NOT = 0x91,
    OP_0NOTEQUAL = 0x92,
    OP_ADD = 0x93,
    OP_SUB = 0x94,
    OP_MUL = 0x95,
    OP_DIV = 0x96,
    OP_MOD = 0x97,
    OP_LSHIFT = 0x98,
    OP_RSHIFT = 0x99,
    OP_BOOLAND = 0x9a,
    OP_BOOLOR = 0x9b,
    OP_NUMEQUAL = 0x9c,
    OP_NUMEQUALVERIFY = 0x9d,
    OP_NUMNOTEQUAL = 0x9e,
    OP_LESSTHAN = 0x9f,
    OP_GREATERTHAN = 0xa0,
    OP_LESSTHANOREQUAL = 0xa1,
    OP_GREATERTHANOREQUAL = 0xa2,
    OP_MIN = 0xa3,
    OP_MAX = 0xa4,
    OP_WITHIN = 0xa5,

    // crypto
    OP_RIPEMD160 = 0xa6,
    OP_SHA1 = 0xa7,
    OP_SHA256 = 0xa8,
    OP_HASH160 = 0xa9,
    OP_HASH256 = 0xaa,
    OP_CODESEPARATOR = 0xab,
    OP_CHECKSIG = 0xac,
    OP_CHECKSIGVERIFY = 0xad,
    OP_CHECKMULTISIG = 0xae,
    OP_CHECKMULTISIGVERIFY = 0xaf,

    // expansion
    OP_NOP1 = 0xb0,
    OP_CHECKLOCKTIMEVERIFY = 0xb1,
    OP_NOP2 = OP_CHECKLOCKTIMEVERIFY,
    OP_CHECKSEQUENCEVERIFY = 0xb2,
    OP_NOP3 = OP_CHECKSEQUENCEVERIFY,
    OP_NOP4 = 0xb3,
    OP_NOP5 = 0xb4,
    OP_NOP6 = 0xb5,
    OP_NOP7 = 0xb6,
    OP_NOP8 = 0xb7,
    OP_NOP9 = 0xb8,
    OP_NOP10 = 0xb9,

    OP_INVALIDOPCODE = 0xff,
};

/** The printed name of an opcode ("0", "-1", "1".."16", "OP_DUP", ...);
 * "OP_UNKNOWN" for values without a name, including any value above 0xff.
 * The text has static storage. */
const char* GetOpName(opcodetype opcode);

/** Thrown when stack data cannot be decoded as a script number. */
class scriptnum_error : public std::runtime_error
{
public:
    explicit scriptnum_error(const std::string& str) : std::runtime_error(str) {}
};

/** A script number: the integer form of stack data. The byte form is
 * little-endian sign-and-magnitude with the sign in the top bit of the last
 * byte and zero as no bytes. Arithmetic keeps 64 bits; operands decoded from
 * the stack are at most 4 (or 5) bytes, so sums of two never overflow. */
class CScriptNum
{
public:
    static constexpr size_t nDefaultMaxNumSize = 4;

    explicit CScriptNum(const int64_t& n) : m_value(n) {}

    /** Decodes stack data. Throws scriptnum_error "script number overflow"
     * when it has more than nMaxNumSize bytes, and, with fRequireMinimal,
     * "non-minimally encoded script number" when it has a needless zero (or
     * sign-only) last byte. nMaxNumSize is at most 8. */
    CScriptNum(const std::vector<unsigned char>& vch, bool fRequireMinimal, const size_t nMaxNumSize = nDefaultMaxNumSize);

    bool operator==(const int64_t& rhs) const { return m_value == rhs; }
    bool operator!=(const int64_t& rhs) const { return m_value != rhs; }
    bool operator<=(const int64_t& rhs) const { return m_value <= rhs; }
    bool operator<(const int64_t& rhs) const { return m_value < rhs; }
    bool operator>=(const int64_t& rhs) const { return m_value >= rhs; }
    bool operator>(const int64_t& rhs) const { return m_value > rhs; }

    bool operator==(const CScriptNum& rhs) const { return operator==(rhs.m_value); }
    bool operator!=(const CScriptNum& rhs) const { return operator!=(rhs.m_value); }
    bool operator<=(const CScriptNum& rhs) const { return operator<=(rhs.m_value); }
    bool operator<(const CScriptNum& rhs) const { return operator<(rhs.m_value); }
    bool operator>=(const CScriptNum& rhs) const { return operator>=(rhs.m_value); }
    bool operator>(const CScriptNum& rhs) const { return operator>(rhs.m_value); }

    CScriptNum operator+(const int64_t& rhs) const { return CScriptNum(*this) += rhs; }
    CScriptNum operator-(const int64_t& rhs) const { return CScriptNum(*this) -= rhs; }
    CScriptNum operator+(const CScriptNum& rhs) const { return operator+(rhs.m_value); }
    CScriptNum operator-(const CScriptNum& rhs) const { return operator-(rhs.m_value); }

    CScriptNum& operator+=(const CScriptNum& rhs) { return operator+=(rhs.m_value); }
    CScriptNum& operator-=(const CScriptNum& rhs) { return operator-=(rhs.m_value); }

    /** Bitwise and of the 64-bit value with a mask (lock-time bit tests). */
    CScriptNum operator&(const int64_t& rhs) const { return CScriptNum(m_value & rhs); }
    CScriptNum operator&(const CScriptNum& rhs) const { return operator&(rhs.m_value); }
    CScriptNum& operator&=(const int64_t& rhs)
    {
        m_value &= rhs;
        return *this;
    }
    CScriptNum& operator&=(const CScriptNum& rhs) { return operator&=(rhs.m_value); }

    /** Precondition: the sum stays within the signed 64-bit range. */
    CScriptNum& operator+=(const int64_t& rhs)
    {
        assert(rhs == 0 || (rhs > 0 && m_value <= std::numeric_limits<int64_t>::max() - rhs) ||
               (rhs < 0 && m_value >= std::numeric_limits<int64_t>::min() - rhs));
        m_value += rhs;
        return *this;
    }

    /** Precondition: the difference stays within the signed 64-bit range. */
    CScriptNum& operator-=(const int64_t& rhs)
    {
        assert(rhs == 0 || (rhs > 0 && m_value >= std::numeric_limits<int64_t>::min() + rhs) ||
               (rhs < 0 && m_value <= std::numeric_limits<int64_t>::max() + rhs));
        m_value -= rhs;
        return *this;
    }

    /** Precondition: the value is not the smallest 64-bit value. */
    CScriptNum operator-() const
    {
        assert(m_value != std::numeric_limits<int64_t>::min());
        return CScriptNum(-m_value);
    }

    CScriptNum& operator=(const int64_t& rhs)
    {
        m_value = rhs;
        return *this;
    }

    /** The value clamped to the signed 32-bit range. */
    int getint() const
    {
        if (m_value > INT_MAX) return INT_MAX;
        if (m_value < INT_MIN) return INT_MIN;
        return int(m_value);
    }

    std::vector<unsigned char> getvch() const { return serialize(m_value); }

    /** The byte form of a value: 127 is 7f, 128 is 80 00, -128 is 80 80,
     * -1 is 81, 0 is empty. */
    static std::vector<unsigned char> serialize(const int64_t& value);

private:
    int64_t m_value;
};

typedef prevector<28, unsigned char> CScriptBase;

/** A script: bytes in a prevector with 28 inline bytes, so scripts up to 28
 * bytes need no heap block. Serialized as a CompactSize length and the
 * bytes. */
class CScript : public CScriptBase
{
protected:
    CScript& push_int64(int64_t n);

public:
    CScript() {}

    /** The raw bytes of a range (two iterators or byte pointers). */
    template <typename InputIterator,
              typename = typename std::enable_if<!std::is_integral<InputIterator>::value>::type>
    CScript(InputIterator pbegin, InputIterator pend) : CScriptBase(pbegin, pend)
    {
    }

    /** A script of one data push of b (not the raw bytes of b). */
    explicit CScript(const std::vector<unsigned char>& b) { operator<<(b); }

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(static_cast<CScriptBase&>(*this));
    }

    CScript& operator+=(const CScript& b)
    {
        if (&b == this) {
            const CScript copy(b);
            insert(end(), copy.begin(), copy.end());
        } else {
            insert(end(), b.begin(), b.end());
        }
        return *this;
    }

    friend CScript operator+(const CScript& a, const CScript& b)
    {
        CScript ret = a;
        ret += b;
        return ret;
    }

    /** Appends n in its shortest form: 0 as OP_0, -1 and 1..16 as their
     * small-number opcodes, anything else as a data push of its script
     * number bytes. */
    CScript& operator<<(int64_t b) { return push_int64(b); }

    /** Appends one opcode byte; a value outside 0..255 throws
     * std::runtime_error "CScript::operator<<(): invalid opcode". */
    CScript& operator<<(opcodetype opcode);

    /** Appends a data push of the number's bytes (even for small values). */
    CScript& operator<<(const CScriptNum& b);

    /** Appends a data push of b with the smallest push opcode. */
    CScript& operator<<(const std::vector<unsigned char>& b);

    /** Reads the operation at pc and advances pc past it. The opcode output
     * is OP_INVALIDOPCODE and the data (if asked for) empty unless the read
     * succeeds. Returns false at the end of the script or when a push's
     * length bytes or data run past it; pc may then have moved. */
    bool GetOp2(const_iterator& pc, opcodetype& opcodeRet, std::vector<unsigned char>* pvchRet) const;

    bool GetOp(iterator& pc, opcodetype& opcodeRet, std::vector<unsigned char>& vchRet)
    {
        const_iterator pc2 = pc;
        const bool fRet = GetOp2(pc2, opcodeRet, &vchRet);
        pc = begin() + (pc2 - begin());
        return fRet;
    }
    bool GetOp(iterator& pc, opcodetype& opcodeRet)
    {
        const_iterator pc2 = pc;
        const bool fRet = GetOp2(pc2, opcodeRet, nullptr);
        pc = begin() + (pc2 - begin());
        return fRet;
    }
    bool GetOp(const_iterator& pc, opcodetype& opcodeRet, std::vector<unsigned char>& vchRet) const
    {
        return GetOp2(pc, opcodeRet, &vchRet);
    }
    bool GetOp(const_iterator& pc, opcodetype& opcodeRet) const { return GetOp2(pc, opcodeRet, nullptr); }

    /** 0 for OP_0, 1..16 for OP_1..OP_16. Other opcodes are a broken
     * precondition. */
    static int DecodeOP_N(opcodetype opcode)
    {
        if (opcode == OP_0) return 0;
        assert(opcode >= OP_1 && opcode <= OP_16);
        return int(opcode) - int(OP_1 - 1);
    }
    /** OP_0 for 0, OP_1..OP_16 for 1..16. Other n are a broken precondition. */
    static opcodetype EncodeOP_N(int n)
    {
        assert(n >= 0 && n <= 16);
        if (n == 0) return OP_0;
        return opcodetype(OP_1 + n - 1);
    }

    /** Signature operations of this script: 1 per OP_CHECKSIG(VERIFY), and
     * per OP_CHECKMULTISIG(VERIFY) the key count of a preceding OP_1..OP_16
     * when fAccurate, else 20. Counting stops at an unreadable operation. */
    unsigned int GetSigOpCount(bool fAccurate) const;

    /** Signature operations of spending this (locking) script with
     * scriptSig: for pay-to-script-hash the accurate count of the redeem
     * script (the last push of a push-only scriptSig, 0 otherwise); for
     * other scripts GetSigOpCount(true). */
    unsigned int GetSigOpCount(const CScript& scriptSig) const;

    /** OP_HASH160 <20 bytes> OP_EQUAL, exactly 23 bytes. */
    bool IsPayToScriptHash() const;
    /** OP_0 <32 bytes>, exactly 34 bytes. */
    bool IsPayToWitnessScriptHash() const;
    /** A version opcode (OP_0, OP_1..OP_16) followed by one direct push of
     * 2..40 bytes filling the script (4 to 42 bytes). On success sets the
     * version (0..16) and program; on failure touches neither. */
    bool IsWitnessProgram(int& version, std::vector<unsigned char>& program) const;

    /** Whether every operation from pc on is readable and a push (any
     * opcode up to OP_16, OP_RESERVED included). */
    bool IsPushOnly(const_iterator pc) const;
    bool IsPushOnly() const;

    /** Starts with OP_RETURN or is larger than MAX_SCRIPT_SIZE: can never be
     * spent, so needs no place in the coins set. */
    bool IsUnspendable() const
    {
        return (size() > 0 && *begin() == OP_RETURN) || (size() > (unsigned int)MAX_SCRIPT_SIZE);
    }

    /** Removes every occurrence of the exact bytes of b that starts at an
     * operation boundary (back-to-back repeats included). Returns the number
     * removed; the script is untouched when there is none. */
    int FindAndDelete(const CScript& b);

    /** Empties the script and releases its heap block (inline again). */
    void clear()
    {
        CScriptBase::clear();
        shrink_to_fit();
    }
};

/** The witness of one input: its stack items, bottom first. */
struct CScriptWitness {
    std::vector<std::vector<unsigned char>> stack;

    CScriptWitness() {}

    bool IsNull() const { return stack.empty(); }

    void SetNull()
    {
        stack.clear();
        stack.shrink_to_fit();
    }

    /** "CScriptWitness(" + the hex of each item, ", "-separated, + ")". */
    std::string ToString() const;
};

/** Holder of one output script, handed out by whoever supplies a script to
 * mine to (the wallet's reserved keys derive from it). KeepScript tells the
 * holder the script was used; the base class has nothing to keep. */
class CReserveScript
{
public:
    CScript reserveScript;
    virtual void KeepScript() {}
    CReserveScript() {}
    virtual ~CReserveScript() {}
};

#endif // VESTRALON_SCRIPT_SCRIPT_H
