// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_CONFIG_H
#define VESTRALON_UTIL_CONFIG_H

// Where the node keeps its files, the configuration file vestralon.conf, and
// the start-up cut of debug.log.
//
// Layout: the base data directory is -datadir when given, otherwise
// $HOME/.vestralon. It holds vestralon.conf. The network data directory is the
// base directory joined with the selected network's subfolder
// (BaseParams().DataDir(): empty for main, so main uses the base directory
// itself; "testnet4" and "regtest" for the test networks). It holds debug.log,
// the lock file and every chain, wallet and peer file.
//
// vestralon.conf is text, one "name=value" per line:
//  - everything from the first '#' of a line to its end is a comment (also
//    inside a value);
//  - spaces, tabs, CR and LF are trimmed from both ends; empty lines are
//    skipped;
//  - "[section]" puts "section." in front of the names of the following lines
//    (no option of the program has such a dotted name, so entries in a
//    section have no effect);
//  - name and value are the trimmed texts around the first '='; the value may
//    be empty and may hold further '='; names are taken as written (no
//    lower-casing, no dash handling), and "nofoo=..." negates "foo" as on the
//    command line.
//
// Locks: the data-directory cache has its own recursive lock, taken before
// cs_args and never while the log lock is held by this module. Nothing here
// logs while holding it. Callers that open the log must resolve the path
// (GetDebugLogPath) before taking the log lock.

#include <boost/filesystem/path.hpp>

#include <string>

// The default of -conf.
extern const char* const KORVANE_CONF_FILENAME; // "vestralon.conf"

// The network data directory (fNetSpecific, the usual call) or the base data
// directory, computed on first use and cached; the directory and its missing
// parents are created then. The reference stays valid for the life of the
// process; its content changes only through ClearDatadirCache.
//
// When -datadir is set but does not name an existing directory, or cannot be
// checked at all (a folder that may not be entered, a symbolic-link loop, a
// name too long), returns the empty path, creates nothing, throws nothing and
// caches nothing (every call tries again). A relative -datadir is taken
// against the working directory of the first call. Throws
// boost::filesystem::filesystem_error when the directory cannot be created
// (nothing is cached then either).
//
// GetDataDir(true) needs a selected network (SelectBaseParams).
const boost::filesystem::path& GetDataDir(bool fNetSpecific = true);

// Empties both cached paths, so that the next GetDataDir computes them again.
// Called by ReadConfigFile; runs only during start-up, before other threads
// use the paths.
void ClearDatadirCache();

// Folder numbers of GetSpecialFolderPath, as the Windows shell numbers them
// (the callers name folders that way).
static const int CSIDL_STARTUP = 0x0007;
static const int CSIDL_APPDATA = 0x001a;

// The user's folder `nFolder`, created when missing and fCreate is set. On
// Linux: CSIDL_APPDATA is the home directory, CSIDL_STARTUP the desktop's
// autostart folder ($XDG_CONFIG_HOME/autostart, by default
// $HOME/.config/autostart). Any other number, a missing home directory or a
// folder that cannot be created logs "GetSpecialFolderPath() failed, could
// not obtain requested path." and gives the empty path.
boost::filesystem::path GetSpecialFolderPath(int nFolder, bool fCreate = true);

// $HOME/.vestralon. When the home directory cannot be found (HOME unset and
// no password entry) logs that and returns the relative path ".vestralon",
// which GetDataDir then takes against the working directory.
boost::filesystem::path GetDefaultDataDir();

// confPath as a path; a relative one is taken in the base data directory
// (never in a network subfolder). Does not take cs_args itself, but resolves
// the base directory, which reads options.
boost::filesystem::path GetConfigFile(const std::string& confPath);

// Reads the configuration file GetConfigFile(confPath) into the option store
// without overriding it: an entry is stored in mapArgs only when the option
// has no value yet (so the command line, and earlier entries of the file,
// win), and every value is appended to the option's list in mapMultiArgs.
// Then clears the data-directory cache, so that a datadir entry of the file
// takes effect at the next GetDataDir.
//
// A missing or unreadable file is not an error: nothing changes. A line
// without '=' throws boost::program_options::invalid_config_file_syntax with
// the text "the options configuration file contains an invalid line '<line>'"
// (the line after comment removal and trimming, shown exactly as written,
// '%' signs included); an entry with an empty name
// throws another boost::program_options::error. Entries before the bad line
// stay stored; the cache is then not cleared.
void ReadConfigFile(const std::string& confPath);

// GetDataDir(true) / "debug.log"; the empty path when the data directory is
// unusable (never a bare "debug.log", which would lie in the working
// directory).
boost::filesystem::path GetDebugLogPath();

// Opens "debug.log" of the network data directory (OpenDebugLog with the
// path above). The path is resolved, taking and releasing the data-directory
// lock, before the log lock is taken. Without a usable data directory nothing
// is opened or created and false is returned; the held texts stay held, and
// a later call (once the directory is usable) may open the file.
bool OpenDebugLog();

// Cuts debug.log to its last 10,000,000 bytes when it is longer than
// 11,000,000 bytes (the cut usually falls inside a line). The kept part is
// written to a temporary file beside it, flushed to disk and renamed over the
// log, so a failure at any step leaves the log as it was. Gives up silently
// when the file cannot be read or rewritten. Call before the log is opened.
void ShrinkDebugFile();

#endif // VESTRALON_UTIL_CONFIG_H
