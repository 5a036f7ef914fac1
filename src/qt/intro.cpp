// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/intro.h>

#include <qt/guiutil.h>
#include <util/args.h>
#include <util/config.h>
#include <util/files.h>

#include <boost/filesystem.hpp>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fs = boost::filesystem;

// Settles the data directory at start-up, showing a dialog when one is needed and checking the
// typed path on a worker thread. An edit to the path field turns OK off and calls checkPath, which
// stores the text and signals the checker; check() fetches it through getPathToCheck, and its
// reply comes back to setStatus, which decides whether OK is available. The dialog and the checker
// share the pending path and the signalled flag, both guarded by the mutex. The thread has to be
// running and connected before the first text is set, so the constructor starts it.
uint64_t Intro::requiredSpace = 10;

FreespaceChecker::FreespaceChecker(Intro* introIn) : intro(introIn) {}

void FreespaceChecker::check()
{
    const QString dataDirStr = intro->getPathToCheck();
    const fs::path dataDir = GUIUtil::qstringToBoostPath(dataDirStr);
    quint64 freeBytesAvailable = 0;
    int replyStatus = Intro::StatusOk;
    // Stays in force when the path does not exist; the code below replaces it for an existing path
    // or a failure.
    QString replyMessage = tr("A new data directory will be created.");

    // The nearest existing ancestor tells on which volume the folder would
    // be created.
    fs::path parentDir = dataDir;
    fs::path parentDirOld = fs::path();
    boost::system::error_code ec;
    // With only "/a" existing, "/a/b/c" climbs to "/a". The error code overload does not throw, so
    // a folder that cannot be examined counts as missing and the climb goes on. A relative name
    // without a parent ends the loop at once, existing or not.
    while (parentDir.has_parent_path() && !fs::exists(parentDir, ec)) {
        parentDir = parentDir.parent_path();
        // Ends the climb if taking the parent no longer changes the path, which would otherwise
        // loop for ever.
        if (parentDirOld == parentDir) break;
        parentDirOld = parentDir;
    }

    try {
        // Throws when the path reached does not exist, for example for an empty text, so such
        // input ends as an error reply. The exists call below can throw too, and is caught in the
        // same place.
        freeBytesAvailable = fs::space(parentDir).available;
        if (fs::exists(dataDir)) {
            if (fs::is_directory(dataDir)) {
                const QString separator = "<code>" + QDir::toNativeSeparators("/") + tr("name") + "</code>";
                replyStatus = Intro::StatusOk;
                replyMessage = tr("Directory already exists. Add %1 if you intend to create a new directory here.").arg(separator);
            } else {
                replyStatus = Intro::StatusError;
                replyMessage = tr("Path already exists, and is not a directory.");
            }
        }
    } catch (const fs::filesystem_error&) {
        replyStatus = Intro::StatusError;
        replyMessage = tr("Cannot create data directory here.");
    }
    Q_EMIT reply(replyStatus, replyMessage, freeBytesAvailable);
}

// Converts MiB to units of 10^9 bytes, rounding up. 550 MiB is about 0.58 GB, so 1, and the result
// is 3. 8000 MiB is about 8.39 GB, so 9, and the result is 10. A negative value counts as no
// pruning.
uint64_t Intro::RequiredSpaceGB(int64_t pruneMiB)
{
    const uint64_t full = 10;
    if (pruneMiB <= 0) return full;
    const uint64_t prunedGB = uint64_t(std::ceil(double(pruneMiB) * 1024 * 1024 / 1000000000.0));
    if (prunedGB <= 8) return 2 + prunedGB;
    return full;
}

Intro::Intro(QWidget* parent) : QDialog(parent), ui(new Form), thread(nullptr), signalled(false)
{
    setWindowTitle(tr("Welcome"));
    auto* layout = new QVBoxLayout(this);
    const auto wrapped = [this, layout](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setWordWrap(true);
        layout->addWidget(label);
        return label;
    };
    ui->welcomeLabel = wrapped("welcomeLabel");
    ui->welcomeLabel->setStyleSheet("QLabel { font-style:italic; }");
    ui->storageLabel = wrapped("storageLabel");
    ui->sizeWarningLabel = wrapped("sizeWarningLabel");

    ui->dataDirDefault = new QRadioButton(tr("Use the &default data directory"), this);
    ui->dataDirDefault->setObjectName("dataDirDefault");
    layout->addWidget(ui->dataDirDefault);
    ui->dataDirCustom = new QRadioButton(tr("Use a c&ustom data directory:"), this);
    ui->dataDirCustom->setObjectName("dataDirCustom");
    layout->addWidget(ui->dataDirCustom);

    auto* indented = new QVBoxLayout();
    indented->setContentsMargins(24, 0, 0, 0);
    auto* row = new QHBoxLayout();
    ui->dataDirectory = new QLineEdit(this);
    ui->dataDirectory->setObjectName("dataDirectory");
    ui->ellipsisButton = new QPushButton(QString(QChar(0x2026)), this);
    ui->ellipsisButton->setObjectName("ellipsisButton");
    ui->ellipsisButton->setMaximumWidth(30);
    // Keeps this button from becoming the dialog's default, so Return in the path field does not
    // open the folder chooser.
    ui->ellipsisButton->setAutoDefault(false);
    row->addWidget(ui->dataDirectory);
    row->addWidget(ui->ellipsisButton);
    indented->addLayout(row);
    ui->freeSpace = new QLabel(this);
    ui->freeSpace->setObjectName("freeSpace");
    ui->freeSpace->setWordWrap(true);
    indented->addWidget(ui->freeSpace);
    ui->errorMessage = new QLabel(this);
    ui->errorMessage->setObjectName("errorMessage");
    // The text from check() can contain <code> markup.
    ui->errorMessage->setTextFormat(Qt::RichText);
    ui->errorMessage->setWordWrap(true);
    indented->addWidget(ui->errorMessage);
    layout->addLayout(indented);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName("buttonBox");
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    layout->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connects the on_<object name>_<signal> slots by matching names, so the widgets must exist
    // and carry their object names by now. Renaming either side silently breaks the link.
    QMetaObject::connectSlotsByName(this);

    const QString appName = tr("Vestralon Core");
    // Set before the warning text below uses it; setStatus later compares the free space with the
    // same value.
    requiredSpace = RequiredSpaceGB(GetArg("-prune", int64_t(0)));
    ui->welcomeLabel->setText(tr("Welcome to %1.").arg(appName));
    ui->storageLabel->setText(tr("As this is the first time the program is launched, you can choose where %1 will store its data.").arg(appName));
    ui->sizeWarningLabel->setText(tr("%1 will download and store a copy of the Vestralon block chain. At least %2GB of data will be stored in this directory, and it will grow over time. The wallet will also be stored in this directory.")
                                      .arg(appName)
                                      .arg(requiredSpace));
    // Wide enough that the paragraphs read as such; the height follows.
    resize(std::max(sizeHint().width(), fontMetrics().averageCharWidth() * 70), sizeHint().height());
    startThread();
}

Intro::~Intro()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
    Q_EMIT stopThread();
    // A running check still uses the dialog's mutex and path, and a QThread must not be destroyed
    // while it runs, so wait until it has finished.
    thread->wait();
}

QString Intro::getDataDirectory() { return ui->dataDirectory->text(); }

void Intro::setDataDirectory(const QString& dataDir)
{
    // A changed text emits textChanged and so starts a check; setting the same text again does
    // not.
    ui->dataDirectory->setText(dataDir);
    const bool isDefault = dataDir == getDefaultDataDirectory();
    ui->dataDirDefault->setChecked(isDefault);
    // The radio buttons share a parent and exclude each other, so checking one unchecks the other.
    // setChecked does not emit clicked, so the clicked slots do not call back into this method.
    ui->dataDirCustom->setChecked(!isDefault);
    ui->dataDirectory->setEnabled(!isDefault);
    ui->ellipsisButton->setEnabled(!isDefault);
}

QString Intro::getDefaultDataDirectory() { return GUIUtil::boostPathToQString(GetDefaultDataDir()); }

bool Intro::pickDataDirectory()
{
    if (!GetArg("-datadir", "").empty()) return true;

    QSettings settings;
    QString dataDir = settings.value("strDataDir", getDefaultDataDirectory()).toString();
    boost::system::error_code ec;
    // An error while looking counts as missing, which brings up the dialog.
    const bool exists = fs::exists(GUIUtil::qstringToBoostPath(dataDir), ec);

    if (!exists || GetBoolArg("-choosedatadir", false) || settings.value("fReset", false).toBool() ||
        GetBoolArg("-resetguisettings", false)) {
        Intro intro;
        intro.setDataDirectory(dataDir);
        intro.setWindowIcon(QIcon(":icons/korvane"));
        while (true) {
            if (!intro.exec()) return false; // cancelled: nothing stored
            dataDir = intro.getDataDirectory();
            try {
                // A failure shows the message and runs the same dialog again with the user's text
                // still in it. Settings are written only after this call has succeeded.
                TryCreateDirectory(GUIUtil::qstringToBoostPath(dataDir));
                break;
            } catch (const fs::filesystem_error&) {
                QMessageBox::critical(nullptr, tr("Vestralon Core"),
                                      tr("Error: Specified data directory \"%1\" cannot be created.").arg(dataDir));
            }
        }
        settings.setValue("strDataDir", dataDir);
        settings.setValue("fReset", false);
    }
    // Also reached without a dialog, so a stored custom directory is applied on each later start.
    if (dataDir != getDefaultDataDirectory()) {
        SoftSetArg("-datadir", GUIUtil::qstringToBoostPath(dataDir).string());
    }
    return true;
}

void Intro::setStatus(int status, const QString& message, quint64 bytesAvailable)
{
    switch (status) {
    case StatusOk:
        ui->errorMessage->setText(message);
        ui->errorMessage->setStyleSheet("");
        break;
    case StatusError:
        ui->errorMessage->setText(tr("Error") + ": " + message);
        ui->errorMessage->setStyleSheet("QLabel { color: #800000 }");
        break;
    }
    // An error leaves no meaningful space figure, so the byte count is ignored and OK stays off
    // until a later reply reports StatusOk.
    if (status == StatusError) {
        ui->freeSpace->setText("");
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
        fitHeightToText();
        return;
    }
    const quint64 GB = 1000000000ULL;
    QString freeString = tr("%n GB of free space available", "", int(bytesAvailable / GB));
    // Compares bytes, while the text shows whole GB rounded down: 9,999,999,999 bytes with 10
    // needed reads as 9 GB and is marked as short. Too little space only warns; OK is still
    // enabled.
    if (bytesAvailable < requiredSpace * GB) {
        freeString += " " + tr("(of %n GB needed)", "", int(requiredSpace));
        ui->freeSpace->setStyleSheet("QLabel { color: #800000 }");
    } else {
        ui->freeSpace->setStyleSheet("");
    }
    ui->freeSpace->setText(freeString + ".");
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    fitHeightToText();
}

void Intro::fitHeightToText()
{
    QLayout* l = layout();
    if (!l) return;
    l->activate(); // the nested layouts' heights for the new texts
    if (!l->hasHeightForWidth()) return;
    const int needed = l->totalHeightForWidth(width());
    // Raising the minimum can enlarge the window and bring another resizeEvent; at an unchanged
    // width the height needed is the same, so the comparison ends the recursion. A lower value
    // does not shrink the window.
    if (needed > 0 && minimumHeight() != needed) setMinimumHeight(needed);
}

void Intro::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitHeightToText();
}

void Intro::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitHeightToText();
}

void Intro::on_dataDirectory_textChanged(const QString& dataDirStr)
{
    // The new text has not been checked yet, so OK waits for a reply from the checker.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    checkPath(dataDirStr);
}

void Intro::on_ellipsisButton_clicked()
{
    const QString dir = QDir::toNativeSeparators(QFileDialog::getExistingDirectory(
        nullptr, "Choose data directory", ui->dataDirectory->text(), QFileDialog::ShowDirsOnly));
    // A cancelled chooser gives an empty string and leaves the field alone. A new folder goes
    // through textChanged and is checked like typed text.
    if (!dir.isEmpty()) ui->dataDirectory->setText(dir);
}

void Intro::on_dataDirDefault_clicked() { setDataDirectory(getDefaultDataDirectory()); }

// Only unlocks the field; the text stays as a starting point, and being unchanged it needs no new
// check.
void Intro::on_dataDirCustom_clicked()
{
    ui->dataDirectory->setEnabled(true);
    ui->ellipsisButton->setEnabled(true);
}

void Intro::startThread()
{
    thread = new QThread(this);
    // Created without a parent, because Qt does not move an object that has one to another thread.
    // Living on the worker thread makes the connections in both directions queued: check() runs
    // there, setStatus on the GUI thread.
    auto* executor = new FreespaceChecker(this);
    executor->moveToThread(thread);
    connect(executor, &FreespaceChecker::reply, this, &Intro::setStatus);
    connect(this, &Intro::requestCheck, executor, &FreespaceChecker::check);
    connect(this, &Intro::stopThread, executor, &QObject::deleteLater);
    connect(this, &Intro::stopThread, thread, &QThread::quit);
    thread->start();
}

void Intro::checkPath(const QString& dir)
{
    // The lock is still held when the signal is emitted. That works because the connection is
    // queued; a direct call would reach getPathToCheck and block on the same mutex.
    QMutexLocker lock(&mutex);
    pathToCheck = dir;
    // If "/a", "/ab" and "/abc" arrive before the checker fetches the path, only the first emits a
    // request, and the check then reads "/abc".
    if (!signalled) {
        signalled = true;
        Q_EMIT requestCheck();
    }
}

QString Intro::getPathToCheck()
{
    QMutexLocker lock(&mutex);
    const QString retval = pathToCheck;
    // Cleared under the same lock as the copy, so a text set afterwards requests a new check and
    // one set before is in this copy. Each request must lead here, or the flag stays set and no
    // further check is requested.
    signalled = false;
    return retval;
}
