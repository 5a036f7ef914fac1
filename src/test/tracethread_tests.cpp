// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/tracethread.h>

#include <util/logging.h>

#include <boost/function.hpp>
#include <boost/thread/thread.hpp>

#include <test/helpers/logcapture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <thread>

namespace {

// Written by the thread under test and read by the test body with no lock. The join before each
// read orders the two; a check placed ahead of the join would race.
std::string g_thread_name;

void RecordThreadName()
{
    // PR_GET_NAME writes at most 16 bytes, terminator included, so the zeroed buffer stays
    // terminated.
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    g_thread_name = name;
}

} // namespace

TEST(TraceThread, NormalExitLogsStartAndExit)
{
    // The three kinds of body the node uses.
    const std::string log = CaptureLog([] {
        // The template argument is spelled out because std::thread cannot choose an instantiation
        // by itself. Joining at once runs the threads one after another, which fixes the order of
        // the log lines.
        std::thread(&TraceThread<void (*)()>, "upnp", &RecordThreadName).join();
        EXPECT_EQ(g_thread_name, "korvane-upnp");
        std::thread([] { TraceThread("net", std::function<void()>(&RecordThreadName)); }).join();
        boost::thread([] { TraceThread("scheduler", boost::function<void()>(&RecordThreadName)); }).join();
        // The kernel keeps 15 characters of a name.
        EXPECT_EQ(g_thread_name, "korvane-schedul");
    });
    EXPECT_EQ(log, "upnp thread start\nupnp thread exit\n"
                   "net thread start\nnet thread exit\n"
                   "scheduler thread start\nscheduler thread exit\n");
}

TEST(TraceThread, InterruptionIsLoggedAndPassedOn)
{
    const std::string log = CaptureLog([] {
        boost::thread t([] {
            TraceThread("scheduler", boost::function<void()>([] {
                boost::this_thread::sleep_for(boost::chrono::seconds(60)); // an interruption point
                ADD_FAILURE() << "not interrupted";
            }));
        });
        // If this comes before the body reaches its sleep, Boost holds the request until the next
        // interruption point. The wait of 30 seconds is shorter than the sleep, so a lost
        // interruption fails the test.
        t.interrupt();
        EXPECT_TRUE(t.try_join_for(boost::chrono::seconds(30)));
    });
    EXPECT_EQ(log, "scheduler thread start\nscheduler thread interrupt\n");

    // boost::thread swallows thread_interrupted at the top of its thread, which hides whether
    // TraceThread rethrew it. Calling it on the test's own thread makes the rethrow visible.
    bool rethrown = false;
    CaptureLog([&] {
        try {
            TraceThread("torcontrol", [] { throw boost::thread_interrupted(); });
        } catch (const boost::thread_interrupted&) {
            rethrown = true;
        }
    });
    EXPECT_TRUE(rethrown);
}

TEST(TraceThread, ExceptionsAreReportedAndPassedOn)
{
    testing::internal::CaptureStderr();
    std::string log = CaptureLog([] {
        EXPECT_THROW(TraceThread("dnsseed", [] { throw std::runtime_error("no seeds"); }), std::runtime_error);
    });
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.rfind("dnsseed thread start\n\n\n************************\nEXCEPTION: ", 0), 0u) << log;
    EXPECT_NE(log.find("no seeds       \n"), std::string::npos) << log;
    EXPECT_NE(log.find(" in dnsseed       \n"), std::string::npos) << log;
    EXPECT_EQ(log.find("thread exit"), std::string::npos);
    EXPECT_NE(err.find("no seeds"), std::string::npos);

    testing::internal::CaptureStderr();
    log = CaptureLog([] { EXPECT_THROW(TraceThread("opencon", [] { throw 42; }), int); });
    // The text is not needed, but the call must end this capture.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("opencon thread start\n\n\n************************\nUNKNOWN EXCEPTION       \n", 0), 0u) << log;
    EXPECT_NE(log.find(" in opencon       \n"), std::string::npos) << log;
}

TEST(TraceThreadDeathTest, EscapingExceptionEndsTheProcess)
{
    // The child runs the test binary afresh instead of only forking, which suits a body that
    // starts a thread. The exception leaves the std::thread function, so std::terminate ends the
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread t([] { TraceThread("msghand", [] { throw std::runtime_error("fatal in handler"); }); });
            t.join();
        },
        "fatal in handler");
}
