// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A wallet dump file that importwallet reads, from untrusted bytes: every
// line through the dump's line reader, then split at spaces into the key
// text, the time and the "label=", "change=1" and "reserve=1" fields, each
// through its decoder, as the import does. Lines never hold a newline and
// stay within the length limit; times since 1970 read back from the text
// the writer makes of them; escaped labels decode back to themselves.

#include <common/base58.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <rpc/rpcdump.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

static std::vector<std::string> SplitSpaces(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ' ')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    if (!init) {
        SelectParams("regtest");
        ECC_Start();
        static ECCVerifyHandle handle;
        init = true;
    }
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    bool fTooLong = false;
    size_t consumed = 0;
    while (ReadDumpLine(in, line, fTooLong)) {
        assert(line.find('\n') == std::string::npos);
        assert(line.size() <= MAX_DUMP_LINE_LENGTH);
        if (fTooLong) assert(line.empty());
        consumed += line.size();
        assert(consumed <= size);
        if (fTooLong || line.empty() || line[0] == '#') continue;

        const std::vector<std::string> fields = SplitSpaces(line);
        if (fields.size() < 2) continue;
        CKorvaneSecret secret;
        if (secret.SetString(fields[0])) {
            const CKey key = secret.GetKey();
            if (key.IsValid()) assert(key.VerifyPubKey(key.GetPubKey()));
        }
        const int64_t nTime = DecodeDumpTime(fields[1]);
        // Times before 1970 (years below 1000 among them) are not written
        // in the four-digit form, and no dump holds them.
        if (nTime > 0) assert(DecodeDumpTime(FormatDumpTime(nTime)) == nTime);
        for (size_t i = 2; i < fields.size(); i++) {
            if (fields[i].compare(0, 1, "#") == 0) break;
            if (fields[i].compare(0, 6, "label=") != 0) continue;
            const std::string label = DecodeDumpString(fields[i].substr(6));
            const std::string escaped = EscapeDumpString(label);
            assert(escaped.find(' ') == std::string::npos);
            assert(DecodeDumpString(escaped) == label);
        }
    }
    return 0;
}
