/*
 * Replaces spelled-out numbers in a token list with digit tokens, using the number words of a
 * language pack. convertNumbers splits hyphenated tens, then walks from left to right and asks
 * convertNumberAt at each position it reaches. That function tries a numeral before a percent
 * word, then a year, then a cardinal with an optional decimal part and percent sign. The two
 * parsers return a value with the index just past the last token used, from which the count to
 * skip is worked out. Nothing is kept between calls.
 */
#include "kit/dictation/dictation_stages.h"

#include "kit/foundation/qstring_text.h"

namespace orbly::DictationStages {

namespace {

// Past the end or on a token that is not a word the result is empty. Unlike isWordAt there is no
// lower bound check, so `at` must not be negative.
QString lowerWordAt(const DictationTokens& tokens, qsizetype at) {
    return at < tokens.size() && tokens[at].isWord() ? text::lowercased(tokens[at].text) : QString();
}

bool isWordAt(const DictationTokens& tokens, qsizetype at) {
    return at >= 0 && at < tokens.size() && tokens[at].isWord();
}

std::optional<std::int64_t> smallValue(const DictationNumberWords& words, const QString& w) {
    const auto it = words.small.constFind(w);
    return it == words.small.cend() ? std::nullopt : std::optional<std::int64_t>(*it);
}

std::optional<std::int64_t> tensValue(const DictationNumberWords& words, const QString& w) {
    const auto it = words.tens.constFind(w);
    return it == words.tens.cend() ? std::nullopt : std::optional<std::int64_t>(*it);
}

// Reads one number word between `from` and 9. Decimal places accept zero; parseYear passes 1, so
// "twenty twenty zero" ends as 2020 and leaves "zero" in the text.
std::optional<std::int64_t> digitAt(const DictationTokens& tokens, qsizetype at, const DictationNumberWords& words,
                                    std::int64_t from = 0) {
    if (!isWordAt(tokens, at)) {
        return std::nullopt;
    }
    const auto v = smallValue(words, lowerWordAt(tokens, at));
    return v && *v >= from && *v <= 9 ? v : std::nullopt;
}

}  // namespace

// Accepts "3.5" and "1,000" but not ".5" or "5.", as both ends must be ASCII digits. How the
// separators inside are placed is not checked.
bool isNumeral(QStringView textValue) {
    if (textValue.isEmpty()) {
        return false;
    }
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!digit(textValue.front()) || !digit(textValue.back())) {
        return false;
    }
    return std::all_of(textValue.begin(), textValue.end(),
                       [&](QChar c) { return digit(c) || c == u'.' || c == u','; });
}

DictationTokens splitHyphenatedNumbers(const DictationTokens& tokens, const DictationNumberWords& numberWords) {
    DictationTokens out;
    out.reserve(tokens.size());
    for (const DictationToken& token : tokens) {
        if (token.isWord() && token.text.contains(u'-')) {
            const QStringList pieces = token.text.split(u'-', Qt::SkipEmptyParts);
            // A tens word with a unit from 1 to 9 is split, so "twenty-five" becomes two tokens in
            // their original letter case; "well-known" and the three-piece "twenty-five-year" stay
            // whole.
            if (pieces.size() == 2 && numberWords.tens.contains(text::lowercased(pieces[0]))) {
                const auto unit = smallValue(numberWords, text::lowercased(pieces[1]));
                if (unit && *unit >= 1 && *unit <= 9) {
                    out.append(DictationToken::word(pieces[0]));
                    out.append(DictationToken::word(pieces[1]));
                    continue;
                }
            }
        }
        out.append(token);
    }
    return out;
}

// Reads years spoken in two halves: "nineteen eighty four" is 1900 + 80 + 4 and "twenty fifteen"
// is 2000 + 15. Languages with compounds are left out, and at least two words are needed.
std::optional<std::pair<std::int64_t, qsizetype>> parseYear(const DictationTokens& tokens, qsizetype start,
                                                            const DictationNumberWords& words) {
    if (words.compounds || !isWordAt(tokens, start) || start + 1 >= tokens.size()) {
        return std::nullopt;
    }
    const QString w = lowerWordAt(tokens, start);
    std::int64_t base = 0;
    // An empty optional compares unequal to a number, so a word missing from the table falls
    // through.
    if (smallValue(words, w) == 19) {
        base = 1900;
    } else if (tensValue(words, w) == 20) {
        base = 2000;
    } else {
        return std::nullopt;
    }
    if (!isWordAt(tokens, start + 1)) {
        return std::nullopt;
    }
    const QString x = lowerWordAt(tokens, start + 1);
    // "nineteen oh five" gives 1905. The zero word needs a digit from 1 to 9 after it.
    if (words.zeroInYears.contains(x)) {
        if (const auto u = digitAt(tokens, start + 2, words, 1)) {
            return std::pair{base + *u, start + 3};
        }
    }
    if (const auto t = tensValue(words, x)) {
        if (const auto u = digitAt(tokens, start + 2, words, 1)) {
            return std::pair{base + *t + *u, start + 3};
        }
        return std::pair{base + *t, start + 2};
    }
    // Units are left out here so that "twenty five" is no year and reaches parseCardinal as 25.
    if (const auto s = smallValue(words, x); s && *s >= 10 && *s <= 19) {
        return std::pair{base + *s, start + 2};
    }
    return std::nullopt;
}

// Reads the longest run of words that forms one number. `current` gathers the group before the
// next scale word, `total` holds the groups already closed, and `last` decides which kind of word
// may follow. "two thousand three hundred and five" takes current to 2, total to 2000, then
// current to 3, 300 and 305, which gives 2305.
std::optional<std::pair<std::int64_t, qsizetype>> parseCardinal(const DictationTokens& tokens, qsizetype start,
                                                                const DictationNumberWords& words) {
    enum class Last { none, unit, teen, tens, hundred, scale };
    std::int64_t total = 0;
    std::int64_t current = 0;
    Last last = Last::none;
    bool seen = false;
    qsizetype p = start;
    qsizetype joinerAt = -1;  // a joiner skipped just before p
    qsizetype consumed = 0;
    const auto isUnitTeenTensOrCompound = [&](const QString& w) {
        if (words.hundred.contains(w) || words.scales.contains(w)) {
            return false;
        }
        return smallValue(words, w) || tensValue(words, w) || (words.compounds && words.compoundValue(w));
    };
    // Refusal of the word at p: end there, or before a joiner that led to it.
    const auto endHere = [&]() -> std::optional<std::pair<std::int64_t, qsizetype>> {
        if (!seen) {
            return std::nullopt;
        }
        // A joiner whose next word was refused stays in the text: "zwei hundert und
        // fünfundzwanzig" ends before "und" with 200, as a compound may not follow a hundred.
        const qsizetype end = joinerAt >= 0 ? joinerAt : p;
        // "hundred" by itself stays a word, while "hundred five" is 105.
        if (end - start == 1 && consumed == 1) {
            const QString only = lowerWordAt(tokens, start);
            if (words.hundred.contains(only) || words.scales.contains(only)) {
                return std::nullopt;
            }
        }
        return std::pair{total + current, end};
    };
    for (; p < tokens.size(); ++p) {
        if (!tokens[p].isWord()) {
            break;
        }
        const QString w = text::lowercased(tokens[p].text);
        if (words.joiners.contains(w)) {
            if (!seen) {
                return std::nullopt;
            }
            // A joiner counts only after a hundred or a scale and before a word that can fill the
            // group, so "five and six" ends at "and" with 5.
            if ((last == Last::hundred || last == Last::scale) && joinerAt < 0 && isWordAt(tokens, p + 1) &&
                isUnitTeenTensOrCompound(lowerWordAt(tokens, p + 1))) {
                joinerAt = p;
                continue;
            }
            break;
        }
        bool allowed = false;
        if (const auto v = smallValue(words, w)) {
            // A unit may follow tens ("twenty five") but not another unit, so "five six" ends
            // after "five".
            if (*v <= 9) {
                allowed = last == Last::none || last == Last::tens || last == Last::hundred || last == Last::scale;
                if (allowed) {
                    current += *v;
                    last = Last::unit;
                }
            } else {
                allowed = last == Last::none || last == Last::hundred || last == Last::scale;
                if (allowed) {
                    current += *v;
                    last = Last::teen;
                }
            }
        } else if (const auto t = tensValue(words, w)) {
            allowed = last == Last::none || last == Last::hundred || last == Last::scale;
            if (allowed) {
                current += *t;
                last = Last::tens;
            }
        } else if (words.hundred.contains(w)) {
            allowed = last == Last::unit || last == Last::none;
            if (allowed) {
                // A hundred at the start has nothing before it and counts as one hundred. The
                // multiplier may have two digits: "twenty five hundred" is 25 * 100 = 2500.
                current = std::max<std::int64_t>(current, 1) * 100;
                last = Last::hundred;
            }
        } else if (const auto s = words.scales.constFind(w); s != words.scales.cend()) {
            // A scale word cannot open a number; it needs a group to multiply.
            if (!seen) {
                return std::nullopt;
            }
            // The scale closes the group: "two million three thousand" adds 2 * 1000000, then 3 *
            // 1000. Two scale words in a row, or a group of zero, are refused.
            std::int64_t product = 0;
            std::int64_t sum = 0;
            // Long runs of scale words could otherwise overflow; the number ends there instead.
            allowed = last != Last::scale && current != 0 && !__builtin_mul_overflow(current, *s, &product) &&
                      !__builtin_add_overflow(total, product, &sum);
            if (allowed) {
                total = sum;
                current = 0;
                last = Last::scale;
            }
        } else {
            if (!words.compounds) {
                break;
            }
            const auto c = words.compoundValue(w);
            if (c && (last == Last::none || last == Last::scale)) {
                // A compound below 1000 fills a group that a scale may still multiply:
                // "fünfundzwanzig tausend" is 25000. A larger one, such as "zweitausend", already
                // contains its scale, so it goes into `total` and is accepted only as the first
                // word.
                if (*c < 1000) {
                    current += *c;
                    last = Last::tens;
                    allowed = true;
                } else if (last == Last::none) {
                    total += *c;
                    last = Last::scale;
                    allowed = true;
                }
            }
        }
        if (!allowed) {
            return endHere();
        }
        seen = true;
        // The word after the joiner was accepted, so the joiner is now part of the number and the
        // end no longer backs up to it.
        joinerAt = -1;
        ++consumed;
    }
    // A joiner is never left dangling at the end.
    return endHere();
}

// Gives the replacement tokens and how many tokens they stand for, or nothing when the word at
// `start` should stay as it is.
std::optional<NumberConversion> convertNumberAt(const DictationTokens& tokens, qsizetype start,
                                                const DictationNumberWords& words, const DictationLanguagePack& pack) {
    if (!isWordAt(tokens, start)) {
        return std::nullopt;
    }
    const QString w = lowerWordAt(tokens, start);
    const QString percent = pack.percentSeparator + u'%';
    if (isNumeral(w) && isWordAt(tokens, start + 1) && words.percentWords.contains(lowerWordAt(tokens, start + 1))) {
        return NumberConversion{{DictationToken::word(w + percent)}, 2};
    }
    const bool numberWord = words.small.contains(w) || words.tens.contains(w) || words.scales.contains(w) ||
                            words.hundred.contains(w) || (words.compounds && words.compoundValue(w));
    if (!numberWord) {
        return std::nullopt;
    }
    // `end` is the index just past the number, so `end - start` tokens are consumed, plus one or
    // two for the percent words. The two-word form is looked up with a space between the words, as
    // in "per cent".
    const auto withPercent = [&](QString digits, qsizetype end,
                                 bool lone) -> std::optional<NumberConversion> {
        if (isWordAt(tokens, end) && words.percentWords.contains(lowerWordAt(tokens, end))) {
            return NumberConversion{{DictationToken::word(digits + percent)}, end - start + 1};
        }
        if (isWordAt(tokens, end) && isWordAt(tokens, end + 1) &&
            words.percentWords.contains(lowerWordAt(tokens, end) + u' ' + lowerWordAt(tokens, end + 1))) {
            return NumberConversion{{DictationToken::word(digits + percent)}, end - start + 2};
        }
        // A lone single digit stays a word: "five" is left alone, but "five percent" has already
        // returned as a percentage.
        if (lone) {
            return std::nullopt;
        }
        return NumberConversion{{DictationToken::word(digits)}, end - start};
    };
    // The year must be tried first: as a cardinal, "nineteen eighty four" would end after
    // "nineteen" and give 19 and 84.
    if (const auto year = parseYear(tokens, start, words)) {
        return withPercent(QString::number(year->first), year->second, false);
    }
    const auto cardinal = parseCardinal(tokens, start, words);
    if (!cardinal) {
        return std::nullopt;
    }
    auto [value, end] = *cardinal;
    // A number ending in a scale of a million or more stays in words: "two million" is kept, "two
    // thousand" becomes 2000 and "two million five" becomes 2000005. parseCardinal uses at least
    // one token, so `end - 1` is not before `start`.
    if (const auto s = words.scales.constFind(lowerWordAt(tokens, end - 1)); s != words.scales.cend() && *s > 999999) {
        return std::nullopt;
    }
    QString digits = QString::number(value);
    bool lone = value <= 9 && end - start == 1;
    if (isWordAt(tokens, end) && words.decimalWords.contains(lowerWordAt(tokens, end))) {
        QString fraction;
        qsizetype k = end + 1;
        // Decimal places are read digit by digit: "three point one four" gives the fraction "14".
        // "point twenty" gives none, and the decimal word then stays in the text.
        while (const auto d = digitAt(tokens, k, words)) {
            fraction += QString::number(*d);
            ++k;
        }
        if (!fraction.isEmpty()) {
            digits += pack.decimalSeparator + fraction;
            end = k;
            // With a fraction even a single digit is worth writing as a numeral, so "three point
            // five" is converted.
            lone = false;
        }
    }
    return withPercent(digits, end, lone);
}

DictationTokens convertNumbers(const DictationTokens& tokens, const DictationLanguagePack& pack) {
    if (!pack.numbers) {
        return tokens;
    }
    const DictationNumberWords& words = *pack.numbers;
    // Splitting first lets parseYear see "nineteen eighty-four" as the three words it needs for
    // 1984.
    const DictationTokens split = splitHyphenatedNumbers(tokens, words);
    DictationTokens out;
    out.reserve(split.size());
    qsizetype i = 0;
    while (i < split.size()) {
        if (auto conversion = convertNumberAt(split, i, words, pack)) {
            out.append(conversion->replacement);
            // Advancing by at least one token guarantees that the loop ends.
            i += std::max<qsizetype>(conversion->consumed, 1);
        } else {
            out.append(split[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace orbly::DictationStages
