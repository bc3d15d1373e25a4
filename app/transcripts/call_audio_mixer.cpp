/*
 * Lines up several streams by holding each in its own lane and summing the fronts of the lanes
 * block by block. A push copies its buffer to the end of a lane and then drains, which hands out
 * as many blocks as the lanes allow; removing a lane drains too, since the others may have waited
 * for it. There is no timer: time advances only through the times passed to push and remove, so an
 * overdue block leaves at the next such call.
 */
#include "app/transcripts/call_audio_mixer.h"

#include <algorithm>
#include <limits>

namespace orbly {

// At 48,000 Hz a block is 960 frames and a lane holds 48,000. The lower bounds keep a block at one
// frame or more and a lane able to hold a whole block.
CallAudioMixer::CallAudioMixer(platform::AudioFormat format) : format_(format) {
    const auto blockFrames = std::max<std::int64_t>(1, static_cast<std::int64_t>(format.sampleRate * kBlockSeconds));
    capacity_ = std::max<std::int64_t>(blockFrames, static_cast<std::int64_t>(format.sampleRate * kMaxHeldSeconds));
    block_.format = format;
    block_.frames = blockFrames;
    block_.planes.assign(static_cast<std::size_t>(std::max(0, format.channels)),
                         std::vector<float>(static_cast<std::size_t>(blockFrames)));
}

void CallAudioMixer::add(int stream) {
    auto [it, made] = lanes_.try_emplace(stream);
    if (made) {
        // The full capacity is allocated here, so push only copies into it. A lane that already
        // exists keeps its audio.
        it->second.planes.assign(block_.planes.size(), std::vector<float>(static_cast<std::size_t>(capacity_)));
    }
}

void CallAudioMixer::push(int stream, const platform::AudioBuffer& buffer, platform::AudioCaptureTime time,
                          const Output& output) {
    if (buffer.isEmpty() || buffer.format != format_ ||
        buffer.planes.size() != static_cast<std::size_t>(format_.channels)) {
        return;
    }
    for (const auto& plane : buffer.planes) {
        if (static_cast<std::int64_t>(plane.size()) < buffer.frames) {
            return;
        }
    }
    add(stream);
    Lane& lane = lanes_.at(stream);
    const std::int64_t frames = std::min(buffer.frames, capacity_);
    // A buffer longer than a lane keeps only its newest frames.
    const std::int64_t from = buffer.frames - frames;
    // Only an empty lane takes the buffer's time; otherwise the first held frame is older, and
    // take() moves its time along.
    if (lane.count == 0) {
        lane.start = time;
    }
    // With 47,000 frames held and 4,800 arriving at a capacity of 48,000, the oldest 3,800 go.
    if (lane.count + frames > capacity_) {
        take(lane, lane.count + frames - capacity_);
    }
    for (std::size_t c = 0; c < lane.planes.size(); ++c) {
        std::copy_n(buffer.planes[c].begin() + from, frames, lane.planes[c].begin() + lane.count);
    }
    lane.count += frames;
    drain(time, output);
}

void CallAudioMixer::remove(int stream, platform::AudioCaptureTime now, const Output& output) {
    if (lanes_.erase(stream) > 0) {
        drain(now, output);
    }
}

void CallAudioMixer::take(Lane& lane, std::int64_t frames) {
    frames = std::min(frames, lane.count);
    for (auto& plane : lane.planes) {
        std::copy(plane.begin() + frames, plane.begin() + lane.count, plane.begin());
    }
    lane.count -= frames;
    // Keeps the start in step with the frames: 960 frames at 48,000 Hz move it by 20,000,000 ns.
    lane.start += static_cast<platform::AudioCaptureTime>(double(frames) / format_.sampleRate * 1e9);
}

void CallAudioMixer::drain(platform::AudioCaptureTime now, const Output& output) {
    const std::int64_t size = block_.frames;
    while (true) {
        bool anyFull = false;
        bool allFull = true;
        platform::AudioCaptureTime oldest = std::numeric_limits<platform::AudioCaptureTime>::max();
        for (const auto& [id, lane] : lanes_) {
            if (lane.count >= size) {
                anyFull = true;
                oldest = std::min(oldest, lane.start);
            } else {
                allFull = false;
            }
        }
        // Only lanes with a whole block set the age that is compared with the limit. If one lane
        // has had a block since 0 ms and another is empty, nothing leaves at 99 ms, and at 100 ms
        // the block goes out without the empty one.
        if (!anyFull || (!allFull && now - oldest < kWaitNanoseconds)) {
            return;
        }
        for (auto& plane : block_.planes) {
            std::fill(plane.begin(), plane.end(), 0.0f);
        }
        platform::AudioCaptureTime time = oldest;
        for (auto& [id, lane] : lanes_) {
            const std::int64_t frames = std::min(lane.count, size);
            // An empty lane's start is left over from earlier audio and must not pull the block's
            // time back.
            if (frames == 0) {
                continue;
            }
            time = std::min(time, lane.start);
            for (std::size_t c = 0; c < block_.planes.size(); ++c) {
                const float* from = lane.planes[c].data();
                float* to = block_.planes[c].data();
                for (std::int64_t i = 0; i < frames; ++i) {
                    to[i] += from[i];
                }
            }
            take(lane, frames);
        }
        // Clamped after the whole sum, so loud streams of opposite sign can still cancel: 0.7 +
        // 0.6 - 0.5 gives 0.8, not 0.5.
        for (auto& plane : block_.planes) {
            for (float& sample : plane) {
                sample = std::clamp(sample, -1.0f, 1.0f);
            }
        }
        // The same block is refilled on the next round, so the receiver must copy what it keeps
        // after the call.
        output(block_, time);
    }
}

}  // namespace orbly
