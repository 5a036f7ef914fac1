// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The compact disk forms: amount codes, the six script kinds, and whole coins
// records with their header code and availability mask. Records are read
// back by an independent Python reader (coins_ref.py) and public keys are
// rebuilt with python3-ecdsa's curve.

#include <key/key.h>
#include <key/pubkey.h>
#include <node/coins.h>
#include <node/compressor.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <util/clientversion.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

std::string Hex(const CDataStream& s) { return HexStr(s.begin(), s.end()); }

CScript ScriptFromHex(const std::string& hex)
{
    const std::vector<unsigned char> v = ParseHex(hex);
    return CScript(v.begin(), v.end());
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

std::string CompressedHex(const CScript& script)
{
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    CScript copy(script);
    ss << CScriptCompressor(copy);
    return Hex(ss);
}

CScript ReadScript(const std::string& hex)
{
    CDataStream ss(ParseHex(hex), SERTYPE_DISK, CLIENT_VERSION);
    CScript script;
    CScriptCompressor c(script);
    ss >> c;
    EXPECT_TRUE(ss.empty());
    return script;
}

// A record with the given unspent output indexes (value 1000 + index, a
// pay-to-key-hash script).
CCoins Record(const std::vector<unsigned int>& unspent, bool coinbase, int height = 100, int version = 1)
{
    CCoins c;
    c.fCoinBase = coinbase;
    c.nHeight = height;
    c.nVersion = version;
    for (unsigned int n : unspent) {
        if (c.vout.size() <= n) c.vout.resize(n + 1);
        c.vout[n] = CTxOut(1000 + n, ScriptFromHex("76a914" + std::string(40, '1') + "88ac"));
    }
    return c;
}

std::string RecordHex(const CCoins& c)
{
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << c;
    return Hex(ss);
}

std::string RandomScriptHex(FastRandomContext& rng)
{
    switch (rng.NextRand32() % 6) {
    case 0: return "76a914" + HexStr(GetRandHash()).substr(0, 40) + "88ac";
    case 1: return "a914" + HexStr(GetRandHash()).substr(0, 40) + "87";
    case 2: return "21" + std::string(rng.NextRand32() % 2 ? "02" : "03") + HexStr(GetRandHash()) + "ac";
    case 3: {
        CKey key;
        key.MakeNewKey(false);
        const CPubKey pub = key.GetPubKey();
        return "41" + HexStr(pub.begin(), pub.end()) + "ac";
    }
    case 4: return "6a04deadbeef";
    default: {
        std::vector<unsigned char> v(rng.NextRand32() % 120);
        for (auto& b : v) b = (unsigned char)rng.NextRand32();
        return HexStr(v);
    }
    }
}

} // namespace

TEST(Compressor, AmountKnownCodes)
{
    const struct {
        uint64_t amount, code;
    } rows[] = {
        {0, 0}, {1, 1}, {9, 81}, {10, 2}, {100000000, 9}, {5000000000ULL, 50}, {123456789, 1111111101},
        // Nine or more trailing zeros: 10 * (amount / 10^9).
        {1000000000ULL, 10}, {20000000000ULL, 200}, {MAX_MONEY, uint64_t(MAX_MONEY) / 100000000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.amount);
        EXPECT_EQ(CTxOutCompressor::CompressAmount(r.amount), r.code);
        EXPECT_EQ(CTxOutCompressor::DecompressAmount(r.code), r.amount);
    }
}

TEST(Compressor, AmountRoundTripsOverTheMoneyRange)
{
    FastRandomContext rng(true);
    for (uint64_t n = 0; n < 100000; n++) ASSERT_EQ(CTxOutCompressor::DecompressAmount(CTxOutCompressor::CompressAmount(n)), n);
    for (int i = 0; i < 200000; i++) {
        // Round amounts are the common case: 0 to 12 trailing zeros.
        uint64_t unit = 1;
        for (int z = rng.NextRand32() % 13; z > 0; z--) unit *= 10;
        const uint64_t r = (uint64_t(rng.NextRand32()) << 32) | rng.NextRand32();
        const uint64_t n = (r % (uint64_t(MAX_MONEY) / unit + 1)) * unit;
        ASSERT_EQ(CTxOutCompressor::DecompressAmount(CTxOutCompressor::CompressAmount(n)), n) << n;
    }
    // Codes are a bijection onto their image: decompress then compress too.
    for (uint64_t x = 0; x < 100000; x++) ASSERT_EQ(CTxOutCompressor::CompressAmount(CTxOutCompressor::DecompressAmount(x)), x);
}

TEST(Compressor, ScriptKinds)
{
    const std::string h20(40, 'a'), x32 = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
    const std::string g = "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
                          "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
    const struct {
        std::string script, compressed;
    } rows[] = {
        {"76a914" + h20 + "88ac", "00" + h20},
        {"a914" + h20 + "87", "01" + h20},
        {"2102" + x32 + "ac", "02" + x32},
        {"2103" + x32 + "ac", "03" + x32},
        {"41" + g + "ac", "04" + x32}, // y of the generator is even
        // Shapes that differ in one fixed byte are stored plainly.
        {"76a914" + h20 + "88ad", "1f76a914" + h20 + "88ad"},
        {"76a915" + h20 + "88ac", "1f76a915" + h20 + "88ac"},
        {"a914" + h20 + "88", "1da914" + h20 + "88"},
        {"2104" + x32 + "ac", "2921" "04" + x32 + "ac"},
        // 65-byte key off the curve: plain, code 73.
        {"41" + g.substr(0, 128) + "b9" + "ac", "4941" + g.substr(0, 128) + "b9ac"},
        {"", "06"},
        {"6a", "076a"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.script);
        EXPECT_EQ(CompressedHex(ScriptFromHex(r.script)), r.compressed);
        EXPECT_EQ(HexStr(ReadScript(r.compressed)), r.script);
    }
    EXPECT_EQ(CScriptCompressor::GetSpecialSize(0), 20u);
    EXPECT_EQ(CScriptCompressor::GetSpecialSize(1), 20u);
    for (unsigned k = 2; k <= 5; k++) EXPECT_EQ(CScriptCompressor::GetSpecialSize(k), 32u);
    EXPECT_EQ(CScriptCompressor::GetSpecialSize(6), 0u);
}

// Kinds 4 and 5 keep only x and the parity of y: the key our code rebuilds
// must be the curve point python3-ecdsa finds for x with that parity.
TEST(Compressor, UncompressedKeysAgreeWithEcdsa)
{
    std::ostringstream request;
    std::vector<std::string> ours;
    for (int i = 0; i < 24; i++) {
        CKey key;
        key.MakeNewKey(false);
        const CPubKey pub = key.GetPubKey();
        const std::string compressed = CompressedHex(ScriptFromHex("41" + HexStr(pub.begin(), pub.end()) + "ac"));
        ASSERT_EQ(compressed.size(), 66u);
        const unsigned kind = std::stoul(compressed.substr(0, 2), nullptr, 16);
        EXPECT_EQ(kind, 4u + (pub[64] & 1));
        request << kind << " " << compressed.substr(2) << "\n";
        ours.push_back(HexStr(pub.begin(), pub.end()));
        EXPECT_EQ(HexStr(ReadScript(compressed)), "41" + ours.back() + "ac");
    }
    // x = 5 has no point on secp256k1: our reader leaves the script empty.
    const std::string x5 = std::string(62, '0') + "05";
    request << "4 " << x5 << "\n";
    ours.push_back("invalid");
    EXPECT_EQ(HexStr(ReadScript("04" + x5)), "");

    const std::vector<std::string> lines = SplitLines(RunPython("coins_ref.py", request.str(), {"point"}));
    EXPECT_EQ(lines, ours);
}

TEST(Compressor, OverlongScripts)
{
    // 10006 = 10000 bytes: read as they are. 10007 = 10001 bytes: skipped,
    // the script becomes OP_RETURN, and the next field still reads.
    for (unsigned int size : {10000u, 10001u}) {
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        unsigned int code = size + 6;
        ss << VARINT(code);
        std::vector<char> body(size, 0x51);
        ss.write(body.data(), body.size());
        ss << uint8_t(0x77);
        CScript script;
        CScriptCompressor c(script);
        ss >> c;
        uint8_t tail = 0;
        ss >> tail;
        EXPECT_EQ(tail, 0x77);
        if (size == 10000) {
            EXPECT_EQ(script.size(), 10000u);
        } else {
            EXPECT_EQ(HexStr(script), "6a");
        }
    }
    // A skip count of 2^31 or more is refused by the memory stream; beyond
    // the data, the end of data is reported. The file stream hits its end.
    const struct {
        uint32_t code;
        std::string error;
    } rows[] = {
        {uint32_t(1u << 31) + 6, "CDataStream::ignore(): nSize negative"},
        {20000, "CDataStream::ignore(): end of data"},
    };
    for (const auto& r : rows) {
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        uint32_t code = r.code;
        ss << VARINT(code) << uint32_t(0);
        CScript script;
        CScriptCompressor c(script);
        try {
            ss >> c;
            ADD_FAILURE() << "no exception";
        } catch (const std::ios_base::failure& e) {
            EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << e.what();
        }
    }
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    CAutoFile file(f, SERTYPE_DISK, CLIENT_VERSION);
    uint32_t code = 20000;
    file << VARINT(code) << uint32_t(0);
    std::rewind(f);
    CScript script;
    CScriptCompressor c(script);
    EXPECT_THROW(file >> c, std::ios_base::failure);
}

TEST(Compressor, HeaderCodesAndMasks)
{
    // version 01, header code, mask bytes; then the outputs and the height.
    const struct {
        std::vector<unsigned int> unspent;
        bool coinbase;
        std::string prefix; // version, code, mask
    } rows[] = {
        {{0}, false, "01" "02"},
        {{0, 1}, true, "01" "07"},
        {{1}, false, "01" "04"},
        {{1}, true, "01" "05"},
        {{2}, false, "01" "00" "01"},
        {{9}, false, "01" "00" "80"},
        {{10}, false, "01" "00" "0001"},
        {{0, 12}, false, "01" "0a" "0004"},
        {{2, 20}, false, "01" "08" "010004"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, "01" "0e" "ff"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.prefix);
        const CCoins c = Record(r.unspent, r.coinbase);
        const std::string hex = RecordHex(c);
        EXPECT_EQ(hex.substr(0, r.prefix.size()), r.prefix);
        EXPECT_EQ(hex.substr(hex.size() - 2), "64"); // height 100

        CDataStream ss(ParseHex(hex), SERTYPE_DISK, CLIENT_VERSION);
        CCoins back;
        ss >> back;
        EXPECT_TRUE(ss.empty());
        EXPECT_EQ(back, c);
        EXPECT_EQ(back.vout.size(), r.unspent.back() + 1);
        unsigned nBytes = 0, nNonzero = 0;
        c.CalcMaskSize(nBytes, nNonzero);
        EXPECT_EQ(nBytes * 2, r.prefix.size() - 4);
    }
    // Zero mask bytes before the last non-zero one are counted in the size
    // but not among the non-zero bytes.
    unsigned nBytes = 0, nNonzero = 0;
    Record({2, 30}, false).CalcMaskSize(nBytes, nNonzero);
    EXPECT_EQ(nBytes, 4u);
    EXPECT_EQ(nNonzero, 2u);
}

TEST(Compressor, VersionsKeepTheirBitsAndNonNegativesTheSignedForm)
{
    {
        // The largest height reads back.
        CDataStream ss(ParseHex("01" "02" "00" "00" + std::string(40, '1') + "86fefefe7f"), SERTYPE_DISK, CLIENT_VERSION);
        CCoins c;
        ss >> c;
        EXPECT_EQ(c.nHeight, 0x7fffffff);
    }
    for (int version : {0, 1, 2, 127, 128, 0x7fffffff, -1, -2, int(0x80000000)}) {
        SCOPED_TRACE(version);
        const CCoins c = Record({0}, false, 5, version);
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        ss << c;
        if (version >= 0) {
            CDataStream signedForm(SERTYPE_DISK, CLIENT_VERSION);
            int v = version;
            signedForm << VARINT(v);
            EXPECT_EQ(Hex(ss).substr(0, Hex(signedForm).size()), Hex(signedForm));
        }
        CCoins back;
        ss >> back;
        EXPECT_EQ(back.nVersion, version);
    }
}

// Random records through our writer, read back by the Python reader.
TEST(Compressor, RecordsAgreeWithIndependentReader)
{
    FastRandomContext rng(true);
    std::ostringstream request, expected;
    for (int i = 0; i < 150; i++) {
        CCoins c;
        c.fCoinBase = rng.NextRand32() % 2;
        c.nHeight = int(rng.NextRand32() % 2000000);
        c.nVersion = int(rng.NextRand32() % 4) - 1;
        const unsigned n = 1 + rng.NextRand32() % 40;
        c.vout.resize(n);
        for (unsigned k = 0; k < n; k++) {
            if (k + 1 < n && rng.NextRand32() % 3 == 0) continue;
            uint64_t v = rng.NextRand32() % 4 == 0 ? uint64_t(rng.NextRand32()) * 1000 : rng.NextRand32() % 100000;
            c.vout[k] = CTxOut(CAmount(v), ScriptFromHex(RandomScriptHex(rng)));
        }
        request << RecordHex(c) << "\n";
        expected << c.nVersion << " " << int(c.fCoinBase) << " " << c.nHeight << " ";
        bool first = true;
        for (unsigned k = 0; k < n; k++) {
            if (c.vout[k].IsNull()) continue;
            expected << (first ? "" : ",") << k << ":" << c.vout[k].nValue << ":" << HexStr(c.vout[k].scriptPubKey);
            first = false;
        }
        expected << "\n";
    }
    EXPECT_EQ(RunPython("coins_ref.py", request.str(), {"coins"}), expected.str());
}

TEST(Compressor, TruncatedAndHostileRecordsThrowTheStreamError)
{
    CCoins c = Record({0, 3, 17}, true, 300000, 2);
    c.vout[3].scriptPubKey = ScriptFromHex(std::string(200, 'e')); // a plain script
    const std::vector<unsigned char> full = ParseHex(RecordHex(c));
    for (size_t len = 0; len < full.size(); len++) {
        CDataStream ss(std::vector<unsigned char>(full.begin(), full.begin() + len), SERTYPE_DISK, CLIENT_VERSION);
        CCoins back;
        try {
            ss >> back;
            ADD_FAILURE() << "prefix " << len << " read";
        } catch (const std::ios_base::failure& e) {
            EXPECT_NE(std::string(e.what()).find("CDataStream::read(): end of data"), std::string::npos) << e.what();
        }
    }
    const struct {
        std::string hex, error;
    } rows[] = {
        // One non-zero mask byte claimed, only zero bytes present.
        {"01" "00" "000000000000", "CDataStream::read(): end of data"},
        // A plain script of 2^31 + 100 bytes announced.
        {"01" "02" "00" "86fefeff6a", "CDataStream::ignore(): nSize negative"},
        {"01" "02" "00" "fe00", "CDataStream::ignore(): end of data"},
        // A 20-byte payload cut short.
        {"01" "02" "00" "00" "1111", "CDataStream::read(): end of data"},
        {"", "CDataStream::read(): end of data"},
        // Height 2^31: past what a record of this node can hold.
        {"01" "02" "00" "00" + std::string(40, '1') + "86fefeff00", "CCoins::Unserialize: height out of range"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.hex);
        CDataStream ss(ParseHex(r.hex), SERTYPE_DISK, CLIENT_VERSION);
        CCoins back;
        try {
            ss >> back;
            ADD_FAILURE() << "read";
        } catch (const std::ios_base::failure& e) {
            EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << e.what();
        }
    }
}

// The worked example of doc/coins-format.md.
TEST(Compressor, DocumentedExample)
{
    CCoins c;
    c.nVersion = 2;
    c.nHeight = 120891;
    c.vout.resize(5);
    c.vout[1] = CTxOut(100000000, ScriptFromHex("76a914" + Repeat("8f", 20) + "88ac"));
    c.vout[4] = CTxOut(50000000, ScriptFromHex("a914" + Repeat("3c", 20) + "87"));
    EXPECT_EQ(RecordHex(c), "020c0409008f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f30013c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c86af3b");
}
