// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Live regression-test nodes whose wallet file outlived its database log
// (log files removed, cut short or from another run, also after kills during
// encryptwallet), kills while start-up copies are written and at every step
// of a -zapwallettxes start, driven over HTTP by
// src/test/py/wallet_log_reset_http.py with db5.3_dump as the reference.

#include <test/helpers/inittestpath.h>
#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <string>

namespace {

void RunGroup(const std::string& group)
{
    const std::string inittest = InittestPath();
    if (inittest.empty()) GTEST_SKIP() << "inittest not built (set VESTRALON_TEST_BUILD_DIR)";
    ExpectReportOk(RunPython("wallet_log_reset_http.py", "", {inittest, group}));
}

} // namespace

TEST(WalletLogResetHttp, FileNewerThanItsLogLoadsWritesAndWarns) { RunGroup("logs"); }

TEST(WalletLogResetHttp, KillsDuringEncryptionThenLogsRemovedNeverLoseKeysSilently) { RunGroup("encrypt"); }

TEST(WalletLogResetHttp, NoUnfinishedCopyOutlivesTheNextStart) { RunGroup("copies"); }

TEST(WalletLogResetHttp, KillAtEveryStepOfZapWalletTxesLosesNoTransaction) { RunGroup("zap"); }
