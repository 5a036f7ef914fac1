// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_PAYMENTURI_H
#define VESTRALON_QT_PAYMENTURI_H

// Payment URIs: "vestralon:" and an address, then optionally "?" and the
// parameters amount (whole VT, "." and 8 decimals), label and message,
// joined by "&", their values percent-encoded as UTF-8. A parameter whose
// name starts with "req-" must be understood by the reader. Pure functions,
// any thread.

#include <qt/sendcoinsrecipient.h>

#include <QString>

QT_BEGIN_NAMESPACE
class QUrl;
QT_END_NAMESPACE

namespace GUIUtil {

// Reads a payment URI. The scheme is accepted in any case; one trailing "/"
// is dropped from the address; "req-label", "req-message" and "req-amount"
// read like the plain names, any other "req-" name rejects the URI, other
// unknown names are ignored; the last of repeated parameters holds. The
// address is not checked and the amount's range is not limited: callers do
// both. On success a fresh record (every other field at its default)
// replaces *out when out is given; on failure *out is left as it was.
bool parseKorvaneURI(const QUrl& uri, SendCoinsRecipient* out);
// The same for a text; "vestralon://" (any case) reads as "vestralon:", so
// the address is not taken for a host name.
bool parseKorvaneURI(QString uri, SendCoinsRecipient* out);

// The URI of the recipient's address (written unchanged), amount (when not
// 0), label and message (when not empty), in this order.
QString formatKorvaneURI(const SendCoinsRecipient& info);

} // namespace GUIUtil

#endif // VESTRALON_QT_PAYMENTURI_H
