// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <zmq/zmqabstractnotifier.h>

#include <cassert>

CZMQAbstractNotifier::~CZMQAbstractNotifier()
{
    assert(!psocket);
}

bool CZMQAbstractNotifier::NotifyBlock(const CBlockIndex* /*pindex*/)
{
    return true;
}

bool CZMQAbstractNotifier::NotifyTransaction(const CTransaction& /*transaction*/)
{
    return true;
}
