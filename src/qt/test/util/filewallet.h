// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_FILEWALLET_H
#define VESTRALON_QT_TEST_UTIL_FILEWALLET_H

// A wallet on its own file in the test's data directory (header only), for
// GUI tests that need what only a file-backed wallet does: a key pool,
// encryption, records read back from the file.

#include <common/base58.h>
#include <util/config.h>
#include <wallet/db.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <QString>

#include <memory>
#include <string>

struct FileWallet {
    std::string file;
    std::unique_ptr<CWallet> wallet;
    // The address of one key made at creation.
    std::string address;

    explicit FileWallet(const std::string& name) : file(name)
    {
        { CWalletDB create(file, "cr+"); }
        wallet.reset(new CWallet(file));
        LOCK(wallet->cs_wallet);
        address = CKorvaneAddress(wallet->GenerateNewKey().GetID()).ToString();
    }
    QString qaddress() const { return QString::fromStdString(address); }
    // Ends the wallet and leaves a file that stands alone (no log needed).
    void close()
    {
        wallet.reset();
        bitdb.CloseDb(file);
        bitdb.CheckpointLSN(file);
    }
    std::string path() const { return (GetDataDir() / file).string(); }
};

#endif // VESTRALON_QT_TEST_UTIL_FILEWALLET_H
