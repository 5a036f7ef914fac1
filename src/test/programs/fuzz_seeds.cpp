// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Writes the seed corpora of the fuzz harnesses from real data this program
// makes on a regression-test chain (the chain of test/fuzz/fuzzchain.h):
// blocks, transactions, peer messages after a handshake, the files the node
// and the wallet write, wallet records, a wallet dump, JSON-RPC and REST
// requests, block and undo files, block-index records. Run by
// contrib/fuzz_seeds.sh:
//
//   fuzz_seeds OUTDIR      one folder per harness, one file per seed
//
// Each seed is in its harness's input form; the file name is the hash of
// the content, so a seed made again replaces itself.

#include <common/base58.h>
#include <common/bloom.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <crypto/hmac_sha256.h>
#include <common/merkleblock.h>
#include <common/protocol.h>
#include <crypto/common.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <net/addrdb.h>
#include <net/addrman.h>
#include <net/blockencodings.h>
#include <net/net.h>
#include <net/netbase.h>
#include <net/netmessagemaker.h>
#include <node/blockstorage.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/misc.h>
#include <rpc/register.h>
#include <rpc/rpcdump.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <test/fuzz/fuzzchain.h>
#include <test/fuzz/replaceable.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/netframe.h>
#include <test/helpers/walletdbfixture.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/version.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <univalue.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Set once by main before the first call of Seed, as an absolute path; the harness folders are
// created below it.
fs::path g_out;
// Counts writes, not files: two seeds of one harness with the same content share a file name but
// add two here.
int g_count = 0;

// The folder is created on demand, so a new harness name needs no other setup. The name and the
// count come from here alone, which is why all seed functions end in this one.
void Seed(const std::string& harness, const Bytes& bytes)
{
    const fs::path dir = g_out / harness;
    fs::create_directories(dir);
    // The first 40 hex digits, 160 bits of the hash, are enough to keep different contents apart
    // and give names of equal length.
    const uint256 h = Hash(bytes.begin(), bytes.end());
    std::ofstream f((dir / h.GetHex().substr(0, 40)).string(), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ++g_count;
}
// The text is copied by its length, so NUL bytes inside a std::string reach the file. A plain
// literal with a NUL would already have been cut when it became a std::string.
void Seed(const std::string& harness, const std::string& text) { Seed(harness, Bytes(text.begin(), text.end())); }
// Puts one byte in front of the data, for harnesses whose first byte is a choice: the kind of
// object, the form of a file or the size of a write.
Bytes Cat(uint8_t first, const Bytes& rest)
{
    Bytes out(1, first);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Serializes the arguments one after another with nothing between them. The braced list is there
// for its order: its elements are evaluated left to right, which the arguments of an ordinary call
// are not, and the trailing 0 gives each element the int the list needs.
template <typename... Args>
Bytes Ser(int nVersion, const Args&... args)
{
    CDataStream ss(SERTYPE_NETWORK, nVersion);
    (void)std::initializer_list<int>{((ss << args), 0)...};
    return Bytes(ss.begin(), ss.end());
}
template <typename T>
Bytes Net(const T& value) { return Ser(PROTOCOL_VERSION, value); }

// A file that cannot be opened reads as empty and raises no error here, so callers that depend on
// a file check the write that made it.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream f(path.string(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---- the peer messages of process_messages ----

// One message of the harness's input: command index, flags, length, payload.
Bytes Msg(const std::string& command, const Bytes& payload)
{
    // The command travels as its position in this list, in one byte. A change to the order of the
    // list gives old seeds another meaning, and the seeds then have to be made again.
    const std::vector<std::string>& all = getAllNetMessageTypes();
    const size_t index = std::find(all.begin(), all.end(), command) - all.begin();
    if (index == all.size()) throw std::runtime_error("no message type " + command);
    // The length goes low byte first: a payload of 300 bytes (0x012c) is written as 2c 01. The
    // flags byte stays 0 here; RepeatMsg sets it afterwards.
    Bytes out = {uint8_t(index), 0, uint8_t(payload.size() & 0xff), uint8_t(payload.size() >> 8)};
    // Two length bytes reach 65535. A longer payload would be written with a wrong length and the
    // rest of the seed read out of step, so the run ends instead.
    if (payload.size() > 0xffff) throw std::runtime_error(command + " payload too large for a seed");
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A repeated message (flag 4): the payload is `head`, n as a CompactSize and
// n copies of `unit`, as the harness expands it.
Bytes RepeatMsg(const std::string& command, uint32_t n, const Bytes& head, const Bytes& unit)
{
    // Five bytes of lengths come first: n in three bytes and the size of head in two, low byte
    // first. 50001 (0xc351) becomes 51 c3 00. The size of unit is not stored, as unit is whatever
    // follows head up to the end of the payload.
    Bytes payload = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(head.size()), uint8_t(head.size() >> 8)};
    payload.insert(payload.end(), head.begin(), head.end());
    payload.insert(payload.end(), unit.begin(), unit.end());
    Bytes out = Msg(command, payload);
    // Byte 1 of what Msg returns is the flags byte. It is set after the call, since Msg writes 0
    // there.
    out[1] = 4;
    return out;
}

// The payload holds the current time, so two runs give different handshakes and with them new file
// names for the process_messages seeds. Its size does not depend on the time, which MessageSeeds
// makes use of.
Bytes VersionPayload(int nHeight)
{
    // As the node's own version message, from a peer with witness support.
    const CAddress you(LookupNumeric("127.0.0.1", 18444), NODE_NONE);
    const CAddress me(CService(), ServiceFlags(NODE_NETWORK | NODE_WITNESS));
    // INIT_PROTO_VERSION is used because a version message is sent before the two sides have
    // agreed on a protocol version.
    CSerializedNetMsg msg = CNetMsgMaker(INIT_PROTO_VERSION)
                                .Make(NetMsgType::VERSION, PROTOCOL_VERSION,
                                      static_cast<uint64_t>(NODE_NETWORK | NODE_WITNESS | NODE_BLOOM), GetTime(), you,
                                      me, uint64_t(0x1234567890abcdefULL), std::string("/fuzzseed:1.0/"), nHeight, true);
    return msg.data;
}

// Builds the payloads once in `messages` and uses them three ways: each alone after a handshake,
// all in one conversation, and all framed as bytes on a connection. The objects made for them then
// serve again, unframed, as seeds for the harnesses that read a single block, transaction or
// proof.
void MessageSeeds(ChainBuilder& chain, const FuzzChain& fc)
{
    // Held to the end, as the function follows block index pointers and reads chainActive
    // throughout.
    LOCK(cs_main);
    const CBlockIndex* tip = chain.Tip();
    const CBlock tipBlock = chain.Block(tip->GetBlockHash());
    // The next block, unknown to the harness: a header, a block, a compact
    // block and its missing transaction to announce.
    const CMutableTransaction spend =
        chain.Spend({chain.CoinbaseOutpoint(3)}, {CTxOut(20 * DORNIELS_PER_COIN, chain.Script())});
    // The spend follows the coinbase, so it is next.vtx[1]. The inventory, the compact block and
    // its answer below all refer to it by that position.
    const CBlock next = chain.MakeBlockFrom({std::make_shared<const CTransaction>(spend)});
    const CTransaction pooled(fc.pooled);
    const CTransaction mined(fc.mined);

    // Two lead bytes of the harness's input, before the first message. Every process_messages seed
    // starts with them because each one is built on this handshake.
    Bytes handshake = {1, 1};
    for (const Bytes& m : {Msg(NetMsgType::VERSION, VersionPayload(tip->nHeight)), Msg(NetMsgType::VERACK, {})})
        handshake.insert(handshake.end(), m.begin(), m.end());
    // The version message without the verack: 2 lead bytes, the 4 bytes Msg puts first, and the
    // payload. VersionPayload is called again just for its size, which is the same even if the
    // clock has moved on in between.
    Seed("process_messages", Bytes(handshake.begin(), handshake.begin() + 2 + 4 + VersionPayload(tip->nHeight).size()));

    std::vector<CAddress> addrs;
    for (const char* ip : {"1.2.3.4", "5.6.7.8", "[2001:db8::1]"}) {
        CAddress a(LookupNumeric(ip, 18444), NODE_NETWORK);
        a.nTime = GetTime() - 3600;
        addrs.push_back(a);
    }
    const std::vector<CInv> inv = {CInv(MSG_TX, pooled.GetHash()), CInv(MSG_BLOCK, tip->GetBlockHash())};
    const std::vector<CInv> wanted = {CInv(MSG_WITNESS_TX, pooled.GetHash()), CInv(MSG_WITNESS_BLOCK, tip->GetBlockHash()),
                                      CInv(MSG_FILTERED_BLOCK, tip->GetBlockHash()), CInv(MSG_CMPCT_BLOCK, tip->GetBlockHash())};
    const std::vector<CInv> unknown = {CInv(MSG_TX, next.vtx[1]->GetHash()), CInv(MSG_BLOCK, next.GetHash())};
    // The locator starts two blocks below the tip, so a node that answers getblocks or getheaders
    // has blocks to offer. The chain must be at least two blocks high for the two pprev steps.
    const CBlockLocator locator = chainActive.GetLocator(tip->pprev->pprev);
    // A bloom filter matching the chain's script: 64 bytes, 5 functions.
    const Bytes filter = Ser(PROTOCOL_VERSION, Bytes(64, 0xff), uint32_t(5), uint32_t(7), uint8_t(1));
    const std::vector<CBlockHeader> headers = {next.GetBlockHeader()};
    // Written by hand because a headers message carries a transaction count after every header,
    // here 0. Layout: count 1, the 80-byte header, one zero byte.
    CDataStream headersMsg(SERTYPE_NETWORK, PROTOCOL_VERSION);
    WriteCompactSize(headersMsg, 1);
    headersMsg << next.GetBlockHeader();
    WriteCompactSize(headersMsg, 0);
    CBloomFilter emptyFilter;
    CMerkleBlock merkle(tipBlock, emptyFilter);
    BlockTransactionsRequest req;
    req.blockHash = tip->GetBlockHash();
    // Index 1 asks for the transaction after the coinbase of the tip block.
    req.indexes = {1};
    BlockTransactions txn;
    txn.blockHash = next.GetHash();
    // The answer to the compact block of `next`, which carries the coinbase in full and the spend
    // only as a short id. The block hash must be that of the compact block sent before it.
    txn.txs = {next.vtx[1]};
    const std::string reason = "bad-txns";

    const std::vector<std::pair<std::string, Bytes>> messages = {
        {NetMsgType::ADDR, Net(addrs)},
        {NetMsgType::INV, Net(inv)},
        {NetMsgType::INV, Net(unknown)},
        {NetMsgType::GETDATA, Net(wanted)},
        {NetMsgType::MERKLEBLOCK, Net(merkle)},
        {NetMsgType::GETBLOCKS, Ser(PROTOCOL_VERSION, locator, uint256())},
        {NetMsgType::GETHEADERS, Ser(PROTOCOL_VERSION, locator, uint256())},
        {NetMsgType::TX, Net(CTransaction(spend))},
        {NetMsgType::HEADERS, Bytes(headersMsg.begin(), headersMsg.end())},
        {NetMsgType::BLOCK, Net(next)},
        {NetMsgType::GETADDR, {}},
        {NetMsgType::MEMPOOL, {}},
        {NetMsgType::PING, Net(uint64_t(42))},
        {NetMsgType::PONG, Net(uint64_t(42))},
        {NetMsgType::NOTFOUND, Net(unknown)},
        {NetMsgType::FILTERLOAD, filter},
        {NetMsgType::FILTERADD, Net(Bytes(20, 0xab))},
        {NetMsgType::FILTERCLEAR, {}},
        {NetMsgType::REJECT, Ser(PROTOCOL_VERSION, std::string(NetMsgType::TX), uint8_t(0x10), reason, pooled.GetHash())},
        {NetMsgType::SENDHEADERS, {}},
        {NetMsgType::FEEFILTER, Net(int64_t(1000))},
        {NetMsgType::SENDCMPCT, Ser(PROTOCOL_VERSION, true, uint64_t(2))},
        {NetMsgType::CMPCTBLOCK, Net(CBlockHeaderAndShortTxIDs(next, true))},
        {NetMsgType::GETBLOCKTXN, Net(req)},
        {NetMsgType::BLOCKTXN, Net(txn)},
    };
    // One seed per message, each with the full handshake in front so that it can be used without
    // any other seed.
    for (const auto& m : messages) {
        Bytes seed = handshake;
        // Compact blocks and their answers come after the peer offered them.
        if (m.first == NetMsgType::CMPCTBLOCK || m.first == NetMsgType::BLOCKTXN) {
            // True asks for compact blocks as announcements, and 2 is the version whose
            // transactions carry witness data.
            const Bytes offer = Msg(NetMsgType::SENDCMPCT, Ser(PROTOCOL_VERSION, true, uint64_t(2)));
            seed.insert(seed.end(), offer.begin(), offer.end());
        }
        // A blocktxn only means something while a compact block waits for its transactions, so the
        // order is offer, compact block, answer.
        if (m.first == NetMsgType::BLOCKTXN) {
            const Bytes cmpct = Msg(NetMsgType::CMPCTBLOCK, Net(CBlockHeaderAndShortTxIDs(next, true)));
            seed.insert(seed.end(), cmpct.begin(), cmpct.end());
        }
        const Bytes one = Msg(m.first, m.second);
        seed.insert(seed.end(), one.begin(), one.end());
        Seed("process_messages", seed);
    }
    // Messages of the protocol's sizes: inventories and requests past the
    // 50,000 entries, headers past 2,000, a block of some 600 kB, and an
    // inventory that runs past the largest message.
    const Bytes oneInv = Net(CInv(MSG_TX, pooled.GetHash()));
    Bytes header = Net(next.GetBlockHeader());
    // One entry of a headers message is the 80-byte header and a zero transaction count, 81 bytes
    // in all. `header` itself stays bare, since the block message below needs it without the zero.
    Bytes headerEntry = header;
    headerEntry.push_back(0);
    // Each seed stays small and the harness makes it large: an inventory entry is 36 bytes, so
    // 120,000 of them come to 4,320,000 bytes, while the seed stores the entry once. For the
    // block, head is the header and the count written after it becomes its number of transactions.
    // Headers come with 2001 and 2000 entries, one on each side of the limit.
    for (const Bytes& big : {RepeatMsg(NetMsgType::INV, 50001, {}, oneInv), RepeatMsg(NetMsgType::GETDATA, 50001, {}, oneInv),
                             RepeatMsg(NetMsgType::NOTFOUND, 50001, {}, oneInv),
                             RepeatMsg(NetMsgType::HEADERS, 2001, {}, headerEntry),
                             RepeatMsg(NetMsgType::HEADERS, 2000, {}, headerEntry),
                             RepeatMsg(NetMsgType::BLOCK, 3000, header, Net(CTransaction(spend))),
                             RepeatMsg(NetMsgType::INV, 120000, {}, oneInv)}) {
        Bytes seed = handshake;
        seed.insert(seed.end(), big.begin(), big.end());
        Seed("process_messages", seed);
    }

    // Everything in one conversation.
    Bytes all = handshake;
    // No extra offer is needed here: the list itself has SENDCMPCT before CMPCTBLOCK and
    // CMPCTBLOCK before BLOCKTXN. Moving these entries would change what this seed reaches.
    for (const auto& m : messages) {
        const Bytes one = Msg(m.first, m.second);
        all.insert(all.end(), one.begin(), one.end());
    }
    Seed("process_messages", all);

    // The raw forms for the readers of single objects.
    for (const CBlock& b : {tipBlock, next, chain.Block(chainActive[1]->GetBlockHash())}) {
        Seed("deserialize_block", Net(b));
        Seed("check_block", Net(b));
        Seed("core_read", HexStr(Net(b)));
    }
    // A transaction from the pool, one from a block, one that was never sent and a coinbase, whose
    // input has a form of its own.
    for (const CTransaction& tx : {pooled, mined, CTransaction(spend), *tipBlock.vtx[0]}) {
        Seed("deserialize_tx", Net(tx));
        Seed("check_transaction", Net(tx));
        Seed("core_read", EncodeHexTx(tx));
    }
    Seed("core_read", FormatScript(chain.Script()));
    // The same proof under both values of the lead byte, so each branch of the harness starts from
    // a proof that can be read.
    Seed("partial_merkle_tree", Cat(1, Net(merkle)));
    Seed("partial_merkle_tree", Cat(0, Net(merkle)));
    // FrameMessage needs a connection manager. Its two seeds are constants, so they add no
    // difference between runs.
    CConnman connman(1, 2);
    Bytes framed;
    for (const auto& m : messages) {
        const Bytes one = FrameMessage(connman, m.first, m.second);
        framed.insert(framed.end(), one.begin(), one.end());
    }
    Seed("net_framing", Cat(61, framed));

    // Compact blocks and block transactions.
    CDataStream cmpct(SERTYPE_NETWORK, PROTOCOL_VERSION);
    // Input for kind 0: a compact block, a counted list of loose transactions, then a
    // BlockTransactions. Here the spend is in the list and the last part is empty.
    cmpct << CBlockHeaderAndShortTxIDs(next, true);
    WriteCompactSize(cmpct, 1);
    cmpct << next.vtx[1];
    cmpct << BlockTransactions();
    Seed("blockencodings", Cat(0, Bytes(cmpct.begin(), cmpct.end())));
    CDataStream cmpct2(SERTYPE_NETWORK, PROTOCOL_VERSION);
    cmpct2 << CBlockHeaderAndShortTxIDs(next, true);
    // The other way to complete the block: no loose transactions, and the spend arrives in `txn`.
    WriteCompactSize(cmpct2, 0);
    cmpct2 << txn;
    Seed("blockencodings", Cat(0, Bytes(cmpct2.begin(), cmpct2.end())));
    // Lead byte 1 goes with a request for transactions and 2 with the answer to one, matching 0
    // for the compact block above.
    Seed("blockencodings", Cat(1, Net(req)));
    Seed("blockencodings", Cat(2, Net(txn)));

    // The block file, as a reindex reads it, without the zeros of its
    // preallocated end.
    Bytes blocks = ReadFile(GetDataDir() / "blocks" / "blk00000.dat");
    while (!blocks.empty() && blocks.back() == 0) blocks.pop_back();
    // The harness reads into an empty block index, where the genesis block
    // would be the one block that connects: it is left out.
    const uint32_t first = blocks.size() >= 8 ? ReadLE32(blocks.data() + 4) : 0;
    // A record is 4 bytes of network magic, 4 bytes of length and the block. With a first block of
    // 285 bytes, 8 + 285 = 293 bytes go. The min keeps the range inside the buffer when the file
    // is shorter than its first record claims, or is empty.
    blocks.erase(blocks.begin(), blocks.begin() + std::min<size_t>(blocks.size(), 8 + first));
    Seed("load_block_file", Cat(0, blocks));

    // Addresses and keys as text.
    Seed("decode_base58", CKorvaneAddress(CTxDestination(FuzzChainKey().GetPubKey().GetID())).ToString());
    Seed("decode_base58", CKorvaneSecret(FuzzChainKey()).ToString());
}

// ---- block and undo files, block-index records ----

Bytes LE32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Most significant byte first, as the block_index_records harness takes its numbers: 600 becomes
// 00 00 02 58. The positions for read_block_undo use LE32, so the two must not be swapped.
Bytes BE32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Reads the files the chain has written so far and builds one seed per position in them. The whole
// file goes into each seed, because the position counts from its start.
void BlockFileSeeds()
{
    // read_block_undo: a position, the parent-hash choice, then the file.
    Bytes blk = ReadFile(GetDataDir() / "blocks" / "blk00000.dat");
    Bytes rev = ReadFile(GetDataDir() / "blocks" / "rev00000.dat");
    while (!blk.empty() && blk.back() == 0) blk.pop_back();
    while (!rev.empty() && rev.back() == 0) rev.pop_back();
    // Guards chainActive and the positions and status bits read from its entries.
    LOCK(cs_main);
    // Genesis, the first block on top of it and the tip. On a chain of height 1 the last two are
    // the same block and their seeds replace each other.
    for (int h : {0, 1, chainActive.Height()}) {
        const CBlockIndex* pindex = chainActive[h];
        Bytes seed = LE32(pindex->nBlockDataPos);
        // 0 means that no parent hash follows the file, 1 that it does.
        seed.push_back(0);
        Append(seed, blk);
        Seed("read_block_undo", seed);
        // Blocks without undo data get only the first seed. This also keeps genesis out of the
        // code below, which follows pprev, and genesis has no parent.
        if (!(pindex->nStatus & BLOCK_HAVE_UNDO)) continue;
        // With the parent's hash after the file, for the checksum to hold.
        seed = LE32(pindex->nUndoDataPos);
        seed.push_back(1);
        Append(seed, rev);
        // The checksum of an undo record covers the parent's hash as well as the data, so the
        // record cannot be verified without it.
        const uint256 parent = pindex->pprev->GetBlockHash();
        seed.insert(seed.end(), parent.begin(), parent.end());
        Seed("read_block_undo", seed);
    }
    // A record cut short.
    Bytes torn = LE32(8);
    torn.push_back(0);
    // Position 8 is the first block, just after the magic and the length. Of the 150 bytes, 142
    // belong to the block, so its 80-byte header is whole and the cut falls behind it.
    torn.insert(torn.end(), blk.begin(), blk.begin() + std::min<size_t>(blk.size(), 150));
    Seed("read_block_undo", torn);

    // block_index_records: consistent chains of n entries in the harness's
    // input form (genesis, then each entry on the one before), with data,
    // data and undo, headers only or a failed block, one file record
    // covering them, the last file 0 and the chain state at the last entry
    // or nowhere.
    for (const uint8_t status : {1, 2, 0, 3}) {
        // Two lengths for each status, eight seeds in all: genesis with one entry on it, and
        // genesis with five.
        for (const uint8_t n : {uint8_t(2), uint8_t(6)}) {
            // The status is in the upper four bits of the second byte: status 2 gives 0x21 for
            // genesis and 0x20 for the entries after it.
            Bytes seed{n, uint8_t(0x01 | (status << 4)), 0, 1, 1};
            for (uint8_t i = 1; i < n; i++) {
                seed.push_back(uint8_t(status << 4));
                // The number of the parent, which is always the entry just before, so the entries
                // form one chain without forks.
                seed.push_back(uint8_t(i - 1));
                // Steps of 600 from entry to entry: 600, 1200, 1800 and so on.
                Append(seed, BE32(i * 600));
                for (const uint8_t b : {uint8_t(0), uint8_t(1 + i * 3), uint8_t(1)}) seed.push_back(b);
            }
            for (const uint8_t b : {uint8_t(1), n, uint8_t(200), uint8_t(200), uint8_t(0), n, uint8_t(0)}) seed.push_back(b);
            seed.push_back(1);
            Append(seed, BE32(0));
            // The chain state is at the last entry, number n - 1. With headers only there is no
            // block data it could stand on, so it gets a number that none of the entries has.
            seed.push_back(status == 0 ? 0xf5 : uint8_t(n - 1));
            Seed("block_index_records", seed);
        }
    }
    // A count of zero: an index without entries.
    Seed("block_index_records", Bytes{0});
}

// ---- the node's files ----

void FileSeeds()
{
    CAddrMan am;
    for (const char* ip : {"1.2.3.4", "5.6.7.8", "9.10.11.12", "[2001:db8::1]"}) {
        CAddress a(LookupNumeric(ip, 18444), NODE_NETWORK);
        a.nTime = GetTime() - 3600;
        // The second argument is the peer that told of the address, here the same for all four.
        am.Add(a, CNetAddr(LookupNumeric("8.8.8.8", 18444)));
    }
    // Moves one address to the table of peers that have answered, so the seed fills both tables
    // and not just the one for new addresses.
    am.Good(CService(LookupNumeric("1.2.3.4", 18444)));
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << am;
    // The lead byte gives the form: 0 the bare address tables, 1 the whole peers.dat as CAddrDB
    // writes it, 2 the ban list file.
    Seed("addrman_deserialize", Cat(0, Bytes(ss.begin(), ss.end())));
    // Write puts the file in the data directory, from where it is read back. The check is needed
    // because ReadFile would turn a file that is not there into an empty seed.
    if (!CAddrDB().Write(am)) throw std::runtime_error("peers.dat not written");
    Seed("addrman_deserialize", Cat(1, ReadFile(GetDataDir() / "peers.dat")));

    banmap_t bans;
    // One ban of each reason, and one of a single address beside one of a range, so both forms of
    // subnet are in the file.
    CBanEntry manual(GetTime());
    manual.nBanUntil = GetTime() + 86400;
    manual.banReason = BanReasonManuallyAdded;
    bans[CSubNet(LookupNumeric("10.0.0.1", 0))] = manual;
    CBanEntry misbehaving(GetTime());
    misbehaving.nBanUntil = GetTime() + 3600;
    misbehaving.banReason = BanReasonNodeMisbehaving;
    CSubNet range;
    LookupSubNet("192.168.0.0/16", range);
    bans[range] = misbehaving;
    if (!CBanDB().Write(bans)) throw std::runtime_error("banlist.dat not written");
    Seed("addrman_deserialize", Cat(2, ReadFile(GetDataDir() / "banlist.dat")));

    // Saves the global pool as it stands. main clears it only after the last seed function, so it
    // still holds the chain's transactions at this point.
    if (!DumpMempool()) throw std::runtime_error("mempool.dat not written");
    Seed("mempool_dat", ReadFile(GetDataDir() / "mempool.dat"));

    FILE* f = fopen((GetDataDir() / "fee_estimates.dat").string().c_str(), "wb");
    {
        // CAutoFile takes over f and closes it at the end of the block. The file has to be closed
        // before it is read below, or buffered bytes could be absent from the seed.
        CAutoFile file(f, SERTYPE_DISK, CLIENT_VERSION);
        if (!mempool.WriteFeeEstimates(file)) throw std::runtime_error("fee_estimates.dat not written");
    }
    Seed("fee_estimates", ReadFile(GetDataDir() / "fee_estimates.dat"));
}

// ---- the wallet ----

void WalletSeeds(const FuzzChain& fc)
{
    { CWalletDB create("wallet.dat", "cr+"); }
    // The wallet opens the file created just above, through the same name. It must be destroyed
    // before the database environment is closed at the end of the function.
    std::unique_ptr<CWallet> wallet(new CWallet("wallet.dat"));
    bool fFirstRun = false;
    wallet->LoadWallet(fFirstRun);
    {
        // Both locks are taken together, cs_main first. They are released before the dump command
        // runs further down.
        LOCK2(cs_main, wallet->cs_wallet);
        // The calls from here on each leave other kinds of record in wallet.dat: version, HD
        // chain, pool keys, names, request data, scripts, a watched script and two transactions.
        // The loop over db.All() turns them into seeds, so a kind not written here gets no seed.
        wallet->SetMinVersion(WALLETFEATURE_LATEST);
        wallet->SetHDMasterKey(wallet->GenerateNewHDMasterKey());
        wallet->TopUpKeyPool(3);
        const CPubKey key = wallet->GenerateNewKey();
        // The space, the percent sign and the byte above 127 make the dump escape this label,
        // which a plain word would not.
        wallet->SetAddressBook(key.GetID(), "seed label %\x80 x", "receive");
        wallet->AddDestData(key.GetID(), "rr0", "a saved request");
        wallet->AddCScript(GetScriptForDestination(key.GetID()));
        wallet->AddWatchOnly(GetScriptForDestination(FuzzChainKey().GetPubKey().GetID()), GetTime());
        CWalletTx wtx(wallet.get(), std::make_shared<const CTransaction>(fc.pooled));
        wallet->AddToWallet(wtx);
        CWalletTx wmined(wallet.get(), std::make_shared<const CTransaction>(fc.mined));
        wallet->AddToWallet(wmined);
    }

    // The dump of the wallet, written by the command.
    pwalletMain = wallet.get();
    // The wallet commands work on the global pwalletMain, which borrows the wallet here and is set
    // back to null before the wallet is destroyed. Registering must come before execute, which
    // looks the command up by name in this table.
    RegisterWalletRPCCommands(tableRPC);
    // During warmup the table refuses every command, and dumpwallet has to run for real here.
    SetRPCWarmupFinished();
    // ImportDumpSeeds reads this same file later, so the name must match there and this function
    // must run first.
    const fs::path dump = GetDataDir() / "wallet.dump";
    JSONRPCRequest req;
    req.strMethod = "dumpwallet";
    req.params = UniValue(UniValue::VARR);
    req.params.push_back(dump.string());
    tableRPC.execute(req);
    Seed("wallet_dump_file", ReadFile(dump));
    pwalletMain = nullptr;

    // Every record of the file, one per seed and all of them in one.
    const char* const types[] = {"name",     "purpose",    "tx",      "acentry", "watchs",  "key",
                                 "wkey",     "mkey",       "ckey",    "keymeta", "watchmeta", "defaultkey",
                                 "pool",     "version",    "cscript", "orderposnext", "destdata",
                                 "hdchain",  "minversion", "bestblock", "acc"};
    std::vector<std::pair<std::string, std::string>> records;
    {
        // Opens the file a second time, for reading, while the wallet is still open. The scope
        // closes it again before the environment is flushed.
        TestDB db("wallet.dat", "r");
        records = db.All();
    }
    Bytes all;
    for (const auto& r : records) {
        // A database key starts with the record's type as a string. Reading it off leaves the rest
        // of the key in the stream, and that is stored apart from the type.
        CDataStream key(r.first.data(), r.first.data() + r.first.size(), SERTYPE_DISK, CLIENT_VERSION);
        std::string type;
        key >> type;
        // The type becomes its index in `types`, in one byte. That order is the harness's, so a
        // new type can only go where the harness has it too.
        size_t index = std::find_if(std::begin(types), std::end(types), [&](const char* t) { return type == t; }) -
                       std::begin(types);
        // find_if returns the end for a type that is not in the list, which makes the index equal
        // to the length; such records are left out.
        if (index == sizeof(types) / sizeof(types[0])) continue;
        const std::string rest(key.begin(), key.end());
        // The rest of the key has one length byte and the value two, so longer records are skipped
        // rather than cut.
        if (rest.size() > 255 || r.second.size() > 0xffff) continue;
        // Index, key length, then the value length low byte first: a value of 515 bytes (0x0203)
        // is written as 03 02.
        Bytes one = {uint8_t(index), uint8_t(rest.size()), uint8_t(r.second.size() & 0xff), uint8_t(r.second.size() >> 8)};
        one.insert(one.end(), rest.begin(), rest.end());
        one.insert(one.end(), r.second.begin(), r.second.end());
        Seed("wallet_read_key_value", one);
        all.insert(all.end(), one.begin(), one.end());
    }
    Seed("wallet_read_key_value", all);
    // The order matters: the wallet lets go of the file, Flush(true) writes what the environment
    // still holds and shuts it down, and only then is the file complete on disk. Read earlier,
    // wallet.dat could lack the latest records.
    wallet.reset();
    bitdb.Flush(true);
    bitdb.Reset();
    // The closed file itself, for the scrub of its unused page space.
    Seed("db_scrub", ReadFile(GetDataDir() / "wallet.dat"));
}

// ---- JSON-RPC, REST and signed messages ----

std::string Http(const std::string& method, const std::string& uri, const std::string& auth, const std::string& body)
{
    // Lines end in CRLF and an empty line parts the headers from the body, as HTTP/1.1 asks. The
    // optional headers are added only when there is something to put in them.
    std::string out = method + " " + uri + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!auth.empty()) out += "Authorization: Basic " + EncodeBase64(auth) + "\r\n";
    // The length is taken from the body itself, so the two always agree. Without a body neither
    // header is sent.
    if (!body.empty()) out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

void RequestSeeds(ChainBuilder& chain, const FuzzChain& fc)
{
    std::string tip, genesis;
    {
        // The hashes are copied out as text, so the lock is not needed for the rest of the
        // function.
        LOCK(cs_main);
        tip = chainActive.Tip()->GetBlockHash().GetHex();
        genesis = chainActive.Genesis()->GetBlockHash().GetHex();
    }
    const std::string pooled = CTransaction(fc.pooled).GetHash().GetHex();
    const std::string mined = CTransaction(fc.mined).GetHash().GetHex();
    // params is pasted in as it is and must already be JSON, either an array or an object with
    // named arguments. Nothing is escaped.
    auto Call = [](const std::string& method, const std::string& params, int id) {
        return "{\"jsonrpc\":\"1.0\",\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params + "}";
    };
    // Positional and named parameters, an unknown command and a request without the "jsonrpc"
    // field. The HTTP seeds below use the first two as bodies.
    const std::vector<std::string> calls = {
        Call("getblockcount", "[]", 1),
        Call("getblock", "[\"" + tip + "\"]", 2),
        Call("getblockheader", "{\"blockhash\":\"" + genesis + "\",\"verbose\":false}", 3),
        Call("gettxout", "[\"" + mined + "\",1,true]", 4),
        Call("getrawmempool", "[true]", 5),
        Call("echojson", "[1,\"x\",{\"a\":[]},null,2.5]", 6),
        Call("help", "[\"getblock\"]", 7),
        Call("nosuchcommand", "[]", 8),
        "{\"id\":9,\"method\":\"getblockhash\",\"params\":{\"height\":3}}",
    };
    std::string batch = "[";
    for (size_t i = 0; i < calls.size(); i++) batch += (i ? "," : "") + calls[i];
    // Two elements that are no proper calls end the batch: an object without a method and a bare
    // number. Each has to get an error of its own while the calls before them are answered.
    batch += ",{\"id\":10},5]";
    for (const std::string& c : calls) Seed("jsonrpc_batch", c);
    Seed("jsonrpc_batch", batch);
    Seed("jsonrpc_batch", "[]");
    // The mining, fee, raw-transaction, signing, proof and network commands.
    const std::string rawTx = EncodeHexTx(CTransaction(fc.pooled));
    // signrawtransaction gets the key as an argument, so that call needs no wallet.
    const std::string wif = CKorvaneSecret(FuzzChainKey()).ToString();
    const std::vector<std::string> more = {
        Call("getmininginfo", "[]", 20),
        Call("getnetworkhashps", "[120,-1]", 21),
        Call("prioritisetransaction", "[\"" + pooled + "\",0.5,1000]", 22),
        Call("estimatefee", "[6]", 23),
        Call("estimatesmartfee", "[2]", 24),
        Call("estimatepriority", "[6]", 25),
        Call("estimatesmartpriority", "[6]", 26),
        Call("getrawtransaction", "[\"" + pooled + "\",1]", 27),
        Call("createrawtransaction", "[[{\"txid\":\"" + mined + "\",\"vout\":0,\"sequence\":1}],{\"data\":\"00ff\"},5]", 28),
        Call("decoderawtransaction", "[\"" + rawTx + "\"]", 29),
        Call("decodescript", "[\"5121\"]", 30),
        Call("signrawtransaction", "[\"" + rawTx + "\",[{\"txid\":\"" + mined + "\",\"vout\":0,\"scriptPubKey\":\"51\",\"amount\":1}],[\"" + wif + "\"],\"ALL|ANYONECANPAY\"]", 31),
        Call("gettxoutproof", "[[\"" + mined + "\"]]", 32),
        Call("verifytxoutproof", "[\"00\"]", 33),
        Call("getnetworkinfo", "[]", 34),
        Call("setban", "[\"1.2.3.0/24\",\"add\",600,false]", 35),
        Call("setban", "[\"7777777777777777.onion/255.255.255.0\",\"add\"]", 36),
        Call("listbanned", "[]", 37),
        Call("disconnectnode", "[\"1.2.3.4:45154\"]", 38),
        Call("setnetworkactive", "[false]", 39),
        // The node's summaries and the plain helpers.
        Call("getblockchaininfo", "[]", 40),
        Call("getdifficulty", "[]", 41),
        Call("getmempoolentry", "[\"" + pooled + "\"]", 42),
        Call("getconnectioncount", "[]", 43),
        Call("getpeerinfo", "[]", 44),
        Call("getnettotals", "[]", 45),
        Call("ping", "[]", 46),
        Call("clearbanned", "[]", 47),
        Call("echo", "[\"a\",1,{\"b\":null}]", 48),
        // The harness's peer, by the address it is listed under.
        Call("disconnectnode", "[\"8.8.8.8:45156\"]", 49),
    };
    // The same calls as one batch, where an earlier call can change what a later one finds, such
    // as a ban listed and then cleared.
    std::string moreBatch = "[";
    for (size_t i = 0; i < more.size(); i++) moreBatch += (i ? "," : "") + more[i];
    moreBatch += "]";
    for (const std::string& c : more) Seed("jsonrpc_batch", c);
    Seed("jsonrpc_batch", moreBatch);

    // The first calls vary one thing at a time: two different logins, a batch as body, no login at
    // all, GET in place of POST, and a path that nothing serves.
    Seed("http_request", Http("POST", "/", "u:p", calls[0]));
    Seed("http_request", Http("POST", "/", "fz:pw", calls[1]));
    Seed("http_request", Http("POST", "/", "u:p", batch));
    Seed("http_request", Http("POST", "/", "", calls[0]));
    Seed("http_request", Http("GET", "/", "u:p", ""));
    Seed("http_request", Http("POST", "/nothing/here", "u:p", calls[0]));
    // The REST paths cover the three output forms (json, hex, bin) and carry no login. One output
    // number is followed by text that is no number.
    for (const std::string& path : std::vector<std::string>
         {"/rest/chaininfo.json", "/rest/block/" + tip + ".json", "/rest/block/notxdetails/" + tip + ".hex",
          "/rest/block/" + genesis + ".bin", "/rest/headers/5/" + genesis + ".json", "/rest/headers/1/" + tip + ".hex",
          "/rest/tx/" + pooled + ".json", "/rest/tx/" + mined + ".bin", "/rest/getutxos/checkmempool/" + mined + "-0.json",
          "/rest/getutxos/" + mined + "-1-x.hex", "/rest/mempool/info.json", "/rest/mempool/contents.json"}) {
        Seed("http_request", Http("GET", path, "", ""));
    }
    // A pipelined pair on one connection.
    Seed("http_request", Http("GET", "/rest/chaininfo.json", "", "").replace(0, 0, Http("GET", "/rest/mempool/info.json", "", "")));
    // Only what follows /rest/getutxos in the full path; the lead byte 3 goes before it in the
    // seed.
    const std::string utxos = "/checkmempool/" + mined + "-0.json";
    Seed("rest_request", Cat(3, Bytes(utxos.begin(), utxos.end())));

    // Signed messages: address, signature, message; and the same through
    // the commands that check them and addresses.
    const CKey key = FuzzChainKey();
    const std::string keyAddress = CKorvaneAddress(CTxDestination(key.GetPubKey().GetID())).ToString();
    const CPubKey keyPub = key.GetPubKey();
    // Plain text, no text, and text with a line break and a character outside ASCII.
    for (const std::string& message : {std::string("hello"), std::string(""), std::string("line\nbreak \xc3\xa9")}) {
        std::vector<unsigned char> sig;
        // The compact form lets the public key be recovered from the signature, so the seed can do
        // with the address and needs no key.
        key.SignCompact(MessageHash(message), sig);
        const std::string signature = EncodeBase64(sig.data(), sig.size());
        // The message comes last because it is the one part of free form; the address and the
        // Base64 signature never contain a NUL.
        Seed("signed_message", keyAddress + '\0' + signature + '\0' + message);
        // Call does not escape its text, and a raw line break is not allowed in a JSON string, so
        // the command gets the plain message only.
        if (message == "hello") {
            Seed("jsonrpc_batch", Call("verifymessage", "[\"" + keyAddress + "\",\"" + signature + "\",\"hello\"]", 50));
        }
    }
    Seed("jsonrpc_batch", Call("validateaddress", "[\"" + keyAddress + "\"]", 51));
    Seed("jsonrpc_batch", Call("createmultisig", "[1,[\"" + HexStr(keyPub.begin(), keyPub.end()) + "\"]]", 52));

    // Payment URIs and stored receive requests.
    const std::string& address = keyAddress;
    // Percent escapes are two digits long: "Order%2042" is "Order", a space and "42". A name
    // starting with req- marks a parameter the reader has to understand or else refuse the URI.
    for (const std::string& uri : {"vestralon:" + address, "vestralon:" + address + "?amount=1.5&label=Shop%20one&message=Order%2042",
                                   "vestralon://" + address + "?req-amount=0.00000001", "vestralon:" + address + "?req-other=1"}) {
        Seed("payment_request", Cat(0, Bytes(uri.begin(), uri.end())));
    }
    (void)chain;
}

// ---- the wallet, template, submission and added-node commands ----

std::string HexOf(const Bytes& b) { return HexStr(b.begin(), b.end()); }

// Most calls here are seeds of their own. The batches after them are for effects that need several
// calls in a row, since state made by one call is seen by the next. All values come from the chain
// and from two fixed keys, so that the calls name blocks, transactions and addresses a harness on
// the same chain knows.
void WalletRequestSeeds(ChainBuilder& chain, const FuzzChain& fc)
{
    auto Call = [](const std::string& method, const std::string& params) {
        return "{\"id\":1,\"method\":\"" + method + "\",\"params\":" + params + "}";
    };
    // Adds quotes and escapes nothing. It is meant for text without quotes or backslashes, such as
    // hex, addresses and keys.
    auto Q = [](const std::string& text) { return "\"" + text + "\""; };
    const CKey key = FuzzChainKey();
    const std::string address = CKorvaneAddress(CTxDestination(key.GetPubKey().GetID())).ToString();
    // A key of nobody's, and its address.
    const std::vector<unsigned char> otherSecret(32, 0x6f);
    CKey other;
    // Fixed bytes give the same key, and so the same seeds, on every run. The last argument asks
    // for a compressed public key.
    other.Set(otherSecret.begin(), otherSecret.end(), true);
    const std::string foreign = CKorvaneAddress(CTxDestination(other.GetPubKey().GetID())).ToString();
    const std::string otherWif = CKorvaneSecret(other).ToString();
    const CPubKey otherPub = other.GetPubKey();
    const std::string otherPubHex = HexStr(otherPub.begin(), otherPub.end());
    const std::string pooled = CTransaction(fc.pooled).GetHash().GetHex();
    const std::string mined = CTransaction(fc.mined).GetHash().GetHex();
    std::string tip, coinbase3;
    CBlock tipBlock;
    {
        LOCK(cs_main);
        tip = chainActive.Tip()->GetBlockHash().GetHex();
        // Throws on failure because an empty block would still serialize, and the seeds built from
        // it would be of no use.
        if (!ReadBlockFromDisk(tipBlock, chainActive.Tip(), Params().GetConsensus()))
            throw std::runtime_error("tip block not read");
    }
    coinbase3 = chain.CoinbaseOutpoint(3).hash.GetHex();
    const std::string tipHex = HexOf(Net(tipBlock));
    const CBlock next = chain.MakeBlock();
    const std::string nextHex = HexOf(Net(next));
    CBlock badRoot = next;
    // A null root does not match the transactions. It also changes the header, so the block has
    // another hash than `next`.
    badRoot.hashMerkleRoot.SetNull();
    const std::string badRootHex = HexOf(Net(badRoot));
    // Built from the tip block, so it proves fc.mined as long as that transaction is in the tip.
    // The import of pruned funds needs it together with the transaction.
    const CMerkleBlock proof(tipBlock, std::set<uint256>{CTransaction(fc.mined).GetHash()});
    const std::string proofHex = HexOf(Net(proof));
    const std::string minedHex = EncodeHexTx(CTransaction(fc.mined));
    const std::string pooledHex = EncodeHexTx(CTransaction(fc.pooled));
    // A spend of coinbase 4 that nobody has sent, and an unfunded payment.
    const std::string freshHex =
        EncodeHexTx(CTransaction(chain.Spend({chain.CoinbaseOutpoint(4)}, {CTxOut(7 * DORNIELS_PER_COIN, chain.Script())})));
    CMutableTransaction unfunded;
    // An output and no inputs: finding inputs and change is the work of fundrawtransaction.
    unfunded.vout.push_back(CTxOut(3 * DORNIELS_PER_COIN, GetScriptForDestination(other.GetPubKey().GetID())));
    const std::string unfundedHex = EncodeHexTx(CTransaction(unfunded));
    const std::string outpoint = "{\"txid\":" + Q(coinbase3) + ",\"vout\":0}";

    // Not const, since the calls on the replaceable spend are added below, once its hash is known.
    std::vector<std::string> calls = {
        // Templates, proposals, submissions, relay, the added-node list.
        Call("getblocktemplate", "[]"),
        Call("getblocktemplate", "[{\"rules\":[\"segwit\"],\"capabilities\":[\"longpoll\"]}]"),
        Call("getblocktemplate", "[{\"longpollid\":" + Q(tip + "0") + "}]"),
        Call("getblocktemplate", "[{\"longpollid\":" + Q(std::string(64, '0') + "7") + "}]"),
        Call("getblocktemplate", "[{\"mode\":\"proposal\",\"data\":" + Q(nextHex) + "}]"),
        Call("getblocktemplate", "[{\"mode\":\"proposal\",\"data\":" + Q(tipHex) + "}]"),
        Call("submitblock", "[" + Q(tipHex) + "]"),
        Call("submitblock", "[" + Q(badRootHex) + "]"),
        Call("submitblock", "[\"00\"]"),
        Call("sendrawtransaction", "[" + Q(pooledHex) + "]"),
        Call("sendrawtransaction", "[" + Q(freshHex) + ",true]"),
        Call("sendrawtransaction", "[" + Q(minedHex) + "]"),
        Call("addnode", "[\"1.2.3.4:18444\",\"onetry\"]"),
        Call("addnode", "[\"node.example:18444\",\"onetry\"]"),
        Call("addnode", "[\"[::1]:18444\",\"remove\"]"),
        Call("getaddednodeinfo", "[]"),
        Call("getaddednodeinfo", "[\"1.2.3.4:18444\"]"),
        // Funding and fee bumps.
        Call("fundrawtransaction", "[" + Q(unfundedHex) + "]"),
        Call("fundrawtransaction", "[" + Q(unfundedHex) + ",{\"changeAddress\":" + Q(address) +
                                       ",\"changePosition\":0,\"includeWatching\":true,\"lockUnspents\":true,"
                                       "\"feeRate\":0.002,\"subtractFeeFromOutputs\":[0],\"reserveChangeKey\":false}]"),
        Call("fundrawtransaction", "[" + Q(unfundedHex) + ",true]"),
        Call("bumpfee", "[" + Q(pooled) + "]"),
        Call("bumpfee", "[" + Q(pooled) + ",{\"confTarget\":2,\"totalFee\":200000,\"replaceable\":true}]"),
        Call("bumpfee", "[" + Q(mined) + "]"),
        // Imports.
        Call("importprivkey", "[" + Q(otherWif) + ",\"imported\",false]"),
        Call("importprivkey", "[" + Q(otherWif) + ",\"\",true]"),
        Call("importaddress", "[" + Q(foreign) + ",\"watch\",false]"),
        Call("importaddress", "[\"5121" + otherPubHex + "51ae\",\"\",false,true]"),
        Call("importpubkey", "[" + Q(otherPubHex) + ",\"pub\",true]"),
        Call("importmulti", "[[{\"scriptPubKey\":{\"address\":" + Q(foreign) + "},\"timestamp\":\"now\",\"label\":\"m\"},"
                            "{\"scriptPubKey\":\"76a914" + HexStr(other.GetPubKey().GetID().begin(), other.GetPubKey().GetID().end()) +
                            "88ac\",\"timestamp\":0,\"pubkeys\":[" + Q(otherPubHex) + "],\"keys\":[" + Q(otherWif) +
                            "],\"internal\":true}],{\"rescan\":true}]"),
        Call("importprunedfunds", "[" + Q(minedHex) + "," + Q(proofHex) + "]"),
        Call("removeprunedfunds", "[" + Q(mined) + "]"),
        // Sends and coin locks.
        Call("sendtoaddress", "[" + Q(foreign) + ",1.5,\"for\",\"someone\",false]"),
        Call("sendtoaddress", "[" + Q(foreign) + ",50,\"\",\"\",true]"),
        Call("sendmany", "[\"\",{" + Q(foreign) + ":1," + Q(address) + ":2.5},1,\"c\",[" + Q(foreign) + "]]"),
        Call("sendfrom", "[\"\"," + Q(foreign) + ",0.1,0]"),
        Call("lockunspent", "[false,[" + outpoint + "]]"),
        Call("lockunspent", "[true]"),
        Call("listlockunspent", "[]"),
        Call("settxfee", "[0.005]"),
        Call("abandontransaction", "[" + Q(pooled) + "]"),
        Call("resendwallettransactions", "[]"),
        // The readers and the address book.
        Call("getwalletinfo", "[]"),
        Call("getbalance", "[]"),
        Call("getbalance", "[\"*\",0,true]"),
        Call("getunconfirmedbalance", "[]"),
        Call("listunspent", "[0,9999999,[" + Q(address) + "],true]"),
        Call("listtransactions", "[\"*\",20,1,true]"),
        Call("listsinceblock", "[" + Q(tip) + ",1,true]"),
        Call("listaccounts", "[0,true]"),
        Call("listaddressgroupings", "[]"),
        Call("listreceivedbyaddress", "[0,true,true]"),
        Call("listreceivedbyaccount", "[0,true]"),
        Call("gettransaction", "[" + Q(mined) + ",true]"),
        Call("getreceivedbyaddress", "[" + Q(address) + ",0]"),
        Call("getreceivedbyaccount", "[\"\",0]"),
        Call("getaccount", "[" + Q(address) + "]"),
        Call("getaccountaddress", "[\"savings\"]"),
        Call("getaddressesbyaccount", "[\"\"]"),
        Call("setaccount", "[" + Q(address) + ",\"mine\"]"),
        Call("getnewaddress", "[\"fresh\"]"),
        Call("getrawchangeaddress", "[]"),
        Call("addmultisigaddress", "[1,[" + Q(otherPubHex) + "," + Q(address) + "],\"multi\"]"),
        Call("addwitnessaddress", "[" + Q(address) + "]"),
        Call("dumpprivkey", "[" + Q(address) + "]"),
        Call("signmessage", "[" + Q(address) + ",\"hello\"]"),
        Call("move", "[\"\",\"savings\",1,1,\"moved\"]"),
        Call("walletlock", "[]"),
    };
    // The harness's replaceable wallet spend: bumped, abandoned, looked at.
    std::string replaceable;
    {
        // The hash is worked out here on the same chain. The calls find the transaction only if
        // the harness builds it byte for byte alike.
        LOCK(cs_main);
        replaceable = CTransaction(FuzzReplaceableSpend()).GetHash().GetHex();
    }
    // Defaults, a high fixed fee, a confirmation target and a fixed fee 3000 times lower than the
    // high one, to get both accepted and refused bumps.
    for (const std::string& params : {"[" + Q(replaceable) + "]",
                                      "[" + Q(replaceable) + ",{\"totalFee\":3000000,\"replaceable\":false}]",
                                      "[" + Q(replaceable) + ",{\"confTarget\":1}]",
                                      "[" + Q(replaceable) + ",{\"totalFee\":1000}]"}) {
        calls.push_back(Call("bumpfee", params));
    }
    calls.push_back(Call("abandontransaction", "[" + Q(replaceable) + "]"));
    calls.push_back(Call("verifytxoutproof", "[" + Q(proofHex) + "]"));
    calls.push_back(Call("gettransaction", "[" + Q(replaceable) + "]"));
    for (const std::string& c : calls) Seed("jsonrpc_batch", c);
    // Batches whose later calls see what the earlier ones changed.
    auto Batch = [](const std::vector<std::string>& parts) {
        // A comma goes before each part but the first, so an empty list gives "[]".
        std::string out = "[";
        for (size_t i = 0; i < parts.size(); i++) out += (i ? "," : "") + parts[i];
        return out + "]";
    };
    // The second add repeats the first, which finds the node already listed; the queries then see
    // it, and the remove takes it off again.
    Seed("jsonrpc_batch", Batch({Call("addnode", "[\"1.2.3.4:18444\",\"add\"]"), Call("addnode", "[\"1.2.3.4:18444\",\"add\"]"),
                                 Call("getaddednodeinfo", "[]"), Call("getaddednodeinfo", "[\"1.2.3.4:18444\"]"),
                                 Call("addnode", "[\"1.2.3.4:18444\",\"onetry\"]"),
                                 Call("addnode", "[\"1.2.3.4:18444\",\"remove\"]")}));
    // The coin is locked before the two listings and unlocked last, so the listings run while the
    // lock is held.
    Seed("jsonrpc_batch", Batch({Call("lockunspent", "[false,[" + outpoint + "]]"), Call("listlockunspent", "[]"),
                                 Call("listunspent", "[]"), Call("lockunspent", "[true,[" + outpoint + "]]")}));
    Seed("jsonrpc_batch", Batch({Call("importprivkey", "[" + Q(otherWif) + ",\"x\",false]"),
                                 Call("importaddress", "[" + Q(address) + ",\"\",true]"), Call("getbalance", "[\"*\",1,true]"),
                                 Call("dumpprivkey", "[" + Q(foreign) + "]")}));
    Seed("jsonrpc_batch", Batch({Call("settxfee", "[0.001]"), Call("sendtoaddress", "[" + Q(foreign) + ",2]"),
                                 Call("getunconfirmedbalance", "[]"), Call("listtransactions", "[]"),
                                 Call("getrawmempool", "[]"), Call("getblocktemplate", "[]")}));
    // The second removal asks for a transaction that the first one has just taken out.
    Seed("jsonrpc_batch", Batch({Call("importprunedfunds", "[" + Q(minedHex) + "," + Q(proofHex) + "]"),
                                 Call("gettransaction", "[" + Q(mined) + "]"), Call("removeprunedfunds", "[" + Q(mined) + "]"),
                                 Call("removeprunedfunds", "[" + Q(mined) + "]")}));
    // The second bump names the transaction the first has already replaced, and the listings
    // between them show the state after one bump.
    Seed("jsonrpc_batch", Batch({Call("bumpfee", "[" + Q(replaceable) + "]"), Call("getrawmempool", "[true]"),
                                 Call("gettransaction", "[" + Q(replaceable) + "]"), Call("bumpfee", "[" + Q(replaceable) + "]"),
                                 Call("listtransactions", "[\"*\",3]"), Call("getblocktemplate", "[]")}));
    // A replaced spend leaves the pool, and can then be abandoned.
    Seed("jsonrpc_batch", Batch({Call("bumpfee", "[" + Q(replaceable) + "]"), Call("abandontransaction", "[" + Q(replaceable) + "]"),
                                 Call("getbalance", "[]")}));
    // Sends the spend first, so the pool and the block template have a new transaction to report.
    Seed("jsonrpc_batch", Batch({Call("sendrawtransaction", "[" + Q(freshHex) + "]"), Call("getmempoolinfo", "[]"),
                                 Call("getblocktemplate", "[]"), Call("getrawmempool", "[true]")}));

    // Mining, the chain's maintenance, the waits, the node's summaries, the
    // wallet's encryption, key pool and files (the harness bounds the
    // tries, the depth, the pool's size and where files go).
    std::string genesis, parent;
    {
        // The parent of the tip must exist, which holds for a chain of at least one block on
        // genesis.
        LOCK(cs_main);
        genesis = chainActive.Genesis()->GetBlockHash().GetHex();
        parent = chainActive.Tip()->pprev->GetBlockHash().GetHex();
    }
    // Ordinary values stand beside extremes: 2147483647 is the largest 32-bit signed integer,
    // -9223372036854775808 the smallest 64-bit one, and -1 a count that makes no sense.
    const std::vector<std::string> maintenance = {
        Call("generate", "[2]"),
        Call("generate", "[1,3]"),
        Call("generatetoaddress", "[2," + Q(address) + "]"),
        Call("generatetoaddress", "[2147483647," + Q(foreign) + ",5]"),
        Call("generatetoaddress", "[-1," + Q(foreign) + "]"),
        Call("invalidateblock", "[" + Q(tip) + "]"),
        Call("invalidateblock", "[" + Q(genesis) + "]"),
        Call("reconsiderblock", "[" + Q(tip) + "]"),
        Call("preciousblock", "[" + Q(parent) + "]"),
        Call("verifychain", "[4,2]"),
        Call("verifychain", "[]"),
        Call("gettxoutsetinfo", "[]"),
        Call("getmempoolancestors", "[" + Q(pooled) + ",true]"),
        Call("getmempooldescendants", "[" + Q(pooled) + "]"),
        Call("pruneblockchain", "[100]"),
        Call("setmocktime", "[1705941200]"),
        Call("setmocktime", "[-9223372036854775808]"),
        Call("getinfo", "[]"),
        Call("getmemoryinfo", "[]"),
        Call("waitfornewblock", "[1]"),
        Call("waitforblock", "[" + Q(tip) + ",1]"),
        Call("waitforblockheight", "[1000,1]"),
        Call("encryptwallet", "[\"secret\"]"),
        Call("walletpassphrase", "[\"secret\",60]"),
        Call("walletpassphrasechange", "[\"secret\",\"other\"]"),
        Call("keypoolrefill", "[4]"),
        Call("backupwallet", "[\"backup.dat\"]"),
        Call("dumpwallet", "[\"dump.txt\"]"),
        Call("importwallet", "[\"dump.txt\"]"),
        Call("importmulti", "[[{\"scriptPubKey\":{\"address\":" + Q(foreign) +
                            "},\"timestamp\":-9223372036854775808,\"watchonly\":true}]]"),
        Call("signmessagewithprivkey", "[" + Q(otherWif) + ",\"hello\"]"),
        Call("stop", "[]"),
    };
    for (const std::string& c : maintenance) Seed("jsonrpc_batch", c);
    // Makes a fork. With the tip at height h, invalidating its parent leaves the chain at h - 2,
    // and three mined blocks take the new branch to h + 1. Reconsidering brings back the old
    // branch, which ends at h, so getchaintips has two ends to report.
    Seed("jsonrpc_batch", Batch({Call("invalidateblock", "[" + Q(parent) + "]"), Call("generatetoaddress", "[3," + Q(foreign) + "]"),
                                 Call("reconsiderblock", "[" + Q(parent) + "]"), Call("getchaintips", "[]"),
                                 Call("preciousblock", "[" + Q(tip) + "]"), Call("getbestblockhash", "[]")}));
    // The order follows the wallet's states: encrypted, unlocked, refilled while unlocked, a new
    // passphrase, locked again. A refill before the unlock would have no key to work with.
    Seed("jsonrpc_batch", Batch({Call("encryptwallet", "[\"secret\"]"), Call("walletpassphrase", "[\"secret\",5]"),
                                 Call("keypoolrefill", "[3]"), Call("walletpassphrasechange", "[\"secret\",\"new\"]"),
                                 Call("walletlock", "[]"), Call("getwalletinfo", "[]")}));
    // Dump and backup use one name, and the import then reads whatever is under it. The last call
    // gives a folder in place of a file.
    Seed("jsonrpc_batch", Batch({Call("dumpwallet", "[\"w.txt\"]"), Call("backupwallet", "[\"w.txt\"]"),
                                 Call("importwallet", "[\"w.txt\"]"), Call("backupwallet", "[\"dir/\"]")}));
    // The block is mined under the mock time, and 0 at the end returns to the real clock for
    // whatever runs next.
    Seed("jsonrpc_batch", Batch({Call("setmocktime", "[1705949999]"), Call("generate", "[1]"), Call("getinfo", "[]"),
                                 Call("setmocktime", "[0]")}));
}

// ---- the commands that need pruning or the witness rules ----

// For fuzz_jsonrpc_batch_pruned, whose chain is longer (its blocks differ
// from the others'): nothing here names a block.
void PrunedRequestSeeds()
{
    // The same small builder as in WalletRequestSeeds, where it is local.
    auto Call = [](const std::string& method, const std::string& params) {
        return "{\"id\":1,\"method\":\"" + method + "\",\"params\":" + params + "}";
    };
    const CKey key = FuzzChainKey();
    // The quotes are part of the string here, so it goes into the parameters without a helper.
    const std::string address = "\"" + CKorvaneAddress(CTxDestination(key.GetPubKey().GetID())).ToString() + "\"";
    // pruneblockchain gets two values of the size of block heights and one of the size of a Unix
    // time.
    for (const std::string& c : {Call("pruneblockchain", "[1000]"), Call("pruneblockchain", "[10]"),
                                 Call("pruneblockchain", "[1705949999]"), Call("addwitnessaddress", "[" + address + "]"),
                                 Call("getblockchaininfo", "[]"),
                                 Call("getblocktemplate", "[{\"rules\":[\"segwit\"]}]"), Call("generate", "[1]")}) {
        Seed("jsonrpc_batch_pruned", c);
    }
    Seed("jsonrpc_batch_pruned", "[" + Call("addwitnessaddress", "[" + address + "]") + "," + Call("getnewaddress", "[]") + "," +
                                     Call("generatetoaddress", "[1," + address + "]") + "," + Call("pruneblockchain", "[900]") + "]");
}

// ---- configuration files ----

void ConfigSeeds()
{
    // Each text is a whole file. Some numbers are past the usual integer sizes: 4294967296 is
    // 2^32, whose lower 32 bits are zero, and 99999999999999999999 does not fit in 64 bits. Others
    // repeat names, open sections or end lines in CRLF.
    for (const char* text : {
             "server=1\nrpcuser=alice\nrpcpassword=correct horse\nrpcallowip=127.0.0.1\nrpcallowip=10.0.0.0/8\n"
             "listen=1\nmaxconnections=40\ndbcache=450\n",
             "# shared settings\ntxindex=1\n\n[test]\nrpcport=45155\naddnode=10.1.2.3\n[main]\nrpcport=45154\n"
             "[regtest]\nrpcport=45156\n",
             "nolisten=1\nnoupnp=0\nnodnsseed=\nnowallet=4294967296\nnodebug=-1\nno=1\nnoa=yes\n",
             "# comment line\nserver=1 # trailing comment\n   \n\t# indented comment\n  daemon = 1  \n#server=0\n",
             "includeconf=other.conf\nconf=/etc/vestralon/vestralon.conf\ndatadir=/var/lib/vestralon\n",
             "server=1\nthis line has no equals sign\nrpcuser=never\n",
             "=value without a name\n",
             "addnode=1.2.3.4\naddnode=5.6.7.8:18444\nconnect=9.9.9.9\naddnode=1.2.3.4\nwhitelist=1.2.3.0/24\n",
             "server=1\r\nrpcuser=u\r\nrpcpassword=p\r\n",
             "[wallet.]\nkeypool=5\n[a.b]\nx=1\n[]\ny=2\n",
             "uacomment=\"quoted value\"\nrpcauth=user:5a17$8cfb0f34c8e6b9a7\nrpcauth=a==b\nminrelaytxfee=0.00001\n",
             "[test]\n# only a section\n",
             "proxy=127.0.0.1:9050\nonion=127.0.0.1:9050\nlisten=0\nbind=[::1]:18444\nexternalip=7777777777777777.onion\n",
             "dbcache=99999999999999999999\nmaxmempool=-5\nmempoolexpiry=abc\nlimitfreerelay=1e3\n",
         }) {
        Seed("config_file", std::string(text));
    }
    // The length is given because the text has NUL bytes, at which a plain literal would stop. Of
    // the 21 bytes, 12 make up the first line and 9 the second.
    Seed("config_file", std::string("name=va\0lue\nother\0=1\n", 21));
}

// ---- the payment server's command line and hand-over ----

// A QDataStream string as another instance writes it: its length in bytes
// (big-endian), then the text in UTF-16BE.
Bytes HandOver(const std::string& ascii)
{
    // Every character takes two bytes, and the length counts bytes: "ab" becomes 00 00 00 04 00 61
    // 00 62. The high byte is always 0, so only ASCII text comes out right. An empty string gives
    // four zero bytes.
    const uint32_t n = uint32_t(ascii.size() * 2);
    Bytes out = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    for (char c : ascii) {
        out.push_back(0);
        out.push_back(uint8_t(c));
    }
    return out;
}

void PaymentServerSeeds(const FuzzChain& fc)
{
    (void)fc;
    // One key id written under three networks. The address text depends on the network selected at
    // that moment, so each SelectParams must come before its conversion. The first conversion
    // relies on regtest being selected on entry, and the last call returns to it.
    const CKeyID id = FuzzChainKey().GetPubKey().GetID();
    const std::string regtest = CKorvaneAddress(CTxDestination(id)).ToString();
    SelectParams(CBaseChainParams::MAIN);
    const std::string main = CKorvaneAddress(CTxDestination(id)).ToString();
    SelectParams(CBaseChainParams::TESTNET);
    const std::string test = CKorvaneAddress(CTxDestination(id)).ToString();
    SelectParams(CBaseChainParams::REGTEST);

    // payment_cmdline: the start network (main, test, regtest), then the
    // arguments parted by NUL bytes; "@" names a file of the harness.
    for (const std::string& line : {
             // The lead byte is 2 for regtest, 1 for the test network and 0 for the main one. The
             // 0 needs an explicit length of 1, because a literal starting with NUL would make an
             // empty string and the first argument would lose its place.
             std::string("\x02") + "-regtest" + '\0' + "vestralon:" + main + '\0' + "-foo=vestralon:x" + '\0' +
                 "vestralon:" + test + "?amount=3" + '\0' + "@nothing-here",
             std::string("\x00", 1) + "vestralon:" + test + '\0' + "vestralon:" + main + "?label=x",
             std::string("\x01") + "vestralon:" + main + '\0' + "-testnet" + '\0' + "vestralon:" + test,
             std::string("\x01") + "@main.req" + '\0' + "@test.req" + '\0' + "@regtest.req" + '\0' + "@bad.req" + '\0' +
                 "@empty" + '\0' + "@folder",
             std::string("\x00", 1) + "@test.req" + '\0' + "@main.req",
             std::string("\x00", 1) + "VESTRALON:" + main + "?amount=1.5&message=hi" + '\0' + "vestralon://" + test + '\0' +
                 "vestralon:?r=http%3A%2F%2Fexample.invalid%2Freq",
             std::string("\x01") + "plain" + '\0' + "--" + '\0' + "-" + '\0' + '\0' + "vestralon:" + '\0' + "vEsTrAlOn:bad",
             std::string("\x00", 1) + "vestralon:\xff\xfe" + '\0' + "vestralon:" + main + "?req-x=1",
         }) {
        Seed("payment_cmdline", line);
    }

    // payment_ipc: the write size (0: all at once), then the bytes.
    auto Ipc = [](uint8_t step, const Bytes& bytes) { Seed("payment_ipc", Cat(step, bytes)); };
    Ipc(0, HandOver("vestralon:" + regtest + "?amount=1&label=Shop"));
    // Writes of three bytes split even the four-byte length, so the reader has to wait for more.
    // The next seed does the same one byte at a time.
    Ipc(3, HandOver("vestralon:" + regtest));
    Ipc(1, HandOver("vestralon:notanaddress"));
    Ipc(0, HandOver("vestralon:" + main));
    Ipc(0, HandOver("vestralon:" + regtest + "?req-unknown=1"));
    Ipc(0, HandOver("/no/such/file"));
    Ipc(0, HandOver(""));
    Ipc(0, HandOver("vestralon:?r=file:///no/such/request"));
    Ipc(0, HandOver("vestralon:" + regtest + "?r=http%3A%2F%2F"));
    // A length of 0xffffffff is how QDataStream writes a null string, as opposed to an empty one.
    Ipc(0, Bytes{0xff, 0xff, 0xff, 0xff});
    // An odd length cannot be UTF-16, where each unit takes two bytes.
    Ipc(0, Bytes{0, 0, 0, 3, 'a', 'b', 'c'});
    // Announces 0x00200000, that is 2,097,152 bytes, and sends two.
    Ipc(0, Bytes{0, 0x20, 0, 0, 0, 'a'});
    // Announces ten bytes and sends four, so the text ends in the middle.
    Ipc(0, Bytes{0, 0, 0, 10, 0, 'v', 0, 'e'});
    Bytes two = HandOver("vestralon:" + regtest + "?amount=2");
    const Bytes second = HandOver("vestralon:" + main);
    two.insert(two.end(), second.begin(), second.end());
    // Two messages on one connection in writes of five bytes: the first write holds the whole
    // length and one byte of the text.
    Ipc(5, two);
}

// ---- the proxy and Tor control port replies ----

// socks5_reply: a flags byte (credentials, destination), then what the
// proxy answers.
void ProxySeeds()
{
    // A SOCKS5 reply: version 5, status 0 for success, a reserved 0, address type 1 for IPv4, the
    // address and the port high byte first, 0x1f90 = 8080.
    const Bytes v4 = {0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x1f, 0x90};
    Bytes v6 = {0x05, 0x00, 0x00, 0x04};
    // The 16 bytes of an IPv6 address, type 4; the port after them is 0x0050 = 80.
    v6.resize(v6.size() + 16, 0xfe);
    v6.insert(v6.end(), {0x00, 0x50});
    Bytes name = {0x05, 0x00, 0x00, 0x03, 200};
    // Type 3 is a name with its length in front, so the count of characters added must equal the
    // 200 written before them.
    name.resize(name.size() + 200, 'b');
    name.insert(name.end(), {0x1f, 0x90});
    // Joins the proxy's answers in the order the node reads them: the chosen method, the login
    // result if there is one, then the reply to the connect request.
    auto Seq = [](uint8_t flags, std::initializer_list<Bytes> parts) {
        Bytes out(1, flags);
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Method 0 is no authentication and method 2 user name and password. The login result has a
    // version of its own, 1, followed by 0 for success.
    const Bytes none = {0x05, 0x00}, userpass = {0x05, 0x02}, authOk = {0x01, 0x00};
    const std::string tunnel = "bytes through the tunnel";
    Seed("socks5_reply", Seq(0, {none, v4}));
    Seed("socks5_reply", Seq(1, {userpass, authOk, v4}));
    // The bytes after the reply belong to the tunnel. A reader that takes more than the 200-byte
    // name and the port would swallow some of them.
    Seed("socks5_reply", Seq(3, {userpass, authOk, name, Bytes(tunnel.begin(), tunnel.end())}));
    Seed("socks5_reply", Seq(2, {none, v6}));
    Seed("socks5_reply", Seq(4, {none, v6}));
    // In the flags, the lowest bit gives the node credentials and the bits above pick the
    // destination: 5 is credentials with destination 2. Here the proxy chooses no authentication
    // all the same.
    Seed("socks5_reply", Seq(5, {none, name}));
    Seed("socks5_reply", Seq(6, {none, v4}));                                   // name too long
    Seed("socks5_reply", Seq(0, {userpass}));                                   // method 02 not offered
    Seed("socks5_reply", Seq(1, {userpass, {0x01, 0x01}}));                     // authentication refused
    Seed("socks5_reply", Seq(0, {none, {0x05, 0x05, 0x00, 0x01, 0, 0, 0, 0, 0, 0}})); // connection refused
    Seed("socks5_reply", Seq(0, {none, {0x05, 0x00, 0x01, 0x01, 0, 0, 0, 0, 0, 0}})); // reserved byte set
    Seed("socks5_reply", Seq(0, {none, {0x05, 0x00, 0x00, 0x07}}));                   // unknown address type
    Seed("socks5_reply", Seq(0, {none, {0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x50}})); // empty bound name
    Seed("socks5_reply", Seq(0, {none, {0x05, 0x00, 0x00, 0x01, 127, 0}}));           // cut short
    Seed("socks5_reply", Seq(0, {{0x04, 0x00}}));                                     // not SOCKS5
}

// tor_controller: a flags byte (-torpassword, key file), then the replies
// to the node's commands in order, separated by NUL bytes.
void TorSeeds()
{
    const std::string rsaKey = "RSA1024:c2VjcmV0IGtleSBibG9iIG9mIHRoZSBmYWtlIHNlcnZpY2U=";
    const std::string edKey = "ED25519-V3:ZmFrZSBleHBhbmRlZCBzZWNyZXQga2V5IG9mIHNpeHR5LWZvdXIgYnl0ZXMhIQ==";
    const std::string edId = "wtdpa4n3qaea537z2dokf52j22wcygtnfkhan3blwxudkowmhux6ixad";
    // In a control reply a hyphen after the code means more lines follow, and a space marks the
    // last one. This one offers the NULL method, so no password or cookie is needed.
    const std::string info = "250-PROTOCOLINFO 1\r\n250-AUTH METHODS=NULL\r\n250-VERSION Tor=\"0.4.8.9\"\r\n250 OK\r\n";
    const std::string ok = "250 OK\r\n";
    const std::string addV2 = "250-ServiceID=vestralonfakeabc\r\n250-PrivateKey=" + rsaKey + "\r\n250 OK\r\n";
    const std::string addV3 = "250-ServiceID=" + edId + "\r\n250-PrivateKey=" + edKey + "\r\n250 OK\r\n";
    const std::string refused = "513 Invalid key type\r\n";
    // The NUL goes between replies and not after the last, so an empty list gives only the flags
    // byte. No reply may contain a NUL itself.
    auto Conversation = [](char flags, std::initializer_list<std::string> replies) {
        std::string out(1, flags);
        bool first = true;
        for (const std::string& r : replies) {
            if (!first) out.push_back('\0');
            out += r;
            first = false;
        }
        return out;
    };
    // The usual course: the protocol information, the answer to the login, the answer to the
    // request for a service.
    Seed("tor_controller", Conversation(0, {info, ok, addV2}));
    // The request for a service is refused for its key type, and the reply after that carries a
    // service of the other type, so the node has to ask twice.
    Seed("tor_controller", Conversation(0, {info, ok, refused, addV3}));
    Seed("tor_controller", Conversation(2, {info, ok, refused, addV3}));
    // No private key in the answer, as when the node has brought a key of its own from the file.
    Seed("tor_controller", Conversation(4, {info, ok, "250-ServiceID=" + edId + "\r\n250 OK\r\n"}));
    // The lowest flag bit sets -torpassword, and the reply offers the method that takes it.
    Seed("tor_controller", Conversation(1, {"250-PROTOCOLINFO 1\r\n250-AUTH METHODS=NULL,HASHEDPASSWORD\r\n250 OK\r\n", ok, addV3}));
    // SAFECOOKIE has one more exchange before the login. The hash and the nonce have the right
    // length, 64 hex digits for 32 bytes, but the hash is made up, so the check of it is what this
    // seed reaches.
    Seed("tor_controller", Conversation(0, {"250-PROTOCOLINFO 1\r\n250-AUTH METHODS=COOKIE,SAFECOOKIE "
                                            "COOKIEFILE=\"@COOKIE@\"\r\n250 OK\r\n",
                                            "250 AUTHCHALLENGE SERVERHASH=" + std::string(64, 'a') +
                                                " SERVERNONCE=" + std::string(64, '0') + "\r\n"}));
    // Names a cookie file that cannot be read; the next seed offers the method and names no file
    // at all.
    Seed("tor_controller", Conversation(0, {"250-AUTH METHODS=SAFECOOKIE COOKIEFILE=\"/nonexistent/cookie\"\r\n250 OK\r\n"}));
    Seed("tor_controller", Conversation(0, {"250-AUTH METHODS=COOKIE\r\n250 OK\r\n"}));
    // The key file's content comes first.
    Seed("tor_controller", Conversation(6, {edKey + "\n", info, ok, "250-ServiceID=" + edId + "\r\n250 OK\r\n"}));
    // The key file has a line break after 20 characters and an extra Port argument, text that
    // would alter the command if the key were passed on as it was read.
    Seed("tor_controller", Conversation(6, {edKey.substr(0, 20) + "\n Port=1" + edKey.substr(20), info, ok, addV3}));
    // Framing: an event first, bare LF line ends, a data block, a stray
    // reply, and the failure replies.
    Seed("tor_controller", Conversation(0, {"650 STATUS_CLIENT NOTICE CIRCUIT_ESTABLISHED\r\n250-PROTOCOLINFO 1\n"
                                            "250-AUTH METHODS=NULL\r\n250 OK\n",
                                            "251 stray\r\n250 OK\r\n", "510 Unrecognized command\r\n"}));
    // A plus sign after the code opens a data block, which runs to a line holding a single dot;
    // the final line of the reply comes after it.
    Seed("tor_controller", Conversation(0, {"250+PROTOCOLINFO\r\nAUTH METHODS=NULL\r\n.\r\n250 OK\r\n", ok,
                                            "250-ServiceID=vestralonfakeabc\r\n250 OK\r\n"}));
    // A failure at each step in turn: at the login here, at the service request next, and at the
    // first command in the last seed.
    Seed("tor_controller", Conversation(0, {info, "515 Authentication failed\r\n"}));
    Seed("tor_controller", Conversation(0, {info, ok, "550 Unspecified Tor error\r\n"}));
    Seed("tor_controller", Conversation(0, {"552 Unrecognized\r\n"}));
}

// Host, port and subnet texts in every form the option and command
// readers take, for netbase_text, and command lines.
void TextSeeds()
{
    for (const char* text : {"1.2.3.4", "1.2.3.4:45154", "[1.2.3.4]:80", "::1", "[::1]:45154", "[fe80::1%1]:9",
                             "2001:470:abcd::1", "5wyqrzbvrdsumnok.onion", "5wyqrzbvrdsumnok.onion:80",
                             "1.2.3.0/24", "1.2.3.4/255.255.0.0", "1.2.3.4/255.0.255.0", "1::/64", "[1::]/64",
                             "2001:470::/ffff:0:ffff:0:0:0:0:0", "7777777777777777.onion/80",
                             "7777777777777777.onion/ffff:ffff:ffff:ff00:0:0:0:0", "::ffff:1.2.3.4/120",
                             "0.0.0.0/0", "::/0", "1.2.3.4:0x10", "ipv4", "ipv6", "onion", "tor"}) {
        Seed("netbase_text", std::string(text));
    }
    // -rpcauth entries and logins for rpc_auth, parted by a NUL byte.
    auto Entry = [](const std::string& name, const std::string& salt, const std::string& password) {
        // The salt is the key of the HMAC and the password its message. The order matters, as the
        // server computes it the same way.
        unsigned char out[CHMAC_SHA256::OUTPUT_SIZE];
        CHMAC_SHA256(reinterpret_cast<const unsigned char*>(salt.data()), salt.size())
            .Write(reinterpret_cast<const unsigned char*>(password.data()), password.size())
            .Finalize(out);
        // The 32 bytes become 64 hex digits, in the form name:salt$hash.
        return name + ":" + salt + "$" + HexStr(out, out + sizeof(out));
    };
    // The lengths count the leading NUL: "\0fz:pw" is 1 + 5 = 6. The second login has a wrong
    // password. The last one has colons in the password, so name and password must be parted at
    // the first colon only.
    for (const std::string& seed : {Entry("fz", "5a17", "pw") + std::string("\0fz:pw", 6),
                                    Entry("fz", "5a17", "pw") + std::string("\0fz:wrong", 9),
                                    Entry("u", "", "") + std::string("\0u:", 3), std::string("a:b$c$d\0a:b", 11),
                                    std::string("nocolon\0nocolon", 15),
                                    Entry("user", "salt with spaces", "pass:with:colons") +
                                        std::string("\0user:pass:with:colons", 22)}) {
        Seed("rpc_auth", seed);
    }
    // Command lines for parse_parameters, the arguments parted by NUL bytes.
    for (const std::string& line : {
        // The number is the whole length with the NULs, here 8 + 1 + 7 + 1 + 10 + 1 + 14 = 42.
        // Without it the string would end at the first NUL, and a change to the text means
        // counting again.
        std::string("-regtest\0-server\0-rpcuser=u\0-rpcpassword=p", 42),
        std::string("-datadir=/tmp/x\0--debug=net\0-debug=http\0-nolisten\0-noconnect=0\0-nowallet=4294967296", 83),
        std::string("/Server\0-RPCPORT=45155\0-rpcallowip=1.2.3.0/24\0-rpcallowip=::1\0plain\0-after=ignored", 82),
        std::string("-conf=vestralon.conf\0-maxconnections=-1\0-dbcache=99999999999999999999\0-printtoconsole=\0-=x\0-no", 94),
        std::string("-rpcauth=fz:3b2f$8cfb0f34c8e6b9a7\0-whitelist=7777777777777777.onion/255.255.255.0\0-testnet=1\0-regtest=0", 103),
         }) {
        Seed("parse_parameters", line);
    }
}

// importwallet's: the wallet's dump, and one of the chain's key (its blocks
// an hour apart from genesis on in that harness), of the key the harness's
// wallet holds already and of a third, in each line form the reader knows.
void ImportDumpSeeds()
{
    // Needs the wallet.dump that WalletSeeds leaves in the data directory, so main must call that
    // function earlier.
    Seed("import_wallet", ReadFile(GetDataDir() / "wallet.dump"));
    // Times are counted from genesis because the harness's blocks are an hour apart: genesis plus
    // 10 * 3600 is the time of block 10. A key's time thus decides how far back a rescan goes.
    const int64_t nGenesis = Params("regtest").GenesisBlock().GetBlockTime();
    const std::vector<unsigned char> kept(32, 0x11), other(32, 0x22);
    CKey keptKey, otherKey;
    keptKey.Set(kept.begin(), kept.end(), true);
    // An uncompressed public key, unlike keptKey, so the dump holds both text forms of a private
    // key.
    otherKey.Set(other.begin(), other.end(), false);
    const std::string chainKey = CKorvaneSecret(FuzzChainKey()).ToString();
    const std::string keptText = CKorvaneSecret(keptKey).ToString();
    const std::string otherText = CKorvaneSecret(otherKey).ToString();
    const std::string addr = " # addr=" + CKorvaneAddress(FuzzChainKey().GetPubKey().GetID()).ToString();
    // Three kinds of line: a label with escapes, a key the wallet has already, and a reserve key.
    // Comments and blank lines surround them.
    Seed("import_wallet", "# Wallet dump\n\n" + chainKey + " " + FormatDumpTime(nGenesis + 10 * 3600) + " label=" +
                              EscapeDumpString("chain key %") + addr + "\n" + keptText + " " + FormatDumpTime(nGenesis) +
                              " label=again\n" + otherText + " " + FormatDumpTime(nGenesis + 20 * 3600) +
                              " reserve=1" + addr + "\n\n# End of dump\n");
    // The same key on two lines, first with a late time and then with the start of 1970, and one
    // line ended by CRLF. The third line has a word where the time should be.
    Seed("import_wallet", chainKey + " " + FormatDumpTime(nGenesis + 23 * 3600) + " change=1 label=later\r\n" + chainKey +
                              " 1970-01-01T00:00:00Z label=first\n" + otherText + " not-a-time hdmaster=1 #label=no");
    // A time an hour before genesis, a repeated label, a month 13, a key without its first
    // character and a line that is only a key.
    Seed("import_wallet", otherText + " " + FormatDumpTime(nGenesis - 3600) + " label=a label=b change=1\n" + chainKey +
                              " 2015-13-01T00:00:00Z\n" + chainKey.substr(1) + " " + FormatDumpTime(nGenesis) + "\n" +
                              otherText + "\n");
}

// The byte form the wallet_load harness reads its records from (LLVM's
// FuzzedDataProvider): integers from the end, one byte per 8 bits their
// range needs, most significant first; strings from the front, ended by a
// backslash and another character.
class ProvidedBytes
{
public:
    // The limits must be the very ones the harness asks with, since they alone set the number of
    // bytes. For 0 to 300 it is two, so 256 is written as 01 00; for equal limits it is none. The
    // value is stored as its distance from lo: 10 in -1000 to 1000 is 1010. It has to lie within
    // the limits, which is not checked.
    void Range(int64_t lo, int64_t hi, int64_t v)
    {
        const uint64_t range = uint64_t(hi) - uint64_t(lo), value = uint64_t(v) - uint64_t(lo);
        int n = 0;
        while (n < 8 && (range >> (8 * n)) > 0) n++;
        for (int i = n - 1; i >= 0; i--) m_back.push_back(uint8_t(value >> (8 * i)));
    }
    void Bool(bool f) { m_back.push_back(f ? 1 : 0); }
    void String(const std::string& s)
    {
        // A backslash in the text is doubled so that the reader does not take it for the end. "c"
        // is stored as 63 5c 78, the last two being the end mark.
        for (char c : s) {
            if (c == '\\') m_front.push_back('\\');
            m_front.push_back(uint8_t(c));
        }
        m_front.push_back('\\');
        m_front.push_back('x');
    }
    Bytes Get() const
    {
        // The integers were collected in reading order and the reader starts at the last byte, so
        // they are turned round here. The strings stay in order at the front. The calls on an
        // object must follow the harness's reads one by one.
        Bytes out = m_front;
        out.insert(out.end(), m_back.rbegin(), m_back.rend());
        return out;
    }

private:
    // Kept apart until Get because integers and strings are read from opposite ends, however the
    // calls are mixed.
    Bytes m_front, m_back;
};

// One record of each kind the harness writes, by its case number.
void LoadTx(ProvidedBytes& p, uint32_t n, unsigned int nTime, int64_t nPos, bool fOldLayout = false)
{
    p.Range(0, 3, 0);
    // The case number of the record, 0 for a transaction. The other helpers and the single records
    // below have theirs in the same second place.
    p.Range(0, 15, 0);
    p.Range(1, 2, 1);
    // n is split in two so that each transaction gets a pair of its own: 7 gives 2 and 3. With 8
    // as the limit, n can go up to 31.
    p.Range(1, 8, 1 + n / 4);
    p.Range(0, 3, n % 4);
    p.Range(0, 50 * DORNIELS_PER_COIN, 1000 + n);
    p.Range(0, 0xffffffff, 0);
    p.Range(0, 40, nTime);
    // A flag tells whether the position is left out, and the position follows only if it is not. A
    // value written that the harness does not read would shift everything after it.
    p.Bool(nPos == -1);
    if (nPos != -1) p.Range(0, 24, nPos);
    p.Bool(n % 3 == 1);
    // Follows only after a true flag, for n = 1, 4, 7 and so on.
    if (n % 3 == 1) p.Bool(false);
    p.Bool(false);
    p.Range(0, 7, fOldLayout ? 0 : 1);
    // Only the old layout reads a version number, so only then may it be written.
    if (fOldLayout) p.Range(31400, 31710, 31500);
    p.Bool(n % 2 == 0);
    if (n % 2 == 0) p.String("c");
    // The literal is in two pieces because f is a hex digit, and "\x04from" would be read as a
    // longer escape. The explicit 7 keeps the NUL: three bytes and the four letters.
    p.String(fOldLayout ? std::string("\x01\x00\x04" "from", 7) : std::string());
    p.Range(0, 15, 1);
}
void LoadEntry(ProvidedBytes& p, size_t account, int64_t nTime, int64_t nPos, uint64_t nNumber)
{
    p.Range(0, 3, 0);
    p.Range(0, 15, 2);
    p.Range(0, 3, account);
    // The other account is the next one, and account 3 wraps round to 0, so the two always differ.
    p.Range(0, 3, (account + 1) % 4);
    p.Range(-1000, 1000, 10);
    p.Range(-2, 40, nTime);
    p.Bool(nPos == -1);
    if (nPos != -1) p.Range(0, 24, nPos);
    p.String("move");
    p.Bool(true);
    // An upper limit of 300 makes this two bytes wide, which leaves room for numbers past 255 such
    // as the 256 used below.
    p.Range(0, 300, nNumber);
}
void LoadKey(ProvidedBytes& p, size_t key, int form, int64_t nBirth)
{
    // Writes two records for the same key: case 4 with the form of the key, then case 5 with a
    // birth time. A caller must count both in the number of records.
    p.Range(0, 3, key);
    p.Range(0, 15, 4);
    p.Range(0, 3, form);
    p.Range(0, 3, key);
    p.Range(0, 15, 5);
    p.Bool(true);
    p.Range(0, 100, nBirth);
}

// Every block fills one ProvidedBytes: the mode, the number of records, the records, then whatever
// the mode reads after them. The number must equal the records written, or the harness would read
// on into other values or stop early.
void WalletLoadSeeds()
{
    // A load: renumbered transactions and entries (positions out of time
    // order), keys with and without check hashes and metadata, the pool,
    // an old "version", a "minversion", an old-layout transaction, best
    // blocks and the order counter.
    {
        ProvidedBytes p;
        p.Range(0, 2, 0);
        // Four transactions, two entries, two records from each of the two LoadKey calls and six
        // single ones: 4 + 2 + 4 + 6 = 16.
        p.Range(0, 40, 16);
        LoadTx(p, 0, 10, -1);
        LoadTx(p, 1, 20, 1);
        LoadTx(p, 2, 30, -1, true);
        LoadTx(p, 3, 40, 2);
        LoadEntry(p, 0, 15, -1, 1);
        LoadEntry(p, 1, 35, 0, 256);
        LoadKey(p, 0, 0, 50);
        LoadKey(p, 1, 2, 0);
        p.Range(0, 3, 2);
        p.Range(0, 15, 6);
        p.Range(0, 100, 60);
        p.Range(-2, 20, 3);
        p.Range(0, 3, 0);
        p.Range(0, 15, 7);
        p.Bool(true);
        p.Range(0, 9, 2);
        p.Range(0, 3, 1);
        p.Range(0, 3, 0);
        p.Range(0, 15, 7);
        p.Bool(true);
        p.Range(0, 9, 5);
        p.Range(0, 3, 0);
        p.Range(0, 3, 0);
        p.Range(0, 15, 8);
        p.Bool(false);
        p.Range(-1, 30, 4);
        p.Range(0, 3, 0);
        p.Range(0, 15, 9);
        p.Range(0, 3, 2);
        p.Bool(false);
        p.Range(0, 3, 3);
        p.Range(0, 15, 12);
        p.Bool(true);
        p.String("label");
        Seed("wallet_load", p.Get());
    }
    // The same files zapped (mode 1) and partly zapped after a load (mode
    // 2: every other transaction chosen).
    for (int mode = 1; mode <= 2; mode++) {
        ProvidedBytes p;
        p.Range(0, 2, mode);
        // Five transactions, one entry, two records from LoadKey and one single: 9.
        p.Range(0, 40, 9);
        // Odd transactions have no position and even ones have their own number, so 0, 2 and 4 are
        // set. The times run from 0 to 20 in steps of 5.
        for (uint32_t n = 0; n < 5; n++) LoadTx(p, n, 5 * n, n % 2 ? -1 : int64_t(n));
        LoadEntry(p, 2, 3, 4, 7);
        LoadKey(p, 3, 3, 20);
        p.Range(0, 3, 0);
        p.Range(0, 15, 13);
        p.Bool(false);
        p.Range(0, 0xffffffff, 7);
        // Only mode 2 reads a choice per transaction, so these five flags must not be written in
        // mode 1. Transactions 0, 2 and 4 are chosen.
        if (mode == 2) {
            for (int i = 0; i < 5; i++) p.Bool(i % 2 == 0);
        }
        Seed("wallet_load", p.Get());
    }
    // An encrypted file of version 50000, which needs a rewrite; a master
    // key; a watched script.
    {
        ProvidedBytes p;
        p.Range(0, 2, 0);
        // One transaction and four single records.
        p.Range(0, 40, 5);
        LoadTx(p, 7, 9, -1, true);
        p.Range(0, 3, 1);
        p.Range(0, 15, 10);
        p.Range(0, 255, 9);
        p.Range(0, 3, 0);
        p.Range(0, 15, 11);
        p.Range(1, 3, 1);
        p.Range(0, 3, 0);
        p.Range(0, 15, 7);
        p.Bool(true);
        p.Range(0, 9, 4);
        p.Range(0, 3, 1);
        p.Range(0, 3, 0);
        p.Range(0, 15, 5);
        p.Bool(false);
        p.Range(0, 3, 1);
        p.Bool(true);
        p.Bool(true);
        Seed("wallet_load", p.Get());
    }
    // A raw record: an unreadable "name".
    {
        ProvidedBytes p;
        p.Range(0, 2, 0);
        // The transaction and the raw record.
        p.Range(0, 40, 2);
        LoadTx(p, 9, 1, -1);
        p.Range(0, 3, 0);
        p.Range(0, 15, 14);
        p.Range(0, 7, 1);
        p.Range(0, 21, 15);
        p.String("\x01x");
        // As a CompactSize, 0xfd says that a two-byte length follows. Nothing does, so reading the
        // string fails.
        p.String("\xfd");
        Seed("wallet_load", p.Get());
    }
}

} // namespace

// Sets up the process, builds one chain and hands it to the seed functions in turn. The functions
// share the data directory, the pool and the selected network, so their order is part of the
// program. What they throw is not caught here, so a failed step ends the run without the final
// count.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds OUTDIR\n";
        return 2;
    }
    // Made absolute at once, so that the folder stays the same whatever becomes of the working
    // directory later.
    g_out = fs::absolute(argv[1]);
    fPrintToDebugLog = false;
    // Signing needs this before the first key is used, and the chain signs while it is built. The
    // inner block makes sure the chain and the verify handle are gone before ECC_Stop.
    ECC_Start();
    {
        ECCVerifyHandle handle;
        ChainBuilder chain;
        const FuzzChain fc = MakeFuzzChain(chain);
        MessageSeeds(chain, fc);
        BlockFileSeeds();
        FileSeeds();
        TextSeeds();
        RegisterBlockchainRPCCommands(tableRPC);
        RegisterMiscRPCCommands(tableRPC);
        RequestSeeds(chain, fc);
        // Has to come before ImportDumpSeeds, which reads the dump written here, and it closes the
        // wallet database before it returns.
        WalletSeeds(fc);
        ProxySeeds();
        TorSeeds();
        ImportDumpSeeds();
        WalletLoadSeeds();
        WalletRequestSeeds(chain, fc);
        PrunedRequestSeeds();
        ConfigSeeds();
        // Switches between the networks while it runs, and ends on regtest again.
        PaymentServerSeeds(fc);
        // Emptied only now, since FileSeeds saves the pool, and before the chain it was built on
        // is destroyed.
        mempool.clear();
    }
    ECC_Stop();
    std::cout << g_count << " seeds in " << g_out.string() << "\n";
    return 0;
}
