#pragma once

#include "kit/calls/call_context.h"
#include "kit/dictation/app_category.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

namespace orbly {

class DictationLocale;
struct DictationRequest;
struct DictationTranscript;

// One user replacement: what is said and what is written instead.
struct DictationReplacement {
    QString phrase;
    QString replacement;
    bool caseSensitive = false;

    // Keys "phrase", "replacement", "caseSensitive", in this order; all required.
    nlohmann::ordered_json encode() const;
    static std::expected<DictationReplacement, CallCodingError> decode(const nlohmann::json& object);

    bool operator==(const DictationReplacement&) const = default;
};

size_t qHash(const DictationReplacement& replacement, size_t seed = 0);

// The switches of one pipeline.
struct DictationPipelineOptions {
    bool spokenCommands = false;
    bool removeFillers = false;
    bool selfCorrection = false;
    bool numbers = false;
    bool toneRules = false;
    QList<DictationReplacement> replacements;
    QStringList terms;

    // Every switch off, both lists empty.
    static DictationPipelineOptions none() { return {}; }

    // Keys in declaration order; every key is required when reading.
    nlohmann::ordered_json encode() const;
    static std::expected<DictationPipelineOptions, CallCodingError> decode(const nlohmann::json& object);

    bool operator==(const DictationPipelineOptions&) const = default;
};

// The recogniser's raw words in, finished text out, by deterministic rules.
struct DictationTextPipeline {
    DictationPipelineOptions options;

    explicit DictationTextPipeline(DictationPipelineOptions options = {});

    // Pure: the same inputs always give the same text. No speech gives "".
    QString run(const QString& text, const DictationLocale& locale, DictationMode mode, bool speechDetected) const;
    QString run(const DictationTranscript& transcript, const DictationRequest& request, bool speechDetected) const;

    // The replacements are tokenised for a language the first time a run needs them and
    // kept for the later runs of this pipeline and its copies (a run's final segments);
    // a changed list or language prepares them again.
    struct ReplacementCache;

private:
    std::shared_ptr<ReplacementCache> replacementCache_;
};

}  // namespace orbly
