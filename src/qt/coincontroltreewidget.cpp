// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/coincontroltreewidget.h>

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
        // Closing accepts: every change took effect already. Taken here, so
        // that the dialog's own escape handling does not turn the result
        // into a rejection afterwards.
        event->accept();
        if (QDialog* dialog = qobject_cast<QDialog*>(window())) dialog->done(QDialog::Accepted);
    } else {
        QTreeWidget::keyPressEvent(event);
    }
}
