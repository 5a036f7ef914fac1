#!/usr/bin/python3
# Completes the English catalogue after lupdate: every message gets its
# source text as its translation, and a plural message ("%n day(s)") gets
# the singular and plural forms English needs ("%n day", "%n days"). The
# other catalogues are left untranslated, so they show the English source.
import sys
import xml.etree.ElementTree as ET

HEADER = '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n'


def forms(source):
    if "(s)" in source:
        return [source.replace("(s)", ""), source.replace("(s)", "s")]
    return [source, source]


def main(path):
    tree = ET.parse(path)
    for msg in tree.getroot().iter("message"):
        source = msg.findtext("source", "")
        tr = msg.find("translation")
        if tr is None:
            tr = ET.SubElement(msg, "translation")
        tr.attrib.pop("type", None)
        tr.text = None
        for child in list(tr):
            tr.remove(child)
        if msg.get("numerus") == "yes":
            for text in forms(source):
                ET.SubElement(tr, "numerusform").text = text
        else:
            tr.text = source
    ET.indent(tree, space="    ")
    with open(path, "w", encoding="utf-8") as out:
        out.write(HEADER)
        out.write(ET.tostring(tree.getroot(), encoding="unicode"))
        out.write("\n")


if __name__ == "__main__":
    main(sys.argv[1])
