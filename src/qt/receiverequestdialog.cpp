// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/receiverequestdialog.h>

#include "ui_receiverequestdialog.h"
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/paymenturi.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <qrencode.h>

// Modules of white around the code, the quiet zone scanners need.
static const int QR_QUIET_ZONE = 4;
// Pixel size of the address under the code.
static const int QR_ADDRESS_FONT_PIXELS = 12;
// The address is drawn into the picture's top 312 rows, at their bottom.
static const int QR_ADDRESS_RECT_HEIGHT = 312;

// The menu is built once and reused for each picture. Whether there is a picture to act on is
// tested when the menu is requested and again in the slots, because saveImage is also reached from
// the dialog's save button.
QRImageWidget::QRImageWidget(QWidget* parent) : QLabel(parent), contextMenu(nullptr)
{
    contextMenu = new QMenu(this);
    QAction* saveImageAction = new QAction(tr("&Save Image..."), this);
    connect(saveImageAction, SIGNAL(triggered()), this, SLOT(saveImage()));
    contextMenu->addAction(saveImageAction);
    QAction* copyImageAction = new QAction(tr("&Copy Image"), this);
    connect(copyImageAction, SIGNAL(triggered()), this, SLOT(copyImage()));
    contextMenu->addAction(copyImageAction);
}

// Reads the picture back from the label, so what is saved, copied or dragged is what the user
// sees.
QImage QRImageWidget::exportImage()
{
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (shown.isNull()) return QImage();
    return shown.toImage();
}

void QRImageWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !pixmap(Qt::ReturnByValue).isNull()) {
        event->accept();
        // setMimeData hands this object to the drag, which deletes it; it must not be freed here.
        QMimeData* mimeData = new QMimeData;
        mimeData->setImageData(exportImage());

        QDrag* drag = new QDrag(this);
        drag->setMimeData(mimeData);
        // Blocks until the picture is dropped or the drag is cancelled. Qt disposes of the QDrag
        // object afterwards.
        drag->exec(Qt::MoveAction);
    } else {
        QLabel::mousePressEvent(event);
    }
}

void QRImageWidget::saveImage()
{
    if (pixmap(Qt::ReturnByValue).isNull()) return;
    const QString fn = GUIUtil::getSaveFileName(this, tr("Save QR Code"), QString(), tr("PNG Image (*.png)"), nullptr);
    // An empty name means the user cancelled. QImage::save picks the format from the name's
    // suffix.
    if (!fn.isEmpty()) exportImage().save(fn);
}

void QRImageWidget::copyImage()
{
    if (pixmap(Qt::ReturnByValue).isNull()) return;
    QApplication::clipboard()->setImage(exportImage());
}

void QRImageWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (pixmap(Qt::ReturnByValue).isNull()) return;
    contextMenu->exec(event->globalPos());
}

ReceiveRequestDialog::ReceiveRequestDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::ReceiveRequestDialog), model(nullptr)
{
    ui->setupUi(this);
    // The code keeps its size: on a small screen at a large scale it
    // scrolls, above the buttons.
    GUIUtil::makeScrollable(ui->lblQRCode);
    // Goes straight to the label's slot; the two copy buttons are connected by name through
    // setupUi.
    connect(ui->btnSaveAs, SIGNAL(clicked()), ui->lblQRCode, SLOT(saveImage()));
}

ReceiveRequestDialog::~ReceiveRequestDialog()
{
    delete ui;
}

// setModel and setInfo may come in either order: each stores its value and calls update(), which
// does nothing until the model is there.
void ReceiveRequestDialog::setModel(OptionsModel* _model)
{
    this->model = _model;
    if (_model) connect(_model, SIGNAL(displayUnitChanged(int)), this, SLOT(update()));
    update();
}

void ReceiveRequestDialog::setInfo(const SendCoinsRecipient& _info)
{
    this->info = _info;
    update();
}

// The URI as a picture: the code at QR_IMAGE_SIZE square with its quiet
// zone, the address under it. Null when the encoder fails.
static QImage RenderQRCode(const QString& uri, const QString& address)
{
    // Version 0 lets libqrencode take the smallest symbol that fits, at the lowest error
    // correction level. The last argument keeps upper and lower case distinct. The result belongs
    // to the caller and must go to QRcode_free.
    QRcode* code = QRcode_encodeString(uri.toUtf8().constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) return QImage();

    const int width = code->width;
    // Drawn at one pixel per module with the quiet zone on both sides: a 21-module symbol gives a
    // 29 by 29 image.
    QImage qrImage(width + 2 * QR_QUIET_ZONE, width + 2 * QR_QUIET_ZONE, QImage::Format_RGB32);
    qrImage.fill(0xffffff);
    const unsigned char* p = code->data;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the lowest bit of each byte holds the colour, 1 for black; the other bits
            // describe the module's role and must be masked off. The bytes run row by row, so p
            // simply advances with x.
            qrImage.setPixel(x + QR_QUIET_ZONE, y + QR_QUIET_ZONE, ((*p & 1) ? 0x0 : 0xffffff));
            ++p;
        }
    }
    QRcode_free(code);

    QImage qrAddrImage(QR_IMAGE_SIZE, QR_IMAGE_HEIGHT, QImage::Format_RGB32);
    qrAddrImage.fill(0xffffff);
    QPainter painter(&qrAddrImage);
    // Fast transformation does no smoothing, so the modules keep hard black and white edges. A
    // 29-pixel image scaled to 300 gives a little over 10 pixels per module.
    painter.drawImage(0, 0, qrImage.scaled(QR_IMAGE_SIZE, QR_IMAGE_SIZE, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    QFont font = GUIUtil::fixedPitchFont();
    font.setPixelSize(QR_ADDRESS_FONT_PIXELS);
    painter.setFont(font);
    QRect paddedRect = qrAddrImage.rect();
    // Bottom alignment in a 312-row rectangle puts the 12-pixel text at about rows 300 to 312,
    // just below the code, with 8 blank rows left under it.
    paddedRect.setHeight(QR_ADDRESS_RECT_HEIGHT);
    painter.drawText(paddedRect, Qt::AlignBottom | Qt::AlignCenter, address);
    painter.end();
    return qrAddrImage;
}

// Hides QWidget::update(), so inside this class the name means a full rebuild, not a repaint. It
// runs after setModel, after setInfo and on a change of unit, and derives everything from info and
// model.
void ReceiveRequestDialog::update()
{
    if (!model) return;
    QString target = info.label;
    if (target.isEmpty()) target = info.address;
    setWindowTitle(tr("Request payment to %1").arg(target));

    const QString uri = GUIUtil::formatKorvaneURI(info);
    // Switched off first so that both early returns below leave it off; it comes back only once a
    // picture is set.
    ui->btnSaveAs->setEnabled(false);
    QString html;
    html += "<html><font face='verdana, arial, helvetica, sans-serif'>";
    html += "<b>" + tr("Payment information") + "</b><br>";
    html += "<b>" + tr("URI") + "</b>: ";
    // The link target is escaped too: the address is written into the URI
    // unchanged, and a quote in it must not end the attribute.
    html += "<a href=\"" + GUIUtil::HtmlEscape(uri) + "\">" + GUIUtil::HtmlEscape(uri) + "</a><br>";
    html += "<b>" + tr("Address") + "</b>: " + GUIUtil::HtmlEscape(info.address) + "<br>";
    // A zero amount means that none was requested, so the line is left out.
    if (info.amount) {
        html += "<b>" + tr("Amount") + "</b>: " +
                KorvaneUnits::formatHtmlWithUnit(model->getDisplayUnit(), info.amount) + "<br>";
    }
    if (!info.label.isEmpty()) html += "<b>" + tr("Label") + "</b>: " + GUIUtil::HtmlEscape(info.label) + "<br>";
    if (!info.message.isEmpty()) html += "<b>" + tr("Message") + "</b>: " + GUIUtil::HtmlEscape(info.message) + "<br>";
    ui->outUri->setText(html);

    // Setting a text also drops the label's previous pixmap, so after an error no picture of an
    // earlier state can be saved or dragged.
    ui->lblQRCode->setText("");
    // A URI of exactly 255 units is still encoded; 256 gives the message.
    if (uri.length() > MAX_URI_LENGTH) {
        ui->lblQRCode->setText(tr("Resulting URI too long, try to reduce the text for label / message."));
        return;
    }
    const QImage picture = RenderQRCode(uri, info.address);
    if (picture.isNull()) {
        ui->lblQRCode->setText(tr("Error encoding URI into QR Code."));
        return;
    }
    ui->lblQRCode->setPixmap(QPixmap::fromImage(picture));
    ui->btnSaveAs->setEnabled(true);
}

void ReceiveRequestDialog::on_btnCopyURI_clicked()
{
    // Built from info and not from the picture, so copying also works when the URI is too long for
    // a code.
    GUIUtil::setClipboard(GUIUtil::formatKorvaneURI(info));
}

void ReceiveRequestDialog::on_btnCopyAddress_clicked()
{
    GUIUtil::setClipboard(info.address);
}
