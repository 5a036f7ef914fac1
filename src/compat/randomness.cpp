// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/randomness.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

bool ReadFully(int fd, unsigned char* buf, size_t n)
{
    while (n > 0) {
        const ssize_t got = read(fd, buf, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buf += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool GetDevURandom(unsigned char* buf, size_t n)
{
    int fd;
    do {
        fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool ok = ReadFully(fd, buf, n);
    close(fd);
    return ok;
}

// Appends the whole of a (pseudo-)file to data, up to max_size bytes in total.
// Files under /proc report a size of 0, so this reads until end of file.
int AppendFile(const char* path, std::vector<unsigned char>& data, size_t max_size)
{
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno ? errno : EIO;
    int result = 0;
    unsigned char chunk[16384];
    while (data.size() < max_size) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = errno ? errno : EIO;
            break;
        }
        if (got == 0) break;
        const size_t take = std::min(static_cast<size_t>(got), max_size - data.size());
        data.insert(data.end(), chunk, chunk + take);
    }
    close(fd);
    return result;
}

} // namespace

bool GetSystemRandom(unsigned char* buf, size_t n)
{
    while (n > 0) {
        // getrandom returns at most 33554431 bytes per call and may return
        // fewer when a signal arrives; loop until everything is filled.
        const ssize_t got = getrandom(buf, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOSYS) return GetDevURandom(buf, n);
            return false;
        }
        buf += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

int64_t GetPerformanceCounter()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int GetSystemPerformanceData(std::vector<unsigned char>& data, size_t max_size)
{
    // Counters that move all the time and differ from machine to machine: the
    // closest Linux has to the system-wide performance data block of other
    // platforms.
    static const char* const SOURCES[] = {
        "/proc/stat", "/proc/meminfo", "/proc/vmstat", "/proc/interrupts", "/proc/softirqs",
        "/proc/diskstats", "/proc/net/dev", "/proc/loadavg", "/proc/self/stat", "/proc/self/status",
        "/proc/schedstat",
    };
    data.clear();
    int last_error = 0;
    bool any = false;
    for (const char* path : SOURCES) {
        if (data.size() >= max_size) break;
        const int err = AppendFile(path, data, max_size);
        if (err == 0) any = true;
        else last_error = err;
    }
    if (any) return 0;
    data.clear();
    return last_error ? last_error : EIO;
}
