#pragma once

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <vector>

namespace orbly {

// What the model writes for one part of a call, or for the merge of several.
struct TranscriptModelNotes {
    struct Item {
        QString text;
        std::optional<QString> owner;
        std::optional<QString> due;
        bool operator==(const Item&) const = default;
    };

    QStringList points;
    QStringList decisions;
    std::vector<Item> actionItems;

    bool operator==(const TranscriptModelNotes&) const = default;
};

// One property of the guided output: its name, its type as written, and the description
// that goes into the generation schema.
struct TranscriptModelSchemaProperty {
    QString name;
    QString type;
    QString description;
    bool optional = false;
};

// The guided output's shape: the notes' properties, then those of one action item.
struct TranscriptModelSchema {
    std::vector<TranscriptModelSchemaProperty> notes;
    std::vector<TranscriptModelSchemaProperty> item;

    static const TranscriptModelSchema& summary();
};

// An on-device language model that answers with guided output. Availability is asked
// afresh on every call from any thread; `respond` blocks and runs off the main thread.
class TranscriptLanguageModel {
public:
    enum class Availability {
        available,
        // No on-device model on this system at all.
        systemTooOld,
        notEnabled,
        notReady,
        // The device cannot run one, or a reason this app does not know.
        notEligible,
    };

    virtual ~TranscriptLanguageModel() = default;
    virtual Availability availability() const = 0;
    // One new session with these instructions and no tools, one response to the prompt in
    // the schema's shape, with the model's default sampling, temperature and length. A
    // failed generation answers the model's own error text.
    virtual std::expected<TranscriptModelNotes, QString> respond(const QString& instructions, const QString& prompt,
                                                                 const TranscriptModelSchema& schema) = 0;
};

// Linux has no on-device language model: never available, never answers.
class NoTranscriptLanguageModel final : public TranscriptLanguageModel {
public:
    Availability availability() const override { return Availability::systemTooOld; }
    std::expected<TranscriptModelNotes, QString> respond(const QString&, const QString&,
                                                         const TranscriptModelSchema&) override {
        return std::unexpected(QStringLiteral("no on-device language model"));
    }
};

}  // namespace orbly
