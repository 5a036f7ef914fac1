// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_FUZZ_REPLACEABLE_H
#define VESTRALON_TEST_FUZZ_REPLACEABLE_H

// A spend of the fuzz chain's coinbase at height 6 back to the chain's key,
// paying 0.01 VT in fees and signalling replacement: the RPC harness keeps
// it in its pool, so that a fee bump has a wallet transaction to replace,
// and the seed maker names it. The same every time (signatures are
// deterministic). Caller holds cs_main, on the chain of fuzzchain.h.

#include <common/chainparams.h>
#include <key/key.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <script/keystore.h>
#include <script/sign.h>
#include <test/fuzz/fuzzchain.h>
#include <util/amount.h>

#include <stdexcept>

inline CMutableTransaction FuzzReplaceableSpend()
{
    CBlock block;
    if (chainActive.Height() < 6 || !ReadBlockFromDisk(block, chainActive[6], Params().GetConsensus()))
        throw std::runtime_error("the coinbase to spend was not read");
    const CTxOut& coin = block.vtx[0]->vout[0];
    CMutableTransaction tx;
    tx.vin.push_back(CTxIn(COutPoint(block.vtx[0]->GetHash(), 0), CScript(), CTxIn::FINAL_SEQUENCE - 2));
    tx.vout.push_back(CTxOut(coin.nValue - DORNIELS_PER_COIN / 100, coin.scriptPubKey));
    CBasicKeyStore keystore;
    keystore.AddKey(FuzzChainKey());
    if (!SignSignature(keystore, coin.scriptPubKey, tx, 0, coin.nValue, SIGHASH_ALL))
        throw std::runtime_error("the replaceable spend was not signed");
    return tx;
}

#endif // VESTRALON_TEST_FUZZ_REPLACEABLE_H
