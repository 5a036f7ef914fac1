// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_FUZZ_FUZZCHAIN_H
#define VESTRALON_TEST_FUZZ_FUZZCHAIN_H

// The regression-test chain the node-level harnesses run on, the same in
// every run and in the seed maker (contrib/fuzz_seeds.sh), so that seeds
// can name its blocks and spend its coins: coinbases paying a fixed key,
// mature ones among them, one spend mined in the last block and another
// waiting in the memory pool, and the clock (mock time) ten minutes past
// the tip, so that the node is out of its initial download.

#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <test/fuzz/leaks.h>
#include <test/helpers/chainbuilder.h>
#include <util/amount.h>
#include <util/logging.h>
#include <util/time.h>

#include <memory>
#include <stdexcept>
#include <vector>

struct FuzzChain {
    CMutableTransaction mined;  // spends coinbase 1, in the tip block
    CMutableTransaction pooled; // spends coinbase 2, in the memory pool
};

inline CKey FuzzChainKey()
{
    const std::vector<unsigned char> secret(32, 0x5e);
    CKey key;
    key.Set(secret.begin(), secret.end(), true);
    return key;
}

// Mines the chain on a fresh builder (elliptic-curve context running), with
// leak checks off; extraBlocks more empty blocks make a longer chain with
// the same coinbases and the same two spends.
inline FuzzChain MakeFuzzChain(ChainBuilder& chain, int extraBlocks = 0)
{
    StopLeakChecks();
    chain.UseKey(FuzzChainKey());
    chain.MineEmpty(COINBASE_MATURITY + 10 + extraBlocks);
    FuzzChain out;
    out.mined = chain.Spend({chain.CoinbaseOutpoint(1)},
                            {CTxOut(10 * DORNIELS_PER_COIN, chain.Script()), CTxOut(5 * DORNIELS_PER_COIN, chain.Script())});
    chain.Mine({out.mined});
    SetMockTime(chain.Tip()->GetBlockTime() + 600);
    out.pooled = chain.Spend({chain.CoinbaseOutpoint(2)}, {CTxOut(9 * DORNIELS_PER_COIN, chain.Script())});
    {
        LOCK(cs_main);
        CValidationState state;
        bool fMissing = false;
        if (!AcceptToMemoryPool(mempool, state, std::make_shared<const CTransaction>(out.pooled), false, &fMissing))
            throw std::runtime_error("the pooled spend was refused");
    }
    return out;
}

// The mock time MakeFuzzChain leaves (ten minutes past its tip).
static const int64_t FUZZ_CHAIN_CLOCK = 1705941104;

// What every node-level harness starts with, once per process: no log file
// (the handlers log unconditionally and held lines would pile up), the
// elliptic-curve context, and the chain above on a regtest builder in a
// temporary data directory, kept for the process's life. The clock stands
// still from the start: on a moving one the log lines of the set-up format
// their time stamp whenever a second has passed, so how many allocations
// the set-up makes would follow the machine's speed, and with it where
// later objects lie, whose addresses reach the fuzzer's table of compared
// values (and so the inputs it makes).
// A longer chain (extraBlocks) leaves its own clock, ten minutes past its tip.
inline void StartFuzzNode(int extraBlocks = 0)
{
    fPrintToDebugLog = false;
    SetMockTime(FUZZ_CHAIN_CLOCK);
    ECC_Start();
    static ECCVerifyHandle handle;
    static ChainBuilder chain;
    MakeFuzzChain(chain, extraBlocks);
    if (extraBlocks == 0 && GetTime() != FUZZ_CHAIN_CLOCK)
        throw std::logic_error("FUZZ_CHAIN_CLOCK is not the chain's clock");
}

// The blocks the pruning harness's chain has beyond the others': enough for
// the witness rules to activate and for the chain to be long enough to prune.
static const int FUZZ_PRUNED_EXTRA_BLOCKS = 1000;

#endif // VESTRALON_TEST_FUZZ_FUZZCHAIN_H
