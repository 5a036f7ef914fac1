// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/files.h>

#include <test/helpers/tempdir.h>
#include <util/logging.h>

#include <boost/filesystem.hpp>

#include <test/helpers/logcapture.h>

#include <test/helpers/testfiles.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <locale>
#include <string>
#include <sys/resource.h>

namespace fs = boost::filesystem;

// Each row opens a file of `initial` bytes and asks for a range. The file must end up offset +
// length long, or keep its size if it was already longer. The row {10, 20, 0, 20} shows that an
// empty range still moves the end: 20 + 0 = 20 is past 10, so ten bytes are added.
TEST(UtilFile, AllocateFileRangeOnlyGrows)
{
    struct Case {
        uint64_t initial;
        unsigned int offset, length;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, 100, 50, 150},
        {150, 100, 50, 150},
        {1000, 100, 50, 1000}, // a longer file keeps its length and content
        {10, 0, 0, 10},
        {10, 20, 0, 20},
        {0, 4294967295u, 1, 4294967296ull}, // the end is a 64-bit sum
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path p = fs::path(dir.Path()) / "blk";
        // Filled with 'x' rather than zeros, so original bytes can be told from the zero bytes
        // that growth adds.
        const std::string content(c.initial, 'x');
        WriteFile(p, content);
        // "rb+" opens for update without emptying the file; a "w" mode would discard the initial
        // content the row depends on.
        FILE* f = std::fopen(p.string().c_str(), "rb+");
        ASSERT_NE(f, nullptr);
        AllocateFileRange(f, c.offset, c.length);
        std::fclose(f);
        EXPECT_EQ(fs::file_size(p), c.expected) << c.initial << " " << c.offset << " " << c.length;
        // The last row ends at 4 GiB, so its content is not read back into memory; there only the
        // size is checked.
        if (c.expected < 1000000) {
            std::string want = content;
            want.resize(c.expected, '\0');
            EXPECT_EQ(ReadFile(p), want);
        }
        fs::remove(p);
    }
}

// One file passes through three streams in turn: 1000 bytes are cut to 10, nine are appended to
// make 19, and a refused cut leaves those 19. Each step relies on the length the previous one
// left.
TEST(UtilFile, TruncateAndCommit)
{
    TempDir dir;
    const fs::path p = fs::path(dir.Path()) / "rev";
    WriteFile(p, std::string(1000, 'a'));
    FILE* f = std::fopen(p.string().c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    // Still-buffered bytes beyond the new end must not reappear after the cut.
    std::fseek(f, 0, SEEK_END);
    // If these 13 bytes stayed in the stream's buffer through the cut, fclose would write them at
    // offset 1000 and the file would end up 1013 bytes long. That is why the size is checked both
    // before and after the close.
    std::fputs("buffered tail", f);
    EXPECT_TRUE(TruncateFile(f, 10));
    EXPECT_EQ(fs::file_size(p), 10u);
    std::fclose(f);
    EXPECT_EQ(fs::file_size(p), 10u);

    f = std::fopen(p.string().c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("committed", f);
    FileCommit(f); // flushed: another reader sees the bytes at once
    // The stream is still open here, so the flush done by fclose cannot be what delivers the
    // bytes.
    EXPECT_EQ(ReadFile(p), std::string(10, 'a') + "committed");
    std::fclose(f);

    f = std::fopen(p.string().c_str(), "rb");
    EXPECT_FALSE(TruncateFile(f, 0)); // read-only stream: the length stays
    std::fclose(f);
    EXPECT_EQ(fs::file_size(p), 19u);
}

// The steps build on each other: the first rename leaves src missing, which sets up the failing
// call, and the last call then moves the file back to that free name.
TEST(UtilFile, RenameOverReplacesTarget)
{
    TempDir dir;
    const fs::path src = fs::path(dir.Path()) / "peers.dat.new";
    const fs::path dst = fs::path(dir.Path()) / "peers.dat";
    WriteFile(src, "new");
    WriteFile(dst, "old");
    EXPECT_TRUE(RenameOver(src, dst));
    EXPECT_EQ(ReadFile(dst), "new");
    EXPECT_FALSE(fs::exists(src));
    // A missing source fails and leaves the target alone.
    EXPECT_FALSE(RenameOver(src, dst));
    EXPECT_EQ(ReadFile(dst), "new");
    // Onto a missing target it is a plain rename.
    EXPECT_TRUE(RenameOver(dst, src));
    EXPECT_EQ(ReadFile(src), "new");
}

// Three outcomes are kept apart: true for a new directory, false for one that already exists, and
// an exception when the parent is missing or a regular file holds the name.
TEST(UtilFile, TryCreateDirectory)
{
    TempDir dir;
    const fs::path base(dir.Path());
    EXPECT_TRUE(TryCreateDirectory(base / "database"));
    EXPECT_TRUE(fs::is_directory(base / "database"));
    EXPECT_FALSE(TryCreateDirectory(base / "database")); // already there
    EXPECT_THROW(TryCreateDirectory(base / "missing" / "child"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(base / "missing"));
    WriteFile(base / "afile", "x");
    EXPECT_THROW(TryCreateDirectory(base / "afile"), fs::filesystem_error);
}

// What these make durable is shown under the power-cut layer
// (blockstorage_powercut_tests); here: their results and failures.
TEST(UtilFile, CommitsOfDirectoriesAndFilesByPath)
{
    TempDir dir;
    const fs::path base(dir.Path());
    std::FILE* f = std::fopen((base / "file").string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        const char* path;
        bool created; // CreateDirectoriesAndCommit's result
    };
    // The order of rows matters. The empty path is the base folder itself, "one" is new only the
    // first time, and "a/b/d" still gives true because its last level is new although "a/b"
    // exists.
    const Case cases[] = {{"", false}, {"one", true}, {"one", false}, {"a/b/c", true}, {"a/b/d", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(CreateDirectoriesAndCommit(base / c.path), c.created) << c.path;
        EXPECT_TRUE(fs::is_directory(base / c.path)) << c.path;
        EXPECT_TRUE(DirectoryCommit(base / c.path)) << c.path;
    }
    EXPECT_THROW(CreateDirectoriesAndCommit(base / "file" / "sub"), fs::filesystem_error);
    EXPECT_TRUE(FileCommitPath(base / "file"));
    CaptureLog([&] {
        EXPECT_FALSE(DirectoryCommit(base / "missing"));
        // The same regular file is accepted by FileCommitPath above, so it is the kind of the path
        // that makes this call fail.
        EXPECT_FALSE(DirectoryCommit(base / "file"));
        EXPECT_FALSE(FileCommitPath(base / "missing"));
    });
}

// The limits belong to the whole process, so the test puts them back at the end. It needs a soft
// limit of at least 125 and a hard limit of at least 300 to start with.
TEST(UtilFile, RaiseFileDescriptorLimitReportsTheRealLimit)
{
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int got = RaiseFileDescriptorLimit(125);
    struct rlimit after;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(static_cast<rlim_t>(got), after.rlim_cur);
    EXPECT_GE(got, 125);
    EXPECT_EQ(after.rlim_cur, before.rlim_cur); // already above 125: nothing changed

    // Lower the soft limit, then ask for more: it is raised, never past the hard limit.
    struct rlimit lowered = before;
    // Only the soft limit goes down. An unprivileged process could not raise a lowered hard limit
    // again.
    lowered.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(RaiseFileDescriptorLimit(300), 300);
    const rlim_t hard = before.rlim_max;
    // An infinite hard limit offers no ceiling to test, and the upper bound keeps hard + 1000
    // within an int.
    if (hard != RLIM_INFINITY && hard < 100000000) {
        EXPECT_EQ(static_cast<rlim_t>(RaiseFileDescriptorLimit(static_cast<int>(hard) + 1000)), hard);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

TEST(UtilFile, RunCommandLogsTheExitCode)
{
    struct Case {
        std::string command;
        std::string log;
    };
    // A successful command logs nothing. In the SIGTERM row the shell kills itself and has no exit
    // code, so 128 + 15 = 143 is expected; 127 is the shell's own code for a command it cannot
    // find.
    const Case cases[] = {
        {"true", ""},
        {"exit 3", "runCommand error: system(exit 3) returned 3\n"},
        {"exit 255", "runCommand error: system(exit 255) returned 255\n"},
        {"kill -TERM $$", "runCommand error: system(kill -TERM $$) returned 143\n"},
        {"/nonexistent/command 2>/dev/null", "runCommand error: system(/nonexistent/command 2>/dev/null) returned 127\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureLog([&] { runCommand(c.command); }), c.log) << c.command;
    }
}

TEST(UtilFile, SetupEnvironmentSurvivesAMissingLocale)
{
    const char* old = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards `old`
    // only tells an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "xx_XX.NOT-A-LOCALE", 1);
    SetupEnvironment();
    EXPECT_STREQ(std::getenv("LC_ALL"), "C");
    // std::locale("") builds the locale named by the environment and throws when that name is
    // unknown, so this would fail if the bad LC_ALL were still in place.
    EXPECT_NO_THROW(std::locale(""));
    // Paths still convert both ways afterwards.
    const fs::path p(L"data/wide");
    EXPECT_EQ(p.string(), "data/wide");
    if (old) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
    EXPECT_TRUE(SetupNetworking());
}
