// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_SCRIPT_UTIL_H
#define VESTRALON_TEST_HELPERS_SCRIPT_UTIL_H

// Helpers of the script engine tests: a small script assembler, the hex of a
// transaction, keys and signatures made by python3-cryptography (through
// src/test/py/spend_sign.py), and the verification context.

#include <key/pubkey.h>
#include <primitives/transaction.h>
#include <script/script.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

typedef std::vector<unsigned char> valtype;

// Assembles words separated by white space:
//   a decimal number         the shortest push of that number (0 -> OP_0)
//   0x<hex>                  the bytes themselves, unchanged
//   [<hex>]                  a data push of the bytes, shortest form
//   '<text>'                 a data push of the text's bytes (no spaces)
//   NAME or OP_NAME          an opcode by its name (DUP, OP_CHECKSIG, NOP1)
// An unknown word fails the calling test and is skipped.
CScript Asm(const std::string& text);

// Hex of the wire form of a transaction (with witness data when it has any).
std::string TxHex(const CMutableTransaction& tx);
std::string TxHex(const CTransaction& tx);

// A key made by the independent implementation.
struct PyKey {
    std::string secret; // 64 hex digits
    valtype compressed; // 33 bytes
    valtype uncompressed; // 65 bytes
};

// The public keys of the given secrets (one python run for all).
std::vector<PyKey> MakePyKeys(const std::vector<std::string>& secrets);

// One signature request: secret, digest, and whether S is to be high.
struct SignRequest {
    std::string secret;
    uint256 digest;
    bool high_s = false;
};

// DER signatures (no hash-type byte) for the requests, in order.
std::vector<valtype> PySign(const std::vector<SignRequest>& requests);

#endif // VESTRALON_TEST_HELPERS_SCRIPT_UTIL_H
