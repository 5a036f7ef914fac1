// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_VALIDATIONINTERFACE_H
#define VESTRALON_VALIDATIONINTERFACE_H

// The validation hub: validation and peer processing announce what happened
// (new tip, transactions seen, block outcomes, chain-state flushes, inventory
// requests) and the mining commands ask for a script, without naming who
// listens. Listeners derive from CValidationInterface, override the events
// they care about, and are connected with RegisterValidationInterface.
//
// Handlers run synchronously on the raising thread, in registration order,
// with whatever locks the raiser holds. A raise walks the handler list as it
// was when the raise started: a listener connected during a raise is not
// called by it; one disconnected before its turn is skipped. An exception
// from a handler leaves the raise and the handlers after it are not called.
// Each signal guards its list with its own mutex, never held while a handler
// runs, so handlers may raise signals and (un)register listeners.
//
// The hub neither owns nor tracks listeners: a listener must be unregistered,
// with no raise still reaching it, before it is destroyed.

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <memory>

class CBlock;
class CBlockIndex;
struct CBlockLocator;
class CConnman;
class CReserveScript;
class CTransaction;
class CValidationState;
class uint256;

// The listener interface. Every event has an empty default. Listeners are
// never deleted through this interface, so it has no virtual destructor.
class CValidationInterface
{
public:
    // New active tip; the fork point (the previous tip when nothing was
    // disconnected); whether initial block download is in progress.
    virtual void UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex* pindexFork, bool fInitialDownload) {}
    // A transaction; the connected block containing it, the new tip when its
    // block was disconnected, or null (memory-pool acceptance, conflicts);
    // its position in a connected block, else -1.
    virtual void SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock) {}
    // A locator of the active tip, as the chain state is written to disk.
    virtual void SetBestChain(const CBlockLocator& locator) {}
    virtual void UpdatedTransaction(const uint256& hash) {}
    // An inventory item a peer announced or asked for.
    virtual void Inventory(const uint256& hash) {}
    // The time of the last tip update seen by the peer logic, and the
    // connection manager through which to relay.
    virtual void ResendWalletTransactions(int64_t nBestBlockTime, CConnman* connman) {}
    virtual void BlockChecked(const CBlock& block, const CValidationState& state) {}
    // May set `script` to a reserved mining script.
    virtual void GetScriptForMining(boost::shared_ptr<CReserveScript>& script) {}
    virtual void ResetRequestCount(const uint256& hash) {}
    // A newly received block that passed its checks and extends the tip,
    // before it is written and connected.
    virtual void NewPoWValidBlock(const CBlockIndex* pindex, const std::shared_ptr<const CBlock>& block) {}
};

// The hub: one signal per event. Raisers call the members directly.
struct CMainSignals {
    boost::signals2::signal<void(const CBlockIndex*, const CBlockIndex*, bool)> UpdatedBlockTip;
    boost::signals2::signal<void(const CTransaction&, const CBlockIndex*, int)> SyncTransaction;
    boost::signals2::signal<void(const uint256&)> UpdatedTransaction;
    boost::signals2::signal<void(const CBlockLocator&)> SetBestChain;
    boost::signals2::signal<void(const uint256&)> Inventory;
    boost::signals2::signal<void(int64_t, CConnman*)> ResendWalletTransactions;
    boost::signals2::signal<void(const CBlock&, const CValidationState&)> BlockChecked;
    boost::signals2::signal<void(boost::shared_ptr<CReserveScript>&)> GetScriptForMining;
    // Connected for every listener; nothing raises it.
    boost::signals2::signal<void(const uint256&)> ResetRequestCount;
    boost::signals2::signal<void(const CBlockIndex*, const std::shared_ptr<const CBlock>&)> NewPoWValidBlock;
};

// The process-wide hub, alive from static initialisation to exit.
CMainSignals& GetMainSignals();

// Connects the listener to every signal, after the existing handlers. There
// is no duplicate check: registering twice delivers every event twice. A null
// listener is ignored.
void RegisterValidationInterface(CValidationInterface* pwalletIn);

// Removes every connection of this listener (both, if it was registered
// twice). Other listeners, and unknown or null pointers, change nothing.
void UnregisterValidationInterface(CValidationInterface* pwalletIn);

// Removes every connection of every signal, whoever made it.
void UnregisterAllValidationInterfaces();

#endif // VESTRALON_VALIDATIONINTERFACE_H
