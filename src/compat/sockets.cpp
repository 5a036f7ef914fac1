// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/sockets.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

// Wraps TCP socket calls so that callers see plain results, with errno holding the reason for a
// failure. A typical connection creates a socket, makes it non-blocking and starts connecting; if
// that is still in progress, it waits for writability and reads the pending error before sending
// or receiving. Transfers never block, so a would-block error leads back to the wait. Name
// resolution stands apart and yields raw address bytes rather than socket addresses.
SocketAddress::SocketAddress() : length(sizeof(storage))
{
    // Zeroing makes family() report AF_UNSPEC until an address is filled in.
    std::memset(&storage, 0, sizeof(storage));
}

int GetSocketError()
{
    return errno;
}

bool SocketErrorIsWouldBlock(int err)
{
    return err == EINPROGRESS || err == EAGAIN || err == EWOULDBLOCK;
}

bool SocketErrorIsConnected(int err)
{
    return err == EISCONN;
}

// The GNU strerror_r returns a pointer (to buf or to a static text); the
// XSI one returns 0 and fills buf. These overloads accept either.
[[maybe_unused]] static const char* StrErrorResult(const char* result, const char*) { return result; }
// Overload resolution on the return type of strerror_r picks the matching version at compile time,
// so no feature-macro test is needed.
[[maybe_unused]] static const char* StrErrorResult(int result, const char* buf) { return result == 0 ? buf : nullptr; }

std::string SocketErrorText(int err)
{
    char buf[256];
    buf[0] = '\0';
    // The text may point into buf, which is why it is copied into the returned string before buf
    // goes out of scope.
    const char* text = StrErrorResult(strerror_r(err, buf, sizeof(buf)), buf);
    if (text == nullptr || text[0] == '\0') return "Unknown error";
    return text;
}

SOCKET CreateStreamSocket(const SocketAddress& addr)
{
    return socket(addr.family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

bool SocketClose(SOCKET s)
{
    // Linux releases the descriptor even when close reports EINTR; retrying
    // could close a descriptor another thread has just been given.
    return close(s) == 0;
}

bool SocketSetNonBlocking(SOCKET s, bool nonBlocking)
{
    int flags = fcntl(s, F_GETFL, 0);
    if (flags == -1) return false;
    // Only the one bit changes; the other status flags read above are written back as they were.
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) != -1;
}

bool SocketSetNoDelay(SOCKET s)
{
    int one = 1;
    return setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) == 0;
}

int SocketConnect(SOCKET s, const SocketAddress& addr)
{
    if (connect(s, addr.get(), addr.length) == 0) return 0;
    // Calling connect again after an interruption would not restart it, so the caller is sent down
    // the same path as for a non-blocking connect.
    if (errno == EINTR) errno = EINPROGRESS;
    return SOCKET_ERROR;
}

bool SocketPendingError(SOCKET s, int& err)
{
    socklen_t len = sizeof(err);
    err = 0;
    // Reading SO_ERROR also clears it, so a second call no longer reports the same error; the
    // caller must keep the value.
    return getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0;
}

namespace {
SocketWaitHook g_socket_wait_hook = nullptr;
} // namespace

void SetSocketWaitHookForTesting(SocketWaitHook hook)
{
    g_socket_wait_hook = hook;
}

int SocketWait(SOCKET s, SocketEvent event, int64_t timeoutMs)
{
    if (g_socket_wait_hook) g_socket_wait_hook(s, event);
    using clock = std::chrono::steady_clock;
    if (timeoutMs < 0) timeoutMs = 0;
    // The deadline is fixed once, so repeated interruptions cannot stretch the wait: if a signal
    // arrives 300 ms into a 1000 ms wait, the next poll gets about 700 ms.
    const clock::time_point end = clock::now() + std::chrono::milliseconds(timeoutMs);
    struct pollfd pfd;
    pfd.fd = s;
    pfd.events = event == SocketEvent::READABLE ? POLLIN : POLLOUT;
    for (;;) {
        pfd.revents = 0;
        const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        // A negative timeout would make poll wait forever, so a deadline already passed becomes 0,
        // a last look without waiting.
        const int wait = left <= 0 ? 0 : (left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left));
        const int rc = poll(&pfd, 1, wait);
        if (rc > 0) {
            // poll reports a descriptor that is not open as a ready entry, not as a failure, so it
            // is turned into an error here.
            if (pfd.revents & POLLNVAL) {
                errno = EBADF;
                return SOCKET_ERROR;
            }
            return 1;
        }
        if (rc == 0) return 0;
        if (errno != EINTR) return SOCKET_ERROR;
    }
}

ssize_t SocketSend(SOCKET s, const void* data, size_t len)
{
    ssize_t rc;
    do {
        // MSG_DONTWAIT applies to this call alone, so it does not block even on a socket left in
        // blocking mode.
        rc = send(s, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? SOCKET_ERROR : rc;
}

ssize_t SocketSendGather(SOCKET s, const SocketSendPiece* pieces, size_t count)
{
    // Pieces past the cap are not sent and raise no error; the caller learns this from the
    // returned count and must send the rest later.
    if (count > SOCKET_SEND_MAX_PIECES) count = SOCKET_SEND_MAX_PIECES;
    struct iovec iov[SOCKET_SEND_MAX_PIECES];
    for (size_t i = 0; i < count; i++) {
        // iov_base is not const because receiving uses the same structure; sendmsg only reads
        // through it.
        iov[i].iov_base = const_cast<void*>(pieces[i].data);
        iov[i].iov_len = pieces[i].len;
    }
    struct msghdr msg;
    std::memset(&msg, 0, sizeof(msg));
    msg.msg_iov = iov;
    msg.msg_iovlen = count;
    ssize_t rc;
    do {
        rc = sendmsg(s, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? SOCKET_ERROR : rc;
}

ssize_t SocketRecv(SOCKET s, void* data, size_t len)
{
    ssize_t rc;
    do {
        rc = recv(s, data, len, MSG_DONTWAIT);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? SOCKET_ERROR : rc;
}

void IgnoreBrokenPipeSignal()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool ResolveHostAddresses(const char* name, bool allowLookup, unsigned int maxResults,
                          std::vector<ResolvedAddress>& out)
{
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = allowLookup ? 0 : AI_NUMERICHOST;
    struct addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0) return false;

    unsigned int found = 0;
    // Only entries that are stored count towards the limit; those of other families are skipped.
    for (struct addrinfo* ai = res; ai != nullptr && (maxResults == 0 || found < maxResults); ai = ai->ai_next) {
        ResolvedAddress a;
        // An IPv4 result fills 4 of the 16 bytes, so the other 12 and the scope stay zero.
        std::memset(&a, 0, sizeof(a));
        if (ai->ai_family == AF_INET) {
            const struct sockaddr_in* sin = reinterpret_cast<const struct sockaddr_in*>(ai->ai_addr);
            a.ipv6 = false;
            std::memcpy(a.bytes, &sin->sin_addr, 4);
        } else if (ai->ai_family == AF_INET6) {
            const struct sockaddr_in6* sin6 = reinterpret_cast<const struct sockaddr_in6*>(ai->ai_addr);
            a.ipv6 = true;
            std::memcpy(a.bytes, &sin6->sin6_addr, 16);
            a.scope_id = sin6->sin6_scope_id;
        } else {
            continue;
        }
        // Earlier contents of out are kept, and the limit covers only what this call adds.
        out.push_back(a);
        ++found;
    }
    freeaddrinfo(res);
    return true;
}
