/*
 * Turns raw recognised text into finished text by passing one token list through a fixed series of
 * stages, and converts the options that switch those stages to and from JSON. `run` builds the
 * language pack, tokenises, applies the enabled stages in order and renders the result. `cleanup`
 * runs between groups of stages, because removing or inserting tokens can leave stray punctuation
 * and breaks behind. Prepared replacements are kept in a cache guarded by a mutex, so repeated
 * runs with the same list and language do not tokenise them again.
 */
#include "kit/dictation/dictation_text_pipeline.h"

#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_request.h"
#include "kit/dictation/dictation_stages.h"
#include "kit/dictation/dictation_transcript.h"

#include <QHash>

#include <mutex>

namespace orbly {

using nlohmann::json;
using nlohmann::ordered_json;
using CallCoding::decodeBool;
using CallCoding::decodeString;

nlohmann::ordered_json DictationReplacement::encode() const {
    ordered_json object = ordered_json::object();
    object["phrase"] = phrase.toStdString();
    object["replacement"] = replacement.toStdString();
    object["caseSensitive"] = caseSensitive;
    return object;
}

std::expected<DictationReplacement, CallCodingError> DictationReplacement::decode(const json& object) {
    auto phrase = decodeString(object, "phrase");
    if (!phrase) {
        return std::unexpected(phrase.error());
    }
    auto replacement = decodeString(object, "replacement");
    if (!replacement) {
        return std::unexpected(replacement.error());
    }
    const auto caseSensitive = decodeBool(object, "caseSensitive");
    if (!caseSensitive) {
        return std::unexpected(caseSensitive.error());
    }
    return DictationReplacement{std::move(*phrase), std::move(*replacement), *caseSensitive};
}

// All three fields enter the hash, so entries that differ only in case sensitivity can be told
// apart.
size_t qHash(const DictationReplacement& replacement, size_t seed) {
    return qHashMulti(seed, replacement.phrase, replacement.replacement, replacement.caseSensitive);
}

nlohmann::ordered_json DictationPipelineOptions::encode() const {
    ordered_json object = ordered_json::object();
    object["spokenCommands"] = spokenCommands;
    object["removeFillers"] = removeFillers;
    object["selfCorrection"] = selfCorrection;
    object["numbers"] = numbers;
    object["toneRules"] = toneRules;
    ordered_json list = ordered_json::array();
    for (const auto& r : replacements) {
        list.push_back(r.encode());
    }
    object["replacements"] = std::move(list);
    ordered_json termList = ordered_json::array();
    for (const auto& term : terms) {
        termList.push_back(term.toStdString());
    }
    object["terms"] = std::move(termList);
    return object;
}

// Strict: a switch or list that cannot be read fails the whole decode with the first error met,
// and no partly filled options are returned.
std::expected<DictationPipelineOptions, CallCodingError> DictationPipelineOptions::decode(const json& object) {
    using Kind = CallCodingError::Kind;
    DictationPipelineOptions options;
    const std::pair<const char*, bool*> switches[] = {{"spokenCommands", &options.spokenCommands},
                                                      {"removeFillers", &options.removeFillers},
                                                      {"selfCorrection", &options.selfCorrection},
                                                      {"numbers", &options.numbers},
                                                      {"toneRules", &options.toneRules}};
    for (const auto& [key, field] : switches) {
        const auto value = decodeBool(object, key);
        if (!value) {
            return std::unexpected(value.error());
        }
        *field = *value;
    }
    // Absent and null both count as missing, any other non-array as a wrong type. The pointer
    // refers into `object`, so nothing is copied.
    const auto list = [&](const char* key) -> std::expected<const json*, CallCodingError> {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            return std::unexpected(CallCodingError{Kind::missing, key});
        }
        if (!it->is_array()) {
            return std::unexpected(CallCodingError{Kind::wrongType, key});
        }
        return &*it;
    };
    const auto replacements = list("replacements");
    if (!replacements) {
        return std::unexpected(replacements.error());
    }
    for (const json& element : **replacements) {
        auto replacement = DictationReplacement::decode(element);
        if (!replacement) {
            return std::unexpected(replacement.error());
        }
        options.replacements.append(std::move(*replacement));
    }
    const auto terms = list("terms");
    if (!terms) {
        return std::unexpected(terms.error());
    }
    for (const json& element : **terms) {
        if (!element.is_string()) {
            return std::unexpected(CallCodingError{Kind::wrongType, "terms"});
        }
        options.terms.append(QString::fromStdString(element.get_ref<const std::string&>()));
    }
    return options;
}

namespace DictationStages {

QSet<QString> softPunctuation() {
    static const QSet<QString> set{",", ".", ";", ":"};
    return set;
}

namespace {

// Ranks marks for `cleanup`, which keeps the stronger of two neighbours. The checks run from
// strongest to weakest, so a mixed mark such as "?." counts as 6, not 5. A mark with none of these
// characters gets 0 and never replaces another.
int strength(const QString& mark) {
    if (mark.contains(u'?') || mark.contains(u'!')) {
        return 6;
    }
    if (mark.contains(u'.')) {
        return 5;
    }
    if (mark.contains(u'\u2026')) {
        return 4;
    }
    if (mark.contains(u':')) {
        return 3;
    }
    if (mark.contains(u';')) {
        return 2;
    }
    if (mark.contains(u',')) {
        return 1;
    }
    return 0;
}

}  // namespace

DictationTokens cleanup(const DictationTokens& tokens) {
    using Kind = DictationToken::Kind;
    const QSet<QString> dashes = DictationToken::dashes();
    DictationTokens out;
    out.reserve(tokens.size());
    for (const DictationToken& token : tokens) {
        if (token.kind == Kind::lineBreak) {
            if (out.isEmpty()) {
                continue;
            }
            // A marker directly followed by a break is an empty list item and is removed. The
            // breaks around it then merge: word, break of 1, marker, break of 2 becomes word,
            // break of 2.
            if (out.back().kind == Kind::listMarker) {
                out.removeLast();
                if (!out.isEmpty() && out.back().kind == Kind::lineBreak) {
                    out.back().count = std::max(out.back().count, token.count);
                } else if (!out.isEmpty()) {
                    out.append(token);
                }
            } else if (out.back().kind == Kind::lineBreak) {
                // The larger count wins instead of the sum, so breaks of 1 and 2 give 2, not 3.
                out.back().count = std::max(out.back().count, token.count);
            } else {
                out.append(token);
            }
        } else if (token.kind == Kind::punct) {
            // Dashes are dropped only at the very start; elsewhere they stay, even after a line
            // break or next to another mark.
            if (dashes.contains(token.text)) {
                if (!out.isEmpty()) {
                    out.append(token);
                }
                continue;
            }
            if (out.isEmpty()) {
                continue;
            }
            const DictationToken& last = out.back();
            switch (last.kind) {
            case Kind::open:
            case Kind::lineBreak:
            // Other punctuation has nothing to close after an opening mark, a break or a list
            // marker, so it is dropped.
            case Kind::listMarker: break;
            case Kind::word:
            case Kind::close: out.append(token); break;
            case Kind::punct:
                if (dashes.contains(last.text)) {
                    // The strength contest is only between marks that are not dashes. There ","
                    // then "." leaves ".", while "." then "," also leaves ".", and on a tie the
                    // first one stays.
                    out.append(token);
                } else if (strength(token.text) > strength(last.text)) {
                    out.back() = token;
                }
                break;
            }
        } else {
            out.append(token);
        }
    }
    // A loop, because removing a final marker can expose the break before it. Trailing punctuation
    // stays.
    while (!out.isEmpty() && (out.back().kind == Kind::lineBreak || out.back().kind == Kind::listMarker)) {
        out.removeLast();
    }
    return out;
}

}  // namespace DictationStages

struct DictationTextPipeline::ReplacementCache {
    std::mutex mutex;
    QList<DictationReplacement> source;  // shares its data with the options it was made from
    std::shared_ptr<const DictationStages::PreparedReplacements> prepared;

    std::shared_ptr<const DictationStages::PreparedReplacements> get(const QList<DictationReplacement>& replacements,
                                                                     const DictationLanguagePack& pack) {
        const std::lock_guard lock(mutex);
        // `isSharedWith` compares storage, not contents, which makes the check cheap; an equal
        // list with its own storage is prepared again. Holding `source` keeps that storage alive
        // and makes any edit of the options' list detach, so a changed list cannot pass for the
        // old one. The language counts too, since tokenising depends on it.
        if (!prepared || !source.isSharedWith(replacements) || prepared->languageCode != pack.code) {
            prepared = std::make_shared<const DictationStages::PreparedReplacements>(
                DictationStages::prepareReplacements(replacements, pack));
            source = replacements;
        }
        // Handing out shared ownership lets a caller finish with its prepared set even if another
        // thread replaces it in the cache meanwhile.
        return prepared;
    }
};

DictationTextPipeline::DictationTextPipeline(DictationPipelineOptions options)
    : options(std::move(options)), replacementCache_(std::make_shared<ReplacementCache>()) {}

QString DictationTextPipeline::run(const QString& text, const DictationLocale& locale, DictationMode mode,
                                   bool speechDetected) const {
    if (!speechDetected) {
        return {};
    }
    const DictationLanguagePack pack(locale);
    // With tone rules off the tone stage still runs below, only with the neutral rules.
    const DictationToneRules rules = options.toneRules ? DictationToneRules::forMode(mode) : DictationToneRules::neutral();
    DictationTokens tokens = DictationToken::tokenize(text, pack);
    if (tokens.isEmpty()) {
        return {};
    }
    namespace S = DictationStages;
    if (options.removeFillers) {
        tokens = S::removeFillers(tokens, pack);
    }
    if (options.spokenCommands) {
        tokens = S::applyCommands(tokens, pack);
    }
    if (options.removeFillers) {
        // Repetitions are collapsed first, so the clause filler stage sees each repeated run
        // already reduced.
        tokens = S::removeClauseFillers(S::collapseRepetitions(tokens, pack), pack);
    }
    // Self-correction below then works on merged punctuation and breaks, not on the leftovers of
    // removed words.
    tokens = S::cleanup(tokens);
    if (options.selfCorrection) {
        // Starts unsettled so that the body runs at least once. Each call makes at most one
        // correction in place and says where the next scan begins, until it reports that it is
        // settled.
        for (S::CorrectionStep step{0, false}; !step.settled;) {
            step = S::correctOnce(tokens, step.next, pack);
        }
    }
    if (!options.replacements.isEmpty()) {
        tokens = S::applyReplacements(tokens, *replacementCache_->get(options.replacements, pack));
    }
    // Terms come after replacements, so they also see the words that a replacement wrote.
    if (!options.terms.isEmpty()) {
        tokens = S::applyTerms(tokens, options.terms);
    }
    if (options.numbers) {
        tokens = S::convertNumbers(tokens, pack);
    }
    tokens = S::cleanup(tokens);
    // The tone stage gets a cleaned list and may add or drop tokens itself, hence a cleanup on
    // both sides of it.
    tokens = S::cleanup(S::applyTone(tokens, rules, pack));
    return DictationToken::render(tokens);
}

QString DictationTextPipeline::run(const DictationTranscript& transcript, const DictationRequest& request,
                                   bool speechDetected) const {
    return run(transcript.finalText(), request.locale, request.mode, speechDetected);
}

}  // namespace orbly
