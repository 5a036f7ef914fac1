// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_RECEIVEREQUESTDIALOG_H
#define VESTRALON_QT_RECEIVEREQUESTDIALOG_H

// The window that hands one payment request to the payer: a summary with
// the payment URI as a link, and the URI as a QR code (libqrencode) with the
// address printed under it, which can be saved, copied or dragged away.
// GUI thread only; the receive page opens one per request, non-modal and
// deleted when closed.

#include <qt/sendcoinsrecipient.h>

#include <QDialog>
#include <QImage>
#include <QLabel>

class OptionsModel;

namespace Ui {
class ReceiveRequestDialog;
}

QT_BEGIN_NAMESPACE
class QMenu;
QT_END_NAMESPACE

// A URI longer than this (in UTF-16 code units) is not encoded: a larger
// symbol would be too dense to scan reliably from a screen.
static const int MAX_URI_LENGTH = 255;

// The size of the QR picture: the code is scaled to QR_IMAGE_SIZE square,
// the address is printed in the strip below it.
static const int QR_IMAGE_SIZE = 300;
static const int QR_IMAGE_HEIGHT = 320;

// A label showing the QR code, with "Save Image..." and "Copy Image" in its
// context menu, and dragging of the picture. Without a pixmap (an error text
// is shown instead) it offers neither.
class QRImageWidget : public QLabel
{
    Q_OBJECT

public:
    explicit QRImageWidget(QWidget* parent = nullptr);
    // The shown picture; a null image without a pixmap.
    QImage exportImage();

public Q_SLOTS:
    // Asks for a file name ("PNG Image (*.png)"; ".png" is appended to a
    // name without suffix) and writes the picture; a failed write is silent.
    void saveImage();
    void copyImage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* contextMenu;
};

class ReceiveRequestDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReceiveRequestDialog(QWidget* parent = nullptr);
    ~ReceiveRequestDialog();

    // The options model (not owned) supplies the display unit; a change of
    // unit rebuilds the dialog. Nothing is shown until it is set.
    void setModel(OptionsModel* model);
    void setInfo(const SendCoinsRecipient& info);

private Q_SLOTS:
    void on_btnCopyURI_clicked();
    void on_btnCopyAddress_clicked();
    // Rebuilds the title, the summary and the QR code.
    void update();

private:
    Ui::ReceiveRequestDialog* ui;
    OptionsModel* model;
    SendCoinsRecipient info;
};

#endif // VESTRALON_QT_RECEIVEREQUESTDIALOG_H
