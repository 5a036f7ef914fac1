// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet file's record dispatch on untrusted records (a damaged or
// hostile wallet file, and the salvage that reads every record of one): a
// series of records loaded into one fresh wallet, as the loader does. Each
// record is a type byte (an index into the record names, or beyond them a
// key taken whole from the input), a key length byte, a two-byte value
// length, the key's rest and the value. The dispatch never throws, and a
// record it refuses names its type.

#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/streams.h>
#include <wallet/db.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    if (!init) {
        SelectParams("regtest");
        fPrintToDebugLog = false;
        ECC_Start();
        static ECCVerifyHandle handle;
        init = true;
    }
    static const char* const types[] = {"name",     "purpose",    "tx",      "acentry", "watchs",  "key",
                                        "wkey",     "mkey",       "ckey",    "keymeta", "watchmeta", "defaultkey",
                                        "pool",     "version",    "cscript", "orderposnext", "destdata",
                                        "hdchain",  "minversion", "bestblock", "acc"};
    const size_t nTypes = sizeof(types) / sizeof(types[0]);

    CWallet wallet;
    CWalletScanState wss;
    size_t pos = 0;
    while (pos + 4 <= size) {
        const size_t type = data[pos];
        size_t keyLen = data[pos + 1];
        size_t valueLen = data[pos + 2] | (data[pos + 3] << 8);
        pos += 4;
        keyLen = std::min(keyLen, size - pos);
        CDataStream ssKey(SERTYPE_DISK, CLIENT_VERSION);
        if (type < nTypes) ssKey << std::string(types[type]);
        ssKey.write(reinterpret_cast<const char*>(data + pos), keyLen);
        pos += keyLen;
        valueLen = std::min(valueLen, size - pos);
        CDataStream ssValue(data + pos, data + pos + valueLen, SERTYPE_DISK, CLIENT_VERSION);
        pos += valueLen;

        std::string strType, strErr;
        bool ok;
        {
            LOCK(wallet.cs_wallet);
            ok = ReadKeyValue(&wallet, ssKey, ssValue, wss, strType, strErr);
        }
        if (type < nTypes) assert(strType == types[type]);
        (void)ok;
    }
    return 0;
}
