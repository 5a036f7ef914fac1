// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_TEMPDIR_H
#define VESTRALON_TEST_HELPERS_TEMPDIR_H

#include <string>

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object is destroyed, or by the reaper (test/helpers/reaper.h) when the
// test process ends without destroying it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A fresh tmpfs of `size` (mount's size option: "1m", "60m") mounted on a
// TempDir, unmounted when the object is destroyed. Mounting needs root:
// Mounted() tells whether it worked, and callers skip when it did not.
class Tmpfs
{
public:
    explicit Tmpfs(const std::string& size);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return m_ok; }
    const std::string& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
    bool m_ok;
};

// Points the node's data directory at `path` (-datadir) and forgets the
// one it had worked out.
void UseDataDir(const std::string& path);

// Runs `cmd` through the shell: its exit code, or -1 when it did not exit.
int Shell(const std::string& cmd);

#endif // VESTRALON_TEST_HELPERS_TEMPDIR_H
