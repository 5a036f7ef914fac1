#!/usr/bin/python3
# The address book export expected for one book, built with Python's csv
# module. Standard input: a JSON object {"book": "S" or "R", "rows":
# [[type, label, address], ...]} with every entry of the table model (type
# "S", "R" or "" for hidden ones). Standard output: the bytes of the CSV file:
# a header line "Label","Address", then the book's rows in the order the page
# shows them (by displayed label, "(no label)" for an empty one, ignoring
# case), every field quoted, lines ended by "\n".
import csv
import io
import json
import sys

table = json.load(sys.stdin)
rows = [r for r in table["rows"] if r[0] == table["book"]]
rows.sort(key=lambda r: (r[1] or "(no label)").lower())
out = io.StringIO()
w = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\n")
w.writerow(["Label", "Address"])
for _, label, address in rows:
    w.writerow([label, address])
sys.stdout.buffer.write(out.getvalue().encode("utf-8"))
