// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/policy/rbf.h>

#include <node/txmempool.h>

bool SignalsOptInRBF(const CTransaction& tx)
{
    for (const CTxIn& txin : tx.vin) {
        if (txin.nSequence <= MAX_QEP125_RBF_SEQUENCE) return true;
    }
    return false;
}

RBFTransactionState IsRBFOptIn(const CTransaction& tx, CTxMemPool& pool)
{
    if (SignalsOptInRBF(tx)) return RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125;

    // Not signalling itself and not in the pool: whether an unconfirmed
    // ancestor signals cannot be known.
    const auto it = pool.mapTx.find(tx.GetHash());
    if (it == pool.mapTx.end()) return RBF_TRANSACTIONSTATE_UNKNOWN;

    CTxMemPool::EntrySet setAncestors;
    std::string dummy;
    pool.CalculateMemPoolAncestors(*it, setAncestors, CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT,
                                   CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT, dummy, false);
    for (const CTxMemPool::EntryIter& ancestor : setAncestors) {
        if (SignalsOptInRBF(ancestor->GetTx())) return RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125;
    }
    return RBF_TRANSACTIONSTATE_FINAL;
}
