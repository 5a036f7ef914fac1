// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Key import and export through the command table, over a wallet on a
// regtest chain whose coinbases pay it: the dump file read back by an
// independent Python reader (keys checked with python3-ecdsa) and imported
// into a fresh wallet; single keys and watch-only imports moving balances;
// a mixed importmulti batch; pruned funds with a proof of the chain; and the
// refusals, each leaving the wallet file exactly as it was; and every import
// killed during its rescan, whose history the next start finds.

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <common/merkleblock.h>
#include <compat/process.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/rpcdump.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <util/config.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/walletchain.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The parameters of a call are written as JSON text and parsed here, so a test can state numbers,
// booleans and nested objects as a client would send them.
UniValue J(const std::string& json) { return ParamsFromJson(json); }
UniValue Call(const std::string& method, const std::string& params) { return CallRpc(method, J(params)); }

// Writes a string as a quoted JSON value with its special characters escaped, so that paths,
// labels and addresses can be spliced into the parameter text.
std::string Q(const std::string& s) { return UniValue(s).write(); }
std::string Addr(const CTxDestination& d) { return CKorvaneAddress(d).ToString(); }
std::string Hex(const std::vector<unsigned char>& v) { return HexStr(v.begin(), v.end()); }

// Returns the bytes of a file unchanged. A file that cannot be opened also gives an empty result,
// so compare against contents known to be there.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Fixture that puts the chain test's wallet behind the global pwalletMain, which the wallet calls
// work on. The global is a plain pointer and owns nothing: a test that points it at another wallet
// or closes the wallet must set it again before the next call.
class WalletDumpRpc : public WalletChainTest
{
protected:
    TempDir dir;
    void SetUp() override
    {
        // The base goes first, because the last step here takes the address of the wallet it sets
        // up.
        WalletChainTest::SetUp();
        RegisterRpcTablesOnce({RegisterBlockchainRPCCommands, RegisterWalletRPCCommands});
        pwalletMain = wallet.get();
    }
    void TearDown() override
    {
        // Cleared before the base tears down, so the global does not outlive the wallet it points
        // to.
        pwalletMain = nullptr;
        // The prune flag is a process-wide global. Resetting it here keeps a test that stops
        // halfway from leaving it set for the next one.
        fPruneMode = false;
        WalletChainTest::TearDown();
    }
    // Makes a key and enters it in the address book under the purpose "receive". It takes
    // cs_wallet itself and releases it on return, so the caller can go on to a call that locks
    // cs_main first. An empty label still creates an entry, which is what makes a dump show the
    // key as labelled.
    CKeyID NewLabelledKey(const std::string& label)
    {
        LOCK(wallet->cs_wallet);
        CPubKey pub = wallet->GenerateNewKey();
        wallet->SetAddressBook(pub.GetID(), label, "receive");
        return pub.GetID();
    }
    std::string DumpPath(const std::string& name) { return dir.Path() + "/" + name; }
    CAmount Balance() { return AmountFromValue(Call("getbalance", "[\"*\", 1]")); }
    // The third argument makes getbalance count watch-only outputs too, so the difference is the
    // watch-only part. With 50 coins of its own and 3 watched, the wallet answers 53 and 50, and
    // this gives 3.
    CAmount WatchOnlyBalance() { return AmountFromValue(Call("getbalance", "[\"*\", 1, true]")) - Balance(); }
};

// The Python reader's lines of a dump file.
std::vector<std::string> ReadDump(const std::string& path)
{
    const CChainParams& p = Params();
    // The prefixes go over as hex along with the height and hash of the current tip, so the reader
    // is told the chain's values for this run. The tip is the one at this moment, not the one at
    // the time of the dump.
    return SplitLines(RunPython("rpc_wallet_dump.py", "",
                                {path, Hex(p.Base58Prefix(CChainParams::SECRET_KEY)),
                                 Hex(p.Base58Prefix(CChainParams::PUBKEY_ADDRESS)),
                                 Hex(p.Base58Prefix(CChainParams::EXT_SECRET_KEY)),
                                 std::to_string(chainActive.Height()), chainActive.Tip()->GetBlockHash().GetHex()}));
}

// Connected to a wallet's progress in a child: the rescan's first report
// ends the process there. (A function, not a lambda: GCC takes the
// empty lambda's bytes for uninitialised when boost::function copies it.)
void KillAtRescanStart(const std::string& title, int nProgress)
{
    // SIGKILL cannot be caught, so no destructor runs and no buffer is flushed: the wallet file
    // stays as the import had left it. The title is compared through the same translation call,
    // which keeps the match independent of the language.
    if (nProgress == 0 && title == _("Rescanning...")) std::raise(SIGKILL);
}

} // namespace

TEST(WalletDumpText, EscapesTimesAndLenientDecoding)
{
    // Blanks, control bytes, bytes of 0x80 and more and the percent sign become a percent sign and
    // two lowercase hex digits: a space is 0x20 and gives %20. The byte 0x7f, '#' and '=' stay as
    // they are. Decoding must give back the raw text.
    struct {
        std::string raw, escaped;
    } labels[] = {{"a b%", "a%20b%25"}, {"", ""}, {"\xc3\xa9\x7f\x01", "%c3%a9\x7f%01"}, {"#x=1", "#x=1"}};
    for (const auto& c : labels) {
        EXPECT_EQ(EscapeDumpString(c.raw), c.escaped);
        EXPECT_EQ(DecodeDumpString(c.escaped), c.raw);
    }
    // An escape needs two characters after the percent sign, or it stays as text: "abc%4" has one.
    // The results for 0x80 fit a digit value of -18: shifted left by four its low byte is 0xe0,
    // and with the ten of 'A' that makes 0xea; as the second digit its low byte is 0xee. The
    // literal "%\x80" "A" is split because the compiler would otherwise read the A as part of the
    // hex escape.
    struct {
        std::string in, out;
    } decode[] = {{"abc%4", "abc%4"}, {"%41%42", "AB"}, {"%4a", "J"}, {"%4A", "J"}, {"%", "%"}, {"x%4", "x%4"},
                  // bytes of 0x80 and more after the escape: their lenient
                  // values are negative, and only the low bits are kept
                  {"%\x80" "A", "\xea"}, {"%\xff\xff", "f"}, {"%A\x80", "\xee"}};
    for (const auto& c : decode) EXPECT_EQ(DecodeDumpString(c.in), c.out) << c.in;

    // Text that is not a valid time decodes to 0, the same value as the epoch itself, so a caller
    // cannot tell the two apart. 29 February 2001 is refused and not carried over to 1 March,
    // while the same day in the leap year 2000 is accepted. 4294967296 is 2^32, one more than an
    // unsigned 32-bit time can hold.
    struct {
        std::string text;
        int64_t seconds;
    } times[] = {{"1970-01-01T00:00:00Z", 0},
                 {"2017-04-05T06:07:08Z", 1491372428},
                 {"2038-01-19T03:14:08Z", 2147483648LL}, // past the signed 32-bit range
                 {"2106-02-07T06:28:16Z", 4294967296LL},
                 {"2000-02-29T23:59:59Z", 951868799},
                 {"2001-02-29T00:00:00Z", 0}, // no such day
                 {"2017-13-01T00:00:00Z", 0},
                 {"2017-04-05 06:07:08Z", 0},
                 {"2017-04-05T06:07:08", 0},
                 {"", 0}};
    for (const auto& c : times) EXPECT_EQ(DecodeDumpTime(c.text), c.seconds) << c.text;
    EXPECT_EQ(FormatDumpTime(1491372428), "2017-04-05T06:07:08Z");
    EXPECT_EQ(FormatDumpTime(4294967296LL), "2106-02-07T06:28:16Z");
}

TEST_F(WalletDumpRpc, DumpReadByPythonAndImportedIntoAFreshWallet)
{
    FollowChain();
    {
        LOCK(wallet->cs_wallet);
        // The master key is set before the pool is filled, so that the pool keys are derived from
        // it. The path check on reserve keys below depends on this order.
        ASSERT_TRUE(wallet->SetHDMasterKey(wallet->GenerateNewHDMasterKey()));
    }
    ASSERT_TRUE(wallet->TopUpKeyPool(3));
    // The three labels cover the cases of the dump format: characters that must be escaped, bytes
    // outside ASCII, and a label that is present but empty.
    const CKeyID spaced = NewLabelledKey("a b%");
    const CKeyID accented = NewLabelledKey("\xc3\xa9t\xc3\xa9");
    const CKeyID emptyLabel = NewLabelledKey("");
    const std::string path = DumpPath("wallet.txt");
    EXPECT_TRUE(Call("dumpwallet", "[" + Q(path) + "]").isNull());

    // Owner-only.
    EXPECT_EQ(boost::filesystem::status(path).permissions() & 0777, 0600);

    // The four fields are the birth time in seconds, the kind of key, the label in hex and the
    // derivation path.
    std::map<std::string, std::vector<std::string>> byAddr; // addr -> fields
    bool fMaster = false;
    int64_t lastTime = 0;
    for (const std::string& line : ReadDump(path)) {
        std::istringstream ss(line);
        std::string kind, addr;
        ss >> kind >> addr;
        // The line for the master has another form, so it is noted and passed over before the
        // field count is checked.
        if (kind == "MASTER") {
            fMaster = true;
            continue;
        }
        std::vector<std::string> f;
        for (std::string x; ss >> x;) f.push_back(x);
        ASSERT_EQ(f.size(), 4u) << line;
        // Keys made within the same second share a birth time, so equal neighbours are allowed and
        // just a step backwards fails.
        EXPECT_LE(lastTime, std::stoll(f[0])) << "birth order";
        lastTime = std::stoll(f[0]);
        byAddr[addr] = f;
    }
    EXPECT_TRUE(fMaster);
    std::set<CKeyID> keys, pool;
    wallet->GetKeys(keys);
    wallet->GetAllReserveKeys(pool);
    // Equal counts, together with the lookup of each wallet key below, show that the dump holds
    // the wallet's keys and no others.
    EXPECT_EQ(byAddr.size(), keys.size());
    for (const CKeyID& id : keys) {
        ASSERT_TRUE(byAddr.count(Addr(id))) << Addr(id);
        const std::vector<std::string>& f = byAddr[Addr(id)];
        // The order of the cases matters: an address book entry decides first, then the HD master,
        // then the pool. What remains is a change key.
        if (wallet->mapAddressBook.count(id)) {
            EXPECT_EQ(f[1], "label");
            const std::string& name = wallet->mapAddressBook[id].name;
            // The reader writes "-" for an empty label. Fields are split at blanks, so a field
            // with nothing in it would vanish and leave three instead of four. Hex keeps labels
            // with blanks in one piece for the same reason.
            EXPECT_EQ(f[2], name.empty() ? "-" : HexStr(name.begin(), name.end()));
        } else if (id == wallet->hdChainState.idMasterKey) {
            EXPECT_EQ(f[1], "hdmaster");
            EXPECT_EQ(f[3], "m");
        } else if (pool.count(id)) {
            EXPECT_EQ(f[1], "reserve");
            // The first seven characters are the fixed part of the path; the index of the key
            // follows them.
            EXPECT_EQ(f[3].substr(0, 7), "m/0'/0'");
        } else {
            EXPECT_EQ(f[1], "change");
        }
    }
    // Checked against a literal and not against the wallet's own address book, so an error shared
    // by the wallet and its dump would still show: the expected hex is 61206225.
    EXPECT_EQ(byAddr[Addr(spaced)][2], HexStr(std::string("a b%")));

    // Never over an existing file, the wallet file or the database directory.
    const std::string before = ReadFile(path);
    // The directory has to exist, so that the refusal below is due to the place itself and not to
    // a path that could not be opened.
    boost::filesystem::create_directories(GetDataDir() / "database");
    struct {
        std::string target, message;
    } refused[] = {
        {path, "Wallet dump file already exists; it is not overwritten"},
        {(GetDataDir() / "wallet.dat").string(), "Cannot write the wallet dump over the wallet file or into its database directory"},
        {(GetDataDir() / "database" / "dump.txt").string(), "Cannot write the wallet dump over the wallet file or into its database directory"},
        {dir.Path() + "/missing/dump.txt", "Cannot open wallet dump file"},
    };
    for (const auto& c : refused) {
        const RpcFailure f = CallRpcFails("dumpwallet", J("[" + Q(c.target) + "]"));
        EXPECT_EQ(f.message, c.message) << c.target;
        EXPECT_EQ(f.code, -8) << c.target;
    }
    // The first target is the dump written above, so a refusal that had already truncated or
    // rewritten it would show here.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(boost::filesystem::exists(GetDataDir() / "database" / "dump.txt"));

    // A fresh wallet importing the dump: same keys, labels and balance.
    const CAmount balance = Balance();
    // With a balance of zero the comparison after the import would prove nothing.
    ASSERT_GT(balance, 0);
    { CWalletDB create("fresh.dat", "cr+"); }
    // The wallet file was created and closed again in the scope above, so this wallet starts on a
    // file without keys.
    CWallet fresh("fresh.dat");
    pwalletMain = &fresh;
    EXPECT_EQ(Balance(), 0);
    EXPECT_TRUE(Call("importwallet", "[" + Q(path) + "]").isNull());
    // The dump carries keys and no transactions, so the balance can come just from the rescan that
    // the import runs over the chain.
    EXPECT_EQ(Balance(), balance);
    std::set<CKeyID> imported;
    fresh.GetKeys(imported);
    // Set equality works both ways: no key was lost, and the import gave the fresh wallet no key
    // of its own.
    EXPECT_EQ(imported, keys);
    for (const CKeyID& id : {spaced, accented, emptyLabel}) {
        ASSERT_TRUE(fresh.mapAddressBook.count(id));
        EXPECT_EQ(fresh.mapAddressBook[id].name, wallet->mapAddressBook[id].name);
        EXPECT_EQ(fresh.mapAddressBook[id].purpose, "receive");
    }
    // Reserve and change keys get no entry; the HD master gets an empty label.
    for (const CKeyID& id : pool) EXPECT_FALSE(fresh.mapAddressBook.count(id));
    EXPECT_EQ(fresh.mapAddressBook[wallet->hdChainState.idMasterKey].name, "");
    // Importing the same dump again must add nothing: address book, transactions and balance keep
    // the sizes and value noted here.
    const size_t nBook = fresh.mapAddressBook.size(), nTx = fresh.mapWallet.size();
    EXPECT_TRUE(Call("importwallet", "[" + Q(path) + "]").isNull());
    EXPECT_EQ(fresh.mapAddressBook.size(), nBook);
    EXPECT_EQ(fresh.mapWallet.size(), nTx);
    EXPECT_EQ(Balance(), balance);
    // The fresh wallet is a local that is destroyed when the test returns, so the global goes back
    // to the fixture's wallet first.
    pwalletMain = wallet.get();
}

TEST_F(WalletDumpRpc, ImportWalletLineForms)
{
    CKey k[5];
    for (CKey& key : k) key.MakeNewKey(true);
    auto wif = [&](int i) { return CKorvaneSecret(k[i]).ToString(); };
    const std::string path = DumpPath("forms.txt");
    // The forms in order: a CRLF line whose text after '#' is ignored, a time beyond 2038, a label
    // after a reserve mark, two spaces that leave the time field empty, tabs where spaces belong,
    // a line over the length limit, and a word that is no key. The lines that yield no key are
    // passed over, and the import as a whole still succeeds.
    std::string text = "# comment\r\n" + wif(0) + " 2017-04-05T06:07:08Z change=1 # addr=x\r\n" + wif(1) +
                       " 2039-01-01T00:00:00Z hdmaster=1\n" + wif(2) + " 2017-04-05T06:07:08Z reserve=1 label=r%20x\n" +
                       wif(3) + "  label=two-spaces\n" + wif(4) + "\t2017-04-05T06:07:08Z\tlabel=tab\n" +
                       std::string(MAX_DUMP_LINE_LENGTH + 10, 'x') + "\n" + "notakey 2017-04-05T06:07:08Z\n";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the import opens it.
    std::ofstream(path) << text;
    EXPECT_TRUE(Call("importwallet", "[" + Q(path) + "]").isNull());
    LOCK(wallet->cs_wallet);
    EXPECT_TRUE(wallet->HaveKey(k[0].GetPubKey().GetID()));
    // The change mark keeps the key out of the address book, although the key itself is imported.
    EXPECT_FALSE(wallet->mapAddressBook.count(k[0].GetPubKey().GetID()));
    EXPECT_EQ(wallet->mapKeyMeta[k[0].GetPubKey().GetID()].nKeyBirthTime, 1491372428);
    // The time lies beyond 2147483647, the largest signed 32-bit value, and must be stored without
    // being cut or capped.
    EXPECT_EQ(wallet->mapKeyMeta[k[1].GetPubKey().GetID()].nKeyBirthTime, DecodeDumpTime("2039-01-01T00:00:00Z"));
    EXPECT_EQ(wallet->mapAddressBook[k[1].GetPubKey().GetID()].name, "");
    // The label comes after the reserve mark on the line and wins, with its escaped space decoded.
    EXPECT_EQ(wallet->mapAddressBook[k[2].GetPubKey().GetID()].name, "r x");
    // Two spaces in a row put an empty field where the time belongs, and that decodes to 0. The
    // key is still imported.
    EXPECT_EQ(wallet->mapKeyMeta[k[3].GetPubKey().GetID()].nKeyBirthTime, 0);
    EXPECT_FALSE(wallet->HaveKey(k[4].GetPubKey().GetID())); // tabs make one field
}

TEST_F(WalletDumpRpc, SingleKeysAndWatchOnlyMoveBalances)
{
    FollowChain();
    CKey foreign, watched;
    foreign.MakeNewKey(true);
    // An uncompressed key, so that importpubkey is tried with the longer form of public key as
    // well.
    watched.MakeNewKey(false);
    const CAmount value = 3 * DORNIELS_PER_COIN;
    CMutableTransaction pay = chain->Spend(
        {chain->CoinbaseOutpoint(1)},
        {CTxOut(value, GetScriptForDestination(foreign.GetPubKey().GetID())),
         CTxOut(value, GetScriptForDestination(watched.GetPubKey().GetID()))});
    chain->Mine({pay});
    // The starting balance is read after the payment is mined. Spending the coinbase has then
    // already been counted, and the steps below differ from it by exactly the imported output.
    const CAmount mine = Balance();
    EXPECT_EQ(WatchOnlyBalance(), 0);

    const std::string wif = CKorvaneSecret(foreign).ToString();
    EXPECT_TRUE(Call("importprivkey", "[" + Q(wif) + ", \"moved\"]").isNull());
    // The payment was mined before the key was known, so the import's rescan has to find it.
    EXPECT_EQ(Balance(), mine + value);
    // The text must match to the letter, which also shows that the wallet kept the key's
    // compressed form.
    EXPECT_EQ(Call("dumpprivkey", "[" + Q(Addr(foreign.GetPubKey().GetID())) + "]").get_str(), wif);
    // Again with a new label: the label changes, nothing else.
    EXPECT_TRUE(Call("importprivkey", "[" + Q(wif) + ", \"relabelled\", true]").isNull());
    EXPECT_EQ(wallet->mapAddressBook[foreign.GetPubKey().GetID()].name, "relabelled");
    // A single key comes without a birth time and is stored with 1, which places it before the
    // whole chain.
    EXPECT_EQ(wallet->mapKeyMeta[foreign.GetPubKey().GetID()].nKeyBirthTime, 1);

    EXPECT_TRUE(Call("importpubkey", "[" + Q(HexStr(watched.GetPubKey())) + ", \"w\"]").isNull());
    // The watched output raises just the watch-only balance. The wallet's own balance stays at the
    // value reached with the imported private key.
    EXPECT_EQ(WatchOnlyBalance(), value);
    EXPECT_EQ(Balance(), mine + value);

    // A script imported with p2sh watches it and its hash and keeps it.
    CScript script = CScript() << OP_TRUE;
    // The last two arguments turn the rescan off and the p2sh handling on. The label ends up under
    // the script's hash, as checked below.
    EXPECT_TRUE(Call("importaddress", "[" + Q(HexStr(script)) + ", \"s\", false, true]").isNull());
    // Taken after the last call, because the calls lock cs_main before cs_wallet.
    LOCK(wallet->cs_wallet);
    EXPECT_TRUE(wallet->HaveWatchOnly(script));
    EXPECT_TRUE(wallet->HaveWatchOnly(GetScriptForDestination(CScriptID(script))));
    EXPECT_TRUE(wallet->HaveCScript(CScriptID(script)));
    EXPECT_EQ(wallet->mapAddressBook[CScriptID(script)].name, "s");
}

TEST_F(WalletDumpRpc, ImportMultiAnswersEachRequestInOrder)
{
    FollowChain();
    CKey a, b;
    a.MakeNewKey(true);
    b.MakeNewKey(true);
    const std::string wa = CKorvaneSecret(a).ToString();
    const std::string addrB = Addr(b.GetPubKey().GetID());
    // The requests in order: watch an address; a bare script without the internal flag; a key; the
    // same key again, which fails without an error; a bad address; a public key that does not
    // belong to the address; internal together with a label; a label that is a number. The third
    // must come before the fourth, because the repeat depends on the first import having worked.
    const std::string batch =
        "[[{\"scriptPubKey\":{\"address\":" + Q(addrB) + "},\"timestamp\":\"now\",\"label\":\"watch\"},"
        "{\"scriptPubKey\":\"51\",\"timestamp\":0},"
        "{\"scriptPubKey\":{\"address\":" + Q(Addr(a.GetPubKey().GetID())) + "},\"timestamp\":0,\"keys\":[" + Q(wa) + "]},"
        "{\"scriptPubKey\":{\"address\":" + Q(Addr(a.GetPubKey().GetID())) + "},\"timestamp\":0,\"keys\":[" + Q(wa) + "]},"
        "{\"scriptPubKey\":{\"address\":\"nope\"},\"timestamp\":0},"
        "{\"scriptPubKey\":{\"address\":" + Q(addrB) + "},\"timestamp\":0,\"pubkeys\":[" +
        Q(HexStr(a.GetPubKey())) + "]},"
        "{\"scriptPubKey\":\"51\",\"timestamp\":0,\"internal\":true,\"label\":\"\"},"
        "{\"scriptPubKey\":{\"address\":" + Q(addrB) + "},\"timestamp\":0,\"label\":5}"
        "]]";
    const UniValue r = Call("importmulti", batch);
    // An assertion that stops the test, since the loop below uses the same index for the answers
    // and the expected texts.
    ASSERT_EQ(r.size(), 8u);
    const std::string expected[] = {
        "{\"success\":true}",
        "{\"success\":false,\"error\":{\"code\":-8,\"message\":\"Internal must be set for hex scriptPubKey\"}}",
        "{\"success\":true}",
        "{\"success\":false}",
        "{\"success\":false,\"error\":{\"code\":-5,\"message\":\"Invalid address\"}}",
        "{\"success\":false,\"error\":{\"code\":-5,\"message\":\"Consistency check failed\"}}",
        "{\"success\":false,\"error\":{\"code\":-8,\"message\":\"Incompatibility found between internal and label\"}}",
        "{\"success\":false,\"error\":{\"code\":-1,\"message\":\"Missing required fields\"}}",
    };
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].write(), expected[i]) << i;
    {
        LOCK(wallet->cs_wallet);
        EXPECT_TRUE(wallet->HaveKey(a.GetPubKey().GetID()));
        // The request gave the timestamp 0, which is stored as 1, the same birth time
        // importprivkey gives.
        EXPECT_EQ(wallet->mapKeyMeta[a.GetPubKey().GetID()].nKeyBirthTime, 1);
        // The address stays watched from the first request, although two later requests for it
        // were refused.
        EXPECT_TRUE(wallet->HaveWatchOnly(GetScriptForDestination(b.GetPubKey().GetID())));
    }
    // The call takes cs_main, then cs_wallet: not under the wallet's lock.
    EXPECT_EQ(Call("importmulti", "[[]]").write(), "[]");
}

// Timestamps at both ends of their range, after a rescan that had to skip
// the chain's blocks (they lie long before the wallet's first key): the
// requests it did not cover are reported, none overflows a time.
TEST_F(WalletDumpRpc, ImportMultiTimestampsAtTheEndsOfTheRange)
{
    FollowChain();
    CKey a;
    a.MakeNewKey(true);
    const std::string wa = Q(CKorvaneSecret(a).ToString());
    const std::string addrA = Q(Addr(a.GetPubKey().GetID()));
    // This lies more than a day (100000 seconds) past the tip. As the wallet's first key time it
    // makes the rescan leave out the whole chain.
    const int64_t late = chainActive.Tip()->GetBlockTime() + 100000;
    {
        LOCK(wallet->cs_wallet);
        wallet->nFirstKeyTime = late;
    }
    // The three timestamps are the late time and the two ends of the signed 64-bit range. They are
    // written as text inside the JSON, so the parser has to take the extreme values too.
    const std::string batch = "[[{\"scriptPubKey\":{\"address\":" + addrA + "},\"timestamp\":" +
                              std::to_string(late) + ",\"keys\":[" + wa + "]},"
                              // The same key again: refused without an error.
                              "{\"scriptPubKey\":{\"address\":" + addrA +
                              "},\"timestamp\":-9223372036854775808,\"keys\":[" + wa + "]},"
                              "{\"scriptPubKey\":{\"address\":" + addrA +
                              "},\"timestamp\":9223372036854775807,\"keys\":[" + wa + "]}]]";
    const UniValue r = Call("importmulti", batch);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].write(), "{\"success\":true}");
    // The lowest timestamp asks for blocks that the rescan left out, so its plain failure is
    // replaced by this message, which names the time of the first block. The late and the highest
    // timestamps ask for nothing before that and keep their own results.
    const std::string missed = "{\"success\":false,\"error\":{\"code\":-1,\"message\":\"Failed to rescan before time " +
                               std::to_string(chainActive.Genesis()->GetBlockTimeMax()) +
                               ", transactions may be missing.\"}}";
    EXPECT_EQ(r[1].write(), missed);
    EXPECT_EQ(r[2].write(), "{\"success\":false}");
}

TEST_F(WalletDumpRpc, PrunedFundsWithAProofOfTheChain)
{
    // The wallet does not follow the chain here: the payment reaches it only
    // through the proof.
    CKey k;
    k.MakeNewKey(true);
    const CAmount value = 2 * DORNIELS_PER_COIN;
    CMutableTransaction pay = chain->Spend({chain->CoinbaseOutpoint(1)},
                                           {CTxOut(value, GetScriptForDestination(k.GetPubKey().GetID()))});
    // A second transaction that does not pay the imported key, so that the proof covers more than
    // the one being imported.
    CMutableTransaction other = chain->Spend({chain->CoinbaseOutpoint(2)}, {CTxOut(value, chain->Script())});
    const CBlock block = chain->Mine({pay, other});
    const uint256 txid = CTransaction(pay).GetHash();
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    // The proof matches both transactions, so the import has to find the given one among several
    // and take its position from there.
    ss << CMerkleBlock(block, std::set<uint256>{txid, CTransaction(other).GetHash()});
    const std::string proof = HexStr(ss.begin(), ss.end());
    const std::string txhex = EncodeHexTx(CTransaction(pay));

    // Not the wallet's yet.
    EXPECT_EQ(CallRpcFails("importprunedfunds", J("[" + Q(txhex) + "," + Q(proof) + "]")).message,
              "No addresses in wallet correspond to included transaction");
    // The last argument turns the rescan off. With it on, the payment would be found in the chain
    // and the proof would not be tested.
    Call("importprivkey", "[" + Q(CKorvaneSecret(k).ToString()) + ", \"\", false]");
    EXPECT_EQ(Balance(), 0);
    // The second round must succeed as well and add nothing: the wallet still holds one
    // transaction, and the payment is counted once.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Call("importprunedfunds", "[" + Q(txhex) + "," + Q(proof) + "]").isNull());
    EXPECT_EQ(Balance(), value);
    EXPECT_EQ(wallet->mapWallet.size(), 1u);
    // The coinbase has position 0 and the payment was mined right after it.
    EXPECT_EQ(wallet->mapWallet.at(txid).nPosInBlock, 1);
    // Removing the transaction takes its value out of the balance again, back to the state before
    // the proof was imported.
    EXPECT_TRUE(Call("removeprunedfunds", "[" + Q(txid.GetHex()) + "]").isNull());
    EXPECT_EQ(Balance(), 0);
    EXPECT_EQ(wallet->mapWallet.size(), 0u);
}

TEST_F(WalletDumpRpc, RefusalsGiveTheirErrorAndChangeNothing)
{
    FollowChain();
    CKey foreign;
    foreign.MakeNewKey(true);
    const CKeyID own = NewLabelledKey("own");
    // Put together by hand with the right prefix, length and compression byte, and given a valid
    // checksum when encoded, so that it passes the encoding check and is refused by the range
    // check, which has a different message.
    std::vector<unsigned char> zeroKey = Params().Base58Prefix(CChainParams::SECRET_KEY);
    zeroKey.resize(zeroKey.size() + 32, 0);
    zeroKey.push_back(1);
    const std::string p2sh = Addr(CScriptID(CScript() << OP_TRUE));
    // This transaction is well formed but never mined, so it cannot occur in a proof taken from
    // the tip.
    const std::string txhex = EncodeHexTx(CTransaction(chain->Spend({chain->CoinbaseOutpoint(3)},
                                                                      {CTxOut(1000, chain->Script())})));
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    // A valid proof for the tip's coinbase. Paired with the transaction above it shows that a good
    // proof for something else is refused.
    ss << CMerkleBlock(chain->Block(chainActive.Tip()->GetBlockHash()),
                       std::set<uint256>{chain->Block(chainActive.Tip()->GetBlockHash()).vtx[0]->GetHash()});
    const std::string tipProof = HexStr(ss.begin(), ss.end());
    const std::string validKey = Q(CKorvaneSecret(foreign).ToString());
    std::string badRoot = tipProof;
    // Two hex digits make a byte, so index 80 is byte 40 of the header. The version takes 4 bytes
    // and the previous hash 32, which puts the merkle root at bytes 36 to 67. The swap always
    // changes the digit and leaves valid hex, so the proof still parses and fails on its root.
    badRoot[80] = badRoot[80] == '0' ? '1' : '0'; // inside the merkle root

    // A case gives the call, its parameters, the exact code and message, and whether pruning is
    // on. /dev/zero appears under both settings: the pruned refusal wins there, so it comes before
    // the look at the path. The public key of 33 bytes starts with 04, which calls for 65. In the
    // first importmulti case a valid key precedes a request without a timestamp, and the whole
    // batch must be refused before that key is stored.
    struct Case {
        std::string method, params;
        int code;
        std::string message;
        bool fPrune;
    } cases[] = {
        {"dumpwallet", "[" + Q(DumpPath("no/such/dir")) + "]", -8, "Cannot open wallet dump file", false},
        {"importwallet", "[" + Q(DumpPath("no/such/file")) + "]", -8, "Cannot open wallet dump file", false},
        {"importwallet", "[\"/dev/zero\"]", -8, "Cannot open wallet dump file", false},
        {"importwallet", "[" + Q(dir.Path()) + "]", -8, "Cannot open wallet dump file", false},
        {"importwallet", "[\"/dev/zero\"]", -4, "Importing wallets is disabled in pruned mode", true},
        {"importprivkey", "[" + validKey + "]", -4, "Rescan is disabled in pruned mode", true},
        {"importaddress", "[" + Q(Addr(foreign.GetPubKey().GetID())) + "]", -4, "Rescan is disabled in pruned mode", true},
        {"importpubkey", "[" + Q(HexStr(foreign.GetPubKey())) + "]", -4, "Rescan is disabled in pruned mode", true},
        {"dumpprivkey", "[\"0OIl\"]", -5, "Invalid Vestralon address", false},
        {"dumpprivkey", "[" + Q(p2sh) + "]", -3, "Address does not refer to a key", false},
        {"dumpprivkey", "[" + Q(Addr(foreign.GetPubKey().GetID())) + "]", -4,
         "Private key for address " + Addr(foreign.GetPubKey().GetID()) + " is not known", false},
        {"importprivkey", "[\"notakey\"]", -5, "Invalid private key encoding", false},
        {"importprivkey", "[" + Q(EncodeBase58Check(zeroKey)) + "]", -5, "Private key outside allowed range", false},
        {"importaddress", "[\"\"]", -5, "Invalid Vestralon address or script", false},
        {"importaddress", "[\"abc\"]", -5, "Invalid Vestralon address or script", false},
        {"importaddress", "[" + Q(p2sh) + ", \"\", false, true]", -5,
         "Cannot use the p2sh flag with an address - use a script instead", false},
        {"importaddress", "[" + Q(Addr(own)) + "]", -4,
         "The wallet already contains the private key for this address or script", false},
        {"importpubkey", "[\"zz\"]", -5, "Pubkey must be a hex string", false},
        {"importpubkey", "[" + Q("04" + std::string(64, '1')) + "]", -5, "Pubkey is not a valid public key", false},
        {"importmulti", "[[{\"scriptPubKey\":{\"address\":" + Q(Addr(foreign.GetPubKey().GetID())) +
                            "},\"timestamp\":0,\"keys\":[" + validKey + "]},{\"scriptPubKey\":\"51\"}]]",
         -3, "Missing required timestamp field for key", false},
        {"importmulti", "[[5]]", -3, "Missing required timestamp field for key", false},
        {"importmulti", "[[{\"timestamp\":true}]]", -3,
         "Expected number or \"now\" timestamp value for key. got type bool", false},
        {"importmulti", "[{}]", -3, "Expected type array, got object", false},
        {"importprunedfunds", "[\"zz\", " + Q(tipProof) + "]", -22, "TX decode failed", false},
        {"importprunedfunds", "[" + Q(txhex) + ", \"xyz\"]", -8, "proof must be hexadecimal string (not 'xyz')", false},
        {"importprunedfunds", "[" + Q(txhex) + ", \"00\"]", -1, "CDataStream::read(): end of data", false},
        {"importprunedfunds", "[" + Q(txhex) + ", " + Q(badRoot) + "]", -5, "Something wrong with merkleblock", false},
        {"importprunedfunds", "[" + Q(txhex) + ", " + Q(tipProof) + "]", -5, "Transaction given doesn't exist in proof",
         false},
        {"removeprunedfunds", "[\"nothex\"]", -32603, "Transaction does not exist in wallet.", false},
    };
    // Taken after the setup has made its key, so that a difference at the end can come just from
    // the refused calls.
    const auto recordsBefore = Records();
    for (const Case& c : cases) {
        // Set for this one call and cleared right after it, so that the next case starts with
        // pruning off.
        fPruneMode = c.fPrune;
        const RpcFailure f = CallRpcFails(c.method, J(c.params));
        EXPECT_EQ(f.code, c.code) << c.method << " " << c.params;
        EXPECT_EQ(f.message, c.message) << c.method << " " << c.params;
        fPruneMode = false;
    }
    EXPECT_EQ(Records(), recordsBefore);
    // The refused dump must not have created the missing parent directories either.
    EXPECT_FALSE(boost::filesystem::exists(DumpPath("no")));
}

TEST_F(WalletDumpRpc, LockedWalletRefusesSecretsButWatches)
{
    // The key is made before the encryption, while the wallet can still store it, so that
    // dumpprivkey is asked for a key the wallet really has.
    const CKeyID own = NewLabelledKey("own");
    ASSERT_TRUE(wallet->EncryptWallet(SecureString("pass")));
    ASSERT_TRUE(wallet->IsWalletLocked());
    CKey foreign;
    foreign.MakeNewKey(true);
    const std::string locked = "Error: Please enter the wallet passphrase with walletpassphrase first.";
    // The arguments are ones that would otherwise do no harm, such as an empty batch or an empty
    // device. The refusal can then be laid to the lock, and it comes before the wallet looks at
    // the request.
    struct {
        std::string method, params;
    } refused[] = {
        {"dumpwallet", "[" + Q(DumpPath("locked.txt")) + "]"},
        {"importwallet", "[\"/dev/null\"]"},
        {"dumpprivkey", "[" + Q(Addr(own)) + "]"},
        {"importprivkey", "[" + Q(CKorvaneSecret(foreign).ToString()) + "]"},
        {"importmulti", "[[]]"},
    };
    for (const auto& c : refused) {
        const RpcFailure f = CallRpcFails(c.method, J(c.params));
        EXPECT_EQ(f.code, -13) << c.method;
        EXPECT_EQ(f.message, locked) << c.method;
    }
    EXPECT_FALSE(boost::filesystem::exists(DumpPath("locked.txt")));
    // Watching needs no secret, so these imports work while the wallet is locked. The rescan is
    // off, as the chain does not matter here.
    EXPECT_TRUE(Call("importaddress", "[" + Q(Addr(foreign.GetPubKey().GetID())) + ", \"w\", false]").isNull());
    CKey other;
    other.MakeNewKey(false);
    EXPECT_TRUE(Call("importpubkey", "[" + Q(HexStr(other.GetPubKey())) + ", \"\", false]").isNull());
    LOCK(wallet->cs_wallet);
    EXPECT_TRUE(wallet->HaveWatchOnly(GetScriptForDestination(foreign.GetPubKey().GetID())));
    // A public key import also watches the script that pays the bare key, besides the one that
    // pays its hash.
    EXPECT_TRUE(wallet->HaveWatchOnly(GetScriptForRawPubKey(other.GetPubKey())));
}

TEST_F(WalletDumpRpc, ImportKilledDuringItsRescanIsCaughtUpAtTheNextStart)
{
    FollowChain();
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->SetDefaultKey(chain->Key().GetPubKey())); // not a first run at the restarts
    }
    const CAmount value = 2 * DORNIELS_PER_COIN;
    // One key for each way of importing. A shared key would already be known from the round
    // before, and its payment would be counted already.
    std::vector<CKey> keys(5);
    std::vector<CTxOut> outs;
    for (CKey& k : keys) {
        k.MakeNewKey(true);
        outs.emplace_back(value, GetScriptForDestination(k.GetPubKey().GetID()));
    }
    // The payment comes through an output anyone can spend, so that the
    // wallet records no transaction of it until a rescan finds it.
    const CMutableTransaction hop = chain->Spend({chain->CoinbaseOutpoint(1)}, {CTxOut(6 * value, CScript() << OP_TRUE)});
    // The input needs no signature, because the output it spends accepts anyone. Of the 12 coins
    // it brings, the five outputs take 2 each, and the remaining 2 are the fee.
    CMutableTransaction pay;
    pay.vin.emplace_back(COutPoint(CTransaction(hop).GetHash(), 0));
    pay.vout = outs;
    chain->Mine({hop, pay});
    chain->MineEmpty(3);
    // Without this a later start might catch up over these blocks anyway, and finding the payment
    // would say nothing about the killed import.
    wallet->SetBestChain(chainActive.GetLocator()); // the wallet is in step with the tip

    auto wif = [&](int i) { return Q(CKorvaneSecret(keys[i]).ToString()); };
    auto addr = [&](int i) { return Q(Addr(keys[i].GetPubKey().GetID())); };
    {
        std::ofstream dump(DumpPath("one.txt"));
        // A birth time of one second after the epoch lies before the whole chain, so the rescan
        // must reach back to the payment. The scope closes the file before a child reads it.
        dump << CKorvaneSecret(keys[4]).ToString() << " 1970-01-01T00:00:01Z label=dumped\n";
    }
    struct {
        std::string method, params;
        // Tells which of the two balances the import must raise: private keys add to the wallet's
        // own, scripts and public keys to the watched one.
        bool fSpendable;
    } imports[] = {
        {"importprivkey", "[" + wif(0) + "]", true},
        {"importaddress", "[" + addr(1) + "]", false},
        {"importpubkey", "[" + Q(HexStr(keys[2].GetPubKey())) + "]", false},
        {"importmulti", "[[{\"scriptPubKey\":{\"address\":" + addr(3) + "},\"timestamp\":0,\"watchonly\":true}]]", false},
        {"importwallet", "[" + Q(DumpPath("one.txt")) + "]", true},
    };
    // Running totals over the rounds, since the wallet file is carried from one to the next. After
    // the five imports the own balance has grown by two payments, 4 coins, and the watched one by
    // three, 6 coins.
    CAmount nMine = Balance(), nWatched = WatchOnlyBalance();
    // The order counts: the wallet stops receiving chain events, the global lets go of it, it is
    // destroyed, and then the database environment is shut down. The fork needs this, so that the
    // child opens the wallet file by itself and shares no open environment with the parent.
    auto closeWallet = [&]() {
        UnregisterValidationInterface(wallet.get());
        pwalletMain = nullptr;
        wallet.reset();
        ShutdownEnv();
    };
    // The chain has its own data directory: the wallet file moves there.
    const boost::filesystem::path walletHome = bitdb.Home();
    closeWallet();
    // The copy is made after the wallet is closed, when the file is complete. If both paths are
    // the same directory, there is nothing to copy.
    if (!boost::filesystem::equivalent(walletHome, GetDataDir())) {
        boost::filesystem::copy_file(walletHome / "wallet.dat", GetDataDir() / "wallet.dat",
                                     boost::filesystem::copy_options::overwrite_existing);
    }
    for (const auto& c : imports) {
        // The child imports and is killed as soon as the rescan begins.
        auto child = [&](int) {
            CWallet w("wallet.dat");
            bool fFirstRun = false;
            // The exit codes keep the ways of not being killed apart: 2 for a wallet that does not
            // load, 3 for a call that throws and 4 for an import that ends without a rescan.
            if (w.LoadWallet(fFirstRun) != WALLETDB_LOAD_OK) return 2;
            pwalletMain = &w;
            // Connected after loading, so that the kill comes from the import's rescan and not
            // from anything the load reports.
            w.ShowProgress.connect(&KillAtRescanStart);
            try {
                Call(c.method, c.params);
            } catch (const std::exception&) {
                return 3;
            }
            return 4; // no rescan began
        };
        int fd = -1;
        const int pid = ForkWithPipe(child, fd);
        ASSERT_GT(pid, 0);
        // The child sends nothing through the pipe; its exit status is the whole answer.
        PipeClose(fd);
        // A process ended by a signal is reported as 128 plus the signal's number, and SIGKILL is
        // 9. A normal exit with 2, 3 or 4 therefore fails here.
        ASSERT_EQ(WaitForProcess(pid), 128 + 9) << c.method;

        // The next start, without -rescan.
        wallet.reset(CWallet::CreateWalletFromFile("wallet.dat"));
        ASSERT_TRUE(wallet) << c.method;
        pwalletMain = wallet.get();
        (c.fSpendable ? nMine : nWatched) += value;
        EXPECT_EQ(Balance(), nMine) << c.method;
        EXPECT_EQ(WatchOnlyBalance(), nWatched) << c.method;
        // The wallet of the last round stays open for the check below and for the teardown. The
        // comparison by address works because the loop variable is a reference into the table.
        if (&c != &imports[4]) closeWallet();
    }

    // A rescan that finishes puts the stored best block back: the next start
    // has nothing to catch up.
    CKey late;
    late.MakeNewKey(true);
    // Nothing pays this key, so the balance does not matter; what counts is that the import runs
    // its rescan to the end.
    EXPECT_TRUE(Call("importprivkey", "[" + Q(CKorvaneSecret(late).ToString()) + "]").isNull());
    CBlockLocator stored;
    ASSERT_TRUE(CWalletDB("wallet.dat").ReadBestBlock(stored));
    // The fork point is the last block that the stored locator and the active chain share. When
    // that is the tip, no block is left to scan.
    EXPECT_EQ(FindForkInGlobalIndex(chainActive, stored), chainActive.Tip());
}
