// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/script.h>
#include <test/helpers/python.h>
#include <util/streams.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises the script container from single bytes upward: encoding pushes and numbers, reading
// operations back, counting signature operations, recognising fixed shapes, removing byte
// sequences, naming opcodes and serializing. Most tests are tables of hex strings; ScriptOf turns
// them into scripts unchanged and Hex turns results back into text for comparison. The number
// codec is also compared with a separate Python implementation, which gets its queries as text
// lines and must answer them in the same order. Tests share these helpers but no state.
CScript ScriptOf(const std::string& hex)
{
    const std::vector<unsigned char> b = ParseHex(hex);
    return CScript(b.begin(), b.end());
}

std::string Hex(const CScript& s) { return HexStr(s.begin(), s.end()); }

// An empty vector becomes "-" because the queries sent to Python are split into fields, where an
// empty field would vanish. The reference has to print "-" for an empty encoding too, as zero has.
std::string Hex(const std::vector<unsigned char>& v) { return v.empty() ? "-" : HexStr(v); }

} // namespace

TEST(Script, DataPushBoundaries)
{
    // The sizes sit on both sides of each change of form. Up to 75 bytes the length is the opcode
    // itself; 4c is followed by a one-byte length, 4d by two bytes and 4e by four, low byte first.
    // So 256 bytes start with 4d 00 01.
    const struct {
        size_t size;
        const char* prefix;
    } cases[] = {
        {0, "00"}, {1, "01"}, {75, "4b"}, {76, "4c4c"}, {255, "4cff"}, {256, "4d0001"}, {65535, "4dffff"}, {65536, "4e00000100"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> data(c.size, 0xab);
        CScript s;
        s << data;
        const std::string prefix = c.prefix;
        // The prefix is hex text, two digits per byte, hence the halving.
        EXPECT_EQ(s.size(), prefix.size() / 2 + c.size) << c.size;
        EXPECT_EQ(HexStr(s.begin(), s.begin() + prefix.size() / 2), prefix) << c.size;
        // The parser gives the data back.
        CScript::const_iterator pc = s.begin();
        opcodetype op;
        std::vector<unsigned char> back;
        // An assertion, because the data and position below mean nothing if the read failed.
        ASSERT_TRUE(s.GetOp(pc, op, back));
        EXPECT_EQ(back, data);
        // Ending exactly at the end shows that the push left no stray bytes behind.
        EXPECT_EQ(pc, s.end());
        // A script built from a byte vector is one push of it.
        EXPECT_EQ(CScript(data), s);
    }
}

TEST(Script, IntegerAndOpcodePushes)
{
    // -1 and 1 to 16 have their own opcodes, 0 is the empty push, and the rest are pushed as
    // little-endian magnitude with the sign in the top bit. 128 is 0x80, whose top bit would read
    // as a minus, so a further byte is added: 80 00 for 128 and 80 80 for -128. For the same
    // reason the smallest int64 needs nine bytes.
    const struct {
        int64_t n;
        const char* hex;
    } cases[] = {
        {0, "00"}, {-1, "4f"}, {1, "51"}, {16, "60"}, {17, "0111"}, {-2, "0182"}, {127, "017f"}, {128, "028000"},
        {-128, "028080"}, {255, "02ff00"}, {256, "020001"}, {-256, "020081"}, {486604799, "04ffff001d"},
        {std::numeric_limits<int64_t>::max(), "08ffffffffffffff7f"},
        {std::numeric_limits<int64_t>::min(), "09000000000000008080"},
    };
    for (const auto& c : cases) {
        CScript s;
        s << c.n;
        EXPECT_EQ(Hex(s), c.hex) << c.n;
    }
    // A script number is always a data push, even when small.
    EXPECT_EQ(Hex(CScript() << CScriptNum(4)), "0104");
    // Zero encodes to no bytes, so its push is the single byte 00, the same as OP_0.
    EXPECT_EQ(Hex(CScript() << CScriptNum(0)), "00");
    EXPECT_EQ(Hex(CScript() << OP_DUP << OP_HASH160 << OP_0 << OP_INVALIDOPCODE), "76a900ff");

    // The operator takes values from 0 to 0xff. Anything outside would lose bits when stored as
    // one byte, so it must throw; 0xff itself is accepted in the check above.
    for (int bad : {256, -1, 0x1000}) {
        try {
            CScript() << static_cast<opcodetype>(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "CScript::operator<<(): invalid opcode");
        }
    }
    // Covers zero as well, which has to be treated apart because OP_0 does not sit next to OP_1 in
    // the numbering.
    for (int n = 0; n <= 16; ++n) EXPECT_EQ(CScript::DecodeOP_N(CScript::EncodeOP_N(n)), n);
    EXPECT_EQ(CScript::EncodeOP_N(16), OP_16);
}

// These preconditions are assertions that abort the process, so each statement runs in a child
// process. The patterns match the asserted expressions as text, so rewording an assertion breaks
// the test, and a build without assertions cannot pass it.
TEST(ScriptDeathTest, SmallNumberPreconditions)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(CScript::EncodeOP_N(17), "n >= 0 && n <= 16");
    EXPECT_DEATH(CScript::DecodeOP_N(OP_1NEGATE), "opcode >= OP_1 && opcode <= OP_16");
    // The negation of the smallest int64 does not fit in an int64, so it is refused before the
    // overflow can happen.
    EXPECT_DEATH(-CScriptNum(std::numeric_limits<int64_t>::min()), "m_value != std::numeric_limits<int64_t>::min()");
}

TEST(Script, ScriptNumDecodeTable)
{
    // The size limit counts bytes, not value, and is checked first: 0000000000 is zero but fails
    // at a limit of four. In minimal mode a last byte of 00 or 80 is allowed only if the byte
    // before it needs its top bit: ff00 is 255, while 0100 could be just 01. Without that mode 80
    // and 000080 are negative zero and decode to 0.
    const struct {
        const char* hex;
        bool minimal;
        size_t max;
        int64_t value;
        // An empty text means decoding must succeed. When a text is given, the value column is not
        // looked at.
        const char* error;
    } cases[] = {
        {"", true, 4, 0, ""},
        {"00", true, 4, 0, "non-minimally encoded script number"},
        {"80", true, 4, 0, "non-minimally encoded script number"},
        {"0100", true, 4, 0, "non-minimally encoded script number"},
        {"0180", true, 4, 0, "non-minimally encoded script number"},
        {"8000", true, 4, 128, ""},
        {"ff00", true, 4, 255, ""},
        {"ff80", true, 4, -255, ""},
        {"81", true, 4, -1, ""},
        {"ffffff7f", true, 4, 2147483647, ""},
        {"ffffffff", true, 4, -2147483647, ""},
        {"0000008000", true, 4, 0, "script number overflow"},
        {"0000000000", false, 4, 0, "script number overflow"},
        {"0000008000", true, 5, 2147483648LL, ""},
        {"ffffffff7f", true, 5, 549755813887LL, ""},
        {"00", false, 4, 0, ""},
        {"80", false, 4, 0, ""},
        {"000080", false, 4, 0, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        // Starts false and is set only after the constructor returned, so an unexpected exception
        // cannot pass as a match.
        bool equal = false;
        try {
            const CScriptNum n(ParseHex(c.hex), c.minimal, c.max);
            equal = n == c.value;
        } catch (const scriptnum_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.hex;
        if (!*c.error) {
            EXPECT_TRUE(equal) << c.hex;
        }
    }
    // getint clamps instead of cutting bits off: the low 32 bits of 2^40 are zero, yet the result
    // is the largest int.
    EXPECT_EQ(CScriptNum(int64_t(1) << 40).getint(), std::numeric_limits<int>::max());
    EXPECT_EQ(CScriptNum(-(int64_t(1) << 40)).getint(), std::numeric_limits<int>::min());
}

// Sends encode and decode queries in one batch and compares the answers by position, so the order
// in which the input text is built must match the order of the two checking loops.
TEST(Script, ScriptNumMatchesIndependentCodec)
{
    // The fixed seed makes a failure repeat on the next run.
    std::mt19937_64 rng(7);
    std::vector<int64_t> values = {0, 1, -1, 127, 128, -127, -128, 255, -255, 256, 32767, 32768, -32768, 8388607, 8388608,
                                   2147483647, -2147483647, 2147483648LL, -2147483648LL, 549755813887LL, -549755813887LL,
                                   549755813888LL, std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min() + 1};
    for (int i = 0; i < 300; ++i) {
        // Shifting by 0 to 63 bits spreads the numbers over all encoded lengths; unshifted values
        // would nearly all need eight or nine bytes.
        const int64_t v = int64_t(rng() >> (rng() % 64));
        values.push_back(i % 2 ? v : -v);
    }
    std::string input;
    for (int64_t v : values) input += "enc " + std::to_string(v) + "\n";

    // Random byte strings of 0 to 6 bytes, biased towards the sign/zero bytes
    // that decide minimality, decoded under both rules and both limits.
    std::vector<std::vector<unsigned char>> blobs = {{}, {0x00}, {0x80}, {0x00, 0x80}, {0x80, 0x80}, {0x01, 0x00, 0x00}};
    for (int i = 0; i < 400; ++i) {
        // Lengths of 0 to 6 fall on both sides of the limits of 4 and 5 used below.
        std::vector<unsigned char> b(rng() % 7);
        for (auto& c : b) {
            const unsigned r = rng() % 5;
            c = r == 0 ? 0x00 : r == 1 ? 0x80 : uint8_t(rng());
        }
        blobs.push_back(b);
    }
    // Remembers what was asked, so an answer line can be matched with its blob and rules without
    // parsing the input text again.
    struct Query {
        size_t blob;
        bool minimal;
        size_t max;
    };
    std::vector<Query> queries;
    for (size_t i = 0; i < blobs.size(); ++i) {
        for (bool minimal : {false, true}) {
            for (size_t max : {4, 5}) {
                // The query and its text line are added together. This keeps the two sequences in
                // step; each blob contributes four entries, for two rules and two limits.
                queries.push_back({i, minimal, max});
                input += "dec " + Hex(blobs[i]) + " " + (minimal ? "1" : "0") + " " + std::to_string(max) + "\n";
            }
        }
    }
    const std::vector<std::string> lines = SplitLines(RunPython("scriptnum_ref.py", input));
    // One missing or extra line would shift all later comparisons, so the test stops here rather
    // than report false mismatches.
    ASSERT_EQ(lines.size(), values.size() + queries.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(Hex(CScriptNum::serialize(values[i])), lines[i]) << values[i];
        // The object form must give the same bytes as the static function.
        EXPECT_EQ(Hex(CScriptNum(values[i]).getvch()), lines[i]);
    }
    for (size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        // Answers to the decode queries follow those to the encode queries, hence the offset.
        const std::string& want = lines[values.size() + i];
        std::string got;
        try {
            const CScriptNum n(blobs[q.blob], q.minimal, q.max);
            // The two error words are ruled out before std::stoll, which would throw on text that
            // is not a number. If the reference expects an error but the constructor accepts the
            // bytes, the result is "value differs", which equals no answer line.
            got = (want != "overflow" && want != "nonminimal" && n == std::stoll(want)) ? want : "value differs";
        } catch (const scriptnum_error& e) {
            got = std::string(e.what()) == "script number overflow" ? "overflow" : "nonminimal";
        }
        EXPECT_EQ(got, want) << Hex(blobs[q.blob]) << " minimal=" << q.minimal << " max=" << q.max;
    }
}

TEST(Script, GetOp)
{
    // A failed read reports OP_INVALIDOPCODE and empties the data. The byte ff gives the same
    // opcode with a true result, so the return value alone tells the end or a broken push from a
    // real ff.
    const struct {
        const char* hex;
        bool ok;
        opcodetype op;
        const char* data;
    } cases[] = {
        {"", false, OP_INVALIDOPCODE, ""},
        {"4c", false, OP_INVALIDOPCODE, ""},
        {"4d01", false, OP_INVALIDOPCODE, ""},
        {"4e010000", false, OP_INVALIDOPCODE, ""},
        {"02aa", false, OP_INVALIDOPCODE, ""},
        {"4c00", true, OP_PUSHDATA1, ""},
        {"4c01cc", true, OP_PUSHDATA1, "cc"},
        {"4d0200ccdd", true, OP_PUSHDATA2, "ccdd"},
        {"4e01000000ee", true, OP_PUSHDATA4, "ee"},
        {"02aabb", true, static_cast<opcodetype>(2), "aabb"},
        {"00", true, OP_0, ""},
        {"76", true, OP_DUP, ""},
        {"ff", true, OP_INVALIDOPCODE, ""},
    };
    for (const auto& c : cases) {
        const CScript s = ScriptOf(c.hex);
        CScript::const_iterator pc = s.begin();
        opcodetype op = OP_NOP;
        // Preset to bytes no row expects, so leftovers would show for opcodes without data and for
        // failed reads.
        std::vector<unsigned char> data = {1, 2, 3};
        EXPECT_EQ(s.GetOp(pc, op, data), c.ok) << c.hex;
        EXPECT_EQ(op, c.op) << c.hex;
        EXPECT_EQ(HexStr(data), c.data) << c.hex;
    }
    // The mutable-iterator form advances the same way.
    CScript s = ScriptOf("0201027651");
    CScript::iterator it = s.begin();
    opcodetype op;
    ASSERT_TRUE(s.GetOp(it, op));
    // 02 01 02 is one push taking three bytes, so the next read starts at 76.
    EXPECT_EQ(it - s.begin(), 3);
    ASSERT_TRUE(s.GetOp(it, op));
    EXPECT_EQ(op, OP_DUP);
}

TEST(Script, SigOpCounts)
{
    // A multisig check counts as 20 in the inaccurate mode. The accurate mode uses the opcode just
    // before it if that is OP_1 to OP_16: in 5201aa01bb52ae that is 52, so 2. OP_0 and OP_1NEGATE
    // fall back to 20.
    const struct {
        const char* hex;
        unsigned int inaccurate;
        unsigned int accurate;
    } cases[] = {
        {"", 0, 0},
        {"ac", 1, 1},
        {"adac", 2, 2},
        {"5201aa01bb52ae", 20, 2},  // 2-of-2 multisig
        {"60af", 20, 16},
        {"00ae", 20, 20},           // OP_0 is no key count
        {"4fae", 20, 20},
        {"76a914" "0000000000000000000000000000000000000000" "88ac", 1, 1},
        {"ac02aa", 1, 1},           // a truncated push ends the count
        {"02aaac", 0, 0},           // ... and what follows it is data
    };
    for (const auto& c : cases) {
        const CScript s = ScriptOf(c.hex);
        EXPECT_EQ(s.GetSigOpCount(false), c.inaccurate) << c.hex;
        EXPECT_EQ(s.GetSigOpCount(true), c.accurate) << c.hex;
    }

    // Pay-to-script-hash: the count of the redeem script, the last push.
    const CScript p2sh = ScriptOf("a914" "0102030405060708090a0b0c0d0e0f1011121314" "87");
    ASSERT_TRUE(p2sh.IsPayToScriptHash());
    // A 3-of-3 multisig: 53, three one-byte pushes, 53 and ae, so its accurate count is 3.
    const CScript redeem = ScriptOf("5301aa01bb01cc53ae");
    // Taken as a byte vector so that streaming it below makes one data push of the whole script.
    const std::vector<unsigned char> redeem_bytes(redeem.begin(), redeem.end());
    EXPECT_EQ(p2sh.GetSigOpCount(CScript() << OP_0 << std::vector<unsigned char>{1} << redeem_bytes), 3u);
    EXPECT_EQ(p2sh.GetSigOpCount(CScript() << redeem_bytes << OP_1), 0u);  // ends with a small number
    EXPECT_EQ(p2sh.GetSigOpCount(CScript() << redeem_bytes << OP_NOP), 0u); // not push-only
    EXPECT_EQ(p2sh.GetSigOpCount(ScriptOf("4c")), 0u);                      // unreadable
    EXPECT_EQ(p2sh.GetSigOpCount(CScript()), 0u);
    const CScript multisig = ScriptOf("52ae");
    // For a script that is not pay-to-script-hash the argument plays no part: 52ae gives 2, not
    // the 3 of the redeem script.
    EXPECT_EQ(multisig.GetSigOpCount(CScript() << redeem_bytes), 2u);       // not P2SH: its own count
}

TEST(Script, StructuralTests)
{
    // Hex digits, so 40 of them are 20 bytes and 64 are 32 bytes.
    const std::string h20(40, '1'), h32(64, '2');
    EXPECT_TRUE(ScriptOf("a914" + h20 + "87").IsPayToScriptHash());
    EXPECT_FALSE(ScriptOf("a914" + h20 + "88").IsPayToScriptHash());
    // Pushes the same 20 bytes through OP_PUSHDATA1. The shape test looks at fixed byte positions,
    // so an equivalent push does not count.
    EXPECT_FALSE(ScriptOf("a94c14" + h20 + "87").IsPayToScriptHash());
    EXPECT_TRUE(ScriptOf("0020" + h32).IsPayToWitnessScriptHash());
    EXPECT_FALSE(ScriptOf("5120" + h32).IsPayToWitnessScriptHash());
    EXPECT_FALSE(ScriptOf("0014" + h20).IsPayToWitnessScriptHash());

    // A witness program is a version opcode, 00 or 51 to 60, and one direct push of 2 to 40 bytes
    // with nothing after it, so 4 to 42 bytes in total. The row with 0x28 is the longest accepted
    // and the one with 0x29 is a byte too long. In 0015 the length byte says 21 but 20 bytes
    // follow.
    const struct {
        std::string hex;
        bool ok;
        int version;
        std::string program;
    } programs[] = {
        {"0014" + h20, true, 0, h20},
        {"5102aabb", true, 1, "aabb"},
        {"6028" + std::string(80, 'c'), true, 16, std::string(80, 'c')},
        {"0029" + std::string(82, 'c'), false, 0, ""}, // 43 bytes
        {"0015" + h20, false, 0, ""},
        {"4f02aabb", false, 0, ""},
        {"0001aa", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const auto& c : programs) {
        // Both outputs start with marker values, since a failed match must leave them unchanged.
        int version = -7;
        std::vector<unsigned char> program = {9};
        EXPECT_EQ(ScriptOf(c.hex).IsWitnessProgram(version, program), c.ok) << c.hex;
        if (c.ok) {
            EXPECT_EQ(version, c.version);
            EXPECT_EQ(HexStr(program), c.program);
        } else {
            EXPECT_EQ(version, -7);
            EXPECT_EQ(program, std::vector<unsigned char>{9});
        }
    }

    // Everything up to 0x60 counts as a push, including the reserved 0x50 and OP_1NEGATE. A
    // truncated push makes the answer false, as does an opcode above 0x60 anywhere in the script.
    const struct {
        const char* hex;
        bool push_only;
    } pushes[] = {
        {"", true}, {"50", true}, {"4f", true}, {"60", true}, {"00", true}, {"4c0100", true}, {"61", false},
        {"02aa", false}, {"0001aa76", false},
    };
    for (const auto& c : pushes) EXPECT_EQ(ScriptOf(c.hex).IsPushOnly(), c.push_only) << c.hex;
    const CScript mixed = ScriptOf("7651");
    // Starting one byte in skips 76, so only 51 is judged.
    EXPECT_TRUE(mixed.IsPushOnly(mixed.begin() + 1));

    EXPECT_FALSE(CScript().IsUnspendable());
    EXPECT_TRUE(ScriptOf("6a").IsUnspendable());
    EXPECT_FALSE(ScriptOf("516a").IsUnspendable());
    // The size limit is 10000 bytes: 10001 is unspendable, and the same bytes less one are not.
    // OP_RETURN counts in first place only, as 516a shows.
    const std::vector<unsigned char> big(10001, 0x51);
    EXPECT_TRUE(CScript(big.begin(), big.end()).IsUnspendable());
    EXPECT_FALSE(CScript(big.begin(), big.end() - 1).IsUnspendable());
}

TEST(Script, FindAndDelete)
{
    // Matching compares raw bytes but starts at operation boundaries. In 0102aabb the sequence
    // begins inside the data of the first push, so it stays. After a removal the scan goes on
    // behind the removed bytes: acacac without acac leaves one ac and counts 1. An empty pattern
    // removes nothing.
    const struct {
        const char* script;
        const char* sub;
        const char* expected;
        int found;
    } cases[] = {
        {"02aabb02aabbac", "02aabb", "ac", 2},
        {"4c02aabb", "02aabb", "4c02aabb", 0},     // the same data under another push opcode
        {"0102aabb", "02aabb", "0102aabb", 0},     // starts inside a push
        {"ac02aabb", "02aabb", "ac", 1},
        {"02aabbac02aabb", "02aabb", "ac", 2},
        {"ac", "", "ac", 0},
        {"", "ac", "", 0},
        {"acacac", "acac", "ac", 1},
        {"ac0276", "ac", "0276", 1},               // truncated last push kept
        {"0176ac0176", "0176ac", "0176", 1},       // an occurrence spanning operations
        {"76a976a9", "76a9", "", 2},
    };
    for (const auto& c : cases) {
        CScript s = ScriptOf(c.script);
        // The script is changed in place and the result is the number of removals, so both are
        // checked.
        EXPECT_EQ(s.FindAndDelete(ScriptOf(c.sub)), c.found) << c.script << " - " << c.sub;
        EXPECT_EQ(Hex(s), c.expected) << c.script << " - " << c.sub;
    }
}

TEST(Script, OpNames)
{
    // Names of 0x61..0xb9 in order.
    const std::string named =
        "OP_NOP OP_VER OP_IF OP_NOTIF OP_VERIF OP_VERNOTIF OP_ELSE OP_ENDIF OP_VERIFY OP_RETURN OP_TOALTSTACK "
        "OP_FROMALTSTACK OP_2DROP OP_2DUP OP_3DUP OP_2OVER OP_2ROT OP_2SWAP OP_IFDUP OP_DEPTH OP_DROP OP_DUP OP_NIP "
        "OP_OVER OP_PICK OP_ROLL OP_ROT OP_SWAP OP_TUCK OP_CAT OP_SUBSTR OP_LEFT OP_RIGHT OP_SIZE OP_INVERT OP_AND "
        "OP_OR OP_XOR OP_EQUAL OP_EQUALVERIFY OP_RESERVED1 OP_RESERVED2 OP_1ADD OP_1SUB OP_2MUL OP_2DIV OP_NEGATE "
        "OP_ABS OP_NOT OP_0NOTEQUAL OP_ADD OP_SUB OP_MUL OP_DIV OP_MOD OP_LSHIFT OP_RSHIFT OP_BOOLAND OP_BOOLOR "
        "OP_NUMEQUAL OP_NUMEQUALVERIFY OP_NUMNOTEQUAL OP_LESSTHAN OP_GREATERTHAN OP_LESSTHANOREQUAL "
        "OP_GREATERTHANOREQUAL OP_MIN OP_MAX OP_WITHIN OP_RIPEMD160 OP_SHA1 OP_SHA256 OP_HASH160 OP_HASH256 "
        "OP_CODESEPARATOR OP_CHECKSIG OP_CHECKSIGVERIFY OP_CHECKMULTISIG OP_CHECKMULTISIGVERIFY OP_NOP1 "
        "OP_CHECKLOCKTIMEVERIFY OP_CHECKSEQUENCEVERIFY OP_NOP4 OP_NOP5 OP_NOP6 OP_NOP7 OP_NOP8 OP_NOP9 OP_NOP10";
    std::istringstream in(named);
    std::vector<std::string> names;
    for (std::string w; in >> w;) names.push_back(w);
    // Names are looked up by opcode minus 0x61, so a missing word would shift all names after it;
    // the count of 89 is checked before the list is used.
    ASSERT_EQ(names.size(), size_t(0xb9 - 0x61 + 1));

    // Runs past 0xff to show that larger values are not cut to one byte: 0x176 must be unknown,
    // not OP_DUP. The direct push lengths 1 to 0x4b and the gap from 0xba to 0xfe have no name
    // either.
    for (int i = 0; i <= 0x1ff; ++i) {
        std::string expected = "OP_UNKNOWN";
        if (i == 0) expected = "0";
        else if (i == 0x4c) expected = "OP_PUSHDATA1";
        else if (i == 0x4d) expected = "OP_PUSHDATA2";
        else if (i == 0x4e) expected = "OP_PUSHDATA4";
        else if (i == 0x4f) expected = "-1";
        else if (i == 0x50) expected = "OP_RESERVED";
        else if (i >= 0x51 && i <= 0x60) expected = std::to_string(i - 0x50);
        else if (i >= 0x61 && i <= 0xb9) expected = names[i - 0x61];
        else if (i == 0xff) expected = "OP_INVALIDOPCODE";
        EXPECT_EQ(GetOpName(static_cast<opcodetype>(i)), expected) << i;
    }
    EXPECT_STREQ(GetOpName(static_cast<opcodetype>(-1)), "OP_UNKNOWN");
}

TEST(Script, WitnessText)
{
    CScriptWitness w;
    EXPECT_TRUE(w.IsNull());
    EXPECT_EQ(w.ToString(), "CScriptWitness()");
    // The second item is empty and prints as nothing after the separator, so it stays visible as
    // an item.
    w.stack = {{0x01, 0x02}, {}};
    EXPECT_FALSE(w.IsNull());
    EXPECT_EQ(w.ToString(), "CScriptWitness(0102, )");
    w.SetNull();
    EXPECT_TRUE(w.IsNull());
}

TEST(Script, Serialization)
{
    // 253 is the first length that no longer fits the one-byte size form; it is written as fd and
    // two bytes, low byte first, giving fd fd 00.
    const std::vector<unsigned char> b253(253, 0x51);
    const struct {
        CScript script;
        std::string prefix;
    } cases[] = {
        {CScript(), "00"}, {ScriptOf("76a9"), "02"}, {CScript(b253.begin(), b253.end()), "fdfd00"},
    };
    for (const auto& c : cases) {
        CDataStream ss(SERTYPE_NETWORK, 0);
        ss << c.script;
        EXPECT_EQ(HexStr(ss.begin(), ss.begin() + c.prefix.size() / 2), c.prefix);
        EXPECT_EQ(ss.size(), c.prefix.size() / 2 + c.script.size());
        // The size is computed without a stream and must agree with the bytes really written.
        EXPECT_EQ(GetSerializeSize(c.script, SERTYPE_NETWORK, 0), ss.size());
        // Starts with content, so reading has to replace the script rather than append to it; the
        // empty row depends on this.
        CScript back = ScriptOf("ac");
        ss >> back;
        EXPECT_EQ(back, c.script);
    }
    CScriptWitness w;
    w.stack = {{0x01}, {}};
    CDataStream ws(SERTYPE_NETWORK, 0);
    ws << w.stack;
    // Two items: length 1 with the byte 01, then length 0.
    EXPECT_EQ(HexStr(ws.begin(), ws.end()), "02010100");
}

TEST(ScriptNum, MaskKeepsTheWholeValue)
{
    // Lock-time operands are five bytes: the mask sees bits above 31.
    const CScriptNum n(int64_t{0x1FFC0FFFFLL});
    // Bit 32 of 0x1FFC0FFFF survives the mask; an operand cut to 32 bits would give zero here.
    EXPECT_TRUE((n & int64_t{0x100000000LL}) == int64_t{0x100000000LL});
    EXPECT_TRUE((n & int64_t{0x0030FFFF}) == int64_t{0x0000FFFF});
    // -1 has all 64 bits set, so the result is the mask itself. It must come out as the positive
    // 0x80000000, without bit 31 being taken as a sign.
    EXPECT_TRUE((CScriptNum(-1) & CScriptNum(0x80000000LL)) == int64_t{0x80000000LL});
    CScriptNum m(int64_t{0x7F});
    // The assigning form changes the number itself, from 0x7F to 0x0F.
    m &= 0x0F;
    EXPECT_TRUE(m == 0x0F);
}
