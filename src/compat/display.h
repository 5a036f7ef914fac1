// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_DISPLAY_H
#define VESTRALON_COMPAT_DISPLAY_H

// Whether a display server answers, asked before the GUI toolkit connects
// (which ends the process when it cannot).

#include <string>

// Whether the X server named by `display` (a DISPLAY value) accepts a
// connection, with the authorisation the X client library finds (the same
// connection the toolkit's X11 platform makes). True when that library,
// which the X11 platform itself needs, cannot be loaded: the toolkit then
// says what is missing.
bool XServerAnswers(const std::string& display);

// Whether something accepts a connection on the Unix socket at `path`.
bool UnixSocketAnswers(const std::string& path);

#endif // VESTRALON_COMPAT_DISPLAY_H
