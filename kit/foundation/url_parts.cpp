/*
 * Cuts a URL from left to right into views of the caller's text: the scheme ends at the first
 * colon, and only a following "//" opens an authority, which runs to the first '/', '?' or '#'.
 * Nothing is copied, so the text must outlive the result.
 */
#include "kit/foundation/url_parts.h"

namespace orbly {

namespace {

bool isSchemeCharacter(QChar c, bool first) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
}

}  // namespace

std::optional<UrlParts> splitUrl(QStringView text) {
    const qsizetype colon = text.indexOf(u':');
    // Covers both no colon (-1) and an empty scheme (0).
    if (colon <= 0) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = text.first(colon);
    for (qsizetype i = 0; i < parts.scheme.size(); ++i) {
        if (!isSchemeCharacter(parts.scheme[i], i == 0)) {
            return std::nullopt;
        }
    }
    parts.rest = text.sliced(colon + 1);
    if (!parts.rest.startsWith(u"//")) {
        return parts;
    }
    parts.rest = parts.rest.sliced(2);
    qsizetype end = 0;
    while (end < parts.rest.size() && parts.rest[end] != u'/' && parts.rest[end] != u'?' && parts.rest[end] != u'#') {
        ++end;
    }
    QStringView authority = parts.rest.first(end);
    parts.rest = parts.rest.sliced(end);
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        authority = authority.sliced(at + 1);
    }
    // "[...]" holds an IP literal with colons of its own.
    const qsizetype portColon = authority.lastIndexOf(u':');
    // In "[::1]" the last colon (2) lies before the bracket (4), so there is no port; in
    // "[::1]:80" colon 5 gives port "80". "host:" yields a present but empty port.
    if (portColon >= 0 && authority.lastIndexOf(u']') < portColon) {
        parts.port = authority.sliced(portColon + 1);
        authority = authority.first(portColon);
    }
    parts.host = authority;
    return parts;
}

}  // namespace orbly
