// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Test-only tool of the power-cut simulation (store.h):
//
//   powercut arm ROOT SHADOW
//       empties SHADOW and records the whole tree under ROOT as durable.
//   powercut rollback ROOT SHADOW [--mode=MODE] [--seed=N] [--order=subset|prefix]
//       after the program that ran with the preloaded library was killed:
//       puts the tree into one state a disk could have kept. MODE is
//         truncate  every directory gets its durable listing (names made,
//                   renamed or removed since the directory's last sync are
//                   undone) and every changed file its durable content;
//                   bytes beyond the durable length are cut off (default);
//         garbage   as truncate, but bytes beyond the durable length stay,
//                   as random bytes (blocks allocated but never written);
//         pages     as truncate for the directories; of every file each
//                   4 KiB page that differs from its durable content is
//                   old or new at random, and the length old or new;
//         dirs      each directory change since the last sync of its
//                   directory kept or undone, one choice per inode (a
//                   rename over a file is one choice for both), either at
//                   random ("subset") or as the changes up to a random
//                   point of the change log ("prefix", what a journal
//                   keeps); file contents as truncate;
//         both      dirs and pages together.
//       N seeds the random choices (default 1); --order fixes the kind of
//       choice of dirs and both (else drawn from the seed). Prints a first
//       line "mode ..." with everything needed to repeat the rollback, then
//       one line per change ("removed", "restored", "reverted").
//       --garbage=N is short for --mode=garbage --seed=N.
//   powercut control SHADOW
//       prints the event counter and the last event of the control file.
//
// A file that the library never saw opened (made by mkstemp or tmpfile, or
// renamed in from outside the tree) and that was not there when the store
// was armed has no durable content: it is treated as made since and never
// synced.
//
// Exit code 0 on success, 2 on bad usage, 1 when the store is inconsistent
// (a durable name whose file is gone), which is a fault of the simulation.

#include <test/powercut/store_ops.h>

#include <algorithm>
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

constexpr size_t PAGE = 4096;

struct Entry {
    char type = 0; // 'f' or 'd'; 0: no entry
    ino_t ino = 0;
    bool operator==(const Entry& o) const { return type == o.type && (type == 'd' || ino == o.ino); }
    bool operator!=(const Entry& o) const { return !(*this == o); }
};

// One name of a directory in either state.
struct Slot {
    std::string dir;
    std::string name;
    Entry durable;
    Entry now;
    Entry target;
};

enum class Mode { TRUNCATE, GARBAGE, PAGES, DIRS, BOTH };

std::string g_shadow;
Mode g_mode = Mode::TRUNCATE;
std::mt19937_64 g_rng;
bool g_failed = false;

bool Bit() { return (g_rng() & 1) != 0; }

std::map<std::string, Entry> ParseListing(const std::string& text)
{
    std::map<std::string, Entry> listing;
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

// The durable listing of a directory; empty when made since arming and
// never synced.
std::map<std::string, Entry> DurableListing(ino_t ino)
{
    std::string text;
    if (!ino || !powercut::ReadWhole(g_shadow + "/dirs/" + std::to_string(ino), text)) return {};
    return ParseListing(text);
}

std::map<std::string, Entry> CurrentListing(const std::string& path)
{
    std::map<std::string, Entry> listing;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return listing;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        if (::lstat((path + "/" + e->d_name).c_str(), &st) != 0) continue;
        listing[e->d_name] = Entry{S_ISDIR(st.st_mode) ? 'd' : 'f', st.st_ino};
    }
    ::closedir(dir);
    return listing;
}

bool HasDurableListing(ino_t ino)
{
    return ::access((g_shadow + "/dirs/" + std::to_string(ino)).c_str(), F_OK) == 0;
}

// Collects every name of the tree in its durable and its present state.
void Gather(const std::string& path, ino_t durable_ino, bool present, std::vector<Slot>& slots)
{
    const std::map<std::string, Entry> durable = DurableListing(durable_ino);
    const std::map<std::string, Entry> now = present ? CurrentListing(path) : std::map<std::string, Entry>{};
    std::set<std::string> names;
    for (const auto& d : durable) names.insert(d.first);
    for (const auto& c : now) names.insert(c.first);
    for (const std::string& name : names) {
        Slot s;
        s.dir = path;
        s.name = name;
        if (durable.count(name)) s.durable = durable.at(name);
        if (now.count(name)) s.now = now.at(name);
        slots.push_back(s);
        if (s.durable.type != 'd' && s.now.type != 'd') continue;
        // A directory made since: its own listing counts once it was synced.
        const ino_t child_durable = s.durable.type == 'd' ? s.durable.ino
                                    : HasDurableListing(s.now.ino) ? s.now.ino : 0;
        Gather(path + "/" + name, child_durable, s.now.type == 'd', slots);
    }
}

// Union-find over inode numbers: the inodes of one rename over a file take
// one choice.
struct Groups {
    std::map<ino_t, ino_t> parent;
    std::map<ino_t, unsigned long long> last_event;
    ino_t Find(ino_t a)
    {
        auto it = parent.find(a);
        if (it == parent.end() || it->second == a) return a;
        return it->second = Find(it->second);
    }
    void Join(ino_t a, ino_t b)
    {
        a = Find(a);
        b = Find(b);
        if (a != b) parent[b] = a;
    }
};

// Decides, for the dirs modes, which inodes keep their present names.
// Returns the set of groups whose changes are kept.
std::set<ino_t> ChooseDirChanges(const std::vector<Slot>& slots, const std::string& order, Groups& groups)
{
    std::string text;
    powercut::ReadWhole(g_shadow + "/changes", text);
    std::vector<std::pair<unsigned long long, std::vector<ino_t>>> changes;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) break; // a torn last line: not noted
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        char* p = nullptr;
        const unsigned long long ev = std::strtoull(line.c_str(), &p, 10);
        std::vector<ino_t> inos;
        while (p && *p == ' ') {
            char* q = nullptr;
            inos.push_back(static_cast<ino_t>(std::strtoull(p + 1, &q, 10)));
            p = q;
        }
        if (inos.empty()) continue;
        changes.push_back({ev, inos});
        for (size_t i = 1; i < inos.size(); ++i) groups.Join(inos[0], inos[i]);
    }
    unsigned long long max_event = 0;
    for (const auto& c : changes) {
        for (ino_t i : c.second) groups.last_event[i] = c.first;
        max_event = std::max(max_event, c.first);
    }
    std::map<ino_t, unsigned long long> group_event;
    for (const auto& le : groups.last_event) {
        unsigned long long& g = group_event[groups.Find(le.first)];
        g = std::max(g, le.second);
    }
    const unsigned long long point = max_event ? g_rng() % (max_event + 1) : 0;
    if (order == "prefix") std::printf("order prefix %llu of %llu\n", point, max_event);

    std::set<ino_t> changed;
    for (const Slot& s : slots) {
        if (s.durable == s.now) continue;
        if (s.durable.type) changed.insert(groups.Find(s.durable.ino));
        if (s.now.type) changed.insert(groups.Find(s.now.ino));
    }
    std::set<ino_t> kept;
    for (ino_t g : changed) {
        const auto ev = group_event.find(g);
        const bool keep = order == "prefix" && ev != group_event.end() ? ev->second <= point : Bit();
        if (keep) kept.insert(g);
    }
    // A name that keeps its new inode cannot also keep its old one: the old
    // one's move or removal happened before (or with) the new one's arrival.
    for (bool changed_any = true; changed_any;) {
        changed_any = false;
        for (const Slot& s : slots) {
            if (s.durable == s.now || !s.now.type || !s.durable.type) continue;
            if (kept.count(groups.Find(s.now.ino)) && !kept.count(groups.Find(s.durable.ino))) {
                kept.insert(groups.Find(s.durable.ino));
                changed_any = true;
            }
        }
    }
    return kept;
}

void RemoveTree(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        for (const auto& c : CurrentListing(path)) RemoveTree(path + "/" + c.first);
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

// The bytes a loss of power leaves of a file whose durable content is
// `durable` and whose content now is `now`.
std::string Survivor(const std::string& path, const std::string& durable, const std::string& now)
{
    if (g_mode == Mode::GARBAGE) {
        std::string out = durable;
        if (now.size() > durable.size()) {
            std::string tail(now.size() - durable.size(), '\0');
            for (char& c : tail) c = static_cast<char>(g_rng());
            out += tail;
            std::printf("reverted %s %zu garbage %zu\n", path.c_str(), durable.size(), tail.size());
        } else {
            std::printf("reverted %s %zu of %zu\n", path.c_str(), durable.size(), now.size());
        }
        return out;
    }
    if (g_mode != Mode::PAGES && g_mode != Mode::BOTH) {
        std::printf("reverted %s %zu of %zu\n", path.c_str(), durable.size(), now.size());
        return durable;
    }
    // Each differing page old or new: bytes past a file's end read as zeros
    // (allocated, never written) in either state.
    const size_t len = durable.size() == now.size() || Bit() ? now.size() : durable.size();
    std::string out(len, '\0');
    size_t differing = 0, taken = 0;
    for (size_t off = 0; off < len; off += PAGE) {
        const size_t n = std::min(PAGE, len - off);
        std::string oldp(n, '\0'), newp(n, '\0');
        if (off < durable.size()) oldp.replace(0, std::min(n, durable.size() - off), durable, off, std::min(n, durable.size() - off));
        if (off < now.size()) newp.replace(0, std::min(n, now.size() - off), now, off, std::min(n, now.size() - off));
        bool take_new = false;
        if (oldp != newp) {
            ++differing;
            take_new = Bit();
            taken += take_new;
        }
        out.replace(off, n, take_new ? newp : oldp);
    }
    std::printf("reverted %s length %zu (durable %zu, now %zu) pages new %zu of %zu\n", path.c_str(), len,
                durable.size(), now.size(), taken, differing);
    return out;
}

void RevertContent(const std::string& path, ino_t ino)
{
    std::string durable;
    if (!powercut::ReadWhole(g_shadow + "/content/" + std::to_string(ino), durable)) {
        // Never opened for writing through the library: unchanged when it
        // was there at arming (or in a durable listing since), else made by
        // a path the library does not see and never synced.
        if (::access((g_shadow + "/links/" + std::to_string(ino)).c_str(), F_OK) == 0) return;
        durable.clear();
    }
    std::string now;
    powercut::ReadWhole(path, now);
    if (now == durable) return;
    const std::string out = Survivor(path, durable, now);
    if (out == now) return;
    const int fd = powercut::RawOpen(path.c_str(), O_WRONLY);
    if (fd < 0) {
        std::printf("error cannot open %s\n", path.c_str());
        g_failed = true;
        return;
    }
    const bool ok = WriteAt(fd, out.data(), out.size(), 0) && ::ftruncate(fd, static_cast<off_t>(out.size())) == 0;
    ::close(fd);
    if (!ok) {
        std::printf("error cannot write %s\n", path.c_str());
        g_failed = true;
    }
}

// Puts every name into its target state, parents before children.
void Apply(std::vector<Slot>& slots)
{
    std::set<std::string> gone_dirs; // directories absent from the target
    std::set<ino_t> files_done;
    std::vector<std::pair<std::string, ino_t>> files;
    for (Slot& s : slots) {
        const std::string path = s.dir + "/" + s.name;
        const bool parent_gone = std::any_of(gone_dirs.begin(), gone_dirs.end(), [&](const std::string& g) {
            return s.dir == g || s.dir.compare(0, g.size() + 1, g + "/") == 0;
        });
        if (parent_gone) continue;
        if (s.now.type && s.target != s.now) {
            RemoveTree(path);
            std::printf("removed %s\n", path.c_str());
        }
        if (!s.target.type) {
            if (s.now.type == 'd' || s.durable.type == 'd') gone_dirs.insert(path);
            continue;
        }
        if (s.target.type == 'd') {
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0) {
                ::mkdir(path.c_str(), 0700);
                std::printf("restored %s\n", path.c_str());
            }
            continue;
        }
        if (s.target != s.now) {
            const std::string link = g_shadow + "/links/" + std::to_string(s.target.ino);
            if (::link(link.c_str(), path.c_str()) != 0) {
                std::printf("error lost %s (inode %lu): %s\n", path.c_str(), static_cast<unsigned long>(s.target.ino),
                            std::strerror(errno));
                g_failed = true;
                continue;
            }
            std::printf("restored %s\n", path.c_str());
        }
        if (files_done.insert(s.target.ino).second) files.push_back({path, s.target.ino});
    }
    for (const auto& f : files) {
        struct stat st;
        if (::lstat(f.first.c_str(), &st) == 0 && S_ISREG(st.st_mode)) RevertContent(f.first, f.second);
    }
}

void ArmTree(const std::string& path, ino_t ino)
{
    powercut::SnapshotDir(g_shadow, path, ino, true);
    for (const auto& c : CurrentListing(path)) {
        if (c.second.type == 'd') ArmTree(path + "/" + c.first, c.second.ino);
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: powercut arm ROOT SHADOW | powercut rollback ROOT SHADOW [--mode=truncate|garbage|pages|dirs|both] "
                         "[--seed=N] [--order=subset|prefix] | powercut control SHADOW\n");
    return 2;
}

int Control(const std::string& shadow)
{
    std::string data;
    if (!powercut::ReadWhole(shadow + "/control", data) || data.size() < sizeof(powercut::Control)) {
        std::fprintf(stderr, "powercut: no control file in %s\n", shadow.c_str());
        return 1;
    }
    powercut::Control c;
    std::memcpy(&c, data.data(), sizeof(c));
    c.last[sizeof(c.last) - 1] = '\0';
    std::printf("events %llu stop %llu last %s\n", static_cast<unsigned long long>(c.events),
                static_cast<unsigned long long>(c.stop_at), c.last);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "control") return Control(argv[2]);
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
        if (!powercut::PutEntry(g_shadow, "", "control", std::string(powercut::CONTROL_SIZE, '\0'))) {
            std::fprintf(stderr, "powercut: cannot make the control file\n");
            return 1;
        }
        ArmTree(root, st.st_ino);
        return 0;
    }
    if (cmd != "rollback") return Usage();
    std::string mode = "truncate", order;
    unsigned long long seed = 1;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--garbage=", 0) == 0) {
            mode = "garbage";
            seed = std::strtoull(a.c_str() + 10, nullptr, 10);
        } else if (a.rfind("--mode=", 0) == 0) {
            mode = a.substr(7);
        } else if (a.rfind("--seed=", 0) == 0) {
            seed = std::strtoull(a.c_str() + 7, nullptr, 10);
        } else if (a.rfind("--order=", 0) == 0) {
            order = a.substr(8);
            if (order != "subset" && order != "prefix") return Usage();
        } else {
            return Usage();
        }
    }
    const std::map<std::string, Mode> modes = {{"truncate", Mode::TRUNCATE}, {"garbage", Mode::GARBAGE},
                                               {"pages", Mode::PAGES},       {"dirs", Mode::DIRS},
                                               {"both", Mode::BOTH}};
    if (!modes.count(mode)) return Usage();
    g_mode = modes.at(mode);
    g_rng.seed(seed);
    const bool dir_choices = g_mode == Mode::DIRS || g_mode == Mode::BOTH;
    if (dir_choices && order.empty()) order = Bit() ? "prefix" : "subset";
    std::printf("mode %s seed %llu%s%s\n", mode.c_str(), seed, dir_choices ? " order " : "", dir_choices ? order.c_str() : "");
    struct stat sh;
    if (::stat((g_shadow + "/dirs").c_str(), &sh) != 0) {
        std::fprintf(stderr, "powercut: %s was not armed\n", g_shadow.c_str());
        return 1;
    }
    std::vector<Slot> slots;
    Gather(root, st.st_ino, true, slots);
    Groups groups;
    const std::set<ino_t> kept = dir_choices ? ChooseDirChanges(slots, order, groups) : std::set<ino_t>{};
    for (Slot& s : slots) {
        if (s.durable == s.now) {
            s.target = s.now;
        } else if (s.now.type && kept.count(groups.Find(s.now.ino))) {
            s.target = s.now;
        } else if (s.durable.type && !kept.count(groups.Find(s.durable.ino))) {
            s.target = s.durable;
        }
    }
    Apply(slots);
    std::fflush(stdout);
    return g_failed ? 1 : 0;
}
