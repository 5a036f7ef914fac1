// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The scrub a wallet rewrite runs over its finished copy, on a damaged or
// hostile file from untrusted bytes. Whatever the file, the scrub only ever
// turns bytes into zeros, never changes the file's length or its meta
// header (the first 512 bytes), and a file it scrubbed in full scrubs again
// to the same bytes.

#include <util/time.h>
#include <wallet/db.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A private directory for the file, removed at exit.
struct ScrubDir {
    std::string dir;
    std::string file;
    ScrubDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vestralon_fuzz_scrub_XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) std::abort();
        dir = buf.data();
        file = dir + "/wallet.dat";
    }
    ~ScrubDir()
    {
        unlink(file.c_str());
        rmdir(dir.c_str());
    }
};

std::vector<unsigned char> ReadAll(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    assert(f);
    std::vector<unsigned char> out;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScrubDir scrub;
    static const bool init = [] {
        // A clock that stands still: a damaged file's log lines format their
        // time stamp once a second, so an input's coverage followed the
        // clock.
        SetMockTime(1705941104);
        return true;
    }();
    (void)init;
    {
        FILE* f = std::fopen(scrub.file.c_str(), "wb");
        assert(f);
        if (size > 0) assert(std::fwrite(data, 1, size, f) == size);
        assert(std::fclose(f) == 0);
    }
    const bool scrubbed = ScrubUnusedPageSpace(scrub.file);
    const std::vector<unsigned char> once = ReadAll(scrub.file);
    assert(once.size() == size);
    for (size_t i = 0; i < size; i++) {
        assert(once[i] == data[i] || once[i] == 0);
        if (i < 512) assert(once[i] == data[i]);
    }
    if (scrubbed) {
        assert(ScrubUnusedPageSpace(scrub.file));
        assert(ReadAll(scrub.file) == once);
    }
    return 0;
}
