// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SERIALIZE_H
#define VESTRALON_SERIALIZE_H

// The binary serialization framework: one byte form for every value that is
// stored or sent.
//
// A stream is any object with
//   void write(const char* pch, size_t n);   // writing streams: append n bytes
//   void read(char* pch, size_t n);          // reading streams: exactly n bytes,
//                                            // else throw the stream's end-of-data failure
//   int GetType() const; int GetVersion() const;
// plus operator<< / operator>> that call ::Serialize / ::Unserialize and return
// the stream. Serializers are written once against that concept.
//
// Byte forms: integers little-endian in their own width (two's complement),
// bool one byte (any non-zero byte reads as true), double its IEEE-754 bits
// as a 64-bit integer, strings / vectors / prevectors / maps a CompactSize
// count followed by the elements, pairs their two members, shared pointers
// the object pointed to. No tags or type markers anywhere: a reader must know
// the layout.
//
// Record types list their fields once:
//     ADD_SERIALIZE_METHODS;
//     template <typename Stream, typename Operation>
//     inline void SerializationOp(Stream& s, Operation ser_action) {
//         READWRITE(nVersion);
//         if (!(s.GetType() & SERTYPE_HASH)) READWRITE(vHave);
//     }
// The list serves for writing and for reading (ser_action.ForRead() tells
// which). Types whose two directions differ write Serialize/Unserialize
// members themselves.
//
// Failures: every malformed input throws stream_failure (a
// std::ios_base::failure whose what() is exactly the fixed text). Peer
// message handling tells failures apart by these texts. A failed read leaves
// the destination partly filled; callers discard it.

#include <util/prevector.h>
#include <util/streamfailure.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

/** The largest CompactSize a reader accepts (33,554,432). Writers accept any value. */
static const unsigned int MAX_SIZE = 0x02000000;

/** Vectors read from a stream grow by at most this many bytes of element
 * storage before the data for them has been read, so a hostile count cannot
 * force a large allocation. */
static const unsigned int VECTOR_READ_CHUNK = 5000000;

/** Serialization type bits, carried by every stream. The framework itself
 * never looks at them; field lists may. */
enum {
    SERTYPE_NETWORK = (1 << 0), // the wire form (peer messages, raw data of RPC/REST/ZeroMQ)
    SERTYPE_DISK = (1 << 1),    // files and databases
    SERTYPE_HASH = (1 << 2),    // serialization for hashing (block and transaction ids)
};

/** Bit of the serialization version: write and read transactions without
 * witness data. */
static const int SERFLAG_NO_WITNESS = 0x40000000;

/** Tag for constructors that build an object by reading it from a stream
 * (used for immutable types such as transactions behind shared pointers). */
struct deserialize_type {
};
constexpr deserialize_type deserialize{};

/** Casts away constness, for field lists that serve both directions. */
template <typename T>
inline T& REF(const T& val)
{
    return const_cast<T&>(val);
}

// ---------------------------------------------------------------------------
// Fixed-width little-endian primitives.

template <typename Stream>
inline void ser_writedata8(Stream& s, uint8_t obj)
{
    s.write(reinterpret_cast<const char*>(&obj), 1);
}
template <typename Stream>
inline void ser_writedata16(Stream& s, uint16_t obj)
{
    unsigned char b[2] = {uint8_t(obj), uint8_t(obj >> 8)};
    s.write(reinterpret_cast<const char*>(b), 2);
}
template <typename Stream>
inline void ser_writedata32(Stream& s, uint32_t obj)
{
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(obj >> (8 * i));
    s.write(reinterpret_cast<const char*>(b), 4);
}
template <typename Stream>
inline void ser_writedata64(Stream& s, uint64_t obj)
{
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(obj >> (8 * i));
    s.write(reinterpret_cast<const char*>(b), 8);
}
template <typename Stream>
inline uint8_t ser_readdata8(Stream& s)
{
    uint8_t obj;
    s.read(reinterpret_cast<char*>(&obj), 1);
    return obj;
}
template <typename Stream>
inline uint16_t ser_readdata16(Stream& s)
{
    unsigned char b[2];
    s.read(reinterpret_cast<char*>(b), 2);
    return uint16_t(b[0] | (uint16_t(b[1]) << 8));
}
template <typename Stream>
inline uint32_t ser_readdata32(Stream& s)
{
    unsigned char b[4];
    s.read(reinterpret_cast<char*>(b), 4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}
template <typename Stream>
inline uint64_t ser_readdata64(Stream& s)
{
    unsigned char b[8];
    s.read(reinterpret_cast<char*>(b), 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

inline uint64_t ser_double_to_uint64(double x)
{
    uint64_t v;
    static_assert(sizeof(v) == sizeof(x), "double must be 64 bits");
    std::memcpy(&v, &x, sizeof(v));
    return v;
}
inline double ser_uint64_to_double(uint64_t v)
{
    double x;
    std::memcpy(&x, &v, sizeof(x));
    return x;
}

// ---------------------------------------------------------------------------
// Read/write direction markers of SerializationOp.

struct CSerActionSerialize {
    constexpr bool ForRead() const { return false; }
};
struct CSerActionUnserialize {
    constexpr bool ForRead() const { return true; }
};

#define READWRITE(...) (::SerReadWriteMany(s, ser_action, __VA_ARGS__))

/** Gives a record type Serialize and Unserialize members that run its
 * SerializationOp field list in the two directions. */
#define ADD_SERIALIZE_METHODS                                                                  \
    template <typename Stream>                                                                 \
    void Serialize(Stream& s) const                                                            \
    {                                                                                          \
        using Self = typename std::remove_const<typename std::remove_reference<decltype(*this)>::type>::type; \
        const_cast<Self*>(this)->SerializationOp(s, CSerActionSerialize());                    \
    }                                                                                          \
    template <typename Stream>                                                                 \
    void Unserialize(Stream& s)                                                                \
    {                                                                                          \
        SerializationOp(s, CSerActionUnserialize());                                           \
    }

// ---------------------------------------------------------------------------
// Built-in values.

template <typename Stream> inline void Serialize(Stream& s, char a) { ser_writedata8(s, uint8_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, int8_t a) { ser_writedata8(s, uint8_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, uint8_t a) { ser_writedata8(s, a); }
template <typename Stream> inline void Serialize(Stream& s, int16_t a) { ser_writedata16(s, uint16_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, uint16_t a) { ser_writedata16(s, a); }
template <typename Stream> inline void Serialize(Stream& s, int32_t a) { ser_writedata32(s, uint32_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, uint32_t a) { ser_writedata32(s, a); }
template <typename Stream> inline void Serialize(Stream& s, long a) { static_assert(sizeof(long) == 8, "LP64"); ser_writedata64(s, uint64_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, unsigned long a) { ser_writedata64(s, uint64_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, long long a) { ser_writedata64(s, uint64_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, unsigned long long a) { ser_writedata64(s, uint64_t(a)); }
template <typename Stream> inline void Serialize(Stream& s, double a) { ser_writedata64(s, ser_double_to_uint64(a)); }
template <typename Stream> inline void Serialize(Stream& s, bool a) { ser_writedata8(s, a ? 1 : 0); }

template <typename Stream> inline void Unserialize(Stream& s, char& a) { a = char(ser_readdata8(s)); }
template <typename Stream> inline void Unserialize(Stream& s, int8_t& a) { a = int8_t(ser_readdata8(s)); }
template <typename Stream> inline void Unserialize(Stream& s, uint8_t& a) { a = ser_readdata8(s); }
template <typename Stream> inline void Unserialize(Stream& s, int16_t& a) { a = int16_t(ser_readdata16(s)); }
template <typename Stream> inline void Unserialize(Stream& s, uint16_t& a) { a = ser_readdata16(s); }
template <typename Stream> inline void Unserialize(Stream& s, int32_t& a) { a = int32_t(ser_readdata32(s)); }
template <typename Stream> inline void Unserialize(Stream& s, uint32_t& a) { a = ser_readdata32(s); }
template <typename Stream> inline void Unserialize(Stream& s, long& a) { a = long(ser_readdata64(s)); }
template <typename Stream> inline void Unserialize(Stream& s, unsigned long& a) { a = (unsigned long)ser_readdata64(s); }
template <typename Stream> inline void Unserialize(Stream& s, long long& a) { a = (long long)ser_readdata64(s); }
template <typename Stream> inline void Unserialize(Stream& s, unsigned long long& a) { a = (unsigned long long)ser_readdata64(s); }
template <typename Stream> inline void Unserialize(Stream& s, double& a) { a = ser_uint64_to_double(ser_readdata64(s)); }
template <typename Stream> inline void Unserialize(Stream& s, bool& a) { a = ser_readdata8(s) != 0; }

// Fixed-length byte arrays (message start bytes, command names, address
// bytes): their bytes, no length.
template <typename Stream, size_t N> inline void Serialize(Stream& s, const char (&a)[N]) { s.write(a, N); }
template <typename Stream, size_t N> inline void Serialize(Stream& s, const unsigned char (&a)[N]) { s.write(reinterpret_cast<const char*>(a), N); }
template <typename Stream, size_t N> inline void Unserialize(Stream& s, char (&a)[N]) { s.read(a, N); }
template <typename Stream, size_t N> inline void Unserialize(Stream& s, unsigned char (&a)[N]) { s.read(reinterpret_cast<char*>(a), N); }

// ---------------------------------------------------------------------------
// CompactSize: a count in 1, 3, 5 or 9 bytes.
//   0..252            one byte
//   253..0xFFFF       0xFD + 16-bit LE
//   0x10000..2^32-1   0xFE + 32-bit LE
//   2^32 and above    0xFF + 64-bit LE

class CSizeComputer;

/** The number of bytes the CompactSize of n takes: 1, 3, 5 or 9. */
inline unsigned int CompactSizeLength(uint64_t n)
{
    if (n < 253) return 1;
    if (n <= 0xFFFF) return 3;
    if (n <= 0xFFFFFFFFu) return 5;
    return 9;
}

inline void WriteCompactSize(CSizeComputer& s, uint64_t n);

template <typename Stream>
void WriteCompactSize(Stream& os, uint64_t n)
{
    if (n < 253) {
        ser_writedata8(os, uint8_t(n));
    } else if (n <= 0xFFFF) {
        ser_writedata8(os, 253);
        ser_writedata16(os, uint16_t(n));
    } else if (n <= 0xFFFFFFFFu) {
        ser_writedata8(os, 254);
        ser_writedata32(os, uint32_t(n));
    } else {
        ser_writedata8(os, 255);
        ser_writedata64(os, n);
    }
}

/** Reads a CompactSize. Refuses non-minimal encodings ("non-canonical
 * ReadCompactSize()", checked first) and values above MAX_SIZE
 * ("ReadCompactSize(): size too large"). */
template <typename Stream>
uint64_t ReadCompactSize(Stream& is)
{
    const uint8_t chSize = ser_readdata8(is);
    uint64_t nSizeRet;
    if (chSize < 253) {
        nSizeRet = chSize;
    } else if (chSize == 253) {
        nSizeRet = ser_readdata16(is);
        if (nSizeRet < 253) throw stream_failure("non-canonical ReadCompactSize()");
    } else if (chSize == 254) {
        nSizeRet = ser_readdata32(is);
        if (nSizeRet < 0x10000u) throw stream_failure("non-canonical ReadCompactSize()");
    } else {
        nSizeRet = ser_readdata64(is);
        if (nSizeRet <= 0xFFFFFFFFull) throw stream_failure("non-canonical ReadCompactSize()");
    }
    if (nSizeRet > uint64_t(MAX_SIZE)) throw stream_failure("ReadCompactSize(): size too large");
    return nSizeRet;
}

// ---------------------------------------------------------------------------
// VarInt: base-128 groups, most significant first, bit 7 set on all bytes but
// the last, and every group but the last stored one less than its digit, so
// each value has exactly one encoding (0xFFFFFFFF is 8E FE FE FE 7F).
//
// Only non-negative values have a VarInt: a negative signed value would be
// written as its low seven bits and read back as a different, positive
// number, silently corrupting the record, so writing one is a programming
// error (assertion). Reading does its arithmetic in the unsigned type of the
// destination's width; excess high bits of an over-long encoding are lost.

template <typename I>
inline unsigned int VarIntLength(I n)
{
    static_assert(std::is_integral<I>::value, "VarInt of integers only");
    assert(!(std::is_signed<I>::value && n < 0));
    typedef typename std::make_unsigned<I>::type U;
    U v = U(n);
    unsigned int nRet = 0;
    while (true) {
        nRet++;
        if (v <= 0x7F) break;
        v = (v >> 7) - 1;
    }
    return nRet;
}

template <typename I>
inline void WriteVarInt(CSizeComputer& os, I n);

template <typename Stream, typename I>
void WriteVarInt(Stream& os, I n)
{
    static_assert(std::is_integral<I>::value, "VarInt of integers only");
    assert(!(std::is_signed<I>::value && n < 0));
    typedef typename std::make_unsigned<I>::type U;
    U v = U(n);
    unsigned char tmp[(sizeof(U) * 8 + 6) / 7];
    int len = 0;
    while (true) {
        tmp[len] = uint8_t(v & 0x7F) | (len ? 0x80 : 0x00);
        if (v <= 0x7F) break;
        v = (v >> 7) - 1;
        len++;
    }
    do {
        ser_writedata8(os, tmp[len]);
    } while (len--);
}

template <typename Stream, typename I>
I ReadVarInt(Stream& is)
{
    static_assert(std::is_integral<I>::value, "VarInt of integers only");
    typedef typename std::make_unsigned<I>::type U;
    U n = 0;
    while (true) {
        const uint8_t chData = ser_readdata8(is);
        n = U(U(n << 7) | U(chData & 0x7F));
        if (chData & 0x80) {
            n++;
        } else {
            return I(n);
        }
    }
}

// ---------------------------------------------------------------------------
// Wrappers that change how one field is written.

/** A field written as a VarInt (VARINT(nHeight)). */
template <typename I>
class CVarInt
{
protected:
    I& n;

public:
    explicit CVarInt(I& nIn) : n(nIn) {}
    template <typename Stream>
    void Serialize(Stream& s) const { WriteVarInt(s, n); }
    template <typename Stream>
    void Unserialize(Stream& s) { n = ReadVarInt<Stream, I>(s); }
};

/** A 64-bit field written as a CompactSize (COMPACTSIZE(nCount)). */
class CCompactSize
{
protected:
    uint64_t& n;

public:
    explicit CCompactSize(uint64_t& nIn) : n(nIn) {}
    template <typename Stream>
    void Serialize(Stream& s) const { WriteCompactSize(s, n); }
    template <typename Stream>
    void Unserialize(Stream& s) { n = ReadCompactSize<Stream>(s); }
};

/** A string written as a string but refused on reading when longer than
 * Limit bytes ("String length limit exceeded"; exactly Limit is accepted). */
template <size_t Limit>
class LimitedString
{
protected:
    std::string& string;

public:
    explicit LimitedString(std::string& str) : string(str) {}
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        WriteCompactSize(s, string.size());
        if (!string.empty()) s.write(string.data(), string.size());
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        const uint64_t size = ReadCompactSize(s);
        if (size > Limit) throw stream_failure("String length limit exceeded");
        string.resize(size_t(size));
        if (size != 0) s.read(&string[0], size_t(size));
    }
};

/** A fixed-length block of raw bytes between two pointers, written with no
 * length (FLATDATA(pchMessageStart)). */
class CFlatData
{
protected:
    char* pbegin;
    char* pend;

public:
    CFlatData(void* pbeginIn, void* pendIn) : pbegin(static_cast<char*>(pbeginIn)), pend(static_cast<char*>(pendIn)) {}
    char* begin() { return pbegin; }
    const char* begin() const { return pbegin; }
    char* end() { return pend; }
    const char* end() const { return pend; }
    template <typename Stream>
    void Serialize(Stream& s) const { s.write(pbegin, size_t(pend - pbegin)); }
    template <typename Stream>
    void Unserialize(Stream& s) { s.read(pbegin, size_t(pend - pbegin)); }
};

template <typename I>
CVarInt<I> WrapVarInt(I& n) { return CVarInt<I>(n); }

#define VARINT(obj) WrapVarInt(REF(obj))
#define COMPACTSIZE(obj) CCompactSize(REF(obj))
#define LIMITED_STRING(obj, n) LimitedString<n>(REF(obj))
#define FLATDATA(obj) CFlatData((void*)&(obj), (void*)(reinterpret_cast<const char*>(&(obj)) + sizeof(obj)))

// ---------------------------------------------------------------------------
// Containers. All declared before they are defined, so nested containers
// (a vector of pairs of maps) find each other.

template <typename T>
struct is_serialize_byte : std::integral_constant<bool, std::is_same<T, char>::value || std::is_same<T, signed char>::value ||
                                                            std::is_same<T, unsigned char>::value> {
};

template <typename Stream, typename C> void Serialize(Stream& os, const std::basic_string<C>& str);
template <typename Stream, typename C> void Unserialize(Stream& is, std::basic_string<C>& str);

template <typename Stream, unsigned int N, typename T, typename S, typename D> void Serialize(Stream& os, const prevector<N, T, S, D>& v);
template <typename Stream, unsigned int N, typename T, typename S, typename D> void Unserialize(Stream& is, prevector<N, T, S, D>& v);

template <typename Stream, typename T, typename A> void Serialize(Stream& os, const std::vector<T, A>& v);
template <typename Stream, typename T, typename A> void Unserialize(Stream& is, std::vector<T, A>& v);

template <typename Stream, typename K, typename T> void Serialize(Stream& os, const std::pair<K, T>& item);
template <typename Stream, typename K, typename T> void Unserialize(Stream& is, std::pair<K, T>& item);

template <typename Stream, typename K, typename T, typename Pred, typename A> void Serialize(Stream& os, const std::map<K, T, Pred, A>& m);
template <typename Stream, typename K, typename T, typename Pred, typename A> void Unserialize(Stream& is, std::map<K, T, Pred, A>& m);

template <typename Stream, typename T> void Serialize(Stream& os, const std::shared_ptr<const T>& p);
template <typename Stream, typename T> void Unserialize(Stream& os, std::shared_ptr<const T>& p);

/** Record types: call the type's own members. */
template <typename Stream, typename T, typename std::enable_if<std::is_class<T>::value, int>::type = 0>
inline void Serialize(Stream& os, const T& a)
{
    a.Serialize(os);
}
template <typename Stream, typename T, typename std::enable_if<std::is_class<T>::value, int>::type = 0>
inline void Unserialize(Stream& is, T& a)
{
    a.Unserialize(is);
}
/** Wrappers (VARINT, LIMITED_STRING, ...) are temporaries: allow reading
 * through an rvalue. */
template <typename Stream, typename T, typename std::enable_if<std::is_class<T>::value, int>::type = 0>
inline void Unserialize(Stream& is, T&& a)
{
    a.Unserialize(is);
}

// Strings: CompactSize length, the bytes, no terminator.
template <typename Stream, typename C>
void Serialize(Stream& os, const std::basic_string<C>& str)
{
    WriteCompactSize(os, str.size());
    if (!str.empty()) os.write(reinterpret_cast<const char*>(str.data()), str.size() * sizeof(C));
}
template <typename Stream, typename C>
void Unserialize(Stream& is, std::basic_string<C>& str)
{
    const uint64_t nSize = ReadCompactSize(is);
    str.resize(size_t(nSize));
    if (nSize != 0) is.read(reinterpret_cast<char*>(&str[0]), size_t(nSize) * sizeof(C));
}

// Vectors and prevectors: CompactSize count, then the elements. Byte
// elements go as one block; others one by one.
namespace ser_detail {

// Reads `count` elements into the (cleared) container v, growing it by at
// most VECTOR_READ_CHUNK bytes of element storage ahead of the data read.
template <typename Stream, typename V>
void ReadVectorElements(Stream& is, V& v, uint64_t count, std::true_type /* bytes */)
{
    uint64_t done = 0;
    while (done < count) {
        const uint64_t chunk = std::min<uint64_t>(count - done, VECTOR_READ_CHUNK);
        v.resize(size_t(done + chunk));
        is.read(reinterpret_cast<char*>(&v[size_t(done)]), size_t(chunk));
        done += chunk;
    }
}
template <typename Stream, typename V>
void ReadVectorElements(Stream& is, V& v, uint64_t count, std::false_type /* elements */)
{
    typedef typename V::value_type T;
    const uint64_t step = std::max<uint64_t>(1, VECTOR_READ_CHUNK / sizeof(T));
    uint64_t done = 0;
    while (done < count) {
        const uint64_t chunk = std::min<uint64_t>(count - done, step);
        v.resize(size_t(done + chunk));
        for (uint64_t i = done; i < done + chunk; ++i) Unserialize(is, v[size_t(i)]);
        done += chunk;
    }
}

template <typename Stream, typename V>
void WriteVectorElements(Stream& os, const V& v, std::true_type /* bytes */)
{
    if (!v.empty()) os.write(reinterpret_cast<const char*>(&v[0]), v.size());
}
template <typename Stream, typename V>
void WriteVectorElements(Stream& os, const V& v, std::false_type /* elements */)
{
    for (const auto& e : v) Serialize(os, e);
}

} // namespace ser_detail

template <typename Stream, unsigned int N, typename T, typename S, typename D>
void Serialize(Stream& os, const prevector<N, T, S, D>& v)
{
    WriteCompactSize(os, v.size());
    ser_detail::WriteVectorElements(os, v, is_serialize_byte<T>());
}
template <typename Stream, unsigned int N, typename T, typename S, typename D>
void Unserialize(Stream& is, prevector<N, T, S, D>& v)
{
    v.clear();
    const uint64_t count = ReadCompactSize(is);
    ser_detail::ReadVectorElements(is, v, count, is_serialize_byte<T>());
}

template <typename Stream, typename T, typename A>
void Serialize(Stream& os, const std::vector<T, A>& v)
{
    static_assert(!std::is_same<T, bool>::value, "vector<bool> has no byte form");
    WriteCompactSize(os, v.size());
    ser_detail::WriteVectorElements(os, v, is_serialize_byte<T>());
}
template <typename Stream, typename T, typename A>
void Unserialize(Stream& is, std::vector<T, A>& v)
{
    static_assert(!std::is_same<T, bool>::value, "vector<bool> has no byte form");
    v.clear();
    const uint64_t count = ReadCompactSize(is);
    ser_detail::ReadVectorElements(is, v, count, is_serialize_byte<T>());
}

// Pairs: first, then second.
template <typename Stream, typename K, typename T>
void Serialize(Stream& os, const std::pair<K, T>& item)
{
    Serialize(os, item.first);
    Serialize(os, item.second);
}
template <typename Stream, typename K, typename T>
void Unserialize(Stream& is, std::pair<K, T>& item)
{
    Unserialize(is, item.first);
    Unserialize(is, item.second);
}

// Maps: CompactSize count, then (key, value) pairs in key order. On reading,
// a repeated key keeps the first entry.
template <typename Stream, typename K, typename T, typename Pred, typename A>
void Serialize(Stream& os, const std::map<K, T, Pred, A>& m)
{
    WriteCompactSize(os, m.size());
    for (const auto& entry : m) Serialize(os, entry);
}
template <typename Stream, typename K, typename T, typename Pred, typename A>
void Unserialize(Stream& is, std::map<K, T, Pred, A>& m)
{
    m.clear();
    const uint64_t nSize = ReadCompactSize(is);
    auto mi = m.begin();
    for (uint64_t i = 0; i < nSize; i++) {
        std::pair<K, T> item;
        Unserialize(is, item);
        mi = m.insert(mi, std::move(item));
    }
}

// Shared pointers to immutable objects: the object itself. Reading builds a
// new object with its (deserialize_type, Stream&) constructor; the pointer is
// replaced only once that has succeeded.
template <typename Stream, typename T>
void Serialize(Stream& os, const std::shared_ptr<const T>& p)
{
    Serialize(os, *p);
}
template <typename Stream, typename T>
void Unserialize(Stream& is, std::shared_ptr<const T>& p)
{
    p = std::make_shared<const T>(deserialize, is);
}

// ---------------------------------------------------------------------------
// Field lists.

template <typename Stream>
inline void SerializeMany(Stream&)
{
}
template <typename Stream, typename Arg, typename... Args>
inline void SerializeMany(Stream& s, const Arg& arg, const Args&... args)
{
    ::Serialize(s, arg);
    ::SerializeMany(s, args...);
}

template <typename Stream>
inline void UnserializeMany(Stream&)
{
}
template <typename Stream, typename Arg, typename... Args>
inline void UnserializeMany(Stream& s, Arg&& arg, Args&&... args)
{
    ::Unserialize(s, arg);
    ::UnserializeMany(s, std::forward<Args>(args)...);
}

template <typename Stream, typename... Args>
inline void SerReadWriteMany(Stream& s, CSerActionSerialize, const Args&... args)
{
    ::SerializeMany(s, args...);
}
template <typename Stream, typename... Args>
inline void SerReadWriteMany(Stream& s, CSerActionUnserialize, Args&&... args)
{
    ::UnserializeMany(s, std::forward<Args>(args)...);
}

// ---------------------------------------------------------------------------
// Counting without writing.

/** A writing stream that only counts the bytes it is given. CompactSizes and
 * VarInts add their lengths without forming bytes, so sizes and weights of
 * transactions and blocks are computed without any allocation. */
class CSizeComputer
{
protected:
    uint64_t nSize;
    const int nType;
    const int nVersion;

public:
    CSizeComputer(int nTypeIn, int nVersionIn) : nSize(0), nType(nTypeIn), nVersion(nVersionIn) {}

    void write(const char*, size_t _nSize) { nSize += _nSize; }

    /** Adds n bytes without data (used for CompactSizes and VarInts). */
    void seek(size_t n) { nSize += n; }

    template <typename T>
    CSizeComputer& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }

    uint64_t size() const { return nSize; }
    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }
};

inline void WriteCompactSize(CSizeComputer& s, uint64_t n)
{
    s.seek(CompactSizeLength(n));
}

template <typename I>
inline void WriteVarInt(CSizeComputer& s, I n)
{
    s.seek(VarIntLength<I>(n));
}

/** The number of bytes obj serializes to with the given type and version;
 * always the length of the same serialization into a memory stream. */
template <typename T>
uint64_t GetSerializeSize(const T& t, int nType, int nVersion = 0)
{
    CSizeComputer sc(nType, nVersion);
    sc << t;
    return sc.size();
}

/** Spelling used by the transaction and block measures. */
template <typename T>
uint64_t GetSerializedSize(const T& t, int nType, int nVersion = 0)
{
    return GetSerializeSize(t, nType, nVersion);
}

#endif // VESTRALON_SERIALIZE_H
