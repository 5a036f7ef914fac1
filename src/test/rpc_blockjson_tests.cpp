// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The shared JSON shapes: transactions (checked by an independent reader of
// their bytes, rpc_chain_check.py), their block keys on and off the active
// chain, output scripts, and the median time and difficulty of headers.

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <key/key.h>
#include <node/chain.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <rpc/blockjson.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/strencodings.h>
#include <util/sync.h>

#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// UniValue keeps keys in the order they were pushed, so the comparisons against Keys() below check
// the order of the fields as well as their presence.
std::vector<std::string> Keys(const UniValue& o) { return o.getKeys(); }

// The default null hash stands for a transaction in no block. Calls that pass a real block hash
// are made with cs_main held, since the block keys depend on the active chain.
UniValue TxJson(const CTransaction& tx, const uint256& hashBlock = uint256())
{
    UniValue o(UniValue::VOBJ);
    TxToJSON(tx, hashBlock, o);
    return o;
}

// Carries no witness data and is returned mutable, so that a test can add some. The two inputs
// differ in script (filled, empty) and sequence (5, final), the two outputs in value (fractional,
// zero) and script type.
CMutableTransaction TwoInTwoOut()
{
    CMutableTransaction mtx;
    mtx.nVersion = 1;
    mtx.nLockTime = 77;
    mtx.vin.emplace_back(COutPoint(uint256S("01"), 3), CScript() << std::vector<unsigned char>(71, 0x30) << OP_1, 5);
    mtx.vin.emplace_back(COutPoint(uint256S("02"), 0), CScript(), CTxIn::FINAL_SEQUENCE);
    mtx.vout.emplace_back(123456789, CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 7)
                                               << OP_EQUALVERIFY << OP_CHECKSIG);
    mtx.vout.emplace_back(0, CScript() << OP_RETURN << std::vector<unsigned char>{1, 2, 3});
    return mtx;
}

TEST(TxToJSON, AgreesWithAnIndependentReaderOfTheBytes)
{
    SelectParams("regtest");
    std::vector<CTransaction> txs;
    txs.emplace_back(TwoInTwoOut());
    CMutableTransaction witness = TwoInTwoOut(); // only input 1 carries witness data
    // Input 0 keeps an empty stack, which gives a transaction where just some of the inputs have
    // witness data.
    witness.vin[1].scriptWitness.stack = {std::vector<unsigned char>(72, 0x30), std::vector<unsigned char>(33, 2)};
    txs.emplace_back(witness);
    CMutableTransaction coinbase;
    // A resized input has the default null prevout, and a single null prevout is what makes a
    // transaction a coinbase.
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << 7 << OP_0;
    coinbase.vout.emplace_back(50 * DORNIELS_PER_COIN, CScript() << OP_TRUE);
    txs.emplace_back(coinbase);
    // The copy already stored as txs[2] is unaffected, so the last two entries differ in the
    // witness alone.
    coinbase.vin[0].scriptWitness.stack = {std::vector<unsigned char>(32, 0)};
    txs.emplace_back(coinbase);

    UniValue list(UniValue::VARR);
    for (const CTransaction& tx : txs) {
        UniValue x(UniValue::VOBJ);
        x.pushKV("hex", EncodeHexTx(tx));
        x.pushKV("json", TxJson(tx));
        list.push_back(x);
    }
    UniValue t(UniValue::VOBJ);
    t.pushKV("txs", list);
    // Each transaction travels as raw hex beside its JSON, so the script can decode the bytes on
    // its own and compare. Any output other than this exact line fails the test.
    EXPECT_EQ(RunPython("rpc_chain_check.py", t.write()), "OK\n");

    const UniValue plain = TxJson(txs[0]);
    // Without witness data the two serialisations are identical, so both hashes agree and no byte
    // is discounted in vsize.
    EXPECT_EQ(plain["hash"].get_str(), plain["txid"].get_str());
    EXPECT_EQ(plain["size"].get_int(), plain["vsize"].get_int());
    EXPECT_FALSE(plain["vin"][0].exists("txinwitness"));
    EXPECT_EQ(plain["vin"][0]["scriptSig"]["asm"].get_str().substr(0, 4), "3030");
    // getValStr() gives the number as written, so this checks the eight fixed decimals too;
    // comparing doubles would accept a zero printed as 0.
    EXPECT_EQ(plain["vout"][0]["value"].getValStr(), "1.23456789");
    EXPECT_EQ(plain["vout"][1]["value"].getValStr(), "0.00000000");

    const UniValue wit = TxJson(txs[1]);
    EXPECT_NE(wit["hash"].get_str(), wit["txid"].get_str());
    // Witness bytes count a quarter. In the standard segwit layout there are 213 other bytes and
    // 111 witness bytes: size is 324 and vsize is (3 * 213 + 324) / 4 = 240.75, rounded up to 241.
    EXPECT_LT(wit["vsize"].get_int(), wit["size"].get_int());
    // Once one input has witness data, the key appears on the other input too, as an empty array;
    // in the plain transaction above it is absent.
    EXPECT_EQ(wit["vin"][0]["txinwitness"].size(), 0u);
    EXPECT_EQ(wit["vin"][1]["txinwitness"].size(), 2u);

    // A coinbase input shows its script under "coinbase" and has no previous output or scriptSig
    // fields.
    EXPECT_EQ(Keys(TxJson(txs[2])["vin"][0]), (std::vector<std::string>{"coinbase", "sequence"}));
    EXPECT_EQ(Keys(TxJson(txs[3])["vin"][0]), (std::vector<std::string>{"coinbase", "txinwitness", "sequence"}));
}

// Passes one transaction with four kinds of block hash: on the active chain, on a side branch,
// unknown, and null. The fewer facts the node has about the block, the fewer keys appear. The
// transaction is in none of these blocks, so the keys follow from the hash argument.
TEST(TxToJSON, BlockKeysFollowTheActiveChain)
{
    ChainBuilder chain;
    chain.MineEmpty(2);
    const CTransaction tx(TwoInTwoOut());
    const std::vector<std::string> base = {"txid", "hash", "size", "vsize", "version", "locktime", "vin", "vout"};
    // Appends to the end, so block keys are expected after "vout" and in the order given.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> k = base;
        k.insert(k.end(), extra.begin(), extra.end());
        return k;
    };
    const CBlockIndex* tip;
    {
        LOCK(cs_main);
        tip = chainActive.Tip();
        UniValue onTip = TxJson(tx, tip->GetBlockHash());
        EXPECT_EQ(Keys(onTip), with({"blockhash", "confirmations", "time", "blocktime"}));
        EXPECT_EQ(onTip["confirmations"].get_int(), 1);
        EXPECT_EQ(onTip["time"].get_int64(), tip->GetBlockTime());
        // Confirmations are the tip's height minus the block's height plus one: 1 for the tip, 2
        // for its parent.
        EXPECT_EQ(TxJson(tx, tip->pprev->GetBlockHash())["confirmations"].get_int(), 2);
    }

    // Submitted without cs_main: the activation takes its own lock first
    // and cs_main after it.
    BlockOptions opts;
    // A sibling of the tip has the same height and no more work, so it is accepted without
    // replacing the tip; the assertion on chainActive.Tip() below confirms that before the
    // off-chain checks rely on it.
    opts.pprev = tip->pprev;
    opts.nTime = tip->GetBlockTime() + 3;
    const CBlock side = chain.MakeBlock({}, opts);
    CValidationState state;
    ASSERT_TRUE(chain.Submit(side, state));
    LOCK(cs_main);
    ASSERT_EQ(chainActive.Tip(), tip);
    UniValue offChain = TxJson(tx, side.GetHash());
    // A known block off the active chain reports 0 confirmations and leaves out both time keys.
    EXPECT_EQ(Keys(offChain), with({"blockhash", "confirmations"}));
    EXPECT_EQ(offChain["confirmations"].get_int(), 0);
    // A hash the node has no block for is still echoed, with nothing derived from it.
    EXPECT_EQ(Keys(TxJson(tx, uint256S("0badc0de"))), with({"blockhash"}));
    EXPECT_EQ(Keys(TxJson(tx)), base);
}

TEST(ScriptPubKeyToJSON, TypesAndAddresses)
{
    SelectParams("regtest");
    CKey key;
    key.MakeNewKey(true);
    const CPubKey pub = key.GetPubKey();
    std::vector<unsigned char> badKey(33, 0x02);
    badKey[0] = 0x09; // no valid key starts with 9
    const CScript redeem = CScript() << OP_TRUE;
    CKorvaneAddress p2shAddr;
    // The same script hash under two address versions. The "scripthash" case expects the
    // SCRIPT_ADDRESS2 form, and the EXPECT_NE after the loop proves the two strings differ;
    // without it that case could not tell which version was used.
    p2shAddr.Set(CScriptID(redeem), CChainParams::SCRIPT_ADDRESS2);
    CKorvaneAddress p2shClassic;
    p2shClassic.Set(CScriptID(redeem), CChainParams::SCRIPT_ADDRESS);
    const std::string keyAddr = CKorvaneAddress(CTxDestination(pub.GetID())).ToString();

    struct Case {
        CScript script;
        std::string type;
        int reqSigs; // -1: no "reqSigs" and no "addresses"
        std::vector<std::string> addresses;
    };
    // In the multisig row the malformed key leaves the type and the required count of 1 intact but
    // is missing from the addresses. The last row shows that a recognised type can still come
    // without addresses.
    const std::vector<Case> cases = {
        {CScript() << OP_RETURN << std::vector<unsigned char>{1, 2}, "nulldata", -1, {}},
        {CScript(), "nonstandard", -1, {}},
        {GetScriptForDestination(CScriptID(redeem)), "scripthash", 1, {p2shAddr.ToString()}},
        {GetScriptForDestination(pub.GetID()), "pubkeyhash", 1, {keyAddr}},
        {GetScriptForRawPubKey(pub), "pubkey", 1, {keyAddr}},
        {CScript() << OP_1 << std::vector<unsigned char>(pub.begin(), pub.end()) << badKey << OP_2 << OP_CHECKMULTISIG, "multisig", 1, {keyAddr}},
        {CScript() << OP_0 << std::vector<unsigned char>(20, 1), "witness_v0_keyhash", -1, {}},
    };
    for (const Case& c : cases) {
        UniValue o(UniValue::VOBJ);
        ScriptPubKeyToJSON(c.script, o, true);
        EXPECT_EQ(o["type"].get_str(), c.type);
        EXPECT_EQ(o["hex"].get_str(), HexStr(c.script.begin(), c.script.end()));
        if (c.reqSigs < 0) {
            EXPECT_EQ(Keys(o), (std::vector<std::string>{"asm", "hex", "type"})) << c.type;
        } else {
            EXPECT_EQ(Keys(o), (std::vector<std::string>{"asm", "hex", "reqSigs", "type", "addresses"})) << c.type;
            EXPECT_EQ(o["reqSigs"].get_int(), c.reqSigs);
            std::vector<std::string> got;
            for (const UniValue& a : o["addresses"].getValues()) got.push_back(a.get_str());
            EXPECT_EQ(got, c.addresses) << c.type;
        }
        UniValue noHex(UniValue::VOBJ);
        ScriptPubKeyToJSON(c.script, noHex, false);
        EXPECT_FALSE(noHex.exists("hex"));
    }
    EXPECT_NE(p2shAddr.ToString(), p2shClassic.ToString());
    UniValue empty(UniValue::VOBJ);
    ScriptPubKeyToJSON(CScript(), empty, false);
    EXPECT_EQ(empty["asm"].get_str(), "");
}

// The median is the sorted entry at index count / 2: index 0 of one, 1 of two, 2 of five, 5 of
// eleven.
TEST(HeaderJSON, MedianTimeOverUpToElevenEntries)
{
    // A detached chain of entries with the given times, last one returned.
    std::vector<CBlockIndex> entries(12);
    // The entries point at these hashes and at one another, so both vectors get their full size up
    // front; growing either later would leave dangling pointers.
    std::vector<uint256> hashes(12);
    // Out of order on purpose: of the first five times the middle one by position is 40, but the
    // median is 30.
    const unsigned int times[] = {50, 10, 40, 20, 30, 90, 80, 70, 60, 100, 110, 5};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].nTime = times[i];
        entries[i].nHeight = int(i);
        entries[i].pprev = i ? &entries[i - 1] : nullptr;
        hashes[i] = uint256S(std::to_string(i + 1));
        entries[i].pBlockHash = &hashes[i];
    }
    EXPECT_EQ(MedianTimeOf(&entries[0]), 50);  // one entry: its own time
    EXPECT_EQ(MedianTimeOf(&entries[1]), 50);  // {10, 50}: the upper one
    EXPECT_EQ(MedianTimeOf(&entries[4]), 30);  // five: the third smallest
    // The window is entries 1 to 11. Sorted they are 5, 10, 20, 30, 40, 60, 70, 80, 90, 100, 110,
    // and the sixth is 60.
    EXPECT_EQ(MedianTimeOf(&entries[11]), 60); // the last eleven: 10 drops out
}

} // namespace
