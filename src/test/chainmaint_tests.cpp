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
//
// A branch of more work that holds an invalid block (src/test/py/
// failed_branch.py): the index a node writes after the reorganisation onto
// it failed, or after an invalidation that reached a partly written side
// branch, loads at the next start of a fresh process with no question, and
// so does one written before every failure mark was written; a stop during
// such a reorganisation ends cleanly, with the consistency check on.

#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The value after word in a line of "word value" pairs, or "".
std::string Field(const std::string& line, const std::string& word)
{
    const std::string key = " " + word + " ";
    const size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return line.substr(start, line.find(' ', start) - start);
}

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

// A1..A300 with B101..B301 on A100, B194 invalid: B301 sets off the
// reorganisation, which fails at B194 and goes back to A300. Then A1..A40
// with C26..C31 on A25, C31 stored after the last flush, and A21
// invalidated. Every mark reaches the index the node writes, and the next
// start (a fresh process) asks nothing and is at the same tip and coins.
// "older" is the index of the first as a node wrote it before every mark
// of candidate selection was written (B301 marked, B195..B300 not): it
// loads too, and the marks are completed and written. With B194's own mark
// gone as well ("unfailed") the marks name no failed ancestor: damage,
// and the rebuild question.
TEST(chainmaint_tests, index_written_after_a_failed_branch_loads_again)
{
    const char* const cases[] = {"reorg", "invalidated", "older", "unfailed"};
    TempDir dir;
    std::vector<std::string> args = {"marks", VESTRALON_INITTEST, dir.Path()};
    for (const char* c : cases) args.push_back(c);
    const std::string out = RunPython("failed_branch.py", "", args);
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        const bool damaged = std::string(c) == "unfailed";
        EXPECT_EQ(CaseFact(out, c, "marks_written"), "1") << out;
        EXPECT_EQ(CaseFact(out, c, "question"),
                  damaged ? "Error loading block database.||Do you want to rebuild the block database now?" : "none")
            << out;
        EXPECT_EQ(CaseFact(out, c, "fault"), damaged ? "1" : "0") << out;
        EXPECT_EQ(CaseFact(out, c, "tip_ok"), damaged ? "0" : "1") << out;
        EXPECT_EQ(CaseFact(out, c, "marks_kept"), damaged ? "0" : "1") << out;
    }
}

// 36 stops, each sent after another number of the tip changes of the
// failing reorganisation onto B301 and of the way back to A300, with the
// consistency check on: no stop aborts, and every next start asks nothing
// and reaches A300 with its coins. Some stops must have come while the tip
// was B193, where the failing step leaves it, and some on the way back.
TEST(chainmaint_tests, stop_during_a_failing_reorganisation_ends_cleanly)
{
    const int rounds = 36;
    TempDir dir;
    const std::string out = RunPython("failed_branch.py", "", {"stops", VESTRALON_INITTEST, dir.Path(), std::to_string(rounds)});
    int seen = 0, atFailure = 0, onTheWayBack = 0;
    for (const std::string& line : SplitLines(out)) {
        if (line.compare(0, 6, "round ") != 0) continue;
        ++seen;
        EXPECT_NE(line.find(" exit 0 abort 0 "), std::string::npos) << line << "\n" << out;
        EXPECT_NE(line.find(" question none tip_ok 1"), std::string::npos) << line << "\n" << out;
        const int height = std::atoi(Field(line, "stopped_at").c_str());
        if (height == 193) ++atFailure;
        if (height > 193 && height < 300) ++onTheWayBack;
    }
    EXPECT_EQ(seen, rounds) << out;
    EXPECT_GT(atFailure, 0) << out;
    EXPECT_GT(onTheWayBack, 0) << out;
}
