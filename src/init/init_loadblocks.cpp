// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block-database loading at start-up: the old block-file layout, the split
// of the -dbcache budget, the load loop with its rebuild question, and the
// saved fee estimates.

#include <init/init.h>
#include <init/init_stages.h>

#include <common/chainparams.h>
#include <node/policy/fees.h>
#include <node/dbwrapper.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/blockchange.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/timedata.h>
#include <util/ui_interface.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>

CacheSizes ComputeCacheSizes(int64_t dbcacheMiB, bool txindex)
{
    CacheSizes sizes;
    // Clamped in MiB first: shifting a negative or huge option value would
    // be undefined.
    int64_t total = std::min(std::max(dbcacheMiB, int64_t(nMinDbCache)), int64_t(nMaxDbCache)) << 20;
    sizes.blockTree = std::min(total / 8, txindex ? int64_t(1024) << 20 : int64_t(2) << 20);
    total -= sizes.blockTree;
    sizes.coinsDB = std::min({total / 2, (total / 4) + (int64_t(8) << 20), int64_t(8) << 20});
    total -= sizes.coinsDB;
    sizes.coinsTip = total;
    return sizes;
}

void LogCacheSizes(const CacheSizes& sizes, int64_t maxMempoolBytes)
{
    const double MiB = 1.0 / 1048576;
    LogPrintf("Cache configuration:\n");
    LogPrintf("* Using %.1fMiB for block index database\n", sizes.blockTree * MiB);
    LogPrintf("* Using %.1fMiB for chain state database\n", sizes.coinsDB * MiB);
    LogPrintf("* Using %.1fMiB for in-memory UTXO set (plus up to %.1fMiB of unused mempool space)\n",
        sizes.coinsTip * MiB, maxMempoolBytes * MiB);
}

bool LinkOldBlockFiles()
{
    namespace fs = boost::filesystem;
    const fs::path blocksDir = GetDataDir() / "blocks";
    boost::system::error_code ec;
    if (fs::exists(blocksDir, ec)) return false;
    fs::create_directories(blocksDir);
    bool linked = false;
    for (unsigned int i = 1; i < 10000; i++) {
        const fs::path source = GetDataDir() / strprintf("blk%04u.dat", i);
        if (!fs::exists(source)) break;
        const fs::path dest = blocksDir / strprintf("blk%05u.dat", i - 1);
        try {
            fs::create_hard_link(source, dest);
            LogPrintf("Hardlinked %s -> %s\n", source.string(), dest.string());
            linked = true;
        } catch (const fs::filesystem_error& e) {
            // Files not linked are not imported; peers supply their blocks.
            LogPrintf("Error hardlinking blk%04u.dat: %s\n", i, e.what());
            break;
        }
    }
    return linked;
}

void ReadFeeEstimatesFile()
{
    const boost::filesystem::path path = GetDataDir() / FEE_ESTIMATES_FILENAME;
    CAutoFile est_filein(std::fopen(path.string().c_str(), "rb"), SERTYPE_DISK, CLIENT_VERSION);
    // A damaged or too new file only costs the estimator's own log line.
    if (!est_filein.IsNull()) mempool.ReadFeeEstimates(est_filein);
    fFeeEstimatesInitialized = true;
}

namespace {

// NO_ACCESS: a database file this user may not open or change, which no
// rebuild mends (strLoadError names it).
enum class LoadResult { OK, FAILED, WRONG_GENESIS, NO_ACCESS };

// Opens pblocktree and pcoinsdbview. A rebuild (fReindex, or one an earlier
// start began and did not get past its wipe) wipes both in an order that
// leaves a mark on the disk at every moment, so that a start killed at any
// point is followed by one that begins the rebuild again, with no question:
//   1. the mark "wiping" in the block-tree database, synced, before anything
//      goes (an index that does not open has nothing to keep);
//   2. the chain state, wiped, then given its own rebuild mark, synced;
//   3. in prune mode the undo files and the block files a reindex could not
//      read in order;
//   4. the block-tree database, wiped, then given the mark "reading the
//      block files", synced;
//   5. the chain state's mark erased, synced.
// From then on the start is a reindex whose progress each flush writes, and
// a start after a kill goes on from there. A chain state ahead of a wiped
// index, which no start can use, never arises: the index goes last.
void OpenBlockDatabases(const CacheSizes& sizes, bool fReindexChainState)
{
    std::unique_ptr<CBlockTreeDB> blocktree;
    bool fRebuild = fReindex;
    const auto beginAgain = [&fRebuild] {
        LogPrintf("A rebuild of the block database was begun and not finished: beginning it again\n");
        fRebuild = true;
    };
    try {
        blocktree.reset(new CBlockTreeDB(sizes.blockTree, false, false));
        if (!fRebuild && blocktree->ReadReindexWiping()) beginAgain();
    } catch (const dbwrapper_error& e) {
        // Decided below: the chain state may say that a wipe of this
        // database was under way.
        LogPrintf("The block index does not open: %s\n", e.what());
    }
    if (!fRebuild) {
        // Read before -reindex-chainstate wipes the chain state, which it
        // may do on a chain state that does not even open.
        std::unique_ptr<CCoinsViewDB> coinsdb;
        try {
            coinsdb.reset(new CCoinsViewDB(sizes.coinsDB, false, false));
        } catch (const dbwrapper_error&) {
            if (!fReindexChainState) throw;
        }
        if (coinsdb && coinsdb->ReadRebuilding()) {
            beginAgain();
        } else {
            if (fReindexChainState) {
                coinsdb.reset();
                coinsdb.reset(new CCoinsViewDB(sizes.coinsDB, false, true));
            }
            // Not a rebuild: an index that did not open is the load's error.
            if (!blocktree) blocktree.reset(new CBlockTreeDB(sizes.blockTree, false, false));
            pblocktree = blocktree.release();
            pcoinsdbview = coinsdb.release();
            return;
        }
    }
    fReindex = true;
    if (blocktree) blocktree->WriteReindexWiping();
    {
        std::unique_ptr<CCoinsViewDB> coinsdb(new CCoinsViewDB(sizes.coinsDB, false, true));
        coinsdb->WriteRebuilding(true);
        if (fPruneMode) CleanupBlockRevFiles();
        blocktree.reset();
        blocktree.reset(new CBlockTreeDB(sizes.blockTree, false, true));
        blocktree->WriteReindexing(true, true);
        coinsdb->WriteRebuilding(false);
        pcoinsdbview = coinsdb.release();
    }
    pblocktree = blocktree.release();
}

// One attempt of the load loop: replaces the databases and views, loads and
// checks the chain. On FAILED strLoadError says why.
LoadResult LoadAttempt(const CChainParams& chainparams, const CacheSizes& sizes, bool fReindexChainState, std::string& strLoadError)
{
    try {
        UnloadBlockIndex();
        delete pcoinsTip;
        pcoinsTip = nullptr;
        delete pcoinsdbview;
        pcoinsdbview = nullptr;
        delete pcoinscatcher;
        pcoinscatcher = nullptr;
        delete pblocktree;
        pblocktree = nullptr;

        OpenBlockDatabases(sizes, fReindexChainState);
        pcoinscatcher = new CCoinsViewErrorCatcher(pcoinsdbview);
        pcoinsTip = new CCoinsViewCache(pcoinscatcher);

        if (!LoadBlockIndex(chainparams)) {
            strLoadError = _("Error loading block database");
            return LoadResult::FAILED;
        }
        if (!mapBlockIndex.empty() && mapBlockIndex.count(chainparams.GetConsensus().hashGenesisBlock) == 0)
            return LoadResult::WRONG_GENESIS;
        if (!InitBlockIndex(chainparams)) {
            strLoadError = _("Error initializing block database");
            return LoadResult::FAILED;
        }
        if (fTxIndex != GetBoolArg("-txindex", DEFAULT_TXINDEX)) {
            strLoadError = _("You need to rebuild the database using -reindex-chainstate to change -txindex");
            return LoadResult::FAILED;
        }
        if (fHavePruned && !fPruneMode) {
            strLoadError = _("You need to rebuild the database using -reindex to go back to unpruned mode.  This will redownload the entire blockchain");
            return LoadResult::FAILED;
        }
        if (!fReindex && chainActive.Tip() != nullptr) {
            uiInterface.InitMessage(_("Rewinding blocks..."));
            if (!RewindBlockIndex(chainparams)) {
                strLoadError = _("Unable to rewind the database to a pre-fork state. You will need to redownload the blockchain");
                return LoadResult::FAILED;
            }
        }
        uiInterface.InitMessage(_("Verifying blocks..."));
        if (fHavePruned && GetArg("-checkblocks", DEFAULT_CHECKBLOCKS) > MIN_BLOCKS_TO_KEEP)
            LogPrintf("Prune: pruned datadir may not have more than %d blocks; only checking available blocks\n", MIN_BLOCKS_TO_KEEP);
        {
            LOCK(cs_main);
            const CBlockIndex* tip = chainActive.Tip();
            RPCNotifyBlockChange(true, tip);
            if (tip && tip->nTime > GetAdjustedTime() + 2 * 60 * 60) {
                strLoadError = _("The block database contains a block which appears to be from the future. "
                                 "This may be due to your computer's date and time being set incorrectly. "
                                 "Only rebuild the block database if you are sure that your computer's date and time are correct");
                return LoadResult::FAILED;
            }
        }
        if (!CVerifyDB().VerifyDB(chainparams, pcoinsdbview, (int)GetArg("-checklevel", DEFAULT_CHECKLEVEL),
                (int)GetArg("-checkblocks", DEFAULT_CHECKBLOCKS))) {
            strLoadError = _("Corrupted block database detected");
            return LoadResult::FAILED;
        }
    } catch (const dbwrapper_access_error& e) {
        strLoadError = strprintf(_("Cannot open %s: %s. %s must be able to read and write its files there: "
                                   "check the owner and permissions of the file and its folder."),
                                 e.File(), e.Reason(), _("Vestralon Core"));
        return LoadResult::NO_ACCESS;
    } catch (const std::exception& e) {
        if (fDebug) LogPrintf("%s\n", e.what());
        strLoadError = _("Error opening block database");
        return LoadResult::FAILED;
    }
    return LoadResult::OK;
}

} // namespace

bool LoadBlockDatabase(const CChainParams& chainparams, const CacheSizes& sizes, bool fReindexChainState)
{
    while (true) {
        const bool fRebuild = fReindex;
        std::string strLoadError;
        uiInterface.InitMessage(_("Loading block index..."));
        const int64_t nStart = GetTimeMillis();
        const LoadResult result = LoadAttempt(chainparams, sizes, fReindexChainState, strLoadError);
        if (result == LoadResult::WRONG_GENESIS)
            return InitError(_("Incorrect or no genesis block found. Wrong datadir for network?"));
        if (result == LoadResult::NO_ACCESS) return InitError(strLoadError);
        if (result == LoadResult::OK) {
            if (ShutdownRequested()) {
                LogPrintf("Shutdown requested. Exiting.\n");
                return false;
            }
            LogPrintf(" block index %15dms\n", GetTimeMillis() - nStart);
            return true;
        }
        if (fRebuild) return InitError(strLoadError);
        const bool fRebuildNow = uiInterface.ThreadSafeQuestionBox(
            strLoadError + ".\n\n" + _("Do you want to rebuild the block database now?"),
            strLoadError + ".\nPlease restart with -reindex to recover.",
            "", STYLE_MSG_ERROR | STYLE_BUTTON_ABORT);
        if (!fRebuildNow) {
            LogPrintf("Aborted block database rebuild. Exiting.\n");
            return false;
        }
        fReindex = true;
        fRequestShutdown = false;
    }
}
