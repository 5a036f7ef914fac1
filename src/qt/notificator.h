// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_NOTIFICATOR_H
#define VESTRALON_QT_NOTIFICATOR_H

// Non-blocking desktop notifications through the system-tray icon's
// balloons. Where the tray cannot show balloons (many Linux desktops), a
// critical notification becomes a modal message box and a warning a
// non-modal one, so that errors such as a malformed payment URI are never
// silently lost; information notices are dropped there. Warnings and
// critical notices are always written to debug.log as well. GUI thread
// only.

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;

class Notificator : public QObject
{
    Q_OBJECT

public:
    enum Class {
        Information, // informational message
        Warning,     // notify the user of a non-critical problem
        Critical,    // an error
    };

    enum Mode {
        None,             // no balloons: fall back as described above
        QSystemTray,      // the tray icon's balloon messages
    };

    // `trayIcon` is not owned and may be null; `parent` is the parent of the
    // fall-back boxes. The mode is fixed here: balloons when a tray icon is
    // given and the platform supports its messages at this moment.
    Notificator(const QString& programName, QSystemTrayIcon* trayIcon, QWidget* parent);
    ~Notificator() override;

    Mode mode() const { return notifyMode; }

    // The log line of a warning or critical notice keeps at most this many
    // characters of the text.
    static constexpr int MAX_LOGGED_TEXT = 1000;

public Q_SLOTS:
    // `icon` is not used by the balloons. `millisTimeout` is how long a
    // balloon stays.
    void notify(Class cls, const QString& title, const QString& text, const QIcon& icon = QIcon(),
                int millisTimeout = 10000);

private:
    QWidget* parent;
    QString programName;
    Mode notifyMode;
    QSystemTrayIcon* trayIcon;
};

#endif // VESTRALON_QT_NOTIFICATOR_H
