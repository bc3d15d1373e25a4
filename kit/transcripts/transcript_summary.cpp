/*
 * Cuts the final turns of a call into pieces small enough for a model, words the prompts, and then
 * checks the model's answer against the same turns. Chunking labels each line with its speaker and
 * leans on the text splitter for long turns; the chunk texts and the notes made from them fit the
 * two prompt builders. The check reduces the transcript to a set of tokens and a set of digit
 * runs, and drops or trims whatever these do not support. The functions share no changing state,
 * so the same turns should go to both halves.
 */
#include "kit/transcripts/transcript_summary.h"

#include "kit/calls/markdown_lines.h"
#include "kit/foundation/qstring_text.h"
#include "kit/transcripts/transcript_assembler.h"

#include <algorithm>

namespace orbly {

namespace {

// A label counts only for the call side: a `you` turn reads "You" even if it carries one.
QString prefix(const TranscriptTurn& turn) {
    if (turn.speaker == TranscriptSpeaker::you) {
        return QStringLiteral("You");
    }
    if (turn.speakerLabel) {
        return QStringLiteral("Call (") + *turn.speakerLabel + u')';
    }
    return QStringLiteral("Call");
}

// Candidate items go through the same tokenizer, so both sides are compared on equal terms.
QSet<QString> tokenSet(const QString& text) {
    const QStringList tokens = TranscriptAssembler::tokens(text);
    return QSet<QString>(tokens.begin(), tokens.end());
}

// Words of two or three characters are left out of the grounding ratio, as they turn up in nearly
// any transcript. A single character counts only when its first code point can stand as a word by
// itself.
bool isContentWord(const QString& token) {
    const qsizetype length = text::graphemeCount(token);
    if (length > 3) {
        return true;
    }
    qsizetype index = 0;
    return length == 1 && TranscriptAssembler::standsAlone(text::nextCodePoint(token, index));
}

// Takes a whole grapheme, so a digit carrying a combining mark is longer than one unit and does
// not count.
bool isAsciiDigit(QStringView character) {
    return character.size() == 1 && character[0] >= u'0' && character[0] <= u'9';
}

}  // namespace

namespace TranscriptSummaryPlan {

std::vector<TranscriptChunk> chunks(const std::vector<TranscriptTurn>& turns, qsizetype maxChars, double maxSecs) {
    std::vector<TranscriptChunk> result;
    QStringList lines;
    qsizetype length = 0;
    double start = 0;
    double end = 0;
    // `start` and `end` need no reset, since the next line appended sets both.
    const auto close = [&] {
        result.push_back({start, end, lines.join(u'\n')});
        lines.clear();
        length = 0;
    };
    for (const TranscriptTurn& turn : turns) {
        if (!turn.isFinal) {
            continue;
        }
        const QString head = prefix(turn);
        // The 2 is for ": ", so a "You" line with 5000 allowed gets pieces of up to 4995. The
        // floor of 40 keeps a long label or a small `maxChars` from shredding the text; a line may
        // then exceed `maxChars`.
        const qsizetype limit = std::max<qsizetype>(maxChars - text::graphemeCount(head) - 2, 40);
        for (const QString& piece : splitText(turn.text, limit)) {
            const QString line = head + QStringLiteral(": ") + piece;
            const qsizetype lineLength = text::graphemeCount(line);
            // The check for an empty chunk lets a line that is too long by itself still go in, and
            // avoids empty chunks. Times are those of the whole turn, so when one turn lasts
            // longer than `maxSecs`, each of its pieces gets its own chunk.
            if (!lines.isEmpty() && (length + lineLength + 1 > maxChars || turn.end - start > maxSecs)) {
                close();
            }
            if (lines.isEmpty()) {
                start = turn.start;
            }
            lines.append(line);
            // The extra 1 stands for the line feed that joins the lines.
            length += lineLength + 1;
            end = turn.end;
        }
    }
    if (!lines.isEmpty()) {
        close();
    }
    return result;
}

QStringList splitText(const QString& text, qsizetype limit) {
    // With a limit of 0 the cutting loop below would never advance.
    limit = std::max<qsizetype>(limit, 1);
    if (text::graphemeCount(text) <= limit) {
        return {text};
    }
    QStringList pieces;
    QString current;
    qsizetype currentLength = 0;
    // From here on runs of spaces shrink to one; a text that fits was returned untouched above.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList characters = text::graphemes(word);
        const qsizetype wordLength = characters.size();
        if (currentLength > 0 && currentLength + 1 + wordLength > limit) {
            pieces.append(current);
            current.clear();
            currentLength = 0;
        }
        if (wordLength > limit) {
            qsizetype at = 0;
            // Stops while 1 to `limit` characters remain, so the tail can share a piece with the
            // next words. With limit 5, "abcdefg hi j" gives "abcde", "fg hi" and "j".
            while (wordLength - at > limit) {
                pieces.append(characters.mid(at, limit).join(QString()));
                at += limit;
            }
            current = characters.mid(at).join(QString());
            currentLength = wordLength - at;
        } else {
            if (currentLength > 0) {
                current.append(u' ');
                ++currentLength;
            }
            current.append(word);
            currentLength += wordLength;
        }
    }
    if (currentLength > 0) {
        pieces.append(current);
    }
    return pieces;
}

QString instructions() {
    return QStringLiteral(
        "You summarise a call transcript for the person who took it (\"You\"). Use only what the transcript says. "
        "Never invent names, numbers, dates or commitments. Write in the transcript's language. Be brief.");
}

QString chunkPrompt(const QString& chunkText, qsizetype index, qsizetype count) {
    // `index` counts from 0. The chunk is appended after the arg() calls, so a "%1" spoken in the
    // call is not taken for a placeholder.
    return QStringLiteral("Part %1 of %2 of a call transcript. List the key points, any decisions, and any action "
                          "items (with the owner and due date only if they were said).\n\n")
               .arg(index + 1)
               .arg(count) +
           chunkText;
}

QString mergePrompt(const QStringList& notes) {
    QStringList parts;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        parts.append(QStringLiteral("Part %1:\n").arg(i + 1) + notes[i]);
    }
    return QStringLiteral("Notes from consecutive parts of one call. Merge them into: up to 6 overview bullets, the "
                          "decisions, and the action items. Drop duplicates.\n\n") +
           parts.join(QStringLiteral("\n\n"));
}

}  // namespace TranscriptSummaryPlan

namespace TranscriptSummaryPower {

bool allowsSummary(bool onACPower, std::optional<int> batteryLevel) {
    // On battery, exactly 30 is refused and 31 passes.
    return onACPower || !batteryLevel || *batteryLevel > 30;
}

}  // namespace TranscriptSummaryPower

namespace TranscriptSummaryGuard {

const QSet<QString>& selfOwners() {
    static const QSet<QString> owners{QStringLiteral("you"), QStringLiteral("me"), QStringLiteral("i")};
    return owners;
}

bool isGrounded(const QString& input, const QSet<QString>& numbers, const QSet<QString>& tokens) {
    const QString text = text::trimmed(input);
    if (text.isEmpty() || text::graphemeCount(text) > maxItemCharacters) {
        return false;
    }
    // One number the transcript lacks rejects the whole item, however well its words match.
    if (!isSubset(digitRuns(text), numbers)) {
        return false;
    }
    qsizetype words = 0;
    qsizetype found = 0;
    for (const QString& token : TranscriptAssembler::tokens(text)) {
        if (isContentWord(token)) {
            ++words;
            found += tokens.contains(token) ? 1 : 0;
        }
    }
    // An item without content words is rejected, which also avoids dividing by zero. Two of five
    // words found is just enough (0.4); one of three is not.
    return words > 0 && static_cast<double>(found) / static_cast<double>(words) >= 0.4;
}

bool isOwnerGrounded(const std::optional<QString>& owner, const QSet<QString>& tokens) {
    if (!owner) {
        return true;
    }
    const QString trimmed = MarkdownLines::trimmedHorizontally(*owner).toString();
    if (trimmed.isEmpty() || selfOwners().contains(text::lowercased(trimmed))) {
        return true;
    }
    const QStringList ownerTokens = TranscriptAssembler::tokens(trimmed);
    return std::all_of(ownerTokens.begin(), ownerTokens.end(),
                       [&](const QString& token) { return tokens.contains(token); });
}

// Separators end a run: "1,500" gives "1" and "500", which a transcript with "1500" does not
// support.
QSet<QString> digitRuns(const QString& text) {
    QSet<QString> runs;
    QString run;
    for (const QString& character : text::graphemes(text)) {
        if (isAsciiDigit(character)) {
            run.append(character);
        } else if (!run.isEmpty()) {
            runs.insert(run);
            run.clear();
        }
    }
    // A run that reaches the end of the text has no following character to close it.
    if (!run.isEmpty()) {
        runs.insert(run);
    }
    return runs;
}

// The empty set is a subset of any other, so an item without digits passes the number check.
bool isSubset(const QSet<QString>& a, const QSet<QString>& b) {
    if (a.size() > b.size()) {
        return false;
    }
    return std::all_of(a.begin(), a.end(), [&](const QString& item) { return b.contains(item); });
}

QStringList unique(const QStringList& items) {
    QSet<QString> seen;
    QStringList kept;
    for (const QString& item : items) {
        const QString key = MarkdownLines::trimmedHorizontally(text::lowercased(item)).toString();
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(item);
        }
    }
    return kept;
}

TranscriptSummary summary(const TranscriptSummary& candidate, const std::vector<TranscriptTurn>& turns) {
    // Only spoken text counts as evidence: speaker labels and partial turns stay out.
    QStringList texts;
    for (const TranscriptTurn& turn : turns) {
        if (turn.isFinal) {
            texts.append(turn.text);
        }
    }
    // The space keeps digits of neighbouring turns apart; "20" and "24" must not become "2024".
    const QString transcript = texts.join(u' ');
    const QSet<QString> tokens = tokenSet(transcript);
    const QSet<QString> numbers = digitRuns(transcript);

    const auto grounded = [&](const QStringList& items, qsizetype limit) {
        QStringList kept;
        for (const QString& item : items) {
            if (isGrounded(item, numbers, tokens)) {
                kept.append(item);
            }
        }
        // Duplicates go before the cut, so they do not use up places under the limit.
        return unique(kept).mid(0, limit);
    };

    TranscriptSummary result = candidate;
    result.overview = grounded(candidate.overview, maxOverview);
    result.decisions = grounded(candidate.decisions, maxDecisions);
    result.actionItems.clear();
    QSet<QString> keptTexts;
    for (TranscriptActionItem item : candidate.actionItems) {
        if (!isGrounded(item.text, numbers, tokens)) {
            continue;
        }
        // Lower-cased but not trimmed: items apart only by surrounding spaces both stay.
        const QString key = text::lowercased(item.text);
        if (keptTexts.contains(key)) {
            continue;
        }
        // Recorded before owner and due date are checked, so the first item with a text wins even
        // if a later twin has a better supported owner.
        keptTexts.insert(key);
        if (!isOwnerGrounded(item.owner, tokens)) {
            // An unsupported owner or due date costs the item only that field; the task itself
            // stays.
            item.owner.reset();
        }
        if (item.due) {
            const QStringList dueTokens = TranscriptAssembler::tokens(*item.due);
            // Digit runs count as well, so a due token "15" stands when the transcript says
            // "15th".
            if (!std::all_of(dueTokens.begin(), dueTokens.end(), [&](const QString& token) {
                    return tokens.contains(token) || numbers.contains(token);
                })) {
                item.due.reset();
            }
        }
        result.actionItems.push_back(std::move(item));
    }
    if (static_cast<qsizetype>(result.actionItems.size()) > maxActionItems) {
        result.actionItems.resize(static_cast<std::size_t>(maxActionItems));
    }
    return result;
}

}  // namespace TranscriptSummaryGuard

}  // namespace orbly
