// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_MEMORY_H
#define VESTRALON_COMPAT_MEMORY_H

#include <cstddef>

// Page-level memory for secrets. On Linux the pages come from an anonymous
// private mapping, are pinned with mlock(2) so they are never written to swap,
// and are excluded from core dumps with madvise(MADV_DONTDUMP).

// The size of one page of virtual memory in bytes (never 0).
size_t GetSystemPageSize();

// Maps `len` bytes (a multiple of the page size) of zeroed read-write memory
// at an address chosen by the kernel and marks it as not to be dumped.
// Returns null when the kernel gives no memory.
void* AllocatePages(size_t len);

// Returns pages obtained from AllocatePages to the system. `addr` and `len`
// must be exactly those of the mapping.
void FreePages(void* addr, size_t len);

// Maps `len` bytes (a multiple of the page size) of zeroed read-write memory
// for an ordinary buffer: unlike AllocatePages it stays in core dumps. What
// UnmapBufferPages returns goes back to the system at once, whatever the C
// heap's own policy. Returns null when the kernel gives no memory.
void* MapBufferPages(size_t len);

// Returns pages obtained from MapBufferPages; `addr` and `len` exactly those
// of the mapping.
void UnmapBufferPages(void* addr, size_t len);

// Pins the range into physical memory. Returns false when the kernel refuses,
// most often because the process's locked-memory limit (RLIMIT_MEMLOCK) is
// exhausted; the memory stays usable, only swappable.
bool LockMemory(void* addr, size_t len);

// Undoes LockMemory. Failure (the range was never locked) is harmless and is
// not reported.
void UnlockMemory(void* addr, size_t len);

// The number of bytes this process may lock: the soft RLIMIT_MEMLOCK, or the
// largest size_t when the limit is unlimited or cannot be read.
size_t GetLockedMemoryLimit();

// Bytes the C heap has handed out and not yet taken back (glibc's
// mallinfo2 uordblks: allocated chunks, their headers and rounding
// included). For measuring what a data structure really costs.
size_t GetHeapBytesInUse();

// The usable size of a block of the C heap (glibc's malloc_usable_size): at
// least what was asked for. 0 for null.
size_t HeapBlockSize(void* p);

// Gives the C heap's free pages back to the system (glibc's malloc_trim(0):
// the free pages inside every arena and the top of the main one), so that
// memory freed after a burst of allocations stops counting as resident. The
// top of a thread's arena is left as it is, and the trim's own merging of
// small free blocks can make that top large: buffers that must go back
// reliably are best mapped for themselves (MapBufferPages). Costs a walk over
// the free lists; call it after large frees, not on every one.
void ReleaseFreeHeapMemory();

#endif // VESTRALON_COMPAT_MEMORY_H
