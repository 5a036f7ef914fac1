// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/openuridialog.h>
#include "ui_openuridialog.h"

#include <qt/guiutil.h>
#include <qt/paymenturi.h>
#include <qt/sendcoinsrecipient.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QUrl>

OpenURIDialog::OpenURIDialog(QWidget* parent) : QDialog(parent), ui(new Ui::OpenURIDialog)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
}

OpenURIDialog::~OpenURIDialog() { delete ui; }

QString OpenURIDialog::getURI() { return ui->uriEdit->text(); }

void OpenURIDialog::accept()
{
    SendCoinsRecipient rcp;
    if (GUIUtil::parseKorvaneURI(getURI(), &rcp)) {
        // The parsed recipient is not kept: the payment server parses the
        // text again (and checks the address).
        QDialog::accept();
    } else {
        ui->uriEdit->setValid(false);
    }
}

void OpenURIDialog::on_selectFileButton_clicked()
{
    const QString filename =
        GUIUtil::getOpenFileName(this, tr("Select payment request file to open"), "", "", nullptr);
    if (filename.isEmpty()) return;
    const QUrl fileUri = QUrl::fromLocalFile(filename);
    ui->uriEdit->setText("vestralon:?r=" + QUrl::toPercentEncoding(fileUri.toString()));
}
