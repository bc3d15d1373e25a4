/*
 * Holds the user's snippets as an ordered list and converts them to and from JSON. Lookups and
 * edits scan the list by id. Saving goes from document() to encoded(); loading goes from decode()
 * to fromDocument(), which rebuilds each snippet through its constructor, so text from a file is
 * cut and normalised like any other. The list is a public field: the size limit is applied by the
 * list constructor, upsert and loading, not by the field itself.
 */
#include "kit/extras/snippet_library.h"

#include "kit/foundation/l10n.h"
#include "kit/shelf/list_edits.h"

#include <set>
#include <utility>

namespace orbly {

namespace {

QString extrasText(const char* key) {
    return L10n::string(QStringLiteral("Extras"), QString::fromUtf8(key));
}

// A field that may be missing: an absent key or null reads as empty text, any other type
// refuses the file.
std::optional<QString> optionalText(const nlohmann::json& object, const char* key) {
    // find() gives end() for an absent key, which has to be tested before the iterator is read.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return QString();
    }
    if (!found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// The id is required, while the three texts may be missing: an object with only a valid id decodes
// to an empty snippet. A text of the wrong type, such as a number for the name, gives nothing.
std::optional<Snippet> decodeSnippet(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const std::optional<std::string> idText = jsonString(object, "id");
    const std::optional<Uuid> id = idText ? Uuid::parse(*idText) : std::nullopt;
    const auto name = optionalText(object, "name");
    const auto keyword = optionalText(object, "keyword");
    const auto body = optionalText(object, "body");
    if (!id || !name || !keyword || !body) {
        return std::nullopt;
    }
    return Snippet(*id, *name, *keyword, *body);
}

}  // namespace

// Inside the initialiser the inner name is the parameter and the outer one the field.
SnippetLibrary::SnippetLibrary(QList<Snippet> snippets) : snippets(capped(std::move(snippets))) {}

QList<Snippet> SnippetLibrary::capped(QList<Snippet> snippets) {
    if (snippets.size() > maxSnippets) {
        snippets.resize(maxSnippets);
    }
    return snippets;
}

QList<Snippet> SnippetLibrary::defaultSnippets() {
    return {
        Snippet(Uuid::random(), extrasText("Today's date"), u"date", u"{date}"),
        Snippet(Uuid::random(), extrasText("Quote clipboard"), u"quote", u"> {clipboard}"),
    };
}

std::optional<Snippet> SnippetLibrary::snippet(const Uuid& id) const {
    for (const Snippet& candidate : snippets) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool SnippetLibrary::upsert(const Snippet& snippet) {
    // The search comes before the size test, so a full library still accepts an edit to one of its
    // snippets.
    for (Snippet& candidate : snippets) {
        if (candidate.id == snippet.id) {
            candidate = snippet;
            return true;
        }
    }
    if (snippets.size() >= maxSnippets) {
        return false;
    }
    snippets.append(snippet);
    return true;
}

void SnippetLibrary::remove(const Uuid& id) {
    snippets.removeIf([&id](const Snippet& snippet) { return snippet.id == id; });
}

void SnippetLibrary::move(const std::set<std::int64_t>& offsets, std::int64_t destination) {
    snippets = movedOffsets(snippets, offsets, destination);
}

nlohmann::json SnippetLibrary::document() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Snippet& snippet : snippets) {
        // Each inner pair is a key and its value, so the braced list becomes one JSON object.
        list.push_back({
            {"body", snippet.body.toStdString()},
            {"id", snippet.id.toString()},
            {"keyword", snippet.keyword.toStdString()},
            {"name", snippet.name.toStdString()},
        });
    }
    return {{"snippets", std::move(list)}, {"version", currentVersion}};
}

std::expected<std::string, JsonError> SnippetLibrary::encoded() const {
    return writeJson(document(), writeOptions());
}

JsonWriteOptions SnippetLibrary::writeOptions() {
    JsonWriteOptions options;
    options.pretty = true;
    options.escapeSlashes = true;
    return options;
}

// The parse error is dropped: malformed JSON and a wrong shape both come back as nothing.
std::optional<SnippetLibrary> SnippetLibrary::decode(std::string_view bytes) {
    const auto document = parseJson(bytes);
    if (!document) {
        return std::nullopt;
    }
    return fromDocument(*document);
}

std::optional<SnippetLibrary> SnippetLibrary::fromDocument(const nlohmann::json& document) {
    const std::optional<std::int64_t> version = jsonInt64(document, "version");
    const std::optional<nlohmann::json> list = jsonArray(document, "snippets");
    if (!version || !list || *version > currentVersion) {
        return std::nullopt;
    }
    SnippetLibrary library;
    // Ids are recorded even once the list is full. For ids A, B, A the second A is not inserted
    // again and its snippet is skipped, which leaves A, B in file order.
    std::set<Uuid> seen;
    for (const nlohmann::json& object : *list) {
        std::optional<Snippet> snippet = decodeSnippet(object);
        if (!snippet) {
            return std::nullopt;
        }
        // The whole list is checked before the cut: a bad snippet past the 100th still
        // makes the file unreadable.
        if (seen.insert(snippet->id).second && library.snippets.size() < maxSnippets) {
            library.snippets.append(std::move(*snippet));
        }
    }
    return library;
}

}  // namespace orbly
