// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_PAYMENTROOTS_H
#define VESTRALON_QT_PAYMENTROOTS_H

#include <openssl/x509.h>

// The one process-wide store of trusted root certificates against which
// signed payment requests are verified (PaymentRequestPlus::getMerchant).
// The payment server's LoadRootCAs and getCertStore forward here. GUI
// thread only. The store is owned here and freed at process exit.
namespace PaymentRoots {

// Without an argument: builds a fresh store (freeing the old one) from
// -rootcertificates: "-system-" (the default) takes the system's roots; a
// file name reads its PEM certificates literally (they also become the
// default CA list of Qt's SSL sockets); an empty value leaves the store
// empty, so every request counts as unauthenticated. Expired, not yet
// valid, blacklisted and unconvertible certificates are reported in the
// debug log and skipped. An empty or unreadable file gives an empty store.
// With a store: adopts it (taking ownership) and does nothing else.
void LoadRootCAs(X509_STORE* store = nullptr);

// The trusted store; null before the first LoadRootCAs.
X509_STORE* getCertStore();

} // namespace PaymentRoots

#endif // VESTRALON_QT_PAYMENTROOTS_H
