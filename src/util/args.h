// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_ARGS_H
#define VESTRALON_UTIL_ARGS_H

// The option store: every setting of the node as text, filled once from the
// command line (ParseParameters) and then from vestralon.conf (the
// configuration-file reader), read everywhere through IsArgSet, GetArg and
// GetBoolArg, and adjusted by start-up's parameter rules through the soft-set
// and force-set operations. Values are kept exactly as given; the accessors
// convert them on every read and never report bad values (callers that need
// strict numbers check the text themselves).
//
// Command-line syntax: "-name" or "-name=value". Names are lower-cased (A-Z
// only); a leading "/" counts as "-" and two leading dashes as one; the value
// keeps its case and is everything after the first "=". Parsing stops at the
// first argument that does not start with a dash. "-noNAME" negates: see
// InterpretNegativeSetting. The last occurrence wins in mapArgs; every value
// is kept in order in mapMultiArgs.
//
// Lock order: the data-directory path lock, then cs_args. Nothing logs while
// holding cs_args.

#include <util/sync.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Guards mapArgs and mapMultiArgsStore. Recursive; every accessor below takes
// it for its whole work, and the configuration-file reader holds it while it
// stores entries.
extern CCriticalSection cs_args;

// Option name (with its leading dash, case-sensitive) -> the value in effect.
// An option given without a value holds the empty string. Guarded by cs_args.
extern std::map<std::string, std::string> mapArgs;

// Option name -> every value given for it, in the order read: all
// command-line occurrences, then all configuration-file entries. Every name
// here is also in mapArgs (not the reverse: soft- and force-set write mapArgs
// only). Complete once the configuration file has been read and never written
// after that, so readers may use this view without cs_args.
extern const std::map<std::string, std::vector<std::string>>& mapMultiArgs;

// The writable map behind mapMultiArgs. Written only by ParseParameters and by
// the configuration-file reader, under cs_args, before any node thread starts.
extern std::map<std::string, std::vector<std::string>> mapMultiArgsStore;

// The negation rule shared by the command line and the configuration file:
// a name of four or more characters starting with "-no" becomes "-" plus the
// rest, and its value becomes "0" when it was empty or a non-zero number, "1"
// otherwise ("-nolisten" -> "-listen"="0", "-nolisten=0" -> "-listen"="1").
// Other names and values are left unchanged.
void InterpretNegativeSetting(std::string& strKey, std::string& strValue);

// Empties both maps and fills them from argv[1..argc-1] (argv[0], the program
// path, is never read).
void ParseParameters(int argc, const char* const argv[]);

// Whether mapArgs has an entry for strArg, whatever its value.
bool IsArgSet(const std::string& strArg);

// The value of strArg, or strDefault when there is no entry. An entry with an
// empty value gives the empty string.
std::string GetArg(const std::string& strArg, const std::string& strDefault);

// The value of strArg read as a decimal integer (atoi64: leading digits after
// optional white space and sign, clamped to the 64-bit range, 0 without
// digits), or nDefault when there is no entry. A present but empty or
// non-numeric value gives 0, not the default.
int64_t GetArg(const std::string& strArg, int64_t nDefault);

// For a present option: true when its value is empty, otherwise whether the
// leading number of the value is non-zero (so "true" reads as false). fDefault
// when there is no entry.
bool GetBoolArg(const std::string& strArg, bool fDefault);

// Stores strValue for strArg when mapArgs has no entry for it (an empty value
// counts as an entry) and returns true; otherwise changes nothing and returns
// false. mapMultiArgs is not changed.
bool SoftSetArg(const std::string& strArg, const std::string& strValue);

// SoftSetArg with "1" for true and "0" for false.
bool SoftSetBoolArg(const std::string& strArg, bool fValue);

// Stores strValue for strArg whether or not an entry exists; mapMultiArgs is
// not changed.
void ForceSetArg(const std::string& strArg, const std::string& strValue);

// A heading of the help text: message followed by an empty line.
std::string HelpMessageGroup(const std::string& message);

// One option of the help text: the option indented by 2 columns on its own
// line, the description indented by 7 and wrapped at 72 columns, then an
// empty line.
std::string HelpMessageOpt(const std::string& option, const std::string& message);

#endif // VESTRALON_UTIL_ARGS_H
