#!/usr/bin/python3
# Reads a CSV export with Python's csv module (the default dialect: ","
# separated, '"' quoted, doubled quotes inside) and prints its rows as JSON,
# one list of fields per row.
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, strict=True))
print(json.dumps(rows))
