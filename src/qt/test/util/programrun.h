// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_PROGRAMRUN_H
#define VESTRALON_QT_TEST_UTIL_PROGRAMRUN_H

// Helpers for tests and benchmarks that start the vestralon-qt program
// itself (header only, so the benchmark program needs no test library).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

namespace ProgramRun {

// `ms` stretched by VESTRALON_TEST_TIME_SCALE (set by ctest in the
// sanitizer trees, where every step takes several times as long): the
// waits of these helpers and the tests' own limits on a program's steps.
inline int Scaled(int ms)
{
    const int scale = qEnvironmentVariableIntValue("VESTRALON_TEST_TIME_SCALE");
    return scale > 1 ? ms * scale : ms;
}

// The program, built next to the src/qt/test and src/qt/bench programs.
inline QString Binary() { return QCoreApplication::applicationDirPath() + "/../vestralon-qt"; }

// An environment whose HOME, XDG folders and locale are the run's own
// (created under `home`); `platform` is "offscreen" or "xcb" (then with
// `display`).
inline QProcessEnvironment Environment(const QString& home, const QString& platform, const QString& display = {})
{
    QDir().mkpath(home + "/.config");
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("QT_QPA_PLATFORM", platform);
    // No session bus: the platform's D-Bus clients (accessibility, portals)
    // fail at once instead of waiting for a bus that is not there.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.insert("NO_AT_BRIDGE", "1");
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    return env;
}

// One JSON-RPC call to 127.0.0.1:port as user "u", password "p"; the reply
// body (empty after 60 s, Scaled, without an answer).
inline QByteArray Rpc(int port, const QByteArray& method, const QByteArray& params = "[]")
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(QString("http://127.0.0.1:%1/").arg(port)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    req.setRawHeader("Authorization", "Basic " + QByteArray("u:p").toBase64());
    QNetworkReply* reply =
        nam.post(req, "{\"jsonrpc\":\"1.0\",\"id\":1,\"method\":\"" + method + "\",\"params\":" + params + "}");
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(Scaled(60000), &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// The "result" of an RPC call, or null on an error or no answer.
inline QJsonValue Result(int port, const QByteArray& method, const QByteArray& params = "[]")
{
    return QJsonDocument::fromJson(Rpc(port, method, params)).object().value("result");
}

// A loopback port nobody listens on right now (0 when none is found).
inline int FreePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}

// The options of a peerless regression-test node with RPC on `port`.
inline QStringList NodeArgs(const QString& dataDir, int port)
{
    return {"-regtest", "-datadir=" + dataDir, "-connect=0", "-listen=0", "-dnsseed=0",
            "-server", "-rpcuser=u", "-rpcpassword=p", QString("-rpcport=%1").arg(port)};
}

} // namespace ProgramRun

#endif // VESTRALON_QT_TEST_UTIL_PROGRAMRUN_H
