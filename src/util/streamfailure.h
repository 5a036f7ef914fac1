// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_STREAMFAILURE_H
#define VESTRALON_STREAMFAILURE_H

#include <ios>
#include <string>

// The exception every serialization and stream failure throws. It is a
// std::ios_base::failure, so callers catch the standard type, but its what()
// is exactly the text given: libstdc++ would append ": iostream error", and
// peer-message handling tells failures apart by these texts.
class stream_failure : public std::ios_base::failure
{
public:
    explicit stream_failure(const std::string& what) : std::ios_base::failure(what), m_what(what) {}
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

#endif // VESTRALON_STREAMFAILURE_H
