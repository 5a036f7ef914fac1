// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/ui_interface.h>

#include <util/strformat.h>

// Defines the process-wide signal and translation hubs, with helpers that turn start-up problems
// into modal boxes or translated text.
CClientUIInterface uiInterface;

CTranslationInterface& GetTranslationInterface()
{
    static CTranslationInterface hub;
    return hub;
}

CTranslationInterface& translationInterface = GetTranslationInterface();

bool InitError(const std::string& message)
{
    uiInterface.ThreadSafeMessageBox(message, "", STYLE_MSG_ERROR);
    return false;
}

void InitWarning(const std::string& message)
{
    uiInterface.ThreadSafeMessageBox(message, "", STYLE_MSG_WARNING);
}

std::string AmountHighWarn(const std::string& option)
{
    // The pattern is translated before the option is filled in, so one catalogue entry serves
    // every option.
    return strprintf(_("%s is set very high!"), option);
}

std::string AmountErrMsg(const char* name, const std::string& value)
{
    return strprintf(_("Invalid amount for -%s=<amount>: '%s'"), name, value);
}
