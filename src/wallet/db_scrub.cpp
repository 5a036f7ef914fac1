// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Zeroing the bytes of a B-tree file's pages that hold no live data.
//
// Berkeley DB initialises only the header of a page it allocates and keeps
// the rest of the cache buffer as it was, and a split leaves the bytes of
// the items it moved away in the free space of the page they left. Such
// bytes can be copies of records that no longer exist (plain private keys
// before an encryption, an old master-key record). A rewrite runs this over
// its finished copy, so that the file holds the live records and nothing
// else.
//
// The page layout is Berkeley DB 5.3's (native byte order, no checksums, no
// encryption; this program creates no other kind of file):
//   every page: lsn 0-7, pgno 8-11, prev 12-15, next 16-19, entries 20-21,
//     hf_offset 22-23, level 24, type 25; the item offsets (2 bytes each)
//     follow from 26, the items lie between hf_offset and the page's end;
//   meta page (type 9): 512 bytes of header, nothing after it;
//   B-tree leaf (5) and off-page duplicate (12) items: length (2), type (1),
//     then `length` data bytes for a key/data item, or a 12-byte reference
//     for an overflow or duplicate item (type 3 or 2);
//   B-tree internal items (3): length (2), type, unused, child page (4),
//     record count (4), then `length` bytes;
//   overflow page (7): hf_offset holds the number of data bytes from 26;
//   free page (0): nothing but the header.

#include <wallet/db.h>

#include <compat/fileops.h>
#include <util/logging.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const uint32_t BTREE_MAGIC = 0x053162;
const size_t PAGE_HEADER = 26;
const size_t BTMETA_SIZE = 512;
const uint8_t P_INVALID = 0;
const uint8_t P_IBTREE = 3;
const uint8_t P_LBTREE = 5;
const uint8_t P_OVERFLOW = 7;
const uint8_t P_BTREEMETA = 9;
const uint8_t P_LDUP = 12;
const uint8_t B_KEYDATA = 1;
const uint8_t B_TYPE_MASK = 0x7f;
const size_t BOVERFLOW_SIZE = 12;
const size_t BINTERNAL_HEADER = 12;
const uint8_t DBMETA_CHKSUM = 0x01;

uint16_t Get16(const unsigned char* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

uint32_t Get32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Zeroes everything of one page that no live item covers. False (page
// untouched) when the page does not have the expected form.
bool ScrubPage(unsigned char* page, size_t nPageSize)
{
    const uint8_t type = page[25];
    if (type == P_BTREEMETA) {
        memset(page + BTMETA_SIZE, 0, nPageSize - BTMETA_SIZE);
        return true;
    }
    if (type == P_INVALID) {
        memset(page + PAGE_HEADER, 0, nPageSize - PAGE_HEADER);
        return true;
    }
    const size_t nEntries = Get16(page + 20);
    const size_t nHighFree = Get16(page + 22);
    if (type == P_OVERFLOW) {
        if (PAGE_HEADER + nHighFree > nPageSize) return false;
        memset(page + PAGE_HEADER + nHighFree, 0, nPageSize - PAGE_HEADER - nHighFree);
        return true;
    }
    if (type != P_LBTREE && type != P_LDUP && type != P_IBTREE) return false;

    const size_t nIndexEnd = PAGE_HEADER + 2 * nEntries;
    if (nIndexEnd > nHighFree || nHighFree > nPageSize) return false;
    std::vector<bool> live(nPageSize, false);
    for (size_t i = 0; i < nEntries; i++) {
        const size_t off = Get16(page + PAGE_HEADER + 2 * i);
        if (off < nHighFree || off + 3 > nPageSize) return false;
        const size_t len = Get16(page + off);
        const uint8_t itemType = page[off + 2] & B_TYPE_MASK;
        size_t size;
        if (type == P_IBTREE) {
            size = BINTERNAL_HEADER + len;
        } else {
            size = itemType == B_KEYDATA ? 3 + len : BOVERFLOW_SIZE;
        }
        if (off + size > nPageSize) return false;
        for (size_t b = off; b < off + size; b++) live[b] = true;
    }
    for (size_t b = nIndexEnd; b < nPageSize; b++) {
        if (!live[b]) page[b] = 0;
    }
    return true;
}

} // namespace

bool ScrubUnusedPageSpace(const std::string& strPath)
{
    FILE* file = fopen(strPath.c_str(), "r+b");
    if (!file) {
        LogPrintf("ScrubUnusedPageSpace: cannot open %s\n", strPath);
        return false;
    }
    bool fOk = true;
    unsigned char meta[BTMETA_SIZE];
    size_t nPageSize = 0;
    // Page 0 must be the meta page itself: read as any other type, its
    // header would count as unused space and be zeroed.
    if (fread(meta, 1, sizeof(meta), file) != sizeof(meta) || Get32(meta + 12) != BTREE_MAGIC ||
        (meta[26] & DBMETA_CHKSUM) != 0 || meta[24] != 0 || meta[25] != P_BTREEMETA) {
        fOk = false;
    } else {
        nPageSize = Get32(meta + 20);
        if (nPageSize < BTMETA_SIZE || nPageSize > 65536 || (nPageSize & (nPageSize - 1)) != 0) fOk = false;
    }
    if (fOk) {
        std::vector<unsigned char> page(nPageSize);
        for (long nPage = 0; fOk; nPage++) {
            const long pos = nPage * static_cast<long>(nPageSize);
            if (fseek(file, pos, SEEK_SET) != 0) {
                fOk = false;
                break;
            }
            const size_t nRead = fread(page.data(), 1, nPageSize, file);
            if (nRead == 0) break;
            if (nRead != nPageSize || !ScrubPage(page.data(), nPageSize)) {
                LogPrintf("ScrubUnusedPageSpace: %s: page %d has an unexpected form\n", strPath, nPage);
                fOk = false;
                break;
            }
            if (fseek(file, pos, SEEK_SET) != 0 || fwrite(page.data(), 1, nPageSize, file) != nPageSize) {
                fOk = false;
            }
        }
    } else {
        LogPrintf("ScrubUnusedPageSpace: %s is not a plain B-tree file\n", strPath);
    }
    if (fflush(file) != 0) fOk = false;
    if (fOk && !FileSync(fileno(file))) fOk = false;
    if (fclose(file) != 0) fOk = false;
    return fOk;
}
