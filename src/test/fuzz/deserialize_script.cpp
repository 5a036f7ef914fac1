// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Scripts from untrusted bytes: the serialized form, and the raw bytes walked
// by the parser, the structural tests, signature-operation counting,
// sub-script removal and script-number decoding.

#include <script/script.h>
#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CDataStream ss(data, data + size, SERTYPE_NETWORK, 0);
        CScript s;
        try {
            ss >> s;
            CDataStream out(SERTYPE_NETWORK, 0);
            out << s;
            assert(GetSerializeSize(s, SERTYPE_NETWORK, 0) == out.size());
            assert(std::vector<char>(out.begin(), out.end()) == std::vector<char>(data, data + out.size()));
        } catch (const std::ios_base::failure&) {
        }
    }

    const CScript script(data, data + size);
    CScript::const_iterator pc = script.begin();
    opcodetype op;
    std::vector<unsigned char> push;
    CScript rebuilt;
    while (script.GetOp(pc, op, push)) {
        assert(pc <= script.end());
        (void)GetOpName(op);
        for (size_t max : {size_t(4), size_t(5)}) {
            for (bool minimal : {false, true}) {
                try {
                    const CScriptNum n(push, minimal, max);
                    // A decoded number re-encodes to bytes that decode to it.
                    assert(CScriptNum(n.getvch(), false, 8) == n);
                    if (minimal) assert(n.getvch() == push);
                } catch (const scriptnum_error&) {
                }
            }
        }
    }
    (void)script.GetSigOpCount(false);
    (void)script.GetSigOpCount(true);
    (void)script.GetSigOpCount(script);
    (void)script.IsPushOnly();
    (void)script.IsUnspendable();
    (void)script.IsPayToScriptHash();
    (void)script.IsPayToWitnessScriptHash();
    int version;
    std::vector<unsigned char> program;
    if (script.IsWitnessProgram(version, program)) assert(version >= 0 && version <= 16 && program.size() + 2 == script.size());

    // Remove a short prefix of the script from the script.
    if (size > 0) {
        CScript copy = script;
        const CScript sub(data, data + 1 + data[0] % std::min<size_t>(size, 4));
        const size_t before = copy.size();
        const int found = copy.FindAndDelete(sub);
        assert(copy.size() + size_t(found) * sub.size() == before);
    }
    return 0;
}
