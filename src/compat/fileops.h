// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_FILES_H
#define VESTRALON_COMPAT_FILES_H

// File-system calls of the platform behind plain names. The callers
// (utilfile.h) work on stdio streams and paths; these work on descriptors
// and byte paths, and each reports failure through its result with errno set.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Asks the kernel to write the file's data and metadata to the device
// (fsync). Returns false on failure.
bool FileSync(int fd);

// Asks the kernel to write the directory's entries to the device, so that
// names created, renamed or removed in it survive a loss of power (open the
// directory, fsync, close). Returns false on failure.
bool DirectorySync(const char* path);

// Sets the file's length to exactly `length` bytes, cutting or extending with
// zeros (ftruncate). Returns false on failure.
bool FileTruncate(int fd, uint64_t length);

// Makes sure the file reaches at least offset + length bytes and that the
// range is backed by disk blocks (posix_fallocate). Never makes the file
// shorter. Where the file system cannot reserve blocks the file is still
// extended (sparse). Returns false when the size could not be reached.
bool FileAllocate(int fd, uint64_t offset, uint64_t length);

// The file's current length in bytes, or -1 on failure.
int64_t FileLength(int fd);

// Whether the open file still has a name in some folder (it was not removed
// since it was opened); false also when that cannot be told.
bool FileHasName(int fd);

// Reads up to length bytes at offset without moving the descriptor's file
// position (pread), so another thread may read the same file meanwhile.
// Returns the bytes read (0 at the end of the file) or -1 on failure.
int64_t FileReadAt(int fd, uint64_t offset, void* data, size_t length);

// Renames `from` to `to` in one step, atomically replacing an existing `to`
// (rename(2)). Both must lie on the same file system. Returns false on
// failure; `to` is then untouched.
bool FileRenameReplace(const char* from, const char* to);

// Renames `from` to `to` in one step only when no `to` exists yet
// (renameat2 with RENAME_NOREPLACE; where the file system lacks that, a
// hard link to the new name and the removal of the old one). Both must lie
// on the same file system. Returns false with errno set (EEXIST when `to`
// exists); an existing `to` is never touched.
bool FileRenameNoReplace(const char* from, const char* to);

// Gives the open file `to_fd` the permission bits of the file at `from_path`,
// so that a file written to replace another is no more readable than the
// one it replaces. Returns false on failure.
bool FileCopyPermissions(const char* from_path, int to_fd);

// Creates the file `path`, which must not exist yet (an existing file or a
// symbolic link of that name makes it fail, so nothing is ever written
// through a link), with the permission bits `mode` less the process's umask,
// writes the `size` bytes at `data` and closes it. Returns false on failure
// with errno set; a file created before a failed write is removed again.
bool FileCreateNew(const char* path, const void* data, size_t size, unsigned int mode);

// open(2) with the same flags and (with O_CREAT) mode; when the call creates
// the file, the directory that holds it is synced before it returns, so that
// the new name is on the disk before anything is written into the file. The
// form is that of the open function a storage library can be given.
// Returns the descriptor, or -1 with errno set.
int FileOpenSyncingNewNames(const char* path, int flags, ...);

// Opens `path` for appending, creating it when missing. A file created here
// gets exactly the permission bits 0600 (owner read and write), whatever the
// process's umask; an existing file keeps its bits. Returns a stdio stream
// the caller closes, or null with errno set.
FILE* FileOpenAppendOwnerOnly(const char* path);

// Sets the permission bits of the file at `path` to exactly 0600 (owner read
// and write only), whatever the umask. Returns false with errno set.
bool FileSetOwnerOnly(const char* path);

// Sets the process's file-creation mask and returns the previous one
// (umask(2)).
unsigned int SetFileCreationMask(unsigned int mask);

#endif // VESTRALON_COMPAT_FILES_H
