// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Signed messages from outside: an address, a base64 signature and a
// message (the input's three parts, split at NUL bytes) through
// verifymessage, which answers true or false or refuses with one of its
// error codes; the raw signature bytes through key recovery; and the
// message signed by signmessagewithprivkey with a fixed key, which
// verifies for that key's address and for no other message.

#include <common/base58.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <rpc/jsonrpc.h>
#include <rpc/misc.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <util/strencodings.h>

#include <univalue.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

static UniValue Call(const std::string& method, const std::vector<std::string>& args)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = UniValue(UniValue::VARR);
    for (const std::string& a : args) req.params.push_back(a);
    return tableRPC.execute(req);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CKey key;
    static std::string secret, address;
    if (secret.empty()) {
        SelectParams("regtest");
        ECC_Start();
        static ECCVerifyHandle handle;
        RegisterMiscRPCCommands(tableRPC);
        SetRPCWarmupFinished();
        const std::vector<unsigned char> bytes(32, 0x11);
        key.Set(bytes.begin(), bytes.end(), true);
        secret = CKorvaneSecret(key).ToString();
        address = CKorvaneAddress(CTxDestination(key.GetPubKey().GetID())).ToString();
    }
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0 && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(3);
    const std::string& addr = parts[0];
    const std::string& sig = parts[1];
    const std::string& message = parts[2];

    try {
        const UniValue result = Call("verifymessage", {addr, sig, message});
        assert(result.isBool());
    } catch (const UniValue& e) {
        const int code = find_value(e, "code").get_int();
        assert(code == RPC_ERR_TYPE || code == RPC_ERR_INVALID_ADDRESS_OR_KEY);
    }

    const std::vector<unsigned char> raw(sig.begin(), sig.end());
    CPubKey recovered;
    if (recovered.RecoverCompact(MessageHash(message), raw)) {
        assert(recovered.IsFullyValid());
        assert(raw.size() == 65);
    }

    const UniValue signature = Call("signmessagewithprivkey", {secret, message});
    assert(Call("verifymessage", {address, signature.get_str(), message}).get_bool());
    assert(!Call("verifymessage", {address, signature.get_str(), message + addr + "x"}).get_bool());
    return 0;
}
