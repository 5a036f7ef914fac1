// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/protocol.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// The four start bytes that the tests here give to each header they build. A header is checked
// against them by IsValid, and HeaderValidity changes just the last byte to get a mismatch.
const unsigned char START[4] = {0xfb, 0xc0, 0xb6, 0xdb};

// Serializes the object into a fresh stream and returns the bytes as hex. Type and version select
// the layout, so one object can give several strings. Each byte becomes two digits, which is why
// the size checks below multiply by 2.
template <typename T>
std::string SerHex(const T& obj, int type, int version)
{
    CDataStream ss(type, version);
    ss << obj;
    return HexStr(ss.begin(), ss.end());
}

// Parses one header from hex. The empty-stream check catches a reader that takes fewer bytes than
// the writer produced. It is a non-fatal expectation, so the header is still returned for the
// caller's own checks.
CMessageHeader HeaderFromBytes(const std::string& hex)
{
    const std::vector<unsigned char> b = ParseHex(hex);
    CDataStream ss(b.data(), b.data() + b.size(), SERTYPE_NETWORK, PROTOCOL_VERSION);
    CMessageHeader hdr(START);
    ss >> hdr;
    EXPECT_TRUE(ss.empty());
    return hdr;
}

// Builds an address and port from 16 raw bytes in network order. SetRaw gets a pointer without a
// length, so hex16 must hold all 32 digits. IPv4 goes in its mapped form: the ending ffff01020304
// is 1.2.3.4.
CService Endpoint(const std::string& hex16, unsigned short port)
{
    const std::vector<unsigned char> b = ParseHex(hex16);
    CNetAddr a;
    a.SetRaw(NET_IPV6, b.data());
    return CService(a, port);
}

// Tries to read an address vector and returns the text of the stream failure, or "no failure" if
// the read succeeds. Another kind of exception is not caught here and fails the calling test.
std::string ReadFailure(const std::string& hex, int type, int version)
{
    const std::vector<unsigned char> b = ParseHex(hex);
    CDataStream ss(b.data(), b.data() + b.size(), type, version);
    std::vector<CAddress> v;
    try {
        ss >> v;
    } catch (const std::ios_base::failure& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

// Headers, addresses and inventory items against layouts built with struct.
TEST(Protocol, LayoutsMatchReference)
{
    // Requests for the reference script, one line for each entry of got and in the same order. The
    // two are compared by index at the end, so a push without its line, or the reverse, shifts all
    // later pairs.
    std::ostringstream in;
    std::vector<std::string> got;

    struct HeaderCase {
        const char* command;
        std::vector<unsigned char> payload;
    };
    const HeaderCase headers[] = {
        {"version", {}},
        {"tx", {1, 2, 3}},
        {"getblocktxn", std::vector<unsigned char>(1000, 0x5a)},
        {"abcdefghijkl", {0xff}}, // exactly 12 characters: no terminator
    };
    for (const HeaderCase& c : headers) {
        CMessageHeader hdr(START, c.command, c.payload.size());
        const uint256 h = Hash(c.payload.begin(), c.payload.end());
        // The constructor is given only the payload's size, so the checksum is filled in by hand
        // from the first bytes of the payload's hash. The empty payload is hashed too.
        std::memcpy(hdr.pchChecksum, h.begin(), CMessageHeader::CHECKSUM_SIZE);
        const std::string hex = SerHex(hdr, SERTYPE_NETWORK, PROTOCOL_VERSION);
        EXPECT_EQ(hex.size(), 2u * CMessageHeader::HEADER_SIZE);
        // The request line carries the payload but not the checksum, so the reference has to
        // derive it independently. An empty payload is written as "-" to keep the field from being
        // blank.
        got.push_back(hex);
        in << "header " << HexStr(START, START + 4) << ' ' << c.command << ' ' << c.payload.size() << ' '
           << (c.payload.empty() ? "-" : HexStr(c.payload)) << '\n';
        const CMessageHeader back = HeaderFromBytes(hex);
        EXPECT_EQ(back.GetCommand(), c.command);
        EXPECT_EQ(back.nMessageSize, c.payload.size());
        EXPECT_TRUE(back.IsValid(START));
    }

    struct AddrCase {
        int type, version;
    };
    const AddrCase forms[] = {
        {SERTYPE_NETWORK, 209},        // "version" message: 26 bytes, no time
        {SERTYPE_NETWORK, 31401},
        {SERTYPE_NETWORK, 31402},      // "addr" message: 30 bytes
        {SERTYPE_NETWORK, PROTOCOL_VERSION},
        {SERTYPE_HASH, PROTOCOL_VERSION}, // never a time when hashing
        {SERTYPE_DISK, 209},           // disk: version and time whatever the version
        {SERTYPE_DISK, PROTOCOL_VERSION},
        {SERTYPE_DISK | SERTYPE_HASH, 0},
    };
    CAddress addr(Endpoint("00000000000000000000ffff01020304", 45154), NODE_NETWORK | NODE_WITNESS);
    // Differs from TIME_INIT, so reading back shows whether the time was really written or the
    // default was left in place.
    addr.nTime = 0x5f5e1234;
    // Bit 63 and the low bits are set together, so a services field cut to 32 bits or handled as a
    // smaller type would not survive the round trip.
    const CAddress addr6(Endpoint("2a0104f8000100020000000000000001", 1), ServiceFlags(0x8000000000000405ULL));
    // The cast gives both list elements the same pointer type. Without it &addr is a pointer to
    // non-const and the element type of the list cannot be deduced.
    for (const CAddress* a : {static_cast<const CAddress*>(&addr), &addr6}) {
        for (const AddrCase& f : forms) {
            got.push_back(SerHex(*a, f.type, f.version));
            in << "addr " << f.type << ' ' << f.version << ' ' << a->nTime << ' ' << uint64_t(a->nServices) << ' '
               << HexStr(a->GetRaw(), a->GetRaw() + 16) << ' ' << a->GetPort() << '\n';

            // Read back in the same form; the time survives only where it is written.
            const std::vector<unsigned char> b = ParseHex(got.back());
            CDataStream ss(b.data(), b.data() + b.size(), f.type, f.version);
            CAddress back;
            ss >> back;
            EXPECT_TRUE(ss.empty());
            EXPECT_EQ(static_cast<const CService&>(back), static_cast<const CService&>(*a));
            EXPECT_EQ(back.nServices, a->nServices);
            // Disk is tested first, so SERTYPE_DISK | SERTYPE_HASH at version 0 still has a time.
            // Otherwise the version must be high enough and the hash flag absent: network at 31401
            // gives false, at 31402 true.
            const bool hasTime = (f.type & SERTYPE_DISK) || (f.version >= CADDR_TIME_VERSION && !(f.type & SERTYPE_HASH));
            EXPECT_EQ(back.nTime, hasTime ? a->nTime : CAddress::TIME_INIT);
        }
    }
    // Services, address and port take 8 + 16 + 2 = 26 bytes. The time adds 4 to make 30, and the
    // disk form adds a 4-byte version to make 34.
    EXPECT_EQ(SerHex(addr, SERTYPE_NETWORK, 209).size(), 2u * 26);
    EXPECT_EQ(SerHex(addr, SERTYPE_NETWORK, PROTOCOL_VERSION).size(), 2u * 30);
    EXPECT_EQ(SerHex(addr, SERTYPE_DISK, PROTOCOL_VERSION).size(), 2u * 34);

    uint256 h;
    // Gives 1, 8, 15 and so on up to 218, all different and without wrapping, so reversed or
    // misplaced hash bytes change the output.
    for (int i = 0; i < 32; i++) h.begin()[i] = uint8_t(i * 7 + 1);
    // Unknown and negative types are included because serialization writes the type as it is. Only
    // the text functions care whether it is known.
    for (int type : {0, 1, 2, 3, 4, 0x40000001, 0x40000002, -1}) {
        got.push_back(SerHex(CInv(type, h), SERTYPE_NETWORK, PROTOCOL_VERSION));
        in << "inv " << type << ' ' << HexStr(h.begin(), h.end()) << '\n';
    }

    const std::vector<std::string> want = SplitLines(RunPython("protocol_ref.py", in.str()));
    // Fatal, because the loop indexes want by the size of got. The expected count is 4 headers, 2
    // addresses in 8 forms each and 8 inventory items, 28 in all.
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], want[i]) << "request " << i;
}

TEST(Protocol, HeaderValidity)
{
    struct Case {
        std::string command; // all 12 bytes
        uint32_t size;
        bool valid;
    };
    // Built with a count because a plain literal would end at its first zero byte. Two characters
    // plus these ten fill the 12-byte command field.
    const std::string z10(10, '\0');
    // The bad characters sit just outside the printable range: 0x1f is below the space, 0x7f above
    // the tilde, and 0x80 is negative where char is signed. The sizes bracket the limit, with
    // 0x02000000 accepted and one more refused.
    const Case cases[] = {
        {"tx" + z10, 0, true},
        {"tx" + std::string(1, '\0') + "x" + std::string(8, '\0'), 0, false}, // non-zero after the first zero
        {"tx" + std::string(9, '\0') + "x", 0, false},
        {"t\x7f" + z10, 0, false},
        {"t\x80" + z10, 0, false},
        {"t\x1f" + z10, 0, false},
        {" ~" + z10, 0, true},            // both ends of the printable range
        {std::string(12, '\0'), 0, true}, // empty command passes
        {"abcdefghijkl", 0, true},
        {"tx" + z10, 0x02000000, true},
        {"tx" + z10, 0x02000001, false},
        {"tx" + z10, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        CMessageHeader hdr(START);
        ASSERT_EQ(c.command.size(), 12u);
        // Copied straight into the field, since a command passed as a C string could not carry
        // bytes after its first zero. The size assertion above keeps the copy within the string.
        std::memcpy(hdr.pchCommand, c.command.data(), 12);
        hdr.nMessageSize = c.size;
        EXPECT_EQ(hdr.IsValid(START), c.valid) << HexStr(c.command) << " size " << c.size;
    }

    CMessageHeader hdr(START, "tx", 0x02000001);
    std::string log = CaptureLog([&] { EXPECT_FALSE(hdr.IsValid(START)); });
    EXPECT_EQ(log, "CMessageHeader::IsValid(): (tx, 33554433 bytes) nMessageSize > MAX_SIZE\n");
    // A bad command or start is refused silently.
    const unsigned char other[4] = {0xfb, 0xc0, 0xb6, 0xdc};
    CMessageHeader ok(START, "tx", 1);
    log = CaptureLog([&] { EXPECT_FALSE(ok.IsValid(other)); });
    EXPECT_EQ(log, "");

    // A header about to be read, and a command longer than the field.
    const CMessageHeader blank(START);
    // This size is over the limit. An empty command passes IsValid, so it is the size that keeps a
    // header which was never filled in from being accepted.
    EXPECT_EQ(blank.nMessageSize, 0xFFFFFFFFu);
    EXPECT_EQ(blank.GetCommand(), "");
    EXPECT_EQ(CMessageHeader(START, "abcdefghijklmnop", 0).GetCommand(), "abcdefghijkl");
    // A too-short stream ends in the stream's failure.
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << ok;
    // Drops the last byte, so the earlier fields can be read and the failure comes in the checksum
    // at the end.
    std::string bytes(ss.begin(), ss.end() - 1);
    CDataStream shortStream(bytes.data(), bytes.data() + bytes.size(), SERTYPE_NETWORK, PROTOCOL_VERSION);
    CMessageHeader r(START);
    EXPECT_THROW(shortStream >> r, std::ios_base::failure);
}

TEST(Protocol, AddressVectors)
{
    EXPECT_EQ(SerHex(std::vector<CAddress>(), SERTYPE_NETWORK, PROTOCOL_VERSION), "00");

    std::vector<CAddress> v(3, CAddress(Endpoint("00000000000000000000ffff01020304", 1), NODE_NETWORK));
    const std::string hex = SerHex(v, SERTYPE_NETWORK, PROTOCOL_VERSION);
    // One count byte and three 30-byte addresses make 91 bytes, or 182 digits.
    EXPECT_EQ(hex.size(), 2u * (1 + 3 * 30));
    // One address short, a count far beyond the data, and counts above MAX_SIZE.
    EXPECT_EQ(ReadFailure("04" + hex.substr(2), SERTYPE_NETWORK, PROTOCOL_VERSION), "CDataStream::read(): end of data");
    // substr(2) removes the original count byte 03 so that another can replace it. The prefix fe
    // announces four little-endian bytes, here 0x02000000. That is exactly the largest count
    // allowed, so the read gets past the count and fails only when the data runs out.
    EXPECT_EQ(ReadFailure("fe00000002" + hex.substr(2), SERTYPE_NETWORK, PROTOCOL_VERSION),
              "CDataStream::read(): end of data");
    // One above the limit, 0x02000001, is refused at the count itself, before an element is read.
    EXPECT_EQ(ReadFailure("fe01000002", SERTYPE_NETWORK, PROTOCOL_VERSION), "ReadCompactSize(): size too large");
    EXPECT_EQ(ReadFailure("ffffffffffffffffff", SERTYPE_NETWORK, PROTOCOL_VERSION), "ReadCompactSize(): size too large");
    // The unchanged bytes read without failure, which shows that the altered counts alone caused
    // the failures above.
    EXPECT_EQ(ReadFailure(hex, SERTYPE_NETWORK, PROTOCOL_VERSION), "no failure");
    // The step in which a vector grows stays within the bound that keeps a
    // lying count from taking memory before its data arrives.
    EXPECT_LE(VECTOR_READ_CHUNK / sizeof(CAddress), 125000u);
}

TEST(Protocol, InventoryText)
{
    uint256 h;
    h.begin()[0] = 0xab;
    h.begin()[31] = 0x01;
    struct Case {
        int type;
        const char* command; // null: unknown
    };
    const Case cases[] = {
        {MSG_TX, "tx"},
        {MSG_BLOCK, "block"},
        {MSG_FILTERED_BLOCK, "merkleblock"},
        {MSG_CMPCT_BLOCK, "cmpctblock"},
        {MSG_WITNESS_TX, "witness-tx"},
        {MSG_WITNESS_BLOCK, "witness-block"},
        {int(MSG_FILTERED_BLOCK | MSG_WITNESS_FLAG), "witness-merkleblock"},
        {int(MSG_CMPCT_BLOCK | MSG_WITNESS_FLAG), "witness-cmpctblock"},
        {0, nullptr},
        {5, nullptr},
        {int(MSG_WITNESS_FLAG), nullptr},
        {int(0x80000001), "tx"}, // bit 31 lies outside both the flag and the mask
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        const CInv inv(c.type, h);
        if (c.command) {
            EXPECT_EQ(inv.GetCommand(), c.command);
            EXPECT_EQ(inv.ToString(), std::string(c.command) + " " + h.ToString());
        } else {
            // An unknown type must throw. If GetCommand returns instead, ADD_FAILURE records it,
            // as the test would otherwise pass unnoticed. The message shows the type as a signed
            // decimal, such as type=-1.
            try {
                inv.GetCommand();
                ADD_FAILURE() << "type " << c.type << " has no command";
            } catch (const std::out_of_range& e) {
                EXPECT_EQ(std::string(e.what()), "CInv::GetCommand(): type=" + std::to_string(c.type) + " unknown type");
            }
        }
    }
    // ToString does not throw for an unknown type but falls back to eight hex digits of its
    // unsigned value, so -1 becomes 0xffffffff.
    EXPECT_EQ(CInv(5, h).ToString(), "0x00000005 " + h.ToString());
    EXPECT_EQ(CInv(-1, h).ToString(), "0xffffffff " + h.ToString());

    // Signed type order first, then hash bytes in memory order.
    uint256 lo, hi;
    // In memory order lo is smaller, as its first byte is 00 against 01. Read as a little-endian
    // number lo would be the larger, so the pair tells the two orders apart.
    lo.begin()[31] = 0xff;
    hi.begin()[0] = 0x01;
    // The hashes alone would order these the other way, and an unsigned comparison would put -1
    // last. Only a signed type compared first gives true.
    EXPECT_TRUE(CInv(-1, hi) < CInv(1, lo));
    EXPECT_TRUE(CInv(1, lo) < CInv(1, hi));
    EXPECT_FALSE(CInv(1, hi) < CInv(1, hi));
    const CInv empty;
    EXPECT_EQ(empty.type, 0);
    EXPECT_TRUE(empty.hash.IsNull());
}

TEST(Protocol, MessageNames)
{
    const std::vector<std::string> want = {
        "version", "verack", "addr", "inv", "getdata", "merkleblock", "getblocks", "getheaders", "tx",
        "headers", "block", "getaddr", "mempool", "ping", "pong", "notfound", "filterload", "filteradd",
        "filterclear", "reject", "sendheaders", "feefilter", "sendcmpct", "cmpctblock", "getblocktxn", "blocktxn"};
    // Compares order as well as content, so a new message type has to be added at the same
    // position in the function's list, in want and in constants.
    EXPECT_EQ(getAllNetMessageTypes(), want);
    const char* constants[] = {NetMsgType::VERSION, NetMsgType::VERACK, NetMsgType::ADDR, NetMsgType::INV,
                               NetMsgType::GETDATA, NetMsgType::MERKLEBLOCK, NetMsgType::GETBLOCKS,
                               NetMsgType::GETHEADERS, NetMsgType::TX, NetMsgType::HEADERS, NetMsgType::BLOCK,
                               NetMsgType::GETADDR, NetMsgType::MEMPOOL, NetMsgType::PING, NetMsgType::PONG,
                               NetMsgType::NOTFOUND, NetMsgType::FILTERLOAD, NetMsgType::FILTERADD,
                               NetMsgType::FILTERCLEAR, NetMsgType::REJECT, NetMsgType::SENDHEADERS,
                               NetMsgType::FEEFILTER, NetMsgType::SENDCMPCT, NetMsgType::CMPCTBLOCK,
                               NetMsgType::GETBLOCKTXN, NetMsgType::BLOCKTXN};
    ASSERT_EQ(sizeof(constants) / sizeof(constants[0]), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(constants[i], want[i]);
        // A name longer than the field would be cut when put in a header, and the receiver would
        // see another command.
        EXPECT_LE(want[i].size(), size_t(CMessageHeader::COMMAND_SIZE));
    }
    const CAddress def;
    EXPECT_EQ(def.nServices, NODE_NONE);
    // The literal pins the default time, which the round trips in LayoutsMatchReference know only
    // as TIME_INIT.
    EXPECT_EQ(def.nTime, 100000000u);
    EXPECT_EQ(def.GetPort(), 0);
    EXPECT_FALSE(def.IsValid());
}
