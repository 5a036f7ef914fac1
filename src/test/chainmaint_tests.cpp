// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// invalidateblock, reconsiderblock and preciousblock on the start-up harness
// as a whole regression-test node, driven by src/test/py/chainmaint_checks.py:
// a returned invalidation (and reconsideration) outlives SIGKILL, the index
// written after reconsidering one of two branches loads at the next start
// without the rebuild question, and the concurrency run of competing
// submissions, peers and invalidate/reconsider/prefer loops ends without an
// abort or a hang at the tip and coins of a node fed the same blocks one by
// one. The run is 100 rounds at -par=1 and at -par=4 (contrib/
// chainmaint_full.sh); VESTRALON_TEST_SHORT=1 (as CI runs it) makes it 3,
// VESTRALON_CHAINMAINT_ROUNDS=<n> makes it n.

#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

int Rounds()
{
    if (const char* rounds = std::getenv("VESTRALON_CHAINMAINT_ROUNDS")) return std::atoi(rounds);
    const char* shortRun = std::getenv("VESTRALON_TEST_SHORT");
    return shortRun != nullptr && std::string(shortRun) == "1" ? 3 : 100;
}

} // namespace

// invalidateblock on block 21 of 40 returned, then SIGKILL: the next start
// is at block 20 with block 40 invalid; reconsiderblock, SIGKILL: back at 40.
TEST(chainmaint_tests, killed_after_invalidate_and_reconsider_keeps_them)
{
    TempDir dir;
    const auto facts = FactsByLastWord(RunPython("chainmaint_checks.py", "", {"kill", VESTRALON_INITTEST, dir.Path()}));
    EXPECT_EQ(facts.at("invalidated_height"), "20");
    EXPECT_EQ(facts.at("after_invalidate_height"), "20");
    EXPECT_EQ(facts.at("after_invalidate_status"), "invalid");
    EXPECT_EQ(facts.at("after_reconsider_height"), "40");
}

// G-A-B with a stale X on A, A invalidated, B reconsidered, stopped: the
// next start loads the index it wrote, with no fault and no question.
TEST(chainmaint_tests, restart_after_reconsidering_one_branch_loads)
{
    TempDir dir;
    const auto facts = FactsByLastWord(RunPython("chainmaint_checks.py", "", {"restart", VESTRALON_INITTEST, dir.Path()}));
    EXPECT_EQ(facts.at("restart_ready"), "1");
    EXPECT_EQ(facts.at("restart_fault"), "0");
    EXPECT_EQ(facts.at("restart_question"), "0");
}

// The concurrency run with the consistency check on, at one and at four
// script-check threads: every round ends without an abort or a hang, at the
// reference tip and coins hash.
TEST(chainmaint_tests, concurrency_run_ends_like_a_one_by_one_node)
{
    const int rounds = Rounds();
    for (const char* par : {"1", "4"}) {
        SCOPED_TRACE(std::string("-par=") + par);
        TempDir dir;
        const std::string out = RunPython(
            "chainmaint_checks.py", "", {"race", VESTRALON_INITTEST, dir.Path(), std::to_string(rounds), par, "1"});
        int seen = 0;
        for (const std::string& line : SplitLines(out)) {
            if (line.compare(0, 6, "round ") != 0) continue;
            ++seen;
            EXPECT_NE(line.find(" abort 0 hang 0 tip_ok 1 utxo_ok 1 exit 0"), std::string::npos) << line << "\n" << out;
        }
        EXPECT_EQ(seen, rounds) << out;
    }
}
