// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The console parser's checking pass, run on the GUI thread for every line
// typed: short lines in bulk, one 1 MB line and a nesting 10,000 deep (the
// reference for each is one byte-by-byte scan of the same text). Painting
// the traffic graph with both queues full, beside a plain black fill of the
// same image. Appending a 1 MB JSON reply to the console output, beside
// escaping the same text.

#include <qt/clientmodel.h>
#include <qt/platformstyle.h>
#include <qt/rpcconsole.h>
#include <qt/rpcparser.h>
#include <qt/trafficgraphwidget.h>

#include <common/chainparams.h>
#include <net/net.h>

#include <QImage>

#include <memory>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times a piece of GUI work in each measured benchmark and pairs it with a plain reference on
// equally sized input, so the two figures can be read as a ratio. Check and Scan hold the timing
// loops for the parser and its reference; the registered functions only choose the line. Inputs
// are built before the loops, so their cost stays out of the results. The painting and reply
// benchmarks also need objects that must outlive the widgets using them, which fixes the order of
// their setup and teardown.
const std::string SHORT_LINE = "sendrawtransaction(signrawtransaction(0200aabbccdd, '[{\"txid\":\"ff\"}]')[hex])";

std::string MegabyteLine() { return "echo " + std::string(1 << 20, 'a'); }

// Balanced by construction: 10,000 times the five bytes of "echo(" and as many closing parentheses
// make 60,000 bytes, with no argument in the innermost call.
std::string DeepLine()
{
    std::string s;
    for (int i = 0; i < 10000; ++i) s += "echo(";
    return s + std::string(10000, ')');
}

void Check(benchmark::State& state, const std::string& line)
{
    for (auto _ : state) {
        // Fresh strings in each round keep earlier output from piling up; their allocation is part
        // of the measured time.
        std::string out, filtered;
        benchmark::DoNotOptimize(RPCParseCommandLine(out, line, false, &filtered));
        benchmark::DoNotOptimize(filtered.data());
    }
}

void Scan(benchmark::State& state, const std::string& line)
{
    for (auto _ : state) {
        size_t parens = 0;
        for (char c : line) parens += c == '(' || c == ')';
        benchmark::DoNotOptimize(parens);
    }
}

} // namespace

static void ConsoleCheckShortLine(benchmark::State& state) { Check(state, SHORT_LINE); }
BENCHMARK(ConsoleCheckShortLine)->Iterations(100000)->Unit(benchmark::kMicrosecond);
static void ConsoleCheckShortLineReference(benchmark::State& state) { Scan(state, SHORT_LINE); }
BENCHMARK(ConsoleCheckShortLineReference)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// The temporary string lives until Check returns, so the reference it takes stays valid through
// the loop.
static void ConsoleCheckMegabyteLine(benchmark::State& state) { Check(state, MegabyteLine()); }
BENCHMARK(ConsoleCheckMegabyteLine)->Unit(benchmark::kMillisecond);
static void ConsoleCheckMegabyteLineReference(benchmark::State& state) { Scan(state, MegabyteLine()); }
BENCHMARK(ConsoleCheckMegabyteLineReference)->Unit(benchmark::kMillisecond);

static void ConsoleCheckDeepNesting(benchmark::State& state) { Check(state, DeepLine()); }
BENCHMARK(ConsoleCheckDeepNesting)->Unit(benchmark::kMillisecond);
static void ConsoleCheckDeepNestingReference(benchmark::State& state) { Scan(state, DeepLine()); }
BENCHMARK(ConsoleCheckDeepNestingReference)->Unit(benchmark::kMillisecond);

static void TrafficGraphPaint(benchmark::State& state)
{
    SelectParams(CBaseChainParams::REGTEST);
    g_connman.reset(new CConnman(1, 2));
    {
        // This inner scope destroys the widget, then the model, before g_connman is reset below.
        ClientModel model(nullptr);
        TrafficGraphWidget graph;
        graph.resize(820, 220);
        graph.setClientModel(&model);
        graph.setGraphRangeMins(5);
        for (int i = 0; i < TrafficGraphWidget::GRAPH_SAMPLES; ++i) {
            // The different moduli give the two curves different shapes: received steps run from 0
            // to 36,864 bytes, sent ones from 0 to 11,520.
            g_connman->RecordBytesRecv(384 * (i % 97));
            g_connman->RecordBytesSent(384 * (i % 31));
            graph.updateRates();
        }
        QImage img(graph.size(), QImage::Format_RGB32);
        for (auto _ : state) {
            graph.render(&img);
            benchmark::DoNotOptimize(img.constBits());
        }
    }
    g_connman.reset();
}
BENCHMARK(TrafficGraphPaint)->Unit(benchmark::kMicrosecond);

static void TrafficGraphPaintReference(benchmark::State& state)
{
    // Must match the size and format used in TrafficGraphPaint, or the two fill different numbers
    // of pixels.
    QImage img(820, 220, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::black);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(TrafficGraphPaintReference)->Unit(benchmark::kMicrosecond);

namespace {
QString MegabyteJson()
{
    QString s = "[\n";
    while (s.size() < (1 << 20)) s += "  {\n    \"addr\": \"127.0.0.1:18444\",\n    \"id\": 7\n  },\n";
    // Every object ends in a comma, so the closing null keeps the array valid JSON.
    return s + "  null\n]";
}
} // namespace

static void ConsoleAppendMegabyteReply(benchmark::State& state)
{
    std::unique_ptr<const PlatformStyle> style(PlatformStyle::instantiate("other"));
    const QString reply = MegabyteJson();
    for (auto _ : state) {
        state.PauseTiming();
        auto console = std::make_unique<RPCConsole>(style.get());
        state.ResumeTiming();
        console->message(RPCConsole::CMD_REPLY, reply);
        state.PauseTiming();
        // Destroyed explicitly while the clock is paused; left to the end of the loop body, the
        // teardown would be timed.
        console.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ConsoleAppendMegabyteReply)->Unit(benchmark::kMillisecond);

static void ConsoleAppendMegabyteReplyReference(benchmark::State& state)
{
    const QString reply = MegabyteJson();
    for (auto _ : state) {
        // Each 52-character object holds six quotes, which grow to &quot; and make it 82.
        QString escaped = reply.toHtmlEscaped();
        benchmark::DoNotOptimize(escaped.constData());
    }
}
BENCHMARK(ConsoleAppendMegabyteReplyReference)->Unit(benchmark::kMillisecond);
