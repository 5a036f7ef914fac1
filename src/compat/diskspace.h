// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_DISKSPACE_H
#define VESTRALON_COMPAT_DISKSPACE_H

// Free space of a volume behind a plain name.

#include <cstdint>

// Sets `bytes` to the space that an unprivileged user may still use on the
// volume holding `path` (statvfs: available blocks times the fragment size;
// the blocks reserved for root do not count). Returns false with errno set
// when the volume cannot be queried, for example because `path` no longer
// exists; `bytes` is then unchanged.
bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

#endif // VESTRALON_COMPAT_DISKSPACE_H
