// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Address and subnet handling driven by untrusted bytes: onion names, raw
// 16-byte addresses (as read from "addr" and peers.dat) and subnets from
// banlist.dat or masks. Nothing may crash or assert; the classification
// must be self-consistent and the text forms must read back.

#include <common/netaddress.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The whole input as an onion name.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CNetAddr onion;
    if (onion.SetSpecial(text)) {
        assert(onion.IsTor() && onion.IsValid() && onion.IsRoutable() && onion.GetNetwork() == NET_TOR);
        CNetAddr again;
        assert(again.SetSpecial(onion.ToString()) && again == onion);
    } else {
        assert(onion == CNetAddr());
    }
    if (size < 16 + 16 + 4 + 2) return 0;

    CNetAddr addr, mask;
    addr.SetRaw(NET_IPV6, data);
    mask.SetRaw(NET_IPV6, data + 16);
    int32_t bits;
    std::memcpy(&bits, data + 32, 4);
    const unsigned short port = uint16_t(data[36] << 8 | data[37]);

    // Classification: exactly one of the three families, a group that starts
    // with the network class, and no reachability without routability.
    assert(int(addr.IsIPv4()) + int(addr.IsIPv6()) + int(addr.IsTor()) == 1);
    const std::vector<unsigned char> group = addr.GetGroup();
    assert(!group.empty() && group[0] <= NET_TOR);
    if (!addr.IsRoutable()) assert(group.size() == 1 && group[0] == NET_UNROUTABLE && addr.GetNetwork() == NET_UNROUTABLE);
    const int reach = addr.GetReachabilityFrom(&mask);
    assert(reach >= REACH_UNREACHABLE && reach <= REACH_PRIVATE);
    (void)addr.GetHash();

    // Endpoints: serialized form and socket address round trips.
    const CService service(addr, port);
    assert(service.GetKey().size() == 18);
    (void)service.ToString();
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << service;
    assert(ss.size() == 18);
    CService back;
    ss >> back;
    assert(back == service);
    struct sockaddr_storage st;
    socklen_t len = sizeof(st);
    if (service.GetSockAddr(reinterpret_cast<sockaddr*>(&st), &len)) {
        CService fromSock;
        assert(fromSock.SetSockAddr(reinterpret_cast<sockaddr*>(&st)) && fromSock == service);
    } else {
        assert(service.IsTor());
    }

    // Subnets by prefix and by mask: a valid prefix subnet holds its own
    // (valid) network address; texts never fail.
    const CSubNet byBits(addr, bits);
    const CSubNet byMask(addr, mask);
    const CSubNet host(addr);
    assert(byBits.IsValid() == (bits >= 0 && bits <= (addr.IsIPv4() ? 32 : 128)));
    if (byBits.IsValid() && addr.IsValid()) assert(byBits.Match(addr));
    if (byMask.IsValid() && addr.IsValid()) assert(byMask.Match(addr));
    assert(host.Match(addr) == addr.IsValid());
    (void)byBits.ToString();
    (void)byMask.ToString();

    // A subnet as banlist.dat holds it, read from the remaining bytes.
    CDataStream sub(data + 38, data + size, SERTYPE_DISK, 0);
    try {
        CSubNet read;
        sub >> read;
        (void)read.ToString();
        (void)read.Match(addr);
        assert(!(read < read));
    } catch (const std::ios_base::failure&) {
    }
    return 0;
}
