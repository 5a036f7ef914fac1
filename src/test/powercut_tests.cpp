// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The power-cut layer (src/test/powercut) on a small program with known
// outcomes: what a sudden loss of power leaves of writes, syncs, renames and
// removals, in both modes of the rollback (unsynced tails cut off, or kept as
// garbage).

#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string DURABLE = "durable\n";

// One file after the rollback: absent, or its content; in garbage mode the
// file is `garbage_len` bytes long (-1: exactly the content) and starts
// with the content.
struct Expect {
    const char* name;
    bool present;
    std::string content;
    long garbage_len;
};

struct Case {
    const char* scenario;
    std::vector<Expect> files;
};

std::string Zeros(size_t n) { return std::string(n, '\0'); }

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// A tree with "old" (DURABLE) and "sub", armed; the demo runs a scenario in
// it under the library and is killed.
struct Fixture {
    TempDir tmp;
    std::string root = tmp.Path() + "/root";
    std::string shadow = tmp.Path() + "/shadow";

    void Run(const std::string& scenario, uint64_t stop_at = 0)
    {
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
        std::ofstream(root + "/old", std::ios::binary) << DURABLE;
        ASSERT_EQ(Shell(std::string(VESTRALON_POWERCUT_TOOL) + " arm " + root + " " + shadow), 0);
        if (stop_at) {
            // The stop mark follows the counter in the control file.
            const int fd = open((shadow + "/control").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, &stop_at, sizeof(stop_at), 8), static_cast<ssize_t>(sizeof(stop_at)));
            close(fd);
        }
        ASSERT_EQ(Shell("env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" VESTRALON_POWERCUT_PRELOAD " POWERCUT_ROOT=" + root +
                        " POWERCUT_SHADOW=" + shadow + " " VESTRALON_POWERCUT_DEMO " " + scenario + " " + root),
                  128 + 9);
    }

    void Rollback(const std::string& args)
    {
        ASSERT_EQ(Shell(std::string(VESTRALON_POWERCUT_TOOL) + " rollback " + root + " " + shadow + " " + args + " >/dev/null"), 0);
    }

    bool Has(const char* name) const
    {
        struct stat st;
        return stat((root + "/" + name).c_str(), &st) == 0;
    }

    std::string Read(const char* name) const
    {
        std::string got;
        ReadFile(root + "/" + name, got);
        return got;
    }
};

} // namespace

TEST(PowerCut, RollsBackToWhatWasMadeDurable)
{
    const std::vector<Case> cases = {
        {"append_unsynced", {{"old", true, DURABLE, 12}}},
        {"append_synced", {{"old", true, DURABLE + "more", 16}}},
        {"new_synced", {{"new", false, "", -1}, {"old", true, DURABLE, -1}}},
        {"new_synced_dirsync", {{"new", true, "x", -1}}},
        {"new_unsynced_dirsync", {{"new", true, "", 1}}},
        {"rename", {{"old", true, DURABLE, -1}, {"tmp", false, "", -1}}},
        {"rename_dirsync", {{"old", true, "new", -1}, {"tmp", false, "", -1}}},
        {"rename_unsynced_dirsync", {{"old", true, "", 3}, {"tmp", false, "", -1}}},
        {"unlink", {{"old", true, DURABLE, -1}}},
        {"unlink_dirsync", {{"old", false, "", -1}}},
        {"stdio_synced", {{"new", true, "stdio", -1}}},
        {"stdio_unsynced", {{"new", true, "", 5}}},
        {"stdio_truncate", {{"old", true, DURABLE, -1}}},
        {"prealloc_write", {{"old", true, DURABLE + Zeros(4096 - DURABLE.size()), -1}}},
        {"mmap", {{"old", true, "mappede\n" + Zeros(4096 - DURABLE.size()), -1}}},
        {"osync", {{"old", true, DURABLE + "sync", -1}}},
        {"mkdir", {{"newdir", false, "", -1}}},
        {"mkdir_dirsync", {{"newdir/f", true, "f", -1}}},
        {"subdir", {{"sub/a", true, "a", -1}, {"old", true, DURABLE, -1}}},
        {"sync_all", {{"new", true, "x", 2}}},
        {"msync_range", {{"old", true, "firstle\n" + Zeros(4096 - DURABLE.size()), 8192}}},
        {"failed_sync", {{"old", true, DURABLE, 12}}},
        {"rwf_dsync", {{"old", true, DURABLE + "dsync", -1}}},
        {"osync_fclose_mkstemp", {{"old", true, DURABLE, -1}, {"new", true, "", 4}}},
        {"truncate_path", {{"old", true, DURABLE, -1}}},
        {"rename_in", {{"in", true, "", 7}}},
    };
    const std::string tool = VESTRALON_POWERCUT_TOOL;
    for (const bool garbage : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.scenario) + (garbage ? " (garbage)" : ""));
            TempDir tmp;
            const std::string root = tmp.Path() + "/root";
            const std::string shadow = tmp.Path() + "/shadow";
            ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
            ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
            ASSERT_EQ(mkdir((tmp.Path() + "/outside").c_str(), 0700), 0);
            std::ofstream(root + "/old", std::ios::binary) << DURABLE;
            ASSERT_EQ(Shell(tool + " arm " + root + " " + shadow), 0);
            // The demo kills itself: the shell reports 128 + SIGKILL.
            ASSERT_EQ(Shell("env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" VESTRALON_POWERCUT_PRELOAD " POWERCUT_ROOT=" + root +
                          " POWERCUT_SHADOW=" + shadow + " " VESTRALON_POWERCUT_DEMO " " + c.scenario + " " + root),
                      128 + 9);
            ASSERT_EQ(Shell(tool + " rollback " + root + " " + shadow + (garbage ? " --garbage=7" : "") + " >/dev/null"), 0);
            for (const Expect& e : c.files) {
                SCOPED_TRACE(e.name);
                std::string got;
                const bool present = ReadFile(root + "/" + e.name, got);
                struct stat st;
                EXPECT_EQ(stat((root + "/" + e.name).c_str(), &st) == 0, e.present);
                if (!e.present || !present) continue;
                if (garbage && e.garbage_len >= 0) {
                    EXPECT_EQ(static_cast<long>(got.size()), e.garbage_len);
                    EXPECT_EQ(got.substr(0, e.content.size()), e.content);
                    EXPECT_NE(got.substr(e.content.size()), Zeros(got.size() - e.content.size()));
                } else {
                    EXPECT_EQ(got, e.content);
                }
            }
        }
    }
}

TEST(PowerCut, WithoutTheEnvironmentTheLibraryOnlyPassesCallsOn)
{
    TempDir tmp;
    const std::string root = tmp.Path();
    std::ofstream(root + "/old", std::ios::binary) << DURABLE;
    ASSERT_EQ(Shell("env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" VESTRALON_POWERCUT_PRELOAD " " VESTRALON_POWERCUT_DEMO " rename_dirsync " + root),
              128 + 9);
    std::string got;
    ASSERT_TRUE(ReadFile(root + "/old", got));
    EXPECT_EQ(got, "new");
}

// The modes with random choices: every state they leave is one a disk could
// leave, and over a fixed set of seeds the choices do vary.
TEST(PowerCut, PagesAndDirectoryChangesSurviveInAnyCombination)
{
    constexpr int SEEDS = 24;
    const std::string old_page0 = DURABLE + Zeros(4096 - DURABLE.size());
    const std::string new_page(4096, 'n');

    // Pages: each of the three pages old or new, the length old or new.
    std::set<std::string> seen;
    for (int seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE("pages seed " + std::to_string(seed));
        Fixture f;
        f.Run("rewrite_pages");
        f.Rollback("--mode=pages --seed=" + std::to_string(seed));
        const std::string got = f.Read("old");
        if (got.size() == DURABLE.size()) {
            EXPECT_TRUE(got == DURABLE || got == std::string(DURABLE.size(), 'n'));
            seen.insert(got == DURABLE ? "short-old" : "short-new");
            continue;
        }
        ASSERT_EQ(got.size(), 3 * 4096u);
        std::string pattern;
        for (size_t i = 0; i < 3; ++i) {
            const std::string page = got.substr(i * 4096, 4096);
            const std::string& old_page = i == 0 ? old_page0 : Zeros(4096);
            EXPECT_TRUE(page == old_page || page == new_page) << "page " << i;
            pattern += page == new_page ? 'n' : 'o';
        }
        seen.insert(pattern);
    }
    EXPECT_TRUE(seen.count("short-old") || seen.count("short-new"));
    EXPECT_GE(seen.size(), 4u) << "too few combinations of pages";

    // Directory changes: f1, f2, "old" renamed to "moved", f3, none with a
    // directory sync. A rename is kept or undone whole; a prefix keeps the
    // changes up to a point of their order.
    for (const char* order : {"subset", "prefix"}) {
        std::set<std::string> states;
        bool out_of_order = false;
        for (int seed = 1; seed <= SEEDS; ++seed) {
            for (const char* mode : {"dirs", "both"}) {
                SCOPED_TRACE(std::string(order) + " " + mode + " seed " + std::to_string(seed));
                Fixture f;
                f.Run("dir_changes");
                f.Rollback(std::string("--mode=") + mode + " --order=" + order + " --seed=" + std::to_string(seed));
                EXPECT_NE(f.Has("old"), f.Has("moved")) << "a rename half kept";
                EXPECT_EQ(f.Read(f.Has("old") ? "old" : "moved"), DURABLE);
                std::string state;
                const char* names[] = {"f1", "f2", "moved", "f3"};
                for (const char* n : names) state += f.Has(n) ? '1' : '0';
                for (int i = 0; i < 4; ++i) {
                    const char* text[] = {"1", "2", "", "3"};
                    if (i != 2 && f.Has(names[i])) {
                        EXPECT_EQ(f.Read(names[i]), text[i]);
                    }
                }
                const bool prefix = state.find("01") == std::string::npos;
                if (std::string(order) == "prefix") {
                    EXPECT_TRUE(prefix) << state;
                }
                out_of_order |= !prefix;
                states.insert(state);
            }
        }
        EXPECT_GE(states.size(), 3u) << order;
        if (std::string(order) == "subset") {
            EXPECT_TRUE(out_of_order);
        }
    }
}

// The control file: the process kills itself before the marked event, and
// the file names it.
TEST(PowerCut, StopsAtTheMarkedEvent)
{
    // Events of the scenario: 1 open e1, 2 sync e1, 3 sync ".", 4 open e2,
    // 5 sync e2, 6 sync ".".
    const struct {
        uint64_t stop;
        bool e1, e2;
        const char* last;
    } cases[] = {{1, false, false, "1 open /e1"}, {3, false, false, "3 sync "}, {4, true, false, "4 open /e2"}, {6, true, false, "6 sync "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        Fixture f;
        f.Run("events", c.stop);
        std::string control;
        ASSERT_TRUE(ReadFile(f.shadow + "/control", control));
        char last[241] = {};
        std::memcpy(last, control.data() + 16, 240);
        EXPECT_EQ(std::string(last).substr(0, std::strlen(c.last)), c.last);
        f.Rollback("");
        EXPECT_EQ(f.Has("e1"), c.e1);
        EXPECT_EQ(f.Has("e2"), c.e2);
        if (c.e1) {
            EXPECT_EQ(f.Read("e1"), "1");
        }
    }
}
