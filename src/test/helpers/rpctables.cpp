// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/rpctables.h>

#include <rpc/server.h>

#include <set>

void RegisterRpcTablesOnce(std::initializer_list<void (*)(CRPCTable&)> registrars)
{
    static std::set<void (*)(CRPCTable&)> done;
    for (void (*reg)(CRPCTable&) : registrars) {
        if (done.insert(reg).second) reg(tableRPC);
    }
    if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
}
