// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_FILES_H
#define VESTRALON_UTIL_FILES_H

// Small file and process services for the storage layers and start-up:
// atomic replacing renames, flushing, truncating and pre-allocating files,
// creating a directory, the open-file limit, notification commands, and the
// process set-up run first by the program entry.
//
// The file helpers act only on the file they are given; callers serialise
// their use of a file.

#include <boost/filesystem/path.hpp>

#include <cstdio>
#include <string>

// Renames src to dest in one step, replacing an existing dest atomically:
// a reader sees either the old or the new file, never a missing or partial
// one. Both must lie on the same file system. Returns true on success; on
// failure nothing is changed.
bool RenameOver(boost::filesystem::path src, boost::filesystem::path dest);

// Creates the directory p and any missing parents (as
// boost::filesystem::create_directories, whose failures it throws), then has
// the kernel write the entry of every directory it created to the disk, so
// that they survive a loss of power with what is later stored in them.
// Returns true when it created p. A failed sync is logged.
bool CreateDirectoriesAndCommit(const boost::filesystem::path& p);

// Creates the directory p, whose parent must exist. Returns true when it was
// created, false when a directory of that name already exists; every other
// failure (a missing parent, a file of that name, no permission) throws
// boost::filesystem::filesystem_error.
bool TryCreateDirectory(const boost::filesystem::path& p);

// Flushes the stream's buffer and then has the kernel write the file's data
// to the disk. Returns false, after logging the failure, when either step
// failed: the data may then not be on the disk.
bool FileCommit(FILE* file);

// Has the kernel write the data of the file at `path` to the disk (for a
// file written by others, a copy say). Returns false, after logging the
// failure, when the file cannot be opened or synced.
bool FileCommitPath(const boost::filesystem::path& path);

// Has the kernel write the entries of directory `dir` to the disk, so that a
// file created or renamed into it (RenameOver) is still there under its
// name after a loss of power. Returns false, after logging the failure, when
// that could not be done.
bool DirectoryCommit(const boost::filesystem::path& dir);

// Sets the file's length to `length` bytes, after flushing the stream's
// buffer (so that no buffered write lands beyond the new end). Returns true
// on success.
bool TruncateFile(FILE* file, unsigned int length);

// Makes the file at least offset + length bytes long (computed in 64 bits)
// and reserves disk blocks for that range, so that later writes into it do
// not fail for lack of space. A file that is already longer keeps its length
// and content. Nothing is reported; a failure is logged.
void AllocateFileRange(FILE* file, unsigned int offset, unsigned int length);

// Whether err, an errno value (Berkeley DB returns them as well), means the
// volume is full: no space left on it, or the user's disk quota used up.
bool IsDiskFullError(int err);

// The reason of a write to `file` that failed on a full disk, for the log,
// the node's warning and RPC errors: "the disk is full: <file> could not be
// written".
std::string DiskFullReason(const std::string& file);

// strWhat, followed by ": " and the DiskFullReason naming `file` when err
// (the errno a failed write left) means a full disk; strWhat alone for any
// other failure.
std::string DiskWriteFailure(const std::string& strWhat, int err, const std::string& file);

// When `text` holds a reason made by DiskFullReason, the translated message
// the user sees: "Error: The disk is full: <file> could not be written. Free
// some disk space, then start Vestralon again." Empty for any other text.
std::string DiskFullUserMessage(const std::string& text);

// Raises the process's limit on open files to nMinFD when it is lower, as far
// as the hard limit allows, and returns the limit then in force. Start-up
// sizes its connection counts from the answer.
int RaiseFileDescriptorLimit(int nMinFD);

// Runs strCommand through /bin/sh and waits for it. When the command fails,
// logs "runCommand error: system(<command>) returned <code>" with its exit
// code (128 + the signal number when a signal ended it, -1 when no shell
// could be started). Body of the -blocknotify, -walletnotify and
// -alertnotify threads.
void runCommand(const std::string& strCommand);

// First call of the program entry: makes sure the environment's locale can be
// used (falling back to "C" when it names a locale this system lacks) and sets
// up the path library's conversion locale on the calling thread.
void SetupEnvironment();

// Prepares the platform's socket layer. Linux needs no start-up; returns true.
bool SetupNetworking();

// The number of physical processor cores, or 0 when the platform cannot tell.
int GetNumCores();

#endif // VESTRALON_UTIL_FILES_H
