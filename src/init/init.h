// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_INIT_H
#define VESTRALON_INIT_H

// The node's start-up stages, in the order the core thread runs them:
//
//   InitLogging, InitParameterInteraction      (GUI thread, before the node)
//   AppInitBasicSetup                           process set-up
//   AppInitParameterInteraction                 option checks, derived globals
//   AppInitSanityChecks                         self tests, probe of the lock
//   AppInitMain                                 (the main sequence)
//
// Each App* stage returns false at its first fatal problem after reporting
// it once through InitError; nothing else reports it. None of the stages
// before AppInitMain writes anything into the data directory except the
// empty ".lock" file the probe needs.
//
// All of this runs on one thread before any node thread exists; the globals
// below are written without locks and only read afterwards.

#include <common/protocol.h>
#include <key/pubkey.h>

#include <cstdint>
#include <memory>
#include <string>

class CConnman;
class CService;

// ---- derived settings read by the main sequence ----
extern int nUserMaxConnections; // -maxconnections as given (default 125)
extern int nMaxConnections;     // after the descriptor and select() limits
extern int nFD;                 // descriptors the system grants
// RPC connections open at once: what the descriptors leave after the peers,
// the node's own files and the databases' open tables (at least
// MIN_RPC_CONNECTIONS)
extern int nMaxRPCConnections;
extern ServiceFlags nLocalServices; // NODE_NETWORK, plus NODE_BLOOM unless -peerbloomfilters=0
// Services outbound peers should offer: NODE_NETWORK, plus NODE_WITNESS when
// the chain has a witness deployment.
extern ServiceFlags nRelevantServices;

// Keeps the signature-verification context alive from the sanity checks
// until shutdown releases it (before ECC_Stop).
extern std::unique_ptr<ECCVerifyHandle> globalVerifyHandle;

// ---- defaults of the options that start-up reads (the help text prints them) ----
static const bool DEFAULT_LISTEN_ONION = true;
static const bool DEFAULT_PEERBLOOMFILTERS = true;
static const bool DEFAULT_PROXYRANDOMIZE = true;
static const uint64_t DEFAULT_MAX_UPLOAD_TARGET = 0;
static const bool DEFAULT_DISABLE_SAFEMODE = false;
static const bool DEFAULT_TESTSAFEMODE = false;
static const bool DEFAULT_STOPAFTERBLOCKIMPORT = false;
static const bool DEFAULT_LOGIPS = false;
static const bool DEFAULT_LOGTIMESTAMPS = true;
static const bool DEFAULT_LOGTIMEMICROS = false;
static const bool DEFAULT_REST_ENABLE = false;
static const unsigned int DEFAULT_MIN_RELAY_TX_FEE = 100000;
// The least automatic prune target, in MiB.
static const uint64_t MIN_PRUNE_TARGET_MIB = 550;

// ---- process set-up ----

// First call of a program entry, before options are read: remembers the
// process's file-creation mask and sets 077, so that nothing the process
// creates (data directory, wallet, cookie, logs) is readable by others.
// AppInitBasicSetup gives the remembered mask back with -sysperms.
void RestrictFileCreationMask();

// Sets the log flags from -printtoconsole, -logtimestamps, -logtimemicros
// and -logips, and logs the start banner (held in memory until the log file
// opens).
void InitLogging();

// Soft-sets the options implied by others (see the rules in init_params.cpp)
// and logs each soft-set that took effect. An explicit value always wins.
void InitParameterInteraction();

// File-creation mask (077 unless -sysperms), POSIX signal handlers (SIGTERM
// and SIGINT request shutdown, SIGHUP reopens debug.log, SIGPIPE ignored),
// networking, and the out-of-memory policy (log one line and terminate).
bool AppInitBasicSetup();

// Rejects invalid and removed options, warns about ignored ones, and
// computes the settings later stages read. Needs ParseParameters,
// ReadConfigFile and SelectParams to have run, and must run before the RPC
// server starts.
bool AppInitParameterInteraction();

// Starts the signing context, makes globalVerifyHandle, runs the self tests,
// and returns the result of a probe of the data-directory lock.
bool AppInitSanityChecks();

// The self tests: elliptic curve, C library, C++ library.
bool InitSanityCheck();

// The translated "Cannot resolve -%s address: '%s'".
std::string ResolveErrMsg(const char* const optname, const std::string& strBind);

// Signal handlers: atomic stores only.
void HandleSIGTERM(int);
void HandleSIGHUP(int);

// The new-handler: logs "Error: Out of memory. Terminating." and ends the
// process without shutdown.
[[noreturn]] void new_handler_terminate();

// ---- data-directory lock and listening sockets ----

// Takes (or with probeOnly only tests) the exclusive lock on ".lock" of the
// network data directory, creating the empty file when missing; its content
// is never touched. The lock object is made on the first call and kept for
// the life of the process: a held lock is never released by the program.
// False after InitError with "Cannot obtain a lock on data directory %s. %s
// is probably already running." when another process holds it; when the
// folder cannot be made or the lock file not opened or locked (a read-only
// folder, another user's), with a message that names the folder and the
// system's reason instead.
bool LockDataDirectory(bool probeOnly);

enum BindFlags {
    BIND_NONE = 0,
    BIND_EXPLICIT = (1U << 0),     // named by the user: bind even on a limited network
    BIND_REPORT_ERROR = (1U << 1), // show a failure with InitError
    BIND_WHITELIST = (1U << 2),    // peers accepted here are whitelisted
};

// Opens one listening socket on addr through the connection manager. False
// without a message when the network is limited and BIND_EXPLICIT is not
// set; false (after InitError with the manager's text when
// BIND_REPORT_ERROR) when binding fails.
bool Bind(CConnman& connman, const CService& addr, unsigned int flags);

// ---- option help text ----

enum HelpMessageMode {
    HMM_NODE = 0,
    HMM_GUI = 1,
};

// Every option the node accepts, grouped, with help and defaults; debug
// rows only with -help-debug. In HMM_GUI the -debug categories end with
// ", qt". No side effects.
std::string HelpMessage(HelpMessageMode mode);

// The rights notice, contribution, source, licence and credits lines shown
// by the about dialog; every web address is written between "<" and ">".
std::string LicenseInfo();

// ---- interrupt and shutdown (init_shutdown.cpp) ----

class CCoinsViewDB;
class CCoinsViewErrorCatcher;
class CZMQNotificationInterface;
class PeerLogicValidation;
namespace boost {
class thread_group;
}

// Process-wide objects the main sequence fills and Shutdown empties; each is
// null (false) before start-up and after Shutdown.
extern std::unique_ptr<PeerLogicValidation> peerLogic;
extern CCoinsViewDB* pcoinsdbview;             // bottom of the coins stack
extern CCoinsViewErrorCatcher* pcoinscatcher;  // between pcoinsdbview and pcoinsTip
extern CZMQNotificationInterface* pzmqNotificationInterface; // only with -zmqpub*
// Set once start-up passed the fee-estimates step (read or not): Shutdown
// then writes "fee_estimates.dat".
extern bool fFeeEstimatesInitialized;

// First stopping phase: wakes the HTTP and RPC servers, the connection
// manager and every thread of threadGroup. The caller joins threadGroup
// before calling Shutdown.
void Interrupt(boost::thread_group& threadGroup);

// Second phase: stops the remaining services and frees the objects above,
// pcoinsTip, pblocktree and pwalletMain, writing mempool.dat (when the
// import thread allowed it), fee_estimates.dat and the chain state. Safe
// after a partial start-up: only what exists is written or freed. A call
// while another thread is inside returns after logging its first line.
// False when the final flush of the chain state or of the wallet failed
// (logged and shown where it failed): what the node was given is then not
// all on disk, and the program ends with a failing exit code. True
// otherwise, also for the call that returns at once.
bool Shutdown();

// ---- block-database loading (init_loadblocks.cpp) ----

class CChainParams;

// The split of the -dbcache budget, in bytes.
struct CacheSizes {
    int64_t blockTree = 0; // block-index database (at most 2 MiB, 1024 MiB with -txindex)
    int64_t coinsDB = 0;   // chain-state database (at most 8 MiB)
    int64_t coinsTip = 0;  // the in-memory coins cache: all that is left
};
// dbcacheMiB is clamped to [nMinDbCache, nMaxDbCache] first.
CacheSizes ComputeCacheSizes(int64_t dbcacheMiB, bool txindex);
// The "Cache configuration:" lines; maxMempoolBytes only for the log.
void LogCacheSizes(const CacheSizes& sizes, int64_t maxMempoolBytes);

// When the network data directory has no "blocks" folder: creates it and
// hard-links the old top-level blk0001.dat, blk0002.dat, ... into it as
// blk00000.dat, blk00001.dat, ... (stopping at the first missing file or
// failed link). True when at least one link was made (the caller then
// reindexes). Throws when the folder cannot be created.
bool LinkOldBlockFiles();

// Reads "fee_estimates.dat" into the memory pool's estimator when it opens
// (a missing or damaged file is no error) and sets fFeeEstimatesInitialized.
void ReadFeeEstimatesFile();

// The load loop: (re)creates pblocktree, pcoinsdbview, pcoinscatcher and
// pcoinsTip, loads, rewinds and verifies the chain. On the first failure it
// asks through ThreadSafeQuestionBox whether to rebuild (style
// STYLE_MSG_ERROR | STYLE_BUTTON_ABORT); OK retries once with fReindex set.
// False after InitError (a failed rebuild, another network's block index),
// after a refused rebuild ("Aborted block database rebuild. Exiting.") or
// when shutdown was requested during the load. The objects stay in the
// globals in every outcome for Shutdown to delete.
bool LoadBlockDatabase(const CChainParams& chainparams, const CacheSizes& sizes, bool fReindexChainState);

// ---- the main sequence (init_main.cpp) ----

class CScheduler;

// Stages 1 to 17: the data-directory lock, debug.log, script-check workers,
// the scheduler thread, the RPC servers in warm-up (-server), the wallet
// check, the connection manager and its listening sockets, ZeroMQ, the block
// database, the fee estimates, the wallet, the import thread and the wait
// for a genesis block, the network threads and "Done loading". Every node
// thread it starts is added to threadGroup; scheduler must outlive them.
// False at the first failing stage (its message has been shown) or when a
// shutdown was requested meanwhile; what was started stays for the caller's
// Interrupt, join and Shutdown. Runs once per process, after
// AppInitBasicSetup, AppInitParameterInteraction and AppInitSanityChecks.
bool AppInitMain(boost::thread_group& threadGroup, CScheduler& scheduler);

// ---- start-up completion ----

// Waits until fHaveGenesis (set by BlockNotifyGenesisWait, which the caller
// connected to uiInterface.BlockTipUpdated when the chain had no tip) or
// until shutdown is requested, then disconnects BlockNotifyGenesisWait.
// True when a genesis block is there; false when shutdown ended the wait,
// so that start-up returns false instead of hanging.
bool WaitForGenesisBlock();

// Sets strSubVersion from CLIENT_NAME, CLIENT_VERSION and the -uacomment
// values. False after InitError when a comment holds characters outside the
// user-agent comment set, or when the whole string exceeds
// MAX_SUBVERSION_LENGTH bytes.
bool InitUserAgent();

#endif // VESTRALON_INIT_H
