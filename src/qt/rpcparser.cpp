// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/rpcparser.h>

#include <rpc/client.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>

#include <univalue.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Commands whose arguments (pass phrases, private keys, signing input) never
// reach the console history or its echo.
const std::vector<std::string> historyFilter = {
    "importprivkey",
    "importmulti",
    "signmessagewithprivkey",
    "signrawtransaction",
    "walletpassphrase",
    "walletpassphrasechange",
    "encryptwallet",
};

// What a hidden span of the filtered copy becomes: "(", U+2026, ")".
const std::string FILTER_MARKER = "(\xE2\x80\xA6)";

// Sizes are compared first because std::equal reads b without checking its end. The lambda takes
// unsigned char because std::tolower is undefined for negative char values.
bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Ignores case, so "WalletPassphrase" counts as well.
bool IsSensitiveCommand(const std::string& name)
{
    return std::any_of(historyFilter.begin(), historyFilter.end(),
                       [&](const std::string& f) { return EqualsIgnoreCase(f, name); });
}

// A JSON string as its bare value, anything else as indented JSON text.
std::string ResultText(const UniValue& value)
{
    return value.isStr() ? value.get_str() : value.write(2);
}

// Being noreturn, these two helpers can end a function or a switch case that has no return of its
// own.
[[noreturn]] void InvalidSyntax() { throw std::runtime_error("Invalid Syntax"); }
[[noreturn]] void InvalidQuery() { throw std::runtime_error("Invalid result query"); }

// The element a query picks out of result; see the header.
UniValue ApplyQuery(const UniValue& result, const std::string& query)
{
    if (result.isArray()) {
        // Digits only; an index too large to represent is past any end.
        size_t index = 0;
        bool overflow = false;
        // The loop goes on after an overflow so that a later non-digit still throws. The bound is
        // a tenth of the size, rounded up: with 25 elements it is 3, so "30" is computed and found
        // past the end, while a digit after 4 (40 or more) sets the flag before the
        // multiplication.
        for (unsigned char c : query) {
            if (c < '0' || c > '9') InvalidQuery();
            if (index > (result.size() + 9) / 10) overflow = true;
            if (!overflow) index = index * 10 + (c - '0');
        }
        if (overflow || index >= result.size()) return NullUniValue;
        return result[index];
    }
    // An absent key gives null, like an index past the end; only a result that is neither array
    // nor object throws.
    if (result.isObject()) return find_value(result, query);
    InvalidQuery();
}

// Reads one line character by character and runs each command as soon as its level ends, so in
// "a() x" a has already run when x raises the syntax error. The members hold the state of a single
// line; use a new object for each.
class CommandLineParser
{
public:
    CommandLineParser(bool execute, bool filter) : fExecute(execute), fFilter(filter) {}

    bool Parse(std::string& strResult, const std::string& line, std::string* pstrFilteredOut);

private:
    enum class State {
        BetweenArguments,
        InArgument,
        AfterComma,
        AfterParenthesis,
        SingleQuoted,
        DoubleQuoted,
        Escaped,
        EscapedInDoubleQuotes,
        CommandExecuted,
        ResultQuery,
    };

    const bool fExecute;
    // Decides only whether Parse writes the filtered copy; the ranges are recorded either way.
    const bool fFilter;
    // The open calls, innermost last, each with its command name first and then its arguments. It
    // starts with one empty level for the line itself and is empty once the outermost call has
    // been delivered; another word after that is a syntax error.
    std::vector<std::vector<std::string>> stack{1};
    std::string curarg;
    UniValue lastResult;
    // Number of open levels counted from the outermost sensitive command inwards; zero outside
    // one.
    unsigned nDepthInsideSensitive = 0;
    size_t filter_begin_pos = 0;
    // Half-open spans of positions in the line, in ascending order and without overlap, since a
    // span is added only when the count drops to zero.
    std::vector<std::pair<size_t, size_t>> filter_ranges;
    std::string* output = nullptr;

    void AddArgument(std::string arg, size_t pos)
    {
        // Only delivery and the rows that checked for an open level get here.
        if (stack.empty()) InvalidSyntax();
        std::vector<std::string>& level = stack.back();
        // The first word of a level is its command. pos is the character just after the name, so
        // the name stays readable and the hidden span starts behind it.
        if (level.empty() && nDepthInsideSensitive == 0 && IsSensitiveCommand(arg)) {
            nDepthInsideSensitive = 1;
            filter_begin_pos = pos;
        }
        level.push_back(std::move(arg));
    }

    // Leaves the finished level on the stack, because a result query may follow; CloseLevel
    // removes it later. Without fExecute nothing runs and lastResult stays null.
    void ExecuteLevel()
    {
        if (fExecute) {
            const std::vector<std::string>& level = stack.back();
            if (level.empty()) {
                // A blank line or a bare "()": nothing to run, nothing shown.
                lastResult = UniValue(UniValue::VSTR);
            } else {
                JSONRPCRequest req;
                req.strMethod = level[0];
                const std::vector<std::string> args(level.begin() + 1, level.end());
                if (IsSensitiveCommand(level[0])) {
                    // The conversion error quotes the argument, which here may be a
                    // private key or a pass phrase: say which kind of error only.
                    try {
                        req.params = RPCConvertValues(req.strMethod, args);
                    } catch (const std::runtime_error&) {
                        throw std::runtime_error("Error parsing JSON: an argument of " + req.strMethod +
                                                 " is not valid JSON (not shown, it may hold a secret)");
                    }
                } else {
                    req.params = RPCConvertValues(req.strMethod, args);
                }
                lastResult = tableRPC.execute(req);
            }
        }
        curarg.clear();
    }

    void CloseLevel(size_t pos)
    {
        if (nDepthInsideSensitive != 0 && --nDepthInsideSensitive == 0) {
            filter_ranges.emplace_back(filter_begin_pos, pos);
            filter_begin_pos = 0;
        }
        stack.pop_back();
    }

    void DeliverResult(size_t pos)
    {
        CloseLevel(pos);
        std::string text = ResultText(lastResult);
        // An empty result adds no argument at all to the enclosing call.
        if (!text.empty()) {
            if (!stack.empty()) {
                AddArgument(std::move(text), pos);
            } else {
                *output = std::move(text);
            }
        }
        curarg.clear();
    }

    // One character in BetweenArguments, AfterComma, AfterParenthesis or
    // InArgument; returns the next state.
    State Unquoted(State state, char ch, size_t pos);
};

CommandLineParser::State CommandLineParser::Unquoted(State state, char ch, size_t pos)
{
    switch (ch) {
    case '"': return State::DoubleQuoted;
    case '\'': return State::SingleQuoted;
    case '\\': return State::Escaped;
    case ' ': case '\t': case ',': case '(': case ')': case '\n': break;
    default:
        curarg += ch;
        return State::InArgument;
    }
    const bool blank = ch == ' ' || ch == '\t';
    switch (state) {
    case State::InArgument:
        if (blank || ch == ',') {
            if (stack.empty()) InvalidSyntax();
            AddArgument(std::move(curarg), pos);
            // A moved-from string has an unspecified value, so it is cleared before the next
            // argument.
            curarg.clear();
            return blank ? State::BetweenArguments : State::AfterComma;
        }
        if (stack.empty()) InvalidSyntax();
        if (ch == '(') {
            // In "getblock(getblockhash(0))" the first parenthesis finds an empty level, so
            // getblock becomes its command; the second finds getblock there and opens a new level
            // for getblockhash.
            if (!stack.back().empty()) {
                // Must precede AddArgument, which starts a new span only at zero; the outer span
                // then covers the nested call too.
                if (nDepthInsideSensitive != 0) ++nDepthInsideSensitive;
                stack.emplace_back();
            }
            AddArgument(std::move(curarg), pos);
            curarg.clear();
            return State::AfterParenthesis;
        }
        AddArgument(std::move(curarg), pos);
        curarg.clear();
        ExecuteLevel();
        return State::CommandExecuted;
    case State::AfterComma:
        if (blank) return State::BetweenArguments;
        InvalidSyntax();
    case State::BetweenArguments:
    case State::AfterParenthesis:
        if (blank) return State::BetweenArguments;
        if (ch == ',') return state == State::AfterParenthesis ? State::AfterComma : state;
        // After a blank the parenthesis is skipped, so "getblock (x)" reads like "getblock(x)".
        if (ch == '(') return state;
        // With the outermost call delivered, the final newline or a stray ")" has nothing left to
        // run.
        if (stack.empty()) return state;
        ExecuteLevel();
        return State::CommandExecuted;
    default:
        break;
    }
    return state; // not reached: the caller passes the four states above only
}

bool CommandLineParser::Parse(std::string& strResult, const std::string& strCommand, std::string* pstrFilteredOut)
{
    output = &strResult;
    std::string line = strCommand;
    // The newline is what runs a command written without parentheses.
    if (line.empty() || line.back() != '\n') line += '\n';

    State state = State::BetweenArguments;
    for (size_t pos = 0; pos < line.size(); ++pos) {
        const char ch = line[pos];
        switch (state) {
        case State::BetweenArguments:
        case State::InArgument:
        case State::AfterComma:
        case State::AfterParenthesis:
            state = Unquoted(state, ch, pos);
            break;
        case State::SingleQuoted:
            if (ch == '\'') {
                // Going to InArgument even with no text collected makes '' a real, empty argument.
                state = State::InArgument;
            } else {
                curarg += ch;
            }
            break;
        case State::DoubleQuoted:
            if (ch == '"') {
                state = State::InArgument;
            } else if (ch == '\\') {
                state = State::EscapedInDoubleQuotes;
            } else {
                curarg += ch;
            }
            break;
        case State::Escaped:
            curarg += ch;
            state = State::InArgument;
            break;
        case State::EscapedInDoubleQuotes:
            // Inside double quotes a backslash escapes only a quote or another backslash; before
            // other characters it is kept.
            if (ch != '"' && ch != '\\') curarg += '\\';
            curarg += ch;
            state = State::DoubleQuoted;
            break;
        // Queries can be chained: in "getblock(h)[tx][0]" the second works on what the first
        // picked. Another character delivers the result and is then read again as ordinary input.
        case State::CommandExecuted:
            if (ch == '[') {
                curarg.clear();
                state = State::ResultQuery;
            } else {
                DeliverResult(pos);
                state = Unquoted(State::BetweenArguments, ch, pos);
            }
            break;
        case State::ResultQuery:
            if (ch == '[') {
                curarg.clear();
            } else if (ch == ']') {
                // Empty brackets leave the result unchanged.
                if (fExecute && !curarg.empty()) lastResult = ApplyQuery(lastResult, curarg);
                curarg.clear();
                state = State::CommandExecuted;
            } else {
                curarg += ch;
            }
            break;
        }
    }

    if (fFilter) {
        // A command run by the last newline has no following character to deliver it, so its level
        // is closed here to record its span.
        if (state == State::CommandExecuted) CloseLevel(line.size());
        std::string filtered = line.substr(0, line.size() - 1);
        // Back to front, so that a replacement does not shift the spans still to come.
        // "walletpassphrase pw 60" has the span 16 to 23, which replace cuts at the end of the
        // text, giving the name and the marker.
        for (auto it = filter_ranges.rbegin(); it != filter_ranges.rend(); ++it) {
            if (it->first > filtered.size()) continue;
            filtered.replace(it->first, it->second - it->first, FILTER_MARKER);
        }
        *pstrFilteredOut = std::move(filtered);
    }

    switch (state) {
    // This result was not delivered yet; in the next two cases a finished call has already written
    // its own through output.
    case State::CommandExecuted:
        strResult = ResultText(lastResult);
        return true;
    case State::BetweenArguments:
    case State::InArgument:
        return true;
    // An open quote or an unclosed result query ends here.
    default:
        return false;
    }
}

} // namespace

bool RPCParseCommandLine(std::string& strResult, const std::string& strCommand, bool fExecute,
                         std::string* pstrFilteredOut)
{
    return CommandLineParser(fExecute, pstrFilteredOut != nullptr).Parse(strResult, strCommand, pstrFilteredOut);
}
