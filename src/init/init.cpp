// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <init/init.h>

#include <common/netaddress.h>
#include <compat/dirlock.h>
#include <compat/fileops.h>
#include <compat/sanity.h>
#include <compat/signals.h>
#include <key/key.h>
#include <net/net.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/ui_interface.h>

#include <boost/filesystem.hpp>

#include <exception>
#include <new>

int nUserMaxConnections = DEFAULT_MAX_PEER_CONNECTIONS;
int nMaxConnections = DEFAULT_MAX_PEER_CONNECTIONS;
int nFD = 0;
int nMaxRPCConnections = 0;
ServiceFlags nLocalServices = NODE_NETWORK;
std::unique_ptr<ECCVerifyHandle> globalVerifyHandle;

namespace {
unsigned int g_processStartMask = 022;
bool g_haveStartMask = false;
} // namespace

void RestrictFileCreationMask()
{
    const unsigned int previous = SetFileCreationMask(077);
    if (!g_haveStartMask) {
        g_processStartMask = previous;
        g_haveStartMask = true;
    }
}

void InitLogging()
{
    fPrintToConsole = GetBoolArg("-printtoconsole", false);
    fLogTimestamps = GetBoolArg("-logtimestamps", DEFAULT_LOGTIMESTAMPS);
    fLogTimeMicros = GetBoolArg("-logtimemicros", DEFAULT_LOGTIMEMICROS);
    fLogIPs = GetBoolArg("-logips", DEFAULT_LOGIPS);

    LogPrintf("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    LogPrintf("Vestralon version %s\n", FormatFullVersion());
}

void HandleSIGTERM(int)
{
    fRequestShutdown = true;
}

void HandleSIGHUP(int)
{
    fReopenDebugLog = true;
}

void new_handler_terminate()
{
    // A failing allocation in the log line below must not come back here.
    std::set_new_handler(std::terminate);
    LogPrintf("Error: Out of memory. Terminating.\n");
    std::terminate();
}

bool AppInitBasicSetup()
{
    // Wallets, the RPC cookie and the logs must never be readable by other
    // users; -sysperms keeps the mask the process was started with.
    if (GetBoolArg("-sysperms", false)) {
        if (g_haveStartMask) SetFileCreationMask(g_processStartMask);
    } else {
        RestrictFileCreationMask();
    }

    if (!SetupNetworking())
        return InitError("Initializing networking failed");

    if (!InstallProcessSignalHandlers(HandleSIGTERM, HandleSIGHUP))
        LogPrintf("%s: could not install every signal handler\n", __func__);

    std::set_new_handler(new_handler_terminate);
    return true;
}

bool InitSanityCheck()
{
    if (!ECC_InitSanityCheck())
        return InitError("Elliptic curve cryptography sanity check failure. Aborting.");
    if (!glibc_sanity_test() || !glibcxx_sanity_test()) return false;
    return true;
}

bool AppInitSanityChecks()
{
    ECC_Start();
    globalVerifyHandle.reset();
    globalVerifyHandle.reset(new ECCVerifyHandle());

    if (!InitSanityCheck())
        return InitError(strprintf(_("Initialization sanity check failed. %s is shutting down."), _("Vestralon Core")));

    // Only a probe: a second instance fails here, before anything is opened;
    // the main sequence takes the lock for good.
    return LockDataDirectory(true);
}

std::string ResolveErrMsg(const char* const optname, const std::string& strBind)
{
    return strprintf(_("Cannot resolve -%s address: '%s'"), optname, strBind);
}

bool LockDataDirectory(bool probeOnly)
{
    // The lock belongs to this object's descriptor for the life of the
    // process. The file is created by that descriptor and never opened a
    // second time: closing any other descriptor of it would drop the lock.
    static std::unique_ptr<FileLock> lock;
    static bool held = false;

    const std::string strLockError = _("Cannot obtain a lock on data directory %s. %s is probably already running.");
    // Any other reason than another process: the folder and the system's
    // reason (a read-only folder, another user's), without the guess.
    const auto unusable = [](const std::string& dir, const std::string& reason) {
        return InitError(strprintf(_("Cannot obtain a lock on data directory %s: %s. %s must be able to create "
                                     "and write files there: check the folder's owner and permissions, or "
                                     "choose another folder with -datadir."),
                                   dir, reason, _("Vestralon Core")));
    };
    std::string strDataDir;
    try {
        strDataDir = GetDataDir().string();
    } catch (const boost::filesystem::filesystem_error& e) {
        // The network's folder could not be created (an unwritable data
        // directory).
        return unusable(e.path1().string(), e.code().message());
    }
    // An unusable -datadir gives the empty path; ".lock" must then not land
    // in the working directory.
    if (strDataDir.empty()) return unusable(strDataDir, "No such directory");
    if (!lock) lock.reset(new FileLock((GetDataDir() / ".lock").string()));

    // A record lock this process holds would also "succeed" again; a probe
    // must then not release it.
    if (held) return true;

    bool busy = false;
    std::string error;
    if (!lock->TryLock(busy, error)) {
        if (busy) return InitError(strprintf(strLockError, strDataDir, _("Vestralon Core")));
        // The folder may be fine and the lock file itself what is wrong.
        boost::system::error_code ec;
        const boost::filesystem::path lockFile = GetDataDir() / ".lock";
        if (boost::filesystem::is_directory(lockFile, ec))
            return InitError(strprintf(_("Cannot obtain a lock on data directory %s: its lock file %s is a folder. "
                                         "Remove that folder (%s makes the file anew) or choose another folder with "
                                         "-datadir."),
                                       strDataDir, lockFile.string(), _("Vestralon Core")));
        return unusable(strDataDir, error);
    }
    if (probeOnly)
        lock->Unlock();
    else
        held = true;
    return true;
}

bool Bind(CConnman& connman, const CService& addr, unsigned int flags)
{
    if (!(flags & BIND_EXPLICIT) && IsLimited(addr)) return false;
    std::string strError;
    if (!connman.BindListenPort(addr, strError, (flags & BIND_WHITELIST) != 0)) {
        if (flags & BIND_REPORT_ERROR) return InitError(strError);
        return false;
    }
    return true;
}
