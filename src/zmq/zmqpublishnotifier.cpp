// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <zmq/zmqpublishnotifier.h>

#include <common/chainparams.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <rpc/server.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/sync.h>
#include <util/uint256.h>
#include <util/version.h>
#include <zmq/zmqnotificationinterface.h>

#include <zmq.h>

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstring>

// Sends block and transaction events as multipart messages on PUB sockets that notifiers with the
// same address share. Initialize either takes the socket of an entry already in this map or binds
// a new one, and Shutdown removes the entry and closes the socket with its last user. The
// NotifyBlock and NotifyTransaction overrides prepare a body, either a reversed hash or serialized
// data, and pass it to SendMessage, which adds the topic and counter and sends through
// zmq_send_multipart.
std::multimap<std::string, CZMQAbstractPublishNotifier*> mapPublishNotifiers;

static const char* MSG_HASHBLOCK = "hashblock";
static const char* MSG_HASHTX = "hashtx";
static const char* MSG_RAWBLOCK = "rawblock";
static const char* MSG_RAWTX = "rawtx";

// Each length must be passed as a size_t, because va_arg reads it as that type. For a block hash
// the loop runs three times, with 9, 32 and 4 bytes, and the first two frames carry ZMQ_SNDMORE.
int zmq_send_multipart(void* sock, const void* data, size_t size, ...)
{
    va_list args;
    va_start(args, size);
    while (true) {
        zmq_msg_t msg;
        if (zmq_msg_init_size(&msg, size) != 0) {
            zmqError("Unable to initialize ZMQ msg");
            va_end(args);
            return -1;
        }
        if (size > 0) memcpy(zmq_msg_data(&msg), data, size);

        // The next pointer is fetched before the send, since it decides whether this frame is the
        // last one.
        data = va_arg(args, const void*);
        const int rc = zmq_msg_send(&msg, sock, data ? ZMQ_SNDMORE : 0);
        if (rc == -1) {
            zmqError("Unable to send ZMQ msg");
            zmq_msg_close(&msg);
            va_end(args);
            return -1;
        }
        zmq_msg_close(&msg);
        if (!data) break;
        size = va_arg(args, size_t);
    }
    va_end(args);
    return 0;
}

bool CZMQAbstractPublishNotifier::Initialize(void* pcontext)
{
    assert(!psocket);
    fSendFailed = false;

    auto i = mapPublishNotifiers.find(address);
    if (i != mapPublishNotifiers.end()) {
        LogPrint("zmq", "zmq: Reusing socket for address %s\n", address);
        // Entries are added only once a socket is bound or shared, so this one is open, and
        // pcontext is not needed.
        psocket = i->second->psocket;
        mapPublishNotifiers.insert(std::make_pair(address, this));
        return true;
    }

    psocket = zmq_socket(pcontext, ZMQ_PUB);
    if (!psocket) {
        zmqError("Failed to create socket");
        return false;
    }
    if (zmq_bind(psocket, address.c_str()) != 0) {
        // Logged before zmq_close, which may change errno.
        zmqError("Failed to bind address");
        zmq_close(psocket);
        psocket = nullptr;
        return false;
    }
    mapPublishNotifiers.insert(std::make_pair(address, this));
    return true;
}

void CZMQAbstractPublishNotifier::Shutdown()
{
    if (!psocket) return;

    // The address is the map key, so it must not change between Initialize and Shutdown. The count
    // includes this notifier: of two sharing a socket, the first to shut down sees 2 and leaves it
    // open, the second sees 1 and closes it.
    const auto range = mapPublishNotifiers.equal_range(address);
    const auto count = std::distance(range.first, range.second);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == this) {
            mapPublishNotifiers.erase(it);
            break;
        }
    }
    if (count == 1) {
        LogPrint("zmq", "Close socket at address %s\n", address);
        // Unsent messages are discarded, as destroying the context could otherwise wait for them.
        int linger = 0;
        zmq_setsockopt(psocket, ZMQ_LINGER, &linger, sizeof(linger));
        zmq_close(psocket);
    }
    psocket = nullptr;
}

// The data pointer must not be null, even for an empty body: a null pointer ends the frame list,
// so only the topic would go out.
bool CZMQAbstractPublishNotifier::SendMessage(const char* command, const void* data, size_t size)
{
    assert(psocket);

    unsigned char msgseq[sizeof(uint32_t)];
    // Shifting makes the byte order independent of the host: a counter of 258 becomes 02 01 00 00.
    for (size_t i = 0; i < sizeof(msgseq); ++i) msgseq[i] = (nSequence >> (8 * i)) & 0xff;

    if (zmq_send_multipart(psocket, command, strlen(command), data, size, msgseq, sizeof(msgseq), (void*)nullptr) == -1) {
        // Makes DropFailed remove the other notifiers on this socket too, as some frames may
        // already have been sent.
        fSendFailed = true;
        return false;
    }
    nSequence++;
    return true;
}

// Hash bodies read most significant byte first, as the hex text does.
static bool SendReversedHash(CZMQAbstractPublishNotifier& notifier, const char* command, const uint256& hash)
{
    LogPrint("zmq", "zmq: Publish %s %s\n", command, hash.GetHex());
    unsigned char data[32];
    std::reverse_copy(hash.begin(), hash.end(), data);
    return notifier.SendMessage(command, data, sizeof(data));
}

static CDataStream RawStream()
{
    return CDataStream(SERTYPE_NETWORK, PROTOCOL_VERSION | RPCSerializationFlags());
}

bool CZMQPublishHashBlockNotifier::NotifyBlock(const CBlockIndex* pindex)
{
    return SendReversedHash(*this, MSG_HASHBLOCK, pindex->GetBlockHash());
}

bool CZMQPublishHashTransactionNotifier::NotifyTransaction(const CTransaction& transaction)
{
    return SendReversedHash(*this, MSG_HASHTX, transaction.GetHash());
}

bool CZMQPublishRawBlockNotifier::NotifyBlock(const CBlockIndex* pindex)
{
    LogPrint("zmq", "zmq: Publish rawblock %s\n", pindex->GetBlockHash().GetHex());
    CDataStream ss = RawStream();
    {
        LOCK(cs_main);
        CBlock block;
        if (!ReadBlockFromDisk(block, pindex, Params().GetConsensus())) {
            zmqError("Can't read block from disk");
            // fSendFailed stays false, so DropFailed removes this notifier alone and others on the
            // same socket carry on.
            return false;
        }
        ss << block;
    }
    return SendMessage(MSG_RAWBLOCK, ss.data(), ss.size());
}

bool CZMQPublishRawTransactionNotifier::NotifyTransaction(const CTransaction& transaction)
{
    LogPrint("zmq", "zmq: Publish rawtx %s\n", transaction.GetHash().GetHex());
    CDataStream ss = RawStream();
    ss << transaction;
    return SendMessage(MSG_RAWTX, ss.data(), ss.size());
}
