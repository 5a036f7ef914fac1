// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/powercut/store_ops.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace powercut {

namespace {

std::atomic<unsigned> g_tmp_counter{0};

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string TmpName(const std::string& shadow)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "/tmp/%d.%ld.%u", static_cast<int>(getpid()),
                  static_cast<long>(syscall(SYS_gettid)), g_tmp_counter.fetch_add(1));
    return shadow + buf;
}

} // namespace

int RawOpen(const char* path, int flags, mode_t mode)
{
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, mode));
}

bool PutEntry(const std::string& shadow, const char* sub, const std::string& name, const std::string& data)
{
    const std::string tmp = TmpName(shadow);
    const int fd = RawOpen(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, data.data(), data.size());
    ::close(fd);
    const std::string dest = shadow + "/" + sub + "/" + name;
    if (!ok || ::rename(tmp.c_str(), dest.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool CaptureContent(const std::string& shadow, int fd, ino_t ino)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int in = RawOpen(self.c_str(), O_RDONLY);
    if (in < 0) return false;
    const std::string tmp = TmpName(shadow);
    const int out = RawOpen(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[1 << 16];
    off_t off = 0;
    for (;;) {
        // Holes (preallocated or sparse ranges) are copied as holes.
        const off_t data = ::lseek(in, off, SEEK_DATA);
        if (data < 0) break; // no data after off (ENXIO), or no support
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) {
            ok = false;
            break;
        }
        off = data;
        while (ok && off < hole) {
            const size_t want = static_cast<size_t>(std::min<off_t>(hole - off, sizeof(buf)));
            const ssize_t r = ::pread(in, buf, want, off);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            ok = ::pwrite(out, buf, static_cast<size_t>(r), off) == r;
            off += r;
        }
        if (!ok || off < hole) break;
    }
    struct stat st;
    ok = ok && ::fstat(in, &st) == 0 && ::ftruncate(out, st.st_size) == 0;
    ::close(in);
    ::close(out);
    const std::string dest = shadow + "/content/" + std::to_string(ino);
    if (!ok || ::rename(tmp.c_str(), dest.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool SnapshotDir(const std::string& shadow, const std::string& path, ino_t ino)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    std::string listing;
    bool ok = true;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const std::string child = path + "/" + e->d_name;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) continue; // gone meanwhile
        const bool is_dir = S_ISDIR(st.st_mode);
        if (!is_dir) {
            const std::string link = shadow + "/links/" + std::to_string(st.st_ino);
            if (::link(child.c_str(), link.c_str()) != 0 && errno != EEXIST) ok = false;
        }
        listing += is_dir ? "d " : "f ";
        listing += std::to_string(st.st_ino) + " " + e->d_name + "\n";
    }
    ::closedir(dir);
    return PutEntry(shadow, "dirs", std::to_string(ino), listing) && ok;
}

} // namespace powercut
