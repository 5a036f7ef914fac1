// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Key import and export: the wallet dump file (dumpwallet, importwallet),
// single keys, public keys, addresses and scripts (dumpprivkey,
// importprivkey, importpubkey, importaddress), batches (importmulti) and
// transactions proven to be in a block (importprunedfunds,
// removeprunedfunds).
//
// Private keys pass through here: none is ever logged. A dump file holds
// every key of the wallet, so it is created owner-only and never written
// over an existing file, the wallet file or the database environment.

#include <rpc/rpcdump.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <common/merkleblock.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/parameters.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <script/script.h>
#include <script/standard.h>
#include <support/cleanse.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <util/version.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <compat/fileops.h>

#include <boost/algorithm/string.hpp>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// A key may have been made this long before the block that first pays it
// (block times are allowed to lag).
const int64_t TIMESTAMP_WINDOW = 7200;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. For 1970-01-01, y becomes 1969.
    y -= m <= 2;
    // An era is 400 years. Division in C++ rounds towards zero, so a negative year is shifted by
    // 399 first to round down: y = -1, which January of year 0 gives, lands in era -1 with yoe 399
    // and not in era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are numbered from March = 0, and (153 * month + 2) / 5 gives the days before the
    // month: 0 for March, 31 for April, 61 for May. Adding -3 to the unsigned m wraps round, yet
    // the sum is right because m is above 2 there.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Leap days inside the era are one per four years less one per hundred. The extra one of the
    // 400th year needs no term, as it is the last day of the era.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
    // 1970-01-01: era 4, yoe 369, doy 306, doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads exactly nDigits decimal digits at pos.
bool ReadDigits(const std::string& s, size_t& pos, size_t nDigits, int& out)
{
    // pos moves on only after all the digits were read, so a failed call leaves it where it was.
    // out may then hold a partial number and must not be used. The callers ask for at most four
    // digits, which an int holds easily.
    if (pos + nDigits > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < nDigits; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    pos += nDigits;
    return true;
}

bool ReadChar(const std::string& s, size_t& pos, char c)
{
    // The end of the text counts as a mismatch. Like ReadDigits, this steps pos forward only on
    // success, so DecodeDumpTime can chain both with || and stop at the first failure.
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// The lenient hex value of one character that the dump's escape decoding
// uses: right for 0-9, a-f and A-F, arithmetic on anything else.
int DumpHexValue(char c)
{
    // Bit 6 is set in letters and clear in digits, so letters gain 9 on top of their low four
    // bits: 'a' is 97, giving 9 + (49 & 15) = 10, and 'A' is 65, giving 9 + (17 & 15) = 10. '7'
    // gives 0 + 7. The signed type makes bytes from 0x80 up come out negative or out of range,
    // which DecodeDumpString masks off.
    const signed char sc = static_cast<signed char>(c);
    return 9 * (sc >> 6) + ((sc - '0') & 15);
}

// The private key of a secret text. Throws -5 when the text is not a secret
// key text or the key is out of range.
CKey KeyFromSecretText(const std::string& strSecret)
{
    CKorvaneSecret secret;
    // Decoding the text and checking the key's range are separate steps with separate messages.
    // Neither message repeats the text, which would carry the secret into an error reply.
    if (!secret.SetString(strSecret)) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid private key encoding");
    CKey key = secret.GetKey();
    if (!key.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Private key outside allowed range");
    return key;
}

// The public key of a key that the key code made; a mismatch is a fault of
// this program, never of the input.
CPubKey PubKeyOf(const CKey& key)
{
    CPubKey pubkey = key.GetPubKey();
    // Run before the pair reaches the wallet, because keys are stored under the id of their public
    // key. A mismatched pair would be filed under an id for which it cannot sign.
    if (!key.VerifyPubKey(pubkey)) throw std::runtime_error("private key does not match its public key");
    return pubkey;
}

bool IsSpendable(const CScript& script)
{
    // IsMine returns a set of flags, so the spendable bit is masked out: a script that is merely
    // watched counts as not spendable and can be imported again.
    return (::IsMine(*pwalletMain, script) & ISMINE_SPENDABLE) != 0;
}

// Watches script with the creation time unless it is watched already.
void WatchScript(const CScript& script, int64_t nCreateTime)
{
    pwalletMain->MarkDirty();
    // The tests run left to right, so AddWatchOnly is reached only for a script not yet watched.
    // Importing the same script twice is therefore no error, but the second call's creation time
    // is not taken over.
    if (!pwalletMain->HaveWatchOnly(script) && !pwalletMain->AddWatchOnly(script, nCreateTime))
        throw JSONRPCError(RPC_ERR_WALLET, "Error adding address to wallet");
}

// Called just ahead of WatchScript for the outputs being imported, so that an output the wallet
// can already spend is not recorded as watched as well.
void RefuseSpendable(const CScript& script)
{
    if (IsSpendable(script))
        throw JSONRPCError(RPC_ERR_WALLET, "The wallet already contains the private key for this address or script");
}

void AddRedeemScript(const CScript& redeemScript)
{
    // A script already stored is left alone, so repeating an import succeeds. The script is kept
    // under its hash, and that is how the wallet later gets from a script-hash output to the
    // conditions behind it.
    if (!pwalletMain->HaveCScript(CScriptID(redeemScript)) && !pwalletMain->AddCScript(redeemScript))
        throw JSONRPCError(RPC_ERR_WALLET, "Error adding p2sh redeemScript to wallet");
}

// Adds a key with its creation time written with it. False when the store
// refuses the key.
bool AddKeyWithTime(const CKey& key, const CPubKey& pubkey, int64_t nCreateTime)
{
    // The time goes into the metadata before the key is added, so that the
    // key record is written with it.
    pwalletMain->mapKeyMeta[pubkey.GetID()].nKeyBirthTime = nCreateTime;
    // A refused key returns before UpdateTimeFirstKey, so the wallet's first key time is not
    // touched for a key it does not hold.
    if (!pwalletMain->AddKeyPubKey(key, pubkey)) return false;
    pwalletMain->UpdateTimeFirstKey(nCreateTime);
    return true;
}

// Declared ahead because ImportAddress and ImportScript call each other. The recursion ends after
// one round: ImportAddress passes false for isRedeemScript, and that branch returns without
// calling back.
void ImportScript(const CScript& script, const std::string& strLabel, bool isRedeemScript);

// Turns the address into its output script and lets ImportScript refuse or watch it, then labels
// the address. The label comes last, so a script that is refused or cannot be added leaves the
// address book as it was.
void ImportAddress(const CKorvaneAddress& address, const std::string& strLabel)
{
    CScript script = GetScriptForDestination(address.Get());
    ImportScript(script, strLabel, false);
    if (address.IsValid()) pwalletMain->SetAddressBook(address.Get(), strLabel, "receive");
}

// Without isRedeemScript the script is taken as an output script: refused if spendable, watched,
// and labelled when it names a destination. With it, the script is watched and stored as a redeem
// script, and its script-hash address is imported too. The creation time is 0 on both paths, since
// the commands that lead here take no key time from the caller.
void ImportScript(const CScript& script, const std::string& strLabel, bool isRedeemScript)
{
    if (!isRedeemScript) {
        RefuseSpendable(script);
        WatchScript(script, 0);
        CTxDestination destination;
        if (ExtractDestination(script, destination)) pwalletMain->SetAddressBook(destination, strLabel, "receive");
        return;
    }
    WatchScript(script, 0);
    // Stored before the script-hash address is imported, because ImportAddress ends in the
    // spendability check. A hash alone does not show whether the wallet holds the keys behind it,
    // so the check needs the redeem script to be known by then.
    AddRedeemScript(script);
    ImportAddress(CKorvaneAddress(CScriptID(script)), strLabel);
}

// While an import's rescan runs, the wallet's stored best block stays at
// or before the block the rescan starts from: when the process is killed
// during the rescan, the imported key or script is in the file and the
// next start's catch-up rescan (which begins at the stored best block)
// finds its history. Done() puts back the block stored before, once the
// rescan has finished. Made before anything is imported; caller holds
// cs_main and the wallet's cs_wallet.
class RescanStartGuard
{
public:
    explicit RescanStartGuard(const CBlockIndex* pindexStart)
    {
        // A null start means that no rescan will run, and a wallet without a file has no stored
        // best block to move. The guard then stays idle and Done() does nothing.
        if (!pindexStart || !pwalletMain->fHasFile) return;
        CWalletDB walletdb(pwalletMain->GetName());
        // No stored block: the next start rescans from genesis anyway.
        if (!walletdb.ReadBestBlock(m_locatorBefore) || m_locatorBefore.IsNull()) return;
        // The stored locator is reduced to the last block it shares with the active chain. When
        // that block is at or below the start, a catch-up rescan would cover the range anyway.
        // With a start at height 600 and a stored block at 500 nothing is written; with a start at
        // 0 the position moves from 500 back to 0.
        const CBlockIndex* pindexStored = FindForkInGlobalIndex(chainActive, m_locatorBefore);
        if (pindexStored && pindexStored->nHeight <= pindexStart->nHeight) return;
        // A failed write is logged and the import goes on. The flag stays false, so Done() will
        // not write back a position that was never moved.
        m_fRewound = walletdb.WriteBestBlock(chainActive.GetLocator(pindexStart));
        if (!m_fRewound) LogPrintf("Import: the wallet's best block could not be moved back for the rescan\n");
    }
    // Call this only when the scan has finished. The class has no destructor that restores the
    // position, so an import left by an exception keeps the earlier best block, and the next start
    // scans again from there.
    void Done()
    {
        if (!m_fRewound) return;
        // Cleared first, so that a second call is harmless: importmulti calls Done() after its
        // scan and once more at its end.
        m_fRewound = false;
        CWalletDB(pwalletMain->GetName()).WriteBestBlock(m_locatorBefore);
    }

private:
    // Filled by the constructor, and written back only while m_fRewound is true. It may hold a
    // locator even when nothing was moved, so its content alone says nothing about the guard's
    // state.
    CBlockLocator m_locatorBefore;
    bool m_fRewound = false;
};

void RefuseRescanWhilePruning(bool fRescan)
{
    // A rescan reads old blocks, and a pruning node has deleted some of them. The callers run this
    // before they import anything, so a refusal leaves the wallet unchanged; with rescan off the
    // import is still allowed.
    if (fRescan && fPruneMode) throw JSONRPCError(RPC_ERR_WALLET, "Rescan is disabled in pruned mode");
}

} // namespace

// Returns false only when the input was at its end before a single character was read. An empty
// line and a last line without a newline both give true, so the caller has to look at the line
// itself.
bool ReadDumpLine(std::istream& in, std::string& line, bool& fTooLong)
{
    line.clear();
    fTooLong = false;
    std::streambuf* buf = in.rdbuf();
    bool fAny = false;
    for (;;) {
        // Characters come straight from the stream buffer, so the stream does not learn of the end
        // by itself. The eofbit set below is what lets a loop on good(), as in importwallet, stop.
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        fAny = true;
        if (c == '\n') break;
        // Past the limit the characters are still read but dropped, so memory stays bounded and
        // the next call begins at the start of the next line, not in the middle of this one.
        if (line.size() < MAX_DUMP_LINE_LENGTH)
            line.push_back(static_cast<char>(c));
        else
            fTooLong = true;
    }
    // Files with CRLF line ends read the same as those with LF: "abc\r\n" gives "abc". One '\r' is
    // removed, not a run of them.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (fTooLong) {
        // The part kept so far may contain a private key, so it is overwritten before clear(),
        // which changes the length but does not erase the characters.
        memory_cleanse(&line[0], line.size());
        line.clear();
    }
    return fAny;
}

namespace {

// Overwrites the characters in place and keeps the length. It reaches only the string's present
// buffer: copies left behind by an earlier reallocation are out of its reach, which is why
// dumpwallet reserves its text up front.
void Cleanse(std::string& s)
{
    if (!s.empty()) memory_cleanse(&s[0], s.size());
}

// Where a path would point once its last component is created: its
// directory resolved (links and dots followed), then the last name.
boost::filesystem::path ResolvedTarget(const boost::filesystem::path& path)
{
    namespace fs = boost::filesystem;
    fs::path dir = path.parent_path();
    // A bare name such as "dump.txt" has an empty parent and means the current directory.
    // canonical() throws when the directory does not exist, which WriteDumpFile reports as a file
    // that cannot be opened. The last name is appended unresolved, as the file normally does not
    // exist yet.
    if (dir.empty()) dir = fs::current_path();
    return fs::canonical(dir) / path.filename();
}

// Compares whole path components, so /data/database2 is not within /data/database although the
// text begins the same. A path equal to dir counts as within. Dots and links are not followed
// here, so both paths must be resolved beforehand.
bool IsWithin(const boost::filesystem::path& path, const boost::filesystem::path& dir)
{
    auto p = path.begin();
    for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
        if (p == path.end() || *p != *d) return false;
    }
    return true;
}

// A dump must never replace the wallet file or land in the database
// environment, whose files the database owns.
void RefuseWalletPaths(const boost::filesystem::path& target)
{
    namespace fs = boost::filesystem;
    // Both sides are compared in canonical form, otherwise a link or a ".." could name the wallet
    // file in a different spelling. canonical() throws for a missing path, hence the exists() test
    // before each of the other calls.
    const fs::path dataDir = fs::canonical(GetDataDir());
    fs::path walletFile = dataDir / pwalletMain->GetName();
    if (fs::exists(walletFile)) walletFile = fs::canonical(walletFile);
    fs::path dbDir = dataDir / "database";
    if (fs::exists(dbDir)) dbDir = fs::canonical(dbDir);
    fs::path resolved = target;
    // ResolvedTarget left the last name as given. When something already exists there it may be a
    // link, so it is followed before the comparison.
    if (fs::exists(target)) resolved = fs::canonical(target);
    if (resolved == walletFile || IsWithin(resolved, dbDir))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Cannot write the wallet dump over the wallet file or into its database directory");
}

// Writes text as a new owner-only file at strPath and syncs it to the disk.
// Never replaces an existing file; a failed write leaves no file behind.
void WriteDumpFile(const std::string& strPath, const std::string& text)
{
    namespace fs = boost::filesystem;
    const fs::path path(strPath);
    fs::path target;
    try {
        target = ResolvedTarget(path);
    } catch (const fs::filesystem_error&) {
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Cannot open wallet dump file");
    }
    // Comes before the file is created, so a refused path leaves nothing on the disk.
    RefuseWalletPaths(target);
    if (!FileCreateNew(strPath.c_str(), text.data(), text.size(), 0600)) {
        // errno has to be read directly after the failed call, before another library call can
        // change it. EEXIST gets its own message because the remedy differs: the user has to
        // choose another name.
        if (errno == EEXIST)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Wallet dump file already exists; it is not overwritten");
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Cannot open wallet dump file");
    }
    // The file is opened again because FileCommit works on a FILE handle. The mode "rb+" allows
    // writing without cutting the file to zero length, as "wb" would.
    FILE* file = fopen(strPath.c_str(), "rb+");
    const bool fSynced = file && FileCommit(file);
    // Depends on file and not on fSynced, so the handle is closed even after a failed sync. A null
    // handle makes both flags false and ends in the same error.
    const bool fClosed = file && fclose(file) == 0;
    if (!fSynced || !fClosed) {
        // The file is this call's own, since FileCreateNew succeeded, so removing it cannot
        // destroy older data. Leaving it would keep private keys in a dump that was reported as
        // failed.
        std::remove(strPath.c_str());
        throw JSONRPCError(RPC_ERR_WALLET, "Error writing wallet dump file");
    }
}

// The first match wins, so a key that is both in the address book and in the key pool is written
// with its label. importwallet reads the tag back: label= restores the label, while change=1 and
// reserve=1 keep the key out of the address book.
std::string KeyRoleTag(const CKeyID& keyid, const std::set<CKeyID>& setKeyPool)
{
    auto book = pwalletMain->mapAddressBook.find(keyid);
    if (book != pwalletMain->mapAddressBook.end()) return "label=" + EscapeDumpString(book->second.name);
    if (keyid == pwalletMain->hdChainState.idMasterKey) return "hdmaster=1";
    if (setKeyPool.count(keyid)) return "reserve=1";
    auto meta = pwalletMain->mapKeyMeta.find(keyid);
    // The path "m" is the root of an HD chain. The current root was already caught above, so a key
    // that gets here belongs to a chain no longer in use.
    if (meta != pwalletMain->mapKeyMeta.end() && meta->second.strHDPath == "m") return "inactivehdmaster=1";
    return "change=1";
}

// The extended private master key text of the HD chain, or "" when the
// wallet has none it can produce. The caller wipes it.
std::string ExtendedMasterKeyText()
{
    const CKeyID& masterId = pwalletMain->hdChainState.idMasterKey;
    CKey key;
    // Gives an empty text both when the wallet has no HD chain and when the master key cannot be
    // fetched; dumpwallet then leaves out the master key line.
    if (masterId.IsNull() || !pwalletMain->GetKey(masterId, key)) return std::string();
    CExtKey masterKey;
    // The master key's bytes serve as the seed from which the extended key is derived. The text is
    // the network's prefix followed by the encoded key, in Base58 with a checksum.
    masterKey.SetMaster(key.begin(), key.size());
    unsigned char code[QEP32_EXTKEY_SIZE];
    masterKey.Encode(code);
    std::vector<unsigned char> data = Params().Base58Prefix(CChainParams::EXT_SECRET_KEY);
    data.insert(data.end(), code, code + QEP32_EXTKEY_SIZE);
    std::string text = EncodeBase58Check(data);
    // The raw and the prefixed bytes both contain the private key, so they are overwritten before
    // returning. The text itself is still needed and is left to the caller to wipe.
    memory_cleanse(code, sizeof(code));
    memory_cleanse(data.data(), data.size());
    return text;
}

void Append(std::string& out, const std::string& s) { out += s; }

UniValue ProcessImport(const UniValue& data, int64_t timestamp);
int64_t GetImportTimestamp(const UniValue& data, int64_t now);

} // namespace

// Writes the form that DecodeDumpTime reads: 86400 gives "1970-01-02T00:00:00Z". The fixed width
// and the absence of spaces matter, because importwallet splits its lines at spaces.
std::string FormatDumpTime(int64_t nTime)
{
    return DateTimeStrFormat("%Y-%m-%dT%H:%M:%SZ", nTime);
}

// Returns 0 for text it cannot read, which is also the value of the epoch itself. In importwallet
// a 0 leads to the earliest rescan start, so an unreadable time costs scanning time and loses no
// history.
int64_t DecodeDumpTime(const std::string& str)
{
    size_t pos = 0;
    int year, mon, day, hour, min, sec;
    // The fields are read strictly from left to right, and || stops at the first one that does not
    // fit. The closing test on pos rejects trailing text, so exactly 20 characters are accepted.
    if (!ReadDigits(str, pos, 4, year) || !ReadChar(str, pos, '-') || !ReadDigits(str, pos, 2, mon) ||
        !ReadChar(str, pos, '-') || !ReadDigits(str, pos, 2, day) || !ReadChar(str, pos, 'T') ||
        !ReadDigits(str, pos, 2, hour) || !ReadChar(str, pos, ':') || !ReadDigits(str, pos, 2, min) ||
        !ReadChar(str, pos, ':') || !ReadDigits(str, pos, 2, sec) || !ReadChar(str, pos, 'Z') || pos != str.size())
        return 0;
    static const int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // ReadDigits takes no sign, so the hour, minute and second need only an upper bound. The month
    // is checked before it is used as an index below, and a leap second written as 60 is refused.
    if (mon < 1 || mon > 12 || day < 1 || hour > 23 || min > 59 || sec > 59) return 0;
    // Years divisible by 100 are leap years only when 400 divides them too: 2000 is one, 1900 is
    // not. This matches DaysFromCivil, which would otherwise turn 1900-02-29 into the first of
    // March.
    const bool fLeap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int nDays = DAYS_IN_MONTH[mon - 1] + (mon == 2 && fLeap ? 1 : 0);
    if (day > nDays) return 0;
    // The day count is 64 bits wide, so the product is as well; in 32 bits it would overflow for
    // dates from 2038 on. For 1970-01-02T00:00:00Z it is 1 * 86400 = 86400.
    return DaysFromCivil(year, static_cast<unsigned>(mon), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
           min * 60 + sec;
}

std::string EscapeDumpString(const std::string& str)
{
    std::string ret;
    for (unsigned char c : str) {
        // Spaces separate the fields of a dump line and line feeds end it, so both have to be
        // escaped, as must '%' itself. "a b%" becomes "a%20b%25". The loop variable is unsigned so
        // that bytes from 128 up compare as such and not as negative numbers.
        if (c <= 32 || c >= 128 || c == '%')
            ret += strprintf("%%%02x", c);
        else
            ret += static_cast<char>(c);
    }
    return ret;
}

std::string DecodeDumpString(const std::string& str)
{
    std::string ret;
    for (size_t pos = 0; pos < str.length(); ++pos) {
        unsigned char c = static_cast<unsigned char>(str[pos]);
        // An escape needs two characters after the '%'. In "%20" at position 0, 2 < 3 holds and
        // gives (2 << 4) | 0 = 32, a space; a text that ends in "%2" keeps those characters as
        // they are.
        if (c == '%' && pos + 2 < str.length()) {
            // Unsigned: the value of a byte of 0x80 or more is negative,
            // and only its low eight bits count.
            const unsigned hi = static_cast<unsigned>(DumpHexValue(str[pos + 1]));
            const unsigned lo = static_cast<unsigned>(DumpHexValue(str[pos + 2]));
            c = static_cast<unsigned char>(((hi << 4) | lo) & 0xff);
            // Skips the two digits; the loop's own increment then steps past the '%'.
            pos += 2;
        }
        ret += static_cast<char>(c);
    }
    return ret;
}

UniValue dumpwallet(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "dumpwallet \"filename\"\n"
            "\nDumps all wallet keys in a human-readable format to a new file.\n"
            "The file holds every private key: it is created readable by its owner only, and an existing\n"
            "file is never replaced.\n"
            "\nArguments:\n"
            "1. \"filename\"    (string, required) The filename (relative to the current directory)\n"
            "\nExamples:\n" +
            HelpExampleCli("dumpwallet", "\"test\"") + HelpExampleRpc("dumpwallet", "\"test\""));

    // Held until the file is written, so the keys, labels, key pool and best block in the dump
    // describe one state of the wallet.
    LOCK2(cs_main, pwalletMain->cs_wallet);
    EnsureWalletIsUnlocked();
    const std::string strPath = request.params[0].get_str();

    std::map<CTxDestination, int64_t> mapKeyBirth;
    pwalletMain->GetKeyBirthTimes(mapKeyBirth);
    std::set<CKeyID> setKeyPool;
    pwalletMain->GetAllReserveKeys(setKeyPool);

    std::vector<std::pair<int64_t, CKeyID>> vKeyBirth;
    for (const auto& entry : mapKeyBirth) {
        // Birth times are kept per destination, and a dump line needs a key, so entries that are
        // not key ids are left out. The pointer form of boost::get returns null for those instead
        // of throwing.
        if (const CKeyID* keyID = boost::get<CKeyID>(&entry.first)) vKeyBirth.push_back(std::make_pair(entry.second, *keyID));
    }
    mapKeyBirth.clear();
    // The pair has the time first, so the keys come out oldest first, with the key id deciding
    // between equal times.
    std::sort(vKeyBirth.begin(), vKeyBirth.end());

    // The text is built in ordinary memory (locked memory comes in arenas
    // far smaller than the dump of a large wallet), reserved up front so no
    // reallocation leaves copies of keys behind, and wiped once written.
    size_t nReserve = 4096;
    for (const auto& entry : vKeyBirth) {
        auto book = pwalletMain->mapAddressBook.find(entry.second);
        // 256 bytes cover the fixed parts of a line, and the label is counted three times because
        // in the worst case every byte becomes a three-character escape: a name of 10 bytes takes
        // up to 30.
        nReserve += 256 + (book != pwalletMain->mapAddressBook.end() ? 3 * book->second.name.size() : 0);
    }
    const CBlockIndex* tip = chainActive.Tip();
    std::string text;
    text.reserve(nReserve);
    Append(text, strprintf("# Wallet dump created by Vestralon %s\n", CLIENT_BUILD));
    Append(text, strprintf("# * Created on %s\n", FormatDumpTime(GetTime())));
    // Without a tip the header shows the zero hash and the time 0. These lines start with '#', so
    // importwallet passes over them; they are meant for the reader.
    Append(text, strprintf("# * Best block at time of backup was %i (%s),\n", chainActive.Height(),
                           tip ? tip->GetBlockHash().ToString() : uint256().ToString()));
    Append(text, strprintf("#   mined on %s\n", FormatDumpTime(tip ? tip->GetBlockTime() : 0)));
    Append(text, "\n");

    std::string strMaster = ExtendedMasterKeyText();
    if (!strMaster.empty()) {
        // This line begins with '#' as well, so importwallet does not read the master key from
        // here. It gets the master key from the ordinary key line.
        Append(text, "# extended private masterkey: ");
        text += strMaster;
        Append(text, "\n\n");
        Cleanse(strMaster);
    }

    for (const auto& entry : vKeyBirth) {
        const CKeyID& keyid = entry.second;
        CKey key;
        // A key the wallet cannot produce is left out of the dump without an error.
        if (!pwalletMain->GetKey(keyid, key)) continue;
        std::string strSecret = CKorvaneSecret(key).ToString();
        Append(text, strSecret);
        // The secret is now in the dump text, so the separate copy is wiped at once and not left
        // in freed memory for every key.
        Cleanse(strSecret);
        // The fields are the secret, the time and the role tag. What follows the '#' is for
        // people: importwallet stops reading tags there, so the address and the key path are not
        // restored from it.
        Append(text, strprintf(" %s %s # addr=%s", FormatDumpTime(entry.first), KeyRoleTag(keyid, setKeyPool),
                               CKorvaneAddress(keyid).ToString()));
        auto meta = pwalletMain->mapKeyMeta.find(keyid);
        if (meta != pwalletMain->mapKeyMeta.end() && !meta->second.strHDPath.empty())
            Append(text, " hdkeypath=" + meta->second.strHDPath);
        Append(text, "\n");
    }
    Append(text, "\n# End of dump\n");

    // Wiping in a destructor covers the exceptions of WriteDumpFile as well as the normal return.
    // wipe is declared after text, so it is destroyed first, while the string it refers to still
    // exists.
    struct Wipe {
        std::string& s;
        ~Wipe() { Cleanse(s); }
    } wipe{text};
    WriteDumpFile(strPath, text);
    return NullUniValue;
}

UniValue importwallet(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "importwallet \"filename\"\n"
            "\nImports keys from a wallet dump file (see dumpwallet).\n"
            "\nArguments:\n"
            "1. \"filename\"    (string, required) The wallet file\n"
            "\nExamples:\n"
            "\nDump the wallet\n" +
            HelpExampleCli("dumpwallet", "\"test\"") + "\nImport the wallet\n" +
            HelpExampleCli("importwallet", "\"test\"") + "\nImport using the json rpc call\n" +
            HelpExampleRpc("importwallet", "\"test\""));

    // This command has no option to skip the rescan, so a pruning node refuses it outright.
    if (fPruneMode) throw JSONRPCError(RPC_ERR_WALLET, "Importing wallets is disabled in pruned mode");

    LOCK2(cs_main, pwalletMain->cs_wallet);
    EnsureWalletIsUnlocked();
    const std::string strPath = request.params[0].get_str();

    // Only a regular file: a FIFO or a device would block or never end
    // while both main locks are held.
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(strPath, ec))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Cannot open wallet dump file");
    std::ifstream file(strPath.c_str(), std::ios::in | std::ios::ate);
    if (!file.is_open()) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Cannot open wallet dump file");

    int64_t nTimeBegin = chainActive.Tip() ? chainActive.Tip()->GetBlockTime() : 0;
    bool fGood = true;
    // The file was opened at its end, so tellg() gives its size. The lower bound of 1 keeps the
    // progress calculation from dividing by zero for an empty file.
    int64_t nFilesize = std::max<int64_t>(1, static_cast<int64_t>(file.tellg()));
    file.seekg(0, file.beg);

    // The rescan's start is known once every key is read: until then the
    // whole chain.
    RescanStartGuard rescanGuard(chainActive.Genesis());
    pwalletMain->ShowProgress(_("Importing..."), 0);
    std::string line;
    while (file.good()) {
        const int64_t nPos = static_cast<int64_t>(file.tellg());
        // Held between 1 and 99, since 0 and 100 are the values reported before and after the
        // loop.
        pwalletMain->ShowProgress(
            "", std::max(1, std::min(99, static_cast<int>((static_cast<double>(nPos) / nFilesize) * 100))));
        bool fTooLong = false;
        if (!ReadDumpLine(file, line, fTooLong)) break;
        // A line over the length limit is skipped like a comment, and it does not make the import
        // fail.
        if (fTooLong || line.empty() || line[0] == '#') continue;

        std::vector<std::string> vstr;
        boost::split(vstr, line, boost::is_any_of(" "));
        // The split has copied the secret into vstr, so the line is wiped here. The pieces are
        // wiped by the destructor below, which also runs on every continue of the loop.
        Cleanse(line);
        struct Wipe {
            std::vector<std::string>& v;
            ~Wipe()
            {
                for (std::string& s : v) Cleanse(s);
            }
        } wipe{vstr};
        // A key line needs at least a secret and a time. Lines that fall short, or whose first
        // field is not a valid key, are passed over and leave fGood true.
        if (vstr.size() < 2) continue;
        CKorvaneSecret vchSecret;
        if (!vchSecret.SetString(vstr[0])) continue;
        CKey key = vchSecret.GetKey();
        if (!key.IsValid()) continue;
        CPubKey pubkey = PubKeyOf(key);
        CKeyID keyid = pubkey.GetID();
        // A key the wallet already has keeps its own time and label; its line does not move the
        // rescan's start either.
        if (pwalletMain->HaveKey(keyid)) {
            LogPrintf("Skipping import of %s (key already present)\n", CKorvaneAddress(keyid).ToString());
            continue;
        }
        int64_t nTime = DecodeDumpTime(vstr[1]);
        std::string strLabel;
        // Starts true, so a line without change=1 or reserve=1 gets an address book entry, with an
        // empty label unless label= gives one. A later label= sets it true again.
        bool fLabel = true;
        for (unsigned int nStr = 2; nStr < vstr.size(); nStr++) {
            if (boost::algorithm::starts_with(vstr[nStr], "#")) break;
            if (vstr[nStr] == "change=1") fLabel = false;
            if (vstr[nStr] == "reserve=1") fLabel = false;
            if (boost::algorithm::starts_with(vstr[nStr], "label=")) {
                strLabel = DecodeDumpString(vstr[nStr].substr(6));
                fLabel = true;
            }
        }
        LogPrintf("Importing %s...\n", CKorvaneAddress(keyid).ToString());
        // One refused key does not stop the rest. The error is raised only after the rescan, so
        // the keys that were added still get their history.
        if (!AddKeyWithTime(key, pubkey, nTime)) {
            fGood = false;
            continue;
        }
        if (fLabel) pwalletMain->SetAddressBook(keyid, strLabel, "receive");
        // Follows the oldest imported key. It began at the tip's time, so a file without new keys
        // causes only a short rescan near the tip.
        nTimeBegin = std::min(nTimeBegin, nTime);
    }
    file.close();
    pwalletMain->ShowProgress("", 100);

    pwalletMain->UpdateTimeFirstKey(nTimeBegin);

    // Begins two hours before the oldest key to allow for block times that lag. The count in the
    // log includes both ends: from height 91 to a tip at 100 it is 10 blocks.
    CBlockIndex* pindex = chainActive.FindEarliestAtLeast(nTimeBegin - TIMESTAMP_WINDOW);
    LogPrintf("Rescanning last %i blocks\n", pindex ? chainActive.Height() - pindex->nHeight + 1 : 0);
    pwalletMain->ScanForWalletTransactions(pindex);
    // Placed after the scan on purpose: until this line, a stopped process would start scanning
    // again from the genesis block.
    rescanGuard.Done();
    pwalletMain->MarkDirty();

    if (!fGood) throw JSONRPCError(RPC_ERR_WALLET, "Error adding some keys to wallet");
    return NullUniValue;
}

UniValue dumpprivkey(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "dumpprivkey \"address\"\n"
            "\nReveals the private key corresponding to 'address'.\n"
            "Then the importprivkey can be used with this output\n"
            "\nArguments:\n"
            "1. \"address\"   (string, required) The Vestralon address for the private key\n"
            "\nResult:\n"
            "\"key\"                (string) The private key\n"
            "\nExamples:\n" +
            HelpExampleCli("dumpprivkey", "\"myaddress\"") + HelpExampleCli("importprivkey", "\"mykey\"") +
            HelpExampleRpc("dumpprivkey", "\"myaddress\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);
    EnsureWalletIsUnlocked();

    const std::string strAddress = request.params[0].get_str();
    CKorvaneAddress address;
    if (!address.SetString(strAddress)) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address");
    CKeyID keyID;
    // An address can be valid and still not name a single key, as a script-hash address does. That
    // gets a type error, apart from the case of a key the wallet does not hold.
    if (!address.GetKeyID(keyID)) throw JSONRPCError(RPC_ERR_TYPE, "Address does not refer to a key");
    CKey vchSecret;
    if (!pwalletMain->GetKey(keyID, vchSecret))
        throw JSONRPCError(RPC_ERR_WALLET, "Private key for address " + strAddress + " is not known");
    return CKorvaneSecret(vchSecret).ToString();
}

UniValue importprivkey(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 3)
        throw std::runtime_error(
            "importprivkey \"privkey\" ( \"label\" ) ( rescan )\n"
            "\nAdds a private key (as returned by dumpprivkey) to your wallet.\n"
            "\nArguments:\n"
            "1. \"privkey\"          (string, required) The private key (see dumpprivkey)\n"
            "2. \"label\"            (string, optional, default=\"\") An optional label\n"
            "3. rescan               (boolean, optional, default=true) Rescan the wallet for transactions\n"
            "\nNote: This call can take minutes to complete if rescan is true.\n"
            "\nExamples:\n"
            "\nDump a private key\n" +
            HelpExampleCli("dumpprivkey", "\"myaddress\"") + "\nImport the private key with rescan\n" +
            HelpExampleCli("importprivkey", "\"mykey\"") + "\nImport using a label and without rescan\n" +
            HelpExampleCli("importprivkey", "\"mykey\" \"testing\" false") + "\nAs a JSON-RPC call\n" +
            HelpExampleRpc("importprivkey", "\"mykey\", \"testing\", false"));

    LOCK2(cs_main, pwalletMain->cs_wallet);
    EnsureWalletIsUnlocked();

    const std::string strSecret = request.params[0].get_str();
    std::string strLabel;
    if (request.params.size() > 1) strLabel = request.params[1].get_str();
    bool fRescan = true;
    if (request.params.size() > 2) fRescan = request.params[2].get_bool();
    RefuseRescanWhilePruning(fRescan);

    CKey key = KeyFromSecretText(strSecret);
    CPubKey pubkey = PubKeyOf(key);
    CKeyID vchAddress = pubkey.GetID();

    pwalletMain->MarkDirty();
    // The label is set before the check for a known key, so importing a key again changes its
    // label. The return that follows then skips both the adding and the rescan.
    pwalletMain->SetAddressBook(vchAddress, strLabel, "receive");
    if (pwalletMain->HaveKey(vchAddress)) return NullUniValue;

    // Made before the key is stored, so that a stop at any later moment still leaves a best block
    // from which the next start finds the key's history. Without a rescan it gets a null start and
    // stays idle.
    RescanStartGuard rescanGuard(fRescan ? chainActive.Genesis() : nullptr);
    // The caller gives no creation time, so the key is recorded with time 1, practically the
    // earliest, which rules out no block as too old for it.
    if (!AddKeyWithTime(key, pubkey, 1)) throw JSONRPCError(RPC_ERR_WALLET, "Error adding key to wallet");
    if (fRescan) pwalletMain->ScanForWalletTransactions(chainActive.Genesis(), true);
    rescanGuard.Done();
    return NullUniValue;
}

// The label and rescan arguments shared by importaddress and importpubkey,
// with the pruning refusal.
static void ReadLabelAndRescan(const JSONRPCRequest& request, std::string& strLabel, bool& fRescan)
{
    if (request.params.size() > 1) strLabel = request.params[1].get_str();
    // The rescan is on unless the third argument turns it off, so on a pruning node the caller has
    // to pass false explicitly.
    fRescan = true;
    if (request.params.size() > 2) fRescan = request.params[2].get_bool();
    RefuseRescanWhilePruning(fRescan);
}

// The order matters: the best block is put back only after the full scan, and wallet transactions
// are offered to the pool again once the scan has shown which of them are in blocks. Without a
// rescan the guard was made with a null start, so there is nothing to restore.
static void RescanAndReaccept(bool fRescan, RescanStartGuard& rescanGuard)
{
    if (!fRescan) return;
    pwalletMain->ScanForWalletTransactions(chainActive.Genesis(), true);
    rescanGuard.Done();
    pwalletMain->ReacceptWalletTransactions();
}

UniValue importaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 4)
        throw std::runtime_error(
            "importaddress \"address\" ( \"label\" rescan p2sh )\n"
            "\nAdds a script (in hex) or address that can be watched as if it were in your wallet but cannot be "
            "used to spend.\n"
            "\nArguments:\n"
            "1. \"script\"           (string, required) The hex-encoded script (or address)\n"
            "2. \"label\"            (string, optional, default=\"\") An optional label\n"
            "3. rescan               (boolean, optional, default=true) Rescan the wallet for transactions\n"
            "4. p2sh                 (boolean, optional, default=false) Add the P2SH version of the script as "
            "well\n"
            "\nNote: This call can take minutes to complete if rescan is true.\n"
            "If you have the full public key, you should call importpubkey instead of this.\n"
            "\nExamples:\n"
            "\nImport a script with rescan\n" +
            HelpExampleCli("importaddress", "\"myscript\"") + "\nImport using a label without rescan\n" +
            HelpExampleCli("importaddress", "\"myscript\" \"testing\" false") + "\nAs a JSON-RPC call\n" +
            HelpExampleRpc("importaddress", "\"myscript\", \"testing\", false"));

    std::string strLabel;
    bool fRescan;
    ReadLabelAndRescan(request, strLabel, fRescan);
    bool fP2SH = false;
    if (request.params.size() > 3) fP2SH = request.params[3].get_bool();

    // There is no unlock check as in importprivkey: watching a script stores no private key, so it
    // also works while the wallet is locked.
    LOCK2(cs_main, pwalletMain->cs_wallet);

    RescanStartGuard rescanGuard(fRescan ? chainActive.Genesis() : nullptr);
    const std::string strArg = request.params[0].get_str();
    CKorvaneAddress address(strArg);
    // The text is tried as an address first and as hex second. The p2sh flag is refused for an
    // address because wrapping needs the script itself, and an address holds no more than a hash.
    if (address.IsValid()) {
        if (fP2SH)
            throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY,
                               "Cannot use the p2sh flag with an address - use a script instead");
        ImportAddress(address, strLabel);
    } else if (IsHex(strArg)) {
        std::vector<unsigned char> data(ParseHex(strArg));
        ImportScript(CScript(data.begin(), data.end()), strLabel, fP2SH);
    } else {
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address or script");
    }
    RescanAndReaccept(fRescan, rescanGuard);
    return NullUniValue;
}

// The public key of a hex text, or the -5 errors of importpubkey.
static CPubKey PubKeyFromHex(const std::string& strHex)
{
    if (!IsHex(strHex)) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Pubkey must be a hex string");
    std::vector<unsigned char> data(ParseHex(strHex));
    CPubKey pubKey(data);
    // The hex check says nothing about the content; IsFullyValid also requires the bytes to be a
    // real point on the curve.
    if (!pubKey.IsFullyValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Pubkey is not a valid public key");
    return pubKey;
}

UniValue importpubkey(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 4)
        throw std::runtime_error(
            "importpubkey \"pubkey\" ( \"label\" rescan )\n"
            "\nAdds a public key (in hex) that can be watched as if it were in your wallet but cannot be used to "
            "spend.\n"
            "\nArguments:\n"
            "1. \"pubkey\"           (string, required) The hex-encoded public key\n"
            "2. \"label\"            (string, optional, default=\"\") An optional label\n"
            "3. rescan               (boolean, optional, default=true) Rescan the wallet for transactions\n"
            "\nNote: This call can take minutes to complete if rescan is true.\n"
            "\nExamples:\n"
            "\nImport a public key with rescan\n" +
            HelpExampleCli("importpubkey", "\"mypubkey\"") + "\nImport using a label without rescan\n" +
            HelpExampleCli("importpubkey", "\"mypubkey\" \"testing\" false") + "\nAs a JSON-RPC call\n" +
            HelpExampleRpc("importpubkey", "\"mypubkey\", \"testing\", false"));

    std::string strLabel;
    bool fRescan;
    ReadLabelAndRescan(request, strLabel, fRescan);
    // Parsed before the locks and the guard, so a malformed key is refused without moving the best
    // block or touching the wallet.
    CPubKey pubKey = PubKeyFromHex(request.params[0].get_str());

    LOCK2(cs_main, pwalletMain->cs_wallet);
    RescanStartGuard rescanGuard(fRescan ? chainActive.Genesis() : nullptr);
    // One public key can be paid through its hash or directly, and these are different output
    // scripts. Both are watched, since otherwise payments of the other kind would be missed.
    ImportAddress(CKorvaneAddress(pubKey.GetID()), strLabel);
    ImportScript(GetScriptForRawPubKey(pubKey), strLabel, false);
    RescanAndReaccept(fRescan, rescanGuard);
    return NullUniValue;
}

namespace {

// Returns the number as given, even zero or negative, so importmulti raises it to at least 1 where
// it needs a usable time. "now" is replaced by the chain's median time that the caller passes in,
// not by the system clock.
int64_t GetImportTimestamp(const UniValue& data, int64_t now)
{
    if (!data.exists("timestamp"))
        throw JSONRPCError(RPC_ERR_TYPE, "Missing required timestamp field for key");
    const UniValue& timestamp = data["timestamp"];
    if (timestamp.isNum()) return timestamp.get_int64();
    if (timestamp.isStr() && timestamp.get_str() == "now") return now;
    throw JSONRPCError(RPC_ERR_TYPE, strprintf("Expected number or \"now\" timestamp value for key. got type %s",
                                               uvTypeName(timestamp.type())));
}

// The key id a script request's script or an address request's address
// names must be that of the given key; a script without a single
// destination is not checked.
void CheckConsistency(bool isScript, const CKorvaneAddress& address, const CScript& script, const CKeyID& keyid)
{
    if (!isScript) {
        if (!(address.Get() == CTxDestination(keyid)))
            throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Consistency check failed");
        return;
    }
    CTxDestination destination;
    // A script that pays a raw public key also yields that key's id here, so it agrees with the
    // key just as the hash form does.
    if (ExtractDestination(script, destination) && !(destination == CTxDestination(keyid)))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Consistency check failed");
}

// Checks the form of the whole request first and then takes one of four routes: redeem script,
// public key, private key, or plain script or address. Errors are thrown, and ProcessImport turns
// them into a result.
UniValue ProcessImportBody(const UniValue& data, int64_t timestamp)
{
    const UniValue& scriptPubKey = data["scriptPubKey"];
    if (!(scriptPubKey.isStr() || (scriptPubKey.isObject() && scriptPubKey.exists("address"))))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid scriptPubKey");

    const std::string strRedeemScript = data.exists("redeemscript") ? data["redeemscript"].get_str() : "";
    // The two sides of the conditional differ in kind, so the result is a temporary copy whose
    // life the reference extends to the end of the function. The same holds for keys below.
    const UniValue& pubKeys = data.exists("pubkeys") ? data["pubkeys"].get_array() : UniValue(UniValue::VARR);
    const UniValue& keys = data.exists("keys") ? data["keys"].get_array() : UniValue(UniValue::VARR);
    const bool internal = data.exists("internal") ? data["internal"].get_bool() : false;
    const bool watchOnly = data.exists("watchonly") ? data["watchonly"].get_bool() : false;
    const std::string label = data.exists("label") && !internal ? data["label"].get_str() : "";

    const bool isScript = scriptPubKey.isStr();
    const bool isP2SH = !strRedeemScript.empty();
    const std::string& output = isScript ? scriptPubKey.get_str() : scriptPubKey["address"].get_str();

    CScript script;
    CKorvaneAddress address;
    if (isScript) {
        if (!IsHex(output)) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid scriptPubKey");
        std::vector<unsigned char> vData(ParseHex(output));
        script = CScript(vData.begin(), vData.end());
    } else {
        address.SetString(output);
        if (!address.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid address");
        script = GetScriptForDestination(address.Get());
    }

    if (watchOnly && keys.size())
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Incompatibility found between watchonly and keys");
    if (internal && data.exists("label"))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Incompatibility found between internal and label");
    // A hex script is accepted only with internal set, which in turn excludes a label. A labelled
    // import therefore has to name an address.
    if (!internal && isScript)
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Internal must be set for hex scriptPubKey");
    // An output without a redeem script stands for a single key, so more than one is refused here.
    // The routes below can then read element 0 alone.
    if (!isP2SH && (keys.size() > 1 || pubKeys.size() > 1))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "More than private key given for one address");
    if (isP2SH && !IsHex(strRedeemScript))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid redeem script");

    UniValue success(UniValue::VOBJ);
    success.pushKV("success", true);

    if (isP2SH) {
        std::vector<unsigned char> vData(ParseHex(strRedeemScript));
        const CScript redeemScript(vData.begin(), vData.end());
        if (!script.IsPayToScriptHash())
            throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid P2SH address / script");
        WatchScript(redeemScript, timestamp);
        // Stored before RefuseSpendable looks at the script-hash output, because the wallet can
        // judge that output only when it knows the script behind the hash.
        AddRedeemScript(redeemScript);
        const CScript redeemDestination = GetScriptForDestination(CScriptID(redeemScript));
        RefuseSpendable(redeemDestination);
        WatchScript(redeemDestination, timestamp);
        if (!isScript) pwalletMain->SetAddressBook(address.Get(), label, "receive");
        // The keys are added one at a time, so those before a bad one stay in the wallet although
        // the request as a whole is reported as failed.
        for (size_t i = 0; i < keys.size(); i++) {
            CKey key = KeyFromSecretText(keys[i].get_str());
            CPubKey pubkey = PubKeyOf(key);
            CKeyID keyid = pubkey.GetID();
            pwalletMain->MarkDirty();
            pwalletMain->SetAddressBook(keyid, label, "receive");
            if (pwalletMain->HaveKey(keyid)) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Already have this key");
            if (!AddKeyWithTime(key, pubkey, timestamp)) throw JSONRPCError(RPC_ERR_WALLET, "Error adding key to wallet");
        }
        return success;
    }

    // Taken only without private keys. When both are given, the private key route below derives
    // the public key itself.
    if (pubKeys.size() && keys.size() == 0) {
        CPubKey pubKey = PubKeyFromHex(pubKeys[0].get_str());
        // Comes before the first write, so a public key that does not belong to the output leaves
        // the wallet unchanged.
        CheckConsistency(isScript, address, script, pubKey.GetID());
        const CScript keyHashScript = GetScriptForDestination(pubKey.GetID());
        RefuseSpendable(keyHashScript);
        WatchScript(keyHashScript, timestamp);
        pwalletMain->SetAddressBook(pubKey.GetID(), label, "receive");
        const CScript rawKeyScript = GetScriptForRawPubKey(pubKey);
        RefuseSpendable(rawKeyScript);
        WatchScript(rawKeyScript, timestamp);
        return success;
    }

    if (keys.size()) {
        CKey key = KeyFromSecretText(keys[0].get_str());
        CPubKey pubkey = PubKeyOf(key);
        CKeyID keyid = pubkey.GetID();
        CheckConsistency(isScript, address, script, keyid);
        pwalletMain->MarkDirty();
        pwalletMain->SetAddressBook(keyid, label, "receive");
        // A known key gives success false without an "error" member, unlike the thrown error on
        // the redeem script route. The label has already been updated by then.
        if (pwalletMain->HaveKey(keyid)) {
            UniValue failure(UniValue::VOBJ);
            failure.pushKV("success", false);
            return failure;
        }
        if (!AddKeyWithTime(key, pubkey, timestamp)) throw JSONRPCError(RPC_ERR_WALLET, "Error adding key to wallet");
        return success;
    }

    // What remains is an output with no key material, which can only be watched.
    RefuseSpendable(script);
    WatchScript(script, timestamp);
    if (!isScript) pwalletMain->SetAddressBook(address.Get(), label, "receive");
    return success;
}

UniValue Failure(const UniValue& error)
{
    UniValue result(UniValue::VOBJ);
    result.pushKV("success", false);
    result.pushKV("error", error);
    return result;
}

UniValue ProcessImport(const UniValue& data, int64_t timestamp)
{
    // Keeps one bad request from ending the batch. JSONRPCError values are UniValue objects and
    // pass into the result as they are; any other exception, such as a field of the wrong type, is
    // reported with one general message.
    try {
        return ProcessImportBody(data, timestamp);
    } catch (const UniValue& e) {
        return Failure(e);
    } catch (...) {
        return Failure(JSONRPCError(RPC_ERR_MISC, "Missing required fields"));
    }
}

} // namespace

// The block importmulti's rescan starts from for the lowest key time.
static const CBlockIndex* RescanStartBlock(int64_t nLowestTimestamp)
{
    // A time of 1 is the lowest importmulti uses and means the whole chain. Above it the window is
    // taken off, but not below zero: 10000 gives 2800, 5000 gives 0.
    return nLowestTimestamp > 1
               ? chainActive.FindEarliestAtLeast(std::max<int64_t>(nLowestTimestamp - TIMESTAMP_WINDOW, 0))
               : chainActive.Genesis();
}

UniValue importmulti(const JSONRPCRequest& mainRequest)
{
    if (mainRequest.fHelp || mainRequest.params.size() < 1 || mainRequest.params.size() > 2)
        throw std::runtime_error(
            "importmulti \"requests\" \"options\"\n\n"
            "Import addresses/scripts (with private or public keys, redeem script (P2SH)), rescanning all "
            "addresses in one-shot-only (rescan can be disabled via options).\n\n"
            "Arguments:\n"
            "1. requests     (array, required) Data to be imported\n"
            "  [     (array of json objects)\n"
            "    {\n"
            "      \"scriptPubKey\": \"<script>\" | { \"address\":\"<address>\" }, (string / json, required) Type of "
            "scriptPubKey (string for script, json for address)\n"
            "      \"timestamp\": timestamp | \"now\"                        , (integer / string, required) Creation "
            "time of the key in seconds since epoch (Jan 1 1970 GMT),\n"
            "                                                              or the string \"now\" to substitute the "
            "current synced blockchain time.\n"
            "      \"redeemscript\": \"<script>\"                            , (string, optional) Allowed only if the "
            "scriptPubKey is a P2SH address or a P2SH scriptPubKey\n"
            "      \"pubkeys\": [\"<pubKey>\", ... ]                         , (array, optional) Array of strings "
            "giving pubkeys that must occur in the output or redeemscript\n"
            "      \"keys\": [\"<key>\", ... ]                               , (array, optional) Array of strings "
            "giving private keys whose corresponding public keys must occur in the output or redeemscript\n"
            "      \"internal\": <true>                                    , (boolean, optional, default: false) "
            "Stating whether matching outputs should be treated as not incoming payments\n"
            "      \"watchonly\": <true>                                   , (boolean, optional, default: false) "
            "Stating whether matching outputs should be considered watched even when they're not spendable, only "
            "allowed if keys are empty\n"
            "      \"label\": <label>                                      , (string, optional, default: '') Label "
            "to assign to the address (aka account name, for now), only allowed with internal=false\n"
            "    }\n"
            "  ,...\n"
            "  ]\n"
            "2. options                 (json, optional)\n"
            "  {\n"
            "     \"rescan\": <false>,         (boolean, optional, default: true) Stating if should rescan the "
            "blockchain after all imports\n"
            "  }\n"
            "\nExamples:\n" +
            HelpExampleCli("importmulti", "'[{ \"scriptPubKey\": { \"address\": \"<my address>\" }, "
                                          "\"timestamp\":1455191478 }]' '{ \"rescan\": false}'") +
            "\nResponse is an array with the same size as the input that has the execution result :\n"
            "  [{ \"success\": true } , { \"success\": false, \"error\": { \"code\": -1, \"message\": \"Internal "
            "Server Error\"} }, ... ]\n");

    EnsureWalletIsAvailable(false);
    RPCTypeCheck(mainRequest.params, {UniValue::VARR, UniValue::VOBJ});

    const UniValue& requests = mainRequest.params[0];
    bool fRescan = true;
    if (mainRequest.params.size() > 1) {
        const UniValue& options = mainRequest.params[1];
        if (options.exists("rescan")) fRescan = options["rescan"].get_bool();
    }

    LOCK2(cs_main, pwalletMain->cs_wallet);
    EnsureWalletIsUnlocked();

    const CBlockIndex* tip = chainActive.Tip();
    // The median time of the last blocks stands in for "now", so it follows the chain and not this
    // machine's clock. Without a tip it is 0.
    const int64_t now = tip ? tip->GetMedianTimePast() : 0;

    // Every timestamp is read before anything is imported.
    for (const UniValue& data : requests.getValues()) GetImportTimestamp(data, now);

    int64_t nLowestTimestamp = 0;
    if (fRescan && tip)
        nLowestTimestamp = tip->GetBlockTime();
    else
        fRescan = false;

    // The earliest block any request could make the rescan start from.
    const CBlockIndex* pindexEarliest = nullptr;
    if (fRescan) {
        int64_t nEarliest = nLowestTimestamp;
        // A pass of its own, because the guard has to stand before the first import, while the
        // scan's start is otherwise known only after the last. Both passes take the minimum over
        // every request, failed ones included, so they arrive at the same block.
        for (const UniValue& data : requests.getValues()) {
            nEarliest = std::min(nEarliest, std::max<int64_t>(GetImportTimestamp(data, now), 1));
        }
        pindexEarliest = RescanStartBlock(nEarliest);
    }
    RescanStartGuard rescanGuard(pindexEarliest);

    UniValue response(UniValue::VARR);
    bool fRunScan = false;
    for (const UniValue& data : requests.getValues()) {
        const int64_t timestamp = std::max<int64_t>(GetImportTimestamp(data, now), 1);
        const UniValue result = ProcessImport(data, timestamp);
        response.push_back(result);
        if (!fRescan) continue;
        // One success is enough to run the scan. If every request failed, nothing new is watched
        // and the chain is not read.
        if (result["success"].get_bool()) fRunScan = true;
        if (timestamp < nLowestTimestamp) nLowestTimestamp = timestamp;
    }

    if (fRescan && fRunScan && requests.size()) {
        const CBlockIndex* pindex = RescanStartBlock(nLowestTimestamp);
        const CBlockIndex* scanned = nullptr;
        if (pindex) {
            // The returned block is where the part that could be read begins. If it lies above the
            // start, the blocks between were not covered: a start at 100 and a result at 150 leave
            // a gap that is reported below.
            scanned = pwalletMain->ScanForWalletTransactions(pindex, true);
            rescanGuard.Done();
            pwalletMain->ReacceptWalletTransactions();
        }
        // A scan that read nothing at all covered no request: every
        // successful one is reported, against the start block's time.
        const CBlockIndex* limit = scanned;
        if (pindex && !scanned) limit = pindex;
        if (limit && (scanned == nullptr || scanned->nHeight > pindex->nHeight)) {
            const int64_t nMaxTime = limit->GetBlockTimeMax();
            const std::vector<UniValue>& results = response.getValues();
            UniValue rebuilt(UniValue::VARR);
            // The response holds one result per request in the same order, so one index serves
            // both arrays.
            for (size_t i = 0; i < requests.size(); ++i) {
                // A request keeps its result if it failed already or if its key is too new for the
                // gap. With a highest time of 1000000, a timestamp of 1007200 or more is kept, and
                // an older successful one is turned into a failure.
                const int64_t timestamp = GetImportTimestamp(requests[i], now);
                // The caller's timestamp may be anything down to -2^63:
                // the window goes onto the block time instead.
                if (results[i].exists("error") || timestamp >= nMaxTime + TIMESTAMP_WINDOW) {
                    rebuilt.push_back(results[i]);
                } else {
                    rebuilt.push_back(Failure(JSONRPCError(
                        RPC_ERR_MISC,
                        strprintf("Failed to rescan before time %d, transactions may be missing.", nMaxTime))));
                }
            }
            response = rebuilt;
        }
    }
    rescanGuard.Done(); // no rescan was needed
    return response;
}

UniValue importprunedfunds(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 2)
        throw std::runtime_error(
            "importprunedfunds\n"
            "\nImports funds without rescan. Corresponding address or script must previously be included in "
            "wallet. Aimed towards pruned wallets. The end-user is responsible to import additional transactions "
            "that subsequently spend the imported outputs or rescan after the point in the blockchain the "
            "transaction is included.\n"
            "\nArguments:\n"
            "1. \"rawtransaction\" (string, required) A raw transaction in hex funding an already-existing "
            "address in wallet\n"
            "2. \"txoutproof\"     (string, required) The hex output from gettxoutproof that contains the "
            "transaction\n");

    CMutableTransaction tx;
    if (!DecodeHexTx(tx, request.params[0].get_str()))
        throw JSONRPCError(RPC_ERR_DESERIALIZATION, "TX decode failed");
    // Taken before tx is moved into the wallet transaction in the next statement; afterwards its
    // content is gone.
    const uint256 hashTx = tx.GetHash();
    CWalletTx wtx(pwalletMain, std::make_shared<const CTransaction>(std::move(tx)));

    CDataStream ssMB(ParseHexV(request.params[1], "proof"), SERTYPE_NETWORK, PROTOCOL_VERSION);
    CMerkleBlock merkleBlock;
    ssMB >> merkleBlock;

    std::vector<uint256> vMatch;
    std::vector<unsigned int> vIndex;
    unsigned int txnIndex = 0;
    // ExtractMatches rebuilds the Merkle root from the partial tree and fills in the matched ids
    // with their positions. Unless that root equals the one in the header, the lists prove nothing
    // about the block.
    if (merkleBlock.txn.ExtractMatches(vMatch, vIndex) != merkleBlock.header.hashMerkleRoot)
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Something wrong with merkleblock");
    {
        LOCK(cs_main);
        auto it = mapBlockIndex.find(merkleBlock.header.GetHash());
        // A consistent proof can be built for any header, so the block must also be known and lie
        // on the active chain.
        if (it == mapBlockIndex.end() || !chainActive.Contains(it->second))
            throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Block not found in chain");
        auto match = std::find(vMatch.begin(), vMatch.end(), hashTx);
        if (match == vMatch.end())
            throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Transaction given doesn't exist in proof");
        // vMatch and vIndex run in parallel, so the place of the id in the first gives the
        // transaction's position in the block from the second.
        txnIndex = vIndex[match - vMatch.begin()];
    }
    // Block hash and position are filled in from the proof, since no block is read here. They are
    // what lets the wallet treat the transaction as confirmed.
    wtx.nPosInBlock = static_cast<int>(txnIndex);
    wtx.hashContainingBlock = merkleBlock.header.GetHash();

    LOCK2(cs_main, pwalletMain->cs_wallet);
    // A proven transaction that pays nothing to this wallet is refused, which is why the address
    // or script has to be imported beforehand.
    if (!pwalletMain->IsMine(*wtx.tx))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "No addresses in wallet correspond to included transaction");
    pwalletMain->AddToWallet(wtx, false);
    return NullUniValue;
}

UniValue removeprunedfunds(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "removeprunedfunds \"txid\"\n"
            "\nDeletes the specified transaction from the wallet. Meant for use with pruned wallets and as a "
            "companion to importprunedfunds. This will affect wallet balances.\n"
            "\nArguments:\n"
            "1. \"txid\"           (string, required) The hex-encoded id of the transaction you are deleting\n"
            "\nExamples:\n" +
            HelpExampleCli("removeprunedfunds", "\"a8d0c0184dde994a09ec054286f1ce581bebf46446a512166eae7628734ea0a5\"") +
            "\nAs a JSON-RPC call\n" +
            HelpExampleRpc("removeprunedfunds", "\"a8d0c0184dde994a09ec054286f1ce581bebf46446a512166eae7628734ea0a5\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    uint256 hash;
    hash.SetHex(request.params[0].get_str());
    std::vector<uint256> vHash{hash};
    std::vector<uint256> vHashOut;
    // The call takes a list of ids and reports those it found in vHashOut. Its status covers the
    // database work alone, so an unknown id has to be recognised by the empty list below.
    if (pwalletMain->ZapSelectTx(vHash, vHashOut) != WALLETDB_LOAD_OK)
        throw JSONRPCError(RPC_ERR_INTERNAL, "Could not properly delete the transaction.");
    if (vHashOut.empty()) throw JSONRPCError(RPC_ERR_INTERNAL, "Transaction does not exist in wallet.");
    return NullUniValue;
}
