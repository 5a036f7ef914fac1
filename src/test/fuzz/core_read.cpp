// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Outside text through the script, transaction and block readers and the
// writers of their text forms: nothing may crash, a refused script word is
// always "script parse error", and the text FormatScript writes of any bytes
// reads back as those bytes.

#include <common/chainparams.h>
#include <common/core_io.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <util/strencodings.h>
#include <util/uint256.h>

#include <univalue.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool selected = (SelectParams("main"), true);
    (void)selected;
    const std::string text(reinterpret_cast<const char*>(data), size);

    try {
        const CScript parsed = ParseScript(text);
        (void)ScriptToAsmStr(parsed, true);
    } catch (const std::runtime_error& e) {
        if (std::strcmp(e.what(), "script parse error") != 0) std::abort();
    }

    const CScript raw(data, data + size);
    if (ParseScript(FormatScript(raw)) != raw) std::abort();
    (void)ScriptToAsmStr(raw, true);
    UniValue out(UniValue::VOBJ);
    ScriptPubKeyToUniv(raw, out, true);

    const std::string hex = HexStr(data, data + size);
    CMutableTransaction mtx;
    if (DecodeHexTx(mtx, hex, size % 2 == 0)) {
        const CTransaction tx(mtx);
        UniValue entry(UniValue::VOBJ);
        TxToUniv(tx, uint256(), entry);
        (void)EncodeHexTx(tx);
    }
    CBlock block;
    (void)DecodeHexBlk(block, hex);
    try {
        (void)ParseHashStr(text, "hash");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
