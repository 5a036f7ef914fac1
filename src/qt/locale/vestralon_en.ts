<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
    <context>
        <name>QObject</name>
        <message>
            <source>Enter a Vestralon address (e.g. %1)</source>
            <translation>Enter a Vestralon address (e.g. %1)</translation>
        </message>
        <message>
            <source>N/A</source>
            <translation>N/A</translation>
        </message>
        <message>
            <source>%1 ms</source>
            <translation>%1 ms</translation>
        </message>
        <message>
            <source>%1 s</source>
            <translation>%1 s</translation>
        </message>
        <message numerus="yes">
            <source>%n second(s)</source>
            <translation>
                <numerusform>%n second</numerusform>
                <numerusform>%n seconds</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute(s)</source>
            <translation>
                <numerusform>%n minute</numerusform>
                <numerusform>%n minutes</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n hour(s)</source>
            <translation>
                <numerusform>%n hour</numerusform>
                <numerusform>%n hours</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n day(s)</source>
            <translation>
                <numerusform>%n day</numerusform>
                <numerusform>%n days</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n week(s)</source>
            <translation>
                <numerusform>%n week</numerusform>
                <numerusform>%n weeks</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 and %2</source>
            <translation>%1 and %2</translation>
        </message>
        <message numerus="yes">
            <source>%n year(s)</source>
            <translation>
                <numerusform>%n year</numerusform>
                <numerusform>%n years</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 d</source>
            <translation>%1 d</translation>
        </message>
        <message>
            <source>%1 h</source>
            <translation>%1 h</translation>
        </message>
        <message>
            <source>%1 m</source>
            <translation>%1 m</translation>
        </message>
        <message>
            <source>None</source>
            <translation>None</translation>
        </message>
        <message>
            <source>Amount</source>
            <translation>Amount</translation>
        </message>
    </context>
    <context>
        <name>SplashScreen</name>
        <message>
            <source>[testnet]</source>
            <translation>[testnet]</translation>
        </message>
        <message>
            <source>[regtest]</source>
            <translation>[regtest]</translation>
        </message>
    </context>
    <context>
        <name>korvane-core</name>
        <message>
            <source>%s is set very high!</source>
            <translation>%s is set very high!</translation>
        </message>
        <message>
            <source>Chain selection options:</source>
            <translation>Chain selection options:</translation>
        </message>
        <message>
            <source>Error: A fatal internal error occurred, see debug.log for details</source>
            <translation>Error: A fatal internal error occurred, see debug.log for details</translation>
        </message>
        <message>
            <source>Error: Disk space is low!</source>
            <translation>Error: Disk space is low!</translation>
        </message>
        <message>
            <source>Error: Listening for incoming connections failed (listen returned error %s)</source>
            <translation>Error: Listening for incoming connections failed (listen returned error %s)</translation>
        </message>
        <message>
            <source>Invalid amount for -%s=&lt;amount&gt;: '%s'</source>
            <translation>Invalid amount for -%s=&lt;amount&gt;: '%s'</translation>
        </message>
        <message>
            <source>Please check that your computer's date and time are correct! If your clock is wrong, %s will not work properly.</source>
            <translation>Please check that your computer's date and time are correct! If your clock is wrong, %s will not work properly.</translation>
        </message>
        <message>
            <source>Starting network threads...</source>
            <translation>Starting network threads...</translation>
        </message>
        <message>
            <source>Unable to bind to %s on this computer (bind returned error %s)</source>
            <translation>Unable to bind to %s on this computer (bind returned error %s)</translation>
        </message>
        <message>
            <source>Unable to bind to %s on this computer. %s is probably already running.</source>
            <translation>Unable to bind to %s on this computer. %s is probably already running.</translation>
        </message>
        <message>
            <source>Use the test chain</source>
            <translation>Use the test chain</translation>
        </message>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.</source>
            <translation>Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.</translation>
        </message>
        <message>
            <source>Warning: We do not appear to fully agree with our peers! You may need to upgrade, or other nodes may need to upgrade.</source>
            <translation>Warning: We do not appear to fully agree with our peers! You may need to upgrade, or other nodes may need to upgrade.</translation>
        </message>
    </context>
</TS>
