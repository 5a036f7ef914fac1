// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_REGISTER_H
#define VESTRALON_RPC_REGISTER_H

// The registration functions of the command tables. Each appends the rows
// of its table, in table order, to the given RPC table with appendCommand
// and ignores the result (a name already present, or a server already
// running, leaves the table unchanged). Start-up calls them once, on the
// start-up thread, before the RPC server starts.

class CRPCTable;

// rpc/blockchain.cpp
void RegisterBlockchainRPCCommands(CRPCTable& tableRPC);
// rpc/net.cpp
void RegisterNetRPCCommands(CRPCTable& tableRPC);
// rpc/misc.cpp
void RegisterMiscRPCCommands(CRPCTable& tableRPC);
// rpc/mining.cpp
void RegisterMiningRPCCommands(CRPCTable& tableRPC);
// rpc/rawtransaction.cpp
void RegisterRawTransactionRPCCommands(CRPCTable& tableRPC);
// wallet/rpcwallet.cpp; does nothing with -disablewallet.
void RegisterWalletRPCCommands(CRPCTable& tableRPC);

// The five node tables in their fixed order: block chain, network, utility,
// mining, raw transactions. The wallet table is registered after them, by
// its own function.
inline void RegisterAllCoreRPCCommands(CRPCTable& t)
{
    RegisterBlockchainRPCCommands(t);
    RegisterNetRPCCommands(t);
    RegisterMiscRPCCommands(t);
    RegisterMiningRPCCommands(t);
    RegisterRawTransactionRPCCommands(t);
}

#endif // VESTRALON_RPC_REGISTER_H
