// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "qt/coincontroltreewidget.h"

#include <QDialog>
#include <QKeyEvent>

CoinControlTreeWidget::CoinControlTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void CoinControlTreeWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        event->ignore();
        if (QTreeWidgetItem* item = currentItem()) {
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    } else if (event->key() == Qt::Key_Escape) {
        event->ignore();
        // The dialog treats closing as accepting: every change took effect already.
        if (QDialog* dialog = qobject_cast<QDialog*>(window())) dialog->done(QDialog::Accepted);
    } else {
        QTreeWidget::keyPressEvent(event);
    }
}
