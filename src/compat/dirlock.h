// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_DIRLOCK_H
#define VESTRALON_COMPAT_DIRLOCK_H

// An exclusive advisory lock on a whole file, shared with other processes
// (a POSIX record lock through fcntl, the lock that Python's fcntl.lockf and
// most tools take). Such a lock belongs to the process and the file: closing
// ANY descriptor of that file in the process drops it. The owner therefore
// keeps the one descriptor opened here and no code of the process may open
// and close the same file while the lock is held.

#include <string>

class FileLock
{
public:
    // Opens `path` read-write (creating it empty, mode 0600 less the umask,
    // when missing; never truncating or writing it). On failure the object
    // is unusable: every TryLock fails with the open error's text.
    explicit FileLock(const std::string& path);
    // Closes the descriptor, which releases a held lock.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries to take the lock without waiting. Returns true when held (also
    // when it was already held by this process). On false, `busy` tells
    // whether another process holds it; otherwise `error` has the system's
    // text for the failure.
    bool TryLock(bool& busy, std::string& error);
    // Releases the lock; the descriptor stays open for a later TryLock.
    void Unlock();

private:
    int m_fd;
    int m_openErrno;
};

#endif // VESTRALON_COMPAT_DIRLOCK_H
