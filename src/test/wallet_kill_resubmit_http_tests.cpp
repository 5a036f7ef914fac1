// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A live regression-test node (the start-up harness inittest) killed with
// blocks not yet written to its chain state and 30 unconfirmed payments,
// driven over HTTP by src/test/py/wallet_kill_resubmit.py: after the
// restart every payment is back in the pool and every balance answer is
// the one read before the kill.

#include <test/helpers/inittestpath.h>
#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WalletKillResubmitHttp, UnconfirmedPaymentsAndBalancesSurviveAKill)
{
    const std::string inittest = InittestPath();
    if (inittest.empty()) GTEST_SKIP() << "inittest not built (set VESTRALON_TEST_BUILD_DIR)";
    ExpectReportOk(RunPython("wallet_kill_resubmit.py", "", {inittest}));
}

} // namespace
