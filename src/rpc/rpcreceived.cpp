// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Where the wallet's coins came from and how its addresses belong together:
// listreceivedbyaddress and listreceivedbyaccount over one tally of
// received outputs, and listaddressgroupings.

#include <common/base58.h>
#include <node/validation.h>
#include <rpc/jsonrpc.h>
#include <rpc/parameters.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// What one address (or, for accounts, one name) received.
struct tallyitem {
    // Starts at zero so that an entry freshly created by a map's operator[] can be added to at
    // once.
    CAmount nAmount = 0;
    // INT_MAX is the neutral start for std::min: the first real depth always replaces it, and
    // merging an empty tally into another leaves the other's depth alone.
    int nConf = INT_MAX;         // the lowest depth seen; INT_MAX: nothing tallied
    // Filled only in the per-address tally; the account sums leave it empty because account rows
    // carry no txids.
    std::vector<uint256> txids;  // one per tallied output
    // Sticky: one watch-only output marks the whole row, whatever else was tallied with it.
    bool fIsWatchonly = false;
};

// Turns the INT_MAX marker into 0 for output, so a row without receipts shows 0 confirmations
// rather than 2147483647. Real depths pass through unchanged.
int ReportedConfirmations(int nConf) { return nConf == INT_MAX ? 0 : nConf; }

// The rows of listreceivedbyaddress (fByAccounts false) or
// listreceivedbyaccount (true). Only address-book entries are reported;
// receipts of owned destinations without an entry are tallied but never
// shown. Caller holds cs_main and cs_wallet.
UniValue ListReceived(const UniValue& params, bool fByAccounts)
{
    // For each of the three arguments an explicit null counts as absent, so a caller can keep the
    // default minconf and still set a later argument.
    int nMinDepth = 1;
    if (params.size() > 0 && !params[0].isNull()) nMinDepth = params[0].get_int();
    bool fIncludeEmpty = false;
    if (params.size() > 1 && !params[1].isNull()) fIncludeEmpty = params[1].get_bool();
    isminefilter filter = ISMINE_SPENDABLE;
    if (params.size() > 2 && !params[2].isNull() && params[2].get_bool()) filter = ISMINE_ALL;

    // First pass: every qualifying output is summed by address, before the address book is
    // consulted. The second pass looks up with the same key type built from a destination, so the
    // two sides match.
    std::map<CKorvaneAddress, tallyitem> mapTally;
    for (const auto& item : pwalletMain->mapWallet) {
        const CWalletTx& wtx = item.second;
        if (wtx.IsCoinBase() || !CheckFinalTx(*wtx.tx)) continue;
        const int nDepth = wtx.GetDepthInMainChain();
        // The bound is inclusive. With the default of 1 a transaction at depth 0 is left out; with
        // minconf 0 it is counted.
        if (nDepth < nMinDepth) continue;

        for (const CTxOut& txout : wtx.tx->vout) {
            CTxDestination address;
            // Scripts from which no single destination can be extracted have no address to be
            // credited to, so they are passed over.
            if (!ExtractDestination(txout.scriptPubKey, address)) continue;
            const isminetype mine = ::IsMine(*pwalletMain, address);
            // A bit test: with the default filter an output that is only watch-only shares no bit
            // with it and is dropped; ISMINE_ALL lets both kinds through.
            if (!(mine & filter)) continue;
            // Creates the entry on first use, so an address is in mapTally only if at least one
            // output passed all the checks above. The lookup in the second pass relies on this.
            tallyitem& tally = mapTally[CKorvaneAddress(address)];
            tally.nAmount += txout.nValue;
            // Outputs at depths 10 and 3 give 3, the depth of the most recent payment.
            tally.nConf = std::min(tally.nConf, nDepth);
            // Runs per output, so a transaction paying the same address twice puts its id in the
            // list twice.
            tally.txids.push_back(wtx.GetHash());
            if (mine & ISMINE_WATCH_ONLY) tally.fIsWatchonly = true;
        }
    }

    UniValue ret(UniValue::VARR);
    // Used only when fByAccounts is set. Being a sorted map, it also fixes the order of the
    // account rows by name.
    std::map<std::string, tallyitem> mapAccountTally;
    for (const auto& item : pwalletMain->mapAddressBook) {
        const CKorvaneAddress address(item.first);
        const std::string& strAccount = item.second.name;
        auto it = mapTally.find(address);
        // Skipping here also keeps an account out of mapAccountTally when none of its addresses
        // received anything, so include_empty governs both listings.
        if (it == mapTally.end() && !fIncludeEmpty) continue;
        // One shared, unchanging tally stands in for addresses without receipts, which lets the
        // next line bind a reference in either case without copying the txid list.
        static const tallyitem empty;
        const tallyitem& tally = it == mapTally.end() ? empty : it->second;

        if (fByAccounts) {
            // Addresses with the same address-book name merge here. Amounts 2 and 5 at depths 8
            // and 4 become 7 at depth 4; a third address without receipts would add 0 and leave
            // the depth at 4.
            tallyitem& account = mapAccountTally[strAccount];
            account.nAmount += tally.nAmount;
            account.nConf = std::min(account.nConf, tally.nConf);
            account.fIsWatchonly |= tally.fIsWatchonly;
            // No row is emitted yet, since a later address may still belong to the same account.
            continue;
        }
        UniValue obj(UniValue::VOBJ);
        if (tally.fIsWatchonly) obj.pushKV("involvesWatchonly", true);
        obj.pushKV("address", address.ToString());
        obj.pushKV("account", strAccount);
        obj.pushKV("amount", ValueFromAmount(tally.nAmount));
        obj.pushKV("confirmations", ReportedConfirmations(tally.nConf));
        obj.pushKV("label", strAccount);
        UniValue transactions(UniValue::VARR);
        for (const uint256& txid : tally.txids) transactions.push_back(txid.GetHex());
        obj.pushKV("txids", transactions);
        ret.push_back(obj);
    }

    // Runs once all addresses are merged. For the per-address listing the map is empty and this
    // loop adds nothing.
    for (const auto& item : mapAccountTally) {
        UniValue obj(UniValue::VOBJ);
        if (item.second.fIsWatchonly) obj.pushKV("involvesWatchonly", true);
        obj.pushKV("account", item.first);
        obj.pushKV("amount", ValueFromAmount(item.second.nAmount));
        obj.pushKV("confirmations", ReportedConfirmations(item.second.nConf));
        ret.push_back(obj);
    }
    return ret;
}

// Shared by both help texts. The numbering must stay in step with the positions ListReceived reads
// from params.
const char* const HELP_RECEIVED_ARGS =
    "\nArguments:\n"
    "1. minconf           (numeric, optional, default=1) The minimum number of confirmations before payments are included.\n"
    "2. include_empty     (bool, optional, default=false) Whether to include entries that haven't received any payments.\n"
    "3. include_watchonly (bool, optional, default=false) Whether to include watch-only addresses (see 'importaddress').\n";

} // namespace

UniValue listreceivedbyaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    // A fourth argument is answered with the help text, so ListReceived sees at most three.
    if (request.fHelp || request.params.size() > 3)
        throw std::runtime_error(
            std::string("listreceivedbyaddress ( minconf include_empty include_watchonly)\n"
                        "\nList the amounts received by the addresses of the address book (coinbases aside).\n") +
            HELP_RECEIVED_ARGS +
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"involvesWatchonly\" : true,        (bool) Only when a watch-only output was tallied\n"
            "    \"address\" : \"receivingaddress\",  (string) The receiving address\n"
            "    \"account\" : \"accountname\",       (string) The account of the receiving address\n"
            "    \"amount\" : x.xxx,                  (numeric) The total amount in VT received by the address\n"
            "    \"confirmations\" : n,               (numeric) The number of confirmations of the most recent\n"
            "                                         transaction included\n"
            "    \"label\" : \"label\",               (string) The address-book label of the address\n"
            "    \"txids\": [\"txid\",...]            (array) The ids of the transactions paying the address,\n"
            "                                         once per output\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listreceivedbyaddress", "") + HelpExampleCli("listreceivedbyaddress", "6 true") +
            HelpExampleRpc("listreceivedbyaddress", "6, true, true"));

    // Held until the rows are built, as ListReceived requires. All three commands take cs_main
    // before cs_wallet; keep that order, since mixed orders can deadlock.
    LOCK2(cs_main, pwalletMain->cs_wallet);
    return ListReceived(request.params, false);
}

UniValue listreceivedbyaccount(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 3)
        throw std::runtime_error(
            std::string("listreceivedbyaccount ( minconf include_empty include_watchonly)\n"
                        "\nList the amounts received by account: the sums over the addresses of each\n"
                        "address-book name (coinbases aside).\n") +
            HELP_RECEIVED_ARGS +
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"involvesWatchonly\" : true,   (bool) Only when a watch-only output was tallied\n"
            "    \"account\" : \"accountname\",  (string) The account name\n"
            "    \"amount\" : x.xxx,             (numeric) The total amount in VT received by the account\n"
            "    \"confirmations\" : n           (numeric) The number of confirmations of the most recent\n"
            "                                    transaction included\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listreceivedbyaccount", "") + HelpExampleCli("listreceivedbyaccount", "6 true") +
            HelpExampleRpc("listreceivedbyaccount", "6, true, true"));

    // Same locks as for the address listing; only the flag differs, so both commands count the
    // same outputs.
    LOCK2(cs_main, pwalletMain->cs_wallet);
    return ListReceived(request.params, true);
}

UniValue listaddressgroupings(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp)
        throw std::runtime_error(
            "listaddressgroupings\n"
            "\nLists groups of addresses whose common ownership has been made public by their use\n"
            "together as inputs or as change in past transactions.\n"
            "\nResult:\n"
            "[\n"
            "  [\n"
            "    [\n"
            "      \"address\",            (string) The address\n"
            "      amount,               (numeric) The amount in VT\n"
            "      \"account\"             (string, optional) The account, when the address has one\n"
            "    ]\n"
            "    ,...\n"
            "  ]\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listaddressgroupings", "") + HelpExampleRpc("listaddressgroupings", ""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // Fetched once, under the same locks as the groupings, so that amounts and groups describe the
    // same wallet state.
    const std::map<CTxDestination, CAmount> balances = pwalletMain->GetAddressBalances();
    UniValue jsonGroupings(UniValue::VARR);
    for (const std::set<CTxDestination>& grouping : pwalletMain->GetAddressGroupings()) {
        UniValue jsonGrouping(UniValue::VARR);
        for (const CTxDestination& address : grouping) {
            UniValue addressInfo(UniValue::VARR);
            addressInfo.push_back(CKorvaneAddress(address).ToString());
            // An address can be in a group without having an entry in the balances; it is then
            // listed with amount 0.
            auto balance = balances.find(address);
            addressInfo.push_back(ValueFromAmount(balance == balances.end() ? 0 : balance->second));
            auto book = pwalletMain->mapAddressBook.find(address);
            // The third element is present only for addresses in the address book, so callers must
            // expect arrays of two or three elements. find is used because operator[] would insert
            // an entry for each unknown address.
            if (book != pwalletMain->mapAddressBook.end()) addressInfo.push_back(book->second.name);
            jsonGrouping.push_back(addressInfo);
        }
        jsonGroupings.push_back(jsonGrouping);
    }
    return jsonGroupings;
}
