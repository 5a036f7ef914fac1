// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_UTILITYDIALOG_H
#define VESTRALON_QT_UTILITYDIALOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class HelpMessageDialog;
}

// The help and about dialog. In help mode it lays the command-line options
// (the node's option text plus the "UI Options:" group) out as two-column
// tables under bold group headings; in about mode it shows the version line
// and the licence text with every "<address>" turned into a link. Built
// completely by the constructor; GUI thread only.
class HelpMessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpMessageDialog(QWidget* parent, bool about);
    ~HelpMessageDialog() override;

    // The plain text of either mode: the version line, then the licence
    // (about) or the usage and option text. Needs no application object.
    static QString text(bool about);
    // Writes text(about) to standard output in the local 8-bit encoding.
    static void print(bool about);

    // Writes this dialog's plain text to standard output.
    void printToConsole();
    // Runs the dialog modally; returns when it is closed.
    void showOrPrint();

    // The plain text printToConsole writes.
    QString plainText() const { return text(aboutMode); }

private Q_SLOTS:
    void on_okButton_accepted();

private:
    Ui::HelpMessageDialog* ui;
    const bool aboutMode;
};

#endif // VESTRALON_QT_UTILITYDIALOG_H
