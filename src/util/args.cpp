// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/args.h>

#include <util/strencodings.h>

// Turns argument text into two maps and answers lookups from them. ParseParameters normalises a
// name, passes it through InterpretNegativeSetting and stores the result in both maps; the lookup
// functions consult mapArgs alone and convert its text on each call. Parsing begins by clearing
// both maps, so it has to run before the soft-set and force-set calls, whose entries it would
// discard.
CCriticalSection cs_args;
std::map<std::string, std::string> mapArgs;
std::map<std::string, std::vector<std::string>> mapMultiArgsStore;
const std::map<std::string, std::vector<std::string>>& mapMultiArgs = mapMultiArgsStore;

void InterpretNegativeSetting(std::string& strKey, std::string& strValue)
{
    // Only the prefix is tested, so an option's own name must not begin with "no": "-notify=cmd"
    // is stored as "-tify" with "1", because "cmd" reads as 0. A bare "-no" is left as it is.
    if (strKey.size() > 3 && strKey.compare(0, 3, "-no") == 0) {
        strKey = "-" + strKey.substr(3);
        strValue = (strValue.empty() || atoi(strValue) != 0) ? "0" : "1";
    }
}

void ParseParameters(int argc, const char* const argv[])
{
    LOCK(cs_args);
    mapArgs.clear();
    mapMultiArgsStore.clear();

    for (int i = 1; i < argc; i++) {
        const std::string arg(argv[i]);
        std::string strKey = arg;
        std::string strValue;
        // Later "=" signs stay in the value: "-A=b=C" is stored as "-a" with "b=C".
        const size_t is_index = arg.find('=');
        if (is_index != std::string::npos) {
            strKey = arg.substr(0, is_index);
            strValue = arg.substr(is_index + 1);
        }
        // The classic mapping only: the result must not depend on the locale.
        for (char& c : strKey) {
            if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        }
        // Windows-style "/option" is accepted as "-option".
        if (!strKey.empty() && strKey[0] == '/') strKey[0] = '-';

        // Comes after the slash is replaced, so "/option" passes. An argument like "=x" has an
        // empty name and ends parsing too.
        if (strKey.empty() || strKey[0] != '-') break;

        // "--option" counts as "-option".
        if (strKey.size() > 1 && strKey[1] == '-') strKey = strKey.substr(1);
        // Runs after the dashes are merged; otherwise "--nolisten" would not match "-no".
        InterpretNegativeSetting(strKey, strValue);

        mapArgs[strKey] = strValue;
        mapMultiArgsStore[strKey].push_back(strValue);
    }
}

bool IsArgSet(const std::string& strArg)
{
    LOCK(cs_args);
    return mapArgs.count(strArg) != 0;
}

std::string GetArg(const std::string& strArg, const std::string& strDefault)
{
    LOCK(cs_args);
    const auto it = mapArgs.find(strArg);
    if (it != mapArgs.end()) return it->second;
    return strDefault;
}

int64_t GetArg(const std::string& strArg, int64_t nDefault)
{
    LOCK(cs_args);
    const auto it = mapArgs.find(strArg);
    if (it != mapArgs.end()) return atoi64(it->second);
    return nDefault;
}

bool GetBoolArg(const std::string& strArg, bool fDefault)
{
    LOCK(cs_args);
    const auto it = mapArgs.find(strArg);
    if (it != mapArgs.end()) {
        // A bare "-listen" holds the empty string, which would read as 0 and so as false without
        // this test.
        if (it->second.empty()) return true;
        return atoi(it->second) != 0;
    }
    return fDefault;
}

bool SoftSetArg(const std::string& strArg, const std::string& strValue)
{
    // One lock covers both the test and the store, so no other thread can add the entry in
    // between.
    LOCK(cs_args);
    if (mapArgs.count(strArg)) return false;
    mapArgs[strArg] = strValue;
    return true;
}

bool SoftSetBoolArg(const std::string& strArg, bool fValue)
{
    return SoftSetArg(strArg, fValue ? std::string("1") : std::string("0"));
}

void ForceSetArg(const std::string& strArg, const std::string& strValue)
{
    LOCK(cs_args);
    mapArgs[strArg] = strValue;
}

std::string HelpMessageGroup(const std::string& message)
{
    return message + "\n\n";
}

std::string HelpMessageOpt(const std::string& option, const std::string& message)
{
    return std::string(2, ' ') + option + "\n" + std::string(7, ' ') + FormatParagraph(message, 72, 7) + "\n\n";
}
