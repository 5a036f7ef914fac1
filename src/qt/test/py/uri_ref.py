#!/usr/bin/python3
# Reference percent-encoding of payment URI texts: input lines of hex (the
# UTF-8 of a label); output one line per input, the label encoded by
# urllib.parse.quote with only the unreserved characters of RFC 3986 left
# as they are.
import sys
import urllib.parse

for line in sys.stdin.read().splitlines():
    print(urllib.parse.quote(bytes.fromhex(line), safe="-._~"))
