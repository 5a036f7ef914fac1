// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/config.h>

#include <compat/fileops.h>
#include <compat/platform.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/sync.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <boost/program_options/detail/config_file.hpp>
#include <boost/program_options/errors.hpp>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace fs = boost::filesystem;

const char* const KORVANE_CONF_FILENAME = "vestralon.conf";

namespace {

// The log is cut at start-up when it is longer than DEBUG_LOG_SHRINK_AT,
// keeping its last RECENT_DEBUG_HISTORY_SIZE bytes.
constexpr long DEBUG_LOG_SHRINK_AT = 11000000;
constexpr long RECENT_DEBUG_HISTORY_SIZE = 10000000;

fs::path pathCached;            // guarded by csPathCached; empty: not computed
fs::path pathCachedNetSpecific; // guarded by csPathCached; empty: not computed
CCriticalSection csPathCached;

// The default data directory. A problem is described in `warning` instead of
// being logged, so that callers holding csPathCached can log it after
// releasing the lock (the log lock comes before csPathCached).
fs::path DefaultDataDir(std::string& warning)
{
    const std::string home = GetHomeDirectory();
    if (home.empty()) {
        warning = "GetDefaultDataDir: could not obtain the home directory (HOME is not set and the user has no "
                  "password entry), using a data directory relative to the working directory.\n";
        return fs::path(".vestralon");
    }
    return fs::path(home) / ".vestralon";
}

// The reader's own exception builds its text anew on every what() by
// replacing "%name%" placeholders, and the offending line is pasted in before
// the other placeholders are replaced. A line holding "%prefix%" would come
// out altered, and one holding "%invalid_line%" would make what() loop
// forever, growing its text. This one keeps the type callers catch, but its
// text is fixed once, with the line exactly as it was read.
class ConfigFileSyntaxError : public boost::program_options::invalid_config_file_syntax
{
public:
    explicit ConfigFileSyntaxError(const boost::program_options::invalid_config_file_syntax& e)
        : boost::program_options::invalid_config_file_syntax(e.tokens(), e.kind()),
          m_text("the options configuration file contains an invalid line '" + e.tokens() + "'")
    {
    }
    ~ConfigFileSyntaxError() noexcept override {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace

fs::path GetSpecialFolderPath(int nFolder, bool fCreate)
{
    const std::string home = GetHomeDirectory();
    fs::path path;
    if (nFolder == CSIDL_APPDATA && !home.empty()) {
        path = home;
    } else if (nFolder == CSIDL_STARTUP) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config != nullptr && config[0] == '/') {
            path = fs::path(config) / "autostart";
        } else if (!home.empty()) {
            path = fs::path(home) / ".config" / "autostart";
        }
    }
    if (!path.empty() && fCreate) {
        boost::system::error_code ec;
        fs::create_directories(path, ec);
        if (ec) path.clear();
    }
    if (path.empty()) LogPrintf("GetSpecialFolderPath() failed, could not obtain requested path.\n");
    return path;
}

fs::path GetDefaultDataDir()
{
    std::string warning;
    fs::path path = DefaultDataDir(warning);
    if (!warning.empty()) LogPrintStr(warning);
    return path;
}

const fs::path& GetDataDir(bool fNetSpecific)
{
    std::string warning;
    const fs::path* result;
    {
        LOCK(csPathCached);
        fs::path& path = fNetSpecific ? pathCachedNetSpecific : pathCached;

        if (!path.empty()) return path;

        if (IsArgSet("-datadir")) {
            // The error-code forms: a check that fails (a folder that may not
            // be entered, a symbolic-link loop, a name too long) must not
            // throw past this point with the path left in the cache, where
            // the next call would take it as valid.
            boost::system::error_code ec;
            fs::path datadir = fs::system_complete(GetArg("-datadir", ""), ec);
            if (ec || !fs::is_directory(datadir, ec)) {
                path.clear();
                return path;
            }
            path = datadir;
        } else {
            path = DefaultDataDir(warning);
        }
        if (fNetSpecific && !BaseParams().DataDir().empty()) path /= BaseParams().DataDir();

        try {
            CreateDirectoriesAndCommit(path);
        } catch (...) {
            path = "";
            throw;
        }
        result = &path;
    }
    if (!warning.empty()) LogPrintStr(warning);
    return *result;
}

void ClearDatadirCache()
{
    LOCK(csPathCached);
    pathCached = fs::path();
    pathCachedNetSpecific = fs::path();
}

fs::path GetConfigFile(const std::string& confPath)
{
    fs::path pathConfigFile(confPath);
    if (!pathConfigFile.is_complete()) pathConfigFile = GetDataDir(false) / pathConfigFile;
    return pathConfigFile;
}

void ReadConfigFile(const std::string& confPath)
{
    fs::ifstream streamConfig(GetConfigFile(confPath));
    if (!streamConfig.good()) return; // running without a configuration file is normal

    {
        LOCK(cs_args);
        // "*" allows every name; the reader still rejects lines without '='.
        const std::set<std::string> setOptions{"*"};
        try {
            for (boost::program_options::detail::config_file_iterator it(streamConfig, setOptions), end; it != end;
                 ++it) {
                std::string strKey = std::string("-") + it->string_key;
                std::string strValue = it->value[0];
                InterpretNegativeSetting(strKey, strValue);
                if (mapArgs.count(strKey) == 0) mapArgs[strKey] = strValue;
                mapMultiArgsStore[strKey].push_back(strValue);
            }
        } catch (const boost::program_options::invalid_config_file_syntax& e) {
            throw ConfigFileSyntaxError(e);
        }
    }
    // A datadir entry of the file moves every later GetDataDir.
    ClearDatadirCache();
}

fs::path GetDebugLogPath()
{
    const fs::path& dir = GetDataDir(true);
    // Without a usable data directory there is no log path: "debug.log"
    // alone would put the log in the working directory.
    if (dir.empty()) return fs::path();
    return dir / "debug.log";
}

bool OpenDebugLog()
{
    const std::string path = GetDebugLogPath().string();
    return OpenDebugLog(path);
}

void ShrinkDebugFile()
{
    const fs::path& dir = GetDataDir(true);
    if (dir.empty()) return; // no usable data directory: never touch a file elsewhere
    fs::path pathLog = dir / "debug.log";

    FILE* file = std::fopen(pathLog.string().c_str(), "r");
    if (file == nullptr) return;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return;
    }
    const long size = std::ftell(file);
    if (size <= DEBUG_LOG_SHRINK_AT) {
        std::fclose(file);
        return;
    }

    // Restart the log, keeping its most recent part.
    std::vector<char> vch(RECENT_DEBUG_HISTORY_SIZE, 0);
    size_t nBytes = 0;
    bool readOk = std::fseek(file, -RECENT_DEBUG_HISTORY_SIZE, SEEK_END) == 0;
    if (readOk) {
        nBytes = std::fread(vch.data(), 1, vch.size(), file);
        readOk = !std::ferror(file);
    }
    std::fclose(file);
    if (!readOk) return;

    // Write the kept part beside the real file (a symbolic link is followed,
    // so the link itself stays), then rename it over the log: emptying the
    // log first would lose it whenever the write fails (a full disk).
    boost::system::error_code ec;
    const fs::path target = fs::canonical(pathLog, ec);
    if (!ec) pathLog = target;
    const fs::path pathTmp = pathLog.string() + ".shrink";
    FILE* out = std::fopen(pathTmp.string().c_str(), "w");
    if (out == nullptr) return;
    bool ok = FileCopyPermissions(pathLog.string().c_str(), fileno(out));
    ok = ok && std::fwrite(vch.data(), 1, nBytes, out) == nBytes;
    ok = ok && std::fflush(out) == 0 && FileSync(fileno(out));
    ok = std::fclose(out) == 0 && ok;
    if (!ok || !RenameOver(pathTmp, pathLog)) fs::remove(pathTmp, ec);
}
