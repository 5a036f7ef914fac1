// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/jsonrpc.h>

#include <compat/fileops.h>
#include <support/cleanse.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strencodings.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <fstream>

const char* const COOKIEAUTH_USER = "__cookie__";
const char* const COOKIEAUTH_FILE = ".cookie";

namespace {

// The password is read by local clients of the same user only.
constexpr unsigned int COOKIE_FILE_MODE = 0600;
constexpr int COOKIE_SIZE = 32;

} // namespace

void JSONRPCRequest::parse(const UniValue& valRequest)
{
    if (!valRequest.isObject()) {
        throw JSONRPCError(RPC_ERR_INVALID_REQUEST, "Invalid Request object");
    }
    id = find_value(valRequest, "id");

    const UniValue& valMethod = find_value(valRequest, "method");
    if (valMethod.isNull()) {
        throw JSONRPCError(RPC_ERR_INVALID_REQUEST, "Missing method");
    }
    if (!valMethod.isStr()) {
        throw JSONRPCError(RPC_ERR_INVALID_REQUEST, "Method must be a string");
    }
    strMethod = valMethod.get_str();
    // getblocktemplate is polled by miners and would flood the log.
    if (strMethod != "getblocktemplate") {
        LogPrint("rpc", "ThreadRPCServer method=%s\n", SanitizeString(strMethod));
    }

    const UniValue& valParams = find_value(valRequest, "params");
    if (valParams.isArray() || valParams.isObject()) {
        params = valParams;
    } else if (valParams.isNull()) {
        params = UniValue(UniValue::VARR);
    } else {
        throw JSONRPCError(RPC_ERR_INVALID_REQUEST, "Params must be an array or object");
    }
}

UniValue JSONRPCError(int code, const std::string& message)
{
    UniValue error(UniValue::VOBJ);
    error.pushKV("code", code);
    error.pushKV("message", message);
    return error;
}

UniValue JSONRPCReplyObj(const UniValue& result, const UniValue& error, const UniValue& id)
{
    UniValue reply(UniValue::VOBJ);
    if (!error.isNull()) {
        reply.pushKV("result", NullUniValue);
    } else {
        reply.pushKV("result", result);
    }
    reply.pushKV("error", error);
    reply.pushKV("id", id);
    return reply;
}

std::string JSONRPCReply(const UniValue& result, const UniValue& error, const UniValue& id)
{
    return JSONRPCReplyObj(result, error, id).write() + "\n";
}

UniValue JSONRPCRequestObj(const std::string& strMethod, const UniValue& params, const UniValue& id)
{
    UniValue request(UniValue::VOBJ);
    request.pushKV("method", strMethod);
    request.pushKV("params", params);
    request.pushKV("id", id);
    return request;
}

namespace {
// The cookie this process wrote and where, until it removes it: only that
// file is ever removed, so a process that never served (a start refused at
// the data-directory lock) leaves the running instance's cookie alone.
std::string g_writtenCookie;
boost::filesystem::path g_writtenCookiePath;
} // namespace

boost::filesystem::path GetAuthCookieFile()
{
    boost::filesystem::path path(GetArg("-rpccookiefile", COOKIEAUTH_FILE));
    // On Linux a path is complete when it is absolute (there is no drive).
    if (!path.is_absolute()) path = GetDataDir() / path;
    return path;
}

bool GenerateAuthCookie(std::string* cookie_out)
{
    unsigned char rand_pwd[COOKIE_SIZE];
    GetRandBytes(rand_pwd, COOKIE_SIZE);
    std::string cookie = std::string(COOKIEAUTH_USER) + ":" + HexStr(rand_pwd, rand_pwd + COOKIE_SIZE);
    memory_cleanse(rand_pwd, sizeof(rand_pwd));

    const boost::filesystem::path filepath = GetAuthCookieFile();
    // Never truncate and rewrite an existing file: truncation keeps its
    // permissions and follows a symbolic link. Remove it and create anew.
    boost::system::error_code ec;
    boost::filesystem::remove(filepath, ec);
    if (!FileCreateNew(filepath.string().c_str(), cookie.data(), cookie.size(), COOKIE_FILE_MODE)) {
        const int err = errno;
        LogPrintf("Unable to open cookie authentication file %s for writing\n", filepath.string());
        memory_cleanse(&cookie[0], cookie.size());
        errno = err;
        return false;
    }
    LogPrintf("Generated RPC authentication cookie %s\n", filepath.string());
    if (cookie_out) *cookie_out = cookie;
    if (!g_writtenCookie.empty()) memory_cleanse(&g_writtenCookie[0], g_writtenCookie.size());
    g_writtenCookie = cookie;
    g_writtenCookiePath = filepath;
    memory_cleanse(&cookie[0], cookie.size());
    return true;
}

bool GetAuthCookie(std::string* cookie_out)
{
    std::ifstream file(GetAuthCookieFile().string());
    if (!file.is_open()) return false;
    std::string cookie;
    std::getline(file, cookie);
    if (cookie_out) *cookie_out = cookie;
    return true;
}

void DeleteAuthCookie()
{
    if (g_writtenCookie.empty()) return;
    try {
        // Another instance may have replaced the file since (after this one
        // stopped serving): its cookie stays.
        std::string current;
        {
            std::ifstream file(g_writtenCookiePath.string());
            if (file.is_open()) std::getline(file, current);
        }
        if (current == g_writtenCookie) boost::filesystem::remove(g_writtenCookiePath);
        if (!current.empty()) memory_cleanse(&current[0], current.size());
    } catch (const boost::filesystem::filesystem_error& e) {
        LogPrintf("%s: Unable to remove random auth cookie file: %s\n", __func__, e.what());
    }
    memory_cleanse(&g_writtenCookie[0], g_writtenCookie.size());
    g_writtenCookie.clear();
    g_writtenCookiePath.clear();
}
