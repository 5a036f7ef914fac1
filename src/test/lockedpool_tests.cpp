// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/memory.h>
#include <util/lockedpool.h>
#include <util/logging.h>
#include <util/secure_allocator.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const size_t ARENA = LockedPool::ARENA_SIZE;

// Heap-backed pages with a switch for refusing the lock, an optional limit,
// and a cap on how many allocations it grants. Counts what the pool does.
class TestPageAllocator : public LockedPageAllocator
{
public:
    // Kept outside the allocator because the pool takes ownership of the allocator by unique_ptr.
    // A test can then still read the counts after the pool and its allocator are gone.
    struct Counters {
        int allocated = 0;
        int freed = 0;
    };
    TestPageAllocator(Counters& c, bool lock_ok, size_t limit = SIZE_MAX, int max_allocs = 1000)
        : counters(c), lock_ok(lock_ok), limit(limit), max_allocs(max_allocs) {}

    void* AllocateLocked(size_t len, bool* lockingSuccess) override
    {
        // Past the cap, the call returns before touching the count or *lockingSuccess, so
        // `allocated` holds granted requests only.
        if (counters.allocated >= max_allocs) return nullptr;
        ++counters.allocated;
        *lockingSuccess = lock_ok;
        // aligned_alloc wants a size that is a multiple of the alignment, so the length is rounded
        // up to whole 4096-byte blocks: 100 becomes 4096, 4097 becomes 8192.
        return std::aligned_alloc(4096, (len + 4095) / 4096 * 4096);
    }
    void FreeLocked(void* addr, size_t len) override
    {
        ++counters.freed;
        std::free(addr);
    }
    size_t GetLimit() override { return limit; }

private:
    Counters& counters;
    bool lock_ok;
    size_t limit;
    int max_allocs;
};

// Runs f and returns the message of the std::runtime_error it throws. A call that does not throw
// yields the marker text instead, so a plain string comparison covers both the throw and its
// wording. Exceptions of other types pass through to gtest.
std::string ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

// Owns the memory that an Arena under test manages. Declare it before the arena, so that it is
// destroyed after it. The 16-byte alignment matches the one the tests pass to Arena.
struct ArenaBuffer {
    ArenaBuffer() : mem(static_cast<char*>(std::aligned_alloc(16, ARENA))) {}
    ~ArenaBuffer() { std::free(mem); }
    char* mem;
};

// The VmFlags of the mapping holding `addr`, from /proc/self/smaps ("lo":
// locked, "dd": not dumped).
std::string MappingFlags(const void* addr)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    // Remembers whether the last address-range header covered `addr`. The attribute lines that
    // follow a header leave it unchanged, until the VmFlags line of that mapping is reached.
    bool inside = false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    while (std::getline(smaps, line)) {
        unsigned long lo, hi;
        char dash;
        std::istringstream head(line);
        if (line.find("VmFlags:") == 0) {
            // Dropping the 8 characters of "VmFlags:" keeps the blank after the colon, and another
            // blank is added at the end. Each flag can therefore be searched for as " lo ", even
            // the first or last one.
            if (inside) return line.substr(8) + " ";
        } else if ((head >> std::hex >> lo >> dash >> hi) && dash == '-') {
            // The end of a mapping is exclusive. The test for the dash keeps out attribute lines
            // that begin with a hex digit, such as "AnonHugePages:", where "A" would parse as a
            // number.
            inside = a >= lo && a < hi;
        }
    }
    // Reached when no mapping holds the address, which is how a caller can tell that pages were
    // unmapped.
    return "";
}

// Only the presence of the variable counts; its value is not looked at.
bool LockingRefusedRun() { return std::getenv("VESTRALON_EXPECT_MEMLOCK_REFUSED") != nullptr; }

} // namespace

TEST(ArenaTests, FirstAllocationIsCutFromTheTop)
{
    ArenaBuffer buf;
    Arena arena(buf.mem, ARENA, 16);
    EXPECT_EQ(arena.alloc(0), nullptr);
    EXPECT_EQ(arena.alloc(ARENA + 1), nullptr);
    EXPECT_EQ(arena.alloc(SIZE_MAX), nullptr); // rounds past the top of size_t

    void* p = arena.alloc(1);
    // One byte is rounded up to the 16-byte alignment and taken from the end of the free chunk, so
    // the remainder still starts at buf.mem.
    EXPECT_EQ(p, buf.mem + ARENA - 16);
    Arena::Stats s = arena.stats();
    EXPECT_EQ(s.used, 16u);
    EXPECT_EQ(s.free, ARENA - 16);
    EXPECT_EQ(s.total, ARENA);
    EXPECT_EQ(s.chunks_used, 1u);
    EXPECT_EQ(s.chunks_free, 1u);
    EXPECT_TRUE(arena.addressInArena(buf.mem));
    EXPECT_TRUE(arena.addressInArena(buf.mem + ARENA - 1));
    EXPECT_FALSE(arena.addressInArena(buf.mem + ARENA));

    // The rest fits exactly; then nothing is left.
    void* rest = arena.alloc(ARENA - 16);
    EXPECT_EQ(rest, buf.mem);
    EXPECT_EQ(arena.stats().chunks_free, 0u);
    EXPECT_EQ(arena.alloc(1), nullptr);
}

TEST(ArenaTests, FreedNeighboursMerge)
{
    // Layout after allocating A, B, C: [rest][C][B][A]. For each order of
    // freeing: the free-chunk count after each step.
    struct Case {
        int order[3];
        size_t free_chunks[3];
    };
    // Example for order 0, 2, 1: freeing A leaves [rest] and [A] apart, giving 2. Freeing C joins
    // it to the rest, still 2. Freeing B closes the gap between both, giving 1.
    const Case cases[] = {
        {{0, 1, 2}, {2, 2, 1}}, {{0, 2, 1}, {2, 2, 1}}, {{1, 0, 2}, {2, 2, 1}},
        {{1, 2, 0}, {2, 1, 1}}, {{2, 0, 1}, {1, 2, 1}}, {{2, 1, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        ArenaBuffer buf;
        Arena arena(buf.mem, ARENA, 16);
        void* chunk[3] = {arena.alloc(100), arena.alloc(16), arena.alloc(33)};
        // The requests rounded up to multiples of 16: 100 to 112, 16 to 16 and 33 to 48. The
        // statistics count these rounded sizes.
        const size_t sizes[3] = {112, 16, 48};
        size_t used = 112 + 16 + 48;
        for (int step = 0; step < 3; ++step) {
            arena.free(chunk[c.order[step]]);
            used -= sizes[c.order[step]];
            Arena::Stats s = arena.stats();
            EXPECT_EQ(s.used, used) << "order " << c.order[0] << c.order[1] << c.order[2] << " step " << step;
            EXPECT_EQ(s.free, ARENA - used);
            EXPECT_EQ(s.chunks_free, c.free_chunks[step]) << "order " << c.order[0] << c.order[1] << c.order[2] << " step " << step;
            EXPECT_EQ(s.chunks_used, size_t(2 - step));
        }
        // Everything merged back into one chunk: the whole arena fits again.
        EXPECT_EQ(arena.alloc(ARENA), buf.mem);
    }
}

TEST(ArenaTests, InvalidFreeThrowsAndChangesNothing)
{
    ArenaBuffer buf;
    Arena arena(buf.mem, ARENA, 16);
    char* a = static_cast<char*>(arena.alloc(64));
    char* b = static_cast<char*>(arena.alloc(64));
    arena.free(b);
    // Arena ignores a null pointer, whereas LockedPool::free throws for one, as the InvalidFree
    // test checks.
    arena.free(nullptr);
    Arena::Stats before = arena.stats();
    // Three ways to be wrong: a chunk already freed, an address inside a live chunk, and the start
    // of a chunk that is free and was not handed out.
    for (void* bad : {static_cast<void*>(b), static_cast<void*>(a + 16), static_cast<void*>(buf.mem)}) {
        EXPECT_EQ(ErrorText([&] { arena.free(bad); }), "Arena: invalid or double free");
        Arena::Stats after = arena.stats();
        EXPECT_EQ(after.used, before.used);
        EXPECT_EQ(after.chunks_free, before.chunks_free);
        EXPECT_EQ(after.chunks_used, before.chunks_used);
    }
    arena.free(a);
    EXPECT_EQ(arena.stats().chunks_free, 1u);
}

TEST(ArenaTests, RandomWorkloadKeepsChunksDisjoint)
{
    // Each live chunk is filled with its own byte; a chunk handed out twice
    // or overlapping another shows up as a changed byte when it is freed.
    ArenaBuffer buf;
    Arena arena(buf.mem, ARENA, 16);
    // The fixed seed makes a failing sequence repeatable.
    std::mt19937 rng(42);
    struct Live {
        unsigned char* p;
        size_t size;
        unsigned char tag;
    };
    std::vector<Live> live;
    size_t used = 0;
    for (int i = 0; i < 20000; ++i) {
        // Allocates about two times out of three, and whenever nothing is live, so the arena tends
        // to fill up while frees punch holes into it at random places.
        if (live.empty() || rng() % 3 != 0) {
            size_t size = 1 + rng() % 2000;
            auto* p = static_cast<unsigned char*>(arena.alloc(size));
            // A null result is legitimate here: no free chunk is large enough. Nothing was
            // recorded, so the bookkeeping below stays in step.
            if (!p) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            ASSERT_TRUE(arena.addressInArena(p) && arena.addressInArena(p + size - 1));
            unsigned char tag = static_cast<unsigned char>(rng());
            std::memset(p, tag, size);
            live.push_back({p, size, tag});
            // Mirrors the arena's rounding, so a 17-byte request counts as 32. The branch that
            // frees must subtract the same figure.
            used += (size + 15) / 16 * 16;
        } else {
            size_t k = rng() % live.size();
            Live l = live[k];
            // Removes entry k by moving the last one into its place. The entry was copied to `l`
            // first, because this overwrites it.
            live[k] = live.back();
            live.pop_back();
            for (size_t j = 0; j < l.size; ++j) ASSERT_EQ(l.p[j], l.tag);
            arena.free(l.p);
            used -= (l.size + 15) / 16 * 16;
        }
        Arena::Stats s = arena.stats();
        ASSERT_EQ(s.used, used);
        ASSERT_EQ(s.total, ARENA);
        ASSERT_EQ(s.chunks_used, live.size());
    }
    // With the survivors returned in whatever order they are stored, the fragments must still
    // merge into one chunk.
    for (const Live& l : live) arena.free(l.p);
    EXPECT_EQ(arena.stats().chunks_free, 1u);
}

TEST(LockedPoolTests, RequestSizes)
{
    TestPageAllocator::Counters n;
    LockedPool pool(std::make_unique<TestPageAllocator>(n, true));
    EXPECT_EQ(pool.alloc(0), nullptr);
    EXPECT_EQ(pool.alloc(ARENA + 1), nullptr);
    EXPECT_EQ(n.allocated, 0); // refused before any arena is made

    void* small = pool.alloc(1);
    ASSERT_NE(small, nullptr);
    // The largest request does not fit beside `small`: it takes a new arena.
    void* whole = pool.alloc(ARENA);
    ASSERT_NE(whole, nullptr);
    LockedPool::Stats s = pool.stats();
    EXPECT_EQ(n.allocated, 2);
    EXPECT_EQ(s.total, 2 * ARENA);
    EXPECT_EQ(s.used, ARENA + 16);
    EXPECT_EQ(s.chunks_used, 2u);
    // The free chunk is what remains of the first arena beside `small`; the second arena is
    // completely used.
    EXPECT_EQ(s.chunks_free, 1u);
    EXPECT_EQ(s.locked, 2 * ARENA);

    pool.free(whole);
    pool.free(small);
    s = pool.stats();
    EXPECT_EQ(s.used, 0u);
    EXPECT_EQ(s.total, 2 * ARENA); // arenas are kept
    // One per arena: chunks merge within an arena but not across two of them.
    EXPECT_EQ(s.chunks_free, 2u);
}

TEST(LockedPoolTests, InvalidFree)
{
    TestPageAllocator::Counters n;
    LockedPool pool(std::make_unique<TestPageAllocator>(n, true));
    int outside;
    const std::string no_arena = "LockedPool: invalid address not pointing to any arena";
    EXPECT_EQ(ErrorText([&] { pool.free(&outside); }), no_arena); // before any arena
    char* p = static_cast<char*>(pool.alloc(32));
    EXPECT_EQ(ErrorText([&] { pool.free(&outside); }), no_arena);
    EXPECT_EQ(ErrorText([&] { pool.free(nullptr); }), no_arena);
    // This address lies inside an arena, so the pool's own check passes and the arena rejects it,
    // hence the different message.
    EXPECT_EQ(ErrorText([&] { pool.free(p + 16); }), "Arena: invalid or double free");
    pool.free(p);
    EXPECT_EQ(ErrorText([&] { pool.free(p); }), "Arena: invalid or double free");
    EXPECT_EQ(pool.stats().used, 0u);
}

// The callback's answer decides what happens to pages that could not be locked: true keeps them in
// use, false makes the allocation fail.
bool KeepUnlocked() { return true; }
bool RefuseUnlocked() { return false; }

TEST(LockedPoolTests, LockingOutcomes)
{
    struct Case {
        const char* name;
        bool lock_ok;
        LockedPool::LockingFailed_Callback cb;
        bool alloc_ok;
        size_t locked_after_two_arenas;
    };
    const Case cases[] = {
        {"locked", true, nullptr, true, 2 * ARENA},
        {"refused, kept by callback", false, &KeepUnlocked, true, 0},
        {"refused, no callback", false, nullptr, true, 0},
        {"refused, rejected by callback", false, &RefuseUnlocked, false, 0},
    };
    for (const Case& c : cases) {
        TestPageAllocator::Counters n;
        {
            LockedPool pool(std::make_unique<TestPageAllocator>(n, c.lock_ok), c.cb);
            // Each request is as large as an arena, so two of them force two arenas and the
            // locking outcome is met twice.
            void* a = pool.alloc(ARENA);
            void* b = pool.alloc(ARENA);
            EXPECT_EQ(a != nullptr && b != nullptr, c.alloc_ok) << c.name;
            LockedPool::Stats s = pool.stats();
            EXPECT_EQ(s.locked, c.locked_after_two_arenas) << c.name;
            EXPECT_EQ(s.total, c.alloc_ok ? 2 * ARENA : 0) << c.name;
            // Rejected pages go straight back.
            EXPECT_EQ(n.freed, c.alloc_ok ? 0 : 2) << c.name;
        }
        EXPECT_EQ(n.freed, n.allocated) << c.name; // the pool gives back every arena
    }
}

TEST(LockedPoolTests, NoPagesFromTheSystem)
{
    TestPageAllocator::Counters n;
    // The final argument grants a single allocation, so the pool cannot get a second arena.
    LockedPool pool(std::make_unique<TestPageAllocator>(n, true, SIZE_MAX, 1));
    void* a = pool.alloc(ARENA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.alloc(16), nullptr);
    pool.free(a);
    EXPECT_NE(pool.alloc(16), nullptr); // room again in the existing arena
}

TEST(LockedPoolTests, FirstArenaFitsTheLockLimit)
{
    struct Case {
        size_t limit;
        size_t first_arena;
    };
    const Case cases[] = {
        {0, ARENA},             // 0: no usable limit, full size
        {65536, 65536},         // a tight limit shrinks the first arena
        {65536 + 7, 65536},     // ... to a multiple of the alignment
        {ARENA + 1, ARENA},     // a roomy limit changes nothing
        {SIZE_MAX, ARENA},
    };
    for (const Case& c : cases) {
        TestPageAllocator::Counters n;
        LockedPool pool(std::make_unique<TestPageAllocator>(n, true, c.limit));
        // Arenas are made on demand, so a small request is needed before the size of the first one
        // shows up in the statistics. It also stays allocated, which forces the next request into
        // a new arena.
        ASSERT_NE(pool.alloc(16), nullptr);
        EXPECT_EQ(pool.stats().total, c.first_arena) << c.limit;
        // Later arenas are full size whatever the limit.
        ASSERT_NE(pool.alloc(ARENA), nullptr);
        EXPECT_EQ(pool.stats().total, c.first_arena + ARENA) << c.limit;
    }
}

TEST(LockedPoolTests, ConcurrentUse)
{
    TestPageAllocator::Counters n;
    LockedPool pool(std::make_unique<TestPageAllocator>(n, true));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread fills its chunks with its own number. A chunk given to two threads at once
        // would show the other's number when checked. A failed ASSERT inside the lambda ends only
        // that thread's function.
        threads.emplace_back([&pool, t] {
            std::vector<unsigned char*> mine;
            for (int i = 0; i < 2000; ++i) {
                auto* p = static_cast<unsigned char*>(pool.alloc(48));
                ASSERT_NE(p, nullptr);
                std::memset(p, t, 48);
                mine.push_back(p);
                // Freeing the oldest chunk after every third allocation mixes frees with
                // allocations across threads, while each thread's holdings keep growing.
                if (i % 3 == 2) {
                    for (int j = 0; j < 48; ++j) ASSERT_EQ(mine.front()[j], t);
                    pool.free(mine.front());
                    mine.erase(mine.begin());
                }
            }
            for (unsigned char* p : mine) pool.free(p);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(pool.stats().used, 0u);
}

TEST(PosixLockedPageAllocatorTests, PagesAreLockedAndNotDumped)
{
    if (LockingRefusedRun()) GTEST_SKIP() << "locking is refused in this run";
    PosixLockedPageAllocator allocator;
    // Starts as the opposite of the expected result, so the check below proves that the allocator
    // wrote it.
    bool locked = false;
    void* p = allocator.AllocateLocked(100, &locked);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(locked);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % GetSystemPageSize(), 0u);
    std::memset(p, 0xA5, 100);
    const std::string flags = MappingFlags(p);
    EXPECT_NE(flags.find(" lo "), std::string::npos) << flags;
    EXPECT_NE(flags.find(" dd "), std::string::npos) << flags;
    allocator.FreeLocked(p, 100);
    EXPECT_EQ(MappingFlags(p).find(" dd "), std::string::npos); // unmapped

    struct rlimit rlim;
    ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &rlim), 0);
    // An unlimited resource limit is reported as SIZE_MAX; otherwise the soft limit is passed on
    // in bytes.
    EXPECT_EQ(allocator.GetLimit(), rlim.rlim_cur == RLIM_INFINITY ? SIZE_MAX : size_t(rlim.rlim_cur));
}

TEST(SecureAllocatorTests, ContainersUseThePoolAndWipe)
{
    typedef std::vector<unsigned char, secure_allocator<unsigned char> > SecureBytes;
    LockedPool& pool = LockedPoolManager::Instance();
    EXPECT_EQ(&pool, &LockedPoolManager::Instance());
    const size_t used_before = pool.stats().used;
    {
        SecureString pass("correct horse battery staple, long enough to leave the small-string buffer");
        SecureBytes key(32, 0x42);
        // A lower bound, because the string also stores a terminator and the pool rounds sizes up.
        EXPECT_GE(pool.stats().used, used_before + 32 + pass.size());
        EXPECT_EQ(pass.substr(0, 7), "correct");
    }
    EXPECT_EQ(pool.stats().used, used_before);

    secure_allocator<unsigned char> alloc;
    unsigned char* p = alloc.allocate(64);
    std::memset(p, 0x5A, 64);
    alloc.deallocate(p, 64);
    // The chunk stays mapped inside its arena: it must read back as zeros.
    EXPECT_EQ(std::count(p, p + 64, 0), 64);
    alloc.deallocate(nullptr, 0);

    EXPECT_THROW(alloc.allocate(ARENA + 1), std::bad_alloc);
    EXPECT_THROW(alloc.allocate(0), std::bad_alloc);
    // SIZE_MAX / 4 elements of 8 bytes need more bytes than size_t can express, so the
    // multiplication must not be allowed to wrap into a request that looks valid.
    EXPECT_THROW(secure_allocator<uint64_t>().allocate(SIZE_MAX / 4), std::bad_alloc);
    EXPECT_THROW(SecureBytes(ARENA + 1), std::bad_alloc);
    EXPECT_EQ(pool.stats().used, used_before);
}

// Run by ctest as lockedpool_locking_refused, under prlimit --memlock=0:0
// without CAP_IPC_LOCK, so the kernel refuses every mlock.
TEST(LockingRefused, PoolStillAllocatesAndWarnsOnce)
{
    if (!LockingRefusedRun()) GTEST_SKIP() << "needs the refused-locking run";
    struct rlimit rlim;
    ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &rlim), 0);
    // Confirms that the limit really is zero, since the environment variable alone does not make
    // the kernel refuse.
    ASSERT_EQ(rlim.rlim_cur, 0u);

    PosixLockedPageAllocator allocator;
    bool locked = true;
    void* p = allocator.AllocateLocked(1, &locked);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(locked);
    EXPECT_NE(MappingFlags(p).find(" dd "), std::string::npos); // still kept out of dumps
    allocator.FreeLocked(p, 1);

    // The captured output is compared as a whole, so log lines must go to the console and carry no
    // timestamp.
    fPrintToConsole = true;
    fLogTimestamps = false;
    testing::internal::CaptureStdout();
    std::vector<void*> chunks;
    {
        secure_allocator<unsigned char> alloc;
        chunks.push_back(alloc.allocate(ARENA)); // first arena
        chunks.push_back(alloc.allocate(ARENA)); // second arena, refused again
        SecureString pass(100, 'x');
        LockedPool::Stats s = LockedPoolManager::Instance().stats();
        EXPECT_EQ(s.locked, 0u);
        // The two large chunks fill an arena each, so the string needs a third.
        EXPECT_EQ(s.total, 3 * ARENA);
        // The string takes 100 characters plus a terminator, 101 bytes, which round up to 112.
        EXPECT_EQ(s.used, 2 * ARENA + 112);
        for (void* c : chunks) alloc.deallocate(static_cast<unsigned char*>(c), ARENA);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string warning = "Warning: could not lock memory pages for secrets (locked-memory limit too low?); "
                                "keys and passphrases may be written to swap. Raise the limit (ulimit -l) to prevent this.\n";
    // Three arenas were refused their lock, yet the text must appear exactly once. This also
    // requires that nothing earlier in the process has already triggered the warning.
    EXPECT_EQ(out, warning);
}
