// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/process.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a function in a forked child and connects it to the parent by a one-way pipe. The child
// writes through the descriptor it is given, while the parent reads until 0 and then waits for the
// pid. Killing the child does not reap it, so the wait is still needed afterwards.
int ForkWithPipe(const std::function<int(int writeFd)>& body, int& readFd)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    // Output still buffered here would be copied into the child and written twice.
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (child == 0) {
        close(fds[0]);
        const int rc = body(fds[1]);
        // _exit skips the stdio flush, so the child's buffered output would be lost without this.
        fflush(nullptr);
        _exit(rc);
    }
    // The parent must drop its write end, or its reads would never see end of data.
    close(fds[1]);
    readFd = fds[0];
    return static_cast<int>(child);
}

bool PipeWriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long PipeRead(int fd, void* data, size_t size)
{
    ssize_t n;
    do {
        n = read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

void PipeClose(int fd)
{
    close(fd);
}

bool KillProcessHard(int pid)
{
    return kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

int WaitForProcess(int pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(static_cast<pid_t>(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed with SIGKILL gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
