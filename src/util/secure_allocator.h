// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SUPPORT_ALLOCATORS_SECURE_H
#define VESTRALON_SUPPORT_ALLOCATORS_SECURE_H

#include <support/cleanse.h>
#include <util/lockedpool.h>

#include <cstddef>
#include <limits>
#include <new>
#include <string>

// Allocator for containers of secrets: storage comes from the process-wide
// locked pool (not swapped, not in core dumps) and is wiped with
// memory_cleanse before it is given back. A request the pool cannot serve
// (more than 256 KiB, or no pages from the system) throws std::bad_alloc.
template <typename T>
struct secure_allocator {
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;

    template <typename U>
    struct rebind {
        typedef secure_allocator<U> other;
    };

    secure_allocator() noexcept {}
    secure_allocator(const secure_allocator&) noexcept {}
    template <typename U>
    secure_allocator(const secure_allocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_alloc();
        }
        T* p = static_cast<T*>(LockedPoolManager::Instance().alloc(sizeof(T) * n));
        if (!p) {
            throw std::bad_alloc();
        }
        return p;
    }

    void deallocate(T* p, std::size_t n)
    {
        // Containers never give back null; treating it as nothing to do keeps
        // a stray null from throwing out of a destructor.
        if (p == nullptr) {
            return;
        }
        memory_cleanse(p, sizeof(T) * n);
        LockedPoolManager::Instance().free(p);
    }
};

template <typename T, typename U>
bool operator==(const secure_allocator<T>&, const secure_allocator<U>&) noexcept { return true; }
template <typename T, typename U>
bool operator!=(const secure_allocator<T>&, const secure_allocator<U>&) noexcept { return false; }

// A string whose characters live in locked, wiped memory (passphrases).
typedef std::basic_string<char, std::char_traits<char>, secure_allocator<char> > SecureString;

#endif // VESTRALON_SUPPORT_ALLOCATORS_SECURE_H
