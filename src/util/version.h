// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_VERSION_H
#define VESTRALON_VERSION_H

/** The peer protocol version. Also the serialization version of the wire
 * form outside peer connections (raw transactions and blocks, sizes and
 * weights) and of block ids. It leaves SERFLAG_NO_WITNESS (0x40000000)
 * clear, so transactions serialized with it carry their witness data. */
static const int PROTOCOL_VERSION = 70015;

/** The version of everything sent and read on a peer connection before the
 * two sides have agreed on one (the message headers, "version" itself). */
static const int INIT_PROTO_VERSION = 209;

#endif // VESTRALON_VERSION_H
