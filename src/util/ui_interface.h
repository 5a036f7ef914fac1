// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UI_INTERFACE_H
#define VESTRALON_UI_INTERFACE_H

// The user-interface hub and the translation hook.
//
// The node never calls a front end. It raises the signals of uiInterface and
// whatever front end is connected answers. Handlers run synchronously on the
// raising thread, in connection order; each signal guards its own handler
// list and does not hold that lock while a handler runs. An exception thrown
// by a handler reaches the raiser and the remaining handlers of that raise
// are skipped. Components connect with the signal's connect() and remove
// their own connections with disconnect().

// GCC 12 reports the optional slot-group key inside Boost.Signals2 as
// "maybe uninitialized" wherever a slot is connected in an optimised
// sanitizer build; the key is always set before use. The pragma covers the
// Boost code only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/optional.hpp>
#include <boost/signals2/last_value.hpp>
#include <boost/signals2/signal.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <cstdint>
#include <string>

class CBlockIndex;
class CWallet;

// Bits of the 32-bit style word of ThreadSafeMessageBox and
// ThreadSafeQuestionBox. The button bits are the values of Qt's
// QMessageBox::StandardButton, so the front end passes them to its dialog
// unchanged.
enum MessageBoxStyle : uint32_t {
    STYLE_ICON_WARNING = 0x1,
    STYLE_ICON_ERROR = 0x2,        // wins over the warning bit; neither bit: information
    STYLE_BUTTON_OK = 0x400,
    STYLE_BUTTON_ABORT = 0x40000,
    STYLE_BUTTON_MASK = 0x7FD4400, // every button bit
    STYLE_MODAL = 0x10000000,      // show a dialog and wait for the answer
    STYLE_SECURE = 0x40000000,     // cleared by the front end before showing

    STYLE_MSG_INFORMATION = 0,
    STYLE_MSG_WARNING = STYLE_ICON_WARNING | STYLE_BUTTON_OK | STYLE_MODAL,
    STYLE_MSG_ERROR = STYLE_ICON_ERROR | STYLE_BUTTON_OK | STYLE_MODAL,
};

// The kind of change a wallet notification reports.
enum ChangeType {
    CHANGE_NEW = 0,
    CHANGE_UPDATED = 1,
    CHANGE_DELETED = 2,
};

// The signals a front end may handle. The two boxes answer with the value
// of the last handler called and throw boost::signals2::no_slots_error when
// nothing is connected (the main window connects both before the node
// starts); the other signals do nothing without a handler.
class CClientUIInterface
{
public:
    // Message, caption, style. Modal boxes answer true exactly when the user
    // pressed OK; non-modal messages answer false.
    boost::signals2::signal<bool(const std::string& message, const std::string& caption, unsigned int style),
                            boost::signals2::last_value<bool>>
        ThreadSafeMessageBox;

    // Message, the same information worded for a front end that cannot ask,
    // caption, style.
    boost::signals2::signal<bool(const std::string& message, const std::string& noninteractive_message,
                                 const std::string& caption, unsigned int style),
                            boost::signals2::last_value<bool>>
        ThreadSafeQuestionBox;

    // A start-up progress line.
    boost::signals2::signal<void(const std::string& message)> InitMessage;

    boost::signals2::signal<void(int newNumConnections)> NotifyNumConnectionsChanged;

    boost::signals2::signal<void(bool networkActive)> NotifyNetworkActiveChanged;

    boost::signals2::signal<void()> NotifyAlertChanged;

    boost::signals2::signal<void(CWallet* wallet)> WalletLoaded;

    // Title and percentage of a long-running task; an empty title with 100
    // ends it.
    boost::signals2::signal<void(const std::string& title, int nProgress)> ShowProgress;

    // Raised without cs_main.
    boost::signals2::signal<void(bool fInitialDownload, const CBlockIndex* newTip)> BlockTipUpdated;

    boost::signals2::signal<void(bool fInitialDownload, const CBlockIndex* newBestHeader)> HeaderTipUpdated;

    boost::signals2::signal<void()> BannedListChanged;
};

extern CClientUIInterface uiInterface;

// Reports a fatal start-up problem as an error box (empty caption) and
// returns false whatever the handler answered, so that a failing step can
// `return InitError(...)`.
bool InitError(const std::string& message);

// Reports a non-fatal start-up problem as a warning box (empty caption).
void InitWarning(const std::string& message);

// The translated "%s is set very high!" for `option` (given with its dash).
std::string AmountHighWarn(const std::string& option);

// The translated "Invalid amount for -%s=<amount>: '%s'" for the option
// `name` (without its dash) and the value as the user wrote it.
std::string AmountErrMsg(const char* name, const std::string& value);

// The translation hook. The program entry connects the GUI's translator to
// Translate; the result is that of the last handler, or empty when none is
// connected.
struct CTranslationInterface {
    boost::signals2::signal<std::string(const char* psz)> Translate;
};

// The one translation hub, built on first use so that texts translated
// during other files' static initialisation find it.
CTranslationInterface& GetTranslationInterface();

// The same hub, for the program entry to connect its translator.
extern CTranslationInterface& translationInterface;

// The translation of the English text `psz`, or the text itself when no
// translator is connected. A translator's answer is used even when empty.
// Safe from any thread; answered on the calling thread.
inline std::string _(const char* psz)
{
    const boost::optional<std::string> rv = GetTranslationInterface().Translate(psz);
    return rv ? *rv : std::string(psz);
}

#endif // VESTRALON_UI_INTERFACE_H
