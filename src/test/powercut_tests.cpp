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
#include <fstream>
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

int Shell(const std::string& cmd)
{
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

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
