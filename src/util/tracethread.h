// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_TRACETHREAD_H
#define VESTRALON_UTIL_TRACETHREAD_H

// The wrapper around the body of every long-running node thread, so that the
// log shows which thread started and why it stopped.

#include <compat/platform.h>
#include <util/logging.h>
#include <util/strformat.h>

#include <boost/thread/exceptions.hpp>

#include <exception>
#include <string>

// Asks for `name` as the calling thread's name. Linux keeps the first 15
// characters and shows them in top, ps and gdb.
inline void RenameThread(const char* name)
{
    SetThreadName(name);
}

// Runs func as the whole body of a thread called `name` (a static text):
// names the thread "korvane-<name>", logs "<name> thread start", runs func,
// then logs "<name> thread exit". A boost::thread_interrupted leaving func is
// logged as "<name> thread interrupt" and thrown on (the Boost thread then
// ends quietly). Any other exception is reported through
// PrintExceptionContinue and thrown on; nothing catches it, so it ends the
// process through std::terminate. Never swallows an exception.
//
// Callable is anything invocable with no arguments: a boost::function, a
// plain function pointer or a std::function.
template <typename Callable>
void TraceThread(const char* name, Callable func)
{
    const std::string s = strprintf("korvane-%s", name);
    RenameThread(s.c_str());
    try {
        LogPrintStr(strprintf("%s thread start\n", name));
        func();
        LogPrintStr(strprintf("%s thread exit\n", name));
    } catch (const boost::thread_interrupted&) {
        LogPrintStr(strprintf("%s thread interrupt\n", name));
        throw;
    } catch (const std::exception& e) {
        PrintExceptionContinue(&e, name);
        throw;
    } catch (...) {
        PrintExceptionContinue(nullptr, name);
        throw;
    }
}

#endif // VESTRALON_UTIL_TRACETHREAD_H
