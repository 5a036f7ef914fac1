// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Account books: move (an internal transfer between accounts, booked as a
// pair of accounting entries) and listaccounts.

#include <rpc/rpcwallet.h>

#include <node/validation.h>
#include <rpc/parameters.h>
#include <rpc/server.h>
#include <script/ismine.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <list>
#include <map>
#include <stdexcept>

// Balances build up in one map over three passes: a zero row for the label of each matching
// address, then the wallet's transactions, then the accounting entries. A name that first turns up
// in a later pass gets its row there, since operator[] starts a missing balance at zero.
UniValue listaccounts(const JSONRPCRequest& request)
{
    // This check comes first because the lock below dereferences pwalletMain.
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 2)
        throw std::runtime_error(
            "listaccounts ( minconf include_watchonly)\n"
            "\nDEPRECATED. Returns Object that has account names as keys, account balances as values.\n"
            "\nArguments:\n"
            "1. minconf             (numeric, optional, default=1) Only include transactions with at least this many confirmations\n"
            "2. include_watchonly   (bool, optional, default=false) Include balances in watch-only addresses (see 'importaddress')\n"
            "\nResult:\n"
            "{                      (json object where keys are account names, and values are numeric balances\n"
            "  \"account\": x.xxx,  (numeric) The property name is the account name, and the value is the total balance for the account.\n"
            "  ...\n"
            "}\n"
            "\nExamples:\n"
            "\nList account balances where there at least 1 confirmation\n" +
            HelpExampleCli("listaccounts", "") +
            "\nList account balances including zero confirmation transactions\n" +
            HelpExampleCli("listaccounts", "0") +
            "\nList account balances for 6 or more confirmations\n" +
            HelpExampleCli("listaccounts", "6") +
            "\nAs json rpc call\n" +
            HelpExampleRpc("listaccounts", "6"));

    // cs_main is taken before the wallet's lock, as in the other handlers here; taking them the
    // other way round elsewhere could deadlock. Both stay held to the end because the loops walk
    // the wallet's containers by reference.
    LOCK2(cs_main, pwalletMain->cs_wallet);

    // The minimum depth applies to receipts only; sends, fees and accounting entries count
    // whatever its value.
    int nMinDepth = 1;
    if (request.params.size() > 0) nMinDepth = request.params[0].get_int();
    isminefilter includeWatchonly = ISMINE_SPENDABLE;
    if (request.params.size() > 1 && request.params[1].get_bool())
        includeWatchonly = includeWatchonly | ISMINE_WATCH_ONLY;

    std::map<std::string, CAmount> mapAccountBalances;
    // Seeding gives an account without transactions a row of zero. The plain assignment is correct
    // only ahead of the sums: run later, it would wipe balances already added up. Addresses
    // sharing a name share one row.
    for (const auto& entry : pwalletMain->mapAddressBook) {
        // The result of IsMine is a bit mask, so an address that is only watched gets no row here
        // unless include_watchonly was given.
        if (IsMine(*pwalletMain, entry.first) & includeWatchonly) // This address belongs to me
            mapAccountBalances[entry.second.name] = 0;
    }

    for (const auto& item : pwalletMain->mapWallet) {
        const CWalletTx& wtx = item.second;
        CAmount nFee;
        std::string strSentAccount;
        std::list<COutputEntry> listReceived;
        std::list<COutputEntry> listSent;
        int nDepth = wtx.GetDepthInMainChain();
        // Immature coinbase transactions and those with a negative depth are passed over entirely,
        // so their sends and fees are not debited either.
        if (wtx.GetBlocksToMaturity() > 0 || nDepth < 0) continue;
        wtx.GetAmounts(listReceived, listSent, nFee, strSentAccount, includeWatchonly);
        // Debits apply from depth 0, while credits wait for nMinDepth. With minconf 1, an
        // unconfirmed transaction with 3 in listSent, a fee of 0.1 and 1 in listReceived lowers
        // strSentAccount by 3.1 at once; the 1 is credited only when the transaction reaches depth
        // 1.
        mapAccountBalances[strSentAccount] -= nFee;
        for (const COutputEntry& s : listSent) mapAccountBalances[strSentAccount] -= s.amount;
        if (nDepth >= nMinDepth) {
            for (const COutputEntry& r : listReceived) {
                // The lookup uses find because operator[] would insert an entry into the wallet's
                // address book. A receipt at a destination missing from the book is credited to
                // the default account "".
                const auto mi = pwalletMain->mapAddressBook.find(r.destination);
                if (mi != pwalletMain->mapAddressBook.end())
                    mapAccountBalances[mi->second.name] += r.amount;
                else
                    mapAccountBalances[""] += r.amount;
            }
        }
    }

    // The amounts are signed and simply added, so a debit has to be stored as a negative number.
    // Entries of -2 for one account and +2 for another shift 2 between the rows and leave their
    // total unchanged.
    for (const CAccountingEntry& entry : pwalletMain->listAccountingEntries)
        mapAccountBalances[entry.strAccount] += entry.nCreditDebit;

    UniValue ret(UniValue::VOBJ);
    // The map is ordered by name, so the rows come out sorted, with "" ahead of the others when
    // present. Zero and negative balances are listed too.
    for (const auto& accountBalance : mapAccountBalances)
        ret.pushKV(accountBalance.first, ValueFromAmount(accountBalance.second));
    return ret;
}

// The handler checks the arguments and leaves the booking to AccountMove; listaccounts later picks
// up the resulting accounting entries.
UniValue movecmd(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 3 || request.params.size() > 5)
        throw std::runtime_error(
            "move \"fromaccount\" \"toaccount\" amount ( minconf \"comment\" )\n"
            "\nDEPRECATED. Move a specified amount from one account in your wallet to another.\n"
            "\nArguments:\n"
            "1. \"fromaccount\"   (string, required) The name of the account to move funds from. May be the default account using \"\".\n"
            "2. \"toaccount\"     (string, required) The name of the account to move funds to. May be the default account using \"\".\n"
            "3. amount            (numeric) Quantity of VT to move between accounts.\n"
            "4. (dummy)           (numeric, optional) Ignored. Remains for backward compatibility.\n"
            "5. \"comment\"       (string, optional) An optional comment, stored in the wallet only.\n"
            "\nResult:\n"
            "true|false           (boolean) true if successful.\n"
            "\nExamples:\n"
            "\nMove 0.01 VT from the default account to the account named tabby\n" +
            HelpExampleCli("move", "\"\" \"tabby\" 0.01") +
            "\nMove 0.01 VT timotei to akiko with a comment and funds have 6 confirmations\n" +
            HelpExampleCli("move", "\"timotei\" \"akiko\" 0.01 6 \"happy birthday!\"") +
            "\nAs a json rpc call\n" +
            HelpExampleRpc("move", "\"timotei\", \"akiko\", 0.01, 6, \"happy birthday!\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // The arguments are all parsed before AccountMove runs, so a malformed one throws while the
    // books are still untouched.
    std::string strFrom = AccountFromValue(request.params[0]);
    std::string strTo = AccountFromValue(request.params[1]);
    CAmount nAmount = AmountFromValue(request.params[2]);
    // Zero would move nothing, and a negative amount would turn the transfer round and take funds
    // from the destination account.
    if (nAmount <= 0) throw JSONRPCError(RPC_ERR_TYPE, "Invalid amount for send");
    // The fourth argument is read only so that a mistyped one is refused.
    if (request.params.size() > 3) (void)request.params[3].get_int();
    // An omitted comment is passed on as an empty string.
    std::string strComment;
    if (request.params.size() > 4) strComment = request.params[4].get_str();

    // A failed booking becomes an RPC error rather than a false result, so a caller that gets a
    // value back gets true.
    if (!pwalletMain->AccountMove(strFrom, strTo, nAmount, strComment))
        throw JSONRPCError(RPC_ERR_DATABASE, "database error");

    return true;
}
