// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The raw-transaction, pool and proof commands through the command table
// over a regtest chain, with no wallet loaded: a spend of a coinbase paid to
// a key known to Python is built, signed with the key and the spent output,
// submitted, seen in the pool, mined and proven; Python (python3-ecdsa,
// hashlib) checks the signature over the legacy digest, the ids, sizes and
// the proof's partial tree. Every refused call leaves the pool as it was.

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <key/key.h>
#include <net/net.h>
#include <node/bestblock.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <util/strencodings.h>
#include <util/sync.h>

#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/rpccall.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A parameter array from JSON text.
UniValue J(const std::string& json) { return ParamsFromJson(json); }

// Adds JSON quotes without escaping, which is enough for the hex, addresses and key text passed
// here but not for text that contains quotes or backslashes.
std::string Q(const std::string& s) { return "\"" + s + "\""; }

// The ids in the pool's own order, each followed by a comma, so an empty pool gives "". Comparing
// two snapshots shows whether a call added, removed or reordered entries.
std::string PoolSnapshot()
{
    LOCK(mempool.cs);
    std::vector<uint256> ids;
    mempool.queryHashes(ids);
    std::string out;
    for (const uint256& id : ids) out += id.GetHex() + ",";
    return out;
}

// Gives each test a fresh chain with spendable coinbases and a key whose address and secret text
// come from Python, so the node's reading of them is tested rather than assumed. The connection
// manager is not set up here: tests that submit transactions create it themselves, and one depends
// on its absence.
class RawTxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRpcTablesOnce({RegisterBlockchainRPCCommands, RegisterRawTransactionRPCCommands});
        chain.reset(new ChainBuilder());
        // A coinbase can be spent only after COINBASE_MATURITY blocks. Five more make those of
        // blocks 1 to 5 usable, and these are the ones the tests spend.
        chain->MineEmpty(COINBASE_MATURITY + 5);
        // The builder's key as Python derives it: its public key, address and
        // secret text, checked against the node's own forms.
        const CKey& key = chain->Key();
        std::vector<std::string> f = Split(RunPython("rpc_raw_ref.py",
                                                     "keyaddr regtest " + HexStr(key.begin(), key.end()) + " " +
                                                         (key.IsCompressed() ? "1" : "0") + "\n"));
        // A fatal failure in SetUp also skips the test body, so no test goes on with an empty
        // address or secret.
        ASSERT_EQ(f.size(), 3u);
        CPubKey pub = key.GetPubKey();
        ASSERT_EQ(f[0], HexStr(pub.begin(), pub.end()));
        ASSERT_EQ(f[1], CKorvaneAddress(pub.GetID()).ToString());
        address = f[1];
        secret = f[2];
    }
    void TearDown() override
    {
        // The connection manager, the pool and the chain are shared by the whole process. Clearing
        // the pool before the chain goes keeps entries from outliving the blocks whose outputs
        // they spend.
        g_connman.reset();
        mempool.clear();
        chain.reset();
    }

    static std::vector<std::string> Split(const std::string& line)
    {
        // Splits at any white space, so the newline at the end of a script's answer does not
        // become part of the last word.
        std::istringstream in(line);
        std::vector<std::string> out;
        std::string w;
        while (in >> w) out.push_back(w);
        return out;
    }

    // createrawtransaction spending prevout to {addr: amount} outputs.
    std::string Create(const COutPoint& prevout, const std::string& outputs)
    {
        // The outputs are given as a JSON object in text form, and their order there becomes the
        // order of the transaction's outputs, on which later steps rely when they name an output
        // by index.
        return CallRpc("createrawtransaction",
                    J("[[{\"txid\":" + Q(prevout.hash.GetHex()) + ",\"vout\":" + std::to_string(prevout.n) +
                      "}]," + outputs + "]"))
            .get_str();
    }

    // signrawtransaction with the builder's key (Python's secret text).
    UniValue SignWithKey(const std::string& hex, const std::string& prevtxs = "null",
                         const std::string& sighash = "")
    {
        // The parameters are positional: transaction, previous outputs, keys, signature type.
        // prevtxs is raw JSON, so "null" holds its place when there is nothing to describe.
        std::string params = "[" + Q(hex) + "," + prevtxs + ",[" + Q(secret) + "]";
        // Left out altogether when empty, so the command applies its default; an empty string
        // would be passed on as a type of its own.
        if (!sighash.empty()) params += "," + Q(sighash);
        return CallRpc("signrawtransaction", J(params + "]"));
    }

    // Writes amounts as the node does, with eight decimals, so the text can go into a request and
    // also be compared with a reply.
    std::string Amount(CAmount n) { return ValueFromAmount(n).write(); }

    // Held by pointer so that SetUp can build it after the commands are registered and TearDown
    // can destroy it at a chosen point.
    std::unique_ptr<ChainBuilder> chain;
    std::string address, secret;
};

// The scripted road: create, sign with key and previous output, send, look
// at the pool entry, mine, prove.
TEST_F(RawTxTest, CreateSignSendInspectMineProve)
{
    // sendrawtransaction refuses to run without a connection manager, even though this test needs
    // no peers.
    g_connman.reset(new CConnman(1, 2));
    COutPoint coin = chain->CoinbaseOutpoint(1);
    CAmount value = chain->OutputFor(coin).nValue;
    // The two paying outputs are value / 2 and value / 2 - fee, and the data output carries
    // nothing, so for an even value exactly 100000 is left over as the fee.
    const CAmount fee = 100000;

    // Output 2 pays the script OP_TRUE behind its hash: anyone may spend it
    // with the script pushed.
    CScript anyone = CScript() << OP_TRUE;
    // Output 0 pays the key, output 1 carries the data bytes and output 2 pays the script hash.
    // The child transaction and the proof lookup below depend on these positions.
    std::string unsignedHex = Create(coin, "{" + Q(address) + ":" + Amount(value / 2) + ",\"data\":\"cafe\"," +
                                               Q(CKorvaneAddress(CScriptID(anyone)).ToString()) + ":" +
                                               Amount(value / 2 - fee) + "}");
    // The spent output is described as well, with its amount.
    CScript spent = chain->Script();
    // The description has to match what the node knows of this output: a different scriptPubKey
    // for a known coin is an error, as the table of bad input shows.
    std::string prevtxs = "[{\"txid\":" + Q(coin.hash.GetHex()) + ",\"vout\":0,\"scriptPubKey\":" +
                          Q(HexStr(spent.begin(), spent.end())) + ",\"amount\":" + Amount(value) + "}]";
    UniValue signedTx = SignWithKey(unsignedHex, prevtxs);
    ASSERT_TRUE(find_value(signedTx, "complete").get_bool()) << signedTx.write();
    ASSERT_TRUE(find_value(signedTx, "errors").isNull());
    std::string hex = find_value(signedTx, "hex").get_str();

    // Python: the DER signature verifies over the legacy digest; the id is
    // the double SHA-256 of the bytes.
    std::vector<std::string> sig =
        Split(RunPython("rpc_raw_ref.py", "sig " + hex + " 0 " + HexStr(spent.begin(), spent.end()) + "\n"));
    // The answer is a verdict and the transaction id, the second of which is compared with the id
    // that the node returns on sending.
    ASSERT_EQ(sig.size(), 2u);
    EXPECT_EQ(sig[0], "ok");

    std::string txid = CallRpc("sendrawtransaction", J("[" + Q(hex) + "]")).get_str();
    EXPECT_EQ(txid, sig[1]);
    // Sending it again answers the id and leaves the pool as it is.
    std::string before = PoolSnapshot();
    EXPECT_EQ(CallRpc("sendrawtransaction", J("[" + Q(hex) + "]")).get_str(), txid);
    EXPECT_EQ(PoolSnapshot(), before);

    // The decoded form of the pool transaction, and the fetched one.
    UniValue decoded = CallRpc("decoderawtransaction", J("[" + Q(hex) + "]"));
    EXPECT_EQ(find_value(decoded, "txid").get_str(), txid);
    ASSERT_EQ(find_value(decoded, "vout").size(), 3u);
    // Output 1 is the data output, recognised by its script and not by its amount of zero.
    EXPECT_EQ(find_value(find_value(decoded, "vout")[1], "scriptPubKey")["type"].get_str(), "nulldata");
    // The flag may be a number or a boolean: 1 gives the object and false only the hex. The
    // transaction is still in the pool, so the object has no block hash.
    UniValue fetched = CallRpc("getrawtransaction", J("[" + Q(txid) + ",1]"));
    EXPECT_EQ(find_value(fetched, "hex").get_str(), hex);
    EXPECT_TRUE(find_value(fetched, "blockhash").isNull());
    EXPECT_EQ(CallRpc("getrawtransaction", J("[" + Q(txid) + ",false]")).get_str(), hex);

    // A child spending both paying outputs of the parent; its second input
    // already carries its script, which signing keeps.
    CMutableTransaction parent;
    // The child is built from the transaction as it was submitted, since its inputs need the final
    // id, which covers the signature.
    ASSERT_TRUE(DecodeHexTx(parent, hex));
    const CAmount childFee = 50000;
    CMutableTransaction child;
    // Input 0 is left unsigned for the command to fill in. Input 1 gets its script now: a push of
    // the redeem script, whose OP_TRUE makes the spend valid without a signature.
    child.vin.push_back(CTxIn(COutPoint(parent.GetHash(), 0)));
    child.vin.push_back(CTxIn(COutPoint(parent.GetHash(), 2), CScript() << std::vector<unsigned char>(anyone.begin(), anyone.end())));
    child.vout.push_back(CTxOut(parent.vout[0].nValue + parent.vout[2].nValue - childFee, chain->Script()));
    // Only output 2 is described, with its redeem script 51, the byte of OP_TRUE. Output 0 is left
    // for the node to find in the pool, where the parent is waiting.
    std::string childPrev = "[{\"txid\":" + Q(txid) + ",\"vout\":2,\"scriptPubKey\":" +
                            Q(HexStr(parent.vout[2].scriptPubKey)) + ",\"redeemScript\":\"51\",\"amount\":" +
                            Amount(parent.vout[2].nValue) + "}]";
    UniValue childSigned = SignWithKey(EncodeHexTx(child), childPrev);
    ASSERT_TRUE(find_value(childSigned, "complete").get_bool()) << childSigned.write();
    std::string childHex = find_value(childSigned, "hex").get_str();
    std::string childId = CallRpc("sendrawtransaction", J("[" + Q(childHex) + "]")).get_str();

    // The pool entries against Python's sizes and the known amounts.
    for (const auto& c : std::vector<std::pair<std::string, std::pair<std::string, CAmount>>>{
             {txid, {hex, fee}}, {childId, {childHex, childFee}}}) {
        std::vector<std::string> sz = Split(RunPython("rpc_raw_ref.py", "sizes " + c.second.first + "\n"));
        ASSERT_EQ(sz.size(), 3u);
        // Python recomputes the id from the bytes, which ties the row's hex to the entry about to
        // be fetched.
        EXPECT_EQ(sz[2], c.first);
        UniValue entry = CallRpc("getmempoolentry", J("[" + Q(c.first) + "]"));
        EXPECT_EQ(find_value(entry, "size").get_int64(), std::stoll(sz[1]));
        // The plain and the modified fee agree because nothing has changed the priority of either
        // transaction.
        EXPECT_EQ(find_value(entry, "fee").write(), Amount(c.second.second));
        EXPECT_EQ(find_value(entry, "modifiedfee").write(), Amount(c.second.second));
    }
    UniValue childEntry = CallRpc("getmempoolentry", J("[" + Q(childId) + "]"));
    EXPECT_EQ(find_value(childEntry, "depends").write(), "[" + Q(txid) + "]");
    // The counts include the transaction itself, so the child with one unconfirmed parent has 2.
    EXPECT_EQ(find_value(childEntry, "ancestorcount").get_int(), 2);
    // This total is an integer in the smallest unit, 100000 + 50000 = 150000, not decimal text
    // like "fee".
    EXPECT_EQ(find_value(childEntry, "ancestorfees").get_int64(), fee + childFee);
    UniValue parentEntry = CallRpc("getmempoolentry", J("[" + Q(txid) + "]"));
    EXPECT_EQ(find_value(parentEntry, "depends").write(), "[]");
    EXPECT_EQ(find_value(parentEntry, "descendantcount").get_int(), 2);
    // With no unconfirmed parent, the ancestor total is the transaction's own size.
    EXPECT_EQ(find_value(parentEntry, "ancestorsize").get_int64(), find_value(parentEntry, "size").get_int64());
    // No block has been mined since the submission, so the recorded entry height is still the
    // tip's.
    EXPECT_EQ(find_value(parentEntry, "height").get_int(), chainActive.Height());
    {
        // mapTx may be read only under the pool's lock. The inner block releases it before the
        // next commands are called.
        LOCK(mempool.cs);
        EXPECT_EQ(find_value(parentEntry, "currentpriority").get_real(),
                  mempool.mapTx.find(uint256S(txid))->GetPriority(chainActive.Height()));
    }

    // Ancestors and descendants agree with each other and with the entries.
    EXPECT_EQ(CallRpc("getmempoolancestors", J("[" + Q(childId) + "]")).write(), "[" + Q(txid) + "]");
    EXPECT_EQ(CallRpc("getmempooldescendants", J("[" + Q(txid) + "]")).write(), "[" + Q(childId) + "]");
    EXPECT_EQ(CallRpc("getmempoolancestors", J("[" + Q(txid) + "]")).write(), "[]");
    EXPECT_EQ(CallRpc("getmempooldescendants", J("[" + Q(childId) + "]")).write(), "[]");
    UniValue verboseAnc = CallRpc("getmempoolancestors", J("[" + Q(childId) + ",true]"));
    // Three ways to the same entry must give identical text: the single lookup, the verbose
    // ancestor list and, below, the verbose pool listing.
    EXPECT_EQ(find_value(verboseAnc, txid).write(), parentEntry.write());
    UniValue pool = CallRpc("getrawmempool", J("[true]"));
    EXPECT_EQ(find_value(pool, childId).write(), childEntry.write());
    // The parent is listed before the child that spends it.
    EXPECT_EQ(CallRpc("getrawmempool", J("[]")).write(), "[" + Q(txid) + "," + Q(childId) + "]");
    UniValue info = CallRpc("getmempoolinfo", J("[]"));
    EXPECT_EQ(find_value(info, "size").get_int(), 2);
    EXPECT_EQ(find_value(info, "bytes").get_int64(),
              find_value(parentEntry, "size").get_int64() + find_value(childEntry, "size").get_int64());
    EXPECT_EQ(find_value(info, "maxmempool").get_int64(), 5000000);
    EXPECT_EQ(find_value(info, "mempoolminfee").write(), "0.00000000");

    // Mined: the pool empties, the proof of both ids comes from the block.
    CMutableTransaction childTx;
    ASSERT_TRUE(DecodeHexTx(childTx, childHex));
    // The parent has to come first, because within a block a transaction may spend only outputs of
    // earlier ones. With the coinbase in front, the two take positions 1 and 2.
    chain->Mine({parent, childTx});
    EXPECT_EQ(CallRpc("getrawmempool", J("[]")).write(), "[]");
    UniValue mined = CallRpc("getrawtransaction", J("[" + Q(childId) + ",true]"));
    EXPECT_EQ(find_value(mined, "blockhash").get_str(), chainActive.Tip()->GetBlockHash().GetHex());
    EXPECT_EQ(find_value(mined, "confirmations").get_int(), 1);
    // The child's output is still unspent in the chain, so a repeated submission is recognised as
    // already mined instead of failing for missing inputs.
    EXPECT_EQ(CallRpcFails("sendrawtransaction", J("[" + Q(childHex) + "]")).code, -27);

    // Found through the coins of the last id: the parent's are all spent.
    EXPECT_EQ(CallRpcFails("gettxoutproof", J("[[" + Q(childId) + "," + Q(txid) + "]]")).message,
              "Transaction not yet in block");
    // Without a block hash the block is found through unspent outputs of the last id. The child
    // still has one; of the parent's outputs the child spent two, and the third is data that
    // cannot be spent. That is why the reverse order above fails.
    std::string proof = CallRpc("gettxoutproof", J("[[" + Q(txid) + "," + Q(childId) + "]]")).get_str();
    // With the block named, the order of the ids no longer matters: the proof follows the block's
    // order and comes out the same byte for byte.
    EXPECT_EQ(CallRpc("gettxoutproof", J("[[" + Q(childId) + "," + Q(txid) + "]," +
                                        Q(chainActive.Tip()->GetBlockHash().GetHex()) + "]")).get_str(), proof);
    EXPECT_EQ(CallRpc("verifytxoutproof", J("[" + Q(proof) + "]")).write(), "[" + Q(txid) + "," + Q(childId) + "]");
    std::vector<unsigned char> raw = ParseHex(proof);
    ASSERT_GT(raw.size(), 80u);
    // The proof starts with the 80-byte block header: 4 bytes of version and 32 of the previous
    // hash come first, so the Merkle root is bytes 36 to 67. The partial tree follows from byte
    // 80.
    std::string root = HexStr(raw.begin() + 36, raw.begin() + 68);
    std::string tree = HexStr(raw.begin() + 80, raw.end());
    std::vector<std::string> pmt = Split(RunPython("pmt_verify.py", root + " " + tree + "\n"));
    ASSERT_EQ(pmt.size(), 3u);
    EXPECT_EQ(pmt[0], "ok");
    // The matched positions in the block, counted from the coinbase at 0.
    EXPECT_EQ(pmt[1], "1,2");
    // pmt_verify writes ids as stored; the command in display order.
    EXPECT_EQ(pmt[2], HexStr(uint256S(txid)) + "," + HexStr(uint256S(childId)));

    // An altered root proves nothing; a cut proof is a read error.
    std::vector<unsigned char> altered = raw;
    // Byte 40 lies inside the root. The proof still parses, but the hashes no longer lead to the
    // root it states, so the answer is an empty list and not an error.
    altered[40] ^= 1;
    EXPECT_EQ(CallRpc("verifytxoutproof", J("[" + Q(HexStr(altered)) + "]")).write(), "[]");
    // Two hex digits are one byte, so the text is still valid hex and the failure comes from
    // reading past the end.
    RpcFailure cut = CallRpcFails("verifytxoutproof", J("[" + Q(proof.substr(0, proof.size() - 2)) + "]"));
    EXPECT_EQ(cut.code, -1);
    // Finding the text at position 0 is a test for a prefix; more text may follow it.
    EXPECT_EQ(cut.message.rfind("CDataStream::read(): end of data", 0), 0u) << cut.message;

    // A block with only its coinbase: one hash, one flag byte, the root.
    const CBlockIndex* first = chainActive[1];
    std::string coinbaseId = coin.hash.GetHex();
    std::string single = CallRpc("gettxoutproof", J("[[" + Q(coinbaseId) + "]," + Q(first->GetBlockHash().GetHex()) + "]")).get_str();
    // Two hex digits for each byte: 80 of header, 4 of transaction count, 1 for the number of
    // hashes, 32 of hash, 1 for the number of flag bytes and 1 flag byte, in total 119 bytes or
    // 238 digits.
    EXPECT_EQ(single.size(), 2u * (80 + 4 + 1 + 32 + 1 + 1));
    EXPECT_EQ(CallRpc("verifytxoutproof", J("[" + Q(single) + "]")).write(), "[" + Q(coinbaseId) + "]");
}

// Sending without a connection manager is refused before acceptance, so
// the pool never holds a transaction whose submission reported failure.
TEST_F(RawTxTest, NoConnectionManagerLeavesThePoolAlone)
{
    // No connection manager is created in this test, and TearDown of an earlier one has reset it.
    COutPoint coin = chain->CoinbaseOutpoint(2);
    std::string hex = find_value(SignWithKey(Create(coin, "{" + Q(address) + ":1}")), "hex").get_str();
    RpcFailure f = CallRpcFails("sendrawtransaction", J("[" + Q(hex) + "]"));
    EXPECT_EQ(f.code, -31);
    EXPECT_EQ(f.message, "Error: Peer-to-peer functionality missing or disabled");
    EXPECT_EQ(PoolSnapshot(), "");
    // A mined transaction is still reported as such.
    CMutableTransaction mined = chain->Spend({chain->CoinbaseOutpoint(3)}, {CTxOut(100000000, chain->Script())});
    chain->Mine({mined});
    // Even without a connection manager the answer is -27 and not -31, so the look into the chain
    // comes first.
    EXPECT_EQ(CallRpcFails("sendrawtransaction", J("[" + Q(EncodeHexTx(mined)) + "]")).code, -27);
}

// Every refusal of the table: exact code and message, pool unchanged.
TEST_F(RawTxTest, BadInputTable)
{
    // Needed so that the rows for sendrawtransaction reach their own errors instead of -31.
    g_connman.reset(new CConnman(1, 2));
    COutPoint coin = chain->CoinbaseOutpoint(3);
    CAmount value = chain->OutputFor(coin).nValue;
    // This one is accepted and stays in the pool throughout, so an unwanted removal would be
    // noticed as well as an unwanted addition.
    std::string goodHex = find_value(SignWithKey(Create(coin, "{" + Q(address) + ":" + Amount(value - 100000) + "}")), "hex").get_str();
    std::string pooledId = CallRpc("sendrawtransaction", J("[" + Q(goodHex) + "]")).get_str();
    // A mined transaction still holding unspent outputs.
    COutPoint mined = chain->CoinbaseOutpoint(4);
    CMutableTransaction minedTx = chain->Spend({mined}, {CTxOut(value - 100000, chain->Script())});
    // Only minedTx goes into the block, and the pooled transaction remains unconfirmed for the
    // rows that need one without a block.
    chain->Mine({minedTx});
    std::string minedHex = EncodeHexTx(minedTx);
    // Fee far above -maxtxfee.
    std::string absurdHex = find_value(SignWithKey(Create(chain->CoinbaseOutpoint(5), "{" + Q(address) + ":1}")), "hex").get_str();
    // Spending an unknown outpoint.
    COutPoint nowhere(uint256S("77"), 0);
    // Left unsigned: the missing input is reported before any signature could matter.
    std::string orphanHex = Create(nowhere, "{" + Q(address) + ":1}");
    std::string txid0 = Q(coin.hash.GetHex());
    std::string in0 = "[{\"txid\":" + txid0 + ",\"vout\":0}]";
    std::string sh = Q(CKorvaneAddress(CScriptID(CScript() << OP_TRUE)).ToString());
    std::string pk = Q(address);
    // The block of minedTx, which does not contain the pooled transaction; the row on ids not
    // found in the given block uses both facts.
    std::string blockHash = Q(chainActive.Tip()->GetBlockHash().GetHex());
    const CKeyID keyId = chain->Key().GetPubKey().GetID();
    // No block hash is needed here, since minedTx still has an unspent output to lead to its
    // block.
    std::string goodProof = CallRpc("gettxoutproof", J("[[" + Q(minedTx.GetHash().GetHex()) + "]]")).get_str();

    struct Case {
        std::string method, params;
        int code;
        std::string message;
    };
    // Number rows sit just past a limit: lock time -1 and 4294967296 = 2^32, 25000001 coins, and
    // nine decimals. Text is checked for hex before length, so "zz" fails as hex and "00" as too
    // short. In the last proof row, 168 digits are 84 bytes, the header and transaction count;
    // then fe announces a four-byte count, and 00000001 read little-endian is 2^24.
    const std::vector<Case> cases = {
        {"createrawtransaction", "[" + in0 + ",{},-1]", -8, "Invalid parameter, locktime out of range"},
        {"createrawtransaction", "[" + in0 + ",{},4294967296]", -8, "Invalid parameter, locktime out of range"},
        {"createrawtransaction", "[" + in0 + ",{" + pk + ":1," + pk + ":2}]", -8,
         "Invalid parameter, duplicated address: " + address},
        {"createrawtransaction", "[" + in0 + ",{" + pk + ":-1}]", -3, "Amount out of range"},
        {"createrawtransaction", "[" + in0 + ",{" + pk + ":25000001}]", -3, "Amount out of range"},
        {"createrawtransaction", "[" + in0 + ",{" + pk + ":0.000000001}]", -3, "Invalid amount"},
        {"createrawtransaction", "[" + in0 + ",{" + pk + ":true}]", -3, "Amount is not a number or string"},
        {"createrawtransaction", "[" + in0 + ",{\"data\":\"xyz\"}]", -8, "Data must be hexadecimal string (not 'xyz')"},
        {"createrawtransaction", "[" + in0 + ",{\"data\":\"\"}]", -8, "Data must be hexadecimal string (not '')"},
        {"createrawtransaction", "[" + in0 + ",{\"notanaddress\":1}]", -5, "Invalid Vestralon address: notanaddress"},
        {"createrawtransaction", "[null,{}]", -8, "Invalid parameter, arguments 1 and 2 must be non-null"},
        {"createrawtransaction", "[{},{}]", -3, "Expected type array, got object"},
        {"createrawtransaction", "[[{\"txid\":\"zz\",\"vout\":0}],{}]", -8, "txid must be hexadecimal string (not 'zz')"},
        {"createrawtransaction", "[[{\"txid\":\"00\",\"vout\":0}],{}]", -8, "txid must be of length 64 (not 2)"},
        {"createrawtransaction", "[[{\"txid\":" + txid0 + "}],{}]", -8, "Invalid parameter, missing vout key"},
        {"createrawtransaction", "[[{\"txid\":" + txid0 + ",\"vout\":-1}],{}]", -8, "Invalid parameter, vout must be positive"},
        {"createrawtransaction", "[[{\"txid\":" + txid0 + ",\"vout\":0,\"sequence\":4294967296}],{}]", -8,
         "Invalid parameter, sequence number is out of range"},
        {"decoderawtransaction", "[\"nothex\"]", -22, "TX decode failed"},
        {"decoderawtransaction", "[" + Q(goodHex + "00") + "]", -22, "TX decode failed"},
        {"decodescript", "[\"0g\"]", -8, "argument must be hexadecimal string (not '0g')"},
        {"getrawtransaction", "[\"00\"]", -8, "parameter 1 must be of length 64 (not 2)"},
        {"getrawtransaction", "[\"xyz\"]", -8, "parameter 1 must be hexadecimal string (not 'xyz')"},
        {"getrawtransaction", "[" + Q(pooledId) + ",\"true\"]", -3, "Invalid type provided. Verbose parameter must be a boolean."},
        {"getrawtransaction", "[" + Q(pooledId) + ",null]", -3, "Invalid type provided. Verbose parameter must be a boolean."},
        {"getrawtransaction", "[" + Q(uint256S("55").GetHex()) + "]", -5,
         "No such mempool transaction. Use -txindex to enable blockchain transaction queries. Use gettransaction for wallet transactions."},
        {"sendrawtransaction", "[\"00zz\"]", -22, "TX decode failed"},
        {"sendrawtransaction", "[" + Q(minedHex) + "]", -27, "transaction already in block chain"},
        {"sendrawtransaction", "[" + Q(absurdHex) + "]", -26, "256: absurdly-high-fee"},
        {"sendrawtransaction", "[" + Q(orphanHex) + "]", -25, "Missing inputs"},
        {"sendrawtransaction", "[" + Q(goodHex) + ",null]", -3, "Expected type bool, got null"},
        {"signrawtransaction", "[\"xyz\"]", -8, "argument 1 must be hexadecimal string (not 'xyz')"},
        {"signrawtransaction", "[\"0011\"]", -22, "TX decode failed"},
        {"signrawtransaction", "[" + Q(goodHex) + ",null,[\"notakey\"]]", -5, "Invalid private key"},
        {"signrawtransaction", "[" + Q(goodHex) + ",null,[],\"all\"]", -8, "Invalid sighash param"},
        {"signrawtransaction", "[" + Q(goodHex) + ",[1]]", -22, "expected object with {\"txid'\",\"vout\",\"scriptPubKey\"}"},
        {"signrawtransaction", "[" + Q(goodHex) + ",[{\"txid\":" + txid0 + ",\"vout\":0}]]", -3, "Missing scriptPubKey"},
        {"signrawtransaction", "[" + Q(goodHex) + ",[{\"txid\":" + txid0 + ",\"vout\":-1,\"scriptPubKey\":\"51\"}]]", -22, "vout must be positive"},
        {"signrawtransaction", "[" + Q(goodHex) + ",[{\"txid\":" + txid0 + ",\"vout\":0,\"scriptPubKey\":\"51\"}]]", -22,
         "Previous output scriptPubKey mismatch:\nOP_DUP OP_HASH160 " + HexStr(keyId) + " OP_EQUALVERIFY OP_CHECKSIG\nvs:\n1"},
        {"signrawtransaction", "[" + Q(goodHex) + ",[{\"txid\":" + txid0 + ",\"vout\":1,\"scriptPubKey\":" + Q(HexStr(GetScriptForDestination(CScriptID(CScript() << OP_TRUE)))) + "}],[]]", -3, "Missing redeemScript"},
        {"signrawtransaction", "[" + Q(goodHex) + ",[{\"txid\":" + txid0 + ",\"vout\":1,\"scriptPubKey\":\"51\",\"amount\":\"x\"}]]", -3, "Invalid amount"},
        {"signrawtransaction", "[1]", -3, "Expected type string, got number"},
        {"gettxoutproof", "[[\"00\"]]", -8, "Invalid txid 00"},
        {"gettxoutproof", "[[" + txid0 + "," + txid0 + "]]", -8, "Invalid parameter, duplicated txid: " + coin.hash.GetHex()},
        {"gettxoutproof", "[[" + txid0 + "]," + Q(uint256S("66").GetHex()) + "]", -5, "Block not found"},
        {"gettxoutproof", "[[" + Q(pooledId) + "]]", -5, "Transaction not yet in block"},
        {"gettxoutproof", "[[]]", -5, "Transaction not yet in block"},
        {"gettxoutproof", "[[" + Q(pooledId) + "]," + blockHash + "]", -5, "(Not all) transactions not found in specified block"},
        {"verifytxoutproof", "[\"zz\"]", -8, "proof must be hexadecimal string (not 'zz')"},
        {"verifytxoutproof", "[" + Q(goodProof.substr(0, 100)) + "]", -1, "CDataStream::read(): end of data"},
        // A hash count of 2^24 with no hashes behind it: read in slices, not reserved.
        {"verifytxoutproof", "[" + Q(goodProof.substr(0, 168) + "fe00000001") + "]", -1, "CDataStream::read(): end of data"},
        {"getmempoolentry", "[" + Q(uint256S("44").GetHex()) + "]", -5, "Transaction not in mempool"},
        {"getmempoolancestors", "[\"44\"]", -8, "parameter 1 must be of length 64 (not 2)"},
        {"getmempooldescendants", "[" + Q(uint256S("44").GetHex()) + "]", -5, "Transaction not in mempool"},
        {"getrawmempool", "[1]", -1, "JSON value is not a boolean as expected"},
    };
    const std::string pool = PoolSnapshot();
    // Confirms the starting point: the setup left exactly one transaction in the pool, so the
    // failed calls are compared with a known state.
    ASSERT_EQ(pool, pooledId + ",");
    for (const Case& c : cases) {
        RpcFailure f = CallRpcFails(c.method, J(c.params));
        EXPECT_EQ(f.code, c.code) << c.method << " " << c.params;
        // For code -1 only the beginning is compared, because those messages can carry further
        // text. With other codes the length is npos and the whole message must match.
        EXPECT_EQ(f.message.substr(0, c.code == -1 ? c.message.size() : std::string::npos), c.message)
            << c.method << " " << c.params;
        // Checked inside the loop, so that a changed pool is reported together with the call that
        // changed it.
        EXPECT_EQ(PoolSnapshot(), pool) << c.method << " " << c.params;
    }

    // With the fee cap lifted the same transaction is accepted.
    EXPECT_EQ(CallRpc("sendrawtransaction", J("[" + Q(absurdHex) + ",true]")).get_str(),
              CTransaction([&] { CMutableTransaction m; DecodeHexTx(m, absurdHex); return m; }()).GetHash().GetHex());
}

// After the chain state is loaded (start-up's tip, set without a tip
// update), the pool's "currentpriority" uses the loaded tip's height.
TEST_F(RawTxTest, CurrentPriorityAfterTheChainIsLoaded)
{
    // Kept from before the unload, as the value that the reloaded chain must reach.
    const int height = chainActive.Height();
    // The chain state has to be on disk before the memory copy is dropped, since loading rebuilds
    // it from there.
    FlushStateToDisk();
    UnloadBlockIndex();
    // Height -1 means that no best block is known. Starting from it proves that the height checked
    // below was set by the load and is not left over.
    EXPECT_EQ(GetBestBlock().height, -1);
    ASSERT_TRUE(LoadBlockIndex(Params()));
    ASSERT_EQ(chainActive.Height(), height);
    EXPECT_EQ(GetBestBlock().height, height);
    EXPECT_EQ(GetBestBlock().hash, chainActive.Tip()->GetBlockHash());

    g_connman.reset(new CConnman(1, 2));
    std::string hex = find_value(SignWithKey(Create(chain->CoinbaseOutpoint(1), "{" + Q(address) + ":1}")), "hex").get_str();
    // An output of 1 coin leaves nearly the whole coinbase as the fee, so the second argument is
    // needed to lift the fee cap.
    std::string id = CallRpc("sendrawtransaction", J("[" + Q(hex) + ",true]")).get_str();
    UniValue entry = CallRpc("getmempoolentry", J("[" + Q(id) + "]"));
    LOCK(mempool.cs);
    EXPECT_EQ(find_value(entry, "currentpriority").get_real(), mempool.mapTx.find(uint256S(id))->GetPriority(height));
    // Without this, the equality above would also hold if both sides were zero.
    EXPECT_GT(find_value(entry, "currentpriority").get_real(), 0);
}

// One argument too many answers the command's help text, which begins
// with its usage line.
TEST_F(RawTxTest, TooManyArgumentsGiveTheHelpText)
{
    // The largest argument count of each command; the loop below always sends one more.
    const std::vector<std::pair<std::string, int>> maxArgs = {
        {"getrawtransaction", 2}, {"createrawtransaction", 3}, {"decoderawtransaction", 1}, {"decodescript", 1},
        {"sendrawtransaction", 2}, {"signrawtransaction", 4}, {"gettxoutproof", 2}, {"verifytxoutproof", 1},
        {"getrawmempool", 1}, {"getmempoolentry", 1}, {"getmempoolancestors", 2}, {"getmempooldescendants", 2},
        {"getmempoolinfo", 0}};
    for (const auto& m : maxArgs) {
        UniValue params(UniValue::VARR);
        // Counting up to and including the maximum pushes one null too many: one for
        // getmempoolinfo, three for getrawtransaction. Nulls are enough, because the count is
        // checked before any value is.
        for (int i = 0; i <= m.second; i++) params.push_back(UniValue());
        RpcFailure f = CallRpcFails(m.first, params);
        const std::string help = tableRPC.help(m.first);
        EXPECT_EQ(f.code, -1) << m.first;
        // The name ends at a space when arguments follow and at a newline when the command takes
        // none.
        EXPECT_EQ(help.substr(0, help.find_first_of(" \n")), m.first) << help;
        // The failure must begin with the complete help text of the command, not merely with its
        // usage line.
        EXPECT_EQ(f.message.rfind(help, 0), 0u) << m.first;
    }
}

// Sequence numbers and lock time, data outputs, empty inputs, scripts.
TEST_F(RawTxTest, CreateAndDecodeForms)
{
    // The id of a transaction that does not exist. Creating and decoding look nothing up, so the
    // inputs need not be real.
    std::string id = Q(uint256S("ab").GetHex());
    struct Case {
        std::string inputs;
        std::string locktime;
        std::vector<uint32_t> sequences;
        uint32_t nLockTime;
    };
    // Without an explicit sequence, an input gets 0xffffffff for lock time 0 and 0xfffffffe
    // otherwise, because a lock time has no effect when every input has the maximum. A given
    // sequence is kept, even 4294967295 beside a lock time of 1. A null lock time counts as 0.
    const std::vector<Case> cases = {
        {"[{\"txid\":" + id + ",\"vout\":0},{\"txid\":" + id + ",\"vout\":1,\"sequence\":7}]", "0", {0xffffffff, 7}, 0},
        {"[{\"txid\":" + id + ",\"vout\":0},{\"txid\":" + id + ",\"vout\":1,\"sequence\":4294967295}]", "1", {0xfffffffe, 0xffffffff}, 1},
        {"[{\"txid\":" + id + ",\"vout\":0}]", "4294967295", {0xfffffffe}, 4294967295u},
        {"[]", "null", {}, 0},
    };
    for (const Case& c : cases) {
        // The data output is named before the address, and the outputs must keep that order. An
        // amount of 0 is accepted here.
        std::string hex = CallRpc("createrawtransaction", J("[" + c.inputs + ",{\"data\":\"00ff\"," + Q(address) + ":0}," + c.locktime + "]")).get_str();
        CMutableTransaction tx;
        ASSERT_TRUE(DecodeHexTx(tx, hex, true));
        EXPECT_EQ(tx.nVersion, 2);
        EXPECT_EQ(tx.nLockTime, c.nLockTime);
        // Fatal, because the loop after it indexes the inputs by the expected count.
        ASSERT_EQ(tx.vin.size(), c.sequences.size());
        for (size_t i = 0; i < c.sequences.size(); i++) EXPECT_EQ(tx.vin[i].nSequence, c.sequences[i]);
        ASSERT_EQ(tx.vout.size(), 2u);
        // 6a is OP_RETURN, 02 pushes two bytes, and 00ff is the data.
        EXPECT_EQ(HexStr(tx.vout[0].scriptPubKey), "6a0200ff");
        EXPECT_EQ(tx.vout[1].scriptPubKey, chain->Script());
        // Decoding reads a transaction without inputs too.
        UniValue d = CallRpc("decoderawtransaction", J("[" + Q(hex) + "]"));
        EXPECT_EQ(find_value(d, "locktime").get_int64(), (int64_t)c.nLockTime);
        EXPECT_EQ(find_value(d, "vin").size(), c.sequences.size());
    }

    UniValue empty = CallRpc("decodescript", J("[\"\"]"));
    EXPECT_EQ(find_value(empty, "asm").get_str(), "");
    EXPECT_EQ(find_value(empty, "type").get_str(), "nonstandard");
    // Even an empty script can be wrapped, so its script-hash address is offered.
    EXPECT_EQ(find_value(empty, "p2sh").get_str(), CKorvaneAddress(CScriptID(CScript())).ToString());
    CScript p2sh = GetScriptForDestination(CScriptID(CScript() << OP_TRUE));
    UniValue wrapped = CallRpc("decodescript", J("[" + Q(HexStr(p2sh)) + "]"));
    EXPECT_EQ(find_value(wrapped, "type").get_str(), "scripthash");
    // A script that already pays to a script hash cannot usefully be wrapped again, so no further
    // address is given for it.
    EXPECT_TRUE(find_value(wrapped, "p2sh").isNull());
    EXPECT_TRUE(find_value(wrapped, "hex").isNull());
}

// Signing without keys only verifies; a 2-of-3 spend is signed by two
// holders separately and merged; SINGLE leaves inputs past the outputs.
TEST_F(RawTxTest, SigningMergesAndReports)
{
    g_connman.reset(new CConnman(1, 2));
    COutPoint coin = chain->CoinbaseOutpoint(1);
    CAmount value = chain->OutputFor(coin).nValue;

    // No wallet, no keys: the unsigned input is reported, unchanged.
    std::string unsignedHex = Create(coin, "{" + Q(address) + ":1}");
    // With neither keys nor a wallet the command can only check the inputs. The incomplete
    // transaction comes back as a result, with the reasons under "errors", instead of a failed
    // call.
    UniValue r = CallRpc("signrawtransaction", J("[" + Q(unsignedHex) + "]"));
    EXPECT_EQ(find_value(r, "hex").get_str(), unsignedHex);
    EXPECT_FALSE(find_value(r, "complete").get_bool());
    ASSERT_EQ(find_value(r, "errors").size(), 1u);
    // The empty scriptSig leaves nothing on the stack for the first operation of the output
    // script, OP_DUP, which is the reason given. The sequence is the maximum because the lock time
    // is 0.
    EXPECT_EQ(find_value(r, "errors")[0].write(),
              "{\"txid\":" + Q(coin.hash.GetHex()) + ",\"vout\":0,\"scriptSig\":\"\",\"sequence\":4294967295,"
              "\"error\":\"Operation not valid with the current stack size\"}");
    // An input whose previous transaction is unknown.
    r = CallRpc("signrawtransaction", J("[" + Q(Create(COutPoint(uint256S("99"), 3), "{}")) + "]"));
    EXPECT_EQ(find_value(r, "errors")[0]["error"].get_str(), "Input not found or already spent");

    // Three keys; the multisig built by createmultisig's script rules.
    std::vector<CKey> keys(3);
    std::string pubs;
    for (CKey& k : keys) {
        k.MakeNewKey(true);
        pubs += (pubs.empty() ? "" : ",") + HexStr(k.GetPubKey());
    }
    CScript redeem;
    {
        std::vector<CPubKey> pk;
        for (const CKey& k : keys) pk.push_back(k.GetPubKey());
        // The order of the public keys is part of the script and so of its hash. Signatures must
        // later stand in the same order as their keys.
        redeem = GetScriptForMultisig(2, pk);
    }
    std::string msAddr = CKorvaneAddress(CScriptID(redeem)).ToString();
    // Pays the coinbase to the script's address with a fee of 100000. It is sent but not mined, so
    // the spend below builds on a pool transaction.
    std::string fund = find_value(SignWithKey(Create(coin, "{" + Q(msAddr) + ":" + Amount(value - 100000) + "}")), "hex").get_str();
    std::string fundId = CallRpc("sendrawtransaction", J("[" + Q(fund) + "]")).get_str();

    std::string spendHex = Create(COutPoint(uint256S(fundId), 0), "{" + Q(address) + ":" + Amount(value - 200000) + "}");
    CScript p2sh = GetScriptForDestination(CScriptID(redeem));
    // The output contains only the hash of the script, so the signer has to be told the redeem
    // script itself.
    std::string prev = "[{\"txid\":" + Q(fundId) + ",\"vout\":0,\"scriptPubKey\":" + Q(HexStr(p2sh)) +
                       ",\"redeemScript\":" + Q(HexStr(redeem)) + ",\"amount\":" + Amount(value - 100000) + "}]";
    std::vector<std::string> halves;
    // The first and the third holder each sign the same unsigned transaction on their own. One of
    // the two required signatures is not enough, so both results are incomplete.
    for (int i : {0, 2}) {
        UniValue part = CallRpc("signrawtransaction",
                             J("[" + Q(spendHex) + "," + prev + ",[" + Q(CKorvaneSecret(keys[i]).ToString()) + "]]"));
        EXPECT_FALSE(find_value(part, "complete").get_bool());
        halves.push_back(find_value(part, "hex").get_str());
    }
    EXPECT_NE(halves[0], halves[1]);
    // Merged without any key (and with an empty key list: the same).
    for (const std::string& keysArg : {std::string("null"), std::string("[]")}) {
        // The two raw transactions are simply joined: the command reads one after the other from
        // the same hex and combines their signatures. The funding output is not described, so the
        // node has to find it in the pool.
        UniValue merged = CallRpc("signrawtransaction", J("[" + Q(halves[0] + halves[1]) + ",null," + keysArg + "]"));
        EXPECT_TRUE(find_value(merged, "complete").get_bool()) << merged.write();
        std::string mergedHex = find_value(merged, "hex").get_str();
        // Submitted in the first round only. The second merges again while the spend is already in
        // the pool, and must still report a complete transaction.
        if (keysArg == "null") {
            std::string id = CallRpc("sendrawtransaction", J("[" + Q(mergedHex) + "]")).get_str();
            EXPECT_TRUE(mempool.exists(uint256S(id)));
        }
    }

    // SINGLE with two inputs and one output: input 1 stays unsigned.
    CMutableTransaction two;
    two.vin.push_back(CTxIn(chain->CoinbaseOutpoint(2)));
    two.vin.push_back(CTxIn(chain->CoinbaseOutpoint(3)));
    // One output for two inputs; SINGLE ties an input to the output of the same index, so input 1
    // has no partner. The transaction is never sent.
    two.vout.push_back(CTxOut(value, chain->Script()));
    UniValue single = SignWithKey(EncodeHexTx(two), "null", "SINGLE");
    ASSERT_EQ(find_value(single, "errors").size(), 1u);
    // "vout" is the index of the spent output, which is 0 for a coinbase, and not the position of
    // the input. The id below is what identifies the failing input as the second.
    EXPECT_EQ(find_value(single, "errors")[0]["vout"].get_int(), 0);
    EXPECT_EQ(find_value(single, "errors")[0]["txid"].get_str(), chain->CoinbaseOutpoint(3).hash.GetHex());
    // The same transaction can be signed in full with ALL, which covers the outputs as a whole and
    // does not depend on matching indexes.
    UniValue all = SignWithKey(EncodeHexTx(two), "null", "ALL|ANYONECANPAY");
    EXPECT_TRUE(find_value(all, "complete").get_bool());
}

} // namespace

namespace {

// Two live nodes (the start-up harness) driven over HTTP by the Python kit:
// rpc_raw_http.py prints "OK" or one "FAIL" line per mismatch.
TEST(RawTxHttp, TwoLiveNodesAnswerAsTheIndependentChecksExpect)
{
    // The harness named by VESTRALON_INITTEST is handed to the script, which does the work outside
    // this process. A mismatch is reported through the script's output, so its FAIL lines appear
    // in the test's failure.
    ExpectReportOk(RunPython("rpc_raw_http.py", "", {VESTRALON_INITTEST}));
}

} // namespace
