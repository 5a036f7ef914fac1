// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "bench_ecc.h"

#include <key.h>
#include <pubkey.h>

void BenchECCStart()
{
    struct Context {
        ECCVerifyHandle handle;
        Context() { ECC_Start(); }
    };
    static Context context;
    (void)context;
}
