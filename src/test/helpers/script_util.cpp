// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/script_util.h>

#include <test/helpers/python.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Builds scripts, transaction hex, keys and signatures for tests. Asm translates words into script
// bytes and finds opcodes in a name table built on first use. MakePyKeys and PySign send one
// request line per item to spend_sign.py in a single run and match answers to requests by
// position, so the line counts must agree.
const std::map<std::string, opcodetype>& OpcodeNames()
{
    static const std::map<std::string, opcodetype> names = [] {
        std::map<std::string, opcodetype> m;
        for (int op = OP_PUSHDATA1; op <= 0xff; op++) {
            const std::string name = GetOpName(opcodetype(op));
            if (name.compare(0, 3, "OP_") != 0 || name == "OP_UNKNOWN") continue;
            // Stored with and without the prefix, so both OP_DUP and DUP resolve.
            m[name] = opcodetype(op);
            m[name.substr(3)] = opcodetype(op);
        }
        return m;
    }();
    return names;
}

bool IsNumber(const std::string& w)
{
    size_t i = (w[0] == '-') ? 1 : 0;
    // A lone "-" has no digits after its sign and is not a number.
    if (i == w.size()) return false;
    for (; i < w.size(); i++) {
        if (w[i] < '0' || w[i] > '9') return false;
    }
    return true;
}

} // namespace

CScript Asm(const std::string& text)
{
    CScript script;
    std::istringstream words(text);
    std::string w;
    while (words >> w) {
        if (IsNumber(w)) {
            // The integer operator picks the shortest form: 5 becomes the opcode OP_5, while 17 is
            // pushed as data.
            script << int64_t(std::strtoll(w.c_str(), nullptr, 10));
        } else if (w.size() >= 2 && w[0] == '0' && w[1] == 'x') {
            const valtype raw = ParseHex(w.substr(2));
            // Inserted as they are, with no push opcode in front: 0x51 adds the one byte 51,
            // whereas [51] adds 01 51.
            script.insert(script.end(), raw.begin(), raw.end());
        } else if (w.size() >= 2 && w.front() == '[' && w.back() == ']') {
            script << ParseHex(w.substr(1, w.size() - 2));
        } else if (w.size() >= 2 && w.front() == '\'' && w.back() == '\'') {
            // Words are split at blanks, so quoted text cannot contain one.
            script << valtype(w.begin() + 1, w.end() - 1);
        } else {
            auto it = OpcodeNames().find(w);
            if (it == OpcodeNames().end()) {
                ADD_FAILURE() << "unknown script word " << w;
                // The test is marked as failed, the word is left out and the rest is still
                // assembled.
                continue;
            }
            script << it->second;
        }
    }
    return script;
}

std::string TxHex(const CMutableTransaction& tx)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << tx;
    return HexStr(ss.begin(), ss.end());
}

std::string TxHex(const CTransaction& tx)
{
    return TxHex(CMutableTransaction(tx));
}

std::vector<PyKey> MakePyKeys(const std::vector<std::string>& secrets)
{
    std::string in;
    for (const auto& s : secrets) in += "pub " + s + "\n";
    const std::vector<std::string> lines = SplitLines(RunPython("spend_sign.py", in));
    std::vector<PyKey> keys;
    // A failed run gives no lines, so it ends here as well unless no keys were asked for. The
    // caller then gets an empty vector and must not index it.
    if (lines.size() != secrets.size()) {
        ADD_FAILURE() << "spend_sign.py gave " << lines.size() << " keys for " << secrets.size();
        return keys;
    }
    for (size_t i = 0; i < secrets.size(); i++) {
        std::istringstream f(lines[i]);
        std::string c, u;
        f >> c >> u;
        keys.push_back(PyKey{secrets[i], ParseHex(c), ParseHex(u)});
    }
    return keys;
}

std::vector<valtype> PySign(const std::vector<SignRequest>& requests)
{
    std::string in;
    // high_s selects the script's "high" request instead of "sign". The digest is written in its
    // stored byte order, first byte first.
    for (const auto& r : requests) {
        in += std::string(r.high_s ? "high " : "sign ") + r.secret + " " + HexStr(r.digest.begin(), r.digest.end()) + "\n";
    }
    const std::vector<std::string> lines = SplitLines(RunPython("spend_sign.py", in));
    std::vector<valtype> sigs;
    // Checked before parsing, so that signature i belongs to request i; on a mismatch the result
    // is empty.
    if (lines.size() != requests.size()) {
        ADD_FAILURE() << "spend_sign.py gave " << lines.size() << " signatures for " << requests.size();
        return sigs;
    }
    for (const auto& l : lines) sigs.push_back(ParseHex(l));
    return sigs;
}
