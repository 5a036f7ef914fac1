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

TEST(TestPorts, ProcessesNeverShareAReservedPort)
{
    // A reservation file of this test's own, so that the suites running
    // beside it keep theirs (the first call fixes the file for the process).
    TempDir dir;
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
