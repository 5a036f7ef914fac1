// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The send page's fee section: the recommended fee for a confirmation
// target on the slider, or a custom fee (per kilobyte, a total at least, or
// the wallet's required minimum); its GUI settings; and the two values that
// transaction creation reads, payTxFee and the shared selection's minimum
// total fee.

#include <qt/sendcoinsdialog.h>
#include "ui_sendcoinsdialog.h"

#include <common/chainparams.h>
#include <node/txmempool.h>
#include <qt/coincontroldialog.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <util/args.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <QSettings>

#include <algorithm>

// Keeps the fee widgets, their stored settings and the fee values that sending uses in step.
// restoreFeeSection() fills the widgets from QSettings; connectFeeSection() must follow it,
// because it lays the -paytxfee rate over the restored choice, then wires the signals and runs
// each refresh once by hand. From then on a change in a widget reaches updateGlobalFeeVariables()
// through the signals, and that method writes the shared values. saveFeeSection() stores the
// widgets again, except for a choice that still mirrors the option. The labels come from the
// slider, the mempool's estimate and the wallet's required fee.
void SendCoinsDialog::restoreFeeSection()
{
    QSettings settings;
    if (!settings.contains("fFeeSectionMinimized")) settings.setValue("fFeeSectionMinimized", true);
    // Settings from before the fee modes were stored: a custom fee amount
    // meant the custom mode with "total at least".
    const bool fOldCustomFee =
        settings.contains("nTransactionFee") && settings.value("nTransactionFee").toLongLong() > 0;
    // For each radio key the migration comes before the default, which fills only a key still
    // absent. With nTransactionFee at 5000 and neither radio key stored, both become 1; with no
    // fee stored, both become 0.
    if (!settings.contains("nFeeRadio") && fOldCustomFee) settings.setValue("nFeeRadio", 1);
    if (!settings.contains("nFeeRadio")) settings.setValue("nFeeRadio", 0);
    if (!settings.contains("nCustomFeeRadio") && fOldCustomFee) settings.setValue("nCustomFeeRadio", 1);
    if (!settings.contains("nCustomFeeRadio")) settings.setValue("nCustomFeeRadio", 0);
    if (!settings.contains("nSmartFeeSliderPosition")) settings.setValue("nSmartFeeSliderPosition", 0);
    if (!settings.contains("nTransactionFee")) settings.setValue("nTransactionFee", (qint64)0);
    if (!settings.contains("fPayOnlyMinFee")) settings.setValue("fPayOnlyMinFee", false);

    // These ids are the numbers saveFeeSection() stores through checkedId(), so changing them
    // changes the meaning of settings already saved.
    ui->groupFee->setId(ui->radioSmartFee, 0);
    ui->groupFee->setId(ui->radioCustomFee, 1);
    // Stored numbers are folded onto the two known ids, because button() returns null for an
    // unknown one: 7 selects the custom fee, -1 the recommended one.
    ui->groupFee->button(settings.value("nFeeRadio").toInt() > 0 ? 1 : 0)->setChecked(true);
    ui->groupCustomFee->setId(ui->radioCustomPerKilobyte, 0);
    ui->groupCustomFee->setId(ui->radioCustomAtLeast, 1);
    ui->groupCustomFee->button(settings.value("nCustomFeeRadio").toInt() > 0 ? 1 : 0)->setChecked(true);
    ui->customFee->setValue(settings.value("nTransactionFee").toLongLong());
    ui->checkBoxMinimumFee->setChecked(settings.value("fPayOnlyMinFee").toBool());
    minimizeFeeSection(settings.value("fFeeSectionMinimized").toBool());
}

void SendCoinsDialog::applyFeeOption()
{
    if (!IsArgSet("-paytxfee")) return;
    // The user's explicit rate for this run: shown as the custom fee, so
    // that the first refresh below keeps it instead of putting the stored
    // choice in its place. A zero rate (settxfee 0) lets the wallet
    // estimate: the recommended fee.
    fFeeFromOption = true;
    // The fee for 1000 bytes is the rate per kilobyte, which is what the custom field holds in
    // that mode. It is remembered so that showsFeeOption() can tell later whether the user has
    // changed it.
    nFeeFromOption = payTxFee.GetFee(1000);
    if (nFeeFromOption > 0) {
        ui->radioCustomFee->setChecked(true);
        ui->radioCustomPerKilobyte->setChecked(true);
        ui->checkBoxMinimumFee->setChecked(false);
        ui->customFee->setValue(nFeeFromOption);
    } else {
        ui->radioSmartFee->setChecked(true);
    }
}

// Whether the section still shows the rate it started from with -paytxfee.
bool SendCoinsDialog::showsFeeOption() const
{
    if (!fFeeFromOption) return false;
    // A zero rate put no amount in the field, so the recommended mode alone decides.
    if (nFeeFromOption <= 0) return ui->radioSmartFee->isChecked();
    // All four conditions must hold. After a start at 2000, an edit to 3000 or a switch to "at
    // least" makes the choice the user's own, and saveFeeSection() stores it; going back to 2000
    // per kilobyte counts as unchanged again.
    return ui->radioCustomFee->isChecked() && ui->radioCustomPerKilobyte->isChecked() &&
           !ui->checkBoxMinimumFee->isChecked() && ui->customFee->value() == nFeeFromOption;
}

void SendCoinsDialog::connectFeeSection()
{
    // Before any connection, so that no slot runs for it.
    applyFeeOption();
    // Slots run in the order they were connected, so updateGlobalFeeVariables() has written the
    // fee values before coinControlUpdateLabels() runs. Keep that order for every signal below.
    connect(ui->sliderSmartFee, SIGNAL(valueChanged(int)), this, SLOT(updateSmartFeeLabel()));
    connect(ui->sliderSmartFee, SIGNAL(valueChanged(int)), this, SLOT(updateGlobalFeeVariables()));
    connect(ui->sliderSmartFee, SIGNAL(valueChanged(int)), this, SLOT(coinControlUpdateLabels()));
    // buttonClicked is emitted for a click but not for setChecked(), so code that switches a radio
    // button has to bring about the refresh itself.
    connect(ui->groupFee, SIGNAL(buttonClicked(int)), this, SLOT(updateFeeSectionControls()));
    connect(ui->groupFee, SIGNAL(buttonClicked(int)), this, SLOT(updateGlobalFeeVariables()));
    connect(ui->groupFee, SIGNAL(buttonClicked(int)), this, SLOT(coinControlUpdateLabels()));
    connect(ui->groupCustomFee, SIGNAL(buttonClicked(int)), this, SLOT(updateGlobalFeeVariables()));
    connect(ui->groupCustomFee, SIGNAL(buttonClicked(int)), this, SLOT(coinControlUpdateLabels()));
    connect(ui->customFee, SIGNAL(valueChanged()), this, SLOT(updateGlobalFeeVariables()));
    connect(ui->customFee, SIGNAL(valueChanged()), this, SLOT(coinControlUpdateLabels()));
    // setMinimumFee() is connected first because it changes the widgets that the next three slots
    // read. They are still needed after it: if the amount already equals the required fee, only
    // the mode moves from "at least" to per kilobyte, and setChecked() gives no buttonClicked for
    // that.
    connect(ui->checkBoxMinimumFee, SIGNAL(stateChanged(int)), this, SLOT(setMinimumFee()));
    connect(ui->checkBoxMinimumFee, SIGNAL(stateChanged(int)), this, SLOT(updateFeeSectionControls()));
    connect(ui->checkBoxMinimumFee, SIGNAL(stateChanged(int)), this, SLOT(updateGlobalFeeVariables()));
    connect(ui->checkBoxMinimumFee, SIGNAL(stateChanged(int)), this, SLOT(coinControlUpdateLabels()));
    ui->customFee->setSingleStep(CWallet::GetRequiredFee(1000));
    // No slot has run so far, so the enabled states, the labels and the fee values are brought in
    // line with the restored widgets by hand.
    updateFeeSectionControls();
    updateMinFeeLabel();
    updateSmartFeeLabel();
    updateGlobalFeeVariables();

    // A stored position of 0 counts as unset: start at the wallet's default
    // confirmation target.
    QSettings settings;
    // This is the inverse of confirmationTarget(): with a maximum of 24 and a default target of 6
    // the slider goes to 20, which reads back as 24 - 20 + 2 = 6. The slots are connected by now,
    // so a changed position refreshes the label and the fee values. The model must be set for this
    // branch.
    if (settings.value("nSmartFeeSliderPosition").toInt() == 0)
        ui->sliderSmartFee->setValue(ui->sliderSmartFee->maximum() - model->getDefaultConfirmTarget() + 2);
    else
        ui->sliderSmartFee->setValue(settings.value("nSmartFeeSliderPosition").toInt());
}

void SendCoinsDialog::saveFeeSection()
{
    QSettings settings;
    // The rate of -paytxfee belongs to this run: while the section still
    // shows it, the fee choice stored before is kept for the runs without
    // the option.
    const bool keepStoredChoice = showsFeeOption();
    // The folded state and the slider position are stored in either case, since applyFeeOption()
    // does not touch them.
    settings.setValue("fFeeSectionMinimized", fFeeMinimized);
    if (!keepStoredChoice) {
        settings.setValue("nFeeRadio", ui->groupFee->checkedId());
        settings.setValue("nCustomFeeRadio", ui->groupCustomFee->checkedId());
    }
    settings.setValue("nSmartFeeSliderPosition", ui->sliderSmartFee->value());
    if (!keepStoredChoice) {
        settings.setValue("nTransactionFee", (qint64)ui->customFee->value());
        settings.setValue("fPayOnlyMinFee", ui->checkBoxMinimumFee->isChecked());
    }
}

// The slider runs against the target: a higher position means fewer blocks. With a maximum of 24,
// position 24 gives 2, the lowest target, and position 0 gives 26.
int SendCoinsDialog::confirmationTarget() const
{
    return ui->sliderSmartFee->maximum() - ui->sliderSmartFee->value() + 2;
}

// Switches between the one-line summary and the selection frame, so that just one of them is
// visible. Folding changes no fee value; fFeeMinimized keeps the state for saveFeeSection().
void SendCoinsDialog::minimizeFeeSection(bool fMinimize)
{
    ui->labelFeeMinimized->setVisible(fMinimize);
    ui->buttonChooseFee->setVisible(fMinimize);
    ui->buttonMinimizeFee->setVisible(!fMinimize);
    ui->frameFeeSelection->setVisible(!fMinimize);
    ui->horizontalLayoutSmartFee->setContentsMargins(0, (fMinimize ? 0 : 6), 0, 0);
    fFeeMinimized = fMinimize;
}

void SendCoinsDialog::on_buttonChooseFee_clicked()
{
    minimizeFeeSection(false);
}

void SendCoinsDialog::on_buttonMinimizeFee_clicked()
{
    // Refreshed before it is shown, because updateGlobalFeeVariables() does not touch the summary:
    // a custom amount edited in the open section would otherwise appear with its old value.
    updateFeeMinimizedLabel();
    minimizeFeeSection(true);
}

// Runs when the box is ticked and also when it is cleared. After clearing, the required fee per
// kilobyte stays in the field as the starting point for an amount of the user's own.
void SendCoinsDialog::setMinimumFee()
{
    ui->radioCustomPerKilobyte->setChecked(true);
    ui->customFee->setValue(CWallet::GetRequiredFee(1000));
}

void SendCoinsDialog::updateFeeSectionControls()
{
    const bool fSmart = ui->radioSmartFee->isChecked();
    const bool fCustom = ui->radioCustomFee->isChecked();
    // While the box is ticked the amount is fixed at the required fee, so the amount and its mode
    // are locked. The box itself depends on fCustom alone, or it could not be cleared again.
    const bool fCustomAmount = fCustom && !ui->checkBoxMinimumFee->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->sliderSmartFee), static_cast<QWidget*>(ui->labelSmartFee),
                       static_cast<QWidget*>(ui->labelSmartFee2), static_cast<QWidget*>(ui->labelSmartFee3),
                       static_cast<QWidget*>(ui->labelFeeEstimation), static_cast<QWidget*>(ui->labelSmartFeeNormal),
                       static_cast<QWidget*>(ui->labelSmartFeeFast),
                       static_cast<QWidget*>(ui->confirmationTargetLabel)})
        w->setEnabled(fSmart);
    ui->checkBoxMinimumFee->setEnabled(fCustom);
    ui->labelMinFeeWarning->setEnabled(fCustom);
    ui->radioCustomPerKilobyte->setEnabled(fCustomAmount);
    // A minimum total is on offer only while the shared selection has chosen coins.
    ui->radioCustomAtLeast->setEnabled(fCustomAmount && CoinControlDialog::coinControl->HasChosen());
    ui->customFee->setEnabled(fCustomAmount);
}

void SendCoinsDialog::updateGlobalFeeVariables()
{
    if (ui->radioSmartFee->isChecked()) {
        const int nConfirmTarget = confirmationTarget();
        payTxFee = CFeeRate(0); // the wallet estimates
        // Cleared so that a total set earlier in the custom mode does not stay in the shared
        // selection, which on_sendButton_clicked() may copy.
        CoinControlDialog::coinControl->nMinFeeTotal = 0;
        // The target times the block spacing is the expected wait: with a spacing of 150 seconds,
        // a target of 4 gives 600 seconds, shown next to the number of blocks.
        ui->confirmationTargetLabel->setText(
            GUIUtil::formatDurationStr(int(nConfirmTarget * Params().GetConsensus().nPowTargetSpacing)) + " / " +
            tr("%n block(s)", "", nConfirmTarget));
    } else {
        // In the "at least" mode the amount serves twice: 10000 becomes both the rate per kilobyte
        // and the minimum total. Per kilobyte, the total is 0. The required-fee box needs no case
        // here, as setMinimumFee() has already put its amount in the field.
        payTxFee = CFeeRate(ui->customFee->value());
        CoinControlDialog::coinControl->nMinFeeTotal =
            ui->radioCustomAtLeast->isChecked() ? ui->customFee->value() : 0;
    }
}

void SendCoinsDialog::updateFeeMinimizedLabel()
{
    if (!model || !model->getOptionsModel()) return;
    const int unit = model->getOptionsModel()->getDisplayUnit();
    // The recommended fee is copied from labelSmartFee, so that text must be up to date first;
    // updateSmartFeeLabel() therefore calls this method at its end.
    if (ui->radioSmartFee->isChecked())
        ui->labelFeeMinimized->setText(ui->labelSmartFee->text());
    else
        ui->labelFeeMinimized->setText(KorvaneUnits::formatWithUnit(unit, ui->customFee->value()) +
                                       (ui->radioCustomPerKilobyte->isChecked() ? "/kB" : ""));
}

void SendCoinsDialog::updateMinFeeLabel()
{
    if (!model || !model->getOptionsModel()) return;
    // The amount is the one setMinimumFee() puts in the field, so the text and the fee that
    // results from ticking the box agree.
    ui->checkBoxMinimumFee->setText(
        tr("Pay only the required fee of %1")
            .arg(KorvaneUnits::formatWithUnit(model->getOptionsModel()->getDisplayUnit(),
                                              CWallet::GetRequiredFee(1000)) +
                 "/kB"));
}

void SendCoinsDialog::updateSmartFeeLabel()
{
    if (!model || !model->getOptionsModel()) return;
    const int unit = model->getOptionsModel()->getDisplayUnit();
    const int nBlocksToConfirm = confirmationTarget();
    int estimateFoundAtBlocks = nBlocksToConfirm;
    // The estimate may hold for another target than the one asked for, which comes back through
    // the pointer; the text below therefore names estimateFoundAtBlocks and not nBlocksToConfirm.
    const CFeeRate feeRate = mempool.estimateSmartFee(nBlocksToConfirm, &estimateFoundAtBlocks);
    const CAmount nRequired = CWallet::GetRequiredFee(1000);
    if (feeRate <= CFeeRate(0)) {
        // No estimate yet: what the wallet will pay instead.
        ui->labelSmartFee->setText(
            KorvaneUnits::formatWithUnit(unit, std::max(CWallet::fallbackFee.GetFee(1000), nRequired)) + "/kB");
        ui->labelSmartFee2->show();
        ui->labelFeeEstimation->setText("");
    } else {
        // The required fee is the lower bound of what is shown: an estimate of 800 per kilobyte
        // with a requirement of 1000 shows 1000.
        ui->labelSmartFee->setText(KorvaneUnits::formatWithUnit(unit, std::max(feeRate.GetFee(1000), nRequired)) +
                                   "/kB");
        ui->labelSmartFee2->hide();
        ui->labelFeeEstimation->setText(
            tr("Estimated to begin confirmation within %n block(s).", "", estimateFoundAtBlocks));
    }
    updateFeeMinimizedLabel();
}
