// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block and undo files: positions and rollover, pre-allocation, round trips
// checked by an independent Python reader, corruption and truncation, the
// free-space guard on a small tmpfs, and the fatal-error path.

#include <node/blockstorage.h>

#include <common/chainparams.h>
#include <compat/diskspace.h>
#include <compat/platform.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/abortnode.h>
#include <node/pow.h>
#include <node/validation.h>
#include <script/script.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/testfiles.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/hash.h>
#include <util/shutdown.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>

namespace fs = boost::filesystem;

namespace {

void ResetFileBookkeeping()
{
    LOCK(cs_LastBlockFile);
    vinfoBlockFile.clear();
    nLastBlockFile = 0;
    setDirtyFileInfo.clear();
    fCheckForPruning = false;
    CloseBlockFileAppends();
}

CScript ScriptFromHex(const std::string& hex)
{
    const std::vector<unsigned char> v = ParseHex(hex);
    return CScript(v.begin(), v.end());
}

// The generator point, a key every curve check accepts.
const std::string G_X = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string G_Y = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";

CMutableTransaction SpendingTx(int32_t nVersion, unsigned char seed, bool fWitness)
{
    CMutableTransaction tx;
    tx.nVersion = nVersion;
    tx.vin.resize(2);
    for (size_t i = 0; i < tx.vin.size(); ++i) {
        tx.vin[i].prevout.hash = uint256S(strprintf("%02x", seed) + std::string(62, '1'));
        tx.vin[i].prevout.n = static_cast<uint32_t>(i);
        tx.vin[i].scriptSig = CScript() << std::vector<unsigned char>(70, seed) << OP_1;
    }
    if (fWitness) tx.vin[0].scriptWitness.stack = {std::vector<unsigned char>(72, 0xaa), {}};
    tx.vout.emplace_back(123456789, ScriptFromHex("76a914" + std::string(40, 'c') + "88ac"));
    tx.nLockTime = 17;
    return tx;
}

// Commits the coinbase of block to its witness data (witness nonce of 32
// zero bytes), as a block with witness data is stored.
void AddWitnessCommitment(CBlock& block)
{
    CMutableTransaction coinbase(*block.vtx[0]);
    coinbase.vin[0].scriptWitness.stack = {std::vector<unsigned char>(32, 0)};
    block.vtx[0] = MakeSharedTransaction(CMutableTransaction(coinbase));
    const uint256 root = BlockWitnessMerkleRoot(block, nullptr);
    const std::vector<unsigned char> nonce(32, 0);
    const uint256 commitment = Hash(root.begin(), root.end(), nonce.begin(), nonce.end());
    CScript script = CScript() << OP_RETURN;
    std::vector<unsigned char> payload = {0xaa, 0x21, 0xa9, 0xed};
    payload.insert(payload.end(), commitment.begin(), commitment.end());
    script << payload;
    coinbase.vout.emplace_back(0, script);
    block.vtx[0] = MakeSharedTransaction(std::move(coinbase));
}

// A regtest block on top of genesis with a coinbase and the given spending
// transactions (committed to when they carry witness data), ground until
// its scrypt hash meets the (easy) target.
CBlock MakeBlock(const std::vector<CMutableTransaction>& txs, uint32_t nTime)
{
    CBlock block;
    block.nVersion = 4;
    block.hashPrevBlock = Params().GenesisBlock().GetHash();
    block.nTime = nTime;
    block.nBits = Params().GenesisBlock().nBits;
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << 1 << OP_0;
    coinbase.vout.emplace_back(10 * DORNIELS_PER_COIN, CScript() << OP_TRUE);
    block.vtx.push_back(MakeSharedTransaction(std::move(coinbase)));
    bool fWitness = false;
    for (const CMutableTransaction& tx : txs) {
        block.vtx.push_back(MakeSharedTransaction(CMutableTransaction(tx)));
        fWitness = fWitness || block.vtx.back()->HasWitness();
    }
    if (fWitness) AddWitnessCommitment(block);
    block.hashMerkleRoot = BlockMerkleRoot(block);
    while (!CheckProofOfWork(block.GetPoWHash(), block.nBits, Params().GetConsensus())) ++block.nNonce;
    return block;
}

unsigned int DiskSize(const CBlock& block)
{
    return static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
}

// An undo record covering every compressed script kind and the version
// edge cases, negative ones included.
CBlockUndo SampleUndo()
{
    CBlockUndo undo;
    undo.vtxundo.resize(2);
    undo.vtxundo[0].vprevout = {
        CTxInUndo(CTxOut(50 * DORNIELS_PER_COIN, ScriptFromHex("76a914" + std::string(40, 'a') + "88ac")), true, 1, 1),
        CTxInUndo(CTxOut(1, ScriptFromHex("a914" + std::string(40, 'b') + "87")), false, 0, 0),
        CTxInUndo(CTxOut(123456789, ScriptFromHex("2102" + G_X + "ac")), false, 7, -1),
    };
    undo.vtxundo[1].vprevout = {
        CTxInUndo(CTxOut(MAX_MONEY, ScriptFromHex("4104" + G_X + G_Y + "ac")), true, 500000, INT32_MIN),
        CTxInUndo(CTxOut(0, CScript() << OP_TRUE << OP_RETURN << std::vector<unsigned char>(40, 0x5a)), false, 3,
                  INT32_MAX),
    };
    return undo;
}

std::string ReaderInLines(const CBlockUndo& undo)
{
    std::string out;
    for (size_t t = 0; t < undo.vtxundo.size(); ++t) {
        for (const CTxInUndo& in : undo.vtxundo[t].vprevout) {
            out += strprintf("in %u %u %d %d %d %s\n", static_cast<unsigned int>(t), in.nHeight, in.fCoinBase ? 1 : 0,
                             in.nVersion, in.txout.nValue, HexStr(in.txout.scriptPubKey));
        }
    }
    return out;
}

class BlockStorageTest : public testing::Test
{
protected:
    struct Box {
        std::string message;
        std::string caption;
        unsigned int style;
    };

    void SetUp() override
    {
        SelectParams(CBaseChainParams::REGTEST);
        UseDataDir(m_dir.Path());
        ResetFileBookkeeping();
        fRequestShutdown = false;
        m_conn = uiInterface.ThreadSafeMessageBox.connect(
            [this](const std::string& message, const std::string& caption, unsigned int style) {
                m_boxes.push_back({message, caption, style});
                return false;
            });
    }

    void TearDown() override
    {
        m_conn.disconnect();
        fRequestShutdown = false;
        SetMiscWarning("");
        ResetFileBookkeeping();
    }

    void UseDataDir(const std::string& path)
    {
        ForceSetArg("-datadir", path);
        ClearDatadirCache();
        m_blocks = fs::path(path) / "regtest" / "blocks";
    }

    CDiskBlockPos StoreBlock(const CBlock& block, unsigned int nHeight)
    {
        CValidationState state;
        CDiskBlockPos pos;
        LOCK(cs_main);
        EXPECT_TRUE(FindBlockPos(state, pos, DiskSize(block) + 8, nHeight, block.GetBlockTime()));
        EXPECT_TRUE(WriteBlockToDisk(block, pos, Params().MessageStart()));
        return pos;
    }

    CDiskBlockPos StoreUndo(const CBlockUndo& undo, const uint256& hashParent)
    {
        CValidationState state;
        CDiskBlockPos pos;
        LOCK(cs_main);
        const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(undo, SERTYPE_DISK, CLIENT_VERSION));
        EXPECT_TRUE(FindUndoPos(state, 0, pos, nSize + 40));
        EXPECT_TRUE(UndoWriteToDisk(undo, pos, hashParent, Params().MessageStart()));
        return pos;
    }

    std::string Magic() const { return HexStr(Params().MessageStart(), Params().MessageStart() + 4); }

    TempDir m_dir;
    fs::path m_blocks;
    std::vector<Box> m_boxes;
    boost::signals2::connection m_conn;
};

TEST_F(BlockStorageTest, FileNames)
{
    const std::vector<std::pair<CDiskBlockPos, std::string>> cases = {
        {CDiskBlockPos(0, 0), "blk00000.dat"},
        {CDiskBlockPos(12, 99), "blk00012.dat"},
        {CDiskBlockPos(100000, 0), "blk100000.dat"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetBlockPosFilename(c.first, "blk"), m_blocks / c.second);
    }
    EXPECT_EQ(GetBlockPosFilename(CDiskBlockPos(12, 0), "rev").filename().string(), "rev00012.dat");
}

// Opening: a read-only open of a missing file finds nothing and makes
// nothing; a writable one makes the missing folders and the file; after
// that both kinds open the file at the position asked for.
TEST_F(BlockStorageTest, OpenMakesFoldersOnlyForNewFiles)
{
    ASSERT_FALSE(fs::exists(m_blocks));
    std::string log = CaptureLog([&] { EXPECT_EQ(OpenBlockFile(CDiskBlockPos(0, 0), true), nullptr); });
    EXPECT_NE(log.find("Unable to open file " + (m_blocks / "blk00000.dat").string()), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(m_blocks));

    FILE* file = OpenUndoFile(CDiskBlockPos(3, 0), false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite("abcdef", 1, 6, file), 6u);
    std::fclose(file);
    EXPECT_TRUE(fs::is_regular_file(m_blocks / "rev00003.dat"));
    for (bool fReadOnly : {true, false}) {
        file = OpenUndoFile(CDiskBlockPos(3, 2), fReadOnly);
        ASSERT_NE(file, nullptr);
        char c = 0;
        EXPECT_EQ(std::fread(&c, 1, 1, file), 1u);
        EXPECT_EQ(c, 'c');
        std::fclose(file);
    }
}

// Two blocks with version -1, INT32_MIN and witness transactions go in one
// after the other, come back identical, and the independent reader sees the
// same records.
TEST_F(BlockStorageTest, BlocksRoundTripAndReaderAgrees)
{
    const CBlock block1 = MakeBlock({SpendingTx(-1, 1, false), SpendingTx(INT32_MIN, 2, true)}, 1700000000);
    const CBlock block2 = MakeBlock({SpendingTx(2, 3, true)}, 1700000060);
    std::string log;
    CDiskBlockPos pos1, pos2;
    log = CaptureLog([&] {
        pos1 = StoreBlock(block1, 1);
        pos2 = StoreBlock(block2, 2);
    });
    EXPECT_NE(log.find("Pre-allocating up to position 0x1000000 in blk00000.dat\n"), std::string::npos) << log;
    EXPECT_EQ(pos1, CDiskBlockPos(0, 8));
    EXPECT_EQ(pos2, CDiskBlockPos(0, 8 + DiskSize(block1) + 8));
    EXPECT_EQ(fs::file_size(m_blocks / "blk00000.dat"), BLOCKFILE_CHUNK_SIZE);
    {
        LOCK(cs_LastBlockFile);
        EXPECT_EQ(vinfoBlockFile.at(0).nBlocks, 2u);
        EXPECT_EQ(vinfoBlockFile[0].nSize, DiskSize(block1) + DiskSize(block2) + 16);
        EXPECT_EQ(vinfoBlockFile[0].nHeightLast, 2u);
        EXPECT_EQ(setDirtyFileInfo, std::set<int>{0});
    }

    for (const auto& stored : {std::make_pair(pos1, &block1), std::make_pair(pos2, &block2)}) {
        CBlock read;
        ASSERT_TRUE(ReadBlockFromDisk(read, stored.first, Params().GetConsensus()));
        EXPECT_EQ(read.GetHash(), stored.second->GetHash());
        CDataStream a(SERTYPE_DISK, CLIENT_VERSION), b(SERTYPE_DISK, CLIENT_VERSION);
        a << read;
        b << *stored.second;
        EXPECT_EQ(a.str(), b.str());
    }
    CBlock read;
    ASSERT_TRUE(ReadBlockFromDisk(read, pos1, Params().GetConsensus()));
    EXPECT_EQ(read.vtx[1]->nVersion, -1);
    EXPECT_EQ(read.vtx[2]->nVersion, INT32_MIN);

    std::string expected;
    for (const auto& stored : {std::make_pair(pos1, &block1), std::make_pair(pos2, &block2)}) {
        expected += strprintf("blk %u %u %s %s %u\n", stored.first.nPos, DiskSize(*stored.second),
                              stored.second->GetHash().ToString(), stored.second->hashPrevBlock.ToString(),
                              static_cast<unsigned int>(stored.second->vtx.size()));
    }
    EXPECT_EQ(RunPython("blockfile_reader.py", "", {Magic(), (m_blocks / "blk00000.dat").string()}), expected);
}

// The file kept open between appends follows the positions asked for: a
// record for another file, back to the first one, into a file removed
// meanwhile (made anew) and into another data directory each land where
// asked, and every record reads back.
TEST_F(BlockStorageTest, AppendsFollowTheirFile)
{
    std::vector<CBlock> blocks;
    for (int i = 0; i < 5; i++) blocks.push_back(MakeBlock({SpendingTx(1, 10 + i, false)}, 1700000000 + i));
    auto write = [&](const CBlock& block, CDiskBlockPos pos) {
        LOCK(cs_main);
        EXPECT_TRUE(WriteBlockToDisk(block, pos, Params().MessageStart()));
        return pos;
    };
    auto readsBack = [&](const CDiskBlockPos& pos, const CBlock& block) {
        CBlock read;
        return ReadBlockFromDisk(read, pos, Params().GetConsensus()) && read.GetHash() == block.GetHash();
    };
    const CDiskBlockPos pos0 = StoreBlock(blocks[0], 1);
    const CDiskBlockPos pos1 = write(blocks[1], CDiskBlockPos(1, 0));
    const CDiskBlockPos pos2 = write(blocks[2], CDiskBlockPos(0, pos0.nPos + DiskSize(blocks[0])));
    EXPECT_EQ(pos1, CDiskBlockPos(1, 8));
    EXPECT_TRUE(readsBack(pos0, blocks[0]));
    EXPECT_TRUE(readsBack(pos1, blocks[1]));
    EXPECT_TRUE(readsBack(pos2, blocks[2]));
    std::string expected;
    for (const auto& stored : {std::make_pair(pos0, &blocks[0]), std::make_pair(pos2, &blocks[2])}) {
        expected += strprintf("blk %u %u %s %s %u\n", stored.first.nPos, DiskSize(*stored.second),
                              stored.second->GetHash().ToString(), stored.second->hashPrevBlock.ToString(),
                              static_cast<unsigned int>(stored.second->vtx.size()));
    }
    EXPECT_EQ(RunPython("blockfile_reader.py", "", {Magic(), (m_blocks / "blk00000.dat").string()}), expected);

    // Removed underneath the open handle: the next record makes the file anew.
    fs::remove(m_blocks / "blk00000.dat");
    const CDiskBlockPos pos3 = write(blocks[3], CDiskBlockPos(0, 0));
    EXPECT_EQ(fs::file_size(m_blocks / "blk00000.dat"), 8 + DiskSize(blocks[3]));
    EXPECT_TRUE(readsBack(pos3, blocks[3]));

    TempDir other;
    UseDataDir(other.Path());
    const CDiskBlockPos pos4 = write(blocks[4], CDiskBlockPos(0, 0));
    EXPECT_EQ(fs::file_size(m_blocks / "blk00000.dat"), 8 + DiskSize(blocks[4]));
    EXPECT_TRUE(readsBack(pos4, blocks[4]));
    UseDataDir(m_dir.Path());
    EXPECT_TRUE(readsBack(pos3, blocks[3]));
}

// Undo records with negative versions round-trip; the reader recomputes the
// checksum over the parent hash and decodes every field the same way.
TEST_F(BlockStorageTest, UndoRoundTripAndReaderAgrees)
{
    const CBlock block = MakeBlock({SpendingTx(1, 4, false)}, 1700000000);
    StoreBlock(block, 1);
    const CBlockUndo undo = SampleUndo();
    const CBlockUndo undo2 = [] {
        CBlockUndo u;
        u.vtxundo.resize(1);
        u.vtxundo[0].vprevout = {CTxInUndo(CTxOut(5, CScript() << OP_2), false, 9, -2)};
        return u;
    }();
    CDiskBlockPos pos, pos2;
    const std::string log = CaptureLog([&] {
        pos = StoreUndo(undo, block.hashPrevBlock);
        pos2 = StoreUndo(undo2, block.hashPrevBlock);
    });
    EXPECT_NE(log.find("Pre-allocating up to position 0x100000 in rev00000.dat\n"), std::string::npos) << log;
    const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(undo, SERTYPE_DISK, CLIENT_VERSION));
    EXPECT_EQ(pos, CDiskBlockPos(0, 8));
    EXPECT_EQ(pos2, CDiskBlockPos(0, 8 + nSize + 40));

    for (const auto& stored : {std::make_pair(pos, &undo), std::make_pair(pos2, &undo2)}) {
        CBlockUndo read;
        ASSERT_TRUE(UndoReadFromDisk(read, stored.first, block.hashPrevBlock));
        ASSERT_EQ(read.vtxundo.size(), stored.second->vtxundo.size());
        for (size_t t = 0; t < read.vtxundo.size(); ++t) {
            EXPECT_TRUE(read.vtxundo[t].vprevout == stored.second->vtxundo[t].vprevout);
        }
    }

    const std::string parent = block.hashPrevBlock.ToString();
    const std::string expected =
        strprintf("rev 8 %u %s 2\n", nSize, parent) + ReaderInLines(undo) +
        strprintf("rev %u %u %s 1\n", pos2.nPos,
                  static_cast<unsigned int>(GetSerializeSize(undo2, SERTYPE_DISK, CLIENT_VERSION)), parent) +
        ReaderInLines(undo2);
    const std::string out = RunPython("blockfile_reader.py", "",
                                      {Magic(), (m_blocks / "blk00000.dat").string(), (m_blocks / "rev00000.dat").string()});
    EXPECT_EQ(out.substr(out.find("rev ")), expected);
}

// The version goes through the unsigned VarInt of its 32-bit pattern: the
// same bytes as the signed VarInt wherever that exists, and negatives come
// back. A record without metadata (height 0) carries no version at all.
TEST(UndoRecordTest, VersionPattern)
{
    struct Case {
        int nVersion;
        unsigned int nHeight;
        std::string versionHex; // the version's VarInt, "" when absent
        int readBack;
    };
    const std::vector<Case> cases = {
        {0, 1, "00", 0},
        {1, 1, "01", 1},
        {127, 1, "7f", 127},
        {128, 1, "8000", 128},
        {INT32_MAX, 1, "86fefefe7f", INT32_MAX},
        {-1, 1, "8efefefe7f", -1},
        {INT32_MIN, 1, "86fefeff00", INT32_MIN},
        {5, 0, "", 0},
    };
    for (const Case& c : cases) {
        const CTxInUndo in(CTxOut(1, CScript() << OP_TRUE), false, c.nHeight, c.nVersion);
        CDataStream s(SERTYPE_DISK, CLIENT_VERSION);
        s << in;
        CDataStream out(SERTYPE_DISK, CLIENT_VERSION);
        out << CTxOutCompressor(REF(in.txout));
        EXPECT_EQ(HexStr(s.begin(), s.end()),
                  strprintf("%02x", c.nHeight * 2) + c.versionHex + HexStr(out.begin(), out.end()))
            << c.nVersion;
        if (c.nHeight > 0 && c.nVersion >= 0) {
            // Byte-identical to the signed VarInt writer.
            CDataStream signedForm(SERTYPE_DISK, CLIENT_VERSION);
            WriteVarInt(signedForm, c.nVersion);
            EXPECT_EQ(HexStr(signedForm.begin(), signedForm.end()), c.versionHex);
        }
        CTxInUndo back;
        s >> back;
        EXPECT_EQ(back.nVersion, c.readBack);
        EXPECT_EQ(back.nHeight, c.nHeight);
        EXPECT_TRUE(s.empty());
    }
}

// A flipped byte anywhere in the checksummed data, or the wrong parent,
// fails the read with "Checksum mismatch" and leaves the caller's record
// untouched; the independent reader sees the mismatch too.
TEST_F(BlockStorageTest, UndoCorruptionIsRefused)
{
    const CBlock block = MakeBlock({}, 1700000000);
    StoreBlock(block, 1);
    const uint256 parent = block.hashPrevBlock;
    const CBlockUndo undo = SampleUndo();
    const CDiskBlockPos pos = StoreUndo(undo, parent);
    const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(undo, SERTYPE_DISK, CLIENT_VERSION));
    const fs::path blk = m_blocks / "blk00000.dat", rev = m_blocks / "rev00000.dat";
    const std::string pristine = ReadFile(rev);
    const auto readerRevLine = [&] {
        const std::string out = RunPython("blockfile_reader.py", "", {Magic(), blk.string(), rev.string()});
        const size_t at = out.find("rev ");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    };
    EXPECT_EQ(readerRevLine(), strprintf("rev 8 %u %s 2", nSize, parent.ToString()));

    // Offsets inside the last script's plain bytes and inside the checksum:
    // flipping them keeps the record parseable, so only the checksum can
    // notice.
    const std::vector<size_t> flips = {8 + nSize - 1, 8 + nSize - 20, 8 + nSize, 8 + nSize + 31};
    for (size_t off : flips) {
        std::string bad = pristine;
        bad[off] ^= 0x01;
        WriteFile(rev, bad);
        CBlockUndo read = SampleUndo();
        read.vtxundo.pop_back();
        const std::string log = CaptureLog([&] { EXPECT_FALSE(UndoReadFromDisk(read, pos, parent)); });
        EXPECT_EQ(log, "ERROR: UndoReadFromDisk: Checksum mismatch\n") << off;
        EXPECT_EQ(read.vtxundo.size(), 1u);
        EXPECT_EQ(readerRevLine(), strprintf("rev 8 %u mismatch 2", nSize)) << off;
    }
    WriteFile(rev, pristine);
    CBlockUndo read;
    const std::string log = CaptureLog([&] { EXPECT_FALSE(UndoReadFromDisk(read, pos, uint256S("01"))); });
    EXPECT_EQ(log, "ERROR: UndoReadFromDisk: Checksum mismatch\n");
    EXPECT_TRUE(read.vtxundo.empty());
    EXPECT_TRUE(UndoReadFromDisk(read, pos, parent));
    EXPECT_EQ(read.vtxundo.size(), 2u);
}

// Truncated files, null positions, missing files, bad proof of work and a
// wrong index entry give false with their log texts and create nothing; a
// missing file is a passing failure of the system, the rest damage.
TEST_F(BlockStorageTest, ReadFailures)
{
    const CBlock block = MakeBlock({SpendingTx(-1, 5, false)}, 1700000000);
    const CDiskBlockPos pos = StoreBlock(block, 1);
    const CDiskBlockPos upos = StoreUndo(SampleUndo(), block.hashPrevBlock);
    const fs::path blk = m_blocks / "blk00000.dat", rev = m_blocks / "rev00000.dat";
    const auto& consensus = Params().GetConsensus();

    struct Case {
        std::function<bool(ReadFailure*)> read;
        std::string log;
        ReadFailure failure;
    };
    const auto passing = [](const char* func, const CDiskBlockPos& at) {
        return strprintf("%s: the data at %s could not be read for now (%s): a failure of the system, not damage "
                         "of the block files\n",
                         func, at.ToString(), std::strerror(ENOENT));
    };
    CBlock b;
    CBlockUndo u;
    CBlockIndex noData;
    const uint256 otherHash = uint256S("ab");
    CBlockIndex wrong;
    wrong.pBlockHash = &otherHash;
    wrong.nStatus = BLOCK_HAVE_DATA;
    wrong.nFile = 0;
    wrong.nBlockDataPos = pos.nPos;
    const std::vector<Case> cases = {
        {[&](ReadFailure* f) { return ReadBlockFromDisk(b, CDiskBlockPos(), consensus, f); },
         "ERROR: ReadBlockFromDisk: OpenBlockFile failed for CBlockDiskPos(nFile=-1, nPos=0)\n", ReadFailure::DAMAGED},
        {[&](ReadFailure* f) { return ReadBlockFromDisk(b, &noData, consensus, f); },
         "ERROR: ReadBlockFromDisk: OpenBlockFile failed for CBlockDiskPos(nFile=-1, nPos=0)\n", ReadFailure::DAMAGED},
        {[&](ReadFailure* f) { return ReadBlockFromDisk(b, CDiskBlockPos(7, 8), consensus, f); },
         "Unable to open file " + (m_blocks / "blk00007.dat").string() +
             "\nERROR: ReadBlockFromDisk: OpenBlockFile failed for CBlockDiskPos(nFile=7, nPos=8)\n" +
             passing("ReadBlockFromDisk", CDiskBlockPos(7, 8)),
         ReadFailure::SYSTEM},
        {[&](ReadFailure* f) { return UndoReadFromDisk(u, CDiskBlockPos(7, 8), block.hashPrevBlock, f); },
         "Unable to open file " + (m_blocks / "rev00007.dat").string() +
             "\nERROR: UndoReadFromDisk: OpenUndoFile failed\n" + passing("UndoReadFromDisk", CDiskBlockPos(7, 8)),
         ReadFailure::SYSTEM},
        {[&](ReadFailure* f) { return UndoReadFromDisk(u, CDiskBlockPos(), block.hashPrevBlock, f); },
         "ERROR: UndoReadFromDisk: OpenUndoFile failed\n", ReadFailure::DAMAGED},
        {[&](ReadFailure* f) { return ReadBlockFromDisk(b, &wrong, consensus, f); },
         strprintf("ERROR: ReadBlockFromDisk(CBlock&, CBlockIndex*): GetHash() doesn't match index for %s at "
                   "CBlockDiskPos(nFile=0, nPos=8)\n",
                   wrong.ToString()),
         ReadFailure::DAMAGED},
    };
    for (const Case& c : cases) {
        bool ok = true;
        ReadFailure failure = ReadFailure::NONE;
        const std::string log = CaptureLog([&] { ok = c.read(&failure); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(failure, c.failure) << c.log;
    }
    EXPECT_FALSE(fs::exists(m_blocks / "blk00007.dat"));
    EXPECT_FALSE(fs::exists(m_blocks / "rev00007.dat"));

    // Truncation in the middle of the records.
    fs::resize_file(blk, pos.nPos + DiskSize(block) - 1);
    fs::resize_file(rev, upos.nPos + 10);
    std::string log = CaptureLog([&] { EXPECT_FALSE(ReadBlockFromDisk(b, pos, consensus)); });
    EXPECT_EQ(log, "ERROR: ReadBlockFromDisk: Deserialize or I/O error - CAutoFile::read: end of file at "
                   "CBlockDiskPos(nFile=0, nPos=8)\n");
    log = CaptureLog([&] { EXPECT_FALSE(UndoReadFromDisk(u, upos, block.hashPrevBlock)); });
    EXPECT_EQ(log, "ERROR: UndoReadFromDisk: Deserialize or I/O error - CAutoFile::read: end of file\n");
    EXPECT_EQ(fs::file_size(blk), pos.nPos + DiskSize(block) - 1);

    // A header whose scrypt hash misses its (hard) target.
    CBlock hard = block;
    hard.nBits = 0x1d00ffff;
    const CDiskBlockPos hpos = StoreBlock(hard, 2);
    log = CaptureLog([&] { EXPECT_FALSE(ReadBlockFromDisk(b, hpos, consensus)); });
    EXPECT_EQ(log, strprintf("ERROR: ReadBlockFromDisk: Errors in block header at %s\n", hpos.ToString()));
}

// A stored block whose bytes no longer hold what was stored, with its header
// intact, is damage: every reader refuses it with the cause, the reader
// ahead included. A duplicated transaction that leaves the merkle root as it
// was (the mutation a peer may send) is refused as well, since a block is
// stored only once it passed that check. The intact block reads with the
// mark of the context-free checks, which connecting it then need not repeat.
TEST_F(BlockStorageTest, StoredBlockMustMatchItsRecord)
{
    const auto& consensus = Params().GetConsensus();
    const fs::path blk = m_blocks / "blk00000.dat";
    const CBlock witness = MakeBlock({SpendingTx(2, 7, true), SpendingTx(1, 8, false)}, 1700000000);
    // [coinbase, a, b, b] has the merkle root of [coinbase, a, b].
    CBlock mutated = MakeBlock({SpendingTx(1, 9, false), SpendingTx(1, 10, false)}, 1700000000);
    mutated.vtx.push_back(mutated.vtx.back());
    const auto patch = [&](const CDiskBlockPos& at, long offset, const std::vector<unsigned char>& bytes) {
        FILE* file = std::fopen(blk.string().c_str(), "rb+");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fseek(file, long(at.nPos) + offset, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    };
    CDataStream ser(SERTYPE_DISK, CLIENT_VERSION);
    ser << witness;
    const std::string bytes = ser.str();
    const long nWitness = long(bytes.find(std::string(72, '\xaa')));
    ASSERT_GT(nWitness, 80);
    const unsigned int nSize = DiskSize(witness);
    struct Case {
        const char* name;
        const CBlock* block;
        std::function<void(const CDiskBlockPos&)> damage;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"transactions zeroed", &witness,
         [&](const CDiskBlockPos& at) { patch(at, 80, std::vector<unsigned char>(nSize - 80, 0)); },
         strprintf("Block size 81 does not match its record's %u", nSize)},
        {"size field", &witness,
         [&](const CDiskBlockPos& at) { patch(at, -4, {static_cast<unsigned char>((nSize + 1) & 0xff),
                                                       static_cast<unsigned char>((nSize + 1) >> 8), 0, 0}); },
         strprintf("Block size %u does not match its record's %u", nSize, nSize + 1)},
        {"transaction byte", &witness, [&](const CDiskBlockPos& at) { patch(at, long(nSize) - 1, {0x42}); },
         "Transactions do not match the merkle root of the block header"},
        {"witness byte", &witness, [&](const CDiskBlockPos& at) { patch(at, nWitness, {0xab}); },
         "Witness data do not match the block's commitment"},
        {"duplicated transaction", &mutated, [](const CDiskBlockPos&) {},
         "Transactions do not match the merkle root of the block header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDiskBlockPos pos = StoreBlock(*c.block, 1);
        c.damage(pos);
        CBlock read;
        ReadFailure failure = ReadFailure::NONE;
        const std::string log = CaptureLog([&] { EXPECT_FALSE(ReadBlockFromDisk(read, pos, consensus, &failure)); });
        EXPECT_EQ(log, strprintf("ERROR: ReadBlockFromDisk: %s at %s\n", c.why, pos.ToString()));
        EXPECT_EQ(failure, ReadFailure::DAMAGED);
        EXPECT_TRUE(read.vtx.empty());
        EXPECT_FALSE(TryReadBlockFromDisk(read, pos, c.block->GetHash(), 0, consensus));
        EXPECT_FALSE(read.fChecked);
    }

    const CDiskBlockPos pos = StoreBlock(witness, 2);
    const uint256 hash = witness.GetHash();
    CBlockIndex entry;
    entry.pBlockHash = &hash;
    entry.nStatus = BLOCK_HAVE_DATA | BLOCK_VALID_SCRIPTS;
    entry.nFile = pos.nFile;
    entry.nBlockDataPos = pos.nPos;
    entry.nTx = static_cast<unsigned int>(witness.vtx.size());
    {
        CBlock read;
        ReadFailure failure = ReadFailure::DAMAGED;
        {
            LOCK(cs_main);
            ASSERT_TRUE(ReadBlockFromDisk(read, &entry, consensus, &failure));
        }
        EXPECT_EQ(failure, ReadFailure::NONE);
        EXPECT_EQ(read.GetHash(), hash);
        EXPECT_EQ(read.vtx.size(), witness.vtx.size());
        EXPECT_TRUE(read.fChecked);
        CBlock ahead;
        ASSERT_TRUE(TryReadBlockFromDisk(ahead, pos, hash, entry.nTx, consensus));
        EXPECT_TRUE(ahead.fChecked);
    }
    // A block that fails the context-free checks for another reason than its
    // merkle root is no damage: it reads, unmarked, for validation to judge.
    CMutableTransaction twice = SpendingTx(1, 12, false);
    twice.vin[1] = twice.vin[0];
    const CBlock invalid = MakeBlock({twice}, 1700000000);
    const CDiskBlockPos ipos = StoreBlock(invalid, 3);
    {
        CBlock read;
        ReadFailure failure = ReadFailure::DAMAGED;
        EXPECT_TRUE(ReadBlockFromDisk(read, ipos, consensus, &failure));
        EXPECT_EQ(failure, ReadFailure::NONE);
        EXPECT_FALSE(read.fChecked);
    }
    // Another transaction count than the entry's is damage too.
    entry.nTx = 2;
    CBlock read;
    ReadFailure failure = ReadFailure::NONE;
    LOCK(cs_main);
    EXPECT_FALSE(ReadBlockFromDisk(read, &entry, consensus, &failure));
    EXPECT_EQ(failure, ReadFailure::DAMAGED);
}

// A read that fails because the process has no descriptor left is the
// system's failure, not damage: reported as such, and once descriptors are
// free again the same block reads.
TEST_F(BlockStorageTest, ReadAtTheDescriptorLimitIsNoDamage)
{
    const CBlock block = MakeBlock({SpendingTx(1, 11, false)}, 1700000000);
    const CDiskBlockPos pos = StoreBlock(block, 1);
    const auto& consensus = Params().GetConsensus();
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    CBlock read;
    ReadFailure failure = ReadFailure::NONE;
    bool ok = true;
    bool fTight = false, fRestored = false;
    // The capture opens its own files, before and after: the limit is
    // tight only around the read.
    const std::string log = CaptureLog([&] {
        // Every descriptor below the limit in use: the lowest free one is
        // the limit itself.
        const int nFree = ::dup(0);
        if (nFree < 0) return;
        ::close(nFree);
        struct rlimit tight = old;
        tight.rlim_cur = static_cast<rlim_t>(nFree);
        fTight = setrlimit(RLIMIT_NOFILE, &tight) == 0;
        ok = ReadBlockFromDisk(read, pos, consensus, &failure);
        fRestored = setrlimit(RLIMIT_NOFILE, &old) == 0;
    });
    ASSERT_TRUE(fTight);
    ASSERT_TRUE(fRestored);
    EXPECT_FALSE(ok);
    EXPECT_EQ(failure, ReadFailure::SYSTEM);
    EXPECT_NE(log.find(std::strerror(EMFILE)), std::string::npos) << log;
    EXPECT_TRUE(ReadBlockFromDisk(read, pos, consensus, &failure));
    EXPECT_EQ(failure, ReadFailure::NONE);
}

// Rollover near the size limit: a record that would make the file reach
// MAX_BLOCKFILE_SIZE goes to the next file (finalizing the old one), one
// byte less still fits; crossing a chunk boundary pre-allocates up to it
// (and, in prune mode, makes a pruning pass due).
TEST_F(BlockStorageTest, RolloverAndChunks)
{
    struct Case {
        unsigned int nUsed;
        unsigned int nAdd;
        CDiskBlockPos expected;
        std::string logPart;  // must appear in the log
        uint64_t nFileLength; // length of the file the record went to
    };
    const std::vector<Case> cases = {
        {MAX_BLOCKFILE_SIZE - 100, 100, CDiskBlockPos(1, 0), "Leaving block file 0: CBlockFileInfo(blocks=0, size=134217628",
         BLOCKFILE_CHUNK_SIZE},
        {MAX_BLOCKFILE_SIZE - 100, 99, CDiskBlockPos(0, MAX_BLOCKFILE_SIZE - 100), "", 0},
        {BLOCKFILE_CHUNK_SIZE - 10, 20, CDiskBlockPos(0, BLOCKFILE_CHUNK_SIZE - 10),
         "Pre-allocating up to position 0x2000000 in blk00000.dat\n", 2 * BLOCKFILE_CHUNK_SIZE},
        {BLOCKFILE_CHUNK_SIZE - 20, 20, CDiskBlockPos(0, BLOCKFILE_CHUNK_SIZE - 20), "", 0},
    };
    for (const Case& c : cases) {
        ResetFileBookkeeping();
        fs::remove_all(m_blocks);
        {
            LOCK(cs_LastBlockFile);
            vinfoBlockFile.resize(1);
            vinfoBlockFile[0].nSize = c.nUsed;
        }
        CValidationState state;
        CDiskBlockPos pos;
        bool ok = false;
        fPruneMode = true;
        const std::string log = CaptureLog([&] {
            LOCK(cs_main);
            ok = FindBlockPos(state, pos, c.nAdd, 5, 1700000000);
        });
        fPruneMode = false;
        EXPECT_TRUE(ok);
        // In prune mode a new chunk makes a pruning pass due.
        EXPECT_EQ(fCheckForPruning, c.nFileLength != 0);
        EXPECT_EQ(pos, c.expected) << c.nUsed << " + " << c.nAdd;
        EXPECT_NE(log.find(c.logPart), std::string::npos) << log;
        if (c.logPart.empty()) {
            EXPECT_EQ(log.find("Pre-allocating"), std::string::npos) << log;
        }
        const fs::path file = GetBlockPosFilename(pos, "blk");
        if (c.nFileLength) {
            EXPECT_EQ(fs::file_size(file), c.nFileLength);
        }
        LOCK(cs_LastBlockFile);
        EXPECT_EQ(nLastBlockFile, c.expected.nFile);
        EXPECT_EQ(vinfoBlockFile[c.expected.nFile].nSize, c.expected.nPos + c.nAdd);
        EXPECT_EQ(vinfoBlockFile[c.expected.nFile].nBlocks, 1u);
        if (c.expected.nFile == 1) {
            // The left file was cut back to its used size.
            EXPECT_EQ(fs::file_size(m_blocks / "blk00000.dat"), c.nUsed);
            EXPECT_EQ(vinfoBlockFile[0].nBlocks, 0u);
        }
    }

    // Import of existing files: the given position is kept, nothing is
    // pre-allocated and the size becomes the larger of the two.
    ResetFileBookkeeping();
    CValidationState state;
    CDiskBlockPos pos(3, 5000);
    std::string log = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_TRUE(FindBlockPos(state, pos, 300, 9, 1700000000, true));
    });
    EXPECT_EQ(pos, CDiskBlockPos(3, 5000));
    EXPECT_EQ(log.find("Pre-allocating"), std::string::npos);
    EXPECT_EQ(log.find("Leaving"), std::string::npos);
    LOCK(cs_LastBlockFile);
    EXPECT_EQ(nLastBlockFile, 3);
    EXPECT_EQ(vinfoBlockFile.at(3).nSize, 5300u);
    EXPECT_EQ(vinfoBlockFile[3].nHeightFirst, 9u);
}

// The fatal-error path: warning, log line, modal error box, shutdown; no
// exception even without a front end.
TEST_F(BlockStorageTest, AbortNode)
{
    CValidationState state;
    const std::string log = CaptureLog([&] { EXPECT_FALSE(AbortNode(state, "Failed to write block")); });
    EXPECT_EQ(log, "*** Failed to write block\n");
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(state.GetRejectReason(), "Failed to write block");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].message, "Error: A fatal internal error occurred, see debug.log for details");
    EXPECT_EQ(m_boxes[0].caption, "");
    EXPECT_EQ(m_boxes[0].style, 0x10000402u);
    EXPECT_EQ(GetWarnings("statusbar"), "Failed to write block");
    EXPECT_TRUE(ShutdownRequested());

    m_conn.disconnect();
    fRequestShutdown = false;
    std::string log2;
    EXPECT_NO_THROW(log2 = CaptureLog([&] { EXPECT_FALSE(AbortNode("no front end", "shown to nobody")); }));
    EXPECT_NE(log2.find("*** no front end\n"), std::string::npos);
    EXPECT_TRUE(ShutdownRequested());
}

// Storage failures under cs_main end in a false result (and, for the
// commit, the fatal-error path), never in an exception: here the blocks
// directory cannot be created because a plain file has its name.
TEST_F(BlockStorageTest, UnusableBlocksDirectory)
{
    fs::create_directories(m_blocks.parent_path());
    WriteFile(m_blocks, "not a directory");
    const CBlock block = MakeBlock({}, 1700000000);
    CDiskBlockPos pos(0, 0);
    bool ok = true;
    std::string log;
    EXPECT_NO_THROW(log = CaptureLog([&] {
        LOCK(cs_main);
        ok = WriteBlockToDisk(block, pos, Params().MessageStart());
    }));
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("ERROR: WriteBlockToDisk: OpenBlockFile failed\n"), std::string::npos) << log;
    CBlockUndo undo;
    EXPECT_NO_THROW(log = CaptureLog([&] {
        LOCK(cs_main);
        ok = UndoWriteToDisk(undo, pos, uint256(), Params().MessageStart());
    }));
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("ERROR: UndoWriteToDisk: OpenUndoFile failed\n"), std::string::npos) << log;
    EXPECT_FALSE(ShutdownRequested());

    EXPECT_NO_THROW(log = CaptureLog([&] {
        LOCK(cs_main);
        ok = FlushBlockFile(true);
    }));
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("*** Failed to commit block files to disk\n"), std::string::npos) << log;
    EXPECT_TRUE(ShutdownRequested());
}

// A volume that cannot be queried (the data directory is gone) aborts the
// node instead of throwing.
TEST_F(BlockStorageTest, FailingSpaceQuery)
{
    GetDataDir(); // cached, then removed underneath
    fs::remove_all(fs::path(m_dir.Path()) / "regtest");
    bool ok = true;
    std::string log;
    EXPECT_NO_THROW(log = CaptureLog([&] {
        LOCK(cs_main);
        ok = CheckDiskSpace();
    }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(log, "*** Unable to query free disk space: No such file or directory\n");
    EXPECT_TRUE(ShutdownRequested());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].message, "Error: A fatal internal error occurred, see debug.log for details");
}

// A small tmpfs: the first chunk of a blk file needs 16 MiB beyond the 50
// MiB that must stay free, so the block is refused, nothing is accounted
// for and the node is aborted. The guard's boundary is exact to the byte.
TEST_F(BlockStorageTest, DiskFull)
{
    Tmpfs volume("60m");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): disk-full checks skipped";
    UseDataDir(volume.Path());

    const CBlock block = MakeBlock({SpendingTx(1, 6, false)}, 1700000000);
    CValidationState state;
    CDiskBlockPos pos;
    bool ok = true;
    const std::string log = CaptureLog([&] {
        LOCK(cs_main);
        ok = FindBlockPos(state, pos, DiskSize(block) + 8, 1, block.GetBlockTime());
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(log, "*** Disk space is low!\n");
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(state.GetRejectReason(), "out of disk space");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].message, "Error: Disk space is low!");
    EXPECT_EQ(m_boxes[0].style, 0x10000402u);
    EXPECT_EQ(GetWarnings("statusbar"), "Disk space is low!");
    EXPECT_TRUE(ShutdownRequested());
    {
        LOCK(cs_LastBlockFile);
        EXPECT_TRUE(setDirtyFileInfo.empty());
        for (const CBlockFileInfo& info : vinfoBlockFile) EXPECT_EQ(info.nBlocks, 0u);
    }
    EXPECT_FALSE(fs::exists(m_blocks / "blk00000.dat"));

    // The boundary: exactly nMinDiskSpace left passes, one byte less aborts.
    fRequestShutdown = false;
    uint64_t nFree = 0;
    ASSERT_TRUE(GetAvailableDiskSpace(GetDataDir().string().c_str(), nFree));
    ASSERT_GT(nFree, nMinDiskSpace);
    EXPECT_TRUE(CheckDiskSpace(nFree - nMinDiskSpace));
    EXPECT_FALSE(ShutdownRequested());
    CaptureLog([&] { EXPECT_FALSE(CheckDiskSpace(nFree - nMinDiskSpace + 1)); });
    EXPECT_TRUE(ShutdownRequested());
    CaptureLog([&] { EXPECT_FALSE(CheckDiskSpace(UINT64_MAX)); });
}

// A write that the volume cannot take is reported by WriteBlockToDisk
// instead of being lost when the file closes: a large block fails in the
// write itself, a small one only when its buffer is flushed. Either way
// errno tells the caller the disk is full, and the node is aborted with a
// message that names the file.
TEST_F(BlockStorageTest, WriteErrorIsReported)
{
    CMutableTransaction big = SpendingTx(1, 7, false);
    big.vout[0].scriptPubKey = CScript() << OP_RETURN << std::vector<unsigned char>(1200000, 0x11);
    struct Case {
        CBlock block;
        size_t nFiller;
        std::string log;
    };
    const std::vector<Case> cases = {
        // 1.2 MB into an empty 1 MiB volume.
        {MakeBlock({big}, 1700000000), 0, "ERROR: WriteBlockToDisk: I/O error - CAutoFile::write: write failed\n"},
        // A small block into a full volume.
        {MakeBlock({}, 1700000000), 1048576 - 512, "ERROR: WriteBlockToDisk: write failed: No space left on device\n"},
    };
    for (const Case& c : cases) {
        Tmpfs volume("1m");
        if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): write-error checks skipped";
        UseDataDir(volume.Path());
        fs::create_directories(m_blocks);
        if (c.nFiller) WriteFile(fs::path(volume.Path()) / "filler", std::string(c.nFiller, 'x'));
        CDiskBlockPos pos(0, 0);
        bool ok = true;
        int nErr = 0;
        std::string log;
        EXPECT_NO_THROW(log = CaptureLog([&] {
            LOCK(cs_main);
            ok = WriteBlockToDisk(c.block, pos, Params().MessageStart());
            nErr = errno;
        }));
        EXPECT_FALSE(ok);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(nErr, ENOSPC);

        const std::string file = (m_blocks / "blk00000.dat").string();
        const std::string reason = BlockFileWriteFailure("Failed to write block", nErr, pos, "blk");
        EXPECT_EQ(reason, "Failed to write block: the disk is full: " + file + " could not be written");
        m_boxes.clear();
        CaptureLog([&] { AbortNode(reason); });
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].message,
                  "Error: The disk is full: " + file + " could not be written. Free some disk space, then start Vestralon again.");
        EXPECT_EQ(GetWarnings("statusbar"), reason);
    }
    // Any other failure keeps the plain reason and the general message.
    EXPECT_EQ(BlockFileWriteFailure("Failed to write block", EIO, CDiskBlockPos(0, 0), "blk"), "Failed to write block");
}

} // namespace
