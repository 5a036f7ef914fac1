// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Pool acceptance over a real regtest chain with standardness on: one
// refused case per rule with its exact reason, code and score, the
// replacement rules at their boundaries, and the free-relay limiter under
// mock time.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/coins.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/script_error.h>
#include <script/sign.h>
#include <script/standard.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/strformat.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <memory>

namespace {

struct Verdict {
    bool ok;
    int nDoS;
    unsigned int code;
    std::string reason;
    std::string debug;
    bool corruption;

    bool operator==(const Verdict& o) const
    {
        return ok == o.ok && nDoS == o.nDoS && code == o.code && reason == o.reason && debug == o.debug &&
               corruption == o.corruption;
    }
};

std::ostream& operator<<(std::ostream& os, const Verdict& v)
{
    return os << (v.ok ? "ok" : "refused") << " dos=" << v.nDoS << " code=" << v.code << " reason='" << v.reason
              << "' debug='" << v.debug << "' corruption=" << v.corruption;
}

Verdict Refused(int nDoS, unsigned int code, const std::string& reason, const std::string& debug = "",
                bool corruption = false)
{
    return {false, nDoS, code, reason, debug, corruption};
}
const Verdict ACCEPTED = {true, 0, 0, "", "", false};

// Sets an option for the scope and puts the default text back afterwards.
class ScopedArg
{
public:
    ScopedArg(const std::string& name, const std::string& value, const std::string& restore)
        : m_name(name), m_restore(restore)
    {
        ForceSetArg(name, value);
    }
    ~ScopedArg() { ForceSetArg(m_name, m_restore); }

private:
    std::string m_name, m_restore;
};

class AcceptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mempool.clear();
        chain.reset(new ChainBuilder());
        chain->MineEmpty(COINBASE_MATURITY + 30);
        nextCoinbase = 2;
    }
    void TearDown() override
    {
        {
            LOCK2(cs_main, mempool.cs);
            mempool.clear();
        }
        SetMockTime(0);
        chain.reset();
    }

    // A mature coinbase output not used before in this test.
    COutPoint Coin() { return chain->CoinbaseOutpoint(nextCoinbase++); }
    // The output op names: made by Make, or known to the builder.
    CTxOut OutputFor(const COutPoint& op) const
    {
        const auto it = made.find(op);
        return it != made.end() ? it->second : chain->OutputFor(op);
    }
    CAmount ValueOf(const COutPoint& op) const { return OutputFor(op).nValue; }

    // prevouts into outputs of the given values paying the builder's key,
    // every input with sequence nSequence, signed.
    CMutableTransaction Make(const std::vector<COutPoint>& prevouts, const std::vector<CAmount>& values,
                             uint32_t nSequence = CTxIn::FINAL_SEQUENCE, int32_t nVersion = 2,
                             uint32_t nLockTime = 0)
    {
        CMutableTransaction tx;
        tx.nVersion = nVersion;
        tx.nLockTime = nLockTime;
        for (const COutPoint& op : prevouts) tx.vin.emplace_back(op, CScript(), nSequence);
        for (CAmount v : values) tx.vout.emplace_back(v, chain->Script());
        Resign(tx);
        return tx;
    }
    void Resign(CMutableTransaction& tx)
    {
        for (unsigned int i = 0; i < tx.vin.size(); i++) chain->Sign(tx, i, OutputFor(tx.vin[i].prevout));
        const uint256 txid = tx.GetHash();
        for (unsigned int n = 0; n < tx.vout.size(); n++) made[COutPoint(txid, n)] = tx.vout[n];
    }
    // Pay(op, fee, sequence) with the first sequence at or below nSequence
    // that gives the virtual size nSize (signatures vary in length).
    CMutableTransaction PayAtSize(const COutPoint& op, CAmount fee, uint32_t nSequence, int64_t nSize)
    {
        for (uint32_t seq = nSequence; seq > nSequence - 200; seq--) {
            const CMutableTransaction tx = Pay(op, fee, seq);
            if (GetVirtualTransactionSize(CTransaction(tx)) == nSize) return tx;
        }
        ADD_FAILURE() << "no sequence gives size " << nSize;
        return Pay(op, fee, nSequence);
    }
    // Pay(op, fee, sequence) at the usual size: the largest of a few
    // sequences' sizes, which half of all signatures reach, so that a
    // replacement can be made at the same size (a rare short signature
    // could not be matched).
    CMutableTransaction PayAtUsualSize(const COutPoint& op, CAmount fee, uint32_t nSequence)
    {
        int64_t nUsual = 0;
        for (uint32_t seq = nSequence; seq > nSequence - 8; seq--)
            nUsual = std::max(nUsual, GetVirtualTransactionSize(CTransaction(Pay(op, fee, seq))));
        return PayAtSize(op, fee, nSequence, nUsual);
    }
    // One input, one output paying fee.
    CMutableTransaction Pay(const COutPoint& op, CAmount fee, uint32_t nSequence = CTxIn::FINAL_SEQUENCE)
    {
        return Make({op}, {ValueOf(op) - fee}, nSequence);
    }

    Verdict Accept(const CMutableTransaction& mtx, bool fLimitFree = false, CAmount nAbsurdFee = 0,
                   bool* pfMissing = nullptr, std::list<SharedTransaction>* replaced = nullptr)
    {
        LOCK(cs_main);
        CValidationState state;
        const bool ok = AcceptToMemoryPool(mempool, state, MakeSharedTransaction(CMutableTransaction(mtx)),
                                           fLimitFree, pfMissing, replaced, false, nAbsurdFee);
        int nDoS = 0;
        state.IsInvalid(nDoS);
        return {ok, nDoS, state.GetRejectCode(), state.GetRejectReason(), state.GetDebugMessage(),
                state.CorruptionPossible()};
    }
    void MustAccept(const CMutableTransaction& tx) { ASSERT_EQ(Accept(tx), ACCEPTED) << CTransaction(tx).GetHash().ToString(); }

    std::unique_ptr<ChainBuilder> chain;
    int nextCoinbase = 2;
    std::map<COutPoint, CTxOut> made;
};

const CAmount FEE = 100000; // ample for a one-input transaction at 100,000 per kB

// One case per acceptance rule, each in the order the rules run, so that a
// case is refused by its own rule and no earlier one.
TEST_F(AcceptTest, RejectTableOneCasePerRule)
{
    ASSERT_TRUE(fRequireStandard);
    bool fWitnessEnabled;
    {
        LOCK(cs_main);
        fWitnessEnabled = IsWitnessEnabled(chainActive.Tip(), Params().GetConsensus());
    }

    struct Case {
        std::string name;
        std::function<CMutableTransaction()> make;
        Verdict expected;
        std::vector<std::pair<std::string, std::string>> args = {}; // name, value (the default text restores)
        bool fLimitFree = false;
        CAmount nAbsurdFee = 0;
    };
    const std::map<std::string, std::string> defaults = {{"-limitancestorcount", "25"},
                                                         {"-relaypriority", "1"},
                                                         {"-maxmempool", "5"},
                                                         {"-prematurewitness", "0"}};

    // A confirmed transaction with two outputs (1 VT and the rest), a
    // confirmed anyone-can-spend output, and an output confirmed in the
    // last block with little value, for the cases that need them.
    const COutPoint fundIn = Coin();
    const CMutableTransaction fund = Make({fundIn}, {DORNIELS_PER_COIN, ValueOf(fundIn) - DORNIELS_PER_COIN - FEE});
    CMutableTransaction nonstd;
    {
        const COutPoint op = Coin();
        nonstd = chain->Spend({op}, {CTxOut(ValueOf(op) - FEE, CScript() << OP_TRUE)});
    }
    chain->Mine({fund, nonstd});
    const COutPoint small(fund.GetHash(), 0); // 1 VT, one block deep
    const COutPoint rest(fund.GetHash(), 1);
    int nTipHeight;
    {
        LOCK(cs_main);
        nTipHeight = chainActive.Height();
    }

    const CAmount bareMultisigValue = 100000;
    // nOutputs bare multisig outputs and change to a key hash (one more
    // sigop) or, with fScriptHashChange, to a script hash (none).
    auto sigopHeavy = [&](int nOutputs, bool fScriptHashChange) {
        // Each bare 1-of-1 multisig output counts 20 legacy sigops (x4).
        const COutPoint op = Coin();
        CMutableTransaction tx;
        tx.nVersion = 2;
        tx.vin.emplace_back(op);
        const CScript multisig = CScript() << OP_1 << ToByteVector(chain->Key().GetPubKey()) << OP_1
                                           << OP_CHECKMULTISIG;
        for (int i = 0; i < nOutputs; i++) tx.vout.emplace_back(bareMultisigValue, multisig);
        tx.vout.emplace_back(ValueOf(op) - nOutputs * bareMultisigValue - 10 * DORNIELS_PER_COIN / 100,
                             fScriptHashChange ? GetScriptForDestination(CScriptID(chain->Script()))
                                               : chain->Script());
        Resign(tx);
        return tx;
    };

    std::string spendsConflictDebug; // known once its case has made the transaction
    std::vector<Case> cases = {
        {"CheckTransaction", [&] { CMutableTransaction tx = Pay(Coin(), FEE); tx.vout.clear(); return tx; },
         Refused(10, REJECT_INVALID, "bad-txns-vout-empty")},
        {"coinbase",
         [&] {
             CMutableTransaction tx;
             tx.vin.resize(1);
             tx.vin[0].scriptSig = CScript() << OP_1 << OP_1;
             tx.vout.emplace_back(DORNIELS_PER_COIN, chain->Script());
             return tx;
         },
         Refused(100, REJECT_INVALID, "coinbase")},
        {"standard", [&] { return Make({Coin()}, {DORNIELS_PER_COIN}, CTxIn::FINAL_SEQUENCE, 3); },
         Refused(0, REJECT_NONSTANDARD, "version")},
        {"final",
         [&] { return Make({Coin()}, {DORNIELS_PER_COIN}, 0, 2, uint32_t(nTipHeight + 2)); },
         Refused(0, REJECT_NONSTANDARD, "non-final")},
        {"already in pool",
         [&] {
             const CMutableTransaction tx = Pay(Coin(), FEE);
             EXPECT_EQ(Accept(tx), ACCEPTED);
             return tx;
         },
         Refused(0, REJECT_ALREADY_KNOWN, "txn-already-in-mempool")},
        {"conflict without signal",
         [&] {
             const COutPoint op = Coin();
             EXPECT_EQ(Accept(Pay(op, FEE, 0xfffffffe)), ACCEPTED);
             return Pay(op, 2 * FEE);
         },
         Refused(0, REJECT_CONFLICT, "txn-mempool-conflict")},
        {"outputs known", [&] { return fund; }, Refused(0, REJECT_ALREADY_KNOWN, "txn-already-known")},
        {"inputs spent",
         [&] {
             CMutableTransaction tx = Pay(rest, FEE);
             tx.vin[0].prevout.n = 7; // the confirmed transaction has 2 outputs
             return tx;
         },
         Refused(0, REJECT_DUPLICATE, "bad-txns-inputs-spent")},
        {"relative lock",
         [&] { return Make({rest}, {ValueOf(rest) - FEE}, 5); }, // 5 blocks; the input is 1 deep
         Refused(0, REJECT_NONSTANDARD, "non-QEP68-final")},
        {"standard inputs",
         [&] {
             CMutableTransaction tx;
             tx.nVersion = 2;
             tx.vin.emplace_back(COutPoint(nonstd.GetHash(), 0));
             tx.vout.emplace_back(nonstd.vout[0].nValue - FEE, chain->Script());
             return tx;
         },
         Refused(0, REJECT_NONSTANDARD, "bad-txns-nonstandard-inputs")},
        {"witness standard",
         [&] {
             // A key-hash spend carries no witness; the check runs once the
             // witness itself is let through early.
             CMutableTransaction tx = Pay(Coin(), FEE);
             tx.vin[0].scriptWitness.stack.push_back({1});
             return tx;
         },
         Refused(0, REJECT_NONSTANDARD, "bad-witness-nonstandard", "", true), {{"-prematurewitness", "1"}}},
        {"sigops", [&] { return sigopHeavy(200, false); },
         Refused(0, REJECT_NONSTANDARD, "bad-txns-too-many-sigops", "16004")},
        {"priority", [&] { return Pay(small, 0); }, Refused(0, REJECT_INSUFFICIENTFEE, "insufficient priority")},
        {"free relay limit", [&] { return Pay(small, 0); },
         Refused(0, REJECT_INSUFFICIENTFEE, "rate limited free transaction"), {{"-relaypriority", "0"}}, true},
        {"absurd fee", [&] { return Pay(Coin(), FEE); },
         Refused(0, REJECT_HIGHFEE, "absurdly-high-fee", strprintf("%d > %d", FEE, FEE - 1)), {}, false, FEE - 1},
        {"chain limit",
         [&] {
             const CMutableTransaction parent = Pay(Coin(), FEE);
             EXPECT_EQ(Accept(parent), ACCEPTED);
             return Pay(COutPoint(parent.GetHash(), 0), FEE);
         },
         Refused(0, REJECT_NONSTANDARD, "too-long-mempool-chain", "too many unconfirmed parents [limit: 1]"),
         {{"-limitancestorcount", "1"}}},
        {"spends what it replaces",
         [&] {
             const COutPoint op = Coin();
             const CMutableTransaction replaced = Pay(op, FEE, 0xfffffffd);
             EXPECT_EQ(Accept(replaced), ACCEPTED);
             const COutPoint out(replaced.GetHash(), 0);
             CMutableTransaction tx = Make({op, out}, {ValueOf(op) + ValueOf(out) - 4 * FEE});
             spendsConflictDebug = strprintf("%s spends conflicting transaction %s", tx.GetHash().ToString(),
                                             replaced.GetHash().ToString());
             return tx;
         },
         Refused(10, REJECT_INVALID, "bad-txns-spends-conflicting-tx", "")},
        {"script",
         [&] {
             CMutableTransaction tx = Pay(Coin(), FEE);
             tx.vout[0].nValue -= 1; // the signature no longer covers the transaction
             return tx;
         },
         Refused(100, REJECT_INVALID,
                 std::string("mandatory-script-verify-flag-failed (") + ScriptErrorString(SCRIPT_ERR_SIG_NULLFAIL) + ")")},
        {"pool full", [&] { return Pay(Coin(), FEE); }, Refused(0, REJECT_INSUFFICIENTFEE, "mempool full"),
         {{"-maxmempool", "0"}}},
    };
    if (!fWitnessEnabled) {
        cases.push_back({"witness before activation",
                         [&] {
                             CMutableTransaction tx = Pay(Coin(), FEE);
                             tx.vin[0].scriptWitness.stack.push_back({1});
                             return tx;
                         },
                         Refused(0, REJECT_NONSTANDARD, "no-witness-yet", "", true)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ScopedArg>> scoped;
        for (const auto& a : c.args) scoped.emplace_back(new ScopedArg(a.first, a.second, defaults.at(a.first)));
        const CMutableTransaction tx = c.make();
        const unsigned long nBefore = mempool.size();
        const bool fWasIn = mempool.exists(tx.GetHash());
        Verdict expected = c.expected;
        if (expected.reason == "bad-txns-spends-conflicting-tx") expected.debug = spendsConflictDebug;
        EXPECT_EQ(Accept(tx, c.fLimitFree, c.nAbsurdFee), expected);
        EXPECT_EQ(mempool.exists(tx.GetHash()), fWasIn);
        if (c.expected.reason != "mempool full") {
            EXPECT_EQ(mempool.size(), nBefore);
        }
    }

    // The boundary of the sigop rule: exactly the limit passes (in a pool
    // whose minimum fee the full-pool case no longer raises).
    mempool.clear();
    EXPECT_EQ(Accept(sigopHeavy(200, true)), ACCEPTED);
}

TEST_F(AcceptTest, MissingInputsLeaveTheStateValid)
{
    CMutableTransaction tx = Pay(Coin(), FEE);
    tx.vin[0].prevout = COutPoint(uint256S("0102"), 0);
    bool fMissing = false;
    EXPECT_EQ(Accept(tx, false, 0, &fMissing), (Verdict{false, 0, 0, "", "", false}));
    EXPECT_TRUE(fMissing);
    // The coins looked up for a refused transaction leave the cache again.
    LOCK(cs_main);
    EXPECT_FALSE(pcoinsTip->HaveCoinsInCache(tx.vin[0].prevout.hash));
}

TEST_F(AcceptTest, MinimumFeeOfAFullPool)
{
    const CMutableTransaction first = Pay(Coin(), 2 * FEE);
    MustAccept(first);
    {
        LOCK(mempool.cs);
        mempool.TrimToSize(0); // raises the rolling minimum above the evicted rate
    }
    ASSERT_EQ(mempool.size(), 0u);
    const CMutableTransaction cheap = Pay(Coin(), FEE);
    const size_t nSize = size_t(GetVirtualTransactionSize(CTransaction(cheap)));
    const CAmount minFee = mempool.GetMinFee(DEFAULT_MAX_MEMPOOL_SIZE * 1000000).GetFee(nSize);
    ASSERT_GT(minFee, FEE);
    EXPECT_EQ(Accept(cheap), Refused(0, REJECT_INSUFFICIENTFEE, "mempool min fee not met",
                                     strprintf("%d < %d", FEE, minFee)));
    // A modified fee exactly at the minimum passes.
    mempool.PrioritiseTransaction(cheap.GetHash(), cheap.GetHash().ToString(), 0, minFee - FEE);
    EXPECT_EQ(Accept(cheap), ACCEPTED);
}

// Replacement: the fee-rate rule, the count limit and one over, a new
// unconfirmed input, and the incremental fee at and one dorniel short.
TEST_F(AcceptTest, ReplacementBoundaries)
{
    const uint32_t RBF = 0xfffffffd;

    // Same fee rate (same size, same fee) is refused; the text names both.
    {
        const COutPoint op = Coin();
        const CMutableTransaction orig = PayAtUsualSize(op, FEE, RBF);
        MustAccept(orig);
        const CMutableTransaction same =
            PayAtSize(op, FEE, orig.vin[0].nSequence - 1, GetVirtualTransactionSize(CTransaction(orig)));
        const CFeeRate rate(FEE, GetVirtualTransactionSize(CTransaction(same)));
        EXPECT_EQ(Accept(same), Refused(0, REJECT_INSUFFICIENTFEE, "insufficient fee",
                                        strprintf("rejecting replacement %s; new feerate %s <= old feerate %s",
                                                  same.GetHash().ToString(), rate.ToString(), rate.ToString())));
    }

    // The incremental fee: the new fee must exceed the old by at least
    // incrementalRelayFee for its size; one dorniel less is refused.
    {
        const COutPoint op = Coin();
        const CMutableTransaction orig = PayAtUsualSize(op, FEE, RBF);
        MustAccept(orig);
        const int64_t nSize = GetVirtualTransactionSize(CTransaction(orig));
        const CAmount incremental = ::incrementalRelayFee.GetFee(nSize);
        const CMutableTransaction shortBy1 = PayAtSize(op, FEE + incremental - 1, RBF, nSize);
        EXPECT_EQ(Accept(shortBy1),
                  Refused(0, REJECT_INSUFFICIENTFEE, "insufficient fee",
                          strprintf("rejecting replacement %s, not enough additional fees to relay; %s < %s",
                                    shortBy1.GetHash().ToString(), FormatMoney(incremental - 1),
                                    FormatMoney(incremental))));
        const CMutableTransaction exact = PayAtSize(op, FEE + incremental, RBF, nSize);
        std::list<SharedTransaction> replaced;
        EXPECT_EQ(Accept(exact, false, 0, nullptr, &replaced), ACCEPTED);
        ASSERT_EQ(replaced.size(), 1u);
        EXPECT_EQ(replaced.front()->GetHash(), orig.GetHash());
        EXPECT_FALSE(mempool.exists(orig.GetHash()));
    }

    // A new unconfirmed input that is not a parent of the replaced one.
    {
        const COutPoint op = Coin();
        MustAccept(Pay(op, FEE, RBF));
        const CMutableTransaction other = Pay(Coin(), FEE);
        MustAccept(other);
        const CMutableTransaction tx =
            Make({op, COutPoint(other.GetHash(), 0)}, {ValueOf(op) + other.vout[0].nValue - 10 * FEE});
        EXPECT_EQ(Accept(tx), Refused(0, REJECT_NONSTANDARD, "replacement-adds-unconfirmed",
                                      strprintf("replacement %s adds unconfirmed input, idx 1",
                                                CTransaction(tx).GetHash().ToString())));
    }
}

// The count limit: the conflicts' descendant counts (each counting itself)
// may add up to 100, not 101.
TEST_F(AcceptTest, ReplacementCountLimit)
{
    ScopedArg a1("-limitdescendantcount", "500", "25"), a2("-limitdescendantsize", "1000", "101");
    const COutPoint op = Coin();
    const int nChildren = 100;
    const CAmount parentFee = 1000000;
    const CAmount each = (ValueOf(op) - parentFee) / nChildren;
    const CMutableTransaction parent = Make({op}, std::vector<CAmount>(nChildren, each), 0xfffffffd);
    MustAccept(parent);
    std::vector<CMutableTransaction> children;
    for (int i = 0; i < nChildren; i++) {
        children.push_back(Pay(COutPoint(parent.GetHash(), i), FEE));
        MustAccept(children.back());
    }

    const CMutableTransaction replacement = Pay(op, 20 * DORNIELS_PER_COIN / 100);
    EXPECT_EQ(Accept(replacement),
              Refused(0, REJECT_NONSTANDARD, "too many potential replacements",
                      strprintf("rejecting replacement %s; too many potential replacements (101 > 100)\n",
                                replacement.GetHash().ToString())));
    EXPECT_EQ(mempool.size(), 101u);

    {
        LOCK2(cs_main, mempool.cs);
        mempool.removeRecursive(CTransaction(children.back()));
    }
    std::list<SharedTransaction> replaced;
    EXPECT_EQ(Accept(replacement, false, 0, nullptr, &replaced), ACCEPTED);
    EXPECT_EQ(replaced.size(), 100u);
    EXPECT_EQ(mempool.size(), 1u);
}

// The free-relay limiter: with -limitfreerelay=1 (10,000 bytes) the decaying
// count lets a free transaction through only while count + size stays
// below the limit; ten minutes of mock time decay it by (1 - 1/600)^600.
TEST_F(AcceptTest, FreeRelayLimiterDecaysWithMockTime)
{
    ScopedArg a1("-relaypriority", "0", "1"), a2("-limitfreerelay", "1", "0");
    fDebug = true;
    {
        LOCK(cs_args);
        mapMultiArgsStore["-debug"] = {"mempool"};
    }
    int64_t now = GetSystemTimeInSeconds() + 100000;
    SetMockTime(now);

    // Free transactions of about 3,000 bytes each: many outputs, no fee.
    auto freeTx = [&]() {
        const COutPoint op = Coin();
        return Make({op}, std::vector<CAmount>(85, ValueOf(op) / 85));
    };
    const CMutableTransaction probe = freeTx();
    const double size = double(GetVirtualTransactionSize(CTransaction(probe)));
    ASSERT_GT(size, 2500);
    ASSERT_LT(size, 3333);

    // Let the count start from (about) zero whatever ran before.
    now += 100000;
    SetMockTime(now);
    const std::string log = CaptureLog([&] { EXPECT_EQ(Accept(probe, true), ACCEPTED); });
    EXPECT_NE(log.find(strprintf("Rate limit dFreeCount: %g => %g", 0.0, size)), std::string::npos) << log;

    int accepted = 1;
    Verdict v = ACCEPTED;
    while (v.ok) {
        v = Accept(freeTx(), true);
        if (v.ok) accepted++;
    }
    EXPECT_EQ(v, Refused(0, REJECT_INSUFFICIENTFEE, "rate limited free transaction"));
    // 10,000 bytes hold three such transactions, not four.
    EXPECT_EQ(accepted, 3);
    // Without the limit flag the same transaction is not rate limited.
    EXPECT_EQ(Accept(freeTx(), false), ACCEPTED);

    // After 600 s the count has decayed by (1 - 1/600)^600, about 37%: as
    // many more fit as that leaves room for, and then no more.
    now += 600;
    SetMockTime(now);
    double count = 3 * size * std::pow(1.0 - 1.0 / 600.0, 600);
    int expected = 0;
    while (count + size < 10000) {
        count += size;
        expected++;
    }
    ASSERT_GE(expected, 1);
    for (int i = 0; i < expected; i++) EXPECT_EQ(Accept(freeTx(), true), ACCEPTED) << i;
    EXPECT_EQ(Accept(freeTx(), true), Refused(0, REJECT_INSUFFICIENTFEE, "rate limited free transaction"));
    fDebug = false;
}

} // namespace
