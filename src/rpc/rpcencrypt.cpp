// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Encryption and unlocking of the wallet: encryptwallet, walletpassphrase,
// walletlock and walletpassphrasechange, and the relock timer.
//
// Pass phrases are copied into locked, wiped memory and never logged. The
// four commands answer a help request only in the encryption state they
// work in; in the other state they return true to a help request (so the
// help listing leaves them out) and refuse every call with -15.

#include <rpc/rpcwallet.h>

#include <node/validation.h>
#include <rpc/server.h>
#include <util/secure_allocator.h>
#include <util/shutdown.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/time.h>
#include <wallet/unlocktime.h>
#include <wallet/wallet.h>

#include <stdexcept>

namespace {

// Orders the writes of nWalletUnlockTime with the lock or unlock that goes
// with them. Taken after cs_main and cs_wallet; the relock timer takes it
// alone.
CCriticalSection cs_nWalletUnlockTime;

// The longest unlock period walletpassphrase grants, in seconds (about
// three years). Longer requests are cut to it: the timer facility works in
// milliseconds, which would overflow for timeouts near the 64-bit range.
const int64_t MAX_UNLOCK_TIMEOUT = 100000000;

// The pass phrase text of a JSON string, up to its first NUL.
SecureString PassphraseFromValue(const UniValue& value)
{
    const std::string& str = value.get_str();
    SecureString strPassphrase;
    strPassphrase.reserve(100);
    strPassphrase = str.c_str();
    return strPassphrase;
}

// A new pass phrase must not hold a NUL: only the text before it would
// encrypt the wallet, silently.
void RefuseEmbeddedNul(const UniValue& value)
{
    if (value.get_str().find('\0') != std::string::npos)
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER,
                           "Error: The passphrase must not contain a NUL character.");
}

void LockWallet(CWallet* pWallet)
{
    LOCK(cs_nWalletUnlockTime);
    nWalletUnlockTime = 0;
    pWallet->Lock();
}

} // namespace

UniValue encryptwallet(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (!pwalletMain->IsEncrypted() && (request.fHelp || request.params.size() != 1))
        throw std::runtime_error(
            "encryptwallet \"passphrase\"\n"
            "\nEncrypts the wallet with 'passphrase'. This is for first time encryption.\n"
            "After this, any calls that interact with private keys such as sending or signing\n"
            "will require the passphrase to be set prior the making these calls.\n"
            "Use the walletpassphrase call for this, and then walletlock call.\n"
            "If the wallet is already encrypted, use the walletpassphrasechange call.\n"
            "Note that this will shutdown the server.\n"
            "\nArguments:\n"
            "1. \"passphrase\"    (string, required) The pass phrase to encrypt the wallet with. It must be at least\n"
            "                   1 character, should be long, and must not contain a NUL character.\n"
            "\nExamples:\n"
            "\nEncrypt your wallet\n" +
            HelpExampleCli("encryptwallet", "\"my pass phrase\"") +
            "\nNow set the passphrase to use the wallet, such as for signing or sending vestralon\n" +
            HelpExampleCli("walletpassphrase", "\"my pass phrase\"") +
            "\nNow we can do something like sign\n" +
            HelpExampleCli("signmessage", "\"address\" \"test message\"") +
            "\nNow lock the wallet again by removing the passphrase\n" +
            HelpExampleCli("walletlock", "") +
            "\nAs a json rpc call\n" + HelpExampleRpc("encryptwallet", "\"my pass phrase\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    if (request.fHelp) return true;
    if (pwalletMain->IsEncrypted())
        throw JSONRPCError(RPC_ERR_WRONG_ENCRYPTION_STATE,
                           "Error: running with an encrypted wallet, but encryptwallet was called.");

    SecureString strWalletPass = PassphraseFromValue(request.params[0]);
    if (strWalletPass.length() < 1)
        throw std::runtime_error("encryptwallet <passphrase>\n"
                                 "Encrypts the wallet with <passphrase>.");
    RefuseEmbeddedNul(request.params[0]);

    if (!pwalletMain->EncryptWallet(strWalletPass))
        throw JSONRPCError(RPC_ERR_ENCRYPTION_FAILED, "Error: Failed to encrypt the wallet.");

    // The keys in memory and the pool were replaced; a restart loads the
    // encrypted file cleanly.
    StartShutdown();
    std::string strResult = "wallet encrypted; Vestralon server stopping, restart to run with encrypted wallet. The "
                            "keypool has been flushed and a new HD seed was generated (if you are using HD). You need "
                            "to make a new backup.";
    const std::string strCopies = CopiesWithPlainKeysText(pwalletMain->GetCopiesWithPlainKeys());
    if (!strCopies.empty()) strResult += " " + strCopies;
    return strResult;
}

UniValue walletpassphrase(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (pwalletMain->IsEncrypted() && (request.fHelp || request.params.size() != 2))
        throw std::runtime_error(strprintf(
            "walletpassphrase \"passphrase\" timeout\n"
            "\nStores the wallet decryption key in memory for 'timeout' seconds.\n"
            "This is needed prior to performing transactions related to private keys such as sending vestralon\n"
            "\nArguments:\n"
            "1. \"passphrase\"     (string, required) The wallet passphrase\n"
            "2. timeout            (numeric, required) The time to keep the decryption key in seconds; at most %d\n"
            "                    (longer periods are cut to it), and 0 or less locks the wallet again at once.\n"
            "\nNote:\n"
            "Issuing the walletpassphrase command while the wallet is already unlocked will set a new unlock\n"
            "time that overrides the old one.\n"
            "\nExamples:\n"
            "\nunlock the wallet for 60 seconds\n" +
            HelpExampleCli("walletpassphrase", "\"my pass phrase\" 60") +
            "\nLock the wallet again (before 60 seconds)\n" + HelpExampleCli("walletlock", "") +
            "\nAs json rpc call\n" + HelpExampleRpc("walletpassphrase", "\"my pass phrase\", 60"),
            MAX_UNLOCK_TIMEOUT));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    if (request.fHelp) return true;
    if (!pwalletMain->IsEncrypted())
        throw JSONRPCError(RPC_ERR_WRONG_ENCRYPTION_STATE,
                           "Error: running with an unencrypted wallet, but walletpassphrase was called.");

    SecureString strWalletPass = PassphraseFromValue(request.params[0]);
    if (strWalletPass.length() < 1)
        throw std::runtime_error("walletpassphrase <passphrase> <timeout>\n"
                                 "Stores the wallet decryption key in memory for <timeout> seconds.");

    int64_t nSleepTime = request.params[1].get_int64();
    if (nSleepTime > MAX_UNLOCK_TIMEOUT) nSleepTime = MAX_UNLOCK_TIMEOUT;

    CWallet* const pWallet = pwalletMain;
    {
        LOCK(cs_nWalletUnlockTime);
        if (!pwalletMain->Unlock(strWalletPass))
            throw JSONRPCError(RPC_ERR_PASSPHRASE_INCORRECT, "Error: The wallet passphrase entered was incorrect.");
        pwalletMain->TopUpKeyPool();
        if (nSleepTime <= 0) {
            // A pending relock from an earlier unlock may still fire; it
            // finds the wallet locked and the deadline 0 already.
            LockWallet(pwalletMain);
            return NullUniValue;
        }
        nWalletUnlockTime = GetTime() + nSleepTime;
    }
    // Armed outside cs_nWalletUnlockTime: replacing the timer waits for a
    // relock that is running, and that relock waits for the section. Should
    // the old timer fire in between, the wallet ends locked with the
    // deadline 0, which the readers report truthfully.
    try {
        RPCRunLater("lockwallet", [pWallet]() { LockWallet(pWallet); }, nSleepTime);
    } catch (...) {
        // Without a timer nothing would ever relock it.
        LockWallet(pWallet);
        throw;
    }
    return NullUniValue;
}

UniValue walletlock(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (pwalletMain->IsEncrypted() && (request.fHelp || request.params.size() != 0))
        throw std::runtime_error(
            "walletlock\n"
            "\nRemoves the wallet encryption key from memory, locking the wallet.\n"
            "After calling this method, you will need to call walletpassphrase again\n"
            "before being able to call any methods which require the wallet to be unlocked.\n"
            "\nExamples:\n"
            "\nSet the passphrase for 2 minutes to perform a transaction\n" +
            HelpExampleCli("walletpassphrase", "\"my pass phrase\" 120") +
            "\nPerform a send (requires passphrase set)\n" +
            HelpExampleCli("sendtoaddress", "\"address\" 1.0") +
            "\nClear the passphrase since we are done before 2 minutes is up\n" + HelpExampleCli("walletlock", "") +
            "\nAs json rpc call\n" + HelpExampleRpc("walletlock", ""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    if (request.fHelp) return true;
    if (!pwalletMain->IsEncrypted())
        throw JSONRPCError(RPC_ERR_WRONG_ENCRYPTION_STATE,
                           "Error: running with an unencrypted wallet, but walletlock was called.");

    LockWallet(pwalletMain);
    return NullUniValue;
}

UniValue walletpassphrasechange(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (pwalletMain->IsEncrypted() && (request.fHelp || request.params.size() != 2))
        throw std::runtime_error(
            "walletpassphrasechange \"oldpassphrase\" \"newpassphrase\"\n"
            "\nChanges the wallet passphrase from 'oldpassphrase' to 'newpassphrase'.\n"
            "\nArguments:\n"
            "1. \"oldpassphrase\"      (string, required) The current passphrase\n"
            "2. \"newpassphrase\"      (string, required) The new passphrase (without a NUL character)\n"
            "\nExamples:\n" +
            HelpExampleCli("walletpassphrasechange", "\"old one\" \"new one\"") +
            HelpExampleRpc("walletpassphrasechange", "\"old one\", \"new one\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    if (request.fHelp) return true;
    if (!pwalletMain->IsEncrypted())
        throw JSONRPCError(RPC_ERR_WRONG_ENCRYPTION_STATE,
                           "Error: running with an unencrypted wallet, but walletpassphrasechange was called.");

    SecureString strOldWalletPass = PassphraseFromValue(request.params[0]);
    SecureString strNewWalletPass = PassphraseFromValue(request.params[1]);
    if (strOldWalletPass.length() < 1 || strNewWalletPass.length() < 1)
        throw std::runtime_error("walletpassphrasechange <oldpassphrase> <newpassphrase>\n"
                                 "Changes the wallet passphrase from <oldpassphrase> to <newpassphrase>.");
    RefuseEmbeddedNul(request.params[1]);

    if (!pwalletMain->ChangeWalletPassphrase(strOldWalletPass, strNewWalletPass)) {
        // The core locks the store before it tries the old pass phrase; the
        // deadline must not keep showing the wallet as unlocked.
        LOCK(cs_nWalletUnlockTime);
        if (pwalletMain->IsWalletLocked()) nWalletUnlockTime = 0;
        throw JSONRPCError(RPC_ERR_PASSPHRASE_INCORRECT, "Error: The wallet passphrase entered was incorrect.");
    }
    return NullUniValue;
}
