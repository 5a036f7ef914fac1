// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-file scanner of LoadExternalBlockFile fed arbitrary files, as a
// reindex reads them (with a position record) on a node whose block index
// is empty. The input's first byte chooses whether the records get the
// network's message start spliced in front of every 0x00 byte pair, so that
// the record headers the scanner looks for turn up often. Every block that
// parses has an unknown parent and must be remembered at a position inside
// the file; nothing may escape the function, and nothing is accepted.

#include <common/chainparams.h>
#include <node/chain.h>
#include <node/validation.h>
#include <util/logging.h>
#include <util/time.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    if (!init) {
        // Scanning logs per damaged record; held log lines would pile up.
        fPrintToDebugLog = false;
        // The log lines' time stamps are still made, and formatting one only
        // when the second changes would make an input's coverage follow the
        // clock: the clock stands still.
        SetMockTime(1705941104);
        SelectParams("regtest");
        init = true;
    }
    if (size == 0) return 0;

    std::vector<unsigned char> file;
    const unsigned char* magic = Params().MessageStart();
    for (size_t i = 1; i < size; i++) {
        if ((data[0] & 1) && data[i] == 0 && i + 1 < size && data[i + 1] == 0) file.insert(file.end(), magic, magic + 4);
        file.push_back(data[i]);
    }

    FILE* f = tmpfile();
    if (f == nullptr) return 0;
    if (!file.empty() && fwrite(file.data(), 1, file.size(), f) != file.size()) {
        fclose(f);
        return 0;
    }
    rewind(f);

    CDiskBlockPos pos(0, 0);
    const bool fLoaded = LoadExternalBlockFile(Params(), f, &pos);
    assert(!fLoaded); // no parent is known, and genesis is not in the input
    for (const auto& entry : mapBlocksUnknownParent) {
        assert(entry.second.nFile == 0);
        assert(entry.second.nPos >= 8 && entry.second.nPos + 80 <= file.size());
    }
    mapBlocksUnknownParent.clear();
    return 0;
}
