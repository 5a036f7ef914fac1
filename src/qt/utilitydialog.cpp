// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/utilitydialog.h>
#include "ui_helpmessagedialog.h"

#include <qt/guiconstants.h>
#include <qt/korvanegui.h>

#include <init/init.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/strformat.h>

#include <QRegExp>
#include <QTextCursor>
#include <QTextTable>

#include <cstdio>

namespace {

// Shared by the dialog and the plain-text path, so both open with the same line. A free function
// has no tr() of its own; calling HelpMessageDialog::tr keeps the strings in that class's
// translation context.
QString VersionLine()
{
    return HelpMessageDialog::tr("Vestralon Core") + " " + HelpMessageDialog::tr("version") + " " +
           QString::fromStdString(FormatFullVersion()) + " " + HelpMessageDialog::tr("(%1-bit)").arg(64);
}

QString UsageHeader()
{
    return HelpMessageDialog::tr("Usage:") + "\n" + "  vestralon-qt [" + HelpMessageDialog::tr("command-line options") +
           "]" + QString(21, ' ') + "\n";
}

// The node's option text and the "UI Options:" group.
QString OptionsText()
{
    // The two options guarded by this flag use untranslated text and are listed only when
    // -help-debug is set.
    const bool showDebug = GetBoolArg("-help-debug", false);
    std::string strUsage = HelpMessage(HMM_GUI);
    strUsage += HelpMessageGroup(HelpMessageDialog::tr("UI Options:").toStdString());
    if (showDebug) {
        strUsage += HelpMessageOpt("-allowselfsignedrootcertificates",
                                   strprintf("Allow self signed root certificates (default: %u)",
                                             DEFAULT_SELFSIGNED_ROOTCERTS));
    }
    // The translation is looked up first and strprintf fills in the value afterwards, so a
    // translated string has to keep its %u.
    strUsage += HelpMessageOpt("-choosedatadir", strprintf(HelpMessageDialog::tr("Choose data directory on startup (default: %u)").toStdString(),
                                                           DEFAULT_CHOOSE_DATADIR));
    strUsage += HelpMessageOpt("-lang=<lang>", HelpMessageDialog::tr("Set language, for example \"de_DE\" (default: system locale)").toStdString());
    strUsage += HelpMessageOpt("-min", HelpMessageDialog::tr("Start minimized").toStdString());
    strUsage += HelpMessageOpt("-rootcertificates=<file>",
                               HelpMessageDialog::tr("Set SSL root certificates for payment request (default: -system-)").toStdString());
    strUsage += HelpMessageOpt("-splash", strprintf(HelpMessageDialog::tr("Show splash screen on startup (default: %u)").toStdString(),
                                                    DEFAULT_SPLASHSCREEN));
    strUsage += HelpMessageOpt("-resetguisettings", HelpMessageDialog::tr("Reset all settings changed in the GUI").toStdString());
    if (showDebug) {
        strUsage += HelpMessageOpt("-uiplatform",
                                   strprintf("Select platform to customize UI for (one of windows, macosx, "
                                             "other; default: %s)",
                                             KorvaneGUI::DEFAULT_UIPLATFORM));
    }
    return QString::fromStdString(strUsage);
}

} // namespace

QString HelpMessageDialog::text(bool about)
{
    if (about) return VersionLine() + "\n" + QString::fromStdString(LicenseInfo());
    return VersionLine() + "\n" + UsageHeader() + "\n" + OptionsText();
}

void HelpMessageDialog::print(bool about)
{
    // The plain text, not the laid-out document.
    std::fprintf(stdout, "%s\n", text(about).toLocal8Bit().constData());
    // Pushes the text out of stdio's buffer before returning.
    std::fflush(stdout);
}

// The form holds widgets for both modes: each branch fills its own and hides the other's. The text
// comes from the same helpers that text() uses, but piece by piece, so that each piece can be
// formatted.
HelpMessageDialog::HelpMessageDialog(QWidget* parent, bool about)
    : QDialog(parent), ui(new Ui::HelpMessageDialog), aboutMode(about)
{
    ui->setupUi(this);

    const QString version = VersionLine();

    if (about) {
        setWindowTitle(tr("About %1").arg(tr("Vestralon Core")));

        const QString licenseInfo = QString::fromStdString(LicenseInfo());
        QString licenseInfoHTML = licenseInfo;
        // Non-greedy, so two addresses on one line become two links.
        QRegExp uri("<(.*)>", Qt::CaseSensitive, QRegExp::RegExp2);
        uri.setMinimal(true);
        licenseInfoHTML.replace(uri, "<a href=\"\\1\">\\1</a>");
        // Must follow the link replacement: a <br> inserted earlier would match the <(.*)> pattern
        // and become a link itself.
        licenseInfoHTML.replace("\n", "<br>");

        ui->aboutMessage->setTextFormat(Qt::RichText);
        ui->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ui->aboutMessage->setText(version + "<br><br>" + licenseInfoHTML);
        ui->aboutMessage->setWordWrap(true);
        ui->helpMessage->setVisible(false);
    } else {
        setWindowTitle(tr("Command-line options"));
        const QString header = UsageHeader();
        QTextCursor cursor(ui->helpMessage->document());
        cursor.insertText(version);
        cursor.insertBlock();
        cursor.insertText(header);
        cursor.insertBlock();

        const QString coreOptions = OptionsText();

        QTextTableFormat tf;
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        tf.setCellPadding(2);
        // One entry for each of the two columns insertTable creates; the percentages add up to
        // 100.
        QVector<QTextLength> widths;
        widths << QTextLength(QTextLength::PercentageLength, 35);
        widths << QTextLength(QTextLength::PercentageLength, 65);
        tf.setColumnWidthConstraints(widths);

        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);

        // Indentation decides what a line is: two spaces and a dash start an option, three spaces
        // mark its description, and other non-empty text is a group heading. Blank lines are
        // dropped.
        for (const QString& line : coreOptions.split("\n")) {
            if (line.startsWith("  -")) {
                // Needs a heading before it, since currentTable() is null outside a table. The
                // first option after a heading starts in cell (0,0): a row is added, PreviousCell
                // has nowhere to go, and NextRow reaches (1,0). The next option starts in (1,1),
                // steps back to (1,0), then on to (2,0). Row 0 stays empty.
                cursor.currentTable()->appendRows(1);
                cursor.movePosition(QTextCursor::PreviousCell);
                cursor.movePosition(QTextCursor::NextRow);
                cursor.insertText(line.trimmed());
                cursor.movePosition(QTextCursor::NextCell);
            } else if (line.startsWith("   ")) {
                // The cursor is already in the right-hand cell. The trailing space keeps words
                // apart when a description runs over several lines.
                cursor.insertText(line.trimmed() + ' ');
            } else if (line.size() > 0) {
                // A group heading, then the table its options go into.
                if (cursor.currentTable()) cursor.currentTable()->appendRows(1);
                cursor.movePosition(QTextCursor::Down);
                cursor.insertText(line.trimmed(), bold);
                // Leaves the cursor in the new table's first cell, where the next option line
                // expects it.
                cursor.insertTable(1, 2, tf);
            }
        }

        // Inserting the text carries the widget's own cursor along to the end; moving it back
        // makes the help open at the top.
        ui->helpMessage->moveCursor(QTextCursor::Start);
        ui->scrollArea->setVisible(false);
        ui->aboutLogo->setVisible(false);
    }
}

HelpMessageDialog::~HelpMessageDialog() { delete ui; }

void HelpMessageDialog::printToConsole() { print(aboutMode); }

void HelpMessageDialog::showOrPrint() { exec(); }

// Connected by its name through setupUi, so renaming this slot or the okButton object breaks the
// connection without a compile error.
void HelpMessageDialog::on_okButton_accepted() { close(); }
