// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/netutil.h>

#include <test/helpers/reaper.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool MakeLoopbackPair(SOCKET& client, SOCKET& server)
{
    client = server = INVALID_SOCKET;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sin);
    if (bind(listener, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&sin), &len) != 0) {
        close(listener);
        return false;
    }
    const int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c < 0 || connect(c, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) {
        if (c >= 0) close(c);
        close(listener);
        return false;
    }
    const int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    close(listener);
    if (s < 0) {
        close(c);
        return false;
    }
    fcntl(c, F_SETFL, fcntl(c, F_GETFL) | O_NONBLOCK);
    client = c;
    server = s;
    return true;
}

namespace {
// The ports handed out to test listeners lie below the system's ephemeral
// range, where the client sockets of every program running beside this one
// take their ports (a port picked there can be gone to one of them before
// the listener binds it): the 12,000 ports under its first one.
void TestPortRange(int& lo, int& hi)
{
    int first = 32768, last = 60999;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d %d", &first, &last) != 2) first = 32768;
        std::fclose(f);
    }
    hi = first;
    lo = std::max(1024, first - 12000);
}
} // namespace

namespace {
// Opens `path` for locking, creating it so that every user may lock it
// (0666 whatever the umask); -1 with errno set when it cannot be opened.
int OpenSharedLockFile(const std::string& path)
{
    for (int tries = 0; tries < 3; tries++) {
        // An existing file is opened without O_CREAT: a system that
        // protects regular files in sticky folders refuses O_CREAT on
        // another user's file even when its mode lets everyone write.
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fchmod(fd, 0666);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}
} // namespace

int OpenTestPortLock(const std::string& folder, std::string& note)
{
    note.clear();
    const std::string shared = folder + "/vestralon-test-ports.lock";
    int fd = OpenSharedLockFile(shared);
    if (fd >= 0) return fd;
    const std::string why = std::strerror(errno);
    const std::string own = folder + "/vestralon-test-ports-" + std::to_string(getuid()) + ".lock";
    fd = OpenSharedLockFile(own);
    if (fd >= 0) {
        note = "test ports: cannot open the shared port lock " + shared + " (" + why + "); using " + own +
               ", so ports are reserved only against this user's tests";
        return fd;
    }
    note = "test ports: cannot open the port lock " + shared + " (" + why + ") nor " + own + " (" +
           std::strerror(errno) + "); ports are picked with no reservation between test processes";
    return -1;
}

int FreeLoopbackPort()
{
    // Test processes running side by side (ctest -j, the Python drivers)
    // share the range through a byte lock per port on one file: a port
    // whose byte another live process holds stays that process's until it
    // ends, even while its node is down between restarts, so two processes
    // never pick the same free-looking port. The lock goes with the process
    // (never to a forked child); within the process a port may be handed
    // out again once the search comes round to it.
    static std::mutex mutex;
    static int lock_fd = -2;
    static int lo = 0, hi = 0, next = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (lock_fd == -2) {
        TestPortRange(lo, hi);
        const char* tmp = std::getenv("TMPDIR");
        std::string note;
        lock_fd = OpenTestPortLock(tmp && *tmp ? tmp : "/tmp", note);
        if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
        std::random_device rd;
        next = lo + int(rd() % unsigned(hi - lo));
    }
    for (int tries = 0; tries < hi - lo; tries++) {
        const int port = next;
        next = next + 1 >= hi ? lo : next + 1;
        if (lock_fd >= 0) {
            struct flock fl{};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = port;
            fl.l_len = 1;
            if (fcntl(lock_fd, F_SETLK, &fl) != 0) continue; // another process's
        }
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(port));
        const bool fFree = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (fFree) return port;
    }
    return 0;
}

void ResetAndClose(SOCKET s)
{
    struct linger lg;
    lg.l_onoff = 1;
    lg.l_linger = 0;
    setsockopt(s, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
    close(s);
}

ChildProcess::~ChildProcess()
{
    Kill();
}

bool ChildProcess::Start(const std::string& command)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        TestReaper::DieWithParent(parent);
        dup2(fds[1], 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    pid = child;
    fd = fds[0];
    return true;
}

std::string ChildProcess::ReadLine(int timeoutMs)
{
    for (;;) {
        const size_t nl = buffered.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered.substr(0, nl);
            buffered.erase(0, nl + 1);
            return line;
        }
        if (fd < 0) return "";
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) return "";
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0) {
            std::string rest;
            rest.swap(buffered);
            close(fd);
            fd = -1;
            return rest;
        }
        buffered.append(buf, n);
    }
}

int ChildProcess::Wait()
{
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill()
{
    if (pid <= 0) return;
    // Asked first, so a server can end its own worker processes.
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; i++) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            if (fd >= 0) close(fd);
            fd = -1;
            return;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    Wait();
}

int RunInChild(const std::function<int()>& body)
{
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return 77;
    if (child == 0) {
        const int rc = body();
        fflush(nullptr);
        _exit(rc);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

static bool WriteFile(const char* path, const std::string& text)
{
    const int f = open(path, O_WRONLY | O_CLOEXEC);
    if (f < 0) return false;
    const bool ok = write(f, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(f);
    return ok;
}

int RunInNewNetworkNamespace(const std::function<int()>& body)
{
    return RunInChild([&body]() {
        // As root a network namespace alone will do; otherwise a user
        // namespace of our own makes us its root first.
        if (geteuid() == 0) {
            if (unshare(CLONE_NEWNET) != 0) return 77;
        } else {
            const uid_t uid = geteuid();
            const gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return 77;
            WriteFile("/proc/self/setgroups", "deny");
            if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
                return 77;
            }
        }
        if (std::system("ip link set lo up >/dev/null 2>&1") != 0) return 77;
        return body();
    });
}

std::string PythonCommand(const std::string& script)
{
    return std::string("exec ") + VESTRALON_PYTHON + " " + VESTRALON_TEST_PY_DIR + "/" + script;
}
