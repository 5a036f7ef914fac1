// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CLIENTVERSION_H
#define VESTRALON_CLIENTVERSION_H

// How the program names and numbers itself.

#include <string>
#include <vector>

constexpr int CLIENT_VERSION_MAJOR = 3;
constexpr int CLIENT_VERSION_MINOR = 0;
constexpr int CLIENT_VERSION_REVISION = 0;
constexpr int CLIENT_VERSION_BUILD = 0;

// The client version: in the user agent, in the RPC information commands,
// and the serialization version of every file and database the node writes.
// Changing it changes how stored data is read back.
constexpr int CLIENT_VERSION = 1000000 * CLIENT_VERSION_MAJOR + 10000 * CLIENT_VERSION_MINOR +
                               100 * CLIENT_VERSION_REVISION + 1 * CLIENT_VERSION_BUILD;

// The name in the user agent and the HTTP User-Agent of payment requests.
// A constant array, readable during other files' static initialisation.
inline constexpr char CLIENT_NAME[] = "VestralonCore";

// "v3.0.0.0-g" followed by the 12 lower-case hexadecimal digits of the
// source revision that was built (zeros when the build had no revision).
extern const char CLIENT_BUILD[];

// The years of the copyright line. Callers of CopyrightHolders build a prefix
// that contains COPYRIGHT_FIRST_YEAR, such as "Copyright (C) 2024-2026 ".
constexpr int COPYRIGHT_FIRST_YEAR = 2024;
constexpr int COPYRIGHT_YEAR = 2026;

// The build text shown to users: a copy of CLIENT_BUILD.
std::string FormatFullVersion();

// The user agent: "/name:version/", or "/name:version(c1; c2)/" with
// comments. The comments are inserted unchanged; the caller checks them.
std::string FormatSubVersion(const std::string& name, int nClientVersion, const std::vector<std::string>& comments);

// The holder text after `prefix` (which ends in a blank and contains
// COPYRIGHT_FIRST_YEAR): the translated holder line, then a line break and
// the untranslated line of the earlier holders with the first year moved back.
std::string CopyrightHolders(const std::string& prefix);

#endif // VESTRALON_CLIENTVERSION_H
