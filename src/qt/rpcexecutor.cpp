// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/rpcexecutor.h>

#include <qt/rpcparser.h>

#include <univalue.h>

#include <algorithm>
#include <exception>
#include <string>

void RPCExecutor::request(const QString& command)
{
    try {
        std::string result;
        const std::string line = command.toStdString() + "\n";
        if (!RPCParseCommandLine(result, line, true)) {
            Q_EMIT reply(CMD_ERROR, QString("Parse error: unbalanced ' or \""));
            return;
        }
        Q_EMIT reply(CMD_REPLY, QString::fromStdString(result));
    } catch (const UniValue& objError) {
        const UniValue& code = find_value(objError, "code");
        const UniValue& message = find_value(objError, "message");
        if (code.isNum() && message.isStr()) {
            Q_EMIT reply(CMD_ERROR, QString::fromStdString(message.get_str()) + " (code " +
                                        QString::number(code.get_int()) + ")");
        } else {
            Q_EMIT reply(CMD_ERROR, QString::fromStdString(objError.write()));
        }
    } catch (const std::exception& e) {
        Q_EMIT reply(CMD_ERROR, QString("Error: ") + QString::fromStdString(e.what()));
    }
}

QtRPCTimerBase::QtRPCTimerBase(std::function<void()>& _func, int64_t millis, int maxChunk)
    : func(_func), remainingMillis(std::max<int64_t>(millis, 0)), maxChunkMillis(std::max(maxChunk, 1))
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &QtRPCTimerBase::timeout);
    startChunk();
}

QtRPCTimerBase::~QtRPCTimerBase() { timer.stop(); }

void QtRPCTimerBase::startChunk()
{
    const int chunk = int(std::min<int64_t>(remainingMillis, maxChunkMillis));
    remainingMillis -= chunk;
    timer.start(chunk);
}

void QtRPCTimerBase::timeout()
{
    if (remainingMillis > 0) {
        startChunk();
        return;
    }
    // The call may delete this object (a job that queues its own name again
    // replaces its timer), so it runs on a copy and nothing follows it.
    std::function<void()> call = func;
    call();
}
