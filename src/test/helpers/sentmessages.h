// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_SENTMESSAGES_H
#define VESTRALON_TEST_HELPERS_SENTMESSAGES_H

// Reads back what the node queued for a peer without a socket.

#include <net/net.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The commands and payloads queued for the peer since the last call; the
// send queue is emptied (and unpaused).
inline std::vector<std::pair<std::string, std::vector<unsigned char>>> TakeSentMessages(CNode* node)
{
    std::vector<unsigned char> bytes;
    {
        LOCK(node->cs_vSend);
        for (const auto& buffer : node->vSendMsg) bytes.insert(bytes.end(), buffer.begin(), buffer.end());
        node->vSendMsg.clear();
        node->nSendSize = 0;
        node->fPauseSend = false;
    }
    std::vector<std::pair<std::string, std::vector<unsigned char>>> out;
    size_t pos = 0;
    while (pos + 24 <= bytes.size()) {
        const char* command = reinterpret_cast<const char*>(&bytes[pos + 4]);
        const uint32_t size = bytes[pos + 16] | (bytes[pos + 17] << 8) | (bytes[pos + 18] << 16) |
                              (uint32_t(bytes[pos + 19]) << 24);
        out.emplace_back(std::string(command, strnlen(command, 12)),
                         std::vector<unsigned char>(bytes.begin() + pos + 24, bytes.begin() + pos + 24 + size));
        pos += 24 + size;
    }
    return out;
}

#endif // VESTRALON_TEST_HELPERS_SENTMESSAGES_H
