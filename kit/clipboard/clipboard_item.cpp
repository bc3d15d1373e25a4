#include "kit/clipboard/clipboard_item.h"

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

}  // namespace orbly
