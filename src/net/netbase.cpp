// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/netbase.h>

#include <util/logging.h>
#include <util/random.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/time.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cstring>

// Guards proxyInfo and nameProxy; taken alone.
static CCriticalSection cs_proxyInfos;
// Indexed by Network value. A slot that was never set holds a default proxyType, whose IsValid()
// is false, and that is how GetProxy tells "no proxy" without a separate flag.
static proxyType proxyInfo[NET_MAX];
// Kept outside the table because a destination given by name belongs to no network until it is
// resolved.
static proxyType nameProxy;

int nConnectTimeout = DEFAULT_CONNECT_TIMEOUT;
bool fNameLookup = DEFAULT_NAME_LOOKUP;

// Read by threads blocked in a SOCKS5 handshake, without a lock.
static std::atomic<bool> interruptSocks5Recv(false);

// Every receive of the SOCKS5 handshake must finish within this time.
static const int SOCKS5_RECV_TIMEOUT = 20 * 1000;
// The longest single wait of InterruptibleRecv: an interruption is noticed
// at least this often.
static const int64_t SOCKS5_INTERRUPT_POLL_MS = 1000;

// `net` is taken by value, so lowercasing it in place leaves the caller's string alone.
enum Network ParseNetwork(std::string net)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(net.begin(), net.end(), net.begin(), [](unsigned char c) { return std::tolower(c); });
    if (net == "ipv4") return NET_IPV4;
    if (net == "ipv6") return NET_IPV6;
    if (net == "tor" || net == "onion") return NET_TOR;
    return NET_UNROUTABLE;
}

// NET_TOR gives "onion" rather than "tor"; ParseNetwork accepts both, so each non-empty name
// returned here reads back as the same network.
std::string GetNetworkName(enum Network net)
{
    switch (net) {
    case NET_IPV4: return "ipv4";
    case NET_IPV6: return "ipv6";
    case NET_TOR: return "onion";
    default: return "";
    }
}

void SplitHostPort(std::string in, int& portOut, std::string& hostOut)
{
    const size_t colon = in.find_last_of(':');
    if (colon != std::string::npos) {
        // The colon separates a port when it comes first, closes a bracketed
        // IPv6 address, or is the only one (a bare IPv6 address has several).
        const bool fFirst = colon == 0;
        // !fFirst comes first in both tests because colon - 1 would wrap around when the colon is
        // at index 0.
        const bool fBracketed = !fFirst && in[0] == '[' && in[colon - 1] == ']';
        const bool fMultiColon = !fFirst && in.find_last_of(':', colon - 1) != std::string::npos;
        if (fFirst || fBracketed || !fMultiColon) {
            int32_t n;
            if (ParseInt32(in.substr(colon + 1), &n) && n > 0 && n < 0x10000) {
                in = in.substr(0, colon);
                portOut = n;
            }
        }
    }
    // Runs whether or not a port was cut off, so "[::1]" alone also loses its brackets.
    if (in.size() > 0 && in[0] == '[' && in[in.size() - 1] == ']') {
        hostOut = in.substr(1, in.size() - 2);
    } else {
        hostOut = in;
    }
}

// Compares the last six characters, ignoring case, after leaving out one trailing dot. For
// "abc.onion." the size is 10, len is 9, and the comparison starts at index 3. `name` keeps the
// letter case of the input and is written only on success.
bool IsOnionName(const std::string& host, std::string& name)
{
    static const char suffix[] = ".onion";
    const size_t n = sizeof(suffix) - 1;
    const size_t len = !host.empty() && host.back() == '.' ? host.size() - 1 : host.size();
    // Keeps len - n below from wrapping around for hosts shorter than the suffix.
    if (len < n) return false;
    for (size_t i = 0; i < n; i++) {
        if (std::tolower(static_cast<unsigned char>(host[len - n + i])) != suffix[i]) return false;
    }
    name = host.substr(0, len);
    return true;
}

// Common end of the lookup functions: it expects a host with port and brackets already removed. On
// success vIP holds at least one address, which lets callers read element 0 without a check.
static bool LookupIntern(const char* pszName, std::vector<CNetAddr>& vIP, unsigned int nMaxSolutions, bool fAllowLookup)
{
    vIP.clear();

    // An onion name maps to its address when it has one (the 16-letter
    // ids); the others (the 56-letter ones among them) do not resolve here.
    // Neither ever reaches the resolver.
    std::string onion;
    if (IsOnionName(pszName, onion)) {
        CNetAddr addr;
        // Returning here, instead of falling through, is what keeps an onion name that has no
        // address form away from ResolveHostAddresses.
        if (!addr.SetSpecial(onion)) return false;
        vIP.push_back(addr);
        return true;
    }

    std::vector<ResolvedAddress> found;
    if (!ResolveHostAddresses(pszName, fAllowLookup, nMaxSolutions, found)) return false;
    for (const ResolvedAddress& r : found) {
        if (r.ipv6) {
            struct in6_addr a6;
            // IPv6 results use 16 bytes of r.bytes and carry a scope id, which a link-local
            // address needs to name its interface. The IPv4 branch has no scope to pass on.
            std::memcpy(&a6, r.bytes, 16);
            vIP.push_back(CNetAddr(a6, r.scope_id));
        } else {
            CNetAddr addr;
            addr.SetRaw(NET_IPV4, r.bytes);
            vIP.push_back(addr);
        }
    }
    // A resolver success with no addresses is turned into a failure, to keep the rule that true
    // means a non-empty list.
    return vIP.size() > 0;
}

bool LookupHost(const char* pszName, std::vector<CNetAddr>& vIP, unsigned int nMaxSolutions, bool fAllowLookup)
{
    std::string strHost(pszName);
    // front() and back() below are undefined on an empty string, so this test must come first.
    if (strHost.empty()) return false;
    if (strHost.front() == '[' && strHost.back() == ']') {
        strHost = strHost.substr(1, strHost.size() - 2);
    }
    return LookupIntern(strHost.c_str(), vIP, nMaxSolutions, fAllowLookup);
}

bool LookupHost(const char* pszName, CNetAddr& addr, bool fAllowLookup)
{
    std::vector<CNetAddr> vIP;
    // The result can be ignored: vIP is local and starts empty, so an empty list after the call
    // means failure.
    LookupHost(pszName, vIP, 1, fAllowLookup);
    if (vIP.empty()) return false;
    addr = vIP.front();
    return true;
}

// `port` starts as portDefault and SplitHostPort overwrites it only for a valid port, so a single
// variable serves both cases. vAddr is changed only after the lookup has succeeded.
bool Lookup(const char* pszName, std::vector<CService>& vAddr, int portDefault, bool fAllowLookup, unsigned int nMaxSolutions)
{
    if (pszName[0] == 0) return false;
    int port = portDefault;
    std::string hostname;
    SplitHostPort(std::string(pszName), port, hostname);

    std::vector<CNetAddr> vIP;
    if (!LookupIntern(hostname.c_str(), vIP, nMaxSolutions, fAllowLookup)) return false;
    vAddr.resize(vIP.size());
    for (unsigned int i = 0; i < vIP.size(); i++) {
        vAddr[i] = CService(vIP[i], static_cast<unsigned short>(port));
    }
    return true;
}

bool Lookup(const char* pszName, CService& addr, int portDefault, bool fAllowLookup)
{
    std::vector<CService> vService;
    if (!Lookup(pszName, vService, portDefault, fAllowLookup, 1)) return false;
    // Element 0 exists because the vector form returns true only with at least one result.
    addr = vService[0];
    return true;
}

CService LookupNumeric(const char* pszName, int portDefault)
{
    CService addr;
    // "Wrong" texts give the default CService, never one with half the
    // fields set.
    if (!Lookup(pszName, addr, portDefault, false)) return CService();
    return addr;
}

bool LookupSubNet(const char* pszName, CSubNet& ret)
{
    const std::string strSubnet(pszName);
    const size_t slash = strSubnet.find_last_of('/');
    std::vector<CNetAddr> vIP;

    // Without a slash, `slash` is npos and substr returns the whole text.
    const std::string strAddress = strSubnet.substr(0, slash);
    if (!LookupHost(strAddress.c_str(), vIP, 1, false)) return false;
    // Must be a copy: vIP is reused for the mask below, and that lookup replaces its contents.
    const CNetAddr network = vIP[0];
    if (slash == std::string::npos) {
        ret = CSubNet(network);
        return ret.IsValid();
    }
    const std::string strNetmask = strSubnet.substr(slash + 1);
    int32_t n;
    if (ParseInt32(strNetmask, &n)) {
        ret = CSubNet(network, n);
        return ret.IsValid();
    }
    // Not a prefix length: a mask written as an address.
    if (!LookupHost(strNetmask.c_str(), vIP, 1, false)) return false;
    ret = CSubNet(network, vIP[0]);
    return ret.IsValid();
}

// The assert protects the array index. Validity is tested before the lock, as it concerns only the
// argument; a rejected proxy therefore leaves the earlier entry in force.
bool SetProxy(enum Network net, const proxyType& addrProxy)
{
    assert(net >= 0 && net < NET_MAX);
    if (!addrProxy.IsValid()) return false;
    LOCK(cs_proxyInfos);
    proxyInfo[net] = addrProxy;
    return true;
}

// Test and copy happen under one lock, so the caller gets an endpoint and credential flag that
// belong together and may go on using them while another thread replaces the entry. On false,
// proxyInfoOut is left as it was.
bool GetProxy(enum Network net, proxyType& proxyInfoOut)
{
    assert(net >= 0 && net < NET_MAX);
    LOCK(cs_proxyInfos);
    if (!proxyInfo[net].IsValid()) return false;
    proxyInfoOut = proxyInfo[net];
    return true;
}

bool SetNameProxy(const proxyType& addrProxy)
{
    if (!addrProxy.IsValid()) return false;
    LOCK(cs_proxyInfos);
    nameProxy = addrProxy;
    return true;
}

bool GetNameProxy(proxyType& nameProxyOut)
{
    LOCK(cs_proxyInfos);
    if (!nameProxy.IsValid()) return false;
    nameProxyOut = nameProxy;
    return true;
}

bool HaveNameProxy()
{
    LOCK(cs_proxyInfos);
    return nameProxy.IsValid();
}

bool IsProxy(const CNetAddr& addr)
{
    LOCK(cs_proxyInfos);
    for (int i = 0; i < NET_MAX; i++) {
        // The cast selects the address base of the CService, so the comparison leaves out the
        // port.
        if (addr == static_cast<const CNetAddr&>(proxyInfo[i].proxy)) return true;
    }
    return false;
}

// The flag stays raised until a call with false, and InterruptibleRecv gives up whenever it sees
// it, so it has to be lowered before new handshakes can succeed.
void InterruptSocks5(bool interrupt)
{
    interruptSocks5Recv = interrupt;
}

bool CloseSocket(SOCKET& hSocket)
{
    if (hSocket == INVALID_SOCKET) return false;
    const bool ret = SocketClose(hSocket);
    // Resetting the caller's handle makes a second call return false at once instead of closing a
    // descriptor number the system may have given to another socket by then.
    hSocket = INVALID_SOCKET;
    return ret;
}

bool SetSocketNonBlocking(SOCKET& hSocket, bool fNonBlocking)
{
    if (!SocketSetNonBlocking(hSocket, fNonBlocking)) {
        // The handle becomes INVALID_SOCKET here, so the caller must not use or close it after a
        // failure.
        CloseSocket(hSocket);
        return false;
    }
    return true;
}

std::string NetworkErrorString(int err)
{
    return strprintf("%s (%d)", SocketErrorText(err), err);
}

// Reads exactly len bytes from a non-blocking socket within timeout
// milliseconds. False on time-out, error, the peer closing, or when the
// SOCKS5 interrupt is raised (noticed within a second).
static bool InterruptibleRecv(unsigned char* data, size_t len, int timeout, const SOCKET& hSocket)
{
    int64_t curTime = GetTimeMillis();
    // The deadline covers the whole read and is fixed once: a proxy that sends one byte at a time
    // does not extend it.
    const int64_t endTime = curTime + timeout;
    while (len > 0 && curTime < endTime) {
        const ssize_t ret = SocketRecv(hSocket, data, len);
        if (ret > 0) {
            len -= ret;
            data += ret;
        } else if (ret == 0) {
            return false; // the proxy closed the connection
        } else {
            const int nErr = GetSocketError();
            if (!SocketErrorIsWouldBlock(nErr)) return false;
            // Waits for the smaller of the time left and the poll interval: with 20000 ms left it
            // waits 1000, with 600 left it waits 600. A wait that ends without data is no failure;
            // the loop tries again.
            const int64_t wait = std::min(endTime - curTime, SOCKS5_INTERRUPT_POLL_MS);
            if (SocketWait(hSocket, SocketEvent::READABLE, wait) == SOCKET_ERROR) return false;
        }
        // Tested after each pass, including one that has just received the last byte, so an
        // interruption wins over a completed read.
        if (interruptSocks5Recv) return false;
        curTime = GetTimeMillis();
    }
    // The loop also ends at the deadline, possibly with part of the data already consumed. The
    // stream position is then lost to the caller, which must give up the connection. A len of 0
    // returns true without touching the socket.
    return len == 0;
}

// Sends all of `data` on a connected socket, waiting for room while the
// kernel buffer is full, for at most timeout milliseconds.
static bool SendAll(const SOCKET& hSocket, const std::vector<unsigned char>& data, int timeout)
{
    // A send may accept only part of the buffer; `sent` marks where the next one continues.
    size_t sent = 0;
    const int64_t endTime = GetTimeMillis() + timeout;
    while (sent < data.size()) {
        const ssize_t ret = SocketSend(hSocket, data.data() + sent, data.size() - sent);
        if (ret > 0) {
            sent += ret;
            continue;
        }
        if (ret == 0 || !SocketErrorIsWouldBlock(GetSocketError())) return false;
        const int64_t left = endTime - GetTimeMillis();
        // The deadline and the interrupt flag are looked at only when the kernel takes no more
        // data, so a send that goes through at once succeeds regardless of both.
        if (left <= 0 || interruptSocks5Recv) return false;
        if (SocketWait(hSocket, SocketEvent::WRITABLE, std::min(left, SOCKS5_INTERRUPT_POLL_MS)) == SOCKET_ERROR) return false;
    }
    return true;
}

// Each string goes out behind a one-byte length, so Socks5 rejects either one above 255 bytes.
struct ProxyCredentials {
    std::string username;
    std::string password;
};

// Text for the reply code in the second byte of the proxy's answer to CONNECT. It is used for the
// log only.
static std::string Socks5ErrorString(int err)
{
    switch (err) {
    case 0x01: return "general failure";
    case 0x02: return "connection not allowed";
    case 0x03: return "network unreachable";
    case 0x04: return "host unreachable";
    case 0x05: return "connection refused";
    case 0x06: return "TTL expired";
    case 0x07: return "protocol error";
    case 0x08: return "address type not supported";
    default: return "unknown";
    }
}

// Logs `message` through error(), closes the socket and returns false.
static bool Socks5Fail(SOCKET& hSocket, const char* message)
{
    CloseSocket(hSocket);
    return error("%s", message);
}

// The SOCKS5 handshake (RFC 1928, with RFC 1929 user name and password
// authentication) asking the proxy to CONNECT to strDest:port. The
// destination is always sent as a name (address type 3), also for address
// texts, so the proxy resolves names and Tor never leaks a DNS query.
static bool Socks5(const std::string& strDest, int port, const ProxyCredentials* auth, SOCKET& hSocket)
{
    LogPrint("net", "SOCKS5 connecting %s\n", strDest);
    // The request stores the name length in a single byte, so a longer name cannot be expressed.
    if (strDest.size() > 255) {
        return Socks5Fail(hSocket, "Hostname too long");
    }

    std::vector<unsigned char> vSocks5Init;
    vSocks5Init.push_back(0x05);
    if (auth) {
        vSocks5Init.push_back(0x02); // two methods
        vSocks5Init.push_back(0x00); // no authentication
        vSocks5Init.push_back(0x02); // user name and password
    } else {
        vSocks5Init.push_back(0x01); // one method
        vSocks5Init.push_back(0x00); // no authentication
    }
    if (!SendAll(hSocket, vSocks5Init, SOCKS5_RECV_TIMEOUT)) {
        return Socks5Fail(hSocket, "Error sending to proxy");
    }

    // Two bytes come back: the protocol version and the method the proxy picked from those
    // offered.
    unsigned char pchRet1[2];
    if (!InterruptibleRecv(pchRet1, 2, SOCKS5_RECV_TIMEOUT, hSocket)) {
        CloseSocket(hSocket);
        LogPrintf("Socks5() connect to %s:%d failed: InterruptibleRecv() timeout or other failure\n", strDest, port);
        return false;
    }
    if (pchRet1[0] != 0x05) {
        return Socks5Fail(hSocket, "Proxy failed to initialize");
    }

    // Offering credentials does not mean they are used: a proxy that answers 0x00 skips this
    // exchange. If it picks 0x02 when `auth` is null, the condition fails and the branch below
    // rejects the choice.
    if (pchRet1[1] == 0x02 && auth) {
        if (auth->username.size() > 255 || auth->password.size() > 255) {
            return Socks5Fail(hSocket, "Proxy username or password too long");
        }
        std::vector<unsigned char> vAuth;
        vAuth.push_back(0x01); // version of the user name and password exchange
        vAuth.push_back(static_cast<unsigned char>(auth->username.size()));
        vAuth.insert(vAuth.end(), auth->username.begin(), auth->username.end());
        vAuth.push_back(static_cast<unsigned char>(auth->password.size()));
        vAuth.insert(vAuth.end(), auth->password.begin(), auth->password.end());
        if (!SendAll(hSocket, vAuth, SOCKS5_RECV_TIMEOUT)) {
            return Socks5Fail(hSocket, "Error sending authentication to proxy");
        }
        LogPrint("proxy", "SOCKS5 sending proxy authentication\n");
        unsigned char pchRetA[2];
        if (!InterruptibleRecv(pchRetA, 2, SOCKS5_RECV_TIMEOUT, hSocket)) {
            return Socks5Fail(hSocket, "Error reading proxy authentication response");
        }
        // The reply repeats the exchange version 0x01, and a status of 0x00 is the only success.
        if (pchRetA[0] != 0x01 || pchRetA[1] != 0x00) {
            return Socks5Fail(hSocket, "Proxy authentication unsuccessful");
        }
    } else if (pchRet1[1] != 0x00) {
        CloseSocket(hSocket);
        return error("Proxy requested wrong authentication method %02x", pchRet1[1]);
    }

    std::vector<unsigned char> vSocks5;
    vSocks5.push_back(0x05); // version
    vSocks5.push_back(0x01); // CONNECT
    vSocks5.push_back(0x00); // reserved
    vSocks5.push_back(0x03); // address type: domain name
    vSocks5.push_back(static_cast<unsigned char>(strDest.size()));
    vSocks5.insert(vSocks5.end(), strDest.begin(), strDest.end());
    // The port goes out high byte first: 8333 is 0x208D and is sent as 0x20, 0x8D.
    vSocks5.push_back(static_cast<unsigned char>((port >> 8) & 0xFF));
    vSocks5.push_back(static_cast<unsigned char>(port & 0xFF));
    if (!SendAll(hSocket, vSocks5, SOCKS5_RECV_TIMEOUT)) {
        return Socks5Fail(hSocket, "Error sending to proxy");
    }

    // Only these four bytes have a fixed meaning and size: version, reply code, reserved, address
    // type. The type decides how many bytes follow, so the rest cannot be read in the same call.
    unsigned char pchRet2[4];
    if (!InterruptibleRecv(pchRet2, 4, SOCKS5_RECV_TIMEOUT, hSocket)) {
        return Socks5Fail(hSocket, "Error reading proxy response");
    }
    if (pchRet2[0] != 0x05) {
        return Socks5Fail(hSocket, "Proxy failed to accept request");
    }
    if (pchRet2[1] != 0x00) {
        // A refusal for the destination, not a fault of the proxy.
        CloseSocket(hSocket);
        LogPrintf("Socks5() connect to %s:%d failed: %s\n", strDest, port, Socks5ErrorString(pchRet2[1]));
        return false;
    }
    if (pchRet2[2] != 0x00) {
        return Socks5Fail(hSocket, "Error: malformed proxy response");
    }

    // The bound address and port are read and discarded.
    unsigned char pchRet3[256];
    bool fRead;
    // What the proxy sends here must be consumed to the exact byte. Anything left over would be
    // taken for the start of the peer's own data once the handshake returns.
    switch (pchRet2[3]) {
    case 0x01: fRead = InterruptibleRecv(pchRet3, 4, SOCKS5_RECV_TIMEOUT, hSocket); break;
    case 0x04: fRead = InterruptibleRecv(pchRet3, 16, SOCKS5_RECV_TIMEOUT, hSocket); break;
    case 0x03: {
        fRead = InterruptibleRecv(pchRet3, 1, SOCKS5_RECV_TIMEOUT, hSocket);
        if (!fRead) {
            return Socks5Fail(hSocket, "Error reading from proxy");
        }
        // The length is copied out first because the next read overwrites pchRet3[0]. One byte
        // holds at most 255, which fits the 256-byte buffer; a length of 0 reads nothing and
        // succeeds.
        const int nRecv = pchRet3[0];
        fRead = InterruptibleRecv(pchRet3, nRecv, SOCKS5_RECV_TIMEOUT, hSocket);
        break;
    }
    default:
        return Socks5Fail(hSocket, "Error: malformed proxy response");
    }
    if (!fRead) {
        return Socks5Fail(hSocket, "Error reading from proxy");
    }
    // The two-byte port ends the reply for every address type.
    if (!InterruptibleRecv(pchRet3, 2, SOCKS5_RECV_TIMEOUT, hSocket)) {
        return Socks5Fail(hSocket, "Error reading from proxy");
    }
    LogPrint("net", "SOCKS5 connected %s\n", strDest);
    return true;
}

// Starts a non-blocking connect and waits for it at most nTimeout milliseconds. Also used to reach
// a proxy, where addrConnect is the proxy's endpoint. Every exit after the socket is created
// either closes it or hands it over through hSocketRet.
static bool ConnectSocketDirectly(const CService& addrConnect, SOCKET& hSocketRet, int nTimeout)
{
    hSocketRet = INVALID_SOCKET;

    SocketAddress sockaddr;
    if (!addrConnect.GetSockAddr(sockaddr.get(), &sockaddr.length)) {
        LogPrintf("Cannot connect to %s: unsupported network\n", addrConnect.ToString());
        return false;
    }

    SOCKET hSocket = CreateStreamSocket(sockaddr);
    if (hSocket == INVALID_SOCKET) return false;

    // Small messages (pings, inv) must leave at once.
    SocketSetNoDelay(hSocket);

    // Must precede SocketConnect: on a blocking socket the connect call itself would wait, and
    // nTimeout would have no effect.
    if (!SetSocketNonBlocking(hSocket, true)) {
        return error("ConnectSocketDirectly: Setting socket to non-blocking failed, error %s", NetworkErrorString(GetSocketError()));
    }

    if (SocketConnect(hSocket, sockaddr) == SOCKET_ERROR) {
        const int nErr = GetSocketError();
        // For a non-blocking socket this means the connection is under way, not that it failed.
        if (SocketErrorIsWouldBlock(nErr)) {
            const int nRet = SocketWait(hSocket, SocketEvent::WRITABLE, nTimeout);
            if (nRet == 0) {
                LogPrint("net", "connection to %s timeout\n", addrConnect.ToString());
                CloseSocket(hSocket);
                return false;
            }
            if (nRet == SOCKET_ERROR) {
                LogPrintf("poll() for %s failed: %s\n", addrConnect.ToString(), NetworkErrorString(GetSocketError()));
                CloseSocket(hSocket);
                return false;
            }
            // A socket becomes writable when the attempt ends, also when it ends in failure. The
            // pending error tells the two apart: 0 means connected.
            int nPending = 0;
            if (!SocketPendingError(hSocket, nPending)) {
                LogPrintf("getsockopt() for %s failed: %s\n", addrConnect.ToString(), NetworkErrorString(GetSocketError()));
                CloseSocket(hSocket);
                return false;
            }
            if (nPending != 0) {
                LogPrintf("connect() to %s failed after poll(): %s\n", addrConnect.ToString(), NetworkErrorString(nPending));
                CloseSocket(hSocket);
                return false;
            }
        } else if (!SocketErrorIsConnected(nErr)) {
            LogPrintf("connect() to %s failed: %s\n", addrConnect.ToString(), NetworkErrorString(nErr));
            CloseSocket(hSocket);
            return false;
        }
    }

    hSocketRet = hSocket;
    return true;
}

// Source of the random SOCKS5 credentials: each connection gets the next
// number, so no two connections of the run share a Tor circuit.
static std::atomic<int> counter(0);

// Opens a TCP connection to the proxy, then has Socks5 request the destination over it. nTimeout
// bounds the first step only; the handshake has its own time limits. hSocketRet is written only on
// success, so callers set it to INVALID_SOCKET beforehand.
static bool ConnectThroughProxy(const proxyType& proxy, const std::string& strDest, int port, SOCKET& hSocketRet, int nTimeout, bool* outProxyConnectionFailed)
{
    SOCKET hSocket = INVALID_SOCKET;
    if (!ConnectSocketDirectly(proxy.proxy, hSocket, nTimeout)) {
        // Set only when the proxy's endpoint cannot be reached. A refusal during the handshake
        // leaves the flag alone, as the fault may lie with the destination.
        if (outProxyConnectionFailed) *outProxyConnectionFailed = true;
        return false;
    }
    if (proxy.randomize_credentials) {
        ProxyCredentials random_auth;
        const int n = counter++;
        // The first connection sends "0" as both user name and password, the next "1". The values
        // need only differ from each other, not be secret.
        random_auth.username = random_auth.password = strprintf("%i", n);
        // No close is needed on failure, because Socks5 closes the socket on each of its failing
        // paths.
        if (!Socks5(strDest, static_cast<unsigned short>(port), &random_auth, hSocket)) return false;
    } else {
        if (!Socks5(strDest, static_cast<unsigned short>(port), nullptr, hSocket)) return false;
    }
    hSocketRet = hSocket;
    return true;
}

bool ConnectSocket(const CService& addrDest, SOCKET& hSocketRet, int nTimeout, bool* outProxyConnectionFailed)
{
    proxyType proxy;
    if (outProxyConnectionFailed) *outProxyConnectionFailed = false;
    hSocketRet = INVALID_SOCKET;

    // Chosen by the network of the destination, not of the proxy: an IPv4 proxy may be the entry
    // for NET_TOR.
    if (GetProxy(addrDest.GetNetwork(), proxy)) {
        return ConnectThroughProxy(proxy, addrDest.ToStringIP(), addrDest.GetPort(), hSocketRet, nTimeout, outProxyConnectionFailed);
    }
    return ConnectSocketDirectly(addrDest, hSocketRet, nTimeout);
}

// Tries three routes in order: an address found here, the onion proxy for onion names, then the
// name proxy. The order matters, since an onion name must be caught before the name proxy is
// considered.
bool ConnectSocketByName(CService& addr, SOCKET& hSocketRet, const char* pszDest, int portDefault, int nTimeout, bool* outProxyConnectionFailed)
{
    std::string strDest;
    int port = portDefault;
    if (outProxyConnectionFailed) *outProxyConnectionFailed = false;
    hSocketRet = INVALID_SOCKET;

    SplitHostPort(std::string(pszDest), port, strDest);

    proxyType proxy;
    // The result is ignored because `proxy` is used only at the end, after HaveNameProxy has been
    // asked.
    GetNameProxy(proxy);

    std::vector<CService> addrResolved;
    // With a name proxy set, fAllowLookup is false, so ordinary names fail here and fall through,
    // while numeric addresses still parse and are connected by address. At most 256 results are
    // requested.
    if (Lookup(strDest.c_str(), addrResolved, port, fNameLookup && !HaveNameProxy(), 256)) {
        if (addrResolved.size() > 0) {
            // GetRand returns a value below its argument, so the index is in range; the size test
            // above excludes an argument of 0.
            addr = addrResolved[GetRand(addrResolved.size())];
            return ConnectSocket(addr, hSocketRet, nTimeout);
        }
    }

    // Clears whatever the caller passed in, since from here on the address behind the name is not
    // known to this node.
    addr = CService();

    // An onion name no address here can hold goes to the onion proxy as the
    // name it is (without a trailing dot), as the shorter ones do by their
    // address text; never to the name proxy or the resolver.
    std::string onion;
    if (IsOnionName(strDest, onion)) {
        proxyType onionProxy;
        if (!GetProxy(NET_TOR, onionProxy)) {
            LogPrintf("Cannot connect to %s:%d: unsupported network\n", onion, port);
            return false;
        }
        return ConnectThroughProxy(onionProxy, onion, port, hSocketRet, nTimeout, outProxyConnectionFailed);
    }
    if (!HaveNameProxy()) return false;
    return ConnectThroughProxy(proxy, strDest, port, hSocketRet, nTimeout, outProxyConnectionFailed);
}
