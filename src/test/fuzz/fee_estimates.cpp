// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// fee_estimates.dat from untrusted bytes. Reading either succeeds or is
// refused; a refused file leaves the estimator as it was; a file read
// successfully writes back stably (write, read, write gives the same bytes)
// and the estimator answers every target and takes new blocks without
// reading outside its tables, whatever bucket layout the file chose.

#include <node/policy/fees.h>
#include <node/txmempool.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <test/fuzz/leaks.h>
#include <util/clientversion.h>
#include <util/streams.h>
#include <util/time.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> WriteBytes(const CTxMemPool& pool)
{
    FILE* f = tmpfile();
    assert(f);
    std::vector<unsigned char> out;
    {
        CAutoFile file(f, SERTYPE_DISK, CLIENT_VERSION);
        assert(pool.WriteFeeEstimates(file));
        const long size = ftell(f);
        rewind(f);
        out.resize(size_t(size));
        if (size > 0) assert(fread(out.data(), 1, out.size(), f) == out.size());
    }
    return out;
}

bool ReadBytes(CTxMemPool& pool, const uint8_t* data, size_t size)
{
    FILE* f = tmpfile();
    assert(f);
    if (size > 0) assert(fwrite(data, 1, size, f) == size);
    rewind(f);
    CAutoFile file(f, SERTYPE_DISK, CLIENT_VERSION);
    return pool.ReadFeeEstimates(file);
}

bool Sane(const CFeeRate& rate)
{
    return rate.GetFee(1000) >= 0 && double(rate.GetFee(1000)) <= MAX_REAL_FEERATE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool init = (IgnoreGenesisScripts(), true);
    (void)init;
    // The pool's minimum fee decays with the clock: a frozen one keeps the
    // estimates alike from run to run.
    SetMockTime(1700000000);
    CTxMemPool pool(CFeeRate(100000));
    const std::vector<unsigned char> before = WriteBytes(pool);
    if (!ReadBytes(pool, data, size)) {
        assert(WriteBytes(pool) == before);
        return 0;
    }
    const std::vector<unsigned char> first = WriteBytes(pool);
    CTxMemPool again(CFeeRate(100000));
    assert(ReadBytes(again, first.data(), first.size()));
    assert(WriteBytes(again) == first);

    // Whatever the file held, an estimate is a rate a transaction can pay.
    for (int t = 0; t <= 26; t++) {
        assert(Sane(pool.estimateFee(t)));
        assert(Sane(pool.estimateSmartFee(t)));
    }

    // New traffic on the file's layout: an entry at a rate beyond every
    // bound, one at the lowest rate, a block confirming them and a removal.
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256(), 7), CScript() << OP_TRUE);
    mtx.vout.emplace_back(1, CScript() << OP_TRUE);
    const SharedTransaction dear = MakeSharedTransaction(mtx);
    mtx.vin[0].prevout.n = 8;
    const SharedTransaction cheap = MakeSharedTransaction(mtx);
    // Entered at the file's height, so that the estimator tracks them.
    int32_t best;
    std::memcpy(&best, first.data() + 8, 4);
    const uint32_t height = uint32_t(best);
    pool.addUnchecked(dear->GetHash(),
                      CTxMemPoolEntry(dear, 2000000000000000LL, 0, 0, height, 0, false, 0, LockPoints()));
    pool.addUnchecked(cheap->GetHash(), CTxMemPoolEntry(cheap, 0, 0, 0, height, 0, false, 0, LockPoints()));
    pool.removeForBlock({dear}, height + 1);
    pool.removeRecursive(*cheap);
    for (int t = 1; t <= 25; t++) assert(Sane(pool.estimateFee(t)) && Sane(pool.estimateSmartFee(t)));
    return 0;
}
