// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's history entries and the three commands that list them:
// listtransactions (a page of the ordered history), listsinceblock
// (everything newer than a block) and gettransaction (one transaction).

#include <rpc/rpchistory.h>

#include <common/base58.h>
#include <common/core_io.h>
#include <node/chain.h>
#include <node/policy/rbf.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/blockchain.h>
#include <rpc/jsonrpc.h>
#include <rpc/parameters.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <stdexcept>
#include <vector>

// Turns wallet transactions and accounting moves into flat JSON entries and serves them through
// three commands. ListTransactions splits one transaction into send and receive entries, using
// MaybePushAddress for the address and, in the long form, WalletTxToJSON for the shared
// description; AcentryToJSON makes the entry of a move. listtransactions walks the ordered history
// backwards and cuts out a page, listsinceblock filters the wallet map by depth, and
// gettransaction joins totals, description and details for one id. The commands take cs_main and
// then pwalletMain->cs_wallet before reading, and the helpers rely on those locks.
void MaybePushAddress(UniValue& entry, const CTxDestination& dest)
{
    CKorvaneAddress addr;
    if (addr.Set(dest, CChainParams::SCRIPT_ADDRESS2)) entry.pushKV("address", addr.ToString());
}

// The depth read at the start decides which keys appear, so a reader cannot count on a fixed set.
// ListTransactions calls this for each entry in the long form, so two entries of one transaction
// repeat the same description.
void WalletTxToJSON(const CWalletTx& wtx, UniValue& entry)
{
    const int confirms = wtx.GetDepthInMainChain();
    entry.pushKV("confirmations", confirms);
    if (wtx.IsCoinBase()) entry.pushKV("generated", true);
    // At depth 3 the block keys are written. At 0, or at a negative depth from a conflict, no
    // active block holds the transaction, so the trust flag is given instead.
    if (confirms > 0) {
        entry.pushKV("blockhash", wtx.hashContainingBlock.GetHex());
        entry.pushKV("blockindex", wtx.nPosInBlock);
        // A positive depth means the block is in the active chain, so the
        // index holds it.
        entry.pushKV("blocktime", mapBlockIndex.at(wtx.hashContainingBlock)->GetBlockTime());
    } else {
        entry.pushKV("trusted", wtx.IsTrusted());
    }
    const uint256 hash = wtx.GetHash();
    entry.pushKV("txid", hash.GetHex());
    UniValue conflicts(UniValue::VARR);
    for (const uint256& conflict : wtx.GetConflicts()) conflicts.push_back(conflict.GetHex());
    entry.pushKV("walletconflicts", conflicts);
    entry.pushKV("time", wtx.GetTxTime());
    entry.pushKV("timereceived", int64_t(wtx.nReceivedTime));

    // A confirmed transaction can no longer be replaced, whatever it signals.
    std::string rbfStatus = "no";
    // The pool's lock is taken here inside the cs_main and cs_wallet the caller already holds;
    // code holding mempool.cs must not take those two afterwards. A state that is neither unknown
    // nor replaceable leaves the preset "no".
    if (confirms <= 0) {
        LOCK(mempool.cs);
        const RBFTransactionState rbfState = IsRBFOptIn(*wtx.tx, mempool);
        if (rbfState == RBF_TRANSACTIONSTATE_UNKNOWN)
            rbfStatus = "unknown";
        else if (rbfState == RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125)
            rbfStatus = "yes";
    }
    entry.pushKV("qep125-replaceable", rbfStatus);

    for (const auto& item : wtx.mapValue) entry.pushKV(item.first, item.second);
}

// The address-book label of dest, when it has an entry.
static const std::string* AddressBookLabel(const CTxDestination& dest)
{
    // Uses find because operator[] would insert an entry for each unknown address. The pointer
    // returned leads into the map itself, so it is good only while cs_wallet is held and the entry
    // stays. Null means no entry, which differs from an entry with an empty name.
    auto it = pwalletMain->mapAddressBook.find(dest);
    return it == pwalletMain->mapAddressBook.end() ? nullptr : &it->second.name;
}

// GetAmounts sorts the outputs into sent and received under the ownership filter; the rest is
// selection by account and formatting. An output paid to a labelled address of the wallet's own
// can be in both lists and then gives two entries with the same vout, a negative send and a
// positive receive.
void ListTransactions(const CWalletTx& wtx, const std::string& strAccount, int nMinDepth, bool fLong,
                      UniValue& ret, const isminefilter& filter)
{
    CAmount nFee;
    std::string strSentAccount;
    std::list<COutputEntry> listReceived;
    std::list<COutputEntry> listSent;
    wtx.GetAmounts(listReceived, listSent, nFee, strSentAccount, filter);

    const bool fAllAccounts = (strAccount == "*");
    // When the transaction spends watch-only coins, every entry is marked. Otherwise an entry is
    // marked only if its own destination has the watch-only bit, which is why the lambda tests
    // with & and not for equality.
    const bool involvesWatchonly = wtx.IsFromMe(ISMINE_WATCH_ONLY);
    auto watchonly = [&](const CTxDestination& dest) {
        return involvesWatchonly || (::IsMine(*pwalletMain, dest) & ISMINE_WATCH_ONLY);
    };

    // All sends share the one account GetAmounts reported, so the account is tested once for the
    // whole list. nMinDepth is not looked at here: sends are listed at any depth, also for a
    // conflicted transaction.
    if (fAllAccounts || strAccount == strSentAccount) {
        for (const COutputEntry& s : listSent) {
            UniValue entry(UniValue::VOBJ);
            if (watchonly(s.destination)) entry.pushKV("involvesWatchonly", true);
            entry.pushKV("account", strSentAccount);
            MaybePushAddress(entry, s.destination);
            entry.pushKV("category", "send");
            // Amount and fee are negated so that money going out reads as negative. With outputs
            // of 3 and 2 and a fee of 0.1, the entries show -3 and -2, each with fee -0.1; the fee
            // belongs to the transaction, so adding it up over the entries counts it twice.
            entry.pushKV("amount", ValueFromAmount(-s.amount));
            if (const std::string* label = AddressBookLabel(s.destination)) entry.pushKV("label", *label);
            entry.pushKV("vout", s.outputIndex);
            entry.pushKV("fee", ValueFromAmount(-nFee));
            if (fLong) WalletTxToJSON(wtx, entry);
            entry.pushKV("abandoned", wtx.IsAbandoned());
            ret.push_back(entry);
        }
    }

    // With the nMinDepth of 0 that the commands here pass, a conflicted transaction at depth -1
    // stops at this point and shows just its sends.
    if (listReceived.empty() || wtx.GetDepthInMainChain() < nMinDepth) return;
    for (const COutputEntry& r : listReceived) {
        const std::string* label = AddressBookLabel(r.destination);
        // A received output belongs to the account named by its address's label, so the account is
        // tested per output. Without an address-book entry it falls to the default account: asking
        // for "" lists it, asking for "shop" skips it.
        const std::string account = label ? *label : "";
        if (!fAllAccounts && account != strAccount) continue;
        UniValue entry(UniValue::VOBJ);
        if (watchonly(r.destination)) entry.pushKV("involvesWatchonly", true);
        entry.pushKV("account", account);
        MaybePushAddress(entry, r.destination);
        // The depth is tested before the maturity, so that a coinbase outside the active chain is
        // called orphan and never immature.
        if (wtx.IsCoinBase()) {
            if (wtx.GetDepthInMainChain() < 1)
                entry.pushKV("category", "orphan");
            else if (wtx.GetBlocksToMaturity() > 0)
                entry.pushKV("category", "immature");
            else
                entry.pushKV("category", "generate");
        } else {
            entry.pushKV("category", "receive");
        }
        entry.pushKV("amount", ValueFromAmount(r.amount));
        if (label) entry.pushKV("label", account);
        entry.pushKV("vout", r.outputIndex);
        if (fLong) WalletTxToJSON(wtx, entry);
        ret.push_back(entry);
    }
}

void AcentryToJSON(const CAccountingEntry& acentry, const std::string& strAccount, UniValue& ret)
{
    if (strAccount != "*" && strAccount != acentry.strAccount) return;
    UniValue entry(UniValue::VOBJ);
    entry.pushKV("account", acentry.strAccount);
    entry.pushKV("category", "move");
    entry.pushKV("time", acentry.nTime);
    entry.pushKV("amount", ValueFromAmount(acentry.nCreditDebit));
    entry.pushKV("otheraccount", acentry.strOtherAccount);
    entry.pushKV("comment", acentry.strComment);
    ret.push_back(entry);
}

// The ownership filter of an include_watchonly argument at position i
// (absent or null: spendable only).
static isminefilter WatchOnlyFilter(const UniValue& params, size_t i)
{
    // Null counts as absent. Anything else must be a JSON boolean, since get_bool throws on other
    // types: a 1 is refused, not read as yes.
    if (params.size() > i && !params[i].isNull() && params[i].get_bool()) return ISMINE_ALL;
    return ISMINE_SPENDABLE;
}

// The help text lines of one history entry's keys (the long form adds the
// transaction's description lines).
static const char* const HELP_ENTRY_KEYS =
    "    \"account\":\"accountname\",       (string) The account name associated with the entry;\n"
    "                                       \"\" for the default account\n"
    "    \"address\":\"address\",           (string) The address paid (send) or receiving (receive);\n"
    "                                       absent for moves and outputs without a standard address\n"
    "    \"category\":\"send|receive|generate|immature|orphan|move\", (string) The kind of entry\n"
    "    \"amount\": x.xxx,                 (numeric) The amount in VT: negative for send and for\n"
    "                                       moves out of the account, positive otherwise\n"
    "    \"label\": \"label\",              (string) The address-book label of the address, if any\n"
    "    \"vout\": n,                       (numeric) The output index\n"
    "    \"fee\": x.xxx,                    (numeric) The fee in VT, negative; send entries only\n"
    "    \"abandoned\": xxx                 (bool) Whether the transaction was abandoned; send entries only\n";

// The help of all three commands includes these lines, so a key added to or dropped from
// WalletTxToJSON needs its line changed here.
static const char* const HELP_TX_KEYS =
    "    \"confirmations\": n,              (numeric) The number of confirmations; 0 unconfirmed,\n"
    "                                       negative when a conflicting transaction is confirmed\n"
    "    \"generated\": true,               (bool) Only for coinbase transactions\n"
    "    \"blockhash\": \"hashvalue\",      (string) The block holding the transaction (confirmed only)\n"
    "    \"blockindex\": n,                 (numeric) Its index in that block (confirmed only)\n"
    "    \"blocktime\": xxx,                (numeric) The block time, seconds since epoch (confirmed only)\n"
    "    \"trusted\": xxx,                  (bool) Whether its outputs may be spent (unconfirmed only)\n"
    "    \"txid\": \"transactionid\",       (string) The transaction id\n"
    "    \"walletconflicts\": [\"id\",...], (array) Wallet transactions spending the same outputs\n"
    "    \"time\": xxx,                     (numeric) The transaction time, seconds since epoch\n"
    "    \"timereceived\": xxx,             (numeric) When the wallet first saw it, seconds since epoch\n"
    "    \"qep125-replaceable\": \"yes|no|unknown\", (string) Whether it may be replaced by a higher fee\n"
    "    \"comment\": \"...\",              (string) Annotations stored with the transaction, such as\n"
    "    \"to\": \"...\",                   (string) the comments of the sending commands\n";

// Works in two phases: gather entries newest first until the page is covered, then cut the page
// out and turn it round. The account filter acts while gathering, so count and skip refer to
// matching entries, and a rarely used account can make the walk cover the whole history.
UniValue listtransactions(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 4)
        throw std::runtime_error(
            std::string("listtransactions ( \"account\" count skip include_watchonly )\n"
                        "\nReturns the most recent entries of the wallet's history, skipping the first\n"
                        "'skip' of them, oldest first.\n"
                        "\nArguments:\n"
                        "1. \"account\"          (string, optional, default=\"*\") Only this account's entries;\n"
                        "                      \"*\" for all accounts, \"\" for the default account\n"
                        "2. count              (numeric, optional, default=10) The most entries to return\n"
                        "3. skip               (numeric, optional, default=0) How many of the newest entries to skip\n"
                        "4. include_watchonly  (bool, optional, default=false) Include watch-only addresses\n"
                        "\nResult:\n"
                        "[\n"
                        "  {\n"
                        "    \"involvesWatchonly\": true,      (bool) Only when a watch-only address is involved\n") +
            HELP_ENTRY_KEYS + HELP_TX_KEYS +
            "    \"otheraccount\": \"accountname\",  (string) Moves only: the other account\n"
            "    \"comment\": \"...\"                (string) Moves only: the comment\n"
            "  }\n"
            "]\n"
            "\nExamples:\n"
            "\nThe 10 most recent entries\n" +
            HelpExampleCli("listtransactions", "") + "\nEntries 100 to 120 of the default account\n" +
            HelpExampleCli("listtransactions", "\"\" 20 100") + "\nAs a JSON-RPC call\n" +
            HelpExampleRpc("listtransactions", "\"*\", 20, 100"));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    const UniValue& params = request.params;
    std::string strAccount = "*";
    if (params.size() > 0 && !params[0].isNull()) strAccount = params[0].get_str();
    int nCount = 10;
    if (params.size() > 1 && !params[1].isNull()) nCount = params[1].get_int();
    int nFrom = 0;
    if (params.size() > 2 && !params[2].isNull()) nFrom = params[2].get_int();
    const isminefilter filter = WatchOnlyFilter(params, 3);

    // Negative values must be refused before the slice is computed, since they would put its
    // iterators outside the array.
    if (nCount < 0) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Negative count");
    if (nFrom < 0) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Negative from");

    // Newest first, stopping once the page and the skipped entries exist, so
    // a page of recent history costs what the page costs.
    const int64_t nBound = int64_t(nCount) + nFrom;
    UniValue ret(UniValue::VARR);
    const CWallet::TxItems& txOrdered = pwalletMain->mapOrderedTxItems;
    for (auto it = txOrdered.rbegin(); it != txOrdered.rend(); ++it) {
        if (const CWalletTx* pwtx = it->second.first) ListTransactions(*pwtx, strAccount, 0, true, ret, filter);
        if (const CAccountingEntry* pacentry = it->second.second) AcentryToJSON(*pacentry, strAccount, ret);
        // Tested after each history item, not each entry, so one transaction with many outputs can
        // take ret past nBound; the slice below trims that. nBound is summed in 64 bits, so a
        // count of 2147483647 with a skip of 10 does not overflow.
        if (int64_t(ret.size()) >= nBound) break;
    }

    const int64_t nSize = ret.size();
    // Both clamps keep the slice inside ret. With count 2, skip 1 and four gathered entries,
    // nStart is 1 and nTake 2; with only two gathered, nTake is min(2, 1) = 1. A skip past the end
    // gives nTake 0 and an empty page, not an error.
    const int64_t nStart = std::min<int64_t>(nFrom, nSize);
    const int64_t nTake = std::min<int64_t>(nCount, nSize - nStart);
    std::vector<UniValue> page(ret.getValues().begin() + nStart, ret.getValues().begin() + nStart + nTake);
    // Puts the oldest entry of the page first. It also turns round the entries of a single
    // transaction, whose receives then come before its sends.
    std::reverse(page.begin(), page.end());
    UniValue result(UniValue::VARR);
    result.push_backV(page);
    return result;
}

// The block argument alone decides what is listed; target_confirmations only chooses the lastblock
// returned. A caller polls by passing lastblock back: with a target of 6, transactions in the
// newest five blocks are listed again on the next call, so changes to them are still seen.
UniValue listsinceblock(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp)
        throw std::runtime_error(
            std::string("listsinceblock ( \"blockhash\" target_confirmations include_watchonly )\n"
                        "\nLists the wallet transactions confirmed in blocks after the given block, and every\n"
                        "unconfirmed or conflicted one; without a known block, all of them.\n"
                        "\nArguments:\n"
                        "1. \"blockhash\"            (string, optional) The block to list from\n"
                        "2. target_confirmations   (numeric, optional, default=1) Chooses \"lastblock\": the\n"
                        "                          block with this many confirmations; at least 1\n"
                        "3. include_watchonly      (bool, optional, default=false) Include watch-only addresses\n"
                        "\nResult:\n"
                        "{\n"
                        "  \"transactions\": [\n"
                        "  {\n"
                        "    \"involvesWatchonly\": true,      (bool) Only when a watch-only address is involved\n") +
            HELP_ENTRY_KEYS + HELP_TX_KEYS +
            "  }, ...],\n"
            "  \"lastblock\": \"lastblockhash\"     (string) The block to pass on the next call; all zero\n"
            "                                     when the chain is shorter than target_confirmations\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("listsinceblock", "") +
            HelpExampleCli("listsinceblock", "\"blockhash\" 6") +
            HelpExampleRpc("listsinceblock", "\"blockhash\", 6"));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    const UniValue& params = request.params;
    const CBlockIndex* pindex = nullptr;
    if (params.size() > 0 && !params[0].isNull()) {
        // An unknown hash raises no error; pindex stays null and the whole wallet is listed.
        BlockMap::const_iterator it = mapBlockIndex.find(ParseHashLenient(params[0]));
        if (it != mapBlockIndex.end() && it->second != nullptr) {
            // For a block 101 on a branch that split off after 99, pindex becomes 99, so
            // transactions in the active blocks from 100 up are listed.
            pindex = it->second;
            // A block off the active chain: list from where its branch left it.
            if (chainActive[pindex->nHeight] != pindex) pindex = chainActive.FindFork(pindex);
        }
    }
    int target_confirms = 1;
    if (params.size() > 1 && !params[1].isNull()) {
        target_confirms = params[1].get_int();
        // A target of 0 would ask for a block one above the tip.
        if (target_confirms < 1) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter");
    }
    const isminefilter filter = WatchOnlyFilter(params, 2);

    // The confirmations a transaction in block pindex has.
    const int depth = pindex ? (1 + chainActive.Height() - pindex->nHeight) : -1;

    UniValue transactions(UniValue::VARR);
    for (const auto& item : pwalletMain->mapWallet) {
        const CWalletTx& wtx = item.second;
        // With the tip at 100 and block 98 given, the limit is 3: a transaction in 98 has depth 3
        // and is left out, one in 99 has 2 and is listed. Unconfirmed (0) and conflicted
        // (negative) ones also fall below it. The -1 for "no block" cannot clash with a real
        // limit, as a block on the active chain gives at least 1.
        if (depth == -1 || wtx.GetDepthInMainChain() < depth)
            ListTransactions(wtx, "*", 0, true, transactions, filter);
    }

    const int64_t nLastHeight = int64_t(chainActive.Height()) + 1 - target_confirms;
    // With the tip at 100, a target of 1 gives block 100 and a target of 6 gives 95. At height 3 a
    // target of 6 gives -2, so no block is looked up and a default-constructed hash is returned.
    const CBlockIndex* pblockLast = nLastHeight >= 0 ? chainActive[int(nLastHeight)] : nullptr;
    const uint256 lastblock = pblockLast ? pblockLast->GetBlockHash() : uint256();

    UniValue ret(UniValue::VOBJ);
    ret.pushKV("transactions", transactions);
    ret.pushKV("lastblock", lastblock.GetHex());
    return ret;
}

// Writes the description once at the top level and calls ListTransactions in the short form, so
// the entries in details do not repeat it.
UniValue gettransaction(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            std::string("gettransaction \"txid\" ( include_watchonly )\n"
                        "\nDetailed information about a transaction of the wallet.\n"
                        "\nArguments:\n"
                        "1. \"txid\"                  (string, required) The transaction id\n"
                        "2. include_watchonly       (bool, optional, default=false) Whether to include watch-only\n"
                        "                           addresses in balance calculation and details[]\n"
                        "\nResult:\n"
                        "{\n"
                        "  \"amount\": x.xxx,          (numeric) The net amount in VT, without the fee\n"
                        "  \"fee\": x.xxx,             (numeric) The fee in VT, negative; only when the wallet paid\n") +
            HELP_TX_KEYS +
            "  \"details\": [\n"
            "    {\n"
            "      \"involvesWatchonly\": true, (bool) Only when a watch-only address is involved\n"
            "      \"account\": \"accountname\", (string) The account name of the entry\n"
            "      \"address\": \"address\",     (string) The address involved\n"
            "      \"category\": \"send|receive|generate|immature|orphan\", (string) The kind of entry\n"
            "      \"amount\": x.xxx,           (numeric) The amount in VT\n"
            "      \"label\": \"label\",        (string) The address-book label, if any\n"
            "      \"vout\": n,                 (numeric) The output index\n"
            "      \"fee\": x.xxx,              (numeric) The fee in VT, negative; send entries only\n"
            "      \"abandoned\": xxx           (bool) Whether the transaction was abandoned; send entries only\n"
            "    }, ...\n"
            "  ],\n"
            "  \"hex\": \"data\"               (string) The serialized transaction, hex\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("gettransaction", "\"txid\"") +
            HelpExampleCli("gettransaction", "\"txid\" true") +
            HelpExampleRpc("gettransaction", "\"txid\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    const uint256 hash = ParseHashLenient(request.params[0]);
    const isminefilter filter = WatchOnlyFilter(request.params, 1);

    auto it = pwalletMain->mapWallet.find(hash);
    if (it == pwalletMain->mapWallet.end())
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid or non-wallet transaction id");
    const CWalletTx& wtx = it->second;

    const CAmount nCredit = wtx.GetCredit(filter);
    const CAmount nDebit = wtx.GetDebit(filter);
    // A debit above 0 means the wallet paid under this filter. Spending 10 with outputs totalling
    // 9.9 gives nFee = -0.1; with 3.9 of change credited, the amount below is 3.9 - 10 + 0.1 = -6,
    // the sum paid without the fee. For a pure receipt debit and fee are 0 and the amount is the
    // credit.
    const CAmount nFee = nDebit > 0 ? wtx.tx->GetValueOut() - nDebit : 0;

    UniValue entry(UniValue::VOBJ);
    entry.pushKV("amount", ValueFromAmount(nCredit - nDebit - nFee));
    if (nDebit > 0) entry.pushKV("fee", ValueFromAmount(nFee));
    WalletTxToJSON(wtx, entry);
    UniValue details(UniValue::VARR);
    ListTransactions(wtx, "*", 0, false, details, filter);
    entry.pushKV("details", details);
    entry.pushKV("hex", EncodeHexTx(*wtx.tx, RPCSerializationFlags()));
    return entry;
}
