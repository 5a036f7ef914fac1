// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_MERCHANT_H
#define VESTRALON_QT_TEST_UTIL_MERCHANT_H

// The Python merchant of the payment server's tests (py/payserver_merchant.py:
// HTTPS under its own test CA, HTTPS under an untrusted CA and plain HTTP on
// 127.0.0.1), run for as long as the test wants (header only).

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

struct MerchantPorts {
    int https = 0, untrusted = 0, http = 0;
};

// Starts the merchant in `proc`, writing into `outDir` (ca.pem,
// requests.jsonl), its requests paying the key hash `keyHashHex`; the three
// ports, all 0 when it did not come up within 30 s.
inline MerchantPorts StartMerchant(QProcess& proc, const QString& outDir, const QString& keyHashHex)
{
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(VESTRALON_PYTHON, {QString(VESTRALON_QT_TEST_PY_DIR) + "/payserver_merchant.py", VESTRALON_QT_SOURCE_DIR,
                                  outDir, keyHashHex});
    MerchantPorts ports;
    if (!proc.waitForStarted(10000)) return ports;
    QElapsedTimer t;
    t.start();
    while (!proc.canReadLine() && t.elapsed() < 30000) proc.waitForReadyRead(200);
    const QStringList words = QString::fromLatin1(proc.readLine()).trimmed().split(' ');
    if (words.size() != 4 || words[0] != "PORTS") return ports;
    ports.https = words[1].toInt();
    ports.untrusted = words[2].toInt();
    ports.http = words[3].toInt();
    return ports;
}

// Closing its standard input ends it.
inline void StopMerchant(QProcess& proc)
{
    proc.closeWriteChannel();
    if (!proc.waitForFinished(5000)) proc.kill();
    proc.waitForFinished();
}

#endif // VESTRALON_QT_TEST_UTIL_MERCHANT_H
