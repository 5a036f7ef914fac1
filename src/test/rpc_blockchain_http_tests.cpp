// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-chain commands of two live regtest nodes (the start-up harness
// inittest) over HTTP, driven by the Python kit: rpc_blockchain_http.py
// prints "OK" or one "FAIL" line per mismatch.

#include <test/helpers/inittestpath.h>
#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RpcBlockchainHttp, LiveNodesAnswerAsTheIndependentChecksExpect)
{
    const std::string inittest = InittestPath();
    if (inittest.empty()) GTEST_SKIP() << "inittest not built (set VESTRALON_TEST_BUILD_DIR)";
    ExpectReportOk(RunPython("rpc_blockchain_http.py", "", {inittest}));
}

} // namespace
