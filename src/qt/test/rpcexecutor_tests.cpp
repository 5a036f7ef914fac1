// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The console executor's reply texts over a fake command table, a line run
// on the executor's own thread, and the Qt run-later timers: next-turn
// firing for zero and negative delays, delays served in chunks (a small
// chunk injected), a delay beyond one QTimer run, cancelling by deletion and
// a job that replaces its own timer while it runs.

#include <qt/rpcexecutor.h>
#include <qt/test/util/guitest.h>

#include <rpc/jsonrpc.h>
#include <rpc/server.h>

#include <univalue.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Sends command lines to an RPCExecutor and compares the category and text of its reply signal,
// where the rows use 3 for a result and 4 for an error. The commands are fakes that initTestCase
// puts into the global tableRPC, so it has to run before any line is requested. FakeEcho also
// stores its thread in g_ranOn, which the thread test reads back. The timer tests need no
// commands: they count callbacks while the Qt event loop runs.
std::atomic<QThread*> g_ranOn{nullptr};

UniValue FakeEcho(const JSONRPCRequest& req)
{
    // Atomic because the executor's thread writes it while the test thread reads it.
    g_ranOn = QThread::currentThread();
    std::string s;
    // No arguments give an empty string, which the "empty result" row relies on.
    for (size_t i = 0; i < req.params.size(); ++i) s += (i ? "|" : "") + req.params[i].get_str();
    return s;
}

UniValue FakeObject(const JSONRPCRequest&)
{
    UniValue o(UniValue::VOBJ);
    o.pushKV("a", 1);
    return o;
}

UniValue FakeNull(const JSONRPCRequest&) { return NullUniValue; }
UniValue FakeFail(const JSONRPCRequest&) { throw JSONRPCError(-8, "fake failure"); }
// The code is text where a number belongs, so no "(code n)" suffix can be built; the row expects
// the whole object as JSON instead.
UniValue FakeOddError(const JSONRPCRequest&)
{
    UniValue o(UniValue::VOBJ);
    o.pushKV("code", "not a number");
    o.pushKV("message", "m");
    throw o;
}
// A plain exception from inside a command is expected back with code -1, unlike the parser's own
// errors, which get the "Error: " prefix.
UniValue FakeThrow(const JSONRPCRequest&) { throw std::runtime_error("inside"); }

const CRPCCommand g_commands[] = {
    {"test", "echo", &FakeEcho, true, {}},
    {"test", "getobject", &FakeObject, true, {}},
    {"test", "getnull", &FakeNull, true, {}},
    {"test", "fail", &FakeFail, true, {}},
    {"test", "odderror", &FakeOddError, true, {}},
    {"test", "throws", &FakeThrow, true, {}},
};

} // namespace

class RPCExecutorTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The loop variable is a reference so that &c points into the static table, not at a
        // temporary copy.
        for (const CRPCCommand& c : g_commands) QVERIFY(tableRPC.appendCommand(c.name, &c));
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
    }

    void replies_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("text");
        QTest::newRow("string bare") << "echo a b" << 3 << "a|b";
        QTest::newRow("object indented") << "getobject" << 3 << "{\n  \"a\": 1\n}";
        QTest::newRow("null") << "getnull" << 3 << "null";
        QTest::newRow("empty result") << "echo" << 3 << "";
        QTest::newRow("unbalanced") << "echo 'a" << 4 << "Parse error: unbalanced ' or \"";
        QTest::newRow("rpc error") << "fail" << 4 << "fake failure (code -8)";
        QTest::newRow("unknown") << "nosuchcommand" << 4 << "Method not found (code -32601)";
        QTest::newRow("error object without usable code") << "odderror" << 4 << "{\"code\":\"not a number\",\"message\":\"m\"}";
        QTest::newRow("command exception") << "throws" << 4 << "inside (code -1)";
        QTest::newRow("syntax") << "echo a,,b" << 4 << "Error: Invalid Syntax";
        QTest::newRow("query after run") << "echo(a)[0]" << 4 << "Error: Invalid result query";
        // getblockhash is not among the fakes: the row expects the failed conversion of x, not
        // "Method not found".
        QTest::newRow("conversion") << "getblockhash x" << 4 << "Error: Error parsing JSON:x";
    }

    void replies()
    {
        QFETCH(QString, line);
        QFETCH(int, category);
        QFETCH(QString, text);
        RPCExecutor executor;
        QSignalSpy spy(&executor, &RPCExecutor::reply);
        executor.request(line);
        // A direct call on the same thread, so the reply is there without running an event loop.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), category);
        QCOMPARE(spy.at(0).at(1).toString(), text);
    }

    void runsOnItsThread()
    {
        QThread thread;
        auto* executor = new RPCExecutor;
        executor->moveToThread(&thread);
        // finished is emitted on the worker thread, and the direct connection calls deleteLater
        // there; Qt still handles deferred deletions at that point, so the executor is gone once
        // wait() returns.
        connect(&thread, &QThread::finished, executor, &QObject::deleteLater, Qt::DirectConnection);
        QSignalSpy spy(executor, &RPCExecutor::reply);
        thread.start();
        // Queued calls keep their order, so the first reply must be x and the second y.
        QMetaObject::invokeMethod(executor, "request", Qt::QueuedConnection, Q_ARG(QString, "echo x"));
        QMetaObject::invokeMethod(executor, "request", Qt::QueuedConnection, Q_ARG(QString, "echo y"));
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(1).toString(), QString("x"));
        QCOMPARE(spy.at(1).at(1).toString(), QString("y"));
        QCOMPARE(g_ranOn.load(), &thread);
        thread.quit();
        QVERIFY(thread.wait());
    }

    void timerNextTurn()
    {
        QtRPCTimerInterface iface;
        QCOMPARE(std::string(iface.Name()), std::string("Qt"));
        int fired = 0;
        std::function<void()> f = [&] { ++fired; };
        std::unique_ptr<RPCTimerBase> zero(iface.NewTimer(f, 0));
        std::unique_ptr<RPCTimerBase> negative(iface.NewTimer(f, -5000));
        QCOMPARE(fired, 0); // never synchronously
        QTRY_COMPARE(fired, 2);
        QTest::qWait(20);
        QCOMPARE(fired, 2); // once each
    }

    void timerChunks()
    {
        int fired = 0;
        std::function<void()> f = [&] { ++fired; };
        QElapsedTimer clock;
        clock.start();
        QtRPCTimerBase timer(f, 90, 20); // five chunks: 20, 20, 20, 20, 10
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 5000);
        // Five milliseconds under the 90 requested, since a Qt timer may fire slightly early.
        QVERIFY2(clock.elapsed() >= 85, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(50);
        QCOMPARE(fired, 1);

        // Past one QTimer run: not cut to zero or a negative interval.
        QtRPCTimerBase far(f, int64_t(INT_MAX) + 10);
        // INT_MAX + 10 squeezed into an int would be -2147483639; a timer firing at once would
        // raise the count to 2.
        QTest::qWait(30);
        QCOMPARE(fired, 1);
    }

    void timerCancelAndReplace()
    {
        QtRPCTimerInterface iface;
        RPCSetTimerInterface(&iface);
        int first = 0, second = 0, self = 0;
        RPCRunLater("job", [&] { ++first; }, 0);
        // Queuing under the same name replaces the first timer before the event loop has turned,
        // so first stays 0.
        RPCRunLater("job", [&] { ++second; }, 0);
        // A job that queues its own name again destroys its running timer.
        std::function<void()> again;
        // Runs 1 and 2 queue the job again, run 3 does not. The reference captures require again
        // and self to outlive the timers.
        again = [&] {
            if (++self < 3) RPCRunLater("self", again, 0);
        };
        RPCRunLater("self", again, 0);
        QTRY_COMPARE(self, 3);
        QTRY_COMPARE(second, 1);
        QCOMPARE(first, 0);
        // iface is a local, so it must be unregistered before it goes out of scope.
        RPCUnsetTimerInterface(&iface);
    }
};

VESTRALON_QTEST_MAIN(RPCExecutorTests)
#include "rpcexecutor_tests.moc"
