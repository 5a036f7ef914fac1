// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Test-only library, loaded with LD_PRELOAD into a program whose tree is
// watched for a simulated power cut (store.h). It wraps the libc entry
// points through which a file is opened for writing or made durable, and
// keeps the shadow store up to date:
//
//  - open, openat, creat, fopen, freopen (and their 64-bit and fortified
//    forms) of a file in the root for writing: before the first such open
//    since arming, the file's bytes are its durable content; a file the open
//    creates has the empty durable content;
//  - fsync and fdatasync of a file: its content now is durable; of a
//    directory: its listing now is durable;
//  - msync with MS_SYNC of a shared writable mapping: the mapped file's
//    content is durable;
//  - write, pwrite, writev, pwritev through a descriptor opened with O_SYNC
//    or O_DSYNC: the content after the write is durable;
//  - sync and syncfs: everything in the root is durable.
//
// Writes themselves, renames, removals, truncations and allocations need no
// wrapper: what they did is compared with the store when the tool rolls the
// tree back. Without POWERCUT_ROOT and POWERCUT_SHADOW in the environment
// the wrappers only pass the calls on.

#include <test/powercut/store.h>
#include <test/powercut/store_ops.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

// The configuration, read from the environment at the first call (a
// constructor function could run before this file's own initialisers).
struct Config {
    std::string root;   // real path of the watched tree
    std::string shadow; // the store
    dev_t dev = 0;      // the root's file system
    bool active = false;
};

const Config& Cfg()
{
    static const Config cfg = [] {
        Config c;
        const char* root = std::getenv(POWERCUT_ENV_ROOT);
        const char* shadow = std::getenv(POWERCUT_ENV_SHADOW);
        char buf[PATH_MAX];
        struct stat st;
        if (!root || !shadow || !*root || !*shadow || !realpath(root, buf) || stat(buf, &st) != 0) return c;
        c.root = buf;
        c.shadow = shadow;
        c.dev = st.st_dev;
        c.active = true;
        return c;
    }();
    return cfg;
}

std::recursive_mutex& Mutex()
{
    static std::recursive_mutex m;
    return m;
}

// Descriptors opened with O_SYNC or O_DSYNC on a file in the root.
constexpr int MAX_TRACKED_FD = 1 << 16;
bool g_sync_fd[MAX_TRACKED_FD];

struct Mapping {
    void* addr;
    size_t len;
    int fd; // a private duplicate, closed when the mapping goes
    ino_t ino;
};
std::vector<Mapping> g_mappings;

template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool InRoot(const std::string& path)
{
    return path.size() >= Cfg().root.size() && path.compare(0, Cfg().root.size(), Cfg().root) == 0 &&
           (path.size() == Cfg().root.size() || path[Cfg().root.size()] == '/');
}

// The absolute path of `path` taken relative to `dirfd`, with its directory
// part resolved (the last component stays as given: it may not exist yet).
std::string Resolve(int dirfd, const char* path)
{
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        char buf[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(buf, sizeof(buf))) return "";
            full = buf;
        } else {
            const std::string self = "/proc/self/fd/" + std::to_string(dirfd);
            const ssize_t n = readlink(self.c_str(), buf, sizeof(buf) - 1);
            if (n <= 0) return "";
            full.assign(buf, static_cast<size_t>(n));
        }
        full += "/";
        full += path;
    }
    const size_t slash = full.find_last_of('/');
    const std::string dir = slash == 0 ? "/" : full.substr(0, slash);
    char buf[PATH_MAX];
    if (!realpath(dir.c_str(), buf)) return "";
    return std::string(buf) + "/" + full.substr(slash + 1);
}

bool WritesTo(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_TRUNC | O_CREAT)) != 0;
}

// What an open for writing is about to do, noted before it does it.
struct PendingOpen {
    bool tracked = false;
    bool existed = false;
};

PendingOpen BeforeWriteOpen(int dirfd, const char* path, bool for_write)
{
    PendingOpen p;
    if (!Cfg().active || !path || !for_write) return p;
    const std::string full = Resolve(dirfd, path);
    if (full.empty() || !InRoot(full)) return p;
    p.tracked = true;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != Cfg().dev) return p;
    p.existed = true;
    const std::string entry = Cfg().shadow + "/content/" + std::to_string(st.st_ino);
    if (access(entry.c_str(), F_OK) == 0) return p; // changed before: entry kept
    const int fd = powercut::RawOpen(full.c_str(), O_RDONLY);
    if (fd >= 0) {
        powercut::CaptureContent(Cfg().shadow, fd, st.st_ino);
        close(fd);
    }
    return p;
}

void AfterOpen(const PendingOpen& p, int fd, int flags)
{
    if (!p.tracked || fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != Cfg().dev) return;
    if (!p.existed) {
        // A new file (or a recycled inode number): nothing of it is durable.
        powercut::PutEntry(Cfg().shadow, "content", std::to_string(st.st_ino), "");
    }
    if (fd < MAX_TRACKED_FD) g_sync_fd[fd] = (flags & (O_SYNC | O_DSYNC)) != 0;
}

bool OpenHasMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Makes what `fd` refers to durable: a file's content or a directory's
// listing. Called before the real sync, so nothing written later by another
// thread counts as durable.
void MakeDurable(int fd)
{
    if (!Cfg().active) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != Cfg().dev) return;
    char buf[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(self.c_str(), buf, sizeof(buf) - 1);
    if (n <= 0) return;
    std::string path(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    const bool gone = path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0;
    if (gone) path.resize(path.size() - deleted.size());
    if (!InRoot(path)) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    if (S_ISDIR(st.st_mode)) {
        if (!gone) powercut::SnapshotDir(Cfg().shadow, path, st.st_ino);
    } else if (S_ISREG(st.st_mode)) {
        powercut::CaptureContent(Cfg().shadow, fd, st.st_ino);
    }
}

void MakeTreeDurable(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_dev != Cfg().dev) return;
    if (S_ISREG(st.st_mode)) {
        const int fd = powercut::RawOpen(path.c_str(), O_RDONLY);
        if (fd >= 0) {
            powercut::CaptureContent(Cfg().shadow, fd, st.st_ino);
            close(fd);
        }
        return;
    }
    if (!S_ISDIR(st.st_mode)) return;
    powercut::SnapshotDir(Cfg().shadow, path, st.st_ino);
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) MakeTreeDurable(path + "/" + name);
}

void AfterSyncWrite(int fd, ssize_t written)
{
    if (written > 0 && fd >= 0 && fd < MAX_TRACKED_FD && g_sync_fd[fd]) MakeDurable(fd);
}

bool FopenWrites(const char* mode)
{
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
}

bool FopenCreates(const char* mode)
{
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a'));
}

} // namespace

extern "C" {

#define POWERCUT_OPEN_BODY(realname, dirfd, path, flags)                       \
    mode_t mode = 0;                                                           \
    if (OpenHasMode(flags)) {                                                  \
        va_list ap;                                                            \
        va_start(ap, flags);                                                   \
        mode = static_cast<mode_t>(va_arg(ap, int));                           \
        va_end(ap);                                                            \
    }                                                                          \
    const PendingOpen p = BeforeWriteOpen(dirfd, path, WritesTo(flags));       \
    const int fd = realname(path, flags, mode);                                \
    AfterOpen(p, fd, flags);                                                   \
    return fd;

int open(const char* path, int flags, ...)
{
    static auto real = Real<int (*)(const char*, int, ...)>("open");
    POWERCUT_OPEN_BODY(real, AT_FDCWD, path, flags)
}

int open64(const char* path, int flags, ...)
{
    static auto real = Real<int (*)(const char*, int, ...)>("open64");
    POWERCUT_OPEN_BODY(real, AT_FDCWD, path, flags)
}

int __open_2(const char* path, int flags)
{
    static auto real = Real<int (*)(const char*, int)>("__open_2");
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, WritesTo(flags));
    const int fd = real(path, flags);
    AfterOpen(p, fd, flags);
    return fd;
}

int __open64_2(const char* path, int flags)
{
    static auto real = Real<int (*)(const char*, int)>("__open64_2");
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, WritesTo(flags));
    const int fd = real(path, flags);
    AfterOpen(p, fd, flags);
    return fd;
}

#define POWERCUT_OPENAT_BODY(realname, dirfd, path, flags)                     \
    mode_t mode = 0;                                                           \
    if (OpenHasMode(flags)) {                                                  \
        va_list ap;                                                            \
        va_start(ap, flags);                                                   \
        mode = static_cast<mode_t>(va_arg(ap, int));                           \
        va_end(ap);                                                            \
    }                                                                          \
    const PendingOpen p = BeforeWriteOpen(dirfd, path, WritesTo(flags));       \
    const int fd = realname(dirfd, path, flags, mode);                         \
    AfterOpen(p, fd, flags);                                                   \
    return fd;

int openat(int dirfd, const char* path, int flags, ...)
{
    static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    POWERCUT_OPENAT_BODY(real, dirfd, path, flags)
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    static auto real = Real<int (*)(int, const char*, int, ...)>("openat64");
    POWERCUT_OPENAT_BODY(real, dirfd, path, flags)
}

int __openat_2(int dirfd, const char* path, int flags)
{
    static auto real = Real<int (*)(int, const char*, int)>("__openat_2");
    const PendingOpen p = BeforeWriteOpen(dirfd, path, WritesTo(flags));
    const int fd = real(dirfd, path, flags);
    AfterOpen(p, fd, flags);
    return fd;
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    static auto real = Real<int (*)(int, const char*, int)>("__openat64_2");
    const PendingOpen p = BeforeWriteOpen(dirfd, path, WritesTo(flags));
    const int fd = real(dirfd, path, flags);
    AfterOpen(p, fd, flags);
    return fd;
}

int creat(const char* path, mode_t mode)
{
    static auto real = Real<int (*)(const char*, mode_t)>("creat");
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, true);
    const int fd = real(path, mode);
    AfterOpen(p, fd, O_WRONLY | O_CREAT | O_TRUNC);
    return fd;
}

int creat64(const char* path, mode_t mode)
{
    static auto real = Real<int (*)(const char*, mode_t)>("creat64");
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, true);
    const int fd = real(path, mode);
    AfterOpen(p, fd, O_WRONLY | O_CREAT | O_TRUNC);
    return fd;
}

#define POWERCUT_FOPEN_BODY(call, path, mode)                                  \
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, FopenWrites(mode));  \
    FILE* f = call;                                                            \
    if (f) AfterOpen(p, fileno(f), FopenCreates(mode) ? O_CREAT : 0);          \
    return f;

FILE* fopen(const char* path, const char* mode)
{
    static auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
    POWERCUT_FOPEN_BODY(real(path, mode), path, mode)
}

FILE* fopen64(const char* path, const char* mode)
{
    static auto real = Real<FILE* (*)(const char*, const char*)>("fopen64");
    POWERCUT_FOPEN_BODY(real(path, mode), path, mode)
}

FILE* freopen(const char* path, const char* mode, FILE* stream)
{
    static auto real = Real<FILE* (*)(const char*, const char*, FILE*)>("freopen");
    POWERCUT_FOPEN_BODY(real(path, mode, stream), path, mode)
}

FILE* freopen64(const char* path, const char* mode, FILE* stream)
{
    static auto real = Real<FILE* (*)(const char*, const char*, FILE*)>("freopen64");
    POWERCUT_FOPEN_BODY(real(path, mode, stream), path, mode)
}

int fsync(int fd)
{
    static auto real = Real<int (*)(int)>("fsync");
    MakeDurable(fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static auto real = Real<int (*)(int)>("fdatasync");
    MakeDurable(fd);
    return real(fd);
}

void sync(void)
{
    static auto real = Real<void (*)(void)>("sync");
    if (Cfg().active) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        MakeTreeDurable(Cfg().root);
    }
    real();
}

int syncfs(int fd)
{
    static auto real = Real<int (*)(int)>("syncfs");
    struct stat st;
    if (Cfg().active && fstat(fd, &st) == 0 && st.st_dev == Cfg().dev) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        MakeTreeDurable(Cfg().root);
    }
    return real(fd);
}

int close(int fd)
{
    static auto real = Real<int (*)(int)>("close");
    if (fd >= 0 && fd < MAX_TRACKED_FD) g_sync_fd[fd] = false;
    return real(fd);
}

ssize_t write(int fd, const void* buf, size_t n)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t r = real(fd, buf, n);
    AfterSyncWrite(fd, r);
    return r;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t r = real(fd, buf, n, off);
    AfterSyncWrite(fd, r);
    return r;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const ssize_t r = real(fd, buf, n, off);
    AfterSyncWrite(fd, r);
    return r;
}

ssize_t writev(int fd, const struct iovec* iov, int cnt)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    const ssize_t r = real(fd, iov, cnt);
    AfterSyncWrite(fd, r);
    return r;
}

ssize_t pwritev(int fd, const struct iovec* iov, int cnt, off_t off)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    const ssize_t r = real(fd, iov, cnt, off);
    AfterSyncWrite(fd, r);
    return r;
}

void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off)
{
    static auto real = Real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
    void* p = real(addr, len, prot, flags, fd, off);
    struct stat st;
    if (Cfg().active && p != MAP_FAILED && fd >= 0 && (flags & MAP_SHARED) && (prot & PROT_WRITE) &&
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == Cfg().dev) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        const int dup = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (dup >= 0) g_mappings.push_back({p, len, dup, st.st_ino});
    }
    return p;
}

void* mmap64(void* addr, size_t len, int prot, int flags, int fd, off_t off)
{
    return mmap(addr, len, prot, flags, fd, off);
}

int munmap(void* addr, size_t len)
{
    static auto real = Real<int (*)(void*, size_t)>("munmap");
    static auto real_close = Real<int (*)(int)>("close");
    if (Cfg().active) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        for (size_t i = 0; i < g_mappings.size();) {
            if (g_mappings[i].addr == addr) {
                real_close(g_mappings[i].fd);
                g_mappings.erase(g_mappings.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    return real(addr, len);
}

int msync(void* addr, size_t len, int flags)
{
    static auto real = Real<int (*)(void*, size_t, int)>("msync");
    if (Cfg().active && (flags & MS_SYNC)) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        const char* a = static_cast<const char*>(addr);
        for (const Mapping& m : g_mappings) {
            const char* b = static_cast<const char*>(m.addr);
            if (a < b + m.len && b < a + len) MakeDurable(m.fd);
        }
    }
    return real(addr, len, flags);
}

} // extern "C"
