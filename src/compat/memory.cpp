// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/memory.h>

#include <limits>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

size_t GetSystemPageSize()
{
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

void* AllocatePages(size_t len)
{
    void* addr = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (addr == MAP_FAILED) {
        return nullptr;
    }
#ifdef MADV_DONTDUMP
    // Best effort: a kernel without the flag still gives usable memory.
    madvise(addr, len, MADV_DONTDUMP);
#endif
    return addr;
}

void FreePages(void* addr, size_t len)
{
    munmap(addr, len);
}

void* MapBufferPages(size_t len)
{
    void* addr = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return addr == MAP_FAILED ? nullptr : addr;
}

void UnmapBufferPages(void* addr, size_t len)
{
    munmap(addr, len);
}

// mlock and munlock go straight to the kernel: sanitizer runtimes replace
// the libc wrappers with no-ops that report success, which would make a
// sanitizer build claim pages as locked that are not.
bool LockMemory(void* addr, size_t len)
{
    return syscall(SYS_mlock, addr, len) == 0;
}

void UnlockMemory(void* addr, size_t len)
{
    syscall(SYS_munlock, addr, len);
}

size_t GetLockedMemoryLimit()
{
    struct rlimit rlim;
    if (getrlimit(RLIMIT_MEMLOCK, &rlim) == 0 && rlim.rlim_cur != RLIM_INFINITY) {
        if (rlim.rlim_cur < std::numeric_limits<size_t>::max()) {
            return static_cast<size_t>(rlim.rlim_cur);
        }
    }
    return std::numeric_limits<size_t>::max();
}

size_t GetHeapBytesInUse()
{
    return mallinfo2().uordblks;
}

size_t HeapBlockSize(void* p)
{
    return p ? malloc_usable_size(p) : 0;
}

void ReleaseFreeHeapMemory()
{
    malloc_trim(0);
}
