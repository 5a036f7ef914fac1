// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_POWERCUT_STORE_OPS_H
#define VESTRALON_TEST_POWERCUT_STORE_OPS_H

// Operations on the shadow store (store.h). They call the kernel directly
// (syscall), never through libc's open or fsync, so that the preloaded
// library can use them from inside its own wrappers of those functions.
//
// A durable state is first staged in a temporary file of the store and
// committed (renamed into place) only once the sync that made it durable
// has succeeded; a failed sync drops the staged state.

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace powercut {

// open(2) without passing through any preloaded wrapper.
int RawOpen(const char* path, int flags, mode_t mode = 0);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& path, std::string& out);

// Writes `data` to <shadow>/<sub>/<name> under a temporary name and renames
// it into place. Returns false on failure.
bool PutEntry(const std::string& shadow, const char* sub, const std::string& name, const std::string& data);

// Stages a copy of the bytes of the open file `fd` (any access mode: it is
// reopened for reading through /proc). Returns the staged file, or "" on
// failure.
std::string StageContent(const std::string& shadow, int fd);

// Stages the durable content of inode `ino` with the bytes [off, off + len)
// of the open file `fd` laid over it (the length grows to cover the range):
// a ranged sync. Without an entry yet the base is empty when the file was
// never seen durable (no link), else the file's bytes now.
std::string StageRange(const std::string& shadow, int fd, ino_t ino, uint64_t off, uint64_t len);

// Stages the listing of the directory at `path`, and hard-links every
// non-directory in it into links/ unless already there. Unless `arming`, a
// file seen for the first time gets the empty durable content. "" on
// failure.
std::string StageDir(const std::string& shadow, const std::string& path, bool arming = false);

// Renames a staged file to <shadow>/<sub>/<name>; false on failure (the
// staged file is removed then).
bool CommitStaged(const std::string& shadow, const std::string& staged, const char* sub, const std::string& name);

// Removes a staged file that is not to be committed.
void DropStaged(const std::string& staged);

// Stage and commit at once: content/<ino> and dirs/<ino>.
bool CaptureContent(const std::string& shadow, int fd, ino_t ino);
bool SnapshotDir(const std::string& shadow, const std::string& path, ino_t ino, bool arming = false);

// The store's control file: an event counter and a stop mark shared with
// the driver of a campaign (store.h). Fixed layout, little-endian.
struct Control {
    uint64_t events;  // write-opens, syncs and directory changes counted so far
    uint64_t stop_at; // when not 0: the process kills itself before event stop_at
    char last[240];   // the event at which it killed itself
};
constexpr size_t CONTROL_SIZE = 4096;

} // namespace powercut

#endif // VESTRALON_TEST_POWERCUT_STORE_OPS_H
