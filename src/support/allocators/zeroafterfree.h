// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SUPPORT_ALLOCATORS_ZEROAFTERFREE_H
#define VESTRALON_SUPPORT_ALLOCATORS_ZEROAFTERFREE_H

#include <support/cleanse.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace zero_after_free {

/** Blocks of this many bytes or more are mapped pages of their own rather
 * than heap memory, so that freeing one gives it back to the system at once.
 * The C library's heap keeps what large buffers freed inside its arenas
 * (after a burst of large frees, a whole arena can stay resident), and the
 * largest streams are exactly what outside peers control: the payloads of
 * messages they announce and never finish. */
constexpr std::size_t MAPPED_BLOCK_BYTES = 128 * 1024;

/** Returns `bytes` bytes of uninitialised memory; throws std::bad_alloc. */
void* Allocate(std::size_t bytes);

/** Wipes and frees a block from Allocate of the same size. */
void Deallocate(void* p, std::size_t bytes) noexcept;

} // namespace zero_after_free

/** Allocator for memory that may hold serialized secrets: it wipes every
 * block with memory_cleanse before giving it back, so nothing stays behind
 * in freed memory when a container grows or is destroyed. Small blocks come
 * from the normal heap, large ones are pages mapped for them alone. */
template <typename T>
struct zero_after_free_allocator : public std::allocator<T> {
    using base = std::allocator<T>;
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    template <typename U>
    struct rebind {
        typedef zero_after_free_allocator<U> other;
    };

    zero_after_free_allocator() noexcept = default;
    zero_after_free_allocator(const zero_after_free_allocator&) noexcept = default;
    template <typename U>
    zero_after_free_allocator(const zero_after_free_allocator<U>&) noexcept {}
    ~zero_after_free_allocator() noexcept = default;

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(zero_after_free::Allocate(sizeof(T) * n));
    }

    void deallocate(T* p, std::size_t n) noexcept { zero_after_free::Deallocate(p, sizeof(T) * n); }
};

template <typename T, typename U>
inline bool operator==(const zero_after_free_allocator<T>&, const zero_after_free_allocator<U>&) noexcept { return true; }
template <typename T, typename U>
inline bool operator!=(const zero_after_free_allocator<T>&, const zero_after_free_allocator<U>&) noexcept { return false; }

#endif // VESTRALON_SUPPORT_ALLOCATORS_ZEROAFTERFREE_H
