// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The Tor controller against a control port whose replies come from the
// input: the line framing of the control connection and the handlers of
// PROTOCOLINFO, AUTHCHALLENGE, AUTHENTICATE and ADD_ONION. A loopback
// listener plays Tor; each command the node sends is answered with the next
// piece of the input (pieces are separated by NUL bytes), written whole, so
// the framing sees replies of any shape, several at once, half lines and
// stray ones. "@COOKIE@" in a piece stands for the path of a 32-byte cookie
// file. The first byte chooses -torpassword and the key file: none, a stored
// key of either type, or the first piece as the file's content.
//
// Whatever the replies and the key file say, every line the node sends must
// be one of its commands, whole, ended by CR LF: nothing from outside may
// add a command or an argument.

#include <common/chainparams.h>
#include <net/net.h>
#include <net/torcontrol.h>
#include <test/fuzz/loopback.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>

#include <boost/filesystem.hpp>

#include <event2/event.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string RSA_KEY = "RSA1024:c2VjcmV0IGtleSBibG9iIG9mIHRoZSBmYWtlIHNlcnZpY2U=";
const std::string ED_KEY = "ED25519-V3:ZmFrZSBleHBhbmRlZCBzZWNyZXQga2V5IG9mIHNpeHR5LWZvdXIgYnl0ZXMhIQ==";

struct World;
World* world = nullptr;

struct World {
    std::string dir;
    std::string cookie;
    struct event_base* base = nullptr;
    int listener = -1;
    int port = 0;

    World()
    {
        fPrintToDebugLog = false;
        // The log's lines are made even when nothing prints them; the
        // time stamp would be one made at a new second, by the clock.
        fLogTimestamps = false;
        SelectParams("regtest");
        std::string tmpl = (boost::filesystem::temp_directory_path() / "fuzz_tor_controller_XXXXXX").string();
        assert(mkdtemp(&tmpl[0]));
        dir = tmpl;
        std::atexit([] {
            boost::system::error_code ec;
            boost::filesystem::remove_all(world->dir, ec);
        });
        ForceSetArg("-datadir", dir);
        fListen = true;
        cookie = dir + "/control_auth_cookie";
        FILE* f = std::fopen(cookie.c_str(), "wb");
        assert(f);
        for (int i = 0; i < TOR_COOKIE_SIZE; i++) std::fputc(i * 7 + 1, f);
        std::fclose(f);
        base = event_base_new();
        assert(base);
        uint16_t bound = 0;
        listener = ListenOnLoopback(bound);
        port = bound;
    }
};

bool IsHex64(const std::string& s)
{
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// One line the node sent, without its CR LF.
void CheckCommand(const std::string& line, const std::string& listenPort)
{
    assert(line.find('\r') == std::string::npos);
    if (line == "PROTOCOLINFO 1" || line == "AUTHENTICATE") return;
    if (line == "AUTHENTICATE \"pass\\\"word\\\\\"") return;
    if (line.rfind("AUTHENTICATE ", 0) == 0 && IsHex64(line.substr(13))) return;
    if (line.rfind("AUTHCHALLENGE SAFECOOKIE ", 0) == 0 && IsHex64(line.substr(25))) return;
    const std::string tail = " Port=" + listenPort + ",127.0.0.1:" + listenPort;
    if (line.rfind("ADD_ONION ", 0) == 0 && line.size() > 10 + tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
        const std::string key = line.substr(10, line.size() - 10 - tail.size());
        assert(TorOnionKeyIsSendable(key));
        return;
    }
    std::fprintf(stderr, "unexpected command: %s\n", line.c_str());
    std::abort();
}

void Pump(struct event_base* base)
{
    for (int i = 0; i < 8; i++) event_base_loop(base, EVLOOP_NONBLOCK);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!world) world = new World;
    if (size < 1) return 0;
    const uint8_t flags = data[0];

    std::vector<std::string> pieces(1);
    for (size_t i = 1; i < size; i++) {
        if (data[i] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(data[i]));
        }
    }
    for (std::string& piece : pieces) {
        for (size_t at; (at = piece.find("@COOKIE@")) != std::string::npos;) piece.replace(at, 8, world->cookie);
    }

    if (flags & 1) {
        ForceSetArg("-torpassword", "pass\"word\\");
    } else {
        mapArgs.erase("-torpassword");
    }
    const std::string netDir = world->dir + "/regtest";
    boost::filesystem::remove_all(netDir);
    boost::filesystem::create_directories(netDir);
    size_t next = 0;
    const int keyChoice = (flags >> 1) & 3;
    if (keyChoice != 0) {
        const std::string content = keyChoice == 1 ? RSA_KEY : keyChoice == 2 ? ED_KEY : pieces[next++];
        FILE* f = std::fopen((netDir + "/onion_private_key").c_str(), "wb");
        assert(f);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    const std::string listenPort = std::to_string(GetListenPort());

    {
        TorController controller(world->base, "127.0.0.1:" + std::to_string(world->port));
        const int conn = accept(world->listener, nullptr, nullptr);
        assert(conn >= 0);
        fcntl(conn, F_SETFL, O_NONBLOCK);
        std::string received;
        int idle = 0;
        while (idle < 2) {
            Pump(world->base);
            char buf[4096];
            ssize_t n;
            bool got = false;
            while ((n = recv(conn, buf, sizeof(buf), 0)) > 0) received.append(buf, n);
            for (size_t end; (end = received.find('\n')) != std::string::npos;) {
                // Every command ends in CR LF.
                assert(end > 0 && received[end - 1] == '\r');
                CheckCommand(received.substr(0, end - 1), listenPort);
                received.erase(0, end + 1);
                got = true;
                if (next < pieces.size()) {
                    const std::string& reply = pieces[next++];
                    assert(send(conn, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size()));
                }
            }
            idle = got ? 0 : idle + 1;
        }
        assert(received.empty()); // no command left half sent
        // Tor goes away: the controller withdraws what it published.
        close(conn);
        Pump(world->base);
    }
    return 0;
}
