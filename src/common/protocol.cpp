// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/protocol.h>

#include <util/logging.h>
#include <util/strformat.h>

#include <cstring>
#include <stdexcept>

namespace NetMsgType {
// Each name must fit the 12-byte command field, because the sending constructor drops whatever
// follows the twelfth character. The longest here, such as "merkleblock", take 11. A new name must
// also go into allNetMessageTypes below, which repeats the literals by hand.
const char* VERSION = "version";
const char* VERACK = "verack";
const char* ADDR = "addr";
const char* INV = "inv";
const char* GETDATA = "getdata";
const char* MERKLEBLOCK = "merkleblock";
const char* GETBLOCKS = "getblocks";
const char* GETHEADERS = "getheaders";
const char* TX = "tx";
const char* HEADERS = "headers";
const char* BLOCK = "block";
const char* GETADDR = "getaddr";
const char* MEMPOOL = "mempool";
const char* PING = "ping";
const char* PONG = "pong";
const char* NOTFOUND = "notfound";
const char* FILTERLOAD = "filterload";
const char* FILTERADD = "filteradd";
const char* FILTERCLEAR = "filterclear";
const char* REJECT = "reject";
const char* SENDHEADERS = "sendheaders";
const char* FEEFILTER = "feefilter";
const char* SENDCMPCT = "sendcmpct";
const char* CMPCTBLOCK = "cmpctblock";
const char* GETBLOCKTXN = "getblocktxn";
const char* BLOCKTXN = "blocktxn";
} // namespace NetMsgType

namespace {

// Initialised from string literals, not from the pointers above, so the
// vector does not depend on the order in which translation units start.
const std::vector<std::string> allNetMessageTypes = {
    "version", "verack", "addr", "inv", "getdata", "merkleblock", "getblocks",
    "getheaders", "tx", "headers", "block", "getaddr", "mempool", "ping",
    "pong", "notfound", "filterload", "filteradd", "filterclear", "reject",
    "sendheaders", "feefilter", "sendcmpct", "cmpctblock", "getblocktxn", "blocktxn",
};

} // namespace

const std::vector<std::string>& getAllNetMessageTypes()
{
    // The reference stays good until static destruction, but code that runs during another
    // translation unit's static initialisation may get here before the vector is built.
    return allNetMessageTypes;
}

CMessageHeader::CMessageHeader(const unsigned char* pchMessageStartIn)
{
    std::memcpy(pchMessageStart, pchMessageStartIn, MESSAGE_START_SIZE);
    std::memset(pchCommand, 0, sizeof(pchCommand));
    // Zero would look like a genuine message without payload, so the unread state uses the largest
    // 32-bit value.
    nMessageSize = 0xFFFFFFFF;
    std::memset(pchChecksum, 0, CHECKSUM_SIZE);
}

CMessageHeader::CMessageHeader(const unsigned char* pchMessageStartIn, const char* pszCommand, unsigned int nMessageSizeIn)
{
    std::memcpy(pchMessageStart, pchMessageStartIn, MESSAGE_START_SIZE);
    // Clearing first gives the loop its padding: "tx" leaves two letters and ten zero bytes, the
    // form IsValid() demands.
    std::memset(pchCommand, 0, sizeof(pchCommand));
    // The bound is tested before the character, so a longer name is never read past its twelfth
    // character.
    for (size_t i = 0; i < COMMAND_SIZE && pszCommand[i] != '\0'; ++i) pchCommand[i] = pszCommand[i];
    nMessageSize = nMessageSizeIn;
    std::memset(pchChecksum, 0, CHECKSUM_SIZE);
}

std::string CMessageHeader::GetCommand() const
{
    // A 12-character command has no terminator, so the scan must stop at COMMAND_SIZE or it would
    // run on into nMessageSize.
    size_t n = 0;
    while (n < COMMAND_SIZE && pchCommand[n] != '\0') ++n;
    return std::string(pchCommand, pchCommand + n);
}

bool CMessageHeader::IsValid(const unsigned char* pchMessageStartIn) const
{
    if (std::memcmp(pchMessageStart, pchMessageStartIn, MESSAGE_START_SIZE) != 0) return false;

    // Printable up to the first zero byte, nothing but zero bytes after it.
    bool fEnded = false;
    // For example, 't', 'x', 0, 'a' fails at i = 3, while twelve letters pass with fEnded still
    // false. An all-zero command passes too, and GetCommand() then returns an empty string.
    for (size_t i = 0; i < COMMAND_SIZE; ++i) {
        const unsigned char c = static_cast<unsigned char>(pchCommand[i]);
        if (c == 0) {
            fEnded = true;
        } else if (fEnded || c < ' ' || c > 0x7E) {
            return false;
        }
    }

    // Tested after the command bytes, so the name written to the log holds printable characters
    // only.
    if (nMessageSize > MAX_SIZE) {
        LogPrintf("CMessageHeader::IsValid(): (%s, %u bytes) nMessageSize > MAX_SIZE\n", GetCommand(), nMessageSize);
        return false;
    }
    return true;
}

CAddress::CAddress() : CService()
{
    Init();
}

CAddress::CAddress(CService ipIn, ServiceFlags nServicesIn) : CService(ipIn)
{
    // Must precede the assignment below, since Init() resets nServices to NODE_NONE.
    Init();
    nServices = nServicesIn;
}

void CAddress::Init()
{
    nServices = NODE_NONE;
    // Deserialization calls Init() first, so a record whose stream form carries no time ends up
    // with this value rather than a stale one.
    nTime = TIME_INIT;
}

CInv::CInv() : type(0) {}

CInv::CInv(int typeIn, const uint256& hashIn) : type(typeIn), hash(hashIn) {}

bool operator<(const CInv& a, const CInv& b)
{
    return a.type < b.type || (a.type == b.type && a.hash < b.hash);
}

std::string CInv::GetCommand() const
{
    std::string cmd;
    // Type 0x40000001 has the flag set and masks down to 1, giving "witness-tx".
    if (uint32_t(type) & MSG_WITNESS_FLAG) cmd.append("witness-");
    switch (uint32_t(type) & MSG_TYPE_MASK) {
    case MSG_TX: return cmd.append(NetMsgType::TX);
    case MSG_BLOCK: return cmd.append(NetMsgType::BLOCK);
    case MSG_FILTERED_BLOCK: return cmd.append(NetMsgType::MERKLEBLOCK);
    case MSG_CMPCT_BLOCK: return cmd.append(NetMsgType::CMPCTBLOCK);
    default:
        throw std::out_of_range(strprintf("CInv::GetCommand(): type=%d unknown type", type));
    }
}

std::string CInv::ToString() const
{
    // Type 5 makes GetCommand() throw and prints as "0x00000005 <hash>". An empty item, type 0,
    // takes the same path, so logging an unknown type does not throw out_of_range to the caller.
    try {
        return strprintf("%s %s", GetCommand(), hash.ToString());
    } catch (const std::out_of_range&) {
        return strprintf("0x%08x %s", uint32_t(type), hash.ToString());
    }
}
