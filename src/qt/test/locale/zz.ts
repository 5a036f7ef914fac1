<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A made-up language for the translation tests: the base catalogue. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>korvane-core</name>
    <message>
        <source>Done loading</source>
        <translation>zz: loading done</translation>
    </message>
    <message>
        <source>Loading wallet...</source>
        <translation>zz: opening the wallet</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>N/A</source>
        <translation>zz-none</translation>
    </message>
</context>
</TS>
