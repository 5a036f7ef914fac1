// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Display units: the format and parse tables, their bytes (thin space,
// Greek mu), the list model, and a cross-check of both directions against
// a decimal reference on random amounts and random texts.

#include <qt/korvaneunits.h>
#include <qt/test/util/guitest.h>

#include <limits>
#include <random>

namespace {

// Checks KorvaneUnits in both directions, amounts to text and text to amounts, along with its unit
// lookups and its use as a Qt list model. Qt Test runs the private slots one by one. Three of them
// hold hand-written expectations; the other two build a batch of random lines, hand it to
// units_ref.py in a single run and compare the answers by position, so input lines and remembered
// values must be appended in step. A failing QCOMPARE or QVERIFY returns from its slot at once,
// and the random tests lean on that before they index into the answers.
const QString TS = QString(QChar(0x2009));

} // namespace

// There are no members and no init or cleanup slots, so a slot can be run alone or in another
// order without changing its result.
class KorvaneUnitsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatTable()
    {
        // Worked row: 123456789012 in unit 0 is divided by 100000000, giving 1234 with remainder
        // 56789012. GroupStandard leaves a four-digit integer part joined and starts grouping at
        // five digits, while GroupAlways already splits 1234. The plus flag marks amounts above
        // zero, so 0 stays unsigned. The remainder is padded with zeros to the unit's decimals (5
        // in unit 2 is "0.05"), and an unknown unit gives an empty text.
        const struct {
            int unit;
            CAmount amount;
            bool plus;
            KorvaneUnits::SeparatorStyle sep;
            QString want;
        } cases[] = {
            {0, 100000000, false, KorvaneUnits::GroupStandard, "1.00000000"},
            {0, 0, false, KorvaneUnits::GroupStandard, "0.00000000"},
            {0, 0, true, KorvaneUnits::GroupAlways, "0.00000000"},
            {0, 1, true, KorvaneUnits::GroupStandard, "+0.00000001"},
            {2, 5, false, KorvaneUnits::GroupStandard, "0.05"},
            {0, 123456789012, false, KorvaneUnits::GroupStandard, "1234.56789012"},
            {0, 123456789012, false, KorvaneUnits::GroupAlways, "1" + TS + "234.56789012"},
            {0, 123456789012, false, KorvaneUnits::GroupNever, "1234.56789012"},
            {0, 1234500000000, false, KorvaneUnits::GroupStandard, "12" + TS + "345.00000000"},
            {0, 1234500000000, false, KorvaneUnits::GroupNever, "12345.00000000"},
            {0, 12300000000, false, KorvaneUnits::GroupAlways, "123.00000000"},
            {0, 1234567800000000, false, KorvaneUnits::GroupStandard, "12" + TS + "345" + TS + "678.00000000"},
            {2, 100000000, false, KorvaneUnits::GroupStandard, "1" + TS + "000" + TS + "000.00"},
            {1, 150000000, false, KorvaneUnits::GroupAlways, "1" + TS + "500.00000"},
            {0, -150000000, false, KorvaneUnits::GroupStandard, "-1.50000000"},
            {0, -150000000, true, KorvaneUnits::GroupStandard, "-1.50000000"},
            // The extremes of the type: no overflow in the magnitude.
            {0, std::numeric_limits<CAmount>::max(), false, KorvaneUnits::GroupNever, "92233720368.54775807"},
            {0, std::numeric_limits<CAmount>::min(), false, KorvaneUnits::GroupAlways, "-92" + TS + "233" + TS + "720" + TS + "368.54775808"},
            {2, std::numeric_limits<CAmount>::min(), false, KorvaneUnits::GroupNever, "-92233720368547758.08"},
            {3, 100000000, false, KorvaneUnits::GroupStandard, ""},
            {-1, 100000000, false, KorvaneUnits::GroupStandard, ""},
        };
        for (const auto& c : cases) {
            QCOMPARE(KorvaneUnits::format(c.unit, c.amount, c.plus, c.sep), c.want);
        }
        // The thin space is U+2009 and nothing else, as bytes.
        QCOMPARE(KorvaneUnits::format(0, 123456789012, false, KorvaneUnits::GroupAlways).toUtf8(), QByteArray("1\xE2\x80\x89" "234.56789012"));

        QCOMPARE(KorvaneUnits::formatWithUnit(1, 100000, false, KorvaneUnits::GroupStandard), QString("1.00000 mVT"));
        QCOMPARE(KorvaneUnits::formatWithUnit(7, 100000, false, KorvaneUnits::GroupStandard), QString(" ???"));
        // In HTML the grouping space becomes a nested 6pt span, and the outer nowrap span keeps
        // the number and its unit on one line.
        QCOMPARE(KorvaneUnits::formatHtmlWithUnit(0, 1234500000000, true, KorvaneUnits::GroupStandard),
                 QString("<span style='white-space: nowrap;'>+12<span style='white-space: nowrap; font-size: 6pt'> </span>345.00000000 VT</span>"));
    }

    void parseTable()
    {
        // A marker that no row expects as a parsed value, so a refused text that leaves the output
        // alone can be told from one that sets it to 0.
        const CAmount untouched = 4242;
        const QString bigUtf8Garbage = QString::fromUtf8("1\xff\xfe");
        // The decimals are padded to the unit's width and joined to the integer part, then
        // converted: ".5" in unit 0 becomes 50000000, and "." or a lone sign becomes zeros. There
        // are two kinds of refusal. A bad unit, an empty text, a second point, too many decimals
        // or more than 18 joined characters leave the output untouched; a text that gets as far as
        // the conversion and fails there writes 0. A sign counts as a character, so
        // "-9999999999.99999999" has 19 and is refused.
        const struct {
            int unit;
            QString text;
            bool ok;
            CAmount out; // what val_out holds afterwards
        } cases[] = {
            {0, "1", true, 100000000},
            {0, "1.", true, 100000000},
            {0, ".5", true, 50000000},
            {0, ".", true, 0},
            {0, "1 000", true, 100000000000},
            {0, "1" + TS + "000", true, 100000000000},
            {0, " 1 . 5 ", true, 150000000},
            {0, "   ", true, 0}, // not empty before the spaces go
            {0, "", false, untouched},
            {0, "-1.5", true, -150000000},
            {0, "+1.5", true, 150000000},
            {0, "-", true, 0},
            {0, "+", true, 0},
            {0, "0.00000001", true, 1},
            {1, "0.00001", true, 1},
            {2, "0.01", true, 1},
            {2, "1" + TS + "000" + TS + "000.00", true, 100000000},
            {0, "1.2.3", false, untouched},
            {0, "..", false, untouched},
            {0, "0.000000001", false, untouched},
            {2, "0.001", false, untouched},
            {1, "0.000001", false, untouched},
            {0, "1,5", false, 0},
            {0, "abc", false, 0},
            {0, "1e5", false, 0},
            {0, "--1", false, 0},
            {0, "1-", false, 0},
            {0, QString::fromUtf8("\xE2\x88\x92") + "1", false, 0}, // U+2212 MINUS SIGN
            {0, QString::fromUtf8("\xEF\xBC\x91"), false, 0},        // U+FF11 FULLWIDTH DIGIT ONE
            {0, "\t1", false, 0},
            {0, "1\n", false, 0},
            {0, bigUtf8Garbage, false, 0},
            // 10 integer digits and 8 decimals: 18 characters joined.
            {0, "9999999999.99999999", true, 999999999999999999},
            {0, "-999999999.99999999", true, -99999999999999999},
            // 19 characters joined: refused before conversion.
            {0, "10000000000.00000000", false, untouched},
            {0, "10000000000", false, untouched},
            {0, "-9999999999.99999999", false, untouched},
            {2, "9999999999999999999", false, untouched},
            {0, QString(1 << 20, QChar('1')), false, untouched},
            {3, "1", false, untouched},
            {-1, "1", false, untouched},
        };
        for (const auto& c : cases) {
            CAmount out = untouched;
            // The message is cut to 40 characters because one row is a text of 1048576 digits.
            QVERIFY2(KorvaneUnits::parse(c.unit, c.text, &out) == c.ok, qPrintable(c.text.left(40)));
            QVERIFY2(out == c.out, qPrintable(c.text.left(40)));
            // A null output pointer must be accepted and must not change the verdict.
            QCOMPARE(KorvaneUnits::parse(c.unit, c.text, nullptr), c.ok);
        }
    }

    void unitTable()
    {
        // The order matters as well as the content, since QList compares element by element.
        QCOMPARE(KorvaneUnits::availableUnits(), (QList<KorvaneUnits::Unit>{KorvaneUnits::VT, KorvaneUnits::mVT, KorvaneUnits::uVT}));
        // Name of unit 2: U+03BC GREEK SMALL LETTER MU (CE BC), not the
        // micro sign U+00B5 (C2 B5).
        QCOMPARE(KorvaneUnits::name(2).toUtf8(), QByteArray("\xCE\xBC" "VT"));
        QCOMPARE(KorvaneUnits::description(1).toUtf8(), QByteArray("Milli-Vestralons (1 / 1\xE2\x80\x89" "000)"));
        QCOMPARE(KorvaneUnits::description(2).toUtf8(), QByteArray("Micro-Vestralons (1 / 1\xE2\x80\x89" "000\xE2\x80\x89" "000)"));
        // Some expected texts in this table come from name() and description() themselves, so
        // those rows prove little alone; the byte comparisons above are what pin them. An unknown
        // unit keeps the factor 100000000 but has 0 decimals, and its title drops the parentheses.
        const struct {
            int unit;
            bool valid;
            QString name, description;
            qint64 factor;
            int decimals;
            QString title;
        } cases[] = {
            {0, true, "VT", "Vestralons", 100000000, 8, "Amount (VT)"},
            {1, true, "mVT", KorvaneUnits::description(1), 100000, 5, "Amount (mVT)"},
            {2, true, KorvaneUnits::name(2), KorvaneUnits::description(2), 100, 2, "Amount (" + KorvaneUnits::name(2) + ")"},
            {3, false, "???", "???", 100000000, 0, "Amount"},
            {-1, false, "???", "???", 100000000, 0, "Amount"},
        };
        for (const auto& c : cases) {
            QCOMPARE(KorvaneUnits::valid(c.unit), c.valid);
            QCOMPARE(KorvaneUnits::name(c.unit), c.name);
            QCOMPARE(KorvaneUnits::description(c.unit), c.description);
            QCOMPARE(KorvaneUnits::factor(c.unit), c.factor);
            QCOMPARE(KorvaneUnits::decimals(c.unit), c.decimals);
            QCOMPARE(KorvaneUnits::getAmountColumnTitle(c.unit), c.title);
        }
        // In the base unit this is 25000000 VT, at 100000000 per VT.
        QCOMPARE(KorvaneUnits::maxMoney(), CAmount{2500000000000000});
    }

    void listModel()
    {
        KorvaneUnits model(nullptr);
        QCOMPARE(model.rowCount(QModelIndex()), 3);
        const QModelIndex row2 = model.index(2, 0);
        QCOMPARE(model.data(row2, Qt::DisplayRole).toString(), KorvaneUnits::name(2));
        QCOMPARE(model.data(row2, Qt::EditRole).toString(), KorvaneUnits::name(2));
        QCOMPARE(model.data(row2, Qt::ToolTipRole).toString(), KorvaneUnits::description(2));
        const QVariant unit = model.data(row2, KorvaneUnits::UnitRole);
        // toInt() would also convert other stored types, so the type is checked separately:
        // readers of this role get a plain int.
        QCOMPARE(unit.userType(), int(QMetaType::Int));
        QCOMPARE(unit.toInt(), 2);
        QVERIFY(!model.data(row2, Qt::DecorationRole).isValid());
        // A row past the end and a default index must both give an invalid QVariant.
        QVERIFY(!model.data(model.index(3, 0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
        // 256 is the value of Qt::UserRole, the first role number Qt leaves to applications.
        QCOMPARE(KorvaneUnits::UnitRole, 256);
        QVERIFY(!(model.flags(row2) & Qt::ItemIsEditable));
    }

    // 10,000 random amounts per unit (mixed magnitudes, every style, with
    // and without the plus sign) against the decimal reference, and each
    // formatted text read back.
    void formatMatchesDecimal()
    {
        // The fixed seed gives the same amounts on every run, so a failure can be repeated.
        std::mt19937_64 rng(0x5eed);
        QByteArray input;
        QList<QString> mine;
        QList<QPair<int, CAmount>> amounts;
        for (int unit = 0; unit < 3; ++unit) {
            for (int i = 0; i < 10000; ++i) {
                CAmount amount;
                // Uniform 64-bit values are almost all huge, so the kinds are mixed: below 1000,
                // within the money range, shifted right by 0 to 63 bits to spread the lengths (a
                // shift of 60 leaves less than 16), and raw.
                switch (i % 4) {
                case 0: amount = static_cast<CAmount>(rng() % 1000); break;
                case 1: amount = static_cast<CAmount>(rng() % (KorvaneUnits::maxMoney() + 1)); break;
                case 2: amount = static_cast<CAmount>(rng() >> (rng() % 64)); break;
                default: amount = static_cast<CAmount>(rng()); break; // any sign and size
                }
                // 7 and 4 share no factor, so the sign flip reaches all four kinds above: i = 0,
                // 7, 14 and 21 fall on kinds 0, 3, 2 and 1.
                if (i % 7 == 0) amount = -amount;
                const bool plus = rng() & 1;
                const auto sep = static_cast<KorvaneUnits::SeparatorStyle>(rng() % 3);
                // One line per case: unit, amount, plus flag, separator style. The field order is
                // the contract with the script.
                input += QByteArray::number(unit) + ' ' + QByteArray::number(qlonglong(amount)) + ' ' + (plus ? "1 " : "0 ") + QByteArray::number(int(sep)) + '\n';
                mine.append(KorvaneUnits::format(unit, amount, plus, sep));
                amounts.append({unit, amount});
            }
        }
        bool ok = false;
        const QList<QByteArray> want = GuiTest::RunPython("units_ref.py", {"format"}, input, &ok).split('\n');
        QVERIFY(ok);
        // Greater is allowed because split() yields an extra empty element after a final newline.
        // Too few answers must stop here, before want[i] is read.
        QVERIFY(want.size() >= mine.size());
        for (int i = 0; i < mine.size(); ++i) {
            QCOMPARE(mine[i].toUtf8(), want[i]);
            // Every value within 18 joined characters reads back exactly.
            CAmount back = 0;
            const int unit = amounts[i].first;
            const CAmount amount = amounts[i].second;
            // The text may carry thin spaces and a sign, so this also shows that parse accepts
            // what format writes.
            const bool fits = KorvaneUnits::parse(unit, mine[i], &back);
            if (fits) {
                QCOMPARE(back, amount);
            } else {
                // Only beyond 17 digits, which no amount of the money range needs.
                QVERIFY(amount > 99999999999999999 || amount < -9999999999999999);
            }
            // The upper limit has 16 digits, so even with a sign it needs 17 characters and stays
            // under the limit of 18.
            if (amount >= 0 && amount <= KorvaneUnits::maxMoney()) QVERIFY(fits);
        }
    }

    // Random texts over the characters that matter (digits, points, signs,
    // spaces, thin spaces, letters, commas, tabs, a Unicode minus, non-BMP
    // characters) against the reference, also for whether the output is
    // written.
    void parseMatchesReference()
    {
        // Repeating the digits four times and the point three times makes plausible numbers
        // common: 40 of the 54 UTF-16 units are digits. The literal is split before "a" because
        // that letter is a hex digit and would extend the escape.
        const QString alphabet = QString::fromUtf8("0123456789012345678901234567890123456789...+-  \xE2\x80\x89" "a,\t\xE2\x88\x92\xF0\x9F\x98\x80");
        std::mt19937 rng(7);
        QByteArray input;
        QList<QPair<int, QString>> texts;
        for (int i = 0; i < 30000; ++i) {
            const int unit = i % 3;
            QString text;
            const int len = rng() % 24;
            while (text.size() < len) {
                const QChar c = alphabet.at(rng() % alphabet.size());
                // at() picks single UTF-16 units, and the last character occupies two. Its high
                // half adds the whole pair and its low half is skipped and drawn again. A lone
                // half would not survive toUtf8(), and the script would then judge a different
                // text. A pair can take the text one unit past len.
                if (c.isHighSurrogate()) {
                    text += QString::fromUtf8("\xF0\x9F\x98\x80");
                } else if (!c.isLowSurrogate()) {
                    text += c;
                }
            }
            // Hex keeps spaces and tabs in the text from being mistaken for field breaks. An empty
            // text leaves nothing after the space.
            input += QByteArray::number(unit) + ' ' + text.toUtf8().toHex() + '\n';
            texts.append({unit, text});
        }
        bool ok = false;
        const QList<QByteArray> want = GuiTest::RunPython("units_ref.py", {"parse"}, input, &ok).split('\n');
        QVERIFY(ok);
        QVERIFY(want.size() >= texts.size());
        int accepted = 0;
        for (int i = 0; i < texts.size(); ++i) {
            CAmount out = 4242;
            const bool res = KorvaneUnits::parse(texts[i].first, texts[i].second, &out);
            QByteArray got;
            // The outcome is turned into one word or phrase so that verdict and output are
            // compared together: 1.5 in unit 0 reads "ok 150000000", while a refusal says whether
            // the marker survived, became 0 or was overwritten with something else.
            if (res) {
                got = "ok " + QByteArray::number(qlonglong(out));
                ++accepted;
            } else {
                got = out == 4242 ? "untouched" : (out == 0 ? "zero" : "written " + QByteArray::number(qlonglong(out)));
            }
            QVERIFY2(got == want[i], qPrintable(texts[i].second + " -> " + got + " / " + want[i]));
        }
        // The random texts reach the accepting paths often enough to matter.
        QVERIFY(accepted > 1000);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated moc code is included below, after
// the full class definition it needs.
VESTRALON_QTEST_MAIN(KorvaneUnitsTests)
#include "korvaneunits_tests.moc"
