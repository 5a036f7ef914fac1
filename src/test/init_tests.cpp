// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Start-up stages: option interaction (through the headless harness, one
// process per case, with a fixed descriptor limit), the data-directory lock
// against Python's fcntl.lockf, the help text's word wrap, and the signals.

#include <init/init.h>

#include <common/chainparams.h>
#include <net/net.h>
#include <net/netbase.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/files.h>
#include <util/strformat.h>
#include <util/ui_interface.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Styles are kept as text because the tests compare them as text: the harness prints this form
// after "style=", and bind_flags formats the numeric style with 0x%08x to match. In the parameter
// table ERR goes with cases that stop start-up and WARN with cases that carry on.
const char* const ERR = "0x10000402";
const char* const WARN = "0x10000401";
// What follows the folder and the reason when the data directory cannot be used.
const std::string kUnusableHint = "Vestralon Core must be able to create and write files there: check the "
                                  "folder's owner and permissions, or choose another folder with -datadir.";

// Makes one shell word of any text. Inside single quotes the shell takes everything literally
// except the quote itself, so a quote closes the string, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'. An empty argument becomes '' and so still counts as an argument.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Builds the line that popen hands to the shell. The prefix is pasted in unquoted, so it must end
// in its own separator ("; "), and the limits, umask or variables it sets are inherited by the
// harness. A caller that passes its own prefix replaces the default and has to repeat the ulimit
// if it wants one.
std::string HarnessCommand(const std::vector<std::string>& args, const std::string& shellPrefix = "ulimit -n 1100; ")
{
    // With exec the harness takes the place of the shell, so the status that pclose returns is the
    // harness's own, including death by a signal.
    std::string cmd = shellPrefix + "exec " + Quote(VESTRALON_INITTEST);
    for (const std::string& a : args) cmd += " " + Quote(a);
    // Standard error joins the same pipe, so the tests can find a line whichever stream it was
    // written to.
    return cmd + " 2>&1";
}

// Runs the harness to its end; returns its output, the exit code in `code`.
std::string RunHarness(const std::vector<std::string>& args, int& code, const std::string& shellPrefix = "ulimit -n 1100; ")
{
    FILE* pipe = popen(HarnessCommand(args, shellPrefix).c_str(), "r");
    // code is left as it was here, which is why callers start it at -1: that value matches neither
    // of the exit codes they expect, 0 and 1.
    if (!pipe) {
        ADD_FAILURE() << "cannot start harness";
        return "";
    }
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    // The output has been read to end of file before this wait. Waiting first could hang, because
    // a harness with more output than the pipe holds would block in its write.
    const int status = pclose(pipe);
    // A harness killed by a signal has no exit code; it yields -1 and so cannot pass for a regular
    // failure with code 1.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Keeps order and duplicates, so comparing the result with a whole vector checks the order, the
// number and the absence of further lines in one step.
std::vector<std::string> LinesWithPrefix(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : SplitLines(text))
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

// Compares whole lines, not parts: "SET nFD=100" is not satisfied by "SET nFD=1100". Log lines can
// be matched this way only when the harness runs with -logtimestamps=0.
bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& l : SplitLines(text))
        if (l == line) return true;
    return false;
}

// The line expected for a message box with an empty caption. A box with any other caption fails
// the comparison even if its text is right.
std::string Msg(const char* style, const std::string& text)
{
    return std::string("MSG style=") + style + " caption= text=" + text;
}

// One row is one harness process. messages is compared as a complete list, so an empty list
// demands that no box appears, while expect and reject are tested line by line, without regard to
// order.
struct ParamCase {
    // Added after the fixed options of the table test, which already give the data directory,
    // logging and stage.
    std::vector<std::string> args;
    // False also means exit code 1 and a "FAILED AppInitParameterInteraction" line.
    bool ok;                            // AppInitParameterInteraction's result
    std::vector<std::string> messages;  // every box, in order
    std::vector<std::string> expect;    // further lines: SET, ARG and log lines
    std::vector<std::string> reject;    // lines that must not appear
};

// Must stay above PARAM_CASES: both are built at program start, in the order of their definitions
// in this file, and the table's rows are made from this string.
const std::string SI = "InitParameterInteraction: parameter interaction: ";

// Some values are worked out from the option. -checkmempool=3 gives 4294967295 / 3 = 1431655765,
// while 5000000 gives 4294, which is 4294967295 / 1000000, so the divisor stops at a million.
// -prune=550 is 550 * 1024 * 1024 = 576716800 bytes, and -prune=1 shows as the largest 64-bit
// value, 18446744073709551615. Fees are in units of 1/100000000: 0.002 is 200000. With 1100
// descriptors 2000 connections shrink to 1015, and three bind options lower that by two more, to
// 1013.
const std::vector<ParamCase> PARAM_CASES = {
    // Defaults on the main network.
    {{}, true, {},
     {"SET nUserMaxConnections=125", "SET nMaxConnections=125", "SET nFD=1100", "SET fDebug=0", "SET checkFrequency=0",
      "SET fCheckBlockIndex=0", "SET incrementalRelayFee=1000", "SET minRelayTxFee=100000", "SET dustRelayFee=100000",
      "SET fRequireStandard=1", "SET nConnectTimeout=5000", "SET nLocalServices=5", "SET nMaxTipAge=31536000",
      "SET fEnableReplacement=1", "SET nPruneTarget=0", "SET fPruneMode=0", "Validating signatures for all blocks.",
      SI + "-whitelistforcerelay=1 -> setting -whitelistrelay=1", "ARG -listen=(unset)"},
     {}},
    // Soft-set rules.
    {{"-connect=0"}, true, {},
     {SI + "-connect set -> setting -dnsseed=0", SI + "-connect set -> setting -listen=0",
      SI + "-listen=0 -> setting -upnp=0", SI + "-listen=0 -> setting -discover=0",
      SI + "-listen=0 -> setting -listenonion=0", "ARG -dnsseed=0", "ARG -listen=0"},
     {}},
    {{"-listen=0", "-bind=127.0.0.1"}, true, {},
     {"ARG -listen=0", SI + "-listen=0 -> setting -upnp=0", "ARG -discover=0", "ARG -listenonion=0"},
     {SI + "-bind set -> setting -listen=1"}},
    {{"-bind=127.0.0.1", "-whitebind=127.0.0.1:9"}, true, {},
     {SI + "-bind set -> setting -listen=1", "ARG -listen=1", "ARG -upnp=(unset)"},
     {SI + "-whitebind set -> setting -listen=1"}},
    {{"-proxy=127.0.0.1:9050"}, true, {},
     {SI + "-proxy set -> setting -listen=0", SI + "-proxy set -> setting -upnp=0",
      SI + "-proxy set -> setting -discover=0", SI + "-listen=0 -> setting -listenonion=0"},
     {SI + "-listen=0 -> setting -upnp=0"}},
    {{"-externalip=1.2.3.4"}, true, {}, {SI + "-externalip set -> setting -discover=0", "ARG -discover=0"}, {}},
    {{"-blocksonly"}, true, {}, {SI + "-blocksonly=1 -> setting -whitelistrelay=0", "ARG -whitelistrelay=0"},
     {SI + "-whitelistforcerelay=1 -> setting -whitelistrelay=1"}},
    // Connections and descriptors (the descriptor limit is 1100).
    {{"-maxconnections=2000"}, true,
     {Msg(WARN, "Reducing -maxconnections from 2000 to 1015, because of system limitations.")},
     {"SET nMaxConnections=1015", "SET nUserMaxConnections=2000"}, {}},
    {{"-maxconnections=2000", "-bind=127.0.0.1", "-bind=127.0.0.2", "-whitebind=127.0.0.1:9"}, true,
     {Msg(WARN, "Reducing -maxconnections from 2000 to 1013, because of system limitations.")},
     {"SET nMaxConnections=1013"}, {}},
    {{"-maxconnections=-5"}, true, {}, {"SET nMaxConnections=0", "SET nUserMaxConnections=-5"}, {}},
    {{"-maxconnections=abc"}, true, {}, {"SET nMaxConnections=0"}, {}},
    // Debug categories and removed options.
    {{"-debug=net"}, true, {}, {"SET fDebug=1"}, {}},
    {{"-debug=net", "-debug=0"}, true, {}, {"SET fDebug=0"}, {}},
    {{"-debug", "-nodebug"}, true, {}, {"SET fDebug=0"}, {}},
    {{"-debugnet", "-benchmark", "-whitelistalwaysrelay", "-blockminsize=1000"}, true,
     {Msg(WARN, "Unsupported argument -debugnet ignored, use -debug=net."),
      Msg(WARN, "Unsupported argument -benchmark ignored, use -debug=bench."),
      Msg(WARN, "Unsupported argument -whitelistalwaysrelay ignored, use -whitelistrelay and/or -whitelistforcerelay."),
      Msg(WARN, "Unsupported argument -blockminsize ignored.")},
     {}, {}},
    {{"-socks=5"}, false,
     {Msg(ERR, "Unsupported argument -socks found. Setting SOCKS version isn't possible anymore, only SOCKS5 proxies are supported.")}, {}, {}},
    {{"-tor=1"}, false, {Msg(ERR, "Unsupported argument -tor found, use -onion.")}, {}, {}},
    // Consistency checks.
    {{"-regtest"}, true, {}, {"SET checkFrequency=4294967295", "SET fCheckBlockIndex=1", "SET fRequireStandard=0"}, {}},
    {{"-regtest", "-checkmempool=0"}, true, {}, {"SET checkFrequency=0"}, {}},
    {{"-checkmempool=3"}, true, {}, {"SET checkFrequency=1431655765"}, {}},
    {{"-checkmempool=5000000"}, true, {}, {"SET checkFrequency=4294"}, {}},
    {{"-checkblockindex", "-checkpoints=0"}, true, {}, {"SET fCheckBlockIndex=1", "SET fCheckpointsEnabled=0"}, {}},
    {{"-assumevalid=00000000000000000000000000000000000000000000000000000000000000ab"}, true, {},
     {"Assuming ancestors of block 00000000000000000000000000000000000000000000000000000000000000ab have valid signatures."}, {}},
    // Memory pool size.
    {{"-maxmempool=4"}, false, {Msg(ERR, "-maxmempool must be at least 5 MB")}, {}, {}},
    {{"-maxmempool=5"}, true, {}, {}, {}},
    {{"-maxmempool=-1", "-limitdescendantsize=0"}, false, {Msg(ERR, "-maxmempool must be at least 0 MB")}, {}, {}},
    {{"-maxmempool=6", "-limitdescendantsize=151"}, false, {Msg(ERR, "-maxmempool must be at least 7 MB")}, {}, {}},
    // Script-check threads.
    {{"-par=1"}, true, {}, {"SET nScriptCheckThreads=0"}, {}},
    {{"-par=4"}, true, {}, {"SET nScriptCheckThreads=4"}, {}},
    {{"-par=40"}, true, {}, {"SET nScriptCheckThreads=16"}, {}},
    {{"-par=-1000"}, true, {}, {"SET nScriptCheckThreads=0"}, {}},
    // Pruning.
    {{"-prune=1"}, true, {},
     {"SET nPruneTarget=18446744073709551615", "SET fPruneMode=1",
      "Block pruning enabled.  Use RPC call pruneblockchain(height) to manually prune block and undo files."}, {}},
    {{"-prune=549"}, false, {Msg(ERR, "Prune configured below the minimum of 550 MiB.  Please use a higher number.")}, {}, {}},
    {{"-prune=550"}, true, {},
     {"SET nPruneTarget=576716800", "SET fPruneMode=1", "Prune configured to target 550MiB on disk for block and undo files."}, {}},
    {{"-prune=-1"}, false, {Msg(ERR, "Prune cannot be configured with a negative value.")}, {}, {}},
    {{"-prune=550", "-txindex"}, false, {Msg(ERR, "Prune mode is incompatible with -txindex.")}, {}, {}},
    // Timeouts and fees.
    {{"-timeout=0"}, true, {}, {"SET nConnectTimeout=5000"}, {}},
    {{"-timeout=250"}, true, {}, {"SET nConnectTimeout=250"}, {}},
    {{"-minrelaytxfee=0"}, false, {Msg(ERR, "Invalid amount for -minrelaytxfee=<amount>: '0'")}, {}, {}},
    {{"-minrelaytxfee=abc"}, false, {Msg(ERR, "Invalid amount for -minrelaytxfee=<amount>: 'abc'")}, {}, {}},
    {{"-minrelaytxfee=0.002"}, true, {}, {"SET minRelayTxFee=200000"}, {}},
    {{"-incrementalrelayfee=0", "-blockmintxfee=0"}, true, {}, {"SET incrementalRelayFee=0", "SET minRelayTxFee=100000"}, {}},
    {{"-incrementalrelayfee=x"}, false, {Msg(ERR, "Invalid amount for -incrementalrelayfee=<amount>: 'x'")}, {}, {}},
    {{"-incrementalrelayfee=0.002"}, true, {},
     {"SET minRelayTxFee=200000", "Increasing minrelaytxfee to 0.00200000 VT/kB to match incrementalrelayfee"}, {}},
    {{"-incrementalrelayfee=0.002", "-minrelaytxfee=0.0015"}, true, {}, {"SET minRelayTxFee=150000"},
     {"Increasing minrelaytxfee to 0.00200000 VT/kB to match incrementalrelayfee"}},
    {{"-blockmintxfee=1.2.3"}, false, {Msg(ERR, "Invalid amount for -blockmintxfee=<amount>: '1.2.3'")}, {}, {}},
    {{"-dustrelayfee=0"}, false, {Msg(ERR, "Invalid amount for -dustrelayfee=<amount>: '0'")}, {}, {}},
    {{"-dustrelayfee=0.0003"}, true, {}, {"SET dustRelayFee=30000"}, {}},
    // Standardness.
    {{"-acceptnonstdtxn"}, false, {Msg(ERR, "acceptnonstdtxn is not currently supported for main chain")}, {}, {}},
    {{"-testnet"}, true, {}, {"SET fRequireStandard=0"}, {}},
    {{"-testnet", "-acceptnonstdtxn=0"}, true, {}, {"SET fRequireStandard=1"}, {}},
    // Relay flags, mock time, services, RPC serialisation, tip age.
    {{"-bytespersigop=30", "-permitbaremultisig=0", "-datacarrier=0", "-datacarriersize=40", "-mocktime=1234567",
      "-peerbloomfilters=0", "-maxtipage=600", "-rpcserialversion=0"},
     true, {},
     {"SET nBytesPerSigOp=30", "SET fIsBareMultisigStd=0", "SET fAcceptDatacarrier=0", "SET nMaxDatacarrierBytes=40",
      "SET time=1234567", "SET nLocalServices=1", "SET nMaxTipAge=600"},
     {}},
    {{"-rpcserialversion=2"}, false, {Msg(ERR, "unknown rpcserialversion requested.")}, {}, {}},
    {{"-rpcserialversion=-1"}, false, {Msg(ERR, "rpcserialversion must be non-negative.")}, {}, {}},
    // Replacement.
    {{"-mempoolreplacement=0"}, true, {}, {"SET fEnableReplacement=0"}, {}},
    {{"-mempoolreplacement=fee"}, true, {}, {"SET fEnableReplacement=1"}, {}},
    {{"-mempoolreplacement=-fee,x"}, true, {}, {"SET fEnableReplacement=0"}, {}},
    {{"-mempoolreplacement=x,fee"}, true, {}, {"SET fEnableReplacement=1"}, {}},
    // Deployment overrides.
    {{"-regtest", "-qep9params=segwit:0:999999999999"}, true, {},
     {"SET deployment2=0:999999999999", "Setting QEP9 activation parameters for segwit to start=0, timeout=999999999999"}, {}},
    {{"-regtest", "-qep9params=segwit:0"}, false, {Msg(ERR, "QEP9 parameters malformed, expecting deployment:start:end")}, {}, {}},
    {{"-regtest", "-qep9params=segwit:x:1"}, false, {Msg(ERR, "Invalid nStartTime (x)")}, {}, {}},
    {{"-regtest", "-qep9params=segwit:1:1y"}, false, {Msg(ERR, "Invalid nTimeout (1y)")}, {}, {}},
    {{"-regtest", "-qep9params=csv:1:2", "-qep9params=bogus:1:2"}, false, {Msg(ERR, "Invalid deployment (bogus)")},
     {"Setting QEP9 activation parameters for csv to start=1, timeout=2"}, {}},
    {{"-testnet", "-qep9params=segwit:0:1"}, false, {Msg(ERR, "QEP9 parameters may only be overridden on regtest.")}, {}, {}},
    // The wallet's own rules run in the same stage.
    {{"-sysperms"}, false, {Msg(ERR, "-sysperms is not allowed in combination with enabled wallet functionality")}, {}, {}},
};

// Runs each row in a new process with a new directory, so neither options nor files of one row can
// influence the next. Failures are EXPECTs, so one bad row does not hide the rows after it.
TEST(init_tests, parameter_interaction_table)
{
    for (const ParamCase& c : PARAM_CASES) {
        TempDir dir;
        // -printtoconsole brings the log into the captured output, and -logtimestamps=0 keeps log
        // lines free of a changing prefix, without which the whole-line comparisons below could
        // not match.
        std::vector<std::string> args = {"-datadir=" + dir.Path(), "-printtoconsole", "-logtimestamps=0", "-inittest-stage=params"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        int code = -1;
        const std::string out = RunHarness(args, code);
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        // The rows share one test, so this trace, the row's own options, is what tells which row a
        // failure belongs to.
        SCOPED_TRACE(label);
        EXPECT_EQ(code, c.ok ? 0 : 1) << out;
        // Ties the exit code to this stage: a failing row must report that the parameter
        // interaction failed, and a passing row must not.
        EXPECT_EQ(HasLine(out, "FAILED AppInitParameterInteraction"), !c.ok) << out;
        // Whole-list comparison: an extra box, a lost one or a changed order fails the row.
        EXPECT_EQ(LinesWithPrefix(out, "MSG "), c.messages) << out;
        for (const std::string& l : c.expect) EXPECT_TRUE(HasLine(out, l)) << "missing: " << l << "\n" << out;
        for (const std::string& l : c.reject) EXPECT_FALSE(HasLine(out, l)) << "unexpected: " << l;
        // The checks write nothing into the data directory.
        EXPECT_FALSE(boost::filesystem::exists(boost::filesystem::path(dir.Path()) / "debug.log"));
        EXPECT_FALSE(boost::filesystem::exists(boost::filesystem::path(dir.Path()) / ".lock"));
    }
}

TEST(init_tests, logging_flags)
{
    TempDir dir;
    int code = -1;
    // Console output, no timestamps: the banner line stands alone.
    std::string out = RunHarness({"-datadir=" + dir.Path(), "-printtoconsole", "-logtimestamps=0", "-inittest-stage=params"}, code);
    EXPECT_EQ(code, 0);
    // The prefix is matched at the start of the line, so a timestamp in front of the banner would
    // make the count 0, and a banner logged twice would make it 2.
    ASSERT_EQ(LinesWithPrefix(out, "Vestralon version ").size(), 1u) << out;
    // With microseconds: "YYYY-MM-DD HH:MM:SS.uuuuuu " in front.
    out = RunHarness({"-datadir=" + dir.Path(), "-printtoconsole", "-logtimemicros", "-inittest-stage=params"}, code);
    bool found = false;
    for (const std::string& l : SplitLines(out)) {
        // The search text begins with the blank that ends the timestamp, so pos is also the
        // timestamp's length.
        const size_t pos = l.find(" Vestralon version ");
        if (pos == std::string::npos) continue;
        found = true;
        // The date takes 10 characters, the blank 1, the time 8, the point 1 and the microseconds
        // 6, together 26. The checks below sample the separators at offsets 4, 10 and 19.
        EXPECT_EQ(pos, 26u) << l;
        EXPECT_EQ(l[4], '-');
        EXPECT_EQ(l[10], ' ');
        EXPECT_EQ(l[19], '.');
    }
    // Without this the loop would pass on output that has no banner line at all.
    EXPECT_TRUE(found) << out;
    // Nothing of it reaches a debug.log: the checks write no file.
    EXPECT_FALSE(boost::filesystem::exists(dir.Path() + "/debug.log"));
}

TEST(init_tests, descriptor_limit_reduces_connections)
{
    TempDir dir;
    int code = -1;
    // A prefix of its own replaces the usual limit of 1100 with 100, which is below the default of
    // 125 connections.
    const std::string out = RunHarness({"-datadir=" + dir.Path(), "-inittest-stage=params"}, code, "ulimit -n 100; ");
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(HasLine(out, "SET nFD=100")) << out;
    // 100 descriptors leave 92 connections, 8 fewer. The warning below appears although
    // -maxconnections was not given, and names the default 125 as the value reduced.
    EXPECT_TRUE(HasLine(out, "SET nMaxConnections=92")) << out;
    EXPECT_EQ(LinesWithPrefix(out, "MSG "),
              std::vector<std::string>{Msg(WARN, "Reducing -maxconnections from 125 to 92, because of system limitations.")});
}

// A data directory that was named but does not exist must be refused and must not be created,
// whether the name comes from the command line or from the configuration file.
TEST(init_tests, data_directory_checks)
{
    TempDir dir;
    const std::string missing = dir.Path() + "/nothere";
    int code = -1;
    std::string out = RunHarness({"-datadir=" + missing, "-inittest-stage=sanity"}, code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(HasLine(out, "ERROR Error: Specified data directory \"" + missing + "\" does not exist.")) << out;
    EXPECT_FALSE(boost::filesystem::exists(missing));

    // A data directory named by the configuration file is checked too.
    const std::string conf = dir.Path() + "/x.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the harness reads it.
    std::ofstream(conf) << "datadir=" << missing << "\n";
    // No -datadir is on this command line, so HOME is pointed at the temporary directory; a
    // default location derived from HOME then lies there and not in the home directory of whoever
    // runs the tests.
    out = RunHarness({"-conf=" + conf, "-inittest-stage=sanity"}, code, "ulimit -n 1100; HOME=" + Quote(dir.Path()) + "; export HOME; ");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(HasLine(out, "ERROR Error: Specified data directory \"" + missing + "\" does not exist.")) << out;
    EXPECT_FALSE(boost::filesystem::exists(missing));
}

// ---- the data-directory lock ----

class RunningHarness
{
public:
    // Starts a harness that keeps running and blocks until it prints its READY line or its output
    // ends. In the second case Pid() stays -1 and Output() holds what it said, so tests check
    // Pid() first and print the output if that fails.
    explicit RunningHarness(const std::vector<std::string>& args, const std::string& prefix = "ulimit -n 1100; ")
    {
        // If popen fails the pointer is null, the loop below is skipped and the pid stays -1, just
        // as for a harness that ended early.
        m_pipe = popen(HarnessCommand(args, prefix).c_str(), "r");
        char line[4096];
        while (m_pipe && fgets(line, sizeof(line), m_pipe)) {
            std::string l(line);
            m_out += l;
            if (l.compare(0, 6, "READY ") == 0) {
                // The number starts after the six characters of "READY ", and atoi stops at the
                // line feed: "READY 1234\n" gives 1234.
                m_pid = std::atoi(l.c_str() + 6);
                break;
            }
        }
    }
    // Covers a test that leaves its scope before calling Finish. Finish waits for the harness to
    // end, so a running harness has to be sent a stopping signal beforehand.
    ~RunningHarness()
    {
        if (m_pipe) Finish();
    }
    int Pid() const { return m_pid; }
    void Signal(const char* name) const
    {
        // Guards the kill command below: with the starting value -1 it would address every process
        // the user may signal. A failed ASSERT returns from this method only; the calling test
        // goes on.
        ASSERT_GT(m_pid, 0);
        ASSERT_EQ(std::system(("kill -" + std::string(name) + " " + std::to_string(m_pid)).c_str()), 0);
    }
    // Reads the rest of the output and returns the exit code.
    int Finish()
    {
        // Reads through the same FILE as the constructor, because fgets may already have buffered
        // output beyond the READY line, which a read from the bare descriptor would lose.
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), m_pipe)) > 0) m_out.append(buf, n);
        const int status = pclose(m_pipe);
        // Tells the destructor that the pipe is closed. Finish itself does not test for null, so
        // it may be called once, and only after a successful start.
        m_pipe = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Up to the READY line before Finish, the complete output after it. Lines printed during
    // shutdown, such as STOPPED, can therefore be looked for only once Finish has returned.
    const std::string& Output() const { return m_out; }

private:
    // Null if popen failed and again after Finish; the destructor relies on this.
    FILE* m_pipe = nullptr;
    // Stays -1 until a READY line has been read.
    int m_pid = -1;
    std::string m_out;
};

// Returns the bytes unchanged, without line-end conversion. A file that cannot be opened reads as
// an empty string, just like an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(init_tests, lock_held_by_another_process)
{
    TempDir dir;
    const std::string lockPath = dir.Path() + "/.lock";
    // Known content in the lock file lets the check further down show that a refused instance
    // neither truncates nor rewrites it.
    std::ofstream(lockPath) << "keep me";

    // The holder has to be a different process: locks of the fcntl kind belong to a process and do
    // not conflict within it. The script is given the lock file and the harness command to run,
    // and its output carries the harness's lines together with an exit= line.
    const std::string out = RunPython("init_ref.py", "", {"hold", lockPath, VESTRALON_INITTEST, "-datadir=" + dir.Path()});
    EXPECT_TRUE(HasLine(out, Msg(ERR, "Cannot obtain a lock on data directory " + dir.Path() +
                                          ". Vestralon Core is probably already running.")))
        << out;
    EXPECT_TRUE(HasLine(out, "FAILED AppInitSanityChecks")) << out;
    EXPECT_TRUE(HasLine(out, "exit=1")) << out;
    EXPECT_EQ(ReadFile(lockPath), "keep me");
    // The refusal has to come before the log file is opened, so that a second instance leaves no
    // trace in a directory in use.
    EXPECT_FALSE(boost::filesystem::exists(dir.Path() + "/debug.log"));
}

// Options of a harness that runs the whole node: regression-test network,
// no listening socket (tests run side by side).
std::vector<std::string> NodeArgs(const std::string& datadir, std::vector<std::string> more = {})
{
    // With -regtest the lock file and debug.log lie in the "regtest" subfolder, so callers add
    // that to the directory they pass in. Further options follow these three.
    std::vector<std::string> args = {"-regtest", "-listen=0", "-datadir=" + datadir};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Follows the lock through a whole run: taken by the first instance, still held after a second one
// was refused, and free once the first has ended.
TEST(init_tests, lock_held_by_harness)
{
    TempDir dir;
    const std::string netDir = dir.Path() + "/regtest";
    const std::string lockPath = netDir + "/.lock";
    {
        RunningHarness h(NodeArgs(dir.Path()));
        // The constructor has waited for READY, so the lock is expected to be held from here on
        // and no sleep is needed.
        ASSERT_GT(h.Pid(), 0) << h.Output();
        // Opening and closing the file here does not disturb the lock: closing a descriptor drops
        // fcntl locks of the closing process only, and the holder is the harness.
        EXPECT_EQ(ReadFile(lockPath), ""); // created empty
        EXPECT_EQ(RunPython("init_ref.py", "", {"try", lockPath}), "busy\n");
        // A second instance is refused in the sanity checks, by the probe.
        int code = -1;
        const std::string second = RunHarness(NodeArgs(dir.Path()), code);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(HasLine(second, Msg(ERR, "Cannot obtain a lock on data directory " + netDir +
                                                 ". Vestralon Core is probably already running.")))
            << second;
        // The first instance still holds it.
        EXPECT_EQ(RunPython("init_ref.py", "", {"try", lockPath}), "busy\n");
        // TERM must lead to an orderly end with exit code 0, not to death by the signal, which
        // Finish would report as -1.
        h.Signal("TERM");
        EXPECT_EQ(h.Finish(), 0);
    }
    // Finish has waited for the process to end, so this probe does not race with the shutdown.
    EXPECT_EQ(RunPython("init_ref.py", "", {"try", lockPath}), "free\n");
}

TEST(init_tests, lock_facility_failure)
{
    TempDir dir;
    // A directory in place of the lock file: the lock cannot be opened, and
    // the message names the lock file, not the (usable) folder.
    boost::filesystem::create_directory(dir.Path() + "/.lock");
    int code = -1;
    const std::string out = RunHarness({"-datadir=" + dir.Path(), "-inittest-stage=sanity"}, code);
    EXPECT_EQ(code, 1);
    // The wording differs from that for a running instance, so a user is not sent to look for
    // another process when the obstacle is a folder named .lock.
    EXPECT_TRUE(HasLine(out, Msg(ERR, "Cannot obtain a lock on data directory " + dir.Path() + ": its lock file " +
                                          dir.Path() + "/.lock is a folder. Remove that folder (Vestralon Core "
                                          "makes the file anew) or choose another folder with -datadir.")))
        << out;
}

// Calls LockDataDirectory inside the test process, unlike the lock tests above, so it changes
// global options and the cached data directory and has to put both back at the end.
TEST(init_tests, lock_without_usable_data_directory)
{
    TempDir dir;
    std::vector<std::string> boxes;
    // The handler stores into the local vector by reference, so it must be disconnected before the
    // vector goes out of scope; a later box would otherwise write to a dead object.
    auto conn = uiInterface.ThreadSafeMessageBox.connect(
        [&boxes](const std::string& text, const std::string&, unsigned int) {
            boxes.push_back(text);
            return true;
        });
    SelectParams(CBaseChainParams::MAIN);
    ForceSetArg("-datadir", dir.Path() + "/missing");
    // The data directory path is cached, so a changed -datadir takes effect only after the cache
    // is cleared. The same pair of steps ends the test.
    ClearDatadirCache();
    EXPECT_FALSE(LockDataDirectory(true));
    conn.disconnect();
    // The gap before the colon is expected: for a directory that does not exist the path comes
    // back empty, and the message prints it as such.
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot obtain a lock on data directory : No such directory. " + kUnusableHint});
    // An empty directory path joined with ".lock" would name a file in the current working
    // directory, so this makes sure none was made there.
    EXPECT_FALSE(boost::filesystem::exists(".lock"));
    ForceSetArg("-datadir", "");
    ClearDatadirCache();
}

// ---- signals and the file-creation mask ----

TEST(init_tests, signals)
{
    TempDir dir;
    const std::string log = dir.Path() + "/regtest/debug.log";
    {
        // SIGPIPE is ignored, SIGHUP reopens debug.log, SIGINT stops.
        RunningHarness h(NodeArgs(dir.Path()));
        ASSERT_GT(h.Pid(), 0) << h.Output();
        EXPECT_TRUE(HasLine(h.Output(), "UMASK 077")) << h.Output();
        struct stat st;
        ASSERT_EQ(stat(log.c_str(), &st), 0);
        // 077 selects the permission bits of group and others. Mode 0600 gives 0 and passes; 0644
        // gives 044 and fails.
        EXPECT_EQ(st.st_mode & 077, 0u);
        // Nothing is checked right here. That SIGPIPE was ignored shows in the later steps, which
        // need a harness that is still alive.
        h.Signal("PIPE");
        // Renaming does not affect a file already open: the harness goes on writing to the renamed
        // one until SIGHUP makes it open debug.log again under the old name.
        ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
        h.Signal("HUP");
        h.Signal("INT");
        EXPECT_EQ(h.Finish(), 0);
        EXPECT_TRUE(HasLine(h.Output(), "STOPPED"));
        // The two logs prove the switch: the early line is in the renamed file, the line written
        // at shutdown in the new one. Finish comes first so that both are complete.
        EXPECT_NE(ReadFile(log + ".1").find("inittest: ready"), std::string::npos);
        EXPECT_NE(ReadFile(log).find("inittest: shutdown requested"), std::string::npos);
    }
    {
        // -sysperms keeps the inherited mask, so the prefix sets 022 to tell it from the 077 used
        // otherwise. -disablewallet is needed because -sysperms is refused while the wallet is
        // enabled, as the last row of the table shows. The directory can be used again because the
        // first harness has ended.
        RunningHarness h(NodeArgs(dir.Path(), {"-disablewallet", "-sysperms"}), "ulimit -n 1100; umask 022; ");
        ASSERT_GT(h.Pid(), 0) << h.Output();
        EXPECT_TRUE(HasLine(h.Output(), "UMASK 022")) << h.Output();
        h.Signal("TERM");
        EXPECT_EQ(h.Finish(), 0);
    }
}

// ---- listening binds ----

TEST(init_tests, bind_flags)
{
    SelectParams(CBaseChainParams::MAIN);
    std::vector<std::string> boxes;
    auto conn = uiInterface.ThreadSafeMessageBox.connect(
        [&boxes](const std::string& text, const std::string&, unsigned int style) {
            // Style and text go into one string, so a single comparison covers both.
            boxes.push_back(strprintf("0x%08x %s", style, text));
            return true;
        });
    CConnman connman(1, 2);
    // Port 0 lets the system choose a free port, so tests running side by side do not collide and
    // the address can be bound twice below.
    const CService loopback = LookupNumeric("127.0.0.1", 0);
    // A routable address this machine does not have (bind sends nothing).
    const CService foreign = LookupNumeric("1.2.3.4", 0);

    // A limited network is skipped before any socket is made: no error box
    // although binding this address would fail.
    SetLimited(NET_IPV4, true);
    EXPECT_FALSE(Bind(connman, foreign, BIND_REPORT_ERROR));
    EXPECT_TRUE(boxes.empty());
    // The limit is global state; it is lifted here for the next binds and again further down, so
    // that later tests do not inherit it.
    SetLimited(NET_IPV4, false);
    EXPECT_TRUE(Bind(connman, loopback, BIND_NONE));
    EXPECT_TRUE(Bind(connman, loopback, BIND_EXPLICIT | BIND_WHITELIST));

    // The same call fails as in the reported case below, but without BIND_REPORT_ERROR the failure
    // must show in the return value alone.
    EXPECT_FALSE(Bind(connman, foreign, BIND_NONE)); // silent failure
    EXPECT_TRUE(boxes.empty());
    // Named by the user: tried even on a limited network, and its failure shown.
    SetLimited(NET_IPV4, true);
    EXPECT_FALSE(Bind(connman, foreign, BIND_EXPLICIT | BIND_REPORT_ERROR));
    SetLimited(NET_IPV4, false);
    ASSERT_EQ(boxes.size(), 1u);
    // Only the beginning is compared, which leaves open the reason that follows the address.
    const std::string prefix = "0x10000402 Unable to bind to 1.2.3.4:0 on this computer";
    EXPECT_EQ(boxes[0].compare(0, prefix.size(), prefix), 0) << boxes[0];
    conn.disconnect();

    EXPECT_EQ(ResolveErrMsg("bind", "nohost:x"), "Cannot resolve -bind address: 'nohost:x'");
}

// ---- help text ----

struct HelpEntry {
    // The heading the entry stands under, as printed, including its colon.
    std::string group;
    // Includes the dash and any value part, such as "-par=<n>"; the lookups by option need this
    // exact spelling.
    std::string option;
    // The wrapped lines without their seven blanks of indentation, so their sizes can be compared
    // with the wrap limits directly.
    std::vector<std::string> lines;
};

// Recognises lines by their indentation: two blanks and a dash start an option, seven blanks
// continue its help, and any other line that is not empty becomes the current heading. Help text
// that itself begins with a dash is not taken for an option, because its third character is a
// blank.
std::vector<HelpEntry> ParseHelp(const std::string& text)
{
    std::vector<HelpEntry> entries;
    std::string group;
    for (const std::string& l : SplitLines(text)) {
        if (l.empty()) continue;
        if (l.compare(0, 3, "  -") == 0) {
            // The heading is copied into the entry, so a later change of group does not affect
            // entries already stored.
            entries.push_back({group, l.substr(2), {}});
        } else if (l.compare(0, 7, "       ") == 0 && !entries.empty()) {
            entries.back().lines.push_back(l.substr(7));
        } else {
            group = l;
        }
    }
    return entries;
}

// Sets -help-debug for the whole process and leaves it set; the test that uses this function puts
// it back to 0 when done.
std::string HelpFor(HelpMessageMode mode, bool debug)
{
    ForceSetArg("-help-debug", debug ? "1" : "0");
    return HelpMessage(mode);
}

TEST(init_tests, help_text_wrap_and_content)
{
    // The core count comes from Python, so the range in the -par help is checked against an
    // independent source.
    const int cores = std::atoi(RunPython("init_ref.py", "", {"cores"}).c_str());
    ASSERT_GT(cores, 0);
    for (HelpMessageMode mode : {HMM_NODE, HMM_GUI}) {
        for (bool debug : {false, true}) {
            SCOPED_TRACE(strprintf("mode %d debug %d", mode, debug));
            const std::string text = HelpFor(mode, debug);
            // Layout: group headings end in two line feeds, every entry is
            // two blanks and the option, then its wrapped help, then an empty line.
            EXPECT_EQ(text.compare(0, 10, "Options:\n\n"), 0);
            const std::vector<HelpEntry> entries = ParseHelp(text);
            size_t ownEntries = 0;
            for (const HelpEntry& e : entries) {
                SCOPED_TRACE(e.option);
                // An ASSERT, because an option without any help line means that the layout was not
                // understood and the checks on its lines would pass without testing anything.
                ASSERT_FALSE(e.lines.empty());
                for (size_t i = 0; i < e.lines.size(); ++i) {
                    const std::string& l = e.lines[i];
                    const size_t limit = i == 0 ? 72 : 65;
                    // A word longer than the limit cannot be broken, so a line made of a single
                    // word may exceed it.
                    const bool oneWord = l.find(' ') == std::string::npos;
                    EXPECT_TRUE(l.size() <= limit || oneWord) << l;
                    EXPECT_NE(l[0], ' ');
                    EXPECT_NE(l.back(), ' ');
                    // Greedy: the next word would not have fitted.
                    if (i + 1 < e.lines.size()) {
                        const std::string next = e.lines[i + 1].substr(0, e.lines[i + 1].find(' '));
                        // The 1 is the blank between the words. On a later line of 60 characters a
                        // next word of 5 is right to wrap, since 60 + 1 + 5 = 66 is more than 65;
                        // a word of 4 would make 65 and should have stayed on the line.
                        EXPECT_GT(l.size() + 1 + next.size(), limit) << l << " | " << next;
                    }
                }
                // These groups are left out so that the fixed totals below do not move when wallet
                // or chain options change.
                if (e.group != "Wallet options:" && e.group != "Wallet debugging/testing options:" &&
                    e.group != "Chain selection options:")
                    ++ownEntries;
            }
            // Adding or removing an option outside the groups skipped above means changing these
            // totals. Debug help has 31 entries more, and both modes must give the same count.
            EXPECT_EQ(ownEntries, debug ? 114u : 83u);
            EXPECT_EQ(entries[0].option, "-?");
            // The order after the first entry is checked without debug help only, because debug
            // entries may come in between.
            if (!debug) {
                EXPECT_EQ(entries[1].option, "-version");
                EXPECT_EQ(entries[2].option, "-alertnotify=<cmd>");
                EXPECT_EQ(entries[3].option, "-blocknotify=<cmd>");
                EXPECT_EQ(entries[4].option, "-assumevalid=<hex>");
            }
            // These three search the whole text, so a mere mention of such an option inside
            // another entry's help would count as well.
            EXPECT_EQ(text.find("-checkblocks=<n>") != std::string::npos, debug);
            EXPECT_EQ(text.find("-regtest") != std::string::npos, debug);
            EXPECT_EQ(text.find("Wallet debugging/testing options:") != std::string::npos, debug);

            std::map<std::string, std::string> help;
            for (const HelpEntry& e : entries) {
                std::string joined;
                // Joins the wrapped lines with one blank, so "a b" and "c" become "a b c" and the
                // texts below do not depend on where a line was broken.
                for (const std::string& l : e.lines) joined += (joined.empty() ? "" : " ") + l;
                help[e.option] = joined;
            }
            // Looking up an option that is not in the help yields an empty string, so a renamed
            // option fails its comparison here. On a machine with 8 cores the range reads "-8 to
            // 16".
            EXPECT_EQ(help["-par=<n>"], strprintf("Set the number of script verification threads (%d to 16, 0 = auto, <0 = leave that many cores free, default: 0)", -cores));
            const std::string zeros(64, '0');
            EXPECT_EQ(help["-assumevalid=<hex>"], "If this block is in the chain assume that it and its ancestors are valid and potentially skip their script verification (0 to verify all, default: " + zeros + ", testnet: " + zeros + ")");
            EXPECT_EQ(help["-dbcache=<n>"], "Set database cache size in megabytes (4 to 16384, default: 450)");
            EXPECT_EQ(help["-maxtimeadjustment"], "Maximum allowed median peer time offset adjustment. Local perspective of time may be influenced by peers forward or backward by this amount. (default: 2100 seconds)");
            // The same default as in the first row of the parameter table: 100000 units of
            // 1/100000000 are 0.001. The incremental fee below agrees in the same way, 1000 units
            // being 0.00001.
            EXPECT_EQ(help["-minrelaytxfee=<amt>"], "Fees (in VT/kB) smaller than this are considered zero fee for relaying, mining and transaction creation (default: 0.001)");
            EXPECT_EQ(help["-maxtxfee=<amt>"], "Maximum total fees (in VT) to use in a single wallet transaction or raw transaction; setting this too low may abort large transactions (default: 0.10)");
            EXPECT_EQ(help["-port=<port>"], "Listen for connections on <port> (default: 45154 or testnet: 45155)");
            EXPECT_EQ(help["-rpcport=<port>"], "Listen for JSON-RPC connections on <port> (default: 45157 or testnet: 45158)");
            EXPECT_EQ(help["-dns"], "Allow DNS lookups for -addnode, -seednode and -connect (default: 1)");
            const std::string cats = "addrman, alert, bench, cmpctblock, coindb, db, http, libevent, lock, mempool, mempoolrej, net, proxy, prune, rand, reindex, rpc, selectcoins, tor, zmq";
            // The GUI's text lists one more category, so the full stop moves behind ", qt".
            EXPECT_EQ(help["-debug=<category>"], "Output debugging information (default: 0, supplying <category> is optional). If <category> is not supplied or if <category> = 1, output all debugging information. <category> can be: " + cats + (mode == HMM_GUI ? ", qt." : "."));
            if (debug) {
                EXPECT_EQ(help["-acceptnonstdtxn"], "Relay and mine \"non-standard\" transactions (testnet/regtest only; default: 1)");
                EXPECT_EQ(help["-incrementalrelayfee=<amt>"], "Fee rate (in VT/kB) used to define cost of relay, used for mempool limiting and QEP 125 replacement. (default: 0.00001)");
                // 31536000 seconds are 365 days, the value the parameter table expects for
                // nMaxTipAge.
                EXPECT_EQ(help["-maxtipage=<n>"], "Maximum tip age in seconds to consider node in initial block download (default: 31536000)");
            }
        }
    }
    // The last pass of the loops left debug help switched on.
    ForceSetArg("-help-debug", "0");
}

} // namespace
