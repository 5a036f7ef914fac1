// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "test/helpers/p2pchecks.h"

#include "test/helpers/python.h"

#include <gtest/gtest.h>

#include <cstdlib>

void RunP2PCheck(const std::string& check, const std::string& script)
{
    const char* buildDir = std::getenv("VESTRALON_TEST_BUILD_DIR");
    ASSERT_NE(buildDir, nullptr) << "VESTRALON_TEST_BUILD_DIR is not set (run through ctest)";
    const std::string program = std::string(buildDir) + "/src/test/testnode";

    int nOk = 0;
    for (const std::string& line : SplitLines(RunPython(script, "", {check, program}))) {
        if (line.rfind("ok ", 0) == 0) {
            nOk++;
        } else if (line.rfind("fail ", 0) == 0) {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_GT(nOk, 0) << "no case of " << check << " passed";
}
