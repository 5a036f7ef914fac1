// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <support/allocators/zeroafterfree.h>

#include <compat/memory.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESTRALON_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VESTRALON_ASAN 1
#endif

namespace zero_after_free {
namespace {

// Under AddressSanitizer every block stays with its allocator, which
// checks the bounds of each access; pages of our own it would not see.
#ifdef VESTRALON_ASAN
constexpr bool MAP_LARGE_BLOCKS = false;
#else
constexpr bool MAP_LARGE_BLOCKS = true;
#endif

bool Mapped(std::size_t bytes)
{
    return MAP_LARGE_BLOCKS && bytes >= MAPPED_BLOCK_BYTES;
}

std::size_t MappedLength(std::size_t bytes)
{
    static const std::size_t page = GetSystemPageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

void* Allocate(std::size_t bytes)
{
    if (!Mapped(bytes)) return ::operator new(bytes);
    void* p = MapBufferPages(MappedLength(bytes));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void Deallocate(void* p, std::size_t bytes) noexcept
{
    if (p == nullptr) return;
    memory_cleanse(p, bytes);
    if (!Mapped(bytes)) {
        ::operator delete(p);
    } else {
        UnmapBufferPages(p, MappedLength(bytes));
    }
}

} // namespace zero_after_free
