// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_GUITEST_H
#define VESTRALON_QT_TEST_UTIL_GUITEST_H

// Process set-up shared by the GUI's QtTest programs, and a runner for the
// Python oracles. See src/qt/test/CMakeLists.txt for how a test is laid out.

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtTest/QtTest>

#include <functional>

class QTimer;

namespace GuiTest {

// Before the QApplication exists: makes a fresh temporary tree (removed at
// exit) and points HOME and the XDG directories into it, so no test reads or
// writes the user's settings; sets QT_QPA_PLATFORM=offscreen when unset,
// TZ=UTC and LC_ALL=C.UTF-8, and makes file dialogs Qt's own (never the
// desktop's), so OnNextModal can drive them.
void PrepareEnvironment();

// After the QApplication exists: registers the compiled-in resources,
// selects the regression-test network and sets -datadir to DataDir().
void PrepareNode();

// The test's data directory (created by PrepareEnvironment).
QString DataDir();

// Runs <dir>/<script> with /usr/bin/python3, where <dir> is src/qt/test/py
// (or src/test/py when the script is not there), with `args`, feeding
// `input` on standard input. Returns standard output; `ok` (when given) tells
// whether the script ran and exited with 0. Standard error of a failing run
// is printed with qWarning, so the test log shows why.
QByteArray RunPython(const QString& script, const QStringList& args = {},
                     const QByteArray& input = {}, bool* ok = nullptr);

// Calls `fn` with the next modal widget as soon as one is shown (polled
// every 10 ms by a timer of the event loop the modal widget runs). Arm it
// just before the call that opens the dialog; `fn` answers or closes it.
// The poll deletes itself once it has fired; stop it to disarm it.
QTimer* OnNextModal(std::function<void(QWidget*)> fn);

} // namespace GuiTest

#define VESTRALON_QTEST_MAIN(TestObject)              \
    int main(int argc, char** argv)                   \
    {                                                 \
        GuiTest::PrepareEnvironment();                \
        QApplication app(argc, argv);                 \
        GuiTest::PrepareNode();                       \
        TestObject tc;                                \
        return QTest::qExec(&tc, argc, argv);         \
    }

#endif // VESTRALON_QT_TEST_UTIL_GUITEST_H
