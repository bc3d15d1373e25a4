#pragma once

#include "kit/extras/snippet.h"
#include "kit/foundation/json.h"

#include <QList>

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orbly {

// The user's snippets in the user's order, at most 100, and the bytes of their file:
// {"snippets": [{"body", "id", "keyword", "name"}, …], "version": 1}, pretty, keys sorted,
// slashes escaped, ids in upper case. The file's place and the handling of an unreadable
// one are the owner's.
struct SnippetLibrary {
    static constexpr qsizetype maxSnippets = 100;
    static constexpr std::int64_t currentVersion = 1;

    QList<Snippet> snippets;

    SnippetLibrary() = default;
    // The first 100 of the list; duplicate ids are kept.
    explicit SnippetLibrary(QList<Snippet> snippets);

    static QList<Snippet> capped(QList<Snippet> snippets);
    // A new library's content, with fresh ids each call: "Today's date" ("date", "{date}")
    // and "Quote clipboard" ("quote", "> {clipboard}").
    static QList<Snippet> defaultSnippets();

    // The first snippet with the id.
    std::optional<Snippet> snippet(const Uuid& id) const;
    // Replaces the first snippet with the same id in place, or appends a new one while the
    // library holds fewer than 100; false when it is full.
    bool upsert(const Snippet& snippet);
    // Removes every snippet with the id.
    void remove(const Uuid& id);
    // A list view's drag reorder: the snippets at `offsets` go before `destination`.
    void move(const std::set<std::int64_t>& offsets, std::int64_t destination);

    // The file's JSON value and bytes; the bytes fail only when the writer refuses a value.
    nlohmann::json document() const;
    std::expected<std::string, JsonError> encoded() const;
    static JsonWriteOptions writeOptions();

    // A file is read whole or not at all: nothing for text that is not the snippets file,
    // a snippet without a UUID, or a version above 1. Snippets are normalised as the
    // constructor does, a repeated id keeps its first snippet, and only the first 100 stay.
    static std::optional<SnippetLibrary> decode(std::string_view bytes);
    static std::optional<SnippetLibrary> fromDocument(const nlohmann::json& document);

    bool operator==(const SnippetLibrary&) const = default;
};

}  // namespace orbly
