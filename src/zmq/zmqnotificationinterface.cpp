// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <zmq/zmqnotificationinterface.h>

#include <node/chain.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/logging.h>
#include <zmq/zmqpublishnotifier.h>

#include <zmq.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <map>
#include <vector>

// Builds the ZeroMQ publishers selected by the command-line options and relays validation events
// to them. Create makes one notifier for each option that is set, hands the list to a new
// interface object and either opens them all or returns null. UpdatedBlockTip and SyncTransaction
// then take the locks and go through ForEachNotifier, which passes a failing notifier to
// DropFailed, so after start-up the list can only shrink. On destruction the sockets are closed
// before the context, and the notifiers are freed last.
void zmqError(const char* msg)
{
    LogPrint("zmq", "zmq: Error: %s, errno=%s\n", msg, zmq_strerror(errno));
}

CZMQNotificationInterface::CZMQNotificationInterface() : pcontext(nullptr)
{
}

CZMQNotificationInterface::~CZMQNotificationInterface()
{
    // Sockets have to be given up first, because the base destructor of a notifier asserts that it
    // holds none.
    Shutdown();
    for (CZMQAbstractNotifier* n : notifiers) delete n;
}

CZMQNotificationInterface* CZMQNotificationInterface::Create()
{
    // Ordered by type name, which is the order notifiers are opened in.
    static const std::map<std::string, CZMQNotifierFactory> factories = {
        {"pubhashblock", CZMQAbstractNotifier::Create<CZMQPublishHashBlockNotifier>},
        {"pubhashtx", CZMQAbstractNotifier::Create<CZMQPublishHashTransactionNotifier>},
        {"pubrawblock", CZMQAbstractNotifier::Create<CZMQPublishRawBlockNotifier>},
        {"pubrawtx", CZMQAbstractNotifier::Create<CZMQPublishRawTransactionNotifier>},
    };

    std::list<CZMQAbstractNotifier*> list;
    for (const auto& f : factories) {
        const std::string arg("-zmq" + f.first);
        if (!IsArgSet(arg)) continue;
        CZMQAbstractNotifier* notifier = f.second();
        notifier->SetType(f.first);
        notifier->SetAddress(GetArg(arg, ""));
        list.push_back(notifier);
    }
    if (list.empty()) return nullptr;

    CZMQNotificationInterface* notificationInterface = new CZMQNotificationInterface();
    notificationInterface->notifiers = list;
    if (!notificationInterface->Initialize()) {
        // The destructor undoes a partial start: notifiers opened before the failing one close
        // their sockets, and the rest return early from their Shutdown because their socket is
        // null.
        delete notificationInterface;
        return nullptr;
    }
    return notificationInterface;
}

bool CZMQNotificationInterface::Initialize()
{
    LOCK(cs_notifiers);
    LogPrint("zmq", "zmq: Initialize notification interface\n");
    assert(!pcontext);

    // One I/O thread, the library's default.
    pcontext = zmq_ctx_new();
    if (!pcontext) {
        zmqError("Unable to initialize context");
        return false;
    }

    for (CZMQAbstractNotifier* notifier : notifiers) {
        if (notifier->Initialize(pcontext)) {
            LogPrint("zmq", "  Notifier %s ready (address = %s)\n", notifier->GetType(), notifier->GetAddress());
        } else {
            LogPrint("zmq", "  Notifier %s failed (address = %s)\n", notifier->GetType(), notifier->GetAddress());
            // The context stays set, so the Shutdown run by the destructor does not return early.
            return false;
        }
    }
    return true;
}

void CZMQNotificationInterface::Shutdown()
{
    LOCK(cs_notifiers);
    LogPrint("zmq", "zmq: Shutdown notification interface\n");
    // Null when the context could not be created, in which case no notifier has a socket either.
    if (!pcontext) return;
    for (CZMQAbstractNotifier* notifier : notifiers) {
        LogPrint("zmq", "   Shutdown notifier %s at %s\n", notifier->GetType(), notifier->GetAddress());
        notifier->Shutdown();
    }
    // Has to follow the loop, since destroying a context blocks until its sockets are closed.
    zmq_ctx_destroy(pcontext);
    pcontext = nullptr;
}

void CZMQNotificationInterface::DropFailed(CZMQAbstractNotifier* failed)
{
    // Both values are taken before the loop because the loop deletes the failed notifier. With
    // rawblock and hashblock on one address, a failed send of rawblock drops both, while an
    // unreadable block drops rawblock alone.
    const bool fSocketGone = failed->SendFailed();
    const std::string address = failed->GetAddress();
    for (auto it = notifiers.begin(); it != notifiers.end();) {
        CZMQAbstractNotifier* n = *it;
        if (n == failed || (fSocketGone && n->GetAddress() == address)) {
            n->Shutdown();
            delete n;
            it = notifiers.erase(it);
        } else {
            ++it;
        }
    }
}

template <typename Function>
void CZMQNotificationInterface::ForEachNotifier(Function func)
{
    // Walks a copy: a failure may drop notifiers further down the list.
    const std::vector<CZMQAbstractNotifier*> snapshot(notifiers.begin(), notifiers.end());
    for (CZMQAbstractNotifier* notifier : snapshot) {
        // Compares pointer values only, since a notifier dropped earlier in this walk is already
        // deleted.
        if (std::find(notifiers.begin(), notifiers.end(), notifier) == notifiers.end()) continue;
        if (!func(notifier)) DropFailed(notifier);
    }
}

void CZMQNotificationInterface::UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex* pindexFork, bool fInitialDownload)
{
    if (fInitialDownload || pindexNew == pindexFork) return;

    LOCK2(cs_main, cs_notifiers);
    ForEachNotifier([pindexNew](CZMQAbstractNotifier* n) { return n->NotifyBlock(pindexNew); });
}

void CZMQNotificationInterface::SyncTransaction(const CTransaction& tx, const CBlockIndex* /*pindex*/, int /*posInBlock*/)
{
    LOCK(cs_notifiers);
    ForEachNotifier([&tx](CZMQAbstractNotifier* n) { return n->NotifyTransaction(tx); });
}
