// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_PAGETEST_H
#define VESTRALON_QT_TEST_UTIL_PAGETEST_H

// Helpers of the wallet page tests.

#include <QString>

#include <memory>
#include <string>

class CWallet;
QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace GuiTest {

// A wallet on the file `name` of the test's data directory, loaded, with an
// HD master key so its pool can be filled; null when it does not load. The
// caller flushes the environment (bitdb.Flush(true)) when the test ends.
std::unique_ptr<CWallet> OpenWallet(const std::string& name);

// Saves a picture of the widget as DataDir()/<name>.png and checks (as a
// QtTest failure of the calling case) that it was written at its size.
void Screenshot(QWidget* widget, const QString& name);

} // namespace GuiTest

#endif // VESTRALON_QT_TEST_UTIL_PAGETEST_H
