// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/core_io.h>

#include <primitives/block.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/uint256.h>
#include <util/version.h>

#include <univalue.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

// Opcode names ParseScript accepts: OP_NOP (0x61) to OP_NOP10 (0xb9) and
// OP_RESERVED, each with and without "OP_". Pushes and small numbers are
// written as numbers or hex instead, so they are absent. Built once, on the
// first call, by the language's thread-safe static initialisation.
const std::map<std::string, opcodetype>& OpNames()
{
    static const std::map<std::string, opcodetype> mapOpNames = [] {
        std::map<std::string, opcodetype> names;
        for (unsigned int op = 0; op <= OP_NOP10; ++op) {
            // OP_RESERVED (0x50) lies between OP_1NEGATE and OP_1, so the range test alone would
            // drop it along with the pushes and small numbers.
            if (op <= OP_16 && op != OP_RESERVED) continue;
            const std::string strName = GetOpName(static_cast<opcodetype>(op));
            // Values without a name share this one text, so keeping them would make a single bogus
            // entry that each later value overwrites.
            if (strName == "OP_UNKNOWN") continue;
            names[strName] = static_cast<opcodetype>(op);
            std::string strShort = strName;
            const size_t pos = strShort.find("OP_");
            if (pos != std::string::npos) strShort.erase(pos, 3);
            names[strShort] = static_cast<opcodetype>(op);
        }
        return names;
    }();
    return mapOpNames;
}

// One leading minus is skipped and the rest must be digits: "-12" passes, "+12" and "1.5" do not.
// An empty word would pass too, but SplitWords never yields one.
bool IsDecimalNumber(const std::string& w)
{
    const size_t start = (w[0] == '-') ? 1 : 0;
    return std::all_of(w.begin() + start, w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Runs of separators give no empty words, because a word is stored only once it has a character.
// The last word has no separator after it and is stored after the loop.
std::vector<std::string> SplitWords(const std::string& s)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Reads exactly one transaction from the bytes; false when reading throws
// or leaves bytes over.
bool ReadWholeTx(CMutableTransaction& tx, const std::vector<unsigned char>& data, int nVersion)
{
    CDataStream ssData(data, SERTYPE_NETWORK, nVersion);
    try {
        ssData >> tx;
    } catch (const std::exception&) {
        return false;
    }
    return ssData.empty();
}

std::string HexErrorText(const std::string& strName, const std::string& strHex)
{
    return strName + " must be hexadecimal string (not '" + strHex + "')";
}

// A value of another JSON type becomes an empty string, so the callers need only the one hex check
// and its error text.
std::string StringOrEmpty(const UniValue& v)
{
    return v.isStr() ? v.getValStr() : std::string();
}

} // namespace

// Tries each word as a number, raw hex, quoted text and then an opcode name. For example, "1 0x02
// 0xabcd CHECKSIG" gives the bytes 51 02 ab cd ac. One unknown word throws, and no partial script
// is returned.
CScript ParseScript(const std::string& s)
{
    const std::map<std::string, opcodetype>& mapOpNames = OpNames();
    CScript result;
    for (const std::string& w : SplitWords(s)) {
        if (IsDecimalNumber(w)) {
            result << atoi64(w);
        } else if (w.size() > 2 && w.compare(0, 2, "0x") == 0 && IsHex(w.substr(2))) {
            const std::vector<unsigned char> raw = ParseHex(w.substr(2));
            // The bytes go in as they are, without a push opcode, so the text must spell out the
            // length itself, as 0x02 does before 0xabcd.
            result.insert(result.end(), raw.begin(), raw.end());
        } else if (w.size() >= 2 && w.front() == '\'' && w.back() == '\'') {
            // The size test stops a lone quote from serving as both ends. Words are split at
            // blanks first, so quoted text cannot contain a space.
            result << std::vector<unsigned char>(w.begin() + 1, w.end() - 1);
        } else {
            const auto it = mapOpNames.find(w);
            if (it == mapOpNames.end()) throw std::runtime_error("script parse error");
            result << it->second;
        }
    }
    return result;
}

bool DecodeHexTx(CMutableTransaction& tx, const std::string& strHexTx, bool fTryNoWitness)
{
    if (!IsHex(strHexTx)) return false;
    const std::vector<unsigned char> txData(ParseHex(strHexTx));
    // A transaction with no inputs and one output has 00 01 after its version, the same bytes as
    // the witness marker and flag. The plain reading therefore goes first when asked for, and
    // counts only if it uses up all the bytes.
    if (fTryNoWitness && ReadWholeTx(tx, txData, PROTOCOL_VERSION | SERFLAG_NO_WITNESS)) return true;
    return ReadWholeTx(tx, txData, PROTOCOL_VERSION);
}

// Bad hex and a failed read both return false rather than throw. After a failed read the block may
// be partly filled.
bool DecodeHexBlk(CBlock& block, const std::string& strHexBlk)
{
    if (!IsHex(strHexBlk)) return false;
    const std::vector<unsigned char> blockData(ParseHex(strHexBlk));
    CDataStream ssBlock(blockData, SERTYPE_NETWORK, PROTOCOL_VERSION);
    try {
        ssBlock >> block;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

uint256 ParseHashStr(const std::string& strHex, const std::string& strName)
{
    // This test must come before SetHex, which gives nothing here to tell bad input by. strName
    // serves only to name the argument in the error.
    if (!IsHex(strHex)) throw std::runtime_error(HexErrorText(strName, strHex));
    uint256 result;
    result.SetHex(strHex);
    return result;
}

uint256 ParseHashUV(const UniValue& v, const std::string& strName)
{
    return ParseHashStr(StringOrEmpty(v), strName);
}

std::vector<unsigned char> ParseHexUV(const UniValue& v, const std::string& strName)
{
    const std::string strHex = StringOrEmpty(v);
    if (!IsHex(strHex)) throw std::runtime_error(HexErrorText(strName, strHex));
    return ParseHex(strHex);
}
