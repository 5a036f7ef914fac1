// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/connmanfixture.h>

#include <util/args.h>
#include <util/config.h>
#include <util/random.h>

// Sets up a live CConnman for a test and takes it down again. The constructor puts the
// process-wide arguments in place before it creates, binds and starts the manager; the destructor
// ends the manager before it removes the -connect and -dnsseed overrides.
CConnman::Options TestConnmanOptions()
{
    CConnman::Options options;
    options.nLocalServices = NODE_NETWORK;
    options.nRelevantServices = NODE_NETWORK;
    options.nMaxConnections = 125;
    options.nMaxOutbound = MAX_OUTBOUND_CONNECTIONS;
    options.nMaxAddnode = MAX_ADDNODE_CONNECTIONS;
    options.nMaxFeeler = 1;
    options.nSendBufferMaxSize = 1000 * DEFAULT_MAXSENDBUFFER;
    options.nReceiveFloodSize = 1000 * DEFAULT_MAXRECEIVEBUFFER;
    options.nMaxOutboundTimeframe = MAX_UPLOAD_TIMEFRAME;
    return options;
}

StartedConnman::StartedConnman(const CService& listen, bool startThreads)
{
    ForceSetArg("-datadir", datadir.Path());
    // A data directory path cached before this would otherwise hide the new -datadir.
    ClearDatadirCache();
    mapMultiArgsStore["-connect"] = {"0"};
    ForceSetArg("-dnsseed", "0");
    connman.reset(new CConnman(GetRand(std::numeric_limits<uint64_t>::max()),
                               GetRand(std::numeric_limits<uint64_t>::max())));
    std::string error;
    if (listen.IsValid()) connman->BindListenPort(listen, error, false);
    if (startThreads) connman->Start(scheduler, error, TestConnmanOptions());
}

StartedConnman::~StartedConnman()
{
    connman->Interrupt();
    connman->Stop();
    connman.reset();
    mapMultiArgsStore.erase("-connect");
    {
        LOCK(cs_args);
        mapArgs.erase("-dnsseed");
    }
    // The cached path may name this fixture's temporary directory, whose owner datadir is
    // destroyed right after this body.
    ClearDatadirCache();
}
