// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_KORVANEUNITS_H
#define VESTRALON_QT_KORVANEUNITS_H

#include <util/amount.h>

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The display units of the GUI and the one place where amounts become text
// and text becomes amounts. Formatting ignores the locale: the decimal mark
// is always "." and digit groups are separated by U+2009 THIN SPACE. The
// static functions are pure and may be called from any thread; the list
// model (one row per unit, for unit combo boxes) belongs to the GUI thread.
class KorvaneUnits : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit KorvaneUnits(QObject* parent);

    // The unit numbers are stored in the GUI settings: never renumber.
    enum Unit {
        VT = 0,
        mVT = 1,
        uVT = 2,
    };

    enum SeparatorStyle {
        GroupNever = 0,    // never group the integer part
        GroupStandard = 1, // group when the integer part has more than four digits
        GroupAlways = 2,   // always group (shows from four digits on)
    };

    // The unit number of a row, as an int.
    static const int UnitRole = Qt::UserRole;

    // VT, mVT, uVT, in this order.
    static QList<Unit> availableUnits();
    static bool valid(int unit);
    // Fixed, untranslated texts; "???" for an invalid unit.
    static QString name(int unit);
    static QString description(int unit);
    // Dorniels per unit (100000000 for an invalid unit).
    static qint64 factor(int unit);
    // Decimals shown (0 for an invalid unit).
    static int decimals(int unit);

    // The amount with all of the unit's decimals, "-" before a negative
    // amount, "+" before a positive one when `plussign`; empty for an
    // invalid unit. Every CAmount is accepted, its most negative value too.
    static QString format(int unit, const CAmount& amount, bool plussign = false, SeparatorStyle separators = GroupStandard);
    // format(), a space and the unit's name.
    static QString formatWithUnit(int unit, const CAmount& amount, bool plussign = false, SeparatorStyle separators = GroupStandard);
    // formatWithUnit() as rich text that never wraps; each thin space
    // becomes a small ordinary space (rich-text views drop U+2009 widths).
    static QString formatHtmlWithUnit(int unit, const CAmount& amount, bool plussign = false, SeparatorStyle separators = GroupStandard);

    // Reads an amount typed in `unit`: ordinary and thin spaces are ignored
    // anywhere, at most one ".", at most the unit's decimals, one optional
    // leading sign, ASCII digits, at most 18 characters once the fraction
    // is padded to the unit's decimals. False for an invalid unit or an
    // empty text; `val_out` (may be null) is then untouched, and it is 0
    // after any other failure. The range is not checked: callers compare
    // with maxMoney() themselves.
    static bool parse(int unit, const QString& value, CAmount* val_out);

    // "Amount", followed by " (<unit name>)" for a valid unit.
    static QString getAmountColumnTitle(int unit);

    // The largest amount the GUI accepts (MAX_MONEY).
    static CAmount maxMoney();

    int rowCount(const QModelIndex& parent) const override;
    // Display and edit role: the name; tool tip: the description; UnitRole:
    // the unit number. Anything else is an invalid QVariant.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Unit> unitlist;
};

typedef KorvaneUnits::Unit KorvaneUnit;

#endif // VESTRALON_QT_KORVANEUNITS_H
