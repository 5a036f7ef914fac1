// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_EVENTTHREADS_H
#define VESTRALON_COMPAT_EVENTTHREADS_H

// Turns on libevent's lock and condition support with this platform's
// threads (POSIX threads here), so that event bases made afterwards may be
// activated and changed from threads other than the one running their loop.
// Must run before the first event base is made. Calling it again is
// harmless. False when libevent refused.
bool UseEventThreads();

#endif // VESTRALON_COMPAT_EVENTTHREADS_H
