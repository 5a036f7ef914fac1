// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Host, port and subnet texts as a user or a peer could give them. Only the
// numeric forms are parsed (no name is ever sent to a resolver); whatever
// the text, the results are either refusals or values that print and parse
// back to themselves.

#include <net/netbase.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;

    int port = -1;
    std::string host;
    SplitHostPort(text, port, host);
    assert(port == -1 || (port > 0 && port < 65536));

    const CService service = LookupNumeric(text.c_str(), 45154);
    if (service.IsValid()) {
        const CService again = LookupNumeric(service.ToString().c_str(), 1);
        assert(again == service);
    }

    CSubNet subnet;
    if (LookupSubNet(text.c_str(), subnet)) {
        assert(subnet.IsValid());
        CSubNet again;
        assert(LookupSubNet(subnet.ToString().c_str(), again));
        assert(again == subnet);
    }
    ParseNetwork(text);
    return 0;
}
