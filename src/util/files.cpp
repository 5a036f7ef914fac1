// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/files.h>

#include <compat/fileops.h>
#include <compat/platform.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strformat.h>
#include <util/ui_interface.h>

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <locale>

bool RenameOver(boost::filesystem::path src, boost::filesystem::path dest)
{
    return FileRenameReplace(src.string().c_str(), dest.string().c_str());
}

bool CreateDirectoriesAndCommit(const boost::filesystem::path& p)
{
    // The topmost missing level: its parent's entries change, and so do
    // those of every level created below it.
    boost::filesystem::path top = p;
    boost::system::error_code ec;
    while (!top.empty() && top.has_parent_path() && !boost::filesystem::exists(top.parent_path(), ec)) {
        top = top.parent_path();
    }
    if (!boost::filesystem::create_directories(p)) return false;
    for (boost::filesystem::path level = p;; level = level.parent_path()) {
        DirectoryCommit(level.parent_path());
        if (level == top || !level.has_parent_path()) break;
    }
    return true;
}

bool TryCreateDirectory(const boost::filesystem::path& p)
{
    try {
        return boost::filesystem::create_directory(p);
    } catch (const boost::filesystem::filesystem_error&) {
        // Only an existing directory of that name counts as "already there".
        if (!boost::filesystem::exists(p) || !boost::filesystem::is_directory(p)) throw;
    }
    return false;
}

bool FileCommit(FILE* file)
{
    if (std::fflush(file) != 0) {
        LogPrintf("%s: fflush failed: %s\n", "FileCommit", std::strerror(errno));
        return false;
    }
    if (!FileSync(fileno(file))) {
        LogPrintf("%s: fsync failed: %s\n", "FileCommit", std::strerror(errno));
        return false;
    }
    return true;
}

bool FileCommitPath(const boost::filesystem::path& path)
{
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) {
        LogPrintf("%s: cannot open %s: %s\n", "FileCommitPath", path.string(), std::strerror(errno));
        return false;
    }
    const bool fSynced = FileSync(fileno(file));
    const int saved = errno;
    std::fclose(file);
    if (!fSynced) LogPrintf("%s: fsync of %s failed: %s\n", "FileCommitPath", path.string(), std::strerror(saved));
    errno = saved;
    return fSynced;
}

bool DirectoryCommit(const boost::filesystem::path& dir)
{
    if (!DirectorySync(dir.string().c_str())) {
        LogPrintf("%s: fsync of %s failed: %s\n", "DirectoryCommit", dir.string(), std::strerror(errno));
        return false;
    }
    return true;
}

bool TruncateFile(FILE* file, unsigned int length)
{
    if (std::fflush(file) != 0) return false;
    return FileTruncate(fileno(file), length);
}

namespace {
const char DISK_FULL_PREFIX[] = "the disk is full: ";
const char DISK_FULL_SUFFIX[] = " could not be written";
} // namespace

bool IsDiskFullError(int err)
{
    return err == ENOSPC || err == EDQUOT;
}

std::string DiskFullReason(const std::string& file)
{
    return DISK_FULL_PREFIX + file + DISK_FULL_SUFFIX;
}

std::string DiskWriteFailure(const std::string& strWhat, int err, const std::string& file)
{
    return IsDiskFullError(err) ? strWhat + ": " + DiskFullReason(file) : strWhat;
}

std::string DiskFullUserMessage(const std::string& text)
{
    const size_t nStart = text.find(DISK_FULL_PREFIX);
    if (nStart == std::string::npos) return std::string();
    const size_t nFile = nStart + std::strlen(DISK_FULL_PREFIX);
    const size_t nEnd = text.find(DISK_FULL_SUFFIX, nFile);
    if (nEnd == std::string::npos) return std::string();
    return strprintf(_("Error: The disk is full: %s could not be written. Free some disk space, then start Vestralon again."),
                     text.substr(nFile, nEnd - nFile));
}

void AllocateFileRange(FILE* file, unsigned int offset, unsigned int length)
{
    // Buffered writes land where they belong whatever the file's size, but
    // flush first so that the reservation sees the file as the caller does.
    std::fflush(file);
    if (!FileAllocate(fileno(file), offset, length)) {
        LogPrintf("%s: cannot reserve %u bytes at offset %u: %s\n", "AllocateFileRange", length, offset,
                  std::strerror(errno));
    }
}

int RaiseFileDescriptorLimit(int nMinFD)
{
    return RaiseOpenFileLimit(nMinFD);
}

void runCommand(const std::string& strCommand)
{
    const int nErr = RunShellCommand(strCommand);
    if (nErr != 0) LogPrintf("runCommand error: system(%s) returned %d\n", strCommand, nErr);
}

void SetupEnvironment()
{
    EnsureUsableLocale();
    // The path library converts between narrow and wide text with a locale it
    // builds lazily on first use, from whichever thread gets there first.
    // Asking it to use the classic locale hands back the one it would use;
    // installing that again keeps the platform's conversion but builds it now,
    // on the main thread.
    const std::locale loc = boost::filesystem::path::imbue(std::locale::classic());
    boost::filesystem::path::imbue(loc);
}

bool SetupNetworking()
{
    return true;
}

int GetNumCores()
{
    return static_cast<int>(boost::thread::physical_concurrency());
}

namespace {

// Process-wide set-up of the cryptographic library, before the program's
// entry point. OpenSSL 3 locks its own state and seeds its generator from the
// kernel, so all that is left is to keep it from reading a configuration file
// (which could change its algorithms underneath the node) and to mix in a
// first clock reading.
class CInit
{
public:
    CInit()
    {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        RandAddSeed();
    }
};

CInit instance_of_cinit;

} // namespace
