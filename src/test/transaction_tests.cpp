// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <primitives/transaction.h>

#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/amount.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The flag travels inside the stream's version number, so choosing between the plain and the
// witness form needs no other argument.
const int NO_WITNESS = PROTOCOL_VERSION | SERFLAG_NO_WITNESS;

// Gives the exact bytes written for the version as hex, two characters per byte. Tests that use
// offsets or sizes of this text must halve them to get bytes.
template <typename T>
std::string SerHex(const T& obj, int version)
{
    CDataStream ss(SERTYPE_NETWORK, version);
    ss << obj;
    return HexStr(ss.begin(), ss.end());
}

// Takes the hex as the raw script, adding no push opcode: "51" is a script of one byte. Building a
// CScript directly from a byte vector, as the size and dust tests do, pushes the data instead.
CScript ScriptOf(const std::string& hex)
{
    const std::vector<unsigned char> b = ParseHex(hex);
    return CScript(b.begin(), b.end());
}

// Sets the first stored byte, which is the first one serialized but the last pair in GetHex(),
// since that text runs backwards.
uint256 HashOf(unsigned char first)
{
    std::vector<unsigned char> b(32, 0);
    b[0] = first;
    return uint256(b);
}

// Writes one transaction as a single line, because the reference script's input is split by
// newlines. Only numbers and hex digits go into it, so nothing needs escaping. Hashes go through
// HexStr rather than the reversed GetHex().
std::string Json(const CMutableTransaction& tx)
{
    std::ostringstream o;
    o << "{\"version\": " << tx.nVersion << ", \"locktime\": " << tx.nLockTime << ", \"vin\": [";
    for (size_t i = 0; i < tx.vin.size(); ++i) {
        const CTxIn& in = tx.vin[i];
        o << (i ? ", " : "") << "{\"hash\": \"" << HexStr(in.prevout.hash) << "\", \"n\": " << in.prevout.n
          << ", \"script\": \"" << HexStr(in.scriptSig) << "\", \"seq\": " << in.nSequence << ", \"wit\": [";
        for (size_t j = 0; j < in.scriptWitness.stack.size(); ++j) {
            o << (j ? ", " : "") << "\"" << HexStr(in.scriptWitness.stack[j]) << "\"";
        }
        o << "]}";
    }
    o << "], \"vout\": [";
    for (size_t i = 0; i < tx.vout.size(); ++i) {
        o << (i ? ", " : "") << "{\"value\": " << tx.vout[i].nValue << ", \"script\": \"" << HexStr(tx.vout[i].scriptPubKey)
          << "\"}";
    }
    o << "]}";
    return o.str();
}

// Draws 0 to 4 inputs and outputs, with scripts of 0 to 300 bytes so that some lengths pass 252
// and need the three-byte length form. Version and amounts may be negative: serializing must carry
// any value, and range checks belong to GetValueOut.
CMutableTransaction RandomTransaction(std::mt19937_64& rng)
{
    auto bytes = [&](size_t n) {
        std::vector<unsigned char> v(n);
        for (auto& c : v) c = uint8_t(rng());
        return v;
    };
    CMutableTransaction tx;
    tx.nVersion = int32_t(rng());
    tx.nLockTime = uint32_t(rng());
    const size_t nin = rng() % 5, nout = rng() % 5;
    // Decided once for the whole transaction, yet an input may still draw zero items. That gives
    // mixtures of filled and empty stacks, and at times a witness transaction whose stacks are all
    // empty.
    const bool witness = rng() % 2;
    for (size_t i = 0; i < nin; ++i) {
        const std::vector<unsigned char> h = bytes(32), script = bytes(rng() % 301);
        // The two rng() calls in this argument list have no fixed order, so compilers may swap
        // index and sequence. The comparison still holds, because the reference is given the
        // values that were actually stored.
        CTxIn in(uint256(h), uint32_t(rng()), CScript(script.begin(), script.end()), uint32_t(rng()));
        if (witness) {
            const size_t items = rng() % 4;
            for (size_t j = 0; j < items; ++j) in.scriptWitness.stack.push_back(bytes(rng() % 80));
        }
        tx.vin.push_back(in);
    }
    for (size_t i = 0; i < nout; ++i) {
        const std::vector<unsigned char> script = bytes(rng() % 301);
        tx.vout.emplace_back(CAmount(rng()), CScript(script.begin(), script.end()));
    }
    return tx;
}

CMutableTransaction GenesisCoinbase()
{
    const char* text = "NY Times 22/Jan/2024 Americans Feel Better About the Economy";
    CMutableTransaction tx;
    tx.nVersion = 1;
    tx.vin.resize(1);
    tx.vout.resize(1);
    // Three pushes: 04 ffff001d for the number, 01 04 for the CScriptNum, then 3c and the 60
    // characters of text. That is 5 + 2 + 61 = 68 bytes. The input's outpoint stays at its null
    // default, which makes this a coinbase.
    tx.vin[0].scriptSig = CScript() << 486604799 << CScriptNum(4)
                                    << std::vector<unsigned char>(text, text + std::char_traits<char>::length(text));
    tx.vout[0].nValue = 0;
    tx.vout[0].scriptPubKey = CScript() << ParseHex("040184710fa68291ad5023690c80f3a49c3f8d45b8c8157fb67928bc4a8e4d3eb4b1"
                                                    "01f34d4604fa08dce601aaf02f470216fe1abc850badb179c45070ac7b03a9")
                                        << OP_CHECKSIG;
    return tx;
}

// Returns an empty string when the whole input was consumed, the exception's text when reading
// failed, and "left over" when bytes remain. After a failure, out keeps whatever had been read by
// then, and the edge case table checks that state too. Exceptions other than ios_base::failure
// pass through to the caller.
template <typename T>
std::string ReadError(const std::string& hex, int version, T& out)
{
    CDataStream ss(ParseHex(hex), SERTYPE_NETWORK, version);
    try {
        ss >> out;
    } catch (const std::ios_base::failure& e) {
        return e.what();
    }
    return ss.empty() ? "" : "left over";
}

} // namespace

TEST(Transaction, MatchesReferenceSerializer)
{
    // The fixed seed makes a failure repeatable, and the index given to SCOPED_TRACE then names
    // the transaction. Index 0 is the empty one, 1 the genesis coinbase, and the random ones
    // follow.
    std::mt19937_64 rng(1106);
    std::vector<CMutableTransaction> txs = {CMutableTransaction(), GenesisCoinbase()};
    for (int i = 0; i < 120; ++i) txs.push_back(RandomTransaction(rng));
    std::string input;
    for (const auto& tx : txs) input += Json(tx) + "\n";
    const std::vector<std::string> lines = SplitLines(RunPython("tx_ref.py", input));
    // Must stop the test on a mismatch, because the loop below indexes lines by transaction.
    ASSERT_EQ(lines.size(), txs.size());

    for (size_t i = 0; i < txs.size(); ++i) {
        const CTransaction tx(txs[i]);
        std::istringstream ref(lines[i]);
        std::string plain, wire, txid, wtxid;
        unsigned int total = 0;
        int64_t weight = 0;
        // The order of these fields is the contract with the reference script: both
        // serializations, both ids, total size and weight, separated by blanks.
        ref >> plain >> wire >> txid >> wtxid >> total >> weight;
        SCOPED_TRACE(i);
        EXPECT_EQ(SerHex(tx, NO_WITNESS), plain);
        EXPECT_EQ(SerHex(tx, PROTOCOL_VERSION), wire);
        EXPECT_EQ(SerHex(txs[i], PROTOCOL_VERSION), wire);
        EXPECT_EQ(tx.GetHash().GetHex(), txid);
        EXPECT_EQ(txs[i].GetHash().GetHex(), txid);
        EXPECT_EQ(tx.GetWitnessHash().GetHex(), wtxid);
        EXPECT_EQ(tx.GetTotalSize(), total);
        EXPECT_EQ(GetTransactionWeight(tx), weight);

        // Both forms read back to the same transaction. A plain form with no
        // inputs is only unambiguous to a reader told there is no witness.
        for (int version : {NO_WITNESS, PROTOCOL_VERSION}) {
            const std::string& hex = version == NO_WITNESS ? plain : wire;
            // Without inputs there is no witness, so wire equals plain, and its zero input count
            // would be taken for the witness marker. With no outputs either, the bytes 00 00 read
            // as empty under both versions, so that case is kept.
            if (version == PROTOCOL_VERSION && tx.vin.empty() && !tx.vout.empty()) continue;
            CDataStream ss(ParseHex(hex), SERTYPE_NETWORK, version);
            SharedTransaction back;
            ss >> back;
            EXPECT_TRUE(ss.empty());
            EXPECT_EQ(back->GetHash(), tx.GetHash());
            // The plain form carries no stacks, so the transaction read back has lost its witness
            // and its witness hash falls back to the plain hash.
            EXPECT_EQ(back->GetWitnessHash(), version == NO_WITNESS ? tx.GetHash() : tx.GetWitnessHash());
            EXPECT_EQ(SerHex(*back, version), hex);
        }
    }
}

TEST(Transaction, GenesisCoinbase)
{
    const CTransaction tx(GenesisCoinbase());
    EXPECT_EQ(tx.vin[0].scriptSig.size(), 68u);
    EXPECT_EQ(HexStr(tx.vin[0].scriptSig.begin(), tx.vin[0].scriptSig.begin() + 8), "04ffff001d01043c");
    EXPECT_EQ(tx.vout[0].scriptPubKey.size(), 67u);
    // 4 for the version, 1 + 36 + 1 + 68 + 4 for the input with its count, 1 + 8 + 1 + 67 for the
    // output with its count, and 4 for the lock time.
    EXPECT_EQ(tx.GetTotalSize(), 195u);
    EXPECT_EQ(GetSerializeSize(tx, SERTYPE_NETWORK, NO_WITNESS), 195u);
    EXPECT_EQ(tx.GetHash().GetHex(), "a353e31d04da66a123bc109c801f9b0537548a58163f9cb387183df673df9295");
    EXPECT_TRUE(tx.IsCoinBase());
    EXPECT_FALSE(tx.HasWitness());
    EXPECT_EQ(tx.GetWitnessHash(), tx.GetHash());
    // Weight is three times the plain size plus the total size. With no witness the two sizes are
    // equal, which gives four times 195.
    EXPECT_EQ(GetTransactionWeight(tx), 4 * 195);
}

TEST(Transaction, WitnessForm)
{
    CMutableTransaction mtx;
    mtx.vin.resize(3);
    // Only the middle input gets a stack, so the empty ones on both sides must each still be
    // written as a zero count. The second item is empty but still counts as an item.
    mtx.vin[1].scriptWitness.stack = {{0xaa, 0xbb}, {}};
    mtx.vout.emplace_back(5, ScriptOf("51"));
    const CTransaction tx(mtx);
    const std::string wire = SerHex(tx, PROTOCOL_VERSION), plain = SerHex(tx, NO_WITNESS);
    // The first 8 characters are the version's four bytes; the marker 00 and flag 01 come next.
    EXPECT_EQ(wire.substr(8, 4), "0001");
    // Witness stacks: 00, then 02 02aabb 00, then 00, before the lock time.
    EXPECT_EQ(wire.substr(wire.size() - 22), "00" "0202aabb00" "00" "00000000");
    const unsigned int stacks = 1 + 5 + 1;
    // The 2 is for marker and flag, the only bytes besides the stacks that the plain form lacks.
    EXPECT_EQ(tx.GetTotalSize(), plain.size() / 2 + 2 + stacks);
    EXPECT_EQ(GetTransactionWeight(tx), int64_t(3 * plain.size() / 2 + wire.size() / 2));
    EXPECT_NE(tx.GetWitnessHash(), tx.GetHash());
    const std::vector<unsigned char> plain_bytes = ParseHex(plain);
    EXPECT_EQ(tx.GetHash(), Hash(plain_bytes.begin(), plain_bytes.end()));
    const std::vector<unsigned char> wire_bytes = ParseHex(wire);
    EXPECT_EQ(tx.GetWitnessHash(), Hash(wire_bytes.begin(), wire_bytes.end()));
    // The bare flag without a protocol version must give the same id, so the version number itself
    // has no influence on the bytes hashed.
    EXPECT_EQ(tx.GetHash(), SerializeHash(tx, SERTYPE_HASH, SERFLAG_NO_WITNESS));
}

TEST(Transaction, ReadingEdgeCases)
{
    const std::string ver = "02000000", lock = "00000000";
    // Previous hash, index 5, a one-byte script and the sequence: 42 bytes in all.
    const std::string in = std::string(64, '1') + "05000000" "0151" "ffffffff";
    const std::string out = "0500000000000000" "0151";
    // vin, vout and witness describe what the target holds after the read, even a failed one. In
    // the first row 00 01 is taken as marker and flag, and the 05 that opens the amount becomes an
    // input count. The vector already has 5 entries when the first hash runs out of data.
    const struct {
        std::string hex;
        int version;
        const char* error;
        size_t vin, vout;
        bool witness;
    } cases[] = {
        // No inputs, one output, plain form: misread without the flag.
        {ver + "00" "01" + out + lock, PROTOCOL_VERSION, "CDataStream::read(): end of data", 5, 0, false},
        {ver + "00" "01" + out + lock, NO_WITNESS, "", 0, 1, false},
        // No inputs, no outputs: either way.
        {ver + "00" "00" + lock, PROTOCOL_VERSION, "", 0, 0, false},
        {ver + "00" "00" + lock, NO_WITNESS, "", 0, 0, false},
        // Flag 1 with every stack empty is accepted.
        {ver + "0001" "01" + in + "01" + out + "00" + lock, PROTOCOL_VERSION, "", 1, 1, false},
        {ver + "0001" "01" + in + "01" + out + "0101aa" + lock, PROTOCOL_VERSION, "", 1, 1, true},
        // Flag 2: inputs and outputs read, then refused.
        {ver + "0002" "01" + in + "01" + out + lock, PROTOCOL_VERSION, "Unknown transaction optional data", 1, 1, false},
        // Flag 3 reads the stacks first: a truncated stack fails at the end of data.
        {ver + "0003" "01" + in + "01" + out + "0101aa" + lock, PROTOCOL_VERSION, "Unknown transaction optional data", 1, 1, true},
        {ver + "0003" "01" + in + "01" + out + "0102aa", PROTOCOL_VERSION, "CDataStream::read(): end of data", 1, 1, true},
        // A hostile input count fails at the end of the data.
        {ver + "fe80c3c901" + in, PROTOCOL_VERSION, "CDataStream::read(): end of data", 30000000, 0, false},
        {ver + "fd0100", PROTOCOL_VERSION, "non-canonical ReadCompactSize()", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        CMutableTransaction mtx;
        EXPECT_EQ(ReadError(c.hex, c.version, mtx), c.error);
        // 30000000 is the count encoded in fe80c3c901 and serves here as a sign to skip the check.
        // How many inputs exist when such a read fails is left open.
        if (c.vin != 30000000) {
            EXPECT_EQ(mtx.vin.size(), c.vin);
        }
        EXPECT_EQ(mtx.vout.size(), c.vout);
        EXPECT_EQ(mtx.HasWitness(), c.witness);
    }

    // The flag-1-but-empty transaction writes back in the plain form,
    // shorter by the marker, the flag and one byte per input.
    CMutableTransaction mtx;
    ASSERT_EQ(ReadError(ver + "0001" "01" + in + "01" + out + "00" + lock, PROTOCOL_VERSION, mtx), "");
    EXPECT_EQ(SerHex(mtx, PROTOCOL_VERSION), ver + "01" + in + "01" + out + lock);
}

TEST(Transaction, SharedReadKeepsTargetOnFailure)
{
    const SharedTransaction original = MakeSharedTransaction(GenesisCoinbase());
    SharedTransaction target = original;
    std::string hex = SerHex(*original, PROTOCOL_VERSION);
    // Dropping two hex characters removes the last byte of the lock time, so the failure comes at
    // the latest possible point, after inputs and outputs have been read.
    CDataStream truncated(ParseHex(hex.substr(0, hex.size() - 2)), SERTYPE_NETWORK, PROTOCOL_VERSION);
    EXPECT_THROW(truncated >> target, std::ios_base::failure);
    // Comparing pointers shows that the target was not replaced. The new transaction has to be
    // complete before it is assigned.
    EXPECT_EQ(target.get(), original.get());

    CMutableTransaction other;
    other.vout.emplace_back(1, CScript());
    // The transaction has an output but no inputs, so it can be read back only with the no-witness
    // flag.
    CDataStream good(SERTYPE_NETWORK, NO_WITNESS);
    good << other;
    good.SetVersion(NO_WITNESS);
    good >> target;
    EXPECT_EQ(target->GetHash(), other.GetHash());
    // The successful read released the target's share of the old transaction, leaving original as
    // its sole owner.
    EXPECT_EQ(original.use_count(), 1);
}

TEST(Transaction, FileStreamsReadSharedTransactions)
{
    // Block files are read through both file streams; a truncated file keeps
    // the target's previous transaction.
    TempDir dir;
    const std::string path = dir.Path() + "/txs.dat";
    CMutableTransaction witness;
    witness.vin.resize(2);
    // 300 bytes need the three-byte length form inside a witness stack, and the empty item and the
    // second input's empty stack cover the zero counts.
    witness.vin[0].scriptWitness.stack = {std::vector<unsigned char>(300, 0x42), {}};
    witness.vout.emplace_back(7, ScriptOf("51"));
    const SharedTransaction txs[2] = {MakeSharedTransaction(GenesisCoinbase()), MakeSharedTransaction(witness)};
    {
        // The block closes the file before the readers open it, so buffered bytes have reached it
        // by then.
        CAutoFile out(fopen(path.c_str(), "wb"), SERTYPE_DISK, PROTOCOL_VERSION);
        ASSERT_FALSE(out.IsNull());
        out << txs[0] << txs[1];
        out << uint8_t(0x02); // a transaction cut short after its version's first byte
    }
    const SharedTransaction original = MakeSharedTransaction(CMutableTransaction());
    // Both readers give the two transactions, then fail on the cut one with
    // their own end-of-file text and leave the target as it was.
    auto check = [&](auto& in, const char* eof_text) {
        for (const SharedTransaction& want : txs) {
            SharedTransaction got;
            in >> got;
            // The witness hash covers the stacks as well, so a witness lost in the file would show
            // here; the plain hash would not notice.
            EXPECT_EQ(got->GetWitnessHash(), want->GetWitnessHash());
        }
        SharedTransaction target = original;
        try {
            in >> target;
            ADD_FAILURE() << "no exception";
        } catch (const std::ios_base::failure& e) {
            EXPECT_STREQ(e.what(), eof_text);
        }
        EXPECT_EQ(target.get(), original.get());
    };
    {
        CAutoFile in(fopen(path.c_str(), "rb"), SERTYPE_DISK, PROTOCOL_VERSION);
        check(in, "CAutoFile::read: end of file");
    }
    {
        CBufferedFile in(fopen(path.c_str(), "rb"), 1000, 100, SERTYPE_DISK, PROTOCOL_VERSION);
        check(in, "CBufferedFile::Fill: end of file");
    }
}

TEST(Transaction, IdsAndLifecycle)
{
    const CTransaction null;
    EXPECT_EQ(null.nVersion, 2);
    // A default transaction has a null id rather than the hash of its empty serialization.
    EXPECT_TRUE(null.GetHash().IsNull());
    EXPECT_FALSE(null.IsCoinBase());
    EXPECT_FALSE(null.HasWitness());
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(CMutableTransaction().nVersion, CTransaction::DEFAULT_VERSION);

    CMutableTransaction mtx = GenesisCoinbase();
    const uint256 before = mtx.GetHash();
    // The ids are fixed when the transaction is built, and copies carry them along. The mutable
    // form computes its id on request, so changing the lock time below alters only its own hash.
    const CTransaction frozen(mtx);
    const CTransaction copy(frozen);
    mtx.nLockTime = 1;
    EXPECT_NE(mtx.GetHash(), before);
    EXPECT_EQ(frozen.GetHash(), before);
    EXPECT_EQ(copy.GetHash(), before);
    EXPECT_TRUE(copy == frozen);

    CMutableTransaction moved = GenesisCoinbase();
    const CTransaction taken(std::move(moved));
    // The constructor takes over the vectors instead of copying them, which leaves the source
    // empty. The id must still be that of the full transaction.
    EXPECT_TRUE(moved.vin.empty());
    EXPECT_TRUE(moved.vout.empty());
    EXPECT_EQ(taken.GetHash(), before);
    EXPECT_EQ(CMutableTransaction(taken).GetHash(), before);

    EXPECT_TRUE(COutPoint().IsNull());
    // A null outpoint needs the maximum index as well as a zero hash, so a zero hash with index 0
    // is an ordinary outpoint.
    EXPECT_FALSE(COutPoint(uint256(), 0).IsNull());
    EXPECT_TRUE(CTxOut().IsNull());
    EXPECT_EQ(CTxIn().nSequence, CTxIn::FINAL_SEQUENCE);
}

TEST(Transaction, OutpointOrder)
{
    // The first stored byte decides, whatever the hex text suggests.
    std::vector<unsigned char> high(32, 0xff);
    high[0] = 0x01;
    // Stored, a begins with 01 and b with 02, so a sorts first. As text, a starts with ff and b
    // with 00, which reverses the order.
    const COutPoint a(uint256(high), 0), b(HashOf(0x02), 0);
    EXPECT_TRUE(a < b);
    EXPECT_GT(a.hash.GetHex(), b.hash.GetHex());
    // Equal hashes leave the decision to the index, compared as unsigned: read as signed,
    // 0xffffffff would be -1 and come first.
    const std::set<COutPoint> s = {COutPoint(HashOf(5), 0xffffffff), COutPoint(HashOf(5), 0), COutPoint(HashOf(5), 7)};
    std::vector<uint32_t> order;
    for (const auto& o : s) order.push_back(o.n);
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 7, 0xffffffff}));
    EXPECT_EQ(SerHex(COutPoint(HashOf(0xab), 2), 0), "ab" + std::string(62, '0') + "02000000");
}

TEST(Transaction, ValueOut)
{
    // In {1, MAX_MONEY} each value is in range and only the sum is too large. In the row with the
    // int64 maximum, adding before checking the value would overflow a signed integer, so each
    // value has to be checked first.
    const struct {
        std::vector<CAmount> values;
        CAmount sum;
        bool throws;
    } cases[] = {
        {{}, 0, false},
        {{MAX_MONEY}, MAX_MONEY, false},
        {{-1}, 0, true},
        {{1, MAX_MONEY}, 0, true},
        {{MAX_MONEY + 1}, 0, true},
        {{MAX_MONEY, std::numeric_limits<CAmount>::max()}, 0, true},
        {{1, 2, 3}, 6, false},
    };
    for (const auto& c : cases) {
        CMutableTransaction mtx;
        for (CAmount v : c.values) mtx.vout.emplace_back(v, CScript());
        const CTransaction tx(mtx);
        if (c.throws) {
            // Written out instead of EXPECT_THROW because the message is checked too.
            try {
                tx.GetValueOut();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "GetValueOut: value out of range");
            }
        } else {
            EXPECT_EQ(tx.GetValueOut(), c.sum);
        }
    }
}

TEST(Transaction, ModifiedSizeAndPriority)
{
    CMutableTransaction mtx;
    mtx.vin.resize(2);
    // Each input's offset is 41 plus its script size, with the script's part capped at 110: 41 +
    // 110 = 151 here and 41 + 2 = 43 for the next.
    mtx.vin[0].scriptSig = CScript(std::vector<unsigned char>(200, 1)); // 203 bytes: offset 151
    mtx.vin[1].scriptSig = ScriptOf("5151");                            // offset 43
    const CTransaction tx(mtx);
    // Inputs are taken in order, and an offset is subtracted only while the remaining size is
    // strictly greater than it. That is why 43 stays 43 below.
    EXPECT_EQ(tx.CalculateModifiedSize(1000), 1000u - 151 - 43);
    EXPECT_EQ(tx.CalculateModifiedSize(160), 160u - 151); // 9 is not above 43: left alone
    EXPECT_EQ(tx.CalculateModifiedSize(100), 100u - 43);  // 151 is skipped, 43 is taken
    EXPECT_EQ(tx.CalculateModifiedSize(43), 43u);
    // Adding 3 before dividing by 4 rounds the weight up. A size argument of 0 stands for this
    // virtual size.
    const unsigned int vsize = (unsigned int)((GetTransactionWeight(tx) + 3) / 4);
    EXPECT_EQ(tx.CalculateModifiedSize(0), vsize - 151 - 43);
    // 1000 - 151 - 43 = 806, and 806 / 806 is 1.
    EXPECT_DOUBLE_EQ(tx.ComputePriority(806.0, 1000), 1.0);
    EXPECT_EQ(CTransaction().ComputePriority(5.0, 0), 0.5); // virtual size 10, no inputs
    CMutableTransaction one;
    one.vin.resize(1);
    // The size of 1 is not above the input's offset of 41, so it stays 1 and the priority is 5 /
    // 1.
    EXPECT_EQ(CTransaction(one).ComputePriority(5.0, 1), 5.0);
}

TEST(Transaction, DustThresholds)
{
    // 100000 per 1000 bytes is 100 per byte, and the threshold is three times the fee for the
    // output plus the input that would spend it. For the first row: 34 + 148 = 182 bytes, 18200 in
    // fees, 54600 as threshold.
    const CFeeRate rate(100000);
    const struct {
        CScript script;
        CAmount threshold;
    } cases[] = {
        {ScriptOf("76a914" + std::string(40, '0') + "88ac"), 54600},  // 34 + 148 bytes
        {ScriptOf("0014" + std::string(40, '0')), 29400},              // 31 + 67
        {CScript(), 3 * 15700},                                       // 9 + 148
        {ScriptOf("6a"), 0},
        {ScriptOf("6a" + std::string(100, '0')), 0},
        {CScript(std::vector<unsigned char>(10001 - 3, 0)), 0},       // push of 9998 bytes: 10,001
        {ScriptOf(std::string(506, '5')), 3 * 41200},                 // 253 bytes: 11 + 253 + 148
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.size());
        EXPECT_EQ(CTxOut(1, c.script).GetDustThreshold(rate), c.threshold);
    }
    // Zero must hold at any rate, so a tenfold rate is tried as well.
    EXPECT_EQ(CTxOut(1, ScriptOf("6a")).GetDustThreshold(CFeeRate(1000000)), 0);
}

TEST(Transaction, Texts)
{
    const CTransaction genesis(GenesisCoinbase());
    const std::string coinbase_hex = HexStr(genesis.vin[0].scriptSig);
    // The coinbase form prints the whole script, while hashes are cut to 10 characters in either
    // form.
    EXPECT_EQ(genesis.vin[0].ToString(), "CTxIn(COutPoint(0000000000, 4294967295), coinbase " + coinbase_hex + ")");
    // The script has 60 hex characters so that the cut to 24 shows, and the sequence 7 differs
    // from the final value.
    CTxIn spend(HashOf(0xab), 3, ScriptOf(std::string(60, 'c')), 7);
    EXPECT_EQ(spend.ToString(), "CTxIn(COutPoint(" + HashOf(0xab).GetHex().substr(0, 10) + ", 3), scriptSig=" +
                                    std::string(24, 'c') + ", nSequence=7)");
    EXPECT_EQ(CTxOut(0, CScript()).ToString(), "CTxOut(nValue=0.00000000, scriptPubKey=)");
    // Amounts print with eight decimals, so 150000000 becomes 1.50000000. The script text is cut
    // from 40 characters to 30.
    EXPECT_EQ(CTxOut(150000000, ScriptOf(std::string(40, 'a'))).ToString(),
              "CTxOut(nValue=1.50000000, scriptPubKey=" + std::string(30, 'a') + ")");

    // After the summary come the inputs, then the witnesses, then the outputs, indented by four
    // spaces. The witness line appears even though the stack is empty.
    EXPECT_EQ(genesis.ToString(),
              "CTransaction(hash=a353e31d04, ver=1, vin.size=1, vout.size=1, nLockTime=0)\n"
              "    " + genesis.vin[0].ToString() + "\n"
              "    CScriptWitness()\n"
              "    " + genesis.vout[0].ToString() + "\n");
}
