// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Preparing and sending from the wallet model on a regression-test wallet:
// the status of every kind of bad batch, the fee limit to the dorniel, the
// built transaction read back by an independent decoder (outputs, amounts
// written back to the recipients wherever the change landed), the address
// book and the notices after a send, a pool refusal reported as such, and
// the wallet's creation message shown only once the node's locks are free.

#include <qt/paymentrequestplus.h>
#include <qt/walletmodel.h>
#include <qt/walletmodeltransaction.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <key/key.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <qt/test/util/qtapp.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/walletchain.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/version.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

std::string AddressText(const CTxDestination& dest) { return CKorvaneAddress(dest).ToString(); }

CScript ScriptOf(const QString& address)
{
    return GetScriptForDestination(CKorvaneAddress(address.toStdString()).Get());
}

// The address's payload under a version byte no address of this network has:
// a valid checksum, but not an address here.
QString OtherPrefix(const QString& address)
{
    std::vector<unsigned char> payload;
    EXPECT_TRUE(DecodeBase58(address.toStdString(), payload));
    payload.resize(payload.size() - 4); // the checksum
    const size_t nPrefix = payload.size() - 20;
    for (int b = 0; b < 256; b++) {
        payload[nPrefix - 1] = static_cast<unsigned char>(b);
        const std::vector<unsigned char> prefix(payload.begin(), payload.begin() + nPrefix);
        bool fKnown = false;
        for (CChainParams::Base58Type t :
             {CChainParams::PUBKEY_ADDRESS, CChainParams::SCRIPT_ADDRESS, CChainParams::SCRIPT_ADDRESS2}) {
            fKnown |= prefix == Params().Base58Prefix(t);
        }
        if (!fKnown) break;
    }
    return QString::fromStdString(EncodeBase58Check(payload));
}

QString ForeignAddress()
{
    CKey key;
    key.MakeNewKey(true);
    return QString::fromStdString(AddressText(key.GetPubKey().GetID()));
}

SendCoinsRecipient Recipient(const QString& address, CAmount amount, bool fSubtract = false,
                             const QString& label = QString(), const QString& message = QString())
{
    SendCoinsRecipient r(address, label, amount, message);
    r.fSubtractFeeFromAmount = fSubtract;
    return r;
}

// A parsed payment request paying (script, amount) pairs, expiring at
// nExpires (0: never).
PaymentRequestPlus Request(const std::vector<std::pair<CScript, uint64_t>>& outputs, int64_t nExpires = 0)
{
    payments::PaymentDetails details;
    details.set_network("regtest");
    details.set_time(GetTime());
    if (nExpires) details.set_expires(nExpires);
    for (const auto& o : outputs) {
        payments::Output* out = details.add_outputs();
        out->set_script(std::string(o.first.begin(), o.first.end()));
        out->set_amount(o.second);
    }
    payments::PaymentRequest request;
    request.set_serialized_payment_details(details.SerializeAsString());
    const std::string bytes = request.SerializeAsString();
    PaymentRequestPlus plus;
    EXPECT_TRUE(plus.parse(QByteArray(bytes.data(), int(bytes.size()))));
    return plus;
}

SendCoinsRecipient RequestRecipient(const PaymentRequestPlus& request, CAmount amount)
{
    SendCoinsRecipient r;
    r.paymentRequest = request;
    r.amount = amount;
    r.address = "merchant";
    return r;
}

std::string TxHex(const CTransaction& tx)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << tx;
    return HexStr(ss.begin(), ss.end());
}

// The independent decoder's view of one transaction.
struct RawTx {
    std::string txid;
    int nInputs = 0;
    std::vector<std::pair<CAmount, std::string>> outs; // value, script hex
};

std::vector<RawTx> DecodeRaw(const std::vector<std::string>& hexes)
{
    std::string input;
    for (const std::string& h : hexes) input += h + "\n";
    std::vector<RawTx> result;
    RawTx cur;
    for (const std::string& line : SplitLines(RunPython("rawtx_ref.py", input))) {
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        if (word == "txid") {
            ls >> cur.txid;
        } else if (word == "inputs") {
            ls >> cur.nInputs;
        } else if (word == "out") {
            CAmount v;
            std::string script;
            ls >> v >> script;
            cur.outs.emplace_back(v, script);
        } else if (word == "end") {
            result.push_back(cur);
            cur = RawTx();
        }
    }
    return result;
}

std::string Hex(const CScript& s) { return HexStr(s.begin(), s.end()); }

struct SentNotice {
    CWallet* wallet;
    SendCoinsRecipient recipient;
    QByteArray bytes;
};

struct ShownMessage {
    QString title;
    QString text;
    unsigned int style;
    bool fMainFree; // another thread could take cs_main while it was shown
};

class WalletSendTest : public WalletChainTest
{
protected:
    std::unique_ptr<WalletModel> model;
    std::vector<ShownMessage> messages;
    std::vector<SentNotice> sentLog;
    CAmount savedMaxTxFee = 0;

    void SetUp() override
    {
        QtTestApp();
        WalletChainTest::SetUp();
        FollowChain();
        // Filled to the size every later top-up aims at, so that the pool
        // only shrinks by the keys a test reserves.
        ASSERT_TRUE(wallet->TopUpKeyPool());
        wallet->fBroadcastEnabled = true;
        savedMaxTxFee = maxTxFee;
        model.reset(new WalletModel(nullptr, wallet.get(), nullptr));
        QObject::connect(model.get(), &WalletModel::message,
                         [this](const QString& title, const QString& text, unsigned int style) {
                             // What a node thread would find while the box is up.
                             std::atomic<bool> fFree{false};
                             std::thread probe([&fFree] {
                                 TRY_LOCK(cs_main, lockMain);
                                 fFree = bool(lockMain);
                             });
                             probe.join();
                             messages.push_back({title, text, style, fFree});
                         });
        QObject::connect(model.get(), &WalletModel::coinsSent,
                         [this](CWallet* w, SendCoinsRecipient r, QByteArray bytes) {
                             sentLog.push_back({w, r, bytes});
                         });
    }
    void TearDown() override
    {
        model.reset();
        maxTxFee = savedMaxTxFee;
        payTxFee = CFeeRate(0);
        WalletChainTest::TearDown();
    }

    CAmount Balance() const { return wallet->GetBalance(); }

    QString OwnAddress()
    {
        CPubKey pub;
        {
            LOCK(wallet->cs_wallet);
            pub = wallet->GenerateNewKey();
        }
        return QString::fromStdString(AddressText(pub.GetID()));
    }

    std::string Book(const QString& address, std::string* purpose = nullptr)
    {
        LOCK(wallet->cs_wallet);
        const auto it = wallet->mapAddressBook.find(CKorvaneAddress(address.toStdString()).Get());
        if (it == wallet->mapAddressBook.end()) return "<none>";
        if (purpose) *purpose = it->second.purpose;
        return it->second.name;
    }
};

// Every check of prepareTransaction, first failure first, with the wallet
// left as it was.
TEST_F(WalletSendTest, PrepareStatusTable)
{
    const QString a = ForeignAddress();
    const QString b = ForeignAddress();
    const CAmount nBalance = Balance();
    ASSERT_GT(nBalance, 0);
    // The smallest amount a key-hash output may carry at the relay rate.
    const CAmount nDust = CTxOut(0, ScriptOf(a)).GetDustThreshold(::dustRelayFee);
    ASSERT_GT(nDust, 0);

    const PaymentRequestPlus zeroRequest = Request({{ScriptOf(a), 0}, {ScriptOf(b), 0}});
    const PaymentRequestPlus emptyRequest = Request({});
    const PaymentRequestPlus requestToA = Request({{ScriptOf(a), 50000000}});

    struct Case {
        const char* name;
        QList<SendCoinsRecipient> recipients;
        WalletModel::SendCoinsStatus status;
        const char* message; // the wallet's reason shown, or null for none
    };
    const std::vector<Case> cases = {
        {"empty batch", {}, WalletModel::OK, nullptr},
        {"amount zero", {Recipient(a, 0)}, WalletModel::InvalidAmount, nullptr},
        {"negative amount", {Recipient(a, -1)}, WalletModel::InvalidAmount, nullptr},
        {"invalid address", {Recipient("VnotAnAddress", 100000000)}, WalletModel::InvalidAddress, nullptr},
        {"unknown address prefix", {Recipient(OtherPrefix(a), 100000000)}, WalletModel::InvalidAddress, nullptr},
        {"invalid address before a zero amount", {Recipient("x", 0)}, WalletModel::InvalidAddress, nullptr},
        {"duplicate addresses, other amounts", {Recipient(a, 100000000), Recipient(a, 200000000)},
         WalletModel::DuplicateAddress, nullptr},
        {"request outputs all zero", {RequestRecipient(zeroRequest, 0)}, WalletModel::InvalidAmount, nullptr},
        {"request without outputs", {RequestRecipient(emptyRequest, 0)}, WalletModel::InvalidAmount, nullptr},
        {"request to a typed address is no duplicate", {Recipient(a, 100000000), RequestRecipient(requestToA, 0)},
         WalletModel::OK, nullptr},
        {"one dorniel above the balance", {Recipient(a, nBalance + 1)}, WalletModel::AmountExceedsBalance, nullptr},
        {"split above the balance", {Recipient(a, nBalance / 2 + 1), Recipient(b, nBalance / 2 + 1)},
         WalletModel::AmountExceedsBalance, nullptr},
        {"the whole balance leaves nothing for the fee", {Recipient(a, nBalance)},
         WalletModel::AmountWithFeeExceedsBalance, nullptr},
        {"the whole balance, fee taken from it", {Recipient(a, nBalance, true)}, WalletModel::OK, nullptr},
        {"dust to a key hash", {Recipient(a, nDust - 1)}, WalletModel::TransactionCreationFailed,
         "Transaction amount too small"},
        {"just above dust", {Recipient(a, nDust)}, WalletModel::OK, nullptr},
        {"amount below the fee taken from it", {Recipient(a, nDust, true)}, WalletModel::TransactionCreationFailed,
         "The transaction amount is too small to pay the fee"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const unsigned int nPool = wallet->GetKeyPoolSize();
        const size_t nTx = wallet->mapWallet.size();
        {
            WalletModelTransaction tx(c.recipients);
            const WalletModel::SendCoinsReturn ret = model->prepareTransaction(tx);
            EXPECT_EQ(ret.status, c.status);
            EXPECT_TRUE(ret.reasonCommitFailed.isEmpty());
            const bool fCreationTried = c.status == WalletModel::OK && !c.recipients.empty();
            const bool fReachedCreation = fCreationTried || c.status == WalletModel::AmountWithFeeExceedsBalance ||
                                          c.status == WalletModel::TransactionCreationFailed;
            // The checks before creation reserve no key.
            EXPECT_EQ(tx.getPossibleKeyChange() != nullptr, fReachedCreation);
            const SharedTransaction& built = tx.getTransaction()->tx;
            EXPECT_EQ(built && !built->vout.empty(), fCreationTried);
            if (!fReachedCreation) {
                EXPECT_EQ(tx.getTransactionFee(), 0);
            }
            if (c.status == WalletModel::AmountWithFeeExceedsBalance) {
                EXPECT_GT(tx.getTransactionFee(), 0);
            }
        }
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title.toStdString(), "Send Coins");
            EXPECT_EQ(messages[0].text.toStdString(), c.message);
            EXPECT_EQ(messages[0].style, 0x10000402u);
            // Shown with the node's locks released, so the node runs on while
            // the modal box waits for the user.
            EXPECT_TRUE(messages[0].fMainFree);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // Nothing stored, and any reserved change key went back.
        EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
        EXPECT_EQ(wallet->mapWallet.size(), nTx);
    }
}

// The balance of a coin-control selection bounds the batch.
TEST_F(WalletSendTest, SelectionBalanceBoundsTheBatch)
{
    const COutPoint coin1 = chain->CoinbaseOutpoint(1);
    const CAmount nCoin1 = chain->OutputFor(coin1).nValue;
    CCoinControl cc;
    cc.Choose(coin1);
    ASSERT_EQ(model->getBalance(&cc), nCoin1);
    ASSERT_GT(Balance(), nCoin1);

    WalletModelTransaction over({Recipient(ForeignAddress(), nCoin1 + 1)});
    EXPECT_EQ(model->prepareTransaction(over, &cc).status, WalletModel::AmountExceedsBalance);
    EXPECT_EQ(over.getPossibleKeyChange(), nullptr);

    WalletModelTransaction within({Recipient(ForeignAddress(), nCoin1 / 2)});
    ASSERT_EQ(model->prepareTransaction(within, &cc).status, WalletModel::OK);
    ASSERT_EQ(within.getTransaction()->tx->vin.size(), 1u);
    EXPECT_EQ(within.getTransaction()->tx->vin[0].prevout, coin1);
}

// A fee equal to the maximum passes; one dorniel more is absurd. (The
// wallet caps its own fee at the maximum, so only a chosen minimum total can
// go beyond it.)
TEST_F(WalletSendTest, FeeLimitToTheDorniel)
{
    const CAmount nMinTotal = 5000000;
    CCoinControl cc;
    cc.nMinFeeTotal = nMinTotal;
    struct Case {
        CAmount nMax;
        WalletModel::SendCoinsStatus status;
    };
    for (const Case& c : {Case{nMinTotal, WalletModel::OK}, Case{nMinTotal - 1, WalletModel::AbsurdFee},
                          Case{nMinTotal + 1, WalletModel::OK}}) {
        SCOPED_TRACE(c.nMax);
        maxTxFee = c.nMax;
        WalletModelTransaction tx({Recipient(ForeignAddress(), 100000000)});
        EXPECT_EQ(model->prepareTransaction(tx, &cc).status, c.status);
        EXPECT_EQ(tx.getTransactionFee(), nMinTotal);
    }
    EXPECT_TRUE(messages.empty());
}

// The transaction object's change key: reserved by preparing (taken out of
// the pool), returned when the object is dropped uncommitted; a second
// preparation does not keep a second key.
TEST_F(WalletSendTest, ChangeKeyReturnedUnlessCommitted)
{
    const unsigned int nPool = wallet->GetKeyPoolSize();
    {
        WalletModelTransaction tx({Recipient(ForeignAddress(), 100000000)});
        ASSERT_EQ(model->prepareTransaction(tx).status, WalletModel::OK);
        EXPECT_EQ(wallet->GetKeyPoolSize(), nPool - 1);
        ASSERT_EQ(model->prepareTransaction(tx).status, WalletModel::OK);
        EXPECT_EQ(wallet->GetKeyPoolSize(), nPool - 1);
        // The size the confirmation shows: the serialized size, no witness here.
        EXPECT_EQ(tx.getTransactionSize(), TxHex(*tx.getTransaction()->tx).size() / 2);
    }
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
}

// With the fee taken from a recipient, the amounts the outputs really pay
// are written back into the recipients, skipping the change output wherever
// the wallet placed it; a payment request's non-zero outputs count for it
// (one of them paying a typed recipient's address).
TEST_F(WalletSendTest, AmountsWrittenBackAroundTheChange)
{
    const QString first = ForeignAddress();
    const QString last = ForeignAddress();
    const QString merchant = ForeignAddress();
    const PaymentRequestPlus request =
        Request({{ScriptOf(merchant), 0}, {ScriptOf(first), 50000000}, {ScriptOf(merchant), 25000000}});
    const QList<SendCoinsRecipient> recipients = {Recipient(first, 100000000, true), RequestRecipient(request, 75000000),
                                                  Recipient(last, 200000000)};
    // The recipients' outputs in order (the zero one has none).
    const std::vector<std::pair<std::string, CAmount>> expectOrder = {{Hex(ScriptOf(first)), -1},
                                                                      {Hex(ScriptOf(first)), 50000000},
                                                                      {Hex(ScriptOf(merchant)), 25000000},
                                                                      {Hex(ScriptOf(last)), 200000000}};

    std::set<int> positions;
    std::vector<std::string> hexes;
    std::vector<std::pair<int, QList<SendCoinsRecipient>>> prepared; // change position, recipients after
    std::vector<CAmount> fees;
    for (int i = 0; i < 80 && positions.size() < 5; i++) {
        WalletModelTransaction tx(recipients);
        ASSERT_EQ(model->prepareTransaction(tx).status, WalletModel::OK);
        const CTransaction& built = *tx.getTransaction()->tx;
        ASSERT_EQ(built.vout.size(), 5u);
        int nChange = -1;
        for (unsigned int n = 0; n < built.vout.size(); n++) {
            if (wallet->IsChange(built.vout[n])) nChange = int(n);
        }
        ASSERT_NE(nChange, -1);
        if (positions.insert(nChange).second) {
            hexes.push_back(TxHex(built));
            prepared.emplace_back(nChange, tx.getRecipients());
            fees.push_back(tx.getTransactionFee());
            // What the confirmation adds up: the recipients after the
            // write-back plus the fee is what was entered.
            EXPECT_EQ(tx.getTotalTransactionAmount() + tx.getTransactionFee(), 375000000);
        }
    }
    // First, middle and last (and the rest) all came up.
    ASSERT_EQ(positions, (std::set<int>{0, 1, 2, 3, 4}));

    const std::vector<RawTx> raw = DecodeRaw(hexes);
    ASSERT_EQ(raw.size(), prepared.size());
    for (size_t t = 0; t < raw.size(); t++) {
        const int nChange = prepared[t].first;
        const QList<SendCoinsRecipient>& after = prepared[t].second;
        SCOPED_TRACE(nChange);
        ASSERT_EQ(raw[t].outs.size(), 5u);
        std::vector<std::pair<CAmount, std::string>> paid;
        for (int n = 0; n < 5; n++) {
            if (n != nChange) paid.push_back(raw[t].outs[n]);
        }
        ASSERT_EQ(paid.size(), expectOrder.size());
        for (size_t k = 0; k < paid.size(); k++) {
            EXPECT_EQ(paid[k].second, expectOrder[k].first) << k;
            if (expectOrder[k].second >= 0) {
                EXPECT_EQ(paid[k].first, expectOrder[k].second) << k;
            }
        }
        // The fee came out of the first recipient alone.
        EXPECT_EQ(paid[0].first, 100000000 - fees[t]);
        EXPECT_EQ(after[0].amount, paid[0].first);
        EXPECT_EQ(after[1].amount, paid[1].first + paid[2].first);
        EXPECT_EQ(after[2].amount, paid[3].first);
    }
}

// Sending: the order form, the relay, the notices, the book; the decoded
// transaction is the one the wallet committed.
TEST_F(WalletSendTest, SendRecordsBookAndAnnounces)
{
    const QString fresh = ForeignAddress();
    const QString renamed = OwnAddress();
    const QString same = ForeignAddress();
    ASSERT_TRUE(wallet->SetAddressBook(CKorvaneAddress(renamed.toStdString()).Get(), "old", "receive"));
    ASSERT_TRUE(wallet->SetAddressBook(CKorvaneAddress(same.toStdString()).Get(), "same", "send"));

    std::map<std::string, int> bookNotices;
    boost::signals2::scoped_connection watch = wallet->NotifyAddressBookChanged.connect(
        [&bookNotices](CWallet*, const CTxDestination& dest, const std::string&, bool, const std::string&,
                       ChangeType) { bookNotices[AddressText(dest)]++; });

    const QList<SendCoinsRecipient> recipients = {Recipient(fresh, 100000000, false, "shop", "thanks"),
                                                  Recipient(renamed, 200000000, false, "new"),
                                                  Recipient(same, 300000000, false, "same")};
    WalletModelTransaction tx(recipients);
    ASSERT_EQ(model->prepareTransaction(tx).status, WalletModel::OK);

    qRegisterMetaType<CAmount>("CAmount");
    QSignalSpy balance(model.get(), &WalletModel::balanceChanged);
    const WalletModel::SendCoinsReturn ret = model->sendCoins(tx);
    ASSERT_EQ(ret.status, WalletModel::OK);
    EXPECT_TRUE(ret.reasonCommitFailed.isEmpty());

    const uint256 hash = tx.getTransaction()->GetHash();
    EXPECT_TRUE(mempool.exists(hash));
    {
        LOCK(wallet->cs_wallet);
        const CWalletTx* stored = wallet->GetWalletTx(hash);
        ASSERT_NE(stored, nullptr);
        // One message entry; the recipients without a message add none.
        ASSERT_EQ(stored->vOrderEntries.size(), 1u);
        EXPECT_EQ(stored->vOrderEntries[0].first, "Message");
        EXPECT_EQ(stored->vOrderEntries[0].second, "thanks");
    }

    // One notice per recipient, all with the same network-form bytes.
    ASSERT_EQ(sentLog.size(), 3u);
    const QByteArray bytes = sentLog[0].bytes;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(sentLog[i].wallet, wallet.get());
        EXPECT_EQ(sentLog[i].recipient.address, recipients[i].address);
        EXPECT_EQ(sentLog[i].bytes, bytes);
    }
    EXPECT_GE(balance.count(), 1); // at once, not at the next poll

    const std::vector<RawTx> raw = DecodeRaw({HexStr(bytes.begin(), bytes.end())});
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].txid, hash.GetHex());
    EXPECT_EQ(raw[0].nInputs, int(tx.getTransaction()->tx->vin.size()));
    std::multiset<std::pair<CAmount, std::string>> outs(raw[0].outs.begin(), raw[0].outs.end());
    for (const SendCoinsRecipient& r : recipients) {
        const auto it = outs.find({r.amount, Hex(ScriptOf(r.address))});
        ASSERT_NE(it, outs.end()) << r.address.toStdString();
        outs.erase(it);
    }
    ASSERT_EQ(outs.size(), 1u); // the change
    CAmount nIn = 0;
    for (const CTxIn& in : tx.getTransaction()->tx->vin) nIn += chain->OutputFor(in.prevout).nValue;
    EXPECT_EQ(outs.begin()->first, nIn - 600000000 - tx.getTransactionFee());

    // The book: a new entry for sending, a rename that keeps the purpose,
    // and nothing at all for an unchanged label.
    std::string purpose;
    EXPECT_EQ(Book(fresh, &purpose), "shop");
    EXPECT_EQ(purpose, "send");
    EXPECT_EQ(Book(renamed, &purpose), "new");
    EXPECT_EQ(purpose, "receive");
    EXPECT_EQ(Book(same, &purpose), "same");
    EXPECT_EQ(purpose, "send");
    EXPECT_EQ(bookNotices[fresh.toStdString()], 1);
    EXPECT_EQ(bookNotices[renamed.toStdString()], 1);
    EXPECT_EQ(bookNotices.count(same.toStdString()), 0u);
}

// A request stores its bytes with the transaction (not its memo); one that
// expired since it was prepared stops the batch before anything is stored.
TEST_F(WalletSendTest, PaymentRequestsAtSendTime)
{
    const QString merchant = ForeignAddress();
    SendCoinsRecipient live = RequestRecipient(Request({{ScriptOf(merchant), 100000000}}, GetTime() + 3600), 0);
    live.message = "memo";
    {
        WalletModelTransaction tx({live});
        ASSERT_EQ(model->prepareTransaction(tx).status, WalletModel::OK);
        ASSERT_EQ(model->sendCoins(tx).status, WalletModel::OK);
        EXPECT_EQ(sentLog.size(), 1u);
        LOCK(wallet->cs_wallet);
        const CWalletTx* stored = wallet->GetWalletTx(tx.getTransaction()->GetHash());
        ASSERT_NE(stored, nullptr);
        std::string bytes;
        live.paymentRequest.SerializeToString(&bytes);
        ASSERT_EQ(stored->vOrderEntries.size(), 1u);
        EXPECT_EQ(stored->vOrderEntries[0].first, "PaymentRequest");
        EXPECT_EQ(stored->vOrderEntries[0].second, bytes);
        // A request's address text never reaches the book.
        EXPECT_EQ(Book(merchant), "<none>");
    }

    SendCoinsRecipient expired = RequestRecipient(Request({{ScriptOf(merchant), 100000000}}, GetTime() - 10), 0);
    WalletModelTransaction tx({Recipient(ForeignAddress(), 100000000), expired});
    ASSERT_EQ(model->prepareTransaction(tx).status, WalletModel::OK);
    const size_t nTx = wallet->mapWallet.size();
    sentLog.clear();
    EXPECT_EQ(model->sendCoins(tx).status, WalletModel::PaymentRequestExpired);
    EXPECT_TRUE(sentLog.empty());
    EXPECT_EQ(wallet->mapWallet.size(), nTx);
    EXPECT_FALSE(mempool.exists(tx.getTransaction()->GetHash()));
}

// The wallet keeps a transaction the pool refuses and calls the commit
// done; the result must say it was not relayed, with the pool's reason.
TEST_F(WalletSendTest, PoolRefusalIsNotReportedAsSuccess)
{
    const COutPoint coin1 = chain->CoinbaseOutpoint(1);
    CCoinControl cc;
    cc.Choose(coin1);
    const QString to = ForeignAddress();
    WalletModelTransaction tx({Recipient(to, 100000000, false, "payee")});
    ASSERT_EQ(model->prepareTransaction(tx, &cc).status, WalletModel::OK);

    // Meanwhile another spend of the same coin reaches the pool.
    CValidationState state;
    {
        LOCK(cs_main);
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(Pay(1)), false, nullptr));
    }

    const WalletModel::SendCoinsReturn ret = model->sendCoins(tx);
    EXPECT_EQ(ret.status, WalletModel::TransactionNotRelayed);
    EXPECT_EQ(ret.reasonCommitFailed.toStdString(), "txn-mempool-conflict");
    // Committed all the same: stored, in the book and announced, so the
    // send page must not offer the same payment again.
    const uint256 hash = tx.getTransaction()->GetHash();
    EXPECT_FALSE(mempool.exists(hash));
    EXPECT_NE(wallet->GetWalletTx(hash), nullptr);
    EXPECT_EQ(Book(to), "payee");
    EXPECT_EQ(sentLog.size(), 1u);
}

// Without broadcasting the pool is never asked: a plain success.
TEST_F(WalletSendTest, NoBroadcastIsPlainSuccess)
{
    wallet->fBroadcastEnabled = false;
    WalletModelTransaction tx({Recipient(ForeignAddress(), 100000000)});
    ASSERT_EQ(model->prepareTransaction(tx).status, WalletModel::OK);
    const WalletModel::SendCoinsReturn ret = model->sendCoins(tx);
    EXPECT_EQ(ret.status, WalletModel::OK);
    EXPECT_TRUE(ret.reasonCommitFailed.isEmpty());
    EXPECT_NE(wallet->GetWalletTx(tx.getTransaction()->GetHash()), nullptr);
}

// A locked wallet whose passphrase dialog was cancelled: the unlock context
// is invalid and nothing can be prepared from it (no key kept, nothing
// stored).
TEST_F(WalletSendTest, CancelledUnlockPreparesNothing)
{
    ASSERT_TRUE(wallet->EncryptWallet(SecureString("correct horse")));
    ASSERT_EQ(model->getEncryptionStatus(), WalletModel::Locked);
    int asked = 0;
    QObject::connect(model.get(), &WalletModel::requireUnlock, [&asked] { asked++; }); // the user cancels
    {
        const WalletModel::UnlockContext ctx = model->requestUnlock();
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(ctx.isValid());
    }
    EXPECT_EQ(model->getEncryptionStatus(), WalletModel::Locked);

    const unsigned int nPool = wallet->GetKeyPoolSize();
    const size_t nTx = wallet->mapWallet.size();
    {
        WalletModelTransaction tx({Recipient(ForeignAddress(), 100000000)});
        EXPECT_EQ(model->prepareTransaction(tx).status, WalletModel::TransactionCreationFailed);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].fMainFree);
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
    EXPECT_EQ(wallet->mapWallet.size(), nTx);
}

} // namespace
