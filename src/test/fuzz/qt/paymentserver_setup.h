// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_FUZZ_QT_PAYMENTSERVER_SETUP_H
#define VESTRALON_TEST_FUZZ_QT_PAYMENTSERVER_SETUP_H

// The set-up the payment-server harnesses share.

#include <common/chainparams.h>
#include <test/fuzz/leaks.h>
#include <util/args.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <google/protobuf/stubs/logging.h>

#include <string>

namespace fuzz_paymentserver {
inline void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}
inline void QuietProtobuf(google::protobuf::LogLevel, const char*, int, const std::string&) {}

// No Qt or protobuf complaints in the run's output, and a runtime folder
// (where the hand-over socket lies) and a data directory of the harness's
// own below root, so that the socket's name is the harness's own too.
inline void QuietWithFoldersIn(const QString& root)
{
    qInstallMessageHandler(QuietQt);
    google::protobuf::SetLogHandler(QuietProtobuf);
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    QDir().mkpath(root + "/data");
    ForceSetArg("-datadir", (root + "/data").toStdString());
}
// The start the payment-server harnesses that run a server share: leak
// checks off, the regression-test network, the folders of
// QuietWithFoldersIn below root (and a folder for settings files), and the
// application, named after the harness. The application is never
// destroyed: Qt's own globals go first at exit.
inline QCoreApplication* StartServerHarness(const QString& root, const char* name)
{
    StopLeakChecks();
    SelectParams("regtest");
    IgnoreGenesisScripts();
    QuietWithFoldersIn(root);
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    static int argc = 1;
    static std::string stored(name);
    static char* argv[] = {&stored[0], nullptr};
    return new QCoreApplication(argc, argv);
}
} // namespace fuzz_paymentserver

#endif // VESTRALON_TEST_FUZZ_QT_PAYMENTSERVER_SETUP_H
