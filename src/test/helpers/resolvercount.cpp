// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/resolvercount.h>

#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<ResolverCall> g_calls;

typedef int (*GetAddrInfoFn)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

} // namespace

// Linked into the program, this definition comes before the C library's
// for every caller in the program; the library's is found behind it.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.push_back({node ? node : "", hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0});
    }
    static const GetAddrInfoFn next = reinterpret_cast<GetAddrInfoFn>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!next) return EAI_SYSTEM;
    return next(node, service, hints, res);
}

std::vector<ResolverCall> ResolverCalls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

void ClearResolverCalls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}
