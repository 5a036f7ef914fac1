// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/tempdir.h>

#include <test/helpers/reaper.h>

#include <util/args.h>
#include <util/config.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>

// Gives tests scratch directories and mounts that go away with their owning object, plus the shell
// call and data directory switch they use.
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vestralon_test_XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    TestReaper::Watch(m_path);
}

TempDir::~TempDir()
{
    boost::system::error_code ec;
    boost::filesystem::remove_all(m_path, ec);
    TestReaper::Forget(m_path);
}

Tmpfs::Tmpfs(const std::string& size)
{
    m_ok = Shell("mount -t tmpfs -o size=" + size + " tmpfs '" + m_dir.Path() + "' 2>/dev/null") == 0;
}

Tmpfs::~Tmpfs()
{
    // This body runs before m_dir is destroyed, so the mount is gone when its directory is
    // removed.
    if (m_ok) Shell("umount '" + m_dir.Path() + "'");
}

void UseDataDir(const std::string& path)
{
    ForceSetArg("-datadir", path);
    ClearDatadirCache();
}

int Shell(const std::string& cmd)
{
    const int rc = std::system(cmd.c_str());
    // system() returns a wait status, so an exit code of 1 arrives as 0x0100 and is unpacked here.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
