// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/chainparams.h>
#include <consensus/arith_uint256.h>
#include <crypto/scrypt.h>
#include <primitives/block.h>
#include <util/clientversion.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks how headers, blocks and locators turn into bytes, hashes, weight and text. The fixed
// header made here is the starting point of the header, weight and text tests, while the genesis
// tests take their blocks from the chain parameters. Objects go into a CDataStream, are compared
// there with literal sizes or bytes, and are then read into an empty object. Reading uses up the
// stream, so the bytes are examined or copied first.
CBlockHeader SampleHeader()
{
    CBlockHeader h;
    h.nVersion = 4;
    h.hashPrevBlock = uint256S("0x00000a1b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccddee");
    h.hashMerkleRoot = uint256S("0x1111111111111111111111111111111122222222222222222222222222222222");
    h.nTime = 1705940600;
    h.nBits = 0x1e0ffff0;
    h.nNonce = 77;
    return h;
}

} // namespace

TEST(Block, HeaderBytesAndHashes)
{
    const CBlockHeader h = SampleHeader();
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << h;
    // Four bytes each for version, time, bits and nonce, and two hashes of 32: 16 + 64 = 80.
    ASSERT_EQ(ss.size(), 80u);
    const std::vector<unsigned char> bytes(ss.begin(), ss.end());
    EXPECT_EQ(HexStr(bytes.begin(), bytes.begin() + 4), "04000000");
    // Bytes 72 to 79 are nBits and nNonce, lowest byte first: 0x1e0ffff0 becomes f0ff0f1e and 77,
    // or 0x4d, becomes 4d000000.
    EXPECT_EQ(HexStr(bytes.begin() + 72, bytes.end()), "f0ff0f1e4d000000");
    EXPECT_EQ(h.GetHash(), Hash(bytes.begin(), bytes.end()));

    uint256 pow;
    // The block's identity and its proof of work are two different hashes of the same 80 bytes, so
    // a change in the header layout would alter both.
    scrypt_1024_1_1_256(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(pow.begin()));
    EXPECT_EQ(h.GetPoWHash(), pow);

    CBlockHeader other = h;
    other.nNonce++;
    EXPECT_NE(other.GetHash(), h.GetHash());
    EXPECT_NE(other.GetPoWHash(), h.GetPoWHash());

    CBlockHeader back;
    ss >> back;
    EXPECT_EQ(back.GetHash(), h.GetHash());
    EXPECT_TRUE(CBlockHeader().IsNull());
}

TEST(Block, EmptyBlockAndWeight)
{
    CBlock block(SampleHeader());
    EXPECT_FALSE(block.fChecked);
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << block;
    // The 80 header bytes and one zero byte for the transaction count.
    EXPECT_EQ(ss.size(), 81u);
    EXPECT_EQ(ss.str().back(), '\0');
    EXPECT_EQ(GetBlockWeight(block), 4 * 81);

    CMutableTransaction tx;
    tx.vin.resize(1);
    tx.vout.resize(1);
    block.vtx.push_back(MakeSharedTransaction(tx));
    const int64_t size = GetSerializeSize(block, SERTYPE_NETWORK, PROTOCOL_VERSION);
    // Without witness data the size with and without witness is the same, so every byte weighs
    // four units.
    EXPECT_EQ(GetBlockWeight(block), 4 * size);

    // Each byte of witness data adds one unit; the marker and flag add two.
    tx.vin[0].scriptWitness.stack.push_back(std::vector<unsigned char>(10, 0xab));
    // The block holds a finished copy of tx, so the change above reaches it only by putting in a
    // new transaction.
    block.vtx[0] = MakeSharedTransaction(tx);
    const int64_t witness_bytes = 1 + 1 + 10; // item count, item length, item
    EXPECT_EQ(GetBlockWeight(block), 4 * size + 2 + witness_bytes);

    CDataStream ws(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ws << block;
    CBlock read;
    ws >> read;
    EXPECT_EQ(read.GetHash(), block.GetHash());
    ASSERT_EQ(read.vtx.size(), 1u);
    // The block hash covers the header alone and would not notice a lost witness, so the
    // transaction is compared through its own witness hash.
    EXPECT_EQ(read.vtx[0]->GetWitnessHash(), block.vtx[0]->GetWitnessHash());
}

TEST(Block, Locator)
{
    CBlockLocator locator({uint256S("0x01"), uint256S("0x02")});
    CDataStream disk(SERTYPE_DISK, CLIENT_VERSION);
    disk << locator;
    // Four version bytes come first, and 02 is the number of hashes.
    EXPECT_EQ(HexStr(disk.begin(), disk.begin() + 5), "c0c62d0002");
    EXPECT_EQ(disk.size(), 4u + 1u + 64u);

    CBlockLocator back;
    disk >> back;
    EXPECT_EQ(back.vHashes, locator.vHashes);

    CDataStream hashing(SERTYPE_HASH, CLIENT_VERSION);
    hashing << locator;
    // A stream made for hashing leaves the version out, so the hash of a locator does not depend
    // on it: one count byte and two hashes of 32.
    EXPECT_EQ(hashing.size(), 1u + 64u);
    EXPECT_EQ(static_cast<unsigned char>(hashing[0]), 2);
    EXPECT_TRUE(CBlockLocator().IsNull());
}

TEST(Block, GenesisText)
{
    const CBlock& genesis = Params(CBaseChainParams::MAIN).GenesisBlock();
    const std::string text = genesis.ToString();
    const std::string first = "CBlock(hash=6b8425cc126a5a4d9be3e9a10436346341278cd89946ca3ca2a9491aee62a794, ver=0x00000001, "
                              "hashPrevBlock=0000000000000000000000000000000000000000000000000000000000000000, "
                              "hashMerkleRoot=a353e31d04da66a123bc109c801f9b0537548a58163f9cb387183df673df9295, "
                              "nTime=1705940498, nBits=1e0ffff0, nNonce=2002629070, vtx=1)\n";
    // Has to stop the test on a mismatch: the next line cuts the text at this length, and substr
    // throws if the text is shorter.
    ASSERT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.substr(first.size()), "  " + genesis.vtx[0]->ToString() + "\n");
}

TEST(Block, TextShowsFieldsUnsignedAndPadded)
{
    // A negative version prints as its 32-bit pattern, small targets keep
    // their leading zeros and the 32-bit fields print unsigned.
    CBlock block(SampleHeader());
    block.nVersion = -2;
    block.nBits = 0x00123456;
    // As signed numbers this field and the nonce would print as -1 and -2147483648 instead of
    // 4294967295 and 2147483648.
    block.nTime = 0xffffffff;
    block.nNonce = 0x80000000;
    // One transaction has an input and the other a lock time, so their texts differ and a wrong
    // order would show.
    CMutableTransaction a, b;
    a.vin.resize(1);
    b.nLockTime = 7;
    block.vtx = {MakeSharedTransaction(a), MakeSharedTransaction(b)};
    const std::string expected =
        "CBlock(hash=" + block.GetHash().GetHex() + ", ver=0xfffffffe, hashPrevBlock=" + block.hashPrevBlock.GetHex() +
        ", hashMerkleRoot=" + block.hashMerkleRoot.GetHex() + ", nTime=4294967295, nBits=00123456, nNonce=2147483648, vtx=2)\n" +
        "  " + block.vtx[0]->ToString() + "\n" + "  " + block.vtx[1]->ToString() + "\n";
    EXPECT_EQ(block.ToString(), expected);
    // Without transactions the text is the header line alone.
    const std::string empty = CBlock().ToString();
    // 42 is the length of the expected ending, its newline included.
    EXPECT_EQ(empty.substr(empty.size() - 42), "nTime=0, nBits=00000000, nNonce=0, vtx=0)\n");
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 1);
}

TEST(Block, GenesisProofOfWork)
{
    for (const char* chain : {CBaseChainParams::MAIN, CBaseChainParams::TESTNET, CBaseChainParams::REGTEST}) {
        const CBlock& genesis = Params(chain).GenesisBlock();
        arith_uint256 target;
        bool negative = false, overflow = false;
        // The top byte of nBits is a length in bytes and the rest the leading digits: 0x1e0ffff0
        // means 0x0ffff0 shifted left by 30 - 3 = 27 bytes. A negative, overflowing or zero result
        // is ruled out first, as the comparison would then mean nothing.
        target.SetCompact(genesis.nBits, &negative, &overflow);
        EXPECT_FALSE(negative || overflow || target == 0) << chain;
        EXPECT_LE(UintToArith256(genesis.GetPoWHash()), target) << chain;
    }
}
