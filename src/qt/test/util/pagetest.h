// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_PAGETEST_H
#define VESTRALON_QT_TEST_UTIL_PAGETEST_H

// Helpers of the wallet page tests.

#include <QString>

#include <memory>
#include <string>

class CWallet;
class ECCVerifyHandle;
class PlatformStyle;
QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace GuiTest {

// The process state the wallet page tests share, made in initTestCase and
// dropped in cleanupTestCase: the elliptic-curve library, the CAmount meta
// type, a platform style ("other"), and an active chain of the genesis
// block alone (the wallet model's tables read the tip). The destructor
// clears the tip, flushes the wallet environment and stops the library.
class WalletPagesSetup
{
public:
    WalletPagesSetup();
    ~WalletPagesSetup();
    const PlatformStyle* Style() const { return m_style.get(); }

private:
    std::unique_ptr<ECCVerifyHandle> m_eccHandle;
    std::unique_ptr<const PlatformStyle> m_style;
    struct Tip;
    std::unique_ptr<Tip> m_tip;
};

// A wallet on the file `name` of the test's data directory, loaded, with an
// HD master key so its pool can be filled; null when it does not load. The
// caller flushes the environment (bitdb.Flush(true)) when the test ends.
std::unique_ptr<CWallet> OpenWallet(const std::string& name);

// Saves a picture of the widget as DataDir()/<name>.png and checks (as a
// QtTest failure of the calling case) that it was written at its size.
void Screenshot(QWidget* widget, const QString& name);

} // namespace GuiTest

#endif // VESTRALON_QT_TEST_UTIL_PAGETEST_H
