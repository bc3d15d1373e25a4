#include "kit/clipboard/clipboard_filter.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QHash>

namespace orbly {
namespace {

struct ScopeInfo {
    ClipboardScope scope;
    const char16_t* raw;
    const char* title;
    std::optional<ClipboardContent::Kind> kind;
};
const ScopeInfo kScopes[] = {
    {ClipboardScope::all, u"all", "All", std::nullopt},
    {ClipboardScope::text, u"text", "Text", ClipboardContent::Kind::text},
    {ClipboardScope::links, u"links", "Links", ClipboardContent::Kind::url},
    {ClipboardScope::images, u"images", "Images", ClipboardContent::Kind::image},
    {ClipboardScope::files, u"files", "Files", ClipboardContent::Kind::files},
    {ClipboardScope::colors, u"colors", "Colors", std::nullopt},
};

const ScopeInfo& scopeInfo(ClipboardScope scope) {
    for (const ScopeInfo& entry : kScopes) {
        if (entry.scope == scope) {
            return entry;
        }
    }
    return kScopes[0];
}

// The query's words, folded for search once per filter run.
class QueryWords {
public:
    explicit QueryWords(QStringView query) {
        QString current;
        const auto flush = [&] {
            if (!current.isEmpty()) {
                const QString folded = text::foldedForSearch(current);
                words_.append({folded, clipboard_text::isAscii(folded)});
                current.clear();
            }
        };
        clipboard_text::forEachCodePoint(query, [&](char32_t cp) {
            if (text::isWhitespace(cp)) {
                flush();
            } else {
                current.append(QString::fromUcs4(&cp, 1));
            }
        });
        flush();
    }

    bool isEmpty() const { return words_.isEmpty(); }

    bool allOccurIn(const QString& haystack) const {
        // ASCII text folds to its lower case, so it is searched in place without folding.
        if (clipboard_text::isAscii(haystack)) {
            for (const Word& word : words_) {
                if (!word.ascii || !haystack.contains(word.folded, Qt::CaseInsensitive)) {
                    return false;
                }
            }
            return true;
        }
        const QString folded = foldedForSearch(haystack);
        for (const Word& word : words_) {
            if (!folded.contains(word.folded)) {
                return false;
            }
        }
        return true;
    }

private:
    // The search form of the text, folded code point by code point: folding, compatibility
    // decomposition and mark removal never look at neighbours, so each distinct code point
    // is folded once per filter run instead of folding every item's whole text.
    QString foldedForSearch(QStringView haystack) const {
        QString out;
        out.reserve(haystack.size());
        clipboard_text::forEachCodePoint(haystack, [&](char32_t cp) {
            if (cp < 0x80) {
                out.append(QChar(cp >= U'A' && cp <= U'Z' ? cp + 32 : cp));
                return;
            }
            auto it = folds_.constFind(cp);
            if (it == folds_.cend()) {
                it = folds_.insert(cp, text::foldedForSearch(QString::fromUcs4(&cp, 1)));
            }
            out.append(*it);
        });
        return out;
    }

    mutable QHash<char32_t, QString> folds_;

    struct Word {
        QString folded;
        bool ascii = true;
    };
    QList<Word> words_;
};

}  // namespace

QString toString(ClipboardScope scope) {
    return QString::fromUtf16(scopeInfo(scope).raw);
}

std::optional<ClipboardScope> clipboardScopeFromString(QStringView rawValue) {
    for (const ScopeInfo& entry : kScopes) {
        if (rawValue == QStringView(entry.raw)) {
            return entry.scope;
        }
    }
    return std::nullopt;
}

QString title(ClipboardScope scope) {
    return L10n::string(QString::fromUtf8(scopeInfo(scope).title));
}

std::optional<ClipboardContent::Kind> contentKind(ClipboardScope scope) {
    return scopeInfo(scope).kind;
}

ClipboardScope clipboardScopeForKind(const std::optional<ClipboardContent::Kind>& kind) {
    if (kind) {
        for (const ScopeInfo& entry : kScopes) {
            if (entry.kind == kind) {
                return entry.scope;
            }
        }
    }
    return ClipboardScope::all;
}

bool matches(ClipboardScope scope, const ClipboardItem& item) {
    switch (scope) {
    case ClipboardScope::all:
        return true;
    case ClipboardScope::colors:
        return item.smart && item.smart->isColor();
    default:
        return contentKind(scope) == item.kind();
    }
}

bool ClipboardFilter::isActive() const {
    return scope != ClipboardScope::all || !text::trimmed(query).isEmpty();
}

bool ClipboardFilter::matches(const ClipboardItem& item) const {
    if (!orbly::matches(scope, item)) {
        return false;
    }
    const QueryWords words(query);
    return words.isEmpty() || words.allOccurIn(item.searchText());
}

QList<ClipboardItem> ClipboardFilter::apply(const QList<ClipboardItem>& items) const {
    const QueryWords words(query);
    QList<ClipboardItem> pinned;
    QList<ClipboardItem> unpinned;
    for (const ClipboardItem& item : items) {
        if (!orbly::matches(scope, item) || (!words.isEmpty() && !words.allOccurIn(item.searchText()))) {
            continue;
        }
        (item.isPinned ? pinned : unpinned).append(item);
    }
    pinned.append(unpinned);
    return pinned;
}

}  // namespace orbly
