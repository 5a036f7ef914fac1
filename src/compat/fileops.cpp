// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/fileops.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// Wraps POSIX file calls so that failure shows in the result and errno. Opens, syncs, reads and
// writes interrupted by a signal are repeated, and errno is saved around cleanup so that the
// caller sees the first cause. DirectorySync builds on FileSync and serves
// FileOpenSyncingNewNames, while FileAllocate falls back on FileLength and FileTruncate. The range
// checks before casts to off_t rely on the width asserted here.
static_assert(sizeof(off_t) == 8, "64-bit file offsets are required");

bool FileSync(int fd)
{
    int rc;
    do {
        rc = fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool DirectorySync(const char* path)
{
    int fd;
    do {
        fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool synced = FileSync(fd);
    const int saved = errno;
    close(fd);
    errno = saved;
    return synced;
}

int FileOpenSyncingNewNames(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // The mode argument is passed only with O_CREAT, and reading an absent variadic argument is
    // undefined.
    if (flags & O_CREAT) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    int fd;
    bool created = false;
    if ((flags & O_CREAT) && !(flags & O_EXCL)) {
        // Created here, or there before: an exclusive create tells which
        // (and again, should the file go between the two opens).
        for (int attempt = 0; attempt < 3; attempt++) {
            do {
                // On a missing file this open succeeds and `created` becomes true. On an existing
                // one it fails with EEXIST, and the open below takes the file with `created` left
                // false.
                fd = open(path, flags | O_EXCL, mode);
            } while (fd < 0 && errno == EINTR);
            created = fd >= 0;
            if (fd >= 0 || errno != EEXIST) break;
            do {
                // Without O_CREAT this open cannot create the file unnoticed. ENOENT means the
                // name has gone since the first open, so the next round tries to create it again.
                fd = open(path, flags & ~O_CREAT);
            } while (fd < 0 && errno == EINTR);
            if (fd >= 0 || errno != ENOENT) break;
        }
    } else {
        do {
            fd = (flags & O_CREAT) ? open(path, flags, mode) : open(path, flags);
        } while (fd < 0 && errno == EINTR);
        created = fd >= 0 && (flags & O_CREAT);
    }
    if (created) {
        const std::string name(path);
        const size_t slash = name.find_last_of('/');
        // The parent of "a/b.dat" is "a", that of "/b.dat" is "/", and a bare "b.dat" lies in the
        // current directory.
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
        DirectorySync(dir.c_str());
    }
    return fd;
}

bool FileTruncate(int fd, uint64_t length)
{
    // off_t is signed, so a length above 2^63 - 1 would turn negative in the cast below.
    if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EFBIG;
        return false;
    }
    int rc;
    do {
        rc = ftruncate(fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

int64_t FileLength(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileHasName(int fd)
{
    struct stat st;
    // A removed file stays usable through its open descriptor, but its link count is then zero.
    return fstat(fd, &st) == 0 && st.st_nlink > 0;
}

int64_t FileReadAt(int fd, uint64_t offset, void* data, size_t length)
{
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return -1;
    }
    ssize_t n;
    do {
        n = pread(fd, data, length, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

bool FileAllocate(int fd, uint64_t offset, uint64_t length)
{
    const uint64_t max_off = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    // Written as a subtraction because offset + length could wrap. The first test keeps the
    // subtraction itself from wrapping, and after both the sum is known to fit in off_t.
    if (offset > max_off || length > max_off - offset) {
        errno = EFBIG;
        return false;
    }
    if (length == 0) {
        // posix_fallocate rejects an empty range; only the size matters then.
        const int64_t size = FileLength(fd);
        if (size < 0) return false;
        return static_cast<uint64_t>(size) >= offset || FileTruncate(fd, offset);
    }
    int rc;
    do {
        // posix_fallocate returns the error number instead of setting errno, so the loop tests rc
        // and the failure path fills errno by hand.
        rc = posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
    } while (rc == EINTR);
    if (rc == 0) return true;
    // The range was checked above, so EINVAL is taken, like EOPNOTSUPP, as a lack of support by
    // the file system.
    if (rc != EOPNOTSUPP && rc != EINVAL) {
        errno = rc;
        return false;
    }
    // The file system cannot reserve blocks: grow the file sparsely instead,
    // and never cut a longer one.
    const int64_t size = FileLength(fd);
    if (size < 0) return false;
    const uint64_t end = offset + length;
    // With offset 50 and length 20 the end is 70: a file of 100 bytes is left alone, one of 60
    // grows to 70.
    return static_cast<uint64_t>(size) >= end || FileTruncate(fd, end);
}

bool FileRenameReplace(const char* from, const char* to)
{
    return std::rename(from, to) == 0;
}

bool FileRenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // Only these two codes lead to the fallback. Others, EEXIST among them, are the final answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the link fails when `to` exists.
    if (link(from, to) != 0) return false;
    // Both names now refer to the same file. If the old one cannot be removed, the new one is
    // withdrawn, so that a failed call does not leave two names.
    if (unlink(from) != 0) {
        const int err = errno;
        unlink(to);
        errno = err;
        return false;
    }
    return true;
}

bool FileCopyPermissions(const char* from_path, int to_fd)
{
    struct stat st;
    if (stat(from_path, &st) != 0) return false;
    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    return fchmod(to_fd, st.st_mode & 07777) == 0;
}

bool FileCreateNew(const char* path, const void* data, size_t size, unsigned int mode)
{
    int fd;
    do {
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    // write may take only a part: with 10 bytes left and 4 written, p moves on by 4 and 6 remain.
    // A size of zero skips the loop and leaves an empty file.
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns zero sets no errno, so EIO is reported for it.
            const int saved = n < 0 ? errno : EIO;
            close(fd);
            unlink(path);
            errno = saved;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // close can still report an earlier write's error, so its failure also removes the file.
    if (close(fd) != 0) {
        const int saved = errno;
        unlink(path);
        errno = saved;
        return false;
    }
    return true;
}

FILE* FileOpenAppendOwnerOnly(const char* path)
{
    int fd;
    bool created = true;
    do {
        // The exclusive open tells a new file from an existing one, because only a new file may
        // have its bits changed below.
        fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        do {
            fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) return nullptr;
    // The umask may have taken bits away; give back exactly owner read/write.
    if (created && fchmod(fd, 0600) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes it. On failure it still belongs
    // to this function.
    FILE* file = fdopen(fd, "a");
    if (!file) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return file;
}

bool FileSetOwnerOnly(const char* path)
{
    return chmod(path, 0600) == 0;
}

unsigned int SetFileCreationMask(unsigned int mask)
{
    return static_cast<unsigned int>(umask(static_cast<mode_t>(mask)));
}
