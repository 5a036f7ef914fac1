// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Reading a block and an undo record from damaged block and undo files, at
// a position a damaged index entry may give. The input's first four bytes
// are the position (little-endian), the fifth chooses the parent hash the
// undo record is checked against (the zero hash or the one in the record's
// last 32 bytes), the rest is the content of both blk00000.dat and
// rev00000.dat. Every read either succeeds with what lies there or fails
// with false; nothing escapes, and nothing is read beyond the file.

#include <common/chainparams.h>
#include <key/pubkey.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/undo.h>
#include <primitives/block.h>
#include <test/fuzz/leaks.h>
#include <test/fuzz/regtestdir.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/serialize.h>

#include <boost/filesystem.hpp>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

// Undo records hold compressed keys, which are decompressed as they are
// read: the node holds this handle while it runs.
static const ECCVerifyHandle* const verifyHandle = new ECCVerifyHandle();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = MakeRegtestDataDir();
    }
    if (size < 5) return 0;
    uint32_t nPos;
    std::memcpy(&nPos, data, 4);
    const bool fHashFromFile = data[4] & 1;
    const uint8_t* content = data + 5;
    const size_t nContent = size - 5;
    for (const char* prefix : {"blk", "rev"}) {
        FILE* f = std::fopen(GetBlockPosFilename(CDiskBlockPos(0, 0), prefix).string().c_str(), "wb");
        assert(f != nullptr);
        if (nContent > 0) assert(std::fwrite(content, 1, nContent, f) == nContent);
        std::fclose(f);
    }
    const CDiskBlockPos pos(0, nPos);

    CBlock block;
    if (ReadBlockFromDisk(block, pos, Params().GetConsensus())) {
        assert(uint64_t(nPos) + GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION) <= nContent);
        // Read through an entry made from what was read, it is the same
        // block again.
        CBlockIndex entry(block.GetBlockHeader());
        const uint256 hash = block.GetHash();
        entry.pBlockHash = &hash;
        entry.nStatus = BLOCK_HAVE_DATA;
        entry.nFile = 0;
        entry.nBlockDataPos = nPos;
        CBlock again;
        assert(ReadBlockFromDisk(again, &entry, Params().GetConsensus()));
        assert(again.GetHash() == hash);
    }

    uint256 hashParent;
    if (fHashFromFile && nContent >= 32) std::memcpy(hashParent.begin(), content + nContent - 32, 32);
    CBlockUndo undo;
    if (UndoReadFromDisk(undo, pos, hashParent)) {
        assert(uint64_t(nPos) + GetSerializeSize(undo, SERTYPE_DISK, CLIENT_VERSION) + 32 <= nContent);
    }
    return 0;
}
