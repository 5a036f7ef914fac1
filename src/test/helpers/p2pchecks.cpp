// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/p2pchecks.h>

#include <test/helpers/inittestpath.h>
#include <test/helpers/python.h>

#include <gtest/gtest.h>

// Hands the check name and the harness path to a Python script and turns each "ok" or "fail" line
// it prints into a result of the calling test.
void RunP2PCheck(const std::string& check, const std::string& script)
{
    const std::string program = InittestPath();
    ASSERT_FALSE(program.empty()) << "the start-up harness is not built, or VESTRALON_TEST_BUILD_DIR is not set "
                                     "(run through ctest)";

    int nOk = 0;
    for (const std::string& line : SplitLines(RunPython(script, "", {check, program}))) {
        if (line.rfind("ok ", 0) == 0) {
            nOk++;
        } else if (line.rfind("fail ", 0) == 0) {
            ADD_FAILURE() << line;
        }
    }
    // A script that could not run gives empty output, so the count stays 0 here too.
    EXPECT_GT(nOk, 0) << "no case of " << check << " passed";
}
