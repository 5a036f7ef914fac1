#!/usr/bin/python3
# Independent reader of the vestralon.conf format, for cross-checking the
# node's reader. Input on stdin: lines of command-line options ("-name=value"
# or "-name"), then a line "---", then the configuration file text. Output:
# for every option name in sorted order (byte order), the line
# "name<TAB>value<TAB>v1<TAB>v2..." - the value in effect, then every value
# given in order. Or a single line "ERROR<TAB>invalid line<TAB><line>" when
# the file has a line without "=".
import sys

data = sys.stdin.buffer.read().decode("latin-1")
head, _, conf = data.partition("---\n")

args = {}
multi = {}


def negate(name, value):
    if len(name) >= 4 and name.startswith("-no"):
        name = "-" + name[3:]
        value = "0" if (value == "" or atoi(value) != 0) else "1"
    return name, value


def atoi(s):
    s = s.lstrip(" \t\n\v\f\r")
    i = 0
    if i < len(s) and s[i] in "+-":
        i += 1
    j = i
    while j < len(s) and s[j] in "0123456789":
        j += 1
    if j == i:
        return 0
    return int(s[:j])


for opt in head.splitlines():
    if not opt:
        continue
    name, eq, value = opt.partition("=")
    name = name.lower()
    if name.startswith("--"):
        name = name[1:]
    name, value = negate(name, value)
    args[name] = value
    multi.setdefault(name, []).append(value)

error = None
prefix = ""
for raw in conf.split("\n"):
    line = raw.split("#", 1)[0].strip(" \t\r\n")
    if not line:
        continue
    if line.startswith("[") and line.endswith("]"):
        prefix = line[1:-1]
        if not prefix.endswith("."):
            prefix += "."
        continue
    if "=" not in line:
        error = line
        break
    name, _, value = line.partition("=")
    name = "-" + prefix + name.strip(" \t\r\n")
    value = value.strip(" \t\r\n")
    name, value = negate(name, value)
    if name not in args:
        args[name] = value
    multi.setdefault(name, []).append(value)

out = []
if error is not None:
    out.append("ERROR\tinvalid line\t" + error)
for name in sorted(set(args) | set(multi), key=lambda s: s.encode("latin-1")):
    out.append("\t".join([name, args[name]] + multi.get(name, [])))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("latin-1"))
