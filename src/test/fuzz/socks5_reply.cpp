// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The SOCKS5 handshake against a proxy whose every reply byte comes from the
// input: a loopback listener plays the proxy, writes the input's bytes and
// then ends its side, so the node reads exactly those bytes and then the end
// of the stream. The first byte chooses the destination, whether random
// credentials are offered, and the size of the pieces the bytes arrive in
// (each one when the node waits for more, so a field can arrive split
// across reads). The handshake must succeed exactly when the
// bytes form a well-formed exchange (checked by a reader of its own below),
// must never read past the bytes a reply announces, and every request the
// node sends must have the layouts of RFC 1928 and RFC 1929.

#include <compat/sockets.h>
#include <net/netbase.h>
#include <test/fuzz/loopback.h>
#include <util/logging.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <algorithm>
#include <thread>
#include <vector>

namespace {

const std::string V3 = "wtdpa4n3qaea537z2dokf52j22wcygtnfkhan3blwxudkowmhux6ixad.onion";

// What a well-formed proxy says, read from `r`: true when the handshake
// succeeds; `used` is the number of bytes it consumes.
bool WellFormed(const std::vector<uint8_t>& r, bool credentials, size_t& used)
{
    size_t p = 0;
    auto take = [&](size_t n) {
        if (r.size() - p < n) return false;
        p += n;
        return true;
    };
    if (!take(2) || r[0] != 0x05) return false;
    if (r[1] == 0x02 && credentials) {
        if (!take(2) || r[2] != 0x01 || r[3] != 0x00) return false;
    } else if (r[1] != 0x00) {
        return false;
    }
    const size_t head = p;
    if (!take(4) || r[head] != 0x05 || r[head + 1] != 0x00 || r[head + 2] != 0x00) return false;
    switch (r[head + 3]) {
    case 0x01: if (!take(4)) return false; break;
    case 0x04: if (!take(16)) return false; break;
    case 0x03:
        if (!take(1)) return false;
        if (!take(r[p - 1])) return false;
        break;
    default: return false;
    }
    if (!take(2)) return false;
    used = p;
    return true;
}

// Checks what the node sent: the greeting, the RFC 1929 exchange when the
// proxy asked for it with credentials on offer, and the CONNECT request.
// Each part is checked as far as it arrived.
void CheckRequests(const std::string& sent, bool credentials, const std::string& dest, int port)
{
    const std::string greeting = credentials ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
    auto prefixOf = [&](size_t at, const std::string& whole) {
        const size_t n = std::min(sent.size() - at, whole.size());
        return sent.compare(at, n, whole, 0, n) == 0;
    };
    assert(prefixOf(0, greeting));
    size_t p = greeting.size();
    if (sent.size() <= p) return;
    if (sent[p] == 0x01) {
        // User name and password, each the counter in decimal.
        assert(credentials);
        if (sent.size() < p + 2) return;
        const size_t ulen = static_cast<unsigned char>(sent[p + 1]);
        assert(ulen > 0 && ulen <= 10);
        if (sent.size() < p + 3 + ulen) return;
        const std::string user = sent.substr(p + 2, ulen);
        assert(user.find_first_not_of("0123456789") == std::string::npos);
        assert(static_cast<unsigned char>(sent[p + 2 + ulen]) == ulen);
        assert(prefixOf(p + 3 + ulen, user));
        p += 3 + 2 * ulen;
        if (sent.size() <= p) return;
    }
    std::string request("\x05\x01\x00\x03", 4);
    request += static_cast<char>(dest.size());
    request += dest;
    request += static_cast<char>(port >> 8);
    request += static_cast<char>(port & 0xff);
    assert(prefixOf(p, request) && sent.size() - p <= request.size());
}

// The proxy's side, played on the harness's own thread: whenever the node
// waits to read from the proxy, the next piece of the reply is delivered
// into its socket first, and once the pieces are used up the proxy ends its
// side. So every piece follows a read that found nothing, and what each
// read returns is set by the input, not by the scheduler.
struct Proxy {
    int listener = -1;
    int port = 0;
    SOCKET node = INVALID_SOCKET; // the node's end, the one it waits on
    int conn = -1;                // the proxy's end of this input's connection
    std::vector<std::vector<uint8_t>> pieces;
    size_t next = 0;
    bool ended = false;

    Proxy()
    {
        uint16_t bound = 0;
        listener = ListenOnLoopback(bound);
        port = bound;
    }

    // A new connection, with `reply` cut into pieces of `pieceSize` bytes
    // (0: one piece).
    void Start(const std::vector<uint8_t>& reply, size_t pieceSize)
    {
        conn = -1;
        node = INVALID_SOCKET;
        pieces.clear();
        next = 0;
        ended = false;
        if (pieceSize == 0) pieceSize = reply.size();
        for (size_t at = 0; at < reply.size(); at += pieceSize) {
            pieces.emplace_back(reply.begin() + at, reply.begin() + std::min(reply.size(), at + pieceSize));
        }
    }

    void Accept()
    {
        if (conn >= 0) return;
        conn = accept(listener, nullptr, nullptr);
        assert(conn >= 0);
        // Each piece leaves at once, not after the node's delayed
        // acknowledgement of the one before.
        const int one = 1;
        assert(setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) == 0);
    }

    // Called as the node waits on `s`: delivers the next piece, or the end
    // of the stream, and returns once it has reached the node's socket, so
    // that the node's next read sees all of it.
    void Step(SOCKET s)
    {
        Accept();
        if (node == INVALID_SOCKET) node = s;
        assert(node == s);
        if (next < pieces.size()) {
            const std::vector<uint8_t>& piece = pieces[next++];
            int before = 0;
            assert(ioctl(s, FIONREAD, &before) == 0);
            assert(send(conn, piece.data(), piece.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(piece.size()));
            for (int queued = before; queued < before + static_cast<int>(piece.size());) {
                std::this_thread::yield();
                assert(ioctl(s, FIONREAD, &queued) == 0);
            }
        } else if (!ended) {
            ended = true;
            shutdown(conn, SHUT_WR);
            for (;;) {
                struct tcp_info info;
                socklen_t len = sizeof(info);
                assert(getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &len) == 0);
                if (info.tcpi_state != TCP_ESTABLISHED) break;
                std::this_thread::yield();
            }
        }
    }

    // After the node has closed its end: everything it sent.
    std::string Finish()
    {
        Accept();
        std::string received;
        char buf[1024];
        ssize_t n;
        while ((n = recv(conn, buf, sizeof(buf), 0)) > 0) received.append(buf, n);
        close(conn);
        conn = -1;
        return received;
    }
};

Proxy* proxy = nullptr;

void ProxyStep(SOCKET s, SocketEvent event)
{
    if (event == SocketEvent::READABLE) proxy->Step(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!proxy) {
        fPrintToDebugLog = false;
        // The log's lines are made even when nothing prints them; the
        // time stamp would be one made at a new second, by the clock.
        fLogTimestamps = false;
        proxy = new Proxy;
        SetSocketWaitHookForTesting(ProxyStep);
    }
    if (size < 1) return 0;
    const bool credentials = data[0] & 1;
    const int choice = (data[0] >> 1) & 3;
    const size_t pieceSize = data[0] >> 3;
    const std::vector<uint8_t> reply(data + 1, data + size);

    // Each destination goes to the onion proxy as a name of its own length.
    std::string dest;
    int port = 1 + data[0] * 251 % 65535;
    switch (choice) {
    case 0: dest = "5wyqrzbvrdsumnok.onion"; break;
    case 1: dest = V3; break;
    case 2: dest = std::string(255 - 6, 'a') + ".onion"; break;
    default: dest = std::string(256 - 6, 'a') + ".onion"; break; // too long: nothing is read
    }
    SetProxy(NET_TOR, proxyType(LookupNumeric("127.0.0.1", proxy->port), credentials));

    SOCKET s = INVALID_SOCKET;
    bool proxyFailed = true;
    bool ok = false;
    size_t used = 0;
    proxy->Start(reply, pieceSize);
    {
        CService resolved;
        ok = ConnectSocketByName(resolved, s, (dest + ":" + std::to_string(port)).c_str(), 45156, 5000,
                                 &proxyFailed);
    }
    if (ok) {
        // What the reply did not announce is still in the tunnel, unread;
        // the proxy has ended its side, so reading stops at the end.
        std::vector<uint8_t> rest;
        for (;;) {
            uint8_t buf[512];
            const ssize_t n = SocketRecv(s, buf, sizeof(buf));
            if (n > 0) {
                rest.insert(rest.end(), buf, buf + n);
            } else if (n == 0 || !SocketErrorIsWouldBlock(GetSocketError())) {
                break;
            } else {
                SocketWait(s, SocketEvent::READABLE, 1000);
            }
        }
        WellFormed(reply, credentials, used);
        assert(rest == std::vector<uint8_t>(reply.begin() + used, reply.end()));
        CloseSocket(s);
    }
    const std::string received = proxy->Finish();
    const bool expected = dest.size() <= 255 && WellFormed(reply, credentials, used);
    assert(ok == expected);
    assert(!proxyFailed);
    if (!ok) assert(s == INVALID_SOCKET);
    if (dest.size() > 255) {
        assert(received.empty());
    } else {
        CheckRequests(received, credentials, dest, port);
    }
    return 0;
}
