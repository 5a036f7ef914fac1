// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_SHUTDOWNWINDOW_H
#define VESTRALON_QT_SHUTDOWNWINDOW_H

// The small window that stays while the node shuts down after the main
// window was hidden. The user cannot close it; it goes when its owner (the
// application object) deletes it. GUI thread only.

#include <QWidget>

class KorvaneGUI;

class ShutdownWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ShutdownWindow(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    // A new top-level window owned by the caller, titled and centred like
    // `window`, already shown; null (and nothing created) for a null window.
    static QWidget* showShutdownWindow(KorvaneGUI* window);

protected:
    void closeEvent(QCloseEvent* event) override;
};

#endif // VESTRALON_QT_SHUTDOWNWINDOW_H
