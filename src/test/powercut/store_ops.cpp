// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/powercut/store_ops.h>

#include <algorithm>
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

// Builds entries of the shadow store as files under <shadow>/tmp and moves them into place by
// rename. Data goes from a descriptor or a directory path through a staging function, which
// returns the name of a finished temporary file, and then to CommitStaged or DropStaged, one of
// which must follow or the file stays behind. An empty name means failure all along this path, and
// both of those accept it. The one state shared between calls is this counter, which keeps
// temporary names apart.
std::atomic<unsigned> g_tmp_counter{0};

// rename, unlink and link without passing through the preloaded wrappers.
int RawRename(const char* from, const char* to)
{
    return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

int RawUnlink(const char* path)
{
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

int RawLink(const char* from, const char* to)
{
    // With flags 0 a symbolic link is itself linked, not its target, which matches the inode that
    // lstat reports in StageDir.
    return static_cast<int>(syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

// Continues after short writes: if 60 of 100 bytes are taken at offset 0, the next call writes 40
// at offset 60. With n == 0 it succeeds at once, so empty entries are valid.
bool WriteAll(int fd, const char* p, size_t n, off_t off)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        off += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Process 7, thread 9 and counter 0 give <shadow>/tmp/7.9.0. A forked child inherits the counter
// value but has its own pid, so the names still differ.
std::string TmpName(const std::string& shadow)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "/tmp/%d.%ld.%u", static_cast<int>(getpid()),
                  static_cast<long>(syscall(SYS_gettid)), g_tmp_counter.fetch_add(1));
    return shadow + buf;
}

// Writes `data` to a new staged file.
std::string StageData(const std::string& shadow, const std::string& data)
{
    const std::string tmp = TmpName(shadow);
    const int fd = RawOpen(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return "";
    const bool ok = WriteAll(fd, data.data(), data.size(), 0);
    ::close(fd);
    if (!ok) {
        RawUnlink(tmp.c_str());
        return "";
    }
    return tmp;
}

} // namespace

int RawOpen(const char* path, int flags, mode_t mode)
{
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, mode));
}

// When the open fails, `out` keeps its old value; after a read error it holds the part read so
// far. Callers that go on after false must clear it.
bool ReadWhole(const std::string& path, std::string& out)
{
    const int fd = RawOpen(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    out.clear();
    char buf[1 << 16];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof(buf));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ::close(fd);
            return r == 0;
        }
        out.append(buf, static_cast<size_t>(r));
    }
}

bool CommitStaged(const std::string& shadow, const std::string& staged, const char* sub, const std::string& name)
{
    // Lets callers pass a staging result straight in without checking it.
    if (staged.empty()) return false;
    const std::string dest = shadow + "/" + sub + "/" + name;
    if (RawRename(staged.c_str(), dest.c_str()) != 0) {
        RawUnlink(staged.c_str());
        return false;
    }
    return true;
}

void DropStaged(const std::string& staged)
{
    if (!staged.empty()) RawUnlink(staged.c_str());
}

bool PutEntry(const std::string& shadow, const char* sub, const std::string& name, const std::string& data)
{
    return CommitStaged(shadow, StageData(shadow, data), sub, name);
}

std::string StageContent(const std::string& shadow, int fd)
{
    // Reopening gives a separate file offset, so the seeks below do not move the position of the
    // program's own descriptor.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int in = RawOpen(self.c_str(), O_RDONLY);
    if (in < 0) return "";
    const std::string tmp = TmpName(shadow);
    const int out = RawOpen(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        ::close(in);
        return "";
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
            // A data range of 150000 bytes is copied in pieces of 65536, 65536 and 18928.
            const size_t want = static_cast<size_t>(std::min<off_t>(hole - off, sizeof(buf)));
            const ssize_t r = ::pread(in, buf, want, off);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            ok = WriteAll(out, buf, static_cast<size_t>(r), off);
            off += r;
        }
        if (!ok || off < hole) break;
    }
    struct stat st;
    // Sets the full length, since a hole at the end is never written: 4096 data bytes in a 1 MiB
    // file still give a 1 MiB copy.
    ok = ok && ::fstat(in, &st) == 0 && ::ftruncate(out, st.st_size) == 0;
    ::close(in);
    ::close(out);
    if (!ok) {
        RawUnlink(tmp.c_str());
        return "";
    }
    return tmp;
}

std::string StageRange(const std::string& shadow, int fd, ino_t ino, uint64_t off, uint64_t len)
{
    std::string base;
    if (!ReadWhole(shadow + "/content/" + std::to_string(ino), base)) {
        base.clear();
        if (::access((shadow + "/links/" + std::to_string(ino)).c_str(), F_OK) == 0) {
            const std::string staged = StageContent(shadow, fd);
            if (staged.empty() || !ReadWhole(staged, base)) base.clear();
            // The staged copy served only to read the bytes into memory; it is never committed
            // here.
            DropStaged(staged);
        }
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int in = RawOpen(self.c_str(), O_RDONLY);
    if (in < 0) return "";
    std::string range(len, '\0');
    size_t got = 0;
    while (got < len) {
        const ssize_t r = ::pread(in, &range[got], len - got, static_cast<off_t>(off + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(in);
    range.resize(got);
    // With a base of 10 bytes, 4 bytes read at offset 8 grow it to 12; at offset 20 they grow it
    // to 24, with zeros in 10 to 19. Only bytes really read count, so a range past the end of the
    // file adds nothing.
    if (base.size() < off + got) base.resize(off + got, '\0');
    base.replace(off, got, range);
    return StageData(shadow, base);
}

std::string StageDir(const std::string& shadow, const std::string& path, bool arming)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return "";
    std::string listing;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const std::string child = path + "/" + e->d_name;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) continue; // gone meanwhile
        const bool is_dir = S_ISDIR(st.st_mode);
        if (!is_dir) {
            const std::string link = shadow + "/links/" + std::to_string(st.st_ino);
            const std::string content = shadow + "/content/" + std::to_string(st.st_ino);
            // A file neither there at arming nor made through a watched open
            // (mkstemp, tmpfile, a rename from outside): none of its bytes
            // are known to be durable.
            if (!arming && ::access(link.c_str(), F_OK) != 0 && ::access(content.c_str(), F_OK) != 0) {
                PutEntry(shadow, "content", std::to_string(st.st_ino), "");
            }
            // The link also keeps the inode allocated after the last name is removed, so its
            // number cannot pass to another file while the store refers to it.
            RawLink(child.c_str(), link.c_str()); // EEXIST: linked before
        }
        listing += is_dir ? "d " : "f ";
        // The name comes last, so spaces in it do no harm: "f 42 a b.txt". An empty directory
        // yields an empty listing, which is still staged as a file and is not a failure.
        listing += std::to_string(st.st_ino) + " " + e->d_name + "\n";
    }
    ::closedir(dir);
    return StageData(shadow, listing);
}

// Leaves no point at which the state could be dropped, so it suits bytes already known to be
// durable. On failure an earlier entry stays as it was.
bool CaptureContent(const std::string& shadow, int fd, ino_t ino)
{
    return CommitStaged(shadow, StageContent(shadow, fd), "content", std::to_string(ino));
}

bool SnapshotDir(const std::string& shadow, const std::string& path, ino_t ino, bool arming)
{
    return CommitStaged(shadow, StageDir(shadow, path, arming), "dirs", std::to_string(ino));
}

} // namespace powercut
