// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Balances and received amounts: getbalance, getunconfirmedbalance,
// getreceivedbyaddress and getreceivedbyaccount. Read-only; none needs the
// wallet unlocked.

#include <rpc/rpcwallet.h>

#include <common/base58.h>
#include <node/validation.h>
#include <rpc/server.h>
#include <script/ismine.h>
#include <script/standard.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <list>
#include <set>
#include <stdexcept>

namespace {

// The sum of the outputs of the wallet's final, non-coinbase transactions
// at depth nMinDepth or more that fMatch accepts.
template <typename Match>
CAmount SumReceived(int nMinDepth, Match fMatch)
{
    // Nothing is ever subtracted, so this is a running total of receipts and not a balance: an
    // output still counts after it has been spent. The callers hold cs_main and the wallet's lock,
    // which the depth lookups and the walk over mapWallet depend on.
    CAmount nAmount = 0;
    for (const auto& item : pwalletMain->mapWallet) {
        const CWalletTx& wtx = item.second;
        // Mined coins are left out at any depth, mature or not, so these totals can be lower than
        // what getbalance counts for the same wallet.
        if (wtx.IsCoinBase() || !CheckFinalTx(*wtx.tx)) continue;
        // Transactions with a negative depth have no test of their own; with a minimum of 0 or
        // more this comparison drops them. A minimum of 0 lets unconfirmed ones in.
        if (wtx.GetDepthInMainChain() < nMinDepth) continue;
        // Each output is judged separately. A transaction with matching outputs of 1 and 2 and a
        // third of 5 that does not match adds 3.
        for (const CTxOut& txout : wtx.tx->vout)
            if (fMatch(txout)) nAmount += txout.nValue;
    }
    return nAmount;
}

// The whole-wallet total of getbalance "*": confirmed receipts less every
// send and fee, from the transactions' own entries (accounting entries are
// left out).
CAmount ComputedWalletTotal(int nMinDepth, const isminefilter& filter)
{
    // The sum is recomputed from all wallet transactions on every call, so its cost grows with the
    // wallet's history.
    CAmount nBalance = 0;
    for (const auto& item : pwalletMain->mapWallet) {
        const CWalletTx& wtx = item.second;
        const int nDepth = wtx.GetDepthInMainChain();
        // A transaction that is not final, not yet mature or at a negative depth is skipped as a
        // whole, so it neither adds nor subtracts. Coinbase transactions do count once mature,
        // unlike in SumReceived.
        if (!CheckFinalTx(*wtx.tx) || wtx.GetBlocksToMaturity() > 0 || nDepth < 0) continue;

        CAmount allFee;
        std::string strSentAccount;
        std::list<COutputEntry> listReceived;
        std::list<COutputEntry> listSent;
        // GetAmounts fills the fee, both lists and the sending account. The account is not used
        // here because the total covers the whole wallet.
        wtx.GetAmounts(listReceived, listSent, allFee, strSentAccount, filter);
        // Only receipts wait for the minimum depth; sends and fees below count from depth 0. With
        // minconf 6, receipts of 10 at depth 8 and 5 at depth 3, and an unconfirmed send of 2 with
        // a fee of 0.1, the total is 10 - 2 - 0.1 = 7.9. The result can be negative when recent
        // receipts have funded the sends.
        if (nDepth >= nMinDepth) {
            for (const COutputEntry& r : listReceived) nBalance += r.amount;
        }
        for (const COutputEntry& s : listSent) nBalance -= s.amount;
        nBalance -= allFee;
    }
    return nBalance;
}

} // namespace

// Three different calculations answer this command: the wallet's own GetBalance without arguments,
// ComputedWalletTotal for "*", and GetAccountBalance for a named account. Their results need not
// agree, so a change to one does not carry over to the others.
UniValue getbalance(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 3)
        throw std::runtime_error(
            "getbalance ( \"account\" minconf include_watchonly )\n"
            "\nIf account is not specified, returns the server's total available balance.\n"
            "If account is specified (DEPRECATED), returns the balance in the account.\n"
            "Note that the account \"\" is not the same as leaving the parameter out.\n"
            "The server total may be different to the balance in the default \"\" account.\n"
            "\nArguments:\n"
            "1. \"account\"         (string, optional) DEPRECATED. The account string may be given as a\n"
            "                     specific account name to find the balance associated with wallet keys in\n"
            "                     a named account, or as the empty string (\"\") to find the balance\n"
            "                     associated with wallet keys not in any named account, or as \"*\" to find\n"
            "                     the balance associated with all wallet keys regardless of account.\n"
            "2. minconf           (numeric, optional, default=1) Only include transactions confirmed at least this many times.\n"
            "3. include_watchonly (bool, optional, default=false) Also include balance in watch-only addresses (see 'importaddress')\n"
            "\nResult:\n"
            "amount              (numeric) The total amount in VT received for this account.\n"
            "\nExamples:\n"
            "\nThe total amount in the wallet\n" +
            HelpExampleCli("getbalance", "") + "\nThe total amount in the wallet at least 5 blocks confirmed\n" +
            HelpExampleCli("getbalance", "\"*\" 6") + "\nAs a json rpc call\n" +
            HelpExampleRpc("getbalance", "\"*\", 6"));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // This path returns before minconf and the watch-only filter are read, so neither has any
    // influence on it.
    if (request.params.size() == 0) return ValueFromAmount(pwalletMain->GetBalance());

    int nMinDepth = 1;
    if (request.params.size() > 1) nMinDepth = request.params[1].get_int();
    // The filter is a bit mask: spendable outputs are always included and watch-only ones are
    // added on request.
    isminefilter filter = ISMINE_SPENDABLE;
    if (request.params.size() > 2 && request.params[2].get_bool()) filter = filter | ISMINE_WATCH_ONLY;

    // The "*" has to be caught before AccountFromValue, because here it means every account and is
    // not a name. The first argument must be a string: get_str throws on other types, including
    // null, so minconf cannot be given while skipping the account.
    if (request.params[0].get_str() == "*") return ValueFromAmount(ComputedWalletTotal(nMinDepth, filter));

    std::string strAccount = AccountFromValue(request.params[0]);
    return ValueFromAmount(pwalletMain->GetAccountBalance(strAccount, nMinDepth, filter));
}

// The figure covers the whole wallet and comes straight from it; there is no account, depth or
// watch-only choice.
UniValue getunconfirmedbalance(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 0)
        throw std::runtime_error(
            "getunconfirmedbalance\n"
            "Returns the server's total unconfirmed balance\n");

    LOCK2(cs_main, pwalletMain->cs_wallet);

    return ValueFromAmount(pwalletMain->GetUnconfirmedBalance());
}

// The address is turned into its output script once, and SumReceived then counts the outputs
// carrying exactly that script.
UniValue getreceivedbyaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "getreceivedbyaddress \"address\" ( minconf )\n"
            "\nReturns the total amount received by the given address in transactions with at least minconf confirmations.\n"
            "\nArguments:\n"
            "1. \"address\"         (string, required) The vestralon address for transactions.\n"
            "2. minconf             (numeric, optional, default=1) Only include transactions confirmed at least this many times.\n"
            "\nResult:\n"
            "amount   (numeric) The total amount in VT received at this address.\n"
            "\nExamples:\n"
            "\nThe amount from transactions with at least 1 confirmation\n" +
            HelpExampleCli("getreceivedbyaddress", "\"address\"") +
            "\nThe amount including unconfirmed transactions, zero confirmations\n" +
            HelpExampleCli("getreceivedbyaddress", "\"address\" 0") +
            "\nThe amount with at least 6 confirmations\n" + HelpExampleCli("getreceivedbyaddress", "\"address\" 6") +
            "\nAs a json rpc call\n" + HelpExampleRpc("getreceivedbyaddress", "\"address\", 6"));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    CKorvaneAddress address(request.params[0].get_str());
    if (!address.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address");
    // Comparing scripts is stricter than comparing destinations. An output paying the same key
    // through a bare public key script has a different script and is not counted here, whereas
    // getreceivedbyaccount would resolve it to the same key.
    const CScript scriptPubKey = GetScriptForDestination(address.Get());
    // A valid address that is not the wallet's gives 0 rather than an error, so a zero does not
    // show that the address belongs to this wallet.
    if (!IsMine(*pwalletMain, scriptPubKey)) return ValueFromAmount(0);

    int nMinDepth = 1;
    if (request.params.size() > 1) nMinDepth = request.params[1].get_int();

    // The lambda captures the script by reference, which holds because SumReceived finishes with
    // it before this function returns.
    return ValueFromAmount(
        SumReceived(nMinDepth, [&](const CTxOut& txout) { return txout.scriptPubKey == scriptPubKey; }));
}

// The account is first resolved to its set of addresses, and outputs are then matched by
// destination rather than by script as in getreceivedbyaddress.
UniValue getreceivedbyaccount(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "getreceivedbyaccount \"account\" ( minconf )\n"
            "\nDEPRECATED. Returns the total amount received by addresses with <account> in transactions with at least [minconf] confirmations.\n"
            "\nArguments:\n"
            "1. \"account\"      (string, required) The selected account, may be the default account using \"\".\n"
            "2. minconf          (numeric, optional, default=1) Only include transactions confirmed at least this many times.\n"
            "\nResult:\n"
            "amount              (numeric) The total amount in VT received for this account.\n"
            "\nExamples:\n"
            "\nAmount received by the default account with at least 1 confirmation\n" +
            HelpExampleCli("getreceivedbyaccount", "\"\"") +
            "\nAmount received at the tabby account including unconfirmed amounts with zero confirmations\n" +
            HelpExampleCli("getreceivedbyaccount", "\"tabby\" 0") +
            "\nThe amount with at least 6 confirmations\n" + HelpExampleCli("getreceivedbyaccount", "\"tabby\" 6") +
            "\nAs a json rpc call\n" + HelpExampleRpc("getreceivedbyaccount", "\"tabby\", 6"));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    int nMinDepth = 1;
    if (request.params.size() > 1) nMinDepth = request.params[1].get_int();

    std::string strAccount = AccountFromValue(request.params[0]);
    // The set is fetched once, before the scan, so each output costs only a lookup. An account
    // without addresses gives an empty set and hence a total of 0.
    const std::set<CTxDestination> setAddress = pwalletMain->GetAccountAddresses(strAccount);

    return ValueFromAmount(SumReceived(nMinDepth, [&](const CTxOut& txout) {
        CTxDestination address;
        // The order of the tests matters: ExtractDestination fills address, and the other two may
        // read it only after it has succeeded. An output without a single recognisable destination
        // is therefore skipped. IsMine keeps out addresses that are filed under the account but
        // are not the wallet's; being unmasked, it lets watch-only ones count.
        return ExtractDestination(txout.scriptPubKey, address) && IsMine(*pwalletMain, address) &&
               setAddress.count(address);
    }));
}
