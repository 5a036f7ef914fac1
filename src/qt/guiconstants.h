// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_GUICONSTANTS_H
#define VESTRALON_QT_GUICONSTANTS_H

// Style sheets shared by the GUI's input fields and error labels.

// An input found invalid; the valid style is the empty style sheet.
inline constexpr char STYLE_INVALID[] = "background:#FF8080";

// A label that reports an error.
inline constexpr char STYLE_ERROR_LABEL[] = "QLabel { color: #800000 }";

// Defaults of the GUI's own command-line options.
inline constexpr bool DEFAULT_SELFSIGNED_ROOTCERTS = false;
inline constexpr bool DEFAULT_CHOOSE_DATADIR = false;
inline constexpr bool DEFAULT_SPLASHSCREEN = true;

#endif // VESTRALON_QT_GUICONSTANTS_H
