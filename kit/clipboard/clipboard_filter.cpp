/*
 * Decides which history items a search text and a scope chip let through. A table ties each scope
 * to its stored name, title and content kind, and the conversions read from it. A query is split
 * into folded words that must all occur in an item's folded search text, in no set order.
 * ClipboardSearch remembers the last items, scope, words and matches, so a query that only got
 * longer is tested against the earlier matches alone; ClipboardFilter::apply runs the same search
 * once from a blank state.
 */
#include "kit/clipboard/clipboard_filter.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <algorithm>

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
    // A value outside the table reads as all, which is why that row must stay first.
    return kScopes[0];
}

// The query's words, folded for search (UTF-8, like the items' folded search texts).
std::vector<std::string> queryWords(QStringView query) {
    std::vector<std::string> words;
    QString current;
    const auto flush = [&] {
        if (!current.isEmpty()) {
            words.push_back(text::foldedForSearch(current).toStdString());
            current.clear();
        }
    };
    clipboard_text::forEachCodePoint(query, [&](char32_t cp) {
        if (text::isWhitespace(cp)) {
            flush();
        } else {
            // Whole code points are appended, so a surrogate pair stays together in its word.
            current.append(QString::fromUcs4(&cp, 1));
        }
    });
    // The last word may have no white space after it to end it.
    flush();
    return words;
}

bool allOccurIn(const std::vector<std::string>& words, const ClipboardItem& item, std::string& scratch) {
    if (words.empty()) {
        return true;
    }
    const std::string_view folded = item.foldedSearchText(scratch);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& word) { return clipboard_text::containsBytes(folded, word); });
}

// True when every text that holds all of `now` holds all of `before`: each earlier word lies
// inside some word of now.
bool onlyNarrows(const std::vector<std::string>& before, const std::vector<std::string>& now) {
    // Earlier "in" lies inside new "invoice", so that change narrows; going back from "invoice" to
    // "in" does not. An empty earlier list always narrows.
    return std::all_of(before.begin(), before.end(), [&](const std::string& earlier) {
        return std::any_of(now.begin(), now.end(),
                           [&](const std::string& word) { return word.find(earlier) != std::string::npos; });
    });
}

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

// Scope and kind do not convert back and forth without loss: colors gives no kind, and no kind
// gives all.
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
    std::string scratch;
    // The qualifier is needed because the member function matches hides the free one.
    return orbly::matches(scope, item) && allOccurIn(queryWords(query), item, scratch);
}

QList<ClipboardItem> ClipboardFilter::apply(const QList<ClipboardItem>& items) const {
    ClipboardSearch search;
    QList<ClipboardItem> result;
    for (const qsizetype index : search.apply(*this, items)) {
        result.append(items[index]);
    }
    return result;
}

const QList<qsizetype>& ClipboardSearch::apply(const ClipboardFilter& filter, const QList<ClipboardItem>& items) {
    std::vector<std::string> words = queryWords(filter.query);
    // items_ still holds its share of the buffer, so an equal address and size mean unchanged
    // items, and the indices in matching_ still point at them.
    const bool sameItems = hasResult_ && items_.constData() == items.constData() && items_.size() == items.size();
    const bool narrowing = sameItems && scope_ == filter.scope && onlyNarrows(words_, words);
    QList<qsizetype> matching;
    std::string scratch;
    const auto consider = [&](qsizetype index) {
        const ClipboardItem& item = items[index];
        if (orbly::matches(filter.scope, item) && allOccurIn(words, item, scratch)) {
            matching.append(index);
        }
    };
    if (narrowing) {
        // matching_ is read rather than result_ because it is in history order, which the
        // pinned-first split below relies on.
        for (const qsizetype index : matching_) {
            consider(index);
        }
    } else {
        for (qsizetype index = 0; index < items.size(); ++index) {
            consider(index);
        }
    }

    result_.clear();
    // Two passes put pinned items first without sorting: matches 0, 1, 2 with only 2 pinned give
    // 2, 0, 1.
    for (const bool pinned : {true, false}) {
        for (const qsizetype index : matching) {
            if (items[index].isPinned == pinned) {
                result_.append(index);
            }
        }
    }
    items_ = items;
    scope_ = filter.scope;
    words_ = std::move(words);
    matching_ = std::move(matching);
    hasResult_ = true;
    // The reference is to a member that the next call overwrites, so a caller that needs the
    // indices longer must copy them.
    return result_;
}

}  // namespace orbly
