// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A command line from untrusted bytes: the input is split at NUL bytes into
// the arguments after the program name and read by ParseParameters. What it
// stores must match a plain reading of the same arguments by the command
// line's rules, and the typed readers take every stored value without
// failing.

#include <util/args.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

typedef std::map<std::string, std::string> ArgMap;
typedef std::map<std::string, std::vector<std::string>> MultiArgMap;

// The rules, read plainly: "name=value" or "name"; upper-case ASCII letters
// of the name read as lower case; a leading "/" as "-"; reading stops at the
// first argument that is no option; "--name" is "-name"; "-noname" negates
// "-name" (set unless its value is a non-zero number); the last value wins.
void ReadPlainly(const std::vector<std::string>& args, ArgMap& single, MultiArgMap& multi)
{
    for (const std::string& arg : args) {
        const size_t eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        }
        if (!name.empty() && name[0] == '/') name[0] = '-';
        if (name.empty() || name[0] != '-') break;
        if (name.size() > 1 && name[1] == '-') name.erase(0, 1);
        if (name.size() > 3 && name.compare(0, 3, "-no") == 0) {
            name = "-" + name.substr(3);
            const bool nonzero = std::strtoll(value.c_str(), nullptr, 10) != 0;
            value = (value.empty() || nonzero) ? "0" : "1";
        }
        single[name] = value;
        multi[name].push_back(value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    if (size > 0) args.push_back(current);

    std::vector<const char*> argv = {"vestralon"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParseParameters(int(argv.size()), argv.data());

    ArgMap single;
    MultiArgMap multi;
    ReadPlainly(args, single, multi);
    {
        LOCK(cs_args);
        if (mapArgs != single || mapMultiArgs != multi) std::abort();
    }
    for (const auto& entry : single) {
        if (!IsArgSet(entry.first) || GetArg(entry.first, "?") != entry.second) std::abort();
        (void)GetArg(entry.first, int64_t(7));
        (void)GetBoolArg(entry.first, true);
    }
    return 0;
}
