// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <init/init_stages.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txdb.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/tracethread.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

std::atomic<bool> fDumpMempoolLater(false);

bool fHaveGenesis = false;
boost::mutex cs_GenesisWait;
boost::condition_variable condvar_GenesisWait;

namespace {

// Sets fImporting for its lifetime, however the scope is left.
struct CImportingNow {
    CImportingNow()
    {
        assert(fImporting == false);
        fImporting = true;
    }
    ~CImportingNow()
    {
        assert(fImporting == true);
        fImporting = false;
    }
};

// Imports one file of framed blocks; the import files are neither renamed
// nor deleted. Returns whether the file could be opened.
bool ImportFile(const CChainParams& chainparams, const boost::filesystem::path& path, const char* what)
{
    FILE* file = fopen(path.string().c_str(), "rb");
    if (!file) return false;
    LogPrintf("Importing %s...\n", what);
    LoadExternalBlockFile(chainparams, file);
    return true;
}

} // namespace

void ThreadImport(std::vector<boost::filesystem::path> vImportFiles)
{
    const CChainParams& chainparams = Params();
    RenameThread("korvane-loadblk");

    {
        CImportingNow imp;

        if (fReindex) {
            for (int nFile = 0;; ++nFile) {
                CDiskBlockPos pos(nFile, 0);
                if (!boost::filesystem::exists(GetBlockPosFilename(pos, "blk"))) break;
                FILE* file = OpenBlockFile(pos, true);
                if (!file) break;
                LogPrintf("Reindexing block file blk%05u.dat...\n", (unsigned int)nFile);
                LoadExternalBlockFile(chainparams, file, &pos);
            }
            // The rebuilt index and chain state exist only in memory until
            // written: clearing the record first would leave a node killed
            // before the next periodic write with an index it no longer
            // rebuilds. A failed write (disk full, database error) keeps
            // the record, so the next start reindexes again.
            CValidationState flushState;
            if (!FlushStateToDisk(flushState, FlushStateMode::Always)) {
                LogPrintf("Reindexing: could not write the rebuilt index (%s), shutting down\n",
                          flushState.GetRejectReason());
                StartShutdown();
                return;
            }
            pblocktree->WriteReindexing(false);
            fReindex = false;
            LogPrintf("Reindexing finished\n");
            // Writes the genesis block when no block file held one.
            InitBlockIndex(chainparams);
        }

        const boost::filesystem::path pathBootstrap = GetDataDir() / "bootstrap.dat";
        if (boost::filesystem::exists(pathBootstrap)) {
            if (ImportFile(chainparams, pathBootstrap, "bootstrap.dat")) {
                RenameOver(pathBootstrap, GetDataDir() / "bootstrap.dat.old");
            } else {
                LogPrintf("Warning: Could not open bootstrap file %s\n", pathBootstrap.string());
            }
        }

        for (const boost::filesystem::path& path : vImportFiles) {
            const std::string what = "blocks file " + path.string();
            if (!ImportFile(chainparams, path, what.c_str())) {
                LogPrintf("Warning: Could not open blocks file %s\n", path.string());
            }
        }

        CValidationState state;
        if (!ActivateBestChain(state, chainparams)) {
            LogPrintf("Failed to connect best block\n");
            StartShutdown();
        }

        if (GetBoolArg("-stopafterblockimport", false)) {
            LogPrintf("Stopping after block import\n");
            StartShutdown();
        }
    }

    // The wallet's unconfirmed transactions go back to the pool only now
    // that the chain state holds every stored block (those taken back
    // after a kill included): before, every payment that spends an output
    // of those blocks would be refused.
    if (pwalletMain && !fRequestShutdown) pwalletMain->ReacceptWalletTransactions();

    LoadMempool();
    fDumpMempoolLater = !fRequestShutdown;
}

void CleanupBlockRevFiles()
{
    std::map<std::string, boost::filesystem::path> mapBlockFiles;

    // Rev files go at once; block files are kept only in the unbroken run
    // from 00000, since a reindex reads them in order and stops at a gap.
    LogPrintf("Removing unusable blk?????.dat and rev?????.dat files for -reindex with -prune\n");
    const boost::filesystem::path blocksdir = GetDataDir() / "blocks";
    for (boost::filesystem::directory_iterator it(blocksdir); it != boost::filesystem::directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (!boost::filesystem::is_regular_file(it->status()) || name.length() != 12 || name.substr(8, 4) != ".dat") continue;
        if (name.substr(0, 3) == "blk") {
            mapBlockFiles[name.substr(3, 5)] = it->path();
        } else if (name.substr(0, 3) == "rev") {
            boost::filesystem::remove(it->path());
        }
    }

    int nContigCounter = 0;
    for (const auto& item : mapBlockFiles) {
        if (atoi(item.first.c_str()) == nContigCounter) {
            nContigCounter++;
            continue;
        }
        boost::filesystem::remove(item.second);
    }
}

void BlockNotifyCallback(bool initialSync, const CBlockIndex* pBlockIndex)
{
    if (initialSync || !pBlockIndex) return;

    std::string strCmd = GetArg("-blocknotify", "");
    boost::replace_all(strCmd, "%s", pBlockIndex->GetBlockHash().GetHex());
    std::thread(runCommand, strCmd).detach();
}

void BlockNotifyGenesisWait(bool /*initialSync*/, const CBlockIndex* pBlockIndex)
{
    if (pBlockIndex) {
        {
            boost::unique_lock<boost::mutex> lock(cs_GenesisWait);
            fHaveGenesis = true;
        }
        condvar_GenesisWait.notify_all();
    }
}

bool CCoinsViewErrorCatcher::GetCoins(const uint256& txid, CCoins& coins) const
{
    try {
        return CCoinsViewBacked::GetCoins(txid, coins);
    } catch (const std::runtime_error& e) {
        // Logged before the message is shown, so the cause is on record even
        // when no one can answer the message.
        LogPrintf("Error reading from database: %s\n", e.what());
        uiInterface.ThreadSafeMessageBox(_("Error reading from database, shutting down."), "", STYLE_MSG_ERROR);
        // Starting the shutdown would flush a cache that may now be wrong:
        // better to stop at once and let the next start recover.
        abort();
    }
}
