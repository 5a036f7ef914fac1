// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/test/util/keyboard.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <set>

namespace GuiTest {

namespace {

// The letter Qt takes from a text's "&x", upper case; null when none.
QChar Mnemonic(const QString& text)
{
    // Qt turns "&Save" into Alt+S; a doubled "&&" is a literal ampersand and gives no letter.
    const QKeySequence seq = QKeySequence::mnemonic(text);
    if (seq.isEmpty()) return QChar();
    // Takes the Alt bit off the key code. For Alt+S this leaves Qt::Key_S, 0x53, which is also the
    // character code of 'S'.
    const int key = seq[0] & ~Qt::KeyboardModifierMask;
    return QChar(key).toUpper();
}

// isVisible() also needs every ancestor up to the window to be shown, but stays true for a widget
// that is scrolled away or parked outside its parent; Unclipped tests for that.
bool Shown(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

// Counts the shortcut events its widget gets (an ambiguous one as 100) and
// swallows them.
struct ShortcutCatcher : QObject {
    // Exactly 1 is the good result. The weight of 100 keeps one ambiguous event from looking like
    // one clean hit.
    int hits = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Shortcut) return false;
        hits += static_cast<QShortcutEvent*>(e)->isAmbiguous() ? 100 : 1;
        return true;
    }
};

QWidget* Focus() { return QApplication::focusWidget(); }

// A null `w` gives false, so the result of Focus() can be passed without a check.
bool Within(const QWidget* outer, const QWidget* w) { return w && (w == outer || outer->isAncestorOf(w)); }

// Gives the focus to the first Tab stop of the window unless it has it.
void FocusInside(QWidget* window)
{
    if (Within(window, Focus())) return;
    // The focus chain is a ring, so coming back to `window` means that no widget qualified. The
    // window() test leaves out widgets of dialogs that are children of this window.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (Shown(w) && (w->focusPolicy() & Qt::TabFocus) && w->window() == window) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    window->setFocus();
}

// Whether some of `w` lies inside every widget around it up to `window`
// (a widget parked outside its parent, or scrolled out of a view, does not).
bool Unclipped(const QWidget* w, const QWidget* window)
{
    // `r` starts in the widget's own coordinates; each round moves it into the parent's and cuts
    // it to the parent's area. A widget 50 wide at x = -60 covers -60 to -11, so nothing is left
    // and the answer is false; at x = -30 the columns 0 to 19 remain. `w` must be `window` or lie
    // inside it, or the climb would run past the top-level widget.
    QRect r = w->rect();
    for (const QWidget* p = w; p != window; p = p->parentWidget()) {
        r.translate(p->pos());
        r &= p->parentWidget()->rect();
        if (r.isEmpty()) return false;
    }
    return true;
}

void PressAlt(QWidget* window, QChar letter)
{
    FocusInside(window);
    // The key goes to the focus widget, as a real key press would, and to the window itself only
    // when nothing has the focus.
    QTest::keyClick(Focus() ? Focus() : window, letter.toLower().toLatin1(), Qt::AltModifier);
    QCoreApplication::processEvents();
}

} // namespace

QString NameOf(const QWidget* w)
{
    // Null is accepted because the checks pass Focus() straight into their messages.
    if (!w) return "-";
    return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

QMap<QChar, QList<AltTarget>> AltLetters(QWidget* window)
{
    QMap<QChar, QList<AltTarget>> letters;
    const auto add = [&](const QString& text, QWidget* w, int index) {
        const QChar c = Mnemonic(text);
        if (!c.isNull()) letters[c].append({w, index});
    };
    // The search goes through all levels and also finds widgets of child dialogs, which are
    // windows of their own and are skipped below.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !Shown(w)) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // The key the button answers: its text's letter unless set
            // otherwise (or taken away).
            const QKeySequence key = b->shortcut();
            // Only a single key with Alt and no other modifier counts: Alt+S is listed, while
            // Ctrl+S, Alt+Shift+S and sequences of several keys are not.
            if (key.count() == 1 && (key[0] & Qt::KeyboardModifierMask) == Qt::AltModifier)
                letters[QChar(key[0] & ~Qt::KeyboardModifierMask).toUpper()].append({b, -1});
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // (A label whose field is disabled has nothing to give its key.)
            if (l->buddy() && l->buddy()->isEnabled()) add(l->text(), l, -1);
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabEnabled(i)) add(t->tabText(i), t, i);
        } else if (auto* m = qobject_cast<QMenuBar*>(w)) {
            const QList<QAction*> actions = m->actions();
            for (int i = 0; i < actions.size(); ++i)
                if (actions[i]->isVisible() && actions[i]->isEnabled()) add(actions[i]->text(), m, i);
        }
    }
    return letters;
}

QStringList CheckAltKeys(QWidget* window)
{
    QStringList faults;
    // Taken once, before any key is pressed. The tab branch puts its bar back after each press, so
    // the controls listed here are still on show when their turn comes.
    const QMap<QChar, QList<AltTarget>> letters = AltLetters(window);
    for (auto it = letters.begin(); it != letters.end(); ++it) {
        const QChar letter = it.key();
        // A shared letter is reported and not pressed, since there is no single control whose
        // reaction could be checked.
        if (it.value().size() > 1) {
            QStringList names;
            for (const AltTarget& t : it.value())
                names << NameOf(t.widget) + (t.index >= 0 ? QString("[%1]").arg(t.index) : QString());
            faults << QString("Alt+%1 is shared by %2").arg(letter).arg(names.join(", "));
            continue;
        }
        // There is exactly one entry here: AltLetters makes a list only by appending to it, and
        // longer lists were dealt with above.
        const AltTarget t = it.value().front();
        QWidget* w = t.widget;
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            const int before = bar->currentIndex();
            PressAlt(window, letter);
            if (bar->currentIndex() != t.index)
                faults << QString("Alt+%1 leaves tab %2 of %3 at %4").arg(letter).arg(t.index).arg(NameOf(bar)).arg(bar->currentIndex());
            // Returns to the page shown at the start; letters of controls on that page could not
            // be tested while another page covers them.
            bar->setCurrentIndex(before);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            PressAlt(window, letter);
            // The focus may rightly land on the buddy, on a widget inside it, or on the proxy to
            // which the buddy hands its focus.
            if (!Within(label->buddy(), Focus()) && Focus() != label->buddy()->focusProxy())
                faults << QString("Alt+%1 of %2 puts the focus on %3").arg(letter).arg(NameOf(label)).arg(NameOf(Focus()));
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            // Check boxes and radio buttons are QAbstractButtons too, so they must be handled
            // before the general button branch, which swallows the key and would never see them
            // toggle.
            auto* b = static_cast<QAbstractButton*>(w);
            const bool before = b->isChecked();
            PressAlt(window, letter);
            // A check box flips, but a radio button ends up checked whatever its state was before.
            const bool want = qobject_cast<QRadioButton*>(w) ? true : !before;
            // A button's key clicks it the way a mouse would, drawn pressed
            // for a moment first.
            (void)QTest::qWaitFor([&] { return b->isChecked() == want; }, 1000);
            if (b->isChecked() != want)
                faults << QString("Alt+%1 leaves %2 %3").arg(letter).arg(NameOf(b)).arg(before ? "checked" : "unchecked");
            b->setChecked(before);
        } else if (qobject_cast<QAbstractButton*>(w)) {
            ShortcutCatcher catcher;
            w->installEventFilter(&catcher);
            PressAlt(window, letter);
            w->removeEventFilter(&catcher);
            // 0 means the key never reached the button. 100 or more means Qt found a second taker,
            // which can be one that AltLetters does not list, such as a QShortcut object.
            if (catcher.hits != 1)
                faults << QString("Alt+%1 reaches %2 %3 times (ambiguous: 100)").arg(letter).arg(NameOf(w)).arg(catcher.hits);
        }
        // (A menu bar's letter opens its menu; only its uniqueness is checked.)
    }
    // Every button, check box and tab with a text has a letter, as has the
    // label of a field.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !Shown(w)) continue;
        QStringList unkeyed;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // (A dialog's OK, Cancel and Close answer Return and Escape; a
            // button without a word, such as "…", has no letter to give.)
            auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
            // A button that is not a direct child of a button box gets InvalidRole and so never
            // counts as standard.
            const auto role = box ? box->buttonRole(b) : QDialogButtonBox::InvalidRole;
            const bool standard = role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole;
            // A button with a shortcut of any kind is let off, and so is one that Tab does not
            // reach.
            if (b->text().contains(QRegularExpression("\\w")) && Mnemonic(b->text()).isNull() && b->shortcut().isEmpty() &&
                (b->focusPolicy() & Qt::TabFocus) && !standard)
                unkeyed << b->text();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy() && l->buddy()->isEnabled() && Mnemonic(l->text()).isNull()) unkeyed << l->text();
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabEnabled(i) && Mnemonic(t->tabText(i)).isNull()) unkeyed << t->tabText(i);
        }
        for (const QString& text : unkeyed) faults << QString("%1 \"%2\" has no Alt letter").arg(NameOf(w), text);
    }
    return faults;
}

QStringList CheckFocusShown(QWidget* window)
{
    QStringList faults;
    FocusInside(window);
    // Many styles draw the focus mark only while the window has this attribute, so without it the
    // two pictures could be equal for a sound control.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    std::set<QWidget*> seen;
    // The window and its descendants make at most size + 1 different stops, and one more round
    // notices the repeat. With 3 descendants that is 4 stops and a 5th round.
    const int most = window->findChildren<QWidget*>().size() + 2;
    for (int i = 0; i < most; ++i) {
        QWidget* f = Focus();
        // Leaving the window ends the walk without a fault here; CheckTabStopsShown is the check
        // that reports it.
        if (!Within(window, f) || !seen.insert(f).second) break;
        // The stop and a margin round it, where a style draws its mark (a
        // field's frame belongs to the spin box or combo box around it).
        QWidget* marked = f;
        while (marked->parentWidget() && marked->parentWidget() != window &&
               (qobject_cast<QAbstractSpinBox*>(marked->parentWidget()) || qobject_cast<QComboBox*>(marked->parentWidget())))
            marked = marked->parentWidget();
        // In window coordinates, cut at the window's edge. A 100x20 field at (1,10) grows to
        // 106x26 at (-2,7), of which 104x26 at (0,7) is compared.
        const QRect area = QRect(marked->mapTo(window, QPoint(0, 0)), marked->size()).adjusted(-3, -3, 3, 3) & window->rect();
        // (As Tab gives it: the first stop may have it from the window's
        // activation.)
        f->clearFocus();
        f->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage focused = window->grab(area).toImage();
        f->clearFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = window->grab(area).toImage();
        // The focus goes back to `f` so that the Tab below moves on from this stop.
        f->setFocus(Qt::TabFocusReason);
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        QCoreApplication::processEvents();
        if (focused == unfocused) faults << QString("Tab stop %1 looks the same with and without the focus").arg(NameOf(f));
        QTest::keyClick(f, Qt::Key_Tab);
        if (Focus() == f) break;
    }
    return faults;
}

QStringList CheckTabStopsShown(QWidget* window)
{
    QStringList faults;
    FocusInside(window);
    std::set<QWidget*> seen;
    const int most = window->findChildren<QWidget*>().size() + 2;
    for (int i = 0; i < most; ++i) {
        QWidget* f = Focus();
        if (!Within(window, f)) {
            // `i` is the number of Tabs pressed so far; 0 stands for the starting point.
            faults << QString("Tab #%1 leaves the window for %2").arg(i).arg(NameOf(f));
            break;
        }
        if (!seen.insert(f).second) break; // round the chain
        const QRect inWindow(f->mapTo(window, QPoint(0, 0)), f->size());
        // The test against the window above has to come first, because Unclipped relies on `f`
        // lying inside `window`.
        if (!f->isVisible() || !Unclipped(f, window))
            faults << QString("Tab stops at %1, which is not on the screen (%2,%3 %4x%5%6)")
                          .arg(NameOf(f)).arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())
                          .arg(f->isVisible() ? "" : ", hidden");
        QTest::keyClick(f, Qt::Key_Tab);
        // A text edit that takes Tab as input is a typical case. The walk cannot go on from there,
        // so it ends.
        if (Focus() == f) {
            faults << QString("Tab stays in %1").arg(NameOf(f));
            break;
        }
    }
    return faults;
}

QStringList CheckTabLeavesFields(QWidget* window)
{
    QStringList faults;
    // Collected before any text changes, so that a field enabled or disabled by the typing does
    // not alter which ones are tried.
    QList<QWidget*> fields;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !Shown(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The line edit inside a spin box or combo box is passed over; a spin box is added as
            // a whole further down.
            if (!e->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                !qobject_cast<QComboBox*>(w->parentWidget()))
                fields << w;
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            if (!p->isReadOnly()) fields << w;
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            // QPlainTextEdit and QTextEdit are unrelated classes in Qt, so each needs its own cast
            // here and in the two lambdas below.
            if (!t->isReadOnly()) fields << w;
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            fields << w;
        }
    }
    const auto setText = [](QWidget* w, const QString& text) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
        if (auto* t = qobject_cast<QTextEdit*>(w)) t->setPlainText(text);
    };
    const auto textOf = [](QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
        if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
        return QString();
    };
    for (QWidget* field : fields) {
        // Only plain text is kept, so a QTextEdit gets its words back but not its formatting.
        const QString kept = textOf(field);
        const bool spin = qobject_cast<QAbstractSpinBox*>(field);
        // A spin box has one round and its value is not touched. Other fields have two, empty and
        // "x", each with Tab and Shift+Tab, which makes four key presses.
        for (const QString& text : spin ? QStringList{QString()} : QStringList{QString(), QString("x")}) {
            // Setting the text emits the field's change signals, so whatever the window connects
            // to them runs during the check.
            if (!spin) setText(field, text);
            for (bool back : {false, true}) {
                // Set afresh each time, because the key before it normally moved the focus away.
                field->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                QTest::keyClick(field, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
                QCoreApplication::processEvents();
                if (Within(field, Focus()))
                    faults << QString("%1 keeps %2 %3").arg(NameOf(field)).arg(back ? "Shift+Tab" : "Tab")
                                  .arg(text.isEmpty() ? "when empty" : "holding text");
            }
        }
        if (!spin) setText(field, kept);
    }
    return faults;
}

} // namespace GuiTest
