// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <init/init.h>

#include <net/net.h>
#include <net/net_processing.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/ui_interface.h>

#include <vector>

// Builds strSubVersion from the client's name, its version and the -uacomment values, and returns
// false if a comment or the result is unacceptable. A comment that sanitising would alter is
// refused, not silently shortened.
bool InitUserAgent()
{
    std::vector<std::string> comments;
    if (mapMultiArgs.count("-uacomment")) {
        for (const std::string& cmt : mapMultiArgs.at("-uacomment")) {
            if (cmt != SanitizeString(cmt, SAFE_CHARS_UA_COMMENT))
                return InitError(strprintf(_("User Agent comment (%s) contains unsafe characters."), cmt));
            comments.push_back(cmt);
        }
    }
    strSubVersion = FormatSubVersion(CLIENT_NAME, CLIENT_VERSION, comments);
    // Measured on the finished string, because the name and version count towards the limit as
    // well.
    if (strSubVersion.size() > MAX_SUBVERSION_LENGTH) {
        return InitError(strprintf(_("Total length of network version string (%i) exceeds maximum length (%i). Reduce the number or size of uacomments."),
            strSubVersion.size(), MAX_SUBVERSION_LENGTH));
    }
    return true;
}
