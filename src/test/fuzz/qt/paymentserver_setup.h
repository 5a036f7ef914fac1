// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_FUZZ_QT_PAYMENTSERVER_SETUP_H
#define VESTRALON_TEST_FUZZ_QT_PAYMENTSERVER_SETUP_H

// The set-up the payment-server harnesses share.

#include <util/args.h>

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
} // namespace fuzz_paymentserver

#endif // VESTRALON_TEST_FUZZ_QT_PAYMENTSERVER_SETUP_H
