// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_KEYBOARD_H
#define VESTRALON_QT_TEST_UTIL_KEYBOARD_H

// Keyboard checks of a shown window, for the GUI's QtTest programs. Each
// returns the faults it found, one line each (empty when none), so that a
// case can name the window and state in its failure.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace GuiTest {

// A control that answers an Alt letter: `index` is the tab of a tab bar or
// the menu of a menu bar, -1 for any other control.
struct AltTarget {
    QWidget* widget;
    int index;
};

// The Alt letters a user can press in `window` now (upper case), each with
// the controls that answer it: buttons and check boxes by their text,
// labels by their text (for their buddy), the tabs of shown tab bars and the
// menu bar's menus. Only shown, enabled controls count (Qt ignores the
// others).
QMap<QChar, QList<AltTarget>> AltLetters(QWidget* window);

// Every Alt letter of `window` belongs to one control, and pressing it (at
// the focus widget) acts at the first press: a check box or radio button
// toggles, a label's buddy gets the focus, a tab becomes current, a push or
// tool button is pressed (its press swallowed, so that nothing opens or
// closes); and every shown button, check box and tab with a text that Tab
// reaches, and every label of a field, has a letter. The window is left as
// it was found.
QStringList CheckAltKeys(QWidget* window);

// Tab from the focus widget round the whole chain: every widget it stops at
// looks different with the focus than without it (the keyboard user sees
// where the focus is).
QStringList CheckFocusShown(QWidget* window);

// Tab from the focus widget round the whole chain: every widget it stops at
// is on the screen part of the window (no hidden or parked widget holds a
// Tab stop).
QStringList CheckTabStopsShown(QWidget* window);

// Every shown, enabled editable field of `window` (line edits, text edits,
// spin boxes) is left by Tab and by Shift+Tab, empty and holding text. The
// fields get their texts back.
QStringList CheckTabLeavesFields(QWidget* window);

// A short name of a widget for messages: its object name, else its class.
QString NameOf(const QWidget* w);

} // namespace GuiTest

#endif // VESTRALON_QT_TEST_UTIL_KEYBOARD_H
