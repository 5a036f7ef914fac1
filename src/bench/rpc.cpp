// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/server.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

UniValue benchecho(const JSONRPCRequest& request)
{
    return request.params;
}

const CRPCCommand benchCommand = {"hidden", "benchecho", &benchecho, true, {"a", "b"}};

void PrepareTable()
{
    static const bool done = [] {
        tableRPC.appendCommand(benchCommand.name, &benchCommand);
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
        return true;
    }();
    (void)done;
}

JSONRPCRequest BenchRequest()
{
    JSONRPCRequest req;
    req.strMethod = "benchecho";
    req.params = UniValue(UniValue::VARR);
    req.params.push_back(1);
    req.params.push_back("x");
    return req;
}

// One call through the table: warm-up check, lookup, before-command
// signal, exception translation.
void BM_RPCTableExecute(benchmark::State& state)
{
    PrepareTable();
    const JSONRPCRequest req = BenchRequest();
    for (auto _ : state) benchmark::DoNotOptimize(tableRPC.execute(req));
}
BENCHMARK(BM_RPCTableExecute);

// Reference: the same handler called directly.
void BM_RPCTableExecute_DirectCall(benchmark::State& state)
{
    const JSONRPCRequest req = BenchRequest();
    for (auto _ : state) benchmark::DoNotOptimize(benchecho(req));
}
BENCHMARK(BM_RPCTableExecute_DirectCall);

// Named parameters add the mapping to positions.
void BM_RPCTableExecute_Named(benchmark::State& state)
{
    PrepareTable();
    JSONRPCRequest req = BenchRequest();
    req.params = UniValue(UniValue::VOBJ);
    req.params.pushKV("b", "x");
    for (auto _ : state) benchmark::DoNotOptimize(tableRPC.execute(req));
}
BENCHMARK(BM_RPCTableExecute_Named);

constexpr int BATCH_SIZE = 10000;

const std::string& BatchText()
{
    static const std::string text = [] {
        UniValue batch(UniValue::VARR);
        for (int i = 0; i < BATCH_SIZE; ++i) {
            UniValue params(UniValue::VARR);
            params.push_back(i);
            params.push_back("0123456789abcdef0123456789abcdef");
            batch.push_back(JSONRPCRequestObj("benchecho", params, i));
        }
        return batch.write();
    }();
    return text;
}

// A 10,000-element batch from its text to the reply text: read, parse each
// call, run it, build and write the replies.
void BM_RPCBatch10000(benchmark::State& state)
{
    PrepareTable();
    const std::string& text = BatchText();
    for (auto _ : state) {
        UniValue batch;
        batch.read(text);
        benchmark::DoNotOptimize(JSONRPCExecBatch(batch));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RPCBatch10000)->Unit(benchmark::kMillisecond);

// Reference: UniValue alone reading the same text and writing it back.
void BM_RPCBatch10000_UniValueOnly(benchmark::State& state)
{
    const std::string& text = BatchText();
    for (auto _ : state) {
        UniValue batch;
        batch.read(text);
        benchmark::DoNotOptimize(batch.write());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RPCBatch10000_UniValueOnly)->Unit(benchmark::kMillisecond);

} // namespace
