// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block templates on a regtest chain: the option clamps, what a template
// takes from the pool (packages, finality, the minimum fee rate), the
// coinbase, and the header helpers of the block generator.

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/pow.h>
#include <node/tx_verify.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <util/args.h>
#include <util/config.h>
#include <util/strencodings.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Replaces every option by args (then -datadir again, for the builder).
void UseArgs(const ChainBuilder& chain, const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"miner_tests"};
    // These pointers borrow the strings in args, so args must stay alive until ParseParameters
    // returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParseParameters(int(argv.size()), argv.data());
    ForceSetArg("-datadir", chain.DataDir());
}

TEST(BlockAssembler, OptionClamps)
{
    ChainBuilder chain;
    // Both limits are clamped: weight to 4000 to 3996000, size to 1000 to 3999000. With only a
    // size given, the weight is four times that size before clamping: 100 gives 400, raised to
    // 4000, and 1000000 gives 4000000, cut to 3996000. With only a weight given, the size goes to
    // its ceiling. Size accounting is expected just in the rows whose size limit ends below that
    // ceiling. A fee of 0.0002 coins is 20000 units per 1000 bytes, and an unreadable fee counts
    // as 0.
    const struct {
        std::vector<std::string> args;
        unsigned int weight, size;
        bool sizeAccounting;
        CAmount minFeePerK;
    } cases[] = {
        {{}, 3000000, 750000, true, 1000},
        {{"-blockmaxweight=4000000"}, 3996000, 3999000, false, 1000},
        {{"-blockmaxsize=1000000"}, 3996000, 1000000, true, 1000},
        {{"-blockmaxweight=1"}, 4000, 3999000, false, 1000},
        {{"-blockmaxsize=5000000"}, 3996000, 3999000, false, 1000},
        {{"-blockmaxsize=100"}, 4000, 1000, true, 1000},
        {{"-blockmaxweight=2000000", "-blockmaxsize=300000"}, 2000000, 300000, true, 1000},
        {{"-blockmintxfee=0.0002"}, 3000000, 750000, true, 20000},
        {{"-blockmintxfee=lots"}, 3000000, 750000, true, 0},
    };
    for (const auto& c : cases) {
        // The options must be in place before the assembler is constructed, since the limits are
        // read from that object without passing it any.
        UseArgs(chain, c.args);
        BlockAssembler assembler(Params());
        const std::string name = c.args.empty() ? "no options" : c.args[0];
        EXPECT_EQ(assembler.MaxWeight(), c.weight) << name;
        EXPECT_EQ(assembler.MaxSize(), c.size) << name;
        EXPECT_EQ(assembler.NeedSizeAccounting(), c.sizeAccounting) << name;
        EXPECT_EQ(assembler.MinFeeRate().GetFee(1000), c.minFeePerK) << name;
    }
    // Options are global, so they are reset here to keep the last row out of later tests.
    UseArgs(chain, {});
}

// A pool entry with the fee the transaction really pays.
SharedTransaction AddToPool(const ChainBuilder& chain, const CMutableTransaction& mtx)
{
    // Both locks are needed: the entry records the height of the active chain, and the pool is
    // changed directly.
    LOCK2(cs_main, mempool.cs);
    const SharedTransaction tx = MakeSharedTransaction(CMutableTransaction(mtx));
    CAmount in = 0;
    // Every spent output must be one the builder can look up, including outputs of transactions
    // that are only in the pool.
    for (const CTxIn& txin : tx->vin) in += chain.OutputFor(txin.prevout).nValue;
    const CAmount fee = in - tx->GetValueOut();
    const int64_t sigops = WITNESS_SCALE_FACTOR * int64_t(GetLegacySigOpCount(*tx));
    CTxMemPoolEntry entry(tx, fee, GetTime(), 0.0, uint32_t(chainActive.Height()), 0, false, sigops, LockPoints());
    // Adding unchecked bypasses the acceptance rules, which lets the tests place non-final and
    // very cheap transactions in the pool.
    mempool.addUnchecked(tx->GetHash(), entry);
    return tx;
}

std::vector<uint256> TxIds(const CBlock& block)
{
    std::vector<uint256> ids;
    // Starts at 1 to leave out the coinbase, whose id no case can predict.
    for (size_t i = 1; i < block.vtx.size(); ++i) ids.push_back(block.vtx[i]->GetHash());
    return ids;
}

TEST(BlockAssembler, WhatTemplatesTakeFromThePool)
{
    ChainBuilder chain;
    chain.MineEmpty(16); // the template is at height 17; coinbases 1 to 7 are mature
    const int nHeight = 17;
    const CAmount subsidy = GetBlockSubsidy(nHeight, Params().GetConsensus());
    // A spend of prevout (a coinbase, or output 0 of a pool transaction)
    // paying fee.
    auto pay = [&](const COutPoint& prevout, CAmount fee) {
        // The single output is the input value less fee, so AddToPool arrives at exactly this fee
        // when it subtracts outputs from inputs.
        return chain.Spend({prevout}, {CTxOut(chain.OutputFor(prevout).nValue - fee, chain.Script())});
    };
    auto coinbase = [&](int h) { return chain.CoinbaseOutpoint(h); };
    auto out0 = [](const SharedTransaction& tx) { return COutPoint(tx->GetHash(), 0); };

    struct Expect {
        std::vector<uint256> txids; // after the coinbase, in block order
        CAmount fees;
    };
    const struct {
        const char* name;
        std::vector<std::string> args;
        // Filling is deferred to the loop, because each case needs the pool emptied and its
        // options set first.
        std::function<Expect()> fill;
    } cases[] = {
        {"an empty pool: only the coinbase, paying the subsidy", {},
         [&] { return Expect{{}, 0}; }},
        {"a high-fee child pulls in its low-fee parent, placed before it", {"-blockmintxfee=0.0002"},
         [&] {
             // The parent alone pays about 5,000 per 1000 bytes, below the
             // minimum; with the child the package pays far above it.
             const SharedTransaction parent = AddToPool(chain, pay(coinbase(1), 1000));
             // At about 200 bytes each, the two pay 101000 for some 400 bytes, roughly 250,000 per
             // 1000, against a minimum of 20,000.
             const SharedTransaction child = AddToPool(chain, pay(out0(parent), 100000));
             return Expect{{parent->GetHash(), child->GetHash()}, 101000};
         }},
        {"a high-fee parent goes first; its child follows on its own rate", {},
         [&] {
             const SharedTransaction parent = AddToPool(chain, pay(coinbase(2), 200000));
             const SharedTransaction other = AddToPool(chain, pay(coinbase(3), 50000));
             // The child would only dilute its parent's rate, so the parent is chosen alone. Once
             // it is in the block the child counts by itself, with 10000 against the 50000 of the
             // unrelated transaction of similar size, and so comes last.
             const SharedTransaction child = AddToPool(chain, pay(out0(parent), 10000));
             return Expect{{parent->GetHash(), other->GetHash(), child->GetHash()}, 260000};
         }},
        {"a non-final transaction is skipped even with the highest fee", {},
         [&] {
             CMutableTransaction locked = pay(coinbase(4), 900000);
             // A lock height must be below the block's height to be final, and 17 is not below 17.
             locked.nLockTime = nHeight; // final only from height 18
             // With the maximum sequence number in every input the lock time would be ignored.
             locked.vin[0].nSequence = 0;
             // The signature made by pay covers the old lock time and sequence, so the input is
             // signed again after both changes.
             chain.Sign(locked, 0, chain.OutputFor(coinbase(4)));
             AddToPool(chain, locked);
             const SharedTransaction plain = AddToPool(chain, pay(coinbase(5), 10000));
             return Expect{{plain->GetHash()}, 10000};
         }},
        {"a package below the minimum fee rate stops selection", {},
         [&] {
             const SharedTransaction good = AddToPool(chain, pay(coinbase(6), 10000));
             // A fee of 100 on about 200 bytes is some 500 per 1000, under the default minimum of
             // 1000.
             AddToPool(chain, pay(coinbase(7), 100));
             return Expect{{good->GetHash()}, 10000};
         }},
        {"without a minimum the cheap one is taken too", {"-blockmintxfee=0"},
         [&] {
             // Coinbases 6 and 7 can be spent again because the pool was cleared and no template
             // from the loop is submitted.
             const SharedTransaction good = AddToPool(chain, pay(coinbase(6), 10000));
             const SharedTransaction cheap = AddToPool(chain, pay(coinbase(7), 100));
             return Expect{{good->GetHash(), cheap->GetHash()}, 10100};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            LOCK(cs_main);
            mempool.clear();
        }
        UseArgs(chain, c.args);
        const Expect expect = c.fill();
        std::unique_ptr<CBlockTemplate> tmpl = BlockAssembler(Params()).CreateNewBlock(chain.Script());
        const CBlock& block = tmpl->block;
        EXPECT_EQ(TxIds(block), expect.txids);
        // Asserted, not just expected, because the next checks index this output.
        ASSERT_EQ(block.vtx[0]->vout.size(), 1u);
        EXPECT_EQ(block.vtx[0]->vout[0].nValue, subsidy + expect.fees);
        EXPECT_EQ(block.vtx[0]->vout[0].scriptPubKey, chain.Script());
        // The coinbase's slot holds the negated sum of the fees.
        EXPECT_EQ(tmpl->txFees[0], -expect.fees);
        EXPECT_EQ(tmpl->txFees.size(), block.vtx.size());
        EXPECT_EQ(tmpl->txSigOpsCost[0], 4 * int64_t(GetLegacySigOpCount(*block.vtx[0])));
        EXPECT_EQ(block.hashPrevBlock, chain.Tip()->GetBlockHash());
        EXPECT_EQ(nLastBlockTx, expect.txids.size());
        if (expect.txids.empty()) {
            // With nothing selected, the totals are fixed starting allowances, not the measured
            // size of the coinbase.
            EXPECT_EQ(nLastBlockSize, 1000u);
            EXPECT_EQ(nLastBlockWeight, 4000u);
        }
    }

    // The last template, solved, is a block the chain takes.
    UseArgs(chain, {});
    // The pool still holds both transactions of the last case. Under the default options only the
    // one paying 10000 qualifies.
    std::unique_ptr<CBlockTemplate> tmpl = BlockAssembler(Params()).CreateNewBlock(chain.Script());
    CBlock block = tmpl->block;
    unsigned int nExtraNonce = 0;
    {
        LOCK(cs_main);
        // This rewrites the coinbase and with it the merkle root, so it must precede the nonce
        // search: a later change would undo the proof of work.
        IncrementExtraNonce(&block, chain.Tip(), nExtraNonce);
    }
    while (!CheckProofOfWork(block.GetPoWHash(), block.nBits, Params().GetConsensus())) ++block.nNonce;
    CValidationState state;
    ASSERT_TRUE(chain.Submit(block, state)) << FormatStateMessage(state);
    EXPECT_EQ(chain.Tip()->nHeight, nHeight);
    EXPECT_EQ(chain.Tip()->nTx, 2u); // the cheap one stays below the default minimum
    LOCK(cs_main);
    mempool.clear();
}

TEST(BlockAssembler, CoinbaseScriptAndHeaderHelpers)
{
    ChainBuilder chain;
    chain.MineEmpty(4);
    std::unique_ptr<CBlockTemplate> at5 = BlockAssembler(Params()).CreateNewBlock(chain.Script());
    EXPECT_EQ(HexStr(at5->block.vtx[0]->vin[0].scriptSig), "5500"); // OP_5 OP_0
    EXPECT_TRUE(at5->block.vtx[0]->vin[0].prevout.IsNull());
    // Height 17 is the first that no single opcode can push, as those end at OP_16, so the script
    // changes form.
    chain.MineEmpty(12);
    std::unique_ptr<CBlockTemplate> at17 = BlockAssembler(Params()).CreateNewBlock(chain.Script());
    EXPECT_EQ(HexStr(at17->block.vtx[0]->vin[0].scriptSig), "011100"); // push 17, OP_0

    LOCK(cs_main);
    CBlock block = at17->block;
    const CBlockIndex* tip = chain.Tip();
    unsigned int n = 0;
    IncrementExtraNonce(&block, tip, n);
    EXPECT_EQ(n, 1u);
    IncrementExtraNonce(&block, tip, n);
    EXPECT_EQ(n, 2u);
    // Two pushes: 01 11 is height 17, and 01 02 is the extra nonce 2, written as a one-byte push
    // and not as OP_2.
    EXPECT_EQ(HexStr(block.vtx[0]->vin[0].scriptSig), "01110102");
    EXPECT_EQ(block.hashMerkleRoot, block.vtx[0]->GetHash()); // one transaction: its id
    n = 127;
    IncrementExtraNonce(&block, tip, n);
    // Script numbers keep their sign in the top bit, so 128 needs a second, zero byte to stay
    // positive.
    EXPECT_EQ(HexStr(block.vtx[0]->vin[0].scriptSig), "0111028000"); // 128 as 0x80 0x00
    CBlock other = block;
    other.hashPrevBlock = tip->pprev->GetBlockHash();
    // The same tip is passed as before; the restart comes from the changed hashPrevBlock of the
    // block itself.
    IncrementExtraNonce(&other, tip, n);
    EXPECT_EQ(n, 1u); // a new parent starts again

    const Consensus::Params& params = Params().GetConsensus();
    SetMockTime(tip->GetMedianTimePast() + 1000);
    CBlockHeader header = block.GetBlockHeader();
    header.nTime = uint32_t(tip->GetMedianTimePast() - 5);
    // The result is the new time less the old: 1000 - (-5) = 1005.
    EXPECT_EQ(UpdateTime(&header, params, tip), 1005);
    EXPECT_EQ(int64_t(header.nTime), tip->GetMedianTimePast() + 1000);
    EXPECT_EQ(UpdateTime(&header, params, tip), 0);
    header.nTime += 50;
    // The difference is still returned when the clock is behind the header, but nTime keeps its
    // later value.
    EXPECT_EQ(UpdateTime(&header, params, tip), -50); // never backwards
    EXPECT_EQ(int64_t(header.nTime), tip->GetMedianTimePast() + 1050);
    // The mock clock is global, so real time is restored for later tests.
    SetMockTime(0);
}

} // namespace
