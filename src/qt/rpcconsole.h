// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_RPCCONSOLE_H
#define VESTRALON_QT_RPCCONSOLE_H

#include <qt/rpcparser.h>

#include <net/net.h>

#include <QList>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <string>

class ClientModel;
class PlatformStyle;
class QCompleter;
class QItemSelection;
class QMenu;
struct CNodeCombinedStats;
class QtRPCTimerInterface;

namespace Ui {
class RPCConsole;
}

// The debug window, four tabs: information (versions, data directory,
// network, chain and memory pool), the console, the network traffic graph
// and the peers with their ban list.
//
// The console: an output view, a command line with completion of the RPC
// command names, a history of the last 50 lines (filtered: the arguments of
// sensitive commands never enter it nor the echo) and a font size kept in
// the settings under "consoleFontSize". Lines run on the window's own
// executor thread, which exists while a client model is attached.
//
// The peers tab keeps the selection and the detail panel on the same peers
// across the peer table's re-sorts (four a second while the window is
// shown; hidden, the table is not refreshed). Disconnect, ban and unban go
// straight to g_connman and do nothing while it is unset. The window's
// geometry is kept under "nRPCConsoleWindow". GUI thread only.
class RPCConsole : public QWidget
{
    Q_OBJECT

public:
    // Message categories of message(); other values show as "misc".
    enum MessageClass { MC_ERROR = 0, MC_DEBUG = 1, CMD_REQUEST = 2, CMD_REPLY = 3, CMD_ERROR = 4 };

    static constexpr int CONSOLE_HISTORY = 50;
    static constexpr int MIN_FONT_SIZE = 4;
    static constexpr int MAX_FONT_SIZE = 40;

    enum TabTypes { TAB_INFO = 0, TAB_CONSOLE = 1, TAB_GRAPH = 2, TAB_PEERS = 3 };

    explicit RPCConsole(const PlatformStyle* platformStyle, QWidget* parent = nullptr);
    ~RPCConsole() override;

    // See rpcparser.h.
    static bool RPCParseCommandLine(std::string& strResult, const std::string& strCommand, bool fExecute,
                                    std::string* pstrFilteredOut = nullptr)
    {
        return ::RPCParseCommandLine(strResult, strCommand, fExecute, pstrFilteredOut);
    }

    // Attach (fills the tabs, builds the completer, starts the executor) or
    // detach with null (stops the executor, waiting without a time-out for
    // the line it runs). A model without both a peer and a ban table model
    // only reaches the traffic graph. Attach once; detach before the node
    // shuts down.
    void setClientModel(ClientModel* model);

    // Byte totals in steps of 1024: "%1 B", "%1 KB", "%1 MB", "%1 GB".
    static QString FormatBytes(quint64 bytes);
    // Minutes shown by the traffic graph (the slider gives value x 5).
    void setTrafficGraphRange(int mins);
    // The connections line: "total (In: n / Out: m)", plus the disabled note.
    void updateNetworkState();
    // Fills the peer detail panel from a peer table row.
    void updateNodeDetail(const CNodeCombinedStats* stats);

    // For the owner and tests: the history, oldest first.
    const QStringList& getHistory() const { return history; }
    int getFontSize() const { return consoleFontSize; }

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public Q_SLOTS:
    void clear(bool clearHistory = true);
    void fontBigger();
    void fontSmaller();
    void setFontSize(int newSize);
    // Appends one row; the text is escaped unless html is set.
    void message(int category, const QString& message, bool html = false);
    void browseHistory(int offset);
    void scrollToEnd();

    void setNumConnections(int count);
    void setNetworkActive(bool networkActive);
    void setNumBlocks(int count, const QDateTime& blockDate, double nVerificationProgress, bool headers);
    void setMempoolSize(long numberOfTxs, size_t dynUsage);
    void updateTrafficStats(quint64 totalBytesIn, quint64 totalBytesOut);
    void setTabFocus(TabTypes tabType);

    void peerSelected(const QItemSelection& selected, const QItemSelection& deselected);
    void peerLayoutAboutToChange();
    void peerLayoutChanged();
    void disconnectSelectedNode();
    // Bans the selected peers' addresses for bantime seconds; stops at the
    // first selected peer that has left the table meanwhile.
    void banSelectedNode(int bantime);
    void unbanSelectedNode();

private Q_SLOTS:
    void on_lineEdit_returnPressed();
    void on_tabWidget_currentChanged(int index);
    void on_openDebugLogfileButton_clicked();
    void on_sldGraphRange_valueChanged(int value);
    void showPeersTableContextMenu(const QPoint& point);
    void showBanTableContextMenu(const QPoint& point);
    void showOrHideBanTableIfRequired();
    void clearSelectedNode();

Q_SIGNALS:
    void stopExecutor();
    void cmdRequest(const QString& command);

private:
    // Shows or hides the peer detail panel; hidden, the heading says to
    // select a peer and keeps to a narrow column.
    void showPeerDetails(bool shown);
    void startExecutor();
    void setupPeerTables();
    // "Banned Until" as wide as its longest text (at least its 250 pixels).
    void fitBanTableColumns();

    Ui::RPCConsole* ui;
    ClientModel* clientModel = nullptr;
    QStringList history;
    int historyPtr = 0;
    QString cmdBeforeBrowsing;
    QList<NodeId> cachedNodeids;
    const PlatformStyle* platformStyle;
    QtRPCTimerInterface* rpcTimerInterface;
    QMenu* peersTableContextMenu = nullptr;
    QMenu* banTableContextMenu = nullptr;
    int consoleFontSize = 0;
    QCompleter* autoCompleter = nullptr;
    QThread thread;
};

#endif // VESTRALON_QT_RPCCONSOLE_H
