/*
 * Sorts a drag into files, text or nothing by the type names it offers, without looking at its
 * data. The two tables mix macOS pasteboard names with the MIME types and X11 names used on Linux.
 */
#include "kit/shelf/drag_payload.h"

#include <array>

namespace orbly {

namespace {

constexpr std::array<const char*, 4> kFileTypes{
    "public.file-url",
    "NSFilenamesPboardType",
    "text/uri-list",
    "application/x-kde4-urilist",
};

constexpr std::array<const char*, 14> kTextTypes{
    "public.url",
    "public.utf8-plain-text",
    "public.plain-text",
    "public.utf16-plain-text",
    "NSStringPboardType",
    "Apple URL pasteboard type",
    "text/plain",
    "text/plain;charset=utf-8",
    "UTF8_STRING",
    "STRING",
    "TEXT",
    "COMPOUND_TEXT",
    "text/x-moz-url",
    "_NETSCAPE_URL",
};

template <std::size_t N>
bool anyIn(const QStringList& types, const std::array<const char*, N>& names) {
    for (const QString& type : types) {
        for (const char* name : names) {
            // The whole name must match, case included, which is why "text/plain" with a charset
            // has its own entry.
            if (type == QLatin1String(name)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

QString toString(DragPayload payload) {
    switch (payload) {
    case DragPayload::none:
        return QStringLiteral("none");
    case DragPayload::files:
        return QStringLiteral("files");
    case DragPayload::text:
        return QStringLiteral("text");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

DragPayload DragPayloads::classify(const QStringList& types) {
    // Files are tested first because a file drag can offer text as well: "text/plain" together
    // with "text/uri-list" counts as files, whatever their order.
    if (anyIn(types, kFileTypes)) {
        return DragPayload::files;
    }
    if (anyIn(types, kTextTypes)) {
        return DragPayload::text;
    }
    return DragPayload::none;
}

}  // namespace orbly
