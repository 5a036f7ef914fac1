// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/diskspace.h>

#include <cerrno>
#include <limits>
#include <sys/statvfs.h>

bool GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs st;
    int rc;
    do {
        rc = statvfs(path, &st);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return false;
    const uint64_t avail = static_cast<uint64_t>(st.f_bavail);
    const uint64_t frsize = static_cast<uint64_t>(st.f_frsize);
    // No real volume overflows this, but a bogus answer must not wrap into a
    // small number that would look like a full disk.
    if (frsize != 0 && avail > std::numeric_limits<uint64_t>::max() / frsize) {
        bytes = std::numeric_limits<uint64_t>::max();
    } else {
        bytes = avail * frsize;
    }
    return true;
}
