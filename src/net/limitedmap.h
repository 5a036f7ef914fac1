// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_LIMITEDMAP_H
#define VESTRALON_LIMITEDMAP_H

// A map that holds at most nMaxSize entries: inserting a new key into a full
// map drops the entry with the smallest value (the earliest indexed among
// equal values). A second index, ordered by value, finds that entry.
// Not thread-safe: the owner's lock guards it.

#include <cassert>
#include <map>

template <typename K, typename V>
class limitedmap
{
public:
    typedef K key_type;
    typedef V mapped_type;
    typedef std::pair<const key_type, mapped_type> value_type;
    typedef typename std::map<K, V>::const_iterator const_iterator;
    typedef typename std::map<K, V>::size_type size_type;

protected:
    std::map<K, V> map;
    typedef typename std::map<K, V>::iterator iterator;
    std::multimap<V, iterator> rmap;
    typedef typename std::multimap<V, iterator>::iterator rmap_iterator;
    size_type nMaxSize;

public:
    explicit limitedmap(size_type nMaxSizeIn)
    {
        assert(nMaxSizeIn > 0);
        nMaxSize = nMaxSizeIn;
    }
    const_iterator begin() const { return map.begin(); }
    const_iterator end() const { return map.end(); }
    size_type size() const { return map.size(); }
    bool empty() const { return map.empty(); }
    const_iterator find(const key_type& k) const { return map.find(k); }
    size_type count(const key_type& k) const { return map.count(k); }

    // Inserting a key that is already present changes nothing.
    void insert(const value_type& x)
    {
        std::pair<iterator, bool> ret = map.insert(x);
        if (ret.second) {
            if (map.size() > nMaxSize) {
                map.erase(rmap.begin()->second);
                rmap.erase(rmap.begin());
            }
            rmap.insert(make_pair(x.second, ret.first));
        }
    }

    void erase(const key_type& k)
    {
        iterator itTarget = map.find(k);
        if (itTarget == map.end()) return;
        rmap.erase(FindIndexEntry(itTarget));
        map.erase(itTarget);
    }

    // Gives the entry at `itIn` (found with find) the value v; the end
    // iterator does nothing.
    void update(const_iterator itIn, const mapped_type& v)
    {
        if (itIn == map.end()) return;
        // Turn the const iterator into a mutable one: erase of an empty range
        // does nothing and returns it as an iterator.
        iterator itTarget = map.erase(itIn, itIn);
        rmap.erase(FindIndexEntry(itTarget));
        itTarget->second = v;
        rmap.insert(make_pair(v, itTarget));
    }

    size_type max_size() const { return nMaxSize; }

private:
    rmap_iterator FindIndexEntry(iterator itTarget)
    {
        std::pair<rmap_iterator, rmap_iterator> itPair = rmap.equal_range(itTarget->second);
        for (rmap_iterator it = itPair.first; it != itPair.second; ++it) {
            if (it->second == itTarget) return it;
        }
        // The index lost track of an entry of the map.
        assert(false);
        return rmap.end();
    }
};

#endif // VESTRALON_LIMITEDMAP_H
