/*
 * Drives a teleprompter, either at a steady pace or by following recognised speech. A script is
 * cut once into words with folded tokens and sentence marks, and both modes build on that list.
 * The model holds a fractional word position that advance moves by elapsed time, while forKey
 * translates keys into the commands that apply carries out. The voice aligner keeps its own copy
 * of the tokens and its own position, and matches the last heard words against the script. Heard
 * text runs through the same tokenising as the script, so the two can be compared directly.
 */
#include "kit/calls/teleprompter.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbly {

namespace {

char32_t firstCodePoint(QStringView text) {
    qsizetype index = 0;
    return text.isEmpty() ? 0 : text::nextCodePoint(text, index);
}

// Looks at a whole grapheme, so a mark joined with a combining character is longer than one unit
// and does not count.
bool endsSentence(QStringView character) {
    static constexpr std::u16string_view marks = u".!?\u2026\u3002\uFF01\uFF1F";
    return character.size() == 1 && marks.find(character[0].unicode()) != std::u16string_view::npos;
}

}  // namespace

// Walks the text by graphemes and collects a word until white space or the end of the text closes
// it. The parameter is moved into the member first, so the body must read this->text.
TeleprompterScript::TeleprompterScript(QString text) : text(std::move(text)) {
    std::optional<qsizetype> start;
    QString collected;
    QStringView lastCharacter;
    auto endWord = [&](qsizetype end, bool lineBreak) {
        if (!start) {
            return;
        }
        const bool ends = lineBreak || endsSentence(lastCharacter);
        QString token = normalize(collected);
        if (!token.isEmpty()) {
            // A group made of punctuation alone has no token and becomes no word, but it can still
            // close the sentence before it: in "Wait ..." the dots mark "wait" as a sentence end.
            words.append(Word{{*start, end - *start}, std::move(token), ends});
        } else if (ends && !words.isEmpty()) {
            words.last().endsSentence = true;
        }
        start.reset();
        collected.clear();
    };
    qsizetype offset = 0;
    const QStringView view(this->text);
    for (const QString& character : text::graphemes(view)) {
        const char32_t first = firstCodePoint(character);
        if (text::isWhitespace(first)) {
            const bool lineBreak = text::isNewline(first);
            endWord(offset, lineBreak);
            // Covers a line break that follows a space, as in "title \nText": the space has
            // already closed "title" without a sentence end, so it is marked afterwards.
            if (lineBreak && !words.isEmpty()) {
                words.last().endsSentence = true;
            }
        } else {
            if (!start) {
                start = offset;
            }
            collected += character;
            lastCharacter = view.sliced(offset, character.size());
        }
        // Counts UTF-16 units, not graphemes, because word ranges and the view are indexed that
        // way.
        offset += character.size();
    }
    endWord(view.size(), false);
}

// Folds first and filters afterwards, code point by code point, so characters outside the basic
// plane stay whole. A word of punctuation alone gives an empty token.
QString TeleprompterScript::normalize(QStringView word) {
    const QString folded = text::foldedForSearch(word);
    QString token;
    qsizetype index = 0;
    while (index < folded.size()) {
        const char32_t c = text::nextCodePoint(folded, index);
        if (text::isLetter(c) || text::isNumber(c)) {
            token += QString::fromUcs4(&c, 1);
        }
    }
    return token;
}

QStringList TeleprompterScript::tokens(QStringView text) {
    QStringList result;
    for (const Word& word : TeleprompterScript(text.toString()).words) {
        result.append(word.token);
    }
    return result;
}

std::optional<TeleprompterCommand> forKey(const TeleprompterKey& key, TeleprompterModifiers modifiers) {
    // Shift is dropped first because typing "+" may need it. The argument is a copy, so the
    // caller's value stays as it was.
    modifiers.rawValue &= ~TeleprompterModifiers::shift.rawValue;
    using Kind = TeleprompterKey::Kind;
    if (modifiers.rawValue == 0) {
        switch (key.kind) {
        case Kind::space:
        case Kind::returnKey:
            return TeleprompterCommand::togglePlay;
        case Kind::up:
            return TeleprompterCommand::faster;
        case Kind::down:
            return TeleprompterCommand::slower;
        case Kind::left:
            return TeleprompterCommand::backSentence;
        case Kind::right:
            return TeleprompterCommand::forwardSentence;
        case Kind::escape:
            return TeleprompterCommand::exit;
        case Kind::character:
            return std::nullopt;
        }
    }
    // Demands Command and nothing else: Command with Option gives no command, and neither does a
    // named key with a modifier.
    if (key.kind != Kind::character || modifiers != TeleprompterModifiers::command) {
        return std::nullopt;
    }
    const QString typed = text::lowercased(key.characters);
    if (typed == u"r") {
        return TeleprompterCommand::restart;
    }
    if (typed == u"+" || typed == u"=") {
        return TeleprompterCommand::biggerText;
    }
    if (typed == u"-") {
        return TeleprompterCommand::smallerText;
    }
    return std::nullopt;
}

// The start values go through the setters, so they are held to the same limits as later changes.
TeleprompterModel::TeleprompterModel(QString text, std::int64_t wpm, double fontSize)
    : script_(std::move(text)) {
    setWpm(wpm);
    setFontSize(fontSize);
}

void TeleprompterModel::setWpm(std::int64_t wpm) {
    wpm_ = std::clamp(wpm, wpmMin, wpmMax);
}

void TeleprompterModel::setFontSize(double fontSize) {
    // NaN is caught separately because its comparisons are all false and std::clamp would hand it
    // back.
    fontSize_ = std::isnan(fontSize) ? fontSizeMin : std::clamp(fontSize, fontSizeMin, fontSizeMax);
}

bool TeleprompterModel::isAtEnd() const {
    return wordCount() == 0 || position_ >= static_cast<double>(wordCount());
}

qsizetype TeleprompterModel::currentWordIndex() const {
    if (wordCount() == 0) {
        return 0;
    }
    // The position may equal the word count, which is no valid index: at 10 of 10 words the index
    // is 9.
    return std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(position_)), 0, wordCount() - 1);
}

double TeleprompterModel::progress() const {
    return wordCount() == 0 ? 0 : std::min(position_ / static_cast<double>(wordCount()), 1.0);
}

double TeleprompterModel::totalSeconds() const {
    // For example, 280 words at 140 words per minute take 120 seconds.
    return static_cast<double>(wordCount()) / static_cast<double>(wpm_) * 60.0;
}

double TeleprompterModel::remainingSeconds() const {
    return std::max(static_cast<double>(wordCount()) - position_, 0.0) / static_cast<double>(wpm_) * 60.0;
}

void TeleprompterModel::setText(const QString& text) {
    if (text == script_.text) {
        return;
    }
    script_ = TeleprompterScript(text);
    // A shorter script pulls the position back: from 50 with 30 new words it becomes 30, which is
    // the end and stops playback.
    position_ = std::min(position_, static_cast<double>(wordCount()));
    if (isAtEnd()) {
        isPlaying_ = false;
    }
}

void TeleprompterModel::play() {
    // An empty script counts as being at its end too, so the word count decides below whether
    // playing begins.
    if (isAtEnd()) {
        rewind();
    }
    isPlaying_ = wordCount() > 0;
}

void TeleprompterModel::rewind() {
    position_ = 0;
    elapsed_ = 0;
}

// Sentences start at word 0 and after each word that ends one. With starts at 0, 5 and 9, position
// 7.2 goes back to 5, while 5.3 goes to 0: within half a word of a start the jump leads to the
// sentence before, so repeated presses keep moving back.
double TeleprompterModel::backSentenceTarget() const {
    if (wordCount() == 0) {
        return 0;
    }
    const auto& words = script_.words;
    auto sentenceStart = [&](qsizetype upTo) {
        for (qsizetype j = upTo; j >= 1; --j) {
            if (words[j - 1].endsSentence) {
                return j;
            }
        }
        return qsizetype{0};
    };
    const qsizetype s = sentenceStart(currentWordIndex());
    if (position_ - 0.5 > static_cast<double>(s)) {
        return static_cast<double>(s);
    }
    // When s is 0 the search gets -1, its loop does not run, and the result is again 0.
    return static_cast<double>(sentenceStart(s - 1));
}

double TeleprompterModel::forwardSentenceTarget() const {
    if (wordCount() == 0) {
        return 0;
    }
    for (qsizetype i = currentWordIndex(); i < wordCount(); ++i) {
        if (script_.words[i].endsSentence) {
            // The next sentence starts one word after the mark; after the last word this is the
            // word count, the end position.
            return static_cast<double>(i + 1);
        }
    }
    return static_cast<double>(wordCount());
}

void TeleprompterModel::apply(TeleprompterCommand command) {
    switch (command) {
    case TeleprompterCommand::togglePlay:
        if (isPlaying_) {
            isPlaying_ = false;
        } else {
            play();
        }
        break;
    case TeleprompterCommand::faster:
        // Steps need no limit check here, since the setter clamps: 215 plus 10 becomes 220.
        setWpm(wpm_ + wpmStep);
        break;
    case TeleprompterCommand::slower:
        setWpm(wpm_ - wpmStep);
        break;
    case TeleprompterCommand::restart:
        // Resets position and elapsed time but leaves the playing state alone, so a running
        // prompter goes on from the top.
        rewind();
        break;
    case TeleprompterCommand::biggerText:
        setFontSize(fontSize_ + fontSizeStep);
        break;
    case TeleprompterCommand::smallerText:
        setFontSize(fontSize_ - fontSizeStep);
        break;
    case TeleprompterCommand::backSentence:
        setPosition(backSentenceTarget());
        break;
    case TeleprompterCommand::forwardSentence:
        setPosition(forwardSentenceTarget());
        break;
    case TeleprompterCommand::exit:
        isPlaying_ = false;
        break;
    }
}

bool TeleprompterModel::advance(double dt) {
    if (!isPlaying_) {
        return false;
    }
    // Written as a negation so that NaN is caught along with zero and negative times; the prompter
    // keeps playing without moving.
    if (!(dt > 0)) {
        return true;
    }
    // A long gap between frames must not make the text jump: after a 3 second stall only 0.25
    // seconds count, about 0.58 words at 140 words per minute. The elapsed time grows by the same
    // capped step.
    const double step = std::min(dt, maximumStep);
    position_ = std::min(position_ + static_cast<double>(wpm_) / 60.0 * step, static_cast<double>(wordCount()));
    elapsed_ += step;
    if (isAtEnd()) {
        isPlaying_ = false;
        return false;
    }
    return true;
}

void TeleprompterModel::seekWord(qsizetype index) {
    position_ = static_cast<double>(std::clamp<qsizetype>(index, 0, wordCount()));
}

void TeleprompterModel::setPosition(double position) {
    position_ = std::isnan(position) ? 0 : std::clamp(position, 0.0, static_cast<double>(wordCount()));
}

// Fills two lists that run in parallel, one entry per script word. They are copies, so after a
// change of script a new aligner is needed.
TeleprompterVoiceAligner::TeleprompterVoiceAligner(const TeleprompterScript& script, std::int64_t lookAhead,
                                                   std::int64_t minimumRun, std::int64_t tail)
    : lookAhead(lookAhead), minimumRun(minimumRun), tail(tail) {
    for (const auto& word : script.words) {
        tokens.append(word.token);
        sentenceEnds.append(word.endsSentence);
    }
}

// With position 3 and sentences ending at words 5 and 11, the loop stops at 5, steps to 6 and then
// finds 11. If they end at 3 and 4, the lower bound lifts the result to 5. The result can lie past
// the last word, so advance caps it.
std::int64_t TeleprompterVoiceAligner::nearLimit() const {
    const auto count = static_cast<std::int64_t>(tokens.size());
    // The end of the sentence being read, then the end of the one after it.
    std::int64_t end = position;
    for (int sentence = 0; sentence < 2 && end < count; ++sentence) {
        while (end < count - 1 && !sentenceEnds.value(end)) {
            ++end;
        }
        if (sentence == 0) {
            ++end;
        }
    }
    return std::clamp(end, position + 2, position + sentenceWords - 1);
}

void TeleprompterVoiceAligner::seek(std::int64_t index) {
    // The token count itself is allowed and means that all words have been spoken.
    position = std::clamp<std::int64_t>(index, 0, tokens.size());
}

namespace {

// Equal, or one the start of the other, both long enough: a recogniser cuts endings
// ("present" for "presentation") and adds them ("plans" for "plan") alike.
bool tokensMatch(const QString& script, const QString& heard) {
    if (script == heard) {
        return true;
    }
    // The length limit keeps short words strict: "the" does not match "them", though one starts
    // the other.
    return text::graphemeCount(script) >= 4 && text::graphemeCount(heard) >= 4 &&
           (script.startsWith(heard) || heard.startsWith(script));
}

}  // namespace

// Compares backwards from the last heard word. For the script "we will now present" and heard "we
// will present", index 3 matches "present", skips "now" because "will" stands before it, then
// matches "will" and "we": a run of 3.
std::int64_t TeleprompterVoiceAligner::runLength(std::int64_t index, const QStringList& heard) const {
    if (heard.isEmpty() || index < 0 || index >= tokens.size()) {
        return 0;
    }
    std::int64_t s = index;
    std::int64_t h = heard.size() - 1;
    std::int64_t run = 0;
    bool skipFree = true;
    while (true) {
        if (tokensMatch(tokens[s], heard[h])) {
            ++run;
            if (h == 0 || s == 0) {
                return run;
            }
            --s;
            --h;
            continue;
        }
        // The last heard word has to match at the index itself, so no skip is granted before the
        // first match.
        if (run == 0 || !skipFree) {
            return run;
        }
        skipFree = false;
        // If the script word before equals the heard word, the speaker left out a script word;
        // otherwise the heard word is taken as the extra one and dropped.
        if (s >= 1 && tokens[s - 1] == heard[h]) {
            --s;
        } else {
            --h;
        }
        if (s < 0 || h < 0) {
            return run;
        }
    }
}

std::optional<std::int64_t> TeleprompterVoiceAligner::advance(QStringView heardText) {
    QStringList heard = TeleprompterScript::tokens(heardText);
    // The text grows as speech goes on, so only its last words say where the reader is. The outer
    // bound turns a negative tail into an empty list.
    const qsizetype keep = std::max<std::int64_t>(std::min<std::int64_t>(tail, heard.size()), 0);
    heard = heard.mid(heard.size() - keep);
    if (heard.isEmpty() || tokens.isEmpty()) {
        return std::nullopt;
    }
    // Starts two words back so that text heard again can match what was already spoken and hold
    // the position there.
    const std::int64_t first = std::max<std::int64_t>(position - 2, 0);
    const std::int64_t last = std::min<std::int64_t>(position + lookAhead, tokens.size() - 1);
    // The best run among the candidates from..to, at least `needed` long: the highest
    // score, ties to the one nearer the position.
    const auto bestIn = [&](std::int64_t from, std::int64_t to, std::int64_t needed) -> std::optional<std::int64_t> {
        std::optional<std::int64_t> best;
        std::int64_t bestScore = 0;
        for (std::int64_t i = from; i <= to; ++i) {
            const std::int64_t score = runLength(i, heard);
            if (score <= 0) {
                continue;
            }
            if (!best || score > bestScore ||
                (score == bestScore && std::abs(i - position) < std::abs(*best - position))) {
                best = i;
                bestScore = score;
            }
        }
        return best && bestScore >= needed ? best : std::nullopt;
    };
    // What was heard fits the text near the reader: that decides, even when it lies behind.
    // Only when nothing near fits may a longer run move the text farther: within the next
    // sentence three words in a row, beyond it four.
    const std::int64_t near = std::min(position + nearWords - 1, last);
    const std::int64_t sentence = std::min(std::max(nearLimit(), near), last);
    // A single heard word is enough when nothing more has been heard yet; otherwise minimumRun
    // applies.
    std::optional<std::int64_t> best = bestIn(first, near, std::min<std::int64_t>(minimumRun, heard.size()));
    if (!best && near < sentence) {
        best = bestIn(near + 1, sentence, sentenceRun);
    }
    if (!best && sentence < last) {
        best = bestIn(sentence + 1, last, farRun);
    }
    // A match at or behind the last spoken word wins the search but moves nothing; the position
    // only goes forward here.
    if (!best || *best + 1 <= position) {
        return std::nullopt;
    }
    position = *best + 1;
    return position;
}

}  // namespace orbly
