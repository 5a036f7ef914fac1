// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The REST request readers on outside input: the format suffix of a path
// and the getutxos path pieces and body. Input: one byte choosing the
// format, then the path remainder, a NUL, and the body.

#include <http/rest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const RetFormat rf = static_cast<RetFormat>(data[0] % 4);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nul = rest.find('\0');
    const std::string path = rest.substr(0, nul);
    const std::string body = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

    // A recognised suffix is cut off exactly; otherwise nothing is.
    std::string param;
    const RetFormat parsed = ParseDataFormat(param, path);
    if (parsed == RF_UNDEF) {
        if (param != path && param + "." != path) std::abort();
    } else {
        const char* names[] = {"", "bin", "hex", "json"};
        if (param + "." + names[parsed] != path) std::abort();
    }

    GetUtxosRequest request;
    int status = 0;
    std::string error;
    if (ParseGetUtxosRequest(param, rf, body, request, status, error)) {
        if (request.vOutPoints.size() > MAX_GETUTXOS_OUTPOINTS) std::abort();
        if (rf == RF_UNDEF) std::abort();
        // A JSON request never reads its body.
        if (rf == RF_JSON) {
            GetUtxosRequest again;
            if (!ParseGetUtxosRequest(param, rf, "", again, status, error)) std::abort();
            if (again.vOutPoints != request.vOutPoints || again.fCheckMemPool != request.fCheckMemPool) std::abort();
        }
    } else {
        if (error.empty()) std::abort();
        if (status != 400 && status != 404) std::abort();
        if (status == 404 && rf != RF_UNDEF) std::abort();
    }
    return 0;
}
