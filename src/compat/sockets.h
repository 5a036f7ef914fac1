// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_SOCKETS_H
#define VESTRALON_COMPAT_SOCKETS_H

// TCP sockets of the platform behind plain names. The peer-connection code
// (netbase, net) works only through these; none of it includes a socket
// header of the system itself.
//
// Linux differences that the callers rely on:
// - Errors are errno values (read with GetSocketError right after the failing
//   call). Only EINPROGRESS, EAGAIN and EWOULDBLOCK mean "try again later"
//   (SocketErrorIsWouldBlock); EINTR is retried inside these functions and
//   never reaches a caller; EINVAL is a real error.
// - Waiting is done with poll, never select: a Linux fd_set is indexed by
//   descriptor number, so a descriptor of 1024 or more would write past it.
// - Every send passes MSG_NOSIGNAL, so a peer that resets the connection
//   gives EPIPE or ECONNRESET instead of a SIGPIPE that would end the
//   process; IgnoreBrokenPipeSignal covers writes made elsewhere.
// - Sockets are created close-on-exec, so programs started by the node
//   (-blocknotify and the like) never inherit a peer connection.

#include <compat/sockaddr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

// A socket handle: a file descriptor. INVALID_SOCKET marks "no socket";
// SOCKET_ERROR is the failure result of the calls that return an int.
typedef int SOCKET;
static constexpr SOCKET INVALID_SOCKET = -1;
static constexpr int SOCKET_ERROR = -1;

// A socket address in the system's form, large enough for IPv4 and IPv6.
struct SocketAddress {
    struct sockaddr_storage storage;
    socklen_t length;

    SocketAddress();
    struct sockaddr* get() { return reinterpret_cast<struct sockaddr*>(&storage); }
    const struct sockaddr* get() const { return reinterpret_cast<const struct sockaddr*>(&storage); }
    int family() const { return storage.ss_family; }
};

// The error of the last failed socket call on this thread (errno).
int GetSocketError();

// Whether `err` means the operation could not complete yet and should be
// waited for: EINPROGRESS, EAGAIN or EWOULDBLOCK. Nothing else.
bool SocketErrorIsWouldBlock(int err);

// Whether `err` says a connect found the socket already connected
// (EISCONN), which counts as success.
bool SocketErrorIsConnected(int err);

// The system's text for the error number `err` (strerror_r), without the
// number. Never empty: an unknown number gives the system's "Unknown
// error" text.
std::string SocketErrorText(int err);

// Opens a TCP stream socket of the address family of `addr` (IPv4 or IPv6),
// close-on-exec. INVALID_SOCKET on failure, with the error set.
SOCKET CreateStreamSocket(const SocketAddress& addr);

// Closes the descriptor. Returns false (error set) when close failed; the
// descriptor is released either way and must not be closed again.
bool SocketClose(SOCKET s);

// Switches O_NONBLOCK on or off (fcntl). Returns false on failure.
bool SocketSetNonBlocking(SOCKET s, bool nonBlocking);

// Sets TCP_NODELAY (Nagle's algorithm off). Returns false on failure.
bool SocketSetNoDelay(SOCKET s);

// Starts connecting `s` to `addr`. Returns 0 when connected at once, else
// SOCKET_ERROR with the error set; on a non-blocking socket EINPROGRESS
// means "wait for writability, then read SocketPendingError". An EINTR from
// the kernel is reported as EINPROGRESS: the connection goes on in the
// background.
int SocketConnect(SOCKET s, const SocketAddress& addr);

// The pending error of a socket (SO_ERROR): 0 once a background connect has
// succeeded. Returns false, error set, when it could not be read.
bool SocketPendingError(SOCKET s, int& err);

// What SocketWait waits for.
enum class SocketEvent { READABLE, WRITABLE };

// Waits up to timeoutMs milliseconds (0: just look; negative: treated as 0)
// until `s` is readable or writable (poll). An error or hang-up on the
// socket counts as ready, so the following call reports it. Returns 1 when
// ready, 0 on time-out and SOCKET_ERROR on failure (error set). Signals do
// not shorten the wait: an EINTR is retried for the time that remains.
int SocketWait(SOCKET s, SocketEvent event, int64_t timeoutMs);

// For tests: a function SocketWait calls with its socket and event before it
// waits, on the waiting thread (a harness playing the far side of a
// connection delivers its next bytes there, at the same point of every
// run); nullptr, the default, calls nothing. Not for use while other
// threads wait.
using SocketWaitHook = void (*)(SOCKET s, SocketEvent event);
void SetSocketWaitHookForTesting(SocketWaitHook hook);

// Sends up to `len` bytes without blocking and without raising SIGPIPE
// (MSG_NOSIGNAL | MSG_DONTWAIT), retrying on EINTR. Returns the count sent,
// or SOCKET_ERROR with the error set (EAGAIN when the buffer is full, EPIPE
// or ECONNRESET when the peer is gone).
ssize_t SocketSend(SOCKET s, const void* data, size_t len);

// One piece of the data SocketSendGather sends.
struct SocketSendPiece {
    const void* data;
    size_t len;
};

// Sends the pieces, in order, as one byte stream in one call (sendmsg with
// MSG_NOSIGNAL | MSG_DONTWAIT), retrying on EINTR: what `count` SocketSend
// calls in a row would send, in one system call. Returns the count sent
// (possibly ending inside any piece), or SOCKET_ERROR as SocketSend does.
// At most SOCKET_SEND_MAX_PIECES pieces are taken.
static const size_t SOCKET_SEND_MAX_PIECES = 64;
ssize_t SocketSendGather(SOCKET s, const SocketSendPiece* pieces, size_t count);

// Receives up to `len` bytes without blocking (MSG_DONTWAIT), retrying on
// EINTR. Returns the count received, 0 when the peer closed the
// connection, or SOCKET_ERROR with the error set.
ssize_t SocketRecv(SOCKET s, void* data, size_t len);

// Makes the process ignore SIGPIPE. Called once by the connection manager
// before it opens connections; harmless to call again.
void IgnoreBrokenPipeSignal();

// One address found by ResolveHostAddresses: the family and the address
// bytes in network order (4 for IPv4, 16 for IPv6) with the IPv6 scope.
struct ResolvedAddress {
    bool ipv6;
    unsigned char bytes[16];
    uint32_t scope_id;
};

// Resolves `name` with getaddrinfo (any family, TCP stream entries only) and
// appends its IPv4 and IPv6 addresses in the resolver's order, at most
// maxResults of them (0: no limit). Without allowLookup only numeric
// address texts are accepted (AI_NUMERICHOST), so no DNS query is made.
// Returns false when the resolver failed; true otherwise, even when no
// usable address was found.
bool ResolveHostAddresses(const char* name, bool allowLookup, unsigned int maxResults,
                          std::vector<ResolvedAddress>& out);

#endif // VESTRALON_COMPAT_SOCKETS_H
