// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/clientversion.h>

#include <util/strformat.h>
#include <util/ui_interface.h>

#include <sstream>

// The build writes the abbreviated revision id into build_revision.h as
// BUILD_REVISION when the sources come from a git checkout.
#if defined(__has_include)
#if __has_include("build_revision.h")
#include "build_revision.h"
#endif
#endif
#ifndef BUILD_REVISION
#define BUILD_REVISION "000000000000"
#endif

static_assert(sizeof(BUILD_REVISION) == 12 + 1, "the revision id has 12 hexadecimal digits");

// A literal, so that the text needs no run-time initialisation; keep it in
// step with the version numbers.
static_assert(CLIENT_VERSION == 3000000, "update the version digits of CLIENT_BUILD");
const char CLIENT_BUILD[] = "v3.0.0.0-g" BUILD_REVISION;

namespace {

// The holder line is translated; the product name is its substitution.
const char* const COPYRIGHT_HOLDERS = "The %s developers";
const char* const COPYRIGHT_HOLDERS_SUBSTITUTION = "Vestralon Core";
// The holders of the code this program grew from, with their first year.
const char* const COPYRIGHT_EARLIER_HOLDERS = "The Korvane Core developers";
constexpr int COPYRIGHT_EARLIER_YEAR = 2013;

std::string FormatVersion(int nVersion)
{
    if (nVersion % 100 == 0) {
        return strprintf("%d.%d.%d", nVersion / 1000000, (nVersion / 10000) % 100, (nVersion / 100) % 100);
    }
    return strprintf("%d.%d.%d.%d", nVersion / 1000000, (nVersion / 10000) % 100, (nVersion / 100) % 100,
                     nVersion % 100);
}

} // namespace

std::string FormatFullVersion()
{
    return CLIENT_BUILD;
}

std::string FormatSubVersion(const std::string& name, int nClientVersion, const std::vector<std::string>& comments)
{
    std::ostringstream ss;
    ss << "/";
    ss << name << ":" << FormatVersion(nClientVersion);
    if (!comments.empty()) {
        auto it = comments.begin();
        ss << "(" << *it;
        for (++it; it != comments.end(); ++it) ss << "; " << *it;
        ss << ")";
    }
    ss << "/";
    return ss.str();
}

std::string CopyrightHolders(const std::string& prefix)
{
    std::string holders = prefix + strprintf(_(COPYRIGHT_HOLDERS), _(COPYRIGHT_HOLDERS_SUBSTITUTION));

    std::string earlierPrefix = prefix;
    const std::string firstYear = std::to_string(COPYRIGHT_FIRST_YEAR);
    const size_t pos = earlierPrefix.find(firstYear);
    if (pos != std::string::npos) earlierPrefix.replace(pos, firstYear.size(), std::to_string(COPYRIGHT_EARLIER_YEAR));
    holders += "\n" + earlierPrefix + COPYRIGHT_EARLIER_HOLDERS;
    return holders;
}
