// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Relay policy: the virtual size, the whole-transaction standardness rules
// with their reasons, the spent-input and witness tests, and dust at the
// default rate (known answers: 54600 and 54000 dorniels).

#include <node/policy/policy.h>

#include <node/coins.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <script/standard.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Exercises the relay policy functions against transactions and coins built in memory. Small
// builders make scripts of known form or exact length, and the table tests alter one base
// transaction, or spend freshly funded outputs, and compare the verdict with the row's
// expectation. Several limits are process-wide globals, so a test that changes one must put the
// default back before the next test or row reads it. The input and witness tests look up spent
// outputs in a coins view, which has to be filled before the check runs.
typedef std::vector<unsigned char> Bytes;

// The vector overload of the stream operator picks the push opcode from the length, so the script
// is longer than the data: by 1 byte up to 75, by 2 up to 255 and by 3 up to 65535. The exact-size
// helpers depend on this.
CScript PushOf(const Bytes& b)
{
    CScript s;
    s << b;
    return s;
}

// Gives 33 bytes beginning with 0x02, the length and prefix of a compressed public key. Different
// tags give different keys; nothing here needs them to be valid curve points.
Bytes Key(unsigned char tag) { Bytes k(33, tag); k[0] = 0x02; return k; }

CScript P2PKH() { return CScript() << OP_DUP << OP_HASH160 << Bytes(20, 0x11) << OP_EQUALVERIFY << OP_CHECKSIG; }
CScript P2SH(const CScript& redeem) { return GetScriptForDestination(CScriptID(redeem)); }

// Small integers are streamed as number opcodes, so m and n should stay within 0 to 16. They are
// not checked against each other, which lets the tables build malformed cases such as 0-of-2 and
// 3-of-2.
CScript Multisig(int m, int n)
{
    CScript s;
    s << m;
    for (int i = 0; i < n; i++) s << Key((unsigned char)(i + 1));
    s << n << OP_CHECKMULTISIG;
    return s;
}

// A null-data output script of exactly `size` bytes: OP_RETURN and one push.
CScript NullData(size_t size)
{
    // For 83 the first guess is 81, above 75, so the payload becomes 80 and the script 1 + 2 + 80
    // = 83 bytes. A size of 78 cannot be built: 76 is cut to 75, which needs only a direct push
    // and gives 77. Sizes below 2 would wrap around.
    size_t payload = size - 2;                    // OP_RETURN + direct push opcode
    if (payload > 75) payload = size - 3;         // OP_RETURN + PUSHDATA1 + length
    CScript s = CScript() << OP_RETURN << Bytes(payload, 0x42);
    EXPECT_EQ(s.size(), size);
    return s;
}

// A push-only input script of exactly `size` bytes (one PUSHDATA2 push).
CScript ScriptSigOfSize(size_t size)
{
    // The three bytes taken off are the opcode and its two-byte length, so 1650 holds 1647 bytes
    // of data. The form needs a payload above 255, hence a size of at least 259; smaller ones use
    // a shorter prefix and fail the check below.
    CScript s = PushOf(Bytes(size - 3, 0x33));
    EXPECT_EQ(s.size(), size);
    return s;
}

// One standard input, one standard output paying well above dust.
CMutableTransaction BaseTx()
{
    CMutableTransaction tx;
    tx.nVersion = 1;
    tx.vin.resize(1);
    tx.vin[0].prevout = COutPoint(uint256S("0101010101010101010101010101010101010101010101010101010101010101"), 0);
    // Pushes of 72 and 33 bytes have the sizes of a signature and a compressed key, 107 bytes in
    // all. The contents are filler, since the standardness rules tested with it do not verify
    // signatures.
    tx.vin[0].scriptSig = PushOf(Bytes(72, 0x30)) + PushOf(Key(7));
    tx.vout.emplace_back(100000, P2PKH());
    return tx;
}

// Pads the transaction with one witness item until its weight is exactly
// `weight` (4 x the base size + the witness bytes + 2 for marker and flag).
void PadToWeight(CMutableTransaction& tx, int64_t weight)
{
    // Starting from a one-byte item puts the marker and flag into the first measurement. Measured
    // without any witness, w0 would lack those 2 units and the padding would come out wrong.
    tx.vin[0].scriptWitness.stack.assign(1, Bytes(1, 0));
    // The base transaction is 192 bytes without witness, so w0 is 4 x 192 + 2 + 3 = 773. For a
    // target of 399999 the item is then 399223 bytes. The formula holds only while the item is at
    // least 65536 bytes, where the length prefix becomes 5 bytes.
    const int64_t w0 = GetTransactionWeight(CTransaction(tx));
    // Witness bytes now: count, length, item (3). At the sizes wanted the
    // length prefix takes 5 bytes: 1 + 5 + L = 3 + (weight - w0).
    tx.vin[0].scriptWitness.stack[0].resize(size_t(weight - w0 - 3));
    // ASSERT_EQ returns from this helper only, so after a mismatch the calling row still runs to
    // its own checks.
    ASSERT_EQ(GetTransactionWeight(CTransaction(tx)), weight);
}

// The member order matters because table rows fill it by position: {true, false, false} turns off
// the data carrier alone. Empty braces keep the defaults given here.
struct PolicySettings {
    bool bareMultisig = true;
    bool datacarrier = true;
    bool witness = false;
};

// Sets the policy globals for one case and puts the defaults back after.
class ScopedPolicy
{
public:
    // The witness setting is not applied here because it is no global; the caller passes it to
    // IsStandardTx as an argument.
    explicit ScopedPolicy(const PolicySettings& s)
    {
        fIsBareMultisigStd = s.bareMultisig;
        fAcceptDatacarrier = s.datacarrier;
    }
    // Restores the defaults, not the values found on entry. Two of these must therefore not be
    // nested, as the inner one would cancel the outer one's settings when it ends.
    ~ScopedPolicy()
    {
        fIsBareMultisigStd = DEFAULT_PERMIT_BAREMULTISIG;
        fAcceptDatacarrier = DEFAULT_ACCEPT_DATACARRIER;
    }
};

} // namespace

TEST(Policy, VirtualSize)
{
    // The size is the weight divided by 4 and rounded up: (401 + 3) / 4 = 101. When the signature
    // operations times the bytes per operation exceed the weight, that product is used in its
    // place.
    EXPECT_EQ(GetVirtualTransactionSize(401, 0), 101);
    EXPECT_EQ(GetVirtualTransactionSize(400, 0), 100);
    EXPECT_EQ(GetVirtualTransactionSize(400, 30), 150); // 30 x 20 = 600 > 400
    EXPECT_EQ(GetVirtualTransactionSize(600, 30), 150); // a tie: either
    EXPECT_EQ(GetVirtualTransactionSize(0, 0), 0);

    // At 10 bytes each, 30 operations cost 300, below the weight of 400, so the weight decides
    // again.
    nBytesPerSigOp = 10;
    EXPECT_EQ(GetVirtualTransactionSize(400, 30), 100);
    EXPECT_EQ(GetVirtualTransactionSize(400, 41), 103); // 410 -> (410 + 3) / 4
    // Without this reset the default of 20 expected by the next test, and the 1000-operation case
    // below, would fail.
    nBytesPerSigOp = DEFAULT_BYTES_PER_SIGOP;

    const CTransaction tx(BaseTx());
    EXPECT_EQ(GetVirtualTransactionSize(tx), (GetTransactionWeight(tx) + 3) / 4);
    // 1000 x 20 = 20000 is far above the transaction's own weight of 768, and 20000 / 4 = 5000.
    EXPECT_EQ(GetVirtualTransactionSize(tx, 1000), 5000);
}

TEST(Policy, FlagSetsAndDefaults)
{
    EXPECT_EQ(STANDARD_SCRIPT_VERIFY_FLAGS, 0xffdfu);
    EXPECT_EQ(MANDATORY_SCRIPT_VERIFY_FLAGS, 0x1u);
    // The standard set with the mandatory bit 0x1 cleared: 0xffdf becomes 0xffde.
    EXPECT_EQ(STANDARD_NOT_MANDATORY_VERIFY_FLAGS, 0xffdeu);
    EXPECT_EQ(STANDARD_SCRIPT_VERIFY_FLAGS & SCRIPT_VERIFY_SIGPUSHONLY, 0u);
    EXPECT_EQ(nBytesPerSigOp, 20u);
    EXPECT_EQ(dustRelayFee, CFeeRate(100000));
    EXPECT_EQ(incrementalRelayFee, CFeeRate(1000));
}

TEST(Policy, DustThresholds)
{
    // 34 bytes + 148 = 182 bytes at 100 dorniels a byte, three times.
    const CTxOut keyhash(0, P2PKH());
    // The fee rate is given per 1000 bytes, so 100000 means 100 a byte and 182 x 100 x 3 = 54600.
    // The 34 bytes are 8 for the value, 1 for the script length and 25 of script.
    EXPECT_EQ(keyhash.GetDustThreshold(dustRelayFee), 54600);
    // 32 bytes + 148 = 180.
    const CTxOut scripthash(0, P2SH(CScript() << OP_TRUE));
    EXPECT_EQ(scripthash.GetDustThreshold(dustRelayFee), 54000);
    // A witness program: 31 bytes + 67 = 98.
    const CTxOut witness(0, CScript() << OP_0 << Bytes(20, 0x22));
    // Spending a witness program is counted as 67 bytes where the other forms take 148, giving 98
    // x 300 = 29400.
    EXPECT_EQ(witness.GetDustThreshold(dustRelayFee), 29400);

    struct {
        CTxOut out;
        bool dust;
    } rows[] = {
        {CTxOut(54599, P2PKH()), true},
        {CTxOut(54600, P2PKH()), false},
        {CTxOut(53999, P2SH(CScript() << OP_TRUE)), true},
        {CTxOut(54000, P2SH(CScript() << OP_TRUE)), false},
        {CTxOut(0, CScript() << OP_RETURN), false},
        {CTxOut(0, CScript() << OP_RETURN << Bytes(40, 1)), false},
    };
    // The rows sit on both sides of each threshold: an amount equal to it is not dust, one dorniel
    // less is. The OP_RETURN rows stay clear of dust even at zero value.
    for (const auto& r : rows) EXPECT_EQ(IsDust(r.out, dustRelayFee), r.dust) << r.out.ToString();
    // At a zero rate nothing is dust.
    EXPECT_FALSE(IsDust(CTxOut(0, P2PKH()), CFeeRate(0)));
}

TEST(Policy, IsStandardTxTable)
{
    // Each row changes a fresh base transaction and names the exact reason expected, so a
    // rejection for another cause also fails the row.
    struct Row {
        const char* name;
        std::function<void(CMutableTransaction&)> change;
        std::string reason; // empty: standard
        PolicySettings settings;
    };
    const CScript wpkh = CScript() << OP_0 << Bytes(20, 0x21);
    const CScript wsh = CScript() << OP_0 << Bytes(32, 0x22);
    // Rows with two faults pin the order of the checks, because only the first reason found is
    // reported. Limits come in pairs: a weight of 399999 passes and 400000 does not, whereas a
    // 1650-byte scriptSig and an 83-byte data script still pass. The row without outputs shows
    // that IsStandardTx has no rule against an empty list.
    const std::vector<Row> rows = {
        {"base", [](CMutableTransaction&) {}, "", {}},
        {"version 2", [](CMutableTransaction& t) { t.nVersion = 2; }, "", {}},
        {"version 0", [](CMutableTransaction& t) { t.nVersion = 0; }, "version", {}},
        {"version 3", [](CMutableTransaction& t) { t.nVersion = 3; }, "version", {}},
        {"version -1", [](CMutableTransaction& t) { t.nVersion = -1; }, "version", {}},
        {"version first", [](CMutableTransaction& t) { t.nVersion = 3; t.vout[0].nValue = 1; }, "version", {}},

        {"weight 399999", [](CMutableTransaction& t) { PadToWeight(t, 399999); }, "", {}},
        {"weight 400000", [](CMutableTransaction& t) { PadToWeight(t, 400000); }, "tx-size", {}},

        {"scriptsig 1650", [](CMutableTransaction& t) { t.vin[0].scriptSig = ScriptSigOfSize(1650); }, "", {}},
        {"scriptsig 1651", [](CMutableTransaction& t) { t.vin[0].scriptSig = ScriptSigOfSize(1651); }, "scriptsig-size", {}},
        {"scriptsig not push-only", [](CMutableTransaction& t) { t.vin[0].scriptSig << OP_NOP; }, "scriptsig-not-pushonly", {}},
        {"size before push-only", [](CMutableTransaction& t) { t.vin[0].scriptSig = ScriptSigOfSize(1651) << OP_NOP; },
         "scriptsig-size", {}},
        {"second input not push-only",
         [](CMutableTransaction& t) {
             // The copy spends the same outpoint twice, which does not matter to IsStandardTx. The
             // first input stays push-only, so the reason can only come from the second.
             t.vin.push_back(t.vin[0]);
             t.vin[1].scriptSig = CScript() << OP_DUP;
         },
         "scriptsig-not-pushonly", {}},

        {"multisig 1-of-1", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = Multisig(1, 1); }, "", {}},
        {"multisig 1-of-3", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = Multisig(1, 3); }, "", {}},
        {"multisig 3-of-3", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = Multisig(3, 3); }, "", {}},
        {"multisig 1-of-4", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = Multisig(1, 4); }, "scriptpubkey", {}},
        {"multisig 0-of-2", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = Multisig(0, 2); }, "scriptpubkey", {}},
        {"multisig 3-of-2", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = Multisig(3, 2); }, "scriptpubkey", {}},
        {"bare multisig refused", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = Multisig(1, 2); }, "bare-multisig",
         {false, true, false}},
        {"P2SH unaffected by bare-multisig", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = P2SH(Multisig(1, 2)); },
         "", {false, true, false}},

        {"data 83", [](CMutableTransaction& t) { t.vout.emplace_back(0, NullData(83)); }, "", {}},
        {"data 84", [](CMutableTransaction& t) { t.vout.emplace_back(0, NullData(84)); }, "scriptpubkey", {}},
        {"data carrier off", [](CMutableTransaction& t) { t.vout.emplace_back(0, NullData(10)); }, "scriptpubkey",
         {true, false, false}},
        {"bare OP_RETURN", [](CMutableTransaction& t) { t.vout.emplace_back(0, CScript() << OP_RETURN); }, "", {}},
        {"two data outputs",
         [](CMutableTransaction& t) {
             // Each data output is acceptable by itself; only having two of them fails.
             t.vout.emplace_back(0, NullData(10));
             t.vout.emplace_back(0, NullData(10));
         },
         "multi-op-return", {}},
        {"data output never dust", [](CMutableTransaction& t) { t.vout[0] = CTxOut(0, NullData(20)); }, "", {}},

        {"P2WPKH output", [wpkh](CMutableTransaction& t) { t.vout[0].scriptPubKey = wpkh; }, "scriptpubkey", {}},
        {"P2WSH output", [wsh](CMutableTransaction& t) { t.vout[0].scriptPubKey = wsh; }, "scriptpubkey", {}},
        {"P2WPKH output, witness on", [wpkh](CMutableTransaction& t) { t.vout[0].scriptPubKey = wpkh; }, "",
         {true, true, true}},
        {"P2WSH output, witness on", [wsh](CMutableTransaction& t) { t.vout[0].scriptPubKey = wsh; }, "",
         {true, true, true}},
        {"witness v1 output", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = CScript() << OP_1 << Bytes(32, 1); },
         "scriptpubkey", {true, true, true}},
        {"pay to pubkey", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = PushOf(Key(9)) << OP_CHECKSIG; }, "", {}},
        {"OP_TRUE output", [](CMutableTransaction& t) { t.vout[0].scriptPubKey = CScript() << OP_TRUE; }, "scriptpubkey", {}},

        {"key hash 54599", [](CMutableTransaction& t) { t.vout[0].nValue = 54599; }, "dust", {}},
        {"key hash 54600", [](CMutableTransaction& t) { t.vout[0].nValue = 54600; }, "", {}},
        {"script hash 53999", [](CMutableTransaction& t) { t.vout[0] = CTxOut(53999, P2SH(CScript() << OP_TRUE)); }, "dust", {}},
        {"script hash 54000", [](CMutableTransaction& t) { t.vout[0] = CTxOut(54000, P2SH(CScript() << OP_TRUE)); }, "", {}},
        {"dust before multi-op-return",
         [](CMutableTransaction& t) {
             // The dust output comes after both data outputs, yet dust is the reason expected. The
             // number of data outputs must thus be judged after the loop over the outputs, not
             // during it.
             t.vout.emplace_back(0, NullData(10));
             t.vout.emplace_back(0, NullData(10));
             t.vout.emplace_back(1, P2PKH());
         },
         "dust", {}},
        {"first output's failure wins",
         [](CMutableTransaction& t) {
             // Output 0 is dust and output 1 has a nonstandard script. Expecting dust shows that
             // both tests are finished on one output before the next is looked at; checking all
             // scripts first would report scriptpubkey.
             t.vout[0].nValue = 1;
             t.vout.emplace_back(100000, CScript() << OP_TRUE);
         },
         "dust", {}},
        {"no outputs", [](CMutableTransaction& t) { t.vout.clear(); }, "", {}},
    };

    for (const Row& row : rows) {
        CMutableTransaction mtx = BaseTx();
        row.change(mtx);
        const CTransaction tx(mtx);
        // Has to exist before IsStandardTx reads the globals. It is destroyed at the end of each
        // pass, so one row's settings cannot reach the next.
        ScopedPolicy policy(row.settings);
        // A marker value that no rule produces, used to show that a successful call leaves the
        // reason string alone.
        std::string reason = "untouched";
        const bool standard = IsStandardTx(tx, reason, row.settings.witness);
        if (row.reason.empty()) {
            EXPECT_TRUE(standard) << row.name << ": " << reason;
            EXPECT_EQ(reason, "untouched") << row.name;
        } else {
            EXPECT_FALSE(standard) << row.name;
            EXPECT_EQ(reason, row.reason) << row.name;
        }
    }
}

TEST(Policy, IsStandardReportsType)
{
    txnouttype type;
    EXPECT_TRUE(IsStandard(P2PKH(), type, false));
    EXPECT_EQ(type, TX_PUBKEYHASH);
    // The type is filled in even when the answer is false. Here the form is recognised but refused
    // because witness is off, and below a 1-of-4 multisig is recognised but has too many keys.
    EXPECT_FALSE(IsStandard(CScript() << OP_0 << Bytes(32, 1), type, false));
    EXPECT_EQ(type, TX_WITNESS_V0_SCRIPTHASH);
    EXPECT_FALSE(IsStandard(Multisig(1, 4), type, false));
    EXPECT_EQ(type, TX_MULTISIG);
    EXPECT_FALSE(IsStandard(CScript() << OP_TRUE, type, false));
    EXPECT_EQ(type, TX_NONSTANDARD);

    // The data-carrier size follows its setting.
    nMaxDatacarrierBytes = 20;
    // The limit covers the whole script, including OP_RETURN and the push opcode, so 20 allows 18
    // bytes of data.
    EXPECT_TRUE(IsStandard(NullData(20), type, false));
    EXPECT_FALSE(IsStandard(NullData(21), type, false));
    EXPECT_EQ(type, TX_NULLDATA);
    nMaxDatacarrierBytes = MAX_OP_RETURN_RELAY;
}

namespace {

// A coins view holding the outputs that a test transaction spends.
class InputsFixture : public ::testing::Test
{
protected:
    // Declared ahead of the cache because the cache is constructed with its address; members are
    // built in declaration order and destroyed in reverse.
    CCoinsView base;
    CCoinsViewCache view{&base};
    // Goes into both the prevout index and the lock time of a funding transaction, so funding the
    // same script twice still gives two different transaction ids.
    uint32_t nFunding = 0;

    // Makes a confirmed output with this script and returns its outpoint.
    COutPoint Fund(const CScript& script)
    {
        CMutableTransaction funding;
        funding.vin.resize(1);
        funding.vin[0].prevout = COutPoint(uint256S("ab"), nFunding);
        funding.vout.emplace_back(1000000, script);
        funding.nLockTime = nFunding++;
        const CTransaction tx(funding);
        {
            // The inner scope destroys the modifier before the outpoint is returned, so none is
            // still alive when the view is next used.
            CCoinsModifier coins = view.ModifyNewCoins(tx.GetHash(), false);
            coins->FromTx(tx, 1);
        }
        return COutPoint(tx.GetHash(), 0);
    }

    // One input to build: the script of the output it spends, then its scriptSig and witness
    // stack. Rows fill these by position.
    struct Spend {
        CScript prevScript;
        CScript scriptSig;
        std::vector<Bytes> witness;
    };

    // Funds an output for each spend and adds the inputs in the same order. The view is changed as
    // a side effect, so the coins are in place once this returns.
    CTransaction Spending(const std::vector<Spend>& spends)
    {
        CMutableTransaction tx;
        for (const Spend& s : spends) {
            CTxIn in(Fund(s.prevScript), s.scriptSig);
            in.scriptWitness.stack = s.witness;
            tx.vin.push_back(in);
        }
        tx.vout.emplace_back(100000, P2PKH());
        return CTransaction(tx);
    }
};

// A script of n signature operations in n bytes. It is only counted as a redeem script, never run
// with real signatures.
CScript CheckSigs(int n)
{
    CScript s;
    for (int i = 0; i < n; i++) s << OP_CHECKSIG;
    return s;
}

} // namespace

TEST_F(InputsFixture, AreInputsStandardTable)
{
    // The two sides of the P2SH limit: 15 signature operations are accepted, 16 are not.
    const CScript fifteen = CheckSigs(15), sixteen = CheckSigs(16);
    // 1-of-15 counted accurately is 15; a bare CHECKMULTISIG counts 20.
    CScript multi15 = CScript() << OP_1;
    // Each key takes 34 bytes with its push opcode, so the finished script is 1 + 15 x 34 + 2 =
    // 513 bytes. That stays under the 520-byte limit for a pushed element, which it must meet to
    // serve as a redeem script.
    for (int i = 0; i < 15; i++) multi15 << Key((unsigned char)i);
    multi15 << OP_15 << OP_CHECKMULTISIG;
    const CScript bareMulti = CScript() << OP_CHECKMULTISIG;

    struct Row {
        const char* name;
        std::vector<Spend> spends;
        bool standard;
    };
    // The P2SH rows need the redeem script as the last push of the scriptSig, since that is the
    // script whose operations are counted. An empty stack or a scriptSig that fails to evaluate
    // leaves nothing to count and is refused.
    const std::vector<Row> rows = {
        {"key hash", {{P2PKH(), PushOf(Bytes(72, 1)), {}}}, true},
        {"nonstandard output", {{CScript() << OP_TRUE, CScript(), {}}}, false},
        // Spending a known form is fine even where creating it is not.
        {"multisig 1-of-4 output", {{Multisig(1, 4), CScript() << OP_0 << Bytes(72, 1), {}}}, true},
        {"multisig 3-of-2 output", {{Multisig(3, 2), CScript() << OP_0 << Bytes(72, 1), {}}}, false},
        {"P2SH 15 sigops", {{P2SH(fifteen), PushOf(Bytes(72, 1)) + PushOf(Bytes(fifteen.begin(), fifteen.end())), {}}}, true},
        {"P2SH 16 sigops", {{P2SH(sixteen), PushOf(Bytes(sixteen.begin(), sixteen.end())), {}}}, false},
        {"P2SH 1-of-15 multisig", {{P2SH(multi15), CScript() << OP_0 << Bytes(72, 1) << Bytes(multi15.begin(), multi15.end()), {}}}, true},
        {"P2SH bare CHECKMULTISIG", {{P2SH(bareMulti), PushOf(Bytes(bareMulti.begin(), bareMulti.end())), {}}}, false},
        {"P2SH empty stack", {{P2SH(fifteen), CScript(), {}}}, false},
        {"P2SH evaluation fails", {{P2SH(fifteen), CScript() << OP_RETURN, {}}}, false},
        {"second input bad", {{P2PKH(), CScript(), {}}, {CScript() << OP_TRUE, CScript(), {}}}, false},
    };
    for (const Row& row : rows) {
        // The argument is evaluated before the call, so the funded coins are already in the view
        // when AreInputsStandard looks them up.
        EXPECT_EQ(AreInputsStandard(Spending(row.spends), view), row.standard) << row.name;
    }

    // A coinbase needs no coins.
    CMutableTransaction coinbase;
    // A single input with the default null prevout makes this a coinbase. The view holds no coin
    // for it, so both checks have to return before any lookup.
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << OP_TRUE << OP_TRUE << OP_CHECKMULTISIG;
    coinbase.vout.emplace_back(1, CScript() << OP_TRUE);
    EXPECT_TRUE(AreInputsStandard(CTransaction(coinbase), view));
    EXPECT_TRUE(IsWitnessStandard(CTransaction(coinbase), view));
}

TEST_F(InputsFixture, IsWitnessStandardTable)
{
    const CScript wpkh = CScript() << OP_0 << Bytes(20, 0x21);
    const Bytes wscript(10, 0x51); // any witness script
    // This program is plain filler and not the hash of wscript. The accepted rows therefore show
    // that the policy check applies its size limits without matching script to program.
    Bytes program(32, 0x22);
    const CScript wsh = CScript() << OP_0 << program;
    // For the P2SH-wrapped rows the scriptSig is one push of the whole 34-byte witness program,
    // which acts as the redeem script.
    const CScript wshRedeem = PushOf(Bytes(wsh.begin(), wsh.end()));

    // The script is added after the counted items, so items(100, 80, wscript) makes a stack of 101
    // elements and still passes. The limits of 100 items and 80 bytes leave out the last element,
    // which has its own limit of 3600 bytes.
    auto items = [](size_t count, size_t size, const Bytes& script) {
        std::vector<Bytes> w(count, Bytes(size, 1));
        w.push_back(script);
        return w;
    };

    struct Row {
        const char* name;
        std::vector<Spend> spends;
        bool standard;
    };
    // A witness is refused where the spent script, or the redeem script under P2SH, is no witness
    // program. The size limits apply to version 0 programs of 32 bytes only: the P2WPKH and
    // version 1 rows pass with 500-byte items.
    const std::vector<Row> rows = {
        {"no witness", {{P2PKH(), CScript(), {}}}, true},
        {"witness on key hash", {{P2PKH(), CScript(), {Bytes(1, 1)}}}, false},
        {"witness on P2SH of non-program", {{P2SH(CScript() << OP_TRUE), PushOf(Bytes(1, 0x51)), {Bytes(1, 1)}}}, false},
        {"P2SH witness, empty stack", {{P2SH(wsh), CScript(), {Bytes(1, 1)}}}, false},
        {"P2WPKH not limited", {{wpkh, CScript(), {Bytes(500, 1), Bytes(33, 2)}}}, true},
        {"P2WSH script 3600", {{wsh, CScript(), {Bytes(3600, 1)}}}, true},
        {"P2WSH script 3601", {{wsh, CScript(), {Bytes(3601, 1)}}}, false},
        {"P2WSH 100 items", {{wsh, CScript(), items(100, 80, wscript)}}, true},
        {"P2WSH 101 items", {{wsh, CScript(), items(101, 1, wscript)}}, false},
        {"P2WSH item 81", {{wsh, CScript(), items(3, 81, wscript)}}, false},
        {"P2SH-wrapped P2WSH item 80", {{P2SH(wsh), wshRedeem, items(2, 80, wscript)}}, true},
        {"P2SH-wrapped P2WSH item 81", {{P2SH(wsh), wshRedeem, items(2, 81, wscript)}}, false},
        {"witness v1 not limited", {{CScript() << OP_1 << program, CScript(), items(200, 500, wscript)}}, true},
        {"second input bad", {{wsh, CScript(), {Bytes(10, 1)}}, {P2PKH(), CScript(), {Bytes(1, 1)}}}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsWitnessStandard(Spending(row.spends), view), row.standard) << row.name;
    }
}
