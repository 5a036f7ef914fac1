// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/korvaneunits.h>

#include <QCoreApplication>

#include <cstdint>

namespace {

const QChar THIN_SP(0x2009);

} // namespace

KorvaneUnits::KorvaneUnits(QObject* parent) : QAbstractListModel(parent), unitlist(availableUnits())
{
}

QList<KorvaneUnits::Unit> KorvaneUnits::availableUnits()
{
    return {VT, mVT, uVT};
}

bool KorvaneUnits::valid(int unit)
{
    return unit == VT || unit == mVT || unit == uVT;
}

QString KorvaneUnits::name(int unit)
{
    switch (unit) {
    case VT: return QStringLiteral("VT");
    case mVT: return QStringLiteral("mVT");
    // U+03BC GREEK SMALL LETTER MU, not the micro sign U+00B5.
    case uVT: return QString::fromUtf8("\xCE\xBCVT");
    default: return QStringLiteral("???");
    }
}

QString KorvaneUnits::description(int unit)
{
    // The digit groups are separated by U+2009 THIN SPACE.
    switch (unit) {
    case VT: return QStringLiteral("Vestralons");
    case mVT: return QString::fromUtf8("Milli-Vestralons (1 / 1\xE2\x80\x89" "000)");
    case uVT: return QString::fromUtf8("Micro-Vestralons (1 / 1\xE2\x80\x89" "000\xE2\x80\x89" "000)");
    default: return QStringLiteral("???");
    }
}

qint64 KorvaneUnits::factor(int unit)
{
    switch (unit) {
    case mVT: return 100000;
    case uVT: return 100;
    default: return 100000000;
    }
}

int KorvaneUnits::decimals(int unit)
{
    switch (unit) {
    case VT: return 8;
    case mVT: return 5;
    case uVT: return 2;
    default: return 0;
    }
}

QString KorvaneUnits::format(int unit, const CAmount& amount, bool plussign, SeparatorStyle separators)
{
    if (!valid(unit)) return QString();
    // The magnitude is taken unsigned, so the most negative CAmount has one.
    const uint64_t n_abs = amount < 0 ? uint64_t{0} - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    const uint64_t n_factor = static_cast<uint64_t>(factor(unit));
    const int num_decimals = decimals(unit);
    uint64_t quotient = n_abs / n_factor;
    uint64_t remainder = n_abs % n_factor;

    // Written backwards into a buffer large enough for 20 integer digits,
    // 6 separators, ".", 8 decimals and a sign.
    QChar buf[40];
    int pos = 40;
    for (int i = 0; i < num_decimals; ++i) {
        buf[--pos] = QChar('0' + static_cast<char>(remainder % 10));
        remainder /= 10;
    }
    buf[--pos] = QChar('.');
    int q_digits = 0;
    uint64_t q = quotient;
    do {
        ++q_digits;
        q /= 10;
    } while (q != 0);
    const bool group = separators == GroupAlways || (separators == GroupStandard && q_digits > 4);
    int written = 0;
    do {
        if (group && written > 0 && written % 3 == 0) buf[--pos] = THIN_SP;
        buf[--pos] = QChar('0' + static_cast<char>(quotient % 10));
        quotient /= 10;
        ++written;
    } while (quotient != 0);
    if (amount < 0) {
        buf[--pos] = QChar('-');
    } else if (plussign && amount > 0) {
        buf[--pos] = QChar('+');
    }
    return QString(buf + pos, 40 - pos);
}

QString KorvaneUnits::formatWithUnit(int unit, const CAmount& amount, bool plussign, SeparatorStyle separators)
{
    return format(unit, amount, plussign, separators) + QLatin1Char(' ') + name(unit);
}

QString KorvaneUnits::formatHtmlWithUnit(int unit, const CAmount& amount, bool plussign, SeparatorStyle separators)
{
    QString str(formatWithUnit(unit, amount, plussign, separators));
    str.replace(THIN_SP, QStringLiteral("<span style='white-space: nowrap; font-size: 6pt'> </span>"));
    return QStringLiteral("<span style='white-space: nowrap;'>%1</span>").arg(str);
}

bool KorvaneUnits::parse(int unit, const QString& value, CAmount* val_out)
{
    if (!valid(unit) || value.isEmpty()) return false;
    const int num_decimals = decimals(unit);

    // One pass over the text: spaces dropped, the sign, whole digits and
    // fraction digits collected into `joined`, which is padded to the
    // unit's decimals afterwards. At most 18 characters fit in an int64
    // without overflow, so the limit is checked before the conversion.
    char joined[20];
    int len = 0;
    int points = 0;
    int frac_digits = 0;
    bool well_formed = true;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u == ' ' || u == 0x2009) continue;
        if (u == '.') {
            if (++points > 1) return false;
            continue;
        }
        if (points == 1 && ++frac_digits > num_decimals) return false;
        if (len == 19) return false; // already over the limit
        if (u >= '0' && u <= '9') {
            joined[len++] = static_cast<char>(u);
        } else if ((u == '+' || u == '-') && len == 0) {
            // A sign is taken in the first place of the joined digits, so
            // ".-5" reads like "-.5".
            joined[len++] = static_cast<char>(u);
        } else {
            // Not a digit or a sign in first place: the conversion fails,
            // but the decimal and length checks above still come first.
            well_formed = false;
            joined[len++] = '?';
        }
    }
    for (int i = frac_digits; i < num_decimals; ++i) {
        if (len == 19) return false;
        joined[len++] = '0';
    }
    if (len > 18) return false;

    int i = 0;
    bool negative = false;
    if (len > 0 && (joined[0] == '+' || joined[0] == '-')) {
        negative = joined[0] == '-';
        ++i;
    }
    if (i == len) well_formed = false; // a sign alone is no number
    int64_t n = 0;
    for (; well_formed && i < len; ++i) n = n * 10 + (joined[i] - '0');
    if (val_out) *val_out = well_formed ? (negative ? -n : n) : 0;
    return well_formed;
}

QString KorvaneUnits::getAmountColumnTitle(int unit)
{
    QString amountTitle = QObject::tr("Amount");
    if (valid(unit)) amountTitle += QStringLiteral(" (") + name(unit) + QLatin1Char(')');
    return amountTitle;
}

CAmount KorvaneUnits::maxMoney()
{
    return MAX_MONEY;
}

int KorvaneUnits::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return unitlist.size();
}

QVariant KorvaneUnits::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= unitlist.size()) return QVariant();
    const Unit unit = unitlist.at(row);
    switch (role) {
    case Qt::EditRole:
    case Qt::DisplayRole:
        return name(unit);
    case Qt::ToolTipRole:
        return description(unit);
    case UnitRole:
        return static_cast<int>(unit);
    default:
        return QVariant();
    }
}
