// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/inittestpath.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>
#include <thread>

std::string InittestPath()
{
    const char* dir = std::getenv("VESTRALON_TEST_BUILD_DIR");
    if (dir == nullptr) return "";
    const std::string path = std::string(dir) + "/src/test/inittest";
    return boost::filesystem::exists(path) ? path : "";
}

std::string HarnessNodeCommand(const std::string& datadir, int port, const std::string& options)
{
    const std::string program = InittestPath();
    if (program.empty()) return "";
    std::string cmd = "exec '" + program + "' -regtest '-datadir=" + datadir + "' -port=" + std::to_string(port) +
                      " -bind=127.0.0.1 -listen=1 -discover=0 -dnsseed=0 -listenonion=0 -upnp=0 -disablewallet"
                      " -printtoconsole -logtimestamps=0";
    if (options.find("-connect") == std::string::npos) cmd += " -connect=0";
    return cmd + " " + options + " 2>&1";
}

bool WaitForOutput(ChildProcess& child, const std::string& text, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::deque<std::string> seen; // the last lines read past, shown when the text never comes
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string line = child.ReadLine(1000);
        if (line.find(text) != std::string::npos) return true;
        // An empty result is a blank line, a quiet second or the end of the
        // output; only the deadline tells them apart.
        if (line.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        seen.push_back(line);
        if (seen.size() > 40) seen.pop_front();
    }
    std::cerr << "no line with \"" << text << "\" within " << timeoutMs << " ms; the last lines before it:\n";
    for (const std::string& line : seen) std::cerr << "  " << line << "\n";
    return false;
}
