// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_MONEYSTR_H
#define VESTRALON_UTIL_MONEYSTR_H

// Amounts as decimal VT text, for option values, help texts, log lines and
// messages. No locale is involved and there is no thousands separator.

#include <util/amount.h>

#include <string>

// Whole VT, a point and the decimals with trailing zeros trimmed down to at
// least two: "0.00", "1.50", "1.005", "0.00000001", "-2.50".
std::string FormatMoney(const CAmount& n);

// Reads decimal VT text: optional leading and trailing white space, digits
// of the whole part (at most 10), optionally a point and at most 8 decimals.
// No sign, no grouping, no exponent. An empty or all-white text and a lone
// "." read as 0. On success sets nRet and returns true; otherwise returns
// false and leaves nRet unchanged. MAX_MONEY is not checked: callers that
// need a valid amount test AmountInRange. The string form reads the
// string's characters up to the first NUL.
bool ParseMoney(const std::string& str, CAmount& nRet);
bool ParseMoney(const char* pszIn, CAmount& nRet);

#endif // VESTRALON_UTIL_MONEYSTR_H
