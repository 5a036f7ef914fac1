// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/config.h>

#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/logging.h>

#include <boost/filesystem.hpp>
#include <boost/program_options/errors.hpp>

#include <test/helpers/logcapture.h>
#include <test/helpers/testfiles.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

void SetArgs(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"vestralon"};
    for (const auto& a : args) argv.push_back(a.c_str());
    ParseParameters(static_cast<int>(argv.size()), argv.data());
}

// Every test gets a fresh base directory as -datadir and the main network;
// the user's real data directory is never touched.
class DataDirTest : public testing::Test
{
protected:
    TempDir tmp;
    fs::path base{tmp.Path()};

    void SetUp() override
    {
        SetArgs({"-datadir=" + tmp.Path()});
        SelectBaseParams(CBaseChainParams::MAIN);
        ClearDatadirCache();
    }
    void TearDown() override
    {
        SetArgs({});
        ClearDatadirCache();
        SelectBaseParams(CBaseChainParams::MAIN);
    }
};

} // namespace

TEST_F(DataDirTest, NetworkSubfolders)
{
    EXPECT_EQ(GetDataDir(false), base);
    EXPECT_EQ(GetDataDir(true), base); // main keeps its files in the base folder

    ClearDatadirCache();
    SelectBaseParams(CBaseChainParams::TESTNET);
    EXPECT_FALSE(fs::exists(base / "testnet4"));
    EXPECT_EQ(GetDataDir(true), base / "testnet4");
    EXPECT_TRUE(fs::is_directory(base / "testnet4"));
    EXPECT_EQ(GetDataDir(false), base);

    ClearDatadirCache();
    SelectBaseParams(CBaseChainParams::REGTEST);
    EXPECT_EQ(GetDataDir(true), base / "regtest");
    EXPECT_TRUE(fs::is_directory(base / "regtest"));
}

TEST_F(DataDirTest, CachedReferenceStaysValid)
{
    const fs::path& ref = GetDataDir(true);
    EXPECT_EQ(&ref, &GetDataDir(true));
    // The cache holds the first answer even when the option changes later.
    SetArgs({"-datadir=" + (base / "other").string()});
    EXPECT_EQ(GetDataDir(true), base);
    ClearDatadirCache();
    EXPECT_TRUE(ref.empty()); // emptied in place: "other" does not exist
}

TEST_F(DataDirTest, BadDatadirGivesEmptyPathAndCreatesNothing)
{
    WriteFile(base / "afile", "x");
    for (const std::string& bad : {(base / "missing").string(), (base / "afile").string(), std::string()}) {
        SetArgs({"-datadir=" + bad});
        ClearDatadirCache();
        EXPECT_TRUE(GetDataDir(false).empty()) << bad;
        SelectBaseParams(CBaseChainParams::TESTNET);
        EXPECT_TRUE(GetDataDir(true).empty()) << bad;
        SelectBaseParams(CBaseChainParams::MAIN);
        EXPECT_FALSE(fs::exists(base / "missing"));
        EXPECT_FALSE(fs::exists(base / "testnet4"));
        EXPECT_TRUE(fs::is_regular_file(base / "afile"));
    }
    // Nothing was cached: once the folder exists, the next call finds it.
    SetArgs({"-datadir=" + (base / "missing").string()});
    fs::create_directory(base / "missing");
    EXPECT_EQ(GetDataDir(false), base / "missing");
}

// A -datadir whose check itself fails: the answer is the empty path on
// every call, never an exception and never a path cached on the way.
TEST_F(DataDirTest, UncheckableDatadirGivesEmptyPathEveryTime)
{
    fs::create_symlink(base / "loop-b", base / "loop-a");
    fs::create_symlink(base / "loop-a", base / "loop-b");
    std::vector<std::string> bad = {
        (base / "loop-a").string(),                    // a symbolic-link loop
        (base / "loop-a" / "sub").string(),            // a loop on the way
        (base / std::string(300, 'n')).string(),       // a name too long
    };
    fs::create_directory(base / "closed");
    fs::create_directory(base / "closed" / "inner");
    if (geteuid() != 0) {
        // A folder that may not be entered (root enters it anyway).
        ASSERT_EQ(chmod((base / "closed").string().c_str(), 0), 0);
        bad.push_back((base / "closed" / "inner").string());
    }
    for (const std::string& dir : bad) {
        SetArgs({"-datadir=" + dir});
        ClearDatadirCache();
        for (int call = 0; call < 2; ++call) {
            SelectBaseParams(CBaseChainParams::MAIN);
            EXPECT_NO_THROW(EXPECT_TRUE(GetDataDir(false).empty()) << dir) << dir;
            SelectBaseParams(CBaseChainParams::TESTNET);
            EXPECT_NO_THROW(EXPECT_TRUE(GetDataDir(true).empty()) << dir) << dir;
            EXPECT_NO_THROW(EXPECT_TRUE(GetDebugLogPath().empty()) << dir) << dir;
        }
    }
    chmod((base / "closed").string().c_str(), 0700);
    SelectBaseParams(CBaseChainParams::MAIN);
}

TEST_F(DataDirTest, RelativeDatadirUsesWorkingDirectory)
{
    const fs::path cwd = fs::current_path();
    fs::create_directory(base / "rel");
    fs::current_path(base);
    SetArgs({"-datadir=rel"});
    ClearDatadirCache();
    const fs::path got = GetDataDir(false);
    fs::current_path(cwd);
    EXPECT_EQ(got, base / "rel");
    EXPECT_EQ(GetDataDir(false), base / "rel"); // fixed at the first call
}

TEST_F(DataDirTest, DefaultDirectoryIsUnderHome)
{
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    setenv("HOME", tmp.Path().c_str(), 1);
    EXPECT_EQ(GetDefaultDataDir(), base / ".vestralon");
    SetArgs({});
    ClearDatadirCache();
    SelectBaseParams(CBaseChainParams::TESTNET);
    EXPECT_EQ(GetDataDir(true), base / ".vestralon" / "testnet4");
    EXPECT_TRUE(fs::is_directory(base / ".vestralon" / "testnet4"));
    EXPECT_EQ(GetDataDir(false), base / ".vestralon");
    ClearDatadirCache();
    if (old) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
}

TEST_F(DataDirTest, SpecialFolders)
{
    const char* old_home = std::getenv("HOME");
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_home = old_home ? old_home : "", saved_config = old_config ? old_config : "";
    setenv("HOME", tmp.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), base);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_STARTUP, false), base / ".config" / "autostart");
    EXPECT_FALSE(fs::exists(base / ".config"));
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_STARTUP), base / ".config" / "autostart");
    EXPECT_TRUE(fs::is_directory(base / ".config" / "autostart"));
    setenv("XDG_CONFIG_HOME", (tmp.Path() + "/xdg").c_str(), 1);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_STARTUP), base / "xdg" / "autostart");
    // A relative XDG_CONFIG_HOME is ignored, as the desktop rules say.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_STARTUP, false), base / ".config" / "autostart");

    const std::string log = CaptureLog([] { EXPECT_TRUE(GetSpecialFolderPath(0x7fff).empty()); });
    EXPECT_EQ(log, "GetSpecialFolderPath() failed, could not obtain requested path.\n");
    // A folder that cannot be created (a file stands in the way).
    WriteFile(base / "blocker", "x");
    setenv("XDG_CONFIG_HOME", (tmp.Path() + "/blocker").c_str(), 1);
    EXPECT_TRUE(GetSpecialFolderPath(CSIDL_STARTUP).empty());

    if (old_home) setenv("HOME", saved_home.c_str(), 1);
    else unsetenv("HOME");
    if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(DataDirTest, ConfigFileLiesInBaseFolder)
{
    SelectBaseParams(CBaseChainParams::REGTEST);
    EXPECT_EQ(GetConfigFile(KORVANE_CONF_FILENAME), base / "vestralon.conf");
    EXPECT_EQ(GetConfigFile("sub/my.conf"), base / "sub" / "my.conf");
    EXPECT_EQ(GetConfigFile("/etc/elsewhere.conf"), fs::path("/etc/elsewhere.conf"));
}

namespace {

struct ConfCase {
    std::vector<std::string> cmdline;
    std::string file;
    // {option, value in mapArgs ("<unset>" when absent), values of mapMultiArgs joined by ','}
    std::vector<std::vector<std::string>> expect;
    std::string error; // the exception's text, empty when the file reads cleanly
};

std::string Joined(const std::string& name)
{
    std::string out;
    auto it = mapMultiArgs.find(name);
    if (it == mapMultiArgs.end()) return "<none>";
    for (const auto& v : it->second) out += (out.empty() ? "" : ",") + v;
    return out;
}

const std::vector<ConfCase> CONF_CASES = {
    {{}, "a=1\na=2\n", {{"-a", "1", "1,2"}}, ""},
    {{"-a=3"}, "a=1\n", {{"-a", "3", "3,1"}}, ""},
    {{}, "   spaced \t=  value with  inner   # trailing comment\n", {{"-spaced", "value with  inner", "value with  inner"}}, ""},
    {{}, "Key=1\n", {{"-Key", "1", "1"}, {"-key", "<unset>", "<none>"}}, ""},
    {{}, "nokey=0\nnolisten=1\nnolisten=\n", {{"-key", "1", "1"}, {"-listen", "0", "0,0"}}, ""},
    {{}, "noupnp=4294967296\n", {{"-upnp", "0", "0"}}, ""},
    {{}, "[main]\nserver=1\n[test.]\nrpcport=1\n", {{"-main.server", "1", "1"}, {"-server", "<unset>", "<none>"}, {"-test.rpcport", "1", "1"}}, ""},
    {{}, "# only a comment\n\n  \t \nx=a#b\ny=#gone\n", {{"-x", "a", "a"}, {"-y", "", ""}}, ""},
    {{}, "x=a=b\r\nz=\r\n", {{"-x", "a=b", "a=b"}, {"-z", "", ""}}, ""},
    {{}, "--dash=1\n/slash=2\n", {{"---dash", "1", "1"}, {"-/slash", "2", "2"}, {"-dash", "<unset>", "<none>"}}, ""},
    {{}, "foo\n", {}, "the options configuration file contains an invalid line 'foo'"},
    {{}, "a=1\n  foo bar  # note\nb=2\n", {{"-a", "1", "1"}, {"-b", "<unset>", "<none>"}},
     "the options configuration file contains an invalid line 'foo bar'"},
    // The line is shown as written, placeholder-like text included.
    {{}, "rate 100%prefix%\n", {}, "the options configuration file contains an invalid line 'rate 100%prefix%'"},
    {{}, "x %invalid_line% y\n", {}, "the options configuration file contains an invalid line 'x %invalid_line% y'"},
    {{}, "%canonical_option%\n", {}, "the options configuration file contains an invalid line '%canonical_option%'"},
};

} // namespace

TEST_F(DataDirTest, ConfigFileRules)
{
    for (const ConfCase& c : CONF_CASES) {
        std::vector<std::string> args = c.cmdline;
        args.push_back("-datadir=" + tmp.Path());
        SetArgs(args);
        WriteFile(base / "vestralon.conf", c.file);
        std::string error;
        try {
            ReadConfigFile(KORVANE_CONF_FILENAME);
        } catch (const boost::program_options::error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.file;
        for (const auto& e : c.expect) {
            EXPECT_EQ(GetArg(e[0], "<unset>"), e[1]) << c.file << " " << e[0];
            EXPECT_EQ(Joined(e[0]), e[2]) << c.file << " " << e[0];
        }
    }
}

TEST_F(DataDirTest, ConfigFileEmptyNameIsRejected)
{
    WriteFile(base / "vestralon.conf", "a=1\n=2\n");
    EXPECT_THROW(ReadConfigFile(KORVANE_CONF_FILENAME), boost::program_options::error);
    EXPECT_EQ(GetArg("-a", ""), "1");
}

TEST_F(DataDirTest, ConfigFileMatchesPythonReader)
{
    // One file mixing the rules, with the command line in front; an
    // independent reader must arrive at the same option store.
    const std::vector<std::string> cmdline = {"-a=cmd", "-Upper=2", "--double", "-nofoo", "-datadir=" + tmp.Path()};
    const std::string file =
        "a=file\n b = 2 \nb=3#c\n\n# x=y\nnob=1\nnoc=0\nno=3\nnoo=\nout=\t t \nUpper=9\n"
        "e=\nf==\ng=h=i\r\nfoo=1\nnofoo=0\n[sec]\nin=1\nnoin=1\n[main.]\nserver=1\n";
    SetArgs(cmdline);
    WriteFile(base / "vestralon.conf", file);
    ReadConfigFile(KORVANE_CONF_FILENAME);

    std::string input;
    for (const auto& a : cmdline) input += a + "\n";
    input += "---\n" + file;
    const std::vector<std::string> want = SplitLines(RunPython("cfg_parse.py", input));
    std::vector<std::string> got;
    {
        LOCK(cs_args);
        for (const auto& kv : mapArgs) {
            std::string line = kv.first + "\t" + kv.second;
            auto it = mapMultiArgs.find(kv.first);
            if (it != mapMultiArgs.end()) {
                for (const auto& v : it->second) line += "\t" + v;
            }
            got.push_back(line);
        }
    }
    EXPECT_EQ(got, want);
}

TEST_F(DataDirTest, ConfigFileDatadirEntryMovesDataDir)
{
    fs::create_directory(base / "moved");
    SetArgs({"-conf=" + (base / "vestralon.conf").string()});
    // The file is found through -conf; its datadir entry applies afterwards.
    WriteFile(base / "vestralon.conf", "datadir=" + (base / "moved").string() + "\n");
    ReadConfigFile(GetArg("-conf", KORVANE_CONF_FILENAME));
    EXPECT_EQ(GetDataDir(false), base / "moved");
    EXPECT_EQ(GetDataDir(true), base / "moved");
}

TEST_F(DataDirTest, ConfigFileDatadirEntryAfterBaseDirWasUsed)
{
    fs::create_directory(base / "moved");
    WriteFile(base / "vestralon.conf", "datadir=" + (base / "moved").string() + "\n");
    SetArgs({});
    SetArgs({"-datadir=" + tmp.Path()});
    ReadConfigFile(KORVANE_CONF_FILENAME); // -datadir was set: the entry does not override it
    EXPECT_EQ(GetDataDir(false), base);
}

TEST_F(DataDirTest, MissingConfigFileChangesNothing)
{
    SetArgs({"-datadir=" + tmp.Path(), "-x=1"});
    EXPECT_NO_THROW(ReadConfigFile("absent.conf"));
    fs::create_directory(base / "adir.conf");
    EXPECT_NO_THROW(ReadConfigFile("adir.conf"));
    LOCK(cs_args);
    EXPECT_EQ(mapArgs.size(), 2u);
}

namespace {

// Bytes that differ from position to position, so that a cut at the wrong
// offset shows.
std::string LogContent(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return s;
}

} // namespace

TEST_F(DataDirTest, ShrinkDebugFile)
{
    struct Case {
        size_t size;
        bool cut;
    };
    const fs::path log = base / "debug.log";
    for (const Case& c : {Case{0, false}, Case{11000000, false}, Case{11000001, true}, Case{25000000, true}}) {
        const std::string content = LogContent(c.size);
        WriteFile(log, content);
        ShrinkDebugFile();
        const std::string after = ReadFile(log);
        if (c.cut) {
            ASSERT_EQ(after.size(), 10000000u) << c.size;
            EXPECT_TRUE(after == content.substr(c.size - 10000000)) << c.size;
        } else {
            EXPECT_TRUE(after == content) << c.size;
        }
    }
    fs::remove(log);
    ShrinkDebugFile(); // no log yet: nothing happens
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(fs::directory_iterator(base), fs::directory_iterator());
}

TEST_F(DataDirTest, ShrinkDebugFileKeepsLogWhenRewriteFails)
{
    const fs::path log = base / "debug.log";
    const std::string content = LogContent(11000001);
    WriteFile(log, content);
    // The temporary file cannot be created (a folder is in its place).
    fs::create_directory(base / "debug.log.shrink");
    ShrinkDebugFile();
    EXPECT_TRUE(ReadFile(log) == content);
    fs::remove(base / "debug.log.shrink");

    // A restricted log stays restricted, and a linked log stays linked.
    ASSERT_EQ(chmod(log.string().c_str(), 0600), 0);
    fs::create_directory(base / "real");
    fs::rename(log, base / "real" / "debug.log");
    fs::create_symlink(base / "real" / "debug.log", log);
    ShrinkDebugFile();
    EXPECT_TRUE(fs::is_symlink(log));
    EXPECT_EQ(fs::file_size(base / "real" / "debug.log"), 10000000u);
    struct stat st;
    ASSERT_EQ(stat(log.string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(base / "real" / "debug.log.shrink"));
}

TEST_F(DataDirTest, DebugLogPath)
{
    SelectBaseParams(CBaseChainParams::TESTNET);
    EXPECT_EQ(GetDebugLogPath(), base / "testnet4" / "debug.log");

    // A datadir entry of the configuration file naming a missing folder:
    // no path at all, rather than "debug.log" in the working directory.
    SetArgs({"-conf=" + (base / "vestralon.conf").string()});
    WriteFile(base / "vestralon.conf", "datadir=" + (base / "missing").string() + "\n");
    ReadConfigFile(GetArg("-conf", KORVANE_CONF_FILENAME));
    EXPECT_TRUE(GetDebugLogPath().empty());
    fs::create_directory(base / "missing");
    EXPECT_EQ(GetDebugLogPath(), base / "missing" / "testnet4" / "debug.log");
}
