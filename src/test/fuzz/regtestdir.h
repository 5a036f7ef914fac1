// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_FUZZ_REGTESTDIR_H
#define VESTRALON_TEST_FUZZ_REGTESTDIR_H

#include <common/chainparams.h>
#include <test/fuzz/leaks.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/time.h>

#include <boost/filesystem.hpp>

#include <memory>

// A regtest data directory of its own, with an empty blocks folder, for
// harnesses that read and write the node's files; made once per process
// (the caller keeps it) and removed when the harness exits. The clock stands
// still at the genesis block's time: log lines format their time stamp once
// a second, which made an input's coverage follow the clock.
inline std::unique_ptr<TempDir> MakeRegtestDataDir()
{
    fPrintToDebugLog = false;
    SelectParams("regtest");
    SetMockTime(Params().GenesisBlock().GetBlockTime());
    IgnoreGenesisScripts();
    std::unique_ptr<TempDir> dir(new TempDir());
    ForceSetArg("-datadir", dir->Path());
    ClearDatadirCache();
    boost::filesystem::create_directories(GetDataDir() / "blocks");
    return dir;
}

#endif // VESTRALON_TEST_FUZZ_REGTESTDIR_H
