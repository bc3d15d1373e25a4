#pragma once

#include <QStringView>

#include <optional>

namespace orbly {

// A URL split by RFC 3986 at its scheme and authority, every part as written: no IDNA
// mapping and no percent-decoding, which QUrl would do to the host before anyone sees it.
struct UrlParts {
    QStringView scheme;
    // Present when the URL has an authority: the host without user information, an IP
    // literal with its brackets, and the port text after the host's last colon.
    std::optional<QStringView> host;
    std::optional<QStringView> port;
    QStringView rest;  // path, query and fragment
};

// Nothing when the text has no valid scheme before its first colon.
std::optional<UrlParts> splitUrl(QStringView text);

}  // namespace orbly
