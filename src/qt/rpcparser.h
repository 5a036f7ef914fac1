// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_RPCPARSER_H
#define VESTRALON_QT_RPCPARSER_H

#include <string>

// The console's command language: blank- or comma-separated arguments,
// single and double quotes, backslash escapes, commands nested in
// parentheses whose results become arguments of the enclosing command, and
// square-bracket queries that pick an element or member out of a command's
// JSON result ("getpeerinfo()[0][addr]").
//
// Parses strCommand (UTF-8; a line end is appended when missing). With
// fExecute set, every completed command level is run through tableRPC, and
// strResult receives the top-level result text (a JSON string as its bare
// value, anything else as JSON indented by 2); without it nothing runs and
// no query is evaluated, which is how the GUI thread checks a line before
// handing it to the executor. When pstrFilteredOut is given it receives the
// line with the arguments of every sensitive command (pass phrases, private
// keys: see the history filter in rpcparser.cpp) replaced by "(…)", for the
// command history and the echo.
//
// Returns false when the line ends inside quotes or an unclosed "[" query;
// true otherwise (strResult is untouched when no command completed).
// Throws std::runtime_error "Invalid Syntax" or "Invalid result query";
// argument conversion errors (std::runtime_error) and the command table's
// JSON error objects (UniValue with "code" and "message") pass through.
// Commands already run by the line have taken effect when it throws.
//
// All parse state is local and the work is iterative (no recursion, so any
// nesting depth is safe); may run on any thread.
bool RPCParseCommandLine(std::string& strResult, const std::string& strCommand, bool fExecute,
                         std::string* pstrFilteredOut = nullptr);

#endif // VESTRALON_QT_RPCPARSER_H
