// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_LISTEN_H
#define VESTRALON_COMPAT_LISTEN_H

// The platform's side of listening for peers and watching many sockets at
// once: socket options of a listening socket, bind, listen, accept, a poll
// over a list of sockets, the host name and the interface addresses. The
// connection manager's socket handler works only through these.
//
// Linux differences that the callers rely on:
// - An accepted socket does not inherit O_NONBLOCK from the listening socket
//   (it does on the platforms the peer code was first written for), so
//   SocketAccept sets non-blocking and close-on-exec in the accept call
//   itself (accept4): a blocking peer socket would let one peer stall the
//   socket thread, and there is no moment in which a started program could
//   inherit it.
// - Waiting is done with poll: an fd_set is indexed by descriptor number and
//   a descriptor of 1024 or more would be written past its end, while a node
//   with many open files (block files, databases) easily gets such numbers.
// - IPV6_V6ONLY is set on IPv6 listening sockets, so that binding :: and
//   0.0.0.0 on one port does not fail with "address in use".

#include <compat/sockets.h>

#include <string>
#include <vector>

// Sets SO_REUSEADDR, so that a restarted node can bind its port while old
// connections are still in TIME_WAIT. False on failure.
bool SocketSetReuseAddress(SOCKET s);

// Sets IPV6_V6ONLY on an IPv6 socket. False on failure.
bool SocketSetIPv6Only(SOCKET s);

// Binds `s` to `addr`. False on failure, error set.
bool SocketBind(SOCKET s, const SocketAddress& addr);

// Whether `err` is "address already in use" (EADDRINUSE).
bool SocketErrorIsAddressInUse(int err);

// Starts listening with the largest backlog the system allows (SOMAXCONN).
// False on failure, error set.
bool SocketListen(SOCKET s);

// Accepts one pending connection, non-blocking and close-on-exec, and
// fills `peer` with its address (length set to what the system wrote).
// INVALID_SOCKET with the error set when none could be accepted; EAGAIN
// when none is pending. EINTR is retried.
SOCKET SocketAccept(SOCKET listenSocket, SocketAddress& peer);

// One socket of a SocketPollMany call. The caller fills `s`, `wantRead`
// and `wantWrite`; the call fills the three results.
struct SocketPollEntry {
    SOCKET s = INVALID_SOCKET;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false; // data, an orderly close or an error is waiting
    bool writable = false;
    bool error = false; // an error or hang-up is pending on the socket
};

// Waits up to timeoutMs milliseconds until one of the sockets is ready
// (poll). An error or hang-up is reported in `error` whatever was asked
// for; it also sets `readable` or `writable` for what the socket asked
// for, so that the next receive or send reports it. A socket that asks for nothing is still watched
// for errors. Returns the number of ready sockets, 0 on time-out or when a
// signal interrupted the wait, SOCKET_ERROR on failure (error set).
int SocketPollMany(std::vector<SocketPollEntry>& entries, int timeoutMs);

// A wake-up for a thread waiting in SocketPollMany: the thread adds
// ReadEnd() to its entries for reading, and Signal, from any thread, makes
// that entry readable until the waiting thread calls Drain. A pipe; when
// none can be made, ReadEnd() is INVALID_SOCKET, Signal does nothing, and
// the waiting thread's time-out alone ends its waits.
class SocketPollWakeUp
{
public:
    SocketPollWakeUp();
    ~SocketPollWakeUp();
    SocketPollWakeUp(const SocketPollWakeUp&) = delete;
    SocketPollWakeUp& operator=(const SocketPollWakeUp&) = delete;

    SOCKET ReadEnd() const { return m_fds[0]; }
    // Never blocks: a pipe that is full is readable already.
    void Signal();
    // Takes every pending signal, so that the next wait waits again.
    void Drain();

private:
    int m_fds[2];
};

// The host name (gethostname into a zeroed 256-byte buffer). False on
// failure.
bool GetLocalHostName(std::string& name);

// One address of a local network interface.
struct InterfaceAddress {
    std::string name; // the interface's name, e.g. "eth0"
    ResolvedAddress address;
};

// The IPv4 and IPv6 addresses of the interfaces that are up and are not
// loopback interfaces (getifaddrs), in the system's order. False when the
// system call failed (nothing appended).
bool GetInterfaceAddresses(std::vector<InterfaceAddress>& out);

#endif // VESTRALON_COMPAT_LISTEN_H
