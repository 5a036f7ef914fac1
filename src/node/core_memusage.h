// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CORE_MEMUSAGE_H
#define VESTRALON_CORE_MEMUSAGE_H

// Heap estimates of the transaction model: the blocks a transaction holds
// beyond its own object, counted with memusage::MallocUsage.

#include <primitives/transaction.h>
#include <script/script.h>
#include <util/memusage.h>

// Estimates heap use through overloads that descend from a transaction to its inputs and outputs
// and on to their scripts and witness data. Each level adds only the blocks its argument points
// to, because the object itself is already counted by whatever contains it.
static inline size_t RecursiveDynamicUsage(const CScript& script)
{
    return memusage::DynamicUsage(static_cast<const CScriptBase&>(script));
}

// An outpoint adds no heap block; this overload lets the CTxIn sum treat its members alike.
static inline size_t RecursiveDynamicUsage(const COutPoint&) { return 0; }

static inline size_t RecursiveDynamicUsage(const CScriptWitness& witness)
{
    // The outer buffer holds the item objects, and the loop adds the buffer behind each one, so
    // nothing is counted twice.
    size_t mem = memusage::DynamicUsage(witness.stack);
    for (const auto& item : witness.stack) mem += memusage::DynamicUsage(item);
    return mem;
}

static inline size_t RecursiveDynamicUsage(const CTxIn& in)
{
    return RecursiveDynamicUsage(in.scriptSig) + RecursiveDynamicUsage(in.prevout) +
           RecursiveDynamicUsage(in.scriptWitness);
}

static inline size_t RecursiveDynamicUsage(const CTxOut& out) { return RecursiveDynamicUsage(out.scriptPubKey); }

// Relies only on vin and vout, which lets both transaction types share it.
template <typename Tx>
static inline size_t RecursiveDynamicUsageOfTransaction(const Tx& tx)
{
    size_t mem = memusage::DynamicUsage(tx.vin) + memusage::DynamicUsage(tx.vout);
    for (const CTxIn& in : tx.vin) mem += RecursiveDynamicUsage(in);
    for (const CTxOut& out : tx.vout) mem += RecursiveDynamicUsage(out);
    return mem;
}

static inline size_t RecursiveDynamicUsage(const CTransaction& tx) { return RecursiveDynamicUsageOfTransaction(tx); }
static inline size_t RecursiveDynamicUsage(const CMutableTransaction& tx) { return RecursiveDynamicUsageOfTransaction(tx); }

#endif // VESTRALON_CORE_MEMUSAGE_H
