// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_AUTOSTART_H
#define VESTRALON_QT_AUTOSTART_H

// Start on login. The state is not kept in the GUI settings: it is the
// presence of the desktop's autostart entry for the network chosen on the
// command line, in GetSpecialFolderPath(CSIDL_STARTUP) (on Linux
// $XDG_CONFIG_HOME/autostart, by default ~/.config/autostart). Each network
// has an entry of its own name, so switching one off leaves the others:
//   main     "vestralon.desktop"
//   test     "vestralon-testnet.desktop"
//   other    "vestralon-<network>.desktop", e.g. vestralon-regtest.desktop
// The entry starts the running executable with
//   -min -testnet=<0|1> -regtest=<0|1>
// (the values of those options now). Its byte layout is in
// doc/autostart-entry.md. GUI thread; no locks of its own.

#include <boost/filesystem/path.hpp>

#include <QString>

namespace GUIUtil {

// The entry's full path; the empty path when the autostart folder cannot be
// found or created.
boost::filesystem::path StartupShortcutPath();

// Whether a file of that name exists (also one the program did not write).
bool GetStartOnSystemStartup();

// Removes the entry when present (so an existing one is always rewritten),
// then, with fAutoStart, writes it anew (through a temporary file renamed
// into place, so a failed write leaves no half entry). False when the folder
// is unusable, the old entry cannot be removed or the new one cannot be
// written; never throws.
bool SetStartOnSystemStartup(bool fAutoStart);

// The Exec= value for `program` and `args` as the Desktop Entry format
// wants it: the program in double quotes with \ before each ", `, $ and \,
// every % doubled, then the format's general escapes for string values
// (\ as \\, newline as \n, tab as \t, carriage return as \r).
QString DesktopExecLine(const QString& program, const QString& args);

} // namespace GUIUtil

#endif // VESTRALON_QT_AUTOSTART_H
