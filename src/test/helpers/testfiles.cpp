// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/testfiles.h>

#include <gtest/gtest.h>

#include <cstdio>

// Writes and reads whole files in binary mode, so bytes pass unchanged, with write failures
// reported through gtest.
void WriteFile(const boost::filesystem::path& p, const std::string& content)
{
    FILE* f = std::fopen(p.string().c_str(), "wb");
    ASSERT_NE(f, nullptr) << p.string();
    EXPECT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size()) << p.string();
    std::fclose(f);
}

std::string ReadFile(const boost::filesystem::path& p)
{
    std::string out;
    FILE* f = std::fopen(p.string().c_str(), "rb");
    // An unreadable file gives this text as an absent one does; an empty file gives an empty
    // string.
    if (!f) return "<missing>";
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}
