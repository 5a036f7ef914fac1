// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/netaddress.h>
#include <net/netbase.h>
#include <test/helpers/python.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

// An address from 32 hex digits (its 16 bytes in order).
CNetAddr A6(const std::string& hex, uint32_t scope = 0)
{
    // The check is non-fatal because a gtest ASSERT needs a void function. The copy below takes 16
    // bytes whatever the text held, so callers must pass 32 digits.
    const std::vector<unsigned char> b = ParseHex(hex);
    EXPECT_EQ(b.size(), 16u) << hex;
    struct in6_addr a6;
    std::memcpy(&a6, b.data(), 16);
    return CNetAddr(a6, scope);
}

CNetAddr A4(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    // The octets stand in text order: A4(1, 2, 3, 4) is 1.2.3.4.
    const unsigned char raw[4] = {a, b, c, d};
    CNetAddr addr;
    addr.SetRaw(NET_IPV4, raw);
    return addr;
}

CNetAddr Onion(const std::string& name)
{
    // The name has to carry its lower-case ".onion" suffix; a refused name is reported here and
    // the default address is returned.
    CNetAddr addr;
    EXPECT_TRUE(addr.SetSpecial(name)) << name;
    return addr;
}

std::string Bytes(const CNetAddr& a) { return HexStr(a.GetRaw(), a.GetRaw() + 16); }

// Runs every range test; the order of the oracle's flag string.
std::string Flags(const CNetAddr& a)
{
    // Position carries the meaning: each of the 18 tests becomes one character, so inserting or
    // swapping an entry breaks the comparison until the oracle follows.
    const bool f[] = {a.IsIPv4(), a.IsIPv6(), a.IsTor(), a.IsRFC1918(), a.IsRFC2544(), a.IsRFC3927(),
                      a.IsRFC6598(), a.IsRFC5737(), a.IsRFC3849(), a.IsRFC3964(), a.IsRFC6052(),
                      a.IsRFC4380(), a.IsRFC4862(), a.IsRFC4193(), a.IsRFC6145(), a.IsRFC4843(),
                      a.IsLocal(), a.IsMulticast()};
    std::string s;
    for (bool b : f) s += b ? '1' : '0';
    return s;
}

// Builds the line that is compared as a whole with the oracle's answer, so separators and field
// order are part of the format. The network goes in as a number, which ties the oracle to the
// values of the enumeration too.
std::string Classify(const CNetAddr& a)
{
    std::ostringstream o;
    o << Flags(a) << ' ' << a.IsValid() << ' ' << a.IsRoutable() << ' ' << int(a.GetNetwork()) << ' '
      << HexStr(a.GetGroup()) << ' ' << a.ToStringIP();
    return o.str();
}

// Random addresses drawn inside (and at the edges of) every range the
// classification knows, plus fully random ones.
std::vector<CNetAddr> RandomAddresses(FastRandomContext& rng, int perClass)
{
    struct Prefix {
        const char* hex; // leading bytes, fixed
    };
    // Prefixes are counted in hex digits, not bytes, so an odd length is fine: the seven digits of
    // "2001001" fix 28 bits and leave the rest of that byte to the filler.
    static const char* const v6prefixes[] = {
        "",                          // anything
        "20010db8", "20010db9",      // documentation and its neighbour
        "2002", "2003",              // 6to4
        "0064ff9b0000000000000000",  // IPv4-embedded
        "20010000",                  // Teredo
        "fe80000000000000", "fe80000000000001", // link-local and just outside
        "fc", "fd", "fe",            // unique local and beyond
        "ffff", "ff",                // multicast
        "0000000000000000ffff0000",  // IPv4-translated
        "2001001", "20010020",       // ORCHID (hex nibble prefix) and beyond
        "fd87d87eeb43",              // onion-cat
        "200104700",                 // 2001:470::/32 (/36 groups)
        "20010470",
        "00000000000000ffff",        // the shifted IPv4 prefix
        "0000000000000000000000000000", // ::/112 region (:: and ::1 nearby)
        "2a0100000000",              // long zero runs for text compression
    };
    // First octets of the special IPv4 ranges, together with ordinary ones such as 1, 8 and 44
    // that should stay routable.
    static const unsigned char v4first[] = {10, 172, 192, 198, 169, 100, 203, 127, 0, 224, 239, 240, 255, 1, 8, 44};
    std::vector<CNetAddr> out;
    // One round gives 23 IPv6-style addresses and two for each of the 16 first octets, 55 in all.
    // With perClass 12 and the four fixed ones below, that makes 664.
    for (int i = 0; i < perClass; i++) {
        for (const char* p : v6prefixes) {
            std::string hex = p;
            while (hex.size() < 32) {
                // Bias towards zero nibbles so compressed forms of every shape show up.
                const uint32_t r = rng.NextRand32();
                // About one digit in three is drawn at random and the others are zero. The choice
                // uses r % 3 and the digit comes from bits 8 to 11, so a single draw serves both.
                hex += (r % 3 == 0) ? "0123456789abcdef"[(r >> 8) & 15] : '0';
            }
            // Roughly one address in four gets a scope from 1 to 100; zero stands for no scope.
            out.push_back(A6(hex, rng.NextRand32() % 4 == 0 ? rng.NextRand32() % 100 + 1 : 0));
        }
        for (unsigned char a : v4first) {
            const uint32_t r = rng.NextRand32();
            // One 32-bit draw supplies the three remaining octets from separate bytes.
            out.push_back(A4(a, r & 0xFF, (r >> 8) & 0xFF, (r >> 16) & 0xFF));
            // Second octet near the range edges.
            static const unsigned char second[] = {0, 15, 16, 31, 32, 18, 19, 20, 51, 63, 64, 127, 128, 168, 254, 255};
            out.push_back(A4(a, second[(r >> 24) % 16], (r >> 8) & 3 ? 2 : 100, 0x80));
        }
    }
    for (const char* fixed : {"00000000000000000000000000000000", "00000000000000000000000000000001",
                              "00000000000000000000ffff00000000", "00000000000000000000ffffffffffff"}) {
        out.push_back(A6(fixed));
    }
    return out;
}

} // namespace

TEST(NetAddress, RangesGroupsAndTextMatchReference)
{
    FastRandomContext rng(true);
    const std::vector<CNetAddr> addrs = RandomAddresses(rng, 12);
    std::ostringstream in;
    // One request line per address, with its bytes and then its scope; the answers are matched to
    // the addresses by position.
    for (const CNetAddr& a : addrs) in << Bytes(a) << ' ' << a.GetScopeId() << '\n';
    const std::vector<std::string> want = SplitLines(RunPython("netaddr_oracle.py", in.str(), {"classify"}));
    // This has to be fatal, since a short answer would make want[i] read past the end.
    ASSERT_EQ(want.size(), addrs.size());
    for (size_t i = 0; i < addrs.size(); i++) {
        EXPECT_EQ(Classify(addrs[i]), want[i]) << Bytes(addrs[i]);
    }
}

TEST(NetAddress, KnownCases)
{
    struct Case {
        CNetAddr addr;
        bool valid, routable;
        Network net;
        // The group is written as hex: a leading network byte, then the shared prefix. Everything
        // unroutable falls into the one group "00".
        std::string group, text;
    };
    const Case cases[] = {
        {A4(0, 0, 0, 0), false, false, NET_UNROUTABLE, "00", "0.0.0.0"},
        {A4(255, 255, 255, 255), false, false, NET_UNROUTABLE, "00", "255.255.255.255"},
        {A4(0, 1, 2, 3), true, false, NET_UNROUTABLE, "00", "0.1.2.3"},
        {A4(127, 0, 0, 1), true, false, NET_UNROUTABLE, "00", "127.0.0.1"},
        {A4(1, 2, 3, 4), true, true, NET_IPV4, "010102", "1.2.3.4"},
        {A6("00000000000000000000000000000000"), false, false, NET_UNROUTABLE, "00", "::"},
        {A6("20010db8000000000000000000000001"), false, false, NET_UNROUTABLE, "00", "2001:db8::1"},
        {A6("00000000000000ffff00000000000001"), false, false, NET_UNROUTABLE, "00", "::ff:ff00:0:0:1"},
        {A6("fd000000000000000000000000000001"), true, false, NET_UNROUTABLE, "00", "fd00::1"},
        {A6("20010470abcd00000000000000000000"), true, true, NET_IPV6, "0220010470af", "2001:470:abcd::"},
        {A6("2a0104f8000100020000000000000000"), true, true, NET_IPV6, "022a0104f8", "2a01:4f8:1:2::"},
        {A6("20020102030400000000000000000000"), true, true, NET_IPV6, "010102", "2002:102:304::"},
        {A6("200100000000000000000000fefd0000"), true, true, NET_IPV6, "010102", "2001::fefd:0"},
        {A6("fe800000000000000000000000000001", 3), true, false, NET_UNROUTABLE, "00", "fe80::1%3"},
        {A6("fd87d87eeb43a5000000000000000000"), true, true, NET_TOR, "03af", "uuaaaaaaaaaaaaaa.onion"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.addr.IsValid(), c.valid) << c.text;
        EXPECT_EQ(c.addr.IsRoutable(), c.routable) << c.text;
        EXPECT_EQ(c.addr.GetNetwork(), c.net) << c.text;
        EXPECT_EQ(HexStr(c.addr.GetGroup()), c.group) << c.text;
        EXPECT_EQ(c.addr.ToString(), c.text);
    }
    // An onion address lies in fc00::/7 and still counts as routable.
    EXPECT_TRUE(cases[14].addr.IsRFC4193());
    // A Teredo client at 1.2.3.4 is stored inverted and groups as that /16.
    EXPECT_EQ(cases[12].addr.GetGroup(), A4(1, 2, 9, 9).GetGroup());
}

TEST(NetAddress, OnionNames)
{
    // Onion texts of random identifiers against Python's base64.b32encode.
    FastRandomContext rng(true);
    // Ten bytes are 80 bits, exactly 16 base-32 letters, so no padding is involved.
    std::vector<std::vector<unsigned char>> ids(40, std::vector<unsigned char>(10));
    std::string request;
    for (auto& v : ids) {
        for (auto& x : v) x = rng.NextRand32() & 0xFF;
        request += HexStr(v) + "\n";
    }
    const std::vector<std::string> ref = SplitLines(RunPython("strenc_base.py", request));
    ASSERT_EQ(ref.size(), ids.size());
    for (size_t i = 0; i < ids.size(); i++) {
        // Takes everything after the first space, so the base-32 text must be the last field of
        // the reply line.
        const std::string b32 = ref[i].substr(ref[i].find(' ') + 1);
        // The six prefix bytes and the ten of the identifier fill the 16-byte address. Printing it
        // and parsing the reference name then check both directions.
        CNetAddr a = A6("fd87d87eeb43" + HexStr(ids[i]));
        EXPECT_EQ(a.ToString(), b32 + ".onion");
        CNetAddr parsed;
        EXPECT_TRUE(parsed.SetSpecial(b32 + ".onion"));
        EXPECT_EQ(parsed, a);
    }

    const std::vector<unsigned char>& idv = ids[0];
    const unsigned char* id = idv.data();
    const std::string b32 = EncodeBase32(id, 10);
    ASSERT_EQ(b32.size(), 16u);

    std::string upper = b32;
    // The cast keeps the argument in the range std::toupper is defined for, even where char is
    // signed.
    for (char& c : upper) c = std::toupper(static_cast<unsigned char>(c));

    struct Case {
        std::string name;
        bool ok;
    };
    // A name is accepted when its letters decode to exactly ten bytes. With '!' after eight
    // letters only 40 bits, five bytes, are decoded, so that name fails. The NUL case needs the
    // explicit length 1; without it the string would be empty and the name a good one.
    const Case cases[] = {
        {b32 + ".onion", true},
        {upper + ".onion", true},                  // base-32 part in capitals
        {b32 + ".ONION", false},                   // suffix is case-sensitive
        {b32 + "aaaaaa.onion", false},             // 22 characters: 13 bytes
        {b32 + "a.onion", true},                   // a 17th letter adds no whole byte
        {b32 + "!garbage.onion", true},            // decoding ends at '!'
        {b32.substr(0, 15) + ".onion", false},     // 9 bytes
        {".onion", false},
        {"onion", false},
        {"", false},
        {b32 + ".onion.", false},
        {b32.substr(0, 8) + "!" + b32.substr(8) + ".onion", false},
        {std::string("\0", 1) + b32 + ".onion", false},
    };
    for (const Case& c : cases) {
        // Starting from a known IPv4 address makes both outcomes visible: success must replace it,
        // refusal must keep it.
        CNetAddr addr = A4(9, 9, 9, 9);
        EXPECT_EQ(addr.SetSpecial(c.name), c.ok) << c.name;
        if (c.ok) {
            EXPECT_TRUE(addr.IsTor());
            EXPECT_EQ(Bytes(addr), "fd87d87eeb43" + HexStr(id, id + 10));
            // The text is rebuilt from the bytes, so capitals, a 17th letter or trailing garbage
            // in the input do not come back.
            EXPECT_EQ(addr.ToString(), b32 + ".onion");
        } else {
            EXPECT_EQ(addr, A4(9, 9, 9, 9)) << "a refused name must leave the address unchanged";
        }
    }
}

TEST(NetAddress, Reachability)
{
    const CNetAddr v4 = A4(1, 2, 3, 4);
    const CNetAddr v6 = A6("2a010000000000000000000000000001");
    const CNetAddr sixToFour = A6("20020102030400000000000000000001");
    const CNetAddr tor = Onion("uuaaaaaaaaaaaaaa.onion");
    const CNetAddr teredo = A6("200100000000000000000000fefd0000");
    const CNetAddr unroutable = A4(10, 0, 0, 1);
    // Partner classes: IPv4, IPv6, Tor, Teredo, none, unroutable.
    const CNetAddr* partners[] = {&v4, &v6, &tor, &teredo, nullptr, &unroutable};
    struct Row {
        const CNetAddr* own;
        int want[6];
    };
    // The last two columns agree in every row: no partner counts the same as an unroutable one. An
    // unroutable own address scores 0 whoever asks, and a 6to4 address gets 3 from an IPv6 partner
    // where a native one gets 5.
    const Row rows[] = {
        {&v4, {4, 4, 4, 4, 4, 4}},
        {&v6, {1, 5, 1, 3, 3, 3}},
        {&sixToFour, {1, 3, 1, 3, 3, 3}},
        {&tor, {1, 1, 6, 1, 6, 6}},
        {&teredo, {1, 2, 1, 2, 2, 2}},
        {&unroutable, {0, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        for (int p = 0; p < 6; p++) {
            EXPECT_EQ(r.own->GetReachabilityFrom(partners[p]), r.want[p]) << r.own->ToString() << " partner " << p;
        }
    }
}

TEST(NetAddress, ServiceKeyTextAndSerialization)
{
    const CService s4(A4(1, 2, 3, 4), 45154);
    // The key is the 16 address bytes and then the port, high byte first: 45154 is 0xb062.
    EXPECT_EQ(HexStr(s4.GetKey()), "00000000000000000000ffff01020304b062");
    EXPECT_EQ(s4.ToString(), "1.2.3.4:45154");
    // Brackets keep the port's colon apart from those of an IPv6 address. IPv4 and onion texts
    // need none.
    EXPECT_EQ(CService(A6("20010470abcd00000000000000000001"), 8333).ToString(), "[2001:470:abcd::1]:8333");
    EXPECT_EQ(CService(Onion("uuaaaaaaaaaaaaaa.onion"), 1).ToString(), "uuaaaaaaaaaaaaaa.onion:1");

    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << s4;
    // The stream form is the same 18 bytes as the key, without a length or version in front.
    EXPECT_EQ(HexStr(ss.begin(), ss.end()), "00000000000000000000ffff01020304b062");
    CService back;
    ss >> back;
    EXPECT_EQ(back, s4);
    EXPECT_EQ(back.GetPort(), 45154);

    // Scope never takes part in comparison, hashing or the serialized form.
    const CNetAddr s1 = A6("fe800000000000000000000000000001", 1);
    const CNetAddr s2 = A6("fe800000000000000000000000000001", 2);
    EXPECT_EQ(s1, s2);
    // Neither being less than the other makes them one key in an ordered container, in agreement
    // with the equality above.
    EXPECT_FALSE(s1 < s2 || s2 < s1);
    EXPECT_EQ(s1.GetHash(), s2.GetHash());
    const uint256 h = Hash(s1.GetRaw(), s1.GetRaw() + 16);
    uint64_t want = 0;
    // The expected value is the first eight digest bytes read as little-endian: the loop runs from
    // byte 7 down, so byte 0 ends up lowest.
    for (int i = 7; i >= 0; i--) want = (want << 8) | h.begin()[i];
    EXPECT_EQ(s1.GetHash(), want);

    // Order: bytes from byte 0, then port.
    EXPECT_TRUE(A4(1, 2, 3, 4) < A4(1, 2, 3, 5));
    EXPECT_TRUE(A4(255, 0, 0, 0) < A6("fe800000000000000000000000000001"));
    EXPECT_TRUE(CService(A4(1, 2, 3, 4), 1) < CService(A4(1, 2, 3, 4), 2));
    // The address decides first; the higher port 9 does not matter here.
    EXPECT_TRUE(CService(A4(1, 2, 3, 4), 9) < CService(A4(1, 2, 3, 5), 1));
}

TEST(NetAddress, SocketAddresses)
{
    // The two port bytes differ, so a missing byte swap would show.
    const CService s4(A4(1, 2, 3, 4), 0x1234);
    struct sockaddr_storage st;
    socklen_t len = sizeof(st);
    // `len` carries the buffer size in and the size of the written structure out.
    ASSERT_TRUE(s4.GetSockAddr(reinterpret_cast<sockaddr*>(&st), &len));
    EXPECT_EQ(len, 16u);
    const auto* sin = reinterpret_cast<const sockaddr_in*>(&st);
    EXPECT_EQ(sin->sin_family, AF_INET);
    // Reading the field byte by byte checks network order on any host.
    const unsigned char* port = reinterpret_cast<const unsigned char*>(&sin->sin_port);
    EXPECT_EQ(port[0], 0x12);
    EXPECT_EQ(port[1], 0x34);
    CService back;
    EXPECT_TRUE(back.SetSockAddr(reinterpret_cast<sockaddr*>(&st)));
    EXPECT_EQ(back, s4);

    const CService s6(A6("fe800000000000000000000000000001", 7), 45156);
    // The IPv4 call left 16 here, too small for the 28 bytes of an IPv6 address, so the size has
    // to be set again.
    len = sizeof(st);
    ASSERT_TRUE(s6.GetSockAddr(reinterpret_cast<sockaddr*>(&st), &len));
    EXPECT_EQ(len, 28u);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&st)->sin6_scope_id, 7u);
    EXPECT_TRUE(back.SetSockAddr(reinterpret_cast<sockaddr*>(&st)));
    EXPECT_EQ(back, s6);
    // Equality ignores the scope, so its trip through the socket address needs a check of its own.
    EXPECT_EQ(back.GetScopeId(), 7u);
    EXPECT_EQ(back.GetPort(), 45156);

    // Too small a buffer, an onion address, an unknown family.
    len = 15;
    EXPECT_FALSE(s4.GetSockAddr(reinterpret_cast<sockaddr*>(&st), &len));
    len = 27;
    EXPECT_FALSE(s6.GetSockAddr(reinterpret_cast<sockaddr*>(&st), &len));
    // With the full size restored, the refusal can only come from the onion address, not from the
    // buffer.
    len = sizeof(st);
    EXPECT_FALSE(CService(Onion("uuaaaaaaaaaaaaaa.onion"), 1).GetSockAddr(reinterpret_cast<sockaddr*>(&st), &len));
    std::memset(&st, 0, sizeof(st));
    st.ss_family = AF_UNIX;
    // A known value first, to see that an unknown family leaves the target untouched.
    back = s4;
    EXPECT_FALSE(back.SetSockAddr(reinterpret_cast<sockaddr*>(&st)));
    EXPECT_EQ(back, s4);

    struct in_addr a4;
    EXPECT_TRUE(A4(1, 2, 3, 4).GetInAddr(&a4));
    EXPECT_FALSE(A6("20010470abcd00000000000000000001").GetInAddr(&a4));
}

TEST(SubNet, TextAndMatch)
{
    struct Case {
        CSubNet net;
        bool valid;
        std::string text;
    };
    const CNetAddr host = A4(1, 2, 3, 4);
    const Case cases[] = {
        {CSubNet(host, 24), true, "1.2.3.0/24"},
        {CSubNet(host, 32), true, "1.2.3.4/32"},
        {CSubNet(host, 0), true, "0.0.0.0/0"},
        {CSubNet(host, 33), false, "1.2.3.4/32"},
        {CSubNet(host, -1), false, "1.2.3.4/32"},
        {CSubNet(host), true, "1.2.3.4/32"},
        {CSubNet(host, A4(255, 0, 255, 0)), true, "1.0.3.0/255.0.255.0"},
        {CSubNet(host, A4(255, 255, 240, 0)), true, "1.2.0.0/20"},
        {CSubNet(A6("20010470abcd00000000000000000001"), 128), true, "2001:470:abcd::1/128"},
        {CSubNet(A6("20010470abcd00000000000000000001"), 129), false, "2001:470:abcd::1/128"},
        {CSubNet(A6("20010470abcd00000000000000000001"), 36), true, "2001:470:a000::/36"},
        {CSubNet(A6("20010470abcd00000000000000000001"), 0), true, "::/0"},
        {CSubNet(A6("20010470abcd00000000000000000001"), A6("ffff0000ffff00000000000000000000")), true,
         "2001:0:abcd::/ffff:0:ffff:0:0:0:0:0"},
        {CSubNet(A6("20010470abcd00000000000000000001"), A6("ffffffff7f0000000000000000000000")), true,
         "2001:470:2b00::/ffff:ffff:7f00:0:0:0:0:0"},
        {CSubNet(A4(0, 0, 0, 0)), false, "0.0.0.0/32"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.net.IsValid(), c.valid) << c.text;
        EXPECT_EQ(c.net.ToString(), c.text);
    }
    EXPECT_TRUE(cases[0].net.Match(A4(1, 2, 3, 200)));
    EXPECT_FALSE(cases[0].net.Match(A4(1, 2, 4, 1)));
    EXPECT_TRUE(cases[2].net.Match(A4(200, 1, 1, 1)));
    EXPECT_FALSE(cases[2].net.Match(A6("20010470abcd00000000000000000001"))) << "an IPv4 /0 holds only IPv4";
    EXPECT_FALSE(cases[2].net.Match(A4(0, 0, 0, 0))) << "invalid addresses match nothing";
    // Only the first and third octets are compared under 255.0.255.0.
    EXPECT_TRUE(cases[6].net.Match(A4(1, 99, 3, 99)));
    // An invalid subnet matches nothing, not even its own address.
    EXPECT_FALSE(cases[3].net.Match(host));
    EXPECT_FALSE(CSubNet().Match(host));
    EXPECT_TRUE(cases[11].net.Match(A4(1, 2, 3, 4))) << "::/0 holds mapped addresses too";

    // Serialized form: network, mask, valid byte.
    CDataStream ss(SERTYPE_DISK, PROTOCOL_VERSION);
    ss << cases[0].net;
    // IPv4 masks are stored in mapped position: /24 covers 96 + 24 = 120 bits, hence fifteen ff
    // bytes and one zero.
    EXPECT_EQ(HexStr(ss.begin(), ss.end()),
              "00000000000000000000ffff01020300" "ffffffffffffffffffffffffffffff00" "01");
    CSubNet back;
    ss >> back;
    EXPECT_EQ(back, cases[0].net);
    // Either order will do; what counts is that subnets differing only in the mask are not
    // equivalent to an ordered container.
    EXPECT_TRUE(CSubNet(host, 24) < CSubNet(host, 32) || CSubNet(host, 32) < CSubNet(host, 24));
    EXPECT_NE(CSubNet(host, 33), CSubNet(host, 32)) << "validity takes part in equality";
}

// Prefix subnets against ipaddress: the masked network and membership of
// random probes, for every prefix length of both families.
TEST(SubNet, PrefixMatchesReference)
{
    FastRandomContext rng(true);
    std::vector<CNetAddr> bases, probes;
    std::vector<int> bits;
    std::ostringstream in;
    // Family 0 is IPv4 with 33 lengths, family 1 IPv6 with 129, so the oracle gets 162 lines.
    for (int family = 0; family < 2; family++) {
        for (int b = 0; b <= (family ? 128 : 32); b++) {
            CNetAddr base;
            if (family) {
                unsigned char raw[16];
                for (auto& x : raw) x = rng.NextRand32() & 0xFF;
                // A fixed first byte keeps the base out of the mapped, onion and other special
                // ranges.
                raw[0] = 0x2a;
                base.SetRaw(NET_IPV6, raw);
            } else {
                const uint32_t r = rng.NextRand32();
                base = A4(1 + (r & 0x7F), r >> 8, r >> 16, r >> 24);
            }
            in << Bytes(base) << ' ' << b;
            for (int k = 0; k < 6; k++) {
                // Probes that share a random-length prefix with the base.
                unsigned char raw[16];
                std::memcpy(raw, base.GetRaw(), 16);
                // For IPv4 at least the 96 bits of the mapped prefix are kept, so its probes stay
                // IPv4. A value of 128 leaves the probe equal to the base.
                const int keep = (family ? 0 : 96) + rng.NextRand32() % (family ? 129 : 33);
                for (int n = keep; n < 128; n++) {
                    // Bits count from the top of byte 0, and each one after the kept part flips
                    // with even odds. Bit 97, for example, is 0x40 in byte 12.
                    if (rng.NextRand32() & 1) raw[n >> 3] ^= 1 << (7 - (n & 7));
                }
                CNetAddr p;
                p.SetRaw(NET_IPV6, raw);
                // An invalid address matches no subnet whatever its bits, so it would say nothing
                // about the prefix comparison.
                if (!p.IsValid()) p = base;
                probes.push_back(p);
                in << ' ' << Bytes(p);
            }
            in << '\n';
            bases.push_back(base);
            bits.push_back(b);
        }
    }
    const std::vector<std::string> want = SplitLines(RunPython("netaddr_oracle.py", in.str(), {"match"}));
    ASSERT_EQ(want.size(), bases.size());
    for (size_t i = 0; i < bases.size(); i++) {
        const CSubNet net(bases[i], bits[i]);
        ASSERT_TRUE(net.IsValid());
        std::ostringstream got;
        CDataStream ss(SERTYPE_DISK, 0);
        ss << net;
        // The serialized form begins with the network, already masked; its 16 bytes are the first
        // field of the expected line.
        got << HexStr(ss.begin(), ss.begin() + 16);
        // Row i owns the six probes from i * 6 on, so the 6 must agree with the loop that made
        // them.
        for (int k = 0; k < 6; k++) got << ' ' << net.Match(probes[i * 6 + k]);
        EXPECT_EQ(got.str(), want[i]) << net.ToString();
        EXPECT_EQ(net.ToString(), CSubNet(bases[i], bits[i]).ToString());
        // The prefix text round-trips the bit count.
        const std::string text = net.ToString();
        // The length is relative to the family: an IPv4 /24 prints 24, not the 120 bits of its
        // stored mask.
        EXPECT_EQ(text.substr(text.rfind('/') + 1), std::to_string(bits[i]));
    }
}

// A mask is of its network's family or the subnet is invalid: an IPv4 mask
// would otherwise wipe an IPv6 or onion network's prefix, and a mask that
// moves the network into the mapped IPv4 range gives a text that reads back
// as another subnet.
TEST(SubNet, MaskOfAnotherFamilyIsInvalid)
{
    const CNetAddr v4 = A4(1, 2, 3, 4);
    const CNetAddr v6 = A6("20010470abcd00000000000000000001");
    // In base 32 '7' is 31, so this identifier is all ones and any bit a mask clears would show.
    // 'a' is 0, so the onion mask below is the bare prefix followed by zeros.
    const CNetAddr onion = Onion("7777777777777777.onion");
    const CNetAddr mask4 = A4(255, 255, 255, 0);
    // Eighty leading ones cover the 48-bit onion prefix, so an onion network stays an onion
    // address under this mask.
    const CNetAddr mask6 = A6("ffffffffffffffffffff000000000000");
    const CNetAddr maskOnion = Onion("aaaaaaaaaaaaaaaa.onion");
    struct Case {
        const char* what;
        CSubNet net;
        bool valid;
    };
    // Onion networks take IPv6 masks. An onion address is never accepted as a mask, not even for
    // an onion network.
    const Case cases[] = {
        {"IPv4/IPv4", CSubNet(v4, mask4), true},
        {"IPv6/IPv6", CSubNet(v6, mask6), true},
        {"onion/IPv6", CSubNet(onion, mask6), true},
        {"onion/IPv4", CSubNet(onion, mask4), false},
        {"IPv6/IPv4", CSubNet(v6, mask4), false},
        {"IPv4/IPv6", CSubNet(v4, mask6), false},
        {"IPv4/onion", CSubNet(v4, maskOnion), false},
        {"IPv6/onion", CSubNet(v6, maskOnion), false},
        {"onion/onion", CSubNet(onion, maskOnion), false},
        // Masked into the mapped range: 1::ffff:102:304 becomes 1.2.3.4.
        {"IPv6 into IPv4", CSubNet(A6("00010000000000000000ffff01020304"), A6("0000ffffffffffffffffffffffffffff")),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.net.IsValid(), c.valid) << c.what;

    // The same rule has to hold when the subnet comes in as text.
    const char* const texts[] = {"7777777777777777.onion/255.255.255.0", "1::/255.255.255.0",
                                 "1.2.3.4/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00", "1.2.3.4/7777777777777777.onion"};
    for (const char* text : texts) {
        CSubNet net;
        EXPECT_FALSE(LookupSubNet(text, net)) << text;
    }
}

// Every valid subnet of every family, made from a prefix length or a mask
// of any family, prints a text that parses back to the same subnet.
TEST(SubNet, TextReadsBackAsItself)
{
    FastRandomContext rng(true);
    // Bytes that are mostly 0x00 or 0xFF reach the family prefixes' edges.
    auto byte = [&]() -> unsigned char {
        // A quarter of the bytes are 0x00, a quarter 0xFF and half are random, with a second draw
        // for the value.
        switch (rng.NextRand32() % 4) {
        case 0: return 0x00;
        case 1: return 0xFF;
        default: return rng.NextRand32() & 0xFF;
        }
    };
    auto address = [&](int family) {
        unsigned char raw[16];
        for (auto& x : raw) x = byte();
        CNetAddr a;
        if (family == 0) {
            // The last four bytes serve as the IPv4 address.
            a.SetRaw(NET_IPV4, raw + 12);
        } else if (family == 1) {
            a.SetRaw(NET_IPV6, raw);
        } else {
            // The onion prefix followed by ten bytes of name.
            static const unsigned char prefix[] = {0xFD, 0x87, 0xD8, 0x7E, 0xEB, 0x43};
            std::memcpy(raw, prefix, sizeof(prefix));
            a.SetRaw(NET_IPV6, raw);
        }
        return a;
    };
    int checked = 0;
    for (int i = 0; i < 20000; i++) {
        const int family = int(rng.NextRand32() % 3);
        const CNetAddr network = address(family);
        // Half the subnets come from a length between -1 and 129, one step beyond the IPv6 range
        // on either side; the others take an address of a random family as mask. Many are
        // therefore invalid, and those make no promise about their text.
        const CSubNet net = (rng.NextRand32() & 1) ? CSubNet(network, int32_t(rng.NextRand32() % 131) - 1)
                                                   : CSubNet(network, address(int(rng.NextRand32() % 3)));
        if (!net.IsValid()) continue;
        checked++;
        const std::string text = net.ToString();
        CSubNet back;
        // Fatal, so the first bad text ends the run and is shown with the network it came from.
        ASSERT_TRUE(LookupSubNet(text.c_str(), back)) << text << " from " << Bytes(network);
        ASSERT_EQ(back, net) << text << " reads back as " << back.ToString();
    }
    // Guards against an empty pass: were nearly all subnets rejected as invalid, the loop would
    // succeed without testing much.
    EXPECT_GT(checked, 5000);
}
