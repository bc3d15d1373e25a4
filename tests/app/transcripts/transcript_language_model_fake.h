#pragma once

#include "app/transcripts/transcript_language_model.h"

#include <deque>
#include <mutex>

namespace orbly::testing {

// A language model that answers from a list the test fills (the last answer repeats) and
// remembers every session it was asked to open.
class FakeLanguageModel final : public TranscriptLanguageModel {
public:
    struct Session {
        QString instructions;
        QString prompt;
    };

    Availability availability() const override { return available; }
    std::expected<TranscriptModelNotes, QString> respond(const QString& instructions, const QString& prompt,
                                                         const TranscriptModelSchema&) override {
        std::lock_guard lock(mutex_);
        sessions.push_back({instructions, prompt});
        if (error) {
            return std::unexpected(*error);
        }
        if (answers.empty()) {
            return TranscriptModelNotes{};
        }
        TranscriptModelNotes answer = answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        return answer;
    }

    Availability available = Availability::available;
    std::deque<TranscriptModelNotes> answers;
    std::optional<QString> error;
    std::vector<Session> sessions;

private:
    std::mutex mutex_;
};

}  // namespace orbly::testing
