// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The loopback ports the tests hand their listeners: processes running side
// by side never get the same one.

#include <test/helpers/netutil.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST(TestPorts, ProcessesNeverShareAReservedPort)
{
    // A reservation file of this test's own, so that the suites running
    // beside it keep theirs (the first call fixes the file for the process).
    TempDir dir;
    // The next test of this program gets the temporary folder back.
    struct RestoreTmpdir {
        const char* old = std::getenv("TMPDIR");
        const std::string value = old ? old : "";
        ~RestoreTmpdir() { old ? setenv("TMPDIR", value.c_str(), 1) : unsetenv("TMPDIR"); }
    } restore;
    ASSERT_EQ(setenv("TMPDIR", dir.Path().c_str(), 1), 0);

    // Another process takes every port but the one this process holds,
    // and while it holds them this process gets only its own one back;
    // once the other has ended, the range is free again.
    const int mine = FreeLoopbackPort();
    ASSERT_GT(mine, 0);
    {
        ChildProcess other;
        ASSERT_TRUE(other.Start(PythonCommand("hold_ports.py")));
        const std::string held = other.ReadLine();
        int count = 0, range = 0;
        ASSERT_EQ(std::sscanf(held.c_str(), "held %d of %d", &count, &range), 2) << held;
        EXPECT_EQ(count, range - 1);
        for (int i = 0; i < 3; i++) EXPECT_EQ(FreeLoopbackPort(), mine);
    }
    const int next = FreeLoopbackPort();
    EXPECT_GT(next, 0);
    EXPECT_NE(next, mine);
}

// The reservation file serves every user of the machine: it is created so
// that anyone may lock it whatever the umask, and where the shared one
// cannot be opened a file of the user's own takes over, and the test says so.
TEST(TestPorts, LockFileServesEveryUser)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 01777), 0);
    const std::string shared = dir.Path() + "/vestralon-test-ports.lock";
    std::string note;
    const mode_t old = umask(022);
    const int fd = OpenTestPortLock(dir.Path(), note);
    umask(old);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(note, "");
    struct stat st;
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    if (getuid() == 0 && Shell("id -u nobody >/dev/null 2>&1") == 0) {
        // Another user opens root's file for its locks (a folder above the
        // temporary one that "nobody" cannot enter leaves this part out).
        if (Shell("runuser -u nobody -- test -x '" + dir.Path() + "'") == 0) {
            EXPECT_EQ(Shell("runuser -u nobody -- /usr/bin/python3 -c 'import os; os.open(\"" + shared + "\", os.O_RDWR)'"), 0);
        }
    }

    // A shared path that cannot be opened (here a folder stands there).
    TempDir other;
    const std::string blocked = other.Path() + "/vestralon-test-ports.lock";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    const int own = OpenTestPortLock(other.Path(), note);
    ASSERT_GE(own, 0);
    close(own);
    const std::string ownPath = other.Path() + "/vestralon-test-ports-" + std::to_string(getuid()) + ".lock";
    EXPECT_EQ(note, "test ports: cannot open the shared port lock " + blocked + " (Is a directory); using " + ownPath +
                        ", so ports are reserved only against this user's tests");
    EXPECT_EQ(access(ownPath.c_str(), F_OK), 0);
    // Neither file: the note says that nothing is reserved.
    ASSERT_EQ(unlink(ownPath.c_str()), 0);
    ASSERT_EQ(mkdir(ownPath.c_str(), 0755), 0);
    ASSERT_EQ(OpenTestPortLock(other.Path(), note), -1);
    EXPECT_NE(note.find("; ports are picked with no reservation between test processes"), std::string::npos) << note;
}
