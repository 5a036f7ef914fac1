// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_CLIENT_H
#define VESTRALON_RPC_CLIENT_H

// Client-side argument conversion: a typed RPC call gives every argument as
// text, and one fixed table of (method, position, name) decides which of
// them are read as JSON; every other argument stays a JSON string. The GUI's
// RPC console uses this before it hands a call to the command table. The
// table is built during static initialisation and never changed, so these
// functions may run on any thread.

#include <univalue.h>

#include <string>
#include <vector>

// One JSON value that may be a bare scalar (5, true, null, "abc"), which a
// strict top-level JSON reader refuses. Throws std::runtime_error
// "Error parsing JSON:" followed directly by the text when the text is not
// exactly one JSON value.
UniValue ParseNonRFCJSONValue(const std::string& strVal);

// The arguments as a positional array: those the table lists for the
// method are parsed (ParseNonRFCJSONValue), the rest become strings. Stops
// at the first bad argument by throwing std::runtime_error.
UniValue RPCConvertValues(const std::string& strMethod, const std::vector<std::string>& strParams);

// name=value arguments as a parameter object, members in argument order (a
// name given twice occurs twice). The value is everything after the first
// "="; listed names are parsed, the rest become strings. An argument
// without "=" throws std::runtime_error "No '=' in named argument 'ARG',
// this needs to be present for every argument (even if it is empty)".
UniValue RPCConvertNamedValues(const std::string& strMethod, const std::vector<std::string>& strParams);

#endif // VESTRALON_RPC_CLIENT_H
