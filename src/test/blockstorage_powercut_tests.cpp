// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block and undo files through a simulated loss of power (the power-cut
// layer of src/test/powercut): this program runs itself under the preloaded
// library, the inner case writes and flushes and is killed, and the outer
// case rolls the data directory back to what was made durable and reads it.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/undo.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/config.h>

#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* INNER_ENV = "VESTRALON_POWERCUT_INNER";

CBlockUndo SampleUndo()
{
    CBlockUndo undo;
    undo.vtxundo.resize(2);
    undo.vtxundo[0].vprevout = {CTxInUndo(CTxOut(50, CScript() << OP_1), true, 7, 1)};
    undo.vtxundo[1].vprevout = {CTxInUndo(CTxOut(3, CScript() << OP_2 << OP_3), false, 0, 0)};
    return undo;
}

const uint256 PARENT = uint256S("0f");

void UseRegtestDataDir(const std::string& path)
{
    SelectParams(CBaseChainParams::REGTEST);
    UseDataDir(path);
}

} // namespace

// The inner half, run only by the outer case: an undo record goes to the
// rev file of an older pair while a newer pair is the current one (a block
// stored before the switch and connected after it); the flush that comes
// before any index write must make it durable.
TEST(BlockFilesPowerCut, InnerUndoOfAnOlderFile)
{
    const char* dir = std::getenv(INNER_ENV);
    if (!dir) GTEST_SKIP() << "run by BlockFilesPowerCut.UndoOfAnOlderFileSurvives";
    UseRegtestDataDir(dir);
    LOCK(cs_main);
    vinfoBlockFile.assign(2, CBlockFileInfo());
    nLastBlockFile = 1;
    const CBlockUndo undo = SampleUndo();
    const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(undo, SERTYPE_DISK, CLIENT_VERSION));
    CValidationState state;
    CDiskBlockPos pos;
    ASSERT_TRUE(FindUndoPos(state, 0, pos, nSize + 40));
    ASSERT_TRUE(UndoWriteToDisk(undo, pos, PARENT, Params().MessageStart()));
    ASSERT_TRUE(FlushBlockFile(false));
    std::raise(SIGKILL);
}

TEST(BlockFilesPowerCut, UndoOfAnOlderFileSurvives)
{
    TempDir tmp;
    const std::string root = tmp.Path() + "/data";
    const std::string shadow = tmp.Path() + "/shadow";
    ASSERT_EQ(Shell("mkdir " + root), 0);
    ASSERT_EQ(Shell(std::string(VESTRALON_POWERCUT_TOOL) + " arm " + root + " " + shadow), 0);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    ASSERT_EQ(Shell(std::string("env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") + VESTRALON_POWERCUT_PRELOAD +
                    " POWERCUT_ROOT=" + root + " POWERCUT_SHADOW=" + shadow + " " + INNER_ENV + "=" + root + " " +
                    self + " --gtest_filter=BlockFilesPowerCut.InnerUndoOfAnOlderFile >/dev/null"),
              128 + 9);
    ASSERT_EQ(Shell(std::string(VESTRALON_POWERCUT_TOOL) + " rollback " + root + " " + shadow + " >/dev/null"), 0);

    UseRegtestDataDir(root);
    CBlockUndo read;
    ASSERT_TRUE(UndoReadFromDisk(read, CDiskBlockPos(0, 8), PARENT));
    const CBlockUndo undo = SampleUndo();
    ASSERT_EQ(read.vtxundo.size(), undo.vtxundo.size());
    for (size_t i = 0; i < undo.vtxundo.size(); ++i) EXPECT_TRUE(read.vtxundo[i].vprevout == undo.vtxundo[i].vprevout);
}
