// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_PAYMENTROOTS_H
#define VESTRALON_QT_PAYMENTROOTS_H

// The older spelling of the trusted root store, which is
// PaymentServer::LoadRootCAs / getCertStore (paymentserver.h); new code
// calls those.

#include "qt/paymentserver.h"

namespace PaymentRoots {
inline void LoadRootCAs(X509_STORE* store = nullptr) { PaymentServer::LoadRootCAs(store); }
inline X509_STORE* getCertStore() { return PaymentServer::getCertStore(); }
} // namespace PaymentRoots

#endif // VESTRALON_QT_PAYMENTROOTS_H
