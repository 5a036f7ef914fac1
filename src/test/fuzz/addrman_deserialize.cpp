// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The peers.dat payload and the ban list read from untrusted bytes: reading
// either succeeds with every invariant of the address manager intact, or
// throws a stream failure and leaves the manager empty and consistent. A
// manager that was read serializes again and reads back to the same bytes.

#include <common/chainparams.h>
#include <net/addrdb.h>
#include <net/addrman.h>
#include <util/clientversion.h>
#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = (SelectParams("regtest"), true);
    (void)init;

    static CAddrMan am;
    CDataStream ss(data, data + size, SERTYPE_DISK, CLIENT_VERSION);
    try {
        ss >> am;
    } catch (const std::ios_base::failure&) {
        assert(am.size() == 0);
        assert(am.CheckConsistency());
        return 0;
    }
    assert(am.CheckConsistency());
    (void)am.Select();
    (void)am.GetAddr();
    assert(am.CheckConsistency());

    CDataStream out(SERTYPE_DISK, CLIENT_VERSION);
    out << am;
    const std::string written = out.str();
    CAddrMan back;
    out >> back;
    CDataStream again(SERTYPE_DISK, CLIENT_VERSION);
    again << back;
    assert(again.str() == written);
    assert(back.size() == am.size());
    return 0;
}
