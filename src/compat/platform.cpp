// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/platform.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <pwd.h>
#include <sched.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Each function asks the system first and falls back to a fixed answer or an error value, so
// callers get a result even when a query fails. The functions share no state with each other, but
// two change the whole process: the open-file limit and, when the locale is unusable, the
// environment.
std::string GetHomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;

    long bufsize = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufsize <= 0) bufsize = 16384;
    std::vector<char> buf(static_cast<size_t>(bufsize));
    struct passwd pw;
    struct passwd* result = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles and the lookup repeats: 16384
    // becomes 32768, and so on. The last attempt is made with 1 MiB, which bounds the loop.
    while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == ERANGE && buf.size() < (1u << 20)) {
        buf.resize(buf.size() * 2);
    }
    if (result != nullptr && result->pw_dir != nullptr && *result->pw_dir != '\0') return result->pw_dir;
    return std::string();
}

void SetThreadName(const char* name)
{
    // PR_SET_NAME copies at most 16 bytes including the terminator.
    prctl(PR_SET_NAME, name, 0, 0, 0);
}

int GetAvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int RaiseOpenFileLimit(int wanted)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    // With a soft limit of 1024, a hard limit of 4096 and 8192 wanted, the request is cut to 4096;
    // asking for more than the hard limit would fail outright for an ordinary process.
    if (wanted > 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < static_cast<rlim_t>(wanted)) {
        limit.rlim_cur = static_cast<rlim_t>(wanted);
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // The result of setrlimit is not checked; reading the limit again yields what is really in
        // force either way.
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(INT_MAX)) return INT_MAX;
    return static_cast<int>(limit.rlim_cur);
}

int RunShellCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A command ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool EnsureUsableLocale()
{
    try {
        std::locale(""); // throws when the environment names a missing locale
        return true;
    } catch (const std::runtime_error&) {
        // This changes the environment, so it belongs before other threads start that might read
        // it.
        setenv("LC_ALL", "C", 1);
        return false;
    }
}
