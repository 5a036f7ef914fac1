// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_POWERCUT_STORE_OPS_H
#define VESTRALON_TEST_POWERCUT_STORE_OPS_H

// Operations on the shadow store (store.h). They call the kernel directly
// (syscall), never through libc's open or fsync, so that the preloaded
// library can use them from inside its own wrappers of those functions.

#include <string>
#include <sys/types.h>

namespace powercut {

// open(2) without passing through any preloaded wrapper.
int RawOpen(const char* path, int flags, mode_t mode = 0);

// Writes `data` to <shadow>/<sub>/<name> under a temporary name and renames
// it into place. Returns false on failure.
bool PutEntry(const std::string& shadow, const char* sub, const std::string& name, const std::string& data);

// Copies the bytes of the open file `fd` (any access mode: it is reopened
// for reading through /proc) to content/<ino>. Returns false on failure.
bool CaptureContent(const std::string& shadow, int fd, ino_t ino);

// Records the listing of the directory at `path` (inode `ino`) in
// dirs/<ino>, and hard-links every non-directory in it into links/ unless
// already there. Returns false on failure.
bool SnapshotDir(const std::string& shadow, const std::string& path, ino_t ino);

} // namespace powercut

#endif // VESTRALON_TEST_POWERCUT_STORE_OPS_H
