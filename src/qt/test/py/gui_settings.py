"""Reads and writes the GUI's settings store (Qt's INI format) with
configparser, independently of Qt.

  gui_settings.py defaults FILE DATADIR   check every key of a fresh store
  gui_settings.py get FILE KEY            print one value of [General]
  gui_settings.py write FILE KEY=VALUE... write a fresh store with these keys
"""
import configparser
import sys

# Key, written text and the meaning: the defaults of a first start.
DEFAULTS = {
    "fHideTrayIcon": "false",
    "fMinimizeToTray": "false",
    "fMinimizeOnClose": "false",
    "nDisplayUnit": "0",
    "strThirdPartyTxUrls": "",
    "fCoinControlFeatures": "false",
    "nDatabaseCache": "450",
    "nThreadsScriptVerif": "0",
    "bSpendZeroConfChange": "true",
    "fUseUPnP": "false",
    "fListen": "true",
    "fUseProxy": "false",
    "addrProxy": "127.0.0.1:9050",
    "fUseSeparateProxyTor": "false",
    "addrSeparateProxyTor": "127.0.0.1:9050",
    "language": "",
    "fRestartRequired": "false",
    "nSettingsVersion": "3000000",
}


def load(path):
    cp = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    cp.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        cp.read_file(f)
    return cp


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "defaults":
        general = load(path)["General"]
        want = dict(DEFAULTS, strDataDir=sys.argv[3])
        errors = []
        for key, value in want.items():
            if key not in general:
                errors.append("missing %s" % key)
            elif general[key] != value:
                errors.append("%s=%r, want %r" % (key, general[key], value))
        for key in general:
            if key not in want:
                errors.append("unexpected key %s" % key)
        if "fReset" in general:
            errors.append("fReset written by a first start")
        if errors:
            sys.stderr.write("\n".join(errors) + "\n")
            return 1
        print("ok")
    elif cmd == "get":
        print(load(path)["General"].get(sys.argv[3], "<absent>"))
    elif cmd == "write":
        cp = configparser.ConfigParser(interpolation=None, delimiters=("=",))
        cp.optionxform = str
        cp["General"] = dict(kv.split("=", 1) for kv in sys.argv[3:])
        with open(path, "w", encoding="utf-8") as f:
            cp.write(f, space_around_delimiters=False)
        print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
