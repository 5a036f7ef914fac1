// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_NETUTIL_H
#define VESTRALON_TEST_HELPERS_NETUTIL_H

// Fixtures of the network tests: connected loopback socket pairs, helper
// processes (Python stubs, a SOCKS server) that report over standard output,
// and a private network namespace to run a piece of a test in.

#include <compat/sockets.h>

#include <functional>
#include <string>

// Connects a TCP pair over 127.0.0.1. Both ends are non-blocking and
// close-on-exec. False (nothing left open) when the system refused.
bool MakeLoopbackPair(SOCKET& client, SOCKET& server);

// A TCP port on 127.0.0.1 that nothing was bound to a moment ago, below the
// system's ephemeral range (so no client socket of another program takes it
// meanwhile) and reserved for this process against the other test processes
// until it ends (the Python drivers' free_port shares the reservations), for
// a listener the test or benchmark starts next; 0 when no port was free.
int FreeLoopbackPort();

// The file FreeLoopbackPort's reservations are locks in, opened in `folder`
// (the temporary folder): vestralon-test-ports.lock, shared by every user
// (created 0666 whatever the umask); where that cannot be opened (another
// user's file from an older run that only its owner may write), one of this
// user's own, vestralon-test-ports-UID.lock. `note` then says why, and what
// follows; -1 when neither opens. rpckit.py's open_port_lock does the same.
int OpenTestPortLock(const std::string& folder, std::string& note);

// Closes the connection abortively (SO_LINGER 0): the other end gets a
// reset, not an orderly end.
void ResetAndClose(SOCKET s);

// A child process started through /bin/sh -c, its standard output read
// line by line. The destructor ends it (Kill) if it still runs.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `command` (use "exec ..." so the shell is replaced and Kill
    // reaches the program). False when it could not be started.
    bool Start(const std::string& command);
    // The next line of its output without the newline; empty on end of
    // output or when nothing arrived within timeoutMs.
    std::string ReadLine(int timeoutMs = 10000);
    // Waits for the exit and returns the exit code (-1 when killed).
    int Wait();
    // Ends it: SIGTERM, then SIGKILL after 3 seconds.
    void Kill();

private:
    int pid = -1;
    int fd = -1;
    std::string buffered;
};

// Runs `body` in a forked child, so that what it changes in the process
// (proxy settings, counters) does not reach later tests; returns its
// result as the child's exit code (128 + signal when it died).
int RunInChild(const std::function<int()>& body);

// Runs `body` in a forked child inside a new network namespace of its own
// (only loopback exists there; brought up with "ip link set lo up"), and
// returns the child's exit code: body's result, or 77 when the namespace
// could not be made here. The parent's network is never touched.
int RunInNewNetworkNamespace(const std::function<int()>& body);

// The command line that runs src/test/py/<script> under /usr/bin/python3.
std::string PythonCommand(const std::string& script);

#endif // VESTRALON_TEST_HELPERS_NETUTIL_H
