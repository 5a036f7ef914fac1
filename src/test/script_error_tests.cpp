// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The outcome codes keep their numbers and texts: callers store the numbers
// and show the texts in reject reasons. The verification flag bits and the
// signature versions are fixed too: policy and block rules are sets of them.

#include <script/interpreter.h>
#include <script/script_error.h>

#include <gtest/gtest.h>

#include <string>

// Two table-driven tests hold enumerators from the script headers against literal numbers, so
// renumbering or rewording a listed entry fails here. The first walks the outcome codes from 0 to
// 41 plus one value past the end, checking the integer behind the code and the text
// ScriptErrorString gives for it. The second does the same for the verification flags and the two
// signature versions, which have no texts. No script is run, and the tables are local to their
// tests, so the order of the tests does not matter.
TEST(ScriptError, NumbersAndTexts)
{
    // The number column is written out rather than derived from the row index, so moving a code in
    // the enum shows up as a mismatch at that code. A code added just before
    // SCRIPT_ERR_ERROR_COUNT would take 41 and push the count to 42, so the last two rows change
    // with it.
    const struct {
        ScriptError code;
        int number;
        // Codes 1, 29, 41 and 42 share the text "unknown error", so a text alone does not identify
        // a code; the number does. The row for 42 shows that a value beyond the enum still yields
        // a printable string.
        const char* text;
    } rows[] = {
        {SCRIPT_ERR_OK, 0, "No error"},
        {SCRIPT_ERR_UNKNOWN_ERROR, 1, "unknown error"},
        {SCRIPT_ERR_EVAL_FALSE, 2, "Script evaluated without error but finished with a false/empty top stack element"},
        {SCRIPT_ERR_OP_RETURN, 3, "OP_RETURN was encountered"},
        {SCRIPT_ERR_SCRIPT_SIZE, 4, "Script is too big"},
        {SCRIPT_ERR_PUSH_SIZE, 5, "Push value size limit exceeded"},
        {SCRIPT_ERR_OP_COUNT, 6, "Operation limit exceeded"},
        {SCRIPT_ERR_STACK_SIZE, 7, "Stack size limit exceeded"},
        {SCRIPT_ERR_SIG_COUNT, 8, "Signature count negative or greater than pubkey count"},
        {SCRIPT_ERR_PUBKEY_COUNT, 9, "Pubkey count negative or limit exceeded"},
        {SCRIPT_ERR_VERIFY, 10, "Script failed an OP_VERIFY operation"},
        {SCRIPT_ERR_EQUALVERIFY, 11, "Script failed an OP_EQUALVERIFY operation"},
        {SCRIPT_ERR_CHECKMULTISIGVERIFY, 12, "Script failed an OP_CHECKMULTISIGVERIFY operation"},
        {SCRIPT_ERR_CHECKSIGVERIFY, 13, "Script failed an OP_CHECKSIGVERIFY operation"},
        {SCRIPT_ERR_NUMEQUALVERIFY, 14, "Script failed an OP_NUMEQUALVERIFY operation"},
        {SCRIPT_ERR_BAD_OPCODE, 15, "Opcode missing or not understood"},
        {SCRIPT_ERR_DISABLED_OPCODE, 16, "Attempted to use a disabled opcode"},
        {SCRIPT_ERR_INVALID_STACK_OPERATION, 17, "Operation not valid with the current stack size"},
        {SCRIPT_ERR_INVALID_ALTSTACK_OPERATION, 18, "Operation not valid with the current altstack size"},
        {SCRIPT_ERR_UNBALANCED_CONDITIONAL, 19, "Invalid OP_IF construction"},
        {SCRIPT_ERR_NEGATIVE_LOCKTIME, 20, "Negative locktime"},
        {SCRIPT_ERR_UNSATISFIED_LOCKTIME, 21, "Locktime requirement not satisfied"},
        {SCRIPT_ERR_SIG_HASHTYPE, 22, "Signature hash type missing or not understood"},
        {SCRIPT_ERR_SIG_DER, 23, "Non-canonical DER signature"},
        {SCRIPT_ERR_MINIMALDATA, 24, "Data push larger than necessary"},
        {SCRIPT_ERR_SIG_PUSHONLY, 25, "Only non-push operators allowed in signatures"},
        {SCRIPT_ERR_SIG_HIGH_S, 26, "Non-canonical signature: S value is unnecessarily high"},
        {SCRIPT_ERR_SIG_NULLDUMMY, 27, "Dummy CHECKMULTISIG argument must be zero"},
        {SCRIPT_ERR_PUBKEYTYPE, 28, "Public key is neither compressed or uncompressed"},
        {SCRIPT_ERR_CLEANSTACK, 29, "unknown error"},
        {SCRIPT_ERR_MINIMALIF, 30, "OP_IF/NOTIF argument must be minimal"},
        {SCRIPT_ERR_SIG_NULLFAIL, 31, "Signature must be zero for failed CHECK(MULTI)SIG operation"},
        {SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS, 32, "NOPx reserved for soft-fork upgrades"},
        {SCRIPT_ERR_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM, 33, "Witness version reserved for soft-fork upgrades"},
        {SCRIPT_ERR_WITNESS_PROGRAM_WRONG_LENGTH, 34, "Witness program has incorrect length"},
        {SCRIPT_ERR_WITNESS_PROGRAM_WITNESS_EMPTY, 35, "Witness program was passed an empty witness"},
        {SCRIPT_ERR_WITNESS_PROGRAM_MISMATCH, 36, "Witness program hash mismatch"},
        {SCRIPT_ERR_WITNESS_MALLEATED, 37, "Witness requires empty scriptSig"},
        {SCRIPT_ERR_WITNESS_MALLEATED_P2SH, 38, "Witness requires only-redeemscript scriptSig"},
        {SCRIPT_ERR_WITNESS_UNEXPECTED, 39, "Witness provided for non-witness script"},
        {SCRIPT_ERR_WITNESS_PUBKEYTYPE, 40, "Using non-compressed keys in segwit"},
        {SCRIPT_ERR_ERROR_COUNT, 41, "unknown error"},
        {ScriptError(42), 42, "unknown error"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(int(r.code), r.number);
        // Wrapping the result in std::string compares characters; two bare char pointers would be
        // compared by address. The streamed number names the failing row.
        EXPECT_EQ(std::string(ScriptErrorString(r.code)), r.text) << r.number;
    }
}

// Stored or combined flag sets keep their meaning as long as these values hold, which is why the
// expected side is a plain literal.
TEST(ScriptFlags, BitValuesAndSignatureVersions)
{
    // After the zero row each bit is twice the one before, from 0x1 up to 0x8000, so a union of
    // flags can be taken apart again: SCRIPT_VERIFY_P2SH with SCRIPT_VERIFY_WITNESS gives 0x801
    // and nothing else does.
    const struct {
        unsigned int flag;
        unsigned int bit;
    } rows[] = {
        {SCRIPT_VERIFY_NONE, 0},
        {SCRIPT_VERIFY_P2SH, 0x1},
        {SCRIPT_VERIFY_STRICTENC, 0x2},
        {SCRIPT_VERIFY_DERSIG, 0x4},
        {SCRIPT_VERIFY_LOW_S, 0x8},
        {SCRIPT_VERIFY_NULLDUMMY, 0x10},
        {SCRIPT_VERIFY_SIGPUSHONLY, 0x20},
        {SCRIPT_VERIFY_MINIMALDATA, 0x40},
        {SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_NOPS, 0x80},
        {SCRIPT_VERIFY_CLEANSTACK, 0x100},
        {SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY, 0x200},
        {SCRIPT_VERIFY_CHECKSEQUENCEVERIFY, 0x400},
        {SCRIPT_VERIFY_WITNESS, 0x800},
        {SCRIPT_VERIFY_DISCOURAGE_UPGRADABLE_WITNESS_PROGRAM, 0x1000},
        {SCRIPT_VERIFY_MINIMALIF, 0x2000},
        {SCRIPT_VERIFY_NULLFAIL, 0x4000},
        {SCRIPT_VERIFY_WITNESS_PUBKEYTYPE, 0x8000},
    };
    for (const auto& r : rows) EXPECT_EQ(r.flag, r.bit);
    // The signature versions are consecutive numbers, not bits, so they are compared by value and
    // cannot be combined like the flags above.
    EXPECT_EQ(int(SIGVERSION_BASE), 0);
    EXPECT_EQ(int(SIGVERSION_WITNESS_V0), 1);
}
