// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/dirlock.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Keeps one descriptor open and puts a write lock on it or takes it off. The constructor cannot
// return a failure, so it saves errno, and TryLock later turns that value into text. TryLock and
// Unlock share one fcntl helper and differ only in the lock type they pass.
FileLock::FileLock(const std::string& path) : m_fd(-1), m_openErrno(0)
{
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) m_openErrno = errno;
}

FileLock::~FileLock()
{
    if (m_fd >= 0) close(m_fd);
}

namespace {
bool SetRecordLock(int fd, short type)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof(fl));
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // to the end of the file, however it grows
    return fcntl(fd, F_SETLK, &fl) == 0;
}
} // namespace

bool FileLock::TryLock(bool& busy, std::string& error)
{
    busy = false;
    if (m_fd < 0) {
        error = std::strerror(m_openErrno);
        return false;
    }
    if (SetRecordLock(m_fd, F_WRLCK)) return true;
    const int err = errno;
    // POSIX lets F_SETLK report a conflicting lock with either of these codes.
    if (err == EACCES || err == EAGAIN) {
        busy = true;
    } else {
        error = std::strerror(err);
    }
    return false;
}

void FileLock::Unlock()
{
    if (m_fd >= 0) SetRecordLock(m_fd, F_UNLCK);
}
