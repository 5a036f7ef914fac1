// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/guiresources.h>

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitVestralonQrc()
{
    Q_INIT_RESOURCE(vestralon);
    Q_INIT_RESOURCE(translations);
}

void InitGuiResources()
{
    InitVestralonQrc();
}
