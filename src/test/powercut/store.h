// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_POWERCUT_STORE_H
#define VESTRALON_TEST_POWERCUT_STORE_H

// The shadow store of the power-cut simulation, shared by the preloaded
// library (which fills it while the program runs) and the tool (which arms
// it before a start and rolls the tree back after a kill).
//
// The store describes, for one tree ("root"), what a sudden loss of power
// would leave on the device. It lies on the same file system as the root
// (hard links) and outside it:
//
//   links/<ino>    a hard link to every regular file that was ever named in
//                  a durable directory listing, so that a file renamed over
//                  or removed since can be put back
//   content/<ino>  the durable bytes of a file changed since the store was
//                  armed: written when the file is first opened for writing
//                  (its bytes before that), replaced at every fsync,
//                  fdatasync, msync(MS_SYNC) or write through an O_SYNC or
//                  O_DSYNC descriptor. A file without an entry is unchanged
//                  when it has a link, else it was made by a path the
//                  library does not see (mkstemp, a rename from outside) and
//                  nothing of it is durable.
//   dirs/<ino>     the durable listing of a directory: taken when the store
//                  is armed and at every fsync of the directory. A directory
//                  without an entry was made after arming and never synced:
//                  its durable listing is empty.
//   changes        the change log: one line "<event> <ino> [<ino>]" per
//                  rename, removal, link, directory made and file created,
//                  in the order they happened (the second inode is one a
//                  rename displaced); the tool's prefix rollback keeps the
//                  changes up to a point of this order.
//   control        a 4 KiB file shared (mapped) by the library and the
//                  driver of a campaign: the count of events (write-opens,
//                  syncs and directory changes in the root) and a stop mark,
//                  the event before which the program kills itself, and the
//                  description of that event (store_ops.h, Control).
//
// A content entry is replaced only once the sync that made it durable has
// succeeded; a synchronous write or a ranged msync lays only its range over
// the entry.
//
// Listing lines are "<type> <ino> <name>\n" with type 'f' (regular file or
// other non-directory) or 'd' (directory). Every entry is replaced by a
// rename from a temporary name, so a kill never leaves a torn entry.
//
// All inode numbers are those of the root's file system; files elsewhere are
// not tracked.

#define POWERCUT_ENV_ROOT "POWERCUT_ROOT"
#define POWERCUT_ENV_SHADOW "POWERCUT_SHADOW"

#endif // VESTRALON_TEST_POWERCUT_STORE_H
