// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_POLICY_RBF_H
#define VESTRALON_POLICY_RBF_H

// Opt-in replaceability: a transaction signals that it may be replaced by
// one paying more when some input's sequence is at most
// MAX_QEP125_RBF_SEQUENCE; a pool transaction is replaceable when it or one
// of its unconfirmed ancestors signals.

#include <cstdint>

class CTransaction;
class CTxMemPool;

static const uint32_t MAX_QEP125_RBF_SEQUENCE = 0xfffffffd;

enum RBFTransactionState {
    RBF_TRANSACTIONSTATE_UNKNOWN = 0,              //!< not in the pool and not signalling itself
    RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125 = 1,   //!< it or an unconfirmed ancestor signals
    RBF_TRANSACTIONSTATE_FINAL = 2,                //!< in the pool; neither it nor an ancestor signals
};

/** Some input's sequence is at most MAX_QEP125_RBF_SEQUENCE; false without
 * inputs. */
bool SignalsOptInRBF(const CTransaction& tx);

/** The replaceability of tx as the pool sees it. The caller holds the
 * pool's lock. */
RBFTransactionState IsRBFOptIn(const CTransaction& tx, CTxMemPool& pool);

#endif // VESTRALON_POLICY_RBF_H
