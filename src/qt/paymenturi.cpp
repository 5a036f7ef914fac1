// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/paymenturi.h>

#include <qt/korvaneunits.h>

#include <QUrl>
#include <QUrlQuery>

namespace GUIUtil {

bool parseKorvaneURI(const QUrl& uri, SendCoinsRecipient* out)
{
    if (!uri.isValid() || uri.scheme() != QLatin1String("vestralon")) return false;

    SendCoinsRecipient rv;
    rv.address = uri.path(QUrl::FullyDecoded);
    if (rv.address.endsWith(QLatin1Char('/'))) rv.address.chop(1);
    rv.amount = 0;

    // Fully decoded: the writer escapes every reserved character, and Qt's
    // pretty-decoded form would keep some of them ("%25", "%2B", "%2F",
    // "%3F", ...) escaped, so a label such as "100% a+b" would come back
    // changed. A "+" stays a "+" either way.
    const QUrlQuery uriQuery(uri);
    const QList<QPair<QString, QString>> items = uriQuery.queryItems(QUrl::FullyDecoded);
    for (const auto& item : items) {
        QString name = item.first;
        bool fShouldReturnFalse = false;
        if (name.startsWith(QLatin1String("req-"))) {
            name.remove(0, 4);
            fShouldReturnFalse = true;
        }

        if (name == QLatin1String("label")) {
            rv.label = item.second;
            fShouldReturnFalse = false;
        } else if (name == QLatin1String("message")) {
            rv.message = item.second;
            fShouldReturnFalse = false;
        } else if (name == QLatin1String("amount")) {
            if (!item.second.isEmpty()) {
                if (!KorvaneUnits::parse(KorvaneUnits::VT, item.second, &rv.amount)) return false;
            }
            fShouldReturnFalse = false;
        }

        if (fShouldReturnFalse) return false;
    }
    if (out) *out = rv;
    return true;
}

bool parseKorvaneURI(QString uri, SendCoinsRecipient* out)
{
    // "vestralon://addr" would make the address the URL's host.
    if (uri.startsWith(QLatin1String("vestralon://"), Qt::CaseInsensitive)) {
        uri.replace(0, 12, QStringLiteral("vestralon:"));
    }
    const QUrl uriInstance(uri, QUrl::TolerantMode);
    return parseKorvaneURI(uriInstance, out);
}

QString formatKorvaneURI(const SendCoinsRecipient& info)
{
    // Plain concatenation: the address and the encoded texts may hold "%".
    QString ret = QStringLiteral("vestralon:") + info.address;
    int paramCount = 0;
    const auto append = [&](QLatin1String name, const QString& value) {
        ret += QLatin1Char(paramCount == 0 ? '?' : '&');
        ret += name;
        ret += QLatin1Char('=');
        ret += value;
        paramCount++;
    };

    if (info.amount) {
        append(QLatin1String("amount"), KorvaneUnits::format(KorvaneUnits::VT, info.amount, false, KorvaneUnits::GroupNever));
    }
    if (!info.label.isEmpty()) {
        append(QLatin1String("label"), QString::fromLatin1(QUrl::toPercentEncoding(info.label)));
    }
    if (!info.message.isEmpty()) {
        append(QLatin1String("message"), QString::fromLatin1(QUrl::toPercentEncoding(info.message)));
    }
    return ret;
}

} // namespace GUIUtil
