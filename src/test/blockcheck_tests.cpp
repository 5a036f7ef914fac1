// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The validation state, the context-free transaction and block checks, the
// contextual checks, the subsidy and the witness commitment.

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/checkpoints.h>
#include <node/coins.h>
#include <node/pow.h>
#include <node/tx_verify.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <script/interpreter.h>
#include <test/helpers/blockindex.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/script_util.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

namespace {

// Drives the consensus checks with hand-built transactions, headers and blocks and compares the
// full verdict: return value, reject reason and code, score, corruption flag and debug message.
// The table tests change one thing per row and send the outcome through ExpectOutcome to
// ExpectState, with a new state for each row because scores add up. The contextual tests run on
// index entries linked by a TestBlockTree, under main rules or under ActiveParams after three
// windows of signalling. Some hashes, subsidies and commitments are also compared with Python
// reference scripts. Global caches and mapBlockIndex can hold pointers into a test's own tree, so
// they are cleared around its use.
const Consensus::Params& MainParams() { return Params(CBaseChainParams::MAIN).GetConsensus(); }
const Consensus::Params& RegParams() { return Params(CBaseChainParams::REGTEST).GetConsensus(); }

// Regtest rules with every deployment started from the beginning and never
// timing out (all share bit 0).
Consensus::Params ActiveParams()
{
    // Taken by value, so the edits below stay in this copy and the shared regtest parameters keep
    // their own deployment times.
    Consensus::Params p = RegParams();
    for (auto& d : p.vDeployments) {
        d.nStartTime = 0;
        d.nTimeout = std::numeric_limits<int64_t>::max();
    }
    return p;
}

// The verdict a failed check should leave in its state. Only ExpectOutcome reads an empty reason
// as a pass; ExpectState compares it literally, which the checkpoint test needs for a failure that
// carries a score but no reason.
struct Expect {
    std::string reason;
    unsigned int code;
    int dos;
    bool corruption;
};

void ExpectState(const CValidationState& state, const Expect& e, const std::string& what)
{
    // IsInvalid writes the score only for an invalid state, so a state that is still valid, or is
    // an error, leaves -1 here and fails the score comparison as well.
    int dos = -1;
    EXPECT_TRUE(state.IsInvalid(dos)) << what;
    EXPECT_EQ(state.GetRejectReason(), e.reason) << what;
    EXPECT_EQ(state.GetRejectCode(), e.code) << what;
    EXPECT_EQ(dos, e.dos) << what;
    EXPECT_EQ(state.CorruptionPossible(), e.corruption) << what;
}

// A table row's outcome: a pass when the expected reason is empty, else the
// expected failure with its debug message.
void ExpectOutcome(bool ok, const CValidationState& state, const Expect& e, const std::string& debug,
                   const std::string& what)
{
    // On an expected pass only the return value is tested; the state is printed to show which rule
    // refused the item.
    if (e.reason.empty()) {
        EXPECT_TRUE(ok) << what << ": " << FormatStateMessage(state);
        return;
    }
    EXPECT_FALSE(ok) << what;
    ExpectState(state, e, what);
    EXPECT_EQ(state.GetDebugMessage(), debug) << what;
}

// A script of n copies of one opcode byte (not a data push).
CScript RawScript(size_t n, opcodetype op)
{
    // The bytes go in through the iterator constructor, which adds no length prefix, so the script
    // is exactly n bytes long and each byte is an opcode of its own. Pushing the vector with <<
    // would turn it into one data push.
    const std::vector<unsigned char> v(n, static_cast<unsigned char>(op));
    return CScript(v.begin(), v.end());
}

// Builds a one-input transaction with a null prevout, which is what makes it a coinbase. The OP_0
// after the height keeps small heights long enough: height 1 is a single opcode, so the script is
// 2 bytes, the shortest that CheckTransaction accepts.
CMutableTransaction Coinbase(int height, CAmount value = 50)
{
    CMutableTransaction tx;
    tx.vin.resize(1);
    tx.vin[0].prevout.SetNull();
    tx.vin[0].scriptSig = CScript() << int64_t(height) << OP_0;
    tx.vout.resize(1);
    tx.vout[0].nValue = value;
    tx.vout[0].scriptPubKey = CScript() << OP_TRUE;
    return tx;
}

// Spends output n of a made-up transaction id. Different n give different inputs, so several of
// these fit in one block without sharing an outpoint. The output script is scriptSize bytes of
// OP_TRUE, which lets callers choose the size.
CMutableTransaction Spend(uint32_t n, size_t scriptSize = 1)
{
    CMutableTransaction tx;
    tx.vin.emplace_back(COutPoint(uint256S("ab"), n));
    tx.vout.resize(1);
    tx.vout[0].nValue = 1;
    tx.vout[0].scriptPubKey = RawScript(scriptSize, OP_TRUE);
    return tx;
}

// Copies each transaction into the block, so callers may go on editing their own, and computes the
// merkle root last, when the list is complete. Whoever replaces a transaction afterwards must
// recompute the root if it is to match. The nonce is not searched for, so proof of work may fail.
CBlock MakeBlock(const std::vector<CMutableTransaction>& txs, uint32_t nBits = 0x207fffff)
{
    CBlock block;
    block.nVersion = 4;
    block.nTime = 1700000000;
    block.nBits = nBits;
    for (const auto& tx : txs) block.vtx.push_back(MakeSharedTransaction(CMutableTransaction(tx)));
    block.hashMerkleRoot = BlockMerkleRoot(block);
    return block;
}

// Moves the nonce until the scrypt proof of work passes (or fails).
void Grind(CBlock& block, const Consensus::Params& p, bool pass = true)
{
    while (CheckProofOfWork(block.GetPoWHash(), block.nBits, p) != pass) block.nNonce++;
}

// A transaction whose serialization without witness is exactly `size` bytes.
CMutableTransaction TxOfSize(size_t size)
{
    // Starting at half the size gives the script length prefix its final width before measuring,
    // at the sizes used here. For 1,000,000 the script starts at 500,000 bytes, and both that and
    // the final length need the five-byte form, so adding the missing bytes once lands exactly on
    // the target.
    CMutableTransaction tx = Spend(0, size / 2);
    const size_t now = GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS);
    tx.vout[0].scriptPubKey.resize(tx.vout[0].scriptPubKey.size() + size - now);
    EXPECT_EQ(GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS), size);
    return tx;
}

// Fixture for the tests that look up deployment states. Without the clearing, an index entry
// allocated at the address of a freed one could be given the older entry's cached state.
class BlockCheckTest : public ::testing::Test
{
protected:
    // The caches are keyed by index entries, which the tests free.
    void SetUp() override { versionbitscache.Clear(); }
    void TearDown() override { versionbitscache.Clear(); }
};

} // namespace

// Takes one state from valid to invalid to error and shows what each step may still change: the
// mode never goes back from error, while a later DoS call still replaces the texts and the code.
TEST(ValidationStateTests, ModesAndText)
{
    CValidationState s;
    EXPECT_TRUE(s.IsValid());
    EXPECT_EQ(FormatStateMessage(s), " (code 0)");
    // DoS returns its second argument, so a check can record a failure and return in one
    // statement. This call passes false and the next passes true to show that the value is handed
    // through.
    EXPECT_FALSE(s.DoS(10, false, REJECT_INVALID, "first"));
    EXPECT_TRUE(s.DoS(20, true, REJECT_OBSOLETE, "second", true, "detail"));
    // 10 from the first call plus 20 from the second gives 30, while the reason and code are those
    // of the second call.
    ExpectState(s, {"second", REJECT_OBSOLETE, 30, true}, "scores add up");
    EXPECT_EQ(FormatStateMessage(s), "second, detail (code 17)");
    EXPECT_FALSE(s.Error("disk"));
    EXPECT_TRUE(s.IsError());
    EXPECT_EQ(s.GetRejectReason(), "second"); // an invalid state keeps its reason
    s.DoS(100, false, REJECT_INVALID, "third", false, "more");
    EXPECT_TRUE(s.IsError()); // stays an error, score unchanged
    // The -1 must survive the call, which shows that IsInvalid leaves its argument alone when the
    // state is an error.
    int dos = -1;
    EXPECT_FALSE(s.IsInvalid(dos));
    EXPECT_EQ(dos, -1);
    EXPECT_EQ(s.GetRejectReason(), "third");
    EXPECT_EQ(s.GetRejectCode(), REJECT_INVALID);
    EXPECT_EQ(s.GetDebugMessage(), "more");

    CValidationState e;
    // Error sets the reason only on a state that is still valid, so the first message is kept and
    // the second is dropped.
    e.Error("first error");
    e.Error("second error");
    EXPECT_EQ(e.GetRejectReason(), "first error");

    CValidationState len;
    len.DoS(100, false, REJECT_INVALID, "bad-blk-length", false, "size limits failed");
    EXPECT_EQ(FormatStateMessage(len), "bad-blk-length, size limits failed (code 16)");
    // Both values are above 0xff, so neither can be held in a single byte.
    EXPECT_EQ(REJECT_INTERNAL, 0x100u);
    EXPECT_EQ(REJECT_CONFLICT, 0x102u);
}

// Each row takes a transaction and changes what one rule looks at. The limits are tested on both
// sides, so an off-by-one in a comparison shows up as a failing row.
TEST(BlockCheckTests, CheckTransactionRejectTable)
{
    // Applies the change to a fresh Spend(0), which passes unmodified, so the verdict comes from
    // the change alone and rows cannot affect each other.
    auto mutate = [](std::function<void(CMutableTransaction&)> f) {
        CMutableTransaction tx = Spend(0);
        f(tx);
        return tx;
    };
    struct {
        CMutableTransaction tx;
        Expect expect; // empty reason: passes
        const char* what;
    } cases[] = {
        {CMutableTransaction(), {"bad-txns-vin-empty", REJECT_INVALID, 10, false}, "nothing at all"},
        {mutate([](auto& t) { t.vout.clear(); }), {"bad-txns-vout-empty", REJECT_INVALID, 10, false}, "no outputs"},
        {TxOfSize(MAX_BLOCK_BASE_SIZE), {"", 0, 0, false}, "exactly the size limit"},
        {TxOfSize(MAX_BLOCK_BASE_SIZE + 1), {"bad-txns-oversize", REJECT_INVALID, 100, false}, "one byte more"},
        {mutate([](auto& t) { t.vout[0].nValue = -1; }), {"bad-txns-vout-negative", REJECT_INVALID, 100, false}, "negative"},
        {mutate([](auto& t) { t.vout[0].nValue = MAX_MONEY + 1; }),
         {"bad-txns-vout-toolarge", REJECT_INVALID, 100, false}, "too large"},
        {mutate([](auto& t) { t.vout[0].nValue = MAX_MONEY; }), {"", 0, 0, false}, "exactly MAX_MONEY"},
        {mutate([](auto& t) {
             // Each amount is in range alone, MAX_MONEY and 1, so only the sum MAX_MONEY + 1 can
             // cause the failure.
             t.vout[0].nValue = MAX_MONEY;
             t.vout.push_back(t.vout[0]);
             t.vout[1].nValue = 1;
         }),
         {"bad-txns-txouttotal-toolarge", REJECT_INVALID, 100, false}, "total too large"},
        {mutate([](auto& t) {
             // The total would be MAX_MONEY - 1, which is in range, so the negative amount has to
             // be caught on the output itself before it is added.
             t.vout[0].nValue = MAX_MONEY;
             t.vout.push_back(t.vout[0]);
             t.vout[1].nValue = -1;
         }),
         {"bad-txns-vout-negative", REJECT_INVALID, 100, false}, "the first offending output decides"},
        {mutate([](auto& t) { t.vin.push_back(t.vin[0]); }),
         {"bad-txns-inputs-duplicate", REJECT_INVALID, 100, false}, "duplicate inputs"},
        {mutate([](auto& t) {
             // A null prevout on the only input turns the spend into a coinbase, so the script
             // length rule applies instead of the null prevout rule. OP_1 alone is one byte, one
             // short of the minimum.
             t.vin[0].prevout.SetNull();
             t.vin[0].scriptSig = CScript() << OP_1;
         }),
         {"bad-cb-length", REJECT_INVALID, 100, false}, "coinbase script of 1 byte"},
        {mutate([](auto& t) {
             t.vin[0].prevout.SetNull();
             t.vin[0].scriptSig = RawScript(101, OP_1);
         }),
         {"bad-cb-length", REJECT_INVALID, 100, false}, "coinbase script of 101 bytes"},
        {mutate([](auto& t) {
             t.vin[0].prevout.SetNull();
             t.vin[0].scriptSig = RawScript(2, OP_1);
         }),
         {"", 0, 0, false}, "coinbase script of 2 bytes"},
        {mutate([](auto& t) {
             t.vin[0].prevout.SetNull();
             t.vin[0].scriptSig = RawScript(100, OP_1);
         }),
         {"", 0, 0, false}, "coinbase script of 100 bytes"},
        {mutate([](auto& t) {
             // With two inputs the transaction is no longer a coinbase, so a null prevout in
             // either one is an error.
             t.vin.emplace_back();
             t.vin[1].prevout.SetNull();
         }),
         {"bad-txns-prevout-null", REJECT_INVALID, 10, false}, "null prevout outside a coinbase"},
    };
    for (const auto& c : cases) {
        CValidationState state;
        const bool ok = CheckTransaction(CTransaction(c.tx), state);
        // No debug text is expected in any row: CheckTransaction reports by reason and code only,
        // and CheckBlock adds its own text around a failure.
        ExpectOutcome(ok, state, c.expect, "", c.what);
    }
}

// The blocks here are not mined, so the table runs with proof of work switched off. A wrong root
// and a duplicated tail set the corruption flag, because the same header may belong to a good
// transaction list; the other failures do not.
TEST(BlockCheckTests, CheckBlockRejectTable)
{
    const Consensus::Params& p = RegParams();
    CMutableTransaction cb = Coinbase(1), a = Spend(1), b = Spend(2);
    CMutableTransaction dupIn = Spend(3);
    dupIn.vin.push_back(dupIn.vin[0]);

    CBlock badRoot = MakeBlock({cb, a});
    badRoot.hashMerkleRoot = uint256S("01");
    // [cb, a, b, b] has the root of [cb, a, b]: a mutated tree.
    CBlock dup = MakeBlock({cb, a, b, b});
    // The root is computed for the empty list so that the root comparison passes and the size rule
    // is the one that refuses the block.
    CBlock noTx;
    noTx.nBits = 0x207fffff;
    noTx.hashMerkleRoot = BlockMerkleRoot(noTx);
    // The two spends come to 1,000,001 bytes together, yet each is below the limit for one
    // transaction, so the block's size is at fault and not a transaction's.
    CBlock big = MakeBlock({cb, TxOfSize(600000), TxOfSize(400001)});
    // The 81 bytes subtracted below are the 80-byte header and a one-byte transaction count. With
    // 600,000 for the first spend, the last one gets 399,919 bytes less the size of the coinbase.
    const size_t cbSize = GetSerializeSize(CTransaction(cb), SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS);
    // Header, transaction count, coinbase and two transactions: 1,000,000.
    CBlock exact = MakeBlock({cb, TxOfSize(600000), TxOfSize(1000000 - 81 - cbSize - 600000)});
    CMutableTransaction sig20000 = Coinbase(1), sig20001 = Coinbase(1);
    // Every raw OP_CHECKSIG byte counts as one legacy signature operation, so the script length is
    // the count: 20,000 is the most that passes.
    sig20000.vout[0].scriptPubKey = RawScript(20000, OP_CHECKSIG);
    sig20001.vout[0].scriptPubKey = RawScript(20001, OP_CHECKSIG);

    struct {
        CBlock block;
        Expect expect;
        std::string debug;
        const char* what;
    } cases[] = {
        {MakeBlock({cb, a, b}), {"", 0, 0, false}, "", "a good block"},
        {badRoot, {"bad-txnmrklroot", REJECT_INVALID, 100, true}, "hashMerkleRoot mismatch", "wrong root"},
        {dup, {"bad-txns-duplicate", REJECT_INVALID, 100, true}, "duplicate transaction", "duplicated last tx"},
        {noTx, {"bad-blk-length", REJECT_INVALID, 100, false}, "size limits failed", "no transactions"},
        {exact, {"", 0, 0, false}, "", "exactly 1,000,000 bytes"},
        {big, {"bad-blk-length", REJECT_INVALID, 100, false}, "size limits failed", "too big"},
        {MakeBlock({a, b}), {"bad-cb-missing", REJECT_INVALID, 100, false}, "first tx is not coinbase", "no coinbase"},
        {MakeBlock({cb, a, Coinbase(2)}), {"bad-cb-multiple", REJECT_INVALID, 100, false}, "more than one coinbase",
         "two coinbases"},
        {MakeBlock({cb, dupIn}), {"bad-txns-inputs-duplicate", REJECT_INVALID, 100, false},
         "Transaction check failed (tx hash " + CTransaction(dupIn).GetHash().ToString() + ") ",
         "a transaction spends one outpoint twice"},
        {MakeBlock({sig20000}), {"", 0, 0, false}, "", "20,000 legacy sigops"},
        {MakeBlock({sig20001}), {"bad-blk-sigops", REJECT_INVALID, 100, false}, "out-of-bounds SigOpCount",
         "20,001 legacy sigops"},
    };
    for (auto& c : cases) {
        CValidationState state;
        // The last two arguments switch the proof-of-work check off and the merkle root check on.
        const bool ok = CheckBlock(c.block, state, p, false, true);
        ExpectOutcome(ok, state, c.expect, c.debug, c.what);
        // Without proof of work checked, the block is never marked.
        EXPECT_FALSE(c.block.fChecked) << c.what;
    }
    // Index 4 is the row of exactly 1,000,000 bytes, so a row inserted above it must move this
    // index too. The check proves that the row really sits on the limit and does not pass merely
    // by being smaller.
    EXPECT_EQ(GetSerializeSize(cases[4].block, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS), 1000000u);
}

// Shows which hash decides proof of work and when a block is remembered as checked.
TEST(BlockCheckTests, ProofOfWorkIsScryptAndMarksCheckedBlocks)
{
    const Consensus::Params& p = RegParams();
    CBlock block = MakeBlock({Coinbase(1), Spend(1)});
    // The regtest target covers about half of all hashes, so the search takes around two tries on
    // average.
    Grind(block, p);

    CValidationState state;
    // The mark is set only when both proof of work and merkle root were checked, since a partial
    // check must not let a later full one be skipped.
    EXPECT_TRUE(CheckBlock(block, state, p, true, false));
    EXPECT_FALSE(block.fChecked); // merkle root not checked
    EXPECT_TRUE(CheckBlock(block, state, p, true, true));
    EXPECT_TRUE(block.fChecked);
    // A marked block passes at once, and the mark is copied with it.
    CBlock copy = block;
    EXPECT_TRUE(copy.fChecked);
    // The root is now wrong, yet the full check passes because the mark is looked at first. A test
    // that edits a block after a full check therefore cannot expect CheckBlock to notice the edit.
    copy.hashMerkleRoot = uint256S("02");
    EXPECT_TRUE(CheckBlock(copy, state, p));

    // A header whose id is below its target but whose scrypt hash is above
    // it is refused: the id plays no part in proof of work.
    CBlock h = MakeBlock({Coinbase(1)});
    // The search below needs the id at or below this target and the scrypt hash above it. Each
    // holds for about half of all nonces, so roughly one in four qualifies.
    arith_uint256 target;
    target.SetCompact(h.nBits);
    while (!(UintToArith256(h.GetHash()) <= target && UintToArith256(h.GetPoWHash()) > target)) h.nNonce++;
    CValidationState hs;
    EXPECT_FALSE(CheckBlockHeader(h, hs, p));
    ExpectState(hs, {"high-hash", REJECT_INVALID, 50, false}, "scrypt above target");
    EXPECT_EQ(hs.GetDebugMessage(), "proof of work failed");
    // With the proof-of-work check off the same header passes, so nothing else in it was at fault.
    // The state still holds the earlier failure, hence only the return value is tested.
    EXPECT_TRUE(CheckBlockHeader(h, hs, p, false));
    CValidationState hb;
    EXPECT_FALSE(CheckBlock(h, hb, p));
    EXPECT_EQ(hb.GetRejectReason(), "high-hash");

    // The scrypt hash itself, against Python's hashlib.scrypt.
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    // Only the 80-byte header is hashed; streaming the block itself would append its transactions.
    ss << h.GetBlockHeader();
    const auto lines = SplitLines(RunPython("scrypt_oracle.py", "scrypt " + HexStr(ss.begin(), ss.end()) + "\n"));
    ASSERT_EQ(lines.size(), 1u);
    const uint256 pow = h.GetPoWHash();
    // HexStr walks the bytes in memory order, the order of the raw digest, whereas uint256's own
    // text form prints them reversed.
    EXPECT_EQ(HexStr(pow.begin(), pow.end()), lines[0]);
}

// Builds a short main-rule chain and tests headers that would extend it, moving version, time or
// bits one at a time. The current time is passed in as an argument, so the results do not depend
// on the clock.
TEST_F(BlockCheckTest, ContextualHeaderChecks)
{
    const Consensus::Params& p = MainParams();
    TestBlockTree tree;
    CBlockIndex* tip = nullptr;
    for (int i = 0; i < 20; i++) {
        CBlockHeader h;
        h.nTime = 1700000000 + 60 * i;
        // The bits come from the same function the check consults, so the chain follows the
        // difficulty rules and a header made in the same way has the right value.
        tip = tree.Add(tip, h.nTime, GetNextWorkRequired(tip, &h, p), 4);
    }
    const int64_t now = tip->GetBlockTime() + 100;
    // Fills in the required bits, leaving version and time as the only things a row can get wrong.
    // The parent is passed to the check separately, so the header's link to it stays unset.
    auto header = [&](int32_t version, int64_t time) {
        CBlockHeader h;
        h.nVersion = version;
        h.nTime = uint32_t(time);
        h.nBits = GetNextWorkRequired(tip, &h, p);
        return h;
    };
    // Block times run from 1700000000 to 1700001140 in steps of 60. The median of the last eleven
    // is that of the block at height 14, 1700000840; a header at that second is refused and one at
    // 1700000841 passes.
    const int64_t mtp = tip->GetMedianTimePast();
    CBlockHeader wrongBits = header(4, tip->GetBlockTime() + 60);
    wrongBits.nBits = 0x1e0fffff;
    // Only the wrong bits carry a score; time and version failures have 0. The version is compared
    // as a signed number, so -1 counts as below 4, but it is printed as unsigned hex, 0xffffffff.
    struct {
        CBlockHeader h;
        Expect expect;
        std::string debug;
        const char* what;
    } cases[] = {
        {header(4, tip->GetBlockTime() + 60), {"", 0, 0, false}, "", "good"},
        {wrongBits, {"bad-diffbits", REJECT_INVALID, 100, false}, "incorrect proof of work", "wrong bits"},
        {header(4, mtp), {"time-too-old", REJECT_INVALID, 0, false}, "block's timestamp is too early", "at the median"},
        {header(4, mtp + 1), {"", 0, 0, false}, "", "one second after the median"},
        {header(4, now + MAX_FUTURE_BLOCK_TIME), {"", 0, 0, false}, "", "exactly two hours ahead"},
        {header(4, now + MAX_FUTURE_BLOCK_TIME + 1), {"time-too-new", REJECT_INVALID, 0, false},
         "block timestamp too far in the future", "one second more"},
        {header(3, mtp + 1), {"bad-version(0x00000003)", REJECT_OBSOLETE, 0, false}, "rejected nVersion=0x00000003 block",
         "version 3"},
        {header(1, mtp + 1), {"bad-version(0x00000001)", REJECT_OBSOLETE, 0, false}, "rejected nVersion=0x00000001 block",
         "version 1"},
        {header(-1, mtp + 1), {"bad-version(0xffffffff)", REJECT_OBSOLETE, 0, false}, "rejected nVersion=0xffffffff block",
         "version -1"},
        {header(0x20000000, mtp + 1), {"", 0, 0, false}, "", "version-bits block"},
    };
    LOCK(cs_main);
    for (const auto& c : cases) {
        CValidationState state;
        const bool ok = ContextualCheckBlockHeader(c.h, state, p, tip, now);
        ExpectOutcome(ok, state, c.expect, c.debug, c.what);
    }

    // With segregated witness active (regtest only), version 4 is obsolete.
    const Consensus::Params active = ActiveParams();
    TestBlockTree rtree;
    // Three windows of 144 blocks are the least that activates a deployment: the first is defined,
    // the second started with every block signalling bit 0, the third locked in. The next block,
    // at height 432, is the first with the rules active.
    CBlockIndex* rtip = rtree.Extend(nullptr, 3 * 144, 60, 0x207fffff, 0x20000001);
    ASSERT_TRUE(IsWitnessEnabled(rtip, active));
    CBlockHeader h4;
    h4.nVersion = 4;
    h4.nTime = rtip->nTime + 60;
    h4.nBits = 0x207fffff;
    CValidationState s4;
    EXPECT_FALSE(ContextualCheckBlockHeader(h4, s4, active, rtip, h4.nTime));
    ExpectState(s4, {"bad-version(0x00000004)", REJECT_OBSOLETE, 0, false}, "version 4 under segwit");
    // The header is otherwise the same, so this pass shows that the version alone caused the
    // refusal.
    h4.nVersion = 0x20000000;
    CValidationState s5;
    EXPECT_TRUE(ContextualCheckBlockHeader(h4, s5, active, rtip, h4.nTime)) << FormatStateMessage(s5);
}

// Tests the block rules that depend on the parent: finality, the height in the coinbase, witness
// data and weight. ContextualCheckBlock looks at neither proof of work nor the merkle root, so the
// blocks need no mining.
TEST_F(BlockCheckTest, ContextualBlockChecks)
{
    const Consensus::Params& p = MainParams();
    TestBlockTree tree;
    CBlockIndex* prev = tree.Extend(nullptr, 16, 60, 0x1e0ffff0, 4, 1700000000); // the next block is at 16
    LOCK(cs_main);

    // Checks that return value and state agree, then returns the state, so callers need to look at
    // the state only.
    auto check = [&](const CBlock& block, const CBlockIndex* parent, const Consensus::Params& params) {
        CValidationState state;
        const bool ok = ContextualCheckBlock(block, state, params, parent);
        EXPECT_EQ(ok, state.IsValid());
        return state;
    };

    // Finality against the block's own time on main.
    CMutableTransaction locked = Spend(1);
    // A lock time is ignored when every input has the final sequence number, so this one must be
    // lowered for the lock to count.
    locked.vin[0].nSequence = 0;
    // A height lock must be strictly below the block's height: 16 fails in block 16, and 15
    // further down passes.
    locked.nLockTime = 16;
    CValidationState s = check(MakeBlock({Coinbase(16), locked}), prev, p);
    ExpectState(s, {"bad-txns-nonfinal", REJECT_INVALID, 10, false}, "locked to its own height");
    EXPECT_EQ(s.GetDebugMessage(), "non-final transaction");
    locked.nLockTime = 15;
    EXPECT_TRUE(check(MakeBlock({Coinbase(16), locked}), prev, p).IsValid());
    // Built first only to learn the block time, which then becomes the lock time. MakeBlock uses
    // the same time again, so lock and block time are equal, and equal is not final. A value this
    // large is read as a time, not a height.
    CBlock timed = MakeBlock({Coinbase(16), locked});
    locked.nLockTime = timed.nTime;
    timed = MakeBlock({Coinbase(16), locked});
    EXPECT_EQ(check(timed, prev, p).GetRejectReason(), "bad-txns-nonfinal");

    // With the CSV rules active (regtest only) the cutoff is the parent's
    // median time past, not the block's own time.
    {
        const Consensus::Params active = ActiveParams();
        TestBlockTree rtree;
        CBlockIndex* rprev = rtree.Extend(nullptr, 3 * 144, 60, 0x207fffff, 0x20000001);
        CMutableTransaction byTime = Spend(4);
        byTime.vin[0].nSequence = 0;
        // Equal to the parent's median time, so the transaction is not yet final under the CSV
        // cutoff; one second less is enough below.
        byTime.nLockTime = uint32_t(rprev->GetMedianTimePast());
        CBlock b = MakeBlock({Coinbase(rprev->nHeight + 1), byTime});
        // Judged by the block's own time the transaction would be final, so the refusal shows that
        // the median is what counts.
        b.nTime = rprev->nTime + 60; // later than the lock time
        EXPECT_EQ(check(b, rprev, active).GetRejectReason(), "bad-txns-nonfinal");
        byTime.nLockTime -= 1;
        b = MakeBlock({Coinbase(rprev->nHeight + 1), byTime});
        EXPECT_TRUE(check(b, rprev, active).IsValid());
        // The entries of rtree are freed at the end of this scope while the test goes on. Entries
        // added later could reuse their addresses and pick up stale cached states.
        versionbitscache.Clear();
    }

    // The coinbase starts with the height: 17 is the push 01 11, not OP_16.
    CBlockIndex* prev17 = tree.Add(prev, prev->nTime + 60, 0x1e0ffff0, 4);
    CMutableTransaction cb17 = Coinbase(1);
    cb17.vin[0].scriptSig = CScript() << std::vector<unsigned char>{0x11} << OP_0;
    EXPECT_EQ(HexStr(cb17.vin[0].scriptSig.begin(), cb17.vin[0].scriptSig.begin() + 2), "0111");
    EXPECT_TRUE(check(MakeBlock({cb17}), prev17, p).IsValid());
    // The same script is right for block 16, as the pass further down shows, so only the height
    // makes it wrong here.
    cb17.vin[0].scriptSig = CScript() << OP_16 << OP_0;
    s = check(MakeBlock({cb17}), prev17, p);
    ExpectState(s, {"bad-cb-height", REJECT_INVALID, 100, false}, "OP_16 at height 17");
    EXPECT_EQ(s.GetDebugMessage(), "block height mismatch in coinbase");
    EXPECT_TRUE(check(MakeBlock({Coinbase(16)}), prev, p).IsValid());

    // The genesis block has no height in its coinbase and passes.
    EXPECT_TRUE(check(Params(CBaseChainParams::MAIN).GenesisBlock(), nullptr, p).IsValid());

    // Witness data without segwit.
    CMutableTransaction wit = Spend(2);
    // Neither the transaction id nor the merkle root covers the witness, so extra witness data can
    // be attached without changing the block's id. That is why this failure sets the corruption
    // flag.
    wit.vin[0].scriptWitness.stack.push_back({1, 2, 3});
    s = check(MakeBlock({Coinbase(16), wit}), prev, p);
    ExpectState(s, {"unexpected-witness", REJECT_INVALID, 100, true}, "witness on main");
    EXPECT_EQ(s.GetDebugMessage(), "ContextualCheckBlock : unexpected witness data found");

    // Weight: 1,000,001 non-witness bytes weigh more than 4,000,000.
    s = check(MakeBlock({Coinbase(16), TxOfSize(600000), TxOfSize(400001)}), prev, p);
    // Each non-witness byte weighs 4, so the two spends alone weigh 4 * 1,000,001 = 4,000,004.
    ExpectState(s, {"bad-blk-weight", REJECT_INVALID, 100, false}, "too heavy");
    EXPECT_EQ(s.GetDebugMessage(), "ContextualCheckBlock : weight limit failed");
}

// Follows a commitment from its creation in the coinbase, through an independent computation of
// the same bytes, to the ways a block can break it.
TEST_F(BlockCheckTest, WitnessCommitment)
{
    LOCK(cs_main);
    // On main nothing is committed and the block stays as it was.
    {
        TestBlockTree tree;
        CBlockIndex* prev = tree.Extend(nullptr, 3, 60, 0x1e0ffff0);
        CBlock block = MakeBlock({Coinbase(3), Spend(1)});
        // The witness hash is compared, not the id, because a nonce added to the coinbase would
        // change only the former.
        const uint256 before = block.vtx[0]->GetWitnessHash();
        EXPECT_TRUE(GenerateCoinbaseCommitment(block, prev, MainParams()).empty());
        EXPECT_EQ(block.vtx[0]->GetWitnessHash(), before);
        EXPECT_EQ(GetWitnessCommitmentIndex(block), -1);
        EXPECT_EQ(ComputeBlockVersion(prev, MainParams()), 0x20000000);
        EXPECT_FALSE(IsWitnessEnabled(prev, MainParams()));
    }

    const Consensus::Params active = ActiveParams();
    TestBlockTree tree;
    CBlockIndex* prev = tree.Extend(nullptr, 3 * 144, 60, 0x207fffff, 0x20000001);
    ASSERT_TRUE(IsWitnessEnabled(prev, active));
    const int height = prev->nHeight + 1;

    CMutableTransaction wit = Spend(2);
    wit.vin[0].scriptWitness.stack.push_back({1, 2, 3});
    CMutableTransaction plain = Spend(3);
    CBlock block = MakeBlock({Coinbase(height), wit, plain});
    const std::vector<unsigned char> commitment = GenerateCoinbaseCommitment(block, prev, active);
    // The commitment is a new coinbase output, so it changes the coinbase's id and with it the
    // merkle root computed by MakeBlock.
    block.hashMerkleRoot = BlockMerkleRoot(block);
    // One byte of OP_RETURN, one push byte, four header bytes and a 32-byte hash make 38.
    ASSERT_EQ(commitment.size(), 38u);
    EXPECT_EQ(GetWitnessCommitmentIndex(block), 1);
    // The coinbase now carries the nonce of 32 zero bytes.
    ASSERT_EQ(block.vtx[0]->vin[0].scriptWitness.stack.size(), 1u);
    EXPECT_EQ(block.vtx[0]->vin[0].scriptWitness.stack[0], std::vector<unsigned char>(32, 0));

    // Only the zero nonce and the two spends are handed over, because the witness merkle tree uses
    // a zero leaf in place of the coinbase.
    std::ostringstream in;
    in << "witcommit " << std::string(64, '0') << " " << TxHex(wit) << " " << TxHex(plain) << "\n";
    const auto lines = SplitLines(RunPython("block_ref.py", in.str()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(HexStr(commitment), "6a24aa21a9ed" + lines[0]);

    CValidationState ok;
    EXPECT_TRUE(ContextualCheckBlock(block, ok, active, prev)) << FormatStateMessage(ok);

    // A nonce of the wrong size, then a witness changed after committing.
    CBlock badNonce = block;
    {
        // Transactions in a block are shared and constant, and copying a block copies only the
        // pointers. Changing one means editing a copy and replacing the pointer, which leaves the
        // original block intact.
        CMutableTransaction cb(*badNonce.vtx[0]);
        // The stack must hold exactly one element of 32 bytes, so even an empty second element
        // makes it invalid.
        cb.vin[0].scriptWitness.stack.push_back({});
        badNonce.vtx[0] = MakeSharedTransaction(std::move(cb));
    }
    CValidationState s1;
    EXPECT_FALSE(ContextualCheckBlock(badNonce, s1, active, prev));
    ExpectState(s1, {"bad-witness-nonce-size", REJECT_INVALID, 100, true}, "two nonce elements");
    EXPECT_EQ(s1.GetDebugMessage(), "ContextualCheckBlock : invalid witness nonce size");
    CBlock changed = block;
    // Only the witness differs, so the ids and the merkle root still match and the commitment is
    // the only thing that reveals the swap.
    wit.vin[0].scriptWitness.stack[0] = {9};
    changed.vtx[1] = MakeSharedTransaction(CMutableTransaction(wit));
    CValidationState s2;
    EXPECT_FALSE(ContextualCheckBlock(changed, s2, active, prev));
    ExpectState(s2, {"bad-witness-merkle-match", REJECT_INVALID, 100, true}, "witness swapped");
    EXPECT_EQ(s2.GetDebugMessage(), "ContextualCheckBlock : witness merkle commitment mismatch");

    // A second commitment output counts over the first; 37 bytes do not
    // count.
    CBlock two = block;
    {
        CMutableTransaction cb(*two.vtx[0]);
        cb.vout.push_back(cb.vout[1]);
        // The outputs are now the payment, the commitment, its copy and a version one byte short
        // of the 38 needed. The last match wins, which gives index 2 and not 3.
        CTxOut shortOut = cb.vout[1];
        shortOut.scriptPubKey.resize(37);
        cb.vout.push_back(shortOut);
        two.vtx[0] = MakeSharedTransaction(std::move(cb));
    }
    EXPECT_EQ(GetWitnessCommitmentIndex(two), 2);

    // Completing a template that has a commitment but no nonce yet.
    CBlock bare = block;
    {
        CMutableTransaction cb(*bare.vtx[0]);
        // Removes only the nonce; the commitment output stays, and that is what makes the update
        // below add the nonce again.
        cb.vin[0].scriptWitness.SetNull();
        bare.vtx[0] = MakeSharedTransaction(std::move(cb));
    }
    UpdateUncommittedBlockStructures(bare, prev, active);
    EXPECT_EQ(bare.vtx[0]->vin[0].scriptWitness.stack.size(), 1u);
    // Without segwit it is left alone.
    CBlock bare2 = block;
    {
        CMutableTransaction cb(*bare2.vtx[0]);
        cb.vin[0].scriptWitness.SetNull();
        bare2.vtx[0] = MakeSharedTransaction(std::move(cb));
    }
    // Height 10 lies in the first window, where the deployment is still merely defined, so a block
    // on top of it is not under segwit rules.
    UpdateUncommittedBlockStructures(bare2, prev->GetAncestor(10), active);
    EXPECT_TRUE(bare2.vtx[0]->vin[0].scriptWitness.IsNull());
}

// Ties two things together: the version this node would give a block, and the check that reports a
// signalled bit which that version does not explain.
TEST_F(BlockCheckTest, BlockVersionAndWarningBits)
{
    LOCK(cs_main);
    const Consensus::Params& p = MainParams();
    TestBlockTree tree;
    CBlockIndex* prev = tree.Extend(nullptr, 10, 60, 0x1e0ffff0);
    EXPECT_EQ(ComputeBlockVersion(prev, p), 0x20000000);
    EXPECT_EQ(ComputeBlockVersion(nullptr, p), 0x20000000);

    // The condition needs 001 in the top three bits and bit 0 set. 0x40000001 has the bit but
    // other top bits, and 0x20000000 has the top bits without the bit.
    WarningBitsConditionChecker bit0(0);
    for (const auto& c : std::vector<std::pair<int32_t, bool>>{{0x20000001, true}, {0x40000001, false}, {0x20000000, false}}) {
        CBlockIndex* b = tree.Add(prev, prev->nTime + 60, 0x1e0ffff0, c.first);
        EXPECT_EQ(bit0.Condition(b, p), c.second) << std::hex << c.first;
    }

    // While the deployments are started on regtest rules, the version
    // carries their (shared) bit, and a block signalling it is no surprise.
    Consensus::Params started = RegParams();
    for (auto& d : started.vDeployments) {
        d.nStartTime = 0;
        d.nTimeout = std::numeric_limits<int64_t>::max();
    }
    TestBlockTree rtree;
    // Heights 0 to 149 reach past the first window of 144, so the deployments have started for the
    // next block although no block signalled.
    CBlockIndex* rprev = rtree.Extend(nullptr, 150, 60, 0x207fffff, 0x20000000);
    EXPECT_EQ(ComputeBlockVersion(rprev, started), 0x20000001);
    CBlockIndex* rb = rtree.Add(rprev, rprev->nTime + 60, 0x207fffff, 0x20000001);
    // The same version counts as a surprise under main rules above; here the expected version for
    // this parent contains the bit as well.
    EXPECT_FALSE(bit0.Condition(rb, started));

    // The tip queries on an empty active chain: the genesis block's state.
    EXPECT_EQ(VersionBitsTipState(p, Consensus::DEPLOYMENT_SEGWIT), THRESHOLD_DEFINED);
    EXPECT_EQ(VersionBitsTipStateSinceHeight(p, Consensus::DEPLOYMENT_SEGWIT), 0);
    // The fixture clears versionbitscache only, so this second global cache, also keyed by index
    // entries, is emptied here before the trees go away.
    for (auto& c : warningcache) c.clear();
}

// Compares the subsidy with the reference at heights on and next to each change, then pins a few
// values as literals that do not depend on the script.
TEST(BlockCheckTests, SubsidyMatchesReference)
{
    // The regtest rows at 150 * 63 and 150 * 64 cross the 64th halving, where shifting a 64-bit
    // amount by the number of halvings would be undefined in C++. The amount there has to be 0.
    struct {
        int height;
        const Consensus::Params* p;
    } cases[] = {{0, &MainParams()},          {1, &MainParams()},       {2, &MainParams()},
                 {131039, &MainParams()},     {131040, &MainParams()},  {1051199, &MainParams()},
                 {1051200, &MainParams()},    {2102400, &MainParams()}, {1051200 * 33, &MainParams()},
                 {std::numeric_limits<int>::max(), &MainParams()},      {1, &RegParams()},
                 {149, &RegParams()},         {150, &RegParams()},      {151, &RegParams()},
                 {150 * 63, &RegParams()},    {150 * 64, &RegParams()}, {150 * 64 + 1, &RegParams()}};
    std::ostringstream in;
    // All questions go to one Python run and the answers come back one per line in the same order,
    // so the index links case and answer. The halving interval is passed along to keep the script
    // free of network parameters.
    for (const auto& c : cases) in << "subsidy " << c.height << " " << c.p->nSubsidyHalvingInterval << "\n";
    const auto lines = SplitLines(RunPython("block_ref.py", in.str()));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(std::to_string(GetBlockSubsidy(cases[i].height, *cases[i].p)), lines[i]) << cases[i].height;
    EXPECT_EQ(GetBlockSubsidy(1, MainParams()), 225000000000000);
    EXPECT_EQ(GetBlockSubsidy(131039, MainParams()), 2300000000);
    EXPECT_EQ(GetBlockSubsidy(131040, MainParams()), 1000000000);
    EXPECT_EQ(GetBlockSubsidy(1051200, MainParams()), 500000000);
    EXPECT_EQ(GetBlockSubsidy(150 * 64, RegParams()), 0);
}

// Counts signature operations in one transaction that spends three kinds of output, adding one
// verification flag at a time so each step shows what that flag contributes.
TEST(BlockCheckTests, SignatureOperationCounts)
{
    // Outputs to spend: a 2-of-3 multisig behind a script hash, a key hash
    // and a version-0 witness key hash.
    const std::vector<unsigned char> key(33, 0x02), sig(71, 0x30), hash20(20, 0x07);
    // Repeating one key is enough, since counting reads the opcodes and checks no signature.
    const CScript redeem = CScript() << OP_2 << key << key << key << OP_3 << OP_CHECKMULTISIG;
    const uint160 redeemId = Hash160(redeem.begin(), redeem.end());
    CMutableTransaction fund;
    fund.vin.emplace_back(COutPoint(uint256S("99"), 0));
    fund.vout.emplace_back(1, CScript() << OP_HASH160 << std::vector<unsigned char>(redeemId.begin(), redeemId.end())
                                        << OP_EQUAL);
    fund.vout.emplace_back(1, CScript() << OP_DUP << OP_HASH160 << hash20 << OP_EQUALVERIFY << OP_CHECKSIG);
    fund.vout.emplace_back(1, CScript() << OP_0 << hash20);
    const CTransaction funding(fund);

    CCoinsView empty;
    // P2SH and witness counting look up the script that each input spends, so the funding outputs
    // have to be in this view. The view behind it is empty, which keeps everything in memory.
    CCoinsViewCache view(&empty);
    *view.ModifyNewCoins(funding.GetHash(), false).operator->() = CCoins(funding, 1);

    CMutableTransaction spend;
    // The last push of the input script is the redeem script, and that is where P2SH counting
    // finds the multisig.
    spend.vin.emplace_back(COutPoint(funding.GetHash(), 0),
                           CScript() << OP_0 << sig << std::vector<unsigned char>(redeem.begin(), redeem.end()));
    spend.vin.emplace_back(COutPoint(funding.GetHash(), 1), CScript() << sig << key);
    spend.vin.emplace_back(COutPoint(funding.GetHash(), 2));
    spend.vin[2].scriptWitness.stack = {sig, key};
    spend.vout.emplace_back(1, CScript() << OP_DUP << OP_HASH160 << hash20 << OP_EQUALVERIFY << OP_CHECKSIG);
    const CTransaction tx(spend);

    // Legacy: only the output's OP_CHECKSIG. P2SH: the redeem script's three
    // keys, counted accurately. Witness: one for the key hash, at weight 1.
    EXPECT_EQ(GetLegacySigOpCount(tx), 1u);
    EXPECT_EQ(GetP2SHSigOpCount(tx, view), 3u);
    // Legacy and P2SH operations cost 4 each and witness operations 1, so the totals are 1 * 4 =
    // 4, then 3 * 4 = 12 more, then 1 more.
    EXPECT_EQ(GetTransactionSigOpCost(tx, view, 0), 4);
    EXPECT_EQ(GetTransactionSigOpCost(tx, view, SCRIPT_VERIFY_P2SH), 4 + 12);
    EXPECT_EQ(GetTransactionSigOpCost(tx, view, SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_WITNESS), 4 + 12 + 1);

    // A coinbase counts its legacy sigops only; an inaccurate multisig is 20.
    CMutableTransaction cb = Coinbase(5);
    cb.vout[0].scriptPubKey = redeem;
    const CTransaction coinbase(cb);
    // Legacy counting ignores the OP_3 in front of OP_CHECKMULTISIG and assumes the maximum of 20
    // keys, which costs 20 * 4 = 80 below.
    EXPECT_EQ(GetLegacySigOpCount(coinbase), 20u);
    EXPECT_EQ(GetP2SHSigOpCount(coinbase, view), 0u);
    EXPECT_EQ(GetTransactionSigOpCost(coinbase, view, SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_WITNESS), 80);
}

namespace {
// Main-network parameters with a second checkpoint at height 10.
class CheckpointParams : public CChainParams
{
public:
    CheckpointParams(const uint256& hash10)
    {
        // Copies the main parameters into the base part of this object, so the extra checkpoint is
        // added to a private copy and the global parameters stay as they are.
        static_cast<CChainParams&>(*this) = Params(CBaseChainParams::MAIN);
        checkpointData.mapCheckpoints[10] = hash10;
    }
};
} // namespace

// A new block may not branch off so low that it would lie below the last checkpoint already in the
// index. The test uses height 10 as that checkpoint and tries parents on both sides of it.
TEST(BlockCheckTests, ForksBelowTheLastCheckpoint)
{
    LOCK(cs_main);
    TestBlockTree tree;
    CBlockIndex* tip = tree.Extend(nullptr, 20, 60, 0x1e0ffff0);
    const CheckpointParams params(tip->GetAncestor(10)->GetBlockHash());
    // Only indexed checkpoints count; put the checkpoint block in the map.
    mapBlockIndex[tip->GetAncestor(10)->GetBlockHash()] = tip->GetAncestor(10);
    // The lookup goes by key, so the tree's first entry can stand in for the genesis block
    // although its own hash is different.
    mapBlockIndex[params.GetConsensus().hashGenesisBlock] = tip->GetAncestor(0);
    EXPECT_EQ(Checkpoints::GetLastCheckpoint(params.Checkpoints()), tip->GetAncestor(10));
    EXPECT_EQ(Checkpoints::GetLastCheckpoint(Params(CBaseChainParams::MAIN).Checkpoints()), tip->GetAncestor(0));

    CValidationState below, at;
    // The parent is at height 5, so the new block would be at 6, which is below 10.
    std::string log = CaptureLog([&] { EXPECT_FALSE(CheckIndexAgainstCheckpoint(tip->GetAncestor(5), below, params)); });
    // ExpectState is called directly because the empty reason belongs to a real failure here: the
    // explanation goes to the log, and the state gets only the score.
    ExpectState(below, {"", 0, 100, false}, "fork at height 6");
    EXPECT_NE(log.find("ERROR: CheckIndexAgainstCheckpoint: forked chain older than last checkpoint (height 6)\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(CheckIndexAgainstCheckpoint(tip->GetAncestor(9), at, params)); // height 10: not below
    // The map is global and points at entries this test's tree will free, so it must not keep
    // them. Emptying it also sets up the last check, where no checkpoint is indexed and the result
    // is null.
    mapBlockIndex.clear();
    EXPECT_EQ(Checkpoints::GetLastCheckpoint(params.Checkpoints()), nullptr);
}
