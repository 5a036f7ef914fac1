// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_CHAINBUILDER_H
#define VESTRALON_TEST_HELPERS_CHAINBUILDER_H

// A regression-test chain for tests and benchmarks: builds, solves and
// connects real regtest blocks whose coinbases pay a key the builder holds,
// and transactions that spend those outputs, signed by the signing code.
//
//   ChainBuilder chain;                       // regtest, genesis connected
//   chain.MineEmpty(COINBASE_MATURITY + 1);    // coinbase 1 is now mature
//   CMutableTransaction tx = chain.Spend({chain.CoinbaseOutpoint(1)},
//                                        {CTxOut(value, chain.Script())});
//   chain.Mine({tx});                          // throws when refused
//
//   CValidationState state;                    // or look at the verdict:
//   bool ok = chain.Submit(chain.MakeBlock({tx}), state);
//   chain.Disconnect(state, &fClean);          // the tip comes off again
//
// What it sets up and takes down again (one builder at a time per process,
// as the chain state is process-wide): Params() on regtest, a temporary
// -datadir (block and undo files under regtest/blocks), pblocktree and the
// chain-state database (in memory, or in the data directory with
// fMemory = false, which Restart() closes and reopens), pcoinsTip over it,
// mapBlockIndex, chainActive, pindexBestHeader, the candidates, the
// best-invalid and fork pointers, the memory pool and the block-file
// bookkeeping. The elliptic-curve context must be running (tests include
// test/helpers/ecc.h).
//
// Blocks: version from ComputeBlockVersion, nBits from GetNextWorkRequired,
// time one second past the parent's median time past, a coinbase
// "<height> <counter>" paying the subsidy plus the fees to Script(), the
// merkle root, and a nonce ground until the scrypt hash meets the target
// (about two tries on regtest). Every block reaches the chain through
// Submit, which hands it to block acceptance (ProcessNewBlock) as a block
// from a peer or the submission command arrives.

#include <key/key.h>
#include <node/coins.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <script/keystore.h>
#include <script/script.h>
#include <test/helpers/tempdir.h>
#include <util/amount.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CBlockIndex;
class CBlockTreeDB;
class CCoinsViewDB;
class CValidationState;
namespace boost {
class thread_group;
}

/** Changes to the block ChainBuilder::MakeBlock assembles. */
struct BlockOptions {
    int64_t nTime = 0;         // 0: the parent's median time past + 1
    CAmount coinbaseExtra = 0; // added to the coinbase's fair value
    int32_t nVersion = 0;      // 0: ComputeBlockVersion
    const CBlockIndex* pprev = nullptr; // the parent; null: the tip (a fork's
                                        // fees are counted against the tip's coins)
};

class ChainBuilder
{
public:
    explicit ChainBuilder(bool fMemory = true);
    ~ChainBuilder();
    ChainBuilder(const ChainBuilder&) = delete;
    ChainBuilder& operator=(const ChainBuilder&) = delete;

    /** Pays later coinbases to `key` instead of the builder's random key,
     * so that two builders make the same chain (blocks and signatures are
     * otherwise fixed by their parents). Call before mining. */
    void UseKey(const CKey& key);
    /** A solved block on the tip holding txs after its coinbase. */
    CBlock MakeBlock(const std::vector<CMutableTransaction>& txs = {}, const BlockOptions& opts = BlockOptions());
    /** The same for ready transactions (any order, any content). */
    CBlock MakeBlockFrom(const std::vector<SharedTransaction>& txs, const BlockOptions& opts = BlockOptions());

    /** Adds block to the index (once) and stores it in the block files
     * (once); the entry, or null when storing failed. The parent need not
     * be the tip. For tests that call ConnectBlock themselves. */
    CBlockIndex* Accept(const CBlock& block, CValidationState& state);

    /** ProcessNewBlock (as requested), as a block from a peer arrives: it
     * becomes the tip when its chain has the most work (reorganising if
     * need be), or is kept as a side branch. False when the block (state:
     * the verdict BlockChecked gave it) or activation failed; a block that
     * fails its own checks gets no stored data, one that fails in context
     * or on connection stays in the index marked failed. Blocks of any
     * parent in the index may be submitted: a child of a failed block,
     * whose header acceptance refuses, is stored unchecked (Accept) and
     * handed to ActivateBestChain. A block that Disconnect took off becomes
     * a candidate again. */
    bool Submit(const CBlock& block, CValidationState& state);

    /** The connection without chain activation: Accept, then ConnectBlock on
     * the tip through a scratch view over pcoinsTip, which takes the changes
     * only on success, and the tip moves. The block's parent must be the
     * tip. Touches neither the candidates nor the pool, raises no tip
     * signals. */
    bool SubmitDirect(const CBlock& block, CValidationState& state);

    /** MakeBlock and Submit; throws std::runtime_error with the state's
     * message when the block is refused. */
    CBlock Mine(const std::vector<CMutableTransaction>& txs = {}, const BlockOptions& opts = BlockOptions());
    void MineEmpty(int nBlocks);

    /** Takes the tip off through DisconnectBlock (block read back from its
     * file), bypassing chain activation and the pool; on success pcoinsTip
     * takes the change, the parent becomes the tip and the block leaves the
     * candidates (a later Submit does not bring it back unless it has the
     * most work). pfClean as in DisconnectBlock. */
    bool Disconnect(CValidationState& state, bool* pfClean = nullptr);

    /** A transaction spending prevouts (outputs of the chain, or of
     * transactions made by Spend before) into outs, every input signed
     * SIGHASH_ALL with the builder's key where it can be. */
    CMutableTransaction Spend(const std::vector<COutPoint>& prevouts, const std::vector<CTxOut>& outs,
                              int32_t nVersion = 2);
    /** nCoins mined outputs paying Script(), for benchmarks and load tests
     * that need many independent coins: coinbase 1 (which the caller has
     * matured) is split into funding transactions of at most 100 outputs
     * each (a coins record is copied and measured whole), mined in blocks of
     * at most 100 transactions; each funding transaction pays feePerTx. */
    std::vector<COutPoint> FundCoins(int nCoins, CAmount feePerTx = 100000);
    /** Signs input nIn, which spends `spent`, again after tx changed. */
    void Sign(CMutableTransaction& tx, unsigned int nIn, const CTxOut& spent) const;

    /** The output a prevout names, on the chain or made by Spend. */
    CTxOut OutputFor(const COutPoint& prevout) const;

    /** Output 0 of the coinbase of the active block at nHeight. */
    COutPoint CoinbaseOutpoint(int nHeight) const;
    /** A block this builder made, by hash (throws std::out_of_range). */
    const CBlock& Block(const uint256& hash) const { return m_blocks.at(hash); }
    /** The blocks of the active chain after genesis, parents first (all
     * made by this builder). */
    std::vector<CBlock> ActiveBlocks() const;

    /** Every coins record of the chain state, after flushing pcoinsTip. */
    std::map<uint256, CCoins> CoinsSnapshot();

    /** Flushes the coins and block files, closes both databases and opens
     * them again from the data directory (fMemory = false only). The block
     * index stays in memory. */
    void Restart();

    CBlockIndex* Tip() const;
    const CScript& Script() const { return m_script; }
    const CKey& Key() const { return m_key; }
    const CBasicKeyStore& KeyStore() const { return m_keystore; }
    const std::string& DataDir() const { return m_dir.Path(); }

private:
    CBlockIndex* AddToIndex(const CBlockHeader& header);
    void OpenDatabases(bool fWipe);
    void CloseDatabases();

    TempDir m_dir;
    const bool m_fMemory;
    std::unique_ptr<CBlockTreeDB> m_blocktree;
    std::unique_ptr<CCoinsViewDB> m_coinsdb;
    std::unique_ptr<CCoinsViewCache> m_coinstip;
    CKey m_key;
    CBasicKeyStore m_keystore;
    CScript m_script;
    std::map<uint256, CBlock> m_blocks;
    std::map<uint256, SharedTransaction> m_made; // transactions made by Spend
    int64_t m_nExtraNonce = 0;
};

/** nThreads script-check threads in all for the scope, the validating
 * thread one of them: nScriptCheckThreads is set (0 for one thread or
 * fewer, so scripts run inline) and nThreads - 1 workers run on
 * scriptcheckqueue; they are interrupted and joined, and
 * nScriptCheckThreads is 0 again, at the end. */
class ScopedScriptCheckThreads
{
public:
    explicit ScopedScriptCheckThreads(int nThreads);
    ~ScopedScriptCheckThreads();
    ScopedScriptCheckThreads(const ScopedScriptCheckThreads&) = delete;
    ScopedScriptCheckThreads& operator=(const ScopedScriptCheckThreads&) = delete;

private:
    std::unique_ptr<boost::thread_group> m_group;
};

#endif // VESTRALON_TEST_HELPERS_CHAINBUILDER_H
