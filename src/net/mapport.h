// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_MAPPORT_H
#define VESTRALON_MAPPORT_H

// Forwarding the listening port on the local network's UPnP internet
// gateway device, on a thread of its own ("upnp"). The thread discovers the
// gateway, learns its external address (with -discover), asks for the
// mapping and asks again every 20 minutes, and deletes the mapping when it
// is stopped.
//
// MapPort, InterruptMapPort and StopMapPort are called by start-up,
// shutdown and the GUI's options page, which never run at the same time;
// they are not safe against each other.

#include <chrono>

// UPnP is asked for, never assumed: discovery sends multicast on the local
// network, so it stays off unless -upnp is given.
static const bool DEFAULT_UPNP = false;

// Stops a running "upnp" thread (its mapping is deleted on the way out) and
// waits for it, then starts a fresh one when fUseUPnP. So MapPort(true)
// while a thread runs discovers and maps anew.
void MapPort(bool fUseUPnP);
// Asks a running thread to stop; returns at once.
void InterruptMapPort();
// Waits for the thread to end and forgets it.
void StopMapPort();

// Test seam: the wait between two mapping requests (20 minutes). Change it
// only while no "upnp" thread runs.
extern std::chrono::milliseconds g_upnp_refresh_interval;

#endif // VESTRALON_MAPPORT_H
