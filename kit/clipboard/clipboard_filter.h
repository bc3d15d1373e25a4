#pragma once

#include "kit/clipboard/clipboard_content.h"
#include "kit/clipboard/clipboard_item.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orbly {

// The chips of the clipboard tab.
enum class ClipboardScope { all, text, links, images, files, colors };

inline constexpr std::array<ClipboardScope, 6> kAllClipboardScopes = {
    ClipboardScope::all,    ClipboardScope::text,  ClipboardScope::links,
    ClipboardScope::images, ClipboardScope::files, ClipboardScope::colors};

QString toString(ClipboardScope scope);
std::optional<ClipboardScope> clipboardScopeFromString(QStringView rawValue);
// "All", "Text", "Links", "Images", "Files", "Colors", localised.
QString title(ClipboardScope scope);
bool matches(ClipboardScope scope, const ClipboardItem& item);
// The content kind of a scope; nothing for all and colors.
std::optional<ClipboardContent::Kind> contentKind(ClipboardScope scope);
// The scope of a content kind; all for nothing.
ClipboardScope clipboardScopeForKind(const std::optional<ClipboardContent::Kind>& kind);

// The tab's search text and scope chip.
struct ClipboardFilter {
    QString query;
    ClipboardScope scope = ClipboardScope::all;

    // The scope as a content kind; setting a kind selects the scope of that kind.
    std::optional<ClipboardContent::Kind> kind() const { return contentKind(scope); }
    void setKind(const std::optional<ClipboardContent::Kind>& kind) { scope = clipboardScopeForKind(kind); }

    // True when the scope is not all or the trimmed query is not empty.
    bool isActive() const;
    // The scope matches and every word of the query occurs in the item's search text,
    // ignoring case and diacritics.
    bool matches(const ClipboardItem& item) const;
    // The matching items, pinned ones first, each group in history order.
    QList<ClipboardItem> apply(const QList<ClipboardItem>& items) const;

    bool operator==(const ClipboardFilter&) const = default;
};

// Applies filters to a history as the user types, without copying items: the result is a
// list of indices into the items. When the items and the scope are the same as on the last
// call and the query only grew (every earlier word lies inside some new word), only the
// items that matched last time are searched again.
class ClipboardSearch {
public:
    // The indices of the matching items, pinned ones first, each group in history order:
    // the items of `filter.apply(items)`.
    const QList<qsizetype>& apply(const ClipboardFilter& filter, const QList<ClipboardItem>& items);

private:
    // A shared copy: while it is held, the owner's next change detaches its list, so the
    // same buffer means the same items.
    QList<ClipboardItem> items_;
    ClipboardScope scope_ = ClipboardScope::all;
    std::vector<std::string> words_;
    bool hasResult_ = false;
    QList<qsizetype> matching_;  // in history order
    QList<qsizetype> result_;
};

}  // namespace orbly
