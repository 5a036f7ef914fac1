// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet file's value decoders and the salvage-dump parser on untrusted
// bytes (a damaged or hostile wallet file). The first byte picks the record
// type. Whatever decodes must write again, and what it writes must read back
// and write the same bytes: the folding of wallet-transaction fields and of
// the accounting-entry comment settles after one pass.

#include <util/clientversion.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/time.h>
#include <wallet/crypter.h>
#include <wallet/db.h>
#include <wallet/walletrecords.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A transaction without inputs is written in the plain form, whose empty
// input count a reader takes for the witness marker: such a record cannot
// read back (and is never a transaction the wallet keeps).
template <typename T>
static bool ReadsBackDifferently(const T&) { return false; }
static bool ReadsBackDifferently(const CWalletTx& wtx) { return wtx.tx->vin.empty(); }

template <typename T>
static void RoundTrip(const uint8_t* data, size_t size)
{
    T value;
    try {
        CDataStream ss(data, data + size, SERTYPE_DISK, CLIENT_VERSION);
        ss >> value;
    } catch (const std::exception&) {
        // CDB::Read turns any decoding exception into a missing record; a
        // secret vector claiming more than the locked pool gives is refused
        // with std::bad_alloc rather than the end-of-data error.
        return;
    }
    CDataStream first(SERTYPE_DISK, CLIENT_VERSION);
    try {
        first << value;
    } catch (const std::ios_base::failure&) {
        // Only a stored string the writer would refuse: an accounting
        // comment whose rewritten extension grew past the limit.
        return;
    }
    T again;
    CDataStream copy(first.begin(), first.end(), SERTYPE_DISK, CLIENT_VERSION);
    try {
        copy >> again;
    } catch (const std::ios_base::failure&) {
        assert(ReadsBackDifferently(value));
        return;
    }
    if (ReadsBackDifferently(value)) return;
    assert(copy.empty());
    CDataStream second(SERTYPE_DISK, CLIENT_VERSION);
    second << again;
    assert(first.str() == second.str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The dump parser logs its warnings; nothing is to pile up unwritten.
    // Nor is the clock read, for a log time stamp no one sees or for a
    // new pool entry's time: the values the code compares steer the
    // mutations, and a clock's would make no two runs alike.
    fPrintToDebugLog = false;
    fLogTimestamps = false;
    SetMockTime(1500000000);
    if (size == 0) return 0;
    const uint8_t kind = data[0];
    data++;
    size--;
    switch (kind % 10) {
    case 0: RoundTrip<CWalletTx>(data, size); break;
    case 1: RoundTrip<CAccountingEntry>(data, size); break;
    case 2: RoundTrip<CKeyMetadata>(data, size); break;
    case 3: RoundTrip<CKeyPool>(data, size); break;
    case 4: RoundTrip<CHDChain>(data, size); break;
    case 5: RoundTrip<CMasterKey>(data, size); break;
    case 6: RoundTrip<CAccount>(data, size); break;
    case 7: RoundTrip<CWalletKey>(data, size); break;
    case 8: RoundTrip<std::pair<CPrivKey, uint256>>(data, size); break;
    case 9: {
        std::vector<CDBEnv::SalvagedRecord> records;
        CDBEnv::ParseSalvageDump(std::string(reinterpret_cast<const char*>(data), size), records);
        break;
    }
    }
    return 0;
}
