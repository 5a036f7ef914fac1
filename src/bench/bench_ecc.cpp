// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <bench/bench_ecc.h>

#include <key/key.h>
#include <key/pubkey.h>

void BenchECCStart()
{
    struct Context {
        ECCVerifyHandle handle;
        Context() { ECC_Start(); }
    };
    static Context context;
    (void)context;
}
