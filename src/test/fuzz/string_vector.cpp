// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Strings, vectors, maps and pairs from untrusted bytes. Whatever reads must
// write back to the bytes it was read from (all these forms are canonical
// except maps with repeated keys) and be counted exactly by
// GetSerializeSize.

#include <util/prevector.h>
#include <util/serialize.h>
#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

template <typename T>
static void Check(const uint8_t* data, size_t size, bool canonical = true)
{
    CDataStream ss(data, data + size, SERTYPE_NETWORK, 0);
    T obj;
    try {
        ss >> obj;
    } catch (const std::ios_base::failure&) {
        return;
    }
    CDataStream out(SERTYPE_NETWORK, 0);
    out << obj;
    assert(GetSerializeSize(obj, SERTYPE_NETWORK, 0) == out.size());
    if (canonical) {
        assert(out.size() + ss.size() == size);
        assert(std::memcmp(out.data(), data, out.size()) == 0);
    }
    T back;
    out >> back;
    assert(back == obj && out.empty());
}

struct Limited {
    std::string str;
    ADD_SERIALIZE_METHODS;
    template <typename Stream, typename Operation>
    void SerializationOp(Stream& s, Operation ser_action) { READWRITE(LIMITED_STRING(str, 64)); }
    bool operator==(const Limited& o) const { return str == o.str; }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    switch (selector % 9) {
    case 0: Check<std::string>(data, size); break;
    case 1: Check<std::vector<unsigned char>>(data, size); break;
    case 2: Check<prevector<28, unsigned char>>(data, size); break;
    case 3: Check<std::vector<uint32_t>>(data, size); break;
    case 4: Check<std::vector<std::vector<unsigned char>>>(data, size); break;
    case 5: Check<std::vector<std::string>>(data, size); break;
    case 6: Check<std::map<std::string, std::vector<uint16_t>>>(data, size, false); break;
    case 7: Check<std::pair<int64_t, std::string>>(data, size); break;
    case 8: Check<Limited>(data, size); break;
    }
    return 0;
}
