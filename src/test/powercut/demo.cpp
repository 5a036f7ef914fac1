// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Test-only program for the power-cut layer's own test: runs one scenario of
// writes, syncs and renames in DIR (which holds a file "old" and a
// directory "sub" when it starts), then kills itself with SIGKILL, as the
// campaigns kill the node.
//
//   powercut_demo SCENARIO DIR

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/mman.h>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::string g_dir;

std::string P(const char* name) { return g_dir + "/" + name; }

int Open(const char* name, int flags)
{
    const int fd = ::open(P(name).c_str(), flags, 0600);
    if (fd < 0) {
        std::perror(name);
        std::_Exit(3);
    }
    return fd;
}

void Put(int fd, const char* text)
{
    if (::write(fd, text, std::strlen(text)) != static_cast<ssize_t>(std::strlen(text))) std::_Exit(3);
}

void SyncDir(const char* name)
{
    const int fd = Open(name, O_RDONLY | O_DIRECTORY);
    if (::fsync(fd) != 0) std::_Exit(3);
    ::close(fd);
}

// Creates `name` holding `text`; synced when `sync`.
void Create(const char* name, const char* text, bool sync)
{
    const int fd = Open(name, O_WRONLY | O_CREAT | O_TRUNC);
    Put(fd, text);
    if (sync && ::fsync(fd) != 0) std::_Exit(3);
    ::close(fd);
}

void Stdio(const char* name, const char* text, bool sync)
{
    FILE* f = std::fopen(P(name).c_str(), "wb");
    if (!f || std::fwrite(text, 1, std::strlen(text), f) != std::strlen(text) || std::fflush(f) != 0) std::_Exit(3);
    if (sync && ::fdatasync(fileno(f)) != 0) std::_Exit(3);
    std::fclose(f);
}

const std::map<std::string, std::function<void()>> SCENARIOS = {
    {"append_unsynced", [] { const int fd = Open("old", O_WRONLY | O_APPEND); Put(fd, "more"); }},
    {"append_synced", [] { const int fd = Open("old", O_WRONLY | O_APPEND); Put(fd, "more"); ::fsync(fd); Put(fd, "lost"); }},
    {"new_synced", [] { Create("new", "x", true); }},
    {"new_synced_dirsync", [] { Create("new", "x", true); SyncDir("."); }},
    {"new_unsynced_dirsync", [] { Create("new", "x", false); SyncDir("."); }},
    {"rename", [] { Create("tmp", "new", true); ::rename(P("tmp").c_str(), P("old").c_str()); }},
    {"rename_dirsync", [] { Create("tmp", "new", true); ::rename(P("tmp").c_str(), P("old").c_str()); SyncDir("."); }},
    {"rename_unsynced_dirsync", [] { Create("tmp", "new", false); ::rename(P("tmp").c_str(), P("old").c_str()); SyncDir("."); }},
    {"unlink", [] { ::unlink(P("old").c_str()); }},
    {"unlink_dirsync", [] { ::unlink(P("old").c_str()); SyncDir("."); }},
    {"stdio_synced", [] { Stdio("new", "stdio", true); SyncDir("."); }},
    {"stdio_unsynced", [] { Stdio("new", "stdio", false); SyncDir("."); }},
    {"stdio_truncate", [] { Stdio("old", "stdio", false); }},
    {"prealloc_write", [] {
         const int fd = Open("old", O_RDWR);
         if (::posix_fallocate(fd, 0, 4096) != 0) std::_Exit(3);
         ::fsync(fd);
         if (::pwrite(fd, "block", 5, 100) != 5) std::_Exit(3);
     }},
    {"mmap", [] {
         const int fd = Open("old", O_RDWR);
         if (::ftruncate(fd, 4096) != 0) std::_Exit(3);
         char* p = static_cast<char*>(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
         if (p == MAP_FAILED) std::_Exit(3);
         std::memcpy(p, "mapped", 6);
         ::msync(p, 4096, MS_SYNC);
         std::memcpy(p + 10, "later", 5);
     }},
    {"osync", [] { const int fd = Open("old", O_WRONLY | O_APPEND | O_SYNC); Put(fd, "sync"); }},
    {"mkdir", [] { ::mkdir(P("newdir").c_str(), 0700); Create("newdir/f", "f", true); SyncDir("newdir"); }},
    {"mkdir_dirsync", [] { ::mkdir(P("newdir").c_str(), 0700); Create("newdir/f", "f", true); SyncDir("newdir"); SyncDir("."); }},
    {"subdir", [] { Create("sub/a", "a", true); SyncDir("sub"); }},
    {"sync_all", [] { Create("new", "x", false); ::sync(); Put(Open("new", O_WRONLY | O_APPEND), "y"); }},
    // "old" rewritten in place, three pages, never synced.
    {"rewrite_pages", [] {
         const int fd = Open("old", O_RDWR);
         const std::string pages(3 * 4096, 'n');
         if (::pwrite(fd, pages.data(), pages.size(), 0) != static_cast<ssize_t>(pages.size())) std::_Exit(3);
     }},
    // Three names made one after the other, and "old" renamed to "moved",
    // none of it with a directory sync.
    {"dir_changes", [] {
         Create("f1", "1", true);
         Create("f2", "2", true);
         ::rename(P("old").c_str(), P("moved").c_str());
         Create("f3", "3", true);
     }},
    {"msync_range", [] {
         const int fd = Open("old", O_RDWR);
         if (::ftruncate(fd, 8192) != 0) std::_Exit(3);
         char* p = static_cast<char*>(::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
         if (p == MAP_FAILED) std::_Exit(3);
         std::memcpy(p, "first", 5);
         std::memcpy(p + 4096, "second", 6);
         ::msync(p, 4096, MS_SYNC);
     }},
    // A sync that fails (a descriptor without access) makes nothing durable.
    {"failed_sync", [] {
         Put(Open("old", O_WRONLY | O_APPEND), "more");
         const int fd = Open("old", O_PATH);
         if (::fsync(fd) == 0) std::_Exit(3);
     }},
    {"rwf_dsync", [] {
         const int fd = Open("old", O_WRONLY);
         const char text[] = "dsync";
         struct iovec iov = {const_cast<char*>(text), 5};
         if (::pwritev2(fd, &iov, 1, 8, RWF_DSYNC) != 5) std::_Exit(3);
         Put(fd, "lost"); // at the file position 0: not synced
     }},
    // A descriptor of an O_SYNC file closed through stdio; its number then
    // goes to a file made by mkstemp, whose writes are not synchronous.
    {"osync_fclose_mkstemp", [] {
         FILE* f = ::fdopen(Open("old", O_WRONLY | O_APPEND | O_SYNC), "a");
         if (!f) std::_Exit(3);
         std::fclose(f);
         std::string tmpl = P("tmpXXXXXX");
         const int fd = ::mkstemp(&tmpl[0]);
         if (fd < 0) std::_Exit(3);
         Put(fd, "temp");
         ::rename(tmpl.c_str(), P("new").c_str());
         SyncDir(".");
     }},
    {"truncate_path", [] { if (::truncate(P("old").c_str(), 2) != 0) std::_Exit(3); }},
    // A file written outside the tree and renamed in.
    {"rename_in", [] {
         const std::string outside = g_dir + "/../outside/in";
         const int fd = ::open(outside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         if (fd < 0) std::_Exit(3);
         Put(fd, "outside");
         ::rename(outside.c_str(), P("in").c_str());
         SyncDir(".");
     }},
    // Events: open, sync, open, sync; the driver stops it at one of them.
    {"events", [] {
         Create("e1", "1", true);
         SyncDir(".");
         Create("e2", "2", true);
         SyncDir(".");
     }},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || !SCENARIOS.count(argv[1])) {
        std::fprintf(stderr, "usage: powercut_demo SCENARIO DIR\n");
        return 2;
    }
    g_dir = argv[2];
    SCENARIOS.at(argv[1])();
    std::raise(SIGKILL);
    return 4;
}
