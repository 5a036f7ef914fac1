// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/validationinterface.h>

#include <util/uint256.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The hub only passes these through and never reads them, so the tests hand
// it stand-in addresses instead of real blocks, transactions and states.
alignas(64) char opaque[64];
// Gives one fixed address a reference of whatever type a signal needs. The cast through void
// pointer works even for types this file only knows by name. All types share the address, so
// handlers may compare it but must not read through it.
template <typename T>
const T& Opaque()
{
    return *static_cast<const T*>(static_cast<const void*>(opaque));
}
// INDEX_A, INDEX_B, CONNMAN and the script pointer at offset 32 each take their own offset in the
// buffer, so a swapped or mixed-up argument shows up as a pointer mismatch.
const CBlockIndex* const INDEX_A = reinterpret_cast<const CBlockIndex*>(opaque + 8);
const CBlockIndex* const INDEX_B = reinterpret_cast<const CBlockIndex*>(opaque + 16);
CConnman* const CONNMAN = reinterpret_cast<CConnman*>(opaque + 24);

// Shared by all recorders, so the order of its entries is the order of delivery across listeners.
std::vector<std::string> journal;

// Records "<name>:<event>" for each event and checks the arguments arrived
// unchanged.
class Recorder : public CValidationInterface
{
public:
    // Entries are told apart by name alone, so two recorders used together need different names.
    explicit Recorder(std::string n) : name(std::move(n)) {}
    std::function<void()> on_sync; // runs inside SyncTransaction

    void UpdatedBlockTip(const CBlockIndex* a, const CBlockIndex* b, bool ibd) override
    {
        // The expected values here and in the handlers below must match those passed in AllRaises.
        Note("UpdatedBlockTip", a == INDEX_A && b == INDEX_B && ibd);
    }
    void SyncTransaction(const CTransaction& tx, const CBlockIndex* index, int pos) override
    {
        Note("SyncTransaction", &tx == &Opaque<CTransaction>() && index == INDEX_A && pos == 7);
        // Runs after Note, so the event is in the journal even when the hook throws.
        if (on_sync) on_sync();
    }
    void SetBestChain(const CBlockLocator& l) override { Note("SetBestChain", &l == &Opaque<CBlockLocator>()); }
    void UpdatedTransaction(const uint256& h) override { Note("UpdatedTransaction", h == Hash(1)); }
    void Inventory(const uint256& h) override { Note("Inventory", h == Hash(2)); }
    void ResendWalletTransactions(int64_t t, CConnman* c) override
    {
        Note("ResendWalletTransactions", t == -5 && c == CONNMAN);
    }
    void BlockChecked(const CBlock& b, const CValidationState& s) override
    {
        Note("BlockChecked", &b == &Opaque<CBlock>() && &s == &Opaque<CValidationState>());
    }
    void GetScriptForMining(boost::shared_ptr<CReserveScript>& script) override
    {
        Note("GetScriptForMining", true);
        // The aliasing constructor shares ownership with this int while pointing into the buffer.
        // Releasing the script therefore never tries to delete a CReserveScript that was not
        // allocated.
        static boost::shared_ptr<int> owner(new int(0));
        script = boost::shared_ptr<CReserveScript>(owner, reinterpret_cast<CReserveScript*>(opaque + 32));
    }
    void ResetRequestCount(const uint256& h) override { Note("ResetRequestCount", h == Hash(3)); }
    void NewPoWValidBlock(const CBlockIndex* i, const std::shared_ptr<const CBlock>& b) override
    {
        Note("NewPoWValidBlock", i == INDEX_B && b.get() == &Opaque<CBlock>());
    }

    // Events that carry a hash use different values of n (1, 2 and 3), so a hash that reaches the
    // wrong handler fails its check.
    static uint256 Hash(unsigned char n)
    {
        uint256 h;
        *h.begin() = n;
        return h;
    }

private:
    // A failed check changes the text, for example "A:Inventory(bad args)", so the plain
    // comparison with Expect catches wrong arguments as well as missing or misordered events.
    void Note(const char* event, bool args_ok) { journal.push_back(name + ":" + event + (args_ok ? "" : "(bad args)")); }
    std::string name;
};

// One signal to raise. The event text must equal the one the Recorder handler passes to Note,
// because Expect builds its strings from it.
struct Raise {
    const char* event;
    std::function<void()> fire;
};

// RaiseAll and Expect both walk this table, which keeps their results aligned by position. A new
// signal needs an entry here and a matching override in Recorder.
const std::vector<Raise>& AllRaises()
{
    static const std::vector<Raise> raises = {
        {"UpdatedBlockTip", [] { GetMainSignals().UpdatedBlockTip(INDEX_A, INDEX_B, true); }},
        {"SyncTransaction", [] { GetMainSignals().SyncTransaction(Opaque<CTransaction>(), INDEX_A, 7); }},
        {"UpdatedTransaction", [] { GetMainSignals().UpdatedTransaction(Recorder::Hash(1)); }},
        {"SetBestChain", [] { GetMainSignals().SetBestChain(Opaque<CBlockLocator>()); }},
        {"Inventory", [] { GetMainSignals().Inventory(Recorder::Hash(2)); }},
        {"ResendWalletTransactions", [] { GetMainSignals().ResendWalletTransactions(-5, CONNMAN); }},
        {"BlockChecked", [] { GetMainSignals().BlockChecked(Opaque<CBlock>(), Opaque<CValidationState>()); }},
        {"GetScriptForMining", [] {
             // Starts empty on each raise and is dropped afterwards; the returned pointer is
             // checked in the MiningScript test.
             boost::shared_ptr<CReserveScript> script;
             GetMainSignals().GetScriptForMining(script);
         }},
        {"ResetRequestCount", [] { GetMainSignals().ResetRequestCount(Recorder::Hash(3)); }},
        {"NewPoWValidBlock", [] {
             // The deleter does nothing because the address lies in a static buffer; the default
             // one would delete it.
             std::shared_ptr<const CBlock> block(&Opaque<CBlock>(), [](const CBlock*) {});
             GetMainSignals().NewPoWValidBlock(INDEX_B, block);
         }},
    };
    return raises;
}

// Raises every signal once; returns the journal each raise produced.
std::vector<std::vector<std::string>> RaiseAll()
{
    std::vector<std::vector<std::string>> out;
    for (const Raise& r : AllRaises()) {
        // Without this, each result would also hold the entries of the raises before it.
        journal.clear();
        r.fire();
        out.push_back(journal);
    }
    // Leaves nothing behind for tests that read the journal directly.
    journal.clear();
    return out;
}

// Builds what RaiseAll should return when the named recorders are called in this order.
// Expect({"A", "B"}) starts with {"A:UpdatedBlockTip", "B:UpdatedBlockTip"}. With no names it
// yields one empty list per signal, not an empty outer list.
std::vector<std::vector<std::string>> Expect(const std::vector<std::string>& names)
{
    std::vector<std::vector<std::string>> out;
    for (const Raise& r : AllRaises()) {
        std::vector<std::string> one;
        for (const std::string& n : names) one.push_back(n + ":" + r.event);
        out.push_back(one);
    }
    return out;
}

// The hub outlives each test, so listeners are dropped on both sides of it. Recorders are locals
// of the test body and are already destroyed when TearDown runs, so nothing may raise a signal in
// between.
class ValidationInterfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UnregisterAllValidationInterfaces();
        journal.clear();
    }
    void TearDown() override { UnregisterAllValidationInterfaces(); }
};

} // namespace

TEST_F(ValidationInterfaceTest, RegistrationAndRemoval)
{
    Recorder a("A"), b("B");
    EXPECT_EQ(RaiseAll(), Expect({})); // nobody listens: nothing happens

    CValidationInterface silent; // overrides nothing: every event is a no-op
    RegisterValidationInterface(&silent);
    RegisterValidationInterface(&a);
    RegisterValidationInterface(&b);
    EXPECT_EQ(RaiseAll(), Expect({"A", "B"})); // registration order

    RegisterValidationInterface(&a); // twice: delivered twice
    EXPECT_EQ(RaiseAll(), Expect({"A", "B", "A"}));

    // Removing a listener that was never added, and adding or removing null, must leave the
    // existing connections as they are.
    Recorder stranger("S");
    UnregisterValidationInterface(&stranger);
    UnregisterValidationInterface(nullptr);
    RegisterValidationInterface(nullptr);
    EXPECT_EQ(RaiseAll(), Expect({"A", "B", "A"}));

    UnregisterValidationInterface(&a); // removes both connections
    EXPECT_EQ(RaiseAll(), Expect({"B"}));
    UnregisterValidationInterface(&silent);
    // A listener that comes back joins at the end, so A now follows B.
    RegisterValidationInterface(&a);
    EXPECT_EQ(RaiseAll(), Expect({"B", "A"}));

    UnregisterAllValidationInterfaces();
    EXPECT_EQ(RaiseAll(), Expect({}));
    RegisterValidationInterface(&b);
    EXPECT_EQ(RaiseAll(), Expect({"B"}));
}

TEST_F(ValidationInterfaceTest, MiningScript)
{
    boost::shared_ptr<CReserveScript> script;
    GetMainSignals().GetScriptForMining(script);
    // With no listener to fill it in, the caller's pointer stays empty.
    EXPECT_FALSE(script);
    Recorder wallet("W");
    RegisterValidationInterface(&wallet);
    GetMainSignals().GetScriptForMining(script);
    EXPECT_EQ(script.get(), reinterpret_cast<CReserveScript*>(opaque + 32));
}

TEST_F(ValidationInterfaceTest, HandlerThrows)
{
    Recorder a("A"), b("B");
    a.on_sync = [] { throw std::runtime_error("listener failed"); };
    RegisterValidationInterface(&a);
    RegisterValidationInterface(&b);
    // The exception passes through the hub to whoever raised the signal and ends the delivery.
    EXPECT_THROW(GetMainSignals().SyncTransaction(Opaque<CTransaction>(), INDEX_A, 7), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:SyncTransaction"})); // B never reached
    journal.clear();
    GetMainSignals().Inventory(Recorder::Hash(2)); // other signals unaffected
    EXPECT_EQ(journal, (std::vector<std::string>{"A:Inventory", "B:Inventory"}));
}

TEST_F(ValidationInterfaceTest, ChangesDuringARaise)
{
    Recorder a("A"), b("B"), c("C");
    // A connects C and disconnects B while SyncTransaction is being raised.
    a.on_sync = [&] {
        // Both recorders are captured by reference and outlive the raises below.
        RegisterValidationInterface(&c);
        UnregisterValidationInterface(&b);
    };
    RegisterValidationInterface(&a);
    RegisterValidationInterface(&b);
    GetMainSignals().SyncTransaction(Opaque<CTransaction>(), INDEX_A, 7);
    // C joined after the raise began, B left before its turn.
    EXPECT_EQ(journal, (std::vector<std::string>{"A:SyncTransaction"}));
    // With the hook left in place, the second raise would connect C once more.
    a.on_sync = nullptr;
    journal.clear();
    // The changes made during the first raise take full effect here: C is called and B stays out.
    GetMainSignals().SyncTransaction(Opaque<CTransaction>(), INDEX_A, 7);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:SyncTransaction", "C:SyncTransaction"}));
}
