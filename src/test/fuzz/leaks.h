// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_FUZZ_LEAKS_H
#define VESTRALON_TEST_FUZZ_LEAKS_H

#include <common/chainparams.h>
#include <primitives/transaction.h>
#include <script/script.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define FUZZ_HAVE_LSAN 1
#endif
#endif

// The genesis blocks' scripts live in packed script storage, reached only
// through pointers inside it that the leak checker cannot see; libFuzzer's
// check after each input that grew the heap would report them as lost.
inline void IgnoreGenesisScripts()
{
#ifdef FUZZ_HAVE_LSAN
    for (const char* network : {"main", "test", "regtest"}) {
        const CTransaction& coinbase = *Params(network).GenesisBlock().vtx[0];
        for (const CScript* script : {&coinbase.vin[0].scriptSig, &coinbase.vout[0].scriptPubKey}) {
            if (script->size() > 28) __lsan_ignore_object(script->data());
        }
    }
#endif
}

// The node keeps what inputs leave behind (the pool, orphans, the ring of
// refused transactions, rejected ids) on purpose, and the scripts of those
// transactions are hidden in the same way: leak checking is off for the
// harnesses that run a node; the RSS limit still bounds growth.
inline void StopLeakChecks()
{
    IgnoreGenesisScripts();
#ifdef FUZZ_HAVE_LSAN
    __lsan_disable();
#endif
}

#endif // VESTRALON_TEST_FUZZ_LEAKS_H
