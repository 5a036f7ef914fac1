// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_OPENURIDIALOG_H
#define VESTRALON_QT_OPENURIDIALOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class OpenURIDialog;
}

// Lets the user type or paste a payment URI, or pick a payment-request file
// (which becomes "vestralon:?r=" and the file's URL, fully percent-encoded).
// Accepting closes the dialog only when the text parses as a payment URI;
// otherwise the field is marked invalid. Only the text leaves the dialog
// (getURI); the caller hands it to the payment server.
class OpenURIDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OpenURIDialog(QWidget* parent);
    ~OpenURIDialog() override;

    QString getURI();

protected Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void on_selectFileButton_clicked();

private:
    Ui::OpenURIDialog* ui;
};

#endif // VESTRALON_QT_OPENURIDIALOG_H
