// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_RPCDUMP_H
#define VESTRALON_WALLET_RPCDUMP_H

// The text conventions of the wallet dump file (doc/wallet-dump.md) that
// dumpwallet writes and importwallet reads; the commands themselves are
// declared in wallet/rpcwallet.h.

#include <cstdint>
#include <iosfwd>
#include <string>

// "%Y-%m-%dT%H:%M:%SZ" in UTC, e.g. "2017-04-05T06:07:08Z".
std::string FormatDumpTime(int64_t nTime);

// The seconds since 1970-01-01T00:00:00Z of a text in the form above,
// computed in 64 bits (years up to 9999 decode exactly); 0 for a text that
// is not a valid time of that form.
int64_t DecodeDumpTime(const std::string& str);

// Bytes 0x21..0x7f other than '%' as they are; every other byte as '%' and
// two lower-case hex digits, so the result never holds a space.
std::string EscapeDumpString(const std::string& str);

// Undoes EscapeDumpString. A '%' with fewer than two characters after it is
// kept; the two characters after any other '%' are read as hex digits by
// the format's lenient arithmetic (other characters are not rejected).
std::string DecodeDumpString(const std::string& str);

// The longest dump line importwallet reads; longer lines are skipped whole.
static const size_t MAX_DUMP_LINE_LENGTH = 1 << 20;

// Reads one line of in into line, without its newline or a carriage return
// before it. A line longer than MAX_DUMP_LINE_LENGTH is consumed whole and
// reported through fTooLong with line emptied. False at the end of input
// with nothing read.
bool ReadDumpLine(std::istream& in, std::string& line, bool& fTooLong);

#endif // VESTRALON_WALLET_RPCDUMP_H
