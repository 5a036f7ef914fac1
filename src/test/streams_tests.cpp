// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/streams.h>

#include <test/helpers/tempdir.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

// The program's own global allocation functions (and munmap), so that a
// test can look at a block at the moment it is given back: while a watched
// block is released, its first bytes are checked for zeros.
namespace {
const void* g_watched_block = nullptr;
size_t g_watched_bytes = 0;
enum class Release { PENDING, WIPED, NOT_WIPED } g_watched_release = Release::PENDING;

void NoteRelease(void* p)
{
    if (p == nullptr || p != g_watched_block) return;
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    g_watched_release = std::all_of(bytes, bytes + g_watched_bytes, [](unsigned char b) { return b == 0; })
                            ? Release::WIPED
                            : Release::NOT_WIPED;
    g_watched_block = nullptr;
}

void* Allocate(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void Free(void* p)
{
    NoteRelease(p);
    std::free(p);
}
} // namespace

void* operator new(std::size_t n)
{
    return Allocate(n);
}
// Every form of new that the matching deletes below may release, so that a
// library's nothrow allocation is freed by the allocator that made it.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n)
{
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    Free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    Free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}
// Not inlined: the compiler would otherwise see free() at the site of a
// delete-expression and take the (replaced, matching) pair for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    Free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    Free(p);
}
// Large stream blocks are pages of their own, given back with munmap.
extern "C" int munmap(void* addr, size_t len) noexcept
{
    NoteRelease(addr);
    return static_cast<int>(syscall(SYS_munmap, addr, len));
}

namespace {

template <typename F>
std::string FailureOf(F f)
{
    try {
        f();
    } catch (const std::ios_base::failure& e) {
        return e.what();
    }
    return "";
}

std::string Unread(const CDataStream& ss) { return HexStr(ss.begin(), ss.end()); }

// Writes bytes to a fresh file in dir and opens it for reading.
FILE* FileWith(const TempDir& dir, const std::string& name, const std::vector<unsigned char>& bytes)
{
    const std::string path = dir.Path() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return fopen(path.c_str(), "rb");
}

std::vector<unsigned char> Sequence(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 256);
    return v;
}

} // namespace

TEST(Streams, DataStreamReadAndEmpty)
{
    CDataStream ss(ParseHex("aabbcc"), SERTYPE_NETWORK, 0);
    char buf[4];
    ss.read(buf, 2);
    EXPECT_EQ(ss.size(), 1u);
    EXPECT_EQ(ss.str(), "\xcc");
    ss.read(buf, 1);
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(FailureOf([&] { ss.read(buf, 1); }), "CDataStream::read(): end of data");
    // Read to the end, the stream starts over.
    ss << uint8_t(0x11);
    EXPECT_EQ(Unread(ss), "11");
    CDataStream whole(SERTYPE_NETWORK, 0);
    whole << ss;
    EXPECT_EQ(Unread(whole), "11");

    CDataStream three(ParseHex("010203"), SERTYPE_NETWORK, 0);
    EXPECT_EQ(FailureOf([&] { three.read(buf, 4); }), "CDataStream::read(): end of data");
    EXPECT_EQ(Unread(three), "010203");
    // A count that would wrap a 32-bit position is refused, not copied.
    // (Read from volatiles: seen as constants, they make the compiler warn
    // about a copy into `buf` that the check never lets happen.)
    three.read(buf, 1);
    volatile size_t wrap32 = 0xFFFFFFFFu, wrapAll = size_t(-1);
    EXPECT_EQ(FailureOf([&] { three.read(buf, wrap32); }), "CDataStream::read(): end of data");
    EXPECT_EQ(FailureOf([&] { three.read(buf, wrapAll); }), "CDataStream::read(): end of data");
    EXPECT_EQ(Unread(three), "0203");

    // Written into another stream, a memory stream gives its whole buffer
    // from the start, including bytes already read, with no length.
    CDataStream copy(SERTYPE_NETWORK, 0);
    copy << three;
    EXPECT_EQ(Unread(copy), "010203");
    EXPECT_EQ(three.str(), "\x02\x03");
    EXPECT_EQ(std::string(three.begin(), three.end()), three.str());
}

TEST(Streams, DataStreamIgnore)
{
    CDataStream ss(ParseHex("01020304"), SERTYPE_NETWORK, 0);
    EXPECT_EQ(FailureOf([&] { ss.ignore(-1); }), "CDataStream::ignore(): nSize negative");
    ss.ignore(1);
    EXPECT_EQ(Unread(ss), "020304");
    EXPECT_EQ(FailureOf([&] { ss.ignore(4); }), "CDataStream::ignore(): end of data");
    EXPECT_EQ(Unread(ss), "020304");
    ss.ignore(3);
    EXPECT_TRUE(ss.empty());
    ss.ignore(0);
}

TEST(Streams, DataStreamXor)
{
    const std::vector<unsigned char> data = ParseHex("00112233445566");
    CDataStream ss(data, SERTYPE_DISK, 0);
    ss.Xor({});
    EXPECT_EQ(Unread(ss), "00112233445566");
    ss.Xor(ParseHex("0f0ff0"));
    // Key bytes 0,1,2,0,1,2,0.
    EXPECT_EQ(Unread(ss), "0f1ed23c4ba569");
    ss.Xor(ParseHex("0f0ff0"));
    EXPECT_EQ(Unread(ss), "00112233445566");
}

TEST(Streams, DataStreamVersionAndArgs)
{
    CDataStream ss(SERTYPE_DISK, 5, uint16_t(0x0102), std::string("ab"));
    EXPECT_EQ(Unread(ss), "0201026162");
    EXPECT_EQ(ss.GetType(), SERTYPE_DISK);
    EXPECT_EQ(ss.GetVersion(), 5);
    ss.SetVersion(70015);
    EXPECT_EQ(ss.GetVersion(), 70015);
    ss.reserve(100);
    CDataStream more = ss + ss;
    EXPECT_EQ(Unread(more), "02010261620201026162");
    more += more;
    EXPECT_EQ(more.size(), 20u);
}

TEST(Streams, VectorWriter)
{
    std::vector<unsigned char> v = {1, 2, 3, 4};
    {
        CVectorWriter w(SERTYPE_NETWORK, 0, v, 2);
        const char five[5] = {'\x0a', '\x0b', '\x0c', '\x0d', '\x0e'};
        w.write(five, 5);
        EXPECT_EQ(HexStr(v), "01020a0b0c0d0e");
        w << uint8_t(0xff);
        EXPECT_EQ(HexStr(v), "01020a0b0c0d0eff");
    }
    std::vector<unsigned char> payload;
    CVectorWriter(SERTYPE_NETWORK, 70015, payload, 0, uint32_t(1), std::vector<unsigned char>{9});
    EXPECT_EQ(HexStr(payload), "010000000109");
    CVectorWriter(SERTYPE_NETWORK, 70015, payload, 6, uint8_t(7));
    EXPECT_EQ(HexStr(payload), "01000000010907");
}

TEST(Streams, AutoFile)
{
    TempDir dir;
    CAutoFile none(nullptr, SERTYPE_DISK, 0);
    EXPECT_TRUE(none.IsNull());
    char buf[8];
    uint32_t n = 0;
    EXPECT_EQ(FailureOf([&] { none.read(buf, 1); }), "CAutoFile::read: file handle is NULL");
    EXPECT_EQ(FailureOf([&] { none.ignore(1); }), "CAutoFile::ignore: file handle is NULL");
    EXPECT_EQ(FailureOf([&] { none.write(buf, 1); }), "CAutoFile::write: file handle is NULL");
    EXPECT_EQ(FailureOf([&] { none << n; }), "CAutoFile::operator<<: file handle is NULL");
    EXPECT_EQ(FailureOf([&] { none >> n; }), "CAutoFile::operator>>: file handle is NULL");

    const std::string path = dir.Path() + "/data.bin";
    {
        CAutoFile out(fopen(path.c_str(), "wb"), SERTYPE_DISK, 0);
        ASSERT_FALSE(out.IsNull());
        out << uint32_t(0x01020304) << std::string("hello");
        out << std::vector<unsigned char>(4998, 0x77); // 5000 bytes more
    }
    {
        CAutoFile in(fopen(path.c_str(), "rb"), SERTYPE_DISK, 0);
        std::string s;
        in >> n >> s;
        EXPECT_EQ(n, 0x01020304u);
        EXPECT_EQ(s, "hello");
        EXPECT_EQ(FailureOf([&] { in.ignore(10000); }), "CAutoFile::ignore: end of file");
    }
    {
        CAutoFile in(fopen(path.c_str(), "rb"), SERTYPE_DISK, 0);
        in.ignore(10 + 5000 - 2);
        EXPECT_EQ(FailureOf([&] { in.read(buf, 4); }), "CAutoFile::read: end of file");
        in.fclose();
        EXPECT_TRUE(in.IsNull());
    }
    {
        // A file open for reading refuses writes.
        CAutoFile ro(fopen(path.c_str(), "rb"), SERTYPE_DISK, 0);
        EXPECT_EQ(FailureOf([&] { ro << n; }), "CAutoFile::write: write failed");
    }
    {
        // On Linux a directory opens with "rb" but every read fails (EISDIR):
        // a read failure, not the end of the file.
        CAutoFile d(fopen(dir.Path().c_str(), "rb"), SERTYPE_DISK, 0);
        ASSERT_FALSE(d.IsNull());
        EXPECT_EQ(FailureOf([&] { d.read(buf, 1); }), "CAutoFile::read: fread failed");
        EXPECT_EQ(FailureOf([&] { d.ignore(1); }), "CAutoFile::read: fread failed");
    }
    CAutoFile owned(fopen(path.c_str(), "rb"), SERTYPE_DISK, 0);
    FILE* f = owned.release();
    EXPECT_TRUE(owned.IsNull());
    fclose(f);
}

TEST(Streams, BufferedFileLimits)
{
    TempDir dir;
    const std::vector<unsigned char> bytes = Sequence(500);
    CBufferedFile bf(FileWith(dir, "a", bytes), 100, 40, SERTYPE_DISK, 0);
    char buf[100];
    EXPECT_EQ(FailureOf([&] { bf.read(buf, 61); }), "Read larger than buffer size");
    bf.read(buf, 60);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 60), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 60));
    EXPECT_EQ(bf.GetPos(), 60u);

    EXPECT_FALSE(bf.SetLimit(59));
    EXPECT_TRUE(bf.SetLimit(70));
    EXPECT_EQ(FailureOf([&] { bf.read(buf, 11); }), "Read attempted past buffer limit");
    bf.read(buf, 10);
    EXPECT_EQ(uint8_t(buf[9]), bytes[69]);
    EXPECT_TRUE(bf.SetLimit());

    // The reads so far filled the ring up to byte 100, so the window kept
    // behind the source position is [60, 100]: inside it SetPos works,
    // outside it clamps.
    EXPECT_TRUE(bf.SetPos(65));
    bf.read(buf, 1);
    EXPECT_EQ(uint8_t(buf[0]), bytes[65]);
    EXPECT_FALSE(bf.SetPos(0));
    EXPECT_EQ(bf.GetPos(), 100u - 40u);
    EXPECT_FALSE(bf.SetPos(1000));
    EXPECT_EQ(bf.GetPos(), 100u);
    EXPECT_FALSE(bf.SetPos(uint64_t(-1)));
    EXPECT_EQ(bf.GetPos(), 100u);
    EXPECT_TRUE(bf.SetPos(70));

    // FindByte does not move when the next byte is the one sought.
    bf.FindByte(char(bytes[70]));
    EXPECT_EQ(bf.GetPos(), 70u);
    const uint64_t next = std::find(bytes.begin() + 71, bytes.end(), bytes[300]) - bytes.begin();
    bf.FindByte(char(bytes[300]));
    EXPECT_EQ(bf.GetPos(), next);
    bf.read(buf, 1);
    EXPECT_EQ(uint8_t(buf[0]), bytes[next]);

    unsigned char absent = 0;
    while (std::find(bytes.begin() + next, bytes.end(), absent) != bytes.end()) ++absent;
    EXPECT_EQ(FailureOf([&] { bf.FindByte(char(absent)); }), "CBufferedFile::Fill: end of file");
    EXPECT_TRUE(bf.eof());
    EXPECT_EQ(FailureOf([&] { bf.read(buf, 1); }), "CBufferedFile::Fill: end of file");

    CBufferedFile d(fopen(dir.Path().c_str(), "rb"), 100, 40, SERTYPE_DISK, 0);
    EXPECT_EQ(FailureOf([&] { d.read(buf, 1); }), "CBufferedFile::Fill: fread failed");
    EXPECT_EQ(FailureOf([&] { CBufferedFile(FileWith(dir, "b", {}), 10, 10, SERTYPE_DISK, 0); }),
              "Rewind limit must be less than buffer size");
}

TEST(Streams, BufferedFileRandomWalk)
{
    // Random reads, rewinds and searches against the file's bytes.
    TempDir dir;
    const std::vector<unsigned char> bytes = Sequence(20000);
    std::mt19937 rng(102);
    for (int round = 0; round < 20; ++round) {
        const size_t bufsize = 20 + rng() % 200, rewind = rng() % bufsize;
        CBufferedFile bf(FileWith(dir, "walk", bytes), bufsize, rewind, SERTYPE_DISK, 0);
        try {
            while (true) {
                const uint64_t pos = bf.GetPos();
                switch (rng() % 4) {
                case 0:
                case 1: {
                    const size_t n = rng() % (bufsize - rewind + 1);
                    std::vector<char> buf(n);
                    if (n) bf.read(buf.data(), n);
                    ASSERT_LE(pos + n, bytes.size());
                    ASSERT_TRUE(std::equal(buf.begin(), buf.end(), bytes.begin() + pos, [](char a, unsigned char b) { return uint8_t(a) == b; }));
                    ASSERT_EQ(bf.GetPos(), pos + n);
                    break;
                }
                case 2: {
                    // Back by at most the rewind size. The window is counted
                    // back from the source position, so after a long read
                    // ahead even the current position may clamp forward.
                    const uint64_t back = std::min<uint64_t>(pos, rng() % (rewind + 1));
                    const uint64_t target = pos - back;
                    if (bf.SetPos(target)) {
                        ASSERT_EQ(bf.GetPos(), target);
                    } else {
                        ASSERT_GT(bf.GetPos(), target);
                    }
                    break;
                }
                case 3: {
                    const char c = char(rng());
                    bf.FindByte(c);
                    const uint64_t found = bf.GetPos();
                    ASSERT_EQ(char(bytes[found]), c);
                    for (uint64_t i = pos; i < found; ++i) ASSERT_NE(char(bytes[i]), c);
                    break;
                }
                }
            }
        } catch (const std::ios_base::failure& e) {
            EXPECT_STREQ(e.what(), "CBufferedFile::Fill: end of file");
        }
    }
}

TEST(Streams, DataStreamBufferIsWipedBeforeRelease)
{
    const std::vector<unsigned char> secret(96, 0xa5);
    auto watch = [](const CDataStream& ss) {
        g_watched_block = ss.data();
        g_watched_bytes = ss.size();
        g_watched_release = Release::PENDING;
    };

    // Growing the buffer gives the old block back; the grown one (a
    // megabyte) is mapped for itself, and wiped before it is unmapped.
    auto ss = std::make_unique<CDataStream>(SERTYPE_DISK, 0);
    ss->write(reinterpret_cast<const char*>(secret.data()), secret.size());
    watch(*ss);
    const void* before = ss->data();
    const std::vector<char> more(1 << 20, 0x5a);
    ss->write(more.data(), more.size());
    ASSERT_NE(static_cast<const void*>(ss->data()), before);
    EXPECT_EQ(g_watched_release, Release::WIPED) << "on growth";

    // Destroying the stream gives the last block back.
    watch(*ss);
    ss.reset();
    EXPECT_EQ(g_watched_release, Release::WIPED) << "on destruction";

    // A block of unread bytes, also after part of it was read.
    CDataStream* partly = new CDataStream(secret, SERTYPE_DISK, 0);
    char first[10];
    partly->read(first, sizeof(first));
    g_watched_block = partly->data() - sizeof(first);
    g_watched_bytes = secret.size();
    g_watched_release = Release::PENDING;
    delete partly;
    EXPECT_EQ(g_watched_release, Release::WIPED) << "after a partial read";
}

