// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_PARAMS_H
#define VESTRALON_RPC_PARAMS_H

// Helpers with which commands check and convert their JSON parameters, so
// that the same mistake gives the same code and text in every command:
// amounts, positional and object type checks, hashes, hex bytes, and the
// two example lines that end every command's help text. Failures are thrown
// as JSONRPCError objects; a failure changes nothing. Pure functions, safe
// on any thread.

#include <util/amount.h>
#include <util/uint256.h>

#include <univalue.h>

#include <list>
#include <map>
#include <string>
#include <vector>

// The expectation for one member of an object in RPCTypeCheckObj.
struct UniValueType {
    UniValueType(UniValue::VType _type) : typeAny(false), type(_type) {}
    UniValueType() : typeAny(true) {}
    bool typeAny;       // any type is accepted (the member must still exist)
    UniValue::VType type;
};

// An amount in VT (a number, kept in the exact text it arrived in, or a
// string) with at most 8 decimals, as dorniels. Throws RPC_ERR_TYPE with
// "Amount is not a number or string", "Invalid amount" (unreadable, or
// finer than a dorniel) or "Amount out of range" (negative, above MAX_MONEY).
CAmount AmountFromValue(const UniValue& value);

// An amount as a JSON number with exactly 8 decimals, never an exponent.
UniValue ValueFromAmount(const CAmount& amount);

// Checks params position by position against typesExpected, up to the end
// of the shorter list; with fAllowNull a null parameter passes. Throws
// RPC_ERR_TYPE "Expected type T, got U".
void RPCTypeCheck(const UniValue& params, const std::list<UniValue::VType>& typesExpected,
                  bool fAllowNull = false);

// Throws RPC_ERR_TYPE "Expected type T, got U" when value is not of typeExpected.
void RPCTypeCheckArgument(const UniValue& value, UniValue::VType typeExpected);

// Checks the members named in typesExpected, in key order: "Missing NAME"
// unless fAllowNull (for typeAny entries too), then "Expected type T for
// NAME, got U". With fStrict, a member the map does not name fails with
// "Unexpected key NAME". All RPC_ERR_TYPE.
void RPCTypeCheckObj(const UniValue& o, const std::map<std::string, UniValueType>& typesExpected,
                     bool fAllowNull = false, bool fStrict = false);

// A 256-bit hash from 64 hex digits of either case, most significant byte
// first. Throws RPC_ERR_INVALID_PARAMETER: "NAME must be hexadecimal string
// (not 'TEXT')" (a non-string counts as empty text) or "NAME must be of
// length 64 (not N)".
uint256 ParseHashV(const UniValue& v, const std::string& strName);
// ParseHashV of the member strKey of o, named strKey.
uint256 ParseHashO(const UniValue& o, const std::string& strKey);

// The bytes of a non-empty, even-length hex text; otherwise the
// hexadecimal error of ParseHashV.
std::vector<unsigned char> ParseHexV(const UniValue& v, const std::string& strName);
// ParseHexV of the member strKey of o, named strKey.
std::vector<unsigned char> ParseHexO(const UniValue& o, const std::string& strKey);

// "> vestralon-cli METHOD ARGS\n".
std::string HelpExampleCli(const std::string& methodname, const std::string& args);
// The same call with curl against the local endpoint; args go between the
// params brackets as given, so pass them in JSON form.
std::string HelpExampleRpc(const std::string& methodname, const std::string& args);

#endif // VESTRALON_RPC_PARAMS_H
