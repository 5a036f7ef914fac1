// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Signature digests of arbitrary transactions and script codes: legacy for
// any input index, version-0 witness for existing inputs, with and without
// the shared sub-digests (which must agree).
//
// Input: 4 bytes of hash type, 1 byte of input index, 2 bytes of script-code
// length, the script code, then a serialized transaction.

#include <crypto/common.h>
#include <script/interpreter.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <ios>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7) return 0;
    const int hash_type = int(ReadLE32(data));
    const unsigned int nIn = data[4];
    size_t code_len = ReadLE16(data + 5);
    if (code_len > size - 7) code_len = size - 7;
    const CScript code(data + 7, data + 7 + code_len);
    CDataStream ss(data + 7 + code_len, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CMutableTransaction mtx;
    try {
        ss >> mtx;
    } catch (const std::ios_base::failure&) {
        return 0;
    }
    const CTransaction tx(mtx);
    (void)SignatureHash(code, tx, nIn, hash_type, 0, SIGVERSION_BASE);
    if (nIn < tx.vin.size()) {
        const PrecomputedTransactionData txdata(tx);
        const uint256 a = SignatureHash(code, tx, nIn, hash_type, 12345, SIGVERSION_WITNESS_V0);
        const uint256 b = SignatureHash(code, tx, nIn, hash_type, 12345, SIGVERSION_WITNESS_V0, &txdata);
        assert(a == b);
    }
    return 0;
}
