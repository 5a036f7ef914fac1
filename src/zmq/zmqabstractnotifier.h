// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_ZMQ_ZMQABSTRACTNOTIFIER_H
#define VESTRALON_ZMQ_ZMQABSTRACTNOTIFIER_H

// One ZeroMQ notifier: a topic published on a socket bound to an address.
// The notification interface (zmqnotificationinterface.h) creates notifiers
// from the -zmqpub* options, initialises them with its context, calls them
// for every tip and transaction event and shuts them down; every call into a
// notifier is made with the interface's lock held, so a notifier needs no
// lock of its own for its socket.

#include <string>

class CBlockIndex;
class CTransaction;
class CZMQAbstractNotifier;

typedef CZMQAbstractNotifier* (*CZMQNotifierFactory)();

class CZMQAbstractNotifier
{
public:
    CZMQAbstractNotifier() : psocket(nullptr) {}
    // A notifier must be shut down (hold no socket) before it is destroyed.
    virtual ~CZMQAbstractNotifier();

    template <typename T>
    static CZMQAbstractNotifier* Create()
    {
        return new T();
    }

    const std::string& GetType() const { return type; }
    void SetType(const std::string& t) { type = t; }
    const std::string& GetAddress() const { return address; }
    void SetAddress(const std::string& a) { address = a; }

    // Opens (or shares) the socket on the context; false when it could not
    // be created or bound, leaving no socket.
    virtual bool Initialize(void* pcontext) = 0;
    // Gives up the socket; closes it when no other notifier shares it.
    virtual void Shutdown() = 0;

    // False: the notifier failed and must be shut down and dropped. The
    // defaults publish nothing and succeed.
    virtual bool NotifyBlock(const CBlockIndex* pindex);
    virtual bool NotifyTransaction(const CTransaction& transaction);

    // Whether the last failure was a failed send on the socket (as opposed
    // to, say, a block that could not be read). A socket on which a
    // multipart message was cut off is unusable for every notifier sharing it.
    bool SendFailed() const { return fSendFailed; }

protected:
    void* psocket;
    std::string type;
    std::string address;
    bool fSendFailed = false;
};

#endif // VESTRALON_ZMQ_ZMQABSTRACTNOTIFIER_H
