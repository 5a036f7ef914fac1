// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// vestralon.conf from untrusted bytes: the input is written to a file and read
// through ReadConfigFile into an emptied option store. The only exceptions
// allowed are the reader's: a line without "=" (whose text must name the line
// exactly) and an entry with an empty name. What was stored, before an error
// too, must match a plain re-reading of the same bytes by the file's rules.

#include <util/args.h>
#include <util/config.h>

#include <boost/program_options/errors.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

typedef std::map<std::string, std::string> ArgMap;
typedef std::map<std::string, std::vector<std::string>> MultiArgMap;

enum class Outcome { OK, INVALID_LINE, EMPTY_NAME };

struct Expected {
    ArgMap args;
    MultiArgMap multi;
    Outcome outcome = Outcome::OK;
    std::string bad_line;
    // An empty section header "[]": the reader's result then rests on a byte
    // it should not look at, so the stored names are not compared.
    bool names_uncertain = false;
};

std::string Trim(const std::string& s)
{
    const char* const ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// The file's rules, read plainly: '#' comments, trimming, "[section]"
// prefixes, "name=value" entries with the negation rule, first value wins.
Expected ReadPlainly(const std::string& text)
{
    Expected x;
    std::string prefix;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;

        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            prefix = line.substr(1, line.size() - 2);
            if (prefix.empty()) x.names_uncertain = true;
            if (prefix.empty() || prefix.back() != '.') prefix += '.';
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            x.outcome = Outcome::INVALID_LINE;
            x.bad_line = line;
            return x;
        }
        const std::string name = prefix + Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (name.empty()) {
            x.outcome = Outcome::EMPTY_NAME;
            return x;
        }
        std::string key = "-" + name;
        if (key.size() >= 4 && key.compare(0, 3, "-no") == 0) {
            key = "-" + key.substr(3);
            // Any non-zero leading number negates, however large: it is
            // never cut down to an int (4294967296 would then be zero).
            const bool nonzero = std::strtoll(value.c_str(), nullptr, 10) != 0;
            value = (value.empty() || nonzero) ? "0" : "1";
        }
        x.args.emplace(key, value); // keeps the first
        x.multi[key].push_back(value);
    }
    return x;
}

// A private directory for the file, removed at exit.
struct ConfDir {
    std::string dir;
    std::string file;
    ConfDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vestralon_fuzz_conf_XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) std::abort();
        dir = buf.data();
        file = dir + "/vestralon.conf";
    }
    ~ConfDir()
    {
        unlink(file.c_str());
        rmdir(dir.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ConfDir conf;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        FILE* f = std::fopen(conf.file.c_str(), "wb");
        if (f == nullptr) std::abort();
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
        if (std::fclose(f) != 0) std::abort();
    }

    const char* const argv[] = {"vestralon"};
    ParseParameters(1, argv); // an empty option store

    const Expected x = ReadPlainly(text);
    Outcome got = Outcome::OK;
    try {
        ReadConfigFile(conf.file);
    } catch (const boost::program_options::invalid_config_file_syntax& e) {
        got = Outcome::INVALID_LINE;
        if (x.outcome != Outcome::INVALID_LINE) std::abort();
        // what() is a C string: a NUL byte in the line ends it.
        const std::string want = "the options configuration file contains an invalid line '" + x.bad_line + "'";
        if (std::string(e.what()) != want.substr(0, want.find('\0'))) std::abort();
    } catch (const boost::program_options::unknown_option&) {
        got = Outcome::EMPTY_NAME;
    }
    if (got != x.outcome) std::abort();

    LOCK(cs_args);
    if (!x.names_uncertain && (mapArgs != x.args || mapMultiArgs != x.multi)) std::abort();
    // Whatever the names: every listed option is in effect with its first value.
    if (mapArgs.size() != mapMultiArgs.size()) std::abort();
    for (const auto& entry : mapMultiArgs) {
        const auto it = mapArgs.find(entry.first);
        if (it == mapArgs.end() || entry.second.empty() || it->second != entry.second.front()) std::abort();
    }
    return 0;
}
