// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_ZMQ_ZMQPUBLISHNOTIFIER_H
#define VESTRALON_ZMQ_ZMQPUBLISHNOTIFIER_H

// The four publishers. Each sends one three-frame message per event on its
// PUB socket: the topic ("hashblock", "hashtx", "rawblock", "rawtx", no
// terminating zero), the body, and the notifier's own sequence counter
// before this message as 4 bytes little-endian (0 first, advanced only by a
// fully sent message, wrapping at 2^32). Hash bodies are the 32 hash bytes
// reversed (most significant first, as the hex text reads); raw bodies are
// the network serialization at PROTOCOL_VERSION with RPCSerializationFlags().
//
// Notifiers whose address texts are equal share the first one's socket
// (mapPublishNotifiers); the last one to shut down closes it with linger 0.
// Addresses are compared as text only.
//
// Locks: the caller (the notification interface) serialises every call into
// the notifiers. The raw-block publisher takes cs_main around reading the
// block, so callers must take cs_main before their own lock, never after.

#include <zmq/zmqabstractnotifier.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class CZMQAbstractPublishNotifier;

// Address text -> initialised publish notifier, one entry per notifier.
extern std::multimap<std::string, CZMQAbstractPublishNotifier*> mapPublishNotifiers;

// Sends the (pointer, length) pairs that follow sock as the frames of one
// multipart message; the list ends with a null pointer. 0 on success, -1 on
// failure (logged through zmqError); frames already sent are not recalled.
int zmq_send_multipart(void* sock, const void* data, size_t size, ...);

class CZMQAbstractPublishNotifier : public CZMQAbstractNotifier
{
public:
    bool Initialize(void* pcontext) override;
    void Shutdown() override;

    // Sends command, data and the sequence counter; true and the counter
    // advanced when every frame went out.
    bool SendMessage(const char* command, const void* data, size_t size);

    uint32_t GetSequence() const { return nSequence; }

private:
    uint32_t nSequence = 0;
};

class CZMQPublishHashBlockNotifier final : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyBlock(const CBlockIndex* pindex) override;
};

class CZMQPublishHashTransactionNotifier final : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyTransaction(const CTransaction& transaction) override;
};

class CZMQPublishRawBlockNotifier final : public CZMQAbstractPublishNotifier
{
public:
    // Reads the block from its file under cs_main; false when it cannot.
    bool NotifyBlock(const CBlockIndex* pindex) override;
};

class CZMQPublishRawTransactionNotifier final : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyTransaction(const CTransaction& transaction) override;
};

#endif // VESTRALON_ZMQ_ZMQPUBLISHNOTIFIER_H
