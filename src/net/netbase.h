// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_NETBASE_H
#define VESTRALON_NETBASE_H

// Name resolution, outgoing TCP connections (direct or through a SOCKS5
// proxy) and the process-wide proxy table.
//
// Resolution failures are plain false results and log nothing. Every
// connection failure closes the socket it opened, leaves the output socket
// INVALID_SOCKET, logs what went wrong and returns false. Connected sockets
// are non-blocking, close-on-exec and have Nagle's algorithm off.
//
// Any thread may call these functions at once. The proxy table is guarded by
// its own lock (taken alone) and handed out as copies; start-up fills it
// before the connection threads run.

#include <common/netaddress.h>
#include <compat/sockets.h>

#include <cstdint>
#include <string>
#include <vector>

extern int nConnectTimeout; // milliseconds; -timeout. Written only at start-up.
extern bool fNameLookup;    // names may be resolved by DNS; -dns. Written only at start-up.

// Default time-out for a TCP connection, in milliseconds.
static const int DEFAULT_CONNECT_TIMEOUT = 5000;
// Default of -dns.
static const bool DEFAULT_NAME_LOOKUP = true;

// A proxy: its endpoint and whether each connection sends fresh SOCKS5
// credentials (Tor then gives every connection its own circuit). Valid when
// the endpoint's address is.
class proxyType
{
public:
    proxyType() : randomize_credentials(false) {}
    explicit proxyType(const CService& proxyIn, bool randomize_credentials_in = false)
        : proxy(proxyIn), randomize_credentials(randomize_credentials_in) {}

    bool IsValid() const { return proxy.IsValid(); }

    CService proxy;
    bool randomize_credentials;
};

// "ipv4", "ipv6", "tor" or "onion" (any case) to their network;
// NET_UNROUTABLE for anything else.
enum Network ParseNetwork(std::string net);
// "ipv4", "ipv6", "onion"; empty for any other value.
std::string GetNetworkName(enum Network net);

// Splits "host:port", "[ipv6]:port" and bare hosts. A bare IPv6 address keeps
// all its colons. `portOut` changes only when a port of 1 to 65535 is found;
// otherwise the whole text (colon included) is the host. Brackets around the
// host are removed.
void SplitHostPort(std::string in, int& portOut, std::string& hostOut);

// Whether the host is an onion-service name, whatever the length of its
// service id and the letter case; a trailing dot (the fully qualified form
// of the same name) does not change that. `name` receives the host without
// that dot. Such names only Tor can reach: a DNS query would fail and tell
// the resolver which service we want.
bool IsOnionName(const std::string& host, std::string& name);

// Resolves a host name or address text (brackets allowed) into at most
// nMaxSolutions addresses (0: all). Onion names (any letter case, with or
// without a trailing dot) never reach the resolver: the ".onion" ones with
// a 16-letter id map to their address, the others (the 56-letter ones, or
// ".ONION") never resolve. Without fAllowLookup only numeric texts resolve.
bool LookupHost(const char* pszName, std::vector<CNetAddr>& vIP, unsigned int nMaxSolutions, bool fAllowLookup);
bool LookupHost(const char* pszName, CNetAddr& addr, bool fAllowLookup);
// As LookupHost for "host[:port]" texts; each result carries the text's port
// or portDefault.
bool Lookup(const char* pszName, std::vector<CService>& vAddr, int portDefault, bool fAllowLookup, unsigned int nMaxSolutions);
bool Lookup(const char* pszName, CService& addr, int portDefault, bool fAllowLookup);
// Lookup without DNS; the default CService (:: port 0) when the text does not
// parse, never a half-filled value.
CService LookupNumeric(const char* pszName, int portDefault = 0);
// Parses "addr", "addr/bits" or "addr/mask" (never resolving names). `ret` is
// set when the address part parses; the result is the subnet's validity.
bool LookupSubNet(const char* pszName, CSubNet& ret);

// The proxy table: one entry per network (NET_UNROUTABLE is never filled, so
// unroutable destinations are always connected directly) and one for
// destinations given by name. Setting an invalid proxy fails and changes
// nothing; getting an unset entry returns false. A network outside
// 0..NET_MAX-1 is a programming error (asserted).
bool SetProxy(enum Network net, const proxyType& addrProxy);
bool GetProxy(enum Network net, proxyType& proxyInfoOut);
bool SetNameProxy(const proxyType& addrProxy);
bool GetNameProxy(proxyType& nameProxyOut);
bool HaveNameProxy();
// Whether addr (ports ignored) is the endpoint of one of the network proxies.
bool IsProxy(const CNetAddr& addr);

// Connects to addrDest with a time-out of nTimeout milliseconds, through the
// proxy of its network when one is set (the destination then goes to the
// proxy as text). *outProxyConnectionFailed, when given, is set true only
// when the proxy itself could not be reached.
bool ConnectSocket(const CService& addrDest, SOCKET& hSocketRet, int nTimeout, bool* outProxyConnectionFailed = nullptr);
// Connects to "host[:port]": resolves it (by DNS only with fNameLookup and no
// name proxy) and tries one of its addresses chosen at random, which `addr`
// receives; when it does not resolve here and a name proxy is set, lets the
// name proxy resolve it (`addr` is then the default CService). An onion
// name that does not resolve here goes by name (without a trailing dot) to
// the onion (NET_TOR) proxy instead, and fails without one.
bool ConnectSocketByName(CService& addr, SOCKET& hSocketRet, const char* pszDest, int portDefault, int nTimeout, bool* outProxyConnectionFailed = nullptr);

// Closes the socket and sets it to INVALID_SOCKET whatever the outcome.
// False when it was already invalid or closing failed.
bool CloseSocket(SOCKET& hSocket);
// Switches non-blocking mode; on failure closes the socket and returns false.
bool SetSocketNonBlocking(SOCKET& hSocket, bool fNonBlocking);
// "<system text> (<err>)" for an error number.
std::string NetworkErrorString(int err);
// While set, pending SOCKS5 handshakes give up within about a second. The
// connection manager sets it when interrupted and clears it when it starts.
void InterruptSocks5(bool interrupt);

#endif // VESTRALON_NETBASE_H
