// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The start-up harness as a whole regression-test node over a block index
// damaged from outside and after SIGKILL, driven by
// src/test/py/index_damage.py: each damage is reported with the rebuild
// question (never an abort), the rebuild reaches the undamaged tip and
// coins, and no block that a returned call named is lost to a kill.

#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

bool Short() { return std::getenv("VESTRALON_TEST_SHORT") != nullptr && std::string(std::getenv("VESTRALON_TEST_SHORT")) == "1"; }

} // namespace

// Every damage that a start can meet in the block index (and a chain state
// whose best-block record is gone while its coins are there, which a start
// from height 0 would take for a chain state of nothing): the load error and
// the rebuild question (both forms), Abort ends the start with exit code 1,
// OK rebuilds to the tip and coins hash of the undamaged directory. An index
// ahead of the chain state is no damage: it rolls forward unasked.
TEST(index_recovery_tests, damaged_index_asks_to_rebuild)
{
    struct Case {
        const char* name;
        bool question;
        bool behind; // the log says the index is behind the chain state
    };
    const Case cases[] = {
        {"middle", true, false},   {"end", true, true},     {"tip", true, true},
        {"behind", true, true},    {"ahead", false, false}, {"orphan", true, false},
        {"truncated", true, false}, {"last-1", true, false}, {"last-2", true, false},
        {"last-max", true, false}, {"file", true, false},   {"position", true, false},
        {"bestblock", true, false},
    };
    TempDir dir;
    std::vector<std::string> args = {"damage", VESTRALON_INITTEST, dir.Path()};
    for (const Case& c : cases) args.push_back(c.name);
    const std::string out = RunPython("index_damage.py", "", args);
    const std::string error = "Error loading block database.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.question) {
            EXPECT_EQ(CaseFact(out, c.name, "question"), error + "||Do you want to rebuild the block database now?") << out;
            EXPECT_EQ(CaseFact(out, c.name, "noninteractive"),
                      error + "|Please restart with -reindex to recover.")
                << out;
            EXPECT_EQ(CaseFact(out, c.name, "aborted"), "1") << out;
            EXPECT_EQ(CaseFact(out, c.name, "exit_abort"), "1") << out;
            EXPECT_EQ(CaseFact(out, c.name, "said_behind"), c.behind ? "1" : "0") << out;
        } else {
            EXPECT_EQ(CaseFact(out, c.name, "question"), "none") << out;
            EXPECT_EQ(CaseFact(out, c.name, "exit_abort"), "0") << out;
        }
        EXPECT_EQ(CaseFact(out, c.name, "tip_ok"), "1") << out;
        EXPECT_EQ(CaseFact(out, c.name, "utxo_ok"), "1") << out;
        EXPECT_EQ(CaseFact(out, c.name, "signal"), "0") << out;
    }
}

// A lone node killed with SIGKILL a moment after generate returned: every
// block the calls named is in the active chain after the restart, the
// wallet's balances and confirmations are those before the kill, and a
// reindex ends at the same tip. Three rounds at fixed moments in CI, 30 at
// random ones otherwise (contrib/crash_full.sh).
TEST(index_recovery_tests, killed_lone_miner_keeps_its_blocks)
{
    const int rounds = Short() ? 3 : 30;
    const unsigned int seed = Short() ? 1 : std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    const std::string out =
        RunPython("index_damage.py", "", {"crash", VESTRALON_INITTEST, dir.Path(), std::to_string(rounds), std::to_string(seed)});
    int seen = 0;
    for (const std::string& line : SplitLines(out)) {
        if (line.compare(0, 6, "round ") != 0) continue;
        ++seen;
        EXPECT_NE(line.find(" missing 0 wallet_same 1 "), std::string::npos) << line << "\n" << out;
        const size_t h = line.find(" height ");
        const size_t b = line.find(" before ");
        ASSERT_NE(h, std::string::npos) << out;
        ASSERT_NE(b, std::string::npos) << out;
        EXPECT_EQ(line.substr(h + 8, b - h - 8), line.substr(b + 8)) << line;
    }
    EXPECT_EQ(seen, rounds) << out;
    EXPECT_EQ(FactsByLastWord(out)["reindex_same"], "1") << out;
}

// The blocks a node received over P2P outlive a SIGKILL as well: started
// alone again it is at the same tip.
TEST(index_recovery_tests, killed_after_sync_keeps_its_blocks)
{
    TempDir a, b;
    const auto facts = FactsByLastWord(RunPython("index_damage.py", "", {"synccrash", VESTRALON_INITTEST, a.Path(), b.Path(), "500"}));
    EXPECT_EQ(facts.at("synced"), "500");
    EXPECT_EQ(facts.at("after"), "500");
    EXPECT_EQ(facts.at("same_tip"), "1");
}

// The states an invalidation leaves on disk when the index was written after
// it but the coins were not: the chain state at the invalidated tip, or at a
// block between the invalidated one and that tip, and the first with blocks
// of the valid chain stored after the index was written (taken back at the
// start). No start is damage: no question, and the node moves to the best
// valid chain (a branch off the block below the invalidated one) with its
// coins, then starts there again.
TEST(index_recovery_tests, invalidated_chain_state_starts_on_the_valid_chain)
{
    const char* const cases[] = {"tip", "between", "tail"};
    TempDir dir;
    std::vector<std::string> args = {"invalidated", VESTRALON_INITTEST, dir.Path()};
    for (const char* c : cases) args.push_back(c);
    const std::string out = RunPython("index_damage.py", "", args);
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(CaseFact(out, c, "question"), "none") << out;
        EXPECT_EQ(CaseFact(out, c, "tip_ok"), "1") << out;
        EXPECT_EQ(CaseFact(out, c, "utxo_ok"), "1") << out;
        EXPECT_EQ(CaseFact(out, c, "restart_ok"), "1") << out;
    }
}

// A middle block file damaged in ways no start-up check sees: the start is
// silent, a peer asking for a damaged block gets "notfound" while a good one
// is still served, a node syncing from it gets what is readable and the
// node stays up, logging the file and position. The next start asks the
// rebuild question, and the rebuild (with a peer for what the files lost)
// reaches the undamaged tip and coins.
TEST(index_recovery_tests, damaged_block_file_is_refused_and_rebuilt)
{
    const char* const cases[] = {"emptied", "halved", "foreign", "page", "afterheader", "position"};
    TempDir dir;
    std::vector<std::string> args = {"blockfiles", VESTRALON_INITTEST, dir.Path()};
    for (const char* c : cases) args.push_back(c);
    const std::string out = RunPython("index_damage.py", "", args);
    const std::string error = "Error loading block database.";
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        for (const char* fact : {"first_start", "refused", "served", "getblock", "sync_stuck", "node_up", "logged"})
            EXPECT_EQ(CaseFact(out, c, fact), "1") << fact << "\n" << out;
        EXPECT_EQ(CaseFact(out, c, "exit_stop"), "0") << out;
        EXPECT_EQ(CaseFact(out, c, "question"), error + "||Do you want to rebuild the block database now?") << out;
        EXPECT_EQ(CaseFact(out, c, "exit_abort"), "1") << out;
        EXPECT_EQ(CaseFact(out, c, "tip_ok"), "1") << out;
        EXPECT_EQ(CaseFact(out, c, "utxo_ok"), "1") << out;
        EXPECT_EQ(CaseFact(out, c, "signal"), "0") << out;
    }
}

// A branch block whose header is intact but whose transactions were zeroed
// on disk, met while reorganising onto the branch (reconsiderblock): the
// node stops within seconds instead of trying the block again and again,
// its log stays small and names the file and position, the next start asks
// the rebuild question, and the rebuild (with a copy of the node that holds
// the branch as its peer) reaches the branch tip with the same coins.
TEST(index_recovery_tests, damaged_block_met_in_a_reorganisation_stops_the_node)
{
    TempDir dir;
    const std::string out = RunPython("index_damage.py", "", {"reorgdamage", VESTRALON_INITTEST, dir.Path()});
    auto facts = FactsByLastWord(out);
    EXPECT_EQ(facts["stopped"], "1") << out;
    EXPECT_EQ(facts["logged"], "1") << out;
    ASSERT_FALSE(facts["log_growth"].empty()) << out;
    EXPECT_LT(std::stoll(facts["log_growth"]), 1000000) << out;
    EXPECT_FALSE(facts["exit_reorg"].empty() || facts["exit_reorg"][0] == '-') << "ended by a signal\n" << out;
    EXPECT_EQ(CaseFact(out, "reorg", "question"), "Error loading block database.||Do you want to rebuild the block database now?")
        << out;
    EXPECT_EQ(facts["exit_abort"], "1") << out;
    EXPECT_EQ(facts["tip_ok"], "1") << out;
    EXPECT_EQ(facts["utxo_ok"], "1") << out;
}

// Failures that come from the process or the system are no damage: the
// block file moved away and back while a peer syncs (a peer and getblock are
// refused meanwhile and served after), and getblock while the node may open
// no descriptor. The next start asks nothing and every block reads. Damage
// recorded whose file was then restored is cleared by the next start; damage
// left in place still gets the question.
TEST(index_recovery_tests, passing_read_failures_cost_no_rebuild)
{
    TempDir t, b;
    const std::string out = RunPython("index_damage.py", "", {"passing", VESTRALON_INITTEST, t.Path(), b.Path()});
    const auto facts = FactsByLastWord(out);
    for (const char* fact : {"moved_refused", "moved_getblock_refused", "moved_served", "emfile_refused",
                             "emfile_logged", "emfile_served", "all_read", "restored_refused", "restored_cleared",
                             "damaged_refused"})
        EXPECT_EQ(facts.count(fact) ? facts.at(fact) : "<missing>", "1") << fact << "\n" << out;
    EXPECT_EQ(CaseFact(out, "passing", "restart_question"), "none") << out;
    EXPECT_EQ(CaseFact(out, "passing", "restored_question"), "none") << out;
    EXPECT_EQ(CaseFact(out, "passing", "restored_again"), "none") << out;
    EXPECT_EQ(CaseFact(out, "passing", "damaged_question"),
              "Error loading block database.||Do you want to rebuild the block database now?")
        << out;
}

// Blocks a peer sent before their parent (withheld) are records of the
// block file even though a kill kept the index from hearing of them: after
// each of ten kills and the catch-up that follows, every record that was
// readable before is still there, byte for byte.
TEST(index_recovery_tests, killed_node_keeps_blocks_stored_before_their_parent)
{
    const int rounds = 10;
    TempDir dir;
    const std::string out =
        RunPython("index_damage.py", "", {"withheld", VESTRALON_INITTEST, dir.Path(), std::to_string(rounds)});
    int seen = 0;
    for (const std::string& line : SplitLines(out)) {
        if (line.compare(0, 6, "round ") != 0) continue;
        ++seen;
        EXPECT_NE(line.find(" changed 0 of "), std::string::npos) << line << "\n" << out;
        const std::string height = " height " + std::to_string(30 * seen);
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), height.size())), height) << line;
    }
    EXPECT_EQ(seen, rounds) << out;
}
