// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/shutdownwindow.h>

#include <qt/korvanegui.h>

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

ShutdownWindow::ShutdownWindow(QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f)
{
    QVBoxLayout* layout = new QVBoxLayout();
    layout->addWidget(new QLabel(tr("%1 is shutting down...").arg(tr("Vestralon Core")) + "<br /><br />" +
                                 tr("Do not shut down the computer until this window disappears.")));
    setLayout(layout);
}

QWidget* ShutdownWindow::showShutdownWindow(KorvaneGUI* window)
{
    if (!window) return nullptr;

    QWidget* shutdownWindow = new ShutdownWindow();
    shutdownWindow->setWindowTitle(window->windowTitle());

    // Sized to its label first, so that the centring below uses the size it
    // is shown with.
    shutdownWindow->adjustSize();
    const QPoint global = window->mapToGlobal(window->rect().center());
    shutdownWindow->move(global.x() - shutdownWindow->width() / 2, global.y() - shutdownWindow->height() / 2);
    shutdownWindow->show();
    return shutdownWindow;
}

void ShutdownWindow::closeEvent(QCloseEvent* event) { event->ignore(); }
