"""Formats times as UTC text: one "seconds<TAB>format" line in, one line out.

Reference for the node's date-time formatting; works in UTC explicitly, so the
result does not depend on the TZ of the calling process.
"""
import datetime
import sys

EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)

for line in sys.stdin.read().splitlines():
    seconds, fmt = line.split("\t", 1)
    moment = EPOCH + datetime.timedelta(seconds=int(seconds))
    print(moment.strftime(fmt))
