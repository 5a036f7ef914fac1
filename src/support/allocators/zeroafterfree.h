// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SUPPORT_ALLOCATORS_ZEROAFTERFREE_H
#define VESTRALON_SUPPORT_ALLOCATORS_ZEROAFTERFREE_H

#include <support/cleanse.h>

#include <cstddef>
#include <memory>

/** Allocator for ordinary heap memory that may hold serialized secrets: it
 * allocates from the normal heap and wipes every block with memory_cleanse
 * before giving it back, so nothing stays behind in freed memory when a
 * container grows or is destroyed. */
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

    T* allocate(std::size_t n) { return base::allocate(n); }

    void deallocate(T* p, std::size_t n)
    {
        if (p != nullptr) memory_cleanse(p, sizeof(T) * n);
        base::deallocate(p, n);
    }
};

template <typename T, typename U>
inline bool operator==(const zero_after_free_allocator<T>&, const zero_after_free_allocator<U>&) noexcept { return true; }
template <typename T, typename U>
inline bool operator!=(const zero_after_free_allocator<T>&, const zero_after_free_allocator<U>&) noexcept { return false; }

#endif // VESTRALON_SUPPORT_ALLOCATORS_ZEROAFTERFREE_H
