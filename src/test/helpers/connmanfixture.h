// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_CONNMANFIXTURE_H
#define VESTRALON_TEST_HELPERS_CONNMANFIXTURE_H

// A connection manager started on the selected network with a temporary
// data directory and neither outbound nor seeding thread (-connect=0 and,
// as the node sets with it, -dnsseed=0), so that tests drive outbound
// passes, seeding and bans themselves. A test that captures the log while
// the threads run holds a ScopedConsoleLog (test/helpers/logcapture.h)
// made before this and let go after it.

#include <net/net.h>
#include <test/helpers/tempdir.h>
#include <util/scheduler.h>

#include <memory>
#include <string>

// The options the test managers start with: 125 connections, the usual
// outbound, added-node and feeler slots (the outbound threads wait on their
// grants), NODE_NETWORK, the default buffer sizes.
CConnman::Options TestConnmanOptions();

struct StartedConnman {
    TempDir datadir;
    CScheduler scheduler;
    std::unique_ptr<CConnman> connman;

    // Sets -datadir, -connect=0 and -dnsseed=0 and starts the manager;
    // listen binds first when valid.
    explicit StartedConnman(const CService& listen = CService(), bool startThreads = true);
    ~StartedConnman();
};

#endif // VESTRALON_TEST_HELPERS_CONNMANFIXTURE_H
