// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// An -rpcauth entry and the "user:password" of a client's login, from
// untrusted bytes (the entry and the login parted by a NUL byte). The login
// is let in exactly when the entry is well formed (three fields between its
// ':' and '$'), names the login's user, and its hash is the HMAC-SHA256 of
// the password under the salt as OpenSSL computes it; and an entry made
// from any name, salt and password lets in that login and no other.

#include <http/httprpc.h>
#include <util/args.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string ReferenceHash(const std::string& salt, const std::string& password)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), salt.data(), int(salt.size()), reinterpret_cast<const unsigned char*>(password.data()),
              password.size(), out, &len)) {
        std::abort();
    }
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < len; i++) {
        std::snprintf(two, sizeof(two), "%02x", out[i]);
        hex += two;
    }
    return hex;
}

bool Authorized(const std::string& entry, const std::string& login)
{
    const std::string arg = "-rpcauth=" + entry;
    const char* argv[] = {"vestralon", arg.c_str()};
    ParseParameters(2, argv);
    return MultiUserAuthorized(login);
}

std::string Without(std::string s, const std::string& chars)
{
    std::string out;
    for (char c : s) {
        if (chars.find(c) == std::string::npos) out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t nul = text.find('\0');
    const std::string entry = text.substr(0, nul);
    const std::string login = nul == std::string::npos ? std::string() : text.substr(nul + 1);
    if (login.find('\0') != std::string::npos) return 0;

    // The entry read plainly.
    std::vector<std::string> fields(1);
    for (char c : entry) {
        if (c == ':' || c == '$') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    const size_t colon = login.find(':');
    bool expect = false;
    if (fields.size() == 3 && colon != std::string::npos) {
        expect = fields[0] == login.substr(0, colon) && fields[2] == ReferenceHash(fields[1], login.substr(colon + 1));
    }
    if (Authorized(entry, login) != expect) std::abort();

    // An entry made for this login: a name and salt without the separators,
    // the password as given.
    if (colon != std::string::npos) {
        const std::string name = Without(login.substr(0, colon), ":$");
        const std::string password = login.substr(colon + 1);
        const std::string salt = Without(entry, ":$");
        const std::string made = name + ":" + salt + "$" + ReferenceHash(salt, password);
        if (!Authorized(made, name + ":" + password)) std::abort();
        if (Authorized(made, name + ":" + password + "x")) std::abort();
        if (Authorized(made, name + "x:" + password)) std::abort();
    }
    return 0;
}
