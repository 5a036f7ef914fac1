// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The saved memory pool, mempool.dat; doc/mempool-dat.md gives its layout.

#include <node/validation.h>

#include <consensus/validationstate.h>
#include <node/txmempool.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/serialize.h>
#include <util/shutdown.h>
#include <util/streams.h>
#include <util/time.h>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <vector>

namespace {

// Saves the memory pool to disk and restores it. DumpMempool copies entries and fee deltas under
// the pool's lock, then writes the version, an entry count, one record per transaction and the
// leftover deltas to a temporary file that is renamed into place. LoadMempool reads the same
// fields in the same order and puts each unexpired transaction through acceptance again. The two
// are mirror images, so a change to the fields or their order must be made in both.
const uint64_t MEMPOOL_DUMP_VERSION = 1;
// The file layer's version for the transactions' serialisation.
const int MEMPOOL_DUMP_STREAM_VERSION = 3000000;

// -mempoolexpiry in seconds, kept within range so that no product or
// difference below can overflow.
int64_t MempoolExpirySeconds()
{
    const int64_t hours = GetArg("-mempoolexpiry", int64_t(DEFAULT_MEMPOOL_EXPIRY));
    // Half the int64_t maximum, in hours: the product with 3600 stays at or below that half, which
    // leaves room for the subtraction from the current time.
    const int64_t maxHours = std::numeric_limits<int64_t>::max() / 2 / 3600;
    // With a timeout of zero, LoadMempool finds no entry time above nNow - 0, since times are
    // capped at nNow, so every saved transaction counts as expired.
    if (hours < 0) return 0;
    return (hours > maxHours ? maxHours : hours) * 3600;
}

void ApplyFeeDelta(const uint256& txid, CAmount nFeeDelta)
{
    mempool.PrioritiseTransaction(txid, txid.ToString(), 0, nFeeDelta);
}

} // namespace

bool LoadMempool()
{
    const int64_t nExpiryTimeout = MempoolExpirySeconds();
    FILE* filestr = fopen((GetDataDir() / "mempool.dat").string().c_str(), "rb");
    // The wrapper owns the handle from here on and closes it on every return path below.
    CAutoFile file(filestr, SERTYPE_DISK, MEMPOOL_DUMP_STREAM_VERSION);
    if (file.IsNull()) {
        LogPrintf("Failed to open mempool file from disk. Continuing anyway.\n");
        return false;
    }

    int64_t count = 0;
    int64_t skipped = 0;
    int64_t failed = 0;
    const int64_t nNow = GetTime();

    try {
        uint64_t version;
        file >> version;
        // Checked before any record is read, so an unknown layout leaves the pool and its deltas
        // untouched.
        if (version != MEMPOOL_DUMP_VERSION) return false;
        uint64_t num;
        file >> num;
        // A count of zero goes straight to the delta map; a count larger than the records present
        // ends in a read exception, caught below.
        while (num--) {
            SharedTransaction tx;
            int64_t nTime;
            int64_t nFeeDelta;
            file >> tx;
            file >> nTime;
            file >> nFeeDelta;

            // Applied before acceptance, so that the delta is in place when the transaction's fee
            // is judged. It also stays for a transaction that then proves expired or is rejected.
            if (nFeeDelta != 0) ApplyFeeDelta(tx->GetHash(), nFeeDelta);
            // A time from the future (a damaged file or a clock set back)
            // counts as now, so that the transaction still expires; the
            // comparison is written so that no addition can overflow.
            if (nTime > nNow) nTime = nNow;
            // With a timeout of 259200 seconds (72 hours) and nNow = 1000000, the limit is 740800:
            // an entry from 740800 is skipped, one from 740801 is tried.
            if (nTime > nNow - nExpiryTimeout) {
                // Taken per transaction, so other threads can get cs_main between two records of a
                // long import.
                LOCK(cs_main);
                CValidationState state;
                // Passing the saved nTime keeps the transaction's age; using the current time
                // would restart its expiry at each restart.
                AcceptToMemoryPoolWithTime(mempool, state, tx, true, nullptr, nTime, nullptr, false, 0);
                if (state.IsValid()) {
                    ++count;
                } else {
                    ++failed;
                }
            } else {
                ++skipped;
            }
            // Stopping here keeps what was already accepted, but leaves the trailing deltas
            // unread.
            if (ShutdownRequested()) return false;
        }
        std::map<uint256, CAmount> mapDeltas;
        file >> mapDeltas;
        for (const auto& i : mapDeltas) ApplyFeeDelta(i.first, i.second);
    } catch (const std::exception& e) {
        // Nothing is rolled back: transactions and deltas from the records before the error
        // remain.
        LogPrintf("Failed to deserialize mempool data on disk: %s. Continuing anyway.\n", e.what());
        return false;
    }

    LogPrintf("Imported mempool transactions from disk: %i successes, %i failed, %i expired\n", count, failed,
              skipped);
    return true;
}

bool DumpMempool()
{
    const int64_t start = GetTimeMicros();

    std::map<uint256, CAmount> mapDeltas;
    std::vector<TxMempoolInfo> vinfo;
    {
        // One lock covers both copies, so they describe the same moment; the slow disk work below
        // runs without it.
        LOCK(mempool.cs);
        mapDeltas = mempool.GetFeeDeltas();
        vinfo = mempool.infoAll();
    }

    const int64_t mid = GetTimeMicros();

    const boost::filesystem::path pathNew = GetDataDir() / "mempool.dat.new";
    const boost::filesystem::path path = GetDataDir() / "mempool.dat";
    try {
        FILE* filestr = fopen(pathNew.string().c_str(), "wb");
        if (!filestr) {
            LogPrintf("Failed to dump mempool: cannot open %s. Continuing anyway.\n", pathNew.string());
            return false;
        }
        CAutoFile file(filestr, SERTYPE_DISK, MEMPOOL_DUMP_STREAM_VERSION);

        file << MEMPOOL_DUMP_VERSION;
        file << uint64_t(vinfo.size());
        for (const TxMempoolInfo& i : vinfo) {
            file << *(i.txRef);
            file << i.nEntryTime;
            file << i.nFeeDelta;
            // Leaves in the map only deltas without a pool entry. Otherwise a delta of 500 would
            // be stored twice, and LoadMempool would apply it twice.
            mapDeltas.erase(i.txRef->GetHash());
        }
        file << mapDeltas;

        // The data must reach the disk before the rename; otherwise a crash could leave an
        // incomplete file under the final name.
        if (!FileCommit(file.Get())) {
            // Saved at once, because the calls that build and write the log line may change errno.
            const int nErr = errno;
            LogPrintf("Failed to dump mempool: %s. Continuing anyway.\n",
                      DiskWriteFailure("cannot commit " + pathNew.string(), nErr, path.string()));
            return false;
        }
        // release() gives up the wrapper's ownership, so its destructor does not close the handle
        // a second time.
        if (::fclose(file.release()) != 0) {
            LogPrintf("Failed to dump mempool: cannot close %s. Continuing anyway.\n", pathNew.string());
            return false;
        }
        if (!RenameOver(pathNew, path)) {
            LogPrintf("Failed to dump mempool: cannot rename %s to %s. Continuing anyway.\n", pathNew.string(),
                      path.string());
            return false;
        }
        // Makes the rename itself durable. A failure here returns false although the new file
        // already bears the final name.
        if (!DirectoryCommit(path.parent_path())) {
            LogPrintf("Failed to dump mempool: cannot commit %s. Continuing anyway.\n", path.parent_path().string());
            return false;
        }
        const int64_t last = GetTimeMicros();
        LogPrintf("Dumped mempool: %gs to copy, %gs to dump\n", (mid - start) * 0.000001, (last - mid) * 0.000001);
    } catch (const std::exception& e) {
        const int nErr = errno;
        LogPrintf("Failed to dump mempool: %s. Continuing anyway.\n", DiskWriteFailure(e.what(), nErr, path.string()));
        return false;
    }
    return true;
}
