// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_FILES_H
#define VESTRALON_TEST_HELPERS_FILES_H

#include <boost/filesystem/path.hpp>

#include <string>

// Replaces the file at p with content; a failure fails the calling test.
void WriteFile(const boost::filesystem::path& p, const std::string& content);

// The whole file at p, or "<missing>" when it cannot be opened.
std::string ReadFile(const boost::filesystem::path& p);

#endif // VESTRALON_TEST_HELPERS_FILES_H
