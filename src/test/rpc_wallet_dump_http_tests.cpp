// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Key import and export between live regression-test nodes, driven over
// HTTP by src/test/py/rpc_wallet_dump_http.py: a dump read by an independent
// reader and imported by a fresh node, pruned funds proven by another node,
// watch-only balances, and no private key in any log.

#include <test/helpers/inittestpath.h>
#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RpcWalletDumpHttp, KeysMoveBetweenLiveNodes)
{
    const std::string inittest = InittestPath();
    if (inittest.empty()) GTEST_SKIP() << "inittest not built (set VESTRALON_TEST_BUILD_DIR)";
    ExpectReportOk(RunPython("rpc_wallet_dump_http.py", "", {inittest}));
}
