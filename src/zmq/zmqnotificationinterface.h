// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_ZMQ_ZMQNOTIFICATIONINTERFACE_H
#define VESTRALON_ZMQ_ZMQNOTIFICATIONINTERFACE_H

// The validation listener that publishes new tips and transactions over
// ZeroMQ. It owns the ZeroMQ context (one I/O thread) and the notifiers.
//
//   CZMQNotificationInterface* p = CZMQNotificationInterface::Create();
//   if (p) RegisterValidationInterface(p);      // start-up
//   ...
//   UnregisterValidationInterface(p); delete p; // shutdown
//
// Create returns null when no -zmqpub* option is set or when any notifier
// could not be opened (then nothing of ZeroMQ stays open). A notifier that
// fails during an event is shut down and dropped for the rest of the run; one
// whose send failed takes every notifier sharing its socket with it, since a
// cut-off multipart message would corrupt the next one on that socket.
//
// Locks: ZeroMQ sockets are not thread-safe and notifiers share them, so one
// lock of the interface guards the notifier list and every call into a
// notifier. Tip events take cs_main before it (the raw-block publisher reads
// the block under cs_main, and transaction events arrive with cs_main held),
// so the order is always cs_main, then this lock.

#include <node/validationinterface.h>
#include <util/sync.h>

#include <list>
#include <string>

class CBlockIndex;
class CZMQAbstractNotifier;

// Logs "zmq: Error: <msg>, errno=<text of errno>" under the "zmq" category.
void zmqError(const char* msg);

class CZMQNotificationInterface final : public CValidationInterface
{
public:
    virtual ~CZMQNotificationInterface();

    static CZMQNotificationInterface* Create();

    void UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex* pindexFork, bool fInitialDownload) override;
    void SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock) override;

    // The ZeroMQ context the sockets live in (for tests that make sends
    // fail by shutting the context down). Owned by this object.
    void* GetContext() const { return pcontext; }

private:
    CZMQNotificationInterface();
    bool Initialize();
    void Shutdown();
    // Shuts down and deletes the failed notifier (and, after a failed send,
    // every notifier on its socket). Requires cs_notifiers.
    void DropFailed(CZMQAbstractNotifier* failed);
    // Calls func on every notifier in list order, dropping those it fails
    // on. Requires cs_notifiers.
    template <typename Function>
    void ForEachNotifier(Function func);

    CCriticalSection cs_notifiers;
    void* pcontext;
    std::list<CZMQAbstractNotifier*> notifiers;
};

#endif // VESTRALON_ZMQ_ZMQNOTIFICATIONINTERFACE_H
