// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/checkpoints.h>

#include <common/chainparams.h>
#include <node/validation.h>

namespace Checkpoints {

CBlockIndex* GetLastCheckpoint(const CCheckpointData& data)
{
    const MapCheckpoints& checkpoints = data.mapCheckpoints;
    for (MapCheckpoints::const_reverse_iterator i = checkpoints.rbegin(); i != checkpoints.rend(); ++i) {
        const BlockMap::const_iterator t = mapBlockIndex.find(i->second);
        if (t != mapBlockIndex.end()) return t->second;
    }
    return nullptr;
}

} // namespace Checkpoints
