// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The evaluator, one table per opcode family (each row: script, flags,
// expected outcome and, where it matters, the final stack), hash opcodes
// against hashlib, script-number arithmetic against Python integers, and
// random scripts that must never escape with an exception.

#include <script/interpreter.h>

#include <script/script_error.h>
#include <test/helpers/python.h>
#include <test/helpers/script_util.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// A checker without a transaction: a signature is good when its first byte
// equals the key's last byte; lock times up to 1000 and sequences up to 500
// are satisfied. Remembers what it was asked.
class TestChecker : public BaseSignatureChecker
{
public:
    // Mutable because the overrides are const and the tests hold the checker as a const object.
    // The count covers the whole life of one checker, so a test that reads it needs a fresh one.
    mutable int sequence_calls = 0;
    // Holds the code from the latest CheckSig call only; a multisignature that tries several pairs
    // overwrites it each time.
    mutable CScript last_code;

    // The size and emptiness tests come first, so sig[0] and key.back() are not evaluated on empty
    // input. Signature 0a01 fits key 020a because both compared bytes are 0a; 0b01 does not.
    bool CheckSig(const valtype& sig, const valtype& key, const CScript& code, SigVersion) const override
    {
        // Recorded before the verdict, so a refused or empty signature still leaves its script
        // code behind. The script code test relies on this for its empty-signature row.
        last_code = code;
        return sig.size() >= 2 && !key.empty() && sig[0] == key.back();
    }
    // The limit is inclusive: the lock time rows use 1000 as the last value that passes and 1001
    // as the first that fails.
    bool CheckLockTime(const CScriptNum& n) const override { return n <= 1000; }
    bool CheckSequence(const CScriptNum& n) const override
    {
        // Counted before the comparison, so a refused sequence counts as a call too.
        sequence_calls++;
        return n <= 500;
    }
};

// Prints the bottom element first and the top one last. An empty element becomes "-", which keeps
// a stack holding one empty element ("-") apart from an empty stack ("").
std::string StackText(const std::vector<valtype>& stack)
{
    std::string s;
    for (const auto& e : stack) {
        // Testing the text instead of an index works because each element adds at least one
        // character, even an empty one.
        if (!s.empty()) s += " ";
        s += e.empty() ? "-" : HexStr(e);
    }
    return s;
}

// An aggregate filled by position. The two members with defaults come last, so a row may stop
// after the error code; a row that needs a signature version but no stack check has to pass
// nullptr explicitly.
struct Row {
    CScript script;
    unsigned int flags;
    ScriptError err;
    // Null skips the stack comparison, while "" demands that the final stack is empty.
    const char* stack = nullptr; // expected final stack, when checked
    SigVersion sv = SIGVERSION_BASE;
};

// Gives each row its own stack and checker, so rows can't influence one another and their order
// doesn't matter. Expectations are non-fatal: a failing row is reported and the rest still run.
void RunRows(const std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& r = rows[i];
        std::vector<valtype> stack;
        ScriptError err = SCRIPT_ERR_OK;
        const TestChecker checker;
        const bool ok = EvalScript(stack, r.script, r.flags, checker, r.sv, &err);
        // The index and the first 80 hex digits (40 bytes) identify the row; without the cut, a
        // 10000-byte script would print 20000 digits.
        const std::string where = "row " + std::to_string(i) + ": " + HexStr(r.script.begin(), r.script.end()).substr(0, 80);
        EXPECT_EQ(ScriptErrorString(err), std::string(ScriptErrorString(r.err))) << where;
        EXPECT_EQ(err, r.err) << where; // several codes share the text "unknown error"
        // The return value and the error code are separate outputs, so this catches an evaluator
        // that returns false but leaves the error at OK, or the reverse.
        EXPECT_EQ(ok, r.err == SCRIPT_ERR_OK) << where;
        if (r.stack) {
            EXPECT_EQ(StackText(stack), r.stack) << where;
        }
    }
}

// Affects two things in the tables below: how data is pushed, and how an operand read as a number
// must be encoded.
const unsigned int M = SCRIPT_VERIFY_MINIMALDATA;

// The space after each word lets the result be joined directly to more script text. A count of
// zero gives an empty string.
std::string Repeat(const std::string& word, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += word + " ";
    return s;
}

// A push of n bytes 0x42 with the given push opcode.
CScript PushOf(size_t n, opcodetype op)
{
    CScript s;
    // For a direct push the opcode is itself the length, so the caller passes opcodetype(75)
    // together with n = 75 and no length bytes follow.
    s.push_back(uint8_t(op));
    if (op == OP_PUSHDATA1) s.push_back(uint8_t(n));
    // Lengths are little-endian: 520 is 0x0208 and is written as 08 02.
    if (op == OP_PUSHDATA2) {
        s.push_back(uint8_t(n));
        s.push_back(uint8_t(n >> 8));
    }
    if (op == OP_PUSHDATA4) {
        for (int i = 0; i < 4; i++) s.push_back(uint8_t(n >> (8 * i)));
    }
    // The payload always has n bytes, whatever the length field can hold, so n must fit the chosen
    // opcode for the script to be well formed.
    s.insert(s.end(), n, 0x42);
    return s;
}

} // namespace

TEST(EvalScript, ConstantsAndPushes)
{
    // Under M a push must use the shortest form. 0x0101 pushes the byte 01, which the opcode for 1
    // does alone, so it is refused; 0x0111 pushes 17, which has no opcode, and passes. The pairs
    // 75/76 and 255/256 sit where the next longer push form becomes necessary. In a skipped branch
    // the shortest-form rule is not applied, but the 520-byte limit and truncated pushes still
    // fail.
    std::vector<Row> rows = {
        {Asm(""), 0, SCRIPT_ERR_OK, ""},
        {Asm("0"), M, SCRIPT_ERR_OK, "-"},
        {Asm("-1 1 16"), M, SCRIPT_ERR_OK, "81 01 10"},
        {Asm("0x4c00"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("0x4c00"), M, SCRIPT_ERR_MINIMALDATA},
        {Asm("0x0101"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("0x0101"), M, SCRIPT_ERR_MINIMALDATA},
        {Asm("0x0110"), M, SCRIPT_ERR_MINIMALDATA},
        {Asm("0x0181"), M, SCRIPT_ERR_MINIMALDATA},
        {Asm("0x0111"), M, SCRIPT_ERR_OK, "11"},
        {Asm("0x0100"), M, SCRIPT_ERR_OK, "00"},
        {Asm("0x4c0111"), M, SCRIPT_ERR_MINIMALDATA},
        {Asm("0x4d0100ff"), M, SCRIPT_ERR_MINIMALDATA},
        {Asm("0x4e01000000ff"), M, SCRIPT_ERR_MINIMALDATA},
        {PushOf(75, opcodetype(75)), M, SCRIPT_ERR_OK},
        {PushOf(75, OP_PUSHDATA1), M, SCRIPT_ERR_MINIMALDATA},
        {PushOf(76, OP_PUSHDATA1), M, SCRIPT_ERR_OK},
        {PushOf(255, OP_PUSHDATA2), M, SCRIPT_ERR_MINIMALDATA},
        {PushOf(256, OP_PUSHDATA2), M, SCRIPT_ERR_OK},
        {PushOf(256, OP_PUSHDATA4), M, SCRIPT_ERR_MINIMALDATA},
        {PushOf(256, OP_PUSHDATA4), 0, SCRIPT_ERR_OK},
        {PushOf(520, OP_PUSHDATA2), M, SCRIPT_ERR_OK},
        {PushOf(521, OP_PUSHDATA2), 0, SCRIPT_ERR_PUSH_SIZE},
        {Asm("0 IF") + PushOf(521, OP_PUSHDATA2) + Asm("ENDIF"), 0, SCRIPT_ERR_PUSH_SIZE},
        {Asm("0 IF 0x0101 0x4c00 ENDIF"), M, SCRIPT_ERR_OK, ""}, // not executed: not checked
        {Asm("0x4c"), 0, SCRIPT_ERR_BAD_OPCODE},
        {Asm("0x02ff"), 0, SCRIPT_ERR_BAD_OPCODE},
        {Asm("0x4d01"), 0, SCRIPT_ERR_BAD_OPCODE},
        {Asm("0 IF 0x4c05ab ENDIF"), 0, SCRIPT_ERR_BAD_OPCODE},
    };
    // Exactly 10000 bytes is evaluated; one byte more is refused before
    // anything runs.
    CScript big;
    // Each of these pushes takes 1 + 2 + 520 = 523 bytes, so nineteen give 9937. The direct push
    // of 62 bytes adds 63 and reaches exactly 10000.
    for (int i = 0; i < 19; i++) big += PushOf(520, OP_PUSHDATA2);
    big += PushOf(62, opcodetype(62));
    ASSERT_EQ(big.size(), 10000u);
    rows.push_back({big, 0, SCRIPT_ERR_OK});
    // If RETURN were executed the error would be SCRIPT_ERR_OP_RETURN, so getting the size error
    // shows that the length is tested first.
    rows.push_back({Asm("RETURN") + big, 0, SCRIPT_ERR_SCRIPT_SIZE});
    RunRows(rows);
}

TEST(EvalScript, FlowControl)
{
    // This flag restricts IF and NOTIF arguments to the empty element or the single byte 01, and
    // the rows show it acting only together with the witness version.
    const unsigned int MI = SCRIPT_VERIFY_MINIMALIF;
    const SigVersion W = SIGVERSION_WITNESS_V0;
    // Each ELSE flips the current branch, so a second ELSE runs again and "1 IF 2 ELSE 3 ELSE 4
    // ENDIF" leaves 02 04. An element is false when its bytes are all zero, except that the last
    // may be 80, the sign bit of negative zero: 0080 is false, but 8000 is true because its 80 is
    // not last.
    std::vector<Row> rows = {
        {Asm("1 IF 2 ELSE 3 ENDIF"), 0, SCRIPT_ERR_OK, "02"},
        {Asm("0 IF 2 ELSE 3 ENDIF"), 0, SCRIPT_ERR_OK, "03"},
        {Asm("0 NOTIF 2 ENDIF"), 0, SCRIPT_ERR_OK, "02"},
        {Asm("1 IF 2 ELSE 3 ELSE 4 ENDIF"), 0, SCRIPT_ERR_OK, "02 04"},
        {Asm("1 0 IF IF 2 ENDIF ENDIF"), 0, SCRIPT_ERR_OK, "01"}, // an unexecuted IF takes nothing
        {Asm("1 0 IF 1 ELSE 1 IF 3 ENDIF ENDIF"), 0, SCRIPT_ERR_OK, "01 03"},
        {Asm("IF ENDIF"), 0, SCRIPT_ERR_UNBALANCED_CONDITIONAL},
        {Asm("1 IF"), 0, SCRIPT_ERR_UNBALANCED_CONDITIONAL},
        {Asm("ENDIF"), 0, SCRIPT_ERR_UNBALANCED_CONDITIONAL},
        {Asm("ELSE"), 0, SCRIPT_ERR_UNBALANCED_CONDITIONAL},
        {Asm("1 IF ENDIF ENDIF"), 0, SCRIPT_ERR_UNBALANCED_CONDITIONAL},
        {Asm("[80] IF 1 ELSE 2 ENDIF"), 0, SCRIPT_ERR_OK, "02"},
        {Asm("[0080] IF 1 ELSE 2 ENDIF"), 0, SCRIPT_ERR_OK, "02"},
        {Asm("[00] IF 1 ELSE 2 ENDIF"), 0, SCRIPT_ERR_OK, "02"},
        {Asm("[8000] IF 1 ELSE 2 ENDIF"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("[0001] IF 1 ELSE 2 ENDIF"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("[02] IF 1 ENDIF"), MI, SCRIPT_ERR_MINIMALIF, nullptr, W},
        {Asm("[0100] IF 1 ENDIF"), MI, SCRIPT_ERR_MINIMALIF, nullptr, W},
        {Asm("[02] NOTIF 1 ENDIF"), MI, SCRIPT_ERR_MINIMALIF, nullptr, W},
        {Asm("[02] IF 1 ENDIF"), MI, SCRIPT_ERR_OK, "01"},        // legacy scripts: just true
        {Asm("[02] IF 1 ENDIF"), 0, SCRIPT_ERR_OK, "01", W},      // flag not set
        {Asm("1 IF 1 ENDIF 0 IF 1 ENDIF"), MI, SCRIPT_ERR_OK, "01", W},
        {Asm("0 IF [02] IF 1 ENDIF ENDIF"), MI, SCRIPT_ERR_OK, "", W},
        {Asm("1 VERIFY"), 0, SCRIPT_ERR_OK, ""},
        {Asm("0 VERIFY"), 0, SCRIPT_ERR_VERIFY},
        {Asm("VERIFY"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("1 RETURN"), 0, SCRIPT_ERR_OP_RETURN},
        {Asm("0 IF RETURN ENDIF"), 0, SCRIPT_ERR_OK, ""},
        {Asm("NOP"), 0, SCRIPT_ERR_OK, ""},
        // Operation count: opcodes above OP_16 count, executed or not.
        {Asm(Repeat("NOP", 201)), 0, SCRIPT_ERR_OK},
        {Asm(Repeat("NOP", 202)), 0, SCRIPT_ERR_OP_COUNT},
        {Asm("0 IF " + Repeat("NOP", 199) + "ENDIF"), 0, SCRIPT_ERR_OK},
        {Asm("0 IF " + Repeat("NOP", 200) + "ENDIF"), 0, SCRIPT_ERR_OP_COUNT},
        {Asm(Repeat("NOP", 201) + Repeat("1 DROP", 0) + Repeat("16", 300)), 0, SCRIPT_ERR_OK},
        // Twenty keys add twenty operations to the multisignature opcode's own.
        {Asm(Repeat("NOP", 180) + "0 0 " + Repeat("[02]", 20) + "20 CHECKMULTISIG"), 0, SCRIPT_ERR_OK},
        {Asm(Repeat("NOP", 181) + "0 0 " + Repeat("[02]", 20) + "20 CHECKMULTISIG"), 0, SCRIPT_ERR_OP_COUNT},
        // Only an executed multisignature opcode adds its key count.
        {Asm(Repeat("NOP", 198) + "0 IF 0 0 " + Repeat("[02]", 20) + "20 CHECKMULTISIG ENDIF"), 0, SCRIPT_ERR_OK, ""},
        // Stack size counts both stacks, checked after each opcode.
        {Asm(Repeat("1", 1000)), 0, SCRIPT_ERR_OK},
        {Asm(Repeat("1", 1001)), 0, SCRIPT_ERR_STACK_SIZE},
        {Asm("1 TOALTSTACK " + Repeat("1", 999)), 0, SCRIPT_ERR_OK},
        {Asm("1 TOALTSTACK " + Repeat("1", 999) + "DUP"), 0, SCRIPT_ERR_STACK_SIZE},
        {Asm(Repeat("1", 999) + "2DUP"), 0, SCRIPT_ERR_STACK_SIZE},
    };
    // The counting rows sit on their limits. With 201 operations allowed, IF + 199 NOPs + ENDIF
    // just fits, as do 180 NOPs + CHECKMULTISIG + 20 keys. The skipped multisignature has 198 + 3
    // = 201, which passes only because its keys are not added. For the stack limit of 1000, one
    // element on the alternate stack and 999 on the main one fit, and the extra DUP makes 1001.
    RunRows(rows);
}

TEST(EvalScript, StackOperations)
{
    // PICK and ROLL take their index from the top and count from zero below it: in "1 2 3 2 PICK"
    // index 2 is the element 01, which PICK copies and ROLL moves. An index that decodes but is
    // out of range is a stack error. An operand that can't be decoded gives the unknown error
    // instead: 0000 only under M, as it is a padded zero, and five zero bytes even without flags,
    // as they exceed four bytes.
    std::vector<Row> rows = {
        {Asm("1 2 3 4 5 6 2ROT"), 0, SCRIPT_ERR_OK, "03 04 05 06 01 02"},
        {Asm("1 2 3 4 2OVER"), 0, SCRIPT_ERR_OK, "01 02 03 04 01 02"},
        {Asm("1 2 3 4 2SWAP"), 0, SCRIPT_ERR_OK, "03 04 01 02"},
        {Asm("1 2 2DUP"), 0, SCRIPT_ERR_OK, "01 02 01 02"},
        {Asm("1 2 3 3DUP"), 0, SCRIPT_ERR_OK, "01 02 03 01 02 03"},
        {Asm("1 2 2DROP"), 0, SCRIPT_ERR_OK, ""},
        {Asm("0 IFDUP"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("1 IFDUP"), 0, SCRIPT_ERR_OK, "01 01"},
        {Asm("[80] IFDUP"), 0, SCRIPT_ERR_OK, "80"},
        {Asm("1 2 DEPTH"), 0, SCRIPT_ERR_OK, "01 02 02"},
        {Asm("DEPTH"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("1 DROP"), 0, SCRIPT_ERR_OK, ""},
        {Asm("1 DUP"), 0, SCRIPT_ERR_OK, "01 01"},
        {Asm("1 2 NIP"), 0, SCRIPT_ERR_OK, "02"},
        {Asm("1 2 OVER"), 0, SCRIPT_ERR_OK, "01 02 01"},
        {Asm("1 2 3 2 PICK"), 0, SCRIPT_ERR_OK, "01 02 03 01"},
        {Asm("1 2 3 0 PICK"), 0, SCRIPT_ERR_OK, "01 02 03 03"},
        {Asm("1 2 3 2 ROLL"), 0, SCRIPT_ERR_OK, "02 03 01"},
        {Asm("1 2 3 0 ROLL"), 0, SCRIPT_ERR_OK, "01 02 03"},
        {Asm("1 2 3 3 PICK"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("1 2 3 3 ROLL"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("1 -1 PICK"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("1 [ffffff7f] PICK"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("1 [0000] PICK"), 0, SCRIPT_ERR_OK, "01 01"},
        {Asm("1 [0000] PICK"), M, SCRIPT_ERR_UNKNOWN_ERROR},
        {Asm("1 [0000000000] PICK"), 0, SCRIPT_ERR_UNKNOWN_ERROR},
        {Asm("1 2 3 ROT"), 0, SCRIPT_ERR_OK, "02 03 01"},
        {Asm("1 2 SWAP"), 0, SCRIPT_ERR_OK, "02 01"},
        {Asm("1 2 TUCK"), 0, SCRIPT_ERR_OK, "02 01 02"},
        {Asm("1 TOALTSTACK 2 FROMALTSTACK"), 0, SCRIPT_ERR_OK, "02 01"},
        {Asm("FROMALTSTACK"), 0, SCRIPT_ERR_INVALID_ALTSTACK_OPERATION},
        {Asm("[abcd] SIZE"), 0, SCRIPT_ERR_OK, "abcd 02"},
        {Asm("0 SIZE"), 0, SCRIPT_ERR_OK, "- -"},
        {PushOf(520, OP_PUSHDATA2) + Asm("SIZE NIP"), 0, SCRIPT_ERR_OK, "0802"},
        {Asm("1 1 EQUAL"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("1 2 EQUAL"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("0 [00] EQUAL"), 0, SCRIPT_ERR_OK, "-"}, // bytes, not numbers
        {Asm("1 1 EQUALVERIFY"), 0, SCRIPT_ERR_OK, ""},
        {Asm("1 2 EQUALVERIFY"), 0, SCRIPT_ERR_EQUALVERIFY},
    };
    // Each operation with one element too few.
    const struct {
        const char* op;
        // The smallest stack depth that gets past the first size check. For PICK and ROLL it is 2,
        // the index plus at least one element to choose. For CHECKMULTISIG it is only the key
        // count; the signature test covers the later elements.
        int needs;
    } needs[] = {{"TOALTSTACK", 1}, {"2DROP", 2}, {"2DUP", 2}, {"3DUP", 3}, {"2OVER", 4}, {"2ROT", 6}, {"2SWAP", 4},
                 {"IFDUP", 1}, {"DROP", 1}, {"DUP", 1}, {"NIP", 2}, {"OVER", 2}, {"PICK", 2}, {"ROLL", 2},
                 {"ROT", 3}, {"SWAP", 2}, {"TUCK", 2}, {"SIZE", 1}, {"EQUAL", 2}, {"EQUALVERIFY", 2},
                 {"1ADD", 1}, {"ADD", 2}, {"WITHIN", 3}, {"SHA256", 1}, {"CHECKSIG", 2}, {"CHECKMULTISIG", 1}};
    for (const auto& n : needs) {
        // Pushes one zero fewer than needed, so an entry with needs 1 runs on an empty stack and
        // 2ROT runs on five elements.
        rows.push_back({Asm(Repeat("0", n.needs - 1) + n.op), 0, SCRIPT_ERR_INVALID_STACK_OPERATION});
    }
    RunRows(rows);
}

TEST(EvalScript, SpliceAndBitwiseAreDisabled)
{
    std::vector<Row> rows;
    // Each opcode is tried twice. The three operands in the first script rule out a stack shortage
    // as the cause, and the second script shows that a disabled opcode fails even in a branch that
    // is not executed.
    for (const char* op : {"CAT", "SUBSTR", "LEFT", "RIGHT", "INVERT", "AND", "OR", "XOR", "2MUL", "2DIV", "MUL",
                           "DIV", "MOD", "LSHIFT", "RSHIFT"}) {
        rows.push_back({Asm(std::string("1 1 1 ") + op), 0, SCRIPT_ERR_DISABLED_OPCODE});
        rows.push_back({Asm(std::string("0 IF ") + op + " ENDIF"), 0, SCRIPT_ERR_DISABLED_OPCODE});
    }
    rows.push_back({Asm("1 SIZE"), 0, SCRIPT_ERR_OK, "01 01"}); // SIZE stays enabled
    RunRows(rows);
}

TEST(EvalScript, Arithmetic)
{
    // Numbers are little-endian with the sign in the top bit of the last byte, so 2 - 3 gives 81.
    // Operands are limited to four bytes but results are not: 2147483647 + 1 is 0x80000000, which
    // needs an extra 00 byte to stay positive and becomes 0000008000. Feeding that five-byte
    // result into another 1ADD fails. WITHIN includes its lower bound and excludes its upper one,
    // so 10 is not within 0 to 10.
    std::vector<Row> rows = {
        {Asm("2 3 ADD"), 0, SCRIPT_ERR_OK, "05"},
        {Asm("2 3 SUB"), 0, SCRIPT_ERR_OK, "81"},
        {Asm("3 3 SUB"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("1 2 NUMEQUALVERIFY"), 0, SCRIPT_ERR_NUMEQUALVERIFY},
        {Asm("2 [02] NUMEQUALVERIFY"), 0, SCRIPT_ERR_OK, ""},
        {Asm("0 [80] NUMEQUAL"), 0, SCRIPT_ERR_OK, "01"}, // negative zero is zero
        {Asm("[80] 1ADD"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("[80] 1ADD"), M, SCRIPT_ERR_UNKNOWN_ERROR},
        {Asm("[0100] 1ADD"), 0, SCRIPT_ERR_OK, "02"},
        {Asm("[0100] 1ADD"), M, SCRIPT_ERR_UNKNOWN_ERROR},
        {Asm("[ffffff7f] 1ADD"), 0, SCRIPT_ERR_OK, "0000008000"},
        {Asm("[ffffff7f] 1ADD 1ADD"), 0, SCRIPT_ERR_UNKNOWN_ERROR}, // 5-byte operand
        {Asm("[ffffffff] 1SUB"), 0, SCRIPT_ERR_OK, "0000008080"},
        {Asm("[0000000000] 1ADD"), 0, SCRIPT_ERR_UNKNOWN_ERROR},
        {Asm("[ffffff7f] [ffffff7f] ADD"), 0, SCRIPT_ERR_OK, "feffffff00"},
        {Asm("5 0 10 WITHIN"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("10 0 10 WITHIN"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("1 [0000] 0 WITHIN"), M, SCRIPT_ERR_UNKNOWN_ERROR},
    };
    RunRows(rows);
}

TEST(EvalScript, ArithmeticMatchesPythonIntegers)
{
    // The opcodes in these two tables, like WITHIN, leave exactly one element on success, and the
    // comparison loop asserts that. An opcode that leaves nothing, such as NUMEQUALVERIFY, would
    // not fit here.
    static const char* const unary[] = {"1ADD", "1SUB", "NEGATE", "ABS", "NOT", "0NOTEQUAL"};
    static const char* const binary[] = {"ADD", "SUB", "BOOLAND", "BOOLOR", "NUMEQUAL", "NUMNOTEQUAL", "LESSTHAN",
                                         "GREATERTHAN", "LESSTHANOREQUAL", "GREATERTHANOREQUAL", "MIN", "MAX"};
    // Boundaries, negative zero in every width, non-minimal forms and
    // five-byte operands, then random short byte strings.
    std::vector<std::string> operands = {"", "00", "80", "0080", "000080", "00000080", "01", "81", "7f", "ff",
                                         "8000", "8080", "ff7f", "ffff", "ffff7f", "ffffff", "ffffff7f", "ffffffff",
                                         "0100", "010000", "01000000", "0000000000", "ffffffff00", "0100000000"};
    // The fixed seed keeps the generated operands and pairs the same from run to run, so a
    // reported mismatch can be reproduced.
    std::mt19937 rng(4);
    for (int i = 0; i < 150; i++) {
        // Random operands have 0 to 4 bytes, so the five-byte ones that must be refused come only
        // from the fixed list above.
        valtype v(rng() % 5);
        // About a third of the bytes are forced to 00 or 80. Uniform bytes would rarely produce
        // zero padding, negative zero or a lone sign byte, where decoding is most delicate.
        for (auto& b : v) b = (rng() % 3 == 0) ? uint8_t(rng() % 2 ? 0x00 : 0x80) : uint8_t(rng());
        operands.push_back(HexStr(v));
    }
    struct Case {
        std::string op;
        bool minimal;
        // Hex strings in stack order, bottom element first; an empty string stands for an empty
        // element.
        std::vector<std::string> args;
    };
    std::vector<Case> cases;
    // Every operand meets every unary opcode in both modes, while pairs and triples are sampled.
    // With 24 fixed and 150 random operands that makes 174 * 6 + 600 * 2 = 2244 cases per mode,
    // 4488 in all.
    for (const bool minimal : {false, true}) {
        for (const auto& a : operands) {
            for (const char* op : unary) cases.push_back({op, minimal, {a}});
        }
        for (int i = 0; i < 600; i++) {
            const std::string& a = operands[rng() % operands.size()];
            const std::string& b = operands[rng() % operands.size()];
            // The 12 is the length of the binary table. An opcode added there is not picked until
            // this number grows with it.
            cases.push_back({binary[rng() % 12], minimal, {a, b}});
            cases.push_back({"WITHIN", minimal, {a, b, operands[rng() % operands.size()]}});
        }
    }
    std::string in;
    for (const auto& c : cases) {
        in += "num " + c.op + " " + (c.minimal ? "1" : "0");
        // An empty operand is sent as "-", since otherwise it would vanish between two spaces and
        // the line would seem to have one argument fewer.
        for (const auto& a : c.args) in += " " + (a.empty() ? std::string("-") : a);
        in += "\n";
    }
    // All cases go to Python in a single run, and answers are matched to cases by line position,
    // so the script must print exactly one line per request, in order.
    const std::vector<std::string> expected = SplitLines(RunPython("interp_oracle.py", in));
    // Fatal on purpose of the indexing below: with fewer answers than cases, expected[i] would
    // read past the end.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        std::vector<valtype> stack;
        // Operands are placed on the stack directly and not pushed by the script, so the push rule
        // of M never applies and only the decoding of numbers is tested.
        for (const auto& a : c.args) stack.push_back(ParseHex(a));
        ScriptError err;
        const bool ok = EvalScript(stack, Asm(c.op), c.minimal ? M : 0, BaseSignatureChecker(), SIGVERSION_BASE, &err);
        // A refused operand must show up as the word "error" in the Python output, so both sides
        // have to agree on failures as well as on values.
        std::string got = "error";
        if (ok) {
            ASSERT_EQ(stack.size(), 1u);
            got = stack[0].empty() ? "-" : HexStr(stack[0]);
        } else {
            EXPECT_EQ(err, SCRIPT_ERR_UNKNOWN_ERROR);
        }
        EXPECT_EQ(got, expected[i]) << c.op << " minimal " << c.minimal << " " << c.args[0];
    }
}

TEST(EvalScript, HashOpcodesMatchHashlib)
{
    static const char* const ops[] = {"RIPEMD160", "SHA1", "SHA256", "HASH160", "HASH256"};
    std::mt19937 rng(8);
    std::vector<std::pair<std::string, valtype>> cases;
    // 55 and 56 straddle a padding boundary of these hashes, which work on 64-byte blocks: 55
    // bytes plus one marker byte and eight length bytes fill one block, while 56 bytes spill into
    // a second. 520 is the largest element a script may push.
    for (const size_t len : {size_t(0), size_t(1), size_t(55), size_t(56), size_t(64), size_t(520)}) {
        for (const char* op : ops) {
            valtype v(len);
            for (auto& b : v) b = rng();
            cases.push_back({op, v});
        }
    }
    std::string in;
    for (const auto& c : cases) in += "hash " + c.first + " " + (c.second.empty() ? "-" : HexStr(c.second)) + "\n";
    const std::vector<std::string> expected = SplitLines(RunPython("interp_oracle.py", in));
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        // The message starts on the stack, so the script is the hash opcode alone. A single
        // element afterwards shows that the digest replaced its input.
        std::vector<valtype> stack{cases[i].second};
        ASSERT_TRUE(EvalScript(stack, Asm(cases[i].first), 0, BaseSignatureChecker(), SIGVERSION_BASE));
        ASSERT_EQ(stack.size(), 1u);
        EXPECT_EQ(HexStr(stack[0]), expected[i]) << cases[i].first << " of " << cases[i].second.size() << " bytes";
    }
}

TEST(EvalScript, SignatureOpcodes)
{
    const unsigned int NF = SCRIPT_VERIFY_NULLFAIL, ND = SCRIPT_VERIFY_NULLDUMMY, SE = SCRIPT_VERIFY_STRICTENC;
    // Keys k1..k3 end in 01..03; signature sN is good for key kN.
    const std::string k1 = "[0201]", k2 = "[0202]", k3 = "[0203]", s1 = "[0101]", s2 = "[0201]", s3 = "[0301]";
    // Includes the key count and a trailing space, so a row only adds the opcode name after it.
    const std::string keys = k1 + " " + k2 + " " + k3 + " 3 ";
    // A multisignature reads, from the bottom: one extra element, the signatures, their count, the
    // keys, their count. The counts are checked as they are reached, which is why "21
    // CHECKMULTISIG" reports a bad key count and not a short stack. Most rows leave the encoding
    // flags off, because these two-byte keys and signatures are not real encodings.
    std::vector<Row> rows = {
        {Asm("[0a01] [020a] CHECKSIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("[0b01] [020a] CHECKSIG"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("[0b01] [020a] CHECKSIG"), NF, SCRIPT_ERR_SIG_NULLFAIL},
        {Asm("0 [020a] CHECKSIG"), NF, SCRIPT_ERR_OK, "-"},
        {Asm("[0a01] [020a] CHECKSIGVERIFY"), 0, SCRIPT_ERR_OK, ""},
        {Asm("[0b01] [020a] CHECKSIGVERIFY"), 0, SCRIPT_ERR_CHECKSIGVERIFY},
        {Asm("[0a01] [020a] CHECKSIG"), SCRIPT_VERIFY_DERSIG, SCRIPT_ERR_SIG_DER},
        {Asm("0 [0a] CHECKSIG"), SE, SCRIPT_ERR_PUBKEYTYPE},
        {Asm("0 0 0 CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("0 0 CHECKMULTISIG"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("0 " + s1 + " 1 " + k1 + " 1 CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm(s1 + " 1 " + k1 + " 1 CHECKMULTISIG"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION}, // no extra element
        {Asm("21 CHECKMULTISIG"), 0, SCRIPT_ERR_PUBKEY_COUNT},
        {Asm("0 0 [0000] CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("0 0 [0000] CHECKMULTISIG"), M, SCRIPT_ERR_UNKNOWN_ERROR}, // counts are script numbers
        {Asm("0 [0000] 0 CHECKMULTISIG"), M, SCRIPT_ERR_UNKNOWN_ERROR},
        {Asm("-1 CHECKMULTISIG"), 0, SCRIPT_ERR_PUBKEY_COUNT},
        {Asm("0 0 2 " + k1 + " 1 CHECKMULTISIG"), 0, SCRIPT_ERR_SIG_COUNT},
        {Asm("0 0 -1 " + k1 + " 1 CHECKMULTISIG"), 0, SCRIPT_ERR_SIG_COUNT},
        {Asm(k1 + " 1 CHECKMULTISIG"), 0, SCRIPT_ERR_INVALID_STACK_OPERATION}, // no signature count
        // Order: signatures must follow their keys; unmatched keys are skipped.
        {Asm("0 " + s1 + " " + s2 + " 2 " + keys + "CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("0 " + s1 + " " + s3 + " 2 " + keys + "CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("0 " + s2 + " " + s3 + " 2 " + keys + "CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("0 " + s2 + " " + s1 + " 2 " + keys + "CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "-"},
        {Asm("0 " + s1 + " " + s2 + " " + s3 + " 3 " + keys + "CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("0 " + s1 + " " + s1 + " 2 " + keys + "CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "-"},
        // The extra element.
        {Asm("1 " + s1 + " 1 " + k1 + " 1 CHECKMULTISIG"), 0, SCRIPT_ERR_OK, "01"},
        {Asm("1 " + s1 + " 1 " + k1 + " 1 CHECKMULTISIG"), ND, SCRIPT_ERR_SIG_NULLDUMMY},
        {Asm("0 " + s1 + " 1 " + k1 + " 1 CHECKMULTISIG"), ND, SCRIPT_ERR_OK, "01"},
        // Null-fail: a failing multisignature may only hold empty signatures.
        {Asm("0 " + s2 + " 1 " + k1 + " 1 CHECKMULTISIG"), NF, SCRIPT_ERR_SIG_NULLFAIL},
        {Asm("0 0 0 2 " + keys + "CHECKMULTISIG"), NF, SCRIPT_ERR_OK, "-"},
        {Asm("[01] 0 1 " + k1 + " 1 CHECKMULTISIG"), NF, SCRIPT_ERR_OK, "-"}, // the extra element is not a signature
        {Asm("0 " + s2 + " 1 " + k1 + " 1 CHECKMULTISIGVERIFY"), 0, SCRIPT_ERR_CHECKMULTISIGVERIFY},
        {Asm("0 " + s1 + " 1 " + k1 + " 1 CHECKMULTISIGVERIFY"), 0, SCRIPT_ERR_OK, ""},
        // Encodings are checked as matching reaches each pair.
        {Asm("0 0 1 [0201] [05] 2 CHECKMULTISIG"), SE, SCRIPT_ERR_PUBKEYTYPE},
        {Asm("0 [300602010102010101] 1 [05] [02" + std::string(62, '1') + "30] 2 CHECKMULTISIG"), SE, SCRIPT_ERR_OK, "01"},
    };
    // Matching starts from the last key and the last signature. With s2 s1, s1 uses up k3, k2 and
    // k1 before it matches, and no key is left for s2. The last two rows show the same direction:
    // the malformed key 05 fails when it is last, but when it is first the well-formed key ending
    // in 30 matches the signature's leading 30, and 05 is never examined.
    RunRows(rows);
}

TEST(EvalScript, ScriptCodeHandedToTheChecker)
{
    const struct {
        const char* script;
        SigVersion sv;
        // The script code the checker should have received, written as script text and assembled
        // the same way as the input. It starts after the last CODESEPARATOR executed before the
        // signature opcode.
        const char* code;
    } rows[] = {
        // The signature's canonical pushes leave the legacy script code.
        {"[0a01] [020a] CHECKSIG [0a01] DROP", SIGVERSION_BASE, "[020a] CHECKSIG DROP"},
        {"[0a01] [020a] CHECKSIG [0a01] DROP", SIGVERSION_WITNESS_V0, "[0a01] [020a] CHECKSIG [0a01] DROP"},
        {"[0a01] NOP CODESEPARATOR [020a] CHECKSIG", SIGVERSION_BASE, "[020a] CHECKSIG"},
        {"[0a01] CODESEPARATOR NOP CODESEPARATOR [020a] CHECKSIG", SIGVERSION_WITNESS_V0, "[020a] CHECKSIG"},
        // Only the canonical push is removed.
        {"[0a01] [020a] CHECKSIG 0x4c020a01 DROP", SIGVERSION_BASE, "[020a] CHECKSIG 0x4c020a01 DROP"},
        // An empty signature removes OP_0 pushes.
        {"0 [020a] CHECKSIG 0 DROP", SIGVERSION_BASE, "[020a] CHECKSIG DROP"},
        {"0 [0a01] 1 [020a] 1 CHECKMULTISIG [0a01] DROP", SIGVERSION_BASE, "0 1 [020a] 1 CHECKMULTISIG DROP"},
    };
    for (const auto& r : rows) {
        std::vector<valtype> stack;
        const TestChecker checker;
        // The result is ignored, because some rows fail their signature check or leave elements
        // behind; only the code recorded by the checker matters here.
        EvalScript(stack, Asm(r.script), 0, checker, r.sv);
        const CScript want = Asm(r.code);
        EXPECT_EQ(HexStr(checker.last_code.begin(), checker.last_code.end()), HexStr(want.begin(), want.end())) << r.script;
    }
}

TEST(EvalScript, LockTimeAndSequence)
{
    const unsigned int CL = SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY, CS = SCRIPT_VERIFY_CHECKSEQUENCEVERIFY,
                       DN = SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS;
    // Without its flag each opcode does nothing, even on an empty stack. With it, the operand may
    // have five bytes instead of the usual four: ffffffff00 is 4294967295, which decodes and is
    // then refused by the checker's limit of 1000, while six bytes fail to decode. The operand is
    // left in place, so 1000, or 0x03e8, remains as e803.
    std::vector<Row> rows = {
        {Asm("1000 CHECKLOCKTIMEVERIFY"), CL, SCRIPT_ERR_OK, "e803"}, // the operand stays
        {Asm("1001 CHECKLOCKTIMEVERIFY"), CL, SCRIPT_ERR_UNSATISFIED_LOCKTIME},
        {Asm("-1 CHECKLOCKTIMEVERIFY"), CL, SCRIPT_ERR_NEGATIVE_LOCKTIME},
        {Asm("CHECKLOCKTIMEVERIFY"), CL, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("CHECKLOCKTIMEVERIFY"), 0, SCRIPT_ERR_OK, ""},
        {Asm("CHECKLOCKTIMEVERIFY"), DN, SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS},
        {Asm("[e803000000] CHECKLOCKTIMEVERIFY"), CL, SCRIPT_ERR_OK},             // five bytes accepted
        {Asm("[e803000000] CHECKLOCKTIMEVERIFY"), CL | M, SCRIPT_ERR_UNKNOWN_ERROR}, // but not non-minimal
        {Asm("[ffffffff00] CHECKLOCKTIMEVERIFY"), CL | M, SCRIPT_ERR_UNSATISFIED_LOCKTIME},
        {Asm("[ffffffffff00] CHECKLOCKTIMEVERIFY"), CL, SCRIPT_ERR_UNKNOWN_ERROR},
        {Asm("500 CHECKSEQUENCEVERIFY"), CS, SCRIPT_ERR_OK, "f401"},
        {Asm("501 CHECKSEQUENCEVERIFY"), CS, SCRIPT_ERR_UNSATISFIED_LOCKTIME},
        {Asm("-1 CHECKSEQUENCEVERIFY"), CS, SCRIPT_ERR_NEGATIVE_LOCKTIME},
        {Asm("[00000080] CHECKSEQUENCEVERIFY"), CS, SCRIPT_ERR_OK}, // negative zero
        {Asm("CHECKSEQUENCEVERIFY"), CS, SCRIPT_ERR_INVALID_STACK_OPERATION},
        {Asm("CHECKSEQUENCEVERIFY"), 0, SCRIPT_ERR_OK},
        {Asm("CHECKSEQUENCEVERIFY"), DN, SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS},
        {Asm("0 IF CHECKSEQUENCEVERIFY NOP1 NOP10 ENDIF"), DN, SCRIPT_ERR_OK},
    };
    // NOP2 and NOP3 are not in this list, because their byte values are the two lock opcodes
    // tested above. The others must stay without effect even when both lock flags are set.
    for (const char* nop : {"NOP1", "NOP4", "NOP5", "NOP6", "NOP7", "NOP8", "NOP9", "NOP10"}) {
        rows.push_back({Asm(nop), CL | CS, SCRIPT_ERR_OK, ""});
        rows.push_back({Asm(nop), DN, SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS});
    }
    RunRows(rows);

    // With the disable bit set the checker is not consulted.
    for (const char* disabled : {"[0000008000] CHECKSEQUENCEVERIFY", "[ffffffff00] CHECKSEQUENCEVERIFY"}) {
        std::vector<valtype> stack;
        const TestChecker checker;
        ScriptError err;
        // Both operands have bit 31 set: 0000008000 is 2147483648 and ffffffff00 is 4294967295.
        // Each is far above the checker's limit of 500, so success already implies that the
        // checker was bypassed, and the call count confirms it.
        EXPECT_TRUE(EvalScript(stack, Asm(disabled), CS, checker, SIGVERSION_BASE, &err)) << disabled;
        EXPECT_EQ(checker.sequence_calls, 0) << disabled;
    }
}

TEST(EvalScript, ReservedAndInvalidOpcodes)
{
    std::vector<Row> rows;
    std::vector<int> reserved = {OP_RESERVED, OP_VER, OP_RESERVED1, OP_RESERVED2};
    // Together with the four named opcodes this makes 74 values, each tested once executed and
    // once skipped.
    for (int op = 0xba; op <= 0xff; op++) reserved.push_back(op);
    for (const int op : reserved) {
        CScript exec = Asm("1");
        // Appended as a raw byte, since most of these values have no opcode name to assemble from.
        exec.push_back(uint8_t(op));
        rows.push_back({exec, 0, SCRIPT_ERR_BAD_OPCODE});
        CScript skipped = Asm("0 IF");
        skipped.push_back(uint8_t(op));
        skipped += Asm("ENDIF");
        // Unlike the disabled opcodes, these are errors only when executed, so the skipped copy
        // must succeed and leave nothing.
        rows.push_back({skipped, 0, SCRIPT_ERR_OK, ""});
    }
    // VERIF and VERNOTIF are the exception among the reserved words: they fail even inside a
    // skipped branch, so they are kept out of the list above.
    rows.push_back({Asm("0 IF VERIF ENDIF"), 0, SCRIPT_ERR_BAD_OPCODE});
    rows.push_back({Asm("0 IF VERNOTIF ENDIF"), 0, SCRIPT_ERR_BAD_OPCODE});
    rows.push_back({Asm("1 VERIF"), 0, SCRIPT_ERR_BAD_OPCODE});
    RunRows(rows);
}

TEST(EvalScript, RandomScriptsNeverEscape)
{
    std::mt19937 rng(12345);
    // Shared by all iterations, which is fine because nothing here reads what it records.
    const TestChecker checker;
    for (int i = 0; i < 30000; i++) {
        CScript script;
        const size_t len = rng() % 64;
        // Three bytes in four come from 0x4f to 0xb9, the range that ends just before the invalid
        // opcodes starting at 0xba. The rest can be any value, which brings in direct pushes,
        // truncated data and invalid opcodes.
        for (size_t j = 0; j < len; j++) {
            // Bias towards opcodes that do something.
            script.push_back(uint8_t(rng() % 4 ? 0x4f + rng() % 0x6b : rng()));
        }
        std::vector<valtype> stack;
        const size_t initial = rng() % 4;
        // Starts with zero to three elements of up to five equal bytes, so opcodes that need
        // operands get past their size checks more often.
        for (size_t j = 0; j < initial; j++) stack.push_back(valtype(rng() % 6, uint8_t(rng())));
        // Any combination of the low sixteen flag bits may occur, including ones that no table
        // above uses.
        const unsigned int flags = rng() & 0xffff;
        const SigVersion sv = (rng() % 2) ? SIGVERSION_BASE : SIGVERSION_WITNESS_V0;
        // Starts at a value that is not a real error code, so the range check below also fails if
        // the evaluator returns without setting it.
        ScriptError err = SCRIPT_ERR_ERROR_COUNT;
        bool ok = false;
        // If an exception does escape, ok stays false and the loop goes on to the next script
        // instead of ending the test.
        EXPECT_NO_THROW(ok = EvalScript(stack, script, flags, checker, sv, &err));
        EXPECT_LT(err, SCRIPT_ERR_ERROR_COUNT);
        EXPECT_EQ(ok, err == SCRIPT_ERR_OK);
    }
}
