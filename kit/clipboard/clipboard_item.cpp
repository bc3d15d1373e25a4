#include "kit/clipboard/clipboard_item.h"

#include "kit/clipboard/clipboard_text_util.h"

namespace orbly {

bool ClipboardItem::isPersistable() const {
    return content.isTextual() && !secret.has_value();
}

QString ClipboardItem::searchText() const {
    if (secret) {
        return secret->masked;
    }
    if (recognizedText && !recognizedText->isEmpty()) {
        return content.plainText() + u'\n' + *recognizedText;
    }
    return content.plainText();
}

namespace {

// The kept form holds a reference to the text it was made from, so that buffer cannot
// change or be reused while it lives: the same buffer is the same text.
bool isSameText(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

}  // namespace

std::string_view ClipboardItem::foldedSearchText(std::string& scratch) const {
    const QString text = searchText();
    if (preparedSearch.folded_ && isSameText(preparedSearch.folded_->source, text)) {
        return preparedSearch.folded_->folded;
    }
    scratch = clipboard_text::foldedForSearch(text);
    return scratch;
}

void ClipboardItem::prepareSearchText() {
    QString text = searchText();
    if (preparedSearch.folded_ && isSameText(preparedSearch.folded_->source, text)) {
        return;
    }
    std::string folded = clipboard_text::foldedForSearch(text);
    preparedSearch.folded_ = std::make_shared<const ClipboardPreparedSearch::Folded>(
        ClipboardPreparedSearch::Folded{std::move(text), std::move(folded)});
}

}  // namespace orbly
