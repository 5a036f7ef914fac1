// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_TEMPDIR_H
#define VESTRALON_TEST_HELPERS_TEMPDIR_H

#include <string>

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object is destroyed.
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

// Points the node's data directory at `path` (-datadir) and forgets the
// one it had worked out.
void UseDataDir(const std::string& path);

// Runs `cmd` through the shell: its exit code, or -1 when it did not exit.
int Shell(const std::string& cmd);

#endif // VESTRALON_TEST_HELPERS_TEMPDIR_H
