// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/sanity.h>

#include <list>
#include <locale>
#include <stdexcept>
#include <string>

namespace {

// Checks at run time that parts of the C++ standard library work: character conversion, list order
// and size, and the exception from a bounds-checked access. glibcxx_sanity_test runs them in turn
// and stops at the first failure.
bool sanity_test_widen(char testchar)
{
    const std::ctype<char>& test = std::use_facet<std::ctype<char>>(std::locale());
    return test.narrow(test.widen(testchar), 'b') == testchar;
}

bool sanity_test_list(unsigned int size)
{
    std::list<unsigned int> test;
    for (unsigned int i = 0; i != size; ++i) test.push_back(i + 1);
    if (test.size() != size) return false;
    while (!test.empty()) {
        // The list holds 1 to size, so its last value equals the count at each step: 100, then 99.
        if (test.back() != test.size()) return false;
        test.pop_back();
    }
    return true;
}

} // namespace

bool sanity_test_range_fmt()
{
    std::string test;
    try {
        (void)test.at(1);
    } catch (const std::out_of_range&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool glibcxx_sanity_test()
{
    return sanity_test_widen('a') && sanity_test_list(100) && sanity_test_range_fmt();
}
