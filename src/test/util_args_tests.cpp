// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/args.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// These match the types of the two argument maps, so a whole map can be compared at once and an
// unexpected extra entry fails too.
typedef std::map<std::string, std::string> ArgMap;
typedef std::map<std::string, std::vector<std::string>> MultiArgMap;

void Parse(const std::vector<std::string>& args)
{
    // The first element stands for the program name, which the parser skips. The other pointers
    // borrow from the strings in args, which stay alive and unchanged throughout the call.
    std::vector<const char*> argv = {"vestralon-qt"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParseParameters(static_cast<int>(argv.size()), argv.data());
}

} // namespace

// A leading slash or double dash becomes a single dash, the name is lower-cased, and the value is
// what follows the first equals sign, with its case kept. One map holds the last value given for a
// name, the other holds each value in order.
TEST(UtilArgs, CommandLineParsing)
{
    struct Case {
        std::vector<std::string> args;
        ArgMap expected;
        MultiArgMap expected_multi;
    };
    // A "-no" prefix followed by more letters stores the negated value under the shortened name.
    // "-nolisten=2" is non-zero and stores 0, while "-node=a" reads as "-no" plus "de", where "a"
    // counts as 0, and so stores 1 under "-de". Parsing stops at the first argument that does not
    // begin like an option, so "-b=2" after "foo" is ignored.
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{"-datadir=C:\\a=b"}, {{"-datadir", "C:\\a=b"}}, {{"-datadir", {"C:\\a=b"}}}},
        {{"/DataDir=X"}, {{"-datadir", "X"}}, {{"-datadir", {"X"}}}},
        {{"--Server"}, {{"-server", ""}}, {{"-server", {""}}}},
        {{"-Rpcuser=MixedCase"}, {{"-rpcuser", "MixedCase"}}, {{"-rpcuser", {"MixedCase"}}}},
        {{"-NoListen"}, {{"-listen", "0"}}, {{"-listen", {"0"}}}},
        {{"-nolisten=0"}, {{"-listen", "1"}}, {{"-listen", {"1"}}}},
        {{"-nolisten=false"}, {{"-listen", "1"}}, {{"-listen", {"1"}}}},
        {{"-nolisten=2"}, {{"-listen", "0"}}, {{"-listen", {"0"}}}},
        // Non-zero however large: the low 32 bits of these are 0.
        {{"-nolisten=4294967296"}, {{"-listen", "0"}}, {{"-listen", {"0"}}}},
        {{"-nolisten=-4294967296"}, {{"-listen", "0"}}, {{"-listen", {"0"}}}},
        {{"-nolisten=99999999999999999999"}, {{"-listen", "0"}}, {{"-listen", {"0"}}}},
        {{"--nowallet"}, {{"-wallet", "0"}}, {{"-wallet", {"0"}}}},
        {{"-no"}, {{"-no", ""}}, {{"-no", {""}}}},
        {{"-node=a"}, {{"-de", "1"}}, {{"-de", {"1"}}}},
        {{"-a=1", "foo", "-b=2"}, {{"-a", "1"}}, {{"-a", {"1"}}}},
        {{"", "-a=1"}, {}, {}},
        {{"=x", "-a=1"}, {}, {}},
        {{"-a=1", "-a=2"}, {{"-a", "2"}}, {{"-a", {"1", "2"}}}},
        {{"-a=1", "/A=2", "--a=3", "-a"}, {{"-a", ""}}, {{"-a", {"1", "2", "3", ""}}}},
        {{"-", "-x="}, {{"-", ""}, {"-x", ""}}, {{"-", {""}}, {"-x", {""}}}},
        {{"---x=1"}, {{"--x", "1"}}, {{"--x", {"1"}}}},
    };
    // Nothing is cleared between cases: the parser itself empties both maps on entry.
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += "[" + a + "]";
        Parse(c.args);
        EXPECT_EQ(mapArgs, c.expected) << label;
        EXPECT_EQ(mapMultiArgs, c.expected_multi) << label;
    }
}

// Values set by hand are dropped by the next parse as well, so ForceSetArg has to come after
// parsing to last.
TEST(UtilArgs, ParseParametersStartsAfresh)
{
    Parse({"-a=1", "-b"});
    ForceSetArg("-c", "3");
    const char* only_program[] = {"vestralon-qt"};
    ParseParameters(1, only_program);
    EXPECT_TRUE(mapArgs.empty());
    EXPECT_TRUE(mapMultiArgs.empty());
}

// A number is read from the leading decimal digits, after optional blanks and a sign, and is
// clamped to the 64-bit range. A bool is true for an empty value or a non-zero number. So "true"
// has no digits, reads as 0 and is false, and "0x10" stops at the x with the same result.
TEST(UtilArgs, ValueConversions)
{
    struct Case {
        std::string value;
        bool as_bool;
        int64_t as_int;
    };
    const std::vector<Case> cases = {
        {"", true, 0},
        {"1", true, 1},
        {"0", false, 0},
        {"true", false, 0},
        {"false", false, 0},
        {"abc", false, 0},
        {"2", true, 2},
        {"-1", true, -1},
        {"1abc", true, 1},
        {"12abc", true, 12},
        {" 7", true, 7},
        {"+5", true, 5},
        {"0x10", false, 0},
        {"99999999999999999999", true, std::numeric_limits<int64_t>::max()},
        {"4294967296", true, 4294967296LL},
        {"-4294967296", true, -4294967296LL},
        {"2147483648", true, 2147483648LL},
        {"8589934592x", true, 8589934592LL},
    };
    for (const Case& c : cases) {
        Parse({"-x=" + c.value});
        EXPECT_TRUE(IsArgSet("-x")) << c.value;
        // The fallback is the opposite of the expected answer, so returning the fallback by
        // mistake fails the check.
        EXPECT_EQ(GetBoolArg("-x", !c.as_bool), c.as_bool) << c.value;
        // No case expects 777, so this fallback cannot pass for a converted value.
        EXPECT_EQ(GetArg("-x", int64_t{777}), c.as_int) << c.value;
        EXPECT_EQ(GetArg("-x", "fallback"), c.value) << c.value;
    }

    Parse({"-x=-99999999999999999999"});
    EXPECT_EQ(GetArg("-x", int64_t{777}), std::numeric_limits<int64_t>::min());

    // A bare -x: true as a bool and 0 as a number, whatever the fallback.
    Parse({"-x"});
    EXPECT_TRUE(GetBoolArg("-x", false));
    EXPECT_EQ(GetArg("-x", int64_t{5}), 0);
    EXPECT_EQ(GetArg("-x", "fallback"), "");

    // Absent: the fallbacks; lookups are exact and case-sensitive.
    Parse({"-x=1"});
    EXPECT_FALSE(IsArgSet("-X"));
    EXPECT_FALSE(IsArgSet("x"));
    EXPECT_TRUE(GetBoolArg("-y", true));
    EXPECT_FALSE(GetBoolArg("-y", false));
    EXPECT_EQ(GetArg("-y", int64_t{-3}), -3);
    // A plain int literal must also select the numeric overload.
    EXPECT_EQ(GetArg("-y", 42), 42);
    EXPECT_EQ(GetArg("-y", "dflt"), "dflt");
}

TEST(UtilArgs, SoftAndForceSet)
{
    Parse({"-empty", "-given=a", "-given=b"});
    // An entry with an empty value counts as present.
    EXPECT_FALSE(SoftSetArg("-empty", "x"));
    EXPECT_EQ(GetArg("-empty", "fallback"), "");
    // Refused because the name is present, even though its value is not a bool.
    EXPECT_FALSE(SoftSetBoolArg("-given", true));
    EXPECT_EQ(GetArg("-given", ""), "b");

    EXPECT_TRUE(SoftSetArg("-new", "v"));
    EXPECT_TRUE(IsArgSet("-new"));
    EXPECT_EQ(GetArg("-new", ""), "v");
    EXPECT_FALSE(SoftSetArg("-new", "w"));
    // Soft-set values go into the single-value map only, so code reading the multi-value map does
    // not see them.
    EXPECT_EQ(mapMultiArgs.count("-new"), 0u);

    EXPECT_TRUE(SoftSetBoolArg("-on", true));
    EXPECT_TRUE(SoftSetBoolArg("-off", false));
    // Bools are stored as the strings "1" and "0".
    EXPECT_EQ(GetArg("-on", ""), "1");
    EXPECT_EQ(GetArg("-off", ""), "0");

    ForceSetArg("-given", "forced");
    ForceSetArg("-fresh", "f");
    EXPECT_EQ(GetArg("-given", ""), "forced");
    EXPECT_EQ(GetArg("-fresh", ""), "f");
    // Forcing replaces only the single value. The multi-value map still holds what the command
    // line gave, so the two maps may disagree afterwards.
    EXPECT_EQ(mapMultiArgs.at("-given"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mapMultiArgs.count("-fresh"), 0u);
}

// The test for presence and the store must be one step under the lock. If two threads could both
// find a name absent, both would report success and the total would exceed 200.
TEST(UtilArgs, ConcurrentSoftSetsAndReads)
{
    // Starts from empty maps, since names left by an earlier test would change both totals.
    Parse({});
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock.
    std::vector<int> wins(4, 0);
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([i, &wins] {
            for (int j = 0; j < 200; j++) {
                const std::string name = "-opt" + std::to_string(j);
                if (SoftSetArg(name, std::to_string(i))) wins[i]++;
                // Holds whether this thread won or lost, because a refusal means the name was
                // already there.
                EXPECT_TRUE(IsArgSet(name));
                GetArg(name, int64_t{0});
            }
        });
    }
    // The counters and the map are read directly below, which is sound only once the threads have
    // finished.
    for (auto& t : threads) t.join();
    // Every option was soft-set exactly once.
    EXPECT_EQ(wins[0] + wins[1] + wins[2] + wins[3], 200);
    EXPECT_EQ(mapArgs.size(), 200u);
}

// The option name is indented by 2 and its description by 7, and a blank line closes each entry.
TEST(UtilArgs, HelpTextLayout)
{
    EXPECT_EQ(HelpMessageGroup("Connection options:"), "Connection options:\n\n");
    EXPECT_EQ(HelpMessageOpt("-foo", "bar"), "  -foo\n       bar\n\n");
    // The description wraps at 72 columns and continues indented by 7.
    const std::string word70(70, 'a');
    // 70 letters, a space and "bbb" make 74 characters, over the limit of 72, so the break
    // replaces the space. The indent does not count towards the 72.
    EXPECT_EQ(HelpMessageOpt("-foo=<n>", word70 + " bbb"), "  -foo=<n>\n       " + word70 + "\n       bbb\n\n");
}
