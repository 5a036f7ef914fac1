// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Payments out of the wallet: sendtoaddress, sendfrom and sendmany, and
// SendMoney, the one-recipient payment the first two share.

#include <rpc/rpcsend.h>

#include <rpc/rpcwallet.h>

#include <common/base58.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/validation.h>
#include <rpc/rawtransaction.h>
#include <rpc/server.h>
#include <util/moneystr.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

// Broadcasting needs the peers; a wallet that keeps its transactions to
// itself sends without them.
void EnsureP2PWhenBroadcasting()
{
    // Both halves count: with broadcasting switched off a null g_connman passes here, and Commit
    // then hands that null pointer on to CommitTransaction.
    if (pwalletMain->GetBroadcastTransactions() && !g_connman)
        throw JSONRPCError(RPC_ERR_P2P_DISABLED, "Error: Peer-to-peer functionality missing or disabled");
}

// Adds a strict lower bound to AmountFromValue: zero is refused as well as negatives. sendmany
// relies on this, since with each addend positive its running total can only grow or stay at its
// cap.
CAmount SendAmountFromValue(const UniValue& value)
{
    CAmount nAmount = AmountFromValue(value);
    if (nAmount <= 0) throw JSONRPCError(RPC_ERR_TYPE, "Invalid amount for send");
    return nAmount;
}

// A note under key when given, not null and not empty.
void StoreNote(CWalletTx& wtx, const char* key, const UniValue& value)
{
    // The null test has to come first, because get_str throws on anything that is not a string,
    // null included. A number or an object given as a note therefore fails the whole call instead
    // of being dropped.
    if (!value.isNull() && !value.get_str().empty()) wtx.mapValue[key] = value.get_str();
}

// Turns a text argument into an address that callers may unpack with Get(). Parsing a bad string
// gives an object that reports itself invalid, so the IsValid test has to stand between the
// constructor and any use of the result.
CKorvaneAddress AddressFromValue(const UniValue& value)
{
    CKorvaneAddress address(value.get_str());
    if (!address.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address");
    return address;
}

void Commit(CWalletTx& wtx, CReserveKey& keyChange)
{
    CValidationState state;
    pwalletMain->CommitTransaction(wtx, keyChange, g_connman.get(), state);
}

} // namespace

// Builds a one-element recipient list, lets CreateTransaction fill wtxNew from it and then commits
// the result. Callers set the notes and the sending account on wtxNew before the call and read its
// hash afterwards, so the same object has to travel through all three stages. Each throw here
// comes before Commit, so a failed check or creation leaves nothing committed.
void SendMoney(const CTxDestination& address, CAmount nValue, bool fSubtractFeeFromAmount, CWalletTx& wtxNew)
{
    // Read once and used twice, for the check up front and for choosing the fee message below. The
    // two agree because the caller holds the wallet lock throughout.
    const CAmount curBalance = pwalletMain->GetBalance();

    // An amount equal to the balance passes. With a balance of 10 and an amount of 10, the payment
    // can still work if the fee is taken out of the amount; with the fee on top it is left to
    // CreateTransaction to fail.
    if (nValue > curBalance) throw JSONRPCError(RPC_ERR_INSUFFICIENT_FUNDS, "Insufficient funds");
    EnsureP2PWhenBroadcasting();

    CScript scriptPubKey = GetScriptForDestination(address);
    // The same reservation goes to CreateTransaction and then to Commit, so it has to live in this
    // scope until both are done.
    CReserveKey reservekey(pwalletMain);
    CAmount nFeeRequired = 0;
    std::string strError;
    std::vector<CRecipient> vecSend;
    int nChangePosRet = -1;
    vecSend.push_back(CRecipient{scriptPubKey, nValue, fSubtractFeeFromAmount});
    if (!pwalletMain->CreateTransaction(vecSend, wtxNew, reservekey, nFeeRequired, nChangePosRet, strError)) {
        // The fee message replaces the creation's own reason only when the fee is what breaks the
        // balance. With a balance of 10, an amount of 9.99 and a fee of 0.02, the sum 10.01
        // exceeds 10 and the message names 0.02. If creation fails with the fee still at 0, the
        // sum is just nValue, which passed the check above, so the original reason stands. When
        // the fee comes out of the amount, the sum means nothing and is not tested.
        if (!fSubtractFeeFromAmount && nValue + nFeeRequired > curBalance)
            strError = strprintf("Error: This transaction requires a transaction fee of at least %s",
                                 FormatMoney(nFeeRequired));
        throw JSONRPCError(RPC_ERR_WALLET, strError);
    }
    Commit(wtxNew, reservekey);
}

// Parses the arguments, puts the notes on a fresh CWalletTx and leaves balance check, creation and
// commit to SendMoney. No account is involved, so only the balance of the whole wallet limits the
// amount.
UniValue sendtoaddress(const JSONRPCRequest& request)
{
    // Has to come before the locks below, which dereference pwalletMain. A help request without a
    // wallet ends here with null, while a real call gets an exception from the guard.
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 2 || request.params.size() > 5)
        throw std::runtime_error(
            "sendtoaddress \"address\" amount ( \"comment\" \"comment_to\" subtractfeefromamount )\n"
            "\nSend an amount to a given address.\n" +
            HelpRequiringPassphrase() +
            "\nArguments:\n"
            "1. \"address\"            (string, required) The vestralon address to send to.\n"
            "2. \"amount\"             (numeric or string, required) The amount in VT to send. eg 0.1\n"
            "3. \"comment\"            (string, optional) A comment used to store what the transaction is for. \n"
            "                             This is not part of the transaction, just kept in your wallet.\n"
            "4. \"comment_to\"         (string, optional) A comment to store the name of the person or organization \n"
            "                             to which you're sending the transaction. This is not part of the \n"
            "                             transaction, just kept in your wallet.\n"
            "5. subtractfeefromamount  (boolean, optional, default=false) The fee will be deducted from the amount being sent.\n"
            "                             The recipient will receive less vestralon than you enter in the amount field.\n"
            "\nResult:\n"
            "\"txid\"                  (string) The transaction id.\n"
            "\nExamples:\n" +
            HelpExampleCli("sendtoaddress", "\"address\" 0.1") +
            HelpExampleCli("sendtoaddress", "\"address\" 0.1 \"donation\" \"seans outpost\"") +
            HelpExampleCli("sendtoaddress", "\"address\" 0.1 \"\" \"\" true") +
            HelpExampleRpc("sendtoaddress", "\"address\", 0.1, \"donation\", \"seans outpost\""));

    // Held until the function returns, so the balance that SendMoney checks is the one the
    // transaction is built against. cs_main is taken before cs_wallet, as in the other commands
    // here; reversing the order in one place would risk a deadlock.
    LOCK2(cs_main, pwalletMain->cs_wallet);

    CKorvaneAddress address = AddressFromValue(request.params[0]);
    CAmount nAmount = SendAmountFromValue(request.params[1]);

    CWalletTx wtx;
    // Notes go into mapValue before SendMoney commits wtx. An empty string stores nothing, so ""
    // can hold the place of a note when only the fifth argument is wanted.
    if (request.params.size() > 2) StoreNote(wtx, "comment", request.params[2]);
    if (request.params.size() > 3) StoreNote(wtx, "to", request.params[3]);

    bool fSubtractFeeFromAmount = false;
    if (request.params.size() > 4) fSubtractFeeFromAmount = request.params[4].get_bool();

    // Placed after the parsing, so a malformed argument is reported even while the wallet is
    // locked, and before SendMoney, which expects an unlocked wallet.
    EnsureWalletIsUnlocked();

    SendMoney(address.Get(), nAmount, fSubtractFeeFromAmount, wtx);
    // The hash is meaningful only now, since CreateTransaction filled wtx in during the call
    // above.
    return wtx.GetHash().GetHex();
}

// Works like sendtoaddress with an account test in front: the amount must fit the account's
// balance here and the whole wallet's balance in SendMoney. The account and minconf are not passed
// on to SendMoney, so they limit how much may be sent, not which coins are picked.
UniValue sendfrom(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 3 || request.params.size() > 6)
        throw std::runtime_error(
            "sendfrom \"fromaccount\" \"toaddress\" amount ( minconf \"comment\" \"comment_to\" )\n"
            "\nDEPRECATED (use sendtoaddress). Sent an amount from an account to a vestralon address." +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"fromaccount\"       (string, required) The name of the account to send funds from. May be the default account using \"\".\n"
            "2. \"toaddress\"         (string, required) The vestralon address to send funds to.\n"
            "3. amount                (numeric or string, required) The amount in VT (transaction fee is added on top).\n"
            "4. minconf               (numeric, optional, default=1) Only use funds with at least this many confirmations.\n"
            "5. \"comment\"           (string, optional) A comment used to store what the transaction is for. \n"
            "                                     This is not part of the transaction, just kept in your wallet.\n"
            "6. \"comment_to\"        (string, optional) An optional comment to store the name of the person or organization \n"
            "                                     to which you're sending the transaction. This is not part of the transaction, \n"
            "                                     it is just kept in your wallet.\n"
            "\nResult:\n"
            "\"txid\"                 (string) The transaction id.\n"
            "\nExamples:\n" +
            HelpExampleCli("sendfrom", "\"\" \"address\" 0.01") +
            HelpExampleCli("sendfrom", "\"tabby\" \"address\" 0.01 6 \"donation\" \"seans outpost\"") +
            HelpExampleRpc("sendfrom", "\"tabby\", \"address\", 0.01, 6, \"donation\", \"seans outpost\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    std::string strAccount = AccountFromValue(request.params[0]);
    CKorvaneAddress address = AddressFromValue(request.params[1]);
    CAmount nAmount = SendAmountFromValue(request.params[2]);
    int nMinDepth = 1;
    if (request.params.size() > 3) nMinDepth = request.params[3].get_int();

    CWalletTx wtx;
    // Records the account on the transaction itself, and so must be set before SendMoney commits
    // it.
    wtx.strSendingAccount = strAccount;
    if (request.params.size() > 4) StoreNote(wtx, "comment", request.params[4]);
    if (request.params.size() > 5) StoreNote(wtx, "to", request.params[5]);

    EnsureWalletIsUnlocked();

    // Only outputs the wallet can spend count towards the account, at nMinDepth confirmations or
    // more.
    CAmount nBalance = pwalletMain->GetAccountBalance(strAccount, nMinDepth, ISMINE_SPENDABLE);
    // The fee is not part of this comparison. An account holding 5 may send 5, and whether the
    // wallet can also cover the fee shows only in SendMoney.
    if (nAmount > nBalance) throw JSONRPCError(RPC_ERR_INSUFFICIENT_FUNDS, "Account has insufficient funds");

    // The false keeps the fee on top of the amount, as the help text promises.
    SendMoney(address.Get(), nAmount, false, wtx);
    return wtx.GetHash().GetHex();
}

// Pays all recipients with one transaction. It does not go through SendMoney, which handles a
// single output, and so repeats the peer check, the creation and the commit itself. Nothing is
// created until every recipient has been parsed, so one bad entry stops the whole payment.
UniValue sendmany(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 2 || request.params.size() > 5)
        throw std::runtime_error(
            "sendmany \"fromaccount\" {\"address\":amount,...} ( minconf \"comment\" [\"address\",...] )\n"
            "\nSend multiple times. Amounts are double-precision floating point numbers." +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"fromaccount\"         (string, required) DEPRECATED. The account to send the funds from. Should be \"\" for the default account\n"
            "2. \"amounts\"             (string, required) A json object with addresses and amounts\n"
            "    {\n"
            "      \"address\":amount   (numeric or string) The vestralon address is the key, the numeric amount (can be string) in VT is the value\n"
            "      ,...\n"
            "    }\n"
            "3. minconf                 (numeric, optional, default=1) Only use the balance confirmed at least this many times.\n"
            "4. \"comment\"             (string, optional) A comment\n"
            "5. subtractfeefrom         (array, optional) A json array with addresses.\n"
            "                           The fee will be equally deducted from the amount of each selected address.\n"
            "                           Those recipients will receive less vestralon than you enter in their corresponding amount field.\n"
            "                           If no addresses are specified here, the sender pays the fee.\n"
            "    [\n"
            "      \"address\"          (string) Subtract fee from this address\n"
            "      ,...\n"
            "    ]\n"
            "\nResult:\n"
            "\"txid\"                   (string) The transaction id for the send. Only 1 transaction is created regardless of \n"
            "                                    the number of addresses.\n"
            "\nExamples:\n" +
            HelpExampleCli("sendmany", "\"\" \"{\\\"address1\\\":0.01,\\\"address2\\\":0.02}\"") +
            HelpExampleCli("sendmany", "\"\" \"{\\\"address1\\\":0.01,\\\"address2\\\":0.02}\" 6 \"testing\"") +
            HelpExampleRpc("sendmany", "\"\", {\"address1\":0.01,\"address2\":0.02}, 6, \"testing\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // Checked ahead of the arguments here, whereas SendMoney checks it after the balance, so a
    // missing connection manager is reported before any malformed recipient.
    EnsureP2PWhenBroadcasting();

    std::string strAccount = AccountFromValue(request.params[0]);
    // A reference into the request, which outlives this call; get_obj throws if the argument is
    // not an object.
    const UniValue& sendTo = request.params[1].get_obj();
    int nMinDepth = 1;
    if (request.params.size() > 2) nMinDepth = request.params[2].get_int();

    CWalletTx wtx;
    wtx.strSendingAccount = strAccount;
    if (request.params.size() > 3) StoreNote(wtx, "comment", request.params[3]);

    // Starts as an empty array, so without the fifth argument the search below finds no match and
    // the sender pays the fee.
    UniValue subtractFeeFromAmount(UniValue::VARR);
    if (request.params.size() > 4) subtractFeeFromAmount = request.params[4].get_array();

    // One set serves all keys: RecipientScript receives it each time, so it has to be declared
    // outside the loop.
    std::set<CKorvaneAddress> setAddress;
    std::vector<CRecipient> vecSend;

    // Once the total has reached MAX_MONEY + 1, adding another positive amount and taking the
    // minimum leaves it there, so the balance test after the loop fails for any balance within the
    // money range.
    CAmount totalAmount = 0;
    const std::vector<std::string> keys = sendTo.getKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& name_ = keys[i];
        CScript scriptPubKey = RecipientScript(name_, setAddress);
        CAmount nAmount = SendAmountFromValue(sendTo[name_]);
        // The total saturates just above the money range: thousands of
        // maximal amounts would overflow it, and any total above the range
        // exceeds every balance anyway.
        totalAmount = std::min(totalAmount + nAmount, MAX_MONEY + 1);

        bool fSubtractFeeFromAmount = false;
        // Entries are compared with the recipient's key as text, so they must be spelled the same
        // way. For recipients A and B and the list ["B"], only B's flag is set. An entry that
        // matches no key has no effect, and a repeated one just sets the flag again.
        for (unsigned int idx = 0; idx < subtractFeeFromAmount.size(); idx++) {
            const UniValue& addr = subtractFeeFromAmount[idx];
            if (addr.get_str() == name_) fSubtractFeeFromAmount = true;
        }

        vecSend.push_back(CRecipient{scriptPubKey, nAmount, fSubtractFeeFromAmount});
    }

    EnsureWalletIsUnlocked();

    CAmount nBalance = pwalletMain->GetAccountBalance(strAccount, nMinDepth, ISMINE_SPENDABLE);
    // The sum of the amounts is tested without the fee, as in sendfrom.
    if (totalAmount > nBalance) throw JSONRPCError(RPC_ERR_INSUFFICIENT_FUNDS, "Account has insufficient funds");

    CReserveKey keyChange(pwalletMain);
    CAmount nFeeRequired = 0;
    int nChangePosRet = -1;
    std::string strFailReason;
    // Every creation failure carries the insufficient-funds code here, whatever its cause, so only
    // the text tells the reasons apart. SendMoney uses the general wallet code for the same step.
    if (!pwalletMain->CreateTransaction(vecSend, wtx, keyChange, nFeeRequired, nChangePosRet, strFailReason))
        throw JSONRPCError(RPC_ERR_INSUFFICIENT_FUNDS, strFailReason);
    Commit(wtx, keyChange);

    return wtx.GetHash().GetHex();
}
