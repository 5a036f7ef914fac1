// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/autostart.h>

#include <qt/guiutil.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/strformat.h>

#include <boost/filesystem.hpp>

#include <QCoreApplication>
#include <QSaveFile>

namespace GUIUtil {

namespace {

// StartupShortcutPath() uses this name both to look for the entry and to write it, so a changed
// name would leave entries already on disk unfound and not removed.
std::string EntryFileName()
{
    const std::string chain = ChainNameFromCommandLine();
    if (chain == CBaseChainParams::MAIN) return "vestralon.desktop";
    if (chain == CBaseChainParams::TESTNET) return "vestralon-testnet.desktop";
    return strprintf("vestralon-%s.desktop", chain);
}

QString EntryName()
{
    const std::string chain = ChainNameFromCommandLine();
    if (chain == CBaseChainParams::MAIN) return "Vestralon";
    if (chain == CBaseChainParams::TESTNET) return "Vestralon (testnet)";
    return QString::fromStdString(strprintf("Vestralon (%s)", chain));
}

} // namespace

boost::filesystem::path StartupShortcutPath()
{
    const boost::filesystem::path folder = GetSpecialFolderPath(CSIDL_STARTUP, true);
    // Appending to an empty folder would give a bare file name, which means a file in the current
    // directory.
    if (folder.empty()) return {};
    return folder / EntryFileName();
}

bool GetStartOnSystemStartup()
{
    const boost::filesystem::path path = StartupShortcutPath();
    if (path.empty()) return false;
    boost::system::error_code ec;
    // The error_code form does not throw; a failed lookup counts as switched off.
    return boost::filesystem::exists(path, ec);
}

// A $ in the program goes through two passes: /opt/a$b becomes /opt/a\$b inside the quotes, then
// the general escapes double the backslash, giving "/opt/a\\$b". The arguments are not quoted
// here, so the caller has to pass them ready for use; a % in them is doubled too.
QString DesktopExecLine(const QString& program, const QString& args)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    QString line = "\"" + quoted + "\" " + args;
    line.replace("%", "%%");
    // The general string escapes apply on top of the quoting rule.
    QString out;
    for (const QChar c : line) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

bool SetStartOnSystemStartup(bool fAutoStart)
{
    const boost::filesystem::path path = StartupShortcutPath();
    if (path.empty()) return false;

    boost::system::error_code ec;
    // exists() follows links and is false for a dangling one, so is_symlink() is asked as well;
    // remove() then deletes the link, not its target.
    if (boost::filesystem::exists(path, ec) || boost::filesystem::is_symlink(path, ec)) {
        boost::filesystem::remove(path, ec);
        if (ec) {
            LogPrintf("SetStartOnSystemStartup: cannot remove %s: %s\n", path.string(), ec.message());
            return false;
        }
    }
    if (!fAutoStart) return true;

    const QString args = QString::fromStdString(strprintf("-min -testnet=%d -regtest=%d",
        GetBoolArg("-testnet", false) ? 1 : 0, GetBoolArg("-regtest", false) ? 1 : 0));
    // Both values go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign followed by a digit in the program path is not taken for a marker.
    const QString text = QString("[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Version=1.0\n"
                                 "Name=%1\n"
                                 "Exec=%2\n"
                                 "Terminal=false\n"
                                 "Hidden=false\n")
                             .arg(EntryName(), DesktopExecLine(QCoreApplication::applicationFilePath(), args));

    QSaveFile file(boostPathToQString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        LogPrintf("SetStartOnSystemStartup: cannot write %s: %s\n", path.string(), file.errorString().toStdString());
        return false;
    }
    // The result can be ignored here: QSaveFile remembers a failed write, and commit() then
    // returns false.
    file.write(text.toUtf8());
    if (!file.commit()) {
        LogPrintf("SetStartOnSystemStartup: cannot write %s: %s\n", path.string(), file.errorString().toStdString());
        return false;
    }
    return true;
}

} // namespace GUIUtil
