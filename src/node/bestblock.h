// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BESTBLOCK_H
#define VESTRALON_BESTBLOCK_H

// The active tip's id and height as validation publishes them for threads
// that wait for a new tip without holding cs_main (the long-polling block
// template). chainActive may only be read under cs_main; this record may be
// read under csBestBlock alone, and a waiter that tested it under
// csBestBlock and then waits on cvBlockChange cannot miss the next tip:
// the record is written under csBestBlock before every notification.
//
// Lock order: cs_main (held by validation when it publishes), then
// csBestBlock; nothing is taken while csBestBlock is held.

#include <util/uint256.h>

class CBlockIndex;

struct CBestBlockRecord {
    uint256 hash;    // all zero before the first publication
    int height = -1; // -1 before the first publication, or for no tip
};

// Writes pindex's id and height (or the empty record for null) under
// csBestBlock, then wakes every cvBlockChange waiter. Called by UpdateTip
// under cs_main; any caller holding cs_main may call it again to bring the
// record in line with chainActive (the chain-state load sets the tip
// without UpdateTip).
void PublishBestBlock(const CBlockIndex* pindex);

// The record; caller holds csBestBlock.
const CBestBlockRecord& BestBlockLocked();

// A copy of the record, taking csBestBlock briefly.
CBestBlockRecord GetBestBlock();

#endif // VESTRALON_BESTBLOCK_H
