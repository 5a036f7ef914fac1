// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_NETMESSAGEMAKER_H
#define VESTRALON_NETMESSAGEMAKER_H

// Builds outgoing peer messages: the command and the payload serialized once,
// straight into the vector that CConnman::PushMessage moves to the peer's
// send queue. Stateless apart from the version; no lock, no network.

#include <net/net.h>
#include <util/serialize.h>
#include <util/streams.h>

#include <string>
#include <utility>

class CNetMsgMaker
{
public:
    // nVersionIn: the serialization version of the payloads, the peer's send
    // version (INIT_PROTO_VERSION for "version" and the handshake's rejects).
    explicit CNetMsgMaker(int nVersionIn) : nVersion(nVersionIn) {}

    // The payload values are serialized in order for the network with the
    // version nFlags | nVersion; SERFLAG_NO_WITNESS in nFlags writes every
    // transaction inside without witness data. Throws only what
    // serialization throws (memory exhaustion); nothing is queued then.
    template <typename... Args>
    CSerializedNetMsg Make(int nFlags, std::string sCommand, Args&&... args) const
    {
        CSerializedNetMsg msg;
        msg.command = std::move(sCommand);
        CVectorWriter{SERTYPE_NETWORK, nFlags | nVersion, msg.data, 0, std::forward<Args>(args)...};
        return msg;
    }

    template <typename... Args>
    CSerializedNetMsg Make(std::string sCommand, Args&&... args) const
    {
        return Make(0, std::move(sCommand), std::forward<Args>(args)...);
    }

private:
    const int nVersion;
};

#endif // VESTRALON_NETMESSAGEMAKER_H
