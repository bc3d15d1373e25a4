#pragma once

#include <QString>
#include <QStringView>

namespace orbly {

struct DictationTranscript;

// The live-text bubble's content: the run's settled and in-progress text, cut at the front
// to a number of characters.
struct DictationLiveText {
    QString final;
    QString volatileText;  // the text still being recognised (`volatile` is a keyword)
    bool truncated = false;

    DictationLiveText() = default;
    // Both texts trimmed of white space; when they do not fit the limit (with one separator
    // between two non-empty texts) the final text gives way first, then the volatile text is
    // cut to its tail.
    DictationLiveText(QStringView final, QStringView volatileText, qsizetype limit);
    // The transcript's final text and its partial segment's text.
    DictationLiveText(const DictationTranscript& transcript, qsizetype limit);

    bool isEmpty() const { return final.isEmpty() && volatileText.isEmpty(); }

    // The last `count` characters, starting after the first space or line break among
    // their first 24 characters, so the bubble does not open with a cut word.
    static QString tail(QStringView text, qsizetype count);

    bool operator==(const DictationLiveText&) const = default;
};

}  // namespace orbly
