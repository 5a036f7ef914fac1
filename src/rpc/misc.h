// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_MISC_H
#define VESTRALON_RPC_MISC_H

// The utility commands' pieces that other command modules share.

#include <script/script.h>

#include <util/uint256.h>

#include <univalue.h>

#include <string>

// The hash a message signature signs: double SHA-256 of the serialized
// strings strMessageMagic and strMessage (each a CompactSize length and
// the bytes).
uint256 MessageHash(const std::string& strMessage);

// The m-of-n redeem script of createmultisig (and the wallet's
// addmultisigaddress) from its parameters: params[0] the number of
// signatures required, params[1] an array of public keys in hex or, with a
// wallet loaded, of the wallet's key-hash addresses. Throws
// std::runtime_error with the reason when the bounds (1 <= m <= n <= 16, a
// script of at most 520 bytes) or a key fail, and the JSON library's error
// for values of the wrong type. Takes the wallet key store's own lock only.
CScript _createmultisig_redeemScript(const UniValue& params);

#endif // VESTRALON_RPC_MISC_H
