// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/warnings.h>

#include <util/args.h>
#include <util/ui_interface.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks which text GetWarnings gives for its three targets, over one shared set of inputs: the
// miscellaneous text, the fork flag, the invalid-chain flag and the -testsafemode argument. The
// gui target joins what applies with HR, while statusbar and rpc give a single text. The fixture
// clears the inputs around each of its tests, because they outlive a test. A death test covers
// names outside the three targets.
const std::string FORK = "Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.";
const std::string INVALID = "Warning: We do not appear to fully agree with our peers! You may need to upgrade, or other nodes may need to upgrade.";
const std::string SAFE = "testsafemode enabled";
const std::string HR = "<hr />";

// Marks translated texts so the table shows which parts went through _().
std::string FakeTranslate(const char* psz) { return std::string("[tr]") + psz; }

class WarningsTest : public testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        // Without this, FakeTranslate would stay connected and tag the texts of tests that run
        // later in the process.
        translationInterface.Translate.disconnect_all_slots();
    }
    static void Reset()
    {
        SetMiscWarning("");
        SetfLargeWorkForkFound(false);
        SetfLargeWorkInvalidChainFound(false);
        ForceSetArg("-testsafemode", "0");
    }
};

} // namespace

TEST_F(WarningsTest, PrecedenceByTarget)
{
    struct Case {
        bool safemode;
        const char* misc;
        bool fork;
        bool invalid;
        std::string gui, statusbar, rpc;
    };
    // In the gui column the order is safe mode, miscellaneous text, then fork or invalid chain;
    // fork hides invalid when both are set. The statusbar column holds the last part of that
    // chain, and rpc passes over the miscellaneous text: safe mode with "clock wrong" gives "clock
    // wrong" and SAFE respectively.
    const Case cases[] = {
        {false, "", false, false, "", "", ""},
        {false, "clock wrong", false, false, "clock wrong", "clock wrong", ""},
        {false, "clock wrong", true, false, "clock wrong" + HR + FORK, FORK, FORK},
        {false, "", true, false, FORK, FORK, FORK},
        {false, "", false, true, INVALID, INVALID, INVALID},
        {false, "", true, true, FORK, FORK, FORK},
        {false, "clock wrong", true, true, "clock wrong" + HR + FORK, FORK, FORK},
        {true, "", false, false, SAFE, SAFE, SAFE},
        {true, "clock wrong", false, false, SAFE + HR + "clock wrong", "clock wrong", SAFE},
        {true, "", false, true, SAFE + HR + INVALID, INVALID, INVALID},
        {true, "clock wrong", true, false, SAFE + HR + "clock wrong" + HR + FORK, FORK, FORK},
        // The miscellaneous text is used as stored, markup included.
        {false, "<b>x</b> 100%", false, false, "<b>x</b> 100%", "<b>x</b> 100%", ""},
    };
    for (const Case& c : cases) {
        // Each row sets all four inputs, so nothing carries over from the row before.
        ForceSetArg("-testsafemode", c.safemode ? "1" : "0");
        SetMiscWarning(c.misc);
        SetfLargeWorkForkFound(c.fork);
        SetfLargeWorkInvalidChainFound(c.invalid);
        const std::string label = std::string(c.safemode ? "safe " : "") + c.misc + (c.fork ? " fork" : "") + (c.invalid ? " invalid" : "");
        EXPECT_EQ(GetWarnings("gui"), c.gui) << label;
        EXPECT_EQ(GetWarnings("statusbar"), c.statusbar) << label;
        EXPECT_EQ(GetWarnings("rpc"), c.rpc) << label;
        EXPECT_EQ(GetfLargeWorkForkFound(), c.fork);
        EXPECT_EQ(GetfLargeWorkInvalidChainFound(), c.invalid);
    }
}

TEST_F(WarningsTest, OnlyTheGuiForkTextIsTranslated)
{
    translationInterface.Translate.connect(&FakeTranslate);
    SetMiscWarning("misc");
    SetfLargeWorkForkFound(true);
    EXPECT_EQ(GetWarnings("gui"), "misc" + HR + "[tr]" + FORK);
    EXPECT_EQ(GetWarnings("statusbar"), FORK);
    EXPECT_EQ(GetWarnings("rpc"), FORK);
    // The fork flag has to be cleared first, since it would hide the invalid-chain text.
    SetfLargeWorkForkFound(false);
    SetfLargeWorkInvalidChainFound(true);
    EXPECT_EQ(GetWarnings("gui"), "misc" + HR + "[tr]" + INVALID);
    EXPECT_EQ(GetWarnings("rpc"), INVALID);
}

TEST_F(WarningsTest, LaterMiscWarningReplacesEarlier)
{
    SetMiscWarning("first");
    SetMiscWarning("second");
    EXPECT_EQ(GetWarnings("statusbar"), "second");
    EXPECT_EQ(GetWarnings("gui"), "second");
}

TEST(WarningsDeathTest, UnknownTarget)
{
    // The empty name and "GUI" show that a target must match exactly, case included.
    for (const char* target : {"", "GUI", "status"}) {
        EXPECT_DEATH(GetWarnings(target), "GetWarnings\\(\\): invalid parameter") << target;
    }
}
