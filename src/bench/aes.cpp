// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <crypto/aes.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace {

// Times AES-256-CBC over one mebibyte in both directions, pairing each run of the project's own
// classes with an OpenSSL run on the same key, IV and input. The decryption benchmarks first make
// their ciphertext with the project's encryptor, outside the timed loop, so OpenSSL also decrypts
// that output. Nothing compares the results: return codes and plaintext go unchecked, so these
// figures speak of speed alone.
constexpr int AES_BENCH_BYTES = 1 << 20;

const unsigned char BENCH_KEY[AES256_KEYSIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const unsigned char BENCH_IV[AES_BLOCKSIZE] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

void BM_AES256CBCEncrypt_1MB(benchmark::State& state)
{
    const std::vector<unsigned char> in(AES_BENCH_BYTES, 0x5a);
    // Padding makes the output longer than the input. 1,048,576 is a multiple of 16, so a whole
    // extra block is added and 1,048,592 bytes are written.
    std::vector<unsigned char> out(AES_BENCH_BYTES + AES_BLOCKSIZE);
    const AES256CBCEncrypt enc(BENCH_KEY, BENCH_IV, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(enc.Encrypt(in.data(), AES_BENCH_BYTES, out.data()));
        // Makes the compiler treat the output buffer as read, so that the writes to it cannot be
        // dropped as dead.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * AES_BENCH_BYTES);
}
BENCHMARK(BM_AES256CBCEncrypt_1MB)->Unit(benchmark::kMillisecond);

// Reference: OpenSSL (hardware AES where the CPU has it) on the same input.
void BM_AES256CBCEncrypt_1MB_OpenSSL(benchmark::State& state)
{
    const std::vector<unsigned char> in(AES_BENCH_BYTES, 0x5a);
    std::vector<unsigned char> out(AES_BENCH_BYTES + AES_BLOCKSIZE);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        int len1 = 0, len2 = 0;
        // The final call ends the message, so each pass has to start again from the key and IV.
        // Key setup is therefore timed here, while the project's encryptor is constructed before
        // its loop.
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, BENCH_KEY, BENCH_IV);
        EVP_EncryptUpdate(ctx.get(), out.data(), &len1, in.data(), AES_BENCH_BYTES);
        EVP_EncryptFinal_ex(ctx.get(), out.data() + len1, &len2);
        benchmark::DoNotOptimize(len1 + len2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * AES_BENCH_BYTES);
}
BENCHMARK(BM_AES256CBCEncrypt_1MB_OpenSSL)->Unit(benchmark::kMillisecond);

void BM_AES256CBCDecrypt_1MB(benchmark::State& state)
{
    const std::vector<unsigned char> in(AES_BENCH_BYTES, 0x5a);
    std::vector<unsigned char> ct(AES_BENCH_BYTES + AES_BLOCKSIZE), out(AES_BENCH_BYTES + AES_BLOCKSIZE);
    const int ct_len = AES256CBCEncrypt(BENCH_KEY, BENCH_IV, true).Encrypt(in.data(), AES_BENCH_BYTES, ct.data());
    const AES256CBCDecrypt dec(BENCH_KEY, BENCH_IV, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dec.Decrypt(ct.data(), ct_len, out.data()));
        benchmark::ClobberMemory();
    }
    // Counts plaintext bytes, not the 16 bytes of padding in ct_len, so the rate compares directly
    // with encryption.
    state.SetBytesProcessed(int64_t(state.iterations()) * AES_BENCH_BYTES);
}
BENCHMARK(BM_AES256CBCDecrypt_1MB)->Unit(benchmark::kMillisecond);

void BM_AES256CBCDecrypt_1MB_OpenSSL(benchmark::State& state)
{
    const std::vector<unsigned char> in(AES_BENCH_BYTES, 0x5a);
    // With padding on, EVP_DecryptUpdate may need room for its input length plus one block. The
    // input is already one block over the mebibyte, hence two spare blocks.
    std::vector<unsigned char> ct(AES_BENCH_BYTES + AES_BLOCKSIZE), out(AES_BENCH_BYTES + 2 * AES_BLOCKSIZE);
    const int ct_len = AES256CBCEncrypt(BENCH_KEY, BENCH_IV, true).Encrypt(in.data(), AES_BENCH_BYTES, ct.data());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        int len1 = 0, len2 = 0;
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, BENCH_KEY, BENCH_IV);
        EVP_DecryptUpdate(ctx.get(), out.data(), &len1, ct.data(), ct_len);
        EVP_DecryptFinal_ex(ctx.get(), out.data() + len1, &len2);
        benchmark::DoNotOptimize(len1 + len2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * AES_BENCH_BYTES);
}
BENCHMARK(BM_AES256CBCDecrypt_1MB_OpenSSL)->Unit(benchmark::kMillisecond);

} // namespace
