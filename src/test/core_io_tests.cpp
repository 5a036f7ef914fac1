// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/core_io.h>

#include <common/chainparams.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <util/hash.h>
#include <util/serialize.h>
#include <util/strencodings.h>
#include <util/uint256.h>

#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <univalue.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Takes the bytes exactly as given, without going through ParseScript, so a table can hold scripts
// that end inside a push, such as 0201.
CScript ScriptOfHex(const std::string& hex)
{
    const std::vector<unsigned char> b = ParseHex(hex);
    return CScript(b.begin(), b.end());
}

// Turns a script into lower-case hex so that a failed comparison prints readable text.
std::string HexOf(const CScript& s)
{
    return HexStr(s.begin(), s.end());
}

// Runs two tables through ParseScript: texts with the exact bytes they must become, then texts
// that must be refused. The first table covers opcode names with and without the OP_ prefix,
// numbers, quoted text, raw hex and blank input.
TEST(CoreReadTest, ParseScriptTable)
{
    // The expected hex may hold spaces for readability; the loop strips them before comparing.
    struct Case {
        std::string text, hex;
    };
    // The lengths pick the push form. 80 bytes exceed the 75 that a single length byte can push,
    // so PUSHDATA1 is needed: 4c 50. 300 is 0x012c and needs PUSHDATA2 with a little-endian
    // length: 4d 2c 01.
    const std::string q80(80, 'q');
    const std::string q300(300, 'q');
    // Numbers from -1 to 16 become single opcodes, and others are pushed as little-endian bytes
    // with the sign in the top bit. So 17 gives 01 11, 1000 (0x03e8) gives 02 e8 03, and -1000
    // gives 02 e8 83. A lone minus sign reads as zero and gives 00.
    const std::vector<Case> cases = {
        {"DUP HASH160 0x02 0x0102 EQUALVERIFY CHECKSIG", "76a902010288ac"}, // 0x02 is a raw byte, not a push
        {"1 -1 0 17 -", "514f00011100"},
        {"1000 -1000 16 -16", "02e80302e883600190"},
        {"'abc'", "03616263"},
        {"''", "00"},
        {"'" + q80 + "'", "4c50" + HexStr(q80)},
        {"'" + q300 + "'", "4d2c01" + HexStr(q300)},
        {"", ""},
        {" \t\n  ", ""},
        {"\tOP_CHECKLOCKTIMEVERIFY  CHECKSEQUENCEVERIFY\nRESERVED OP_RESERVED NOP NOP10 OP_NOP1", "b1b25050 61b9b0"},
        {"0xdeadBEEF", "deadbeef"},
    };
    for (const Case& c : cases) {
        std::string want = c.hex;
        want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
        EXPECT_EQ(HexOf(ParseScript(c.text)), want) << c.text;
    }

    // Words that do not read: each throws the one message.
    for (const std::string bad : {"'a b'", "op_dup", "0X01", "0x1", "0x", "0xzz", "NOP2", "OP_NOP2", "OP_0", "OP_1",
                                  "2MUL?", "OP_INVALIDOPCODE", "PUSHDATA1", "1 2 junk", "'", "1-"}) {
        // One bad word fails the whole text, as in "1 2 junk", where the first two words are fine
        // alone. ADD_FAILURE is reached only when ParseScript returns normally.
        try {
            ParseScript(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::runtime_error& e) {
            // The text does not name the offending word, so the streamed input is what identifies
            // a failing entry.
            EXPECT_STREQ(e.what(), "script parse error") << bad;
        }
    }
}

// Feeds each script to both writers, because they have different aims. FormatScript must keep
// enough detail to rebuild the same bytes, while ScriptToAsmStr is for reading and may lose the
// push form.
TEST(CoreWriteTest, FormatScriptAndAsmTables)
{
    const std::string h20 = "00112233445566778899aabbccddeeff00112233";
    struct Case {
        // The last field is the output of ScriptToAsmStr with its second argument left at the
        // default.
        std::string hex, format, asmPlain;
    };
    // The row 4c00 shows the difference: both 00 and 4c00 push nothing, so the asm form is 0 for
    // either, but FormatScript writes 0x4c00 because a plain 0 would read back as 00. In asm,
    // pushes of up to four bytes print as numbers: ff00 is 255, and 81000080 has the sign bit in
    // its last byte and magnitude 0x81, giving -129. Five bytes print as hex. A push that runs
    // past the end, as in 0201, prints [error].
    const std::vector<Case> cases = {
        {"76a914" + h20 + "88ac", "DUP HASH160 0x14 0x" + h20 + " EQUALVERIFY CHECKSIG",
         "OP_DUP OP_HASH160 " + h20 + " OP_EQUALVERIFY OP_CHECKSIG"},
        {"004f5160", "0 -1 1 16", "0 -1 1 16"},
        {"4c00", "0x4c00", "0"},
        {"50", "0x50", "OP_RESERVED"},
        {"ba", "0xba", "OP_UNKNOWN"},
        {"ff", "0xff", "OP_INVALIDOPCODE"},
        {"0201", "0x0201", "[error]"},
        {"ac0201", "CHECKSIG 0x0201", "OP_CHECKSIG [error]"},
        {"0105" "02ff00", "0x01 0x05 0x02 0xff00", "5 255"},
        {"4f", "-1", "-1"},
        {"0481000080", "0x04 0x81000080", "-129"}, // not minimal, still a number
        {"05ffffffff7f", "0x05 0xffffffff7f", "ffffffff7f"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const CScript s = ScriptOfHex(c.hex);
        EXPECT_EQ(FormatScript(s), c.format) << c.hex;
        EXPECT_EQ(ScriptToAsmStr(s), c.asmPlain) << c.hex;
        // What FormatScript writes reads back as the same bytes.
        EXPECT_EQ(HexOf(ParseScript(FormatScript(s))), c.hex) << c.hex;
    }
}

TEST(CoreWriteTest, AsmShowsSignatureHashTypesOnlyWhenAsked)
{
    // A strict DER signature: SEQUENCE { INTEGER r, INTEGER s } and the
    // hash type byte.
    const std::string der = "3044" "0220" + std::string(64, '1') + "0220" + std::string(64, '2');
    // Holds the hash type byte as hex and the asm text expected when decoding is asked for.
    struct Case {
        std::string hashType, decoded;
    };
    // The 0x80 bit is ANYONECANPAY and combines with the base type, so 81 is ALL with the flag and
    // 83 is SINGLE with it.
    const std::vector<Case> cases = {
        {"01", der + "[ALL]"},
        {"81", der + "[ALL|ANYONECANPAY]"},
        {"02", der + "[NONE]"},
        {"83", der + "[SINGLE|ANYONECANPAY]"},
        {"04", der + "04"}, // undefined type: plain hex
    };
    for (const Case& c : cases) {
        // The push length 0x47 is 71: two bytes of sequence header, 0x44 (68) bytes of content and
        // the hash type byte. Changing the signature's size means changing this prefix too.
        const CScript sig = ScriptOfHex("47" + der + c.hashType);
        EXPECT_EQ(ScriptToAsmStr(sig, true), c.decoded) << c.hashType;
        EXPECT_EQ(ScriptToAsmStr(sig, false), der + c.hashType);
        // A leading 6a (OP_RETURN) makes the script unspendable. Its data is then not taken for a
        // signature, so the hash type stays as hex even though decoding is on.
        const CScript unspendable = ScriptOfHex("6a47" + der + c.hashType);
        EXPECT_EQ(ScriptToAsmStr(unspendable, true), "OP_RETURN " + der + c.hashType);
    }
    // Not DER at all (a public key): hex even with decoding.
    const std::string pub = "02" + std::string(64, 'a');
    // 0x21 pushes the 33 bytes of the key. Its length alone does not make it a number or a
    // signature, so it comes out unchanged.
    EXPECT_EQ(ScriptToAsmStr(ScriptOfHex("21" + pub + "ac"), true), pub + " OP_CHECKSIG");
}

// Transactions serialised by the independent encoder of the serialization
// tests (src/test/py/tx_ref.py), read back in both forms.
TEST(CoreReadTest, DecodeHexTxAgainstIndependentEncoder)
{
    const std::string h32a(64, 'a'), h32b = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    // Each entry is one JSON object without line breaks, because the encoder's input is split by
    // line. The position matters: the loop below treats index 2 as the transaction without inputs.
    const std::vector<std::string> txs = {
        // plain, two inputs, two outputs
        "{\"version\":1,\"locktime\":0,\"vin\":[{\"hash\":\"" + h32a + "\",\"n\":0,\"script\":\"0151\",\"seq\":4294967295,\"wit\":[]},"
        "{\"hash\":\"" + h32b + "\",\"n\":7,\"script\":\"\",\"seq\":1,\"wit\":[]}],"
        "\"vout\":[{\"value\":150000000,\"script\":\"76a914" + std::string(40, '3') + "88ac\"},{\"value\":1,\"script\":\"6a0568656c6c6f\"}]}",
        // with witness data
        "{\"version\":2,\"locktime\":500000,\"vin\":[{\"hash\":\"" + h32b + "\",\"n\":1,\"script\":\"\",\"seq\":4294967294,\"wit\":[\"3044\",\"\",\"02ab\"]}],"
        "\"vout\":[{\"value\":2500000000000000,\"script\":\"0014" + std::string(40, '4') + "\"}]}",
        // no inputs: readable only in the no-witness attempt
        "{\"version\":1,\"locktime\":9,\"vin\":[],\"vout\":[{\"value\":5,\"script\":\"51\"}]}",
    };
    std::string input;
    for (const std::string& t : txs) input += t + "\n";
    const std::vector<std::string> lines = SplitLines(RunPython("tx_ref.py", input));
    // One output line per transaction is what lets lines[i] be paired with txs[i], so a wrong
    // count stops the test here.
    ASSERT_EQ(lines.size(), txs.size());
    for (size_t i = 0; i < lines.size(); i++) {
        std::istringstream f(lines[i]);
        std::string plain, wire, txid, wtxid;
        // The four fields are the serialisation without witness data, the full serialisation, and
        // the two hashes.
        f >> plain >> wire >> txid >> wtxid;
        SCOPED_TRACE(lines[i]);
        const bool noInputs = (i == 2);

        CMutableTransaction mtx;
        // The last argument asks for the reading without witness data. It is set only for the
        // entry with no inputs, where the full form would be ambiguous.
        ASSERT_TRUE(DecodeHexTx(mtx, noInputs ? plain : wire, noInputs));
        const CTransaction tx(mtx);
        EXPECT_EQ(tx.GetHash().GetHex(), txid);
        EXPECT_EQ(tx.GetWitnessHash().GetHex(), wtxid);
        EXPECT_EQ(EncodeHexTx(tx), noInputs ? plain : wire);
        // Dropping the witness data must give the plain form for each entry, including the one
        // that carries a witness.
        EXPECT_EQ(EncodeHexTx(tx, SERFLAG_NO_WITNESS), plain);

        CMutableTransaction other;
        // The transaction id does not cover witness data, so reading the plain form gives the same
        // id even for the second entry.
        EXPECT_TRUE(DecodeHexTx(other, plain, true));
        EXPECT_EQ(CTransaction(other).GetHash().GetHex(), txid);
        // The decoder must use up its whole input. One extra zero byte is enough to refuse it,
        // whichever reading is asked for.
        EXPECT_FALSE(DecodeHexTx(other, wire + "00", false)) << "a byte left over";
        EXPECT_FALSE(DecodeHexTx(other, wire + "00", true));
        // Two hex digits are one byte, so the text stays valid hex and the failure comes from the
        // missing data.
        EXPECT_FALSE(DecodeHexTx(other, wire.substr(0, wire.size() - 2), true)) << "truncated";
        if (noInputs) {
            // Read with witness data allowed, the empty input count is the
            // marker: this is not the transaction that was written.
            CMutableTransaction witnessFirst;
            // Either outcome is accepted: the read may fail, or it may succeed with a different
            // transaction. Only getting the original id back would be an error.
            EXPECT_FALSE(DecodeHexTx(witnessFirst, plain, false) && CTransaction(witnessFirst).GetHash().GetHex() == txid);
        }
    }
    CMutableTransaction mtx;
    // Covers empty text, an odd digit count, letters that are not hex, a trailing space, and a
    // version field with nothing after it.
    for (const std::string bad : {"", "0", "zz", "0100000000 ", "01000000"}) EXPECT_FALSE(DecodeHexTx(mtx, bad, true)) << bad;
}

// Builds a block by hand from a header and one transaction, then checks that DecodeHexBlk reads
// it, tolerates extra bytes at the end and refuses short or non-hex input.
TEST(CoreReadTest, DecodeHexBlkIgnoresBytesAfterTheBlock)
{
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << 1;
    coinbase.vout.resize(1);
    coinbase.vout[0].nValue = 5;
    coinbase.vout[0].scriptPubKey = CScript() << OP_TRUE;
    // The header is 80 bytes: version, two 32-byte hashes, time, bits and nonce. Integers are
    // little-endian, so e8030000 is 1000 and ffff001d is 0x1d00ffff.
    const std::string header = "04000000" + std::string(64, '1') + std::string(64, '2') + "e8030000" + "ffff001d" + "07000000";
    // The 01 is the transaction count, which must match the single transaction appended after it.
    const std::string blockHex = header + "01" + EncodeHexTx(CTransaction(coinbase));

    CBlock block;
    ASSERT_TRUE(DecodeHexBlk(block, blockHex));
    ASSERT_EQ(block.vtx.size(), 1u);
    EXPECT_EQ(block.nVersion, 4);
    EXPECT_EQ(block.nTime, 1000u);
    EXPECT_EQ(block.nBits, 0x1d00ffffu);
    EXPECT_EQ(block.nNonce, 7u);
    EXPECT_EQ(block.vtx[0]->GetHash(), CTransaction(coinbase).GetHash());
    // This differs from DecodeHexTx, which refuses leftover bytes.
    EXPECT_TRUE(DecodeHexBlk(block, blockHex + "abcd"));
    EXPECT_FALSE(DecodeHexBlk(block, blockHex.substr(0, blockHex.size() - 2)));
    EXPECT_FALSE(DecodeHexBlk(block, header)); // no transaction count
    // Replacing the first digit keeps the length even, so only the bad character can cause the
    // refusal.
    EXPECT_FALSE(DecodeHexBlk(block, "x" + blockHex.substr(1)));
}

// Checks the hash and hex parsers on good input, then that all three refuse bad input with the
// same wording.
TEST(CoreReadTest, HashAndHexParsers)
{
    // Short text is accepted and treated as a number, with zeros filled in on the left: ab becomes
    // 62 zeros followed by ab.
    EXPECT_EQ(ParseHashStr("ab", "h").GetHex(), std::string(62, '0') + "ab");
    const std::string full = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    EXPECT_EQ(ParseHashStr(full, "h").GetHex(), full);
    EXPECT_EQ(ParseHashUV(UniValue(full), "h").GetHex(), full);
    EXPECT_EQ(ParseHexUV(UniValue("0a0B"), "data"), std::vector<unsigned char>({0x0a, 0x0b}));
    EXPECT_TRUE(ParseHexUV(UniValue("00"), "data") == std::vector<unsigned char>(1, 0));

    struct Bad {
        UniValue value;
        std::string message;
    };
    // The number and the null are not strings, so the message quotes nothing, just as it does for
    // an empty string.
    const std::vector<Bad> bad = {
        {UniValue("abc"), "txid must be hexadecimal string (not 'abc')"},
        {UniValue(""), "txid must be hexadecimal string (not '')"},
        {UniValue("zz"), "txid must be hexadecimal string (not 'zz')"},
        {UniValue(12), "txid must be hexadecimal string (not '')"},
        {NullUniValue, "txid must be hexadecimal string (not '')"},
    };
    for (const Bad& b : bad) {
        // The index picks one parser per pass, so each bad value meets each of the three.
        for (int which = 0; which < 3; which++) {
            try {
                if (which == 0) ParseHashUV(b.value, "txid");
                if (which == 1) ParseHexUV(b.value, "txid");
                // ParseHashStr takes plain text, and get_str would throw its own error for the
                // number and the null. Passing an empty string keeps the expected message the
                // same.
                if (which == 2) ParseHashStr(b.value.isStr() ? b.value.get_str() : "", "txid");
                ADD_FAILURE() << "no error for " << b.value.write();
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), b.message);
            }
        }
    }
}

// UniValue keeps keys in the order they were added, so comparing this list checks the order of the
// output as well as its content.
std::vector<std::string> Keys(const UniValue& o)
{
    return o.getKeys();
}

// Compares the JSON of one transaction with a signature, witness data and three output types, then
// of a coinbase, then of a lone script. Most checks compare the written text, so key order and
// number format are pinned too.
TEST(CoreWriteTest, TransactionJson)
{
    // Address prefixes depend on the selected chain, so this must come before anything that writes
    // an address. The oracle is asked for the same chain.
    SelectParams("main");
    const std::string pub = "02" + std::string(64, 'a');
    // The bytes read as OP_1, a 33-byte push of the key, OP_1 and OP_CHECKMULTISIG.
    const std::string redeem = "51" "21" + pub + "51ae"; // 1-of-1 multisig
    // Key-hash and second-prefix script addresses from the independent
    // base-58 oracle.
    std::istringstream addr(RunPython("b58_oracle.py", "main " + pub + " " + std::string(64, '1') + " " + redeem + "\n", {"address"}));
    std::string keyAddress, scriptAddress2;
    addr >> keyAddress >> scriptAddress2;
    // If the oracle printed fewer than two words, the second string stays empty and the test stops
    // here.
    ASSERT_FALSE(scriptAddress2.empty());

    const std::vector<unsigned char> pubBytes = ParseHex(pub);
    const std::vector<unsigned char> redeemBytes = ParseHex(redeem);
    const uint160 keyId = Hash160(pubBytes.begin(), pubBytes.end());
    const uint160 scriptId = Hash160(redeemBytes.begin(), redeemBytes.end());

    CMutableTransaction mtx;
    mtx.nVersion = 2;
    // Larger than 2147483647, so a lock time squeezed through a signed 32-bit value would show as
    // negative.
    mtx.nLockTime = 4000000000u;
    mtx.vin.resize(1);
    mtx.vin[0].prevout.hash = uint256S("00000000000000000000000000000000000000000000000000000000000000ff");
    mtx.vin[0].prevout.n = 3;
    mtx.vin[0].scriptSig = ScriptOfHex("47" "3044" "0220" + std::string(64, '1') + "0220" + std::string(64, '2') + "01");
    mtx.vin[0].nSequence = 0xfffffffe;
    // The empty second item must still appear in the JSON, as an empty string.
    mtx.vin[0].scriptWitness.stack = {{0x01, 0x02}, {}};
    mtx.vout.resize(3);
    mtx.vout[0].nValue = 150000000;
    mtx.vout[0].scriptPubKey = CScript() << OP_HASH160 << std::vector<unsigned char>(scriptId.begin(), scriptId.end()) << OP_EQUAL;
    mtx.vout[1].nValue = 1;
    mtx.vout[1].scriptPubKey = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(keyId.begin(), keyId.end()) << OP_EQUALVERIFY << OP_CHECKSIG;
    mtx.vout[2].nValue = 0;
    mtx.vout[2].scriptPubKey = ScriptOfHex("6a0568656c6c6f");
    const CTransaction tx(mtx);

    UniValue entry(UniValue::VOBJ);
    const uint256 block = uint256S("0000000000000000000000000000000000000000000000000000000000001234");
    TxToUniv(tx, block, entry);
    // The block hash key sits before the hex key, and appears because a non-null hash was passed.
    EXPECT_EQ(Keys(entry), std::vector<std::string>({"txid", "hash", "version", "locktime", "vin", "vout", "blockhash", "hex"}));
    EXPECT_EQ(find_value(entry, "txid").get_str(), tx.GetHash().GetHex());
    EXPECT_EQ(find_value(entry, "hash").get_str(), tx.GetWitnessHash().GetHex());
    // The two hashes differ only because the input has witness data. Without this check, a swap of
    // the two JSON fields could go unnoticed.
    EXPECT_NE(tx.GetHash(), tx.GetWitnessHash());
    EXPECT_EQ(find_value(entry, "locktime").get_int64(), 4000000000);
    EXPECT_EQ(find_value(entry, "blockhash").get_str(), block.GetHex());
    EXPECT_EQ(find_value(entry, "hex").get_str(), EncodeHexTx(tx));

    const UniValue& in = find_value(entry, "vin")[0];
    EXPECT_EQ(in.write(), "{\"txid\":\"" + mtx.vin[0].prevout.hash.GetHex() + "\",\"vout\":3,\"scriptSig\":{\"asm\":\"3044" "0220" +
                              std::string(64, '1') + "0220" + std::string(64, '2') + "[ALL]\",\"hex\":\"" +
                              HexOf(mtx.vin[0].scriptSig) + "\"},\"txinwitness\":[\"0102\",\"\"],\"sequence\":4294967294}");

    const UniValue& vout = find_value(entry, "vout");
    // Amounts are shown in whole coins: 150000000 divided by 100000000 is written 1.50, keeping
    // two decimals.
    EXPECT_EQ(vout[0].write(), "{\"value\":1.50,\"n\":0,\"scriptPubKey\":{\"asm\":\"OP_HASH160 " + HexStr(scriptId) +
                                   " OP_EQUAL\",\"hex\":\"" + HexOf(mtx.vout[0].scriptPubKey) +
                                   "\",\"reqSigs\":1,\"type\":\"scripthash\",\"addresses\":[\"" + scriptAddress2 + "\"]}}");
    EXPECT_EQ(find_value(find_value(vout[1], "scriptPubKey"), "addresses")[0].get_str(), keyAddress);
    // The first 26 characters end just after the output index. The smallest amount needs all eight
    // decimals and must not turn into exponent notation.
    EXPECT_EQ(vout[1].write().substr(0, 26), "{\"value\":0.00000001,\"n\":1,");
    // A data output has no address, so the signature count and address keys are left out.
    EXPECT_EQ(find_value(vout[2], "scriptPubKey").write(), "{\"asm\":\"OP_RETURN 68656c6c6f\",\"hex\":\"6a0568656c6c6f\",\"type\":\"nulldata\"}");

    // A coinbase: inputs with "coinbase" and "sequence" only; no block hash.
    CMutableTransaction cb;
    // The default input has a null previous output and the highest sequence number, 4294967295,
    // which together with being the sole input makes this a coinbase.
    cb.vin.resize(1);
    cb.vin[0].scriptSig = ScriptOfHex("03a08601");
    cb.vout.resize(1);
    cb.vout[0].nValue = 2300000000;
    cb.vout[0].scriptPubKey = ScriptOfHex("21" + pub + "ac");
    UniValue cbEntry(UniValue::VOBJ);
    // A null block hash means no block, so the blockhash key is absent.
    TxToUniv(CTransaction(cb), uint256(), cbEntry);
    EXPECT_EQ(Keys(cbEntry), std::vector<std::string>({"txid", "hash", "version", "locktime", "vin", "vout", "hex"}));
    EXPECT_EQ(find_value(cbEntry, "vin").write(), "[{\"coinbase\":\"03a08601\",\"sequence\":4294967295}]");
    const UniValue& payToKey = find_value(find_value(cbEntry, "vout")[0], "scriptPubKey");
    // An output paying straight to a public key lists the address of that key's hash, the same one
    // as the key-hash output above.
    EXPECT_EQ(payToKey.write(), "{\"asm\":\"" + pub + " OP_CHECKSIG\",\"hex\":\"21" + pub + "ac\",\"reqSigs\":1,\"type\":\"pubkey\",\"addresses\":[\"" + keyAddress + "\"]}");

    // Without hex; a script with no standard form.
    UniValue o(UniValue::VOBJ);
    // The last argument turns off the hex key. The script is a cut-off push, so it has no type to
    // match and no addresses.
    ScriptPubKeyToUniv(ScriptOfHex("0201"), o, false);
    EXPECT_EQ(o.write(), "{\"asm\":\"[error]\",\"type\":\"nonstandard\"}");
}

} // namespace
