// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/python.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both directions of serialization are checked here: values are written to a CDataStream and
// compared with fixed hex, and hex is read back and compared with values or with the text of the
// failure. Sizes from CSizeComputer, GetSerializeSize and the length functions are held against
// the bytes a stream really receives, and a Python encoder confirms the two variable-length
// integer forms. CountingAllocator reports into the shared g_alloc, which must be reset before
// each measurement, to bound what a false element count can make a reader allocate.
template <typename T>
std::string SerHex(const T& obj, int type = SERTYPE_NETWORK, int version = 0)
{
    CDataStream ss(type, version);
    ss << obj;
    return HexStr(ss.begin(), ss.end());
}

CDataStream StreamOf(const std::string& hex)
{
    return CDataStream(ParseHex(hex), SERTYPE_NETWORK, 0);
}

// The text of the stream failure that reading T from hex throws, or "" if it
// reads.
template <typename T>
std::string ReadFailure(const std::string& hex)
{
    CDataStream ss = StreamOf(hex);
    T obj;
    try {
        ss >> obj;
    } catch (const std::ios_base::failure& e) {
        return e.what();
    }
    return "";
}

struct CompactSizeReader {
    uint64_t n = 0;
    template <typename Stream>
    void Unserialize(Stream& s) { n = ReadCompactSize(s); }
};

} // namespace

TEST(Serialize, CompactSizeBytes)
{
    // The rows sit around the changes of width. Up to 252 the value is its own byte; 253 needs the
    // marker fd and two little-endian bytes, giving fdfd00; fe introduces four bytes and ff eight.
    const struct {
        uint64_t value;
        const char* hex;
    } cases[] = {
        {0, "00"},
        {252, "fc"},
        {253, "fdfd00"},
        {0xFFFF, "fdffff"},
        {0x10000, "fe00000100"},
        {0xFFFFFFFF, "feffffffff"},
        {0x100000000ULL, "ff0000000001000000"},
        {0xFFFFFFFFFFFFFFFFULL, "ffffffffffffffffff"},
    };
    for (const auto& c : cases) {
        CDataStream ss(SERTYPE_NETWORK, 0);
        WriteCompactSize(ss, c.value);
        EXPECT_EQ(HexStr(ss.begin(), ss.end()), c.hex) << c.value;
        EXPECT_EQ(CompactSizeLength(c.value), ss.size());
        CSizeComputer sc(SERTYPE_NETWORK, 0);
        WriteCompactSize(sc, c.value);
        EXPECT_EQ(sc.size(), ss.size());
        // Writing has no upper limit, but ReadCompactSize refuses anything above MAX_SIZE, so
        // 0xFFFFFFFF and the two larger rows are checked in their written form only.
        if (c.value <= MAX_SIZE) {
            EXPECT_EQ(ReadCompactSize(ss), c.value);
        }
    }
}

TEST(Serialize, CompactSizeReadRules)
{
    // A value must use its shortest form: fdfc00 carries 252, which fits in one byte. That rule
    // takes precedence over the size limit: ffffffffff00000000 carries 0xFFFFFFFF, which breaks
    // both and is reported as non-canonical. The limit is inclusive: 0x02000000 reads, 0x02000001
    // does not.
    const struct {
        const char* hex;
        uint64_t value;
        const char* error;
    } cases[] = {
        {"fdfc00", 0, "non-canonical ReadCompactSize()"},
        {"fdfd00", 253, ""},
        {"feffff0000", 0, "non-canonical ReadCompactSize()"},
        {"ff0000000000000000", 0, "non-canonical ReadCompactSize()"},
        {"ffffffffff00000000", 0, "non-canonical ReadCompactSize()"},
        {"ff0000000001000000", 0, "ReadCompactSize(): size too large"},
        {"fe00000002", 0x02000000, ""},
        {"fe01000002", 0, "ReadCompactSize(): size too large"},
        {"fd00", 0, "CDataStream::read(): end of data"},
        {"", 0, "CDataStream::read(): end of data"},
    };
    for (const auto& c : cases) {
        CDataStream ss = StreamOf(c.hex);
        std::string error;
        // Stays 0 when the read throws, since the assignment is never reached; that is why the
        // failing rows list 0.
        uint64_t value = 0;
        try {
            value = ReadCompactSize(ss);
        } catch (const std::ios_base::failure& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.hex;
        EXPECT_EQ(value, c.value) << c.hex;
    }
}

TEST(Serialize, VarIntBytes)
{
    // Seven bits per byte, highest group first, with the top bit set on all but the last byte.
    // Each further group is stored less one, so no value has two forms. For 16512 the low group is
    // 0, the rest 129 - 1 = 128 gives group 0 with the top bit, and 1 - 1 = 0 gives another, hence
    // 808000.
    const struct {
        uint64_t value;
        const char* hex;
    } cases[] = {
        {0, "00"},
        {127, "7f"},
        {128, "8000"},
        {255, "807f"},
        {256, "8100"},
        {16383, "fe7f"},
        {16384, "ff00"},
        {16511, "ff7f"},
        {16512, "808000"},
        {65535, "82fe7f"},
        {0xFFFFFFFF, "8efefefe7f"},
        {0xFFFFFFFFFFFFFFFFULL, "80fefefefefefefefe7f"},
    };
    for (const auto& c : cases) {
        CDataStream ss(SERTYPE_DISK, 0);
        ss << VARINT(c.value);
        EXPECT_EQ(HexStr(ss.begin(), ss.end()), c.hex) << c.value;
        EXPECT_EQ(VarIntLength(c.value), ss.size());
        EXPECT_EQ(GetSerializeSize(VARINT(c.value), SERTYPE_DISK, 0), ss.size());
        uint64_t back = 0;
        ss >> VARINT(back);
        EXPECT_EQ(back, c.value);
        if (c.value <= 0xFFFFFFFF) {
            uint32_t v32 = uint32_t(c.value);
            EXPECT_EQ(SerHex(VARINT(v32)), c.hex);
        }
    }
    // A signed field with a non-negative value has the same form.
    int n = 16512;
    EXPECT_EQ(SerHex(VARINT(n)), "808000");
    // Over-long encodings read without error; the excess high bits are lost.
    CDataStream ss = StreamOf("80fefefefefefefefe7f");
    uint32_t v32 = 0;
    ss >> VARINT(v32);
    EXPECT_EQ(v32, 0xFFFFFFFFu);
    // All ten bytes must be consumed although the field holds only 32 bits; a leftover would be
    // taken for the next field.
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(ReadFailure<uint64_t>("80"), "CDataStream::read(): end of data");
    // Both bytes have the top bit set, so the reader asks for a third and meets the end of the
    // data.
    CDataStream trunc = StreamOf("8080");
    EXPECT_THROW(trunc >> VARINT(v32), std::ios_base::failure);
}

TEST(SerializeDeathTest, NegativeVarIntIsRefused)
{
    // Written as its low seven bits, -1 would read back as 127.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    int n = -1;
    CDataStream ss(SERTYPE_DISK, 0);
    EXPECT_DEATH(ss << VARINT(n), "");
    int64_t m = std::numeric_limits<int64_t>::min();
    EXPECT_DEATH(GetSerializeSize(VARINT(m), SERTYPE_DISK, 0), "");
}

TEST(Serialize, LengthsMatchIndependentEncoder)
{
    std::mt19937_64 rng(42);
    std::vector<uint64_t> values = {0, 1, 127, 128, 252, 253, 254, 255, 256, 16383, 16384, 16511, 16512, 0xFFFF, 0x10000,
                                    0xFFFFFFFF, 0x100000000ULL, std::numeric_limits<uint64_t>::max()};
    // Shifting by 0 to 63 bits spreads the values over all magnitudes; unshifted 64-bit draws
    // would almost all need the longest forms.
    for (int i = 0; i < 400; ++i) values.push_back(rng() >> (rng() % 64));
    std::string input;
    for (uint64_t v : values) input += std::to_string(v) + "\n";
    // The script gets one decimal number per line and has to answer in the same order with one
    // line each: the CompactSize hex, a space and the VARINT hex.
    const std::vector<std::string> lines = SplitLines(RunPython("ser_lengths.py", input));
    ASSERT_EQ(lines.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        CDataStream cs(SERTYPE_NETWORK, 0), vs(SERTYPE_NETWORK, 0);
        WriteCompactSize(cs, values[i]);
        vs << VARINT(values[i]);
        EXPECT_EQ(HexStr(cs.begin(), cs.end()) + " " + HexStr(vs.begin(), vs.end()), lines[i]) << values[i];
    }
}

TEST(Serialize, BuiltInValues)
{
    EXPECT_EQ(SerHex(char('a')), "61");
    EXPECT_EQ(SerHex(int8_t(-2)), "fe");
    EXPECT_EQ(SerHex(uint8_t(0xab)), "ab");
    // Integers go out as little-endian two's complement: -2 in sixteen bits is 0xfffe, hence feff.
    EXPECT_EQ(SerHex(int16_t(-2)), "feff");
    EXPECT_EQ(SerHex(uint16_t(0x1234)), "3412");
    EXPECT_EQ(SerHex(int32_t(-2)), "feffffff");
    EXPECT_EQ(SerHex(uint32_t(0x12345678)), "78563412");
    EXPECT_EQ(SerHex(int64_t(-2)), "feffffffffffffff");
    EXPECT_EQ(SerHex(uint64_t(0x0102030405060708ULL)), "0807060504030201");
    EXPECT_EQ(SerHex(true), "01");
    EXPECT_EQ(SerHex(false), "00");
    EXPECT_EQ(SerHex(1.0), "000000000000f03f");
    EXPECT_EQ(SerHex(std::string("abc")), "03616263");
    EXPECT_EQ(SerHex(std::string()), "00");
    EXPECT_EQ(SerHex(std::vector<unsigned char>()), "00");
    EXPECT_EQ(SerHex(std::map<int, int>()), "00");
    const unsigned char start[4] = {0xfb, 0xc0, 0xb6, 0xdb};
    // A fixed-size array has no count in front, unlike the vector and the strings above.
    EXPECT_EQ(SerHex(start), "fbc0b6db");

    // Any non-zero byte reads as true.
    CDataStream ss = StreamOf("02");
    bool b = false;
    ss >> b;
    EXPECT_TRUE(b);

    // Round trips.
    CDataStream rt(SERTYPE_DISK, 0);
    const double d = -1234.5e-7;
    // The stream holds bare bytes without type marks, so the reads below must name the same types
    // in the same order.
    rt << int16_t(-300) << uint64_t(7) << d << std::numeric_limits<double>::infinity();
    int16_t i16;
    uint64_t u64;
    double d1, d2;
    rt >> i16 >> u64 >> d1 >> d2;
    EXPECT_EQ(i16, -300);
    EXPECT_EQ(u64, 7u);
    EXPECT_EQ(d1, d);
    EXPECT_TRUE(std::isinf(d2));
    EXPECT_TRUE(rt.empty());
}

TEST(Serialize, Containers)
{
    const std::vector<uint32_t> v32 = {1, 0x01020304};
    EXPECT_EQ(SerHex(v32), "020100000004030201");
    const std::pair<uint8_t, std::string> p(5, "x");
    EXPECT_EQ(SerHex(p), "050178");
    std::map<std::string, std::vector<uint16_t>> m;
    m["b"] = {1};
    m["a"] = {};
    // Entries follow the key order of the map, not the order of insertion: "a" with an empty
    // vector is 01 61 00, then "b" with one element is 01 62 01 0100.
    EXPECT_EQ(SerHex(m), "0201610001620101" "00");
    prevector<28, unsigned char> pv(3, 0xaa);
    EXPECT_EQ(SerHex(pv), "03aaaaaa");

    // Nested round trip.
    std::vector<std::pair<int, std::map<int64_t, std::string>>> nested = {{1, {{-5, "x"}, {7, ""}}}, {2, {}}};
    CDataStream ss(SERTYPE_DISK, 0);
    ss << nested;
    decltype(nested) back;
    ss >> back;
    EXPECT_EQ(back, nested);

    // A map read from two pairs with the same key keeps the first.
    CDataStream dup = StreamOf("02" "01" "0a" "01" "0b");
    std::map<uint8_t, uint8_t> md;
    md[9] = 9; // emptied by the read
    dup >> md;
    ASSERT_EQ(md.size(), 1u);
    EXPECT_EQ(md[1], 0x0a);
}

TEST(Serialize, LimitedString)
{
    std::string s65536(65536, 'x');
    CDataStream ss(SERTYPE_DISK, 0);
    ss << LIMITED_STRING(s65536, 65536);
    std::string back;
    ss >> LIMITED_STRING(back, 65536);
    EXPECT_EQ(back, s65536);

    std::string s65537(65537, 'y');
    // Written as an ordinary string, because the limit under test is the one applied on reading.
    // The first read emptied the stream, so this string is next.
    ss << s65537;
    try {
        ss >> LIMITED_STRING(back, 65536);
        ADD_FAILURE() << "no exception";
    } catch (const std::ios_base::failure& e) {
        EXPECT_STREQ(e.what(), "String length limit exceeded");
    }
}

namespace {

// Records the largest single allocation and the total allocated.
struct AllocStats {
    size_t largest = 0;
    size_t total = 0;
};
// Global because containers make and copy their own allocator objects; CheckHostileCount resets it
// before each run.
AllocStats g_alloc;

template <typename T>
struct CountingAllocator {
    typedef T value_type;
    CountingAllocator() = default;
    template <typename U>
    CountingAllocator(const CountingAllocator<U>&) {}
    T* allocate(size_t n)
    {
        g_alloc.largest = std::max(g_alloc.largest, n * sizeof(T));
        // The total is never reduced by deallocate, so it also exposes growth through repeated
        // reallocation.
        g_alloc.total += n * sizeof(T);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
    bool operator==(const CountingAllocator&) const { return true; }
    bool operator!=(const CountingAllocator&) const { return false; }
};

// V must use CountingAllocator, or g_alloc stays at zero. The count bytes 80c3c901 are 0x01c9c380
// = 30,000,000, which is below MAX_SIZE, so the count itself is accepted and the failure has to
// come from the data running out.
template <typename V>
void CheckHostileCount()
{
    // 30,000,000 declared entries, 10 bytes of data.
    CDataStream ss = StreamOf("fe80c3c901" "00010203040506070809");
    g_alloc = AllocStats();
    V v;
    try {
        ss >> v;
        ADD_FAILURE() << "no exception";
    } catch (const std::ios_base::failure& e) {
        EXPECT_STREQ(e.what(), "CDataStream::read(): end of data");
    }
    EXPECT_GT(g_alloc.largest, 0u);
    EXPECT_LE(g_alloc.largest, VECTOR_READ_CHUNK);
    EXPECT_LE(g_alloc.total, VECTOR_READ_CHUNK);
}

struct Record {
    int32_t nVersion = 0;
    uint32_t nHeight = 0;
    std::string strName;
    std::vector<unsigned char> vchData;

    ADD_SERIALIZE_METHODS;

    // One field list serves writing, reading and sizing, with ser_action selecting which. The
    // order of the READWRITE calls is the order of the bytes.
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nVersion);
        // The hash form skips this field in either direction. A height of 300 takes two bytes as a
        // VARINT, which is the difference the size check in RecordsAndSizes expects.
        if (!(s.GetType() & SERTYPE_HASH)) READWRITE(VARINT(nHeight));
        READWRITE(strName, vchData);
    }
};

} // namespace

TEST(Serialize, HostileCountAllocatesAtMostOneStep)
{
    CheckHostileCount<std::vector<unsigned char, CountingAllocator<unsigned char>>>();
    CheckHostileCount<std::vector<uint64_t, CountingAllocator<uint64_t>>>();
    // The same input through a prevector: its heap block grows to one chunk.
    CDataStream ss = StreamOf("fe80c3c901" "00010203040506070809");
    prevector<28, unsigned char> pv;
    EXPECT_THROW(ss >> pv, std::ios_base::failure);
    EXPECT_LE(pv.capacity(), VECTOR_READ_CHUNK);
}

TEST(Serialize, RecordsAndSizes)
{
    Record r;
    r.nVersion = 3;
    r.nHeight = 300;
    r.strName = "name";
    r.vchData.assign(300, 0x55);

    CDataStream ss(SERTYPE_DISK, 0);
    ss << r;
    // As a VARINT, 300 has the low group 0x2c and then 2 - 1 = 1 with the top bit, so 812c. The
    // final fd opens the three-byte count of the 300 data bytes.
    EXPECT_EQ(HexStr(ss.begin(), ss.begin() + 12), "03000000" "812c" "046e616d65" "fd");
    EXPECT_EQ(GetSerializeSize(r, SERTYPE_DISK, 0), ss.size());
    Record back;
    ss >> back;
    EXPECT_EQ(back.nVersion, 3);
    EXPECT_EQ(back.nHeight, 300u);
    EXPECT_EQ(back.strName, "name");
    EXPECT_EQ(back.vchData, r.vchData);

    // The field list may look at the type: the hash form leaves nHeight out.
    EXPECT_EQ(GetSerializeSize(r, SERTYPE_HASH, 0), GetSerializeSize(r, SERTYPE_DISK, 0) - 2);

    // GetSerializedSize always equals the bytes a memory stream receives.
    std::vector<std::vector<uint32_t>> vv(3, std::vector<uint32_t>(100, 1));
    // The 300-byte key and the 70000-byte value need count prefixes of three and five bytes, while
    // vv uses one-byte counts, so three prefix widths enter the sum.
    std::map<std::string, std::string> m = {{std::string(300, 'k'), std::string(70000, 'v')}};
    CDataStream s2(SERTYPE_NETWORK, 7);
    s2 << vv << m;
    EXPECT_EQ(GetSerializedSize(vv, SERTYPE_NETWORK, 7) + GetSerializedSize(m, SERTYPE_NETWORK, 7), s2.size());
}
