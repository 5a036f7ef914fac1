// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/display.h>

#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

bool XServerAnswers(const std::string& display)
{
    // Loaded at run time: the program is not linked against the X client
    // library, which only the toolkit's X11 platform plug-in uses.
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(lib, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(lib, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "xcb_disconnect"));
    bool answers = true;
    if (connect && hasError && disconnect) {
        void* c = connect(display.c_str(), nullptr); // never null: an error object at worst
        answers = hasError(c) == 0;
        disconnect(c);
    }
    dlclose(lib);
    return answers;
}

bool UnixSocketAnswers(const std::string& path)
{
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}
