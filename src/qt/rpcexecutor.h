// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_RPCEXECUTOR_H
#define VESTRALON_QT_RPCEXECUTOR_H

#include <rpc/server.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <climits>
#include <cstdint>
#include <functional>

// Runs console lines off the GUI thread. The debug window moves one
// executor to its own QThread and connects its cmdRequest signal to
// request(); lines are run one at a time, in the order received, and every
// line ends in exactly one reply. The executor holds no state.
class RPCExecutor : public QObject
{
    Q_OBJECT

public:
    // Reply categories, as the console shows them.
    enum { CMD_REPLY = 3, CMD_ERROR = 4 };

public Q_SLOTS:
    // Parses and runs one line through tableRPC. Replies CMD_REPLY with the
    // result text (maybe empty) or CMD_ERROR with "Parse error: unbalanced '
    // or \"", "MESSAGE (code N)" for an RPC error object, the compact JSON of
    // an error object without a usable code and message, or "Error: " and
    // the text of any other exception.
    void request(const QString& command);

Q_SIGNALS:
    void reply(int category, const QString& command);
};

// One run-later call on a Qt timer of the thread that created it; the
// function runs from that thread's event loop. Delays beyond one QTimer run
// are served in chunks of at most maxChunkMillis, so the full 64-bit delay
// is honoured; zero or less fires at the next turn of the loop. Deleting the
// object cancels the call, also from inside the call itself.
class QtRPCTimerBase : public QObject, public RPCTimerBase
{
    Q_OBJECT

public:
    QtRPCTimerBase(std::function<void()>& func, int64_t millis, int maxChunkMillis = INT_MAX);
    ~QtRPCTimerBase() override;

private Q_SLOTS:
    void timeout();

private:
    void startChunk();

    QTimer timer;
    std::function<void()> func;
    int64_t remainingMillis;
    const int maxChunkMillis;
};

// The GUI's timer back-end for the RPC server's run-later service, used
// while no HTTP server has installed its own. The caller owns every timer.
class QtRPCTimerInterface : public RPCTimerInterface
{
public:
    ~QtRPCTimerInterface() override {}
    const char* Name() override { return "Qt"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t millis) override
    {
        return new QtRPCTimerBase(func, millis);
    }
};

#endif // VESTRALON_QT_RPCEXECUTOR_H
