#!/usr/bin/python3
# Reads the RPC authentication cookie file named by the first argument, as a
# local client would, and reports its layout: "ok <mode>" when it holds
# exactly "__cookie__:" and 64 lower-case hex digits with no line end, "bad
# <mode>" otherwise; "missing" when there is no regular file of that name.
# <mode> is the permission bits in octal.
import os
import re
import stat
import sys

path = sys.argv[1]
try:
    st = os.lstat(path)
except FileNotFoundError:
    print("missing")
    sys.exit(0)
if not stat.S_ISREG(st.st_mode):
    print("missing")
    sys.exit(0)
with open(path, "rb") as f:
    data = f.read()
mode = format(stat.S_IMODE(st.st_mode), "o")
ok = re.fullmatch(rb"__cookie__:[0-9a-f]{64}", data) is not None
print(("ok " if ok else "bad ") + mode)
