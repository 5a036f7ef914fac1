// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/core_memusage.h>
#include <util/memusage.h>

#include <gtest/gtest.h>

// The table fits a request of n bytes plus 16, rounded up to a multiple of 16: 17 gives 33 and so
// 48, 1009 gives 1025 and so 1040. Zero is its own case and costs nothing.
TEST(MemUsage, MallocUsageRoundsToBlocks)
{
    const struct {
        size_t n, usage;
    } cases[] = {{0, 0}, {1, 32}, {16, 32}, {17, 48}, {32, 48}, {33, 64}, {1000, 1024}, {1009, 1040}};
    for (const auto& c : cases) EXPECT_EQ(memusage::MallocUsage(c.n), c.usage) << c.n;
}

TEST(MemUsage, ScriptsCountOnlyOnTheHeap)
{
    const std::vector<unsigned char> bytes(28, 1);
    CScript inline_script(bytes.begin(), bytes.end()); // 28 bytes: still inline
    EXPECT_EQ(RecursiveDynamicUsage(inline_script), 0u);
    inline_script.push_back(3); // 29: moved to a heap block
    // Capacity, not size, is what gets charged, since growing to 29 bytes may reserve more room
    // than that.
    EXPECT_EQ(RecursiveDynamicUsage(inline_script), memusage::MallocUsage(inline_script.capacity()));
}

TEST(MemUsage, TransactionSumsItsBlocks)
{
    CMutableTransaction tx;
    tx.vin.resize(2);
    tx.vout.resize(3);
    // The two pushes take 1 + 71 and 1 + 33 bytes, 106 in all, so this script lives on the heap.
    tx.vin[0].scriptSig = CScript() << std::vector<unsigned char>(71, 0x30) << std::vector<unsigned char>(33, 0x02);
    tx.vin[1].scriptWitness.stack = {std::vector<unsigned char>(72, 1), std::vector<unsigned char>(33, 2)};
    tx.vout[0].scriptPubKey = CScript() << OP_RETURN; // inline
    tx.vout[1].scriptPubKey = CScript() << std::vector<unsigned char>(40, 7); // heap

    using memusage::MallocUsage;
    // One term per heap block. The one-byte vout[0] script, the empty vout[2] and vin[1] scripts
    // and the empty witness of vin[0] own no block, so they have no term.
    const size_t expected = MallocUsage(tx.vin.capacity() * sizeof(CTxIn)) +
                            MallocUsage(tx.vout.capacity() * sizeof(CTxOut)) +
                            MallocUsage(tx.vin[0].scriptSig.capacity()) +
                            MallocUsage(tx.vin[1].scriptWitness.stack.capacity() * sizeof(std::vector<unsigned char>)) +
                            MallocUsage(tx.vin[1].scriptWitness.stack[0].capacity()) +
                            MallocUsage(tx.vin[1].scriptWitness.stack[1].capacity()) +
                            MallocUsage(tx.vout[1].scriptPubKey.capacity());
    EXPECT_EQ(RecursiveDynamicUsage(tx), expected);
    // Copies need not keep the capacities of tx, so two copies are compared with each other and
    // not with expected.
    EXPECT_EQ(RecursiveDynamicUsage(CTransaction(tx)), RecursiveDynamicUsage(CMutableTransaction(CTransaction(tx))));
}
