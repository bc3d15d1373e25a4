#pragma once

#include "kit/clipboard/clipboard_smart.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace orbly {

// Recognises one copied text as a colour, JSON, an e-mail address, a phone number, the
// path of an existing file or a shell command. Every rule is bounded in size, and the
// file system is touched at most once, through `fileExists`.
struct ClipboardDetector {
    std::function<bool(const QString& path)> fileExists;
    QString homeDirectory;

    std::optional<ClipboardSmart> detect(QStringView text) const;

    // The names a single-line command may start with.
    static bool isCommandName(QStringView word);

private:
    std::optional<ClipboardSmart> pathRule(const QString& text) const;
};

}  // namespace orbly
