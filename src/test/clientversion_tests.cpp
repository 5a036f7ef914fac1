// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/clientversion.h>
#include <util/ui_interface.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(ClientVersionTest, UserAgent)
{
    // Each version component takes two decimal digits, so 1020304 reads as 1.2.3.4. The fourth is
    // printed only when nonzero: 3000000 gives 3.0.0, 3000001 gives 3.0.0.1.
    const struct {
        std::string name;
        int version;
        std::vector<std::string> comments;
        std::string expected;
    } cases[] = {
        {"VestralonCore", 3000000, {}, "/VestralonCore:3.0.0/"},
        {"VestralonCore", 3000000, {"x"}, "/VestralonCore:3.0.0(x)/"},
        {"VestralonCore", 3000000, {"a", "b"}, "/VestralonCore:3.0.0(a; b)/"},
        {"VestralonCore", 3000000, {""}, "/VestralonCore:3.0.0()/"},
        {"VestralonCore", 3000001, {}, "/VestralonCore:3.0.0.1/"},
        {"VestralonCore", 1020304, {}, "/VestralonCore:1.2.3.4/"},
        {"VestralonCore", 3000100, {}, "/VestralonCore:3.0.1/"},
        {"VestralonCore", 12345678, {}, "/VestralonCore:12.34.56.78/"},
        {"", 0, {"a;b", " c "}, "/:0.0.0(a;b;  c )/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSubVersion(c.name, c.version, c.comments), c.expected);
    }
    EXPECT_EQ(FormatSubVersion(CLIENT_NAME, CLIENT_VERSION, {}), "/VestralonCore:3.0.0/");
    EXPECT_EQ(CLIENT_VERSION, 3000000);
}

TEST(ClientVersionTest, FullVersion)
{
    const std::string full = FormatFullVersion();
    EXPECT_EQ(full, CLIENT_BUILD);
    ASSERT_EQ(full.size(), 22u) << full;
    EXPECT_EQ(full.substr(0, 10), "v3.0.0.0-g");
    EXPECT_EQ(full.find_first_not_of("0123456789abcdef", 10), std::string::npos) << full;

    // The build takes the digits from the checkout it built: they name a
    // commit of this repository (later commits do not change the binary).
    if (system(("git -C '" + std::string(VESTRALON_TEST_PY_DIR) + "' rev-parse HEAD >/dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << "no git checkout";
    }
    // The ^{commit} suffix makes git fail unless the abbreviated hash resolves to a commit, so a
    // blob or tree does not pass.
    const std::string cmd = std::string("git -C '") + VESTRALON_TEST_PY_DIR + "' cat-file -e " + full.substr(10) +
                            "^{commit} 2>/dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0) << full << " names no commit";
}

// Matches the format string before %s is filled in; other text passes through unchanged.
std::string GermanHolders(const char* psz)
{
    const std::string s = psz;
    return s == "The %s developers" ? "Die Entwickler von %s" : s;
}

TEST(ClientVersionTest, CopyrightHolders)
{
    const std::string prefix = "Copyright (C) " + std::to_string(COPYRIGHT_FIRST_YEAR) + "-" +
                               std::to_string(COPYRIGHT_YEAR) + " ";
    EXPECT_EQ(CopyrightHolders(prefix),
              "Copyright (C) 2024-2026 The Vestralon Core developers\n"
              "Copyright (C) 2013-2026 The Korvane Core developers");

    // Only the first line is translated.
    translationInterface.Translate.connect(&GermanHolders);
    // The second line swaps 2024 in the prefix for 2013.
    EXPECT_EQ(CopyrightHolders("(C) 2024 "), "(C) 2024 Die Entwickler von Vestralon Core\n"
                                               "(C) 2013 The Korvane Core developers");
    // The signal is global, so a slot left connected would translate strings in later tests.
    translationInterface.Translate.disconnect_all_slots();
}

} // namespace
