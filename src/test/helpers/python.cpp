// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

// Runs Python helper scripts through the shell and interprets what they print. RunPython puts the
// input into a temporary file, builds a quoted command line, collects the whole output and reports
// a failed start or a bad exit to the running test. The other functions work on that text:
// SplitLines cuts it up, and the lookups and the report check go through its lines.
std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it: a'b becomes 'a'\''b'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

} // namespace

std::string RunPython(const std::string& script, const std::string& input, const std::vector<std::string>& args)
{
    TempDir dir;
    const std::string in_path = dir.Path() + "/stdin";
    {
        // The inner scope closes the file, so the input is flushed before the shell opens it.
        std::ofstream in(in_path, std::ios::binary);
        in << input;
    }
    // The script dies with this process (setpriv: SIGKILL when it ends),
    // and the programs it starts die with the script.
    std::string cmd = "exec setpriv --pdeathsig KILL " + ShellQuote(VESTRALON_PYTHON) + " " +
                      ShellQuote(std::string(VESTRALON_TEST_PY_DIR) + "/" + script);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " < " + ShellQuote(in_path);
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << cmd;
        return "";
    }
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    // Death by a signal counts as failure too. Output already read is dropped, so callers do not
    // parse a partial result.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << cmd << " failed with status " << status;
        return "";
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> FactsByLastWord(const std::string& out)
{
    std::map<std::string, std::string> facts;
    for (const std::string& line : SplitLines(out)) {
        const size_t sp = line.rfind(' ');
        if (sp == std::string::npos) continue;
        // "tip height 120" is stored as key "tip height" with value "120".
        facts[line.substr(0, sp)] = line.substr(sp + 1);
    }
    return facts;
}

std::string CaseFact(const std::string& out, const std::string& name, const std::string& fact)
{
    // The closing blank keeps fact "size" from matching a line about "sizes". The first matching
    // line wins.
    const std::string prefix = name + " " + fact + " ";
    for (const std::string& line : SplitLines(out))
        if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    return "<missing>";
}

void ExpectReportOk(const std::string& out)
{
    const std::vector<std::string> lines = SplitLines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "OK");
    for (const std::string& line : lines) EXPECT_NE(line.substr(0, 4), "FAIL") << line;
}
