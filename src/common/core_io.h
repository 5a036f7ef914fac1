// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CORE_IO_H
#define VESTRALON_CORE_IO_H

// Text, hexadecimal and JSON forms of scripts, transactions, blocks and
// hashes, in both directions. Reading is in core_read.cpp, writing in
// core_write.cpp. Every function is reentrant and holds no lock.
//
// Readers of hex report bad input by a false result (the output object may
// then be half filled and must not be used); parsers of text throw
// std::runtime_error with a fixed message. Nothing here logs.

#include <util/amount.h>

#include <string>
#include <vector>

class CBlock;
class CScript;
class CTransaction;
struct CMutableTransaction;
class uint256;
class UniValue;

// --- reading (core_read.cpp) ---

// The script of an assembly text: decimal numbers (pushed as script
// numbers; a lone "-" is 0), "0x" followed by hex (inserted as raw bytes,
// no push opcode), 'text' (pushed as data), and opcode names with or without
// "OP_" (OP_NOP to OP_NOP10 and OP_RESERVED; case-sensitive). Words are
// separated by blanks, tabs and newlines. Throws std::runtime_error
// "script parse error" for any other word.
CScript ParseScript(const std::string& s);

// Reads a transaction from hex. With fTryNoWitness the form without witness
// data is tried first, which is the only way to read a transaction that has
// no inputs: with witness data allowed its empty input count is taken for
// the witness marker. False for text that is not hex, for bytes that do not
// read as a transaction and for bytes left over.
bool DecodeHexTx(CMutableTransaction& tx, const std::string& strHexTx, bool fTryNoWitness = false);

// Reads a block (header and transactions, witness data allowed) from hex.
// False for text that is not hex or a block that does not read; bytes after
// the block are not checked.
bool DecodeHexBlk(CBlock& block, const std::string& strHexBlk);

// A hash from hex (uint256::SetHex, so shorter text fills the low-order
// bytes). Throws std::runtime_error "<strName> must be hexadecimal string
// (not '<strHex>')" when the text is empty, of odd length or not hex.
uint256 ParseHashStr(const std::string& strHex, const std::string& strName);

// ParseHashStr of a JSON string value; any other value counts as the empty
// text (and so throws).
uint256 ParseHashUV(const UniValue& v, const std::string& strName);

// The bytes of a JSON hex string, with ParseHashStr's rule and message.
std::vector<unsigned char> ParseHexUV(const UniValue& v, const std::string& strName);

// --- writing (core_write.cpp) ---

// The script in the form ParseScript reads back: numbers for OP_0, -1 and
// 1..16, names without "OP_" for OP_NOP..OP_NOP10, "0x<push opcode and
// length> 0x<data>" for other pushes, "0x<byte>" for anything else, and
// "0x<rest of the script>" from a truncated push on.
std::string FormatScript(const CScript& script);

// The assembly form used in JSON ("asm"): pushes of up to 4 bytes as
// decimal script numbers, longer pushes as hex, other opcodes by name, and
// "[error]" from a truncated push on. With fAttemptSighashDecode, a push
// that is a strictly encoded signature with a defined hash type is shown as
// its hex without the last byte followed by "[ALL]" (or the type's name),
// unless the script is unspendable (starts with OP_RETURN or is longer than
// 10,000 bytes).
std::string ScriptToAsmStr(const CScript& script, bool fAttemptSighashDecode = false);

// The transaction's wire form as lower-case hex, with PROTOCOL_VERSION
// ORed with serializeFlags (SERFLAG_NO_WITNESS leaves witness data out).
std::string EncodeHexTx(const CTransaction& tx, int serializeFlags = 0);

// Adds "asm", "hex" (when fIncludeHex), then "type" alone for scripts
// without a standard destination, else "reqSigs", "type" and "addresses"
// (script ids with the second script-address prefix) to the object out.
void ScriptPubKeyToUniv(const CScript& scriptPubKey, UniValue& out, bool fIncludeHex);

// Which inputs of a "vin" array carry "txinwitness".
enum class TxWitnessKeys {
    OWN,         // each input that is not a coinbase and has witness data
    ALL_WHEN_ANY // every input, coinbase included, when any input has some
};

// Adds "vin" and "vout" to the object entry. An input has "coinbase" (its
// script in hex) in a coinbase, else "txid", "vout" and "scriptSig" ("asm"
// with signature hash types decoded, "hex"); then "txinwitness" as
// witnessKeys says, and "sequence". An output has "value" (valueOf of its
// amount), "n" and "scriptPubKey" (ScriptPubKeyToUniv with "hex").
void TxInputsOutputsToUniv(const CTransaction& tx, TxWitnessKeys witnessKeys, UniValue (*valueOf)(const CAmount&),
                           UniValue& entry);

// Adds "txid", "hash", "version", "locktime", "vin", "vout", "blockhash"
// (only for a non-zero hashBlock) and "hex" to the object entry, in that
// order; TxInputsOutputsToUniv's forms with TxWitnessKeys::OWN and values
// with trailing zeros trimmed to two decimals (FormatMoney). Uses the
// selected network's address prefixes.
void TxToUniv(const CTransaction& tx, const uint256& hashBlock, UniValue& entry);

#endif // VESTRALON_CORE_IO_H
