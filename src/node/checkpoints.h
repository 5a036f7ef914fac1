// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CHECKPOINTS_H
#define VESTRALON_CHECKPOINTS_H

// Checkpoints: blocks of known hash at fixed heights, from the chain
// parameters. Forks below the newest known checkpoint are refused.

class CBlockIndex;
struct CCheckpointData;

namespace Checkpoints {

/** The index entry of the newest (highest) checkpoint whose block is in
 * mapBlockIndex; null when none is. The caller holds cs_main. */
CBlockIndex* GetLastCheckpoint(const CCheckpointData& data);

} // namespace Checkpoints

#endif // VESTRALON_CHECKPOINTS_H
