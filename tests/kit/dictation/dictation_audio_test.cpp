#include "kit/dictation/dictation_audio_math.h"
#include "kit/dictation/dictation_ducking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace orbly {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

float amplitudeAt(float db) { return std::pow(10.0f, db / 20.0f); }

TEST(DictationAudioMath, RmsAndDecibels) {
    EXPECT_EQ(DictationAudioMath::rms({}), 0.0f);
    const std::vector<float> samples{3.0f, -4.0f};
    EXPECT_FLOAT_EQ(DictationAudioMath::rms(samples), std::sqrt(12.5f));

    const struct {
        float amplitude;
        float db;
    } cases[] = {{1.0f, 0.0f}, {0.0f, -160.0f}, {-0.5f, -160.0f}, {1e-9f, -160.0f}, {nan, -160.0f}, {0.1f, -20.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(DictationAudioMath::decibels(c.amplitude), c.db) << c.amplitude;
    }
}

TEST(DictationAudioMath, Pcm16ClampsRoundsAndWritesLittleEndian) {
    const struct {
        float sample;
        std::int16_t value;
    } cases[] = {
        {0.5f, 16384}, {-1.0f, -32767}, {-2.0f, -32767}, {-3.0f, -32767}, {1.0f, 32767}, {1.5f, 32767},
        {2.0f, 32767}, {inf, 32767},    {-inf, -32767},  {nan, 0},        {0.00002f, 1}, {-0.5f, -16384},
        {0.0f, 0},
    };
    for (const auto& c : cases) {
        const float one[] = {c.sample};
        const QByteArray bytes = DictationAudioMath::pcm16(one);
        ASSERT_EQ(bytes.size(), 2);
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                                     (static_cast<std::uint8_t>(bytes[1]) << 8));
        EXPECT_EQ(value, c.value) << c.sample;
    }
    const float two[] = {0.5f, -1.0f};
    EXPECT_EQ(DictationAudioMath::pcm16(two), QByteArray::fromHex("0040 0180"));
    // A kept buffer is overwritten, not appended to.
    QByteArray kept = "leftover bytes";
    DictationAudioMath::pcm16(two, kept);
    EXPECT_EQ(kept, QByteArray::fromHex("00400180"));
}

TEST(DictationLevelMeter, MapsTheDecibelRangeOntoZeroToOne) {
    const DictationLevelMeter meter{-55.0f, -10.0f};
    const struct {
        float db;
        double level;
    } cases[] = {{-55.0f, 0.0}, {-10.0f, 1.0}, {-32.5f, 0.5}, {0.0f, 1.0}, {-80.0f, 0.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(meter.level(amplitudeAt(c.db)), c.level, 1e-5) << c.db;
    }
    EXPECT_EQ(meter.level(0.0f), 0.0);
    EXPECT_EQ((DictationLevelMeter{-20.0f, -20.0f}.level(0.0f)), 0.0);  // an empty range never gives NaN
}

TEST(DictationLevelThrottle, LetsAtMostOneThroughPerInterval) {
    DictationLevelThrottle throttle{1.0 / 30.0, std::nullopt};
    EXPECT_TRUE(throttle.shouldEmit(0.0));
    EXPECT_FALSE(throttle.shouldEmit(0.02));
    EXPECT_TRUE(throttle.shouldEmit(0.04));
    EXPECT_EQ(throttle.last, 0.04);
    DictationLevelThrottle exact{0.25, 1.0};
    EXPECT_TRUE(exact.shouldEmit(1.25));
}

TEST(DictationSpeechGate, FirstBufferSetsTheFloor) {
    const struct {
        float db;
        float floorAfterInit;  // before the buffer's own adjustment
        bool speech;
    } cases[] = {{-30.0f, -55.0f, true}, {-60.0f, -60.0f, false}, {-50.0f, -55.0f, false}};
    for (const auto& c : cases) {
        DictationSpeechGate gate(-45.0f, 10.0f, 0.18);
        EXPECT_EQ(gate.noiseFloorDB, -70.0f);
        EXPECT_EQ(gate.process(amplitudeAt(c.db), 0.02), c.speech) << c.db;
        EXPECT_TRUE(gate.initialised);
        if (c.speech) {
            // Raised slowly from -55 toward the level.
            EXPECT_NEAR(gate.noiseFloorDB, -55.0f + 0.02f * 0.02f * 25.0f, 1e-4);
            EXPECT_EQ(gate.lastSpeechAt, 0.02);
        } else {
            EXPECT_LE(gate.noiseFloorDB, -50.0f);
            EXPECT_EQ(gate.lastSpeechAt, std::nullopt);
        }
    }
}

TEST(DictationSpeechGate, SilenceSettlesAtTheLowestFloorAndSpeechIsCounted) {
    DictationSpeechGate gate(-45.0f, 10.0f, 0.18);
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(gate.process(amplitudeAt(-120.0f), 0.02));
    }
    EXPECT_EQ(gate.noiseFloorDB, -100.0f);
    EXPECT_FALSE(gate.heardSpeech());
    EXPECT_NEAR(gate.silenceDuration(), 1.0, 1e-9);

    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(gate.process(amplitudeAt(-20.0f), 0.02));
    }
    EXPECT_NEAR(gate.speechDuration, 0.18, 1e-9);
    EXPECT_TRUE(gate.heardSpeech());
    gate.process(amplitudeAt(-120.0f), 0.5);
    EXPECT_NEAR(gate.silenceDuration(), 0.5, 1e-9);
}

TEST(DictationSpeechGate, NonFiniteBuffersReadAsSilence) {
    // Whatever the bad buffer, the gate goes on exactly as after a NaN one: no speech, a
    // finite floor, and speech well above the room is heard at once.
    DictationSpeechGate afterNaN(-45.0f, 10.0f, 0.18);
    afterNaN.process(amplitudeAt(-60.0f), 0.02);
    EXPECT_FALSE(afterNaN.process(nan, 0.02));
    const float floorAfterNaN = afterNaN.noiseFloorDB;
    EXPECT_EQ(floorAfterNaN, -100.0f);

    const struct {
        const char* what;
        std::vector<float> bad;
    } cases[] = {
        {"+inf", {inf}},
        {"-inf", {-inf}},
        {"+inf twice", {inf, inf}},
        {"+inf then NaN", {inf, nan}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DictationSpeechGate gate(-45.0f, 10.0f, 0.18);
        gate.process(amplitudeAt(-60.0f), 0.02);  // a quiet room
        for (const float amplitude : c.bad) {
            EXPECT_FALSE(gate.process(amplitude, 0.02));
            EXPECT_EQ(gate.noiseFloorDB, floorAfterNaN);
        }
        EXPECT_EQ(gate.speechDuration, 0);
        EXPECT_TRUE(gate.process(amplitudeAt(-30.0f), 0.02));
        EXPECT_TRUE(gate.process(amplitudeAt(-30.0f), 0.02));
        EXPECT_NEAR(gate.speechDuration, 0.04, 1e-9);
    }
}

TEST(DictationDucking, LowersByTheAttenuationWhateverItsSign) {
    EXPECT_NEAR(DictationDucking::duckedVolume(0.8f, 15.0f), 0.142, 1e-3);
    EXPECT_EQ(DictationDucking::duckedVolume(0.8f, -15.0f), DictationDucking::duckedVolume(0.8f, 15.0f));
    EXPECT_EQ(DictationDucking::duckedVolume(5.0f, 0.0f), 1.0f);
    EXPECT_EQ(DictationDucking::duckedVolume(nan, 15.0f), 0.0f);
    EXPECT_FALSE(DictationDucking::shouldDuck(0.02f));
    EXPECT_TRUE(DictationDucking::shouldDuck(0.021f));
}

TEST(DictationDuckingMarker, RestoresOnlyTheSameFreshUntouchedDevice) {
    const DictationDuckingMarker marker{QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo"), 0.8f, 0.142f,
                                        1000.0};
    const struct {
        const char* device;
        double now;
        float volume;
        std::optional<float> restored;
    } cases[] = {
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", 1000.0 + 3600, 0.142f, 0.8f},
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", 1000.0 + 3600, 0.17f, 0.8f},  // within 0.03
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", 900.0, 0.142f, 0.8f},         // dated in the future
        {"bluez_sink.headset", 1000.0 + 3600, 0.142f, std::nullopt},
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", 1000.0 + 86400, 0.142f, std::nullopt},
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", 1000.0 + 86399.9, 0.142f, 0.8f},
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", 1000.0 + 3600, 0.192f, std::nullopt},  // drift 0.05
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", 1000.0 + 3600, nan, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(marker.volumeToRestore(QString::fromUtf8(c.device), c.now, c.volume), c.restored)
            << c.device << " " << c.now << " " << c.volume;
    }
}

TEST(DictationDuckingMarker, DatesInSecondsSince2001) {
    // 2001-01-01T00:01:40Z
    const DictationDuckingMarker marker{QStringLiteral("dev/ü"), 0.8f, 0.142f, 978307200.0 + 100.0};
    EXPECT_EQ(marker.encode(),
              QByteArray(R"({"createdAt":100,"deviceUID":"dev/ü","duckedVolume":0.142,"originalVolume":0.8})"));
    EXPECT_EQ(DictationDuckingMarker::decode(marker.encode()), marker);
    for (const char* bad : {"", "[]", R"({"deviceUID":"d","originalVolume":1,"duckedVolume":0.5})",
                            R"({"deviceUID":1,"originalVolume":1,"duckedVolume":0.5,"createdAt":0})",
                            // Volumes no float holds.
                            R"({"deviceUID":"d","originalVolume":1e300,"duckedVolume":0.5,"createdAt":0})",
                            R"({"deviceUID":"d","originalVolume":0.8,"duckedVolume":-1e39,"createdAt":0})"}) {
        EXPECT_EQ(DictationDuckingMarker::decode(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace orbly
