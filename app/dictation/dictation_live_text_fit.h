#pragma once

#include "kit/dictation/dictation_live_text.h"

#include <QFont>
#include <QString>

#include <functional>

namespace orbly {

// The live text as the card draws it: at most a few lines, cut at its head so the newest
// words stay, with "…" in front when anything was cut (here or by its producer).
struct DictationLiveTextFit {
    bool ellipsis = false;
    QString final;
    QString volatileText;

    // "…", the final part, one space between two non-empty parts, the volatile part.
    QString text() const;
    // Where the volatile part starts in `text()`.
    qsizetype volatileStart() const;

    // The longest tail of the text that `lineCount` lays out in at most `maxLines` lines
    // (with the ellipsis in front once cut), cut between characters.
    static DictationLiveTextFit fit(const DictationLiveText& text, const std::function<int(const QString&)>& lineCount,
                                    int maxLines = 2);
    // The lines a text wraps into at `width` in `font`, as a wrapping text view lays it out.
    static int lineCount(const QString& text, const QFont& font, double width);

    bool operator==(const DictationLiveTextFit&) const = default;
};

// The spoken value of the live text: the final part, a space and the volatile part (the
// space only between two non-empty parts); never the ellipsis.
QString dictationLiveTextAccessibleValue(const DictationLiveText& text);

}  // namespace orbly
