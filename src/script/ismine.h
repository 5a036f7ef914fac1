// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SCRIPT_ISMINE_H
#define VESTRALON_SCRIPT_ISMINE_H

// How an output script relates to a key store: spendable, only watched (and
// then whether it could be solved), or nothing to do with it. The wallet
// classifies every output it sees with this; RPC and the GUI label
// addresses with the destination forms.

#include <script/interpreter.h>
#include <script/standard.h>

#include <cstdint>
#include <vector>

class CKeyStore;
class CScript;

/** The classification of one output; the values are bits so that filters
 * can combine them. IsMine returns exactly one of them. */
enum isminetype {
    ISMINE_NO = 0,
    //! watched, but not even a placeholder solution can be produced
    ISMINE_WATCH_UNSOLVABLE = 1,
    //! watched, and a placeholder solution verifies
    ISMINE_WATCH_SOLVABLE = 2,
    //! the store holds every private key needed
    ISMINE_SPENDABLE = 4,
    ISMINE_WATCH_ONLY = ISMINE_WATCH_SOLVABLE | ISMINE_WATCH_UNSOLVABLE,
    ISMINE_ALL = ISMINE_WATCH_ONLY | ISMINE_SPENDABLE,
};

/** A selection of classifications: an output passes when its isminetype
 * shares a bit with the filter. */
typedef uint8_t isminefilter;

/** How many of pubkeys (serialized public keys) have their private key in
 * keystore. A key whose length disagrees with its header byte is looked up
 * under the Hash160 of no bytes. */
unsigned int HaveKeys(const std::vector<std::vector<unsigned char>>& pubkeys, const CKeyStore& keystore);

/**
 * Classifies scriptPubKey for keystore, as the script would run under
 * sigversion (SIGVERSION_BASE for an ordinary output). isInvalid is set when
 * witness rules make the script unspendable because of an uncompressed key
 * (the result is then ISMINE_NO); it is never cleared, so pass false.
 */
isminetype IsMine(const CKeyStore& keystore, const CScript& scriptPubKey, bool& isInvalid,
                  SigVersion sigversion = SIGVERSION_BASE);
isminetype IsMine(const CKeyStore& keystore, const CScript& scriptPubKey, SigVersion sigversion = SIGVERSION_BASE);

/** The same for the standard script of dest; an empty destination is the
 * empty script. */
isminetype IsMine(const CKeyStore& keystore, const CTxDestination& dest, bool& isInvalid,
                  SigVersion sigversion = SIGVERSION_BASE);
isminetype IsMine(const CKeyStore& keystore, const CTxDestination& dest, SigVersion sigversion = SIGVERSION_BASE);

#endif // VESTRALON_SCRIPT_ISMINE_H
