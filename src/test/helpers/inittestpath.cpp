// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "test/helpers/inittestpath.h"

#include <boost/filesystem.hpp>

#include <cstdlib>

std::string InittestPath()
{
    const char* dir = std::getenv("VESTRALON_TEST_BUILD_DIR");
    if (dir == nullptr) return "";
    const std::string path = std::string(dir) + "/src/test/inittest";
    return boost::filesystem::exists(path) ? path : "";
}
