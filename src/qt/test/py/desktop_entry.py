"""Parses a desktop entry's Exec= line as the Desktop Entry Specification
says (general string escapes first, then the quoting rules of Exec, then
%% as a literal %), and prints the argument vector one per line, NUL
separated. Reads the entry file named on the command line.
"""
import configparser
import sys


def unescape_string(value):
    out, i = [], 0
    table = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value) and value[i + 1] in table:
            out.append(table[value[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_exec(value):
    args, cur, i, quoted, have = [], [], 0, False, False
    while i < len(value):
        c = value[i]
        if quoted:
            if c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
                cur.append(value[i + 1])
                i += 2
                continue
            if c == '"':
                quoted = False
            elif c in "`$\\":
                raise ValueError("unescaped %r inside quotes" % c)
            else:
                cur.append(c)
        elif c == '"':
            quoted, have = True, True
        elif c == " ":
            if cur or have:
                args.append("".join(cur))
            cur, have = [], False
        else:
            cur.append(c)
        i += 1
    if quoted:
        raise ValueError("unterminated quote")
    if cur or have:
        args.append("".join(cur))
    result = []
    for a in args:
        if "%" in a.replace("%%", ""):
            raise ValueError("field code in %r" % a)
        result.append(a.replace("%%", "%"))
    return result


def main():
    cp = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    cp.optionxform = str
    with open(sys.argv[1], encoding="utf-8") as f:
        cp.read_file(f)
    entry = cp["Desktop Entry"]
    for key in ("Type", "Name", "Exec"):
        if key not in entry:
            sys.stderr.write("missing %s\n" % key)
            return 1
    if entry["Type"] != "Application":
        sys.stderr.write("Type is %s\n" % entry["Type"])
        return 1
    argv = split_exec(unescape_string(entry["Exec"]))
    sys.stdout.write("\0".join(argv))
    return 0


if __name__ == "__main__":
    sys.exit(main())
