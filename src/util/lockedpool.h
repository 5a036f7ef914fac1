// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SUPPORT_LOCKEDPOOL_H
#define VESTRALON_SUPPORT_LOCKEDPOOL_H

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>

// Memory for secrets (passphrases, private keys, keying material) that is
// kept out of swap and out of core dumps. Pages are obtained and locked in
// bulk by a LockedPageAllocator, carved into 16-byte aligned chunks by Arenas
// of 256 KiB, and handed out by the process-wide LockedPoolManager. Most code
// reaches it only through secure_allocator (support/allocators/secure.h).

// The operating system's page locking.
class LockedPageAllocator
{
public:
    virtual ~LockedPageAllocator() {}

    // Allocates pages of at least `len` bytes and tries to lock them. Returns
    // their address and sets *lockingSuccess to whether locking worked, or
    // returns null when no memory could be had (*lockingSuccess untouched).
    virtual void* AllocateLocked(size_t len, bool* lockingSuccess) = 0;

    // Wipes, unlocks and releases pages from AllocateLocked; `addr` and `len`
    // are the values given to and returned by it.
    virtual void FreeLocked(void* addr, size_t len) = 0;

    // The number of bytes this process may lock; the largest size_t when no
    // limit is known.
    virtual size_t GetLimit() = 0;
};

// Linux pages: mmap, mlock and MADV_DONTDUMP; wiped, munlocked and unmapped
// on release. GetLimit reports the soft RLIMIT_MEMLOCK.
class PosixLockedPageAllocator : public LockedPageAllocator
{
public:
    PosixLockedPageAllocator();
    void* AllocateLocked(size_t len, bool* lockingSuccess) override;
    void FreeLocked(void* addr, size_t len) override;
    size_t GetLimit() override;

private:
    size_t page_size;
};

// A fixed range of memory managed as chunks. Every byte of the range is in
// exactly one free or used chunk; free chunks never touch each other.
// Allocation is first fit in address order, cut from the top of the chunk.
// Not thread-safe: LockedPool serialises all access.
class Arena
{
public:
    // Manages [base, base + size). `alignment` must be a power of two.
    Arena(void* base, size_t size, size_t alignment);
    virtual ~Arena();

    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    struct Stats {
        size_t used;
        size_t free;
        size_t total;
        size_t chunks_used;
        size_t chunks_free;
    };

    // Returns the start of a new chunk of `size` bytes rounded up to the
    // alignment, or null when the rounded size is 0 or no free chunk is large
    // enough.
    void* alloc(size_t size);

    // Returns the chunk that starts at `ptr` to the free space, merging it with
    // free neighbours. A null pointer is ignored. Throws std::runtime_error
    // "Arena: invalid or double free" when `ptr` is not the start of a used
    // chunk; the arena is then unchanged.
    void free(void* ptr);

    Stats stats() const;

    // True when base <= ptr < end.
    bool addressInArena(void* ptr) const { return ptr >= base && ptr < end; }

private:
    // Chunk start -> size in bytes.
    std::map<char*, size_t> chunks_free;
    std::map<char*, size_t> chunks_used;
    char* base;
    char* end;
    size_t alignment;
};

// A growing list of arenas behind one mutex. Arenas are only ever added; the
// pool releases their pages when it is destroyed.
class LockedPool
{
public:
    // Size of each arena and the largest single request.
    static const size_t ARENA_SIZE = 256 * 1024;
    static const size_t ARENA_ALIGN = 16;

    // Called when the pages of a new arena could not be locked. Returning true
    // keeps the (swappable) pages in use, false gives them back and fails the
    // allocation.
    typedef bool (*LockingFailed_Callback)();

    struct Stats {
        size_t used;
        size_t free;
        size_t total;
        size_t locked; // cumulative bytes successfully locked
        size_t chunks_used;
        size_t chunks_free;
    };

    // Takes ownership of `allocator`; `lf_cb` may be null (unlocked pages are
    // then kept).
    explicit LockedPool(std::unique_ptr<LockedPageAllocator> allocator, LockingFailed_Callback lf_cb = nullptr);
    ~LockedPool();

    LockedPool(const LockedPool&) = delete;
    LockedPool& operator=(const LockedPool&) = delete;

    // Returns at least `size` bytes, or null for a size of 0, above
    // ARENA_SIZE, or when no arena can be obtained from the system.
    void* alloc(size_t size);

    // Gives back memory from alloc. Throws std::runtime_error "LockedPool:
    // invalid address not pointing to any arena" when no arena holds `ptr`
    // (null included), or the arena's "Arena: invalid or double free".
    void free(void* ptr);

    Stats stats() const;

private:
    // Arena over pages of the page allocator, which it gives back when
    // destroyed.
    class LockedPageArena : public Arena
    {
    public:
        LockedPageArena(LockedPageAllocator* allocator, void* base, size_t size, size_t align);
        ~LockedPageArena() override;

    private:
        void* base;
        size_t size;
        LockedPageAllocator* allocator; // not owned
    };

    // Adds one arena; returns whether it did. Called with `mutex` held.
    bool new_arena(size_t size, size_t align);

    // Declared first so it outlives the arenas.
    std::unique_ptr<LockedPageAllocator> allocator;
    // Guarded by mutex.
    std::list<LockedPageArena> arenas;
    LockingFailed_Callback lf_cb;
    size_t cumulative_bytes_locked;
    // Taken alone: nothing else is locked while it is held, except the log
    // mutex for the one-time warning that locking failed.
    mutable std::mutex mutex;
};

// The single pool of the process, created on first use and destroyed at exit.
// When the system refuses to lock pages, the pages are used anyway and one
// warning per process is logged that secrets may reach swap.
class LockedPoolManager : public LockedPool
{
public:
    static LockedPoolManager& Instance()
    {
        std::call_once(LockedPoolManager::init_flag, LockedPoolManager::CreateInstance);
        return *LockedPoolManager::_instance;
    }

private:
    explicit LockedPoolManager(std::unique_ptr<LockedPageAllocator> allocator);

    static void CreateInstance();
    // Keeps the unlocked pages (returns true) after logging the warning once.
    static bool LockingFailed();

    static LockedPoolManager* _instance;
    static std::once_flag init_flag;
};

#endif // VESTRALON_SUPPORT_LOCKEDPOOL_H
