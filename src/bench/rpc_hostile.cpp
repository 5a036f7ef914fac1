// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A regression-test node of the start-up harness under hostile local
// clients, driven over loopback by src/test/py/rpc_hostile.py: the
// getblockcount requests per second of one kept-alive client on the idle
// node (the reference) and beside 40 wrong-password and 300 slow clients;
// and the node's resident memory before, at the peak of and after a flood of
// 116 peers that each leave a 3.9 MB message unfinished.

#include <bench/bench_node.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <boost/filesystem.hpp>

namespace {

// The driver's "key value" lines; empty when it could not run.
std::map<std::string, std::string> RunDriver(const std::string& args)
{
    std::string dir(__FILE__);
    dir = dir.substr(0, dir.rfind("/bench/")) + "/test/py";
    const boost::filesystem::path work = boost::filesystem::temp_directory_path() /
                                         boost::filesystem::unique_path("vestralon_bench_%%%%%%%%");
    boost::filesystem::create_directories(work);
    const std::string cmd = "/usr/bin/python3 " + dir + "/rpc_hostile.py " + args.substr(0, args.find(' ')) + " " +
                            HarnessProgram() + " " + work.string() + args.substr(args.find(' ')) + " 2>/dev/null";
    std::map<std::string, std::string> facts;
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof(line), pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            const size_t sp = text.find(' ');
            if (sp != std::string::npos) facts[text.substr(0, sp)] = text.substr(sp + 1);
        }
        pclose(pipe);
    }
    boost::system::error_code ec;
    boost::filesystem::remove_all(work, ec);
    return facts;
}

void GoodClientBesideHostileClients(benchmark::State& state)
{
    if (!HaveHarness(state)) return;
    std::map<std::string, std::string> f;
    for (auto _ : state) f = RunDriver("bench-load 3");
    if (!f.count("loaded_rps")) {
        state.SkipWithError("the driver did not run");
        return;
    }
    state.counters["idle_rps"] = std::atof(f["idle_rps"].c_str());
    state.counters["beside_hostile_rps"] = std::atof(f["loaded_rps"].c_str());
}
BENCHMARK(GoodClientBesideHostileClients)->Iterations(1)->Unit(benchmark::kSecond);

void PartialPayloadFloodRSS(benchmark::State& state)
{
    if (!HaveHarness(state)) return;
    std::map<std::string, std::string> f;
    for (auto _ : state) f = RunDriver("flood 116 1");
    if (!f.count("round0")) {
        state.SkipWithError("the driver did not run");
        return;
    }
    // "round0 <peak> <after>".
    const std::string& round = f["round0"];
    state.counters["before_kB"] = std::atof(f["base"].c_str());
    state.counters["peak_kB"] = std::atof(round.c_str());
    state.counters["after_kB"] = std::atof(round.substr(round.find(' ') + 1).c_str());
}
BENCHMARK(PartialPayloadFloodRSS)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
