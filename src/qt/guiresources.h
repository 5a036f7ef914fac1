// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_GUIRESOURCES_H
#define VESTRALON_QT_GUIRESOURCES_H

// Registers the GUI's compiled-in resources (":/icons/", ":/movies/",
// ":/translations/"). vestralon_qt is a static library, so the object that
// holds them is linked only when something refers to it: every program and
// test that loads a resource calls this once, before the first load. A
// second call is harmless.
void InitGuiResources();

#endif // VESTRALON_QT_GUIRESOURCES_H
