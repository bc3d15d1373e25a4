/*
 * Describes a spoken command as a plain value, a kind plus the mark that punctuation inserts, and
 * pairs it with the words that trigger it. The factories leave the mark empty for the other kinds.
 * applyCommands matches the phrases against the dictated words and acts on the kind.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace orbly {

// What a spoken command phrase stands for.
struct DictationCommand {
    enum class Kind {
        punctuation,
        newLine,
        newParagraph,
        openQuote,
        closeQuote,
        openParenthesis,
        closeParenthesis,
        bullet,
        scratchThat,
    };

    Kind kind = Kind::newLine;
    QString mark;  // punctuation only

    static DictationCommand punctuation(QString mark) { return {Kind::punctuation, std::move(mark)}; }
    static DictationCommand newLine() { return {Kind::newLine, {}}; }
    static DictationCommand newParagraph() { return {Kind::newParagraph, {}}; }
    static DictationCommand openQuote() { return {Kind::openQuote, {}}; }
    static DictationCommand closeQuote() { return {Kind::closeQuote, {}}; }
    static DictationCommand openParenthesis() { return {Kind::openParenthesis, {}}; }
    static DictationCommand closeParenthesis() { return {Kind::closeParenthesis, {}}; }
    static DictationCommand bullet() { return {Kind::bullet, {}}; }
    static DictationCommand scratchThat() { return {Kind::scratchThat, {}}; }

    // Same case and, for punctuation, the same mark.
    bool operator==(const DictationCommand& other) const {
        // A mark left on another kind is ignored, so two newLine commands are equal whatever their
        // marks hold.
        return kind == other.kind && (kind != Kind::punctuation || mark == other.mark);
    }
};

// One spoken phrase (lower-case words) and its command.
struct DictationCommandEntry {
    // Compared word by word with lower-cased tokens, so an entry with a capital letter never
    // matches; an empty phrase is skipped.
    QStringList phrase;
    DictationCommand command;

    bool operator==(const DictationCommandEntry&) const = default;
};

}  // namespace orbly
