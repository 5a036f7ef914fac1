// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/chainbuilder.h>

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <script/interpreter.h>
#include <script/sign.h>
#include <script/standard.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/config.h>

#include <boost/thread/thread.hpp>

#include <cassert>
#include <stdexcept>

namespace {

// The chain state a builder starts from and leaves behind: nothing.
void ResetChainState()
{
    LOCK(cs_main);
    // The active chain lets go of its entries before they are deleted. The map owns them through
    // raw pointers, and the pointers and sets reset below refer to the same entries, so all of
    // them have to be emptied together.
    chainActive.SetTip(nullptr);
    for (const auto& entry : mapBlockIndex) delete entry.second;
    mapBlockIndex.clear();
    pindexBestHeader = nullptr;
    pindexHeaderOld = nullptr;
    pindexBestInvalid = nullptr;
    pindexBestForkTip = nullptr;
    pindexBestForkBase = nullptr;
    setDirtyBlockIndex.clear();
    setBlockIndexCandidates.clear();
    mapBlocksUnlinked.clear();
    mapBlocksUnknownParent.clear();
    // The counters return to their starting values, so a later builder in the same process numbers
    // its blocks as the first one did.
    nBlockSequenceId = 1;
    nBlockReverseSequenceId = -1;
    nLastPreciousChainwork = arith_uint256();
    versionbitscache.Clear();
    for (ThresholdConditionCache& cache : warningcache) cache.clear();
    mempool.clear();
    {
        // The block-file records have their own lock, taken here while cs_main is held.
        LOCK(cs_LastBlockFile);
        vinfoBlockFile.clear();
        nLastBlockFile = 0;
        setDirtyFileInfo.clear();
    }
}

} // namespace

ChainBuilder::ChainBuilder(bool fMemory) : m_fMemory(fMemory)
{
    // The order matters: the network and data directory are chosen first, the cached directory
    // path is dropped so the new one takes effect, and only then are databases opened and the
    // genesis block written.
    SelectParams(CBaseChainParams::REGTEST);
    ForceSetArg("-datadir", m_dir.Path());
    ClearDatadirCache();
    ResetChainState();
    OpenDatabases(true);

    m_key.MakeNewKey(true);
    m_keystore.AddKey(m_key);
    m_script = GetScriptForDestination(m_key.GetPubKey().GetID());

    // The genesis block goes in as every other block does; connecting it
    // only makes it the chain state's best block.
    CValidationState state;
    if (!Submit(Params().GenesisBlock(), state)) throw std::runtime_error("genesis refused: " + FormatStateMessage(state));
}

ChainBuilder::~ChainBuilder()
{
    // The databases close before the index entries go. The directory object m_dir is the first
    // member and therefore destroyed last, after everything that may use its files.
    CloseDatabases();
    ResetChainState();
}

void ChainBuilder::OpenDatabases(bool fWipe)
{
    LOCK(cs_main);
    // Both globals must be null, so a second live builder stops here, as does reopening without
    // CloseDatabases.
    assert(pcoinsTip == nullptr && pblocktree == nullptr);
    m_blocktree.reset(new CBlockTreeDB(1 << 20, m_fMemory, fWipe));
    m_coinsdb.reset(new CCoinsViewDB(1 << 20, m_fMemory, fWipe));
    // The cache keeps a pointer to the database view below it, so m_coinsdb must outlive
    // m_coinstip.
    m_coinstip.reset(new CCoinsViewCache(m_coinsdb.get()));
    pblocktree = m_blocktree.get();
    pcoinsTip = m_coinstip.get();
}

void ChainBuilder::CloseDatabases()
{
    LOCK(cs_main);
    // The globals are cleared before their objects die, and the cache goes before the database
    // under it. Nothing is flushed here; Restart does that before it calls this.
    pcoinsTip = nullptr;
    pblocktree = nullptr;
    m_coinstip.reset();
    m_coinsdb.reset();
    m_blocktree.reset();
}

void ChainBuilder::Restart()
{
    // A database held in memory would come back empty.
    assert(!m_fMemory);
    {
        LOCK(cs_main);
        if (!pcoinsTip->Flush()) throw std::runtime_error("coins flush failed");
        if (!FlushBlockFile()) throw std::runtime_error("block file flush failed");
    }
    CloseDatabases();
    // Without wiping, unlike in the constructor, so the flushed records are found again.
    OpenDatabases(false);
}

CBlockIndex* ChainBuilder::Tip() const
{
    LOCK(cs_main);
    return chainActive.Tip();
}

std::vector<CBlock> ChainBuilder::ActiveBlocks() const
{
    std::vector<CBlock> blocks;
    // Walks from the tip towards genesis, which is left out because it has no parent, and then
    // turns the list round. With no tip the result is empty; a block this builder did not make
    // throws in Block.
    for (const CBlockIndex* p = Tip(); p != nullptr && p->pprev != nullptr; p = p->pprev)
        blocks.push_back(Block(p->GetBlockHash()));
    return std::vector<CBlock>(blocks.rbegin(), blocks.rend());
}

CBlockIndex* ChainBuilder::AddToIndex(const CBlockHeader& header)
{
    LOCK(cs_main);
    return AddToBlockIndex(header);
}

CBlockIndex* ChainBuilder::Accept(const CBlock& block, CValidationState& state)
{
    LOCK(cs_main);
    // Remembered even if storing fails below; Block and CoinbaseOutpoint look blocks up here.
    m_blocks[block.GetHash()] = block;
    CBlockIndex* pindex = AddToIndex(block);
    // A second call for the same block ends here, so it is written once and uses up one sequence
    // number.
    if (pindex->nStatus & BLOCK_HAVE_DATA) return pindex;
    const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
    CDiskBlockPos pos;
    // On this failure, as on a failed write, the entry stays in the index without BLOCK_HAVE_DATA,
    // so a later Accept tries to store it again.
    if (!FindBlockPos(state, pos, nSize + 8, pindex->nHeight, block.GetBlockTime())) return nullptr;
    if (!WriteBlockToDisk(block, pos, Params().MessageStart())) {
        AbortNode(state, "Failed to write block");
        return nullptr;
    }
    pindex->nFile = pos.nFile;
    pindex->nBlockDataPos = pos.nPos;
    pindex->nStatus |= BLOCK_HAVE_DATA;
    pindex->nTx = static_cast<unsigned int>(block.vtx.size());
    // A running total along the chain: a parent with 5 and a block of 2 transactions give 7. It
    // relies on the parent having been stored first.
    pindex->nChainTx = (pindex->pprev ? pindex->pprev->nChainTx : 0) + pindex->nTx;
    pindex->nSequenceId = nBlockSequenceId++;
    // The level is set without checking the block's contents; the verdict is left to the
    // connection.
    pindex->RaiseValidity(BLOCK_VALID_TRANSACTIONS);
    setDirtyBlockIndex.insert(pindex);
    return pindex;
}

namespace {

// Keeps the verdict BlockChecked gives one block: chain activation reports
// an invalid block only there.
class BlockVerdictCatcher : public CValidationInterface
{
public:
    // Listening lasts exactly as long as the object. The registered pointer is its address, which
    // is why copying is ruled out.
    explicit BlockVerdictCatcher(const uint256& hash) : m_hash(hash) { RegisterValidationInterface(this); }
    ~BlockVerdictCatcher() { UnregisterValidationInterface(this); }
    BlockVerdictCatcher(const BlockVerdictCatcher&) = delete;
    BlockVerdictCatcher& operator=(const BlockVerdictCatcher&) = delete;

    void BlockChecked(const CBlock& block, const CValidationState& state) override
    {
        // Activation may check other blocks too, for instance while switching branches, and their
        // verdicts must not be taken for this one's.
        if (block.GetHash() != m_hash) return;
        m_found = true;
        m_state = state;
    }

    // Tells "no verdict arrived" from a valid one, since a fresh state counts as valid too.
    bool m_found = false;
    CValidationState m_state;

private:
    const uint256 m_hash;
};

} // namespace

bool ChainBuilder::Submit(const CBlock& block, CValidationState& state)
{
    const uint256 hash = block.GetHash();
    bool fParentFailed;
    {
        LOCK(cs_main);
        m_blocks[hash] = block;
        const BlockMap::iterator prev = mapBlockIndex.find(block.hashPrevBlock);
        // A parent that is not in the index counts as not failed, so the block takes the normal
        // route. Genesis does the same.
        fParentFailed = prev != mapBlockIndex.end() && (prev->second->nStatus & BLOCK_FAILED_MASK);
        // Acceptance refuses the header of a failed block's child; such a
        // block is stored unchecked, so that activation meets it.
        CBlockIndex* pindex = nullptr;
        if (fParentFailed) {
            pindex = Accept(block, state);
            if (pindex == nullptr) return false;
        } else {
            // For a block not yet indexed pindex stays null and the candidate step is skipped. A
            // known one is inserted only if the set's order does not place it below the tip.
            const BlockMap::iterator it = mapBlockIndex.find(hash);
            if (it != mapBlockIndex.end()) pindex = it->second;
        }
        // A block stored already (one that Disconnect took off) is left
        // alone by acceptance: it becomes a candidate again here.
        if (pindex != nullptr && pindex->nChainTx != 0 && pindex->IsValid(BLOCK_VALID_TRANSACTIONS) &&
            (chainActive.Tip() == nullptr || !setBlockIndexCandidates.value_comp()(pindex, chainActive.Tip())))
            setBlockIndexCandidates.insert(pindex);
    }

    // Must be registered before activation starts, or the verdict would be missed. It runs with
    // the lock above already released.
    BlockVerdictCatcher catcher(hash);
    const std::shared_ptr<const CBlock> pblock = std::make_shared<const CBlock>(block);
    const bool fProcessed =
        fParentFailed ? ActivateBestChain(state, Params(), pblock) : ProcessNewBlock(Params(), pblock, true, nullptr);
    // The verdict is looked at before the return value, because activation can succeed as a whole
    // by staying on another chain while this block was found invalid.
    if (catcher.m_found && !catcher.m_state.IsValid()) {
        state = catcher.m_state;
        return false;
    }
    // Both branches return false; the first gives a reason to a state that has none yet.
    if (!fProcessed) return state.IsValid() ? state.Error("block processing failed") : false;
    LOCK(cs_main);
    const BlockMap::iterator it = mapBlockIndex.find(hash);
    // True means indexed and not marked failed, which includes a block resting on a side branch.
    // It does not mean that the block is the tip.
    return it != mapBlockIndex.end() && !(it->second->nStatus & BLOCK_FAILED_MASK);
}

bool ChainBuilder::SubmitDirect(const CBlock& block, CValidationState& state)
{
    LOCK(cs_main);
    // With no tip at all any block passes this test, which lets a first block in.
    if (chainActive.Tip() != nullptr && block.hashPrevBlock != chainActive.Tip()->GetBlockHash()) {
        return state.Invalid(false, 0, "prev-not-tip", "the builder only extends its tip");
    }
    CBlockIndex* pindex = Accept(block, state);
    if (pindex == nullptr) return false;

    CCoinsViewCache view(pcoinsTip);
    if (!ConnectBlock(block, state, pindex, view, Params())) {
        // The failed mark sticks to the hash, so it is set only when the block itself is at fault.
        // With possible corruption, another copy with the same hash might be valid, and an
        // internal error says nothing about the block.
        if (state.IsInvalid() && !state.CorruptionPossible()) {
            pindex->nStatus |= BLOCK_FAILED_VALID;
            setDirtyBlockIndex.insert(pindex);
        }
        return false;
    }
    // Until here all changes sit in the scratch view, so the early return above leaves pcoinsTip
    // and the tip as they were.
    view.Flush();
    chainActive.SetTip(pindex);
    return true;
}

CBlock ChainBuilder::Mine(const std::vector<CMutableTransaction>& txs, const BlockOptions& opts)
{
    const CBlock block = MakeBlock(txs, opts);
    CValidationState state;
    // Refusal becomes an exception, so tests that expect success need no state of their own.
    if (!Submit(block, state)) throw std::runtime_error("block refused: " + FormatStateMessage(state));
    return block;
}

void ChainBuilder::MineEmpty(int nBlocks)
{
    for (int i = 0; i < nBlocks; i++) Mine();
}

bool ChainBuilder::Disconnect(CValidationState& state, bool* pfClean)
{
    LOCK(cs_main);
    CBlockIndex* pindex = chainActive.Tip();
    CBlock block;
    // Needs a tip. The block comes from its file, not from m_blocks, so the stored copy is
    // exercised as well.
    if (!ReadBlockFromDisk(block, pindex, Params().GetConsensus())) return state.Error("block unreadable");
    CCoinsViewCache view(pcoinsTip);
    if (!DisconnectBlock(block, state, pindex, view, pfClean)) return false;
    // Reached only on success; a failed disconnection drops the scratch view and changes neither
    // the coins nor the tip.
    view.Flush();
    chainActive.SetTip(pindex->pprev);
    // The block leaves the candidates, so that the next Submit does not
    // connect it again; its parent, the tip, is one.
    setBlockIndexCandidates.erase(pindex);
    if (pindex->pprev) setBlockIndexCandidates.insert(pindex->pprev);
    return true;
}

void ChainBuilder::UseKey(const CKey& key)
{
    m_key = key;
    // The earlier key stays in the store, so outputs already paid to it can still be signed for.
    m_keystore.AddKey(m_key);
    m_script = GetScriptForDestination(m_key.GetPubKey().GetID());
}

CBlock ChainBuilder::MakeBlock(const std::vector<CMutableTransaction>& txs, const BlockOptions& opts)
{
    std::vector<SharedTransaction> shared;
    // The explicit copy is what gets handed over, leaving the caller's transactions intact.
    for (const CMutableTransaction& tx : txs) shared.push_back(MakeSharedTransaction(CMutableTransaction(tx)));
    return MakeBlockFrom(shared, opts);
}

CBlock ChainBuilder::MakeBlockFrom(const std::vector<SharedTransaction>& txs, const BlockOptions& opts)
{
    LOCK(cs_main);
    const Consensus::Params& consensus = Params().GetConsensus();
    // Without opts.pprev there must be a tip, as the parent is used at once.
    const CBlockIndex* prev = opts.pprev != nullptr ? opts.pprev : chainActive.Tip();
    const int nHeight = prev->nHeight + 1;

    CBlock block;
    block.nVersion = opts.nVersion != 0 ? opts.nVersion : ComputeBlockVersion(prev, consensus);
    block.hashPrevBlock = prev->GetBlockHash();
    // A block's time must be greater than the median time past, so one second more is the earliest
    // time allowed.
    block.nTime = static_cast<uint32_t>(opts.nTime != 0 ? opts.nTime : prev->GetMedianTimePast() + 1);
    // Receives the block being built, so its time is set beforehand.
    block.nBits = GetNextWorkRequired(prev, &block, consensus);

    // The fees, with the transactions applied in order to a scratch view so
    // that one may spend another of the same block. Inputs that are not
    // there count for nothing.
    CAmount nFees = 0;
    CCoinsViewCache view(pcoinsTip);
    for (const SharedTransaction& tx : txs) {
        // Inputs worth 50 and outputs worth 49 add 1 to the fees. A skipped transaction does not
        // add its outputs to the view either, so a later one spending them is skipped too.
        if (view.HaveInputs(*tx)) {
            nFees += view.GetValueIn(*tx) - tx->GetValueOut();
            UpdateCoins(*tx, view, nHeight);
        }
    }

    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    // The counter grows with each block built, so two blocks on the same parent still have
    // different coinbase transactions and hashes.
    coinbase.vin[0].scriptSig = CScript() << nHeight << CScriptNum(m_nExtraNonce++);
    coinbase.vout.emplace_back(GetBlockSubsidy(nHeight, consensus) + nFees + opts.coinbaseExtra, m_script);
    block.vtx.push_back(MakeSharedTransaction(std::move(coinbase)));
    block.vtx.insert(block.vtx.end(), txs.begin(), txs.end());
    // Must follow the last change to the transactions and precede the search for a nonce, since
    // the header's hash covers the root.
    block.hashMerkleRoot = BlockMerkleRoot(block);
    while (!CheckProofOfWork(block.GetPoWHash(), block.nBits, consensus)) ++block.nNonce;
    return block;
}

CTxOut ChainBuilder::OutputFor(const COutPoint& prevout) const
{
    {
        LOCK(cs_main);
        const CCoins* coins = pcoinsTip->AccessCoins(prevout.hash);
        // Only outputs still unspent in the current coins are found here.
        if (coins && coins->IsAvailable(prevout.n)) return coins->vout[prevout.n];
    }
    // This map knows nothing of spending: an output of an earlier Spend is still found after the
    // chain has used it, so a double spend can be built for a test. A spent coinbase output, which
    // is not in the map, throws.
    const auto it = m_made.find(prevout.hash);
    if (it != m_made.end() && prevout.n < it->second->vout.size()) return it->second->vout[prevout.n];
    throw std::runtime_error("unknown output " + prevout.hash.ToString());
}

void ChainBuilder::Sign(CMutableTransaction& tx, unsigned int nIn, const CTxOut& spent) const
{
    // The result is not looked at, so an input the key store cannot sign for raises no error here.
    SignSignature(m_keystore, spent.scriptPubKey, tx, nIn, spent.nValue, SIGHASH_ALL);
}

std::vector<COutPoint> ChainBuilder::FundCoins(int nCoins, CAmount feePerTx)
{
    const int nWide = 100;
    // Rounds up: 250 coins need three funding transactions, 200 need two.
    const int nFunding = (nCoins + nWide - 1) / nWide;
    const CAmount value = OutputFor(CoinbaseOutpoint(1)).nValue;
    const CMutableTransaction root =
        Spend({CoinbaseOutpoint(1)}, std::vector<CTxOut>(nFunding, CTxOut(value / (nFunding + 1), Script())));
    Mine({root});
    const uint256 rootHash = CTransaction(root).GetHash();
    std::vector<COutPoint> coins;
    std::vector<CMutableTransaction> funding;
    for (int i = 0; i < nFunding; i++) {
        // What the division by 100 leaves over goes to the fee, on top of feePerTx.
        const CAmount each = (root.vout[i].nValue - feePerTx) / nWide;
        funding.push_back(Spend({COutPoint(rootHash, uint32_t(i))}, std::vector<CTxOut>(nWide, CTxOut(each, Script()))));
        const uint256 hash = CTransaction(funding.back()).GetHash();
        // Every funding transaction has 100 outputs, but no more than nCoins are returned: for
        // 250, half of the third one's outputs go unused.
        for (int o = 0; o < nWide && int(coins.size()) < nCoins; o++) coins.emplace_back(hash, uint32_t(o));
        // Mines after every hundredth transaction and after the last, so a partly filled batch is
        // not lost.
        if (funding.size() == 100 || i + 1 == nFunding) {
            Mine(funding);
            funding.clear();
        }
    }
    return coins;
}

CMutableTransaction ChainBuilder::Spend(const std::vector<COutPoint>& prevouts, const std::vector<CTxOut>& outs,
                                        int32_t nVersion)
{
    CMutableTransaction tx;
    tx.nVersion = nVersion;
    for (const COutPoint& prevout : prevouts) tx.vin.emplace_back(prevout);
    tx.vout = outs;
    // Signing waits until all inputs and outputs are in place, because SIGHASH_ALL covers them; a
    // later change needs Sign again.
    for (unsigned int i = 0; i < tx.vin.size(); i++) Sign(tx, i, OutputFor(prevouts[i]));
    const SharedTransaction made = MakeSharedTransaction(CMutableTransaction(tx));
    // Stored under the hash of the signed form. If the caller alters the returned transaction, its
    // new hash is not known to OutputFor.
    m_made[made->GetHash()] = made;
    return tx;
}

COutPoint ChainBuilder::CoinbaseOutpoint(int nHeight) const
{
    LOCK(cs_main);
    // Heights outside the active chain give null. Height 0 works as well, since genesis went
    // through Submit and is in m_blocks.
    const CBlockIndex* pindex = chainActive[nHeight];
    if (pindex == nullptr) throw std::out_of_range("no active block at that height");
    return COutPoint(m_blocks.at(pindex->GetBlockHash()).vtx[0]->GetHash(), 0);
}

std::map<uint256, CCoins> ChainBuilder::CoinsSnapshot()
{
    LOCK(cs_main);
    // The cursor below reads the database, not the cache above it, so unflushed changes would be
    // missing from the snapshot.
    if (!pcoinsTip->Flush()) throw std::runtime_error("coins flush failed");
    std::map<uint256, CCoins> snapshot;
    std::unique_ptr<CCoinsViewCursor> cursor(m_coinsdb->Cursor());
    for (; cursor->Valid(); cursor->Next()) {
        uint256 txid;
        CCoins coins;
        if (cursor->GetKey(txid) && cursor->GetValue(coins)) snapshot[txid] = coins;
    }
    return snapshot;
}

ScopedScriptCheckThreads::ScopedScriptCheckThreads(int nThreads) : m_group(new boost::thread_group())
{
    nScriptCheckThreads = nThreads > 1 ? nThreads : 0;
    // The validating thread counts as one: 4 sets the global to 4 and starts three workers; 1 or
    // less sets 0 and starts none.
    for (int i = 0; i < nThreads - 1; i++) m_group->create_thread(&ThreadScriptCheck);
}

ScopedScriptCheckThreads::~ScopedScriptCheckThreads()
{
    // The workers are asked to stop and waited for before the count drops to 0, so none outlives
    // the scope.
    m_group->interrupt_all();
    m_group->join_all();
    nScriptCheckThreads = 0;
}
