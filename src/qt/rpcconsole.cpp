// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "qt/rpcconsole.h"
#include "ui_debugwindow.h"

#include "qt/guiutil.h"
#include "qt/platformstyle.h"
#include "qt/rpcexecutor.h"

#include "rpc/server.h"

#include <QApplication>
#include <QCompleter>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QStringListModel>
#include <QTextDocument>
#include <QTime>
#include <QUrl>

#include <stdexcept>

namespace {

const char fontSizeSettingsKey[] = "consoleFontSize";

const struct {
    const char* url;
    const char* source;
} ICON_MAPPING[] = {
    {"cmd-request", ":/icons/tx_input"},
    {"cmd-reply", ":/icons/tx_output"},
    {"cmd-error", ":/icons/tx_output"},
    {"misc", ":/icons/tx_inout"},
    {nullptr, nullptr},
};

QString categoryClass(int category)
{
    switch (category) {
    case RPCConsole::CMD_REQUEST: return "cmd-request";
    case RPCConsole::CMD_REPLY: return "cmd-reply";
    case RPCConsole::CMD_ERROR: return "cmd-error";
    default: return "misc";
    }
}

} // namespace

RPCConsole::RPCConsole(const PlatformStyle* _platformStyle, QWidget* parent)
    : QWidget(parent), ui(new Ui::RPCConsole), platformStyle(_platformStyle)
{
    ui->setupUi(this);
    ui->clearButton->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));
    ui->fontBiggerButton->setIcon(platformStyle->SingleColorIcon(":/icons/fontbigger"));
    ui->fontSmallerButton->setIcon(platformStyle->SingleColorIcon(":/icons/fontsmaller"));

    ui->lineEdit->installEventFilter(this);
    ui->messagesWidget->installEventFilter(this);
    connect(ui->clearButton, &QPushButton::clicked, this, [this] { clear(); });
    connect(ui->fontBiggerButton, &QPushButton::clicked, this, &RPCConsole::fontBigger);
    connect(ui->fontSmallerButton, &QPushButton::clicked, this, &RPCConsole::fontSmaller);

    rpcTimerInterface = new QtRPCTimerInterface();
    RPCSetTimerInterfaceIfUnset(rpcTimerInterface);

    QSettings settings;
    consoleFontSize = settings.value(fontSizeSettingsKey, QFontInfo(QFont()).pointSize()).toInt();
    clear();
}

RPCConsole::~RPCConsole()
{
    // Owners detach the client model first; should one not, end the thread
    // here rather than destroy it running (which aborts the process).
    setClientModel(nullptr);
    RPCUnsetTimerInterface(rpcTimerInterface);
    delete rpcTimerInterface;
    delete ui;
}

void RPCConsole::setClientModel(ClientModel* model)
{
    clientModel = model;
    if (model) {
        QStringList wordList;
        for (const std::string& name : tableRPC.listCommands()) wordList << QString::fromStdString(name);
        autoCompleter = new QCompleter(wordList, this);
        ui->lineEdit->setCompleter(autoCompleter);
        autoCompleter->popup()->installEventFilter(this);
        startExecutor();
    } else if (thread.isRunning()) {
        Q_EMIT stopExecutor();
        thread.wait();
    }
}

void RPCConsole::startExecutor()
{
    auto* executor = new RPCExecutor();
    executor->moveToThread(&thread);
    // The two-argument message(): replies are always shown escaped.
    connect(executor, &RPCExecutor::reply, this, [this](int category, const QString& text) { message(category, text); });
    connect(this, &RPCConsole::cmdRequest, executor, &RPCExecutor::request);
    connect(this, &RPCConsole::stopExecutor, &thread, &QThread::quit);
    // Deleted in its own thread as the thread ends; queued lines die with it.
    connect(&thread, &QThread::finished, executor, &QObject::deleteLater, Qt::DirectConnection);
    thread.start(QThread::InheritPriority);
}

bool RPCConsole::eventFilter(QObject* obj, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* keyevt = static_cast<QKeyEvent*>(event);
        const int key = keyevt->key();
        const Qt::KeyboardModifiers mod = keyevt->modifiers();
        const auto postCopy = [&](QObject* target) {
            QApplication::postEvent(target, new QKeyEvent(*keyevt));
        };
        if (obj == ui->lineEdit) {
            switch (key) {
            case Qt::Key_Up: browseHistory(-1); return true;
            case Qt::Key_Down: browseHistory(1); return true;
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: postCopy(ui->messagesWidget); return true;
            default: break;
            }
        }
        if (autoCompleter && obj == autoCompleter->popup() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            postCopy(ui->lineEdit);
            return true;
        }
        if (obj == ui->messagesWidget &&
            ((mod == Qt::NoModifier && !keyevt->text().isEmpty() && key != Qt::Key_Tab) ||
             ((mod & Qt::ControlModifier) && key == Qt::Key_V) ||
             ((mod & Qt::ShiftModifier) && key == Qt::Key_Insert))) {
            ui->lineEdit->setFocus();
            postCopy(ui->lineEdit);
            return true;
        }
    }
    return QWidget::eventFilter(obj, event);
}

void RPCConsole::setFontSize(int newSize)
{
    if (newSize < MIN_FONT_SIZE || newSize > MAX_FONT_SIZE) return;

    QString str = ui->messagesWidget->toHtml();
    str.replace(QString("font-size:%1pt").arg(consoleFontSize), QString("font-size:%1pt").arg(newSize));

    consoleFontSize = newSize;
    QSettings settings;
    settings.setValue(fontSizeSettingsKey, consoleFontSize);

    QScrollBar* bar = ui->messagesWidget->verticalScrollBar();
    const float oldPos = bar->maximum() == 0 ? 0 : float(bar->value()) / bar->maximum();
    clear(false);
    ui->messagesWidget->setHtml(str);
    bar->setValue(int(oldPos * bar->maximum()));
}

void RPCConsole::fontBigger() { setFontSize(consoleFontSize + 1); }

void RPCConsole::fontSmaller() { setFontSize(consoleFontSize - 1); }

void RPCConsole::clear(bool clearHistory)
{
    ui->messagesWidget->clear();
    if (clearHistory) {
        history.clear();
        historyPtr = 0;
    }
    ui->lineEdit->setText(QString());
    ui->lineEdit->setFocus();

    for (int i = 0; ICON_MAPPING[i].url; ++i) {
        ui->messagesWidget->document()->addResource(
            QTextDocument::ImageResource, QUrl(ICON_MAPPING[i].url),
            platformStyle->SingleColorImage(ICON_MAPPING[i].source)
                .scaled(QSize(consoleFontSize * 2, consoleFontSize * 2), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    const QString fixedFontInfo = QFontInfo(GUIUtil::fixedPitchFont()).family();
    ui->messagesWidget->document()->setDefaultStyleSheet(
        QString("table { }"
                "td.time { color: #808080; font-size: %2; padding-top: 3px; } "
                "td.message { font-family: %1; font-size: %2; white-space:pre-wrap; } "
                "td.cmd-request { color: #006060; } "
                "td.cmd-error { color: red; } "
                ".secwarning { color: red; }"
                "b { color: #006060; } ")
            .arg(fixedFontInfo, QString("%1pt").arg(consoleFontSize)));

    message(CMD_REPLY,
            tr("Welcome to the %1 RPC console.").arg(tr("Vestralon Core")) + "<br>" +
                tr("Use up and down arrows to navigate history, and <b>Ctrl-L</b> to clear screen.") + "<br>" +
                tr("Type <b>help</b> for an overview of available commands.") + "<br><span class=\"secwarning\">" +
                tr("WARNING: Scammers have been active, telling users to type commands here, stealing their wallet "
                   "contents. Do not use this console without fully understanding the ramification of a command.") +
                "</span>",
            true);
}

void RPCConsole::message(int category, const QString& message, bool html)
{
    const QString timeString = QTime::currentTime().toString(Qt::TextDate);
    QString out;
    out += "<table><tr><td class=\"time\" width=\"65\">" + timeString + "</td>";
    out += "<td class=\"icon\" width=\"32\"><img src=\"" + categoryClass(category) + "\"></td>";
    out += "<td class=\"message " + categoryClass(category) + "\" valign=\"middle\">";
    out += html ? message : GUIUtil::HtmlEscape(message, false);
    out += "</td></tr></table>";
    ui->messagesWidget->append(out);
}

void RPCConsole::on_lineEdit_returnPressed()
{
    const QString cmd = ui->lineEdit->text();
    if (cmd.isEmpty()) return;

    std::string strFilteredCmd;
    try {
        std::string dummy;
        if (!RPCParseCommandLine(dummy, cmd.toStdString(), false, &strFilteredCmd)) {
            throw std::runtime_error("Invalid command line");
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Error", QString("Error: ") + QString::fromStdString(e.what()));
        return;
    }

    // setText(QString()) rather than clear(): it also drops the undo
    // history, so Ctrl+Z cannot bring a typed pass phrase back.
    ui->lineEdit->setText(QString());
    cmdBeforeBrowsing = QString();

    const QString filtered = QString::fromStdString(strFilteredCmd);
    message(CMD_REQUEST, filtered);
    Q_EMIT cmdRequest(cmd);

    history.removeOne(filtered);
    history.append(filtered);
    while (history.size() > CONSOLE_HISTORY) history.removeFirst();
    historyPtr = history.size();

    scrollToEnd();
}

void RPCConsole::browseHistory(int offset)
{
    if (historyPtr == history.size()) cmdBeforeBrowsing = ui->lineEdit->text();
    historyPtr = std::max(0, std::min<int>(history.size(), historyPtr + offset));
    if (historyPtr < history.size()) {
        ui->lineEdit->setText(history.at(historyPtr));
    } else if (!cmdBeforeBrowsing.isNull()) {
        ui->lineEdit->setText(cmdBeforeBrowsing);
    } else {
        ui->lineEdit->clear();
    }
}

void RPCConsole::scrollToEnd()
{
    QScrollBar* scrollbar = ui->messagesWidget->verticalScrollBar();
    scrollbar->setValue(scrollbar->maximum());
}
