#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Cuts dictated text into sentences so each can be polished on its own.
namespace orbly::DictationSentenceSplitter {

// A sentence with its closing punctuation, and the white space that followed it.
struct Piece {
    QString sentence;
    QString separator;

    bool operator==(const Piece&) const = default;
};

// A sentence ends where ".", "?", "!" or "…" is directly followed by white space, or at a
// line feed; the white space up to the next sentence is its separator. Joining every
// sentence and separator in order gives the text back.
QList<Piece> split(QStringView text);

// The text, trimmed of spaces and tabs, ends in an end mark or a line feed.
bool endsSentence(QStringView text);

}  // namespace orbly::DictationSentenceSplitter
