// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The start-up harness as a whole regression-test node whose data directory
// lies on a small file system that fills up while blocks are mined and
// payments are made, driven by src/test/py/disk_full.py in a mount
// namespace of its own: the errors name the full disk and the file, a stop
// whose final flush failed exits non-zero, and once space is freed the next
// start has every block and payment.

#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// "key value" lines of the driver; the value of a key seen twice is the
// last one, and every value of a key is kept in order as well.
struct Facts {
    std::map<std::string, std::string> last;
    std::map<std::string, std::vector<std::string>> all;

    explicit Facts(const std::string& out)
    {
        for (const std::string& line : SplitLines(out)) {
            const size_t sp = line.find(' ');
            if (sp == std::string::npos) continue;
            last[line.substr(0, sp)] = line.substr(sp + 1);
            all[line.substr(0, sp)].push_back(line.substr(sp + 1));
        }
    }
    std::string Get(const std::string& key) const
    {
        const auto it = last.find(key);
        return it == last.end() ? "<missing>" : it->second;
    }
};

} // namespace

TEST(disk_full_tests, full_disk_is_named_and_loses_nothing)
{
    TempDir dir;
    const std::string out = RunPython("disk_full.py", "", {"run", VESTRALON_INITTEST, dir.Path()});
    const Facts facts(out);
    if (facts.last.count("skip")) GTEST_SKIP() << facts.Get("skip");

    // What the RPC caller is told: the disk is full, and which file.
    const std::string wallet = dir.Path() + "/volume/data/regtest/wallet.dat";
    const std::string named = "the disk is full: " + wallet + " could not be written";
    for (const char* key : {"full_newaddress", "full_send"}) {
        SCOPED_TRACE(key);
        const std::string text = facts.Get(key);
        EXPECT_NE(text.find(named), std::string::npos) << out;
    }
    // Blocks go on into the room the block file reserved ahead.
    EXPECT_EQ(facts.Get("full_mined"), "5") << out;

    // The final flush fails on the full disk: the stop says so (the chain
    // state's flush is refused for lack of space, the wallet's names its
    // file) and fails.
    EXPECT_EQ(facts.Get("stop_exit"), "1") << out;
    const auto msgs = facts.all.find("stop_msg");
    ASSERT_NE(msgs, facts.all.end()) << out;
    const std::vector<std::string> expected = {
        "Error: Disk space is low!",
        "Error: The disk is full: " + wallet + " could not be written. Free some disk space, then start Vestralon again."};
    EXPECT_EQ(msgs->second, expected) << out;

    // With space freed nothing is missing: every block mined (also those on
    // the full disk, taken back from the block file), every payment
    // confirmed, and the five coinbases matured by the last five blocks.
    EXPECT_EQ(facts.Get("restart_ready"), "1") << out;
    EXPECT_EQ(facts.Get("restart_height"), facts.Get("expected_height")) << out;
    EXPECT_EQ(facts.Get("missing_blocks"), "0") << out;
    EXPECT_EQ(facts.Get("missing_payments"), "0") << out;
    EXPECT_EQ(facts.Get("balance_gain"), "115.00000000") << out;
    EXPECT_EQ(facts.Get("restart_exit"), "0") << out;
}
