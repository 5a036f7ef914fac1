// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The proof-of-work prefetch over a file of blk records: it takes in the
// passing headers of whole records only (not those of failing headers,
// damaged magic or sizes, or a cut last record), stays its lead ahead of
// the blocks read, and leaves the file position alone.

#include <node/powprefetch.h>

#include <common/chainparams.h>
#include <node/pow.h>
#include <node/powrecord.h>
#include <primitives/block.h>
#include <test/helpers/tempdir.h>
#include <util/chainparamsbase.h>
#include <util/streams.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

bool DirectCheck(const CBlockHeader& header)
{
    return CheckProofOfWork(header.GetPoWHash(), header.nBits, Params().GetConsensus());
}

// A header of the given time that meets (or misses) the regtest target.
CBlockHeader Make(uint32_t nTime, bool fPass)
{
    CBlockHeader h;
    h.nVersion = 4;
    h.hashPrevBlock = uint256S("77");
    h.hashMerkleRoot = uint256S("5a5a");
    h.nTime = nTime;
    h.nBits = 0x207fffff;
    while (DirectCheck(h) != fPass) ++h.nNonce;
    return h;
}

// A blk record: message start, size, the header, then body bytes.
std::string Record(const CBlockHeader& h, uint32_t nSize = 120)
{
    CDataStream ss(SERTYPE_DISK, PROTOCOL_VERSION);
    ss.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
    ss << nSize << h;
    std::string s(ss.begin(), ss.end());
    s.append(nSize - 80, '\x01');
    return s;
}

size_t WaitForRecordSize(size_t nWanted)
{
    for (int i = 0; i < 3000 && ProofOfWorkRecordSize() < nWanted; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ProofOfWorkRecordSize();
}

class PowPrefetchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SelectParams(CBaseChainParams::REGTEST);
        ClearProofOfWorkRecord();
    }
    void TearDown() override { ClearProofOfWorkRecord(); }

    FILE* Write(const std::string& content)
    {
        const std::string path = m_dir.Path() + "/blk.dat";
        FILE* f = fopen(path.c_str(), "wb+");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(fwrite(content.data(), 1, content.size(), f), content.size());
        fflush(f);
        rewind(f);
        return f;
    }

    TempDir m_dir;
};

TEST_F(PowPrefetchTest, TakesInPassingHeadersOfWholeRecordsOnly)
{
    const CBlockHeader good1 = Make(1, true), good2 = Make(2, true), good3 = Make(3, true);
    const CBlockHeader bad = Make(4, false), lost1 = Make(5, true), lost2 = Make(6, true), cut = Make(7, true);
    std::string file = "junk" + Record(good1) + Record(bad);
    std::string damaged = Record(lost1);
    damaged[1] ^= 0x10; // message start
    file += damaged + std::string(3, Params().MessageStart()[0]);
    damaged = Record(lost2);
    damaged[4] = 79; // a size below a header's
    damaged[5] = damaged[6] = damaged[7] = 0;
    file += damaged + Record(good2, 80) + Record(good3, 4000);
    file += Record(cut).substr(0, 8 + 79); // cut inside its header
    FILE* f = Write(file);
    {
        CProofOfWorkPrefetch prefetch(f, Params(), 3);
        EXPECT_EQ(WaitForRecordSize(3), 3u);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(ProofOfWorkRecordSize(), 3u);
    }
    // The scan left the position the import reads at alone.
    EXPECT_EQ(ftell(f), 0);
    char first[4];
    EXPECT_EQ(fread(first, 1, 4, f), 4u);
    EXPECT_EQ(std::string(first, 4), "junk");
    fclose(f);

    // The record holds exactly the three: checking them adds nothing, the
    // others give the direct answers.
    for (const CBlockHeader* h : {&good1, &good2, &good3}) EXPECT_TRUE(CheckHeaderProofOfWork(*h, Params().GetConsensus()));
    EXPECT_EQ(ProofOfWorkRecordSize(), 3u);
    EXPECT_FALSE(CheckHeaderProofOfWork(bad, Params().GetConsensus()));
    for (const CBlockHeader* h : {&lost1, &lost2, &cut}) EXPECT_TRUE(CheckHeaderProofOfWork(*h, Params().GetConsensus()));
    EXPECT_EQ(ProofOfWorkRecordSize(), 6u);
}

TEST_F(PowPrefetchTest, StaysItsLeadAheadOfTheBlocksRead)
{
    const int nExtra = 40;
    std::string file;
    for (int i = 0; i < CProofOfWorkPrefetch::LEAD + nExtra; i++) file += Record(Make(100 + i, true));
    FILE* f = Write(file);
    {
        CProofOfWorkPrefetch prefetch(f, Params(), 4);
        EXPECT_EQ(WaitForRecordSize(CProofOfWorkPrefetch::LEAD), size_t(CProofOfWorkPrefetch::LEAD));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(ProofOfWorkRecordSize(), size_t(CProofOfWorkPrefetch::LEAD));
        for (int i = 0; i < nExtra / 2; i++) prefetch.BlockRead();
        EXPECT_EQ(WaitForRecordSize(CProofOfWorkPrefetch::LEAD + nExtra / 2), size_t(CProofOfWorkPrefetch::LEAD + nExtra / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(ProofOfWorkRecordSize(), size_t(CProofOfWorkPrefetch::LEAD + nExtra / 2));
        // Destroyed with work left: it stops.
    }
    fclose(f);

    // No helpers asked for: nothing is scanned.
    ClearProofOfWorkRecord();
    f = Write(file);
    {
        CProofOfWorkPrefetch prefetch(f, Params(), 0);
        prefetch.BlockRead();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(ProofOfWorkRecordSize(), 0u);
    fclose(f);
}

} // namespace
