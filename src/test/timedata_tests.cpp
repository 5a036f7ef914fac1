// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/timedata.h>

#include <common/netaddress.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/python.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>

namespace {

// The tests check a median filter on its own, then the clock offset that AddTimeData derives from
// peers' samples and GetTimeOffset reports. An offset scenario is a lambda run by RunInChild: it
// calls SetArgs first, feeds samples from numbered peers, and compares the offset, captured log or
// warnings after chosen steps. A failed check inside the child makes the lambda return 1, which
// the parent sees as a result other than 0. The last test replays random streams against a Python
// model, sample by sample.
const int64_t I64_MAX = std::numeric_limits<int64_t>::max();
const int64_t I64_MIN = std::numeric_limits<int64_t>::min();

// The sample store lives for the whole process, so every scenario runs in a
// forked child of its own; the parent never adds a sample.
void SetArgs(const std::vector<std::string>& args)
{
    // The array borrows the text of args, so args must outlive the parse call.
    std::vector<const char*> argv{"timedata_tests", "-debug=net"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParseParameters(static_cast<int>(argv.size()), argv.data());
    fDebug = true;
}

// Gives each n from 0 to 65535 its own address under 10.1, high byte first: 260 becomes 10.1.1.4.
// Distinct addresses matter because a repeated one is ignored as a sample.
CNetAddr Peer(int n)
{
    const unsigned char ip[4] = {10, 1, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    CNetAddr addr;
    addr.SetRaw(NET_IPV4, ip);
    return addr;
}

// Fails the child (exit code 1) with a message on standard error.
#define CHILD_EXPECT(cond, ...)                              \
    do {                                                     \
        if (!(cond)) {                                       \
            std::fprintf(stderr, "%s: %s\n", #cond,          \
                         strprintf(__VA_ARGS__).c_str());    \
            return 1;                                        \
        }                                                    \
    } while (0)

} // namespace

TEST(TimedataTests, MedianFilter)
{
    struct Case {
        std::vector<int64_t> inputs; // after the initial value 15, window 5
        int64_t median;
        int size;
    };
    // The filter counts its initial value as a sample. Inputs 20, 30, 3 sort with 15 to 3, 15, 20,
    // 30, and the middle pair gives 35 / 2 = 17. A full window drops the oldest arrival, not the
    // smallest or largest value.
    const std::vector<Case> cases = {
        {{}, 15, 1},
        {{20}, 17, 2},
        {{20, 30}, 20, 3},
        {{20, 30, 3}, 17, 4},
        {{20, 30, 3, 2}, 15, 5},
        {{20, 30, 3, 2, 1}, 3, 5},    // 15 leaves the window
        {{20, 30, 3, 2, 1, 0}, 2, 5}, // then 20
    };
    for (const Case& c : cases) {
        CMedianFilter<int64_t> f(5, 15);
        for (int64_t v : c.inputs) f.input(v);
        EXPECT_EQ(f.median(), c.median);
        EXPECT_EQ(f.size(), c.size);
        const std::vector<int64_t> sorted = f.sorted();
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    }

    // Even counts: the mean of the middle two, truncated toward zero, and
    // exact at the 64-bit limits.
    struct Pair {
        int64_t a, b, median;
    };
    // Adding the two limits directly would overflow in the rows near I64_MAX or I64_MIN.
    // Truncation toward zero rounds the last two rows in opposite directions: a half below I64_MAX
    // goes down, a half above I64_MIN goes up.
    const Pair pairs[] = {
        {-3, 4, 0},
        {-4, 1, -1},
        {I64_MAX, I64_MAX, I64_MAX},
        {I64_MIN, I64_MIN, I64_MIN},
        {I64_MIN, I64_MAX, 0},
        {I64_MAX - 1, I64_MAX, I64_MAX - 1},
        {I64_MIN, I64_MIN + 1, I64_MIN + 1},
    };
    for (const Pair& p : pairs) {
        // A window of two keeps both the initial value and the single input, so the median is the
        // mean of exactly this pair.
        CMedianFilter<int64_t> f(2, p.a);
        f.input(p.b);
        EXPECT_EQ(f.median(), p.median) << p.a << " " << p.b;
    }
}

TEST(TimedataTests, SamplesAndMedianRules)
{
    // CHILD_EXPECT returns from the enclosing function, so it belongs directly in this lambda and
    // not in the nested ones given to CaptureLog.
    EXPECT_EQ(RunInChild([]() {
        SetArgs({});
        std::string log = CaptureLog([]() { AddTimeData(Peer(1), 10); });
        CHILD_EXPECT(log == "added time data, samples 2, offset +10 (+0 minutes)\n", "%s", log);
        AddTimeData(Peer(2), 20);
        AddTimeData(Peer(3), 30);
        CHILD_EXPECT(GetTimeOffset() == 0, "%d", GetTimeOffset()); // four values: not yet
        // The filter starts with a 0 of its own, so the fourth peer makes five values: 0, 10, 20,
        // 30, 40, with median 20. The second log line appears only when the offset is worked out.
        log = CaptureLog([]() { AddTimeData(Peer(4), 40); });
        CHILD_EXPECT(log == "added time data, samples 5, offset +40 (+0 minutes)\n"
                            "+0  +10  +20  +30  +40  |  nTimeOffset = +20  (+0 minutes)\n",
                     "%s", log);
        CHILD_EXPECT(GetTimeOffset() == 20, "%d", GetTimeOffset());
        // Six values would have the median 25, yet the offset stays at 20 until a seventh makes
        // the count odd again.
        AddTimeData(Peer(5), 50);
        CHILD_EXPECT(GetTimeOffset() == 20, "%d", GetTimeOffset()); // even count
        AddTimeData(Peer(6), 60);
        CHILD_EXPECT(GetTimeOffset() == 30, "%d", GetTimeOffset());
        // The same address again, on another port: ignored, nothing logged.
        log = CaptureLog([]() { AddTimeData(CService(Peer(1), 9999), -5000); });
        // The empty log is the telling check: an accepted sample would be the eighth value, and an
        // even count leaves the offset alone anyway.
        CHILD_EXPECT(log.empty(), "%s", log);
        CHILD_EXPECT(GetTimeOffset() == 30, "%d", GetTimeOffset());
        // Minutes are truncated toward zero.
        log = CaptureLog([]() { AddTimeData(Peer(7), -90); });
        CHILD_EXPECT(log.find("offset -90 (-1 minutes)") != std::string::npos, "%s", log);
        return 0;
    }), 0);
}

TEST(TimedataTests, CapAndClockWarning)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<int64_t> samples;
        int64_t offset;
        int boxes; // warning boxes raised
    };
    // Four samples plus the initial 0 make five values, so the median is judged at the fourth
    // sample. The default cap is inclusive: 2100 is applied, 2101 leaves the offset at 0. A box
    // then needs every peer to be 300 seconds or more away; the initial 0 does not count as a
    // close peer. In the alternating row of limits the median is 0, so nothing is refused. I64_MIN
    // exceeds even the largest cap, as its magnitude is one more than I64_MAX.
    const std::vector<Case> cases = {
        {{}, {2100, 2100, 2100, 2100}, 2100, 0},
        {{}, {-2100, -2100, -2100, -2100}, -2100, 0},
        {{}, {2101, 2101, 2101, 2101}, 0, 1},
        {{"-maxtimeadjustment=0"}, {1, 1, 1, 1}, 0, 0},      // a peer within 5 minutes
        {{"-maxtimeadjustment=-5"}, {400, 400, 400, 400}, 0, 1},
        {{}, {3000, 3000, 3000, 120}, 0, 0},                 // +120 is close enough
        {{}, {3000, 3000, 3000, -299}, 0, 0},
        {{}, {3000, 3000, 3000, 300}, 0, 1},                 // 300 is not
        {{}, {3000, 3000, 3000, 3000, 3000, 3000}, 0, 1},    // once per run
        // Hostile clocks at the 64-bit limits neither overflow nor move the offset.
        {{}, {I64_MAX, I64_MAX, I64_MAX, I64_MAX}, 0, 1},
        {{}, {I64_MIN, I64_MIN, I64_MIN, I64_MIN}, 0, 1},
        {{}, {I64_MIN, I64_MAX, I64_MIN, I64_MAX, I64_MIN, I64_MAX}, 0, 0},
        {{"-maxtimeadjustment=9223372036854775807"}, {I64_MIN, I64_MIN, I64_MIN, I64_MIN}, 0, 1},
        {{"-maxtimeadjustment=9223372036854775807"}, {I64_MAX, I64_MAX, I64_MAX, I64_MAX}, I64_MAX, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        EXPECT_EQ(RunInChild([&c]() {
            SetArgs(c.args);
            int boxes = 0;
            // Only a box with this exact text, an empty caption and the warning style is counted,
            // so a changed message shows up as a missing box.
            uiInterface.ThreadSafeMessageBox.connect([&boxes](const std::string& message, const std::string& caption, unsigned int style) {
                if (caption.empty() && style == STYLE_MSG_WARNING &&
                    message == "Please check that your computer's date and time are correct! If your clock is wrong, Vestralon Core will not work properly.") {
                    ++boxes;
                }
                return true;
            });
            int n = 0;
            CaptureLog([&]() {
                // A fresh peer number per sample keeps equal values from being dropped as repeats
                // of one address.
                for (int64_t s : c.samples) AddTimeData(Peer(++n), s);
            });
            CHILD_EXPECT(GetTimeOffset() == c.offset, "offset %d", GetTimeOffset());
            CHILD_EXPECT(boxes == c.boxes, "boxes %d", boxes);
            // The status bar text must be present exactly in the rows that raise a box.
            const bool warned = GetWarnings("statusbar").find("Please check that your computer's date and time") != std::string::npos;
            CHILD_EXPECT(warned == (c.boxes > 0), "statusbar %s", GetWarnings("statusbar"));
            return 0;
        }), 0) << "row " << row;
    }
}

TEST(TimedataTests, WarningWithoutFrontEnd)
{
    // No handler is connected: the box is skipped, the warning text stays.
    EXPECT_EQ(RunInChild([]() {
        SetArgs({});
        // The median of 0 and four times 5000 is 5000, beyond the default cap, and no peer is
        // close.
        for (int n = 1; n <= 4; n++) AddTimeData(Peer(n), 5000);
        CHILD_EXPECT(GetTimeOffset() == 0, "%d", GetTimeOffset());
        CHILD_EXPECT(!GetWarnings("statusbar").empty(), "no warning");
        return 0;
    }), 0);
}

TEST(TimedataTests, TwoHundredAddresses)
{
    EXPECT_EQ(RunInChild([]() {
        SetArgs({});
        for (int n = 1; n <= 198; n++) AddTimeData(Peer(n), n);
        // 0 and 1..198: 199 values, median 99.
        CHILD_EXPECT(GetTimeOffset() == 99, "%d", GetTimeOffset());
        AddTimeData(Peer(199), 1000);
        AddTimeData(Peer(200), 1000); // pushes the initial 0 out; even count
        CHILD_EXPECT(GetTimeOffset() == 99, "%d", GetTimeOffset());
        // The window is full at an even count, so the offset would hold still even if these
        // samples were taken. The empty log shows that addresses past the 200th are ignored.
        const std::string log = CaptureLog([]() {
            for (int n = 201; n <= 260; n++) AddTimeData(Peer(n), 2000);
        });
        CHILD_EXPECT(log.empty(), "%s", log);
        CHILD_EXPECT(GetTimeOffset() == 99, "%d", GetTimeOffset());
        return 0;
    }), 0);
}

// Random streams, with repeated addresses and values from the whole 64-bit
// range, against a model in Python's unbounded integers.
TEST(TimedataTests, AgainstModel)
{
    FastRandomContext rng(true);
    for (int round = 0; round < 6; round++) {
        // The first two rounds fix the cap at a negative value and at the 64-bit maximum; the
        // others draw it from 0 to 3999.
        const int64_t cap = round == 0 ? -1 : (round == 1 ? I64_MAX : static_cast<int64_t>(rng.NextRand32() % 4000));
        std::vector<std::pair<int, int64_t>> samples;
        for (int i = 0; i < 260; i++) {
            // 260 samples over 230 possible addresses guarantee repeats.
            const int addr = static_cast<int>(rng.NextRand32() % 230);
            int64_t v;
            // One draw in four spans the whole 64-bit range, one lies within 2 of a limit, and the
            // remaining half fall in -4000 to 4000, around the drawn caps.
            switch (rng.NextRand32() % 4) {
            case 0: v = static_cast<int64_t>((static_cast<uint64_t>(rng.NextRand32()) << 32) | rng.NextRand32()); break;
            case 1: v = (rng.NextRand32() & 1) ? I64_MAX - rng.NextRand32() % 3 : I64_MIN + rng.NextRand32() % 3; break;
            default: v = static_cast<int64_t>(rng.NextRand32() % 8001) - 4000; break;
            }
            samples.emplace_back(addr, v);
        }
        std::ostringstream in;
        in << cap << "\n";
        for (const auto& s : samples) in << s.first << " " << s.second << "\n";
        const std::vector<std::string> want = SplitLines(RunPython("timedata_model.py", in.str()));
        // The model answers one line per sample. A shorter answer must stop the test here, since
        // the child indexes want by sample.
        ASSERT_EQ(want.size(), samples.size());

        EXPECT_EQ(RunInChild([&]() {
            SetArgs({strprintf("-maxtimeadjustment=%d", cap)});
            int boxes = 0;
            uiInterface.ThreadSafeMessageBox.connect([&boxes](const std::string&, const std::string&, unsigned int) {
                ++boxes;
                return true;
            });
            for (size_t i = 0; i < samples.size(); i++) {
                const int before = boxes;
                CaptureLog([&]() { AddTimeData(Peer(samples[i].first), samples[i].second); });
                // Offset and newly raised boxes are compared after every sample, so a failure
                // names the first one where code and model part.
                const std::string got = strprintf("%d %d", GetTimeOffset(), boxes - before);
                CHILD_EXPECT(got == want[i], "sample %u: got %s, model %s", i, got, want[i]);
            }
            return 0;
        }), 0) << "round " << round;
    }
}
