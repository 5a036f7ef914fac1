// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_NETADDRESS_H
#define VESTRALON_NETADDRESS_H

// Host addresses (CNetAddr), endpoints (CService) and address ranges
// (CSubNet). IPv4, IPv6 and Tor onion-service addresses share one 16-byte
// form in network byte order:
//   IPv4 a.b.c.d   00 00 00 00 00 00 00 00 00 00 FF FF a b c d (IPv4-mapped)
//   onion          FD 87 D8 7E EB 43 followed by the 10-byte service id
//   IPv6           anything else
// That form is also the serialized one (peer messages, peers.dat,
// banlist.dat), so its bytes must never be reinterpreted.
//
// The types are plain values without locks or state; every member is a pure
// function of its arguments. Bad data never throws or asserts: it gives false
// or an invalid CSubNet. The only assertions guard programming errors
// (SetRaw with a network other than IPv4 or IPv6, the socket-address
// constructors given the wrong family).

#include <compat/sockaddr.h>
#include <util/serialize.h>

#include <cstdint>
#include <string>
#include <vector>

/** The network class of an address. The values are stored and hashed
 * elsewhere (group bytes, address buckets, the proxy table): never renumber. */
enum Network {
    NET_UNROUTABLE = 0,
    NET_IPV4,
    NET_IPV6,
    NET_TOR,

    NET_MAX, // the number of networks; arrays indexed by Network have NET_MAX entries
};

/** A host address: IPv4, IPv6 or onion, with an IPv6 scope (interface) id
 * that travels with it to and from the socket layer. The scope takes part in
 * no comparison, hash, key or serialized form. */
class CNetAddr
{
protected:
    unsigned char ip[16]; // network byte order, IPv6 layout
    uint32_t scopeId;     // IPv6 scope id; 0 when none

public:
    /** The unspecified address :: (16 zero bytes), scope 0. */
    CNetAddr();
    /** An IPv4 address, held in the mapped form. */
    explicit CNetAddr(const struct in_addr& ipv4Addr);
    /** The 16 bytes of an IPv6 address and its scope. */
    CNetAddr(const struct in6_addr& ipv6Addr, uint32_t scope = 0);

    /** Back to :: with scope 0. */
    void Init();
    /** Copies the 16 bytes of another address; the scope stays. */
    void SetIP(const CNetAddr& ip);
    /** NET_IPV4 reads 4 bytes into the mapped form, NET_IPV6 16 bytes. Any
     * other network is a programming error (asserted). */
    void SetRaw(Network network, const unsigned char* data);
    /** Accepts a name "<base-32 text>.onion" whose base-32 part decodes to
     * exactly 10 bytes; the suffix is case-sensitive, the base-32 letters are
     * not. On success the address becomes that onion address; otherwise it
     * is unchanged and the result is false. */
    bool SetSpecial(const std::string& strName);

    bool IsIPv4() const;    // ::ffff:0:0/96
    bool IsIPv6() const;    // neither IPv4 nor onion
    bool IsRFC1918() const; // IPv4 private: 10/8, 172.16/12, 192.168/16
    bool IsRFC2544() const; // IPv4 inter-network benchmarks: 198.18/15
    bool IsRFC6598() const; // IPv4 shared address space: 100.64/10
    bool IsRFC5737() const; // IPv4 documentation: 192.0.2/24, 198.51.100/24, 203.0.113/24
    bool IsRFC3849() const; // IPv6 documentation: 2001:db8::/32
    bool IsRFC3927() const; // IPv4 link-local: 169.254/16
    bool IsRFC3964() const; // 6to4: 2002::/16
    bool IsRFC4193() const; // IPv6 unique local: fc00::/7 (onion addresses lie inside)
    bool IsRFC4380() const; // Teredo: 2001::/32
    bool IsRFC4843() const; // ORCHID: 2001:10::/28
    bool IsRFC4862() const; // IPv6 link-local: fe80::/64
    bool IsRFC6052() const; // IPv4-embedded IPv6: 64:ff9b::/96
    bool IsRFC6145() const; // IPv4-translated: ::ffff:0:0:0/96
    bool IsTor() const;     // onion-cat: fd87:d87e:eb43::/48
    bool IsLocal() const;   // 127/8, 0/8, ::1
    bool IsMulticast() const; // 224/4, ff00::/8
    /** False for ::, 2001:db8::/32, 0.0.0.0, 255.255.255.255 and any address
     * whose first 9 bytes are the IPv4 prefix shifted by 3 bytes. */
    bool IsValid() const;
    /** Valid and outside every private, local, link-local, documentation,
     * benchmark, shared and ORCHID range (onion addresses stay routable). */
    bool IsRoutable() const;

    /** NET_UNROUTABLE, NET_IPV4, NET_TOR or NET_IPV6 (Teredo, 6to4 and the
     * translation ranges are NET_IPV6 here). */
    enum Network GetNetwork() const;
    /** Byte 15 - n of the 16 (n = 0 is the last byte). */
    unsigned int GetByte(int n) const;
    /** The 16 bytes in network order. */
    const unsigned char* GetRaw() const { return ip; }
    uint32_t GetScopeId() const { return scopeId; }

    /** For an IPv4 address writes its 4 bytes and returns true; otherwise
     * false and nothing written. */
    bool GetInAddr(struct in_addr* pipv4Addr) const;
    /** Writes the 16 bytes; always true. */
    bool GetIn6Addr(struct in6_addr* pipv6Addr) const;

    /** The class byte and prefix bytes of the address's network group:
     * addresses with equal groups count as one network when spreading
     * connections and address buckets. Unroutable addresses give {0}. */
    std::vector<unsigned char> GetGroup() const;
    /** How well a peer at `paddrPartner` (null: unknown) can reach this own
     * address: one of the REACH_ values, higher is better. */
    int GetReachabilityFrom(const CNetAddr* paddrPartner = nullptr) const;
    /** The first 8 bytes of the double SHA-256 of the 16 bytes, little-endian. */
    uint64_t GetHash() const;

    /** Dotted decimal for IPv4; "<16 base-32 letters>.onion" for onion;
     * otherwise the compressed IPv6 text (lower-case hexadecimal, the first
     * longest run of two or more zero groups written "::"), followed by
     * "%<scope>" when the scope is not 0. */
    std::string ToStringIP() const;
    std::string ToString() const;

    /** Compare the 16 bytes only; < orders them as unsigned bytes from byte 0. */
    friend bool operator==(const CNetAddr& a, const CNetAddr& b);
    friend bool operator!=(const CNetAddr& a, const CNetAddr& b) { return !(a == b); }
    friend bool operator<(const CNetAddr& a, const CNetAddr& b);

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(FLATDATA(ip));
    }

    friend class CSubNet;
};

/** Reachability scores of GetReachabilityFrom. */
enum {
    REACH_UNREACHABLE = 0,
    REACH_DEFAULT,
    REACH_TEREDO,
    REACH_IPV6_WEAK,
    REACH_IPV4,
    REACH_IPV6_STRONG,
    REACH_PRIVATE,
};

/** An address range: a masked network address and a 16-byte mask aligned
 * with it (an IPv4 range keeps bytes 0 to 11 of the mask at 0xFF). The mask
 * need not be contiguous. */
class CSubNet
{
protected:
    CNetAddr network;          // already masked
    unsigned char netmask[16]; // aligned with network's bytes
    bool valid;

    /** Masks `network`; a result of another family than the address makes
     * the subnet invalid. */
    void ApplyMask();

public:
    /** An invalid subnet that matches nothing. */
    CSubNet();
    /** The range of `addr` with a prefix of `mask` bits: 0 to 32 for an IPv4
     * address, 0 to 128 otherwise; any other count gives an invalid subnet. */
    CSubNet(const CNetAddr& addr, int32_t mask);
    /** The range of `addr` under the mask bytes of `mask` (for an IPv4
     * address only the mask's last 4 bytes count). Not checked for
     * contiguity. A mask of another family than `addr` (an IPv4 mask for an
     * IPv6 or onion network, an IPv6 or onion mask for an IPv4 network)
     * gives an invalid subnet. */
    CSubNet(const CNetAddr& addr, const CNetAddr& mask);
    /** The single host `addr`; valid when the address is. */
    explicit CSubNet(const CNetAddr& addr);

    /** True when the subnet and addr are valid and addr lies inside. */
    bool Match(const CNetAddr& addr) const;
    bool IsValid() const { return valid; }
    /** "<network>/<prefix bits>", or "<network>/<mask>" for a non-contiguous
     * mask (dotted for IPv4, eight uncompressed hexadecimal groups else). */
    std::string ToString() const;

    friend bool operator==(const CSubNet& a, const CSubNet& b);
    friend bool operator!=(const CSubNet& a, const CSubNet& b) { return !(a == b); }
    /** By network, then by the mask bytes: the order of the ban map. */
    friend bool operator<(const CSubNet& a, const CSubNet& b);

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(network);
        READWRITE(FLATDATA(netmask));
        READWRITE(valid);
    }
};

/** A host address and a TCP port (held in host order; serialized
 * big-endian after the 16 address bytes). */
class CService : public CNetAddr
{
protected:
    unsigned short port;

public:
    /** :: port 0. */
    CService();
    /** The address (with its scope) and a port. */
    CService(const CNetAddr& ip, unsigned short port);
    CService(const struct in_addr& ipv4Addr, unsigned short port);
    CService(const struct in6_addr& ipv6Addr, unsigned short port);
    /** Family must be AF_INET (asserted); the port is read from network order. */
    explicit CService(const struct sockaddr_in& addr);
    /** Family must be AF_INET6 (asserted); address, scope and port. */
    explicit CService(const struct sockaddr_in6& addr);

    /** Takes address, scope and port from an AF_INET or AF_INET6 socket
     * address and returns true; any other family returns false and changes
     * nothing. */
    bool SetSockAddr(const struct sockaddr* paddr);
    /** Fills a sockaddr_in (IPv4; *addrlen at least 16) or a sockaddr_in6
     * (IPv6; at least 28) with the port in network order and sets *addrlen
     * to the size written. False for an onion address or a buffer too
     * small, with nothing written. */
    bool GetSockAddr(struct sockaddr* paddr, socklen_t* addrlen) const;

    unsigned short GetPort() const { return port; }
    void SetPort(unsigned short portIn) { port = portIn; }
    /** The 16 address bytes, then the port high byte and low byte: the key
     * of an endpoint in the address manager's hashing. */
    std::vector<unsigned char> GetKey() const;

    /** "a.b.c.d:port", "<name>.onion:port" or "[<IPv6 text>]:port". */
    std::string ToString() const;
    std::string ToStringPort() const;
    std::string ToStringIPPort() const;

    /** Address bytes and port; < orders by address, then port. */
    friend bool operator==(const CService& a, const CService& b);
    friend bool operator!=(const CService& a, const CService& b) { return !(a == b); }
    friend bool operator<(const CService& a, const CService& b);

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(FLATDATA(ip));
        unsigned char portBE[2] = {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port & 0xFF)};
        READWRITE(FLATDATA(portBE));
        if (ser_action.ForRead()) port = static_cast<unsigned short>((portBE[0] << 8) | portBE[1]);
    }
};

#endif // VESTRALON_NETADDRESS_H
