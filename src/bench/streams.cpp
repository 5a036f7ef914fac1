// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Reading a 100 MiB file through CBufferedFile (with the block importer's
// 8 MB ring and 4 MB rewind window) against plain fread of the same chunks.

#include <util/streams.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

static const size_t FILE_BYTES = 100 * 1024 * 1024; // a whole number of chunks
static const size_t CHUNK = 4096;

// A temporary 100 MiB file, written once and removed when the program ends.
static const std::string& BigFile()
{
    static std::string s_path;
    if (s_path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vestralon_bench_XXXXXX";
        const int fd = mkstemp(&templ[0]);
        if (fd < 0) return s_path;
        FILE* f = fdopen(fd, "wb");
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 31);
        for (size_t done = 0; done < FILE_BYTES; done += block.size()) {
            fwrite(block.data(), 1, std::min(block.size(), FILE_BYTES - done), f);
        }
        fclose(f);
        s_path = templ;
        std::atexit([] { unlink(s_path.c_str()); });
    }
    return s_path;
}

static void BM_BufferedFileRead_100MB(benchmark::State& state)
{
    const std::string& path = BigFile();
    std::vector<char> buf(CHUNK);
    for (auto _ : state) {
        CBufferedFile bf(fopen(path.c_str(), "rb"), 8000000, 4000008, SERTYPE_DISK, 0);
        for (size_t done = 0; done < FILE_BYTES; done += CHUNK) bf.read(buf.data(), CHUNK);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
}

static void BM_BufferedFileRead_100MB_Fread(benchmark::State& state)
{
    const std::string& path = BigFile();
    std::vector<char> buf(CHUNK);
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        for (size_t done = 0; done < FILE_BYTES; done += CHUNK) {
            if (fread(buf.data(), 1, CHUNK, f) != CHUNK) state.SkipWithError("short read");
        }
        fclose(f);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
}

BENCHMARK(BM_BufferedFileRead_100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferedFileRead_100MB_Fread)->Unit(benchmark::kMillisecond);
