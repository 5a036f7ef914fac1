// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Input checks, connecting and disconnecting blocks, over real regtest
// chains from the chain builder: the input rules at their boundaries, the
// script verdicts inline and on the script-check threads, the duplicate and
// coinbase rules, exact restoration by disconnecting, the undo bytes read by
// the independent block-file reader, and damaged undo data.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/policy/policy.h>
#include <node/txdb.h>
#include <node/undo.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <script/interpreter.h>
#include <script/standard.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <util/clientversion.h>
#include <util/moneystr.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

namespace {

const std::string EVAL_FALSE_TEXT = ScriptErrorString(SCRIPT_ERR_EVAL_FALSE);

struct Verdict {
    bool ok;
    int nDoS;
    unsigned int code;
    std::string reason;
    std::string debug;

    bool operator==(const Verdict& o) const
    {
        return ok == o.ok && nDoS == o.nDoS && code == o.code && reason == o.reason && debug == o.debug;
    }
};

std::ostream& operator<<(std::ostream& os, const Verdict& v)
{
    return os << (v.ok ? "ok" : "refused") << " dos=" << v.nDoS << " code=" << v.code << " reason='" << v.reason
              << "' debug='" << v.debug << "'";
}

Verdict VerdictOf(bool ok, const CValidationState& state)
{
    int nDoS = 0;
    state.IsInvalid(nDoS);
    return {ok, nDoS, state.GetRejectCode(), state.GetRejectReason(), state.GetDebugMessage()};
}

Verdict Refused(int nDoS, unsigned int code, const std::string& reason, const std::string& debug = "")
{
    return {false, nDoS, code, reason, debug};
}
const Verdict ACCEPTED = {true, 0, 0, "", ""};

// Connects block directly (a refused block may be tried again, which chain
// activation would not do); an accepted one is disconnected again (cleanly)
// so that the next attempt starts from the same tip.
Verdict Try(ChainBuilder& chain, const CBlock& block)
{
    CValidationState state;
    const bool ok = chain.SubmitDirect(block, state);
    if (ok) {
        CValidationState dstate;
        bool fClean = false;
        EXPECT_TRUE(chain.Disconnect(dstate, &fClean));
        EXPECT_TRUE(fClean);
    }
    return VerdictOf(ok, state);
}

CTxOut Out(CAmount value, const CScript& script) { return CTxOut(value, script); }

// Flips one bit inside the R value of the signature that opens input nIn's
// scriptSig: still well-formed DER, no longer a valid signature.
void BreakSignature(CMutableTransaction& tx, unsigned int nIn)
{
    std::vector<unsigned char> bytes(tx.vin[nIn].scriptSig.begin(), tx.vin[nIn].scriptSig.end());
    bytes[10] ^= 0x01;
    tx.vin[nIn].scriptSig = CScript(bytes.begin(), bytes.end());
}

// tx is refused in the next block with `refusal`, and accepted in the block
// after that.
void ExpectRefusedThenAcceptedOneBlockLater(ChainBuilder& chain, const CMutableTransaction& tx, const Verdict& refusal)
{
    EXPECT_EQ(Try(chain, chain.MakeBlock({tx})), refusal);
    chain.MineEmpty(1);
    EXPECT_EQ(Try(chain, chain.MakeBlock({tx})), ACCEPTED);
}

// Matures the chain's first coinbase and returns a transaction (not yet
// mined) splitting it into nOutputs equal outputs to the builder's key.
CMutableTransaction SplitFirstCoinbase(ChainBuilder& chain, int nOutputs)
{
    chain.MineEmpty(COINBASE_MATURITY + 1);
    const CAmount value = chain.OutputFor(chain.CoinbaseOutpoint(1)).nValue;
    return chain.Spend({chain.CoinbaseOutpoint(1)},
                       std::vector<CTxOut>(nOutputs, Out(value / nOutputs, chain.Script())));
}

} // namespace

// ---------------------------------------------------------------------------
// The script-free input rules.

TEST(CheckTxInputs, Rules)
{
    struct Case {
        bool fCoinBase;
        int nCoinHeight;
        int nSpendHeight;
        std::vector<CAmount> in;
        CAmount out;
        Verdict expected;
    };
    const CAmount HALF = MAX_MONEY / 2;
    const std::vector<Case> cases = {
        {true, 100, 110, {50}, 50, ACCEPTED},
        {true, 100, 109, {50}, 50,
         Refused(0, REJECT_INVALID, "bad-txns-premature-spend-of-coinbase", "tried to spend coinbase at depth 9")},
        {false, 100, 101, {50}, 50, ACCEPTED},
        {false, 1, 2, {HALF, MAX_MONEY - HALF}, 1, ACCEPTED},
        {false, 1, 2, {HALF, MAX_MONEY - HALF + 1}, 1, Refused(100, REJECT_INVALID, "bad-txns-inputvalues-outofrange")},
        {false, 1, 2, {MAX_MONEY + 1}, 1, Refused(100, REJECT_INVALID, "bad-txns-inputvalues-outofrange")},
        {false, 1, 2, {5, -2}, 1, Refused(100, REJECT_INVALID, "bad-txns-inputvalues-outofrange")},
        {false, 1, 2, {100}, 100, ACCEPTED},
        {false, 1, 2, {100}, 101,
         Refused(100, REJECT_INVALID, "bad-txns-in-belowout",
                 strprintf("value in (%s) < value out (%s)", FormatMoney(100), FormatMoney(101)))},
    };
    for (size_t n = 0; n < cases.size(); n++) {
        const Case& c = cases[n];
        CCoinsView empty;
        CCoinsViewCache view(&empty);
        const uint256 txid = uint256S(strprintf("%064x", n + 1));
        CMutableTransaction tx;
        {
            CCoinsModifier coins = view.ModifyNewCoins(txid, c.fCoinBase);
            coins->fCoinBase = c.fCoinBase;
            coins->nHeight = c.nCoinHeight;
            coins->nVersion = 1;
            for (size_t i = 0; i < c.in.size(); i++) {
                coins->vout.push_back(Out(c.in[i], CScript() << OP_TRUE));
                tx.vin.emplace_back(COutPoint(txid, uint32_t(i)));
            }
        }
        tx.vout.push_back(Out(c.out, CScript() << OP_TRUE));
        CValidationState state;
        const bool ok = Consensus::CheckTxInputs(CTransaction(tx), state, view, c.nSpendHeight);
        EXPECT_EQ(VerdictOf(ok, state), c.expected) << "case " << n;
    }

    // An input the view does not have.
    CCoinsView empty;
    CCoinsViewCache view(&empty);
    CMutableTransaction tx;
    tx.vin.emplace_back(COutPoint(uint256S("0x77"), 0));
    tx.vout.push_back(Out(1, CScript() << OP_TRUE));
    CValidationState state;
    EXPECT_EQ(VerdictOf(Consensus::CheckTxInputs(CTransaction(tx), state, view, 5), state),
              Refused(0, 0, "", "Inputs unavailable"));
}

// ---------------------------------------------------------------------------
// Script checks inline and deferred.

TEST(CheckInputs, InlineReasonsAndDeferredChecks)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 1);
    const CScript policyOnly = CScript() << OP_NOP10 << OP_TRUE; // an upgradable no-op
    const CScript alwaysFalse = CScript() << OP_FALSE;
    const CMutableTransaction fund = chain.Spend(
        {chain.CoinbaseOutpoint(1)}, {Out(1000, policyOnly), Out(1000, alwaysFalse), Out(1000, chain.Script())});
    chain.Mine({fund});
    const uint256 fundId = CTransaction(fund).GetHash();

    auto spendOf = [&](uint32_t n) {
        CMutableTransaction tx;
        tx.vin.emplace_back(COutPoint(fundId, n));
        tx.vout.push_back(Out(900, chain.Script()));
        return CTransaction(tx);
    };
    const CTransaction spendPolicy = spendOf(0);
    const CTransaction spendFalse = spendOf(1);
    const std::string nopText = ScriptErrorString(SCRIPT_ERR_DISCOURAGE_UPGRADABLE_NOPS);

    struct Case {
        const CTransaction* tx;
        unsigned int flags;
        Verdict expected;
    };
    const std::vector<Case> cases = {
        {&spendPolicy, STANDARD_SCRIPT_VERIFY_FLAGS,
         Refused(0, REJECT_NONSTANDARD, "non-mandatory-script-verify-flag (" + nopText + ")")},
        {&spendPolicy, SCRIPT_VERIFY_P2SH, ACCEPTED},
        {&spendFalse, SCRIPT_VERIFY_P2SH,
         Refused(100, REJECT_INVALID, "mandatory-script-verify-flag-failed (" + EVAL_FALSE_TEXT + ")")},
        {&spendFalse, STANDARD_SCRIPT_VERIFY_FLAGS,
         Refused(100, REJECT_INVALID, "mandatory-script-verify-flag-failed (" + EVAL_FALSE_TEXT + ")")},
    };
    LOCK(cs_main);
    CCoinsViewCache view(pcoinsTip);
    for (size_t n = 0; n < cases.size(); n++) {
        const Case& c = cases[n];
        const PrecomputedTransactionData txdata(*c.tx);
        CValidationState state;
        const bool ok = CheckInputs(*c.tx, state, view, true, c.flags, false, txdata);
        EXPECT_EQ(VerdictOf(ok, state), c.expected) << "case " << n;
    }

    // Deferred: nothing runs now; the check fails when run and keeps its
    // error. Without script checks nothing is queued.
    const PrecomputedTransactionData txdata(spendFalse);
    std::vector<CScriptCheck> checks;
    CValidationState state;
    EXPECT_TRUE(CheckInputs(spendFalse, state, view, true, SCRIPT_VERIFY_P2SH, false, txdata, &checks));
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].GetScriptError(), SCRIPT_ERR_UNKNOWN_ERROR);
    EXPECT_FALSE(checks[0]());
    EXPECT_EQ(checks[0].GetScriptError(), SCRIPT_ERR_EVAL_FALSE);
    std::vector<CScriptCheck> none;
    EXPECT_TRUE(CheckInputs(spendFalse, state, view, false, SCRIPT_VERIFY_P2SH, false, txdata, &none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(CScriptCheck().GetScriptError(), SCRIPT_ERR_UNKNOWN_ERROR);

    // A coinbase passes without the view being read.
    CCoinsView empty;
    CCoinsViewCache emptyView(&empty);
    const CBlock& tipBlock = chain.Block(chain.Tip()->GetBlockHash());
    const PrecomputedTransactionData cbdata(*tipBlock.vtx[0]);
    EXPECT_TRUE(CheckInputs(*tipBlock.vtx[0], state, emptyView, true, SCRIPT_VERIFY_P2SH, false, cbdata));
    EXPECT_EQ(emptyView.GetCacheSize(), 0u);
}

// ---------------------------------------------------------------------------
// Connecting blocks.

TEST(ConnectBlock, GenesisAppliesNothingAndHasNoUndo)
{
    ChainBuilder chain;
    const CBlock& genesis = Params().GenesisBlock();
    ASSERT_EQ(chain.Tip()->GetBlockHash(), genesis.GetHash());
    LOCK(cs_main);
    EXPECT_EQ(pcoinsTip->GetBestBlock(), genesis.GetHash());
    EXPECT_FALSE(pcoinsTip->HaveCoins(genesis.vtx[0]->GetHash()));
    EXPECT_TRUE(chain.Tip()->GetUndoPos().IsNull());

    CValidationState state;
    bool ok = true;
    const std::string log = CaptureLog([&] { ok = chain.Disconnect(state); });
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("DisconnectBlock(): no undo data available"), std::string::npos) << log;
    EXPECT_EQ(chain.Tip()->GetBlockHash(), genesis.GetHash());
}

// The coinbase may claim the subsidy plus the fees, not one dorniel more;
// a refused block leaves the coins tip as it was.
TEST(ConnectBlock, CoinbaseClaimsAtMostSubsidyPlusFees)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 1);
    const CAmount value = chain.OutputFor(chain.CoinbaseOutpoint(1)).nValue;
    const CMutableTransaction tx = chain.Spend({chain.CoinbaseOutpoint(1)}, {Out(value - 12345, chain.Script())});
    const std::map<uint256, CCoins> before = chain.CoinsSnapshot();
    const uint256 tip = chain.Tip()->GetBlockHash();

    struct Case {
        CAmount extra;
        Verdict expected;
    };
    const Case cases[] = {
        {-1, ACCEPTED},
        {0, ACCEPTED},
        {1, Refused(100, REJECT_INVALID, "bad-cb-amount")},
    };
    for (const Case& c : cases) {
        BlockOptions opts;
        opts.coinbaseExtra = c.extra;
        const CBlock block = chain.MakeBlock({tx}, opts);
        EXPECT_EQ(block.vtx[0]->GetValueOut(), GetBlockSubsidy(12, Params().GetConsensus()) + 12345 + c.extra);
        EXPECT_EQ(Try(chain, block), c.expected) << c.extra;
        EXPECT_EQ(chain.Tip()->GetBlockHash(), tip);
        EXPECT_EQ(chain.CoinsSnapshot(), before) << c.extra;
        LOCK(cs_main);
        EXPECT_EQ(pcoinsTip->GetBestBlock(), tip);
    }
}

// A coinbase output of height h is first spendable in the block at h + 10.
TEST(ConnectBlock, CoinbaseMaturity)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY - 1);
    const COutPoint cb1 = chain.CoinbaseOutpoint(1);
    const CMutableTransaction tx = chain.Spend({cb1}, {Out(chain.OutputFor(cb1).nValue, chain.Script())});
    ExpectRefusedThenAcceptedOneBlockLater(
        chain, tx,
        Refused(0, REJECT_INVALID, "bad-txns-premature-spend-of-coinbase", "tried to spend coinbase at depth 9"));
}

// A transaction whose id still has unspent coins may not come again; an
// output created earlier in the block may be spent, but only once.
TEST(ConnectBlock, DuplicateTransactionRules)
{
    ChainBuilder chain;
    const CMutableTransaction split = SplitFirstCoinbase(chain, 2);
    chain.Mine({split});
    const uint256 splitId = CTransaction(split).GetHash();
    const CAmount value = 2 * split.vout[0].nValue;

    EXPECT_EQ(Try(chain, chain.MakeBlock({split})), Refused(100, REJECT_INVALID, "bad-txns-QEP30"));

    const CMutableTransaction a = chain.Spend({COutPoint(splitId, 0)}, {Out(value / 2 - 10, chain.Script())});
    const CMutableTransaction b =
        chain.Spend({COutPoint(CTransaction(a).GetHash(), 0)}, {Out(value / 2 - 20, chain.Script())});
    EXPECT_EQ(Try(chain, chain.MakeBlock({a, b})), ACCEPTED);

    const CMutableTransaction c1 = chain.Spend({COutPoint(splitId, 1)}, {Out(1000, chain.Script())});
    const CMutableTransaction c2 = chain.Spend({COutPoint(splitId, 1)}, {Out(2000, chain.Script())});
    EXPECT_EQ(Try(chain, chain.MakeBlock({c1, c2})), Refused(100, REJECT_INVALID, "bad-txns-inputs-missingorspent"));
}

// Scripts are checked with pay-to-script-hash rules only in blocks whose
// time is past 1349049599.
TEST(ConnectBlock, PayToScriptHashFromItsActivationTime)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 1);
    const CScript redeem = CScript() << OP_FALSE;
    const CScript p2sh = GetScriptForDestination(CScriptID(redeem));
    const CMutableTransaction fund = chain.Spend({chain.CoinbaseOutpoint(1)}, {Out(5000, p2sh)});
    chain.Mine({fund});

    CMutableTransaction spend;
    spend.vin.emplace_back(COutPoint(CTransaction(fund).GetHash(), 0));
    spend.vin[0].scriptSig = CScript() << std::vector<unsigned char>(redeem.begin(), redeem.end());
    spend.vout.push_back(Out(4000, chain.Script()));

    BlockOptions before;
    before.nTime = 1349049599;
    EXPECT_EQ(Try(chain, chain.MakeBlock({spend}, before)), ACCEPTED);
    BlockOptions after;
    after.nTime = 1349049600;
    EXPECT_EQ(Try(chain, chain.MakeBlock({spend}, after)),
              Refused(100, REJECT_INVALID, "mandatory-script-verify-flag-failed (" + EVAL_FALSE_TEXT + ")"));
}

// The signature-operation cost of a block, pay-to-script-hash redeem scripts
// counted, may reach 80,000 and not go past it.
TEST(ConnectBlock, SigOpCostLimit)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 1);
    // Redeem scripts that succeed without running their CHECKSIGs, which
    // still count (at most 199 of them, within the 201-operation limit).
    auto redeemWith = [](int nSigOps) {
        CScript script = CScript() << OP_0 << OP_IF;
        for (int i = 0; i < nSigOps; i++) script << OP_CHECKSIG;
        return script << OP_ENDIF << OP_1;
    };
    const CScript big = redeemWith(199), last = redeemWith(99), over = redeemWith(100);
    std::vector<CTxOut> outs(100, Out(1000, GetScriptForDestination(CScriptID(big))));
    outs.push_back(Out(1000, GetScriptForDestination(CScriptID(last))));
    outs.push_back(Out(1000, GetScriptForDestination(CScriptID(over))));
    const CMutableTransaction fund = chain.Spend({chain.CoinbaseOutpoint(1)}, outs);
    chain.Mine({fund});
    const uint256 fundId = CTransaction(fund).GetHash();

    auto spending = [&](uint32_t nLast, const CScript& redeem) {
        CMutableTransaction tx;
        for (uint32_t i = 0; i < 100; i++) {
            tx.vin.emplace_back(COutPoint(fundId, i), CScript() << std::vector<unsigned char>(big.begin(), big.end()));
        }
        tx.vin.emplace_back(COutPoint(fundId, nLast),
                            CScript() << std::vector<unsigned char>(redeem.begin(), redeem.end()));
        tx.vout.push_back(Out(50000, CScript() << OP_TRUE));
        return tx;
    };
    // The coinbase's key-hash output costs 4; 100 x 199 + 99 redeem sigops
    // at 4 each cost 79,996 more: exactly the limit. One more is over.
    EXPECT_EQ(Try(chain, chain.MakeBlock({spending(100, last)})), ACCEPTED);
    EXPECT_EQ(Try(chain, chain.MakeBlock({spending(101, over)})), Refused(100, REJECT_INVALID, "bad-blk-sigops"));
}

// Once the relative-lock deployment is active, an input locked for five
// blocks is final in the block five above its coins, not one earlier.
TEST(ConnectBlock, SequenceLocksOnceActive)
{
    struct Deployment {
        Deployment() { UpdateRegtestQEP9Parameters(Consensus::DEPLOYMENT_CSV, 0, std::numeric_limits<int64_t>::max()); }
        ~Deployment() { UpdateRegtestQEP9Parameters(Consensus::DEPLOYMENT_CSV, 0, 0); }
    } deployment;
    {
        ChainBuilder chain;
        const Consensus::Params& consensus = Params().GetConsensus();
        // Defined, started, locked in, active: three full windows.
        chain.MineEmpty(3 * int(consensus.nMinerConfirmationWindow) - 1);
        ASSERT_EQ(VersionBitsTipState(consensus, Consensus::DEPLOYMENT_CSV), THRESHOLD_ACTIVE);

        const CMutableTransaction split = SplitFirstCoinbase(chain, 1);
        chain.Mine({split});
        const int nCoinHeight = chain.Tip()->nHeight;
        const COutPoint prevout(CTransaction(split).GetHash(), 0);
        CMutableTransaction locked = chain.Spend({prevout}, {Out(split.vout[0].nValue - 1000, chain.Script())});
        locked.vin[0].nSequence = 5;
        chain.Sign(locked, 0, split.vout[0]);

        chain.MineEmpty(3); // the next block is at the coins' height + 4
        ASSERT_EQ(chain.Tip()->nHeight + 1, nCoinHeight + 4);
        ExpectRefusedThenAcceptedOneBlockLater(chain, locked, Refused(100, REJECT_INVALID, "bad-txns-nonfinal"));
    }
}

// Blocks with a bad signature at random places and in the very last input
// get the same verdict inline and at every thread count; inline checks name
// the script error, deferred ones fail with score 100 and no reason.
TEST(ConnectBlock, ScriptVerdictsAgreeAtEveryThreadCount)
{
    ChainBuilder chain;
    const CMutableTransaction split = SplitFirstCoinbase(chain, 60);
    chain.Mine({split});
    const CAmount each = split.vout[0].nValue;
    const uint256 splitId = CTransaction(split).GetHash();

    // Twelve transactions of five inputs each.
    std::vector<CMutableTransaction> good;
    for (int t = 0; t < 12; t++) {
        std::vector<COutPoint> prevouts;
        for (int i = 0; i < 5; i++) prevouts.emplace_back(splitId, uint32_t(t * 5 + i));
        good.push_back(chain.Spend(prevouts, {Out(5 * each - 1000, chain.Script())}));
    }
    std::vector<std::pair<CBlock, bool>> corpus; // block, whether it is good
    corpus.emplace_back(chain.MakeBlock(good), true);
    std::mt19937 rng(20261226);
    std::vector<std::pair<int, int>> bad = {{11, 4}}; // the last input of the block
    for (int k = 0; k < 8; k++) bad.emplace_back(int(rng() % 12), int(rng() % 5));
    for (const auto& pos : bad) {
        std::vector<CMutableTransaction> txs = good;
        BreakSignature(txs[pos.first], pos.second);
        corpus.emplace_back(chain.MakeBlock(txs), false);
    }

    const Verdict inlineFailure =
        Refused(100, REJECT_INVALID, "mandatory-script-verify-flag-failed (" + EVAL_FALSE_TEXT + ")");
    const Verdict deferredFailure = Refused(100, 0, "");
    for (int nThreads : {0, 2, 3, 4, 8, 16}) {
        ScopedScriptCheckThreads threads(nThreads);
        for (size_t n = 0; n < corpus.size(); n++) {
            const Verdict expected = corpus[n].second ? ACCEPTED : nThreads == 0 ? inlineFailure : deferredFailure;
            EXPECT_EQ(Try(chain, corpus[n].first), expected) << nThreads << " threads, block " << n;
        }
        EXPECT_TRUE(scriptcheckqueue.IsIdle());
    }
}

// Trial connection writes nothing and tells nobody; the real one writes the
// undo record and the transaction index, and reports the previous block's
// coinbase.
TEST(ConnectBlock, JustCheckWritesNothing)
{
    struct Listener : public CValidationInterface {
        std::vector<uint256> updated;
        void UpdatedTransaction(const uint256& hash) override { updated.push_back(hash); }
    } listener;

    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 1);
    const uint256 prevCoinbase = chain.Block(chain.Tip()->GetBlockHash()).vtx[0]->GetHash();
    const CAmount value = chain.OutputFor(chain.CoinbaseOutpoint(1)).nValue;
    const CMutableTransaction tx =
        chain.Spend({chain.CoinbaseOutpoint(1)}, {Out(value / 3, chain.Script()), Out(value / 3, chain.Script())});
    const CBlock block = chain.MakeBlock({tx, chain.Spend({chain.CoinbaseOutpoint(2)}, {Out(7, chain.Script())})});

    RegisterValidationInterface(&listener);
    CValidationState state;
    CBlockIndex* pindex = chain.Accept(block, state);
    ASSERT_NE(pindex, nullptr);
    {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        EXPECT_TRUE(ConnectBlock(block, state, pindex, view, Params(), true));
        EXPECT_EQ(view.GetBestBlock(), chain.Tip()->GetBlockHash());
        EXPECT_TRUE(pindex->GetUndoPos().IsNull());
        EXPECT_FALSE(pindex->IsValid(BLOCK_VALID_SCRIPTS));
        EXPECT_TRUE(listener.updated.empty());
    }

    fTxIndex = true;
    const bool ok = chain.Submit(block, state);
    fTxIndex = false;
    UnregisterValidationInterface(&listener);
    ASSERT_TRUE(ok) << FormatStateMessage(state);
    EXPECT_FALSE(pindex->GetUndoPos().IsNull());
    EXPECT_TRUE(pindex->IsValid(BLOCK_VALID_SCRIPTS));
    EXPECT_EQ(listener.updated, std::vector<uint256>{prevCoinbase});

    // Each index entry points at the transaction's bytes in the block file.
    std::ifstream file(GetBlockPosFilename(pindex->GetBlockPos(), "blk").string(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const SharedTransaction& ptx : block.vtx) {
        CDiskTxPos pos;
        LOCK(cs_main);
        ASSERT_TRUE(pblocktree->ReadTxIndex(ptx->GetHash(), pos));
        EXPECT_EQ(pos.nFile, pindex->nFile);
        EXPECT_EQ(pos.nPos, pindex->nBlockDataPos);
        ASSERT_LT(size_t(pos.nPos) + 80 + pos.nTxOffset, bytes.size());
        CDataStream ss(bytes.data() + pos.nPos + 80 + pos.nTxOffset, bytes.data() + bytes.size(), SERTYPE_DISK,
                       CLIENT_VERSION);
        CMutableTransaction read;
        ss >> read;
        EXPECT_EQ(CTransaction(read).GetHash(), ptx->GetHash());
    }
}

// ---------------------------------------------------------------------------
// Disconnecting blocks.

// Property: over generated blocks (chains of spends within a block,
// unspendable outputs, negative versions, several inputs and outputs),
// disconnecting restores the identical coin set cleanly, and connecting
// again (reusing the undo record) gives the same set as the first time.
TEST(DisconnectBlock, RestoresTheCoinSetExactly)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 3);
    std::vector<COutPoint> pool;
    for (int h = 1; h <= 4; h++) pool.push_back(chain.CoinbaseOutpoint(h));

    std::mt19937 rng(7);
    std::vector<std::map<uint256, CCoins>> history = {chain.CoinsSnapshot()};
    for (int round = 0; round < 15; round++) {
        std::vector<CMutableTransaction> txs;
        const int nTx = 1 + int(rng() % 6);
        for (int t = 0; t < nTx && !pool.empty(); t++) {
            std::vector<COutPoint> ins;
            CAmount nIn = 0;
            const int nIns = 1 + int(rng() % 3);
            for (int i = 0; i < nIns && !pool.empty(); i++) {
                const size_t k = rng() % pool.size();
                ins.push_back(pool[k]);
                nIn += chain.OutputFor(pool[k]).nValue;
                pool.erase(pool.begin() + k);
            }
            const int nOuts = 1 + int(rng() % 4);
            std::vector<CTxOut> outs;
            const CAmount each = (nIn - 1000) / nOuts;
            for (int o = 0; o < nOuts; o++) outs.push_back(Out(each, chain.Script()));
            if (rng() % 3 == 0) outs.push_back(Out(0, CScript() << OP_RETURN << std::vector<unsigned char>{1, 2}));
            const int32_t nVersion = rng() % 4 == 0 ? -1 : rng() % 5 == 0 ? INT32_MIN : 2;
            txs.push_back(chain.Spend(ins, outs, nVersion));
            const uint256 id = CTransaction(txs.back()).GetHash();
            for (int o = 0; o < nOuts; o++) pool.emplace_back(id, uint32_t(o)); // later txs may spend them
        }
        const CBlock block = chain.Mine(txs);
        const std::map<uint256, CCoins> after = chain.CoinsSnapshot();

        CValidationState state;
        bool fClean = false;
        ASSERT_TRUE(chain.Disconnect(state, &fClean)) << round;
        EXPECT_TRUE(fClean) << round;
        EXPECT_EQ(chain.CoinsSnapshot(), history.back()) << round;
        ASSERT_TRUE(chain.Submit(block, state)) << FormatStateMessage(state);
        EXPECT_EQ(chain.CoinsSnapshot(), after) << round;
        history.push_back(after);
    }
    // All the way back, block by block.
    history.pop_back();
    while (!history.empty()) {
        CValidationState state;
        ASSERT_TRUE(chain.Disconnect(state)); // without pfClean: true means clean
        EXPECT_EQ(chain.CoinsSnapshot(), history.back());
        history.pop_back();
    }
}

// The undo records as written, read by the independent reader: spent
// outputs in order, with the transaction's height, coinbase flag and
// version exactly where the spend emptied it (negative versions too), and
// the checksum over the parent block's hash.
TEST(DisconnectBlock, UndoBytesReadByIndependentReader)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 4);
    const COutPoint cb1 = chain.CoinbaseOutpoint(1), cb2 = chain.CoinbaseOutpoint(2), cb3 = chain.CoinbaseOutpoint(3),
                    cb4 = chain.CoinbaseOutpoint(4);
    const CTxOut cb1Out = chain.OutputFor(cb1), cb2Out = chain.OutputFor(cb2), cb3Out = chain.OutputFor(cb3),
                 cb4Out = chain.OutputFor(cb4);
    const CScript other = CScript() << OP_TRUE;
    const CMutableTransaction t1 = chain.Spend({cb1}, {Out(1000, chain.Script()), Out(2000, chain.Script())});
    const CMutableTransaction t2 = chain.Spend({cb2}, {Out(3000, chain.Script())}, -1);
    const CMutableTransaction t5 =
        chain.Spend({cb3}, {Out(500, chain.Script()), Out(600, chain.Script()), Out(700, chain.Script())}, 3);
    const CBlock blockA = chain.Mine({t1, t2, t5});
    const int hA = chain.Tip()->nHeight;
    const uint256 id1 = CTransaction(t1).GetHash(), id2 = CTransaction(t2).GetHash(), id5 = CTransaction(t5).GetHash();
    const CMutableTransaction t3 = chain.Spend({COutPoint(id1, 0)}, {Out(900, other)});
    const CMutableTransaction t4 = chain.Spend({COutPoint(id1, 1), COutPoint(id2, 0)}, {Out(4000, other)}, INT32_MIN);
    // Two outputs of t5 side by side, another transaction's, then t5's
    // last: only that last entry carries t5.
    const CMutableTransaction t6 =
        chain.Spend({COutPoint(id5, 2), COutPoint(id5, 0), cb4, COutPoint(id5, 1)}, {Out(1200, other)});
    const CBlock blockB = chain.Mine({t3, t4, t6});

    auto coinbaseVersion = [&](int h) {
        LOCK(cs_main);
        return chain.Block(chainActive[h]->GetBlockHash()).vtx[0]->nVersion;
    };
    const std::string script = HexStr(chain.Script());
    // Each coinbase had one output: spending it emptied its transaction.
    const std::vector<std::string> expectedA = {
        strprintf("in 0 1 1 %d %d %s", coinbaseVersion(1), cb1Out.nValue, HexStr(cb1Out.scriptPubKey)),
        strprintf("in 1 2 1 %d %d %s", coinbaseVersion(2), cb2Out.nValue, HexStr(cb2Out.scriptPubKey)),
        strprintf("in 2 3 1 %d %d %s", coinbaseVersion(3), cb3Out.nValue, HexStr(cb3Out.scriptPubKey)),
    };
    // t3 leaves t1 one output (no metadata); t4 spends t1's last output and
    // t2's only one, so both of its entries carry their transaction.
    const std::vector<std::string> expectedB = {
        strprintf("in 0 0 0 0 1000 %s", script),
        strprintf("in 1 %d 0 2 2000 %s", hA, script),
        strprintf("in 1 %d 0 -1 3000 %s", hA, script),
        strprintf("in 2 0 0 0 700 %s", script),
        strprintf("in 2 0 0 0 500 %s", script),
        strprintf("in 2 4 1 %d %d %s", coinbaseVersion(4), cb4Out.nValue, HexStr(cb4Out.scriptPubKey)),
        strprintf("in 2 %d 0 3 600 %s", hA, script),
    };

    const std::string magic = HexStr(Params().MessageStart(), Params().MessageStart() + 4);
    const boost::filesystem::path blocks = boost::filesystem::path(chain.DataDir()) / "regtest" / "blocks";
    {
        LOCK(cs_main);
        ASSERT_TRUE(FlushBlockFile());
    }
    const std::vector<std::string> lines = SplitLines(RunPython(
        "blockfile_reader.py", "", {magic, (blocks / "blk00000.dat").string(), (blocks / "rev00000.dat").string()}));

    // The rev records of A and B are the last two; each names its parent.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> parents;
    for (const std::string& line : lines) {
        if (line.rfind("rev ", 0) == 0) {
            records.emplace_back();
            parents.push_back(line.substr(line.find(' ', line.find(' ', 4) + 1) + 1));
        } else if (line.rfind("in ", 0) == 0 && !records.empty()) {
            records.back().push_back(line);
        }
    }
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2], expectedA);
    EXPECT_EQ(records.back(), expectedB);
    EXPECT_EQ(parents[parents.size() - 2], strprintf("%s 3", blockA.hashPrevBlock.GetHex()));
    EXPECT_EQ(parents.back(), strprintf("%s 3", blockB.hashPrevBlock.GetHex()));
}

// Negative transaction versions through a whole cycle on disk: connected,
// flushed, reopened, disconnected from the undo files after a restart.
TEST(DisconnectBlock, NegativeVersionsSurviveRestart)
{
    ChainBuilder chain(false);
    chain.MineEmpty(COINBASE_MATURITY + 2);
    chain.Restart();
    const std::map<uint256, CCoins> s0 = chain.CoinsSnapshot();
    const CAmount v1 = chain.OutputFor(chain.CoinbaseOutpoint(1)).nValue;
    const CAmount v2 = chain.OutputFor(chain.CoinbaseOutpoint(2)).nValue;
    const CMutableTransaction a =
        chain.Spend({chain.CoinbaseOutpoint(1)}, {Out(v1 / 2, chain.Script()), Out(v1 / 2, chain.Script())}, -1);
    const CMutableTransaction b = chain.Spend({chain.CoinbaseOutpoint(2)},
                                              {Out(v2 / 2, chain.Script()), Out(v2 / 2, chain.Script())}, INT32_MIN);
    const uint256 idA = CTransaction(a).GetHash(), idB = CTransaction(b).GetHash();
    chain.Mine({a, b});
    chain.Restart();
    const std::map<uint256, CCoins> s1 = chain.CoinsSnapshot();
    ASSERT_EQ(s1.count(idA), 1u);
    ASSERT_EQ(s1.count(idB), 1u);
    EXPECT_EQ(s1.at(idA).nVersion, -1);
    EXPECT_EQ(s1.at(idB).nVersion, INT32_MIN);

    // Spending every output of both puts their versions into the undo record.
    const CMutableTransaction c = chain.Spend(
        {COutPoint(idA, 0), COutPoint(idA, 1), COutPoint(idB, 0), COutPoint(idB, 1)}, {Out(v1 / 2, chain.Script())});
    chain.Mine({c});
    chain.Restart();
    EXPECT_EQ(chain.CoinsSnapshot().count(idA), 0u);

    for (const std::map<uint256, CCoins>* expected : {&s1, &s0}) {
        CValidationState state;
        bool fClean = false;
        ASSERT_TRUE(chain.Disconnect(state, &fClean));
        EXPECT_TRUE(fClean);
        chain.Restart();
        EXPECT_EQ(chain.CoinsSnapshot(), *expected);
    }
}

// Damaged or mismatched undo data gives false (logged), never a crash.
TEST(DisconnectBlock, InconsistentUndoDataGivesFalse)
{
    ChainBuilder chain;
    const CBlock block = chain.Mine({SplitFirstCoinbase(chain, 2)});
    CBlockIndex* pindex = chain.Tip();

    CBlock moreTxs = block;
    moreTxs.vtx.push_back(block.vtx[1]);
    CBlock moreInputs = block;
    CMutableTransaction widened(*block.vtx[1]);
    widened.vin.emplace_back(COutPoint(uint256S("0x1234"), 0));
    moreInputs.vtx[1] = MakeSharedTransaction(std::move(widened));

    struct Case {
        const CBlock* block;
        std::string log;
    };
    const Case cases[] = {
        {&moreTxs, "DisconnectBlock(): block and undo data inconsistent"},
        {&moreInputs, "DisconnectBlock(): transaction and undo data inconsistent"},
    };
    for (const Case& c : cases) {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        CValidationState state;
        bool ok = true, fClean = true;
        const std::string log = CaptureLog([&] { ok = DisconnectBlock(*c.block, state, pindex, view, &fClean); });
        EXPECT_FALSE(ok) << c.log;
        EXPECT_FALSE(fClean);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }

    // A damaged byte in the rev file fails the checksum.
    const CDiskBlockPos undoPos = pindex->GetUndoPos();
    const std::string revPath = GetBlockPosFilename(undoPos, "rev").string();
    {
        LOCK(cs_main);
        ASSERT_TRUE(FlushBlockFile());
    }
    std::fstream rev(revPath, std::ios::in | std::ios::out | std::ios::binary);
    rev.seekg(undoPos.nPos + 2);
    char byte = 0;
    rev.read(&byte, 1);
    rev.seekp(undoPos.nPos + 2);
    const char flipped = char(byte ^ 0x40);
    rev.write(&flipped, 1);
    rev.close();
    {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        CValidationState state;
        bool ok = true;
        const std::string log = CaptureLog([&] { ok = DisconnectBlock(block, state, pindex, view); });
        EXPECT_FALSE(ok);
        EXPECT_NE(log.find("DisconnectBlock(): failure reading undo data"), std::string::npos) << log;
        EXPECT_NE(log.find(strprintf("The undo data of block %s in rev%05u.dat at position %u cannot be read",
                                     pindex->GetBlockHash().ToString(), undoPos.nFile, undoPos.nPos)),
                  std::string::npos)
            << log;
        bool fDamaged = false;
        EXPECT_TRUE(pblocktree->ReadFlag(DAMAGED_BLOCK_FILES_FLAG, fDamaged) && fDamaged);
        EXPECT_TRUE(state.IsValid());
    }
    rev.open(revPath, std::ios::in | std::ios::out | std::ios::binary);
    rev.seekp(undoPos.nPos + 2);
    rev.write(&byte, 1);
    rev.close();

    // Coins that no longer match what the block created: unclean, yet done.
    {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        view.ModifyCoins(block.vtx[1]->GetHash())->Spend(1);
        CValidationState state;
        bool fClean = true;
        const std::string log = CaptureLog([&] { EXPECT_TRUE(DisconnectBlock(block, state, pindex, view, &fClean)); });
        EXPECT_FALSE(fClean);
        EXPECT_NE(log.find("DisconnectBlock(): added transaction mismatch? database corrupted"), std::string::npos)
            << log;
        EXPECT_EQ(view.GetBestBlock(), pindex->pprev->GetBlockHash());
    }
}

// Each unclean restoration is reported, and the undo output is put in place
// all the same.
TEST(DisconnectBlock, ApplyTxInUndoReportsUncleanViews)
{
    const uint256 txid = uint256S("0xabcdef");
    const CTxOut existing = Out(5, CScript() << OP_TRUE);
    const CTxOut restored = Out(7, CScript() << OP_FALSE);
    struct Case {
        bool fHaveOutput0;       // the view's record has output 0 unspent
        unsigned int nUndoHeight; // 0: not the transaction's last output
        uint32_t n;              // the outpoint's index
        std::string log;         // "" when clean
    };
    const Case cases[] = {
        {true, 0, 1, ""},
        {false, 3, 0, ""},
        {true, 0, 0, "ApplyTxInUndo: undo data overwriting existing output"},
        {false, 0, 2, "ApplyTxInUndo: undo data adding output to missing transaction"},
        {true, 3, 1, "ApplyTxInUndo: undo data overwriting existing transaction"},
    };
    for (const Case& c : cases) {
        CCoinsView empty;
        CCoinsViewCache view(&empty);
        if (c.fHaveOutput0) {
            CCoinsModifier coins = view.ModifyNewCoins(txid, false);
            coins->vout.push_back(existing);
            coins->nHeight = 3;
        }
        const CTxInUndo undo(restored, true, c.nUndoHeight, -5);
        bool fClean = false;
        const std::string log = CaptureLog([&] { fClean = ApplyTxInUndo(undo, view, COutPoint(txid, c.n)); });
        EXPECT_EQ(fClean, c.log.empty()) << c.log;
        if (!c.log.empty()) {
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        }
        const CCoins* coins = view.AccessCoins(txid);
        ASSERT_NE(coins, nullptr);
        ASSERT_TRUE(coins->IsAvailable(c.n));
        EXPECT_EQ(coins->vout[c.n], restored);
        if (c.nUndoHeight != 0) {
            EXPECT_EQ(coins->nHeight, 3);
            EXPECT_TRUE(coins->fCoinBase);
            EXPECT_EQ(coins->nVersion, -5);
        }
    }
}
