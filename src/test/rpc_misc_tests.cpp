// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The utility commands through the command table: address validation with
// and without a wallet, multisignature scripts rebuilt by Python, and
// message signatures recovered and made by Python (python3-ecdsa).

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <node/coins.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <util/secure_allocator.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/rpctables.h>
#include <test/helpers/walletfixture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends each argument as a JSON string, so a command that wants a number, an array or a wrong type
// has to go through CallJ. A command's error leaves here as a thrown UniValue, which Fails can
// catch.
UniValue Call(const std::string& method, const std::vector<std::string>& args)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = UniValue(UniValue::VARR);
    for (const std::string& a : args) req.params.push_back(a);
    return tableRPC.execute(req);
}

// The text is the whole parameter array with its outer brackets, so JSON types reach the command
// as written. Text that doesn't parse throws std::runtime_error, which Fails doesn't catch: a typo
// in a test can't pass for an error of the command.
UniValue CallJ(const std::string& method, const std::string& json)
{
    JSONRPCRequest req;
    req.strMethod = method;
    if (!req.params.read(json)) throw std::runtime_error("bad test JSON");
    return tableRPC.execute(req);
}

struct RpcFailure {
    int code;
    std::string message;
};

// Runs f and turns the error object it throws into code and message. Exceptions of other types
// pass through. When f returns normally the test is marked failed but goes on, with {0, ""} for
// the caller to compare.
template <typename F>
RpcFailure Fails(F f)
{
    try {
        f();
    } catch (const UniValue& e) {
        return {find_value(e, "code").get_int(), find_value(e, "message").get_str()};
    }
    ADD_FAILURE() << "call succeeded";
    return {0, ""};
}

// Adds quotes without escaping, so it suits hex, base58 and base64 text but not strings holding
// quotes or backslashes.
std::string Q(const std::string& s) { return "\"" + s + "\""; }

// Splits at spaces and newlines, and runs of them yield no empty words: "ab  cd\n" gives {"ab",
// "cd"}.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::string w;
    for (char c : line) {
        if (c == ' ' || c == '\n') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    // The last word has no separator after it when the text doesn't end in a newline.
    if (!w.empty()) out.push_back(w);
    return out;
}

// The keys come in the order they were added, so comparing them with a list checks the order of
// the fields too.
std::vector<std::string> Keys(const UniValue& o) { return o.getKeys(); }

// Fixture on top of WalletTest's wallet. The commands see that wallet only after a test points
// pwalletMain at it, which lets one test cover both situations.
class MiscTest : public WalletTest
{
protected:
    void SetUp() override
    {
        WalletTest::SetUp();
        RegisterRpcTablesOnce({RegisterMiscRPCCommands, RegisterRawTransactionRPCCommands});
    }
    void TearDown() override
    {
        // pwalletMain is a plain pointer to the fixture's wallet, so it is cleared before the base
        // teardown runs, also when an ASSERT ended the test early.
        pwalletMain = nullptr;
        WalletTest::TearDown();
    }

    // The flag decides whether the public key is serialized in 33 or 65 bytes, and so which
    // address it hashes to.
    CKey NewKey(bool fCompressed)
    {
        CKey k;
        k.MakeNewKey(fCompressed);
        return k;
    }
};

TEST_F(MiscTest, ValidateAddressWithoutAndWithWallet)
{
    CKey key = NewKey(true);
    std::string addr = CKorvaneAddress(key.GetPubKey().GetID()).ToString();
    UniValue r = Call("validateaddress", {addr});
    // The full list, so it also shows that no pubkey or account field appears here.
    EXPECT_EQ(Keys(r), (std::vector<std::string>{"isvalid", "address", "scriptPubKey", "ismine", "iswatchonly", "isscript"}));
    EXPECT_TRUE(find_value(r, "isvalid").get_bool());
    EXPECT_EQ(find_value(r, "scriptPubKey").get_str(), HexStr(GetScriptForDestination(key.GetPubKey().GetID())));
    EXPECT_FALSE(find_value(r, "ismine").get_bool());

    // A bad checksum, and a payload under another network's prefix.
    std::string bad = addr;
    // A last character of '1' becomes '2' and anything else becomes '1', so the text is sure to
    // change yet stays within the base58 alphabet.
    bad[bad.size() - 1] = bad[bad.size() - 1] == '1' ? '2' : '1';
    // One prefix byte, then the key's 20-byte hash. EncodeBase58Check adds a correct checksum, so
    // only the prefix is left to be refused.
    std::vector<unsigned char> mainPayload = {35};
    const CKeyID keyId = key.GetPubKey().GetID();
    mainPayload.insert(mainPayload.end(), keyId.begin(), keyId.end());
    for (const std::string& a : {bad, EncodeBase58Check(mainPayload), std::string("")}) {
        // Comparing the whole object shows that an invalid address gets no other field, and no
        // error either.
        EXPECT_EQ(Call("validateaddress", {a}).write(), "{\"isvalid\":false}") << a;
    }

    // The first script prefix is reported with its own text.
    CScript inner = CScript() << OP_TRUE;
    CKorvaneAddress classic;
    classic.Set(CScriptID(inner), CChainParams::SCRIPT_ADDRESS);
    UniValue s = Call("validateaddress", {classic.ToString()});
    // An answer encoded again under a different script prefix would fail here.
    EXPECT_EQ(find_value(s, "address").get_str(), classic.ToString());
    EXPECT_TRUE(find_value(s, "isscript").get_bool());

    // With a wallet: its key, its multisig script, its label.
    pwalletMain = wallet.get();
    CPubKey mine;
    CScript ms;
    {
        LOCK(wallet->cs_wallet);
        mine = wallet->GenerateNewKey();
        // One wallet key and one foreign key, any one of which can sign. Their order here is the
        // order of the addresses expected below.
        ms = GetScriptForMultisig(1, {mine, key.GetPubKey()});
        ASSERT_TRUE(wallet->AddCScript(ms));
        ASSERT_TRUE(wallet->SetAddressBook(mine.GetID(), "savings", "receive"));
    }
    UniValue m = Call("validateaddress", {CKorvaneAddress(mine.GetID()).ToString()});
    EXPECT_TRUE(find_value(m, "ismine").get_bool());
    EXPECT_EQ(find_value(m, "pubkey").get_str(), HexStr(mine));
    EXPECT_EQ(find_value(m, "iscompressed").get_bool(), mine.IsCompressed());
    EXPECT_EQ(find_value(m, "account").get_str(), "savings");
    EXPECT_TRUE(find_value(m, "timestamp").isNum());
    // find_value gives null for a key that isn't there, so these two lines hold when the fields
    // are left out.
    EXPECT_TRUE(find_value(m, "hdkeypath").isNull());
    EXPECT_TRUE(find_value(m, "hdmasterkeyid").isNull());

    UniValue p = Call("validateaddress", {CKorvaneAddress(CScriptID(ms)).ToString()});
    // The address carries only the hash of the script. These details can be reported because the
    // wallet was given ms above.
    EXPECT_EQ(find_value(p, "script").get_str(), "multisig");
    EXPECT_EQ(find_value(p, "hex").get_str(), HexStr(ms));
    EXPECT_EQ(find_value(p, "sigsrequired").get_int(), 1);
    EXPECT_EQ(find_value(p, "addresses").write(),
              "[" + Q(CKorvaneAddress(mine.GetID()).ToString()) + "," + Q(CKorvaneAddress(key.GetPubKey().GetID()).ToString()) + "]");
    // Only one of the two keys is the wallet's: the script is not spendable.
    EXPECT_FALSE(find_value(p, "ismine").get_bool());

    // Wallet addresses as multisig keys; a script address is refused.
    UniValue c = CallJ("createmultisig", "[1,[" + Q(CKorvaneAddress(mine.GetID()).ToString()) + "]]");
    // An address holds just a key hash, so the command had to fetch the full public key from the
    // wallet to build this script.
    EXPECT_EQ(find_value(c, "redeemScript").get_str(), HexStr(GetScriptForMultisig(1, {mine})));
    std::string sh = CKorvaneAddress(CScriptID(ms)).ToString();
    RpcFailure f = Fails([&] { CallJ("createmultisig", "[1,[" + Q(sh) + "]]"); });
    EXPECT_EQ(f.code, -1);
    EXPECT_EQ(f.message, sh + " does not refer to a key");
    // This public key does occur inside the stored multisig script, but that isn't enough for the
    // wallet to resolve its address.
    f = Fails([&] { CallJ("createmultisig", "[1,[" + Q(CKorvaneAddress(key.GetPubKey().GetID()).ToString()) + "]]"); });
    EXPECT_EQ(f.message, "no full public key for address " + CKorvaneAddress(key.GetPubKey().GetID()).ToString());
}

TEST_F(MiscTest, CreateMultisigMatchesPythonAndBounds)
{
    std::vector<CKey> keys;
    // Seventeen keys, one more than the limit of 16. Key 1 alone is uncompressed, so the 2-of-3
    // case below mixes both lengths.
    for (int i = 0; i < 17; i++) keys.push_back(NewKey(i != 1));
    auto list = [&](size_t n, size_t from = 0) {
        std::string s = "[";
        for (size_t i = from; i < from + n; i++) s += (i > from ? "," : "") + Q(HexStr(keys[i].GetPubKey()));
        return s + "]";
    };
    // The same keys as list gives, but without quotes or brackets, as one word of the Python
    // command line.
    auto csv = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; i++) s += (i ? "," : "") + HexStr(keys[i].GetPubKey());
        return s;
    };
    // One key makes a 1-of-1 script and three keys make a 2-of-3.
    for (size_t n : {1u, 3u}) {
        UniValue r = CallJ("createmultisig", "[" + std::to_string(n == 1 ? 1 : 2) + "," + list(n) + "]");
        std::vector<std::string> py = Words(RunPython("rpc_raw_ref.py", "multisig regtest " + std::to_string(n == 1 ? 1 : 2) + " " + csv(n) + "\n"));
        // Python answers with the script and then the address; the ASSERT guards the indexing that
        // follows.
        ASSERT_EQ(py.size(), 2u);
        EXPECT_EQ(find_value(r, "redeemScript").get_str(), py[0]);
        EXPECT_EQ(find_value(r, "address").get_str(), py[1]);
        EXPECT_EQ(Keys(r), (std::vector<std::string>{"address", "redeemScript"}));
    }

    // Fifteen compressed keys fit (513 bytes); sixteen do not (547).
    std::string fifteen = "[";
    std::string sixteen = "[";
    // Fresh keys, because the uncompressed one in keys would upset the sizes. Each compressed key
    // takes 34 bytes (a push byte and 33 of key), and two numbers and the opcode add 3: 15 * 34 +
    // 3 = 513, 16 * 34 + 3 = 547.
    for (int i = 0; i < 16; i++) {
        CKey k = NewKey(true);
        std::string h = Q(HexStr(k.GetPubKey()));
        if (i < 15) fifteen += (i ? "," : "") + h;
        sixteen += (i ? "," : "") + h;
    }
    fifteen += "]";
    sixteen += "]";
    // Two hex digits per byte, hence twice 513.
    EXPECT_EQ(find_value(CallJ("createmultisig", "[15," + fifteen + "]"), "redeemScript").get_str().size(), 2u * 513);

    CKey k0 = keys[0];
    const CPubKey pub0 = k0.GetPubKey();
    std::vector<unsigned char> wrongHeader(pub0.begin(), pub0.end());
    // Header 4 announces a 65-byte uncompressed key while only 33 bytes follow the scheme here, so
    // the text is good hex but no valid key.
    wrongHeader[0] = 4;
    struct Case {
        std::string params;
        int code;
        std::string message;
    };
    // Each row is a complete parameter array. Seventeen keys would also break the size limit, so
    // that row shows the count is checked first; sixteen pass the count and reach the size check.
    // No wallet is set in this test, so an address is reported as an invalid public key instead of
    // being looked up.
    const std::vector<Case> cases = {
        {"[0," + list(2) + "]", -1, "a multisignature address must require at least one key to redeem"},
        {"[2," + list(1) + "]", -1, "not enough keys supplied (got 1 keys, but need at least 2 to redeem)"},
        {"[2," + list(17) + "]", -1, "Number of addresses involved in the multisignature address creation > 16\nReduce the number"},
        {"[1," + sixteen + "]", -1, "redeemScript exceeds size limit: 547 > 520"},
        {"[1,[" + Q(HexStr(wrongHeader)) + "]]", -1, " Invalid public key: " + HexStr(wrongHeader)},
        {"[1,[\"nothex\"]]", -1, " Invalid public key: nothex"},
        {"[1,[" + Q(CKorvaneAddress(k0.GetPubKey().GetID()).ToString()) + "]]", -1,
         " Invalid public key: " + CKorvaneAddress(k0.GetPubKey().GetID()).ToString()},
        {"[\"1\"," + list(1) + "]", -1, "JSON value is not an integer as expected"},
        {"[1,\"x\"]", -1, "JSON value is not an array as expected"},
        {"[1,[1]]", -1, "JSON value is not a string as expected"},
    };
    for (const Case& c : cases) {
        RpcFailure f = Fails([&] { CallJ("createmultisig", c.params); });
        EXPECT_EQ(f.code, c.code) << c.params;
        EXPECT_EQ(f.message, c.message) << c.params;
    }
}

TEST_F(MiscTest, MessageSignaturesAgainstPython)
{
    // Both forms are tried because the address and the signature's header byte depend on the form
    // of the key.
    for (bool fCompressed : {true, false}) {
        CKey key = NewKey(fCompressed);
        std::string secret = CKorvaneSecret(key).ToString();
        std::string addr = CKorvaneAddress(key.GetPubKey().GetID()).ToString();
        for (const std::string& msg : {std::string("hello, world"), std::string("")}) {
            // The command line is split into words, so "-" keeps the place of an empty message.
            std::string msgHex = msg.empty() ? "-" : HexStr(msg);
            std::string sig = Call("signmessagewithprivkey", {secret, msg}).get_str();
            // A compact signature has 65 bytes: a header and two 32-byte numbers. Base64 turns
            // them into 22 groups of 4 characters, 88 in all.
            EXPECT_EQ(sig.size(), 88u);
            // Python recovers the key from the compact signature.
            EXPECT_EQ(Words(RunPython("rpc_raw_ref.py", "recover regtest " + msgHex + " " + sig + "\n")),
                      std::vector<std::string>{addr});
            EXPECT_TRUE(Call("verifymessage", {addr, sig, msg}).get_bool());
            // A changed message is answered with false, not with an error.
            EXPECT_FALSE(Call("verifymessage", {addr, sig, msg + "!"}).get_bool());
            // A signature Python made verifies here.
            std::string pySig = Words(RunPython("rpc_raw_ref.py", "signmsg " + HexStr(key.begin(), key.end()) + " " +
                                                                      (fCompressed ? "1" : "0") + " " + msgHex + "\n"))
                                    .at(0);
            // The two signatures aren't compared with each other; what counts is that each side
            // accepts the other's.
            EXPECT_TRUE(Call("verifymessage", {addr, pySig, msg}).get_bool());
        }
        // The other form of the same key is another address.
        CKey flipped;
        flipped.Set(key.begin(), key.end(), !fCompressed);
        std::string otherAddr = CKorvaneAddress(flipped.GetPubKey().GetID()).ToString();
        // The header byte records the form that signed, so recovery yields that form of the key,
        // whose hash differs from the one in otherAddr.
        EXPECT_FALSE(Call("verifymessage", {otherAddr, Call("signmessagewithprivkey", {secret, "m"}).get_str(), "m"}).get_bool());
    }

    CKey key = NewKey(true);
    std::string addr = CKorvaneAddress(key.GetPubKey().GetID()).ToString();
    std::string sh = CKorvaneAddress(CScriptID(CScript() << OP_TRUE)).ToString();
    // Short decoded bytes, and a character outside the alphabet that ends
    // decoding at a group boundary: false, not an error.
    EXPECT_FALSE(Call("verifymessage", {addr, "AAAA", "m"}).get_bool());
    std::string good = Call("signmessagewithprivkey", {CKorvaneSecret(key).ToString(), "m"}).get_str();
    // Shows that the signature is good as it stands, so the false below comes from the altered
    // tail.
    EXPECT_TRUE(Call("verifymessage", {addr, good, "m"}).get_bool());
    // 84 characters are 21 full groups, or 63 bytes. Decoding stops at '!' there, two bytes short
    // of a signature.
    EXPECT_FALSE(Call("verifymessage", {addr, good.substr(0, 84) + "!AAA", "m"}).get_bool());

    // Built like a compressed secret: a prefix byte, 32 key bytes and a closing 1. The checksum
    // will be correct, so the refusal has to come from the prefix.
    std::vector<unsigned char> mainSecret = {176};
    mainSecret.insert(mainSecret.end(), key.begin(), key.end());
    mainSecret.push_back(1);
    // Prefix and 32 zero bytes, with no closing 1. The row using it expects the range error, which
    // means the prefix and length were accepted and the zero key itself was refused.
    std::vector<unsigned char> zero = {239};
    zero.resize(33, 0);
    struct Case {
        std::string method;
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // The row with "***" is wrong in both address and signature and expects the address error,
    // which pins the order of the checks. "AAA" isn't a whole base64 group and so is an error,
    // unlike "AAAA" above, which decodes but is too short.
    const std::vector<Case> cases = {
        {"verifymessage", {"notanaddress", good, "m"}, -3, "Invalid address"},
        {"verifymessage", {sh, good, "m"}, -3, "Address does not refer to key"},
        {"verifymessage", {sh, "***", "m"}, -3, "Address does not refer to key"},
        {"verifymessage", {addr, "AAA", "m"}, -5, "Malformed base64 encoding"},
        {"signmessagewithprivkey", {"notakey", "m"}, -5, "Invalid private key"},
        {"signmessagewithprivkey", {EncodeBase58Check(mainSecret), "m"}, -5, "Invalid private key"},
        {"signmessagewithprivkey", {EncodeBase58Check(zero), "m"}, -5, "Private key outside allowed range"},
    };
    for (const Case& c : cases) {
        RpcFailure f = Fails([&] { Call(c.method, c.args); });
        EXPECT_EQ(f.code, c.code) << c.method << " " << c.args[0];
        EXPECT_EQ(f.message, c.message) << c.method << " " << c.args[0];
    }
    // CallJ is needed here, as Call would send the 1 as a string.
    RpcFailure f = Fails([&] { CallJ("verifymessage", "[" + Q(addr) + ",1,\"m\"]"); });
    EXPECT_EQ(f.code, -1);
    EXPECT_EQ(f.message, "JSON value is not a string as expected");
    // One parameter too many: the help text.
    f = Fails([&] { Call("verifymessage", {addr, good, "m", "x"}); });
    EXPECT_EQ(f.code, -1);
    // rfind with position 0 tests for a prefix: the message must begin with the help text but may
    // go on after it.
    EXPECT_EQ(f.message.rfind(tableRPC.help("verifymessage"), 0), 0u);
}

} // namespace

namespace {

// signrawtransaction with the wallet: its keys sign when no keys are given,
// its scripts stand in for a missing redeem script, a locked wallet is
// refused only when its keys would be used. The spent outputs are described
// in the call over an empty chain state.
TEST_F(MiscTest, SignRawTransactionWithTheWallet)
{
    CCoinsView emptyView;
    CCoinsViewCache emptyTip(&emptyView);
    CCoinsViewCache* savedTip = pcoinsTip;
    pcoinsTip = &emptyTip;
    pwalletMain = wallet.get();

    CPubKey pub;
    CScript ms;
    {
        LOCK(wallet->cs_wallet);
        pub = wallet->GenerateNewKey();
        // A 1-of-1 script on the same key, so one wallet key can sign both inputs, the plain one
        // and the one behind a script hash.
        ms = GetScriptForMultisig(1, {pub});
        ASSERT_TRUE(wallet->AddCScript(ms));
    }
    const CScript p2pkh = GetScriptForDestination(pub.GetID());
    const CScript p2sh = GetScriptForDestination(CScriptID(ms));
    CMutableTransaction tx;
    // Made-up outpoints. The entries in prevtxs must repeat the same txid and output number, or
    // the inputs would have no known output to spend.
    tx.vin.push_back(CTxIn(COutPoint(uint256S("a1"), 0)));
    tx.vin.push_back(CTxIn(COutPoint(uint256S("a2"), 3)));
    // 1.5 coins, below the 2 that the two described outputs bring in.
    tx.vout.push_back(CTxOut(150000000, p2pkh));
    const std::string hex = EncodeHexTx(tx);
    // The wallet supplies the redeem script; given keys need it in the call.
    auto prevtxs = [&](const std::string& extra) {
        // extra is spliced into the second entry only, the one paying to the script hash.
        return "[{\"txid\":" + Q(uint256S("a1").GetHex()) + ",\"vout\":0,\"scriptPubKey\":" + Q(HexStr(p2pkh)) +
               ",\"amount\":1},{\"txid\":" + Q(uint256S("a2").GetHex()) + ",\"vout\":3,\"scriptPubKey\":" +
               Q(HexStr(p2sh)) + ",\"amount\":1" + extra + "}]";
    };
    // rest is raw JSON text placed after the outputs and brings its own comma: ",[]" adds an empty
    // key list. With no rest the redeem script is left out, so the wallet has to find it.
    auto sign = [&](const std::string& rest) {
        const std::string prev = rest.empty() ? prevtxs("") : prevtxs(",\"redeemScript\":" + Q(HexStr(ms)));
        return CallJ("signrawtransaction", "[" + Q(hex) + "," + prev + rest + "]");
    };
    // For calls expected to succeed. A thrown UniValue isn't a std::exception and gtest couldn't
    // print its content, so the error text is moved into a runtime_error.
    auto signs = [&](const std::string& rest) {
        try {
            return sign(rest);
        } catch (const UniValue& e) {
            throw std::runtime_error(e.write());
        }
    };

    UniValue r = signs("");
    EXPECT_TRUE(find_value(r, "complete").get_bool()) << r.write();
    // Given keys (none here) replace the wallet's: nothing is signed.
    r = signs(",[]");
    EXPECT_FALSE(find_value(r, "complete").get_bool());
    // One error for each input.
    EXPECT_EQ(find_value(r, "errors").size(), 2u);

    // The checks below need a locked wallet, which encrypting leaves behind; the next line makes
    // sure of it.
    ASSERT_TRUE(wallet->EncryptWallet(SecureString("a passphrase")));
    ASSERT_TRUE(wallet->IsWalletLocked());
    // Uses sign and not signs, because Fails needs the original UniValue.
    RpcFailure f = Fails([&] { sign(""); });
    EXPECT_EQ(f.code, -13);
    EXPECT_EQ(f.message, "Error: Please enter the wallet passphrase with walletpassphrase first.");
    // Gives the same result as before encryption: with a key list in the call, even an empty one,
    // the lock doesn't matter.
    EXPECT_EQ(find_value(signs(",[]"), "errors").size(), 2u);

    pwalletMain = nullptr;
    pcoinsTip = savedTip;
}

} // namespace
