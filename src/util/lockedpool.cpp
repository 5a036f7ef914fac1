// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/lockedpool.h>

#include <compat/memory.h>
#include <support/cleanse.h>
#include <util/logging.h>

#include <atomic>
#include <iterator>
#include <stdexcept>

// Serves small requests from pages that were locked in bulk. A request goes, under the pool's
// mutex, to the arenas in order of creation; when none has room, a new arena is built on pages
// from the page allocator and tried next. Each arena keeps its chunk sizes in two address-ordered
// maps outside the memory it manages. Freeing a chunk only changes those maps; pages are wiped
// when they go back to the system.
LockedPoolManager* LockedPoolManager::_instance = nullptr;
std::once_flag LockedPoolManager::init_flag;

// Works only for a power of two, since it clears the low bits: with align 16, 20 becomes 35 and
// then 32, while 32 stays 32.
static inline size_t align_up(size_t x, size_t align)
{
    return (x + align - 1) & ~(align - 1);
}

// Arena

Arena::Arena(void* base_in, size_t size_in, size_t alignment_in)
    : base(static_cast<char*>(base_in)), end(static_cast<char*>(base_in) + size_in), alignment(alignment_in)
{
    if (size_in > 0) {
        chunks_free.emplace(base, size_in);
    }
}

Arena::~Arena() {}

void* Arena::alloc(size_t size)
{
    // A size close to SIZE_MAX wraps to 0 here and is refused like 0.
    size = align_up(size, alignment);
    if (size == 0) {
        return nullptr;
    }
    for (auto it = chunks_free.begin(); it != chunks_free.end(); ++it) {
        if (it->second < size) continue;
        // Cutting from the top leaves the free chunk's start, its map key, unchanged. From 262144
        // free bytes at offset 0, a request for 100 is rounded to 112 and gets offset 262032.
        char* chunk = it->first + it->second - size;
        // Recorded before the free chunk shrinks, so a throwing insertion leaves the free space as
        // it was.
        chunks_used.emplace(chunk, size);
        it->second -= size;
        if (it->second == 0) {
            chunks_free.erase(it);
        }
        return chunk;
    }
    return nullptr;
}

void Arena::free(void* ptr_in)
{
    if (ptr_in == nullptr) {
        return;
    }
    char* ptr = static_cast<char*>(ptr_in);
    auto used = chunks_used.find(ptr);
    if (used == chunks_used.end()) {
        throw std::runtime_error("Arena: invalid or double free");
    }
    const size_t size = used->second;
    chunks_used.erase(used);

    // `next` is the first free chunk above `ptr`, so only the entry before it can end exactly at
    // `ptr`.
    auto next = chunks_free.upper_bound(ptr);
    auto merged = chunks_free.end();
    if (next != chunks_free.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == ptr) {
            prev->second += size;
            merged = prev;
        }
    }
    if (merged == chunks_free.end()) {
        merged = chunks_free.emplace_hint(next, ptr, size);
    }
    // Also closes a gap between two free chunks: with [0,32) and [48,64) free, releasing 16 bytes
    // at 32 first gives [0,48), then [0,64).
    if (next != chunks_free.end() && merged->first + merged->second == next->first) {
        merged->second += next->second;
        chunks_free.erase(next);
    }
}

Arena::Stats Arena::stats() const
{
    Stats r{0, 0, 0, chunks_used.size(), chunks_free.size()};
    for (const auto& chunk : chunks_used) r.used += chunk.second;
    for (const auto& chunk : chunks_free) r.free += chunk.second;
    r.total = r.used + r.free;
    return r;
}

// PosixLockedPageAllocator

PosixLockedPageAllocator::PosixLockedPageAllocator() : page_size(GetSystemPageSize()) {}

void* PosixLockedPageAllocator::AllocateLocked(size_t len, bool* lockingSuccess)
{
    len = align_up(len, page_size);
    void* addr = AllocatePages(len);
    if (addr == nullptr) {
        return nullptr;
    }
    *lockingSuccess = LockMemory(addr, len);
    return addr;
}

void PosixLockedPageAllocator::FreeLocked(void* addr, size_t len)
{
    len = align_up(len, page_size);
    // Wiped while still locked, so the secrets cannot be swapped out between unlocking and
    // release.
    memory_cleanse(addr, len);
    UnlockMemory(addr, len);
    FreePages(addr, len);
}

size_t PosixLockedPageAllocator::GetLimit()
{
    return GetLockedMemoryLimit();
}

// LockedPool

LockedPool::LockedPool(std::unique_ptr<LockedPageAllocator> allocator_in, LockingFailed_Callback lf_cb_in)
    : allocator(std::move(allocator_in)), lf_cb(lf_cb_in), cumulative_bytes_locked(0)
{
}

LockedPool::~LockedPool() {}

void* LockedPool::alloc(size_t size)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Refusing oversized requests here keeps them from adding an arena that could not hold them.
    if (size == 0 || size > ARENA_SIZE) {
        return nullptr;
    }
    for (auto& arena : arenas) {
        void* addr = arena.alloc(size);
        if (addr) {
            return addr;
        }
    }
    if (new_arena(ARENA_SIZE, ARENA_ALIGN)) {
        return arenas.back().alloc(size);
    }
    return nullptr;
}

void LockedPool::free(void* ptr)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& arena : arenas) {
        // The range only selects the arena; whether `ptr` starts a used chunk is checked by the
        // arena's own free.
        if (arena.addressInArena(ptr)) {
            arena.free(ptr);
            return;
        }
    }
    throw std::runtime_error("LockedPool: invalid address not pointing to any arena");
}

LockedPool::Stats LockedPool::stats() const
{
    std::lock_guard<std::mutex> lock(mutex);
    Stats r{0, 0, 0, cumulative_bytes_locked, 0, 0};
    for (const auto& arena : arenas) {
        Arena::Stats i = arena.stats();
        r.used += i.used;
        r.free += i.free;
        r.total += i.total;
        r.chunks_used += i.chunks_used;
        r.chunks_free += i.chunks_free;
    }
    return r;
}

bool LockedPool::new_arena(size_t size, size_t align)
{
    // Left unset because AllocateLocked writes it only when it returns pages; it is read only
    // after the null check.
    bool locked;
    // A locked-memory limit below one arena: size the first arena to fit, so
    // that the commonest secrets stay locked even under a tight limit. Rounded
    // down to the alignment so every chunk stays aligned.
    if (arenas.empty()) {
        size_t limit = allocator->GetLimit();
        // The last test skips limits below the alignment: 10 / 16 * 16 would ask for an arena of 0
        // bytes.
        if (limit > 0 && limit < size && limit / align * align > 0) {
            size = limit / align * align;
        }
    }
    void* addr = allocator->AllocateLocked(size, &locked);
    if (!addr) {
        return false;
    }
    if (locked) {
        cumulative_bytes_locked += size;
    } else if (lf_cb) {
        if (!lf_cb()) {
            allocator->FreeLocked(addr, size);
            return false;
        }
    }
    // Until the arena is constructed nothing owns the pages, so a throw here must hand them back.
    try {
        arenas.emplace_back(allocator.get(), addr, size, align);
    } catch (...) {
        allocator->FreeLocked(addr, size);
        throw;
    }
    return true;
}

// Arena's bounds are private, so the range is kept again for the destructor.
LockedPool::LockedPageArena::LockedPageArena(LockedPageAllocator* allocator_in, void* base_in, size_t size_in, size_t align_in)
    : Arena(base_in, size_in, align_in), base(base_in), size(size_in), allocator(allocator_in)
{
}

LockedPool::LockedPageArena::~LockedPageArena()
{
    allocator->FreeLocked(base, size);
}

// LockedPoolManager

LockedPoolManager::LockedPoolManager(std::unique_ptr<LockedPageAllocator> allocator_in)
    : LockedPool(std::move(allocator_in), &LockedPoolManager::LockingFailed)
{
}

// Runs with the pool's mutex held, which is not recursive, so nothing here may allocate from this
// pool.
bool LockedPoolManager::LockingFailed()
{
    static std::atomic<bool> warned{false};
    // The exchange returns the old value, so only the first caller sees false and logs.
    if (!warned.exchange(true)) {
        LogPrintf("Warning: could not lock memory pages for secrets (locked-memory limit too low?); "
                  "keys and passphrases may be written to swap. Raise the limit (ulimit -l) to prevent this.\n");
    }
    return true;
}

void LockedPoolManager::CreateInstance()
{
    // Function-local static: constructed on first use, destroyed at exit after
    // every object created before it.
    static LockedPoolManager instance(std::unique_ptr<LockedPageAllocator>(new PosixLockedPageAllocator()));
    LockedPoolManager::_instance = &instance;
}
