"""Network address reference built on Python's ipaddress module.

Mode "classify": reads lines "<32 hex digits> <scope>" and prints per line
  <18 range flags as 0/1> <valid> <routable> <network> <group hex> <text>
with the flags in the order IPv4 IPv6 Tor RFC1918 RFC2544 RFC3927 RFC6598
RFC5737 RFC3849 RFC3964 RFC6052 RFC4380 RFC4862 RFC4193 RFC6145 RFC4843
Local Multicast. Ranges are tested as ipaddress network membership.

Mode "match": reads lines "<addr hex> <bits> <probe hex>..." and prints per
line the masked network hex and one 0/1 per probe: whether the probe lies in
the network of that prefix (prefix counted inside the IPv4 part for a mapped
IPv4 address).
"""
import base64
import ipaddress
import sys

N = ipaddress.ip_network


def v4(b):
    a = ipaddress.IPv6Address(b)
    return a.ipv4_mapped


def classify(b, scope):
    a = ipaddress.IPv6Address(b)
    m = a.ipv4_mapped
    tor = a in N("fd87:d87e:eb43::/48")
    is4 = m is not None

    def in4(*nets):
        return is4 and any(m in N(n) for n in nets)

    def in6(*nets):
        return any(a in N(n) for n in nets)

    f = {}
    f["IPv4"] = is4
    f["Tor"] = tor
    f["IPv6"] = not is4 and not tor
    f["RFC1918"] = in4("10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16")
    f["RFC2544"] = in4("198.18.0.0/15")
    f["RFC3927"] = in4("169.254.0.0/16")
    f["RFC6598"] = in4("100.64.0.0/10")
    f["RFC5737"] = in4("192.0.2.0/24", "198.51.100.0/24", "203.0.113.0/24")
    f["RFC3849"] = in6("2001:db8::/32")
    f["RFC3964"] = in6("2002::/16")
    f["RFC6052"] = in6("64:ff9b::/96")
    f["RFC4380"] = in6("2001::/32")
    f["RFC4862"] = in6("fe80::/64")
    f["RFC4193"] = in6("fc00::/7")
    f["RFC6145"] = in6("::ffff:0:0:0/96")
    f["RFC4843"] = in6("2001:10::/28")
    f["Local"] = in4("127.0.0.0/8", "0.0.0.0/8") or a == ipaddress.IPv6Address("::1")
    f["Multicast"] = in4("224.0.0.0/4") or in6("ff00::/8")
    order = ["IPv4", "IPv6", "Tor", "RFC1918", "RFC2544", "RFC3927", "RFC6598", "RFC5737",
             "RFC3849", "RFC3964", "RFC6052", "RFC4380", "RFC4862", "RFC4193", "RFC6145",
             "RFC4843", "Local", "Multicast"]

    valid = True
    if b[:9] == bytes(7) + b"\xff\xff":
        valid = False
    elif a == ipaddress.IPv6Address("::"):
        valid = False
    elif f["RFC3849"]:
        valid = False
    elif is4 and str(m) in ("255.255.255.255", "0.0.0.0"):
        valid = False

    routable = valid and not (f["RFC1918"] or f["RFC2544"] or f["RFC3927"] or f["RFC4862"] or
                              f["RFC6598"] or f["RFC5737"] or (f["RFC4193"] and not tor) or
                              f["RFC4843"] or f["Local"])
    if not routable:
        net = 0
    elif is4:
        net = 1
    elif tor:
        net = 3
    else:
        net = 2

    # Network group: class byte, then the prefix.
    if not routable:
        group = bytes([0])
    elif is4 or f["RFC6145"] or f["RFC6052"]:
        group = bytes([1]) + b[12:14]
    elif f["RFC3964"]:
        group = bytes([1]) + b[2:4]
    elif f["RFC4380"]:
        group = bytes([1, b[12] ^ 0xFF, b[13] ^ 0xFF])
    elif tor:
        group = bytes([3, b[6] | 0x0F])
    elif a in N("2001:470::/32"):
        group = bytes([2]) + b[0:4] + bytes([b[4] | 0x0F])
    else:
        group = bytes([2]) + b[0:4]

    if tor:
        text = base64.b32encode(b[6:]).decode().lower() + ".onion"
    elif is4:
        text = str(m)
    else:
        text = str(a) + ("%%%d" % scope if scope else "")
    flags = "".join("1" if f[k] else "0" for k in order)
    return "%s %d %d %d %s %s" % (flags, valid, routable, net, group.hex(), text)


def match(parts):
    b = bytes.fromhex(parts[0])
    bits = int(parts[1])
    m = v4(b)
    if m is not None:
        net = N("%s/%d" % (m, bits), strict=False)
        masked = bytes(10) + b"\xff\xff" + net.network_address.packed
    else:
        net = N("%s/%d" % (ipaddress.IPv6Address(b), bits), strict=False)
        masked = net.network_address.packed
    out = [masked.hex()]
    for p in parts[2:]:
        pb = bytes.fromhex(p)
        pm = v4(pb)
        if m is not None:
            out.append("1" if pm is not None and pm in net else "0")
        else:
            out.append("1" if ipaddress.IPv6Address(pb) in net else "0")
    return " ".join(out)


mode = sys.argv[1]
for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    if mode == "classify":
        print(classify(bytes.fromhex(parts[0]), int(parts[1])))
    else:
        print(match(parts))
