// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_PROTOCOL_H
#define VESTRALON_PROTOCOL_H

// The vocabulary of the peer protocol: the 24-byte header that frames every
// message, the command names, the service bits, the address record of "addr",
// "version" and peers.dat, and the inventory item of "inv", "getdata" and
// "notfound". Layouts, serialized forms and text forms live here; framing is
// the peer object's, meanings are message processing's.
//
// Nothing here locks; the name table is built before main and never changes.
// Reading any of these types from a stream that runs out throws the stream's
// failure ("CDataStream::read(): end of data"), which message processing
// catches.

#include <common/netaddress.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <cstdint>
#include <string>
#include <vector>

/** The message header:
 *   offset  0  4 bytes  the network's message start (Params().MessageStart())
 *   offset  4 12 bytes  command, ASCII, zero-padded (12 characters: no zero)
 *   offset 16  4 bytes  payload size, little-endian
 *   offset 20  4 bytes  first 4 bytes of the payload's double SHA-256
 * The sender fills in the checksum; the receiver checks it. */
class CMessageHeader
{
public:
    enum {
        MESSAGE_START_SIZE = 4,
        COMMAND_SIZE = 12,
        MESSAGE_SIZE_SIZE = 4,
        CHECKSUM_SIZE = 4,

        MESSAGE_SIZE_OFFSET = MESSAGE_START_SIZE + COMMAND_SIZE,
        CHECKSUM_OFFSET = MESSAGE_SIZE_OFFSET + MESSAGE_SIZE_SIZE,
        HEADER_SIZE = MESSAGE_START_SIZE + COMMAND_SIZE + MESSAGE_SIZE_SIZE + CHECKSUM_SIZE
    };
    typedef unsigned char MessageStartChars[MESSAGE_START_SIZE];

    /** A header about to be read: the start bytes (MESSAGE_START_SIZE of
     * them) copied, command and checksum zero, size 0xFFFFFFFF. */
    explicit CMessageHeader(const unsigned char* pchMessageStartIn);
    /** A header to send: at most COMMAND_SIZE characters of the command are
     * taken (a shorter one is zero-filled); checksum zero. */
    CMessageHeader(const unsigned char* pchMessageStartIn, const char* pszCommand, unsigned int nMessageSizeIn);

    /** The command bytes up to the first zero byte, at most 12. */
    std::string GetCommand() const;
    /** True when the start bytes equal pchMessageStartIn, the command is
     * printable ASCII (0x20..0x7E) up to its first zero byte and only zero
     * bytes follow it, and the size is at most MAX_SIZE. Only an oversized
     * header is logged ("CMessageHeader::IsValid(): (%s, %u bytes)
     * nMessageSize > MAX_SIZE"). */
    bool IsValid(const unsigned char* pchMessageStartIn) const;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(FLATDATA(pchMessageStart));
        READWRITE(FLATDATA(pchCommand));
        READWRITE(nMessageSize);
        READWRITE(FLATDATA(pchChecksum));
    }

    unsigned char pchMessageStart[MESSAGE_START_SIZE];
    char pchCommand[COMMAND_SIZE];
    uint32_t nMessageSize;
    unsigned char pchChecksum[CHECKSUM_SIZE];
};

/** The command names of the peer protocol. "alert" is handled but is not one
 * of them: per-command traffic counters put it under "*other*". */
namespace NetMsgType {

extern const char* VERSION;
extern const char* VERACK;
extern const char* ADDR;
extern const char* INV;
extern const char* GETDATA;
extern const char* MERKLEBLOCK;
extern const char* GETBLOCKS;
extern const char* GETHEADERS;
extern const char* TX;
extern const char* HEADERS;
extern const char* BLOCK;
extern const char* GETADDR;
extern const char* MEMPOOL;
extern const char* PING;
extern const char* PONG;
extern const char* NOTFOUND;
extern const char* FILTERLOAD;
extern const char* FILTERADD;
extern const char* FILTERCLEAR;
extern const char* REJECT;
extern const char* SENDHEADERS;
extern const char* FEEFILTER;
extern const char* SENDCMPCT;
extern const char* CMPCTBLOCK;
extern const char* GETBLOCKTXN;
extern const char* BLOCKTXN;

} // namespace NetMsgType

/** The 26 command names above, in the order listed. */
const std::vector<std::string>& getAllNetMessageTypes();

/** Service bits a node announces in "version" and that travel in every
 * CAddress. Bits without a name here are carried unchanged. Peer views show
 * the named bits as "NETWORK", "GETUTXO", "BLOOM", "WITNESS" and "XTHIN". */
enum ServiceFlags : uint64_t {
    NODE_NONE = 0,
    NODE_NETWORK = (1 << 0),
    NODE_GETUTXO = (1 << 1),
    NODE_BLOOM = (1 << 2),
    NODE_WITNESS = (1 << 3),
    NODE_XTHIN = (1 << 4),
};

inline ServiceFlags operator|(ServiceFlags a, ServiceFlags b) { return ServiceFlags(uint64_t(a) | uint64_t(b)); }
inline ServiceFlags operator&(ServiceFlags a, ServiceFlags b) { return ServiceFlags(uint64_t(a) & uint64_t(b)); }
inline ServiceFlags operator~(ServiceFlags a) { return ServiceFlags(~uint64_t(a)); }

/** From this protocol version on, addresses on the wire carry their time. */
static const int CADDR_TIME_VERSION = 31402;

/** A CService with the services announced for it and the time it was last
 * seen (seconds since 1970). Serialized, by the stream's type and version:
 *   disk streams:      int32 version, nTime, nServices, address, port (34 bytes)
 *   version >= 31402 (not hashing): nTime, nServices, address, port (30 bytes)
 *   otherwise:         nServices, address, port (26 bytes; the "version" message)
 * Integers little-endian, the port big-endian. The version read from disk is
 * ignored. A vector of them is read in steps (a count the data cannot back
 * fails with "end of data" before much memory is taken). */
class CAddress : public CService
{
public:
    static constexpr uint32_t TIME_INIT = 100000000;

    /** :: port 0, NODE_NONE, nTime 100000000. */
    CAddress();
    /** The endpoint and services, nTime 100000000. */
    explicit CAddress(CService ipIn, ServiceFlags nServicesIn);

    /** Back to NODE_NONE and nTime 100000000; the endpoint stays. */
    void Init();

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        if (ser_action.ForRead()) Init();
        int nVersion = s.GetVersion();
        if (s.GetType() & SERTYPE_DISK) READWRITE(nVersion);
        if ((s.GetType() & SERTYPE_DISK) || (nVersion >= CADDR_TIME_VERSION && !(s.GetType() & SERTYPE_HASH))) {
            READWRITE(nTime);
        }
        uint64_t nServicesInt = nServices;
        READWRITE(nServicesInt);
        nServices = static_cast<ServiceFlags>(nServicesInt);
        READWRITE(*static_cast<CService*>(this));
    }

    ServiceFlags nServices;
    uint32_t nTime; // last seen, seconds since 1970
};

/** Inventory types. The witness flag asks for (or announces) the form with
 * witness data; any type may carry it. */
const uint32_t MSG_WITNESS_FLAG = 1 << 30;
const uint32_t MSG_TYPE_MASK = 0xffffffff >> 2;

enum GetDataMsg {
    MSG_TX = 1,
    MSG_BLOCK = 2,
    MSG_FILTERED_BLOCK = 3, // answered with "merkleblock"
    MSG_CMPCT_BLOCK = 4,    // answered with "cmpctblock"
    MSG_WITNESS_BLOCK = MSG_BLOCK | MSG_WITNESS_FLAG,
    MSG_WITNESS_TX = MSG_TX | MSG_WITNESS_FLAG,
};

/** An inventory item: a type (0 in an empty item) and a hash; 36 bytes on the wire (type as int32
 * little-endian, then the 32 hash bytes). */
class CInv
{
public:
    /** Type 0, zero hash. */
    CInv();
    CInv(int typeIn, const uint256& hashIn);

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(type);
        READWRITE(hash);
    }

    /** By type as a signed integer, then by hash bytes in memory order. */
    friend bool operator<(const CInv& a, const CInv& b);

    /** "tx", "block", "merkleblock" or "cmpctblock", with "witness-" in
     * front when the witness flag is set. Throws std::out_of_range
     * ("CInv::GetCommand(): type=%d unknown type") for any other type. */
    std::string GetCommand() const;
    /** "<command> <hash hex>", or "0x<type, 8 hex digits> <hash hex>" for an
     * unknown type. */
    std::string ToString() const;

    int type;
    uint256 hash;
};

#endif // VESTRALON_PROTOCOL_H
