// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/listen.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Wraps the socket calls of a listening server. The option setters come before SocketBind, since
// they affect how the address is claimed; SocketListen follows, and SocketAccept then yields
// sockets that SocketPollMany can watch. The read end of a SocketPollWakeUp pipe can join the same
// list, which lets another thread end the wait. The host name and interface queries share no state
// with the rest.
bool SocketSetReuseAddress(SOCKET s)
{
    int one = 1;
    return setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0;
}

bool SocketSetIPv6Only(SOCKET s)
{
    int one = 1;
    return setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof(one)) == 0;
}

bool SocketBind(SOCKET s, const SocketAddress& addr)
{
    return bind(s, addr.get(), addr.length) == 0;
}

bool SocketErrorIsAddressInUse(int err)
{
    return err == EADDRINUSE;
}

bool SocketListen(SOCKET s)
{
    return listen(s, SOMAXCONN) == 0;
}

SOCKET SocketAccept(SOCKET listenSocket, SocketAddress& peer)
{
    SOCKET s;
    do {
        // accept4 overwrites the length with the address's real size, so the full capacity is set
        // again before each try.
        peer.length = sizeof(peer.storage);
        s = accept4(listenSocket, peer.get(), &peer.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    return s < 0 ? INVALID_SOCKET : s;
}

int SocketPollMany(std::vector<SocketPollEntry>& entries, int timeoutMs)
{
    std::vector<struct pollfd> fds(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        fds[i].fd = entries[i].s;
        fds[i].events = (entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0);
        fds[i].revents = 0;
    }
    // poll takes a negative time-out as a wait without end; here it becomes zero, an immediate
    // check.
    const int rc = poll(fds.data(), fds.size(), timeoutMs < 0 ? 0 : timeoutMs);
    if (rc < 0) {
        if (errno == EINTR) return 0;
        return SOCKET_ERROR;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const short ev = fds[i].revents;
        SocketPollEntry& e = entries[i];
        // poll reports these three without being asked. POLLHUP alone on an entry that wants only
        // to read gives error and readable true, writable false.
        e.error = (ev & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        e.readable = e.wantRead && ((ev & POLLIN) || e.error);
        e.writable = e.wantWrite && ((ev & POLLOUT) || e.error);
    }
    return rc;
}

SocketPollWakeUp::SocketPollWakeUp()
{
    // Both ends are marked together, so the other methods need to test only the end they use.
    if (pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0) m_fds[0] = m_fds[1] = INVALID_SOCKET;
}

SocketPollWakeUp::~SocketPollWakeUp()
{
    if (m_fds[0] != INVALID_SOCKET) close(m_fds[0]);
    if (m_fds[1] != INVALID_SOCKET) close(m_fds[1]);
}

void SocketPollWakeUp::Signal()
{
    if (m_fds[1] == INVALID_SOCKET) return;
    const char byte = 0;
    ssize_t n;
    do {
        n = write(m_fds[1], &byte, 1);
    } while (n < 0 && errno == EINTR);
}

void SocketPollWakeUp::Drain()
{
    if (m_fds[0] == INVALID_SOCKET) return;
    char buf[256];
    while (true) {
        const ssize_t n = read(m_fds[0], buf, sizeof(buf));
        // A full buffer may mean that more is waiting. With 300 bytes pending, the first read
        // takes 256, the second takes 44 and the loop ends.
        if (n == (ssize_t)sizeof(buf) || (n < 0 && errno == EINTR)) continue;
        return;
    }
}

bool GetLocalHostName(std::string& name)
{
    char buf[256];
    std::memset(buf, 0, sizeof(buf));
    // A name that is cut short may come without a terminator, so the last zero byte is kept out of
    // the call's reach.
    if (gethostname(buf, sizeof(buf) - 1) != 0) return false;
    name = buf;
    return true;
}

bool GetInterfaceAddresses(std::vector<InterfaceAddress>& out)
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (struct ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        // An interface can be listed without an address, and the family test below would then read
        // through null.
        if (ifa->ifa_addr == nullptr) continue;
        if ((ifa->ifa_flags & IFF_UP) == 0) continue;
        if (ifa->ifa_flags & IFF_LOOPBACK) continue;
        InterfaceAddress entry;
        entry.name = ifa->ifa_name ? ifa->ifa_name : "";
        // An IPv4 address fills only the first 4 bytes, so the rest and scope_id must start as
        // zero.
        std::memset(&entry.address, 0, sizeof(entry.address));
        if (ifa->ifa_addr->sa_family == AF_INET) {
            const struct sockaddr_in* sin = reinterpret_cast<const struct sockaddr_in*>(ifa->ifa_addr);
            entry.address.ipv6 = false;
            std::memcpy(entry.address.bytes, &sin->sin_addr, 4);
        } else if (ifa->ifa_addr->sa_family == AF_INET6) {
            const struct sockaddr_in6* sin6 = reinterpret_cast<const struct sockaddr_in6*>(ifa->ifa_addr);
            entry.address.ipv6 = true;
            std::memcpy(entry.address.bytes, &sin6->sin6_addr, 16);
            // A link-local IPv6 address is ambiguous without the interface that its scope names.
            entry.address.scope_id = sin6->sin6_scope_id;
        } else {
            // Other families, such as Linux's AF_PACKET entries, are left out.
            continue;
        }
        out.push_back(entry);
    }
    freeifaddrs(list);
    return true;
}
