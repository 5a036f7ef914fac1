// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_REAPER_H
#define VESTRALON_TEST_HELPERS_REAPER_H

// What a test process leaves behind when it does not end by its own return:
// a time limit that aborts it (QtTest's watchdog), ctest's SIGKILL at the
// test's limit, a crash. Header only, for the unit tests' and the GUI tests'
// helpers alike.
//
// Children: a program a test starts calls TestReaper::DieWithParent in the
// child before its exec, and the kernel kills it when the test process ends.
//
// Folders: TestReaper::Watch names a folder to remove once the test process
// has ended, Forget takes it back after the test removed it itself. The first
// Watch starts the reaper, a shell in a session of its own (out of reach of
// the signals and the process-tree kill that end the test) that waits for
// the end of a pipe only the test process holds, then removes the folders
// still named in its list file ($TMPDIR/vestralon-reaper-PID.list) and the
// list itself.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace TestReaper {

// In the child between fork and exec (async-signal-safe): SIGKILL when the
// thread that started it ends, and at once when `parent` has already gone.
inline void DieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
}

namespace detail {
struct State {
    std::mutex mutex;
    pid_t owner = 0; // the process the reaper serves (not its forked children)
    bool failed = false;
    std::string list;
    std::vector<std::string> folders;
};

inline State& Get()
{
    static State* state = new State; // never destroyed: used until the very end
    return *state;
}

// The reaper for this process; false when it cannot be started (the folders
// are then removed only by the test's own clean-up).
inline bool Start(State& s)
{
    const char* tmp = std::getenv("TMPDIR");
    s.list = std::string(tmp && *tmp ? tmp : "/tmp") + "/vestralon-reaper-" + std::to_string(getpid()) + ".list";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // Its standard output is not the test's: ctest waits for that to close.
    const char* script =
        "cat >/dev/null; sleep 1; "
        "if [ -f \"$1\" ]; then while IFS= read -r d; do rm -rf -- \"$d\"; done <\"$1\"; fi; rm -f -- \"$1\"";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"setsid", "-f", "/bin/sh", "-c", script, "vestralon-reaper", s.list};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // An environment of its own: what the test preloads (the sanitizer's
    // runtime with libfaketime hangs setsid) is not for the reaper.
    char path[] = "PATH=/usr/bin:/bin";
    char* env[] = {path, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/usr/bin/setsid", &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0); // setsid -f returns once the shell runs on its own
    // fds[1] stays open to the end of the process: its closing is the signal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void WriteList(const State& s)
{
    const std::string next = s.list + ".new";
    if (FILE* f = std::fopen(next.c_str(), "w")) {
        for (const std::string& folder : s.folders) std::fprintf(f, "%s\n", folder.c_str());
        if (std::fclose(f) == 0) std::rename(next.c_str(), s.list.c_str());
    }
}
} // namespace detail

inline void Watch(const std::string& folder)
{
    detail::State& s = detail::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.owner == 0) {
        s.owner = getpid();
        s.failed = !detail::Start(s);
    }
    if (s.failed || s.owner != getpid() || folder.find('\n') != std::string::npos) return;
    s.folders.push_back(folder);
    detail::WriteList(s);
}

inline void Forget(const std::string& folder)
{
    detail::State& s = detail::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.failed || s.owner != getpid()) return;
    const auto it = std::find(s.folders.begin(), s.folders.end(), folder);
    if (it == s.folders.end()) return;
    s.folders.erase(it);
    detail::WriteList(s);
}

} // namespace TestReaper

#endif // VESTRALON_TEST_HELPERS_REAPER_H
