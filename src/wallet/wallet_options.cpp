// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's block of the option help and its start-up option rules.

#include <wallet/wallet.h>

#include <node/validation.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/strformat.h>
#include <wallet/db.h>

// Builds the wallet's section of the command line help, then checks and applies the wallet options
// at start-up. ParameterInteraction first lets some options switch others, next refuses
// combinations that cannot work, and then parses the fee options through ParseFeeOption and
// WarnIfHighRate. Accepted values go into shared wallet settings such as payTxFee, maxTxFee and
// nTxConfirmTarget. The order matters, since later checks read options that earlier steps may have
// changed.
std::string CWallet::GetWalletHelpString(bool showDebug)
{
    std::string strUsage = HelpMessageGroup(_("Wallet options:"));
    strUsage += HelpMessageOpt("-disablewallet", _("Do not load the wallet and disable wallet RPC calls"));
    strUsage += HelpMessageOpt("-keypool=<n>", strprintf(_("Set key pool size to <n> (default: %u)"),
                                                         DEFAULT_KEYPOOL_SIZE));
    strUsage += HelpMessageOpt(
        "-fallbackfee=<amt>",
        strprintf(_("A fee rate (in %s/kB) that will be used when fee estimation has insufficient data (default: %s)"),
                  CURRENCY_UNIT, FormatMoney(DEFAULT_FALLBACK_FEE)));
    strUsage += HelpMessageOpt(
        "-mintxfee=<amt>",
        strprintf(_("Fees (in %s/kB) smaller than this are considered zero fee for transaction creation (default: %s)"),
                  CURRENCY_UNIT, FormatMoney(DEFAULT_TRANSACTION_MINFEE)));
    // The default shown is the current payTxFee for 1000 bytes, not a constant, so the text
    // changes if it is built after ParameterInteraction has applied -paytxfee.
    strUsage += HelpMessageOpt("-paytxfee=<amt>",
                               strprintf(_("Fee (in %s/kB) to add to transactions you send (default: %s)"),
                                         CURRENCY_UNIT, FormatMoney(payTxFee.GetFee(1000))));
    strUsage += HelpMessageOpt("-rescan", _("Rescan the block chain for missing wallet transactions on startup"));
    strUsage += HelpMessageOpt("-salvagewallet", _("Attempt to recover private keys from a corrupt wallet on startup"));
    if (showDebug) {
        // The bool default is cast to unsigned to match %u and prints as 0 or 1.
        strUsage += HelpMessageOpt("-sendfreetransactions",
                                   strprintf(_("Send transactions as zero-fee transactions if possible (default: %u)"),
                                             unsigned(DEFAULT_SEND_FREE_TRANSACTIONS)));
    }
    strUsage += HelpMessageOpt("-spendzeroconfchange",
                               strprintf(_("Spend unconfirmed change when sending transactions (default: %u)"),
                                         unsigned(DEFAULT_SPEND_ZEROCONF_CHANGE)));
    strUsage += HelpMessageOpt("-txconfirmtarget=<n>",
                               strprintf(_("If paytxfee is not set, include enough fee so transactions begin "
                                           "confirmation on average within n blocks (default: %u)"),
                                         DEFAULT_TX_CONFIRM_TARGET));
    strUsage += HelpMessageOpt("-usehd", _("Use hierarchical deterministic key generation (HD) after QEP32. Only has "
                                           "effect during wallet creation/first start") +
                                             " " + strprintf(_("(default: %u)"), unsigned(DEFAULT_USE_HD_WALLET)));
    strUsage += HelpMessageOpt("-walletrbf", strprintf(_("Send transactions with full-RBF opt-in enabled (default: %u)"),
                                                       unsigned(DEFAULT_WALLET_RBF)));
    strUsage += HelpMessageOpt("-upgradewallet", _("Upgrade wallet to latest format on startup"));
    strUsage += HelpMessageOpt("-wallet=<file>", _("Specify wallet file (within data directory)") + " " +
                                                     strprintf(_("(default: %s)"), DEFAULT_WALLET_DAT));
    strUsage += HelpMessageOpt("-walletbroadcast", _("Make the wallet broadcast transactions") + " " +
                                                       strprintf(_("(default: %u)"), unsigned(DEFAULT_WALLETBROADCAST)));
    // This text does not go through strprintf, so its %s reaches the user literally, as the
    // placeholder to type in the command.
    strUsage += HelpMessageOpt("-walletnotify=<cmd>", _("Execute command when a wallet transaction changes (%s in cmd "
                                                        "is replaced by TxID)"));
    strUsage += HelpMessageOpt("-zapwallettxes=<mode>",
                               _("Delete all wallet transactions and only recover those parts of the blockchain "
                                 "through -rescan on startup") +
                                   " " + _("(1 = keep tx meta data e.g. account owner and payment request information, "
                                           "2 = drop tx meta data)"));

    if (showDebug) {
        strUsage += HelpMessageGroup(_("Wallet debugging/testing options:"));
        strUsage += HelpMessageOpt("-dblogsize=<n>", strprintf("Flush wallet database activity from memory to disk "
                                                               "log every <n> megabytes (default: %u)",
                                                               DEFAULT_WALLET_DBLOGSIZE));
        strUsage += HelpMessageOpt("-flushwallet", strprintf("Run a thread to flush wallet periodically (default: %u)",
                                                             unsigned(DEFAULT_FLUSHWALLET)));
        strUsage += HelpMessageOpt("-privdb", strprintf("Sets the DB_PRIVATE flag in the wallet db environment "
                                                        "(default: %u)",
                                                        unsigned(DEFAULT_WALLET_PRIVDB)));
        strUsage += HelpMessageOpt("-walletrejectlongchains",
                                   strprintf(_("Wallet will not create transactions that violate mempool chain limits "
                                               "(default: %u)"),
                                             unsigned(DEFAULT_WALLET_REJECT_LONG_CHAINS)));
    }
    return strUsage;
}

// Parses the fee option strArg ("-name") into nAmount; false when it is not
// a decimal coin amount.
static bool ParseFeeOption(const std::string& strArg, CAmount& nAmount)
{
    // Callers test IsArgSet first, so the fallback argument does not come into play. Zero is left
    // to the caller to judge: -mintxfee refuses it, while -fallbackfee has no such test.
    return ParseMoney(GetArg(strArg, ""), nAmount);
}

// Warns when a fee rate option is above what anyone should pay per 1000
// bytes; strWhy tells what the option costs.
static void WarnIfHighRate(const char* pszArg, CAmount nPerK, const char* pszWhy)
{
    // Only warns, and only strictly above the limit; a rate equal to HIGH_TX_FEE_PER_KB passes
    // silently. pszWhy is translated here, so callers hand over the plain English text.
    if (nPerK > HIGH_TX_FEE_PER_KB) InitWarning(AmountHighWarn(pszArg) + " " + _(pszWhy));
}

// Stops at the first unusable option with the result of InitError, and returns true when the
// options can be used. Settings assigned before a failure are not rolled back, so the caller
// should not go on with them.
bool CWallet::ParameterInteraction()
{
    // With the wallet disabled nothing below runs: the other wallet options are not checked, and
    // the fee settings and flags keep their initial values.
    if (GetBoolArg("-disablewallet", DEFAULT_DISABLE_WALLET)) return true;

    // SoftSetBoolArg reports whether it set the option, so an explicit -walletbroadcast wins and
    // the message is logged only when something changed.
    if (GetBoolArg("-blocksonly", false) && SoftSetBoolArg("-walletbroadcast", false)) {
        LogPrintf("%s: parameter interaction: -blocksonly=1 -> setting -walletbroadcast=0\n", __func__);
    }
    if (GetBoolArg("-salvagewallet", false) && SoftSetBoolArg("-rescan", true)) {
        // Rewrite just private keys: rescan to find transactions
        LogPrintf("%s: parameter interaction: -salvagewallet=1 -> setting -rescan=1\n", __func__);
    }
    // The mode is read only as a switch here. If -salvagewallet has already set -rescan, the soft
    // set has no effect and this second message is not logged.
    if (GetBoolArg("-zapwallettxes", false) && SoftSetBoolArg("-rescan", true)) {
        // -zapwallettxes implies a rescan
        LogPrintf("%s: parameter interaction: -zapwallettxes=<mode> -> setting -rescan=1\n", __func__);
    }

    if (GetBoolArg("-sysperms", false))
        return InitError("-sysperms is not allowed in combination with enabled wallet functionality");
    // Has to follow the soft sets above, since they may have turned on -rescan. For example,
    // -prune=1000 with -zapwallettxes=1 is refused here although the user never gave -rescan.
    if (GetArg("-prune", 0) && GetBoolArg("-rescan", false))
        return InitError(_("Rescans are not possible in pruned mode. You will need to use -reindex which will "
                           "download the whole blockchain again."));

    // A high relay minimum is the node's own setting and only draws a warning, although it also
    // raises what the wallet pays.
    if (::minRelayTxFee.GetFee(1000) > HIGH_TX_FEE_PER_KB)
        InitWarning(AmountHighWarn("-minrelaytxfee") + " " +
                    _("The wallet will avoid paying less than the minimum relay fee."));

    if (IsArgSet("-mintxfee")) {
        CAmount n = 0;
        // Zero is refused along with unparsable text, so the wallet's minimum rate cannot be
        // switched off through this option.
        if (!ParseFeeOption("-mintxfee", n) || 0 == n)
            return InitError(AmountErrMsg("mintxfee", GetArg("-mintxfee", "")));
        WarnIfHighRate("-mintxfee", n, "This is the minimum transaction fee you pay on every transaction.");
        CWallet::minTxFee = CFeeRate(n);
    }
    if (IsArgSet("-fallbackfee")) {
        CAmount nFeePerK = 0;
        if (!ParseFeeOption("-fallbackfee", nFeePerK))
            return InitError(
                strprintf(_("Invalid amount for -fallbackfee=<amount>: '%s'"), GetArg("-fallbackfee", "")));
        WarnIfHighRate("-fallbackfee", nFeePerK,
                       "This is the transaction fee you may pay when fee estimates are not available.");
        // Reached after the warning, so a high rate is still applied.
        CWallet::fallbackFee = CFeeRate(nFeePerK);
    }
    if (IsArgSet("-paytxfee")) {
        CAmount nFeePerK = 0;
        if (!ParseFeeOption("-paytxfee", nFeePerK))
            return InitError(AmountErrMsg("paytxfee", GetArg("-paytxfee", "")));
        WarnIfHighRate("-paytxfee", nFeePerK, "This is the transaction fee you will pay if you send a transaction.");
        // The amount is taken as the fee for 1000 bytes, which makes it directly comparable with
        // the relay rate.
        payTxFee = CFeeRate(nFeePerK, 1000);
        // The comparison is strict, so a rate equal to the relay minimum is accepted. payTxFee
        // already holds the new value when this check fails.
        if (payTxFee < ::minRelayTxFee)
            return InitError(strprintf(_("Invalid amount for -paytxfee=<amount>: '%s' (must be at least %s)"),
                                       GetArg("-paytxfee", ""), ::minRelayTxFee.ToString()));
    }
    if (IsArgSet("-maxtxfee")) {
        CAmount nMaxFee = 0;
        if (!ParseFeeOption("-maxtxfee", nMaxFee))
            return InitError(AmountErrMsg("maxtxfee", GetArg("-maxtxfee", "")));
        // This limit applies to the total fee of one transaction, not to a rate, hence its own
        // threshold instead of WarnIfHighRate.
        if (nMaxFee > HIGH_MAX_TX_FEE)
            InitWarning(_("-maxtxfee is set very high! Fees this large could be paid on a single transaction."));
        maxTxFee = nMaxFee;
        // The cap is tested as if it paid for a 1000-byte transaction. With a relay minimum of
        // 1000 units per 1000 bytes, a cap of 999 is refused and 1000 passes. A lower cap would
        // keep even such a transaction under the relay minimum.
        if (CFeeRate(maxTxFee, 1000) < ::minRelayTxFee)
            return InitError(strprintf(_("Invalid amount for -maxtxfee=<amount>: '%s' (must be at least the minrelay "
                                         "fee of %s to prevent stuck transactions)"),
                                       GetArg("-maxtxfee", ""), ::minRelayTxFee.ToString()));
    }

    // From here on the options are read with their defaults, so these settings are assigned
    // whether or not the user gave them.
    nTxConfirmTarget = static_cast<unsigned int>(GetArg("-txconfirmtarget", DEFAULT_TX_CONFIRM_TARGET));
    bSpendZeroConfChange = GetBoolArg("-spendzeroconfchange", DEFAULT_SPEND_ZEROCONF_CHANGE);
    fSendFreeTransactions = GetBoolArg("-sendfreetransactions", DEFAULT_SEND_FREE_TRANSACTIONS);
    fWalletRbf = GetBoolArg("-walletrbf", DEFAULT_WALLET_RBF);

    // Needs fSendFreeTransactions from just above. A -limitfreerelay of zero or less counts as
    // free relay being off, so -sendfreetransactions=1 with -limitfreerelay=0 ends start-up here.
    if (fSendFreeTransactions && GetArg("-limitfreerelay", DEFAULT_LIMITFREERELAY) <= 0)
        return InitError("Creation of free transactions with their relay disabled is not supported.");

    return true;
}
