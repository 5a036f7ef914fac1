// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Test-only tool of the power-cut simulation (store.h):
//
//   powercut arm ROOT SHADOW
//       empties SHADOW and records the whole tree under ROOT as durable.
//   powercut rollback ROOT SHADOW [--garbage=SEED]
//       after the program that ran with the preloaded library was killed:
//       gives every directory under ROOT its durable listing (names made,
//       renamed or removed since the directory's last sync are undone) and
//       every changed file its durable content. A file's bytes beyond its
//       durable length are cut off, or with --garbage kept as random bytes
//       (an unsynced tail whose blocks were allocated but never written).
//       Prints one line per change ("removed", "restored", "reverted").
//
// Exit code 0 on success, 2 on bad usage, 1 when the store is inconsistent
// (a durable name whose file is gone), which is a fault of the simulation.

#include <test/powercut/store_ops.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    char type; // 'f' or 'd'
    ino_t ino;
};

std::string g_shadow;
bool g_garbage = false;
std::mt19937_64 g_rng;
std::set<ino_t> g_files_done;
bool g_failed = false;

bool ReadFile(const std::string& path, std::string& out)
{
    const int fd = powercut::RawOpen(path.c_str(), O_RDONLY);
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

std::map<std::string, Entry> DurableListing(ino_t ino)
{
    std::map<std::string, Entry> listing;
    std::string text;
    if (!ReadFile(g_shadow + "/dirs/" + std::to_string(ino), text)) return listing; // made since arming
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t sp = line.find(' ', 2);
        if (line.size() < 4 || sp == std::string::npos) continue;
        listing[line.substr(sp + 1)] = Entry{line[0], static_cast<ino_t>(std::strtoull(line.c_str() + 2, nullptr, 10))};
    }
    return listing;
}

void RemoveTree(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            std::vector<std::string> names;
            while (struct dirent* e = ::readdir(dir)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
            }
            ::closedir(dir);
            for (const std::string& n : names) RemoveTree(path + "/" + n);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

bool WriteAt(int fd, const char* p, size_t n, off_t off)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        off += w;
    }
    return true;
}

void RevertContent(const std::string& path, ino_t ino)
{
    if (!g_files_done.insert(ino).second) return;
    std::string durable;
    if (!ReadFile(g_shadow + "/content/" + std::to_string(ino), durable)) return; // unchanged
    std::string now;
    ReadFile(path, now);
    if (now == durable) return;
    const int fd = powercut::RawOpen(path.c_str(), O_WRONLY);
    if (fd < 0) {
        std::printf("error cannot open %s\n", path.c_str());
        g_failed = true;
        return;
    }
    bool ok = WriteAt(fd, durable.data(), durable.size(), 0);
    if (g_garbage && now.size() > durable.size()) {
        std::string tail(now.size() - durable.size(), '\0');
        for (char& c : tail) c = static_cast<char>(g_rng());
        ok = ok && WriteAt(fd, tail.data(), tail.size(), static_cast<off_t>(durable.size()));
        std::printf("reverted %s %zu garbage %zu\n", path.c_str(), durable.size(), tail.size());
    } else {
        ok = ok && ::ftruncate(fd, static_cast<off_t>(durable.size())) == 0;
        std::printf("reverted %s %zu of %zu\n", path.c_str(), durable.size(), now.size());
    }
    ::close(fd);
    if (!ok) {
        std::printf("error cannot write %s\n", path.c_str());
        g_failed = true;
    }
}

void RestoreDir(const std::string& path, ino_t durable_ino)
{
    const std::map<std::string, Entry> listing = DurableListing(durable_ino);
    std::map<std::string, Entry> current;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (struct dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            struct stat st;
            if (::lstat((path + "/" + e->d_name).c_str(), &st) != 0) continue;
            current[e->d_name] = Entry{S_ISDIR(st.st_mode) ? 'd' : 'f', st.st_ino};
        }
        ::closedir(dir);
    }
    for (const auto& c : current) {
        const auto d = listing.find(c.first);
        const bool keep = d != listing.end() && d->second.type == c.second.type &&
                          (c.second.type == 'd' || d->second.ino == c.second.ino);
        if (!keep) {
            RemoveTree(path + "/" + c.first);
            std::printf("removed %s/%s\n", path.c_str(), c.first.c_str());
        }
    }
    for (const auto& d : listing) {
        const std::string child = path + "/" + d.first;
        if (d.second.type == 'd') {
            struct stat st;
            if (::lstat(child.c_str(), &st) != 0) {
                ::mkdir(child.c_str(), 0700);
                std::printf("restored %s\n", child.c_str());
            }
            RestoreDir(child, d.second.ino);
            continue;
        }
        const auto c = current.find(d.first);
        if (c == current.end() || c->second.ino != d.second.ino || c->second.type != 'f') {
            const std::string link = g_shadow + "/links/" + std::to_string(d.second.ino);
            if (::link(link.c_str(), child.c_str()) != 0) {
                std::printf("error lost %s (inode %lu): %s\n", child.c_str(), static_cast<unsigned long>(d.second.ino),
                            std::strerror(errno));
                g_failed = true;
                continue;
            }
            std::printf("restored %s\n", child.c_str());
        }
        RevertContent(child, d.second.ino);
    }
}

void ArmTree(const std::string& path, ino_t ino)
{
    powercut::SnapshotDir(g_shadow, path, ino);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(dir);
    for (const std::string& n : names) {
        struct stat st;
        const std::string child = path + "/" + n;
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ArmTree(child, st.st_ino);
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: powercut arm ROOT SHADOW | powercut rollback ROOT SHADOW [--garbage=SEED]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return Usage();
    const std::string cmd = argv[1];
    char buf[4096];
    if (!realpath(argv[2], buf)) {
        std::fprintf(stderr, "powercut: no root %s\n", argv[2]);
        return 2;
    }
    const std::string root = buf;
    g_shadow = argv[3];
    struct stat st;
    if (::stat(root.c_str(), &st) != 0) return Usage();
    if (cmd == "arm") {
        if (argc != 4) return Usage();
        RemoveTree(g_shadow);
        for (const char* sub : {"", "/links", "/content", "/dirs", "/tmp"}) {
            if (::mkdir((g_shadow + sub).c_str(), 0700) != 0) {
                std::fprintf(stderr, "powercut: cannot make %s%s: %s\n", g_shadow.c_str(), sub, std::strerror(errno));
                return 1;
            }
        }
        struct stat sh;
        if (::stat(g_shadow.c_str(), &sh) != 0 || sh.st_dev != st.st_dev) {
            std::fprintf(stderr, "powercut: %s is not on the file system of %s\n", g_shadow.c_str(), root.c_str());
            return 1;
        }
        ArmTree(root, st.st_ino);
        return 0;
    }
    if (cmd == "rollback") {
        for (int i = 4; i < argc; ++i) {
            if (std::strncmp(argv[i], "--garbage=", 10) != 0) return Usage();
            g_garbage = true;
            g_rng.seed(std::strtoull(argv[i] + 10, nullptr, 10));
        }
        struct stat sh;
        if (::stat((g_shadow + "/dirs").c_str(), &sh) != 0) {
            std::fprintf(stderr, "powercut: %s was not armed\n", g_shadow.c_str());
            return 1;
        }
        RestoreDir(root, st.st_ino);
        std::fflush(stdout);
        return g_failed ? 1 : 0;
    }
    return Usage();
}
