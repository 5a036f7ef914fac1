// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/test/util/pagetest.h>

#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <node/chain.h>
#include <node/validation.h>
#include <qt/platformstyle.h>
#include <qt/test/util/guitest.h>
#include <util/amount.h>
#include <wallet/wallet.h>

#include <QImage>
#include <QWidget>

namespace GuiTest {

// Sets up the chain tip and curve library that wallet pages need, opens wallets with a master key
// and saves widget pictures. Tip holds a block index together with the hash it points to, so it
// must live as long as it is the active tip; the destructor therefore clears the tip before the
// members are freed.
struct WalletPagesSetup::Tip {
    uint256 hash;
    CBlockIndex index;
};

WalletPagesSetup::WalletPagesSetup() : m_tip(new Tip)
{
    qRegisterMetaType<CAmount>("CAmount");
    ECC_Start();
    m_eccHandle.reset(new ECCVerifyHandle());
    m_style.reset(PlatformStyle::instantiate("other"));
    m_tip->hash = Params().GenesisBlock().GetHash();
    m_tip->index.pBlockHash = &m_tip->hash;
    m_tip->index.nHeight = 0;
    LOCK(cs_main);
    chainActive.SetTip(&m_tip->index);
}

WalletPagesSetup::~WalletPagesSetup()
{
    {
        LOCK(cs_main);
        chainActive.SetTip(nullptr);
    }
    bitdb.Flush(true);
    // The handle is made after ECC_Start, so it goes before ECC_Stop.
    m_eccHandle.reset();
    ECC_Stop();
}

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
    // A grab is in device pixels: a 400x300 widget at ratio 2 gives 800x600. A failed check
    // returns from this function only; the calling case runs on.
    QCOMPARE(img.size(), widget->size() * widget->devicePixelRatioF());
}

} // namespace GuiTest
