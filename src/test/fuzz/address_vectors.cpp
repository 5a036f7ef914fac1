// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Vectors of CAddress ("addr") and CInv ("inv", "getdata", "notfound") and a
// message header, read from untrusted bytes in every stream form. Reading
// either works or throws a stream failure, never allocates for a count the
// data cannot back, and what was read writes back to the same bytes.

#include <common/protocol.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

template <typename T>
void ReadAndRewrite(const uint8_t* data, size_t size, int type, int version, bool exact)
{
    CDataStream ss(data, data + size, type, version);
    std::vector<T> v;
    try {
        ss >> v;
    } catch (const std::ios_base::failure&) {
        return;
    }
    const size_t consumed = size - ss.size();
    CDataStream out(type, version);
    out << v;
    assert(!exact || (out.size() == consumed && std::memcmp(out.data(), data, consumed) == 0));
    for (const T& item : v) (void)item.ToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t form = data[0];
    ++data;
    --size;
    // Network forms at the handshake and current versions, the hash form;
    // the disk form rewrites the version field, so it is only read.
    static const int versions[] = {209, 31402, PROTOCOL_VERSION};
    ReadAndRewrite<CAddress>(data, size, SERTYPE_NETWORK, versions[form % 3], true);
    ReadAndRewrite<CAddress>(data, size, (form & 8) ? SERTYPE_DISK : SERTYPE_HASH, PROTOCOL_VERSION, !(form & 8));
    ReadAndRewrite<CInv>(data, size, SERTYPE_NETWORK, PROTOCOL_VERSION, true);

    CDataStream ss(data, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    const unsigned char start[4] = {0xfb, 0xc0, 0xb6, 0xdb};
    CMessageHeader hdr(start);
    try {
        ss >> hdr;
        if (hdr.IsValid(hdr.pchMessageStart)) {
            const std::string cmd = hdr.GetCommand();
            assert(cmd.size() <= CMessageHeader::COMMAND_SIZE && hdr.nMessageSize <= MAX_SIZE);
            for (char c : cmd) assert(c >= 0x20 && c <= 0x7e);
        }
    } catch (const std::ios_base::failure&) {
    }
    return 0;
}
