// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Loading the block index from arbitrary sets of block-tree records, as a
// damaged or foreign database holds them: block entries whose parents,
// heights, status bits, counts, files and positions come from the input
// (most with consistent keys, some under another key or cut short),
// block-file records,
// the last file's number, the prune flag and the chain state's best block.
// Loading must report what it cannot use and never stop the process; when
// it succeeds with a tip (and nothing was pruned), the index passes the
// full consistency check.

#include <common/chainparams.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txdb.h>
#include <node/validation.h>
#include <test/fuzz/leaks.h>
#include <test/fuzz/regtestdir.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/serialize.h>
#include <util/streams.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Reads the input front to back; past its end every value is zero.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v = (v << 8) | Byte();
        return v;
    }
    // Mostly small numbers, sometimes any 32 bits.
    uint32_t Small()
    {
        const uint8_t b = Byte();
        return b < 0xf0 ? b : U32();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A database value written as the bytes given.
struct RawValue {
    std::vector<unsigned char> bytes;
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        if (!bytes.empty()) s.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

const char DB_BLOCK_INDEX = 'b';
const char DB_BLOCK_FILES = 'f';
const char DB_LAST_BLOCK = 'l';
const char DB_FLAG = 'F';

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = MakeRegtestDataDir();
        // Empty block files 0 to 2: an entry's data may name them.
        for (int n = 0; n < 3; n++) std::fclose(std::fopen(GetBlockPosFilename(CDiskBlockPos(n, 0), "blk").string().c_str(), "wb"));
        fCheckBlockIndex = true;
    }
    Input in(data, size);

    CBlockTreeDB blocktree(1 << 16, true, true);
    CCoinsViewDB coinsdb(1 << 16, true, true);

    // The entries: the genesis block's header first (when the first byte
    // says so), then headers on a parent chosen among those before them.
    const Consensus::Params& params = Params().GetConsensus();
    std::vector<uint256> hashes;
    std::vector<int> heights;
    const int nEntries = in.Byte() % 24;
    for (int i = 0; i < nEntries; i++) {
        const uint8_t shape = in.Byte();
        CBlockIndexRecord rec;
        CBlockHeader header;
        if (i == 0 && (shape & 1)) {
            header = Params().GenesisBlock().GetBlockHeader();
        } else {
            header.nVersion = 4;
            const uint8_t parent = in.Byte();
            if (!hashes.empty() && parent < 0xf0) {
                header.hashPrevBlock = hashes[parent % hashes.size()];
            } else if (parent == 0xff) {
                header.hashPrevBlock.SetNull();
            } else {
                header.hashPrevBlock = ArithToUint256(arith_uint256(in.U32() + 1));
            }
            header.nTime = 1500000000 + in.U32() % 1000000;
            header.nBits = (shape & 2) ? in.U32() : 0x207fffff;
            header.nNonce = i;
        }
        rec.hashPrev = header.hashPrevBlock;
        rec.nVersion = header.nVersion;
        rec.hashMerkleRoot = header.hashMerkleRoot;
        rec.nTime = header.nTime;
        rec.nBits = header.nBits;
        rec.nNonce = header.nNonce;
        int nParentHeight = -1;
        for (size_t j = 0; j < hashes.size(); j++) {
            if (hashes[j] == rec.hashPrev) nParentHeight = heights[j];
        }
        rec.nHeight = (shape & 4) ? static_cast<int>(in.U32()) : static_cast<int>(uint32_t(int64_t(nParentHeight) + 1));
        // Status: what a node writes (a validity level with or without data
        // and undo), or any bits.
        static const unsigned int statuses[] = {BLOCK_VALID_TREE, BLOCK_VALID_TRANSACTIONS | BLOCK_HAVE_DATA,
                                                BLOCK_VALID_SCRIPTS | BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO,
                                                BLOCK_VALID_SCRIPTS | BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO | BLOCK_FAILED_VALID,
                                                BLOCK_VALID_TREE | BLOCK_FAILED_CHILD};
        rec.nStatus = (shape & 8) ? in.Small() : statuses[(shape >> 4) % 5];
        rec.nTx = (shape & 0x80) ? in.Small() : ((rec.nStatus & BLOCK_VALID_MASK) >= BLOCK_VALID_TRANSACTIONS ? 1 : 0);
        rec.nFile = static_cast<int>(in.Small());
        rec.nBlockDataPos = in.Small() * 97;
        rec.nUndoDataPos = in.Small() * 89;
        const uint256 hash = header.GetHash();
        // The stored form byte by byte: a damaged record may hold what the
        // node's writer never writes (negative numbers, a cut value).
        CDataStream value(SERTYPE_DISK, CLIENT_VERSION);
        WriteVarInt<CDataStream, uint32_t>(value, CLIENT_VERSION);
        for (const uint32_t field : {uint32_t(rec.nHeight), uint32_t(rec.nStatus), uint32_t(rec.nTx)})
            WriteVarInt<CDataStream, uint32_t>(value, field);
        if (rec.nStatus & (BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO)) WriteVarInt<CDataStream, uint32_t>(value, uint32_t(rec.nFile));
        if (rec.nStatus & BLOCK_HAVE_DATA) WriteVarInt<CDataStream, uint32_t>(value, rec.nBlockDataPos);
        if (rec.nStatus & BLOCK_HAVE_UNDO) WriteVarInt<CDataStream, uint32_t>(value, rec.nUndoDataPos);
        value << header;
        uint256 key = hash;
        if (shape & 0x40) {
            const uint8_t damage = in.Byte();
            if (damage & 1) key = ArithToUint256(arith_uint256(i + 7));
            value.resize(value.size() - std::min<size_t>(value.size(), damage >> 2));
        }
        blocktree.Write(std::make_pair(DB_BLOCK_INDEX, key), RawValue{std::vector<unsigned char>(value.begin(), value.end())});
        hashes.push_back(hash);
        heights.push_back(rec.nHeight);
    }

    // Block-file records, the last file's number and the prune flag.
    const int nFiles = in.Byte() % 4;
    for (int n = 0; n < nFiles; n++) {
        CBlockFileInfo info;
        info.nBlocks = in.Small();
        info.nSize = in.Small() * 4099;
        info.nUndoSize = in.Small() * 1031;
        info.nHeightFirst = in.Small();
        info.nHeightLast = info.nHeightFirst + in.Small();
        blocktree.Write(std::make_pair(DB_BLOCK_FILES, static_cast<int>(in.Small())), info);
    }
    const uint8_t flags = in.Byte();
    if (flags & 1) blocktree.Write(DB_LAST_BLOCK, static_cast<int>(in.U32()));
    if (flags & 2) blocktree.Write(std::make_pair(DB_FLAG, std::string("prunedblockfiles")), '1');

    // The chain state's best block: one of the entries, another hash, or
    // none.
    uint256 best;
    const uint8_t choice = in.Byte();
    if (!hashes.empty() && choice < 0xc0) {
        best = hashes[choice % hashes.size()];
    } else if (choice < 0xf0) {
        best = ArithToUint256(arith_uint256(choice));
    }
    CoinsCacheMap empty;
    if (!best.IsNull()) coinsdb.BatchWrite(empty, best);

    CCoinsViewCache coinstip(&coinsdb);
    UnloadBlockIndex();
    {
        LOCK(cs_main);
        pblocktree = &blocktree;
        pcoinsTip = &coinstip;
    }
    const bool fLoaded = LoadBlockIndex(Params());
    if (fLoaded) {
        bool fTip;
        {
            LOCK(cs_main);
            fTip = chainActive.Tip() != nullptr;
        }
        // With pruned files an entry's data may be gone while its parent's
        // never came, which the check does not allow for.
        if (fTip && !fHavePruned && mapBlockIndex.count(params.hashGenesisBlock)) CheckBlockIndex(params);
    }
    fReindex = false;
    UnloadBlockIndex();
    {
        LOCK(cs_main);
        pblocktree = nullptr;
        pcoinsTip = nullptr;
    }
    return 0;
}
