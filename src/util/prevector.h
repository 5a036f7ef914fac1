// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_PREVECTOR_H
#define VESTRALON_PREVECTOR_H

// prevector<N, T>: a vector that keeps up to N elements inside the object and
// moves them to a heap block only when it grows beyond N. Scripts are held in
// prevector<28, unsigned char>, so the common scripts (pay-to-key-hash is 25
// bytes, pay-to-script-hash 23) need no allocation at all.
//
// Storage rules callers and memory accounting rely on:
// - capacity() is N while the elements are inline, else the heap block's size
//   (always more than N);
// - an insertion that needs more than the capacity grows it to
//   new_size + new_size / 2 (so the 29th byte of a 28-inline vector moves it
//   to a heap block of 43);
// - resize() to a larger size grows the capacity to exactly the new size
//   when needed and zero-fills; resize(), erase() and clear() to a smaller
//   size never shrink the storage: a heap vector stays on the heap;
// - shrink_to_fit() / reserve() are the explicit capacity changes; a change to
//   N or less brings the elements back inline;
// - copy construction and copy assignment give exactly the source's size as
//   capacity (inline when it is N or less); self-assignment does nothing;
// - moving takes over the heap block and leaves the source empty and inline.
// Iterators are plain pointers into the current storage; any growth may move
// the elements and invalidates them. A failed heap allocation is fatal.
//
// Only trivially copyable byte-sized elements are supported: the elements are
// moved with memcpy/realloc and the object is packed (4-byte size word plus
// N bytes of storage), which also holds the heap capacity and pointer.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#pragma pack(push, 1)
template <unsigned int N, typename T, typename Size = uint32_t, typename Diff = int32_t>
class prevector
{
    static_assert(std::is_trivially_copyable<T>::value, "prevector holds trivially copyable elements only");
    static_assert(alignof(T) == 1, "prevector is packed: elements must be byte-aligned");
    static_assert(N * sizeof(T) >= sizeof(Size) + sizeof(T*), "inline area must hold the heap capacity and pointer");

public:
    typedef Size size_type;
    typedef Diff difference_type;
    typedef T value_type;
    typedef value_type& reference;
    typedef const value_type& const_reference;
    typedef value_type* pointer;
    typedef const value_type* const_pointer;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

private:
    // The size s while inline (0..N); s + N + 1 while on the heap.
    size_type _size = 0;
    union direct_or_indirect {
        char direct[sizeof(T) * N];
        struct {
            size_type capacity;
            char* indirect;
        } heap;
    } _union;

    bool is_direct() const { return _size <= N; }
    T* item_ptr(difference_type pos) { return is_direct() ? direct_ptr(pos) : indirect_ptr(pos); }
    const T* item_ptr(difference_type pos) const { return is_direct() ? direct_ptr(pos) : indirect_ptr(pos); }
    T* direct_ptr(difference_type pos) { return reinterpret_cast<T*>(_union.direct) + pos; }
    const T* direct_ptr(difference_type pos) const { return reinterpret_cast<const T*>(_union.direct) + pos; }
    T* indirect_ptr(difference_type pos) { return reinterpret_cast<T*>(_union.heap.indirect) + pos; }
    const T* indirect_ptr(difference_type pos) const { return reinterpret_cast<const T*>(_union.heap.indirect) + pos; }

    void set_size(size_type s) { _size = is_direct() ? s : s + N + 1; }

    // Moves the storage to exactly new_capacity elements (inline when it is N
    // or less). Precondition: new_capacity >= size().
    void change_capacity(size_type new_capacity)
    {
        const size_type s = size();
        assert(new_capacity >= s);
        if (new_capacity <= N) {
            if (!is_direct()) {
                char* block = _union.heap.indirect;
                std::memcpy(_union.direct, block, s * sizeof(T));
                std::free(block);
                _size = s;
            }
        } else if (!is_direct()) {
            // realloc keeps the contents; a failure would leave us without
            // the old block's address, so it is fatal.
            char* block = static_cast<char*>(std::realloc(_union.heap.indirect, size_t(new_capacity) * sizeof(T)));
            assert(block);
            _union.heap.indirect = block;
            _union.heap.capacity = new_capacity;
        } else {
            char* block = static_cast<char*>(std::malloc(size_t(new_capacity) * sizeof(T)));
            assert(block);
            std::memcpy(block, _union.direct, s * sizeof(T));
            _union.heap.indirect = block;
            _union.heap.capacity = new_capacity;
            _size = s + N + 1;
        }
    }

    // Makes room for `count` more elements, growing by half again as much as
    // needed when the capacity is too small.
    void grow_for(size_type count)
    {
        const size_type new_size = size() + count;
        if (new_size > capacity()) change_capacity(new_size + (new_size >> 1));
    }

    void fill(T* dst, size_type count, const T& value)
    {
        std::fill_n(dst, count, value);
    }

    template <typename InputIterator>
    void copy_in(T* dst, InputIterator first, InputIterator last)
    {
        while (first != last) *dst++ = *first++;
    }

    // Moves other's elements or heap block here (our _size already set to
    // other's) and leaves other empty and inline. (GCC cannot always see
    // which union member is live and warns about the other one.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    void take_storage(prevector& other) noexcept
    {
        if (other.is_direct()) {
            std::memcpy(_union.direct, other._union.direct, other._size * sizeof(T));
        } else {
            _union.heap.capacity = other._union.heap.capacity;
            _union.heap.indirect = other._union.heap.indirect;
        }
        other._size = 0;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    void free_heap()
    {
        if (!is_direct()) {
            std::free(_union.heap.indirect);
            _union.heap.indirect = nullptr;
            _size = 0;
        }
    }

public:
    prevector() = default;

    explicit prevector(size_type n) { resize(n); }

    prevector(size_type n, const T& value)
    {
        change_capacity(n);
        fill(item_ptr(0), n, value);
        set_size(n);
    }

    template <typename InputIterator,
              typename = typename std::enable_if<!std::is_integral<InputIterator>::value>::type>
    prevector(InputIterator first, InputIterator last)
    {
        const size_type n = size_type(std::distance(first, last));
        change_capacity(n);
        copy_in(item_ptr(0), first, last);
        set_size(n);
    }

    prevector(const prevector& other)
    {
        change_capacity(other.size());
        if (other.size()) std::memcpy(item_ptr(0), other.item_ptr(0), other.size() * sizeof(T));
        set_size(other.size());
    }

    prevector(prevector&& other) noexcept : _size(other._size)
    {
        take_storage(other);
    }

    ~prevector() { free_heap(); }

    prevector& operator=(const prevector& other)
    {
        if (&other == this) return *this;
        _size = is_direct() ? 0 : N + 1; // size 0, keep the storage mode
        change_capacity(other.size());
        if (other.size()) std::memcpy(item_ptr(0), other.item_ptr(0), other.size() * sizeof(T));
        set_size(other.size());
        return *this;
    }

    prevector& operator=(prevector&& other) noexcept
    {
        if (&other == this) return *this;
        free_heap();
        _size = other._size;
        take_storage(other);
        return *this;
    }

    size_type size() const { return is_direct() ? _size : _size - N - 1; }
    bool empty() const { return size() == 0; }
    size_type capacity() const { return is_direct() ? N : _union.heap.capacity; }

    iterator begin() { return item_ptr(0); }
    const_iterator begin() const { return item_ptr(0); }
    iterator end() { return item_ptr(size()); }
    const_iterator end() const { return item_ptr(size()); }
    const_iterator cbegin() const { return item_ptr(0); }
    const_iterator cend() const { return item_ptr(size()); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    T& operator[](size_type pos) { return *item_ptr(pos); }
    const T& operator[](size_type pos) const { return *item_ptr(pos); }
    T& front() { return *item_ptr(0); }
    const T& front() const { return *item_ptr(0); }
    T& back() { return *item_ptr(size() - 1); }
    const T& back() const { return *item_ptr(size() - 1); }
    T* data() { return item_ptr(0); }
    const T* data() const { return item_ptr(0); }

    // Grows the capacity to exactly n when it is smaller; never shrinks.
    void reserve(size_type n)
    {
        if (n > capacity()) change_capacity(n);
    }

    // Lowers the capacity to the size; at N or less the elements go inline.
    void shrink_to_fit() { change_capacity(size()); }

    // Empties the vector but keeps its storage (see CScript::clear for the
    // form that releases a heap block).
    void clear() { set_size(0); }

    void resize(size_type new_size)
    {
        const size_type s = size();
        if (new_size <= s) {
            set_size(new_size);
            return;
        }
        if (new_size > capacity()) change_capacity(new_size);
        std::memset(static_cast<void*>(item_ptr(s)), 0, (new_size - s) * sizeof(T));
        set_size(new_size);
    }

    void assign(size_type n, const T& value)
    {
        set_size(0);
        if (n > capacity()) change_capacity(n);
        fill(item_ptr(0), n, value);
        set_size(n);
    }

    template <typename InputIterator,
              typename = typename std::enable_if<!std::is_integral<InputIterator>::value>::type>
    void assign(InputIterator first, InputIterator last)
    {
        const size_type n = size_type(std::distance(first, last));
        set_size(0);
        if (n > capacity()) change_capacity(n);
        copy_in(item_ptr(0), first, last);
        set_size(n);
    }

    iterator insert(const_iterator pos, const T& value)
    {
        const size_type p = size_type(pos - cbegin());
        const T v = value; // value may live inside this vector
        grow_for(1);
        T* at = item_ptr(p);
        std::memmove(at + 1, at, (size() - p) * sizeof(T));
        *at = v;
        set_size(size() + 1);
        return at;
    }

    void insert(const_iterator pos, size_type count, const T& value)
    {
        const size_type p = size_type(pos - cbegin());
        const T v = value;
        grow_for(count);
        T* at = item_ptr(p);
        std::memmove(at + count, at, (size() - p) * sizeof(T));
        fill(at, count, v);
        set_size(size() + count);
    }

    // The range must not point into this vector.
    template <typename InputIterator,
              typename = typename std::enable_if<!std::is_integral<InputIterator>::value>::type>
    void insert(const_iterator pos, InputIterator first, InputIterator last)
    {
        const size_type p = size_type(pos - cbegin());
        const size_type count = size_type(std::distance(first, last));
        grow_for(count);
        T* at = item_ptr(p);
        std::memmove(at + count, at, (size() - p) * sizeof(T));
        copy_in(at, first, last);
        set_size(size() + count);
    }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }

    iterator erase(const_iterator first, const_iterator last)
    {
        const size_type p = size_type(first - cbegin());
        const size_type count = size_type(last - first);
        T* at = item_ptr(p);
        std::memmove(at, at + count, (size() - p - count) * sizeof(T));
        set_size(size() - count);
        return at;
    }

    void push_back(const T& value)
    {
        const T v = value;
        grow_for(1);
        *item_ptr(size()) = v;
        set_size(size() + 1);
    }

    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        push_back(T(std::forward<Args>(args)...));
    }

    void pop_back() { set_size(size() - 1); }

    void swap(prevector& other) noexcept
    {
        prevector tmp(std::move(other));
        other = std::move(*this);
        *this = std::move(tmp);
    }

    // Bytes of heap storage held (0 while inline), for memory accounting.
    size_t allocated_memory() const { return is_direct() ? 0 : size_t(_union.heap.capacity) * sizeof(T); }

    bool operator==(const prevector& other) const
    {
        return size() == other.size() && std::memcmp(item_ptr(0), other.item_ptr(0), size() * sizeof(T)) == 0;
    }
    bool operator!=(const prevector& other) const { return !(*this == other); }

    // Shorter vectors sort first; equal sizes compare element by element
    // (bytes as unsigned values).
    bool operator<(const prevector& other) const
    {
        if (size() != other.size()) return size() < other.size();
        return std::lexicographical_compare(begin(), end(), other.begin(), other.end());
    }
};
#pragma pack(pop)

#endif // VESTRALON_PREVECTOR_H
