// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Validated inputs: the address entry validator's cleaning and refusals,
// the check validator, the line edit that turns red only after the user
// leaves it, and the combo box whose value is its item data.

#include <qt/guiconstants.h>
#include <qt/guiutil.h>
#include <qt/korvaneaddressvalidator.h>
#include <qt/qvalidatedlineedit.h>
#include <qt/qvaluecombobox.h>
#include <qt/test/util/guitest.h>

#include <common/base58.h>
#include <common/chainparams.h>

#include <QClipboard>
#include <QMetaProperty>

namespace {

// Encodes a key hash of 20 equal bytes under the chain parameters in force at the call. The same
// fill gives the same text on one network but may give another after SelectParams, which
// checkValidatorNeedsWholeAddress relies on.
std::string ValidAddress(unsigned char fill)
{
    return CKorvaneAddress(CTxDestination(CKeyID(uint160(std::vector<unsigned char>(20, fill))))).ToString();
}

// The same text with its last character changed: well formed, wrong
// checksum.
QString BadChecksum(const std::string& addr)
{
    QString s = QString::fromStdString(addr);
    // A final z becomes y and any other character becomes z, so the text always changes. Both
    // letters are in the base58 alphabet, so only the checksum can be at fault. The text must not
    // be empty.
    s[s.size() - 1] = s.at(s.size() - 1) == QChar('z') ? QChar('y') : QChar('z');
    return s;
}

void FocusOut(QWidget* w)
{
    // sendEvent runs the widget's handler before it returns, so the cases can check the result on
    // the next line without showing or activating a window.
    QFocusEvent evt(QEvent::FocusOut);
    QApplication::sendEvent(w, &evt);
}

void FocusIn(QWidget* w)
{
    QFocusEvent evt(QEvent::FocusIn);
    QApplication::sendEvent(w, &evt);
}

} // namespace

// Each case builds its own validators and widgets. What they share is process-wide: the selected
// chain parameters and the clipboard.
class ValidatedInputsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryValidatorCleansAndRefuses()
    {
        const QString addr = QString::fromStdString(ValidAddress(0x42));
        // Each row holds the text given, the state wanted and the text wanted afterwards. Spaces,
        // line breaks and zero-width characters are removed before judging, while a refused text
        // stays as it was. Blanks alone end up empty yet Acceptable, whereas a text that was empty
        // from the start is Intermediate.
        const struct {
            QString in;
            QValidator::State want;
            QString cleaned;
        } rows[] = {
            {"", QValidator::Intermediate, ""},
            {" " + addr, QValidator::Acceptable, addr},
            {addr + "\n", QValidator::Acceptable, addr},
            {addr + "\r\n", QValidator::Acceptable, addr},
            {addr.left(5) + QChar(0x200B) + addr.mid(5), QValidator::Acceptable, addr},
            {QChar(0xFEFF) + addr, QValidator::Acceptable, addr},
            {addr.left(3) + "\t" + QChar(0x00A0) + QChar(0x2009) + QChar(0x0085) + addr.mid(3), QValidator::Acceptable, addr},
            {"   \n", QValidator::Acceptable, ""},
            {"abc", QValidator::Acceptable, "abc"},
            {"ab0", QValidator::Invalid, "ab0"},
            {"abO", QValidator::Invalid, "abO"},
            {"abI", QValidator::Invalid, "abI"},
            {"abl", QValidator::Invalid, "abl"},
            {"ab-", QValidator::Invalid, "ab-"},
            {QString::fromUtf8("ab\xc3\xa9"), QValidator::Invalid, QString::fromUtf8("ab\xc3\xa9")},
            {QString::fromUtf8("\xd0\x90"), QValidator::Invalid, QString::fromUtf8("\xd0\x90")}, // Cyrillic A, a look-alike
            {QString::fromUtf8("\xef\xbc\x91"), QValidator::Invalid, QString::fromUtf8("\xef\xbc\x91")}, // fullwidth 1
        };
        KorvaneAddressEntryValidator v(nullptr);
        for (const auto& row : rows) {
            // validate() rewrites its argument, so it gets a copy and the row stays const.
            QString input = row.in;
            int pos = 0;
            QCOMPARE(v.validate(input, pos), row.want);
            QCOMPARE(input, row.cleaned);
        }
    }

    void checkValidatorNeedsWholeAddress()
    {
        const std::string addr = ValidAddress(0x42);
        // SelectParams changes global state: the second address is made under main, then regtest
        // is selected again before any validation here and for the cases that follow. The last row
        // allows for both networks encoding the hash alike, when the main address must pass too.
        SelectParams("main");
        const QString mainAddr = QString::fromStdString(ValidAddress(0x42));
        SelectParams("regtest");
        const struct {
            QString in;
            QValidator::State want;
        } rows[] = {
            {QString::fromStdString(addr), QValidator::Acceptable},
            {BadChecksum(addr), QValidator::Invalid},
            {QString::fromStdString(addr).left(20), QValidator::Invalid},
            {"", QValidator::Invalid},
            {mainAddr, mainAddr == QString::fromStdString(addr) ? QValidator::Acceptable : QValidator::Invalid},
        };
        // Unlike the entry validator, this one has no half-way state here: an empty text and the
        // first 20 characters of a good address are both Invalid.
        KorvaneAddressCheckValidator v(nullptr);
        for (const auto& row : rows) {
            QString input = row.in;
            int pos = 0;
            QCOMPARE(v.validate(input, pos), row.want);
        }
    }

    void addressFieldTurnsRedOnlyAfterLeaving()
    {
        QWidget parent;
        QValidatedLineEdit edit(&parent);
        GUIUtil::setupAddressWidget(&edit, &parent);
        QSignalSpy spy(&edit, &QValidatedLineEdit::validationDidChange);

        // Empty: never shown as invalid.
        FocusOut(&edit);
        // The check validator refuses an empty text, yet the field leaves it unmarked.
        QCOMPARE(edit.styleSheet(), QString());
        QVERIFY(edit.isValid());
        // The signal comes on leaving the field even though the shown state did not change.
        QCOMPARE(spy.size(), 1);

        // Well formed but wrongly checksummed.
        const std::string good = ValidAddress(0x42);
        edit.setText(BadChecksum(good));
        QVERIFY(edit.isValid()); // still being typed: the shown state
        FocusOut(&edit);
        QCOMPARE(edit.styleSheet(), QString(STYLE_INVALID));
        QVERIFY(!edit.isValid());

        // The first keystroke shows it valid again; so does coming back.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.styleSheet(), QString());
        QVERIFY(edit.isValid());
        // The text is now one character shorter and still no address, so leaving marks it again:
        // the keystroke had only reset the look.
        FocusOut(&edit);
        QCOMPARE(edit.styleSheet(), QString(STYLE_INVALID));
        FocusIn(&edit);
        QCOMPARE(edit.styleSheet(), QString());

        // The right address.
        edit.setText(QString::fromStdString(good));
        FocusOut(&edit);
        QCOMPARE(edit.styleSheet(), QString());
        QVERIFY(edit.isValid());

        // clear() shows it valid.
        edit.setText(BadChecksum(good));
        FocusOut(&edit);
        // The field is red at this point, and clear() alone must remove the mark, with no focus
        // event after it.
        edit.clear();
        QCOMPARE(edit.styleSheet(), QString());
        QCOMPARE(edit.text(), QString());
    }

    void disabledFieldShowsValid()
    {
        QWidget parent;
        QValidatedLineEdit edit(&parent);
        GUIUtil::setupAddressWidget(&edit, &parent);
        QSignalSpy spy(&edit, &QValidatedLineEdit::validationDidChange);
        edit.setText(BadChecksum(ValidAddress(0x42)));
        FocusOut(&edit);
        QCOMPARE(edit.styleSheet(), QString(STYLE_INVALID));
        // Setting the text and leaving the field may already have signalled, so later counts are
        // taken relative to this one.
        const int before = spy.size();
        edit.setEnabled(false);
        QCOMPARE(edit.styleSheet(), QString());
        QVERIFY(!edit.isEnabled());
        QCOMPARE(spy.size(), before);
        // Disabling removed the red silently. Enabling checks the unchanged text again, so the
        // mark returns with exactly one more signal.
        edit.setEnabled(true);
        QCOMPARE(edit.styleSheet(), QString(STYLE_INVALID));
        QCOMPARE(spy.size(), before + 1);
    }

    void typingAndPasting()
    {
        QWidget parent;
        QValidatedLineEdit edit(&parent);
        GUIUtil::setupAddressWidget(&edit, &parent);
        // Refused characters have no effect.
        QTest::keyClicks(&edit, "ab0OIl-c");
        QCOMPARE(edit.text(), QString("abc"));
        for (const char* text : {"\xc3\xa9", "\xd0\x90"}) { // e acute, Cyrillic A
            // QTest's key helpers work from ASCII characters, so these two letters are sent as
            // hand-made events that carry the text itself.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(text));
            QApplication::sendEvent(&edit, &key);
        }
        QCOMPARE(edit.text(), QString("abc"));

        // A pasted address with a leading space, a zero-width space inside
        // and a trailing line break arrives bare.
        const QString addr = QString::fromStdString(ValidAddress(0x42));
        for (const QString& pasted : {" " + addr + "\n", addr.left(7) + QChar(0x200B) + addr.mid(7), QChar(0xFEFF) + addr + "\r\n"}) {
            // paste() inserts at the cursor, so the "abc" typed above, or the address from the
            // previous round, would otherwise stay in the text.
            edit.clear();
            QApplication::clipboard()->setText(pasted);
            edit.paste();
            QCOMPARE(edit.text(), addr);
            FocusOut(&edit);
            QVERIFY(edit.isValid());
            QCOMPARE(edit.styleSheet(), QString());
        }
    }

    void lineEditWithoutCheckValidator()
    {
        // A plain validated field (a proxy address, say): only its own
        // validator decides, and an unacceptable text turns it red.
        QValidatedLineEdit edit(nullptr);
        edit.setValidator(new QIntValidator(1, 100, &edit));
        edit.setText("5");
        FocusOut(&edit);
        QVERIFY(edit.isValid());
        // setText is not held back by the validator, so 500 gets into the field although it is
        // above 100, and is judged on leaving.
        edit.setText("500");
        FocusOut(&edit);
        QCOMPARE(edit.styleSheet(), QString(STYLE_INVALID));
        QVERIFY(!edit.isValid());
        // setValid sets only the shown state: the text is still 500.
        edit.setValid(true);
        QCOMPARE(edit.styleSheet(), QString());
    }

    void valueComboBox()
    {
        QValueComboBox box;
        // Qt's item delegates and QDataWidgetMapper read and write an editor through its user
        // property, so this must be the item data and not the shown text.
        QCOMPARE(QString(box.metaObject()->userProperty().name()), QString("value"));
        QVERIFY(!box.value().isValid());
        box.addItem("VT", 0);
        box.addItem("mVT", 1);
        box.addItem("uVT", 2);
        // The spy starts after the items are in, because the first one added to an empty box
        // becomes current by itself.
        QSignalSpy spy(&box, &QValueComboBox::valueChanged);
        QCOMPARE(box.value(), QVariant(0));
        box.setValue(2);
        QCOMPARE(box.currentIndex(), 2);
        QCOMPARE(box.value(), QVariant(2));
        QCOMPARE(spy.size(), 1);
        box.setValue(2); // no change of index, no signal
        QCOMPARE(spy.size(), 1);
        box.setValue(7); // no item has it
        QCOMPARE(box.currentIndex(), -1);
        QVERIFY(!box.value().isValid());
        // Going from index 2 to no selection counts as a change, so the signal fires here too.
        QCOMPARE(spy.size(), 2);
        box.setCurrentIndex(1); // as the user would
        QCOMPARE(box.value(), QVariant(1));
        QCOMPARE(spy.size(), 3);

        // Another role.
        box.setItemData(0, "zero", Qt::UserRole + 1);
        // Lookups now use the new role, under which only item 0 has data. The match is exact, so
        // "zero" selects index 0 while "ZERO" finds nothing and clears the selection.
        box.setRole(Qt::UserRole + 1);
        box.setValue("zero");
        QCOMPARE(box.currentIndex(), 0);
        box.setValue("ZERO");
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.property("value"), QVariant());
    }
};

VESTRALON_QTEST_MAIN(ValidatedInputsTests)
#include "validatedinputs_tests.moc"
