// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/netaddress.h>

#include <crypto/common.h>
#include <util/hash.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <cassert>
#include <cstring>

namespace {

// Holds network addresses, address-and-port pairs and subnets, and classifies, compares and prints
// them. An address is always 16 bytes in IPv6 form, and fixed prefixes mark the IPv4 and onion
// ones, so the Is... tests only look at bytes. IsValid feeds IsRoutable, which feeds GetNetwork,
// GetGroup and GetReachabilityFrom; a change in an early test therefore reaches all of them.
// CService adds a port in host order and converts to and from socket structures. CSubNet keeps its
// network already masked, which Match relies on.
const unsigned char pchIPv4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
const unsigned char pchOnionCat[] = {0xFD, 0x87, 0xD8, 0x7E, 0xEB, 0x43};
const unsigned char pchLocal[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const unsigned char pchRFC6145[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0};
const unsigned char pchRFC6052[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};

// Reachability classes beyond Network; they never leave this file.
const int NET_UNKNOWN = NET_MAX + 0;
// Values from NET_MAX upwards cannot collide with what GetNetwork returns, so both kinds can share
// one switch in GetReachabilityFrom.
const int NET_TEREDO = NET_MAX + 1;

// Appends the group prefix: whole bytes from `start` while at least 8 of the
// `bits` remain, then the next byte with its low (8 - rest) bits set.
void AppendPrefix(std::vector<unsigned char>& out, const unsigned char* ip, int start, int bits)
{
    int n = start;
    while (bits >= 8) {
        out.push_back(ip[n++]);
        bits -= 8;
    }
    // Setting the unused low bits makes addresses that differ only there give the same group. With
    // 36 bits from byte 0, four bytes are copied whole and the fifth is OR-ed with 0x0F.
    if (bits > 0) out.push_back(ip[n] | ((1 << (8 - bits)) - 1));
}

// The eight big-endian 16-bit groups of 16 bytes.
void Groups(const unsigned char* b, unsigned int g[8])
{
    for (int i = 0; i < 8; i++) g[i] = (unsigned int)(b[2 * i] << 8) | b[2 * i + 1];
}

// Writes all eight groups without "::". CSubNet::ToString uses it for masks that have no prefix
// length.
std::string FormatHexGroups(const unsigned char* b)
{
    unsigned int g[8];
    Groups(b, g);
    return strprintf("%x:%x:%x:%x:%x:%x:%x:%x", g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
}

// Compressed IPv6 text: the first longest run of two or more zero groups
// becomes "::", every group in lower-case hexadecimal without leading zeros.
std::string FormatIPv6(const unsigned char* b)
{
    unsigned int g[8];
    Groups(b, g);
    int bestStart = -1, bestLen = 0;
    for (int i = 0; i < 8;) {
        if (g[i] != 0) {
            i++;
            continue;
        }
        int j = i;
        while (j < 8 && g[j] == 0) j++;
        // The strict comparison keeps the first of two equally long runs.
        if (j - i > bestLen) {
            bestStart = i;
            bestLen = j - i;
        }
        i = j;
    }
    // A single zero group is written as "0"; only two or more are shortened.
    if (bestLen < 2) bestStart = -1;
    std::string out;
    for (int i = 0; i < 8; i++) {
        if (i == bestStart) {
            out += "::";
            // The loop's own i++ adds the last step. For ::1 the run is groups 0 to 6, so i
            // becomes 6 here and 7 on the next round.
            i += bestLen - 1;
            continue;
        }
        // No separator goes at the very start or straight after "::", which already ends in a
        // colon.
        if (!out.empty() && out.back() != ':') out += ':';
        out += strprintf("%x", g[i]);
    }
    return out;
}

} // namespace

CNetAddr::CNetAddr()
{
    Init();
}

CNetAddr::CNetAddr(const struct in_addr& ipv4Addr)
{
    Init();
    SetRaw(NET_IPV4, reinterpret_cast<const unsigned char*>(&ipv4Addr));
}

// Init is not needed here, because SetRaw fills all 16 bytes and the scope is set right after.
CNetAddr::CNetAddr(const struct in6_addr& ipv6Addr, uint32_t scope)
{
    SetRaw(NET_IPV6, reinterpret_cast<const unsigned char*>(&ipv6Addr));
    scopeId = scope;
}

void CNetAddr::Init()
{
    std::memset(ip, 0, sizeof(ip));
    scopeId = 0;
}

// Copies the address bytes only; this object's scopeId stays as it was.
void CNetAddr::SetIP(const CNetAddr& ipIn)
{
    std::memcpy(ip, ipIn.ip, sizeof(ip));
}

// data is in network byte order and must hold 4 bytes for NET_IPV4 or 16 for NET_IPV6. Other
// networks fail the assertion. scopeId is not touched.
void CNetAddr::SetRaw(Network network, const unsigned char* data)
{
    switch (network) {
    case NET_IPV4:
        std::memcpy(ip, pchIPv4, 12);
        std::memcpy(ip + 12, data, 4);
        break;
    case NET_IPV6:
        std::memcpy(ip, data, 16);
        break;
    default:
        assert(!"invalid network");
    }
}

// Stores an onion name as the 6-byte onion prefix and the 10 bytes its text decodes to, the
// reverse of ToStringIP. False means that the name has no ".onion" ending or the wrong length, and
// ip is then unchanged.
bool CNetAddr::SetSpecial(const std::string& strName)
{
    if (strName.size() <= 6 || strName.compare(strName.size() - 6, 6, ".onion") != 0) return false;
    const std::string name = strName.substr(0, strName.size() - 6);
    const std::vector<unsigned char> vchAddr = DecodeBase32(name.c_str());
    // 16 - 6 leaves room for exactly 10 bytes, which is 16 base32 characters. Longer onion names
    // do not fit this form and are refused.
    if (vchAddr.size() != 16 - sizeof(pchOnionCat)) return false;
    std::memcpy(ip, pchOnionCat, sizeof(pchOnionCat));
    std::memcpy(ip + sizeof(pchOnionCat), vchAddr.data(), vchAddr.size());
    return true;
}

bool CNetAddr::IsIPv4() const { return std::memcmp(ip, pchIPv4, sizeof(pchIPv4)) == 0; }

// Defined by exclusion, so it is also true of the all-zero address and of tunnel forms such as
// 2002::/16.
bool CNetAddr::IsIPv6() const { return !IsIPv4() && !IsTor(); }

bool CNetAddr::IsRFC1918() const
{
    return IsIPv4() && (GetByte(3) == 10 || (GetByte(3) == 172 && GetByte(2) >= 16 && GetByte(2) <= 31) ||
                        (GetByte(3) == 192 && GetByte(2) == 168));
}

bool CNetAddr::IsRFC2544() const { return IsIPv4() && GetByte(3) == 198 && (GetByte(2) == 18 || GetByte(2) == 19); }

bool CNetAddr::IsRFC3927() const { return IsIPv4() && GetByte(3) == 169 && GetByte(2) == 254; }

bool CNetAddr::IsRFC6598() const { return IsIPv4() && GetByte(3) == 100 && GetByte(2) >= 64 && GetByte(2) <= 127; }

bool CNetAddr::IsRFC5737() const
{
    return IsIPv4() && ((GetByte(3) == 192 && GetByte(2) == 0 && GetByte(1) == 2) ||
                        (GetByte(3) == 198 && GetByte(2) == 51 && GetByte(1) == 100) ||
                        (GetByte(3) == 203 && GetByte(2) == 0 && GetByte(1) == 113));
}

bool CNetAddr::IsRFC3849() const { return ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x0D && ip[3] == 0xB8; }

// 6to4 addresses, 2002::/16. Bytes 2 to 5 hold the IPv4 address of the tunnel, which GetGroup
// makes use of.
bool CNetAddr::IsRFC3964() const { return ip[0] == 0x20 && ip[1] == 0x02; }

bool CNetAddr::IsRFC6052() const { return std::memcmp(ip, pchRFC6052, sizeof(pchRFC6052)) == 0; }

bool CNetAddr::IsRFC4380() const { return ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0 && ip[3] == 0; }

bool CNetAddr::IsRFC4862() const
{
    static const unsigned char pchLinkLocal[8] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0};
    return std::memcmp(ip, pchLinkLocal, sizeof(pchLinkLocal)) == 0;
}

// The mask ignores the lowest bit, so both 0xFC and 0xFD match. Onion addresses start with 0xFD
// and match as well, which is why IsRoutable makes an exception for them.
bool CNetAddr::IsRFC4193() const { return (ip[0] & 0xFE) == 0xFC; }

bool CNetAddr::IsRFC6145() const { return std::memcmp(ip, pchRFC6145, sizeof(pchRFC6145)) == 0; }

// The range 2001:10::/28: three and a half bytes are fixed, hence the mask on the fourth.
bool CNetAddr::IsRFC4843() const { return ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x00 && (ip[3] & 0xF0) == 0x10; }

bool CNetAddr::IsTor() const { return std::memcmp(ip, pchOnionCat, sizeof(pchOnionCat)) == 0; }

bool CNetAddr::IsLocal() const
{
    if (IsIPv4() && (GetByte(3) == 127 || GetByte(3) == 0)) return true;
    return std::memcmp(ip, pchLocal, 16) == 0;
}

bool CNetAddr::IsMulticast() const { return (IsIPv4() && (GetByte(3) & 0xF0) == 0xE0) || ip[0] == 0xFF; }

bool CNetAddr::IsValid() const
{
    // The mapped IPv4 prefix shifted by three bytes is a known malformed
    // form sent by old clients; no real address starts that way.
    if (std::memcmp(ip, pchIPv4 + 3, sizeof(pchIPv4) - 3) == 0) return false;

    static const unsigned char zero[16] = {};
    // The unspecified address "::" is also what a default-constructed CNetAddr holds, so an
    // address that was never set is not valid.
    if (std::memcmp(ip, zero, 16) == 0) return false;

    if (IsRFC3849()) return false;

    if (IsIPv4()) {
        const uint32_t v = (uint32_t(ip[12]) << 24) | (uint32_t(ip[13]) << 16) | (uint32_t(ip[14]) << 8) | ip[15];
        if (v == 0xFFFFFFFFu || v == 0) return false;
    }
    return true;
}

// True for a valid address outside the private, test, link-local, documentation and loopback
// ranges. Onion addresses count as routable although their prefix lies in the private IPv6 range.
bool CNetAddr::IsRoutable() const
{
    return IsValid() && !(IsRFC1918() || IsRFC2544() || IsRFC3927() || IsRFC4862() || IsRFC6598() ||
                          IsRFC5737() || (IsRFC4193() && !IsTor()) || IsRFC4843() || IsLocal());
}

enum Network CNetAddr::GetNetwork() const
{
    if (!IsRoutable()) return NET_UNROUTABLE;
    if (IsIPv4()) return NET_IPV4;
    if (IsTor()) return NET_TOR;
    return NET_IPV6;
}

unsigned int CNetAddr::GetByte(int n) const { return ip[15 - n]; }

bool CNetAddr::GetInAddr(struct in_addr* pipv4Addr) const
{
    if (!IsIPv4()) return false;
    std::memcpy(pipv4Addr, ip + 12, 4);
    return true;
}

// Succeeds for each kind of address, so an IPv4 address comes out in its mapped form.
bool CNetAddr::GetIn6Addr(struct in6_addr* pipv6Addr) const
{
    std::memcpy(pipv6Addr, ip, 16);
    return true;
}

std::vector<unsigned char> CNetAddr::GetGroup() const
{
    std::vector<unsigned char> vchRet;
    if (!IsRoutable()) {
        // All unroutable addresses fall into one group, without any address bytes.
        vchRet.push_back(NET_UNROUTABLE);
        return vchRet;
    }
    if (IsIPv4() || IsRFC6145() || IsRFC6052()) {
        vchRet.push_back(NET_IPV4);
        // In these three forms the IPv4 address is the last four bytes, and its first two are
        // taken.
        AppendPrefix(vchRet, ip, 12, 16);
    } else if (IsRFC3964()) {
        vchRet.push_back(NET_IPV4);
        AppendPrefix(vchRet, ip, 2, 16);
    } else if (IsRFC4380()) {
        // Teredo stores the client's IPv4 address inverted.
        vchRet.push_back(NET_IPV4);
        vchRet.push_back(GetByte(3) ^ 0xFF);
        vchRet.push_back(GetByte(2) ^ 0xFF);
    } else if (IsTor()) {
        vchRet.push_back(NET_TOR);
        // Only the first 4 bits after the onion prefix count, which gives at most 16 onion groups.
        AppendPrefix(vchRet, ip, 6, 4);
    } else if (ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x04 && ip[3] == 0x70) {
        // Hurricane Electric hands out /36 blocks from 2001:470::/32.
        vchRet.push_back(NET_IPV6);
        AppendPrefix(vchRet, ip, 0, 36);
    } else {
        vchRet.push_back(NET_IPV6);
        AppendPrefix(vchRet, ip, 0, 32);
    }
    return vchRet;
}

// Rates how well this address can be reached from the partner's network, by the pair of network
// classes. A null partner counts as an unknown network.
int CNetAddr::GetReachabilityFrom(const CNetAddr* paddrPartner) const
{
    if (!IsRoutable()) return REACH_UNREACHABLE;

    // Teredo must be tested first, because GetNetwork would report such an address as plain
    // NET_IPV6.
    const int ourNet = IsRFC4380() ? NET_TEREDO : int(GetNetwork());
    int theirNet;
    if (!paddrPartner) {
        theirNet = NET_UNKNOWN;
    } else if (paddrPartner->IsRFC4380()) {
        theirNet = NET_TEREDO;
    } else {
        theirNet = paddrPartner->GetNetwork();
    }
    // These IPv6 forms carry or translate IPv4, so to an IPv6 partner they rate as weak instead of
    // strong.
    const bool fTunnel = IsRFC3964() || IsRFC6052() || IsRFC6145();

    switch (theirNet) {
    case NET_IPV4:
        return ourNet == NET_IPV4 ? REACH_IPV4 : REACH_DEFAULT;
    case NET_IPV6:
        switch (ourNet) {
        case NET_TEREDO: return REACH_TEREDO;
        case NET_IPV4: return REACH_IPV4;
        case NET_IPV6: return fTunnel ? REACH_IPV6_WEAK : REACH_IPV6_STRONG;
        default: return REACH_DEFAULT;
        }
    case NET_TOR:
        switch (ourNet) {
        case NET_IPV4: return REACH_IPV4;
        case NET_TOR: return REACH_PRIVATE;
        default: return REACH_DEFAULT;
        }
    case NET_TEREDO:
        switch (ourNet) {
        case NET_TEREDO: return REACH_TEREDO;
        case NET_IPV6: return REACH_IPV6_WEAK;
        case NET_IPV4: return REACH_IPV4;
        default: return REACH_DEFAULT;
        }
    default: // NET_UNKNOWN, NET_UNROUTABLE
        switch (ourNet) {
        case NET_TEREDO: return REACH_TEREDO;
        case NET_IPV6: return REACH_IPV6_WEAK;
        case NET_IPV4: return REACH_IPV4;
        case NET_TOR: return REACH_PRIVATE;
        default: return REACH_DEFAULT;
        }
    }
}

// Uses the first 8 bytes of the digest, read as little-endian so the value is the same on all
// machines. Port and scope take no part.
uint64_t CNetAddr::GetHash() const
{
    const uint256 hash = Hash(ip, ip + 16);
    return ReadLE64(hash.begin());
}

std::string CNetAddr::ToStringIP() const
{
    if (IsTor()) return EncodeBase32(ip + 6, 10) + ".onion";
    if (IsIPv4()) return strprintf("%u.%u.%u.%u", GetByte(3), GetByte(2), GetByte(1), GetByte(0));
    std::string text = FormatIPv6(ip);
    // "%%" prints one percent sign, giving text such as fe80::1%2. A zero scope means none and
    // adds nothing.
    if (scopeId != 0) text += strprintf("%%%u", scopeId);
    return text;
}

std::string CNetAddr::ToString() const { return ToStringIP(); }

// The scope is not compared, so link-local addresses that differ only in their interface are
// equal.
bool operator==(const CNetAddr& a, const CNetAddr& b) { return std::memcmp(a.ip, b.ip, 16) == 0; }

bool operator<(const CNetAddr& a, const CNetAddr& b) { return std::memcmp(a.ip, b.ip, 16) < 0; }

// ---------------------------------------------------------------------------
// CService

CService::CService() : port(0) {}

CService::CService(const CNetAddr& cip, unsigned short portIn) : CNetAddr(cip), port(portIn) {}

CService::CService(const struct in_addr& ipv4Addr, unsigned short portIn) : CNetAddr(ipv4Addr), port(portIn) {}

CService::CService(const struct in6_addr& ipv6Addr, unsigned short portIn) : CNetAddr(ipv6Addr), port(portIn) {}

CService::CService(const struct sockaddr_in& addr) : CNetAddr(addr.sin_addr), port(0)
{
    assert(addr.sin_family == AF_INET);
    // The port is in network byte order. Joining its bytes by hand gives the host value on any
    // machine: 0x20 0x8D becomes 8333.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&addr.sin_port);
    port = static_cast<unsigned short>((p[0] << 8) | p[1]);
}

CService::CService(const struct sockaddr_in6& addr) : CNetAddr(addr.sin6_addr, addr.sin6_scope_id), port(0)
{
    assert(addr.sin6_family == AF_INET6);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&addr.sin6_port);
    port = static_cast<unsigned short>((p[0] << 8) | p[1]);
}

// Reads an IPv4 or IPv6 socket address, copying as many bytes as its family calls for, so paddr
// must point to a structure of that size. Any other family returns false and leaves the object
// unchanged.
bool CService::SetSockAddr(const struct sockaddr* paddr)
{
    switch (paddr->sa_family) {
    case AF_INET: {
        struct sockaddr_in sin;
        // Copying into a local structure avoids reading through a cast pointer that may be wrongly
        // aligned.
        std::memcpy(&sin, paddr, sizeof(sin));
        *this = CService(sin);
        return true;
    }
    case AF_INET6: {
        struct sockaddr_in6 sin6;
        std::memcpy(&sin6, paddr, sizeof(sin6));
        *this = CService(sin6);
        return true;
    }
    default:
        return false;
    }
}

// On entry *addrlen is the room at paddr, and on success it becomes the size written. When the
// room is too small or the address is an onion one, the result is false and neither is changed.
bool CService::GetSockAddr(struct sockaddr* paddr, socklen_t* addrlen) const
{
    const unsigned char portBE[2] = {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port & 0xFF)};
    if (IsIPv4()) {
        if (*addrlen < (socklen_t)sizeof(struct sockaddr_in)) return false;
        struct sockaddr_in sin;
        // Clears the padding and any other fields that are not set below.
        std::memset(&sin, 0, sizeof(sin));
        sin.sin_family = AF_INET;
        if (!GetInAddr(&sin.sin_addr)) return false;
        std::memcpy(&sin.sin_port, portBE, 2);
        std::memcpy(paddr, &sin, sizeof(sin));
        *addrlen = sizeof(sin);
        return true;
    }
    if (IsIPv6()) {
        if (*addrlen < (socklen_t)sizeof(struct sockaddr_in6)) return false;
        struct sockaddr_in6 sin6;
        std::memset(&sin6, 0, sizeof(sin6));
        sin6.sin6_family = AF_INET6;
        if (!GetIn6Addr(&sin6.sin6_addr)) return false;
        sin6.sin6_scope_id = scopeId;
        std::memcpy(&sin6.sin6_port, portBE, 2);
        std::memcpy(paddr, &sin6, sizeof(sin6));
        *addrlen = sizeof(sin6);
        return true;
    }
    return false;
}

// Makes an 18-byte key: the address, then the port with its high byte first. Keys therefore sort
// in the same order as operator<.
std::vector<unsigned char> CService::GetKey() const
{
    std::vector<unsigned char> vKey(ip, ip + 16);
    vKey.push_back(port / 0x100);
    vKey.push_back(port & 0xFF);
    return vKey;
}

std::string CService::ToStringPort() const { return strprintf("%u", port); }

std::string CService::ToStringIPPort() const
{
    if (IsIPv4() || IsTor()) return ToStringIP() + ":" + ToStringPort();
    // The brackets keep the colons of the IPv6 text apart from the one before the port, as in
    // [::1]:8333.
    return "[" + ToStringIP() + "]:" + ToStringPort();
}

std::string CService::ToString() const { return ToStringIPPort(); }

bool operator==(const CService& a, const CService& b)
{
    return static_cast<const CNetAddr&>(a) == static_cast<const CNetAddr&>(b) && a.port == b.port;
}

bool operator<(const CService& a, const CService& b)
{
    const CNetAddr& na = a;
    const CNetAddr& nb = b;
    return na < nb || (na == nb && a.port < b.port);
}

// ---------------------------------------------------------------------------
// CSubNet

CSubNet::CSubNet() : valid(false)
{
    std::memset(netmask, 0, sizeof(netmask));
}

CSubNet::CSubNet(const CNetAddr& addr, int32_t mask)
{
    valid = true;
    network = addr;
    std::memset(netmask, 0xFF, sizeof(netmask));

    // An IPv4 subnet keeps the mapped prefix bytes in its mask.
    const int astartofs = network.IsIPv4() ? 12 : 0;
    // The prefix length counts within the address family: 0 to 32 for IPv4, 0 to 128 otherwise. A
    // value outside makes the subnet invalid, and the mask stays all ones.
    if (mask >= 0 && mask <= 128 - astartofs * 8) {
        // An IPv4 /20 starts at bit 116, which is bit 4 of byte 14. That byte becomes 0xF0 and
        // byte 15 becomes 0, giving 255.255.240.0.
        int32_t n = mask + astartofs * 8;
        // Clear bits [n..127].
        for (; n < 128; ++n) netmask[n >> 3] &= ~(1 << (7 - (n & 7)));
    } else {
        valid = false;
    }
    ApplyMask();
}

CSubNet::CSubNet(const CNetAddr& addr, const CNetAddr& mask)
{
    valid = true;
    network = addr;
    std::memset(netmask, 0xFF, sizeof(netmask));

    // The mask must be of the network's family: an IPv4 mask carries the
    // mapped prefix in its first twelve bytes, which over an IPv6 or onion
    // network would wipe the network's own prefix; an IPv6 mask over an IPv4
    // network has no IPv4 text form.
    if (mask.IsIPv4() != network.IsIPv4() || mask.IsTor()) valid = false;
    const int astartofs = network.IsIPv4() ? 12 : 0;
    // For IPv4 only the last four bytes are taken, and the first twelve stay 0xFF so that the
    // mapped prefix still has to match. The mask need not be contiguous.
    for (int x = astartofs; x < 16; ++x) netmask[x] = mask.ip[x];
    ApplyMask();
}

void CSubNet::ApplyMask()
{
    // Must be read before the loop, which may change the prefix it looks at.
    const bool wasIPv4 = network.IsIPv4();
    for (int x = 0; x < 16; ++x) network.ip[x] &= netmask[x];
    // A mask that turns the network into (or out of) the mapped IPv4 range
    // makes a subnet whose text reads back as another one.
    if (network.IsIPv4() != wasIPv4) valid = false;
}

// A subnet of one address. With a mask of all ones there are no host bits to clear, so ApplyMask
// is not called.
CSubNet::CSubNet(const CNetAddr& addr) : network(addr), valid(addr.IsValid())
{
    std::memset(netmask, 0xFF, sizeof(netmask));
}

bool CSubNet::Match(const CNetAddr& addr) const
{
    if (!valid || !addr.IsValid()) return false;
    for (int x = 0; x < 16; ++x) {
        // Only addr is masked here, because network already was. The prefix bytes are compared
        // too, so an IPv6 address does not match an IPv4 subnet.
        if ((addr.ip[x] & netmask[x]) != network.ip[x]) return false;
    }
    return true;
}

std::string CSubNet::ToString() const
{
    // Prefix length of a contiguous mask, or -1.
    int cidr = 0;
    bool contiguous = true;
    // For IPv4 the count starts after the mapped prefix, so a single address prints as /32 and not
    // /128.
    int n = network.IsIPv4() ? 12 : 0;
    for (; n < 16 && netmask[n] == 0xFF; ++n) cidr += 8;
    if (n < 16) {
        static const unsigned char prefixes[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
        int bits = -1;
        // The index of each table entry is its number of leading one bits: 0xF0 is at 4, so after
        // two full bytes an IPv4 mask gives 16 + 4 = 20. A byte not in the table has a gap in its
        // bits.
        for (int b = 0; b < 8; ++b) {
            if (netmask[n] == prefixes[b]) bits = b;
        }
        if (bits < 0) {
            contiguous = false;
        } else {
            cidr += bits;
            for (++n; n < 16; ++n) {
                if (netmask[n] != 0x00) contiguous = false;
            }
        }
    }

    std::string strNetmask;
    if (contiguous) {
        strNetmask = strprintf("%u", cidr);
    } else if (network.IsIPv4()) {
        strNetmask = strprintf("%u.%u.%u.%u", netmask[12], netmask[13], netmask[14], netmask[15]);
    } else {
        strNetmask = FormatHexGroups(netmask);
    }
    return network.ToString() + "/" + strNetmask;
}

bool operator==(const CSubNet& a, const CSubNet& b)
{
    return a.valid == b.valid && a.network == b.network && std::memcmp(a.netmask, b.netmask, 16) == 0;
}

// Orders by network first and by mask among equal networks, so the subnets of one network stand
// together with the shortest prefix first.
bool operator<(const CSubNet& a, const CSubNet& b)
{
    return a.network < b.network || (a.network == b.network && std::memcmp(a.netmask, b.netmask, 16) < 0);
}
