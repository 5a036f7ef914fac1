// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/logging.h>

#include <compat/executable.h>
#include <util/args.h>
#include <util/time.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>
#include <string_view>
#include <typeinfo>

bool fPrintToConsole = false;
bool fPrintToDebugLog = true;
bool fLogTimestamps = true;
bool fLogTimeMicros = false;
bool fLogIPs = false;
bool fDebug = false;
std::atomic<bool> fReopenDebugLog(false);

namespace {

// The log state. The mutex and the held-text list are created on first use
// and the mutex is never destroyed, so that texts logged from destructors of
// other static objects at process exit still find it. fileout is never
// closed: it is unbuffered, so nothing waits in it.
std::once_flag debugPrintInitFlag;
std::mutex* mutexDebugLog = nullptr;
std::list<std::string>* vMsgsBeforeOpenLog = nullptr; // guarded by mutexDebugLog
FILE* fileout = nullptr;                              // guarded by mutexDebugLog
std::string* pathDebugLog = nullptr;                  // guarded by mutexDebugLog; set when opened

// Whether the last text written ended with a line feed. Read and updated
// outside the mutex: when threads interleave partial lines a timestamp may be
// added or left out, which costs nothing but looks.
std::atomic<bool> fStartedNewLine{true};

void DebugPrintInit()
{
    assert(mutexDebugLog == nullptr);
    mutexDebugLog = new std::mutex();
    vMsgsBeforeOpenLog = new std::list<std::string>;
}

// Formatting a date costs microseconds (a locale and facet per call), and a
// busy log writes many lines per second, so each thread keeps the text of the
// last second it formatted. Plain arrays: a thread-local with a destructor
// could be gone when another thread-local's destructor logs.
std::string FormatLogSeconds(int64_t nSeconds)
{
    thread_local int64_t nCachedSeconds = 0;
    thread_local char cached[32];
    thread_local size_t nCachedLen = 0;
    if (nCachedLen == 0 || nSeconds != nCachedSeconds) {
        const std::string text = DateTimeStrFormat("%Y-%m-%d %H:%M:%S", nSeconds);
        if (text.empty() || text.size() > sizeof(cached)) {
            nCachedLen = 0;
            return text;
        }
        std::copy(text.begin(), text.end(), cached);
        nCachedLen = text.size();
        nCachedSeconds = nSeconds;
    }
    return std::string(cached, nCachedLen);
}

std::string LogTimestampStr(const std::string& text)
{
    if (!fLogTimestamps) return text;

    std::string out;
    if (fStartedNewLine.load()) {
        const int64_t nTimeMicros = GetLogTimeMicros();
        out = FormatLogSeconds(nTimeMicros / 1000000);
        if (fLogTimeMicros) out += strprintf(".%06d", nTimeMicros % 1000000);
        out += ' ';
        out += text;
    } else {
        out = text;
    }
    fStartedNewLine.store(!text.empty() && text.back() == '\n');
    return out;
}

// The categories of -debug as one thread sees them.
struct CategorySet {
    bool fAll = false; // a bare -debug or -debug=1
    std::set<std::string, std::less<>> names;
};

// The category set of the calling thread. The pointer itself is a plain
// thread-local (no destructor), so it stays readable until the thread is
// gone; the owner below frees the set when the thread ends. A check made
// after that (from another thread-local's destructor) builds a throw-away
// set instead of leaking a new one.
thread_local CategorySet* ptrCategory = nullptr;
thread_local bool fCategoryFreed = false;

struct CategorySetOwner {
    bool armed = false;
    ~CategorySetOwner()
    {
        delete ptrCategory;
        ptrCategory = nullptr;
        fCategoryFreed = true;
    }
};
thread_local CategorySetOwner categorySetOwner;

CategorySet DebugCategoriesFromOptions()
{
    // mapMultiArgs no longer changes once the node's threads run, so it is
    // read without cs_args.
    CategorySet set;
    const auto it = mapMultiArgs.find("-debug");
    if (it == mapMultiArgs.end()) return set;
    set.names.insert(it->second.begin(), it->second.end());
    set.fAll = set.names.count("") != 0 || set.names.count("1") != 0;
    return set;
}

bool SetAccepts(const CategorySet& set, const char* category)
{
    return set.fAll || set.names.find(std::string_view(category)) != set.names.end();
}

std::string FormatException(const std::exception* exception, const char* threadName)
{
    const std::string module = GetExecutablePath();
    if (exception != nullptr) {
        return strprintf("EXCEPTION: %s       \n%s       \n%s in %s       \n",
                         typeid(*exception).name(), exception->what(), module, threadName);
    }
    return strprintf("UNKNOWN EXCEPTION       \n%s in %s       \n", module, threadName);
}

} // namespace

bool logging_detail::AcceptCategorySet(const char* category)
{
    if (ptrCategory == nullptr) {
        if (fCategoryFreed) return SetAccepts(DebugCategoriesFromOptions(), category);
        categorySetOwner.armed = true; // registers the owner's destructor for this thread
        ptrCategory = new CategorySet(DebugCategoriesFromOptions());
    }
    return SetAccepts(*ptrCategory, category);
}

int LogPrintStr(const std::string& text)
{
    const std::string out = LogTimestampStr(text);

    if (fPrintToConsole) {
        const size_t written = fwrite(out.data(), 1, out.size(), stdout);
        fflush(stdout);
        return static_cast<int>(written);
    }
    if (!fPrintToDebugLog) return 0;

    std::call_once(debugPrintInitFlag, DebugPrintInit);
    std::lock_guard<std::mutex> lock(*mutexDebugLog);
    if (fileout == nullptr) {
        if (vMsgsBeforeOpenLog == nullptr) return 0; // not reached: the list goes only when a file opens
        vMsgsBeforeOpenLog->push_back(out);
        return static_cast<int>(out.size());
    }
    if (fReopenDebugLog.exchange(false)) {
        // Open the new file before closing the old one: when that fails the
        // log goes on into the file it had.
        if (FILE* reopened = fopen(pathDebugLog->c_str(), "a")) {
            setbuf(reopened, nullptr);
            fclose(fileout);
            fileout = reopened;
        }
    }
    return static_cast<int>(fwrite(out.data(), 1, out.size(), fileout));
}

void PrintExceptionContinue(const std::exception* exception, const char* threadName)
{
    const std::string report = FormatException(exception, threadName);
    const std::string framed = strprintf("\n\n************************\n%s\n", report);
    LogPrintStr(framed);
    fwrite(framed.data(), 1, framed.size(), stderr);
}

bool OpenDebugLog(const std::string& path)
{
    std::call_once(debugPrintInitFlag, DebugPrintInit);
    std::lock_guard<std::mutex> lock(*mutexDebugLog);

    assert(fileout == nullptr);
    assert(vMsgsBeforeOpenLog != nullptr);

    // A relative path would be taken against the working directory: that is
    // never where the caller meant the log to go. The held texts are kept
    // for a later, successful open.
    if (!std::filesystem::path(path).is_absolute()) return false;
    fileout = fopen(path.c_str(), "a");
    if (fileout == nullptr) return false;

    pathDebugLog = new std::string(path);
    setbuf(fileout, nullptr); // unbuffered: every write goes straight to the kernel
    while (!vMsgsBeforeOpenLog->empty()) {
        const std::string& msg = vMsgsBeforeOpenLog->front();
        fwrite(msg.data(), 1, msg.size(), fileout);
        vMsgsBeforeOpenLog->pop_front();
    }
    delete vMsgsBeforeOpenLog;
    vMsgsBeforeOpenLog = nullptr;
    return true;
}
