// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The amount field under real key clicks: what typing is refused, the comma
// that types a point, unit changes, steps and their limits, the error
// colour, read-only mode and the user property.

#include <qt/korvaneamountfield.h>
#include <qt/korvaneunits.h>
#include <qt/qvaluecombobox.h>
#include <qt/test/util/guitest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSignalSpy>

#include <limits>
#include <memory>

namespace {

const QString TS = QString(QChar(0x2009));

// stepEnabled() is protected; a member pointer taken through a subclass
// that names it calls the spin box's own override.
struct StepPeek : QAbstractSpinBox {
    using QAbstractSpinBox::stepEnabled;
};

QAbstractSpinBox::StepEnabled Steps(const QAbstractSpinBox* spin)
{
    const auto fn = &StepPeek::stepEnabled;
    return (spin->*fn)();
}

struct Field {
    std::unique_ptr<KorvaneAmountField> field{new KorvaneAmountField()};
    QAbstractSpinBox* spin{field->findChild<QAbstractSpinBox*>()};
    QLineEdit* edit{spin->findChild<QLineEdit*>()};
    QValueComboBox* unit{field->findChild<QValueComboBox*>()};

    Field()
    {
        field->show();
        spin->setFocus();
    }
    QString text() const { return edit->text(); }
    void type(const QString& keys)
    {
        edit->clear();
        // Key clicks; characters beyond ASCII, which have no key code,
        // arrive as key events carrying only their text.
        for (const QChar c : keys) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(spin, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, spin, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
};

} // namespace

class AmountFieldTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typingIsFilteredPerUnit()
    {
        Field f;
        const struct {
            int unit;
            QString keys;
            QString want; // the text after the clicks
            CAmount value;
            bool valid;
        } cases[] = {
            {0, "1,5", "1.5", 150000000, true},               // a comma types the point
            {0, "0.123456789", "0.12345678", 12345678, true}, // the ninth decimal is refused
            {0, "1.2.3", "1.23", 123000000, true},            // the second point is refused
            {0, "1a2", "12", 1200000000, true},               // letters are refused
            {0, "250000001", "25000000", KorvaneUnits::maxMoney(), true}, // above the maximum
            {0, "25000000.00000001", "25000000.0000000", KorvaneUnits::maxMoney(), true},
            {0, "-", "-", 0, true},                           // a sign alone reads as 0
            {0, "+", "+", 0, true},
            {0, "-1", "-", 0, true},                          // but a negative amount is refused
            {0, "-0", "-0", 0, true},
            {0, "1234567890123456789", "12345678", 1234567800000000, true},
            {1, "0.123456", "0.12345", 12345, true},          // mVT: 5 decimals
            {2, "12.345", "12.34", 1234, true},               // uVT: 2 decimals
            {2, "250000000000001", "25000000000000", KorvaneUnits::maxMoney(), true},
            {0, QString::fromUtf8("\xE2\x88\x92") + "1", "1", 100000000, true}, // U+2212 refused
            {0, " 1 2", " 1 2", 1200000000, true},            // spaces are taken and ignored
        };
        for (const auto& c : cases) {
            f.field->setDisplayUnit(c.unit);
            f.type(c.keys);
            QVERIFY2(f.text() == c.want, qPrintable(c.keys + " -> " + f.text()));
            bool valid = false;
            QCOMPARE(f.field->value(&valid), qint64(c.value));
            QCOMPARE(valid, c.valid);
        }
    }

    void pastesAreRefusedWhole()
    {
        Field f;
        const QString pastes[] = {
            "1.2.3",
            "0.000000001",
            "1234567890123456789",
            "-5",
            QString::fromUtf8("\xE2\x88\x92") + "5",
            QString(1 << 20, QChar('7')),
            QString::fromUtf8("1\xff"),
            "1\n",
        };
        for (const QString& p : pastes) {
            f.edit->setText("4");
            f.edit->end(false);
            f.edit->insert(p);
            QCOMPARE(f.text(), QString("4"));
        }
        f.edit->insert("  " + TS);
        QCOMPARE(f.text(), QString("4  " + TS));
        QCOMPARE(f.field->value(), qint64(400000000));
    }

    void unitChangeRewritesOrClears()
    {
        Field f;
        QSignalSpy spy(f.field.get(), &KorvaneAmountField::valueChanged);
        f.type("1.5");
        QCOMPARE(spy.count(), 3); // every edit
        spy.clear();
        f.field->setDisplayUnit(KorvaneUnits::mVT);
        QCOMPARE(f.text(), QString("1" + TS + "500.00000"));
        QCOMPARE(f.text().toUtf8(), QByteArray("1\xE2\x80\x89" "500.00000"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.field->value(), qint64(150000000));
        QCOMPARE(f.unit->toolTip(), KorvaneUnits::description(KorvaneUnits::mVT));
        f.field->setDisplayUnit(KorvaneUnits::uVT);
        QCOMPARE(f.text(), QString("1" + TS + "500" + TS + "000.00"));
        QCOMPARE(f.field->value(), qint64(150000000));

        // The smallest amount survives every unit: 1 dorniel is 0.01 uVT.
        f.field->setDisplayUnit(KorvaneUnits::VT);
        f.field->setValue(1);
        f.field->setDisplayUnit(KorvaneUnits::uVT);
        QCOMPARE(f.text(), QString("0.01"));

        // Empty or invalid text: cleared, no signal.
        spy.clear();
        f.edit->clear();
        f.field->setDisplayUnit(KorvaneUnits::VT);
        QCOMPARE(f.text(), QString());
        f.edit->setText("junk");
        f.field->setDisplayUnit(KorvaneUnits::mVT);
        QCOMPARE(f.text(), QString());
        QCOMPARE(spy.count(), 0);

        // clear() empties and selects VT again.
        f.field->setValue(100000);
        f.field->clear();
        QCOMPARE(f.text(), QString());
        QCOMPARE(f.unit->value().toInt(), int(KorvaneUnits::VT));
    }

    void leavingTheFieldCanonicalises()
    {
        Field f;
        const struct {
            QString keys, want;
        } cases[] = {
            {"5", "5.00000000"},
            {"12345.5", "12" + TS + "345.50000000"},
            {"-", "0.00000000"},
            {".", "0.00000000"},
        };
        for (const auto& c : cases) {
            f.type(c.keys);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(f.spin, &out);
            QCOMPARE(f.text(), c.want);
            f.spin->setFocus();
            f.type(c.keys);
            QTest::keyClick(f.spin, Qt::Key_Return);
            QCOMPARE(f.text(), c.want);
        }
        // An invalid text is left as it is.
        f.edit->setText("-1");
        QTest::keyClick(f.spin, Qt::Key_Return);
        QCOMPARE(f.text(), QString("-1"));
    }

    void stepsAndTheirLimits()
    {
        Field f;
        // Empty: only up.
        QCOMPARE(Steps(f.spin) & QAbstractSpinBox::StepUpEnabled, QAbstractSpinBox::StepUpEnabled);
        QVERIFY(!(Steps(f.spin) & QAbstractSpinBox::StepDownEnabled));
        QTest::keyClick(f.spin, Qt::Key_Up);
        QCOMPARE(f.text(), QString("0.00100000"));
        f.field->setValue(50000);
        QCOMPARE(f.text(), QString("0.00050000"));
        QTest::keyClick(f.spin, Qt::Key_Down);
        QCOMPARE(f.text(), QString("0.00000000"));
        QCOMPARE(Steps(f.spin), QAbstractSpinBox::StepUpEnabled);
        QTest::keyClick(f.spin, Qt::Key_Down); // no step below 0
        QCOMPARE(f.text(), QString("0.00000000"));

        f.field->setValue(KorvaneUnits::maxMoney() - 1);
        f.spin->stepBy(3);
        QCOMPARE(f.text(), QString("25" + TS + "000" + TS + "000.00000000"));
        QCOMPARE(f.field->value(), qint64(KorvaneUnits::maxMoney()));
        QCOMPARE(Steps(f.spin), QAbstractSpinBox::StepDownEnabled);

        // Huge steps clamp instead of wrapping around.
        f.field->setSingleStep(std::numeric_limits<CAmount>::max());
        f.field->setValue(5);
        f.spin->stepBy(-100);
        QCOMPARE(f.field->value(), qint64(0));
        f.spin->stepBy(std::numeric_limits<int>::max());
        QCOMPARE(f.field->value(), qint64(KorvaneUnits::maxMoney()));
        f.field->setSingleStep(100000000);
        f.field->setValue(0);
        f.spin->stepBy(2);
        QCOMPARE(f.text(), QString("2.00000000"));

        // An invalid text enables no step; stepping treats it as 0.
        f.edit->setText("-1");
        QCOMPARE(Steps(f.spin), QAbstractSpinBox::StepNone);
        f.spin->stepBy(1);
        QCOMPARE(f.text(), QString("1.00000000"));
    }

    void readOnlyKeepsTheUnitUsable()
    {
        Field f;
        f.field->setValue(150000000);
        f.field->setReadOnly(true);
        QCOMPARE(Steps(f.spin), QAbstractSpinBox::StepNone);
        QTest::keyClick(f.spin, Qt::Key_Up);
        QTest::keyClicks(f.spin, "9");
        QCOMPARE(f.text(), QString("1.50000000"));
        QVERIFY(f.unit->isEnabled());
        f.field->setDisplayUnit(KorvaneUnits::mVT);
        QCOMPARE(f.text(), QString("1" + TS + "500.00000"));

        f.field->setEnabled(false);
        QVERIFY(!f.spin->isEnabled());
        QVERIFY(!f.unit->isEnabled());
    }

    void errorColourAndFocus()
    {
        Field f;
        bool valid = true;
        QCOMPARE(f.field->value(&valid), qint64(0));
        QVERIFY(!valid);
        QVERIFY(!f.field->validate());
        QCOMPARE(f.spin->styleSheet(), QString("background:#FF8080"));
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(f.spin, &in);
        QCOMPARE(f.spin->styleSheet(), QString());
        f.field->setValue(1);
        QVERIFY(f.field->validate());
        QCOMPARE(f.spin->styleSheet(), QString());
    }

    void propertyTabChainAndSize()
    {
        Field f;
        const QMetaProperty prop = f.field->metaObject()->userProperty();
        QCOMPARE(QByteArray(prop.name()), QByteArray("value"));
        QCOMPARE(prop.userType(), int(QMetaType::LongLong));
        QVERIFY(prop.hasNotifySignal());
        QVERIFY(prop.write(f.field.get(), QVariant(qlonglong(123456789))));
        QCOMPARE(f.text(), QString("1.23456789"));
        QCOMPARE(prop.read(f.field.get()).toLongLong(), qlonglong(123456789));

        QLineEdit* before = new QLineEdit(f.field.get());
        QCOMPARE(f.field->setupTabChain(before), static_cast<QWidget*>(f.unit));
        QCOMPARE(before->nextInFocusChain(), static_cast<QWidget*>(f.spin));
        QCOMPARE(f.field->focusProxy(), static_cast<QWidget*>(f.spin));
        QCOMPARE(f.unit->count(), 3);
        QCOMPARE(f.unit->itemText(2), KorvaneUnits::name(2));

        // Wide enough for the widest amount, and not the spin box's own
        // guess from an empty text.
        const QSize hint = f.spin->minimumSizeHint();
        const int widest = f.spin->fontMetrics().horizontalAdvance(KorvaneUnits::format(0, KorvaneUnits::maxMoney(), false, KorvaneUnits::GroupAlways));
        QVERIFY(hint.width() > widest);
        QCOMPARE(f.spin->minimumSizeHint(), hint);
        QCOMPARE(f.spin->maximumWidth(), std::max(170, hint.width()));
        QCOMPARE(f.spin->alignment(), Qt::AlignRight);
    }

    void largestAmountShowsWholeInEveryUnit()
    {
        // The field at its narrowest, holding the largest amount: its text
        // (what the user reads) fits the edit, which keeps 2 pixels free on
        // each side.
        for (const KorvaneUnits::Unit unit : KorvaneUnits::availableUnits()) {
            Field f;
            f.field->setDisplayUnit(unit);
            f.field->setValue(KorvaneUnits::maxMoney());
            f.spin->resize(f.spin->minimumSizeHint());
            f.field->resize(f.field->minimumSizeHint());
            QTRY_VERIFY(f.spin->width() <= f.spin->maximumWidth());
            const QString want = KorvaneUnits::format(unit, KorvaneUnits::maxMoney(), false, KorvaneUnits::GroupAlways);
            QCOMPARE(f.text(), want);
            const int need = f.edit->fontMetrics().horizontalAdvance(f.text());
            QVERIFY2(need <= f.edit->width() - 4,
                     qPrintable(QString("%1: %2 of %3").arg(KorvaneUnits::name(unit)).arg(need).arg(f.edit->width() - 4)));
        }
    }
};

VESTRALON_QTEST_MAIN(AmountFieldTests)
#include "amountfield_tests.moc"
