// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/ui_interface.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace {

// Disconnects everything a test connected to the process-wide hubs.
class UiInterfaceTest : public ::testing::Test
{
protected:
    // The hubs outlive a single test, while many handlers connected here capture locals of the
    // test body by reference. Leaving one connected would let a later raise call it with
    // references to dead objects. The framework runs this after each test of the fixture, and one
    // test also calls it by hand between cases.
    void TearDown() override
    {
        uiInterface.ThreadSafeMessageBox.disconnect_all_slots();
        uiInterface.ThreadSafeQuestionBox.disconnect_all_slots();
        uiInterface.InitMessage.disconnect_all_slots();
        uiInterface.BlockTipUpdated.disconnect_all_slots();
        translationInterface.Translate.disconnect_all_slots();
    }
};

// With several handlers connected, each one runs in connection order and the caller gets the
// answer of the last. For {true, true, false} the result is false, so a true answer from an
// earlier handler carries no weight.
TEST_F(UiInterfaceTest, BoxesAnswerWithTheLastHandler)
{
    const struct {
        std::vector<bool> answers;
        bool expected;
    } cases[] = {
        {{true}, true},
        {{false}, false},
        {{true, false}, false},
        {{false, true}, true},
        {{true, true, false}, false},
    };
    for (const auto& c : cases) {
        std::vector<int> order;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            const bool answer = c.answers[i];
            // The index and the answer are captured by value because both loop variables are gone
            // when the signal is raised below. The order vector is captured by reference and lives
            // until the end of the case.
            uiInterface.ThreadSafeMessageBox.connect([&order, i, answer](const std::string&, const std::string&, unsigned int) {
                order.push_back(static_cast<int>(i));
                return answer;
            });
            uiInterface.ThreadSafeQuestionBox.connect(
                [answer](const std::string&, const std::string&, const std::string&, unsigned int) { return answer; });
        }
        EXPECT_EQ(uiInterface.ThreadSafeMessageBox("m", "c", STYLE_MSG_INFORMATION), c.expected);
        EXPECT_EQ(uiInterface.ThreadSafeQuestionBox("m", "n", "c", STYLE_MSG_ERROR | STYLE_BUTTON_ABORT), c.expected);
        // The expected order is 0, 1, 2 and so on, one entry per handler, which also proves that
        // no handler was skipped or called twice.
        std::vector<int> inOrder;
        for (size_t i = 0; i < c.answers.size(); ++i) inOrder.push_back(static_cast<int>(i));
        EXPECT_EQ(order, inOrder);
        // Handlers of this case must go before the next one starts. Otherwise they would still run
        // first and write to an order vector that no longer exists.
        TearDown();
    }
}

TEST_F(UiInterfaceTest, BoxWithoutHandlerThrows)
{
    // A plain try block is used because the text of the exception is checked too, which
    // EXPECT_THROW alone does not allow.
    try {
        uiInterface.ThreadSafeMessageBox("m", "", STYLE_MSG_ERROR);
        ADD_FAILURE() << "no exception";
    } catch (const boost::signals2::no_slots_error& e) {
        EXPECT_STREQ(e.what(), "boost::signals2::no_slots_error");
    }
    EXPECT_THROW(uiInterface.ThreadSafeQuestionBox("m", "n", "", STYLE_MSG_ERROR), boost::signals2::no_slots_error);
    // InitError raises the message box signal, so the exception for a missing handler passes
    // through it to the caller.
    EXPECT_THROW(InitError("x"), boost::signals2::no_slots_error);
    // Signals without a result do nothing without a handler.
    uiInterface.InitMessage("Loading...");
    uiInterface.NotifyAlertChanged();
    uiInterface.BlockTipUpdated(false, nullptr);
}

TEST_F(UiInterfaceTest, InitErrorAndWarning)
{
    struct Box {
        std::string message, caption;
        unsigned int style;
    };
    std::vector<Box> boxes;
    uiInterface.ThreadSafeMessageBox.connect([&boxes](const std::string& m, const std::string& c, unsigned int s) {
        boxes.push_back({m, c, s});
        return true; // the user pressed OK; InitError fails regardless
    });
    EXPECT_FALSE(InitError("Cannot lock data directory"));
    InitWarning("Disk space is low");
    // A fatal check, since the lines below index both entries.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].message, "Cannot lock data directory");
    EXPECT_EQ(boxes[0].caption, "");
    // The numeric value is spelled out, so a change to the style constants shows up here. The
    // error and warning styles differ only in the lowest two bits, 2 against 1.
    EXPECT_EQ(boxes[0].style, 0x10000402u);
    EXPECT_EQ(boxes[1].message, "Disk space is low");
    EXPECT_EQ(boxes[1].caption, "");
    EXPECT_EQ(boxes[1].style, 0x10000401u);
}

// Handlers run one after another inside the raise. When the second throws, the exception reaches
// the caller, the third never runs, and what the first did stays done.
TEST_F(UiInterfaceTest, HandlerExceptionStopsTheRaise)
{
    std::vector<std::string> seen;
    uiInterface.InitMessage.connect([&seen](const std::string& m) { seen.push_back("first " + m); });
    uiInterface.InitMessage.connect([](const std::string&) { throw std::runtime_error("handler failed"); });
    uiInterface.InitMessage.connect([&seen](const std::string& m) { seen.push_back("third " + m); });
    EXPECT_THROW(uiInterface.InitMessage("x"), std::runtime_error);
    EXPECT_EQ(seen, std::vector<std::string>{"first x"});
}

TEST_F(UiInterfaceTest, DisconnectedHandlerIsNotCalled)
{
    int calls = 0;
    const CBlockIndex* seen = nullptr;
    // The hub only carries the pointer; a stand-in address is enough.
    int block = 0;
    const CBlockIndex* tip = reinterpret_cast<const CBlockIndex*>(&block);
    boost::signals2::connection conn =
        uiInterface.BlockTipUpdated.connect([&](bool, const CBlockIndex* p) { ++calls, seen = p; });
    uiInterface.BlockTipUpdated(true, tip);
    conn.disconnect();
    // Null is passed on purpose: if the handler still ran, both the count and the remembered
    // pointer would change. With no handler left the raise does nothing, because this signal has
    // no result.
    uiInterface.BlockTipUpdated(true, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, tip);
}

TEST_F(UiInterfaceTest, Translation)
{
    // With no handler connected, the source text itself comes back.
    EXPECT_EQ(_("Verifying blocks..."), "Verifying blocks...");
    EXPECT_EQ(AmountHighWarn("-paytxfee"), "-paytxfee is set very high!");
    EXPECT_EQ(AmountErrMsg("paytxfee", "abc"), "Invalid amount for -paytxfee=<amount>: 'abc'");

    // The keys are the format strings with their placeholders, because translation happens before
    // the arguments are filled in. A lookup of the finished sentence would find nothing.
    const std::map<std::string, std::string> german{
        {"%s is set very high!", "%s ist sehr hoch gesetzt!"},
        {"Invalid amount for -%s=<amount>: '%s'", "Ungültiger Betrag für -%s=<amount>: '%s'"},
        {"Empty", ""},
    };
    // This answer is discarded, because the handler connected after it has the last word.
    translationInterface.Translate.connect([](const char*) { return std::string("overridden"); });
    translationInterface.Translate.connect([&german](const char* psz) {
        const auto it = german.find(psz);
        return it == german.end() ? std::string(psz) : it->second;
    });
    EXPECT_EQ(AmountHighWarn("-paytxfee"), "-paytxfee ist sehr hoch gesetzt!");
    EXPECT_EQ(AmountErrMsg("paytxfee", "abc"), "Ungültiger Betrag für -paytxfee=<amount>: 'abc'");
    EXPECT_EQ(_("Empty"), ""); // an empty translation is still an answer
    // The text is not in the map, so the second handler returns its own input.
    EXPECT_EQ(_("Verifying blocks..."), "Verifying blocks...");
}

} // namespace
