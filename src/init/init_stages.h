// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_INIT_STAGES_H
#define VESTRALON_INIT_STAGES_H

// Start-up pieces around the RPC server and the chain state, called by the
// main initialisation sequence and by Shutdown:
//
// - AppInitServers (with -server): connects the RPC hooks, then starts the
//   HTTP server, RPC, JSON-RPC over HTTP and (with -rest) REST.
// - ThreadImport: the body of the "loadblk" thread (reindex, bootstrap.dat,
//   -loadblock files, chain activation, the saved memory pool).
// - CleanupBlockRevFiles: before a reindex in prune mode.
// - BlockNotifyCallback / BlockNotifyGenesisWait: block-tip handlers for
//   -blocknotify and the wait for a genesis block.
// - CCoinsViewErrorCatcher: the coins view that ends the process on a
//   database read error.

#include <node/coins.h>

#include <boost/filesystem/path.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <vector>

class CBlockIndex;
class CRPCCommand;
namespace boost {
class thread_group;
}

// Whether Shutdown saves the memory pool: set by ThreadImport after it loaded
// the pool, to whether no shutdown had been requested by then.
extern std::atomic<bool> fDumpMempoolLater;

// A genesis block is connected; guarded by cs_GenesisWait, announced on
// condvar_GenesisWait by BlockNotifyGenesisWait.
extern bool fHaveGenesis;
extern boost::mutex cs_GenesisWait;
extern boost::condition_variable condvar_GenesisWait;

// True when every server started; false at the first that failed (each logs
// its own error; the caller shows the message). Servers already started are
// left running for Shutdown to stop. The thread group is not used.
bool AppInitServers(boost::thread_group& threadGroup);

// The RPC server hooks. OnRPCStarted ties RPCNotifyBlockChange to the block
// tip signal; OnRPCStopped unties it and wakes every waiting command and
// block-template long poll; OnRPCPreCommand refuses commands not allowed in
// safe mode (JSONRPCError RPC_ERR_SAFE_MODE, "Safe mode: <warning>") while
// GetWarnings("rpc") is not empty, unless -disablesafemode.
void OnRPCStarted();
void OnRPCStopped();
void OnRPCPreCommand(const CRPCCommand& cmd);

// The import thread's body. Interrupted by shutdown at the interruption
// points of block loading and chain activation (the exception leaves it with
// fImporting cleared, the pool not loaded and fDumpMempoolLater false).
void ThreadImport(std::vector<boost::filesystem::path> vImportFiles);

// Deletes every rev?????.dat of the blocks folder and every blk?????.dat
// after the first gap in the numbering from 00000. Other names are not
// touched. Throws boost::filesystem::filesystem_error when a deletion or the
// directory read fails.
void CleanupBlockRevFiles();

// Outside initial download and with a tip: runs -blocknotify, every "%s"
// replaced by the tip's hash, on a detached thread.
void BlockNotifyCallback(bool initialSync, const CBlockIndex* pBlockIndex);
// With a tip: sets fHaveGenesis and wakes the waiters.
void BlockNotifyGenesisWait(bool initialSync, const CBlockIndex* pBlockIndex);

// Between the chain-state database view and the coins cache. A read error
// of the database (std::runtime_error) is logged, shown as a blocking error
// message and ends the process with abort(); it never returns false for it.
class CCoinsViewErrorCatcher final : public CCoinsViewBacked
{
public:
    explicit CCoinsViewErrorCatcher(CCoinsView* view) : CCoinsViewBacked(view) {}
    bool GetCoins(const uint256& txid, CCoins& coins) const override;
};

#endif // VESTRALON_INIT_STAGES_H
