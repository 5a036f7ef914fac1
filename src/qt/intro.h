// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_INTRO_H
#define VESTRALON_QT_INTRO_H

// The data-directory chooser. Before the node reads its configuration the
// program entry calls Intro::pickDataDirectory, which settles where the
// chain, the wallet and every other file live: the -datadir option when
// given; else the stored "strDataDir" (default: the platform's default data
// directory), asking the user first when that directory is missing,
// -choosedatadir or -resetguisettings is set or the "fReset" setting is true.
// While the user types, a worker thread (FreespaceChecker) checks the path
// and reports the free space against what the node will need.
//
// The dialog and pickDataDirectory run on the GUI thread; check() runs on
// the checker thread. The path waiting to be checked and the pending flag
// are guarded by the dialog's mutex, so fast typing queues at most one check
// and that check reads the newest text.

#include <QDialog>
#include <QMutex>
#include <QString>

#include <cstdint>

class QThread;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QDialogButtonBox;

class Intro : public QDialog
{
    Q_OBJECT

public:
    explicit Intro(QWidget* parent = nullptr);
    ~Intro() override;

    QString getDataDirectory();
    void setDataDirectory(const QString& dataDir);

    // False only when the user cancelled the dialog; the program then ends
    // without starting the node. Sets -datadir (soft) when the choice is not
    // the default directory.
    static bool pickDataDirectory();

    // GetDefaultDataDir as text.
    static QString getDefaultDataDirectory();

    // The space in GB (10^9 bytes) the node will need under the -prune
    // value `pruneMiB`: 10 without pruning, else 2 plus the pruned size
    // rounded up, but 10 from a pruned size of 9 GB on.
    static uint64_t RequiredSpaceGB(int64_t pruneMiB);

    // Set by the constructor from -prune.
    static uint64_t requiredSpace;

    // Hand-over to the checker.
    void checkPath(const QString& dir);
    QString getPathToCheck();

    // The form's widgets (the tests drive them).
    struct Form {
        QLabel* welcomeLabel;
        QLabel* storageLabel;
        QLabel* sizeWarningLabel;
        QRadioButton* dataDirDefault;
        QRadioButton* dataDirCustom;
        QLineEdit* dataDirectory;
        QPushButton* ellipsisButton;
        QLabel* freeSpace;
        QLabel* errorMessage;
        QDialogButtonBox* buttonBox;
    };
    const Form& form() const { return *ui; }

    enum { StatusOk, StatusError };

public Q_SLOTS:
    void setStatus(int status, const QString& message, quint64 bytesAvailable);

Q_SIGNALS:
    void requestCheck();
    void stopThread();

private Q_SLOTS:
    void on_dataDirectory_textChanged(const QString& arg1);
    void on_ellipsisButton_clicked();
    void on_dataDirDefault_clicked();
    void on_dataDirCustom_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Form* ui;
    QThread* thread;
    QMutex mutex;
    bool signalled;
    QString pathToCheck;

    void startThread();
    // Keeps the window tall enough for every line of its word-wrapped
    // labels at its width: a window's layout does not grow it by itself
    // when a text gets longer or the window narrower.
    void fitHeightToText();
};

// Checks the path the dialog hands over and replies with a status, a text
// and the bytes free on the volume of its nearest existing ancestor.
class FreespaceChecker : public QObject
{
    Q_OBJECT

public:
    explicit FreespaceChecker(Intro* intro);

public Q_SLOTS:
    void check();

Q_SIGNALS:
    void reply(int status, const QString& message, quint64 available);

private:
    Intro* intro;
};

#endif // VESTRALON_QT_INTRO_H
