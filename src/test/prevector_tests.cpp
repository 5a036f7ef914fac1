// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/script.h>
#include <util/prevector.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Drives prevector<28, unsigned char> through random operations beside a std::vector, then checks
// fixed capacity figures and the order of comparison. Tester holds both containers and a predicted
// capacity, and Check compares all three after every random step. An insertion predicts from the
// size before it, so Grow has to run ahead of the two insert calls. Up to 28 bytes live inside the
// object; above that allocated_memory must equal the capacity.
typedef prevector<28, unsigned char> pretype;
const unsigned int INLINE = 28;

// The capacity a prevector must have after a change to c.
unsigned int Changed(unsigned int c) { return c <= INLINE ? INLINE : c; }

// A prevector driven side by side with a std::vector and a model of the
// capacity rules; every step compares contents, capacity and heap use.
class Tester
{
public:
    pretype pre;
    std::vector<unsigned char> real;
    // The capacity pre ought to have, worked out from the rules alone and never read from pre. An
    // operation that can change the capacity has to update it, or the next Check fails.
    unsigned int cap = INLINE;

    // A failed ASSERT leaves only this function, so the caller has to ask HasFatalFailure before
    // it goes on.
    void Check(const char* step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(pre.size(), real.size());
        ASSERT_EQ(pre.empty(), real.empty());
        ASSERT_TRUE(std::equal(real.begin(), real.end(), pre.begin()));
        for (size_t i = 0; i < real.size(); ++i) ASSERT_EQ(pre[i], real[i]);
        ASSERT_EQ(pre.capacity(), cap);
        ASSERT_EQ(pre.allocated_memory(), cap > INLINE ? cap : 0u);
        ASSERT_GE(pre.capacity(), pre.size());
        // A copy is sized by the contents and not by the source's capacity: 10 bytes held in a
        // block of 43 copy to capacity 28, and 30 bytes copy to 30.
        const pretype copy(pre);
        ASSERT_EQ(copy, pre);
        ASSERT_EQ(copy.capacity(), Changed(pre.size()));
        ASSERT_TRUE(std::equal(real.rbegin(), real.rend(), pre.rbegin()));
    }

    // An insertion of count elements grows to new size * 1.5 when needed.
    void Grow(unsigned int count)
    {
        // With 28 bytes inline, one more gives n = 29 and a capacity of 29 + 14 = 43. While n fits
        // in cap nothing changes.
        const unsigned int n = real.size() + count;
        if (n > cap) cap = Changed(n + n / 2);
    }

    void Insert(unsigned int pos, unsigned char v)
    {
        Grow(1);
        pre.insert(pre.begin() + pos, v);
        real.insert(real.begin() + pos, v);
    }
    void InsertCount(unsigned int pos, unsigned int n, unsigned char v)
    {
        Grow(n);
        pre.insert(pre.begin() + pos, n, v);
        real.insert(real.begin() + pos, n, v);
    }
    void InsertRange(unsigned int pos, const std::vector<unsigned char>& r)
    {
        Grow(r.size());
        pre.insert(pre.begin() + pos, r.begin(), r.end());
        real.insert(real.begin() + pos, r.begin(), r.end());
    }
    void PushBack(unsigned char v)
    {
        Grow(1);
        pre.push_back(v);
        real.push_back(v);
    }
    void Erase(unsigned int first, unsigned int last)
    {
        pre.erase(pre.begin() + first, pre.begin() + last);
        real.erase(real.begin() + first, real.begin() + last);
    }
    void EraseOne(unsigned int pos)
    {
        pre.erase(pre.begin() + pos);
        real.erase(real.begin() + pos);
    }
    void PopBack()
    {
        pre.pop_back();
        real.pop_back();
    }
    void Resize(unsigned int n)
    {
        // Resize, assign and reserve grow to the exact count without the extra half: 29 gives 29
        // here, where an insertion would give 43.
        if (n > cap) cap = Changed(n);
        pre.resize(n);
        real.resize(n);
    }
    void Assign(unsigned int n, unsigned char v)
    {
        if (n > cap) cap = Changed(n);
        pre.assign(n, v);
        real.assign(n, v);
    }
    void AssignRange(const std::vector<unsigned char>& r)
    {
        if (r.size() > cap) cap = Changed(r.size());
        pre.assign(r.begin(), r.end());
        real = r;
    }
    void Reserve(unsigned int n)
    {
        if (n > cap) cap = Changed(n);
        pre.reserve(n);
    }
    void ShrinkToFit()
    {
        cap = Changed(real.size());
        pre.shrink_to_fit();
    }
    // cap stays as it is: clearing the prevector keeps its heap block, unlike CScript::clear in
    // the CapacityRules test.
    void Clear()
    {
        pre.clear();
        real.clear();
    }
    void CopyAssignFrom(const Tester& other)
    {
        pre = other.pre;
        real = other.real;
        cap = Changed(real.size());
    }
    // The target takes over the source's capacity along with its contents, and the source must end
    // up empty and inline. The standard does not fix what a moved-from vector holds, so other.real
    // is cleared by hand.
    void MoveFrom(Tester& other)
    {
        pre = std::move(other.pre);
        real = std::move(other.real);
        cap = other.cap;
        other.real.clear();
        other.cap = INLINE;
    }
    void Swap(Tester& other)
    {
        pre.swap(other.pre);
        real.swap(other.real);
        std::swap(cap, other.cap);
    }
};

} // namespace

TEST(Prevector, DifferentialAgainstVector)
{
    std::mt19937 rng(20260301);
    // R(n) gives 0 to n - 1, and 0 for n = 0, which would otherwise be a division by zero.
    auto R = [&](unsigned int n) { return n ? unsigned(rng() % n) : 0u; };
    for (int round = 0; round < 64; ++round) {
        Tester t, other;
        for (int step = 0; step < 1500; ++step) {
            const unsigned int size = t.real.size();
            // Insertions stop once the size reaches 2000, which bounds a round: the largest single
            // one adds 49 bytes, so 1999 can become 2048 at most.
            switch (R(16)) {
            case 0: if (size < 2000) t.Insert(R(size + 1), uint8_t(rng())); break;
            case 1: if (size < 2000) t.InsertCount(R(size + 1), 1 + R(R(2) ? 5 : 40), uint8_t(rng())); break;
            case 2: if (size < 2000) t.InsertRange(R(size + 1), std::vector<unsigned char>(R(50), uint8_t(rng()))); break;
            case 3: if (size < 2000) t.PushBack(uint8_t(rng())); break;
            // The two ends may be equal, which erases nothing, or reach size, which erases up to
            // the end.
            case 4: if (size) { unsigned a = R(size + 1), b = R(size + 1); if (a > b) std::swap(a, b); t.Erase(a, b); } break;
            case 5: if (size) t.EraseOne(R(size)); break;
            case 6: if (size) t.PopBack(); break;
            case 7: t.Resize(R(R(4) ? 40 : 300)); break;
            case 8: t.Assign(R(60), uint8_t(rng())); break;
            case 9: { std::vector<unsigned char> r(R(60)); for (auto& c : r) c = uint8_t(rng()); t.AssignRange(r); } break;
            case 10: t.Reserve(R(100)); break;
            case 11: if (R(4) == 0) t.ShrinkToFit(); break;
            case 12: if (R(8) == 0) t.Clear(); break;
            case 13: if (R(2)) t.CopyAssignFrom(other); else other.CopyAssignFrom(t); break;
            case 14: if (R(4) == 0) { if (R(2)) t.MoveFrom(other); else other.MoveFrom(t); } break;
            case 15: t.Swap(other); break;
            }
            t.Check("t");
            other.Check("other");
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(Prevector, CapacityRules)
{
    CScript s;
    for (int i = 0; i < 28; ++i) s.push_back(uint8_t(i));
    EXPECT_EQ(s.capacity(), 28u);
    EXPECT_EQ(s.allocated_memory(), 0u);
    s.push_back(28); // the 29th byte moves it to the heap
    EXPECT_EQ(s.capacity(), 43u);
    s.resize(5); // shrinking keeps the block
    EXPECT_EQ(s.capacity(), 43u);
    EXPECT_EQ(s.size(), 5u);
    s.clear(); // CScript::clear releases it
    EXPECT_EQ(s.capacity(), 28u);
    EXPECT_TRUE(s.empty());

    const std::vector<unsigned char> b30(30, 0x11), b100(100, 0x22), b10(10, 0x33);
    CScript s30(b30.begin(), b30.end());
    const CScript copy(s30);
    EXPECT_EQ(copy.capacity(), 30u);
    CScript heap(b100.begin(), b100.end());
    const CScript small(b10.begin(), b10.end());
    heap = small; // assignment brings it back inline
    EXPECT_EQ(heap.capacity(), 28u);
    EXPECT_EQ(heap, small);

    pretype r;
    r.resize(29);
    EXPECT_EQ(r.capacity(), 29u);
    pretype self(50, 7);
    const pretype& alias = self;
    self = alias;
    EXPECT_EQ(self.size(), 50u);
    EXPECT_EQ(self.capacity(), 50u);
    // 28 inline bytes leave only 4 for everything else the object stores.
    EXPECT_EQ(sizeof(pretype), 32u);
}

TEST(Prevector, EqualityAndOrder)
{
    const std::vector<std::vector<unsigned char>> values = {
        {}, {0x00}, {0xff}, {0x01, 0x00}, {0x00, 0xff}, {0x80, 0x00, 0x01}, std::vector<unsigned char>(40, 0x01),
        std::vector<unsigned char>(40, 0x02), std::vector<unsigned char>(39, 0xff),
    };
    for (const auto& a : values) {
        for (const auto& b : values) {
            const pretype pa(a.begin(), a.end()), pb(b.begin(), b.end());
            // Length decides before content: {0xff} is less than {0x00, 0xff} here, while
            // std::vector orders them the other way round. Bytes are compared only between equal
            // lengths.
            const bool expect_less = a.size() != b.size() ? a.size() < b.size() : a < b;
            EXPECT_EQ(pa < pb, expect_less);
            EXPECT_EQ(pa == pb, a == b);
            EXPECT_EQ(pa != pb, a != b);
        }
    }
    const unsigned char zeros[2] = {0x00, 0x00}, ff[1] = {0xff};
    std::set<CScript> scripts = {CScript(zeros, zeros + 2), CScript(ff, ff + 1)};
    EXPECT_EQ(scripts.begin()->size(), 1u); // shorter first, whatever its bytes
}
