// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's option rules as one table of option sets with the expected
// result, error, warnings, log line and settings; then the help text with
// and without the debugging options.

#include <node/validation.h>
#include <test/helpers/logcapture.h>
#include <util/args.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs CWallet::ParameterInteraction and GetWalletHelpString against option sets and checks their
// effect on global state. ForceSetArg puts a case's options into mapArgs, the call moves them into
// the fee and behaviour globals, and messages meant for the user arrive through the message box
// signal and are collected here. As these settings are process-wide, Reset has to run before each
// option set and again after the test. It does not clear the collected messages, which the table
// loop does itself.
class WalletOptions : public testing::Test
{
protected:
    std::vector<std::string> errors, warnings;
    // Scoped, so the slot that captures this is disconnected when the fixture is destroyed and
    // cannot be called afterwards.
    boost::signals2::scoped_connection conn;

    void SetUp() override
    {
        // The error bit of style decides the list: a message with it goes to errors, and one
        // without it is taken as a warning.
        conn = uiInterface.ThreadSafeMessageBox.connect(
            [this](const std::string& message, const std::string&, unsigned int style) {
                ((style & STYLE_ICON_ERROR) ? errors : warnings)
                    .push_back(message);
                return false;
            });
        Reset();
    }
    // Puts the globals back for whichever test runs next in the process.
    void TearDown() override { Reset(); }
    static void Reset()
    {
        {
            // Held just while the argument map is cleared; the settings below are assigned outside
            // it.
            LOCK(cs_args);
            mapArgs.clear();
        }
        CWallet::minTxFee = CFeeRate(DEFAULT_TRANSACTION_MINFEE);
        CWallet::fallbackFee = CFeeRate(DEFAULT_FALLBACK_FEE);
        payTxFee = CFeeRate(0);
        maxTxFee = 10000000;
        nTxConfirmTarget = DEFAULT_TX_CONFIRM_TARGET;
        bSpendZeroConfChange = DEFAULT_SPEND_ZEROCONF_CHANGE;
        fSendFreeTransactions = DEFAULT_SEND_FREE_TRANSACTIONS;
        fWalletRbf = DEFAULT_WALLET_RBF;
        ::minRelayTxFee = CFeeRate(100000);
    }
};

TEST_F(WalletOptions, ParameterInteractionTable)
{
    // The text of the relay fee that Reset sets: 100000 units out of 100000000 to the coin.
    const std::string relay = "0.00100000 VT/kB";
    struct Case {
        std::vector<std::pair<std::string, std::string>> args;
        bool fResult;
        std::string error;                  // empty: none
        std::vector<std::string> warnings;
        std::string log;                    // a line that must be logged, empty: none asked
        // Called after ParameterInteraction has returned; nullptr in a row means there is nothing
        // to check.
        std::function<bool()> check;        // settings afterwards
    };
    // The fallback text tells an option that was never set from one that was set to some value.
    auto arg = [](const std::string& k) { return GetArg(k, "<unset>"); };
    // The first row shows that -disablewallet ends the rules early: neither -sysperms nor the
    // unparsable fee is reported. The "very high" warnings need a value above the limit:
    // -mintxfee=0.01 (1000000) passes quietly and 0.02 warns, -maxtxfee=1 passes and 1.00000001
    // warns. Zero is refused for -mintxfee and -paytxfee but accepted for -fallbackfee. Implied
    // settings give way to explicit ones, so -rescan=0 survives -salvagewallet=1. In the last row
    // 0.0001 is 10000, below the relay fee of 100000, yet payTxFee already holds it when the error
    // is raised.
    const Case cases[] = {
        {{{"-disablewallet", "1"}, {"-sysperms", "1"}, {"-paytxfee", "abc"}}, true, "", {}, "",
         [] { return payTxFee == CFeeRate(0); }},
        {{{"-sysperms", "1"}}, false, "-sysperms is not allowed in combination with enabled wallet functionality", {},
         "", nullptr},
        {{{"-prune", "550"}, {"-zapwallettxes", "2"}}, false,
         "Rescans are not possible in pruned mode. You will need to use -reindex which will download the whole "
         "blockchain again.",
         {}, "ParameterInteraction: parameter interaction: -zapwallettxes=<mode> -> setting -rescan=1\n", nullptr},
        {{{"-prune", "550"}, {"-salvagewallet", "1"}}, false,
         "Rescans are not possible in pruned mode. You will need to use -reindex which will download the whole "
         "blockchain again.",
         {}, "ParameterInteraction: parameter interaction: -salvagewallet=1 -> setting -rescan=1\n", nullptr},
        {{{"-prune", "550"}}, true, "", {}, "", nullptr},
        {{{"-salvagewallet", "1"}, {"-rescan", "0"}}, true, "", {}, "", [&] { return arg("-rescan") == "0"; }},
        {{{"-blocksonly", "1"}}, true, "", {},
         "ParameterInteraction: parameter interaction: -blocksonly=1 -> setting -walletbroadcast=0\n",
         [&] { return arg("-walletbroadcast") == "0"; }},
        {{{"-blocksonly", "1"}, {"-walletbroadcast", "1"}}, true, "", {}, "",
         [&] { return arg("-walletbroadcast") == "1"; }},
        {{{"-mintxfee", "0"}}, false, "Invalid amount for -mintxfee=<amount>: '0'", {}, "", nullptr},
        {{{"-mintxfee", "1e-3"}}, false, "Invalid amount for -mintxfee=<amount>: '1e-3'", {}, "", nullptr},
        {{{"-mintxfee", "0.02"}}, true, "",
         {"-mintxfee is set very high! This is the minimum transaction fee you pay on every transaction."}, "",
         [] { return CWallet::minTxFee == CFeeRate(2000000); }},
        {{{"-mintxfee", "0.01"}}, true, "", {}, "", [] { return CWallet::minTxFee == CFeeRate(1000000); }},
        {{{"-fallbackfee", "0"}}, true, "", {}, "", [] { return CWallet::fallbackFee == CFeeRate(0); }},
        {{{"-fallbackfee", "x"}}, false, "Invalid amount for -fallbackfee=<amount>: 'x'", {}, "", nullptr},
        {{{"-fallbackfee", "0.03"}}, true, "",
         {"-fallbackfee is set very high! This is the transaction fee you may pay when fee estimates are not "
          "available."},
         "", [] { return CWallet::fallbackFee == CFeeRate(3000000); }},
        {{{"-paytxfee", "0"}}, false,
         "Invalid amount for -paytxfee=<amount>: '0' (must be at least " + relay + ")", {}, "", nullptr},
        {{{"-paytxfee", "-1"}}, false, "Invalid amount for -paytxfee=<amount>: '-1'", {}, "", nullptr},
        {{{"-paytxfee", "0.011"}}, true, "",
         {"-paytxfee is set very high! This is the transaction fee you will pay if you send a transaction."}, "",
         [] { return payTxFee == CFeeRate(1100000); }},
        {{{"-maxtxfee", "1"}}, true, "", {}, "", [] { return maxTxFee == 100000000; }},
        {{{"-maxtxfee", "1.00000001"}}, true, "",
         {"-maxtxfee is set very high! Fees this large could be paid on a single transaction."}, "",
         [] { return maxTxFee == 100000001; }},
        {{{"-maxtxfee", "0.00000001"}}, false,
         "Invalid amount for -maxtxfee=<amount>: '0.00000001' (must be at least the minrelay fee of " + relay +
             " to prevent stuck transactions)",
         {}, "", nullptr},
        {{{"-maxtxfee", "lots"}}, false, "Invalid amount for -maxtxfee=<amount>: 'lots'", {}, "", nullptr},
        {{{"-sendfreetransactions", "1"}}, false,
         "Creation of free transactions with their relay disabled is not supported.", {}, "", nullptr},
        {{{"-sendfreetransactions", "1"}, {"-limitfreerelay", "15"}}, true, "", {}, "",
         [] { return fSendFreeTransactions; }},
        {{{"-txconfirmtarget", "12"}, {"-spendzeroconfchange", "0"}, {"-walletrbf", "1"}}, true, "", {}, "",
         [] { return nTxConfirmTarget == 12 && !bSpendZeroConfChange && fWalletRbf; }},
        // An error stops the rules, but what was set before it stays.
        {{{"-mintxfee", "0.005"}, {"-paytxfee", "0.0001"}}, false,
         "Invalid amount for -paytxfee=<amount>: '0.0001' (must be at least " + relay + ")", {}, "",
         [] { return CWallet::minTxFee == CFeeRate(500000) && payTxFee == CFeeRate(10000); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Without this a row would inherit options and fees from the row before it, and its checks
        // could pass or fail for the wrong reason.
        Reset();
        errors.clear();
        warnings.clear();
        for (const auto& a : c.args) ForceSetArg(a.first, a.second);
        bool fResult = false;
        const std::string log = CaptureLog([&] { fResult = CWallet::ParameterInteraction(); });
        EXPECT_EQ(fResult, c.fResult) << "case " << n;
        // Comparing whole lists also catches a second error, or an error in a row that expects
        // none.
        EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>() : std::vector<std::string>{c.error})
            << "case " << n;
        EXPECT_EQ(warnings, c.warnings) << "case " << n;
        if (!c.log.empty()) {
            EXPECT_NE(log.find(c.log), std::string::npos) << "case " << n << ": " << log;
        }
        // Matches the one row that sets -salvagewallet first and -rescan=0 next. The explicit
        // value must win, so the log may not claim that -rescan was set. The row that combines it
        // with -prune has -prune first and is not affected.
        if (c.args.size() == 2 && c.args[0].first == "-salvagewallet") {
            EXPECT_EQ(log.find("-salvagewallet=1 -> setting"), std::string::npos);
        }
        if (c.check) {
            EXPECT_TRUE(c.check()) << "case " << n;
        }
        n++;
    }

    // A high relay fee earns its own warning.
    Reset();
    // Reset leaves the lists alone, so warnings from the last table row have to go before the
    // single one expected here is compared.
    warnings.clear();
    ::minRelayTxFee = CFeeRate(1000001);
    // No options are set at this point, so the warning comes from the relay fee global alone. Its
    // value 1000001 is one unit above 0.01 per kB.
    EXPECT_TRUE(CWallet::ParameterInteraction());
    EXPECT_EQ(warnings, std::vector<std::string>{"-minrelaytxfee is set very high! The wallet will avoid paying less "
                                                 "than the minimum relay fee."});
}

// The help text with its line wrapping undone.
std::string Unwrapped(const std::string& help)
{
    std::string out;
    // Remembers that a blank or line break was seen but not yet written. A run of them becomes one
    // space, and a trailing run is never written.
    bool fSpace = false;
    for (char ch : help) {
        if (ch == '\n' || ch == ' ') {
            fSpace = true;
            continue;
        }
        // Leading blanks are dropped because out is still empty. For example "\n  a\n     b "
        // becomes "a b".
        if (fSpace && !out.empty()) out += ' ';
        fSpace = false;
        out += ch;
    }
    return out;
}

TEST_F(WalletOptions, HelpText)
{
    // The order matters: the loop below requires every option to appear after the one listed
    // before it.
    const std::vector<std::string> always = {
        "-disablewallet", "-keypool=<n>", "-fallbackfee=<amt>", "-mintxfee=<amt>", "-paytxfee=<amt>", "-rescan",
        "-salvagewallet", "-spendzeroconfchange", "-txconfirmtarget=<n>", "-usehd", "-walletrbf", "-upgradewallet",
        "-wallet=<file>", "-walletbroadcast", "-walletnotify=<cmd>", "-zapwallettxes=<mode>"};
    const std::vector<std::string> debugOnly = {"-sendfreetransactions", "-dblogsize=<n>", "-flushwallet", "-privdb",
                                                "-walletrejectlongchains"};
    for (bool fDebug : {false, true}) {
        const std::string help = CWallet::GetWalletHelpString(fDebug);
        // Searching backwards from position 0 can match at the very start only, so this is a test
        // for the prefix.
        EXPECT_EQ(help.rfind("Wallet options:\n", 0), 0u);
        size_t pos = 0;
        for (const std::string& opt : always) {
            // The line breaks on both sides make this match a whole option line, so "-rescan" is
            // not found inside a description or a longer name.
            const size_t at = help.find("\n  " + opt + "\n");
            // Has to stop the test, because a missing option would make at the largest size_t and
            // every later order check meaningless.
            ASSERT_NE(at, std::string::npos) << opt;
            EXPECT_GT(at, pos) << opt; // in table order
            pos = at;
        }
        for (const std::string& opt : debugOnly)
            EXPECT_EQ(help.find("\n  " + opt + "\n") != std::string::npos, fDebug) << opt;
        EXPECT_EQ(help.find("Wallet debugging/testing options:") != std::string::npos, fDebug);
        if (fDebug) {
            // Debugging options are mixed into the general list at their own places:
            // -sendfreetransactions stands between -salvagewallet and -spendzeroconfchange.
            EXPECT_LT(help.find("\n  -salvagewallet\n"), help.find("\n  -sendfreetransactions\n"));
            EXPECT_LT(help.find("\n  -sendfreetransactions\n"), help.find("\n  -spendzeroconfchange\n"));
        }
        // The phrases below may be broken over several lines in the help text, so they are
        // searched for in the unwrapped form.
        const std::string text = Unwrapped(help);
        for (const char* part :
             {"Set key pool size to <n> (default: 100)",
              "A fee rate (in VT/kB) that will be used when fee estimation has insufficient data (default: 0.02)",
              "considered zero fee for transaction creation (default: 0.001)",
              "Fee (in VT/kB) to add to transactions you send (default: 0.00)",
              "Only has effect during wallet creation/first start (default: 1)",
              "Specify wallet file (within data directory) (default: wallet.dat)",
              "Make the wallet broadcast transactions (default: 1)",
              "Spend unconfirmed change when sending transactions (default: 1)",
              "(1 = keep tx meta data e.g. account owner and payment request information, 2 = drop tx meta data)"})
            EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // The default shown for -paytxfee follows the live global: 150000 units are printed as 0.0015,
    // where the loop above saw 0.00 for a rate of zero. TearDown sets the rate back.
    payTxFee = CFeeRate(150000);
    EXPECT_NE(Unwrapped(CWallet::GetWalletHelpString(false)).find("you send (default: 0.0015)"), std::string::npos);
}

} // namespace
