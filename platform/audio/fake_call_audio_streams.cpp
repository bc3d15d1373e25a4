/*
 * Plays the part of the sound server for call audio: opening a stream checks the test's tables,
 * files the callbacks under a fresh id in `streams_` and hands back an object whose destructor
 * takes the entry out again. deliver() and fail() look an entry up by that id and run its callback
 * on the calling thread. `mutex_` guards the stream table and the id counter, not the public
 * tables, and is released before a callback runs.
 */
#include "platform/audio/fake_call_audio_streams.h"

#include <algorithm>

namespace orbly::platform {

struct FakeCallAudioStreams::Stream {
    Opened opened;
    Handler handler;
    Failed failed;
    // Set under the owner's mutex by the first fail(), so that the failure is reported once
    // however often it is asked for.
    bool failedReported = false;
};

class FakeRecordStream final : public CallAudioRecordStream {
public:
    FakeRecordStream(FakeCallAudioStreams& owner, int id) : owner_(owner), id_(id) {}
    // Closing is dropping: the entry leaves the table here, through a plain reference, so the
    // owner has to outlive the streams it opened.
    ~FakeRecordStream() override { owner_.closed(id_); }

private:
    FakeCallAudioStreams& owner_;
    int id_;
};

FakeCallAudioStreams::~FakeCallAudioStreams() = default;

std::optional<std::vector<CallAudioStreams::SinkInput>> FakeCallAudioStreams::sinkInputs() {
    if (!serverAnswers) {
        return std::nullopt;
    }
    return inputs;
}

CallAudioStreams::Result<std::unique_ptr<CallAudioRecordStream>> FakeCallAudioStreams::recordSinkInput(
    std::uint32_t sinkInput, AudioFormat format, std::int64_t fragmentFrames, Handler handler, Failed failed) {
    // A refusal set by the test comes first and wins even for a sink-input that is not in the
    // table or a server that does not answer.
    if (const auto refused = sinkInputFailures.find(sinkInput); refused != sinkInputFailures.end()) {
        return std::unexpected(refused->second);
    }
    const bool exists = std::ranges::any_of(inputs, [sinkInput](const SinkInput& in) { return in.index == sinkInput; });
    if (!serverAnswers || !exists) {
        return std::unexpected(5);  // no such entity
    }
    std::lock_guard guard(mutex_);
    const int id = next_++;
    streams_[id] = std::make_shared<Stream>(Stream{{id, sinkInput, format, fragmentFrames, {}}, std::move(handler),
                                                   std::move(failed)});
    return std::make_unique<FakeRecordStream>(*this, id);
}

CallAudioStreams::Result<std::unique_ptr<CallAudioRecordStream>> FakeCallAudioStreams::recordSource(
    const QString& source, AudioFormat format, std::int64_t fragmentFrames, Handler handler, Failed failed) {
    if (sourceFailure) {
        return std::unexpected(*sourceFailure);
    }
    // The microphone opens by the current default's name alone: with the default at "mic", a
    // request for another name gets the same code 5 as a missing source.
    if (!serverAnswers || !sourceFormat || defaultSource != source) {
        return std::unexpected(5);
    }
    std::lock_guard guard(mutex_);
    const int id = next_++;
    streams_[id] = std::make_shared<Stream>(Stream{{id, std::nullopt, format, fragmentFrames, source},
                                                   std::move(handler), std::move(failed)});
    return std::make_unique<FakeRecordStream>(*this, id);
}

std::vector<FakeCallAudioStreams::Opened> FakeCallAudioStreams::open() const {
    std::lock_guard guard(mutex_);
    std::vector<Opened> list;
    for (const auto& [id, stream] : streams_) {
        list.push_back(stream->opened);
    }
    return list;
}

std::optional<int> FakeCallAudioStreams::streamOf(std::uint32_t sinkInput) const {
    std::lock_guard guard(mutex_);
    for (const auto& [id, stream] : streams_) {
        // The microphone's entry holds no index and so compares unequal to every number; with two
        // streams on one sink-input the lower id, opened first, is returned.
        if (stream->opened.sinkInput == sinkInput) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<int> FakeCallAudioStreams::microphone() const {
    std::lock_guard guard(mutex_);
    for (const auto& [id, stream] : streams_) {
        if (!stream->opened.sinkInput) {
            return id;
        }
    }
    return std::nullopt;
}

bool FakeCallAudioStreams::deliver(int stream, AudioBuffer buffer, AudioCaptureTime time) {
    std::shared_ptr<Stream> target;
    {
        std::lock_guard guard(mutex_);
        const auto found = streams_.find(stream);
        if (found == streams_.end()) {
            return false;
        }
        target = found->second;
    }
    // Runs without the mutex, so the handler may close its own stream or query the fake; `target`
    // keeps the callbacks alive if the entry goes meanwhile.
    target->handler(std::move(buffer), time);
    return true;
}

bool FakeCallAudioStreams::fail(int stream) {
    std::shared_ptr<Stream> target;
    {
        std::lock_guard guard(mutex_);
        const auto found = streams_.find(stream);
        if (found == streams_.end() || found->second->failedReported) {
            return false;
        }
        target = found->second;
        target->failedReported = true;
    }
    if (target->failed) {
        target->failed();
    }
    return true;
}

void FakeCallAudioStreams::addSinkInput(const SinkInput& input) {
    inputs.push_back(input);
    if (onSinkInputsChanged) {
        onSinkInputsChanged();
    }
}

void FakeCallAudioStreams::removeSinkInput(std::uint32_t index) {
    std::erase_if(inputs, [index](const SinkInput& in) { return in.index == index; });
    if (onSinkInputsChanged) {
        onSinkInputsChanged();
    }
}

void FakeCallAudioStreams::setDefaultSource(std::optional<QString> source) {
    defaultSource = std::move(source);
    if (onSourcesChanged) {
        onSourcesChanged();
    }
}

void FakeCallAudioStreams::closed(int id) {
    std::lock_guard guard(mutex_);
    streams_.erase(id);
}

}  // namespace orbly::platform
