// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/validationinterface.h>

#include <boost/bind/bind.hpp>

using namespace boost::placeholders;

// Connects listeners to validation events through one process-wide set of signals. Code that
// raises events gets the set from GetMainSignals; registering a listener ties ten of its methods
// to the signals of the same names, and unregistering undoes this for one listener or for all.
// Only the raw pointer is stored, so a listener must stay alive while it is connected. A new
// signal needs a line in each of the three functions below.
static CMainSignals g_signals;

// Hands out a reference, not a copy, so that events fired by callers reach the handlers connected
// here.
CMainSignals& GetMainSignals()
{
    return g_signals;
}

// Handlers are boost::bind objects of the listener's method and pointer, not
// lambdas: bind objects compare equal when they bind the same method to the
// same pointer, which is what lets UnregisterValidationInterface find every
// connection of one listener (signals2's disconnect removes all matches).

void RegisterValidationInterface(CValidationInterface* pwalletIn)
{
    // A null listener is ignored, but a repeated one is not detected: registered twice, it gets
    // every event twice, until a single unregister removes both connections.
    if (pwalletIn == nullptr) return;
    // The placeholders forward the signal's arguments in order; their number has to fit the
    // method, and the disconnect call has to repeat them exactly.
    g_signals.UpdatedBlockTip.connect(boost::bind(&CValidationInterface::UpdatedBlockTip, pwalletIn, _1, _2, _3));
    g_signals.SyncTransaction.connect(boost::bind(&CValidationInterface::SyncTransaction, pwalletIn, _1, _2, _3));
    g_signals.UpdatedTransaction.connect(boost::bind(&CValidationInterface::UpdatedTransaction, pwalletIn, _1));
    g_signals.SetBestChain.connect(boost::bind(&CValidationInterface::SetBestChain, pwalletIn, _1));
    g_signals.Inventory.connect(boost::bind(&CValidationInterface::Inventory, pwalletIn, _1));
    g_signals.ResendWalletTransactions.connect(boost::bind(&CValidationInterface::ResendWalletTransactions, pwalletIn, _1, _2));
    g_signals.BlockChecked.connect(boost::bind(&CValidationInterface::BlockChecked, pwalletIn, _1, _2));
    g_signals.GetScriptForMining.connect(boost::bind(&CValidationInterface::GetScriptForMining, pwalletIn, _1));
    g_signals.ResetRequestCount.connect(boost::bind(&CValidationInterface::ResetRequestCount, pwalletIn, _1));
    g_signals.NewPoWValidBlock.connect(boost::bind(&CValidationInterface::NewPoWValidBlock, pwalletIn, _1, _2));
}

void UnregisterValidationInterface(CValidationInterface* pwalletIn)
{
    if (pwalletIn == nullptr) return;
    // A bind that differs from its counterpart above in method or placeholders would match nothing
    // and silently leave the handler connected. For a listener that was never registered, these
    // calls have no effect.
    g_signals.ResetRequestCount.disconnect(boost::bind(&CValidationInterface::ResetRequestCount, pwalletIn, _1));
    g_signals.GetScriptForMining.disconnect(boost::bind(&CValidationInterface::GetScriptForMining, pwalletIn, _1));
    g_signals.BlockChecked.disconnect(boost::bind(&CValidationInterface::BlockChecked, pwalletIn, _1, _2));
    g_signals.ResendWalletTransactions.disconnect(boost::bind(&CValidationInterface::ResendWalletTransactions, pwalletIn, _1, _2));
    g_signals.Inventory.disconnect(boost::bind(&CValidationInterface::Inventory, pwalletIn, _1));
    g_signals.SetBestChain.disconnect(boost::bind(&CValidationInterface::SetBestChain, pwalletIn, _1));
    g_signals.UpdatedTransaction.disconnect(boost::bind(&CValidationInterface::UpdatedTransaction, pwalletIn, _1));
    g_signals.SyncTransaction.disconnect(boost::bind(&CValidationInterface::SyncTransaction, pwalletIn, _1, _2, _3));
    g_signals.UpdatedBlockTip.disconnect(boost::bind(&CValidationInterface::UpdatedBlockTip, pwalletIn, _1, _2, _3));
    // signals2 does not wait for a handler already running in another thread, so returning from
    // here does not by itself prove that the listener is idle and can be destroyed.
    g_signals.NewPoWValidBlock.disconnect(boost::bind(&CValidationInterface::NewPoWValidBlock, pwalletIn, _1, _2));
}

void UnregisterAllValidationInterfaces()
{
    // Clears by signal, not by listener, so handlers that were connected directly through
    // GetMainSignals go as well.
    g_signals.ResetRequestCount.disconnect_all_slots();
    g_signals.GetScriptForMining.disconnect_all_slots();
    g_signals.BlockChecked.disconnect_all_slots();
    g_signals.ResendWalletTransactions.disconnect_all_slots();
    g_signals.Inventory.disconnect_all_slots();
    g_signals.SetBestChain.disconnect_all_slots();
    g_signals.UpdatedTransaction.disconnect_all_slots();
    g_signals.SyncTransaction.disconnect_all_slots();
    g_signals.UpdatedBlockTip.disconnect_all_slots();
    g_signals.NewPoWValidBlock.disconnect_all_slots();
}
