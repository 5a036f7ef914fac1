// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The two stopping phases of the node: Interrupt wakes every loop that
// could block, Shutdown (after the caller joined the thread group) stops
// the remaining services and tears the process-wide objects down in order,
// writing the node's state on the way. Every step checks that its object
// exists, so a start-up that stopped part-way shuts down without writing
// files it never opened.

#include <init/init.h>
#include <init/init_stages.h>

#include <http/httprpc.h>
#include <http/httpserver.h>
#include <http/rest.h>
#include <key/key.h>
#include <net/mapport.h>
#include <net/net.h>
#include <net/net_processing.h>
#include <net/torcontrol.h>
#include <node/coins.h>
#include <node/policy/fees.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <rpc/server.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/sync.h>
#include <util/tracethread.h>
#include <util/ui_interface.h>
#include <wallet/db.h>
#include <wallet/wallet.h>
#include <zmq/zmqnotificationinterface.h>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <cerrno>
#include <cstdio>
#include <mutex>

std::unique_ptr<PeerLogicValidation> peerLogic;
CCoinsViewDB* pcoinsdbview = nullptr;
CCoinsViewErrorCatcher* pcoinscatcher = nullptr;
CZMQNotificationInterface* pzmqNotificationInterface = nullptr;
bool fFeeEstimatesInitialized = false;

void Interrupt(boost::thread_group& threadGroup)
{
    InterruptHTTPServer();
    InterruptHTTPRPC();
    InterruptRPC();
    InterruptREST();
    InterruptTorControl();
    if (g_connman) g_connman->Interrupt();
    threadGroup.interrupt_all();
}

namespace {

// Writes the fee estimates beside the chain state: under a temporary name,
// flushed to the disk and renamed over the old file, so that a loss of power
// leaves the old estimates or the new ones, never a torn file. A file that
// cannot be written is logged and skipped: losing the estimates only means
// the node learns them again.
void WriteFeeEstimatesFile()
{
    const boost::filesystem::path path = GetDataDir() / FEE_ESTIMATES_FILENAME;
    const boost::filesystem::path pathNew = path.string() + ".new";
    CAutoFile est_fileout(std::fopen(pathNew.string().c_str(), "wb"), SERTYPE_DISK, CLIENT_VERSION);
    if (est_fileout.IsNull() || !mempool.WriteFeeEstimates(est_fileout) || !FileCommit(est_fileout.Get()) ||
        ::fclose(est_fileout.release()) != 0 || !RenameOver(pathNew, path) || !DirectoryCommit(path.parent_path())) {
        const int nErr = errno;
        LogPrintf("%s\n", DiskWriteFailure(strprintf("%s: Failed to write fee estimates to %s", "Shutdown", path.string()),
                                           nErr, path.string()));
    }
}

} // namespace

bool Shutdown()
{
    LogPrintf("%s: In progress...\n", __func__);
    // Created at the first call; try-locked so that a second thread arriving
    // while the first is inside returns at once instead of waiting.
    static std::recursive_mutex cs_Shutdown;
    std::unique_lock<std::recursive_mutex> lockShutdown(cs_Shutdown, std::try_to_lock);
    if (!lockShutdown.owns_lock()) return true;

    RenameThread("korvane-shutoff");
    // Wakes RPC long polls that watch the pool's update counter.
    mempool.AddTransactionsUpdated(1);

    StopHTTPRPC();
    StopREST();
    StopRPC();
    StopHTTPServer();
    if (pwalletMain) pwalletMain->Flush(false);
    MapPort(false);

    if (peerLogic) {
        UnregisterValidationInterface(peerLogic.get());
        peerLogic.reset();
    }
    // Null first, so nothing reaches the manager while its destructor stops
    // its threads and writes peers.dat and banlist.dat.
    std::unique_ptr<CConnman> connman = std::move(g_connman);
    connman.reset();
    StopTorControl();
    UnregisterNodeSignals(GetNodeSignals());

    if (fDumpMempoolLater) DumpMempool();

    if (fFeeEstimatesInitialized) {
        WriteFeeEstimatesFile();
        fFeeEstimatesInitialized = false;
    }

    bool fFlushed = true;
    {
        LOCK(cs_main);
        if (pcoinsTip != nullptr && !FlushStateToDisk()) {
            LogPrintf("%s: the chain state could not be written to disk\n", __func__);
            fFlushed = false;
        }
        delete pcoinsTip;
        pcoinsTip = nullptr;
        delete pcoinscatcher;
        pcoinscatcher = nullptr;
        delete pcoinsdbview;
        pcoinsdbview = nullptr;
        delete pblocktree;
        pblocktree = nullptr;
    }
    if (pwalletMain && !pwalletMain->Flush(true)) {
        LogPrintf("%s: the wallet could not be written to disk; the next start recovers it from its logs\n", __func__);
        fFlushed = false;
        // Nothing else tells the user of a full disk here (debug.log may be
        // on it too).
        const std::string strShown = DiskFullUserMessage(bitdb.FlushFailure());
        if (!strShown.empty()) uiInterface.ThreadSafeMessageBox(strShown, "", STYLE_MSG_ERROR);
    }

    if (pzmqNotificationInterface) {
        UnregisterValidationInterface(pzmqNotificationInterface);
        delete pzmqNotificationInterface;
        pzmqNotificationInterface = nullptr;
    }
    UnregisterAllValidationInterfaces();
    delete pwalletMain;
    pwalletMain = nullptr;
    globalVerifyHandle.reset();
    ECC_Stop();
    LogPrintf("%s: done%s\n", __func__, fFlushed ? "" : " (the final flush failed)");
    return fFlushed;
}
