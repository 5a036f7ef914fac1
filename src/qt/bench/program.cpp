// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The vestralon-qt program as a whole, started offscreen on the
// regression-test network without peers (it is built next to this program):
//  - exec to "Done loading" in debug.log (with -logtimemicros), beside the
//    exec of -version (process and Qt start alone);
//  - RPC "stop" to process exit, beside one cheap RPC round trip;
//  - resident memory after start, beside that of a -version run's peak;
//  - CPU seconds over 60 s idle, beside the same with -min (no window shown).
// And the GUI's responsiveness while the node reindexes 2,000 blocks, in this
// process: the worst lateness of a 50 ms heartbeat timer on the GUI thread
// (target under 100 ms) and the block-change updates per second reaching the
// window (the client model forwards at most one per 250 ms), beside the same
// heartbeat with an idle GUI.

#include <qt/clientmodel.h>
#include <qt/korvanegui.h>
#include <qt/networkstyle.h>
#include <qt/platformstyle.h>
#include <qt/test/util/programrun.h>

#include <common/chainparams.h>
#include <init/init.h>
#include <node/chain.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/scheduler.h>
#include <util/shutdown.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <boost/thread.hpp>

#include <csignal>
#include <memory>
#include <thread>

namespace {

// Times the wallet program from outside as a child process, and the window with a running node
// inside this process. A child run makes a Node and starts it with extra arguments; where a live
// node is needed, it waits for a line in debug.log, measures, and stops the child over RPC. All
// children and RPC calls share one port taken from this process's id, so runs must follow one
// another and not overlap. The reindex benchmark first lets a child build a chain, then loads it
// on a second thread while this thread pumps window events and a Heartbeat records how late they
// are served.
int Port() { return 40000 + int(QCoreApplication::applicationPid() % 20000); }

QByteArray Rpc(const QByteArray& method, const QByteArray& params = "[]")
{
    return ProgramRun::Rpc(Port(), method, params);
}

// One offscreen run with its own home and data directory.
struct Node {
    // Declared before proc and so destroyed after it: QProcess's destructor ends a child that
    // still runs, and only then is its directory removed.
    QTemporaryDir dir;
    QProcess proc;
    QString data() const { return dir.path() + "/data"; }
    // Holds only for a run in the default data directory; a caller that passes its own dataDir to
    // start() must give waitLog() the matching path.
    QString log() const { return data() + "/regtest/debug.log"; }

    void start(const QStringList& extra, const QString& dataDir = {})
    {
        const QString d = dataDir.isEmpty() ? data() : dataDir;
        QDir().mkpath(d);
        proc.setProcessEnvironment(ProgramRun::Environment(dir.path() + "/home", "offscreen"));
        proc.start(ProgramRun::Binary(), ProgramRun::NodeArgs(d, Port()) + extra);
        // Blocks until the child is launched, because callers use processId() and state() straight
        // afterwards.
        proc.waitForStarted();
    }
    // Rereads the whole file about every 5 ms, since it may not exist yet. Returns false after 60
    // s or as soon as the child has exited. A match anywhere counts, so the log must not hold the
    // line from an earlier run.
    bool waitLog(const QString& path, const char* line)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && proc.state() != QProcess::NotRunning) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(line)) return true;
            QThread::msleep(5);
        }
        return false;
    }
    void stop()
    {
        // The RPC only asks for the exit; the wait that follows keeps the port and data directory
        // from being reused while the child still holds them.
        Rpc("stop");
        proc.waitForFinished(60000);
    }
};

// The key includes its colon: for "VmRSS:   204800 kB" the rest is trimmed and cut at the space,
// giving 204800. Returns -1 when the process is gone or has no such line.
long StatusKiB(qint64 pid, const char* key)
{
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double CpuSeconds(qint64 pid)
{
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = f.readAll();
    // The command name in parentheses may itself contain spaces, so splitting starts after the
    // last ")". Index 0 is then the state, and 11 and 12 are user and system time in clock ticks:
    // 150 + 50 ticks at 100 per second make 2.0 s.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

static void ExecToDoneLoading(benchmark::State& state)
{
    for (auto _ : state) {
        Node node;
        QElapsedTimer t;
        t.start();
        node.start({"-logtimemicros"});
        if (!node.waitLog(node.log(), "init message: Done loading")) state.SkipWithError("no Done loading");
        // Read before stop(), so the shutdown is not part of the reported time.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        node.stop();
    }
}
BENCHMARK(ExecToDoneLoading)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

static void ExecVersionOnly(benchmark::State& state)
{
    for (auto _ : state) {
        Node node;
        node.start({"-version"});
        // No RPC stop here: this run ends by itself, and the wait for its exit is what gets timed.
        node.proc.waitForFinished(60000);
    }
}
BENCHMARK(ExecVersionOnly)->Iterations(3)->Unit(benchmark::kMillisecond);

static void StopToExit(benchmark::State& state)
{
    for (auto _ : state) {
        // Start-up is kept out of the measurement; the clock resumes only once the node has logged
        // that loading is done.
        state.PauseTiming();
        Node node;
        node.start({});
        node.waitLog(node.log(), "init message: Done loading");
        state.ResumeTiming();
        node.stop();
    }
}
BENCHMARK(StopToExit)->Iterations(3)->Unit(benchmark::kMillisecond);

static void RpcRoundTrip(benchmark::State& state)
{
    // One node serves all 20 iterations; its start and stop lie outside the loop and are not
    // timed.
    Node node;
    node.start({});
    node.waitLog(node.log(), "init message: Done loading");
    for (auto _ : state) benchmark::DoNotOptimize(Rpc("getblockcount"));
    node.stop();
}
BENCHMARK(RpcRoundTrip)->Iterations(20)->Unit(benchmark::kMillisecond);

static void ResidentAfterStart(benchmark::State& state)
{
    for (auto _ : state) {
        Node node;
        node.start({});
        node.waitLog(node.log(), "init message: Done loading");
        QThread::msleep(1000);
        // The counter is the result here, not the iteration time, which includes start, sleep and
        // stop. 204800 KiB is shown as 200 MiB.
        state.counters["VmRSS_MiB"] = StatusKiB(node.proc.processId(), "VmRSS:") / 1024.0;
        node.stop();
    }
}
BENCHMARK(ResidentAfterStart)->Iterations(1)->Unit(benchmark::kMillisecond);

static void ResidentVersionOnly(benchmark::State& state)
{
    for (auto _ : state) {
        Node node;
        node.start({"-version", "-printtoconsole"});
        // VmHWM is the kernel's own high-water mark, so sampling every 5 ms misses only growth
        // after the last sample. A failed read gives -1, which max() discards.
        long peak = 0;
        while (!node.proc.waitForFinished(5)) peak = std::max(peak, StatusKiB(node.proc.processId(), "VmHWM:"));
        state.counters["VmHWM_MiB"] = peak / 1024.0;
    }
}
BENCHMARK(ResidentVersionOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

static void IdleCpu(benchmark::State& state, bool minimised)
{
    for (auto _ : state) {
        Node node;
        node.start(minimised ? QStringList{"-min"} : QStringList{});
        node.waitLog(node.log(), "init message: Done loading");
        const double before = CpuSeconds(node.proc.processId());
        QThread::sleep(60);
        // The CPU reading is cumulative since the process began, so start-up cost is removed by
        // subtraction: 1.5 s before and 1.8 s after give 0.3.
        state.counters["cpu_s_per_60s"] = CpuSeconds(node.proc.processId()) - before;
        node.stop();
    }
}
BENCHMARK_CAPTURE(IdleCpu, window_shown, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, minimised, true)->Iterations(1)->Unit(benchmark::kSecond);

// ---- the GUI while the node reindexes, in this process ----

namespace {

// Measures how long its thread leaves a 50 ms timer waiting, as the gap between ticks less 50:
// ticks at 100 and 280 ms give 130 ms late. It needs a running event loop, and must stay in place
// because the tick handler captures its address.
struct Heartbeat {
    QTimer timer;
    QElapsedTimer clock;
    // Early ticks give negative values and never lower worstLate. start() does not reset it, so
    // each measurement uses a new Heartbeat.
    qint64 last = 0, worstLate = 0;
    void start()
    {
        clock.start();
        last = 0;
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worstLate = std::max(worstLate, now - last - 50);
            last = now;
        });
        // Qt's default coarse timer may drift by 5%, which would show up as lateness of its own.
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(50);
    }
};

// Builds a 2,000-block chain with a month-old tip through the program.
QString AgedChain(QTemporaryDir& dir)
{
    Node node;
    const QString data = dir.path() + "/chain";
    // The clock is set back 30 * 86400 = 2,592,000 s, so the blocks generated below carry old
    // times. The chain goes into the caller's directory because the Node's own is deleted on
    // return.
    node.start({QString("-mocktime=%1").arg(QDateTime::currentSecsSinceEpoch() - 30 * 86400)}, data);
    node.waitLog(data + "/regtest/debug.log", "init message: Done loading");
    Rpc("generate", "[2000]");
    node.stop();
    return data;
}

} // namespace

static void GuiDuringReindex2000(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString data = AgedChain(dir);

        SelectParams("regtest");
        for (const auto& kv : std::vector<std::pair<const char*, std::string>>{
                 {"-datadir", data.toStdString()}, {"-reindex", "1"}, {"-connect", "0"}, {"-listen", "0"},
                 {"-dnsseed", "0"}, {"-server", "0"}, {"-printtoconsole", "0"}})
            ForceSetArg(kv.first, kv.second);
        ClearDatadirCache();
        InitLogging();
        InitParameterInteraction();

        boost::thread_group threadGroup;
        CScheduler scheduler;
        // 0 while start-up runs, 1 on success, 2 on failure. The thread writes it by reference, so
        // it must be joined before this scope ends.
        std::atomic<int> initDone{0};
        std::thread core([&] {
            const bool ok = AppInitBasicSetup() && AppInitParameterInteraction() && AppInitSanityChecks() &&
                            AppInitMain(threadGroup, scheduler);
            initDone = ok ? 1 : 2;
        });

        std::unique_ptr<const PlatformStyle> platformStyle(PlatformStyle::instantiate("other"));
        std::unique_ptr<const NetworkStyle> networkStyle(NetworkStyle::instantiate("regtest"));
        auto window = std::make_unique<KorvaneGUI>(platformStyle.get(), networkStyle.get());
        window->show();
        while (!initDone) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (initDone != 1) state.SkipWithError("start-up failed");

        auto model = std::make_unique<ClientModel>(nullptr);
        // A plain int is enough: the model posts this signal to its own thread, which is the one
        // pumping events here. Header and block updates both count.
        int updates = 0;
        QObject::connect(model.get(), &ClientModel::numBlocksChanged, [&updates] { ++updates; });
        window->setClientModel(model.get());
        Heartbeat beat;
        beat.start();
        QElapsedTimer t;
        t.start();
        // The loop itself must not wait for cs_main, which the import thread
        // holds while it connects blocks: it only tries.
        int height = -1;
        // When the lock is busy, height keeps its last value. Both flags must also be clear, so
        // reaching 2,000 alone does not end the wait.
        auto reached = [&height] {
            TRY_LOCK(cs_main, locked);
            if (locked) height = chainActive.Height();
            return height >= 2000 && !fReindex && !fImporting;
        };
        while (initDone == 1 && !reached() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double secs = t.elapsed() / 1000.0;
        state.SetIterationTime(secs);
        state.counters["heartbeat_worst_late_ms"] = double(beat.worstLate);
        state.counters["tip_updates_per_s"] = updates / secs;
        state.counters["height"] = height;

        // The window drops the model before it is destroyed, and the model disconnects from the
        // node before shutdown. The start-up thread is joined before the thread group is
        // interrupted, as it may still be using it.
        window->setClientModel(nullptr);
        model.reset();
        window.reset();
        core.join();
        StartShutdown();
        Interrupt(threadGroup);
        threadGroup.join_all();
        Shutdown();
        // The flag is global and would otherwise stay set for whatever runs next in this process.
        fRequestShutdown = false;
    }
}
BENCHMARK(GuiDuringReindex2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

static void GuiHeartbeatIdle(benchmark::State& state)
{
    std::unique_ptr<const PlatformStyle> platformStyle(PlatformStyle::instantiate("other"));
    std::unique_ptr<const NetworkStyle> networkStyle(NetworkStyle::instantiate("regtest"));
    KorvaneGUI window(platformStyle.get(), networkStyle.get());
    window.show();
    for (auto _ : state) {
        Heartbeat beat;
        beat.start();
        QElapsedTimer t;
        // Three seconds allow about 60 ticks; no client model is attached, so the window gets no
        // node updates.
        t.start();
        while (t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["heartbeat_worst_late_ms"] = double(beat.worstLate);
    }
}
BENCHMARK(GuiHeartbeatIdle)->Iterations(1)->Unit(benchmark::kSecond);
