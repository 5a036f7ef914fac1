// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// importwallet on a dump file of untrusted bytes, into a wallet that already
// holds one key (with its label and birth time), on a chain whose blocks lie
// an hour apart and pay a fixed key. Against a plain reading of the format:
// exactly the keys of the well-formed key lines are added, each once (the
// first line of a key wins; a key the wallet had is skipped and keeps its
// label and time), with the time of its line, and with its label in the
// address book unless "change=1" or "reserve=1" came after the last
// "label="; every other line is skipped and nothing else changes. The
// wallet's first-key time takes the earliest of these times (or the tip's),
// and the rescan that follows starts two hours before it: the wallet ends
// up with exactly the transactions of the fixed key from that block on,
// when the import gave it that key.

#include <common/base58.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/rpcdump.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <test/fuzz/fuzzchain.h>
#include <test/helpers/chainbuilder.h>
#include <util/logging.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <boost/filesystem.hpp>

#include <univalue.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const int CHAIN_BLOCKS = 24;      // above genesis, one hour apart
const int64_t RESCAN_WINDOW = 7200; // how far before the earliest key time a rescan starts

struct Expected {
    int64_t nTime;
    bool fLabel;
    std::string strLabel;
};

std::vector<std::string> Split(const std::string& s, char c)
{
    std::vector<std::string> out(1);
    for (char x : s) {
        if (x == c) {
            out.emplace_back();
        } else {
            out.back() += x;
        }
    }
    return out;
}

// The keys a dump adds to a wallet holding `have`, in file order.
std::map<CKeyID, Expected> ReadDump(const std::string& text, std::set<CKeyID> have, std::vector<CKeyID>& order)
{
    std::map<CKeyID, Expected> out;
    std::vector<std::string> lines = Split(text, '\n');
    if (!text.empty() && text.back() == '\n') lines.pop_back(); // nothing after the last newline
    if (text.empty()) lines.clear();
    for (std::string& line : lines) {
        if (line.size() > MAX_DUMP_LINE_LENGTH) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = Split(line, ' ');
        if (fields.size() < 2) continue;
        CKorvaneSecret secret;
        if (!secret.SetString(fields[0])) continue;
        const CKey key = secret.GetKey();
        if (!key.IsValid()) continue;
        const CKeyID id = key.GetPubKey().GetID();
        if (!have.insert(id).second) continue;
        Expected e{DecodeDumpTime(fields[1]), true, ""};
        for (size_t i = 2; i < fields.size(); i++) {
            if (!fields[i].empty() && fields[i][0] == '#') break;
            if (fields[i] == "change=1" || fields[i] == "reserve=1") e.fLabel = false;
            if (fields[i].compare(0, 6, "label=") == 0) {
                e.strLabel = DecodeDumpString(fields[i].substr(6));
                e.fLabel = true;
            }
        }
        out[id] = e;
        order.push_back(id);
    }
    return out;
}

int64_t FirstKeyTimeAfter(int64_t nCurrent, int64_t nTime)
{
    if (nTime <= 1) return 1;
    if (nCurrent == 0 || nTime < nCurrent) return nTime;
    return nCurrent;
}

CKey KeptKey()
{
    const std::vector<unsigned char> secret(32, 0x11);
    CKey key;
    key.Set(secret.begin(), secret.end(), true);
    return key;
}

// The elliptic-curve context, before the chain that needs it.
struct EccContext {
    EccContext()
    {
        // No clock in log lines no one reads: the values the code compares
        // steer the mutations.
        fPrintToDebugLog = false;
        fLogTimestamps = false;
        ECC_Start();
    }
};

struct Setup {
    EccContext ecc;
    ECCVerifyHandle handle;
    ChainBuilder chain;
    std::string path;
    std::vector<int64_t> times; // block times by height
    Setup()
    {
        StopLeakChecks();
        chain.UseKey(FuzzChainKey());
        const int64_t nBase = chain.Tip()->GetBlockTime();
        SetMockTime(nBase + (CHAIN_BLOCKS + 2) * 3600);
        for (int i = 1; i <= CHAIN_BLOCKS; i++) {
            BlockOptions opts;
            opts.nTime = nBase + i * 3600;
            chain.Mine({}, opts);
        }
        LOCK(cs_main);
        for (int h = 0; h <= chainActive.Height(); h++) times.push_back(chainActive[h]->GetBlockTime());
        path = (boost::filesystem::path(chain.DataDir()) / "import.dump").string();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    {
        FILE* f = std::fopen(setup.path.c_str(), "wb");
        assert(f);
        if (size > 0) assert(std::fwrite(data, 1, size, f) == size);
        assert(std::fclose(f) == 0);
    }

    std::unique_ptr<CWallet> wallet(new CWallet());
    const CKey kept = KeptKey();
    const CKeyID keptId = kept.GetPubKey().GetID();
    const CKeyID chainId = FuzzChainKey().GetPubKey().GetID();
    int64_t nFirstKeyTime;
    {
        LOCK(wallet->cs_wallet);
        wallet->mapKeyMeta[keptId].nKeyBirthTime = 77;
        assert(wallet->AddKeyPubKey(kept, kept.GetPubKey()));
        wallet->SetAddressBook(keptId, "kept", "send");
        nFirstKeyTime = wallet->nFirstKeyTime;
    }

    std::vector<CKeyID> order;
    const std::map<CKeyID, Expected> expected =
        ReadDump(std::string(reinterpret_cast<const char*>(data), size), {keptId}, order);

    pwalletMain = wallet.get();
    JSONRPCRequest request;
    request.params = UniValue(UniValue::VARR);
    request.params.push_back(setup.path);
    try {
        importwallet(request);
    } catch (const UniValue& error) {
        // Adding a key to a wallet without encryption does not fail.
        assert(false);
    }
    pwalletMain = nullptr;

    LOCK2(cs_main, wallet->cs_wallet);
    std::set<CKeyID> keys;
    wallet->GetKeys(keys);
    assert(keys.size() == expected.size() + 1);
    assert(keys.count(keptId));
    assert(wallet->mapKeyMeta.at(keptId).nKeyBirthTime == 77);
    assert(wallet->mapAddressBook.at(keptId).name == "kept");
    assert(wallet->mapAddressBook.at(keptId).purpose == "send");
    size_t nLabelled = 1;
    int64_t nEarliest = chainActive.Tip()->GetBlockTime();
    for (const auto& e : expected) {
        assert(keys.count(e.first));
        assert(wallet->mapKeyMeta.at(e.first).nKeyBirthTime == e.second.nTime);
        const auto it = wallet->mapAddressBook.find(e.first);
        if (e.second.fLabel) {
            assert(it != wallet->mapAddressBook.end());
            assert(it->second.name == e.second.strLabel);
            assert(it->second.purpose == "receive");
            nLabelled++;
        } else {
            assert(it == wallet->mapAddressBook.end());
        }
        nEarliest = std::min(nEarliest, e.second.nTime);
    }
    assert(wallet->mapAddressBook.size() == nLabelled);
    assert(wallet->nFirstKeyTime == FirstKeyTimeAfter(nFirstKeyTime, nEarliest));

    // The rescan: from the first block whose time (or an earlier block's)
    // reaches two hours before the earliest time; every block's coinbase
    // pays the fixed key, genesis's excepted.
    size_t nFound = 0;
    if (expected.count(chainId)) {
        int64_t nMax = INT64_MIN;
        for (size_t h = 0; h < setup.times.size(); h++) {
            nMax = std::max(nMax, setup.times[h]);
            if (nMax >= nEarliest - RESCAN_WINDOW) {
                nFound = setup.times.size() - std::max<size_t>(h, 1);
                break;
            }
        }
    }
    assert(wallet->mapWallet.size() == nFound);
    return 0;
}
