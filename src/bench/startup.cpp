// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Start-up and shutdown of a whole regression-test node: the headless
// start-up harness (src/test/programs/inittest.cpp, built with the tests;
// $VESTRALON_INITTEST or ../test/inittest beside this program) run as a
// child process.
//
// StartupEmpty/0 and /1: launch to "READY" on a fresh data directory (the
// block database, genesis block and network set up from nothing), without
// and with the wallet (whose first start fills its key pool).
// StartupChain/3/24 and StartupChain/4/0: launch to "READY" over a
// 2,000-block chain, with the default verification (-checklevel=3
// -checkblocks=24) and the deepest (-checklevel=4 -checkblocks=0: every
// block read, checked and its coins reconnected).
// Shutdown: SIGTERM to process exit on that chain; also reports the idle
// resident memory (VmRSS after one second of idling) as "idle_rss_MiB".
// ReindexStartup: launch with -reindex to "Reindexing finished" over the
// same block file, as blocks/s.
// Reference, registered right after them: HarnessSanityOnly, the same
// program stopped after its sanity checks (process start, option parsing,
// the self tests). The in-process reindex rate is the Reindex benchmark of
// reindex.cpp.

#include <bench/bench_ecc.h>
#include <bench/bench_node.h>

#include <common/chainparams.h>
#include <node/chain.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/tempdir.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

const int CHAIN_BLOCKS = 2000;

// One harness process; its console output is read line by line.
class Node
{
public:
    explicit Node(const std::string& datadir, const std::string& options)
    {
        const std::string cmd = "ulimit -n 1100; exec '" + HarnessProgram() + "' -regtest -listen=0 -printtoconsole -logtimestamps=0 '-datadir=" +
                                datadir + "' " + options + " 2>&1";
        m_pipe = popen(cmd.c_str(), "r");
        if (!m_pipe) throw std::runtime_error("cannot start the harness");
    }
    ~Node()
    {
        if (m_pipe) Finish();
    }
    // Reads until a line starts with text (true) or the output ends.
    bool WaitFor(const std::string& text)
    {
        char line[8192];
        while (fgets(line, sizeof(line), m_pipe)) {
            const std::string l(line);
            if (l.compare(0, 6, "READY ") == 0) m_pid = std::atoi(l.c_str() + 6);
            if (l.compare(0, text.size(), text) == 0) return true;
        }
        return false;
    }
    void Terminate() const
    {
        if (m_pid > 0) kill(m_pid, SIGTERM);
    }
    double RssMiB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string key;
        long kb = 0;
        while (status >> key) {
            if (key == "VmRSS:") {
                status >> kb;
                break;
            }
        }
        return kb / 1024.0;
    }
    // Drains the output and waits for the exit; the exit code.
    int Finish()
    {
        char buf[8192];
        while (fread(buf, 1, sizeof(buf), m_pipe) > 0) {
        }
        const int status = pclose(m_pipe);
        m_pipe = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    FILE* m_pipe = nullptr;
    int m_pid = -1;
};

// A data directory with a 2,000-block chain, made once: the builder's block
// file reindexed by the harness itself.
struct ChainDir {
    TempDir dir;
    fs::path blockFile; // a copy of the block file, for the reindex runs
    ChainDir()
    {
        BenchECCStart();
        const fs::path blocks = fs::path(dir.Path()) / "regtest" / "blocks";
        fs::create_directories(blocks);
        {
            ChainBuilder chain;
            chain.MineEmpty(CHAIN_BLOCKS);
            fs::copy_file(fs::path(chain.DataDir()) / "regtest" / "blocks" / "blk00000.dat", blocks / "blk00000.dat");
        }
        blockFile = fs::path(dir.Path()) / "blk00000.dat";
        fs::copy_file(blocks / "blk00000.dat", blockFile);
        Node node(dir.Path(), "-reindex -stopafterblockimport");
        node.Finish();
    }
};

const ChainDir& Chain()
{
    static ChainDir chain;
    return chain;
}

// Launch to "READY", then a clean stop outside the timing.
double TimeToReady(const std::string& datadir, const std::string& options)
{
    const auto start = Clock::now();
    Node node(datadir, options);
    if (!node.WaitFor("READY ")) throw std::runtime_error("the harness did not start");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    node.Terminate();
    node.Finish();
    return seconds;
}

void StartupEmpty(benchmark::State& state)
{
    const std::string options = state.range(0) ? "" : "-disablewallet";
    for (auto _ : state) {
        TempDir dir;
        state.SetIterationTime(TimeToReady(dir.Path(), options));
    }
}
BENCHMARK(StartupEmpty)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void StartupChain(benchmark::State& state)
{
    const std::string options = "-checklevel=" + std::to_string(state.range(0)) + " -checkblocks=" + std::to_string(state.range(1));
    const std::string datadir = Chain().dir.Path();
    for (auto _ : state) state.SetIterationTime(TimeToReady(datadir, options));
}
BENCHMARK(StartupChain)->Args({3, 24})->Args({4, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void Shutdown(benchmark::State& state)
{
    const std::string datadir = Chain().dir.Path();
    double rss = 0;
    for (auto _ : state) {
        Node node(datadir, "");
        if (!node.WaitFor("READY ")) throw std::runtime_error("the harness did not start");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        rss = node.RssMiB();
        const auto start = Clock::now();
        node.Terminate();
        node.Finish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["idle_rss_MiB"] = rss;
}
BENCHMARK(Shutdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void ReindexStartup(benchmark::State& state)
{
    for (auto _ : state) {
        TempDir dir;
        const fs::path blocks = fs::path(dir.Path()) / "regtest" / "blocks";
        fs::create_directories(blocks);
        fs::copy_file(Chain().blockFile, blocks / "blk00000.dat");
        const auto start = Clock::now();
        Node node(dir.Path(), "-reindex");
        if (!node.WaitFor("Reindexing finished")) throw std::runtime_error("the reindex did not finish");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        node.Terminate();
        node.Finish();
    }
    state.counters["blocks_per_s"] = benchmark::Counter(CHAIN_BLOCKS * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(ReindexStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void HarnessSanityOnly(benchmark::State& state)
{
    for (auto _ : state) {
        TempDir dir;
        const auto start = Clock::now();
        Node node(dir.Path(), "-inittest-stage=sanity");
        node.Finish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(HarnessSanityOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
