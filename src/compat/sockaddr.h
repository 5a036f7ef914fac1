// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_SOCKADDR_H
#define VESTRALON_COMPAT_SOCKADDR_H

// The platform's socket address types, so that code above the platform layer
// can take and fill them without including the system's socket headers:
// in_addr, in6_addr, sockaddr, sockaddr_in, sockaddr_in6, sockaddr_storage,
// socklen_t and the family constants AF_INET and AF_INET6.
//
// On Linux sockaddr_in is 16 bytes and sockaddr_in6 28 bytes, as on the
// other platforms the peer code was first written for; in_addr and in6_addr
// hold their bytes in network order, sin_port and sin6_port hold the port in
// network order.

#include <netinet/in.h>
#include <sys/socket.h>

#endif // VESTRALON_COMPAT_SOCKADDR_H
