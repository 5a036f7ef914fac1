// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <init/init.h>
#include <init/init_stages.h>

#include <util/shutdown.h>
#include <util/ui_interface.h>

#include <boost/thread/locks.hpp>

bool WaitForGenesisBlock()
{
    boost::unique_lock<boost::mutex> lock(cs_GenesisWait);
    // The flag is re-tested under the mutex, so a notification between the
    // test and the wait is not lost; the time-out only bounds how late a
    // shutdown request (which does not notify this variable) is noticed.
    while (!fHaveGenesis && !ShutdownRequested())
        condvar_GenesisWait.timed_wait(lock, boost::posix_time::milliseconds(100));
    uiInterface.BlockTipUpdated.disconnect(&BlockNotifyGenesisWait);
    return fHaveGenesis;
}
