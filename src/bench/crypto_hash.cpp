// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Hash throughput beside OpenSSL's EVP digests. The SHA-256 references run
// twice: as OpenSSL is (on this machine possibly with the SHA instruction
// extensions) and in a child process with those extensions masked through
// OPENSSL_ia32cap, which is the fair reference for a portable transform.
// Each reference reports "ours_per_ref": our rate divided by its rate.

#include <crypto/ripemd160.h>
#include <crypto/sha256.h>
#include <crypto/sha512.h>
#include <util/hash.h>
#include <util/uint256.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each benchmark passes its own name, a byte count and a hashing lambda to the timing loop, which
// stores the measured rate in a process-wide map. A reference then looks up the project's rate in
// that map, so the project's benchmark has to run earlier in the same process. Registration order
// takes care of this, and when a filter leaves it out the ratio is simply not reported. The masked
// references time nothing here: they start this program again for one benchmark and parse the rate
// from its JSON output.
const size_t ONE_MB = 1000 * 1000;

/** Bytes per second of the last finished run of each benchmark. */
std::map<std::string, double>& Rates()
{
    // Function-local, so the map exists from its first use and keeps its entries from one
    // benchmark to the next.
    static std::map<std::string, double> rates;
    return rates;
}

/** Runs f once per iteration, reports bytes processed and records the rate. */
template <typename F>
void Run(benchmark::State& state, const std::string& self, size_t bytes, F f)
{
    // The library may call a benchmark several times while it looks for a good iteration count, so
    // the rate is measured here around the loop and each later call overwrites the earlier entry.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) f();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(state.iterations() * bytes);
    // A run without iterations or measurable time stores nothing, which avoids a division by zero.
    // For example, 1000 iterations of 1000000 bytes in 2 seconds store 5e8.
    if (state.iterations() > 0 && secs > 0) Rates()[self] = state.iterations() * bytes / secs;
}

void ReportRatio(benchmark::State& state, const std::string& ours, double ref_rate)
{
    const auto it = Rates().find(ours);
    // Uses find rather than operator[], which would insert a zero rate for a benchmark that has
    // not run.
    if (it != Rates().end() && ref_rate > 0) state.counters["ours_per_ref"] = it->second / ref_rate;
}

// For references timed in this process: call it after Run, which stores the rate that is looked up
// here under self.
void ReportRatio(benchmark::State& state, const std::string& self, const std::string& ours)
{
    const auto it = Rates().find(self);
    if (it != Rates().end()) ReportRatio(state, ours, it->second);
}

std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/** Runs one benchmark of this program in a child process whose OpenSSL has
 * the SHA extensions masked (OPENSSL_ia32cap is read when libcrypto starts,
 * so it cannot be changed in this process) and returns its bytes per
 * second, or 0 on failure. */
double MaskedChildRate(const std::string& benchmark)
{
    char exe[PATH_MAX];
    // readlink does not terminate the string, so one byte is held back for the terminator written
    // below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return 0;
    exe[n] = '\0';
    // The assignment before the command affects the child only. The ^ and $ anchors keep the
    // filter to one benchmark; a bare BM_SHA256_1MB_OpenSSL would also match its NoSHAExt variant,
    // which would start children of its own.
    const std::string cmd = "OPENSSL_ia32cap=':~0x20000000' " + ShellQuote(exe) +
                            " --benchmark_filter=" + ShellQuote("^" + benchmark + "$") +
                            " --benchmark_format=json 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return 0;
    std::string out;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, got);
    // The pipe is read to its end first, so the child is never blocked on a full pipe while pclose
    // waits for it.
    if (pclose(pipe) != 0) return 0;
    const std::string key = "\"bytes_per_second\":";
    const size_t pos = out.find(key);
    if (pos == std::string::npos) return 0;
    // strtod skips the space after the colon, accepts exponents and yields 0 if no number follows,
    // which the caller treats as failure.
    return std::strtod(out.c_str() + pos + key.size(), nullptr);
}

void RunMasked(benchmark::State& state, size_t bytes, const std::string& reference, const std::string& ours)
{
    double rate = 0;
    for (auto _ : state) {
        rate = MaskedChildRate(reference);
        if (rate <= 0) {
            state.SkipWithError("child benchmark failed");
            break;
        }
        // Turns the child's rate back into a time, so the library reports the child's speed and
        // not the cost of starting a process: 64 bytes at 3.2e8 bytes per second count as 2e-7
        // seconds.
        state.SetIterationTime(bytes / rate);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    // After a failure rate is 0 and no ratio is added.
    ReportRatio(state, ours, rate);
}

/** An OpenSSL digest context, fetched once so the loop measures hashing only. */
class EvpDigest
{
public:
    // The fetch gives null for a digest that no loaded provider offers; ok() tells.
    explicit EvpDigest(const char* name) : md(EVP_MD_fetch(nullptr, name, nullptr)), ctx(EVP_MD_CTX_new()) {}
    ~EvpDigest()
    {
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
    }
    bool ok() const { return md != nullptr && ctx != nullptr; }
    void Digest(const unsigned char* data, size_t len, unsigned char* out)
    {
        // Initialising again resets the context, so one object serves every iteration.
        EVP_DigestInit_ex2(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data, len);
        EVP_DigestFinal_ex(ctx, out, nullptr);
    }

private:
    EVP_MD* md;
    EVP_MD_CTX* ctx;
};

template <typename H>
void HashBuffer(benchmark::State& state, const std::string& self, size_t size)
{
    std::vector<unsigned char> in(size, 0x5a);
    unsigned char out[H::OUTPUT_SIZE];
    Run(state, self, size, [&] {
        // A fresh hasher per iteration starts from the initial state, so its construction is part
        // of the measured time.
        H().Write(in.data(), in.size()).Finalize(out);
        benchmark::DoNotOptimize(out);
    });
}

void EvpHashBuffer(benchmark::State& state, const std::string& self, const char* name, size_t size, const std::string& ours)
{
    EvpDigest d(name);
    if (!d.ok()) {
        state.SkipWithError("digest not available in OpenSSL");
        return;
    }
    std::vector<unsigned char> in(size, 0x5a);
    unsigned char out[EVP_MAX_MD_SIZE];
    Run(state, self, size, [&] {
        d.Digest(in.data(), in.size(), out);
        benchmark::DoNotOptimize(out);
    });
    ReportRatio(state, self, ours);
}

// Both sizes used below cost three SHA-256 compressions: 64 or 80 bytes plus at least 9 of padding
// fill two 64-byte blocks, and the 32-byte inner digest takes one more.
void DoubleSHA256(benchmark::State& state, const std::string& self, size_t size)
{
    std::vector<unsigned char> in(size, 0x5a);
    uint256 out;
    Run(state, self, size, [&] {
        CDoubleSHA256().Write(in.data(), in.size()).Finalize(out.begin());
        benchmark::DoNotOptimize(out);
    });
}

void EvpDoubleSHA256(benchmark::State& state, const std::string& self, size_t size, const std::string& ours)
{
    EvpDigest d("SHA256");
    std::vector<unsigned char> in(size, 0x5a);
    unsigned char tmp[32], out[32];
    Run(state, self, size, [&] {
        d.Digest(in.data(), in.size(), tmp);
        d.Digest(tmp, sizeof(tmp), out);
        benchmark::DoNotOptimize(out);
    });
    ReportRatio(state, self, ours);
}

} // namespace

// __func__ is the key under which the rate is stored, and the references spell that name as a
// string, so a rename must change both.
static void BM_SHA256_1MB(benchmark::State& state) { HashBuffer<CSHA256>(state, __func__, ONE_MB); }
BENCHMARK(BM_SHA256_1MB);
static void BM_SHA256_1MB_OpenSSL(benchmark::State& state) { EvpHashBuffer(state, __func__, "SHA256", ONE_MB, "BM_SHA256_1MB"); }
BENCHMARK(BM_SHA256_1MB_OpenSSL);
static void BM_SHA256_1MB_OpenSSL_NoSHAExt(benchmark::State& state) { RunMasked(state, ONE_MB, "BM_SHA256_1MB_OpenSSL", "BM_SHA256_1MB"); }
// Manual time makes the library use the value from SetIterationTime, and the single iteration
// means one child process.
BENCHMARK(BM_SHA256_1MB_OpenSSL_NoSHAExt)->UseManualTime()->Iterations(1);

static void BM_DoubleSHA256_64(benchmark::State& state) { DoubleSHA256(state, __func__, 64); }
BENCHMARK(BM_DoubleSHA256_64);
static void BM_DoubleSHA256_64_OpenSSL(benchmark::State& state) { EvpDoubleSHA256(state, __func__, 64, "BM_DoubleSHA256_64"); }
BENCHMARK(BM_DoubleSHA256_64_OpenSSL);
static void BM_DoubleSHA256_64_OpenSSL_NoSHAExt(benchmark::State& state) { RunMasked(state, 64, "BM_DoubleSHA256_64_OpenSSL", "BM_DoubleSHA256_64"); }
BENCHMARK(BM_DoubleSHA256_64_OpenSSL_NoSHAExt)->UseManualTime()->Iterations(1);

static void BM_DoubleSHA256_80(benchmark::State& state) { DoubleSHA256(state, __func__, 80); }
BENCHMARK(BM_DoubleSHA256_80);
static void BM_DoubleSHA256_80_OpenSSL(benchmark::State& state) { EvpDoubleSHA256(state, __func__, 80, "BM_DoubleSHA256_80"); }
BENCHMARK(BM_DoubleSHA256_80_OpenSSL);
static void BM_DoubleSHA256_80_OpenSSL_NoSHAExt(benchmark::State& state) { RunMasked(state, 80, "BM_DoubleSHA256_80_OpenSSL", "BM_DoubleSHA256_80"); }
BENCHMARK(BM_DoubleSHA256_80_OpenSSL_NoSHAExt)->UseManualTime()->Iterations(1);

static void BM_SHA512_1MB(benchmark::State& state) { HashBuffer<CSHA512>(state, __func__, ONE_MB); }
BENCHMARK(BM_SHA512_1MB);
static void BM_SHA512_1MB_OpenSSL(benchmark::State& state) { EvpHashBuffer(state, __func__, "SHA512", ONE_MB, "BM_SHA512_1MB"); }
BENCHMARK(BM_SHA512_1MB_OpenSSL);

static void BM_RIPEMD160_1MB(benchmark::State& state) { HashBuffer<CRIPEMD160>(state, __func__, ONE_MB); }
BENCHMARK(BM_RIPEMD160_1MB);
// If the OpenSSL in use does not provide RIPEMD160, this run is skipped with an error and has no
// ratio.
static void BM_RIPEMD160_1MB_OpenSSL(benchmark::State& state) { EvpHashBuffer(state, __func__, "RIPEMD160", ONE_MB, "BM_RIPEMD160_1MB"); }
BENCHMARK(BM_RIPEMD160_1MB_OpenSSL);

static void BM_SipHashUint256(benchmark::State& state)
{
    uint256 x;
    uint64_t k1 = 0;
    Run(state, __func__, 32, [&] {
        // The key changes every round, so the compiler cannot compute the hash once and reuse it.
        const uint64_t h = SipHashUint256(0, ++k1, x);
        benchmark::DoNotOptimize(h);
    });
}
BENCHMARK(BM_SipHashUint256);
static void BM_SipHashUint256_CSipHasher(benchmark::State& state)
{
    uint256 x;
    uint64_t k1 = 0;
    Run(state, __func__, 32, [&] {
        const uint64_t h = CSipHasher(0, ++k1).Write(x.begin(), 32).Finalize();
        benchmark::DoNotOptimize(h);
    });
    // The reference here is the project's general streaming hasher, not OpenSSL, so the ratio
    // shows what the fixed-size function gains over it.
    ReportRatio(state, __func__, "BM_SipHashUint256");
}
BENCHMARK(BM_SipHashUint256_CSipHasher);
