// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's history, coin and received-listing commands through the
// command table, over a wallet on a regtest chain whose coinbases pay it.
// One history is built the way a user makes it: a 1 VT payment to a foreign
// key (with change), a payment to the wallet's own labelled address (paid
// twice, with change), a receipt from the foreign key, the coinbases and an
// orphaned one. The expected answers are computed here from what was built
// (entry order, pages as slices of the whole list, depths from heights),
// and listunspent is cross-checked with the chain's own gettxout.

#include <common/base58.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <script/keystore.h>
#include <script/sign.h>
#include <script/standard.h>
#include <util/strencodings.h>
#include <wallet/wallet.h>

#include <test/helpers/ecc.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/walletchain.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the answers of the wallet's listing, locking and abandoning commands by passing them JSON
// text and comparing what comes back, often as whole strings so that key order and number format
// count too. The fixture points the global pwalletMain at its own wallet, which is where the
// commands look, and BuildHistory then makes a fixed set of payments that most tests start from.
// Numbers in the tests follow from that history: a tip at height 15 gives block h a depth of 16 -
// h. Mining another block shifts these depths, so the checks that depend on them come before it.
// Refused calls are wrapped in two Snapshot texts that must be equal.
UniValue J(const std::string& json) { return ParamsFromJson(json); }
// The default is an empty array rather than a null value, so a call without arguments reaches the
// command as an empty parameter list.
UniValue Call(const std::string& method, const UniValue& params = UniValue(UniValue::VARR))
{
    return CallRpc(method, params);
}
// For calls that must be refused; the code and message come back for the test to compare, instead
// of a result.
RpcFailure CallFails(const std::string& method, const UniValue& params) { return CallRpcFails(method, params); }
// The help text is also the message a command answers to a wrong number of arguments, so tests
// compare against this instead of a copied text.
std::string HelpOf(const std::string& method) { return HelpOfRpc(method); }

// Adds quotes but escapes nothing, so it suits hashes, addresses and plain labels, not text with a
// quote or backslash in it.
std::string Q(const std::string& s) { return "\"" + s + "\""; }
// The text form in which the commands take and print a destination; expected answers are built
// through it from the key ids the test holds.
std::string Addr(const CTxDestination& d) { return CKorvaneAddress(d).ToString(); }
// Amounts are integers in the smallest unit, so sums and halves here are exact: with 100000 units
// as 0.001 VT, one VT is 100000000 units and COIN_VT / 2 prints as 0.50000000.
const CAmount COIN_VT = DORNIELS_PER_COIN;
// Each payment built by hand in BuildHistory leaves exactly this much between its inputs and
// outputs, which is why the fee answers can be compared as fixed text.
const CAmount FEE = 100000; // 0.001 VT

// Fixture that adds a foreign key and the shared history to a wallet on a test chain. The wallet
// belongs to the base class; pwalletMain only borrows it between SetUp and TearDown. The tests
// call BuildHistory themselves, because some check the state before it or need no history.
class WalletHistoryRpc : public WalletChainTest
{
protected:
    // Stands for the other party: its private key is kept outside the wallet, so an output to it
    // counts as money sent, until one test lets the wallet watch its script.
    CKey foreignKey;
    // Holds the foreign key alone, so that the receipt can be signed without the wallet ever
    // learning the key.
    CBasicKeyStore foreignStore;
    CScript foreignScript;
    // savings and incoming carry labels of the same name; change1 and change2 carry none, which is
    // how the listings can tell change from a receipt.
    CKeyID savings, incoming, change1, change2;
    // Kept in signed form after BuildHistory, since tests encode them again to compare with the
    // "hex" answer.
    CMutableTransaction txSend, txSelf, txRecv;
    // Filled at the end of BuildHistory and null before it; a test must not use them earlier.
    uint256 idSend, idSelf, idRecv, idOrphan;
    // Saved while block 16 is still active, because CoinbaseValue cannot look the block up once it
    // is disconnected.
    CAmount valueOrphan = 0;

    void SetUp() override
    {
        // Comes first because the lines below need the wallet and chain the base class provides.
        WalletChainTest::SetUp();
        // The command table outlives a single test, so the tables are registered once per process
        // and not again for each fixture. The blockchain commands are needed for gettxout.
        RegisterRpcTablesOnce({RegisterBlockchainRPCCommands, RegisterWalletRPCCommands});
        FollowChain();
        // Keys are taken from this pool by NewKey, so it must be filled before a test asks for
        // one.
        ASSERT_TRUE(wallet->TopUpKeyPool(20));
        // From here on the commands act on this fixture's wallet. It is a plain borrowed pointer
        // and does not keep the wallet alive.
        pwalletMain = wallet.get();
        foreignKey.MakeNewKey(true);
        foreignStore.AddKey(foreignKey);
        foreignScript = GetScriptForDestination(foreignKey.GetPubKey().GetID());
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so that the global never points at a wallet
        // that is gone.
        pwalletMain = nullptr;
        WalletChainTest::TearDown();
    }

    // Takes an unused key from the pool and returns its id. A label puts the address in the
    // address book; without one it stays out, as change does, and the listings then neither name
    // it nor show it as a row of its own.
    CKeyID NewKey(const std::string& label = "")
    {
        LOCK(wallet->cs_wallet);
        CPubKey pub;
        // EXPECT rather than ASSERT, because a fatal googletest assertion needs a function that
        // returns void and this one returns the id.
        EXPECT_TRUE(wallet->GetKeyFromPool(pub));
        if (!label.empty()) wallet->SetAddressBook(pub.GetID(), label, "receive");
        return pub.GetID();
    }
    // Into the pool (the wallet hears of it as from a peer).
    void Pool(const CMutableTransaction& mtx)
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(mtx), false, nullptr))
            << state.GetRejectReason();
    }
    // The transaction passes through the pool first, so the wallet has seen it unconfirmed before
    // the block confirms it. Each call raises the tip by one block.
    void PoolAndMine(const CMutableTransaction& mtx)
    {
        Pool(mtx);
        chain->Mine({mtx});
    }
    // From the active block, so that it still answers once the coin is spent.
    CAmount CoinbaseValue(int h) { return chain->Block(chainActive[h]->GetBlockHash()).vtx[0]->vout[0].nValue; }
    // Signed with the wallet's keys (the builder signs only for its own).
    void SignWithWallet(CMutableTransaction& mtx)
    {
        LOCK(wallet->cs_wallet);
        for (unsigned int i = 0; i < mtx.vin.size(); i++) {
            // The signature needs both the script and the value of the output being spent, and
            // both come from the wallet's copy of the earlier transaction.
            const CTxOut& prev = wallet->mapWallet.at(mtx.vin[i].prevout.hash).tx->vout[mtx.vin[i].prevout.n];
            ASSERT_TRUE(SignSignature(*wallet, prev.scriptPubKey, mtx, i, prev.nValue, SIGHASH_ALL));
        }
    }
    uint256 CoinbaseId(int h) { return chain->CoinbaseOutpoint(h).hash; }

    // The history of the file comment; the tip ends at height 15 with block
    // 16 taken off again, so coinbase 16 is orphaned.
    void BuildHistory()
    {
        // The keys come before the payments because the labels must be in the address book when
        // the wallet's receipts are listed.
        savings = NewKey("savings");
        incoming = NewKey("incoming");
        change1 = NewKey();
        change2 = NewKey();
        // The change below is what is left after payment and fee, so the coinbase must be worth
        // more than 1.001 VT here and more than 2.501 VT for the self-payment.
        const CAmount v1 = CoinbaseValue(1);
        txSend = chain->Spend({chain->CoinbaseOutpoint(1)},
                              {CTxOut(COIN_VT, foreignScript), CTxOut(v1 - COIN_VT - FEE, GetScriptForDestination(change1))});
        PoolAndMine(txSend); // block 13
        const CAmount v2 = CoinbaseValue(2);
        txSelf = chain->Spend({chain->CoinbaseOutpoint(2)},
                              {CTxOut(2 * COIN_VT, GetScriptForDestination(savings)),
                               CTxOut(COIN_VT / 2, GetScriptForDestination(savings)),
                               CTxOut(v2 - 2 * COIN_VT - COIN_VT / 2 - FEE, GetScriptForDestination(change2))});
        PoolAndMine(txSelf); // block 14
        // Built by hand because it spends output 0 of txSend, which belongs to the foreign key
        // that the chain's builder does not sign for.
        txRecv.nVersion = 2;
        txRecv.vin.push_back(CTxIn(COutPoint(CTransaction(txSend).GetHash(), 0)));
        // The fee comes out of the 1 VT received, so the wallet gets 0.999 VT and there is no
        // change.
        txRecv.vout.push_back(CTxOut(COIN_VT - FEE, GetScriptForDestination(incoming)));
        ASSERT_TRUE(SignSignature(foreignStore, foreignScript, txRecv, 0, COIN_VT, SIGHASH_ALL));
        PoolAndMine(txRecv); // block 15
        // Block 16 exists only to be removed again: its coinbase stays in the wallet with no block
        // behind it, which gives the listings an orphan.
        chain->MineEmpty(1);
        // Id and value are read before Disconnect, while height 16 is still part of the active
        // chain.
        idOrphan = CoinbaseId(16);
        valueOrphan = CoinbaseValue(16);
        CValidationState state;
        ASSERT_TRUE(chain->Disconnect(state));
        // Depths in the tests are computed from this height, for example 15 - 13 + 1 = 3
        // confirmations for txSend.
        ASSERT_EQ(chainActive.Height(), 15);
        // The ids are taken from the signed transactions, since a signature in an input is part of
        // what the id covers.
        idSend = CTransaction(txSend).GetHash();
        idSelf = CTransaction(txSelf).GetHash();
        idRecv = CTransaction(txRecv).GetHash();
    }

    // What a refused call must leave as it was.
    std::string Snapshot()
    {
        return Call("listtransactions", J("[\"*\", 1000, 0, true]")).write() + Call("listlockunspent").write() +
               Call("listunspent", J("[0]")).write();
    }
};

// (txid, category, amount) of every entry, in order.
std::vector<std::string> Summary(const UniValue& entries)
{
    std::vector<std::string> out;
    for (const UniValue& e : entries.getValues())
        out.push_back(find_value(e, "txid").get_str().substr(0, 8) + " " + find_value(e, "category").get_str() + " " +
                      find_value(e, "amount").write());
    return out;
}


// The expected counterpart of an entry in Summary; both must keep the same format, or nothing will
// match. The sign is the caller's: sends are passed as negative amounts.
std::string Line(const uint256& id, const std::string& category, CAmount amount)
{
    return id.GetHex().substr(0, 8) + " " + category + " " + ValueFromAmount(amount).write();
}

TEST_F(WalletHistoryRpc, ListTransactionsPagesCategoriesAndOrder)
{
    BuildHistory();
    // The whole history, oldest first, as built: the coinbases of the scan,
    // then each payment before the coinbase of the block that mined it; the
    // self-payment's receipts before its sends, each group by descending
    // output index (the newest-first walk appends sends first, by index,
    // and the page is reversed).
    std::vector<std::string> expected;
    // Appends the expected entry of the coinbase at height h. Depth is 16 - h, so height 5 has
    // depth 11 and is "generate", height 6 has depth 10 and is still "immature". Height 16 takes
    // the saved id and value, as the active chain no longer has it.
    auto coinbase = [&](int h) {
        const std::string category = h == 16 ? "orphan" : (16 - h >= 11 ? "generate" : "immature");
        expected.push_back(Line(h == 16 ? idOrphan : CoinbaseId(h), category, h == 16 ? valueOrphan : CoinbaseValue(h)));
    };
    for (int h = 1; h <= 12; h++) coinbase(h);
    // The change output has no entry of its own; the send shows the 1 VT paid and leaves the fee
    // to its own key.
    expected.push_back(Line(idSend, "send", -COIN_VT));
    coinbase(13);
    // Two labelled outputs give four entries, a receipt and a send for each, while the change to
    // change2 gives none.
    expected.push_back(Line(idSelf, "receive", COIN_VT / 2));
    expected.push_back(Line(idSelf, "receive", 2 * COIN_VT));
    expected.push_back(Line(idSelf, "send", -COIN_VT / 2));
    expected.push_back(Line(idSelf, "send", -2 * COIN_VT));
    coinbase(14);
    expected.push_back(Line(idRecv, "receive", COIN_VT - FEE));
    coinbase(15);
    // The orphan comes last although it has no block, because it was added to the wallet last.
    coinbase(16);

    const UniValue all = Call("listtransactions", J("[\"*\", 1000]"));
    // A fatal check, because the index arithmetic below assumes the list has exactly the expected
    // entries.
    ASSERT_EQ(Summary(all), expected);
    // Sixteen coinbases, one send, four entries of the self-payment and one receipt make 22.
    const int n = expected.size();

    // Every page is the slice of the whole list that ends skip entries
    // before its newest end; counts beyond the history and the largest
    // count do not overflow.
    const std::vector<std::pair<int, int>> pages = {{10, 0}, {1, 0},  {3, 2},  {5, 17},         {10, 19}, {10, 22},
                                                    {10, 25}, {0, 0}, {0, 5},  {2147483647, 1}, {22, 0}};
    // Each pair is a count and a number of newest entries to skip.
    for (const auto& p : pages) {
        const UniValue page = Call("listtransactions", J("[\"*\", " + std::to_string(p.first) + ", " +
                                                         std::to_string(p.second) + "]"));
        // With count 5 and skip 17, end is 5 and begin 0, so the five oldest entries come back.
        // Skip 25 is cut to 22, which makes end 0 and the page empty. For the largest count, 21 -
        // 2147483647 still fits an int and begin becomes 0.
        const int end = n - std::min(p.second, n);
        const int begin = std::max(0, end - p.first);
        EXPECT_EQ(Summary(page), std::vector<std::string>(expected.begin() + begin, expected.begin() + end))
            << p.first << " " << p.second;
    }
    EXPECT_EQ(Call("listtransactions").size(), 10u); // the default count

    // Depth in the long form agrees with the category of every coinbase.
    for (const UniValue& e : all.getValues()) {
        const std::string category = find_value(e, "category").get_str();
        const int conf = find_value(e, "confirmations").get_int();
        // The remaining categories, send and receive, come from ordinary payments and must not be
        // flagged as generated.
        const bool fCoinbase = category == "generate" || category == "immature" || category == "orphan";
        EXPECT_EQ(find_value(e, "generated").isTrue(), fCoinbase);
        if (fCoinbase) {
            // The limits mirror the ones used to build the expected list, but start from the depth
            // the command reports, so category and confirmations are checked against each other.
            EXPECT_EQ(category, conf < 1 ? "orphan" : conf <= 10 ? "immature" : "generate") << conf;
        }
    }

    // The account filter: a label's receipts only; "" the unlabelled
    // receipts and the sends of the default account.
    const UniValue saved = Call("listtransactions", J("[\"savings\", 100]"));
    // Positions 14 and 15 are the two receipts of the self-payment. Its sends are left out
    // although they pay the same labelled address.
    EXPECT_EQ(Summary(saved), std::vector<std::string>(expected.begin() + 14, expected.begin() + 16));
    EXPECT_EQ(find_value(saved[0], "label").get_str(), "savings");
    EXPECT_EQ(find_value(saved[0], "address").get_str(), Addr(savings));
    // Sixteen coinbases, which pay an unlabelled key, and three sends: one to the foreign key and
    // two from the self-payment.
    EXPECT_EQ(Call("listtransactions", J("[\"\", 100]")).size(), 16u + 3u);
    EXPECT_EQ(Call("listtransactions", J("[\"nobody\", 100]")).write(), "[]");

    // A confirmed send in the long form, key by key in order.
    const UniValue& send = all[12];
    // Position 12 follows the twelve coinbases of the starting chain. There is no "label" key, as
    // the foreign address is not in the address book.
    std::vector<std::string> keys = send.getKeys();
    EXPECT_EQ(keys, (std::vector<std::string>{"account", "address", "category", "amount", "vout", "fee",
                                              "confirmations", "blockhash", "blockindex", "blocktime", "txid",
                                              "walletconflicts", "time", "timereceived", "qep125-replaceable",
                                              "abandoned"}));
    EXPECT_EQ(find_value(send, "address").get_str(), Addr(foreignKey.GetPubKey().GetID()));
    // The fee is reported as a negative amount, like the send itself.
    EXPECT_EQ(find_value(send, "fee").write(), ValueFromAmount(-FEE).write());
    EXPECT_EQ(find_value(send, "confirmations").get_int(), 3);
    EXPECT_EQ(find_value(send, "blockhash").get_str(), chainActive[13]->GetBlockHash().GetHex());
    // Position 0 of a block is its coinbase, so the single payment mined with it sits at 1.
    EXPECT_EQ(find_value(send, "blockindex").get_int(), 1);
    EXPECT_EQ(find_value(send, "blocktime").get_int64(), chainActive[13]->GetBlockTime());
    EXPECT_EQ(find_value(send, "qep125-replaceable").get_str(), "no");
    EXPECT_FALSE(find_value(send, "abandoned").get_bool());
    // The orphan: no block keys, "trusted" instead.
    const UniValue& orphan = all[n - 1];
    // find_value answers null for a key that is not there, which is how absence is tested
    // throughout.
    EXPECT_TRUE(find_value(orphan, "blockhash").isNull());
    EXPECT_FALSE(find_value(orphan, "trusted").get_bool());
    EXPECT_EQ(find_value(orphan, "confirmations").get_int(), 0);
}

TEST_F(WalletHistoryRpc, GetTransactionOfASendAReceiptAndASelfPayment)
{
    BuildHistory();
    const UniValue send = Call("gettransaction", J("[" + Q(idSend.GetHex()) + "]"));
    // The net amount leaves the fee out: the wallet is 1.001 VT poorer, shown as -1 here and
    // -0.001 under "fee".
    EXPECT_EQ(find_value(send, "amount").write(), "-1.00000000");
    EXPECT_EQ(find_value(send, "fee").write(), "-0.00100000");
    EXPECT_EQ(find_value(send, "confirmations").get_int(), 3);
    EXPECT_EQ(find_value(send, "txid").get_str(), idSend.GetHex());
    // Compares the full signed transaction, so the wallet must have stored it unchanged.
    EXPECT_EQ(find_value(send, "hex").get_str(), EncodeHexTx(CTransaction(txSend)));
    const UniValue& details = find_value(send, "details");
    ASSERT_EQ(details.size(), 1u);
    // Compared as text to pin down key order and the eight decimals as well. The fee is repeated
    // in the send's own entry.
    EXPECT_EQ(details[0].write(), "{\"account\":\"\",\"address\":\"" + Addr(foreignKey.GetPubKey().GetID()) +
                                      "\",\"category\":\"send\",\"amount\":-1.00000000,\"vout\":0,"
                                      "\"fee\":-0.00100000,\"abandoned\":false}");
    std::vector<std::string> keys = send.getKeys();
    EXPECT_EQ(keys.front(), "amount");
    EXPECT_EQ(keys.back(), "hex");
    // "0x" in front is read past.
    EXPECT_EQ(Call("gettransaction", J("[\"0x" + idSend.GetHex() + "\"]")).write(), send.write());

    // A receipt: its value, no fee.
    const UniValue recv = Call("gettransaction", J("[" + Q(idRecv.GetHex()) + "]"));
    EXPECT_EQ(find_value(recv, "amount").write(), ValueFromAmount(COIN_VT - FEE).write());
    // The wallet did not fund this transaction, so the key is missing altogether and is not a
    // zero.
    EXPECT_TRUE(find_value(recv, "fee").isNull());
    ASSERT_EQ(find_value(recv, "details").size(), 1u);
    EXPECT_EQ(find_value(find_value(recv, "details")[0], "category").get_str(), "receive");
    EXPECT_EQ(find_value(find_value(recv, "details")[0], "label").get_str(), "incoming");

    // Paying oneself: nothing but the fee leaves; sends then receipts.
    const UniValue self = Call("gettransaction", J("[" + Q(idSelf.GetHex()) + "]"));
    // Change and both labelled outputs come back to the wallet, so once the fee is set aside the
    // balance of inputs and outputs is zero.
    EXPECT_EQ(find_value(self, "amount").write(), "0.00000000");
    EXPECT_EQ(find_value(self, "fee").write(), "-0.00100000");
    std::vector<std::string> categories;
    for (const UniValue& d : find_value(self, "details").getValues()) categories.push_back(find_value(d, "category").get_str());
    // The opposite order to listtransactions, whose page is reversed after it is collected; the
    // order here is the one in which entries are gathered.
    EXPECT_EQ(categories, (std::vector<std::string>{"send", "send", "receive", "receive"}));
}

TEST_F(WalletHistoryRpc, ListSinceBlockFromTipForkAndTargets)
{
    BuildHistory();
    // An unconfirmed payment in the pool.
    const CMutableTransaction txPool = chain->Spend(
        {chain->CoinbaseOutpoint(3)}, {CTxOut(CoinbaseValue(3) - FEE, GetScriptForDestination(NewKey("pooled")))});
    // Pooled but not mined, so the payment has 0 confirmations in the whole test and the tip stays
    // at 15.
    Pool(txPool);
    const uint256 idPool = CTransaction(txPool).GetHash();
    // A set, because one transaction can have several entries: the four of the self-payment count
    // once. Order is left to the other tests.
    auto ids = [](const UniValue& r) {
        std::set<std::string> out;
        for (const UniValue& e : find_value(r, "transactions").getValues()) out.insert(find_value(e, "txid").get_str());
        return out;
    };
    const std::string tip = chainActive.Tip()->GetBlockHash().GetHex();

    // Without a block, or with one that is unknown: everything, and the tip.
    const UniValue everything = Call("listsinceblock");
    // Without a target depth the block returned is the tip itself, the one with a single
    // confirmation.
    EXPECT_EQ(find_value(everything, "lastblock").get_str(), tip);
    EXPECT_EQ(find_value(everything, "transactions").size(), 22u + 2u); // the pool payment's send and receipt
    // An unknown block is not an error here: an empty string, text that is no hash and a
    // well-formed hash of no known block are treated alike.
    for (const std::string& arg : {std::string("\"\""), std::string("\"nonsense\""), Q(uint256S("77").GetHex())})
        EXPECT_EQ(Call("listsinceblock", J("[" + arg + "]")).write(), everything.write()) << arg;
    // Arguments after the third are ignored.
    EXPECT_EQ(Call("listsinceblock", J("[null, 1, false, 4, 5]")).write(), everything.write());

    // From the tip: only what is not confirmed (the pool payment, the orphan).
    EXPECT_EQ(ids(Call("listsinceblock", J("[" + Q(tip) + "]"))),
              (std::set<std::string>{idPool.GetHex(), idOrphan.GetHex()}));
    // Held in a local so that the entries the loop walks live as long as the loop.
    const UniValue sinceTip = Call("listsinceblock", J("[" + Q(tip) + "]"));
    for (const UniValue& e : find_value(sinceTip, "transactions").getValues())
        EXPECT_LT(find_value(e, "confirmations").get_int(), 1);

    // From block 13: blocks 14 and 15 and the unconfirmed.
    const std::set<std::string> after13 = {idSelf.GetHex(), CoinbaseId(14).GetHex(), idRecv.GetHex(),
                                           CoinbaseId(15).GetHex(), idOrphan.GetHex(), idPool.GetHex()};
    const CBlockIndex* b13 = chainActive[13];
    EXPECT_EQ(ids(Call("listsinceblock", J("[" + Q(b13->GetBlockHash().GetHex()) + "]"))), after13);
    // A side branch off block 13 lists from the fork point.
    BlockOptions opts;
    // Makes the new block a second child of block 13, at height 14 beside the active one.
    opts.pprev = b13;
    const CBlock fork = chain->MakeBlock({}, opts);
    CValidationState state;
    // The branch is accepted but shorter than the active chain, so it must not become active; the
    // height check after it confirms that.
    ASSERT_TRUE(chain->Submit(fork, state));
    ASSERT_EQ(chainActive.Height(), 15);
    // The fork block is not in the active chain, so listing starts after the last block both
    // branches share, which is 13. The answer equals the one for block 13 itself.
    EXPECT_EQ(ids(Call("listsinceblock", J("[" + Q(fork.GetHash().GetHex()) + "]"))), after13);

    // "lastblock": the block with target_confirmations confirmations.
    EXPECT_EQ(find_value(Call("listsinceblock", J("[null, 6]")), "lastblock").get_str(),
              chainActive[10]->GetBlockHash().GetHex());
    // With the tip at 15, a block at height h has 16 - h confirmations: 6 gives height 10 and 16
    // gives the genesis block. A target of 17 lies below the chain and answers the null hash.
    EXPECT_EQ(find_value(Call("listsinceblock", J("[null, 16]")), "lastblock").get_str(),
              chainActive.Genesis()->GetBlockHash().GetHex());
    EXPECT_EQ(find_value(Call("listsinceblock", J("[null, 17]")), "lastblock").get_str(), uint256().GetHex());
}

TEST_F(WalletHistoryRpc, ListUnspentAgainstGetTxOutAndLocks)
{
    BuildHistory();
    // Expected at one confirmation or more: the mature, unspent coinbases
    // (3 to 5), both changes, the two receipts at "savings" and the one at
    // "incoming".
    std::set<std::string> expected = {CoinbaseId(3).GetHex() + ":0", CoinbaseId(4).GetHex() + ":0",
                                      CoinbaseId(5).GetHex() + ":0", idSend.GetHex() + ":1",
                                      idSelf.GetHex() + ":0",       idSelf.GetHex() + ":1",
                                      idSelf.GetHex() + ":2",       idRecv.GetHex() + ":0"};
    const UniValue list = Call("listunspent");
    std::set<std::string> got;
    // Each listed coin is looked up in the chain's own set of unspent outputs, so the wallet's
    // value, script, address and depth are checked against a source that does not depend on the
    // wallet.
    for (const UniValue& e : list.getValues()) {
        const std::string txid = find_value(e, "txid").get_str();
        const int vout = find_value(e, "vout").get_int();
        got.insert(txid + ":" + std::to_string(vout));
        const UniValue out = Call("gettxout", J("[" + Q(txid) + ", " + std::to_string(vout) + ", true]"));
        // Fatal, since the fields read below would be missing if the chain did not have the
        // output.
        ASSERT_TRUE(out.isObject()) << txid << ":" << vout;
        EXPECT_EQ(find_value(out, "value").write(), find_value(e, "amount").write());
        EXPECT_EQ(find_value(find_value(out, "scriptPubKey"), "hex").get_str(), find_value(e, "scriptPubKey").get_str());
        EXPECT_EQ(find_value(out, "confirmations").get_int(), find_value(e, "confirmations").get_int());
        EXPECT_EQ(find_value(find_value(out, "scriptPubKey"), "addresses")[0].get_str(),
                  find_value(e, "address").get_str());
        EXPECT_TRUE(find_value(e, "spendable").get_bool());
        EXPECT_TRUE(find_value(e, "solvable").get_bool());
        const UniValue& account = find_value(e, "account");
        // Outputs 0 and 1 of the self-payment go to "savings" and output 2 is its change, which
        // has no label and so no account key, like the coinbases.
        if (txid == idSelf.GetHex() && vout < 2) EXPECT_EQ(account.get_str(), "savings");
        else if (txid == idRecv.GetHex()) EXPECT_EQ(account.get_str(), "incoming");
        else EXPECT_TRUE(account.isNull()) << txid;
    }
    // Coinbases 1 and 2 and output 0 of txSend are spent, and coinbases 6 to 15 are not mature at
    // depth 10 or less, so none of them may appear.
    EXPECT_EQ(got, expected);

    // Filters: an address (nulls take the defaults), a depth window, an
    // empty window.
    EXPECT_EQ(Call("listunspent", J("[null, null, [" + Q(Addr(savings)) + "]]")).size(), 2u);
    // An empty address array means no filter, not a filter that lets nothing through.
    EXPECT_EQ(Call("listunspent", J("[1, 9999999, []]")).size(), expected.size());
    // Three outputs of the self-payment at depth 2 and the receipt at depth 1. The coinbases of
    // the same blocks are in the window too but not mature.
    EXPECT_EQ(Call("listunspent", J("[1, 2]")).size(), 4u); // the outputs of blocks 14 and 15
    // A minimum above the maximum is accepted and simply matches nothing.
    EXPECT_EQ(Call("listunspent", J("[5, 4]")).write(), "[]");

    // A locked outpoint disappears and comes back.
    const std::string lockOne = "[{\"txid\":" + Q(idRecv.GetHex()) + ",\"vout\":0}]";
    // The first argument is "unlock", so false locks.
    EXPECT_TRUE(Call("lockunspent", J("[false, " + lockOne + "]")).get_bool());
    EXPECT_TRUE(Call("lockunspent", J("[false, " + lockOne + "]")).get_bool()); // twice: one entry
    EXPECT_EQ(Call("listlockunspent").write(), "[{\"txid\":" + Q(idRecv.GetHex()) + ",\"vout\":0}]");
    EXPECT_EQ(Call("listunspent").size(), expected.size() - 1);
    // The locked coin was the one coin at "incoming", so the address filter now finds nothing.
    EXPECT_TRUE(Call("listunspent", J("[null, null, [" + Q(Addr(incoming)) + "]]")).empty());
    EXPECT_TRUE(Call("lockunspent", J("[true, " + lockOne + "]")).get_bool());
    EXPECT_EQ(Call("listlockunspent").write(), "[]");
    EXPECT_EQ(Call("listunspent").size(), expected.size());
    // Unknown outpoints lock too; false alone changes nothing; true alone
    // unlocks all; an empty array changes nothing even with true.
    const std::string unknown = "[{\"txid\":" + Q(uint256S("ab").GetHex()) + ",\"vout\":7,\"extra\":1}]";
    // Index 7 of a transaction nobody has made is accepted, and the extra key in the object is
    // passed over.
    EXPECT_TRUE(Call("lockunspent", J("[false, " + unknown + "]")).get_bool());
    EXPECT_TRUE(Call("lockunspent", J("[false]")).get_bool());
    EXPECT_TRUE(Call("lockunspent", J("[true, []]")).get_bool());
    // Still one lock after the two calls above: neither a bare false nor true with an empty array
    // touched it. The distinction matters, as true with the array left out releases everything.
    EXPECT_EQ(Call("listlockunspent").size(), 1u);
    EXPECT_TRUE(Call("lockunspent", J("[true]")).get_bool());
    EXPECT_EQ(Call("listlockunspent").write(), "[]");

    // The elements before a bad one stay applied.
    const RpcFailure f = CallFails(
        "lockunspent", J("[false, [{\"txid\":" + Q(idRecv.GetHex()) + ",\"vout\":0}, {\"txid\":\"ab\",\"vout\":-1}]]"));
    // The second element has a bad txid and a negative vout, and the vout is what the message
    // names, so it is checked first.
    EXPECT_EQ(f.code, -8);
    EXPECT_EQ(f.message, "Invalid parameter, vout must be positive");
    // The list is not rolled back when a later element fails, so a caller that gets an error must
    // look at the locks again.
    EXPECT_EQ(Call("listlockunspent").write(), "[{\"txid\":" + Q(idRecv.GetHex()) + ",\"vout\":0}]");
}

TEST_F(WalletHistoryRpc, AbandoningAnUnbroadcastPaymentFreesItsInputs)
{
    BuildHistory();
    // With broadcasting off, CommitTransaction stores the payment without putting it in the pool.
    // That is the state abandoning needs, so the test makes no sense otherwise.
    ASSERT_FALSE(wallet->GetBroadcastTransactions());
    CWalletTx wtx;
    {
        CReserveKey reserve(wallet.get());
        CAmount nFee = 0;
        int nChangePos = -1;
        std::string error;
        // Coin selection and change are the wallet's choice here, so the test reads the inputs
        // back from the result and assumes none.
        ASSERT_TRUE(wallet->CreateTransaction({{foreignScript, 3 * COIN_VT, false}}, wtx, reserve, nFee, nChangePos,
                                              error))
            << error;
        CValidationState state;
        ASSERT_TRUE(wallet->CommitTransaction(wtx, reserve, nullptr, state));
    }
    const uint256 id = wtx.GetHash();
    ASSERT_FALSE(wtx.InMempool());
    // In the same "txid:index" form that the lambda below builds, so the two sets can be compared
    // directly.
    std::set<std::string> inputs;
    for (const CTxIn& in : wtx.tx->vin) inputs.insert(in.prevout.hash.GetHex() + ":" + std::to_string(in.prevout.n));
    // Asks the command anew on each call, so the answer reflects the wallet at that moment.
    auto unspent = [&] {
        std::set<std::string> out;
        const UniValue list = Call("listunspent");
        for (const UniValue& e : list.getValues())
            out.insert(find_value(e, "txid").get_str() + ":" + std::to_string(find_value(e, "vout").get_int()));
        return out;
    };
    // Returns one flag per entry of the payment. The expected vectors hold a single flag, so they
    // also check that the change has no entry of its own.
    auto sendsAbandoned = [&] {
        std::vector<bool> out;
        const UniValue list = Call("listtransactions", J("[\"*\", 1000]"));
        for (const UniValue& e : list.getValues())
            if (find_value(e, "txid").get_str() == id.GetHex()) out.push_back(find_value(e, "abandoned").get_bool());
        return out;
    };
    for (const std::string& in : inputs) EXPECT_EQ(unspent().count(in), 0u) << in;
    EXPECT_EQ(sendsAbandoned(), std::vector<bool>{false});

    // Neither a pool transaction nor a confirmed one can be abandoned.
    const CMutableTransaction txPool = chain->Spend({chain->CoinbaseOutpoint(4)}, {CTxOut(CoinbaseValue(4) - FEE, foreignScript)});
    Pool(txPool);
    // The pooled payment is at depth 0 and could still be mined; txSend is already in a block.
    // Both get the same code and message.
    for (const uint256& other : {CTransaction(txPool).GetHash(), idSend}) {
        const std::string before = Snapshot();
        const RpcFailure f = CallFails("abandontransaction", J("[" + Q(other.GetHex()) + "]"));
        EXPECT_EQ(f.code, -5);
        EXPECT_EQ(f.message, "Transaction not eligible for abandonment");
        EXPECT_EQ(Snapshot(), before);
    }

    EXPECT_TRUE(Call("abandontransaction", J("[" + Q(id.GetHex()) + "]")).isNull());
    const std::set<std::string> after = unspent();
    // The coins return to the list at once, without a block. This holds while the payment's inputs
    // do not include coinbase 4, which the pooled payment spends.
    for (const std::string& in : inputs) EXPECT_EQ(after.count(in), 1u) << in;
    EXPECT_EQ(sendsAbandoned(), std::vector<bool>{true});
    const UniValue tx = Call("gettransaction", J("[" + Q(id.GetHex()) + "]"));
    // Abandoning does not remove the transaction: it can still be queried, with no confirmations
    // and not trusted.
    EXPECT_EQ(find_value(tx, "confirmations").get_int(), 0);
    EXPECT_FALSE(find_value(tx, "trusted").get_bool());
    // Once more: nothing changes.
    const std::string before = Snapshot();
    // Repeating the call on an abandoned transaction is accepted and answers null again, unlike
    // the pooled and confirmed ones above.
    EXPECT_TRUE(Call("abandontransaction", J("[" + Q(id.GetHex()) + "]")).isNull());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WalletHistoryRpc, ReceivedListingsAndGroupingsAfterATwoInputSpend)
{
    // Asked before BuildHistory, when the wallet holds nothing but coinbases.
    EXPECT_EQ(Call("listreceivedbyaddress").write(), "[]"); // coinbases are never tallied
    BuildHistory();
    const CKeyID payee = foreignKey.GetPubKey().GetID();
    {
        LOCK(wallet->cs_wallet);
        // The payee is in the address book but its key is not in the wallet, so it may appear as
        // an empty row and must never show an amount.
        wallet->SetAddressBook(payee, "payee", "send");
    }
    // Two confirmations for the self-payment and one for the receipt. They hold until PoolAndMine
    // below adds a block.
    const int confSelf = 2, confRecv = 1; // blocks 14 and 15 of a tip at 15

    // The expected rows, in address-book order (key ids by their bytes).
    std::map<CKeyID, std::string> rows;
    // The amount is 2 + 0.5 VT. The transaction id is listed once per output, hence twice here,
    // and not once per transaction.
    rows[savings] = "{\"address\":" + Q(Addr(savings)) + ",\"account\":\"savings\",\"amount\":2.50000000,"
                    "\"confirmations\":" + std::to_string(confSelf) + ",\"label\":\"savings\",\"txids\":[" +
                    Q(idSelf.GetHex()) + "," + Q(idSelf.GetHex()) + "]}";
    rows[incoming] = "{\"address\":" + Q(Addr(incoming)) + ",\"account\":\"incoming\",\"amount\":0.99900000,"
                     "\"confirmations\":" + std::to_string(confRecv) + ",\"label\":\"incoming\",\"txids\":[" +
                     Q(idRecv.GetHex()) + "]}";
    // Builds the expected listing by walking the address book, so rows follow the wallet's order
    // whatever bytes the random keys have. With fEmpty, addresses without receipts get a zero row;
    // otherwise they are skipped.
    auto joined = [&](bool fEmpty) {
        std::string out = "[";
        LOCK(wallet->cs_wallet);
        for (const auto& item : wallet->mapAddressBook) {
            // The reference form of boost::get throws for another kind of destination, so this
            // relies on the address book holding key ids alone.
            const CKeyID& id = boost::get<CKeyID>(item.first);
            std::string row = rows.count(id) ? rows[id] : "";
            if (row.empty() && !fEmpty) continue;
            if (row.empty())
                row = "{\"address\":" + Q(Addr(id)) + ",\"account\":" + Q(item.second.name) +
                      ",\"amount\":0.00000000,\"confirmations\":0,\"label\":" + Q(item.second.name) + ",\"txids\":[]}";
            // The text starts as a single bracket, so a comma is added from the second row on.
            out += (out.size() > 1 ? "," : "") + row;
        }
        return out + "]";
    };
    EXPECT_EQ(Call("listreceivedbyaddress").write(), joined(false));
    EXPECT_EQ(Call("listreceivedbyaddress", J("[1, true]")).write(), joined(true));
    EXPECT_EQ(Call("listreceivedbyaddress", J("[2]")).size(), 1u); // the receipt of block 15 is too shallow
    // Account rows come in order of their names, so this text can be fixed, unlike the address
    // rows above.
    EXPECT_EQ(Call("listreceivedbyaccount", J("[1, true]")).write(),
              "[{\"account\":\"incoming\",\"amount\":0.99900000,\"confirmations\":1},"
              "{\"account\":\"payee\",\"amount\":0.00000000,\"confirmations\":0},"
              "{\"account\":\"savings\",\"amount\":2.50000000,\"confirmations\":2}]");

    // Spending "savings" (output 0) and "incoming" together, change to a
    // new key, links the three.
    const CKeyID change3 = NewKey();
    // The inputs are 2 VT and 0.999 VT. After 1 VT to the payee and the fee, 1.998 VT is left for
    // change3.
    const CAmount nIn = 2 * COIN_VT + COIN_VT - FEE;
    CMutableTransaction two =
        chain->Spend({COutPoint(idSelf, 0), COutPoint(idRecv, 0)},
                     {CTxOut(COIN_VT, foreignScript), CTxOut(nIn - COIN_VT - FEE, GetScriptForDestination(change3))});
    // Both inputs pay keys from the wallet's pool, which the chain's builder does not hold, so it
    // cannot complete their signatures.
    SignWithWallet(two);
    PoolAndMine(two);
    const UniValue groups = Call("listaddressgroupings");
    const std::string linked = "[[" + Q(Addr(savings)) + ",0.50000000,\"savings\"],[" + Q(Addr(incoming)) +
                               ",0.00000000,\"incoming\"],[" + Q(Addr(change3)) + "," +
                               ValueFromAmount(nIn - COIN_VT - FEE).write() + "]]";
    std::vector<std::string> linkedSorted = {Addr(savings), Addr(incoming), Addr(change3)};
    // Set when the group with "savings" is met. Without it, the checks inside the loop would pass
    // unnoticed if no such group were listed.
    bool found = false;
    std::set<std::string> seen;
    for (const UniValue& g : groups.getValues()) {
        std::set<std::string> members;
        for (const UniValue& a : g.getValues()) members.insert(a[0].get_str());
        // Inserting fails for an address already seen in an earlier group, which checks that the
        // groups do not overlap.
        for (const std::string& m : members) EXPECT_TRUE(seen.insert(m).second) << m << " in two groups";
        if (!members.count(Addr(savings))) continue;
        found = true;
        EXPECT_EQ(members, std::set<std::string>(linkedSorted.begin(), linkedSorted.end()));
        // In destination order, which for key ids is their byte order.
        std::map<CKeyID, std::string> byId = {{savings, "[" + Q(Addr(savings)) + ",0.50000000,\"savings\"]"},
                                              {incoming, "[" + Q(Addr(incoming)) + ",0.00000000,\"incoming\"]"},
                                              {change3, "[" + Q(Addr(change3)) + "," +
                                                            ValueFromAmount(nIn - COIN_VT - FEE).write() + "]"}};
        std::string want = "[";
        for (const auto& item : byId) want += (want.size() > 1 ? "," : "") + item.second;
        EXPECT_EQ(g.write(), want + "]");
    }
    EXPECT_TRUE(found) << groups.write();
    EXPECT_EQ(seen.count(Addr(payee)), 0u); // not the wallet's
    // The change of the first payment is grouped although it has no label, so grouping does not
    // depend on the address book.
    EXPECT_EQ(seen.count(Addr(change1)), 1u);
}

TEST_F(WalletHistoryRpc, BadInputFailsExactlyAndChangesNothing)
{
    BuildHistory();
    const CMutableTransaction txPool = chain->Spend({chain->CoinbaseOutpoint(5)}, {CTxOut(CoinbaseValue(5) - FEE, foreignScript)});
    // Puts a transaction in the pool for the case that tries to abandon it; it must be there
    // before the table is used.
    Pool(txPool);
    const std::string id = Q(idSend.GetHex());
    const std::string addr = Q(Addr(savings));
    // One refused call: the command, its parameters as JSON text, and the exact code and message
    // expected.
    struct Case {
        const char* method;
        std::string params;
        int code;
        std::string message;
    };
    // The help texts are fetched while the table is built, so pwalletMain must be set by then.
    // Type errors do not share one code: listtransactions answers -1 and listunspent -3 to a
    // string where a number belongs. A "0x" prefix that gettransaction accepts is refused by
    // lockunspent.
    const std::vector<Case> cases = {
        {"listtransactions", "[\"*\", -1]", -8, "Negative count"},
        {"listtransactions", "[\"*\", 1, -1]", -8, "Negative from"},
        {"listtransactions", "[\"*\", \"1\"]", -1, "JSON value is not an integer as expected"},
        {"listtransactions", "[1]", -1, "JSON value is not a string as expected"},
        {"listtransactions", "[\"*\", 1, 0, 1]", -1, "JSON value is not a boolean as expected"},
        {"listtransactions", "[\"*\", 1, 0, true, 5]", -1, HelpOf("listtransactions")},
        {"listsinceblock", "[null, 0]", -8, "Invalid parameter"},
        {"listsinceblock", "[null, -1]", -8, "Invalid parameter"},
        {"listsinceblock", "[5]", -1, "JSON value is not a string as expected"},
        {"listsinceblock", "[null, \"6\"]", -1, "JSON value is not an integer as expected"},
        {"gettransaction", "[" + Q(uint256S("1234").GetHex()) + "]", -5, "Invalid or non-wallet transaction id"},
        {"gettransaction", "[5]", -1, "JSON value is not a string as expected"},
        {"gettransaction", "[" + id + ", 1]", -1, "JSON value is not a boolean as expected"},
        {"gettransaction", "[]", -1, HelpOf("gettransaction")},
        {"listunspent", "[\"1\"]", -3, "Expected type number, got string"},
        {"listunspent", "[1.5]", -1, "JSON integer out of range"},
        {"listunspent", "[1, \"9\"]", -3, "Expected type number, got string"},
        {"listunspent", "[1, 9, " + addr + "]", -3, "Expected type array, got string"},
        {"listunspent", "[1, 9, [" + addr + ", " + addr + "]]", -8,
         "Invalid parameter, duplicated address: " + Addr(savings)},
        {"listunspent", "[1, 9, [\"notanaddress\"]]", -5, "Invalid Vestralon address: notanaddress"},
        {"listunspent", "[1, 9, [7]]", -1, "JSON value is not a string as expected"},
        {"listunspent", "[1, 9, [], 1]", -3, "Expected type bool, got number"},
        {"listunspent", "[1, 9, [], true, 5]", -1, HelpOf("listunspent")},
        {"lockunspent", "[\"true\"]", -3, "Expected type bool, got string"},
        {"lockunspent", "[null]", -3, "Expected type bool, got null"},
        {"lockunspent", "[false, {}]", -3, "Expected type array, got object"},
        {"lockunspent", "[false, [1]]", -8, "Invalid parameter, expected object"},
        {"lockunspent", "[false, [{}]]", -3, "Missing txid"},
        {"lockunspent", "[false, [{\"txid\":" + id + "}]]", -3, "Missing vout"},
        {"lockunspent", "[false, [{\"txid\":1,\"vout\":0}]]", -3, "Expected type string for txid, got number"},
        {"lockunspent", "[false, [{\"txid\":" + id + ",\"vout\":\"0\"}]]", -3,
         "Expected type number for vout, got string"},
        {"lockunspent", "[false, [{\"txid\":\"0x" + idSend.GetHex() + "\",\"vout\":0}]]", -8,
         "Invalid parameter, expected hex txid"},
        {"lockunspent", "[false, [{\"txid\":\"abc\",\"vout\":0}]]", -8, "Invalid parameter, expected hex txid"},
        {"lockunspent", "[false, [{\"txid\":" + id + ",\"vout\":-1}]]", -8, "Invalid parameter, vout must be positive"},
        {"lockunspent", "[false, [{\"txid\":" + id + ",\"vout\":1.5}]]", -1, "JSON integer out of range"},
        {"lockunspent", "[]", -1, HelpOf("lockunspent")},
        {"listlockunspent", "[1]", -1, HelpOf("listlockunspent")},
        {"abandontransaction", "[" + Q(uint256S("1234").GetHex()) + "]", -5, "Invalid or non-wallet transaction id"},
        {"abandontransaction", "[" + Q(CTransaction(txPool).GetHash().GetHex()) + "]", -5,
         "Transaction not eligible for abandonment"},
        {"abandontransaction", "[" + id + "]", -5, "Transaction not eligible for abandonment"},
        {"abandontransaction", "[1]", -1, "JSON value is not a string as expected"},
        {"abandontransaction", "[" + id + ", 1]", -1, HelpOf("abandontransaction")},
        {"resendwallettransactions", "[]", -31, "Error: Peer-to-peer functionality missing or disabled"},
        {"resendwallettransactions", "[1]", -1, HelpOf("resendwallettransactions")},
        {"listreceivedbyaddress", "[\"1\"]", -1, "JSON value is not an integer as expected"},
        {"listreceivedbyaddress", "[1, 1]", -1, "JSON value is not a boolean as expected"},
        {"listreceivedbyaccount", "[1, false, \"yes\"]", -1, "JSON value is not a boolean as expected"},
        {"listreceivedbyaddress", "[1, false, false, 4]", -1, HelpOf("listreceivedbyaddress")},
        {"listreceivedbyaccount", "[1, false, false, 4]", -1, HelpOf("listreceivedbyaccount")},
    };
    // The resendwallettransactions case expects the missing-network error, which needs the global
    // connection manager to be unset.
    ASSERT_FALSE(g_connman);
    for (const Case& c : cases) {
        // Guards against a HelpOf that found no help: an empty expected message would be a mistake
        // in the table, not an answer to look for.
        ASSERT_FALSE(c.message.empty()) << c.method;
        const std::string before = Snapshot();
        const RpcFailure f = CallFails(c.method, J(c.params));
        EXPECT_EQ(f.code, c.code) << c.method << " " << c.params;
        EXPECT_EQ(f.message, c.message) << c.method << " " << c.params;
        // The bad lockunspent cases have no good element in front of the bad one, so here nothing
        // may be locked even though that command applies its elements one by one.
        EXPECT_EQ(Snapshot(), before) << c.method << " " << c.params;
    }
    // listaddressgroupings ignores arguments.
    EXPECT_EQ(Call("listaddressgroupings", J("[1, 2]")).write(), Call("listaddressgroupings").write());
}

TEST_F(WalletHistoryRpc, WithoutAWalletTheCommandsAreDisabled)
{
    // Takes the wallet away from the commands while the fixture still owns it; TearDown clears the
    // pointer again without harm.
    pwalletMain = nullptr;
    for (const char* method : {"listtransactions", "listsinceblock", "gettransaction", "listunspent", "lockunspent",
                               "listlockunspent", "abandontransaction", "resendwallettransactions",
                               "listreceivedbyaddress", "listreceivedbyaccount", "listaddressgroupings"}) {
        // The same empty parameters serve for each command, as the missing wallet is reported
        // before arguments are counted: gettransaction with none would otherwise answer -1 and its
        // help text.
        const RpcFailure f = CallFails(method, J("[]"));
        EXPECT_EQ(f.code, -32601) << method;
        EXPECT_EQ(f.message, "Method not found (disabled)") << method;
        EXPECT_EQ(HelpOf(method), "") << method; // a help request answers null
    }
}

// The entries of one transaction in a listing, in order.
std::vector<std::string> EntriesOf(const UniValue& list, const uint256& id)
{
    std::vector<std::string> out;
    for (const UniValue& e : list.getValues()) {
        if (find_value(e, "txid").get_str() != id.GetHex()) continue;
        const UniValue& w = find_value(e, "involvesWatchonly");
        out.push_back(find_value(e, "category").get_str() + " " + find_value(e, "amount").write() +
                      (w.isNull() ? "" : " watch"));
    }
    return out;
}

TEST_F(WalletHistoryRpc, ConflictedPaymentKeepsItsSendsAndCannotBeAbandoned)
{
    BuildHistory();
    const CAmount v3 = CoinbaseValue(3);
    const CMutableTransaction txA = chain->Spend({chain->CoinbaseOutpoint(3)}, {CTxOut(v3 - FEE, foreignScript)});
    // Gives txA to the wallet alone. In the pool it would be in the way of the block, which
    // carries another spend of the same coin.
    Commit(txA);
    const CMutableTransaction txB =
        chain->Spend({chain->CoinbaseOutpoint(3)}, {CTxOut(v3 - 2 * FEE, GetScriptForDestination(NewKey("back")))});
    // Mining txB settles the conflict: txA can no longer confirm on this chain. Its output pays a
    // wallet key, so the wallet holds both sides.
    chain->Mine({txB});
    const uint256 idA = CTransaction(txA).GetHash(), idB = CTransaction(txB).GetHash();

    const UniValue all = Call("listtransactions", J("[\"*\", 1000]"));
    // FEE - v3 is the amount sent, v3 - FEE, with a minus sign. The entry stays in the history
    // although the payment lost.
    EXPECT_EQ(EntriesOf(all, idA), std::vector<std::string>{"send " + ValueFromAmount(FEE - v3).write()});
    const UniValue a = Call("gettransaction", J("[" + Q(idA.GetHex()) + "]"));
    // A negative depth marks a conflict with a block, in contrast to 0 for a payment that is
    // merely unconfirmed.
    EXPECT_LT(find_value(a, "confirmations").get_int(), 0);
    // The relation is reported from both sides, the confirmed winner naming the loser as well.
    EXPECT_EQ(find_value(a, "walletconflicts").write(), "[" + Q(idB.GetHex()) + "]");
    EXPECT_EQ(find_value(Call("gettransaction", J("[" + Q(idB.GetHex()) + "]")), "walletconflicts").write(),
              "[" + Q(idA.GetHex()) + "]");

    const std::string before = Snapshot();
    // The call is answered with null as on success, yet it changes nothing, and the "abandoned"
    // flag checked below stays false.
    EXPECT_TRUE(Call("abandontransaction", J("[" + Q(idA.GetHex()) + "]")).isNull());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(find_value(Call("gettransaction", J("[" + Q(idA.GetHex()) + "]"))["details"][0], "abandoned").get_bool());
}

TEST_F(WalletHistoryRpc, WatchOnlyOutputsAreMarkedAndFiltered)
{
    BuildHistory();
    const CKeyID watched = foreignKey.GetPubKey().GetID();
    {
        LOCK(wallet->cs_wallet);
        // From here the foreign script counts as watched. The transactions that involve it are
        // already in the wallet because its own keys take part in them, so no rescan is needed.
        ASSERT_TRUE(wallet->AddWatchOnly(foreignScript));
        wallet->SetAddressBook(watched, "watched", "receive");
    }
    // The history was added before the script was watched, so amounts the wallet has cached must
    // be worked out again.
    wallet->MarkDirty();
    const CAmount v4 = CoinbaseValue(4);
    const CMutableTransaction txW = chain->Spend(
        {chain->CoinbaseOutpoint(4)},
        {CTxOut(COIN_VT, foreignScript), CTxOut(v4 - COIN_VT - FEE, GetScriptForDestination(NewKey()))});
    // Becomes block 16, so txW has depth 1 and the earlier transactions are one deeper than in the
    // other tests.
    PoolAndMine(txW);
    const uint256 idW = CTransaction(txW).GetHash();

    const UniValue spendable = Call("listtransactions", J("[\"*\", 1000]"));
    const UniValue both = Call("listtransactions", J("[\"*\", 1000, 0, true]"));
    // Both listings are checked, with and without watch-only entries, because the key can appear
    // in either.
    for (const UniValue* list : {&spendable, &both})
        for (const UniValue& e : list->getValues()) {
            const UniValue& w = find_value(e, "involvesWatchonly");
            EXPECT_TRUE(w.isNull() || w.isTrue()) << e.write(); // absent or true, never false
        }
    // Texts for the three amounts below: 1 VT, the 0.999 VT received, and the same 0.999 VT as a
    // send from the watched output.
    const std::string one = ValueFromAmount(COIN_VT).write(), received = ValueFromAmount(COIN_VT - FEE).write(),
                      sent = ValueFromAmount(FEE - COIN_VT).write();
    // Paid from a watched output: only the receipt without watch-only, and
    // the send as well with it; both marked.
    EXPECT_EQ(EntriesOf(spendable, idRecv), std::vector<std::string>{"receive " + received + " watch"});
    EXPECT_EQ(EntriesOf(both, idRecv), (std::vector<std::string>{"receive " + received + " watch", "send " + sent + " watch"}));
    // Paying a watched address: the send is marked; the receipt needs include_watchonly.
    EXPECT_EQ(EntriesOf(spendable, idW), std::vector<std::string>{"send -" + one + " watch"});
    EXPECT_EQ(EntriesOf(both, idW), (std::vector<std::string>{"receive " + one + " watch", "send -" + one + " watch"}));
    // Without watch-only the 1 VT has left the wallet. Counting the watched output as the wallet's
    // own, the payment goes back to itself and the net amount is zero.
    EXPECT_EQ(find_value(Call("gettransaction", J("[" + Q(idW.GetHex()) + "]")), "amount").write(), "-" + one);
    EXPECT_EQ(find_value(Call("gettransaction", J("[" + Q(idW.GetHex()) + ", true]")), "amount").write(), "0.00000000");

    // listunspent: the watched output, not spendable.
    bool listed = false;
    const UniValue unspent = Call("listunspent");
    for (const UniValue& e : unspent.getValues()) {
        if (find_value(e, "txid").get_str() != idW.GetHex() || find_value(e, "vout").get_int() != 0) continue;
        listed = true;
        // The wallet has the script but not the private key, so the coin is listed and cannot be
        // spent.
        EXPECT_FALSE(find_value(e, "spendable").get_bool());
        // Solvable depends on what the wallet knows about the key, so the expected value is asked
        // of IsMine and not fixed here.
        EXPECT_EQ(find_value(e, "solvable").get_bool(), ::IsMine(*wallet, foreignScript) == ISMINE_WATCH_SOLVABLE);
        EXPECT_EQ(find_value(e, "account").get_str(), "watched");
    }
    // The loop skips everything but one output, so this makes sure that it was actually met.
    EXPECT_TRUE(listed);

    // Received by the watched address: only with include_watchonly, and
    // then marked; in txid order, as the wallet holds its transactions.
    const std::string address = Q(Addr(watched));
    // Returns the row of the watched address as text, or an empty string when it is not listed, so
    // absence can be compared like any other answer.
    auto rowOf = [&](const std::string& params) {
        const UniValue rows = Call("listreceivedbyaddress", J(params));
        for (const UniValue& r : rows.getValues())
            if (Q(find_value(r, "address").get_str()) == address) return r.write();
        return std::string();
    };
    // Ids depend on random keys, so which of the two comes first is decided here by comparing the
    // hashes as numbers, not as text.
    const std::string first = Q(std::min(idSend, idW).GetHex()), second = Q(std::max(idSend, idW).GetHex());
    // Two payments of 1 VT, from txSend and txW. The first counts although its output has been
    // spent since, as this is what was received and not a balance. The depth shown is that of the
    // newer one.
    EXPECT_EQ(rowOf("[1, false, true]"), "{\"involvesWatchonly\":true,\"address\":" + address +
                                             ",\"account\":\"watched\",\"amount\":2.00000000,\"confirmations\":1,"
                                             "\"label\":\"watched\",\"txids\":[" + first + "," + second + "]}");
    EXPECT_EQ(rowOf("[1]"), "");
    // With empty rows included the address appears, but its receipts are not counted and the
    // watch-only mark is absent.
    EXPECT_EQ(rowOf("[1, true]"), "{\"address\":" + address + ",\"account\":\"watched\",\"amount\":0.00000000,"
                                  "\"confirmations\":0,\"label\":\"watched\",\"txids\":[]}");
}

} // namespace
