// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "qt/test/util/pagetest.h"

#include "qt/test/util/guitest.h"
#include "wallet/wallet.h"

#include <QImage>
#include <QWidget>

namespace GuiTest {

std::unique_ptr<CWallet> OpenWallet(const std::string& name)
{
    std::unique_ptr<CWallet> wallet(new CWallet(name));
    bool fFirstRun = false;
    if (wallet->LoadWallet(fFirstRun) != WALLETDB_LOAD_OK) return nullptr;
    LOCK(wallet->cs_wallet);
    if (!wallet->SetHDMasterKey(wallet->GenerateNewHDMasterKey())) return nullptr;
    return wallet;
}

void Screenshot(QWidget* widget, const QString& name)
{
    const QString path = DataDir() + "/" + name + ".png";
    QVERIFY(widget->grab().save(path));
    const QImage img(path);
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), widget->size() * widget->devicePixelRatioF());
}

} // namespace GuiTest
