// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_RPCCONSOLE_H
#define VESTRALON_QT_RPCCONSOLE_H

#include "qt/rpcparser.h"

#include <QStringList>
#include <QThread>
#include <QWidget>

#include <string>

class ClientModel;
class PlatformStyle;
class QCompleter;
class QtRPCTimerInterface;

namespace Ui {
class RPCConsole;
}

// The debug window. This holds its console tab: an output view, a command
// line with completion of the RPC command names, a history of the last 50
// lines (filtered: the arguments of sensitive commands never enter it nor
// the echo) and a font size kept in the settings under "consoleFontSize".
// Lines run on the window's own executor thread, which exists while a
// client model is attached. GUI thread only.
class RPCConsole : public QWidget
{
    Q_OBJECT

public:
    // Message categories of message(); other values show as "misc".
    enum MessageClass { MC_ERROR = 0, MC_DEBUG = 1, CMD_REQUEST = 2, CMD_REPLY = 3, CMD_ERROR = 4 };

    static constexpr int CONSOLE_HISTORY = 50;
    static constexpr int MIN_FONT_SIZE = 4;
    static constexpr int MAX_FONT_SIZE = 40;

    explicit RPCConsole(const PlatformStyle* platformStyle, QWidget* parent = nullptr);
    ~RPCConsole() override;

    // See rpcparser.h.
    static bool RPCParseCommandLine(std::string& strResult, const std::string& strCommand, bool fExecute,
                                    std::string* pstrFilteredOut = nullptr)
    {
        return ::RPCParseCommandLine(strResult, strCommand, fExecute, pstrFilteredOut);
    }

    // Attach (builds the completer, starts the executor) or detach with null
    // (stops the executor, waiting for the line it runs). Detach before the
    // node shuts down.
    void setClientModel(ClientModel* model);

    // For the owner and tests: the history, oldest first.
    const QStringList& getHistory() const { return history; }
    int getFontSize() const { return consoleFontSize; }

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

public Q_SLOTS:
    void clear(bool clearHistory = true);
    void fontBigger();
    void fontSmaller();
    void setFontSize(int newSize);
    // Appends one row; the text is escaped unless html is set.
    void message(int category, const QString& message, bool html = false);
    void browseHistory(int offset);
    void scrollToEnd();

private Q_SLOTS:
    void on_lineEdit_returnPressed();

Q_SIGNALS:
    void stopExecutor();
    void cmdRequest(const QString& command);

private:
    void startExecutor();

    Ui::RPCConsole* ui;
    ClientModel* clientModel = nullptr;
    QStringList history;
    int historyPtr = 0;
    QString cmdBeforeBrowsing;
    const PlatformStyle* platformStyle;
    QtRPCTimerInterface* rpcTimerInterface;
    int consoleFontSize = 0;
    QCompleter* autoCompleter = nullptr;
    QThread thread;
};

#endif // VESTRALON_QT_RPCCONSOLE_H
