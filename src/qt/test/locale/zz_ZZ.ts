<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A made-up language for the translation tests: the territory catalogue,
     which overrides one text of the base. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>korvane-core</name>
    <message>
        <source>Done loading</source>
        <translation>zz_ZZ: ready</translation>
    </message>
</context>
</TS>
