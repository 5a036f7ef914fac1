// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/time.h>

#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

constexpr int64_t MOCK_TIME = 1705940498; // 2024-01-22 16:21:38 UTC

void SetArgs(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"vestralon"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParseParameters(static_cast<int>(argv.size()), argv.data());
}

// Whether `text` has the shape `shape`, in which '#' stands for any digit.
bool HasShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (shape[i] == '#' ? !isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    }
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Console output with the switches a test sets, restored afterwards.
class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fPrintToConsole = true;
        fLogTimestamps = true;
        fLogTimeMicros = false;
        fDebug = false;
        SetMockTime(MOCK_TIME);
        Capture([] { LogPrintStr("\n"); }); // the next text starts a line
    }
    void TearDown() override
    {
        fPrintToConsole = false;
        fLogTimestamps = true;
        fLogTimeMicros = false;
        fDebug = false;
        SetMockTime(0);
        SetArgs({});
    }

    template <typename F>
    static std::string Capture(F f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

struct Step {
    bool timestamps;
    const char* text;
};

TEST_F(LoggingTest, TimestampsStartLines)
{
    const struct {
        bool micros;
        std::vector<Step> steps;
        std::string expected;
    } cases[] = {
        {false, {{true, "a"}, {true, "b\n"}, {true, "c\n"}}, "2024-01-22 16:21:38 ab\n2024-01-22 16:21:38 c\n"},
        {true, {{true, "a\n"}}, "2024-01-22 16:21:38.000000 a\n"},
        {false, {{false, "plain\n"}}, "plain\n"},
        // An empty text gets a stamp but does not end a line.
        {false, {{true, ""}, {true, "x\n"}}, "2024-01-22 16:21:38 x\n"},
        // While timestamps are off the line state is frozen.
        {false, {{true, "a"}, {false, "b\n"}, {true, "c\n"}}, "2024-01-22 16:21:38 ab\nc\n"},
        {false, {{true, "a\n"}, {false, "b"}, {true, "c\n"}}, "2024-01-22 16:21:38 a\nb2024-01-22 16:21:38 c\n"},
    };
    for (const auto& c : cases) {
        fLogTimeMicros = c.micros;
        int total = 0;
        const std::string out = Capture([&] {
            for (const Step& s : c.steps) {
                fLogTimestamps = s.timestamps;
                total += LogPrintStr(s.text);
            }
        });
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(total, static_cast<int>(c.expected.size()));
        fLogTimestamps = true;
        Capture([] { LogPrintStr("\n"); });
    }
}

TEST_F(LoggingTest, RealClockMicroseconds)
{
    SetMockTime(0);
    fLogTimeMicros = true;
    const std::string out = Capture([] { LogPrintf("%s\n", "x"); });
    EXPECT_TRUE(HasShape(out, "####-##-## ##:##:##.###### x\n")) << out;
}

TEST_F(LoggingTest, CategoryFilter)
{
    const struct {
        std::vector<std::string> args;
        bool debug;
        const char* category;
        bool accepted;
    } cases[] = {
        {{"-debug=net", "-debug=rpc"}, true, "net", true},
        {{"-debug=net", "-debug=rpc"}, true, "rpc", true},
        {{"-debug=net", "-debug=rpc"}, true, "mempool", false},
        {{"-debug=net", "-debug=rpc"}, true, "Net", false},
        {{"-debug"}, true, "mempool", true},
        {{"-debug=1"}, true, "mempool", true},
        {{"-debug=0"}, true, "mempool", false}, // start-up clears fDebug for this
        {{"-nodebug=0"}, true, "mempool", true}, // a negated 0 is -debug=1
        {{"-nodebug"}, false, "net", false},
        {{}, true, "net", false},
        {{"-debug=net"}, false, "net", false},
        {{}, false, nullptr, true},
    };
    for (const auto& c : cases) {
        SetArgs(c.args);
        fDebug = c.debug;
        bool accepted = !c.accepted;
        // Each thread keeps the set it built first, so every row gets a new one.
        std::thread([&] { accepted = LogAcceptCategory(c.category); }).join();
        EXPECT_EQ(accepted, c.accepted) << (c.category ? c.category : "(null)") << " with " << c.args.size() << " args";
    }
}

TEST_F(LoggingTest, CategorySetIsBuiltOncePerThread)
{
    std::thread([] {
        SetArgs({"-debug=net"});
        EXPECT_FALSE(LogAcceptCategory("net")); // fDebug off: no set is built yet
        fDebug = true;
        EXPECT_TRUE(LogAcceptCategory("net"));
        SetArgs({"-debug=rpc"});
        EXPECT_TRUE(LogAcceptCategory("net"));
        EXPECT_FALSE(LogAcceptCategory("rpc"));
    }).join();
}

TEST_F(LoggingTest, RejectedCategoryEvaluatesNothing)
{
    int evaluated = 0;
    const std::string out = Capture([&] {
        EXPECT_EQ(LogPrint("net", "%d\n", ++evaluated), 0);
        fLogTimestamps = false;
        EXPECT_EQ(LogPrint(nullptr, "%d\n", ++evaluated), 2);
    });
    EXPECT_EQ(evaluated, 1);
    EXPECT_EQ(out, "1\n");
}

TEST_F(LoggingTest, ErrorHelper)
{
    fLogTimestamps = false;
    bool r1 = true, r2 = true;
    const std::string out = Capture([&] {
        r1 = error("%s: failed", "Read");
        r2 = error("ConnectBlock(): FindUndoPos failed %d %u %c", int64_t{-5}, uint32_t{7}, 'x');
    });
    EXPECT_FALSE(r1);
    EXPECT_FALSE(r2);
    EXPECT_EQ(out, "ERROR: Read: failed\nERROR: ConnectBlock(): FindUndoPos failed -5 7 x\n");
}

TEST_F(LoggingTest, FormatMismatchThrowsAndLoggerGoesOn)
{
    fLogTimestamps = false;
    const std::string out = Capture([] {
        EXPECT_THROW(LogPrintf("%s %s\n", "a"), std::runtime_error);
        EXPECT_THROW(error("%s: %d", "f"), std::runtime_error);
        EXPECT_EQ(LogPrintf("ok\n"), 3);
    });
    EXPECT_EQ(out, "ok\n");
}

struct CustomFailure : std::runtime_error {
    CustomFailure() : std::runtime_error("custom") {}
};

TEST_F(LoggingTest, ExceptionReport)
{
    fLogTimestamps = false;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::runtime_error boom("boom");
    const CustomFailure custom;
    const struct {
        const std::exception* exception;
        std::string expected;
    } cases[] = {
        {&boom, std::string("\n\n************************\nEXCEPTION: ") + typeid(std::runtime_error).name() +
                    "       \nboom       \n" + exe + " in net       \n\n"},
        {&custom, std::string("\n\n************************\nEXCEPTION: ") + typeid(CustomFailure).name() +
                      "       \ncustom       \n" + exe + " in net       \n\n"},
        {nullptr, "\n\n************************\nUNKNOWN EXCEPTION       \n" + exe + " in net       \n\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const std::string out = Capture([&] { PrintExceptionContinue(c.exception, "net"); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(err, c.expected);
    }
}

// The log file can be opened once per process, so each file scenario runs
// in a fresh process: the child exits with 0 when every check passed, and
// otherwise writes what it found to standard error.
class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs check in a child process, which exits with 0 when it returns true and
// otherwise writes the detail it gave to standard error.
void ExpectInFreshProcess(bool (*check)(std::string& detail))
{
    EXPECT_EXIT(
        {
            std::string detail;
            const bool ok = check(detail);
            if (!ok) fprintf(stderr, "%s\n", detail.c_str());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

bool HeldTextsComeFirst(std::string& detail)
{
    TempDir dir;
    const std::string path = dir.Path() + "/debug.log";
    std::ofstream(path) << "old\n";

    fPrintToConsole = false;
    fLogTimestamps = true;
    SetMockTime(MOCK_TIME);
    bool ok = LogPrintf("first %d\n", 1) == 28;
    SetMockTime(MOCK_TIME + 1);
    ok &= LogPrintf("second\n") == 27;
    fPrintToConsole = true; // this text goes to standard output, not to the file
    LogPrintf("console\n");
    fPrintToConsole = false;
    SetMockTime(MOCK_TIME + 62);
    OpenDebugLog(path);
    ok &= LogPrintf("after\n") == 26;

    const std::string got = ReadFile(path);
    const std::string expected =
        "old\n2024-01-22 16:21:38 first 1\n2024-01-22 16:21:39 second\n2024-01-22 16:22:40 after\n";
    detail = "file holds [" + got + "]";
    return ok && got == expected;
}

TEST_F(LogFileTest, HeldTextsAreWrittenFirst)
{
    ExpectInFreshProcess(&HeldTextsComeFirst);
}

// A rotated log: after the file is moved away and the reopen flag is set,
// the next text starts a new debug.log; without the flag texts follow the
// moved file.
bool ReopenFollowsRotation(std::string& detail)
{
    TempDir dir;
    const std::string path = dir.Path() + "/debug.log";
    const std::string rotated = dir.Path() + "/debug.log.1";
    fPrintToConsole = false;
    fLogTimestamps = false;
    OpenDebugLog(path);
    LogPrintf("one\n");
    std::filesystem::rename(path, rotated);
    LogPrintf("two\n");
    fReopenDebugLog = true;
    LogPrintf("three\n");
    const std::string old_file = ReadFile(rotated), new_file = ReadFile(path);
    detail = "rotated [" + old_file + "] new [" + new_file + "]";
    return old_file == "one\ntwo\n" && new_file == "three\n" && !fReopenDebugLog;
}

TEST_F(LogFileTest, ReopenFlagFollowsRotation)
{
    ExpectInFreshProcess(&ReopenFollowsRotation);
}

// Without a path the log opens debug.log of the network data directory.
bool DefaultPathIsTheDataDirectory(std::string& detail)
{
    TempDir dir;
    const std::string arg = "-datadir=" + dir.Path();
    const char* argv[] = {"vestralon", arg.c_str()};
    ParseParameters(2, argv);
    SelectBaseParams(CBaseChainParams::REGTEST);
    fPrintToConsole = false;
    fLogTimestamps = false;
    LogPrintf("held\n");
    OpenDebugLog();
    LogPrintf("after\n");
    const std::string got = ReadFile(dir.Path() + "/regtest/debug.log");
    detail = "file holds [" + got + "]";
    return got == "held\nafter\n";
}

TEST_F(LogFileTest, DefaultPathIsTheDataDirectory)
{
    ExpectInFreshProcess(&DefaultPathIsTheDataDirectory);
}

// A refused open (an empty or relative path, a file that cannot be made)
// creates nothing, and keeps the held texts and the later ones held until a
// later open succeeds.
bool RefusedOpenKeepsTexts(std::string& detail)
{
    TempDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::create_directory(dir.Path() + "/cwd");
    std::filesystem::current_path(dir.Path() + "/cwd");
    const std::string path = dir.Path() + "/debug.log";
    fPrintToConsole = false;
    fLogTimestamps = false;
    bool ok = LogPrintf("held\n") == 5;
    ok &= !OpenDebugLog("");
    ok &= !OpenDebugLog("debug.log");
    ok &= !OpenDebugLog(dir.Path() + "/missing/debug.log");
    ok &= LogPrintf("later\n") == 6;
    fPrintToConsole = true;
    ok &= LogPrintf("console\n") == 8;
    fPrintToConsole = false;
    ok &= std::filesystem::is_empty(dir.Path() + "/cwd") && !std::filesystem::exists(dir.Path() + "/missing");
    ok &= OpenDebugLog(path);
    ok &= LogPrintf("after\n") == 6;
    std::filesystem::current_path(cwd);
    const std::string got = ReadFile(path);
    detail = "file holds [" + got + "]" + (ok ? "" : ", a result was wrong");
    return ok && got == "held\nlater\nafter\n";
}

TEST_F(LogFileTest, RefusedOpenKeepsHeldAndLaterTexts)
{
    ExpectInFreshProcess(&RefusedOpenKeepsTexts);
}

// A datadir entry of the configuration file names a missing folder: the log
// does not open anywhere (in particular not as ./debug.log) until the
// folder exists.
bool UnusableDataDirectoryOpensNoLog(std::string& detail)
{
    TempDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const std::string conf = dir.Path() + "/vestralon.conf";
    std::ofstream(conf) << "datadir=" << dir.Path() << "/missing\n";
    SetArgs({"-conf=" + conf});
    ReadConfigFile(conf);
    SelectBaseParams(CBaseChainParams::REGTEST);
    fPrintToConsole = false;
    fLogTimestamps = false;
    LogPrintf("held\n");
    bool ok = !OpenDebugLog();
    ok &= !std::filesystem::exists(dir.Path() + "/debug.log") && !std::filesystem::exists(dir.Path() + "/regtest");
    LogPrintf("later\n");
    std::filesystem::create_directory(dir.Path() + "/missing");
    ok &= OpenDebugLog();
    std::filesystem::current_path(cwd);
    const std::string got = ReadFile(dir.Path() + "/missing/regtest/debug.log");
    detail = "file holds [" + got + "]" + (ok ? "" : ", a result was wrong or a file was made");
    return ok && got == "held\nlater\n";
}

TEST_F(LogFileTest, UnusableDataDirectoryOpensNoLog)
{
    ExpectInFreshProcess(&UnusableDataDirectoryOpensNoLog);
}

// Threads log while the file is opened: every line must arrive exactly
// once, each thread's lines in order, whether they were held or not.
bool ConcurrentOpenLosesNothing(std::string& detail)
{
    constexpr int THREADS = 4;
    constexpr int LINES = 400;
    TempDir dir;
    const std::string path = dir.Path() + "/debug.log";
    fPrintToConsole = false;
    fLogTimestamps = false;

    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < LINES; ++i) LogPrintf("t%d %d\n", t, i);
        });
    }
    OpenDebugLog(path);
    for (std::thread& th : threads) th.join();

    std::istringstream lines(ReadFile(path));
    std::vector<int> next(THREADS, 0);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int t = -1, i = -1;
        if (sscanf(line.c_str(), "t%d %d", &t, &i) != 2 || t < 0 || t >= THREADS || i != next[t]) {
            detail = "unexpected line [" + line + "]";
            return false;
        }
        ++next[t];
        ++count;
    }
    detail = "lines: " + std::to_string(count);
    return count == THREADS * LINES;
}

TEST_F(LogFileTest, OpeningWhileThreadsLogLosesNothing)
{
    ExpectInFreshProcess(&ConcurrentOpenLosesNothing);
}

TEST_F(LogFileTest, SecondOpenIsABrokenInvariant)
{
    EXPECT_DEATH(
        {
            OpenDebugLog("/dev/null");
            OpenDebugLog("/dev/null");
        },
        "fileout == nullptr");
}

} // namespace
