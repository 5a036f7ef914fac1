// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// How messages reach the user: the node's message and question signals
// (from any thread), the window's message slot (box or notification) and
// the transaction notice.

#include <qt/korvanegui.h>

#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/notificator.h>

#include <util/ui_interface.h>

#include <QMessageBox>

#include <functional>

Q_DECLARE_METATYPE(bool*)

namespace {

// Runs on the raising thread. A modal message blocks it until the user has
// answered; anything else is posted and answered false at once.
bool ThreadSafeMessageBox(KorvaneGUI* gui, const std::string& message, const std::string& caption,
                          unsigned int style)
{
    const bool modal = (style & STYLE_MODAL);
    style &= ~STYLE_SECURE;
    bool ret = false;
    // A non-modal call is queued and outlives this frame: it gets no answer
    // pointer.
    QMetaObject::invokeMethod(gui, "message", modal ? GUIUtil::blockingGUIThreadConnection() : Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromStdString(caption)),
                              Q_ARG(QString, QString::fromStdString(message)), Q_ARG(unsigned int, style),
                              Q_ARG(bool*, modal ? &ret : nullptr));
    return ret;
}

} // namespace

void KorvaneGUI::subscribeToCoreSignals()
{
    // The queued message calls carry the answer pointer.
    qRegisterMetaType<bool*>("bool*");
    using namespace std::placeholders;
    coreConnections.push_back(uiInterface.ThreadSafeMessageBox.connect(std::bind(ThreadSafeMessageBox, this, _1, _2, _3)));
    coreConnections.push_back(
        uiInterface.ThreadSafeQuestionBox.connect(std::bind(ThreadSafeMessageBox, this, _1, _3, _4)));
}

void KorvaneGUI::unsubscribeFromCoreSignals()
{
    for (auto& c : coreConnections) c.disconnect();
    coreConnections.clear();
}

QString KorvaneGUI::MessageTitle(const QString& title, unsigned int style)
{
    QString strTitle = tr("Vestralon");
    QString msgType;
    if (!title.isEmpty()) {
        msgType = title;
    } else {
        switch (style) {
        case STYLE_MSG_ERROR: msgType = tr("Error"); break;
        case STYLE_MSG_WARNING: msgType = tr("Warning"); break;
        case STYLE_MSG_INFORMATION: msgType = tr("Information"); break;
        default: break;
        }
    }
    if (!msgType.isEmpty()) strTitle += " - " + msgType;
    return strTitle;
}

void KorvaneGUI::message(const QString& title, const QString& message, unsigned int style, bool* ret)
{
    const QString strTitle = MessageTitle(title, style);

    QMessageBox::Icon nMBoxIcon = QMessageBox::Information;
    Notificator::Class nNotifyIcon = Notificator::Information;
    if (style & STYLE_ICON_ERROR) {
        nMBoxIcon = QMessageBox::Critical;
        nNotifyIcon = Notificator::Critical;
    } else if (style & STYLE_ICON_WARNING) {
        nMBoxIcon = QMessageBox::Warning;
        nNotifyIcon = Notificator::Warning;
    }

    if (GUIUtil::messagesToTerminal()) {
        // No one sees the windows: the text goes to the terminal, and a
        // modal box counts as closed.
        GUIUtil::printMessage(strTitle, message);
        if (ret) *ret = false;
        return;
    }

    if (style & STYLE_MODAL) {
        QMessageBox::StandardButtons buttons(style & STYLE_BUTTON_MASK);
        if (!(style & STYLE_BUTTON_MASK)) buttons = QMessageBox::Ok;

        showNormalIfMinimized();
        // A label laid out over megabytes of text would freeze the GUI: the
        // box shows the start, its details hold everything.
        const bool tooLong = message.size() > MAX_BOX_TEXT;
        QMessageBox mBox(nMBoxIcon, strTitle, tooLong ? message.left(MAX_BOX_TEXT) + "..." : message, buttons, this);
        if (tooLong) mBox.setDetailedText(message);
        const int r = mBox.exec();
        if (ret) *ret = (r == QMessageBox::Ok);
    } else {
        notificatorPtr->notify(nNotifyIcon, strTitle, message, QIcon(), 10000);
    }
}

void KorvaneGUI::IncomingTransactionNotice(const QString& date, int unit, const CAmount& amount, const QString& type,
                                           const QString& address, const QString& label, QString& title,
                                           QString& text)
{
    text = tr("Date: %1\n").arg(date) + tr("Amount: %1\n").arg(KorvaneUnits::formatWithUnit(unit, amount, true)) +
           tr("Type: %1\n").arg(type);
    if (!label.isEmpty())
        text += tr("Label: %1\n").arg(label);
    else if (!address.isEmpty())
        text += tr("Address: %1\n").arg(address);
    title = amount < 0 ? tr("Sent transaction") : tr("Incoming transaction");
}

void KorvaneGUI::incomingTransaction(const QString& date, int unit, const CAmount& amount, const QString& type,
                                     const QString& address, const QString& label)
{
    QString title, text;
    IncomingTransactionNotice(date, unit, amount, type, address, label, title, text);
    message(title, text, STYLE_MSG_INFORMATION);
}
