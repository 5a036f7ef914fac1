// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/notificator.h>

#include <qt/guiutil.h>
#include <util/logging.h>

#include <QMessageBox>
#include <QSystemTrayIcon>

Notificator::Notificator(const QString& _programName, QSystemTrayIcon* _trayIcon, QWidget* _parent)
    : QObject(_parent), parent(_parent), programName(_programName), notifyMode(None), trayIcon(_trayIcon)
{
    if (trayIcon && QSystemTrayIcon::supportsMessages()) notifyMode = QSystemTray;
}

Notificator::~Notificator() = default;

void Notificator::notify(Class cls, const QString& title, const QString& text, const QIcon& icon, int millisTimeout)
{
    Q_UNUSED(icon);
    if (cls == Warning || cls == Critical) {
        QString logged = text.left(MAX_LOGGED_TEXT);
        if (text.size() > MAX_LOGGED_TEXT) logged += "...";
        LogPrintf("GUI: notification %s: %s\n", title.toStdString(), logged.simplified().toStdString());
    }

    if (GUIUtil::messagesToTerminal()) {
        GUIUtil::printMessage(title, text);
        return;
    }

    // Balloons only while a tray shows the icon: a desktop without a tray
    // (or one that went away) gets the boxes below, so no warning is lost.
    if (notifyMode == QSystemTray && QSystemTrayIcon::isSystemTrayAvailable() && trayIcon->isVisible()) {
        QSystemTrayIcon::MessageIcon sicon = QSystemTrayIcon::NoIcon;
        switch (cls) {
        case Information: sicon = QSystemTrayIcon::Information; break;
        case Warning: sicon = QSystemTrayIcon::Warning; break;
        case Critical: sicon = QSystemTrayIcon::Critical; break;
        }
        trayIcon->showMessage(title, text, sicon, millisTimeout);
        return;
    }

    if (cls == Critical) {
        QMessageBox::critical(parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    } else if (cls == Warning) {
        // Not modal: a warning must not block whoever raised it.
        QMessageBox* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }
}
