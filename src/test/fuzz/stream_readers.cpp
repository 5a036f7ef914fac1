// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The stream readers driven by untrusted bytes: the first bytes choose a
// buffer and rewind size and a list of operations, the rest is the "file".
// Every operation either works or throws a stream failure; data handed out
// must be the file's bytes at the reported position.

#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10) return 0;
    const size_t bufsize = 2 + data[0] % 128;
    const size_t rewind = data[1] % bufsize;
    const uint8_t* ops = data + 2;
    const size_t nops = 8;
    const uint8_t* file = data + 2 + nops;
    const size_t filesize = size - 2 - nops;

    // The buffered reader over an in-memory file.
    FILE* f = fmemopen(const_cast<uint8_t*>(file), filesize, "rb");
    if (f) {
        CBufferedFile bf(f, bufsize, rewind, SERTYPE_DISK, 0);
        try {
            for (size_t round = 0; round < 64; ++round) {
                const uint8_t op = ops[round % nops] ^ uint8_t(round * 37);
                const uint64_t pos = bf.GetPos();
                switch (op % 5) {
                case 0: {
                    std::vector<char> buf(op % 64);
                    bf.read(buf.data(), buf.size());
                    assert(bf.GetPos() == pos + buf.size() && pos + buf.size() <= filesize);
                    for (size_t i = 0; i < buf.size(); ++i) assert(uint8_t(buf[i]) == file[pos + i]);
                    break;
                }
                case 1: bf.SetPos(pos - std::min<uint64_t>(pos, op)); break;
                case 2: bf.SetPos(pos + op); break;
                case 3: bf.SetLimit(op % 2 ? pos + op : uint64_t(-1)); break;
                case 4:
                    bf.FindByte(char(op));
                    assert(file[bf.GetPos()] == op);
                    break;
                }
                assert(bf.GetPos() <= filesize);
            }
        } catch (const std::ios_base::failure&) {
        }
    }

    // The memory stream's read, ignore and XOR.
    CDataStream ss(file, file + filesize, SERTYPE_DISK, 0);
    ss.Xor(std::vector<unsigned char>(ops, ops + (ops[0] % nops)));
    try {
        for (size_t round = 0; round < 16 && !ss.empty(); ++round) {
            const uint8_t op = ops[round % nops];
            std::vector<char> buf(op % 32);
            if (op & 0x80) {
                ss.ignore(int(buf.size()) - (op & 0x40 ? 1 : 0));
            } else {
                ss.read(buf.data(), buf.size());
            }
        }
    } catch (const std::ios_base::failure&) {
    }

    // The file stream's read and ignore.
    FILE* g = fmemopen(const_cast<uint8_t*>(file), filesize, "rb");
    if (g) {
        CAutoFile af(g, SERTYPE_DISK, 0);
        try {
            std::vector<unsigned char> v;
            af >> v;
            af.ignore(ops[1]);
            uint32_t n;
            af >> n;
        } catch (const std::ios_base::failure&) {
        }
    }
    return 0;
}
