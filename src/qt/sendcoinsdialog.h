// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_SENDCOINSDIALOG_H
#define VESTRALON_QT_SENDCOINSDIALOG_H

#include <qt/walletmodel.h>
#include <util/amount.h>

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QTimer>

class ClientModel;
class PlatformStyle;
class SendCoinsEntry;
class SendCoinsRecipient;

namespace Ui {
class SendCoinsDialog;
}

/**
 * The send page: recipient entries, the coin-control panel (while the
 * option is on), the fee section and the spendable balance.
 *
 * accept() and reject() only clear the form, so Escape empties the page
 * instead of closing it and Return presses Send.
 *
 * Process-wide state it writes: the wallet's payTxFee and the shared
 * coin-control selection of CoinControlDialog (change destination, minimum
 * total fee, pay amounts, subtract-fee flag). The fee choices are read from
 * the GUI settings at construction and written back by the destructor;
 * with -paytxfee given the page starts from the wallet's rate instead, and
 * while the page still shows that rate the stored fee choice is kept.
 *
 * Ownership: the form is owned; the models and the platform style are not
 * and must outlive the page. GUI thread only.
 */
class SendCoinsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SendCoinsDialog(const PlatformStyle* platformStyle, QWidget* parent = nullptr);
    ~SendCoinsDialog();

    void setClientModel(ClientModel* clientModel);
    void setModel(WalletModel* model);

    // Returns the last widget of the page's tab chain (the add button).
    QWidget* setupTabChain(QWidget* prev);

    // Into the single clear entry, else a new one.
    void setAddress(const QString& address);
    // The same choice of entry; dropped while a send is in progress.
    void pasteEntry(const SendCoinsRecipient& rv);
    // pasteEntry; always true.
    bool handlePaymentRequest(const SendCoinsRecipient& recipient);

    // Emits the message for a prepare or send status (nothing for OK).
    // msgArg fills the fee placeholder of AmountWithFeeExceedsBalance.
    void processSendCoinsReturn(const WalletModel::SendCoinsReturn& sendCoinsReturn,
                                const QString& msgArg = QString());

public Q_SLOTS:
    void clear();
    void reject() override;
    void accept() override;
    SendCoinsEntry* addEntry();
    void updateTabsAndLabels();
    void setBalance(const CAmount& balance, const CAmount& unconfirmedBalance, const CAmount& immatureBalance,
                    const CAmount& watchOnlyBalance, const CAmount& watchUnconfBalance,
                    const CAmount& watchImmatureBalance);

Q_SIGNALS:
    void message(const QString& title, const QString& message, unsigned int style);

private:
    Ui::SendCoinsDialog* ui;
    ClientModel* clientModel;
    WalletModel* model;
    // False from the start of a send until it ends: recipients handed in
    // meanwhile (payment requests during the confirmation) are dropped.
    bool fNewRecipientAllowed;
    bool fFeeMinimized;
    // Set when the fee section started from an explicit -paytxfee rather
    // than from its stored setting; the rate per 1000 bytes it started from.
    bool fFeeFromOption = false;
    CAmount nFeeFromOption = 0;
    const PlatformStyle* platformStyle;

    // The fee section (sendcoinsdialog_fee.cpp): its stored settings read
    // and applied (no slot connected yet), its connections and first
    // refresh once a model is set, and its settings written back.
    void restoreFeeSection();
    // With -paytxfee given: the fee mode and amount taken from the
    // wallet's rate (the option's, or what settxfee has made of it since).
    void applyFeeOption();
    bool showsFeeOption() const;
    void connectFeeSection();
    void saveFeeSection();
    void minimizeFeeSection(bool fMinimize);
    void updateFeeMinimizedLabel();
    // The slider's confirmation target in blocks (25 at the "normal" end,
    // 2 at the "fast" end).
    int confirmationTarget() const;
    // The single entry when it is clear, else a new one.
    SendCoinsEntry* entryForNewRecipient();
    // The entry whose buttons answer their keys (one at a time, so that
    // Alt+A presses one button of the window); the one last focused.
    void setCurrentEntry(SendCoinsEntry* entry);
    void focusChanged(QWidget* now);
    // Tab from the last button goes back to the first entry, Shift+Tab
    // from there to the last button: the page is one ring of its own.
    bool focusNextPrevChild(bool next) override;
    // Copies text to the clipboard, cut before the first space when asked,
    // with every approximation sign removed when asked.
    void copyLabelText(const QString& text, bool fFirstWord, bool fNoApprox);

private Q_SLOTS:
    void on_sendButton_clicked();
    void on_buttonChooseFee_clicked();
    void on_buttonMinimizeFee_clicked();
    void removeEntry(SendCoinsEntry* entry);
    void updateDisplayUnit();
    void coinControlFeatureChanged(bool);
    void coinControlButtonClicked();
    void coinControlChangeChecked(int);
    void coinControlChangeEdited(const QString&);
    void coinControlUpdateLabels();
    void coinControlClipboardQuantity();
    void coinControlClipboardAmount();
    void coinControlClipboardFee();
    void coinControlClipboardAfterFee();
    void coinControlClipboardBytes();
    void coinControlClipboardLowOutput();
    void coinControlClipboardChange();
    void setMinimumFee();
    void updateFeeSectionControls();
    void updateMinFeeLabel();
    void updateSmartFeeLabel();
    void updateGlobalFeeVariables();
};

/**
 * The question before a send: Yes stays disabled, counting down the
 * seconds in its text, until the delay has passed; Cancel is the default,
 * so Return or Escape never confirm.
 */
class SendConfirmationDialog : public QMessageBox
{
    Q_OBJECT

public:
    SendConfirmationDialog(const QString& title, const QString& text, int secDelay = 0, QWidget* parent = nullptr);
    int exec() override;

private Q_SLOTS:
    void countDown();
    void updateYesButton();

private:
    QAbstractButton* yesButton;
    QTimer countDownTimer;
    int secDelay;
};

#endif // VESTRALON_QT_SENDCOINSDIALOG_H
