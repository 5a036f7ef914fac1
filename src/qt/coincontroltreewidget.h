// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_COINCONTROLTREEWIDGET_H
#define VESTRALON_QT_COINCONTROLTREEWIDGET_H

#include <QTreeWidget>

class QKeyEvent;

/**
 * The coin list of the coin control dialog. Space toggles the check box of
 * the current row (a partly checked group row becomes checked); escape
 * closes the parent dialog as accepted. Every other key is the tree view's.
 * GUI thread only.
 */
class CoinControlTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CoinControlTreeWidget(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

#endif // VESTRALON_QT_COINCONTROLTREEWIDGET_H
