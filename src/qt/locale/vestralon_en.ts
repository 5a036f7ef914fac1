<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
    <context>
        <name>AddressBookPage</name>
        <message>
            <source>Right-click to edit address or label</source>
            <translation>Right-click to edit address or label</translation>
        </message>
        <message>
            <source>Create a new address</source>
            <translation>Create a new address</translation>
        </message>
        <message>
            <source>&amp;New</source>
            <translation>&amp;New</translation>
        </message>
        <message>
            <source>Copy the currently selected address to the system clipboard</source>
            <translation>Copy the currently selected address to the system clipboard</translation>
        </message>
        <message>
            <source>&amp;Copy</source>
            <translation>&amp;Copy</translation>
        </message>
        <message>
            <source>Delete the currently selected address from the list</source>
            <translation>Delete the currently selected address from the list</translation>
        </message>
        <message>
            <source>&amp;Delete</source>
            <translation>&amp;Delete</translation>
        </message>
        <message>
            <source>Export the data in the current tab to a file</source>
            <translation>Export the data in the current tab to a file</translation>
        </message>
        <message>
            <source>&amp;Export</source>
            <translation>&amp;Export</translation>
        </message>
        <message>
            <source>C&amp;lose</source>
            <translation>C&amp;lose</translation>
        </message>
        <message>
            <source>Choose the address to send coins to</source>
            <translation>Choose the address to send coins to</translation>
        </message>
        <message>
            <source>Choose the address to receive coins with</source>
            <translation>Choose the address to receive coins with</translation>
        </message>
        <message>
            <source>C&amp;hoose</source>
            <translation>C&amp;hoose</translation>
        </message>
        <message>
            <source>Sending addresses</source>
            <translation>Sending addresses</translation>
        </message>
        <message>
            <source>Receiving addresses</source>
            <translation>Receiving addresses</translation>
        </message>
        <message>
            <source>These are your Vestralon addresses for sending payments. Always check the amount and the receiving address before sending coins.</source>
            <translation>These are your Vestralon addresses for sending payments. Always check the amount and the receiving address before sending coins.</translation>
        </message>
        <message>
            <source>These are your Vestralon addresses for receiving payments. It is recommended to use a new receiving address for each transaction.</source>
            <translation>These are your Vestralon addresses for receiving payments. It is recommended to use a new receiving address for each transaction.</translation>
        </message>
        <message>
            <source>&amp;Copy Address</source>
            <translation>&amp;Copy Address</translation>
        </message>
        <message>
            <source>Copy &amp;Label</source>
            <translation>Copy &amp;Label</translation>
        </message>
        <message>
            <source>&amp;Edit</source>
            <translation>&amp;Edit</translation>
        </message>
        <message>
            <source>Export Address List</source>
            <translation>Export Address List</translation>
        </message>
        <message>
            <source>Comma separated file (*.csv)</source>
            <translation>Comma separated file (*.csv)</translation>
        </message>
        <message>
            <source>Exporting Failed</source>
            <translation>Exporting Failed</translation>
        </message>
        <message>
            <source>There was an error trying to save the address list to %1. Please try again.</source>
            <translation>There was an error trying to save the address list to %1. Please try again.</translation>
        </message>
    </context>
    <context>
        <name>AddressTableModel</name>
        <message>
            <source>Label</source>
            <translation>Label</translation>
        </message>
        <message>
            <source>Address</source>
            <translation>Address</translation>
        </message>
        <message>
            <source>(no label)</source>
            <translation>(no label)</translation>
        </message>
    </context>
    <context>
        <name>AskPassphraseDialog</name>
        <message>
            <source>Passphrase Dialog</source>
            <translation>Passphrase Dialog</translation>
        </message>
        <message>
            <source>Enter passphrase</source>
            <translation>Enter passphrase</translation>
        </message>
        <message>
            <source>New passphrase</source>
            <translation>New passphrase</translation>
        </message>
        <message>
            <source>Repeat new passphrase</source>
            <translation>Repeat new passphrase</translation>
        </message>
        <message>
            <source>Enter the new passphrase to the wallet.&lt;br/&gt;Please use a passphrase of &lt;b&gt;ten or more random characters&lt;/b&gt;, or &lt;b&gt;eight or more words&lt;/b&gt;.</source>
            <translation>Enter the new passphrase to the wallet.&lt;br/&gt;Please use a passphrase of &lt;b&gt;ten or more random characters&lt;/b&gt;, or &lt;b&gt;eight or more words&lt;/b&gt;.</translation>
        </message>
        <message>
            <source>Encrypt wallet</source>
            <translation>Encrypt wallet</translation>
        </message>
        <message>
            <source>This operation needs your wallet passphrase to unlock the wallet.</source>
            <translation>This operation needs your wallet passphrase to unlock the wallet.</translation>
        </message>
        <message>
            <source>Unlock wallet</source>
            <translation>Unlock wallet</translation>
        </message>
        <message>
            <source>This operation needs your wallet passphrase to decrypt the wallet.</source>
            <translation>This operation needs your wallet passphrase to decrypt the wallet.</translation>
        </message>
        <message>
            <source>Decrypt wallet</source>
            <translation>Decrypt wallet</translation>
        </message>
        <message>
            <source>Change passphrase</source>
            <translation>Change passphrase</translation>
        </message>
        <message>
            <source>Enter the old passphrase and new passphrase to the wallet.</source>
            <translation>Enter the old passphrase and new passphrase to the wallet.</translation>
        </message>
        <message>
            <source>Confirm wallet encryption</source>
            <translation>Confirm wallet encryption</translation>
        </message>
        <message>
            <source>Warning: If you encrypt your wallet and lose your passphrase, you will &lt;b&gt;LOSE ALL OF YOUR VESTRALONS&lt;/b&gt;!</source>
            <translation>Warning: If you encrypt your wallet and lose your passphrase, you will &lt;b&gt;LOSE ALL OF YOUR VESTRALONS&lt;/b&gt;!</translation>
        </message>
        <message>
            <source>Are you sure you wish to encrypt your wallet?</source>
            <translation>Are you sure you wish to encrypt your wallet?</translation>
        </message>
        <message>
            <source>Wallet encryption failed</source>
            <translation>Wallet encryption failed</translation>
        </message>
        <message>
            <source>The supplied passphrases do not match.</source>
            <translation>The supplied passphrases do not match.</translation>
        </message>
        <message>
            <source>Wallet encrypted</source>
            <translation>Wallet encrypted</translation>
        </message>
        <message>
            <source>%1 will close now to finish the encryption process. Remember that encrypting your wallet cannot fully protect your vestralons from being stolen by malware infecting your computer.</source>
            <translation>%1 will close now to finish the encryption process. Remember that encrypting your wallet cannot fully protect your vestralons from being stolen by malware infecting your computer.</translation>
        </message>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>IMPORTANT: Any previous backups you have made of your wallet file should be replaced with the newly generated, encrypted wallet file. For security reasons, previous backups of the unencrypted wallet file will become useless as soon as you start using the new, encrypted wallet.</source>
            <translation>IMPORTANT: Any previous backups you have made of your wallet file should be replaced with the newly generated, encrypted wallet file. For security reasons, previous backups of the unencrypted wallet file will become useless as soon as you start using the new, encrypted wallet.</translation>
        </message>
        <message>
            <source>Wallet encryption failed due to an internal error. Your wallet was not encrypted.</source>
            <translation>Wallet encryption failed due to an internal error. Your wallet was not encrypted.</translation>
        </message>
        <message>
            <source>Wallet unlock failed</source>
            <translation>Wallet unlock failed</translation>
        </message>
        <message>
            <source>The passphrase entered for the wallet decryption was incorrect.</source>
            <translation>The passphrase entered for the wallet decryption was incorrect.</translation>
        </message>
        <message>
            <source>Wallet decryption failed</source>
            <translation>Wallet decryption failed</translation>
        </message>
        <message>
            <source>Wallet passphrase was successfully changed.</source>
            <translation>Wallet passphrase was successfully changed.</translation>
        </message>
        <message>
            <source>Warning: The Caps Lock key is on!</source>
            <translation>Warning: The Caps Lock key is on!</translation>
        </message>
        <message>
            <source>&amp;Cancel</source>
            <translation>&amp;Cancel</translation>
        </message>
    </context>
    <context>
        <name>BanTableModel</name>
        <message>
            <source>IP/Netmask</source>
            <translation>IP/Netmask</translation>
        </message>
        <message>
            <source>Banned Until</source>
            <translation>Banned Until</translation>
        </message>
    </context>
    <context>
        <name>CoinControlDialog</name>
        <message>
            <source>Coin Selection</source>
            <translation>Coin Selection</translation>
        </message>
        <message>
            <source>Quantity:</source>
            <translation>Quantity:</translation>
        </message>
        <message>
            <source>0</source>
            <translation>0</translation>
        </message>
        <message>
            <source>Bytes:</source>
            <translation>Bytes:</translation>
        </message>
        <message>
            <source>Amount:</source>
            <translation>Amount:</translation>
        </message>
        <message>
            <source>0.00 VT</source>
            <translation>0.00 VT</translation>
        </message>
        <message>
            <source>Dust:</source>
            <translation>Dust:</translation>
        </message>
        <message>
            <source>no</source>
            <translation>no</translation>
        </message>
        <message>
            <source>Fee:</source>
            <translation>Fee:</translation>
        </message>
        <message>
            <source>After Fee:</source>
            <translation>After Fee:</translation>
        </message>
        <message>
            <source>Change:</source>
            <translation>Change:</translation>
        </message>
        <message>
            <source>(1 locked)</source>
            <translation>(1 locked)</translation>
        </message>
        <message>
            <source>Amount</source>
            <translation>Amount</translation>
        </message>
        <message>
            <source>Received with label</source>
            <translation>Received with label</translation>
        </message>
        <message>
            <source>Received with address</source>
            <translation>Received with address</translation>
        </message>
        <message>
            <source>Date</source>
            <translation>Date</translation>
        </message>
        <message>
            <source>Confirmations</source>
            <translation>Confirmations</translation>
        </message>
        <message>
            <source>Confirmed</source>
            <translation>Confirmed</translation>
        </message>
        <message>
            <source>Copy address</source>
            <translation>Copy address</translation>
        </message>
        <message>
            <source>Copy label</source>
            <translation>Copy label</translation>
        </message>
        <message>
            <source>Copy amount</source>
            <translation>Copy amount</translation>
        </message>
        <message>
            <source>Copy transaction ID</source>
            <translation>Copy transaction ID</translation>
        </message>
        <message>
            <source>Lock unspent</source>
            <translation>Lock unspent</translation>
        </message>
        <message>
            <source>Unlock unspent</source>
            <translation>Unlock unspent</translation>
        </message>
        <message>
            <source>Copy quantity</source>
            <translation>Copy quantity</translation>
        </message>
        <message>
            <source>Copy fee</source>
            <translation>Copy fee</translation>
        </message>
        <message>
            <source>Copy after fee</source>
            <translation>Copy after fee</translation>
        </message>
        <message>
            <source>Copy bytes</source>
            <translation>Copy bytes</translation>
        </message>
        <message>
            <source>Copy dust</source>
            <translation>Copy dust</translation>
        </message>
        <message>
            <source>Copy change</source>
            <translation>Copy change</translation>
        </message>
        <message>
            <source>(%1 locked)</source>
            <translation>(%1 locked)</translation>
        </message>
        <message>
            <source>yes</source>
            <translation>yes</translation>
        </message>
        <message>
            <source>Can vary +/- %1 dorniel(s) per input.</source>
            <translation>Can vary +/- %1 dorniel(s) per input.</translation>
        </message>
        <message>
            <source>This label turns red if any recipient receives an amount smaller than the current dust threshold.</source>
            <translation>This label turns red if any recipient receives an amount smaller than the current dust threshold.</translation>
        </message>
        <message>
            <source>(no label)</source>
            <translation>(no label)</translation>
        </message>
        <message>
            <source>change from %1 (%2)</source>
            <translation>change from %1 (%2)</translation>
        </message>
        <message>
            <source>(change)</source>
            <translation>(change)</translation>
        </message>
        <message>
            <source>(un)select &amp;all</source>
            <translation>(un)select &amp;all</translation>
        </message>
        <message>
            <source>&amp;Tree mode</source>
            <translation>&amp;Tree mode</translation>
        </message>
        <message>
            <source>&amp;List mode</source>
            <translation>&amp;List mode</translation>
        </message>
    </context>
    <context>
        <name>EditAddressDialog</name>
        <message>
            <source>Edit Address</source>
            <translation>Edit Address</translation>
        </message>
        <message>
            <source>&amp;Label</source>
            <translation>&amp;Label</translation>
        </message>
        <message>
            <source>The label associated with this address list entry</source>
            <translation>The label associated with this address list entry</translation>
        </message>
        <message>
            <source>&amp;Address</source>
            <translation>&amp;Address</translation>
        </message>
        <message>
            <source>The address associated with this address list entry. This can only be modified for sending addresses.</source>
            <translation>The address associated with this address list entry. This can only be modified for sending addresses.</translation>
        </message>
        <message>
            <source>New receiving address</source>
            <translation>New receiving address</translation>
        </message>
        <message>
            <source>New sending address</source>
            <translation>New sending address</translation>
        </message>
        <message>
            <source>Edit receiving address</source>
            <translation>Edit receiving address</translation>
        </message>
        <message>
            <source>Edit sending address</source>
            <translation>Edit sending address</translation>
        </message>
        <message>
            <source>The entered address "%1" is not a valid Vestralon address.</source>
            <translation>The entered address "%1" is not a valid Vestralon address.</translation>
        </message>
        <message>
            <source>The entered address "%1" is already in the address book.</source>
            <translation>The entered address "%1" is already in the address book.</translation>
        </message>
        <message>
            <source>Could not unlock wallet.</source>
            <translation>Could not unlock wallet.</translation>
        </message>
        <message>
            <source>New key generation failed.</source>
            <translation>New key generation failed.</translation>
        </message>
        <message>
            <source>&amp;Cancel</source>
            <translation>&amp;Cancel</translation>
        </message>
    </context>
    <context>
        <name>FreespaceChecker</name>
        <message>
            <source>A new data directory will be created.</source>
            <translation>A new data directory will be created.</translation>
        </message>
        <message>
            <source>name</source>
            <translation>name</translation>
        </message>
        <message>
            <source>Directory already exists. Add %1 if you intend to create a new directory here.</source>
            <translation>Directory already exists. Add %1 if you intend to create a new directory here.</translation>
        </message>
        <message>
            <source>Path already exists, and is not a directory.</source>
            <translation>Path already exists, and is not a directory.</translation>
        </message>
        <message>
            <source>Cannot create data directory here.</source>
            <translation>Cannot create data directory here.</translation>
        </message>
    </context>
    <context>
        <name>HelpMessageDialog</name>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>version</source>
            <translation>version</translation>
        </message>
        <message>
            <source>(%1-bit)</source>
            <translation>(%1-bit)</translation>
        </message>
        <message>
            <source>About %1</source>
            <translation>About %1</translation>
        </message>
        <message>
            <source>Command-line options</source>
            <translation>Command-line options</translation>
        </message>
        <message>
            <source>Usage:</source>
            <translation>Usage:</translation>
        </message>
        <message>
            <source>command-line options</source>
            <translation>command-line options</translation>
        </message>
        <message>
            <source>UI Options:</source>
            <translation>UI Options:</translation>
        </message>
        <message>
            <source>Choose data directory on startup (default: %u)</source>
            <translation>Choose data directory on startup (default: %u)</translation>
        </message>
        <message>
            <source>Set language, for example "de_DE" (default: system locale)</source>
            <translation>Set language, for example "de_DE" (default: system locale)</translation>
        </message>
        <message>
            <source>Start minimized</source>
            <translation>Start minimized</translation>
        </message>
        <message>
            <source>Set SSL root certificates for payment request (default: -system-)</source>
            <translation>Set SSL root certificates for payment request (default: -system-)</translation>
        </message>
        <message>
            <source>Show splash screen on startup (default: %u)</source>
            <translation>Show splash screen on startup (default: %u)</translation>
        </message>
        <message>
            <source>Reset all settings changed in the GUI</source>
            <translation>Reset all settings changed in the GUI</translation>
        </message>
    </context>
    <context>
        <name>Intro</name>
        <message>
            <source>Welcome</source>
            <translation>Welcome</translation>
        </message>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>Welcome to %1.</source>
            <translation>Welcome to %1.</translation>
        </message>
        <message>
            <source>As this is the first time the program is launched, you can choose where %1 will store its data.</source>
            <translation>As this is the first time the program is launched, you can choose where %1 will store its data.</translation>
        </message>
        <message>
            <source>%1 will download and store a copy of the Vestralon block chain. At least %2GB of data will be stored in this directory, and it will grow over time. The wallet will also be stored in this directory.</source>
            <translation>%1 will download and store a copy of the Vestralon block chain. At least %2GB of data will be stored in this directory, and it will grow over time. The wallet will also be stored in this directory.</translation>
        </message>
        <message>
            <source>Error: Specified data directory "%1" cannot be created.</source>
            <translation>Error: Specified data directory "%1" cannot be created.</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Error</translation>
        </message>
        <message numerus="yes">
            <source>%n GB of free space available</source>
            <translation>
                <numerusform>%n GB of free space available</numerusform>
                <numerusform>%n GB of free space available</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>(of %n GB needed)</source>
            <translation>
                <numerusform>(of %n GB needed)</numerusform>
                <numerusform>(of %n GB needed)</numerusform>
            </translation>
        </message>
        <message>
            <source>&amp;Cancel</source>
            <translation>&amp;Cancel</translation>
        </message>
        <message>
            <source>Use the &amp;default data directory</source>
            <translation>Use the &amp;default data directory</translation>
        </message>
        <message>
            <source>Use a c&amp;ustom data directory:</source>
            <translation>Use a c&amp;ustom data directory:</translation>
        </message>
    </context>
    <context>
        <name>KorvaneGUI</name>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>Wallet</source>
            <translation>Wallet</translation>
        </message>
        <message>
            <source>Node</source>
            <translation>Node</translation>
        </message>
        <message>
            <source>&amp;Overview</source>
            <translation>&amp;Overview</translation>
        </message>
        <message>
            <source>Show general overview of wallet</source>
            <translation>Show general overview of wallet</translation>
        </message>
        <message>
            <source>&amp;Send</source>
            <translation>&amp;Send</translation>
        </message>
        <message>
            <source>Send coins to a Vestralon address</source>
            <translation>Send coins to a Vestralon address</translation>
        </message>
        <message>
            <source>&amp;Receive</source>
            <translation>&amp;Receive</translation>
        </message>
        <message>
            <source>Request payments (generates QR codes and vestralon: URIs)</source>
            <translation>Request payments (generates QR codes and vestralon: URIs)</translation>
        </message>
        <message>
            <source>&amp;Transactions</source>
            <translation>&amp;Transactions</translation>
        </message>
        <message>
            <source>Browse transaction history</source>
            <translation>Browse transaction history</translation>
        </message>
        <message>
            <source>E&amp;xit</source>
            <translation>E&amp;xit</translation>
        </message>
        <message>
            <source>Quit application</source>
            <translation>Quit application</translation>
        </message>
        <message>
            <source>&amp;About %1</source>
            <translation>&amp;About %1</translation>
        </message>
        <message>
            <source>Show information about %1</source>
            <translation>Show information about %1</translation>
        </message>
        <message>
            <source>About &amp;Qt</source>
            <translation>About &amp;Qt</translation>
        </message>
        <message>
            <source>Show information about Qt</source>
            <translation>Show information about Qt</translation>
        </message>
        <message>
            <source>&amp;Options...</source>
            <translation>&amp;Options...</translation>
        </message>
        <message>
            <source>Modify configuration options for %1</source>
            <translation>Modify configuration options for %1</translation>
        </message>
        <message>
            <source>Show or hide the main Window</source>
            <translation>Show or hide the main Window</translation>
        </message>
        <message>
            <source>&amp;Encrypt Wallet...</source>
            <translation>&amp;Encrypt Wallet...</translation>
        </message>
        <message>
            <source>Encrypt the private keys that belong to your wallet</source>
            <translation>Encrypt the private keys that belong to your wallet</translation>
        </message>
        <message>
            <source>&amp;Backup Wallet...</source>
            <translation>&amp;Backup Wallet...</translation>
        </message>
        <message>
            <source>Backup wallet to another location</source>
            <translation>Backup wallet to another location</translation>
        </message>
        <message>
            <source>&amp;Change Passphrase...</source>
            <translation>&amp;Change Passphrase...</translation>
        </message>
        <message>
            <source>Change the passphrase used for wallet encryption</source>
            <translation>Change the passphrase used for wallet encryption</translation>
        </message>
        <message>
            <source>Sign &amp;message...</source>
            <translation>Sign &amp;message...</translation>
        </message>
        <message>
            <source>Sign messages with your Vestralon addresses to prove you own them</source>
            <translation>Sign messages with your Vestralon addresses to prove you own them</translation>
        </message>
        <message>
            <source>&amp;Verify message...</source>
            <translation>&amp;Verify message...</translation>
        </message>
        <message>
            <source>Verify messages to ensure they were signed with specified Vestralon addresses</source>
            <translation>Verify messages to ensure they were signed with specified Vestralon addresses</translation>
        </message>
        <message>
            <source>&amp;Debug window</source>
            <translation>&amp;Debug window</translation>
        </message>
        <message>
            <source>Open debugging and diagnostic console</source>
            <translation>Open debugging and diagnostic console</translation>
        </message>
        <message>
            <source>&amp;Sending addresses...</source>
            <translation>&amp;Sending addresses...</translation>
        </message>
        <message>
            <source>Show the list of used sending addresses and labels</source>
            <translation>Show the list of used sending addresses and labels</translation>
        </message>
        <message>
            <source>&amp;Receiving addresses...</source>
            <translation>&amp;Receiving addresses...</translation>
        </message>
        <message>
            <source>Show the list of used receiving addresses and labels</source>
            <translation>Show the list of used receiving addresses and labels</translation>
        </message>
        <message>
            <source>Open &amp;URI...</source>
            <translation>Open &amp;URI...</translation>
        </message>
        <message>
            <source>Open a vestralon: URI or payment request</source>
            <translation>Open a vestralon: URI or payment request</translation>
        </message>
        <message>
            <source>&amp;Command-line options</source>
            <translation>&amp;Command-line options</translation>
        </message>
        <message>
            <source>Show the %1 help message to get a list with possible Vestralon command-line options</source>
            <translation>Show the %1 help message to get a list with possible Vestralon command-line options</translation>
        </message>
        <message>
            <source>&amp;File</source>
            <translation>&amp;File</translation>
        </message>
        <message>
            <source>&amp;Settings</source>
            <translation>&amp;Settings</translation>
        </message>
        <message>
            <source>&amp;Help</source>
            <translation>&amp;Help</translation>
        </message>
        <message>
            <source>Tabs toolbar</source>
            <translation>Tabs toolbar</translation>
        </message>
        <message>
            <source>%1 client</source>
            <translation>%1 client</translation>
        </message>
        <message>
            <source>Vestralon</source>
            <translation>Vestralon</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>Warning</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Information</translation>
        </message>
        <message>
            <source>Date: %1
</source>
            <translation>Date: %1
</translation>
        </message>
        <message>
            <source>Amount: %1
</source>
            <translation>Amount: %1
</translation>
        </message>
        <message>
            <source>Type: %1
</source>
            <translation>Type: %1
</translation>
        </message>
        <message>
            <source>Label: %1
</source>
            <translation>Label: %1
</translation>
        </message>
        <message>
            <source>Address: %1
</source>
            <translation>Address: %1
</translation>
        </message>
        <message>
            <source>Sent transaction</source>
            <translation>Sent transaction</translation>
        </message>
        <message>
            <source>Incoming transaction</source>
            <translation>Incoming transaction</translation>
        </message>
        <message numerus="yes">
            <source>%n active connection(s) to Vestralon network</source>
            <translation>
                <numerusform>%n active connection to Vestralon network</numerusform>
                <numerusform>%n active connections to Vestralon network</numerusform>
            </translation>
        </message>
        <message>
            <source>Click to disable network activity.</source>
            <translation>Click to disable network activity.</translation>
        </message>
        <message>
            <source>Network activity disabled.</source>
            <translation>Network activity disabled.</translation>
        </message>
        <message>
            <source>Click to enable network activity again.</source>
            <translation>Click to enable network activity again.</translation>
        </message>
        <message>
            <source>Syncing Headers (%1%)...</source>
            <translation>Syncing Headers (%1%)...</translation>
        </message>
        <message>
            <source>Synchronizing with network...</source>
            <translation>Synchronizing with network...</translation>
        </message>
        <message>
            <source>Indexing blocks on disk...</source>
            <translation>Indexing blocks on disk...</translation>
        </message>
        <message>
            <source>Processing blocks on disk...</source>
            <translation>Processing blocks on disk...</translation>
        </message>
        <message>
            <source>Reindexing blocks on disk...</source>
            <translation>Reindexing blocks on disk...</translation>
        </message>
        <message>
            <source>Connecting to peers...</source>
            <translation>Connecting to peers...</translation>
        </message>
        <message numerus="yes">
            <source>Processed %n block(s) of transaction history.</source>
            <translation>
                <numerusform>Processed %n block of transaction history.</numerusform>
                <numerusform>Processed %n blocks of transaction history.</numerusform>
            </translation>
        </message>
        <message>
            <source>Up to date</source>
            <translation>Up to date</translation>
        </message>
        <message>
            <source>%1 behind</source>
            <translation>%1 behind</translation>
        </message>
        <message>
            <source>Catching up...</source>
            <translation>Catching up...</translation>
        </message>
        <message>
            <source>Last received block was generated %1 ago.</source>
            <translation>Last received block was generated %1 ago.</translation>
        </message>
        <message>
            <source>Transactions after this will not yet be visible.</source>
            <translation>Transactions after this will not yet be visible.</translation>
        </message>
        <message>
            <source>HD key generation is &lt;b&gt;enabled&lt;/b&gt;</source>
            <translation>HD key generation is &lt;b&gt;enabled&lt;/b&gt;</translation>
        </message>
        <message>
            <source>HD key generation is &lt;b&gt;disabled&lt;/b&gt;</source>
            <translation>HD key generation is &lt;b&gt;disabled&lt;/b&gt;</translation>
        </message>
        <message>
            <source>Wallet is &lt;b&gt;encrypted&lt;/b&gt; and currently &lt;b&gt;locked&lt;/b&gt;</source>
            <translation>Wallet is &lt;b&gt;encrypted&lt;/b&gt; and currently &lt;b&gt;locked&lt;/b&gt;</translation>
        </message>
        <message>
            <source>Wallet is &lt;b&gt;encrypted&lt;/b&gt; and currently &lt;b&gt;unlocked&lt;/b&gt;</source>
            <translation>Wallet is &lt;b&gt;encrypted&lt;/b&gt; and currently &lt;b&gt;unlocked&lt;/b&gt;</translation>
        </message>
        <message>
            <source>A fatal error occurred. Vestralon can no longer continue safely and will quit.</source>
            <translation>A fatal error occurred. Vestralon can no longer continue safely and will quit.</translation>
        </message>
        <message>
            <source>S&amp;how / Hide</source>
            <translation>S&amp;how / Hide</translation>
        </message>
        <message>
            <source>&amp;Network activity</source>
            <translation>&amp;Network activity</translation>
        </message>
        <message>
            <source>Enable or disable network activity</source>
            <translation>Enable or disable network activity</translation>
        </message>
        <message>
            <source>&amp;Unit to show amounts in</source>
            <translation>&amp;Unit to show amounts in</translation>
        </message>
    </context>
    <context>
        <name>ModalOverlay</name>
        <message>
            <source>Form</source>
            <translation>Form</translation>
        </message>
        <message>
            <source>Recent transactions may not yet be visible, and therefore your wallet's balance might be incorrect. This information will be correct once your wallet has finished synchronizing with the vestralon network, as detailed below.</source>
            <translation>Recent transactions may not yet be visible, and therefore your wallet's balance might be incorrect. This information will be correct once your wallet has finished synchronizing with the vestralon network, as detailed below.</translation>
        </message>
        <message>
            <source>Attempting to spend vestralons that are affected by not-yet-displayed transactions will not be accepted by the network.</source>
            <translation>Attempting to spend vestralons that are affected by not-yet-displayed transactions will not be accepted by the network.</translation>
        </message>
        <message>
            <source>Number of blocks left</source>
            <translation>Number of blocks left</translation>
        </message>
        <message>
            <source>Unknown...</source>
            <translation>Unknown...</translation>
        </message>
        <message>
            <source>Last block time</source>
            <translation>Last block time</translation>
        </message>
        <message>
            <source>Progress</source>
            <translation>Progress</translation>
        </message>
        <message>
            <source>Progress increase per hour</source>
            <translation>Progress increase per hour</translation>
        </message>
        <message>
            <source>calculating...</source>
            <translation>calculating...</translation>
        </message>
        <message>
            <source>Estimated time left until synced</source>
            <translation>Estimated time left until synced</translation>
        </message>
        <message>
            <source>Hide</source>
            <translation>Hide</translation>
        </message>
        <message>
            <source>Unknown. Syncing Headers (%1)...</source>
            <translation>Unknown. Syncing Headers (%1)...</translation>
        </message>
    </context>
    <context>
        <name>OpenURIDialog</name>
        <message>
            <source>Open URI</source>
            <translation>Open URI</translation>
        </message>
        <message>
            <source>Open payment request from URI or file</source>
            <translation>Open payment request from URI or file</translation>
        </message>
        <message>
            <source>URI:</source>
            <translation>URI:</translation>
        </message>
        <message>
            <source>Select payment request file</source>
            <translation>Select payment request file</translation>
        </message>
        <message>
            <source>Select payment request file to open</source>
            <translation>Select payment request file to open</translation>
        </message>
        <message>
            <source>&amp;Cancel</source>
            <translation>&amp;Cancel</translation>
        </message>
    </context>
    <context>
        <name>OptionsDialog</name>
        <message>
            <source>Options</source>
            <translation>Options</translation>
        </message>
        <message>
            <source>&amp;Main</source>
            <translation>&amp;Main</translation>
        </message>
        <message>
            <source>Automatically start %1 after logging in to the system.</source>
            <translation>Automatically start %1 after logging in to the system.</translation>
        </message>
        <message>
            <source>&amp;Start %1 on system login</source>
            <translation>&amp;Start %1 on system login</translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>(0 = auto, &lt;0 = leave that many cores free)</source>
            <translation>(0 = auto, &lt;0 = leave that many cores free)</translation>
        </message>
        <message>
            <source>Number of script &amp;verification threads</source>
            <translation>Number of script &amp;verification threads</translation>
        </message>
        <message>
            <source>W&amp;allet</source>
            <translation>W&amp;allet</translation>
        </message>
        <message>
            <source>Expert</source>
            <translation>Expert</translation>
        </message>
        <message>
            <source>Whether to show coin control features or not.</source>
            <translation>Whether to show coin control features or not.</translation>
        </message>
        <message>
            <source>If you disable the spending of unconfirmed change, the change from a transaction cannot be used until that transaction has at least one confirmation. This also affects how your balance is computed.</source>
            <translation>If you disable the spending of unconfirmed change, the change from a transaction cannot be used until that transaction has at least one confirmation. This also affects how your balance is computed.</translation>
        </message>
        <message>
            <source>&amp;Spend unconfirmed change</source>
            <translation>&amp;Spend unconfirmed change</translation>
        </message>
        <message>
            <source>&amp;Network</source>
            <translation>&amp;Network</translation>
        </message>
        <message>
            <source>Automatically open the Vestralon client port on the router. This only works when your router supports UPnP and it is enabled.</source>
            <translation>Automatically open the Vestralon client port on the router. This only works when your router supports UPnP and it is enabled.</translation>
        </message>
        <message>
            <source>Map port using &amp;UPnP</source>
            <translation>Map port using &amp;UPnP</translation>
        </message>
        <message>
            <source>Accept connections from outside</source>
            <translation>Accept connections from outside</translation>
        </message>
        <message>
            <source>Connect to the Vestralon network through a SOCKS5 proxy.</source>
            <translation>Connect to the Vestralon network through a SOCKS5 proxy.</translation>
        </message>
        <message>
            <source>Proxy &amp;IP:</source>
            <translation>Proxy &amp;IP:</translation>
        </message>
        <message>
            <source>IP address of the proxy (e.g. IPv4: 127.0.0.1 / IPv6: ::1)</source>
            <translation>IP address of the proxy (e.g. IPv4: 127.0.0.1 / IPv6: ::1)</translation>
        </message>
        <message>
            <source>&amp;Port:</source>
            <translation>&amp;Port:</translation>
        </message>
        <message>
            <source>Port of the proxy (e.g. 9050)</source>
            <translation>Port of the proxy (e.g. 9050)</translation>
        </message>
        <message>
            <source>Used for reaching peers via:</source>
            <translation>Used for reaching peers via:</translation>
        </message>
        <message>
            <source>Shows, if the supplied default SOCKS5 proxy is used to reach peers via this network type.</source>
            <translation>Shows, if the supplied default SOCKS5 proxy is used to reach peers via this network type.</translation>
        </message>
        <message>
            <source>IPv4</source>
            <translation>IPv4</translation>
        </message>
        <message>
            <source>IPv6</source>
            <translation>IPv6</translation>
        </message>
        <message>
            <source>Tor</source>
            <translation>Tor</translation>
        </message>
        <message>
            <source>Connect to the Vestralon network through a separate SOCKS5 proxy for Tor hidden services.</source>
            <translation>Connect to the Vestralon network through a separate SOCKS5 proxy for Tor hidden services.</translation>
        </message>
        <message>
            <source>&amp;Window</source>
            <translation>&amp;Window</translation>
        </message>
        <message>
            <source>Show only a tray icon after minimizing the window.</source>
            <translation>Show only a tray icon after minimizing the window.</translation>
        </message>
        <message>
            <source>Minimize instead of exit the application when the window is closed. When this option is enabled, the application will be closed only after selecting Exit in the menu.</source>
            <translation>Minimize instead of exit the application when the window is closed. When this option is enabled, the application will be closed only after selecting Exit in the menu.</translation>
        </message>
        <message>
            <source>M&amp;inimize on close</source>
            <translation>M&amp;inimize on close</translation>
        </message>
        <message>
            <source>&amp;Display</source>
            <translation>&amp;Display</translation>
        </message>
        <message>
            <source>User Interface &amp;language:</source>
            <translation>User Interface &amp;language:</translation>
        </message>
        <message>
            <source>The user interface language can be set here. This setting will take effect after restarting %1.</source>
            <translation>The user interface language can be set here. This setting will take effect after restarting %1.</translation>
        </message>
        <message>
            <source>&amp;Unit to show amounts in:</source>
            <translation>&amp;Unit to show amounts in:</translation>
        </message>
        <message>
            <source>Choose the default subdivision unit to show in the interface and when sending coins.</source>
            <translation>Choose the default subdivision unit to show in the interface and when sending coins.</translation>
        </message>
        <message>
            <source>Third party URLs (e.g. a block explorer) that appear in the transactions tab as context menu items. %s in the URL is replaced by transaction hash. Multiple URLs are separated by vertical bar |.</source>
            <translation>Third party URLs (e.g. a block explorer) that appear in the transactions tab as context menu items. %s in the URL is replaced by transaction hash. Multiple URLs are separated by vertical bar |.</translation>
        </message>
        <message>
            <source>Active command-line options that override above options:</source>
            <translation>Active command-line options that override above options:</translation>
        </message>
        <message>
            <source>Reset all client options to default.</source>
            <translation>Reset all client options to default.</translation>
        </message>
        <message>
            <source>&amp;Reset Options</source>
            <translation>&amp;Reset Options</translation>
        </message>
        <message>
            <source>&amp;OK</source>
            <translation>&amp;OK</translation>
        </message>
        <message>
            <source>&amp;Cancel</source>
            <translation>&amp;Cancel</translation>
        </message>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>default</source>
            <translation>default</translation>
        </message>
        <message>
            <source>none</source>
            <translation>none</translation>
        </message>
        <message>
            <source>Confirm options reset</source>
            <translation>Confirm options reset</translation>
        </message>
        <message>
            <source>Client restart required to activate changes.</source>
            <translation>Client restart required to activate changes.</translation>
        </message>
        <message>
            <source>Client will be shut down. Do you want to proceed?</source>
            <translation>Client will be shut down. Do you want to proceed?</translation>
        </message>
        <message>
            <source>This change would require a client restart.</source>
            <translation>This change would require a client restart.</translation>
        </message>
        <message>
            <source>The supplied proxy address is invalid.</source>
            <translation>The supplied proxy address is invalid.</translation>
        </message>
        <message>
            <source>Size of data&amp;base cache</source>
            <translation>Size of data&amp;base cache</translation>
        </message>
        <message>
            <source>Enable coin control &amp;features</source>
            <translation>Enable coin control &amp;features</translation>
        </message>
        <message>
            <source>Connect through &amp;SOCKS5 proxy (default proxy):</source>
            <translation>Connect through &amp;SOCKS5 proxy (default proxy):</translation>
        </message>
        <message>
            <source>Pro&amp;xy IP:</source>
            <translation>Pro&amp;xy IP:</translation>
        </message>
        <message>
            <source>Por&amp;t:</source>
            <translation>Por&amp;t:</translation>
        </message>
        <message>
            <source>Minimize to the &amp;tray instead of the taskbar</source>
            <translation>Minimize to the &amp;tray instead of the taskbar</translation>
        </message>
        <message>
            <source>Allow incomin&amp;g connections</source>
            <translation>Allow incomin&amp;g connections</translation>
        </message>
        <message>
            <source>Use separate SOCKS5 proxy to reach peers via Tor &amp;hidden services:</source>
            <translation>Use separate SOCKS5 proxy to reach peers via Tor &amp;hidden services:</translation>
        </message>
        <message>
            <source>Hide the icon from the system tray.</source>
            <translation>Hide the icon from the system tray.</translation>
        </message>
        <message>
            <source>&amp;Hide tray icon</source>
            <translation>&amp;Hide tray icon</translation>
        </message>
        <message>
            <source>&amp;Third party transaction URLs</source>
            <translation>&amp;Third party transaction URLs</translation>
        </message>
    </context>
    <context>
        <name>OverviewPage</name>
        <message>
            <source>Form</source>
            <translation>Form</translation>
        </message>
        <message>
            <source>Balances</source>
            <translation>Balances</translation>
        </message>
        <message>
            <source>The displayed information may be out of date. Your wallet automatically synchronizes with the Vestralon network after a connection is established, but this process has not completed yet.</source>
            <translation>The displayed information may be out of date. Your wallet automatically synchronizes with the Vestralon network after a connection is established, but this process has not completed yet.</translation>
        </message>
        <message>
            <source>Spendable:</source>
            <translation>Spendable:</translation>
        </message>
        <message>
            <source>Watch-only:</source>
            <translation>Watch-only:</translation>
        </message>
        <message>
            <source>Available:</source>
            <translation>Available:</translation>
        </message>
        <message>
            <source>Your current spendable balance</source>
            <translation>Your current spendable balance</translation>
        </message>
        <message>
            <source>Your current balance in watch-only addresses</source>
            <translation>Your current balance in watch-only addresses</translation>
        </message>
        <message>
            <source>Pending:</source>
            <translation>Pending:</translation>
        </message>
        <message>
            <source>Total of transactions that have yet to be confirmed, and do not yet count toward the spendable balance</source>
            <translation>Total of transactions that have yet to be confirmed, and do not yet count toward the spendable balance</translation>
        </message>
        <message>
            <source>Unconfirmed transactions to watch-only addresses</source>
            <translation>Unconfirmed transactions to watch-only addresses</translation>
        </message>
        <message>
            <source>Immature:</source>
            <translation>Immature:</translation>
        </message>
        <message>
            <source>Mined balance that has not yet matured</source>
            <translation>Mined balance that has not yet matured</translation>
        </message>
        <message>
            <source>Mined balance in watch-only addresses that has not yet matured</source>
            <translation>Mined balance in watch-only addresses that has not yet matured</translation>
        </message>
        <message>
            <source>Total:</source>
            <translation>Total:</translation>
        </message>
        <message>
            <source>Your current total balance</source>
            <translation>Your current total balance</translation>
        </message>
        <message>
            <source>Current total balance in watch-only addresses</source>
            <translation>Current total balance in watch-only addresses</translation>
        </message>
        <message>
            <source>Recent transactions</source>
            <translation>Recent transactions</translation>
        </message>
    </context>
    <context>
        <name>PaymentServer</name>
        <message>
            <source>Payment request error</source>
            <translation>Payment request error</translation>
        </message>
        <message>
            <source>Cannot start vestralon: click-to-pay handler</source>
            <translation>Cannot start vestralon: click-to-pay handler</translation>
        </message>
        <message>
            <source>URI handling</source>
            <translation>URI handling</translation>
        </message>
        <message>
            <source>Payment request fetch URL is invalid: %1</source>
            <translation>Payment request fetch URL is invalid: %1</translation>
        </message>
        <message>
            <source>URI cannot be parsed! This can be caused by an invalid Vestralon address or malformed URI parameters.</source>
            <translation>URI cannot be parsed! This can be caused by an invalid Vestralon address or malformed URI parameters.</translation>
        </message>
        <message>
            <source>Invalid payment address %1</source>
            <translation>Invalid payment address %1</translation>
        </message>
        <message>
            <source>Payment request file handling</source>
            <translation>Payment request file handling</translation>
        </message>
        <message>
            <source>Payment request file cannot be read! This can be caused by an invalid payment request file.</source>
            <translation>Payment request file cannot be read! This can be caused by an invalid payment request file.</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>not a regular file</translation>
        </message>
        <message>
            <source>Payment request rejected</source>
            <translation>Payment request rejected</translation>
        </message>
        <message>
            <source>Payment request %1 is too large (%2 bytes, allowed %3 bytes).</source>
            <translation>Payment request %1 is too large (%2 bytes, allowed %3 bytes).</translation>
        </message>
        <message>
            <source>Error communicating with %1: %2</source>
            <translation>Error communicating with %1: %2</translation>
        </message>
        <message>
            <source>no reply within %1 seconds</source>
            <translation>no reply within %1 seconds</translation>
        </message>
        <message>
            <source>Bad response from server %1</source>
            <translation>Bad response from server %1</translation>
        </message>
        <message>
            <source>Payment request cannot be parsed!</source>
            <translation>Payment request cannot be parsed!</translation>
        </message>
        <message>
            <source>Network request error</source>
            <translation>Network request error</translation>
        </message>
        <message>
            <source>Payment request is not initialized.</source>
            <translation>Payment request is not initialized.</translation>
        </message>
        <message>
            <source>Payment request network doesn't match client network.</source>
            <translation>Payment request network doesn't match client network.</translation>
        </message>
        <message>
            <source>Payment request expired.</source>
            <translation>Payment request expired.</translation>
        </message>
        <message>
            <source>Unverified payment requests to custom payment scripts are unsupported.</source>
            <translation>Unverified payment requests to custom payment scripts are unsupported.</translation>
        </message>
        <message>
            <source>Invalid payment request.</source>
            <translation>Invalid payment request.</translation>
        </message>
        <message>
            <source>Requested payment amount of %1 is too small (considered dust).</source>
            <translation>Requested payment amount of %1 is too small (considered dust).</translation>
        </message>
        <message>
            <source>payments are only sent over http and https</source>
            <translation>payments are only sent over http and https</translation>
        </message>
        <message>
            <source>Refund from %1</source>
            <translation>Refund from %1</translation>
        </message>
        <message>
            <source>Payment acknowledged</source>
            <translation>Payment acknowledged</translation>
        </message>
    </context>
    <context>
        <name>PeerTableModel</name>
        <message>
            <source>NodeId</source>
            <translation>NodeId</translation>
        </message>
        <message>
            <source>Node/Service</source>
            <translation>Node/Service</translation>
        </message>
        <message>
            <source>User Agent</source>
            <translation>User Agent</translation>
        </message>
        <message>
            <source>Ping</source>
            <translation>Ping</translation>
        </message>
    </context>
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
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>Error: Specified data directory "%1" does not exist.</source>
            <translation>Error: Specified data directory "%1" does not exist.</translation>
        </message>
        <message>
            <source>Error: Specified data directory "%1" is a file, not a folder.</source>
            <translation>Error: Specified data directory "%1" is a file, not a folder.</translation>
        </message>
        <message>
            <source>Error: Cannot parse configuration file: %1. Only use key=value syntax.</source>
            <translation>Error: Cannot parse configuration file: %1. Only use key=value syntax.</translation>
        </message>
        <message>
            <source>Error: %1</source>
            <translation>Error: %1</translation>
        </message>
        <message>
            <source>&amp;Cancel</source>
            <translation>&amp;Cancel</translation>
        </message>
    </context>
    <context>
        <name>QRImageWidget</name>
        <message>
            <source>&amp;Save Image...</source>
            <translation>&amp;Save Image...</translation>
        </message>
        <message>
            <source>&amp;Copy Image</source>
            <translation>&amp;Copy Image</translation>
        </message>
        <message>
            <source>Save QR Code</source>
            <translation>Save QR Code</translation>
        </message>
        <message>
            <source>PNG Image (*.png)</source>
            <translation>PNG Image (*.png)</translation>
        </message>
    </context>
    <context>
        <name>RPCConsole</name>
        <message>
            <source>Debug window</source>
            <translation>Debug window</translation>
        </message>
        <message>
            <source>&amp;Information</source>
            <translation>&amp;Information</translation>
        </message>
        <message>
            <source>&amp;Console</source>
            <translation>&amp;Console</translation>
        </message>
        <message>
            <source>Decrease font size</source>
            <translation>Decrease font size</translation>
        </message>
        <message>
            <source>Increase font size</source>
            <translation>Increase font size</translation>
        </message>
        <message>
            <source>Clear console</source>
            <translation>Clear console</translation>
        </message>
        <message>
            <source>&amp;Network Traffic</source>
            <translation>&amp;Network Traffic</translation>
        </message>
        <message>
            <source>&amp;Peers</source>
            <translation>&amp;Peers</translation>
        </message>
        <message>
            <source>Welcome to the %1 RPC console.</source>
            <translation>Welcome to the %1 RPC console.</translation>
        </message>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>Use up and down arrows to navigate history, and &lt;b&gt;Ctrl-L&lt;/b&gt; to clear screen.</source>
            <translation>Use up and down arrows to navigate history, and &lt;b&gt;Ctrl-L&lt;/b&gt; to clear screen.</translation>
        </message>
        <message>
            <source>Type &lt;b&gt;help&lt;/b&gt; for an overview of available commands.</source>
            <translation>Type &lt;b&gt;help&lt;/b&gt; for an overview of available commands.</translation>
        </message>
        <message>
            <source>WARNING: Scammers have been active, telling users to type commands here, stealing their wallet contents. Do not use this console without fully understanding the ramification of a command.</source>
            <translation>WARNING: Scammers have been active, telling users to type commands here, stealing their wallet contents. Do not use this console without fully understanding the ramification of a command.</translation>
        </message>
        <message>
            <source>General</source>
            <translation>General</translation>
        </message>
        <message>
            <source>Client version</source>
            <translation>Client version</translation>
        </message>
        <message>
            <source>N/A</source>
            <translation>N/A</translation>
        </message>
        <message>
            <source>User Agent</source>
            <translation>User Agent</translation>
        </message>
        <message>
            <source>Using BerkeleyDB version</source>
            <translation>Using BerkeleyDB version</translation>
        </message>
        <message>
            <source>Datadir</source>
            <translation>Datadir</translation>
        </message>
        <message>
            <source>Startup time</source>
            <translation>Startup time</translation>
        </message>
        <message>
            <source>Network</source>
            <translation>Network</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Name</translation>
        </message>
        <message>
            <source>Number of connections</source>
            <translation>Number of connections</translation>
        </message>
        <message>
            <source>Block chain</source>
            <translation>Block chain</translation>
        </message>
        <message>
            <source>Current number of blocks</source>
            <translation>Current number of blocks</translation>
        </message>
        <message>
            <source>Last block time</source>
            <translation>Last block time</translation>
        </message>
        <message>
            <source>Memory Pool</source>
            <translation>Memory Pool</translation>
        </message>
        <message>
            <source>Current number of transactions</source>
            <translation>Current number of transactions</translation>
        </message>
        <message>
            <source>Memory usage</source>
            <translation>Memory usage</translation>
        </message>
        <message>
            <source>Debug log file</source>
            <translation>Debug log file</translation>
        </message>
        <message>
            <source>Open the %1 debug log file from the current data directory. This can take a few seconds for large log files.</source>
            <translation>Open the %1 debug log file from the current data directory. This can take a few seconds for large log files.</translation>
        </message>
        <message>
            <source>&amp;Open</source>
            <translation>&amp;Open</translation>
        </message>
        <message>
            <source>Totals</source>
            <translation>Totals</translation>
        </message>
        <message>
            <source>Received</source>
            <translation>Received</translation>
        </message>
        <message>
            <source>Sent</source>
            <translation>Sent</translation>
        </message>
        <message>
            <source>Banned peers</source>
            <translation>Banned peers</translation>
        </message>
        <message>
            <source>Select a peer to view detailed information.</source>
            <translation>Select a peer to view detailed information.</translation>
        </message>
        <message>
            <source>Whitelisted</source>
            <translation>Whitelisted</translation>
        </message>
        <message>
            <source>Direction</source>
            <translation>Direction</translation>
        </message>
        <message>
            <source>Version</source>
            <translation>Version</translation>
        </message>
        <message>
            <source>Services</source>
            <translation>Services</translation>
        </message>
        <message>
            <source>Starting Block</source>
            <translation>Starting Block</translation>
        </message>
        <message>
            <source>Synced Headers</source>
            <translation>Synced Headers</translation>
        </message>
        <message>
            <source>Synced Blocks</source>
            <translation>Synced Blocks</translation>
        </message>
        <message>
            <source>Ban Score</source>
            <translation>Ban Score</translation>
        </message>
        <message>
            <source>Connection Time</source>
            <translation>Connection Time</translation>
        </message>
        <message>
            <source>Last Send</source>
            <translation>Last Send</translation>
        </message>
        <message>
            <source>Last Receive</source>
            <translation>Last Receive</translation>
        </message>
        <message>
            <source>Ping Time</source>
            <translation>Ping Time</translation>
        </message>
        <message>
            <source>The duration of a currently outstanding ping.</source>
            <translation>The duration of a currently outstanding ping.</translation>
        </message>
        <message>
            <source>Ping Wait</source>
            <translation>Ping Wait</translation>
        </message>
        <message>
            <source>Min Ping</source>
            <translation>Min Ping</translation>
        </message>
        <message>
            <source>Time Offset</source>
            <translation>Time Offset</translation>
        </message>
        <message>
            <source>&amp;Disconnect</source>
            <translation>&amp;Disconnect</translation>
        </message>
        <message>
            <source>1 &amp;hour</source>
            <translation>1 &amp;hour</translation>
        </message>
        <message>
            <source>1 &amp;day</source>
            <translation>1 &amp;day</translation>
        </message>
        <message>
            <source>1 &amp;week</source>
            <translation>1 &amp;week</translation>
        </message>
        <message>
            <source>1 &amp;year</source>
            <translation>1 &amp;year</translation>
        </message>
        <message>
            <source>Ban for</source>
            <translation>Ban for</translation>
        </message>
        <message>
            <source>&amp;Unban</source>
            <translation>&amp;Unban</translation>
        </message>
        <message>
            <source>%1 B</source>
            <translation>%1 B</translation>
        </message>
        <message>
            <source>%1 KB</source>
            <translation>%1 KB</translation>
        </message>
        <message>
            <source>%1 MB</source>
            <translation>%1 MB</translation>
        </message>
        <message>
            <source>%1 GB</source>
            <translation>%1 GB</translation>
        </message>
        <message>
            <source>In:</source>
            <translation>In:</translation>
        </message>
        <message>
            <source>Out:</source>
            <translation>Out:</translation>
        </message>
        <message>
            <source>Network activity disabled</source>
            <translation>Network activity disabled</translation>
        </message>
        <message>
            <source>(node id: %1)</source>
            <translation>(node id: %1)</translation>
        </message>
        <message>
            <source>via %1</source>
            <translation>via %1</translation>
        </message>
        <message>
            <source>never</source>
            <translation>never</translation>
        </message>
        <message>
            <source>Inbound</source>
            <translation>Inbound</translation>
        </message>
        <message>
            <source>Outbound</source>
            <translation>Outbound</translation>
        </message>
        <message>
            <source>Yes</source>
            <translation>Yes</translation>
        </message>
        <message>
            <source>No</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Unknown</source>
            <translation>Unknown</translation>
        </message>
        <message>
            <source>C&amp;lear</source>
            <translation>C&amp;lear</translation>
        </message>
    </context>
    <context>
        <name>ReceiveCoinsDialog</name>
        <message>
            <source>An optional message to attach to the payment request, which will be displayed when the request is opened. Note: The message will not be sent with the payment over the Vestralon network.</source>
            <translation>An optional message to attach to the payment request, which will be displayed when the request is opened. Note: The message will not be sent with the payment over the Vestralon network.</translation>
        </message>
        <message>
            <source>An optional label to associate with the new receiving address.</source>
            <translation>An optional label to associate with the new receiving address.</translation>
        </message>
        <message>
            <source>&amp;Label:</source>
            <translation>&amp;Label:</translation>
        </message>
        <message>
            <source>&amp;Message:</source>
            <translation>&amp;Message:</translation>
        </message>
        <message>
            <source>Use this form to request payments. All fields are &lt;b&gt;optional&lt;/b&gt;.</source>
            <translation>Use this form to request payments. All fields are &lt;b&gt;optional&lt;/b&gt;.</translation>
        </message>
        <message>
            <source>An optional amount to request. Leave this empty or zero to not request a specific amount.</source>
            <translation>An optional amount to request. Leave this empty or zero to not request a specific amount.</translation>
        </message>
        <message>
            <source>&amp;Amount:</source>
            <translation>&amp;Amount:</translation>
        </message>
        <message>
            <source>&amp;Request payment</source>
            <translation>&amp;Request payment</translation>
        </message>
        <message>
            <source>Clear all fields of the form.</source>
            <translation>Clear all fields of the form.</translation>
        </message>
        <message>
            <source>Reuse one of the previously used receiving addresses. Reusing addresses has security and privacy issues. Do not use this unless re-generating a payment request made before.</source>
            <translation>Reuse one of the previously used receiving addresses. Reusing addresses has security and privacy issues. Do not use this unless re-generating a payment request made before.</translation>
        </message>
        <message>
            <source>R&amp;euse an existing receiving address (not recommended)</source>
            <translation>R&amp;euse an existing receiving address (not recommended)</translation>
        </message>
        <message>
            <source>Requested payments history</source>
            <translation>Requested payments history</translation>
        </message>
        <message>
            <source>Show the selected request (does the same as double clicking an entry)</source>
            <translation>Show the selected request (does the same as double clicking an entry)</translation>
        </message>
        <message>
            <source>Show</source>
            <translation>Show</translation>
        </message>
        <message>
            <source>Remove the selected entries from the list</source>
            <translation>Remove the selected entries from the list</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Remove</translation>
        </message>
        <message>
            <source>Copy URI</source>
            <translation>Copy URI</translation>
        </message>
        <message>
            <source>Copy label</source>
            <translation>Copy label</translation>
        </message>
        <message>
            <source>Copy message</source>
            <translation>Copy message</translation>
        </message>
        <message>
            <source>Copy amount</source>
            <translation>Copy amount</translation>
        </message>
        <message>
            <source>Could not unlock wallet.</source>
            <translation>Could not unlock wallet.</translation>
        </message>
        <message>
            <source>New key generation failed.</source>
            <translation>New key generation failed.</translation>
        </message>
        <message>
            <source>No receiving address could be made.</source>
            <translation>No receiving address could be made.</translation>
        </message>
        <message>
            <source>Request payment</source>
            <translation>Request payment</translation>
        </message>
        <message>
            <source>&amp;Clear</source>
            <translation>&amp;Clear</translation>
        </message>
    </context>
    <context>
        <name>ReceiveRequestDialog</name>
        <message>
            <source>QR Code</source>
            <translation>QR Code</translation>
        </message>
        <message>
            <source>Copy &amp;URI</source>
            <translation>Copy &amp;URI</translation>
        </message>
        <message>
            <source>Copy &amp;Address</source>
            <translation>Copy &amp;Address</translation>
        </message>
        <message>
            <source>&amp;Save Image...</source>
            <translation>&amp;Save Image...</translation>
        </message>
        <message>
            <source>Request payment to %1</source>
            <translation>Request payment to %1</translation>
        </message>
        <message>
            <source>Payment information</source>
            <translation>Payment information</translation>
        </message>
        <message>
            <source>URI</source>
            <translation>URI</translation>
        </message>
        <message>
            <source>Address</source>
            <translation>Address</translation>
        </message>
        <message>
            <source>Amount</source>
            <translation>Amount</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Label</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>Message</translation>
        </message>
        <message>
            <source>Resulting URI too long, try to reduce the text for label / message.</source>
            <translation>Resulting URI too long, try to reduce the text for label / message.</translation>
        </message>
        <message>
            <source>Error encoding URI into QR Code.</source>
            <translation>Error encoding URI into QR Code.</translation>
        </message>
    </context>
    <context>
        <name>RecentRequestsTableModel</name>
        <message>
            <source>Date</source>
            <translation>Date</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Label</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>Message</translation>
        </message>
        <message>
            <source>(no label)</source>
            <translation>(no label)</translation>
        </message>
        <message>
            <source>(no message)</source>
            <translation>(no message)</translation>
        </message>
        <message>
            <source>(no amount requested)</source>
            <translation>(no amount requested)</translation>
        </message>
        <message>
            <source>Requested</source>
            <translation>Requested</translation>
        </message>
    </context>
    <context>
        <name>SendCoinsDialog</name>
        <message>
            <source>Send Coins</source>
            <translation>Send Coins</translation>
        </message>
        <message>
            <source>Coin Control Features</source>
            <translation>Coin Control Features</translation>
        </message>
        <message>
            <source>automatically selected</source>
            <translation>automatically selected</translation>
        </message>
        <message>
            <source>Insufficient funds!</source>
            <translation>Insufficient funds!</translation>
        </message>
        <message>
            <source>Quantity:</source>
            <translation>Quantity:</translation>
        </message>
        <message>
            <source>0</source>
            <translation>0</translation>
        </message>
        <message>
            <source>Bytes:</source>
            <translation>Bytes:</translation>
        </message>
        <message>
            <source>Amount:</source>
            <translation>Amount:</translation>
        </message>
        <message>
            <source>0.00 VT</source>
            <translation>0.00 VT</translation>
        </message>
        <message>
            <source>Dust:</source>
            <translation>Dust:</translation>
        </message>
        <message>
            <source>no</source>
            <translation>no</translation>
        </message>
        <message>
            <source>Fee:</source>
            <translation>Fee:</translation>
        </message>
        <message>
            <source>After Fee:</source>
            <translation>After Fee:</translation>
        </message>
        <message>
            <source>Change:</source>
            <translation>Change:</translation>
        </message>
        <message>
            <source>If this is activated, but the change address is empty or invalid, change will be sent to a newly generated address.</source>
            <translation>If this is activated, but the change address is empty or invalid, change will be sent to a newly generated address.</translation>
        </message>
        <message>
            <source>Transaction Fee:</source>
            <translation>Transaction Fee:</translation>
        </message>
        <message>
            <source>collapse fee-settings</source>
            <translation>collapse fee-settings</translation>
        </message>
        <message>
            <source>(Smart fee not initialized yet. This usually takes a few blocks...)</source>
            <translation>(Smart fee not initialized yet. This usually takes a few blocks...)</translation>
        </message>
        <message>
            <source>Confirmation time target:</source>
            <translation>Confirmation time target:</translation>
        </message>
        <message>
            <source>normal</source>
            <translation>normal</translation>
        </message>
        <message>
            <source>(count)</source>
            <translation>(count)</translation>
        </message>
        <message>
            <source>fast</source>
            <translation>fast</translation>
        </message>
        <message>
            <source>If the custom fee is set to 1000 dorniels and the transaction is only 250 bytes, then "per kilobyte" only pays 250 dorniels in fee, while "total at least" pays 1000 dorniels. For transactions bigger than a kilobyte both pay by kilobyte.</source>
            <translation>If the custom fee is set to 1000 dorniels and the transaction is only 250 bytes, then "per kilobyte" only pays 250 dorniels in fee, while "total at least" pays 1000 dorniels. For transactions bigger than a kilobyte both pay by kilobyte.</translation>
        </message>
        <message>
            <source>Paying only the minimum fee is just fine as long as there is less transaction volume than space in the blocks. But be aware that this can end up in a never confirming transaction once there is more demand for vestralon transactions than the network can process.</source>
            <translation>Paying only the minimum fee is just fine as long as there is less transaction volume than space in the blocks. But be aware that this can end up in a never confirming transaction once there is more demand for vestralon transactions than the network can process.</translation>
        </message>
        <message>
            <source>(read the tooltip)</source>
            <translation>(read the tooltip)</translation>
        </message>
        <message>
            <source>Confirm the send action</source>
            <translation>Confirm the send action</translation>
        </message>
        <message>
            <source>S&amp;end</source>
            <translation>S&amp;end</translation>
        </message>
        <message>
            <source>Clear all fields of the form.</source>
            <translation>Clear all fields of the form.</translation>
        </message>
        <message>
            <source>Send to multiple recipients at once</source>
            <translation>Send to multiple recipients at once</translation>
        </message>
        <message>
            <source>Add &amp;Recipient</source>
            <translation>Add &amp;Recipient</translation>
        </message>
        <message>
            <source>Balance:</source>
            <translation>Balance:</translation>
        </message>
        <message>
            <source>123.456 VT</source>
            <translation>123.456 VT</translation>
        </message>
        <message>
            <source>Copy quantity</source>
            <translation>Copy quantity</translation>
        </message>
        <message>
            <source>Copy amount</source>
            <translation>Copy amount</translation>
        </message>
        <message>
            <source>Copy fee</source>
            <translation>Copy fee</translation>
        </message>
        <message>
            <source>Copy after fee</source>
            <translation>Copy after fee</translation>
        </message>
        <message>
            <source>Copy bytes</source>
            <translation>Copy bytes</translation>
        </message>
        <message>
            <source>Copy dust</source>
            <translation>Copy dust</translation>
        </message>
        <message>
            <source>Copy change</source>
            <translation>Copy change</translation>
        </message>
        <message>
            <source>Warning: Invalid Vestralon address</source>
            <translation>Warning: Invalid Vestralon address</translation>
        </message>
        <message>
            <source>Warning: Unknown change address</source>
            <translation>Warning: Unknown change address</translation>
        </message>
        <message>
            <source>Confirm custom change address</source>
            <translation>Confirm custom change address</translation>
        </message>
        <message>
            <source>The address you selected for change is not part of this wallet. Any or all funds in your wallet may be sent to this address. Are you sure?</source>
            <translation>The address you selected for change is not part of this wallet. Any or all funds in your wallet may be sent to this address. Are you sure?</translation>
        </message>
        <message>
            <source>(no label)</source>
            <translation>(no label)</translation>
        </message>
        <message numerus="yes">
            <source>%n block(s)</source>
            <translation>
                <numerusform>%n block</numerusform>
                <numerusform>%n blocks</numerusform>
            </translation>
        </message>
        <message>
            <source>Pay only the required fee of %1</source>
            <translation>Pay only the required fee of %1</translation>
        </message>
        <message numerus="yes">
            <source>Estimated to begin confirmation within %n block(s).</source>
            <translation>
                <numerusform>Estimated to begin confirmation within %n block.</numerusform>
                <numerusform>Estimated to begin confirmation within %n blocks.</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 to %2</source>
            <translation>%1 to %2</translation>
        </message>
        <message>
            <source>Are you sure you want to send?</source>
            <translation>Are you sure you want to send?</translation>
        </message>
        <message>
            <source>added as transaction fee</source>
            <translation>added as transaction fee</translation>
        </message>
        <message>
            <source>Total Amount %1</source>
            <translation>Total Amount %1</translation>
        </message>
        <message>
            <source>or</source>
            <translation>or</translation>
        </message>
        <message>
            <source>Confirm send coins</source>
            <translation>Confirm send coins</translation>
        </message>
        <message>
            <source>The recipient address is not valid. Please recheck.</source>
            <translation>The recipient address is not valid. Please recheck.</translation>
        </message>
        <message>
            <source>The amount to pay must be larger than 0.</source>
            <translation>The amount to pay must be larger than 0.</translation>
        </message>
        <message>
            <source>The amount exceeds your balance.</source>
            <translation>The amount exceeds your balance.</translation>
        </message>
        <message>
            <source>The total exceeds your balance when the %1 transaction fee is included.</source>
            <translation>The total exceeds your balance when the %1 transaction fee is included.</translation>
        </message>
        <message>
            <source>Duplicate address found: addresses should only be used once each.</source>
            <translation>Duplicate address found: addresses should only be used once each.</translation>
        </message>
        <message>
            <source>Transaction creation failed!</source>
            <translation>Transaction creation failed!</translation>
        </message>
        <message>
            <source>The transaction was rejected with the following reason: %1</source>
            <translation>The transaction was rejected with the following reason: %1</translation>
        </message>
        <message>
            <source>The transaction was stored in your wallet, but the network refused it with the following reason: %1</source>
            <translation>The transaction was stored in your wallet, but the network refused it with the following reason: %1</translation>
        </message>
        <message>
            <source>A fee higher than %1 is considered an absurdly high fee.</source>
            <translation>A fee higher than %1 is considered an absurdly high fee.</translation>
        </message>
        <message>
            <source>Payment request expired.</source>
            <translation>Payment request expired.</translation>
        </message>
        <message>
            <source>&amp;Inputs...</source>
            <translation>&amp;Inputs...</translation>
        </message>
        <message>
            <source>Custom chan&amp;ge address</source>
            <translation>Custom chan&amp;ge address</translation>
        </message>
        <message>
            <source>Ch&amp;oose...</source>
            <translation>Ch&amp;oose...</translation>
        </message>
        <message>
            <source>Hi&amp;de</source>
            <translation>Hi&amp;de</translation>
        </message>
        <message>
            <source>&amp;Clear All</source>
            <translation>&amp;Clear All</translation>
        </message>
        <message>
            <source>Recomme&amp;nded:</source>
            <translation>Recomme&amp;nded:</translation>
        </message>
        <message>
            <source>Cust&amp;om:</source>
            <translation>Cust&amp;om:</translation>
        </message>
        <message>
            <source>per &amp;kilobyte</source>
            <translation>per &amp;kilobyte</translation>
        </message>
        <message>
            <source>total at &amp;least</source>
            <translation>total at &amp;least</translation>
        </message>
    </context>
    <context>
        <name>SendCoinsEntry</name>
        <message>
            <source>This is a normal payment.</source>
            <translation>This is a normal payment.</translation>
        </message>
        <message>
            <source>Pay &amp;To:</source>
            <translation>Pay &amp;To:</translation>
        </message>
        <message>
            <source>The Vestralon address to send the payment to</source>
            <translation>The Vestralon address to send the payment to</translation>
        </message>
        <message>
            <source>Choose previously used address</source>
            <translation>Choose previously used address</translation>
        </message>
        <message>
            <source>Alt+A</source>
            <translation>Alt+A</translation>
        </message>
        <message>
            <source>Paste address from clipboard</source>
            <translation>Paste address from clipboard</translation>
        </message>
        <message>
            <source>Alt+P</source>
            <translation>Alt+P</translation>
        </message>
        <message>
            <source>Remove this entry</source>
            <translation>Remove this entry</translation>
        </message>
        <message>
            <source>Enter a label for this address to add it to the list of used addresses</source>
            <translation>Enter a label for this address to add it to the list of used addresses</translation>
        </message>
        <message>
            <source>A&amp;mount:</source>
            <translation>A&amp;mount:</translation>
        </message>
        <message>
            <source>The fee will be deducted from the amount being sent. The recipient will receive less vestralons than you enter in the amount field. If multiple recipients are selected, the fee is split equally.</source>
            <translation>The fee will be deducted from the amount being sent. The recipient will receive less vestralons than you enter in the amount field. If multiple recipients are selected, the fee is split equally.</translation>
        </message>
        <message>
            <source>S&amp;ubtract fee from amount</source>
            <translation>S&amp;ubtract fee from amount</translation>
        </message>
        <message>
            <source>Message:</source>
            <translation>Message:</translation>
        </message>
        <message>
            <source>A message that was attached to the vestralon: URI which will be stored with the transaction for your reference. Note: This message will not be sent over the Vestralon network.</source>
            <translation>A message that was attached to the vestralon: URI which will be stored with the transaction for your reference. Note: This message will not be sent over the Vestralon network.</translation>
        </message>
        <message>
            <source>This is an unauthenticated payment request.</source>
            <translation>This is an unauthenticated payment request.</translation>
        </message>
        <message>
            <source>Pay To:</source>
            <translation>Pay To:</translation>
        </message>
        <message>
            <source>Memo:</source>
            <translation>Memo:</translation>
        </message>
        <message>
            <source>This is an authenticated payment request.</source>
            <translation>This is an authenticated payment request.</translation>
        </message>
        <message>
            <source>Enter a label for this address to add it to your address book</source>
            <translation>Enter a label for this address to add it to your address book</translation>
        </message>
        <message>
            <source>La&amp;bel:</source>
            <translation>La&amp;bel:</translation>
        </message>
    </context>
    <context>
        <name>SendConfirmationDialog</name>
        <message>
            <source>Yes</source>
            <translation>Yes</translation>
        </message>
        <message>
            <source>&amp;Cancel</source>
            <translation>&amp;Cancel</translation>
        </message>
    </context>
    <context>
        <name>ShutdownWindow</name>
        <message>
            <source>%1 is shutting down...</source>
            <translation>%1 is shutting down...</translation>
        </message>
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
        <message>
            <source>Do not shut down the computer until this window disappears.</source>
            <translation>Do not shut down the computer until this window disappears.</translation>
        </message>
    </context>
    <context>
        <name>SignVerifyMessageDialog</name>
        <message>
            <source>Signatures - Sign / Verify a Message</source>
            <translation>Signatures - Sign / Verify a Message</translation>
        </message>
        <message>
            <source>&amp;Sign Message</source>
            <translation>&amp;Sign Message</translation>
        </message>
        <message>
            <source>You can sign messages/agreements with your addresses to prove you can receive vestralons sent to them. Be careful not to sign anything vague or random, as phishing attacks may try to trick you into signing your identity over to them. Only sign fully-detailed statements you agree to.</source>
            <translation>You can sign messages/agreements with your addresses to prove you can receive vestralons sent to them. Be careful not to sign anything vague or random, as phishing attacks may try to trick you into signing your identity over to them. Only sign fully-detailed statements you agree to.</translation>
        </message>
        <message>
            <source>The Vestralon address to sign the message with</source>
            <translation>The Vestralon address to sign the message with</translation>
        </message>
        <message>
            <source>Choose previously used address</source>
            <translation>Choose previously used address</translation>
        </message>
        <message>
            <source>Alt+A</source>
            <translation>Alt+A</translation>
        </message>
        <message>
            <source>Paste address from clipboard</source>
            <translation>Paste address from clipboard</translation>
        </message>
        <message>
            <source>Alt+P</source>
            <translation>Alt+P</translation>
        </message>
        <message>
            <source>Enter the message you want to sign here</source>
            <translation>Enter the message you want to sign here</translation>
        </message>
        <message>
            <source>Signature</source>
            <translation>Signature</translation>
        </message>
        <message>
            <source>Copy the current signature to the system clipboard</source>
            <translation>Copy the current signature to the system clipboard</translation>
        </message>
        <message>
            <source>Sign the message to prove you own this Vestralon address</source>
            <translation>Sign the message to prove you own this Vestralon address</translation>
        </message>
        <message>
            <source>Sign &amp;Message</source>
            <translation>Sign &amp;Message</translation>
        </message>
        <message>
            <source>Reset all sign message fields</source>
            <translation>Reset all sign message fields</translation>
        </message>
        <message>
            <source>&amp;Verify Message</source>
            <translation>&amp;Verify Message</translation>
        </message>
        <message>
            <source>Enter the receiver's address, message (ensure you copy line breaks, spaces, tabs, etc. exactly) and signature below to verify the message. Be careful not to read more into the signature than what is in the signed message itself, to avoid being tricked by a man-in-the-middle attack. Note that this only proves the signing party receives with the address, it cannot prove sendership of any transaction!</source>
            <translation>Enter the receiver's address, message (ensure you copy line breaks, spaces, tabs, etc. exactly) and signature below to verify the message. Be careful not to read more into the signature than what is in the signed message itself, to avoid being tricked by a man-in-the-middle attack. Note that this only proves the signing party receives with the address, it cannot prove sendership of any transaction!</translation>
        </message>
        <message>
            <source>The Vestralon address the message was signed with</source>
            <translation>The Vestralon address the message was signed with</translation>
        </message>
        <message>
            <source>Verify the message to ensure it was signed with the specified Vestralon address</source>
            <translation>Verify the message to ensure it was signed with the specified Vestralon address</translation>
        </message>
        <message>
            <source>Verify &amp;Message</source>
            <translation>Verify &amp;Message</translation>
        </message>
        <message>
            <source>Reset all verify message fields</source>
            <translation>Reset all verify message fields</translation>
        </message>
        <message>
            <source>Click "Sign Message" to generate signature</source>
            <translation>Click "Sign Message" to generate signature</translation>
        </message>
        <message>
            <source>The entered address is invalid.</source>
            <translation>The entered address is invalid.</translation>
        </message>
        <message>
            <source>Please check the address and try again.</source>
            <translation>Please check the address and try again.</translation>
        </message>
        <message>
            <source>The entered address does not refer to a key.</source>
            <translation>The entered address does not refer to a key.</translation>
        </message>
        <message>
            <source>Wallet unlock was cancelled.</source>
            <translation>Wallet unlock was cancelled.</translation>
        </message>
        <message>
            <source>Private key for the entered address is not available.</source>
            <translation>Private key for the entered address is not available.</translation>
        </message>
        <message>
            <source>Message signing failed.</source>
            <translation>Message signing failed.</translation>
        </message>
        <message>
            <source>Message signed.</source>
            <translation>Message signed.</translation>
        </message>
        <message>
            <source>The signature could not be decoded.</source>
            <translation>The signature could not be decoded.</translation>
        </message>
        <message>
            <source>Please check the signature and try again.</source>
            <translation>Please check the signature and try again.</translation>
        </message>
        <message>
            <source>The signature did not match the message digest.</source>
            <translation>The signature did not match the message digest.</translation>
        </message>
        <message>
            <source>Message verification failed.</source>
            <translation>Message verification failed.</translation>
        </message>
        <message>
            <source>Message verified.</source>
            <translation>Message verified.</translation>
        </message>
        <message>
            <source>&amp;Clear All</source>
            <translation>&amp;Clear All</translation>
        </message>
        <message>
            <source>Paste the signature (Base64 text) to verify here</source>
            <translation>Paste the signature (Base64 text) to verify here</translation>
        </message>
        <message>
            <source>Si&amp;gnature</source>
            <translation>Si&amp;gnature</translation>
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
        <message>
            <source>Vestralon Core</source>
            <translation>Vestralon Core</translation>
        </message>
    </context>
    <context>
        <name>TrafficGraphWidget</name>
        <message>
            <source>KB/s</source>
            <translation>KB/s</translation>
        </message>
    </context>
    <context>
        <name>TransactionDesc</name>
        <message>
            <source>Debit</source>
            <translation>Debit</translation>
        </message>
        <message>
            <source>Credit</source>
            <translation>Credit</translation>
        </message>
        <message>
            <source>true</source>
            <translation>true</translation>
        </message>
        <message>
            <source>false</source>
            <translation>false</translation>
        </message>
        <message numerus="yes">
            <source>Open for %n more block(s)</source>
            <translation>
                <numerusform>Open for %n more block</numerusform>
                <numerusform>Open for %n more blocks</numerusform>
            </translation>
        </message>
        <message>
            <source>Open until %1</source>
            <translation>Open until %1</translation>
        </message>
        <message>
            <source>conflicted with a transaction with %1 confirmations</source>
            <translation>conflicted with a transaction with %1 confirmations</translation>
        </message>
        <message>
            <source>%1/offline</source>
            <translation>%1/offline</translation>
        </message>
        <message>
            <source>0/unconfirmed, %1</source>
            <translation>0/unconfirmed, %1</translation>
        </message>
        <message>
            <source>in memory pool</source>
            <translation>in memory pool</translation>
        </message>
        <message>
            <source>not in memory pool</source>
            <translation>not in memory pool</translation>
        </message>
        <message>
            <source>abandoned</source>
            <translation>abandoned</translation>
        </message>
        <message>
            <source>%1/unconfirmed</source>
            <translation>%1/unconfirmed</translation>
        </message>
        <message>
            <source>%1 confirmations</source>
            <translation>%1 confirmations</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
        <message>
            <source>, has not been successfully broadcast yet</source>
            <translation>, has not been successfully broadcast yet</translation>
        </message>
        <message numerus="yes">
            <source>, broadcast through %n node(s)</source>
            <translation>
                <numerusform>, broadcast through %n node</numerusform>
                <numerusform>, broadcast through %n nodes</numerusform>
            </translation>
        </message>
        <message>
            <source>Date</source>
            <translation>Date</translation>
        </message>
        <message>
            <source>Source</source>
            <translation>Source</translation>
        </message>
        <message>
            <source>Generated</source>
            <translation>Generated</translation>
        </message>
        <message>
            <source>From</source>
            <translation>From</translation>
        </message>
        <message>
            <source>unknown</source>
            <translation>unknown</translation>
        </message>
        <message>
            <source>To</source>
            <translation>To</translation>
        </message>
        <message>
            <source>own address</source>
            <translation>own address</translation>
        </message>
        <message>
            <source>watch-only</source>
            <translation>watch-only</translation>
        </message>
        <message>
            <source>label</source>
            <translation>label</translation>
        </message>
        <message numerus="yes">
            <source>matures in %n more block(s)</source>
            <translation>
                <numerusform>matures in %n more block</numerusform>
                <numerusform>matures in %n more blocks</numerusform>
            </translation>
        </message>
        <message>
            <source>not accepted</source>
            <translation>not accepted</translation>
        </message>
        <message>
            <source>Total debit</source>
            <translation>Total debit</translation>
        </message>
        <message>
            <source>Total credit</source>
            <translation>Total credit</translation>
        </message>
        <message>
            <source>Transaction fee</source>
            <translation>Transaction fee</translation>
        </message>
        <message>
            <source>Net amount</source>
            <translation>Net amount</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>Message</translation>
        </message>
        <message>
            <source>Comment</source>
            <translation>Comment</translation>
        </message>
        <message>
            <source>Transaction ID</source>
            <translation>Transaction ID</translation>
        </message>
        <message>
            <source>Transaction total size</source>
            <translation>Transaction total size</translation>
        </message>
        <message>
            <source>Output index</source>
            <translation>Output index</translation>
        </message>
        <message>
            <source>Merchant</source>
            <translation>Merchant</translation>
        </message>
        <message>
            <source>Generated coins must mature %1 blocks before they can be spent. When you generated this block, it was broadcast to the network to be added to the block chain. If it fails to get into the chain, its state will change to "not accepted" and it won't be spendable. This may occasionally happen if another node generates a block within a few seconds of yours.</source>
            <translation>Generated coins must mature %1 blocks before they can be spent. When you generated this block, it was broadcast to the network to be added to the block chain. If it fails to get into the chain, its state will change to "not accepted" and it won't be spendable. This may occasionally happen if another node generates a block within a few seconds of yours.</translation>
        </message>
        <message>
            <source>Debug information</source>
            <translation>Debug information</translation>
        </message>
        <message>
            <source>Transaction</source>
            <translation>Transaction</translation>
        </message>
        <message>
            <source>Inputs</source>
            <translation>Inputs</translation>
        </message>
        <message>
            <source>Amount</source>
            <translation>Amount</translation>
        </message>
    </context>
    <context>
        <name>TransactionDescDialog</name>
        <message>
            <source>This pane shows a detailed description of the transaction</source>
            <translation>This pane shows a detailed description of the transaction</translation>
        </message>
        <message>
            <source>Details for %1</source>
            <translation>Details for %1</translation>
        </message>
    </context>
    <context>
        <name>TransactionTableModel</name>
        <message>
            <source>Date</source>
            <translation>Date</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Type</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Label</translation>
        </message>
        <message>
            <source>Confirmed (%1 confirmations)</source>
            <translation>Confirmed (%1 confirmations)</translation>
        </message>
        <message>
            <source>Open until %1</source>
            <translation>Open until %1</translation>
        </message>
        <message numerus="yes">
            <source>Open for %n more block(s)</source>
            <translation>
                <numerusform>Open for %n more block</numerusform>
                <numerusform>Open for %n more blocks</numerusform>
            </translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>Offline</translation>
        </message>
        <message>
            <source>Unconfirmed</source>
            <translation>Unconfirmed</translation>
        </message>
        <message>
            <source>Confirming (%1 of %2 recommended confirmations)</source>
            <translation>Confirming (%1 of %2 recommended confirmations)</translation>
        </message>
        <message>
            <source>Conflicted</source>
            <translation>Conflicted</translation>
        </message>
        <message>
            <source>Abandoned</source>
            <translation>Abandoned</translation>
        </message>
        <message>
            <source>Immature (%1 confirmations, will be available after %2)</source>
            <translation>Immature (%1 confirmations, will be available after %2)</translation>
        </message>
        <message>
            <source>This block was not received by any other nodes and will probably not be accepted!</source>
            <translation>This block was not received by any other nodes and will probably not be accepted!</translation>
        </message>
        <message>
            <source>Generated but not accepted</source>
            <translation>Generated but not accepted</translation>
        </message>
        <message>
            <source>Received with</source>
            <translation>Received with</translation>
        </message>
        <message>
            <source>Received from</source>
            <translation>Received from</translation>
        </message>
        <message>
            <source>Sent to</source>
            <translation>Sent to</translation>
        </message>
        <message>
            <source>Payment to yourself</source>
            <translation>Payment to yourself</translation>
        </message>
        <message>
            <source>Mined</source>
            <translation>Mined</translation>
        </message>
        <message>
            <source>watch-only</source>
            <translation>watch-only</translation>
        </message>
        <message>
            <source>(n/a)</source>
            <translation>(n/a)</translation>
        </message>
        <message>
            <source>(no label)</source>
            <translation>(no label)</translation>
        </message>
        <message>
            <source>Transaction status. Hover over this field to show number of confirmations.</source>
            <translation>Transaction status. Hover over this field to show number of confirmations.</translation>
        </message>
        <message>
            <source>Whether or not a watch-only address is involved in this transaction.</source>
            <translation>Whether or not a watch-only address is involved in this transaction.</translation>
        </message>
        <message>
            <source>Date and time that the transaction was received.</source>
            <translation>Date and time that the transaction was received.</translation>
        </message>
        <message>
            <source>Type of transaction.</source>
            <translation>Type of transaction.</translation>
        </message>
        <message>
            <source>User-defined intent/purpose of the transaction.</source>
            <translation>User-defined intent/purpose of the transaction.</translation>
        </message>
        <message>
            <source>Amount removed from or added to balance.</source>
            <translation>Amount removed from or added to balance.</translation>
        </message>
    </context>
    <context>
        <name>TransactionView</name>
        <message>
            <source>All</source>
            <translation>All</translation>
        </message>
        <message>
            <source>Today</source>
            <translation>Today</translation>
        </message>
        <message>
            <source>This week</source>
            <translation>This week</translation>
        </message>
        <message>
            <source>This month</source>
            <translation>This month</translation>
        </message>
        <message>
            <source>Last month</source>
            <translation>Last month</translation>
        </message>
        <message>
            <source>This year</source>
            <translation>This year</translation>
        </message>
        <message>
            <source>Range...</source>
            <translation>Range...</translation>
        </message>
        <message>
            <source>Received with</source>
            <translation>Received with</translation>
        </message>
        <message>
            <source>Sent to</source>
            <translation>Sent to</translation>
        </message>
        <message>
            <source>To yourself</source>
            <translation>To yourself</translation>
        </message>
        <message>
            <source>Mined</source>
            <translation>Mined</translation>
        </message>
        <message>
            <source>Other</source>
            <translation>Other</translation>
        </message>
        <message>
            <source>Enter address or label to search</source>
            <translation>Enter address or label to search</translation>
        </message>
        <message>
            <source>Min amount</source>
            <translation>Min amount</translation>
        </message>
        <message>
            <source>Copy address</source>
            <translation>Copy address</translation>
        </message>
        <message>
            <source>Copy label</source>
            <translation>Copy label</translation>
        </message>
        <message>
            <source>Copy amount</source>
            <translation>Copy amount</translation>
        </message>
        <message>
            <source>Copy transaction ID</source>
            <translation>Copy transaction ID</translation>
        </message>
        <message>
            <source>Copy raw transaction</source>
            <translation>Copy raw transaction</translation>
        </message>
        <message>
            <source>Copy full transaction details</source>
            <translation>Copy full transaction details</translation>
        </message>
        <message>
            <source>Show transaction details</source>
            <translation>Show transaction details</translation>
        </message>
        <message>
            <source>Abandon transaction</source>
            <translation>Abandon transaction</translation>
        </message>
        <message>
            <source>Edit label</source>
            <translation>Edit label</translation>
        </message>
        <message>
            <source>Range:</source>
            <translation>Range:</translation>
        </message>
        <message>
            <source>to</source>
            <translation>to</translation>
        </message>
        <message>
            <source>Export Transaction History</source>
            <translation>Export Transaction History</translation>
        </message>
        <message>
            <source>Comma separated file (*.csv)</source>
            <translation>Comma separated file (*.csv)</translation>
        </message>
        <message>
            <source>Confirmed</source>
            <translation>Confirmed</translation>
        </message>
        <message>
            <source>Watch-only</source>
            <translation>Watch-only</translation>
        </message>
        <message>
            <source>Date</source>
            <translation>Date</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Type</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Label</translation>
        </message>
        <message>
            <source>Address</source>
            <translation>Address</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Exporting Failed</source>
            <translation>Exporting Failed</translation>
        </message>
        <message>
            <source>There was an error trying to save the transaction history to %1.</source>
            <translation>There was an error trying to save the transaction history to %1.</translation>
        </message>
        <message>
            <source>Exporting Successful</source>
            <translation>Exporting Successful</translation>
        </message>
        <message>
            <source>The transaction history was successfully saved to %1.</source>
            <translation>The transaction history was successfully saved to %1.</translation>
        </message>
    </context>
    <context>
        <name>UnitDisplayStatusBarControl</name>
        <message>
            <source>Unit to show amounts in. Click to select another unit.</source>
            <translation>Unit to show amounts in. Click to select another unit.</translation>
        </message>
    </context>
    <context>
        <name>WalletFrame</name>
        <message>
            <source>No wallet has been loaded.</source>
            <translation>No wallet has been loaded.</translation>
        </message>
    </context>
    <context>
        <name>WalletModel</name>
        <message>
            <source>Send Coins</source>
            <translation>Send Coins</translation>
        </message>
        <message>
            <source>The transaction was not prepared.</source>
            <translation>The transaction was not prepared.</translation>
        </message>
    </context>
    <context>
        <name>WalletView</name>
        <message>
            <source>&amp;Export</source>
            <translation>&amp;Export</translation>
        </message>
        <message>
            <source>Export the data in the current tab to a file</source>
            <translation>Export the data in the current tab to a file</translation>
        </message>
        <message>
            <source>Backup Wallet</source>
            <translation>Backup Wallet</translation>
        </message>
        <message>
            <source>Wallet Data (*.dat)</source>
            <translation>Wallet Data (*.dat)</translation>
        </message>
        <message>
            <source>Backup Failed</source>
            <translation>Backup Failed</translation>
        </message>
        <message>
            <source>There was an error trying to save the wallet data to %1.</source>
            <translation>There was an error trying to save the wallet data to %1.</translation>
        </message>
        <message>
            <source>Backup Successful</source>
            <translation>Backup Successful</translation>
        </message>
        <message>
            <source>The wallet data was successfully saved to %1.</source>
            <translation>The wallet data was successfully saved to %1.</translation>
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
        <message>
            <source>(1 = keep tx meta data e.g. account owner and payment request information, 2 = drop tx meta data)</source>
            <translation>(1 = keep tx meta data e.g. account owner and payment request information, 2 = drop tx meta data)</translation>
        </message>
        <message>
            <source>(default: %s)</source>
            <translation>(default: %s)</translation>
        </message>
        <message>
            <source>(default: %u)</source>
            <translation>(default: %u)</translation>
        </message>
        <message>
            <source>-maxmempool must be at least %d MB</source>
            <translation>-maxmempool must be at least %d MB</translation>
        </message>
        <message>
            <source>-maxtxfee is set very high! Fees this large could be paid on a single transaction.</source>
            <translation>-maxtxfee is set very high! Fees this large could be paid on a single transaction.</translation>
        </message>
        <message>
            <source>&lt;category&gt; can be:</source>
            <translation>&lt;category&gt; can be:</translation>
        </message>
        <message>
            <source>A fee rate (in %s/kB) that will be used when fee estimation has insufficient data (default: %s)</source>
            <translation>A fee rate (in %s/kB) that will be used when fee estimation has insufficient data (default: %s)</translation>
        </message>
        <message>
            <source>Accept command line and JSON-RPC commands</source>
            <translation>Accept command line and JSON-RPC commands</translation>
        </message>
        <message>
            <source>Accept connections from outside (default: 1 if no -proxy or -connect/-noconnect)</source>
            <translation>Accept connections from outside (default: 1 if no -proxy or -connect/-noconnect)</translation>
        </message>
        <message>
            <source>Accept public REST requests (default: %u)</source>
            <translation>Accept public REST requests (default: %u)</translation>
        </message>
        <message>
            <source>Accept relayed transactions received from whitelisted peers even when not relaying transactions (default: %d)</source>
            <translation>Accept relayed transactions received from whitelisted peers even when not relaying transactions (default: %d)</translation>
        </message>
        <message>
            <source>Add a node to connect to and attempt to keep the connection open</source>
            <translation>Add a node to connect to and attempt to keep the connection open</translation>
        </message>
        <message>
            <source>Allow DNS lookups for -addnode, -seednode and -connect</source>
            <translation>Allow DNS lookups for -addnode, -seednode and -connect</translation>
        </message>
        <message>
            <source>Allow JSON-RPC connections from specified source. Valid for &lt;ip&gt; are a single IP (e.g. 1.2.3.4), a network/netmask (e.g. 1.2.3.4/255.255.255.0) or a network/CIDR (e.g. 1.2.3.4/24). This option can be specified multiple times</source>
            <translation>Allow JSON-RPC connections from specified source. Valid for &lt;ip&gt; are a single IP (e.g. 1.2.3.4), a network/netmask (e.g. 1.2.3.4/255.255.255.0) or a network/CIDR (e.g. 1.2.3.4/24). This option can be specified multiple times</translation>
        </message>
        <message>
            <source>Always query for peer addresses via DNS lookup (default: %u)</source>
            <translation>Always query for peer addresses via DNS lookup (default: %u)</translation>
        </message>
        <message>
            <source>Append comment to the user agent string</source>
            <translation>Append comment to the user agent string</translation>
        </message>
        <message>
            <source>Attempt to recover private keys from a corrupt wallet on startup</source>
            <translation>Attempt to recover private keys from a corrupt wallet on startup</translation>
        </message>
        <message>
            <source>Automatically create Tor hidden service (default: %d)</source>
            <translation>Automatically create Tor hidden service (default: %d)</translation>
        </message>
        <message>
            <source>Bind to given address and always listen on it. Use [host]:port notation for IPv6</source>
            <translation>Bind to given address and always listen on it. Use [host]:port notation for IPv6</translation>
        </message>
        <message>
            <source>Bind to given address and whitelist peers connecting to it. Use [host]:port notation for IPv6</source>
            <translation>Bind to given address and whitelist peers connecting to it. Use [host]:port notation for IPv6</translation>
        </message>
        <message>
            <source>Bind to given address to listen for JSON-RPC connections. Use [host]:port notation for IPv6. This option can be specified multiple times (default: bind to all interfaces)</source>
            <translation>Bind to given address to listen for JSON-RPC connections. Use [host]:port notation for IPv6. This option can be specified multiple times (default: bind to all interfaces)</translation>
        </message>
        <message>
            <source>Block creation options:</source>
            <translation>Block creation options:</translation>
        </message>
        <message>
            <source>Cannot obtain a lock on data directory %s. %s is probably already running.</source>
            <translation>Cannot obtain a lock on data directory %s. %s is probably already running.</translation>
        </message>
        <message>
            <source>Cannot resolve -%s address: '%s'</source>
            <translation>Cannot resolve -%s address: '%s'</translation>
        </message>
        <message>
            <source>Connect only to the specified node(s); -noconnect or -connect=0 alone to disable automatic connections</source>
            <translation>Connect only to the specified node(s); -noconnect or -connect=0 alone to disable automatic connections</translation>
        </message>
        <message>
            <source>Connect through SOCKS5 proxy</source>
            <translation>Connect through SOCKS5 proxy</translation>
        </message>
        <message>
            <source>Connect to a node to retrieve peer addresses, and disconnect</source>
            <translation>Connect to a node to retrieve peer addresses, and disconnect</translation>
        </message>
        <message>
            <source>Connection options:</source>
            <translation>Connection options:</translation>
        </message>
        <message>
            <source>Debugging/Testing options:</source>
            <translation>Debugging/Testing options:</translation>
        </message>
        <message>
            <source>Delete all wallet transactions and only recover those parts of the blockchain through -rescan on startup</source>
            <translation>Delete all wallet transactions and only recover those parts of the blockchain through -rescan on startup</translation>
        </message>
        <message>
            <source>Discover own IP addresses (default: 1 when listening and no -externalip or -proxy)</source>
            <translation>Discover own IP addresses (default: 1 when listening and no -externalip or -proxy)</translation>
        </message>
        <message>
            <source>Do not keep transactions in the mempool longer than &lt;n&gt; hours (default: %u)</source>
            <translation>Do not keep transactions in the mempool longer than &lt;n&gt; hours (default: %u)</translation>
        </message>
        <message>
            <source>Do not load the wallet and disable wallet RPC calls</source>
            <translation>Do not load the wallet and disable wallet RPC calls</translation>
        </message>
        <message>
            <source>Enable publish hash block in &lt;address&gt;</source>
            <translation>Enable publish hash block in &lt;address&gt;</translation>
        </message>
        <message>
            <source>Enable publish hash transaction in &lt;address&gt;</source>
            <translation>Enable publish hash transaction in &lt;address&gt;</translation>
        </message>
        <message>
            <source>Enable publish raw block in &lt;address&gt;</source>
            <translation>Enable publish raw block in &lt;address&gt;</translation>
        </message>
        <message>
            <source>Enable publish raw transaction in &lt;address&gt;</source>
            <translation>Enable publish raw transaction in &lt;address&gt;</translation>
        </message>
        <message>
            <source>Enable transaction replacement in the memory pool (default: %u)</source>
            <translation>Enable transaction replacement in the memory pool (default: %u)</translation>
        </message>
        <message>
            <source>Equivalent bytes per sigop in transactions for relay and mining (default: %u)</source>
            <translation>Equivalent bytes per sigop in transactions for relay and mining (default: %u)</translation>
        </message>
        <message>
            <source>Execute command when a relevant alert is received or we see a really long fork (%s in cmd is replaced by message)</source>
            <translation>Execute command when a relevant alert is received or we see a really long fork (%s in cmd is replaced by message)</translation>
        </message>
        <message>
            <source>Execute command when a wallet transaction changes (%s in cmd is replaced by TxID)</source>
            <translation>Execute command when a wallet transaction changes (%s in cmd is replaced by TxID)</translation>
        </message>
        <message>
            <source>Execute command when the best block changes (%s in cmd is replaced by block hash)</source>
            <translation>Execute command when the best block changes (%s in cmd is replaced by block hash)</translation>
        </message>
        <message>
            <source>Extra transactions to keep in memory for compact block reconstructions (default: %u)</source>
            <translation>Extra transactions to keep in memory for compact block reconstructions (default: %u)</translation>
        </message>
        <message>
            <source>Fee (in %s/kB) to add to transactions you send (default: %s)</source>
            <translation>Fee (in %s/kB) to add to transactions you send (default: %s)</translation>
        </message>
        <message>
            <source>Fees (in %s/kB) smaller than this are considered zero fee for relaying, mining and transaction creation (default: %s)</source>
            <translation>Fees (in %s/kB) smaller than this are considered zero fee for relaying, mining and transaction creation (default: %s)</translation>
        </message>
        <message>
            <source>Fees (in %s/kB) smaller than this are considered zero fee for transaction creation (default: %s)</source>
            <translation>Fees (in %s/kB) smaller than this are considered zero fee for transaction creation (default: %s)</translation>
        </message>
        <message>
            <source>Force relay of transactions from whitelisted peers even if they violate local relay policy (default: %d)</source>
            <translation>Force relay of transactions from whitelisted peers even if they violate local relay policy (default: %d)</translation>
        </message>
        <message>
            <source>How many blocks to check at startup (default: %u, 0 = all)</source>
            <translation>How many blocks to check at startup (default: %u, 0 = all)</translation>
        </message>
        <message>
            <source>How thorough the block verification of -checkblocks is (0-4, default: %u)</source>
            <translation>How thorough the block verification of -checkblocks is (0-4, default: %u)</translation>
        </message>
        <message>
            <source>If &lt;category&gt; is not supplied or if &lt;category&gt; = 1, output all debugging information.</source>
            <translation>If &lt;category&gt; is not supplied or if &lt;category&gt; = 1, output all debugging information.</translation>
        </message>
        <message>
            <source>If paytxfee is not set, include enough fee so transactions begin confirmation on average within n blocks (default: %u)</source>
            <translation>If paytxfee is not set, include enough fee so transactions begin confirmation on average within n blocks (default: %u)</translation>
        </message>
        <message>
            <source>If this block is in the chain assume that it and its ancestors are valid and potentially skip their script verification (0 to verify all, default: %s, testnet: %s)</source>
            <translation>If this block is in the chain assume that it and its ancestors are valid and potentially skip their script verification (0 to verify all, default: %s, testnet: %s)</translation>
        </message>
        <message>
            <source>Imports blocks from external blk000??.dat file on startup</source>
            <translation>Imports blocks from external blk000??.dat file on startup</translation>
        </message>
        <message>
            <source>Include IP addresses in debug output (default: %u)</source>
            <translation>Include IP addresses in debug output (default: %u)</translation>
        </message>
        <message>
            <source>Initialization sanity check failed. %s is shutting down.</source>
            <translation>Initialization sanity check failed. %s is shutting down.</translation>
        </message>
        <message>
            <source>Invalid amount for -fallbackfee=&lt;amount&gt;: '%s'</source>
            <translation>Invalid amount for -fallbackfee=&lt;amount&gt;: '%s'</translation>
        </message>
        <message>
            <source>Invalid amount for -maxtxfee=&lt;amount&gt;: '%s' (must be at least the minrelay fee of %s to prevent stuck transactions)</source>
            <translation>Invalid amount for -maxtxfee=&lt;amount&gt;: '%s' (must be at least the minrelay fee of %s to prevent stuck transactions)</translation>
        </message>
        <message>
            <source>Invalid amount for -paytxfee=&lt;amount&gt;: '%s' (must be at least %s)</source>
            <translation>Invalid amount for -paytxfee=&lt;amount&gt;: '%s' (must be at least %s)</translation>
        </message>
        <message>
            <source>Keep at most &lt;n&gt; unconnectable transactions in memory (default: %u)</source>
            <translation>Keep at most &lt;n&gt; unconnectable transactions in memory (default: %u)</translation>
        </message>
        <message>
            <source>Keep the transaction memory pool below &lt;n&gt; megabytes (default: %u)</source>
            <translation>Keep the transaction memory pool below &lt;n&gt; megabytes (default: %u)</translation>
        </message>
        <message>
            <source>Listen for JSON-RPC connections on &lt;port&gt; (default: %u or testnet: %u)</source>
            <translation>Listen for JSON-RPC connections on &lt;port&gt; (default: %u or testnet: %u)</translation>
        </message>
        <message>
            <source>Listen for connections on &lt;port&gt; (default: %u or testnet: %u)</source>
            <translation>Listen for connections on &lt;port&gt; (default: %u or testnet: %u)</translation>
        </message>
        <message>
            <source>Loading addresses...</source>
            <translation>Loading addresses...</translation>
        </message>
        <message>
            <source>Loading banlist...</source>
            <translation>Loading banlist...</translation>
        </message>
        <message>
            <source>Location of the auth cookie (default: data dir)</source>
            <translation>Location of the auth cookie (default: data dir)</translation>
        </message>
        <message>
            <source>Maintain a full transaction index, used by the getrawtransaction rpc call (default: %u)</source>
            <translation>Maintain a full transaction index, used by the getrawtransaction rpc call (default: %u)</translation>
        </message>
        <message>
            <source>Maintain at most &lt;n&gt; connections to peers (default: %u)</source>
            <translation>Maintain at most &lt;n&gt; connections to peers (default: %u)</translation>
        </message>
        <message>
            <source>Make the wallet broadcast transactions</source>
            <translation>Make the wallet broadcast transactions</translation>
        </message>
        <message>
            <source>Maximum allowed median peer time offset adjustment. Local perspective of time may be influenced by peers forward or backward by this amount. (default: %u seconds)</source>
            <translation>Maximum allowed median peer time offset adjustment. Local perspective of time may be influenced by peers forward or backward by this amount. (default: %u seconds)</translation>
        </message>
        <message>
            <source>Maximum per-connection receive buffer, &lt;n&gt;*1000 bytes (default: %u)</source>
            <translation>Maximum per-connection receive buffer, &lt;n&gt;*1000 bytes (default: %u)</translation>
        </message>
        <message>
            <source>Maximum per-connection send buffer, &lt;n&gt;*1000 bytes (default: %u)</source>
            <translation>Maximum per-connection send buffer, &lt;n&gt;*1000 bytes (default: %u)</translation>
        </message>
        <message>
            <source>Maximum size of data in data carrier transactions we relay and mine (default: %u)</source>
            <translation>Maximum size of data in data carrier transactions we relay and mine (default: %u)</translation>
        </message>
        <message>
            <source>Maximum total fees (in %s) to use in a single wallet transaction or raw transaction; setting this too low may abort large transactions (default: %s)</source>
            <translation>Maximum total fees (in %s) to use in a single wallet transaction or raw transaction; setting this too low may abort large transactions (default: %s)</translation>
        </message>
        <message>
            <source>Node relay options:</source>
            <translation>Node relay options:</translation>
        </message>
        <message>
            <source>Not enough file descriptors available.</source>
            <translation>Not enough file descriptors available.</translation>
        </message>
        <message>
            <source>Number of seconds to keep misbehaving peers from reconnecting (default: %u)</source>
            <translation>Number of seconds to keep misbehaving peers from reconnecting (default: %u)</translation>
        </message>
        <message>
            <source>Only connect to nodes in network &lt;net&gt; (ipv4, ipv6 or onion)</source>
            <translation>Only connect to nodes in network &lt;net&gt; (ipv4, ipv6 or onion)</translation>
        </message>
        <message>
            <source>Options:</source>
            <translation>Options:</translation>
        </message>
        <message>
            <source>Output debugging information (default: %u, supplying &lt;category&gt; is optional)</source>
            <translation>Output debugging information (default: %u, supplying &lt;category&gt; is optional)</translation>
        </message>
        <message>
            <source>Password for JSON-RPC connections</source>
            <translation>Password for JSON-RPC connections</translation>
        </message>
        <message>
            <source>Prepend debug output with timestamp (default: %u)</source>
            <translation>Prepend debug output with timestamp (default: %u)</translation>
        </message>
        <message>
            <source>Print this help message and exit</source>
            <translation>Print this help message and exit</translation>
        </message>
        <message>
            <source>Print version and exit</source>
            <translation>Print version and exit</translation>
        </message>
        <message>
            <source>Prune cannot be configured with a negative value.</source>
            <translation>Prune cannot be configured with a negative value.</translation>
        </message>
        <message>
            <source>Prune configured below the minimum of %d MiB.  Please use a higher number.</source>
            <translation>Prune configured below the minimum of %d MiB.  Please use a higher number.</translation>
        </message>
        <message>
            <source>Prune mode is incompatible with -txindex.</source>
            <translation>Prune mode is incompatible with -txindex.</translation>
        </message>
        <message>
            <source>Query for peer addresses via DNS lookup, if low on addresses (default: 1 unless -connect/-noconnect)</source>
            <translation>Query for peer addresses via DNS lookup, if low on addresses (default: 1 unless -connect/-noconnect)</translation>
        </message>
        <message>
            <source>RPC server options:</source>
            <translation>RPC server options:</translation>
        </message>
        <message>
            <source>Randomize credentials for every proxy connection. This enables Tor stream isolation (default: %u)</source>
            <translation>Randomize credentials for every proxy connection. This enables Tor stream isolation (default: %u)</translation>
        </message>
        <message>
            <source>Rebuild chain state and block index from the blk*.dat files on disk</source>
            <translation>Rebuild chain state and block index from the blk*.dat files on disk</translation>
        </message>
        <message>
            <source>Rebuild chain state from the currently indexed blocks</source>
            <translation>Rebuild chain state from the currently indexed blocks</translation>
        </message>
        <message>
            <source>Reduce storage requirements by enabling pruning (deleting) of old blocks. This allows the pruneblockchain RPC to be called to delete specific blocks, and enables automatic pruning of old blocks if a target size in MiB is provided. This mode is incompatible with -txindex and -rescan. Warning: Reverting this setting requires re-downloading the entire blockchain. (default: 0 = disable pruning blocks, 1 = allow manual pruning via RPC, &gt;%u = automatically prune block files to stay under the specified target size in MiB)</source>
            <translation>Reduce storage requirements by enabling pruning (deleting) of old blocks. This allows the pruneblockchain RPC to be called to delete specific blocks, and enables automatic pruning of old blocks if a target size in MiB is provided. This mode is incompatible with -txindex and -rescan. Warning: Reverting this setting requires re-downloading the entire blockchain. (default: 0 = disable pruning blocks, 1 = allow manual pruning via RPC, &gt;%u = automatically prune block files to stay under the specified target size in MiB)</translation>
        </message>
        <message>
            <source>Reducing -maxconnections from %d to %d, because of system limitations.</source>
            <translation>Reducing -maxconnections from %d to %d, because of system limitations.</translation>
        </message>
        <message>
            <source>Relay and mine data carrier transactions (default: %u)</source>
            <translation>Relay and mine data carrier transactions (default: %u)</translation>
        </message>
        <message>
            <source>Relay non-P2SH multisig (default: %u)</source>
            <translation>Relay non-P2SH multisig (default: %u)</translation>
        </message>
        <message>
            <source>Rescan the block chain for missing wallet transactions on startup</source>
            <translation>Rescan the block chain for missing wallet transactions on startup</translation>
        </message>
        <message>
            <source>Rescans are not possible in pruned mode. You will need to use -reindex which will download the whole blockchain again.</source>
            <translation>Rescans are not possible in pruned mode. You will need to use -reindex which will download the whole blockchain again.</translation>
        </message>
        <message>
            <source>Send trace/debug info to console instead of debug.log file</source>
            <translation>Send trace/debug info to console instead of debug.log file</translation>
        </message>
        <message>
            <source>Send transactions as zero-fee transactions if possible (default: %u)</source>
            <translation>Send transactions as zero-fee transactions if possible (default: %u)</translation>
        </message>
        <message>
            <source>Send transactions with full-RBF opt-in enabled (default: %u)</source>
            <translation>Send transactions with full-RBF opt-in enabled (default: %u)</translation>
        </message>
        <message>
            <source>Set database cache size in megabytes (%d to %d, default: %d)</source>
            <translation>Set database cache size in megabytes (%d to %d, default: %d)</translation>
        </message>
        <message>
            <source>Set key pool size to &lt;n&gt; (default: %u)</source>
            <translation>Set key pool size to &lt;n&gt; (default: %u)</translation>
        </message>
        <message>
            <source>Set lowest fee rate (in %s/kB) for transactions to be included in block creation. (default: %s)</source>
            <translation>Set lowest fee rate (in %s/kB) for transactions to be included in block creation. (default: %s)</translation>
        </message>
        <message>
            <source>Set maximum QEP141 block weight (default: %d)</source>
            <translation>Set maximum QEP141 block weight (default: %d)</translation>
        </message>
        <message>
            <source>Set maximum block size in bytes (default: %d)</source>
            <translation>Set maximum block size in bytes (default: %d)</translation>
        </message>
        <message>
            <source>Set maximum size of high-priority/low-fee transactions in bytes (default: %d)</source>
            <translation>Set maximum size of high-priority/low-fee transactions in bytes (default: %d)</translation>
        </message>
        <message>
            <source>Set the number of script verification threads (%u to %d, 0 = auto, &lt;0 = leave that many cores free, default: %d)</source>
            <translation>Set the number of script verification threads (%u to %d, 0 = auto, &lt;0 = leave that many cores free, default: %d)</translation>
        </message>
        <message>
            <source>Set the number of threads to service RPC calls (default: %d)</source>
            <translation>Set the number of threads to service RPC calls (default: %d)</translation>
        </message>
        <message>
            <source>Sets the serialization of raw transaction or block hex returned in non-verbose mode, non-segwit(0) or segwit(1) (default: %d)</source>
            <translation>Sets the serialization of raw transaction or block hex returned in non-verbose mode, non-segwit(0) or segwit(1) (default: %d)</translation>
        </message>
        <message>
            <source>Show all debugging options (usage: --help -help-debug)</source>
            <translation>Show all debugging options (usage: --help -help-debug)</translation>
        </message>
        <message>
            <source>Shrink debug.log file on client startup (default: 1 when no -debug)</source>
            <translation>Shrink debug.log file on client startup (default: 1 when no -debug)</translation>
        </message>
        <message>
            <source>Specify configuration file (default: %s)</source>
            <translation>Specify configuration file (default: %s)</translation>
        </message>
        <message>
            <source>Specify connection timeout in milliseconds (minimum: 1, default: %d)</source>
            <translation>Specify connection timeout in milliseconds (minimum: 1, default: %d)</translation>
        </message>
        <message>
            <source>Specify data directory</source>
            <translation>Specify data directory</translation>
        </message>
        <message>
            <source>Specify wallet file (within data directory)</source>
            <translation>Specify wallet file (within data directory)</translation>
        </message>
        <message>
            <source>Specify your own public address</source>
            <translation>Specify your own public address</translation>
        </message>
        <message>
            <source>Spend unconfirmed change when sending transactions (default: %u)</source>
            <translation>Spend unconfirmed change when sending transactions (default: %u)</translation>
        </message>
        <message>
            <source>Support filtering of blocks and transaction with bloom filters (default: %u)</source>
            <translation>Support filtering of blocks and transaction with bloom filters (default: %u)</translation>
        </message>
        <message>
            <source>The wallet will avoid paying less than the minimum relay fee.</source>
            <translation>The wallet will avoid paying less than the minimum relay fee.</translation>
        </message>
        <message>
            <source>Threshold for disconnecting misbehaving peers (default: %u)</source>
            <translation>Threshold for disconnecting misbehaving peers (default: %u)</translation>
        </message>
        <message>
            <source>Tor control port password (default: empty)</source>
            <translation>Tor control port password (default: empty)</translation>
        </message>
        <message>
            <source>Tor control port to use if onion listening enabled (default: %s)</source>
            <translation>Tor control port to use if onion listening enabled (default: %s)</translation>
        </message>
        <message>
            <source>Tries to keep outbound traffic under the given target (in MiB per 24h), 0 = no limit (default: %d)</source>
            <translation>Tries to keep outbound traffic under the given target (in MiB per 24h), 0 = no limit (default: %d)</translation>
        </message>
        <message>
            <source>Unsupported argument -benchmark ignored, use -debug=bench.</source>
            <translation>Unsupported argument -benchmark ignored, use -debug=bench.</translation>
        </message>
        <message>
            <source>Unsupported argument -debugnet ignored, use -debug=net.</source>
            <translation>Unsupported argument -debugnet ignored, use -debug=net.</translation>
        </message>
        <message>
            <source>Unsupported argument -socks found. Setting SOCKS version isn't possible anymore, only SOCKS5 proxies are supported.</source>
            <translation>Unsupported argument -socks found. Setting SOCKS version isn't possible anymore, only SOCKS5 proxies are supported.</translation>
        </message>
        <message>
            <source>Unsupported argument -tor found, use -onion.</source>
            <translation>Unsupported argument -tor found, use -onion.</translation>
        </message>
        <message>
            <source>Unsupported argument -whitelistalwaysrelay ignored, use -whitelistrelay and/or -whitelistforcerelay.</source>
            <translation>Unsupported argument -whitelistalwaysrelay ignored, use -whitelistrelay and/or -whitelistforcerelay.</translation>
        </message>
        <message>
            <source>Upgrade wallet to latest format on startup</source>
            <translation>Upgrade wallet to latest format on startup</translation>
        </message>
        <message>
            <source>Use UPnP to map the listening port (default: %u)</source>
            <translation>Use UPnP to map the listening port (default: %u)</translation>
        </message>
        <message>
            <source>Use hierarchical deterministic key generation (HD) after QEP32. Only has effect during wallet creation/first start</source>
            <translation>Use hierarchical deterministic key generation (HD) after QEP32. Only has effect during wallet creation/first start</translation>
        </message>
        <message>
            <source>Use separate SOCKS5 proxy to reach peers via Tor hidden services (default: %s)</source>
            <translation>Use separate SOCKS5 proxy to reach peers via Tor hidden services (default: %s)</translation>
        </message>
        <message>
            <source>Username and hashed password for JSON-RPC connections. The field &lt;userpw&gt; comes in the format: &lt;USERNAME&gt;:&lt;SALT&gt;$&lt;HASH&gt;. A canonical python script is included in share/rpcuser. The client then connects normally using the rpcuser=&lt;USERNAME&gt;/rpcpassword=&lt;PASSWORD&gt; pair of arguments. This option can be specified multiple times</source>
            <translation>Username and hashed password for JSON-RPC connections. The field &lt;userpw&gt; comes in the format: &lt;USERNAME&gt;:&lt;SALT&gt;$&lt;HASH&gt;. A canonical python script is included in share/rpcuser. The client then connects normally using the rpcuser=&lt;USERNAME&gt;/rpcpassword=&lt;PASSWORD&gt; pair of arguments. This option can be specified multiple times</translation>
        </message>
        <message>
            <source>Username for JSON-RPC connections</source>
            <translation>Username for JSON-RPC connections</translation>
        </message>
        <message>
            <source>Verifying blocks...</source>
            <translation>Verifying blocks...</translation>
        </message>
        <message>
            <source>Wallet debugging/testing options:</source>
            <translation>Wallet debugging/testing options:</translation>
        </message>
        <message>
            <source>Wallet options:</source>
            <translation>Wallet options:</translation>
        </message>
        <message>
            <source>Wallet will not create transactions that violate mempool chain limits (default: %u)</source>
            <translation>Wallet will not create transactions that violate mempool chain limits (default: %u)</translation>
        </message>
        <message>
            <source>Warning: Unknown block versions being mined! It's possible unknown rules are in effect</source>
            <translation>Warning: Unknown block versions being mined! It's possible unknown rules are in effect</translation>
        </message>
        <message>
            <source>Warning: unknown new rules activated (versionbit %i)</source>
            <translation>Warning: unknown new rules activated (versionbit %i)</translation>
        </message>
        <message>
            <source>Whether to operate in a blocks only mode (default: %u)</source>
            <translation>Whether to operate in a blocks only mode (default: %u)</translation>
        </message>
        <message>
            <source>Whitelist peers connecting from the given IP address (e.g. 1.2.3.4) or CIDR notated network (e.g. 1.2.3.0/24). Can be specified multiple times.</source>
            <translation>Whitelist peers connecting from the given IP address (e.g. 1.2.3.4) or CIDR notated network (e.g. 1.2.3.0/24). Can be specified multiple times.</translation>
        </message>
        <message>
            <source>Whitelisted peers cannot be DoS banned and their transactions are always relayed, even if they are already in the mempool, useful e.g. for a gateway</source>
            <translation>Whitelisted peers cannot be DoS banned and their transactions are always relayed, even if they are already in the mempool, useful e.g. for a gateway</translation>
        </message>
        <message>
            <source>ZeroMQ notification options:</source>
            <translation>ZeroMQ notification options:</translation>
        </message>
        <message>
            <source>Error reading from database, shutting down.</source>
            <translation>Error reading from database, shutting down.</translation>
        </message>
        <message>
            <source>Rescanning...</source>
            <translation>Rescanning...</translation>
        </message>
        <message>
            <source>%s corrupt, salvage failed</source>
            <translation>%s corrupt, salvage failed</translation>
        </message>
        <message>
            <source>Cannot downgrade wallet</source>
            <translation>Cannot downgrade wallet</translation>
        </message>
        <message>
            <source>Cannot write default address</source>
            <translation>Cannot write default address</translation>
        </message>
        <message>
            <source>Change index out of range</source>
            <translation>Change index out of range</translation>
        </message>
        <message>
            <source>Corrupted block database detected</source>
            <translation>Corrupted block database detected</translation>
        </message>
        <message>
            <source>Do you want to rebuild the block database now?</source>
            <translation>Do you want to rebuild the block database now?</translation>
        </message>
        <message>
            <source>Done loading</source>
            <translation>Done loading</translation>
        </message>
        <message>
            <source>Error initializing block database</source>
            <translation>Error initializing block database</translation>
        </message>
        <message>
            <source>Error initializing wallet database environment %s!</source>
            <translation>Error initializing wallet database environment %s!</translation>
        </message>
        <message>
            <source>Error loading %s</source>
            <translation>Error loading %s</translation>
        </message>
        <message>
            <source>Error loading %s: Wallet corrupted</source>
            <translation>Error loading %s: Wallet corrupted</translation>
        </message>
        <message>
            <source>Error loading %s: Wallet requires newer version of %s</source>
            <translation>Error loading %s: Wallet requires newer version of %s</translation>
        </message>
        <message>
            <source>Error loading %s: You can't disable HD on a already existing HD wallet</source>
            <translation>Error loading %s: You can't disable HD on a already existing HD wallet</translation>
        </message>
        <message>
            <source>Error loading %s: You can't enable HD on a already existing non-HD wallet</source>
            <translation>Error loading %s: You can't enable HD on a already existing non-HD wallet</translation>
        </message>
        <message>
            <source>Error loading block database</source>
            <translation>Error loading block database</translation>
        </message>
        <message>
            <source>Error opening block database</source>
            <translation>Error opening block database</translation>
        </message>
        <message>
            <source>Error reading %s! All keys read correctly, but transaction data or address book entries might be missing or incorrect.</source>
            <translation>Error reading %s! All keys read correctly, but transaction data or address book entries might be missing or incorrect.</translation>
        </message>
        <message>
            <source>Failed to listen on any port. Use -listen=0 if you want this.</source>
            <translation>Failed to listen on any port. Use -listen=0 if you want this.</translation>
        </message>
        <message>
            <source>Incorrect or no genesis block found. Wrong datadir for network?</source>
            <translation>Incorrect or no genesis block found. Wrong datadir for network?</translation>
        </message>
        <message>
            <source>Insufficient funds</source>
            <translation>Insufficient funds</translation>
        </message>
        <message>
            <source>Invalid -onion address: '%s'</source>
            <translation>Invalid -onion address: '%s'</translation>
        </message>
        <message>
            <source>Invalid -proxy address: '%s'</source>
            <translation>Invalid -proxy address: '%s'</translation>
        </message>
        <message>
            <source>Invalid netmask specified in -whitelist: '%s'</source>
            <translation>Invalid netmask specified in -whitelist: '%s'</translation>
        </message>
        <message>
            <source>Keypool ran out, please call keypoolrefill first</source>
            <translation>Keypool ran out, please call keypoolrefill first</translation>
        </message>
        <message>
            <source>Loading block index...</source>
            <translation>Loading block index...</translation>
        </message>
        <message>
            <source>Loading wallet...</source>
            <translation>Loading wallet...</translation>
        </message>
        <message>
            <source>Need to specify a port with -whitebind: '%s'</source>
            <translation>Need to specify a port with -whitebind: '%s'</translation>
        </message>
        <message>
            <source>Prune: last wallet synchronisation goes beyond pruned data. You need to -reindex (download the whole blockchain again in case of pruned node)</source>
            <translation>Prune: last wallet synchronisation goes beyond pruned data. You need to -reindex (download the whole blockchain again in case of pruned node)</translation>
        </message>
        <message>
            <source>Pruning blockstore...</source>
            <translation>Pruning blockstore...</translation>
        </message>
        <message>
            <source>Rewinding blocks...</source>
            <translation>Rewinding blocks...</translation>
        </message>
        <message>
            <source>Signing transaction failed</source>
            <translation>Signing transaction failed</translation>
        </message>
        <message>
            <source>The block database contains a block which appears to be from the future. This may be due to your computer's date and time being set incorrectly. Only rebuild the block database if you are sure that your computer's date and time are correct</source>
            <translation>The block database contains a block which appears to be from the future. This may be due to your computer's date and time being set incorrectly. Only rebuild the block database if you are sure that your computer's date and time are correct</translation>
        </message>
        <message>
            <source>The transaction amount is too small to pay the fee</source>
            <translation>The transaction amount is too small to pay the fee</translation>
        </message>
        <message>
            <source>The transaction amount is too small to send after the fee has been deducted</source>
            <translation>The transaction amount is too small to send after the fee has been deducted</translation>
        </message>
        <message>
            <source>Total length of network version string (%i) exceeds maximum length (%i). Reduce the number or size of uacomments.</source>
            <translation>Total length of network version string (%i) exceeds maximum length (%i). Reduce the number or size of uacomments.</translation>
        </message>
        <message>
            <source>Transaction amount too small</source>
            <translation>Transaction amount too small</translation>
        </message>
        <message>
            <source>Transaction amounts must not be negative</source>
            <translation>Transaction amounts must not be negative</translation>
        </message>
        <message>
            <source>Transaction amounts out of range</source>
            <translation>Transaction amounts out of range</translation>
        </message>
        <message>
            <source>Transaction has too long of a mempool chain</source>
            <translation>Transaction has too long of a mempool chain</translation>
        </message>
        <message>
            <source>Transaction must have at least one recipient</source>
            <translation>Transaction must have at least one recipient</translation>
        </message>
        <message>
            <source>Transaction too large</source>
            <translation>Transaction too large</translation>
        </message>
        <message>
            <source>Transaction too large for fee policy</source>
            <translation>Transaction too large for fee policy</translation>
        </message>
        <message>
            <source>Unable to rewind the database to a pre-fork state. You will need to redownload the blockchain</source>
            <translation>Unable to rewind the database to a pre-fork state. You will need to redownload the blockchain</translation>
        </message>
        <message>
            <source>Unable to start HTTP server. See debug log for details.</source>
            <translation>Unable to start HTTP server. See debug log for details.</translation>
        </message>
        <message>
            <source>Unknown network specified in -onlynet: '%s'</source>
            <translation>Unknown network specified in -onlynet: '%s'</translation>
        </message>
        <message>
            <source>User Agent comment (%s) contains unsafe characters.</source>
            <translation>User Agent comment (%s) contains unsafe characters.</translation>
        </message>
        <message>
            <source>Verifying wallet...</source>
            <translation>Verifying wallet...</translation>
        </message>
        <message>
            <source>Wallet %s resides outside data directory %s</source>
            <translation>Wallet %s resides outside data directory %s</translation>
        </message>
        <message>
            <source>Wallet needed to be rewritten: restart %s to complete</source>
            <translation>Wallet needed to be rewritten: restart %s to complete</translation>
        </message>
        <message>
            <source>Warning: Wallet file corrupt, data salvaged! Original %s saved as %s in %s; if your balance or transactions are incorrect you should restore from a backup.</source>
            <translation>Warning: Wallet file corrupt, data salvaged! Original %s saved as %s in %s; if your balance or transactions are incorrect you should restore from a backup.</translation>
        </message>
        <message>
            <source>You need to rebuild the database using -reindex to go back to unpruned mode.  This will redownload the entire blockchain</source>
            <translation>You need to rebuild the database using -reindex to go back to unpruned mode.  This will redownload the entire blockchain</translation>
        </message>
        <message>
            <source>You need to rebuild the database using -reindex-chainstate to change -txindex</source>
            <translation>You need to rebuild the database using -reindex-chainstate to change -txindex</translation>
        </message>
        <message>
            <source>Zapping all transactions from wallet...</source>
            <translation>Zapping all transactions from wallet...</translation>
        </message>
        <message>
            <source>Copyright (C) %i-%i</source>
            <translation>Copyright (C) %i-%i</translation>
        </message>
        <message>
            <source>Distributed under the MIT software license, see the accompanying file %s or %s</source>
            <translation>Distributed under the MIT software license, see the accompanying file %s or %s</translation>
        </message>
        <message>
            <source>Importing...</source>
            <translation>Importing...</translation>
        </message>
        <message>
            <source>Please contribute if you find %s useful. Visit %s for further information about the software.</source>
            <translation>Please contribute if you find %s useful. Visit %s for further information about the software.</translation>
        </message>
        <message>
            <source>The source code is available from %s.</source>
            <translation>The source code is available from %s.</translation>
        </message>
        <message>
            <source>This is experimental software.</source>
            <translation>This is experimental software.</translation>
        </message>
        <message>
            <source>This product includes software developed by the OpenSSL Project for use in the OpenSSL Toolkit %s and cryptographic software written by Eric Young and UPnP software written by Thomas Bernard.</source>
            <translation>This product includes software developed by the OpenSSL Project for use in the OpenSSL Toolkit %s and cryptographic software written by Eric Young and UPnP software written by Thomas Bernard.</translation>
        </message>
        <message>
            <source>Warning: %s could not be rewritten. Copies of its keys from before its encryption or its last passphrase change may remain in %s.</source>
            <translation>Warning: %s could not be rewritten. Copies of its keys from before its encryption or its last passphrase change may remain in %s.</translation>
        </message>
        <message>
            <source>Cannot obtain a lock on data directory %s: %s. %s must be able to create and write files there: check the folder's owner and permissions, or choose another folder with -datadir.</source>
            <translation>Cannot obtain a lock on data directory %s: %s. %s must be able to create and write files there: check the folder's owner and permissions, or choose another folder with -datadir.</translation>
        </message>
        <message>
            <source>Error: The disk is full: %s could not be written. Free some disk space, then start Vestralon again.</source>
            <translation>Error: The disk is full: %s could not be written. Free some disk space, then start Vestralon again.</translation>
        </message>
        <message>
            <source>No copy of it could be kept, so it was left as it is.</source>
            <translation>No copy of it could be kept, so it was left as it is.</translation>
        </message>
        <message>
            <source>The file as it was before the salvage is kept as %s in %s.</source>
            <translation>The file as it was before the salvage is kept as %s in %s.</translation>
        </message>
        <message>
            <source>Warning: Wallet file %s was only partly salvaged; the damaged original is kept as %s in %s. At least %u keys and %d transactions of the wallet are missing. If your balance or transactions are incorrect you should restore from a backup.</source>
            <translation>Warning: Wallet file %s was only partly salvaged; the damaged original is kept as %s in %s. At least %u keys and %d transactions of the wallet are missing. If your balance or transactions are incorrect you should restore from a backup.</translation>
        </message>
        <message>
            <source>Warning: the HD seed of %s was lost with a damaged part of the file; a new one was made for the keys from now on. Make a new backup of the wallet.</source>
            <translation>Warning: the HD seed of %s was lost with a damaged part of the file; a new one was made for the keys from now on. Make a new backup of the wallet.</translation>
        </message>
        <message>
            <source>Warning: these files in the data directory %s still hold keys of the wallet unencrypted: %s. Copies kept by a recovery of the wallet file are left as they were; delete them once you no longer need them.</source>
            <translation>Warning: these files in the data directory %s still hold keys of the wallet unencrypted: %s. Copies kept by a recovery of the wallet file are left as they were; delete them once you no longer need them.</translation>
        </message>
        <message>
            <source>Cannot obtain a lock on data directory %s: its lock file %s is a folder. Remove that folder (%s makes the file anew) or choose another folder with -datadir.</source>
            <translation>Cannot obtain a lock on data directory %s: its lock file %s is a folder. Remove that folder (%s makes the file anew) or choose another folder with -datadir.</translation>
        </message>
        <message>
            <source>Cannot open %s: %s. %s must be able to read and write its files there: check the owner and permissions of the file and its folder.</source>
            <translation>Cannot open %s: %s. %s must be able to read and write its files there: check the owner and permissions of the file and its folder.</translation>
        </message>
        <message>
            <source>Cannot write the RPC authentication cookie file %s: %s. Choose a file this user may create with -rpccookiefile, or set -rpcpassword.</source>
            <translation>Cannot write the RPC authentication cookie file %s: %s. Choose a file this user may create with -rpccookiefile, or set -rpcpassword.</translation>
        </message>
    </context>
</TS>
