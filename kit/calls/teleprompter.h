#pragma once

#include "kit/calls/markdown_lines.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace orbly {

// A script cut into words: each with its place in the text (UTF-16 units, punctuation
// included), a folded alphanumeric token and whether it ends a sentence.
struct TeleprompterScript {
    struct Word {
        MarkdownLines::Range range;
        QString token;  // never empty
        bool endsSentence = false;
        bool operator==(const Word&) const = default;
    };

    QString text;
    QList<Word> words;

    explicit TeleprompterScript(QString text = {});

    bool isEmpty() const { return words.isEmpty(); }

    // Folded (case, diacritics, width) and reduced to letters, marks and digits; may be empty.
    static QString normalize(QStringView word);
    // The non-empty tokens of a text's words, as recognised speech is compared.
    static QStringList tokens(QStringView text);

    bool operator==(const TeleprompterScript&) const = default;
};

enum class TeleprompterCommand {
    togglePlay,
    faster,
    slower,
    restart,
    biggerText,
    smallerText,
    backSentence,
    forwardSentence,
    exit,
};

struct TeleprompterKey {
    enum class Kind { character, space, up, down, left, right, escape, returnKey };
    Kind kind = Kind::space;
    QString characters;  // for `character`: what the key types without modifiers

    static TeleprompterKey character(QString characters) { return {Kind::character, std::move(characters)}; }
    static TeleprompterKey named(Kind kind) { return {kind, {}}; }
    bool operator==(const TeleprompterKey&) const = default;
};

struct TeleprompterModifiers {
    std::int64_t rawValue = 0;

    static const TeleprompterModifiers command;
    static const TeleprompterModifiers option;
    static const TeleprompterModifiers shift;
    static const TeleprompterModifiers control;

    constexpr TeleprompterModifiers operator|(TeleprompterModifiers other) const {
        return {rawValue | other.rawValue};
    }
    constexpr bool contains(TeleprompterModifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
    bool operator==(const TeleprompterModifiers&) const = default;
};

inline constexpr TeleprompterModifiers TeleprompterModifiers::command{1};
inline constexpr TeleprompterModifiers TeleprompterModifiers::option{2};
inline constexpr TeleprompterModifiers TeleprompterModifiers::shift{4};
inline constexpr TeleprompterModifiers TeleprompterModifiers::control{8};

// The prompter's keys, Shift ignored: Space and Return play or pause, the arrows change
// the pace and jump between sentences, Escape leaves; with Command alone "r" restarts and
// "+", "=" and "-" change the text size.
std::optional<TeleprompterCommand> forKey(const TeleprompterKey& key, TeleprompterModifiers modifiers);

// The prompter's state. The pace is held to 80…220 words per minute and the text size to
// 24…40 points on every change; the position (in words) to 0…word count.
class TeleprompterModel {
public:
    static constexpr std::int64_t wpmMin = 80;
    static constexpr std::int64_t wpmMax = 220;
    static constexpr std::int64_t wpmStep = 10;
    static constexpr double fontSizeMin = 24.0;
    static constexpr double fontSizeMax = 40.0;
    static constexpr double fontSizeStep = 2.0;
    // The longest time one paced step counts.
    static constexpr double maximumStep = 0.25;

    TeleprompterModel(QString text, std::int64_t wpm, double fontSize);

    const TeleprompterScript& script() const { return script_; }
    std::int64_t wpm() const { return wpm_; }
    void setWpm(std::int64_t wpm);
    double fontSize() const { return fontSize_; }
    // A NaN size counts as the smallest.
    void setFontSize(double fontSize);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored) { mirrored_ = mirrored; }
    bool isPlaying() const { return isPlaying_; }
    double position() const { return position_; }
    double elapsed() const { return elapsed_; }

    qsizetype wordCount() const { return script_.words.size(); }
    bool isAtEnd() const;
    qsizetype currentWordIndex() const;
    double progress() const;
    double totalSeconds() const;
    double remainingSeconds() const;

    // Same text: nothing. Else a new script; the position is kept within it, and playing
    // stops when it lands on the end.
    void setText(const QString& text);
    // From the top when at the end; only a script with words plays.
    void play();
    void pause() { isPlaying_ = false; }
    void rewind();
    void apply(TeleprompterCommand command);
    // One display frame of `dt` seconds (at most 0.25 count); false once not playing.
    bool advance(double dt);
    void seekWord(qsizetype index);
    // Held to 0…word count; NaN counts as 0.
    void setPosition(double position);

    bool operator==(const TeleprompterModel&) const = default;

private:
    double backSentenceTarget() const;
    double forwardSentenceTarget() const;

    TeleprompterScript script_;
    std::int64_t wpm_ = 140;
    double fontSize_ = 30;
    bool mirrored_ = false;
    bool isPlaying_ = false;
    double position_ = 0;
    double elapsed_ = 0;
};

// Follows recognised speech through a script: the position moves to the word after the
// last one spoken when the last heard words line up with the script near it. A recogniser
// mishears ("this" as "the", "for" as "of"), and a short run of common words ("of the")
// matches far ahead: what was heard is matched near the reader first (the next `nearWords`
// words), and only when nothing there fits may a longer run move the text farther: up to
// the end of the next sentence (at most `sentenceWords` on) `sentenceRun` words in a row,
// beyond it `farRun`. So one slip never carries the text away.
struct TeleprompterVoiceAligner {
    static constexpr std::int64_t nearWords = 8;
    static constexpr std::int64_t sentenceWords = 24;
    static constexpr std::int64_t sentenceRun = 3;
    static constexpr std::int64_t farRun = 4;

    QStringList tokens;
    // Per token: whether its word ends a sentence.
    QList<bool> sentenceEnds;
    std::int64_t position = 0;  // the next word to be spoken
    std::int64_t lookAhead = 40;
    std::int64_t minimumRun = 2;
    std::int64_t tail = 6;

    TeleprompterVoiceAligner(const TeleprompterScript& script, std::int64_t lookAhead, std::int64_t minimumRun,
                             std::int64_t tail);

    void seek(std::int64_t index);
    // The whole recognised text so far; the new position when it moved forward.
    std::optional<std::int64_t> advance(QStringView heardText);
    // How many heard tokens, read backwards, line up with the script read backwards from
    // word `index`, one skipped word allowed.
    std::int64_t runLength(std::int64_t index, const QStringList& heard) const;
    // The last word index of the next sentence from `position`, kept between 3 and
    // `sentenceWords` words ahead.
    std::int64_t nearLimit() const;

    bool operator==(const TeleprompterVoiceAligner&) const = default;
};

}  // namespace orbly
