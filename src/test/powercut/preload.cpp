// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Test-only library, loaded with LD_PRELOAD into a program whose tree is
// watched for a simulated power cut (store.h). It wraps the libc entry
// points through which a file is opened for writing, made durable or
// renamed, and keeps the shadow store up to date:
//
//  - open, openat, creat, fopen, freopen (and their 64-bit and fortified
//    forms) of a file in the root for writing, and truncate by path: before
//    the first such call since arming, the file's bytes are its durable
//    content; a file the open creates has the empty durable content;
//  - fsync and fdatasync of a file: its content now is durable; of a
//    directory: its listing now is durable. Only a sync that succeeds
//    counts;
//  - msync with MS_SYNC of a shared writable mapping: the synced range of
//    the mapped file is durable;
//  - write, pwrite, writev, pwritev through a descriptor opened with O_SYNC
//    or O_DSYNC, and pwritev2 with RWF_SYNC or RWF_DSYNC: the range written
//    is durable (the flag is read from the descriptor at every write);
//  - sync and syncfs: everything in the root is durable;
//  - rename, unlink, remove, mkdir, rmdir, link and the creating opens are
//    noted, in order, in the store's change log (the order in which a
//    journal would keep them).
//
// Every write-open, sync and directory change in the root is one event of
// the control file's counter; when the driver has set a stop mark, the
// process kills itself (SIGKILL) before the event of that number, so that
// a cut can be placed at a chosen moment of an operation. With
// POWERCUT_TRACE set, every event is also appended to the store's "events".
//
// Writes themselves, truncations through a descriptor and allocations need
// no wrapper: what they did is compared with the store when the tool rolls
// the tree back. Without POWERCUT_ROOT and POWERCUT_SHADOW in the
// environment the wrappers only pass the calls on.

#include <test/powercut/store.h>
#include <test/powercut/store_ops.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
    powercut::Control* control = nullptr; // shared with the driver; may be null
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
        const std::string control = c.shadow + "/control";
        const int fd = powercut::RawOpen(control.c_str(), O_RDWR);
        if (fd >= 0) {
            void* p = reinterpret_cast<void*>(
                syscall(SYS_mmap, nullptr, powercut::CONTROL_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            if (p != MAP_FAILED) c.control = static_cast<powercut::Control*>(p);
            syscall(SYS_close, fd);
        }
        return c;
    }();
    return cfg;
}

std::recursive_mutex& Mutex()
{
    static std::recursive_mutex m;
    return m;
}

struct Mapping {
    void* addr;
    size_t len;
    int fd; // a private duplicate, closed when the mapping goes
    ino_t ino;
    off_t off;
};
std::vector<Mapping> g_mappings;

// Staged states commit in the order they were staged: a sync that staged
// earlier but finished later does not replace a newer durable state.
uint64_t g_stage_seq = 0;
std::map<std::string, uint64_t> g_committed;

template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool InRoot(const std::string& path)
{
    return Cfg().active && path.size() >= Cfg().root.size() && path.compare(0, Cfg().root.size(), Cfg().root) == 0 &&
           (path.size() == Cfg().root.size() || path[Cfg().root.size()] == '/');
}

// The absolute path of `path` taken relative to `dirfd`, with its directory
// part resolved (the last component stays as given: it may not exist yet).
std::string Resolve(int dirfd, const char* path)
{
    if (!path || !*path) return "";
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
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    const size_t slash = full.find_last_of('/');
    const std::string dir = slash == 0 ? "/" : full.substr(0, slash);
    char buf[PATH_MAX];
    if (!realpath(dir.c_str(), buf)) return "";
    return std::string(buf) + "/" + full.substr(slash + 1);
}

// The path an open descriptor refers to, and whether it was removed.
std::string FdPath(int fd, bool* gone)
{
    char buf[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(self.c_str(), buf, sizeof(buf) - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    *gone = path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0;
    if (*gone) path.resize(path.size() - deleted.size());
    return path;
}

// Counts one event in the root; kills the process when it is the one the
// driver marked.
void Event(const char* kind, const std::string& path)
{
    powercut::Control* c = Cfg().control;
    if (!c) return;
    const uint64_t n = __atomic_add_fetch(&c->events, 1, __ATOMIC_SEQ_CST);
    static const bool trace = std::getenv("POWERCUT_TRACE") != nullptr;
    if (trace) {
        // Every event, for a look at what an operation does.
        static int fd = powercut::RawOpen((Cfg().shadow + "/events").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        char line[512];
        const int len = std::snprintf(line, sizeof(line), "%llu %s %s\n", static_cast<unsigned long long>(n), kind,
                                      path.c_str() + std::min(path.size(), Cfg().root.size()));
        if (fd >= 0 && len > 0) syscall(SYS_write, fd, line, std::min<size_t>(static_cast<size_t>(len), sizeof(line) - 1));
    }
    const uint64_t stop = __atomic_load_n(&c->stop_at, __ATOMIC_SEQ_CST);
    if (stop != 0 && n >= stop) {
        std::snprintf(c->last, sizeof(c->last), "%llu %s %s", static_cast<unsigned long long>(n), kind,
                      path.c_str() + std::min(path.size(), Cfg().root.size()));
        syscall(SYS_kill, getpid(), SIGKILL);
        for (;;) pause();
    }
}

// The change log: one line per directory change, "<event> <ino> [<ino>]",
// the second inode one that the change displaced (a rename over a file).
void NoteChange(ino_t ino, ino_t displaced = 0)
{
    static int fd = -1;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    if (fd < 0) fd = powercut::RawOpen((Cfg().shadow + "/changes").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    const unsigned long long n = Cfg().control ? __atomic_load_n(&Cfg().control->events, __ATOMIC_SEQ_CST) : 0;
    char line[96];
    const int len = displaced ? std::snprintf(line, sizeof(line), "%llu %lu %lu\n", n, static_cast<unsigned long>(ino),
                                              static_cast<unsigned long>(displaced))
                              : std::snprintf(line, sizeof(line), "%llu %lu\n", n, static_cast<unsigned long>(ino));
    if (syscall(SYS_write, fd, line, static_cast<size_t>(len)) < 0) return;
}

// Commits a staged state unless a newer one of the same entry was committed.
void Commit(const std::string& staged, uint64_t seq, const char* sub, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    const std::string key = std::string(sub) + "/" + name;
    uint64_t& last = g_committed[key];
    if (seq < last) {
        powercut::DropStaged(staged);
        return;
    }
    if (powercut::CommitStaged(Cfg().shadow, staged, sub, name)) last = seq;
}

bool WritesTo(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_TRUNC | O_CREAT)) != 0;
}

// Records the durable content of the file at `full` before it is first
// changed since arming.
void CaptureBeforeChange(const std::string& full, const struct stat& st)
{
    const std::string entry = Cfg().shadow + "/content/" + std::to_string(st.st_ino);
    if (access(entry.c_str(), F_OK) == 0) return; // changed before: entry kept
    const int fd = powercut::RawOpen(full.c_str(), O_RDONLY);
    if (fd >= 0) {
        powercut::CaptureContent(Cfg().shadow, fd, st.st_ino);
        syscall(SYS_close, fd);
    }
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
    Event("open", full);
    p.tracked = true;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    struct stat st;
    if (stat(full.c_str(), &st) != 0) return p;
    p.existed = true;
    if (!S_ISREG(st.st_mode) || st.st_dev != Cfg().dev) return p;
    CaptureBeforeChange(full, st);
    return p;
}

void AfterOpen(const PendingOpen& p, int fd)
{
    if (!p.tracked || fd < 0 || p.existed) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != Cfg().dev) return;
    // A new file (or a recycled inode number): nothing of it is durable.
    powercut::PutEntry(Cfg().shadow, "content", std::to_string(st.st_ino), "");
    NoteChange(st.st_ino);
}

bool OpenHasMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// What a sync of `fd` is to make durable: staged before the real sync, so
// that nothing written later by another thread counts, and committed only
// when the sync succeeds.
struct PendingSync {
    std::string staged;
    const char* sub = nullptr;
    std::string name;
    uint64_t seq = 0;
};

PendingSync StageSync(int fd, bool ranged = false, uint64_t off = 0, uint64_t len = 0)
{
    PendingSync p;
    if (!Cfg().active) return p;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != Cfg().dev) return p;
    bool gone = false;
    const std::string path = FdPath(fd, &gone);
    if (path.empty() || !InRoot(path)) return p;
    Event(ranged ? "sync-range" : "sync", path);
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    p.seq = ++g_stage_seq;
    p.name = std::to_string(st.st_ino);
    if (S_ISDIR(st.st_mode)) {
        if (!gone) {
            p.staged = powercut::StageDir(Cfg().shadow, path);
            p.sub = "dirs";
        }
    } else if (S_ISREG(st.st_mode)) {
        p.staged = ranged ? powercut::StageRange(Cfg().shadow, fd, st.st_ino, off, len) : powercut::StageContent(Cfg().shadow, fd);
        p.sub = "content";
    }
    return p;
}

void FinishSync(PendingSync& p, bool ok)
{
    if (p.staged.empty()) return;
    if (ok) {
        Commit(p.staged, p.seq, p.sub, p.name);
    } else {
        powercut::DropStaged(p.staged);
    }
}

void MakeTreeDurable(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_dev != Cfg().dev) return;
    if (S_ISREG(st.st_mode)) {
        const int fd = powercut::RawOpen(path.c_str(), O_RDONLY);
        if (fd >= 0) {
            Commit(powercut::StageContent(Cfg().shadow, fd), ++g_stage_seq, "content", std::to_string(st.st_ino));
            syscall(SYS_close, fd);
        }
        return;
    }
    if (!S_ISDIR(st.st_mode)) return;
    Commit(powercut::StageDir(Cfg().shadow, path), ++g_stage_seq, "dirs", std::to_string(st.st_ino));
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) MakeTreeDurable(path + "/" + name);
}

// A write through a descriptor whose writes are synchronous (O_SYNC or
// O_DSYNC, or RWF_DSYNC for this one write) makes the range it wrote
// durable. `off` < 0: the write went to the file position.
bool SyncWrite(int fd, int rwf_flags)
{
    if (!Cfg().active || fd < 0) return false;
    if (rwf_flags & (RWF_DSYNC | RWF_SYNC)) return true;
    const int fl = fcntl(fd, F_GETFL);
    return fl >= 0 && (fl & (O_SYNC | O_DSYNC)) != 0;
}

void AfterSyncWrite(int fd, ssize_t written, off_t off)
{
    if (written <= 0) return;
    if (off < 0) {
        const off_t pos = lseek(fd, 0, SEEK_CUR);
        if (pos < written) return;
        off = pos - written;
    }
    // Staged and committed at once: two synchronous writes to one file
    // each lay their range over the other's.
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    PendingSync p = StageSync(fd, true, static_cast<uint64_t>(off), static_cast<uint64_t>(written));
    FinishSync(p, true);
}

bool FopenWrites(const char* mode)
{
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
}

// A directory change about to happen at `full`: counted, and the inode it
// concerns returned (0 when there is none).
ino_t BeforeDirChange(const char* kind, const std::string& full)
{
    if (full.empty() || !InRoot(full)) return 0;
    Event(kind, full);
    struct stat st;
    return lstat(full.c_str(), &st) == 0 && st.st_dev == Cfg().dev ? st.st_ino : 0;
}

ino_t InodeAt(const std::string& full)
{
    struct stat st;
    return !full.empty() && InRoot(full) && lstat(full.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A rename in (or into, or out of) the root: counted before, noted after.
template <typename Call>
int RenameBody(int fromfd, const char* from, int tofd, const char* to, Call call)
{
    if (!Cfg().active) return call();
    const std::string f = Resolve(fromfd, from), t = Resolve(tofd, to);
    const bool watched = InRoot(f) || InRoot(t);
    if (watched) Event("rename", InRoot(t) ? t : f);
    const ino_t moved = watched ? InodeAt(f) : 0;
    const ino_t displaced = watched ? InodeAt(t) : 0;
    const int r = call();
    if (r == 0 && moved) NoteChange(moved, displaced == moved ? 0 : displaced);
    return r;
}

// A removal of a name (file or directory) in the root.
template <typename Call>
int RemoveBody(const char* kind, int dirfd, const char* path, Call call)
{
    if (!Cfg().active) return call();
    const ino_t ino = BeforeDirChange(kind, Resolve(dirfd, path));
    const int r = call();
    if (r == 0 && ino) NoteChange(ino);
    return r;
}

// A new name in the root (a directory made, a hard link).
template <typename Call>
int CreateBody(const char* kind, int dirfd, const char* path, Call call)
{
    if (!Cfg().active) return call();
    const std::string full = Resolve(dirfd, path);
    const bool watched = InRoot(full);
    if (watched) Event(kind, full);
    const int r = call();
    if (r == 0 && watched) {
        if (const ino_t ino = InodeAt(full)) NoteChange(ino);
    }
    return r;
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
    AfterOpen(p, fd);                                                          \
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
    AfterOpen(p, fd);
    return fd;
}

int __open64_2(const char* path, int flags)
{
    static auto real = Real<int (*)(const char*, int)>("__open64_2");
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, WritesTo(flags));
    const int fd = real(path, flags);
    AfterOpen(p, fd);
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
    AfterOpen(p, fd);                                                          \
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
    AfterOpen(p, fd);
    return fd;
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    static auto real = Real<int (*)(int, const char*, int)>("__openat64_2");
    const PendingOpen p = BeforeWriteOpen(dirfd, path, WritesTo(flags));
    const int fd = real(dirfd, path, flags);
    AfterOpen(p, fd);
    return fd;
}

int creat(const char* path, mode_t mode)
{
    static auto real = Real<int (*)(const char*, mode_t)>("creat");
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, true);
    const int fd = real(path, mode);
    AfterOpen(p, fd);
    return fd;
}

int creat64(const char* path, mode_t mode)
{
    static auto real = Real<int (*)(const char*, mode_t)>("creat64");
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, true);
    const int fd = real(path, mode);
    AfterOpen(p, fd);
    return fd;
}

#define POWERCUT_FOPEN_BODY(call, path, mode)                                  \
    const PendingOpen p = BeforeWriteOpen(AT_FDCWD, path, FopenWrites(mode));  \
    FILE* f = call;                                                            \
    if (f) AfterOpen(p, fileno(f));                                            \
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

int truncate(const char* path, off_t len)
{
    static auto real = Real<int (*)(const char*, off_t)>("truncate");
    (void)BeforeWriteOpen(AT_FDCWD, path, true);
    return real(path, len);
}

int truncate64(const char* path, off_t len)
{
    static auto real = Real<int (*)(const char*, off_t)>("truncate64");
    (void)BeforeWriteOpen(AT_FDCWD, path, true);
    return real(path, len);
}

int fsync(int fd)
{
    static auto real = Real<int (*)(int)>("fsync");
    PendingSync p = StageSync(fd);
    const int r = real(fd);
    FinishSync(p, r == 0);
    return r;
}

int fdatasync(int fd)
{
    static auto real = Real<int (*)(int)>("fdatasync");
    PendingSync p = StageSync(fd);
    const int r = real(fd);
    FinishSync(p, r == 0);
    return r;
}

void sync(void)
{
    static auto real = Real<void (*)(void)>("sync");
    if (Cfg().active) {
        Event("sync-all", Cfg().root);
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        MakeTreeDurable(Cfg().root);
    }
    real();
}

int syncfs(int fd)
{
    static auto real = Real<int (*)(int)>("syncfs");
    struct stat st;
    const bool ours = Cfg().active && fstat(fd, &st) == 0 && st.st_dev == Cfg().dev;
    if (ours) Event("sync-all", Cfg().root);
    const int r = real(fd);
    if (ours && r == 0) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        MakeTreeDurable(Cfg().root);
    }
    return r;
}

ssize_t write(int fd, const void* buf, size_t n)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    const bool sync = SyncWrite(fd, 0);
    const ssize_t r = real(fd, buf, n);
    if (sync) AfterSyncWrite(fd, r, -1);
    return r;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const bool sync = SyncWrite(fd, 0);
    const ssize_t r = real(fd, buf, n, off);
    if (sync) AfterSyncWrite(fd, r, off);
    return r;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const bool sync = SyncWrite(fd, 0);
    const ssize_t r = real(fd, buf, n, off);
    if (sync) AfterSyncWrite(fd, r, off);
    return r;
}

ssize_t writev(int fd, const struct iovec* iov, int cnt)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    const bool sync = SyncWrite(fd, 0);
    const ssize_t r = real(fd, iov, cnt);
    if (sync) AfterSyncWrite(fd, r, -1);
    return r;
}

ssize_t pwritev(int fd, const struct iovec* iov, int cnt, off_t off)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    const bool sync = SyncWrite(fd, 0);
    const ssize_t r = real(fd, iov, cnt, off);
    if (sync) AfterSyncWrite(fd, r, off);
    return r;
}

ssize_t pwritev64(int fd, const struct iovec* iov, int cnt, off_t off)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev64");
    const bool sync = SyncWrite(fd, 0);
    const ssize_t r = real(fd, iov, cnt, off);
    if (sync) AfterSyncWrite(fd, r, off);
    return r;
}

#define POWERCUT_PWRITEV2_BODY(name)                                                         \
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int, off_t, int)>(name);  \
    const bool sync = SyncWrite(fd, flags);                                                  \
    const ssize_t r = real(fd, iov, cnt, off, flags);                                        \
    if (sync) AfterSyncWrite(fd, r, off);                                                    \
    return r;

ssize_t pwritev2(int fd, const struct iovec* iov, int cnt, off_t off, int flags)
{
    POWERCUT_PWRITEV2_BODY("pwritev2")
}

ssize_t pwritev64v2(int fd, const struct iovec* iov, int cnt, off_t off, int flags)
{
    POWERCUT_PWRITEV2_BODY("pwritev64v2")
}

int rename(const char* from, const char* to)
{
    static auto real = Real<int (*)(const char*, const char*)>("rename");
    return RenameBody(AT_FDCWD, from, AT_FDCWD, to, [&] { return real(from, to); });
}

int renameat(int fromfd, const char* from, int tofd, const char* to)
{
    static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return RenameBody(fromfd, from, tofd, to, [&] { return real(fromfd, from, tofd, to); });
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags)
{
    static auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return RenameBody(fromfd, from, tofd, to, [&] { return real(fromfd, from, tofd, to, flags); });
}

int unlink(const char* path)
{
    static auto real = Real<int (*)(const char*)>("unlink");
    return RemoveBody("unlink", AT_FDCWD, path, [&] { return real(path); });
}

int unlinkat(int dirfd, const char* path, int flags)
{
    static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    return RemoveBody((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", dirfd, path, [&] { return real(dirfd, path, flags); });
}

int rmdir(const char* path)
{
    static auto real = Real<int (*)(const char*)>("rmdir");
    return RemoveBody("rmdir", AT_FDCWD, path, [&] { return real(path); });
}

int remove(const char* path)
{
    static auto real = Real<int (*)(const char*)>("remove");
    return RemoveBody("unlink", AT_FDCWD, path, [&] { return real(path); });
}

int mkdir(const char* path, mode_t mode)
{
    static auto real = Real<int (*)(const char*, mode_t)>("mkdir");
    return CreateBody("mkdir", AT_FDCWD, path, [&] { return real(path, mode); });
}

int mkdirat(int dirfd, const char* path, mode_t mode)
{
    static auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
    return CreateBody("mkdir", dirfd, path, [&] { return real(dirfd, path, mode); });
}

int link(const char* from, const char* to)
{
    static auto real = Real<int (*)(const char*, const char*)>("link");
    return CreateBody("link", AT_FDCWD, to, [&] { return real(from, to); });
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags)
{
    static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return CreateBody("link", tofd, to, [&] { return real(fromfd, from, tofd, to, flags); });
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
        if (dup >= 0) g_mappings.push_back({p, len, dup, st.st_ino, off});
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
    if (Cfg().active) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        for (size_t i = 0; i < g_mappings.size();) {
            if (g_mappings[i].addr == addr) {
                syscall(SYS_close, g_mappings[i].fd);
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
    if (!Cfg().active || !(flags & MS_SYNC)) return real(addr, len, flags);
    // Only the part of each mapping inside the synced range becomes durable.
    std::vector<PendingSync> pending;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    {
        const char* a = static_cast<const char*>(addr);
        for (const Mapping& m : g_mappings) {
            const char* b = static_cast<const char*>(m.addr);
            const char* lo = std::max(a, b);
            const char* hi = std::min(a + len, b + m.len);
            if (lo >= hi) continue;
            pending.push_back(StageSync(m.fd, true, static_cast<uint64_t>(m.off + (lo - b)), static_cast<uint64_t>(hi - lo)));
        }
    }
    const int r = real(addr, len, flags);
    for (PendingSync& p : pending) FinishSync(p, r == 0);
    return r;
}

} // extern "C"
