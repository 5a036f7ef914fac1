// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet file of live regression-test nodes damaged from outside, driven
// over HTTP by src/test/py/wallet_recovery_http.py with db5.3_dump as the
// reference: a killed node's log files removed, cut short or replaced, a
// file cut to half, and encryption after a recovery that kept copies.

#include <test/helpers/inittestpath.h>
#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(WalletRecoveryHttp, DamagedWalletFilesLoseNothingTheLibraryReads)
{
    const std::string inittest = InittestPath();
    if (inittest.empty()) GTEST_SKIP() << "inittest not built (set VESTRALON_TEST_BUILD_DIR)";
    ExpectReportOk(RunPython("wallet_recovery_http.py", "", {inittest}));
}
