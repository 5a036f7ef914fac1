// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/rpcconsole.h>
#include "ui_debugwindow.h"

#include <qt/bantablemodel.h>
#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/peertablemodel.h>
#include <qt/platformstyle.h>
#include <qt/rpcexecutor.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <rpc/server.h>
#include <util/time.h>

#include <db_cxx.h>

#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QSignalMapper>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QStringListModel>
#include <QTextDocument>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {

// Runs the debug window: a command console, network figures, a peer table with details and a ban
// list. An entered line goes by signal to an executor in a thread of its own, and its reply
// returns by signal to message(), so a slow command does not block the window. setClientModel()
// ties it together: a model fills the labels, connects the slots, builds the tables and starts the
// thread, and null ends the thread. Peers are remembered by node id in cachedNodeids while their
// table changes its layout, since rows move.
const char fontSizeSettingsKey[] = "consoleFontSize";
// setupPeerTables() also looks this key up with "Size" added, to tell whether a window size was
// remembered.
const char geometrySettingsKey[] = "nRPCConsoleWindow";
// A lower bound: fitBanTableColumns() widens the column when a text needs more.
const int BAN_UNTIL_COLUMN_WIDTH = 250;
const int PEER_PING_COLUMN_WIDTH = 80;

// Pairs the names that categoryClass() returns with pictures. clear() registers each picture under
// its name, and the null entry ends that loop.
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

// The name serves twice in message(), as the style class of the text and as the address of the
// icon, so a new one needs an entry in ICON_MAPPING and, for its own colour, a rule in clear(). An
// unlisted category falls back to "misc".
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
    // Besides creating the widgets this connects the slots named on_<widget>_<signal>, which is
    // why no connect() for them appears below.
    ui->setupUi(this);
    GUIUtil::restoreWindowGeometry(geometrySettingsKey, size(), this);

    // The form's tooltip is a template; arg() fills in its placeholder.
    ui->openDebugLogfileButton->setToolTip(ui->openDebugLogfileButton->toolTip().arg(tr("Vestralon Core")));
    if (platformStyle->getImagesOnButtons()) {
        ui->openDebugLogfileButton->setIcon(platformStyle->SingleColorIcon(":/icons/export"));
    }
    ui->clearButton->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));
    ui->fontBiggerButton->setIcon(platformStyle->SingleColorIcon(":/icons/fontbigger"));
    ui->fontSmallerButton->setIcon(platformStyle->SingleColorIcon(":/icons/fontsmaller"));

    ui->lineEdit->installEventFilter(this);
    ui->messagesWidget->installEventFilter(this);
    // clicked() carries a bool that is false for a plain button. Connected directly, it would
    // arrive as clearHistory and keep the history; the lambda drops it.
    connect(ui->clearButton, &QPushButton::clicked, this, [this] { clear(); });
    connect(ui->fontBiggerButton, &QPushButton::clicked, this, &RPCConsole::fontBigger);
    connect(ui->fontSmallerButton, &QPushButton::clicked, this, &RPCConsole::fontSmaller);
    connect(ui->btnClearTrafficGraph, &QPushButton::clicked, ui->trafficGraph, &TrafficGraphWidget::clear);

    // The null pointers decline the separate version numbers; the returned text is enough.
    ui->berkeleyDBVersion->setText(DbEnv::version(nullptr, nullptr, nullptr));

    rpcTimerInterface = new QtRPCTimerInterface();
    RPCSetTimerInterfaceIfUnset(rpcTimerInterface);

    setTrafficGraphRange(30);

    showPeerDetails(false);

    QSettings settings;
    // Must come before clear(), which sizes the icons and the text by it. Without a stored value
    // the default font's size is used.
    consoleFontSize = settings.value(fontSizeSettingsKey, QFontInfo(QFont()).pointSize()).toInt();
    clear();
}

// The widgets must outlive the first two steps, as detaching the model and saving the geometry
// still use them; so ui is deleted last.
RPCConsole::~RPCConsole()
{
    // Owners detach the client model first; should one not, end the thread
    // here rather than destroy it running (which aborts the process).
    setClientModel(nullptr);
    GUIUtil::saveWindowGeometry(geometrySettingsKey, this);
    // Unregistered before it is deleted, so that the RPC code is not left with a pointer to a dead
    // object.
    RPCUnsetTimerInterface(rpcTimerInterface);
    delete rpcTimerInterface;
    delete ui;
}

// Each call with a model adds connections, menus, a completer and an executor without taking
// earlier ones away, so it is meant for one model, followed by null when that model goes.
void RPCConsole::setClientModel(ClientModel* model)
{
    // Set first, because updateNetworkState() and setupPeerTables() read the member and not the
    // argument.
    clientModel = model;
    ui->trafficGraph->setClientModel(model);
    if (model && model->getPeerTableModel() && model->getBanTableModel()) {
        updateNetworkState();
        connect(model, &ClientModel::numConnectionsChanged, this, &RPCConsole::setNumConnections);

        // The present values are shown before the signal is connected; otherwise the labels would
        // stay blank until the next block. The last argument says that this is a block and not
        // just a header.
        setNumBlocks(model->getNumBlocks(), model->getLastBlockDate(), model->getVerificationProgress(nullptr), false);
        connect(model, &ClientModel::numBlocksChanged, this, &RPCConsole::setNumBlocks);

        updateNetworkState();
        connect(model, &ClientModel::networkActiveChanged, this, &RPCConsole::setNetworkActive);

        updateTrafficStats(model->getTotalBytesRecv(), model->getTotalBytesSent());
        connect(model, &ClientModel::bytesChanged, this, &RPCConsole::updateTrafficStats);

        connect(model, &ClientModel::mempoolSizeChanged, this, &RPCConsole::setMempoolSize);

        setupPeerTables();

        ui->clientVersion->setText(model->formatFullVersion());
        ui->clientUserAgent->setText(model->formatSubVersion());
        ui->dataDir->setText(model->dataDir());
        ui->startupTime->setText(model->formatClientStartupTime());
        ui->networkName->setText(QString::fromStdString(Params().NetworkIDString()));

        QStringList wordList;
        for (const std::string& name : tableRPC.listCommands()) wordList << QString::fromStdString(name);
        autoCompleter = new QCompleter(wordList, this);
        ui->lineEdit->setCompleter(autoCompleter);
        // The popup is a widget of its own and receives the keys while it is open, so it needs the
        // filter as well for Enter to reach eventFilter().
        autoCompleter->popup()->installEventFilter(this);
        startExecutor();
    } else if (thread.isRunning()) {
        // quit() takes effect only when the thread is back in its event loop, so wait() blocks
        // until a command in progress has returned. As the thread is then no longer running, a
        // second call with null, such as the destructor's, skips this.
        Q_EMIT stopExecutor();
        thread.wait();
    }
}

void RPCConsole::startExecutor()
{
    auto* executor = new RPCExecutor();
    // moveToThread() requires an object without a parent, hence none is given above. From here on
    // the executor's slots run in that thread when they are reached by a signal from this one.
    executor->moveToThread(&thread);
    // The two-argument message(): replies are always shown escaped.
    connect(executor, &RPCExecutor::reply, this, [this](int category, const QString& text) { message(category, text); });
    // Sender and receiver live in different threads, so lines are queued and run one after another
    // in the order entered.
    connect(this, &RPCConsole::cmdRequest, executor, &RPCExecutor::request);
    connect(this, &RPCConsole::stopExecutor, &thread, &QThread::quit);
    // Deleted in its own thread as the thread ends; queued lines die with it.
    connect(&thread, &QThread::finished, executor, &QObject::deleteLater, Qt::DirectConnection);
    // Started after the connections are made, so that no signal of the thread or the executor can
    // be missed.
    thread.start(QThread::InheritPriority);
}

// Sees the keys of the input line, the message view and the completion popup before they do.
// Returning true swallows a key; whatever is not handled goes on to the base class.
bool RPCConsole::eventFilter(QObject* obj, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* keyevt = static_cast<QKeyEvent*>(event);
        const int key = keyevt->key();
        const Qt::KeyboardModifiers mod = keyevt->modifiers();
        const auto postCopy = [&](QObject* target) {
            // The original event belongs to its sender, while the queue deletes a posted one after
            // delivery, so a copy on the heap is posted.
            QApplication::postEvent(target, new QKeyEvent(*keyevt));
        };
        if (obj == ui->lineEdit) {
            switch (key) {
            case Qt::Key_Up: browseHistory(-1); return true;
            case Qt::Key_Down: browseHistory(1); return true;
            // Lets the output be scrolled while the focus stays in the input line.
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: postCopy(ui->messagesWidget); return true;
            default: break;
            }
        }
        // Enter in the popup is passed on to the input line, so one key press both ends the
        // completion and submits the line. The pointer is null until a model has been attached.
        if (autoCompleter && obj == autoCompleter->popup() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            postCopy(ui->lineEdit);
            return true;
        }
        // Typing or pasting over the output goes to the input line instead. Tab is left out so
        // that it keeps its usual meaning, and Ctrl+C matches none of the cases, so copying from
        // the output still works.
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
    // A size outside the limits is ignored, so the two font buttons simply stop having an effect
    // there.
    if (newSize < MIN_FONT_SIZE || newSize > MAX_FONT_SIZE) return;

    QString str = ui->messagesWidget->toHtml();
    // The shown text carries its size inline, so going from 10 to 11 turns each "font-size:10pt"
    // into "font-size:11pt". This needs the old value and must run before consoleFontSize changes.
    str.replace(QString("font-size:%1pt").arg(consoleFontSize), QString("font-size:%1pt").arg(newSize));

    consoleFontSize = newSize;
    QSettings settings;
    settings.setValue(fontSizeSettingsKey, consoleFontSize);

    QScrollBar* bar = ui->messagesWidget->verticalScrollBar();
    // Kept as a fraction, because the height of the text changes with the font: 300 of 400 becomes
    // 0.75 of the new maximum. A maximum of 0 means there is nothing to scroll and would divide by
    // zero.
    const float oldPos = bar->maximum() == 0 ? 0 : float(bar->value()) / bar->maximum();
    // Keeps the command history but registers the icons and the style sheet for the new size. The
    // welcome text it writes is replaced by setHtml() right after.
    clear(false);
    ui->messagesWidget->setHtml(str);
    bar->setValue(int(oldPos * bar->maximum()));
}

void RPCConsole::fontBigger() { setFontSize(consoleFontSize + 1); }

void RPCConsole::fontSmaller() { setFontSize(consoleFontSize - 1); }

// Also fills the console for the first time, from the constructor. The input line is emptied in
// either case; clearHistory decides only about the remembered commands.
void RPCConsole::clear(bool clearHistory)
{
    ui->messagesWidget->clear();
    if (clearHistory) {
        history.clear();
        historyPtr = 0;
    }
    ui->lineEdit->setText(QString());
    ui->lineEdit->setFocus();

    // Messages name their icons as in <img src="cmd-reply">, and the document looks that name up
    // among these resources. The side is twice the point size, 20 pixels at 10 pt. They must be
    // registered before the first message below.
    for (int i = 0; ICON_MAPPING[i].url; ++i) {
        ui->messagesWidget->document()->addResource(
            QTextDocument::ImageResource, QUrl(ICON_MAPPING[i].url),
            platformStyle->SingleColorImage(ICON_MAPPING[i].source)
                .scaled(QSize(consoleFontSize * 2, consoleFontSize * 2), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    const QString fixedFontInfo = QFontInfo(GUIUtil::fixedPitchFont()).family();
    // A default style sheet affects only HTML inserted after it is set, so this too comes before
    // the welcome message. In the template %1 is the font family and %2 the size, which is used
    // twice.
    ui->messagesWidget->document()->setDefaultStyleSheet(
        QString("table { }"
                "td.time { color: #808080; font-size: %2; padding-top: 3px; } "
                "td.message { font-family: %1; font-size: %2; white-space:pre-wrap; } "
                "td.cmd-request { color: #006060; } "
                "td.cmd-error { color: red; } "
                ".secwarning { color: red; }"
                "b { color: #006060; } ")
            .arg(fixedFontInfo, QString("%1pt").arg(consoleFontSize)));

    // Passed as HTML because the text brings its own tags; it is put together from the program's
    // texts and their translations alone.
    message(CMD_REPLY,
            tr("Welcome to the %1 RPC console.").arg(tr("Vestralon Core")) + "<br>" +
                tr("Use up and down arrows to navigate history, and <b>Ctrl-L</b> to clear screen.") + "<br>" +
                tr("Type <b>help</b> for an overview of available commands.") + "<br><span class=\"secwarning\">" +
                tr("WARNING: Scammers have been active, telling users to type commands here, stealing their wallet "
                   "contents. Do not use this console without fully understanding the ramification of a command.") +
                "</span>",
            true);
}

// Each message becomes a table of one row with time, icon and text, appended at the end of the
// view.
void RPCConsole::message(int category, const QString& message, bool html)
{
    const QString timeString = QTime::currentTime().toString(Qt::TextDate);
    QString out;
    out += "<table><tr><td class=\"time\" width=\"65\">" + timeString + "</td>";
    out += "<td class=\"icon\" width=\"32\"><img src=\"" + categoryClass(category) + "\"></td>";
    out += "<td class=\"message " + categoryClass(category) + "\" valign=\"middle\">";
    // Without html the text is escaped, so markup in a command or a reply shows as typed. The
    // style sheet's pre-wrap keeps its spaces and line breaks.
    out += html ? message : GUIUtil::HtmlEscape(message, false);
    out += "</td></tr></table>";
    ui->messagesWidget->append(out);
}

// Two forms of the line are kept apart: the full one goes to the executor, the filtered one from
// the parser to the window and the history.
void RPCConsole::on_lineEdit_returnPressed()
{
    // The completion list has done its work once a line is entered; left
    // open it would hang under the emptied line and take the next click.
    if (autoCompleter) autoCompleter->popup()->hide();
    const QString cmd = ui->lineEdit->text();
    if (cmd.isEmpty()) return;

    std::string strFilteredCmd;
    try {
        std::string dummy;
        // Called for the filtered form alone; `dummy` takes a result that nothing reads. A false
        // return is turned into an exception, so both kinds of failure end in the same message
        // box.
        if (!RPCParseCommandLine(dummy, cmd.toStdString(), false, &strFilteredCmd)) {
            throw std::runtime_error("Invalid command line");
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Error", QString("Error: ") + QString::fromStdString(e.what()));
        // Leaves before the input line is emptied, so a mistyped command can be corrected.
        return;
    }

    // setText(QString()) rather than clear(): it also drops the undo
    // history, so Ctrl+Z cannot bring a typed pass phrase back.
    ui->lineEdit->setText(QString());
    // Null, not just empty: browseHistory() tests isNull() to see whether an unfinished line was
    // put aside.
    cmdBeforeBrowsing = QString();

    const QString filtered = QString::fromStdString(strFilteredCmd);
    message(CMD_REQUEST, filtered);
    Q_EMIT cmdRequest(cmd);

    // A repeated command moves to the end instead of appearing twice: a, b and then a again gives
    // b, a. As this happens on each entry, there is at most one earlier copy to remove.
    history.removeOne(filtered);
    history.append(filtered);
    while (history.size() > CONSOLE_HISTORY) history.removeFirst();
    // One past the newest entry means that no entry is being shown; the next Up goes to the
    // newest.
    historyPtr = history.size();

    scrollToEnd();
}

// historyPtr runs from 0 to history.size(), where the last value stands for the line being typed.
void RPCConsole::browseHistory(int offset)
{
    // Put aside on leaving the typed line, so that coming back down restores it.
    if (historyPtr == history.size()) cmdBeforeBrowsing = ui->lineEdit->text();
    // Clamped at both ends: with three entries Up goes from 3 to 2, and at 0 it stays on the
    // oldest.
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

void RPCConsole::setupPeerTables()
{
    // Both tables: read-only, whole rows, own context menu, last column stretched.
    const auto setupTable = [](QTableView* view, QAbstractItemModel* model, QAbstractItemView::SelectionMode mode,
                               std::initializer_list<std::pair<int, int>> widths) {
        view->setModel(model);
        view->verticalHeader()->hide();
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(mode);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        for (const auto& w : widths) view->setColumnWidth(w.first, w.second);
        view->horizontalHeader()->setStretchLastSection(true);
    };

    PeerTableModel* peers = clientModel->getPeerTableModel();
    setupTable(ui->peerWidget, peers, QAbstractItemView::ExtendedSelection,
               {{PeerTableModel::Address, 200}, {PeerTableModel::Subversion, 150}, {PeerTableModel::Ping, PEER_PING_COLUMN_WIDTH}});
    // The id column needs no more than its heading (ids stay short), which
    // leaves the user agent in sight beside the details at the window's
    // first size.
    ui->peerWidget->setColumnWidth(PeerTableModel::NetNodeId,
                                   std::max(ui->peerWidget->horizontalHeader()->sectionSizeHint(PeerTableModel::NetNodeId),
                                            GUIUtil::itemTextWidth(ui->peerWidget, "000000")));

    peersTableContextMenu = new QMenu(this);
    QAction* disconnectAction = peersTableContextMenu->addAction(tr("&Disconnect"));
    // triggered() does not tell which duration was chosen. The mapper looks up the number stored
    // for the action and sends it on as the seconds that banSelectedNode() takes.
    auto* signalMapper = new QSignalMapper(this);
    const struct {
        QString text;
        int seconds;
    } banActions[] = {
        {tr("1 &hour"), 60 * 60},
        {tr("1 &day"), 60 * 60 * 24},
        {tr("1 &week"), 60 * 60 * 24 * 7},
        {tr("1 &year"), 60 * 60 * 24 * 365},
    };
    for (const auto& ban : banActions) {
        QAction* action = peersTableContextMenu->addAction(tr("Ban for") + " " + ban.text);
        // map() has a second form that takes an object; the empty qOverload<>() picks the one
        // without arguments.
        connect(action, &QAction::triggered, signalMapper, qOverload<>(&QSignalMapper::map));
        signalMapper->setMapping(action, ban.seconds);
    }
    connect(signalMapper, &QSignalMapper::mappedInt, this, &RPCConsole::banSelectedNode);
    connect(disconnectAction, &QAction::triggered, this, &RPCConsole::disconnectSelectedNode);

    connect(ui->peerWidget, &QWidget::customContextMenuRequested, this, &RPCConsole::showPeersTableContextMenu);
    // Has to follow setupTable(), because setModel() gives the view a new selection model and a
    // connection to an earlier one would stay silent.
    connect(ui->peerWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RPCConsole::peerSelected);
    // Works as a pair with the connection below: peerLayoutAboutToChange() stores the ids of the
    // selected peers, and peerLayoutChanged() finds their new rows.
    connect(peers, &QAbstractItemModel::layoutChanged, this, &RPCConsole::peerLayoutChanged);
    connect(peers, &QAbstractItemModel::layoutAboutToBeChanged, this, &RPCConsole::peerLayoutAboutToChange);

    BanTableModel* bans = clientModel->getBanTableModel();
    setupTable(ui->banlistWidget, bans, QAbstractItemView::SingleSelection, {{0, 200}, {1, BAN_UNTIL_COLUMN_WIDTH}});
    // A long date and time in the locale's words outgrows any fixed width,
    // and a stretched last column is cut at the view's edge instead of
    // scrolling: "Banned Until" takes the width of its longest text.
    ui->banlistWidget->horizontalHeader()->setStretchLastSection(false);

    banTableContextMenu = new QMenu(this);
    QAction* unbanAction = banTableContextMenu->addAction(tr("&Unban"));
    connect(unbanAction, &QAction::triggered, this, &RPCConsole::unbanSelectedNode);
    connect(ui->banlistWidget, &QWidget::customContextMenuRequested, this, &RPCConsole::showBanTableContextMenu);
    connect(ui->banlistWidget, &QAbstractItemView::clicked, this, &RPCConsole::clearSelectedNode);
    connect(bans, &QAbstractItemModel::layoutChanged, this, &RPCConsole::showOrHideBanTableIfRequired);
    connect(bans, &QAbstractItemModel::layoutChanged, this, &RPCConsole::fitBanTableColumns);
    showOrHideBanTableIfRequired();
    fitBanTableColumns();

    // A first window (no size remembered yet) as wide as every peer column
    // beside the details needs; a size the user chose is kept.
    if (isWindow() && !isVisible() && !QSettings().contains(QString(geometrySettingsKey) + "Size")) {
        // The two edges of the frame, the ping column at its nominal width, and in the loop below
        // each column before it.
        int columns = 2 * ui->peerWidget->frameWidth() + PEER_PING_COLUMN_WIDTH;
        for (int c = 0; c < PeerTableModel::Ping; ++c) columns += ui->peerWidget->columnWidth(c);
        // Raised only to ask the layout how wide the whole window would have to be, then dropped
        // again so that the user can still make the window narrower.
        ui->peerWidget->setMinimumWidth(columns);
        const int needed = minimumSizeHint().width();
        ui->peerWidget->setMinimumWidth(0);
        if (needed > width()) {
            // Shifted left by half of what is added, so the window keeps its centre: growing from
            // 800 to 900 moves it by 50. This reads width() and so must come before resize().
            move(x() - (needed - width()) / 2, y());
            resize(needed, height());
        }
    }
}

void RPCConsole::fitBanTableColumns()
{
    const QAbstractItemModel* bans = ui->banlistWidget->model();
    // The view has no model until setupPeerTables() has run.
    if (!bans) return;
    // Measured afresh on each layout change, so the column also shrinks again when a long entry
    // leaves.
    int width = BAN_UNTIL_COLUMN_WIDTH;
    for (int row = 0; row < bans->rowCount(); ++row)
        width = std::max(width, GUIUtil::itemTextWidth(ui->banlistWidget, bans->index(row, 1).data().toString()));
    ui->banlistWidget->setColumnWidth(1, width);
}

// Steps of 1024 with whole-number division, so fractions are dropped: 1535 bytes show as 1 KB and
// 1048575 as 1023 KB.
QString RPCConsole::FormatBytes(quint64 bytes)
{
    if (bytes < 1024) return tr("%1 B").arg(bytes);
    if (bytes < 1024 * 1024) return tr("%1 KB").arg(bytes / 1024);
    if (bytes < 1024 * 1024 * 1024) return tr("%1 MB").arg(bytes / 1024 / 1024);
    return tr("%1 GB").arg(bytes / 1024 / 1024 / 1024);
}

void RPCConsole::setTrafficGraphRange(int mins)
{
    ui->trafficGraph->setGraphRangeMins(mins);
    // The label's formatter takes seconds, the graph minutes.
    ui->lblGraphRange->setText(GUIUtil::formatDurationStr(mins * 60));
}

// One step of the slider is five minutes; step 6 gives the 30 minutes set by the constructor.
void RPCConsole::on_sldGraphRange_valueChanged(int value) { setTrafficGraphRange(value * 5); }

void RPCConsole::updateTrafficStats(quint64 totalBytesIn, quint64 totalBytesOut)
{
    ui->lblBytesIn->setText(FormatBytes(totalBytesIn));
    ui->lblBytesOut->setText(FormatBytes(totalBytesOut));
}

// Reads clientModel without a test, so callers must have made sure that one is attached.
void RPCConsole::updateNetworkState()
{
    QString connections = QString::number(clientModel->getNumConnections()) + " (";
    connections += tr("In:") + " " + QString::number(clientModel->getNumConnections(CONNECTIONS_IN)) + " / ";
    connections += tr("Out:") + " " + QString::number(clientModel->getNumConnections(CONNECTIONS_OUT)) + ")";
    if (!clientModel->getNetworkActive()) connections += " (" + tr("Network activity disabled") + ")";
    ui->numberOfConnections->setText(connections);
}

// The number that comes with the signal is not used, since the line also shows the split into
// incoming and outgoing, which only the model can give.
void RPCConsole::setNumConnections(int)
{
    if (!clientModel) return;
    updateNetworkState();
}

// Redraws even though the line reads the model: the flag can only change
// through an attached model, so one is there whenever this is signalled.
void RPCConsole::setNetworkActive(bool)
{
    if (clientModel) updateNetworkState();
}

void RPCConsole::setNumBlocks(int count, const QDateTime& blockDate, double, bool headers)
{
    // Progress of headers alone is ignored; the labels show blocks.
    if (headers) return;
    ui->numberOfBlocks->setText(QString::number(count));
    ui->lastBlockTime->setText(blockDate.toString());
}

// Decimal units with two places, unlike FormatBytes(): 4500 bytes show as 4.50 KB and 1234567 as
// 1.23 MB.
void RPCConsole::setMempoolSize(long numberOfTxs, size_t dynUsage)
{
    ui->mempoolNumberTxs->setText(QString::number(numberOfTxs));
    if (dynUsage < 1000000) {
        ui->mempoolSize->setText(QString::number(dynUsage / 1000.0, 'f', 2) + " KB");
    } else {
        ui->mempoolSize->setText(QString::number(dynUsage / 1000000.0, 'f', 2) + " MB");
    }
}

// The enum value is used as the tab's index, so TabTypes must follow the order of the tabs in the
// form.
void RPCConsole::setTabFocus(TabTypes tabType) { ui->tabWidget->setCurrentIndex(tabType); }

void RPCConsole::on_tabWidget_currentChanged(int index)
{
    // Compares pages and not indexes, so this keeps working if the tabs are reordered.
    if (ui->tabWidget->widget(index) == ui->tab_console) ui->lineEdit->setFocus();
    // Leaving the peers tab drops the selection, and the details with it.
    if (ui->tabWidget->widget(index) != ui->tab_peers) clearSelectedNode();
}

void RPCConsole::on_openDebugLogfileButton_clicked() { GUIUtil::openDebugLogfile(); }

void RPCConsole::keyPressEvent(QKeyEvent* event)
{
    // Embedded as the main window's central widget it must not close itself.
    if (windowType() != Qt::Widget && event->key() == Qt::Key_Escape) close();
}

void RPCConsole::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void RPCConsole::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The peer table refreshes itself only while the window is shown; hideEvent() stops it again.
    if (clientModel && clientModel->getPeerTableModel()) clientModel->getPeerTableModel()->startAutoRefresh();
}

void RPCConsole::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (clientModel && clientModel->getPeerTableModel()) clientModel->getPeerTableModel()->stopAutoRefresh();
}

void RPCConsole::peerSelected(const QItemSelection& selected, const QItemSelection&)
{
    // `selected` holds only what was newly selected, so clearing the selection arrives here as an
    // empty one and changes nothing. Of several new rows the first is shown.
    if (!clientModel || !clientModel->getPeerTableModel() || selected.indexes().isEmpty()) return;
    const CNodeCombinedStats* stats = clientModel->getPeerTableModel()->getNodeStats(selected.indexes().first().row());
    if (stats) updateNodeDetail(stats);
}

void RPCConsole::peerLayoutAboutToChange()
{
    // Rows are about to change their meaning while node ids keep theirs, so the ids are stored.
    cachedNodeids.clear();
    for (const QModelIndex& index : ui->peerWidget->selectionModel()->selectedIndexes()) {
        const CNodeCombinedStats* stats = clientModel->getPeerTableModel()->getNodeStats(index.row());
        if (stats) cachedNodeids.append(stats->peerStats.nodeid);
    }
}

void RPCConsole::peerLayoutChanged()
{
    // With nothing stored no peer was selected before the change, so there is nothing to restore.
    if (!clientModel || !clientModel->getPeerTableModel() || cachedNodeids.empty()) return;
    PeerTableModel* peers = clientModel->getPeerTableModel();

    const QModelIndexList selection = ui->peerWidget->selectionModel()->selectedIndexes();
    const int selectedRow = selection.isEmpty() ? -1 : selection.first().row();
    // The details belong to the first stored id; the other ids matter only for selecting their
    // rows again.
    const int detailNodeRow = peers->getRowByNodeId(cachedNodeids.first());
    // A negative row means that this peer has left the table, so its details are taken down too.
    if (detailNodeRow < 0) {
        if (selectedRow != -1) clearSelectedNode();
        return;
    }

    const CNodeCombinedStats* stats = peers->getNodeStats(detailNodeRow);
    // The selection is gone or now sits on another peer's row, so it is made again from the ids.
    if (selectedRow == -1 || selectedRow != detailNodeRow) {
        // clearSelectedNode empties the cache; reselect from a copy.
        const QList<NodeId> ids = cachedNodeids;
        if (selectedRow != -1) clearSelectedNode();
        for (NodeId id : ids) ui->peerWidget->selectRow(peers->getRowByNodeId(id));
    }
    // Done even if the row stayed the same, so the figures follow each refresh.
    if (stats) updateNodeDetail(stats);
}

void RPCConsole::updateNodeDetail(const CNodeCombinedStats* stats)
{
    const CNodeStats& node = stats->peerStats;
    QString heading = QString::fromStdString(node.addrName) + " " + tr("(node id: %1)").arg(QString::number(node.nodeid));
    if (!node.addrLocal.empty()) heading += "<br />" + tr("via %1").arg(QString::fromStdString(node.addrLocal));
    ui->peerHeading->setText(heading);
    ui->peerServices->setText(GUIUtil::formatServicesStr(node.nServices));
    // Read once, so that the durations below refer to the same moment.
    const int64_t now = GetSystemTimeInSeconds();
    // A time of zero means that nothing has been sent yet; without the test it would show as a
    // duration of decades.
    ui->peerLastSend->setText(node.nLastSend ? GUIUtil::formatDurationStr(now - node.nLastSend) : tr("never"));
    ui->peerLastRecv->setText(node.nLastRecv ? GUIUtil::formatDurationStr(now - node.nLastRecv) : tr("never"));
    ui->peerBytesSent->setText(FormatBytes(node.nSendBytes));
    ui->peerBytesRecv->setText(FormatBytes(node.nRecvBytes));
    ui->peerConnTime->setText(GUIUtil::formatDurationStr(now - node.nTimeConnected));
    ui->peerPingTime->setText(GUIUtil::formatPingTime(node.dPingTime));
    ui->peerPingWait->setText(GUIUtil::formatPingTime(node.dPingWait));
    ui->peerMinPing->setText(GUIUtil::formatPingTime(node.dMinPing));
    ui->timeoffset->setText(GUIUtil::formatTimeOffset(node.nTimeOffset));
    ui->peerVersion->setText(QString::number(node.nVersion));
    ui->peerSubversion->setText(QString::fromUtf8(node.cleanSubVer.c_str()));
    ui->peerDirection->setText(node.fInbound ? tr("Inbound") : tr("Outbound"));
    ui->peerHeight->setText(QString::number(node.nStartingHeight));
    ui->peerWhitelisted->setText(node.fWhitelisted ? tr("Yes") : tr("No"));
    if (stats->syncStatsAvailable) {
        const CNodeStateStats& state = stats->syncStats;
        ui->peerBanScore->setText(QString::number(state.nMisbehavior));
        // A negative height means that none is known.
        ui->peerSyncHeight->setText(state.nSyncHeight < 0 ? tr("Unknown") : QString::number(state.nSyncHeight));
        ui->peerCommonHeight->setText(state.nCommonHeight < 0 ? tr("Unknown") : QString::number(state.nCommonHeight));
    }
    showPeerDetails(true);
}

void RPCConsole::showPeersTableContextMenu(const QPoint& point)
{
    // No menu opens over the empty part of the table. `point` is relative to the view, while
    // exec() needs a position on the screen, hence the cursor's.
    if (ui->peerWidget->indexAt(point).isValid()) peersTableContextMenu->exec(QCursor::pos());
}

void RPCConsole::showBanTableContextMenu(const QPoint& point)
{
    if (ui->banlistWidget->indexAt(point).isValid()) banTableContextMenu->exec(QCursor::pos());
}

void RPCConsole::disconnectSelectedNode()
{
    if (!g_connman) return;
    const QModelIndexList nodes = GUIUtil::getEntryData(ui->peerWidget, PeerTableModel::NetNodeId);
    for (const QModelIndex& node : nodes) {
        const NodeId id = node.data().toLongLong();
        // `nodes` is a list of its own, so clearing the selection here does not disturb the loop.
        if (g_connman->DisconnectNode(id)) clearSelectedNode();
    }
}

// `bantime` is in seconds, as stored with the menu entry: 86400 for one day.
void RPCConsole::banSelectedNode(int bantime)
{
    if (!clientModel || !g_connman) return;
    PeerTableModel* peers = clientModel->getPeerTableModel();
    const QModelIndexList nodes = GUIUtil::getEntryData(ui->peerWidget, PeerTableModel::NetNodeId);
    for (const QModelIndex& node : nodes) {
        // The row is looked up by node id, because the statistics are fetched by row; the ban
        // itself goes by the peer's address.
        const int row = peers->getRowByNodeId(node.data().toLongLong());
        // The peer left between the refresh that listed it and this click.
        if (row < 0) return;
        const CNodeCombinedStats* stats = peers->getNodeStats(row);
        if (stats) g_connman->Ban(stats->peerStats.addr, BanReasonManuallyAdded, bantime);
    }
    clearSelectedNode();
    // Shows the new bans at once.
    clientModel->getBanTableModel()->refresh();
}

void RPCConsole::unbanSelectedNode()
{
    if (!clientModel) return;
    const QModelIndexList nodes = GUIUtil::getEntryData(ui->banlistWidget, 0);
    for (const QModelIndex& node : nodes) {
        CSubNet possibleSubnet;
        // The table gives the subnet only as text, so it is parsed back; an entry that yields no
        // valid subnet is skipped.
        LookupSubNet(node.data().toString().toStdString().c_str(), possibleSubnet);
        if (possibleSubnet.IsValid() && g_connman) {
            g_connman->Unban(possibleSubnet);
            clientModel->getBanTableModel()->refresh();
        }
    }
}

void RPCConsole::clearSelectedNode()
{
    // Before a model is attached the view has no selection model yet.
    if (ui->peerWidget->selectionModel()) ui->peerWidget->selectionModel()->clearSelection();
    // Emptied as well, so that peerLayoutChanged() returns early instead of selecting the peer
    // again.
    cachedNodeids.clear();
    showPeerDetails(false);
}

void RPCConsole::showPeerDetails(bool shown)
{
    if (!shown) ui->peerHeading->setText(tr("Select a peer to view detailed information."));
    // Without details the column beside the tables holds the hint alone,
    // wrapped to a few lines: in a small window the tables get the width the
    // empty details would take.
    const int hint = ui->peerHeading->fontMetrics().horizontalAdvance(ui->peerHeading->text()) / 3;
    ui->peerHeading->setMinimumWidth(shown ? ui->detailWidget->minimumWidth() : 0);
    // QWIDGETSIZE_MAX is Qt's value for no limit. For the hint a third of the text's width is
    // allowed, so it wraps to about three lines, but no less than 120: a text of 450 pixels gets
    // 150.
    ui->peerHeading->setMaximumWidth(shown ? QWIDGETSIZE_MAX : std::max(hint, 120));
    ui->detailWidget->setVisible(shown);
}

void RPCConsole::showOrHideBanTableIfRequired()
{
    if (!clientModel) return;
    const bool visible = clientModel->getBanTableModel()->shouldShow();
    // The table and its heading appear and vanish together.
    ui->banlistWidget->setVisible(visible);
    ui->banHeading->setVisible(visible);
}
