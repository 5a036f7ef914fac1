// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Pages at the end of a wallet file that a loss of power left unreadable.
//
// Berkeley DB extends the file page by page as records are added, and the
// pages reach the disk only at the next checkpoint. When the power fails in
// between, the file may come back longer than it was at the last
// checkpoint, with blocks in its extension that were never written: zeros
// on most file systems, but stale bytes of other files on some. Recovery
// from the environment's log redoes a page only when the page's own log
// sequence number is older than the log record; stale bytes carry an
// arbitrary number, so recovery skips the page, and the file no longer
// verifies although the log holds everything that was on it. Such pages
// are cut off before the environment is opened: recovery then rebuilds
// them from the log, as it does after a cut that left the file short.

#include <wallet/db.h>

#include <compat/fileops.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The metadata page that starts every Berkeley DB B-tree file, in the
// byte order of the machine that made it (the only order this program
// writes): log sequence number (8 bytes), page number (4), magic (4),
// version (4), page size (4).
constexpr uint32_t BTREE_MAGIC = 0x053162;
constexpr size_t META_MAGIC_OFFSET = 12;
constexpr size_t META_PAGESIZE_OFFSET = 20;
// Every page written by Berkeley DB holds its own number here.
constexpr size_t PAGE_PGNO_OFFSET = 8;

uint32_t ReadU32(const std::vector<unsigned char>& buf, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, buf.data() + offset, sizeof(v));
    return v;
}

bool ReadAt(FILE* file, uint64_t offset, std::vector<unsigned char>& buf)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(buf.data(), 1, buf.size(), file) == buf.size();
}

} // namespace

// True when the environment's log folder beside the file holds log files:
// only then can recovery rebuild what is cut off. A file closed cleanly
// (no log folder left) never has such pages.
static bool HasLogFiles(const fs::path& dir)
{
    boost::system::error_code ec;
    for (fs::directory_iterator it(dir / "database", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().compare(0, 4, "log.") == 0) return true;
    }
    return false;
}

// The file opened for reading with the page size its metadata page gives,
// or null when it is not a B-tree file of whole pages in this machine's
// byte order. Berkeley DB writes whole pages: a file that ends in part of
// one was cut by something else, and is left to the verification.
static FILE* OpenPagedFile(const fs::path& pathFile, uint64_t& nSize, uint32_t& nPageSize)
{
    boost::system::error_code ec;
    nSize = fs::file_size(pathFile, ec);
    if (ec || nSize < 512) return nullptr;
    FILE* file = std::fopen(pathFile.string().c_str(), "rb");
    if (!file) return nullptr;
    std::vector<unsigned char> meta(512);
    if (!ReadAt(file, 0, meta) || ReadU32(meta, META_MAGIC_OFFSET) != BTREE_MAGIC) {
        std::fclose(file);
        return nullptr;
    }
    nPageSize = ReadU32(meta, META_PAGESIZE_OFFSET);
    if (nPageSize < 512 || nPageSize > 65536 || (nPageSize & (nPageSize - 1)) != 0 || nSize % nPageSize != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool FilePagesNewerThan(const fs::path& pathFile, const DB_LSN& lsnEnd, uint64_t& nNewer)
{
    nNewer = 0;
    uint64_t nSize;
    uint32_t nPageSize;
    FILE* file = OpenPagedFile(pathFile, nSize, nPageSize);
    if (!file) return false;
    // Every page begins with the log sequence number of the last change
    // logged to it: log file number, then offset. File number 0 marks a
    // page that no log describes (reset, or written without a log).
    std::vector<unsigned char> page(nPageSize);
    for (uint64_t nPage = 0; nPage < nSize / nPageSize; nPage++) {
        if (!ReadAt(file, nPage * nPageSize, page)) break;
        const uint32_t nFile = ReadU32(page, 0);
        const uint32_t nOffset = ReadU32(page, 4);
        if (nFile != 0 && (nFile > lsnEnd.file || (nFile == lsnEnd.file && nOffset > lsnEnd.offset))) nNewer++;
    }
    std::fclose(file);
    return nNewer > 0;
}

bool TrimUnwrittenTail(const fs::path& pathFile)
{
    if (!HasLogFiles(pathFile.parent_path())) return false;
    boost::system::error_code ec;
    uint64_t nSize;
    uint32_t nPageSize;
    FILE* file = OpenPagedFile(pathFile, nSize, nPageSize);
    if (!file) return false;
    // A page is sound when it holds its own number, or was never written
    // (all zeros: recovery redoes it).
    uint64_t nKeep = nSize / nPageSize;
    std::vector<unsigned char> page(nPageSize);
    while (nKeep > 1) {
        if (!ReadAt(file, (nKeep - 1) * nPageSize, page)) break;
        const bool fZero = std::all_of(page.begin(), page.end(), [](unsigned char c) { return c == 0; });
        if (fZero || ReadU32(page, PAGE_PGNO_OFFSET) == nKeep - 1) break;
        --nKeep;
    }
    std::fclose(file);
    const uint64_t nNewSize = nKeep * nPageSize;
    if (nNewSize == nSize) return false;

    // The file as it was stays beside it, whole and on the disk, before
    // anything of it is cut.
    // Needed only until the file has loaded with what the log restores.
    const std::string strKept = RecoveryCopyName(pathFile.filename().string(), "torn");
    const fs::path pathKept = pathFile.parent_path() / strKept;
    try {
        CopyFileDurably(pathFile, pathKept);
    } catch (const fs::filesystem_error& e) {
        LogPrintf("%s: cannot keep a copy of %s (%s); left as it is\n", "TrimUnwrittenTail", pathFile.string(), e.what());
        return false;
    }
    fs::resize_file(pathFile, nNewSize, ec);
    if (ec || !FileCommitPath(pathFile)) {
        // The copy stays: the file may be cut already.
        LogPrintf("%s: cannot shorten %s: %s; the file as it was is kept as %s\n", "TrimUnwrittenTail",
                  pathFile.string(), ec.message(), strKept);
        return false;
    }
    LogPrintf("%s: cut %u unwritten bytes from the end of %s (a loss of power left them; the log restores them); "
              "the file as it was is kept as %s until it has loaded\n",
              "TrimUnwrittenTail", nSize - nNewSize, pathFile.filename().string(), strKept);
    return true;
}
