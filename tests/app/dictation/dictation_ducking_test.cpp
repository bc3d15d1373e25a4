/*
 * Checks how dictation treats the sound devices, on fake audio objects: which microphone it
 * prefers to a Bluetooth one, and how it lowers the output and puts it back. Lowering stores a
 * marker with the device, both volumes and the time, and restoring works from that marker. The
 * marker is flushed before the volume changes, so a crash in between cannot leave a lowered output
 * without a record. The tests follow the marker from ducking through user changes, device changes
 * and a relaunch to its removal.
 */
#include "app/dictation/dictation_audio_devices.h"
#include "app/dictation/dictation_ducking_controller.h"
#include "kit/dictation/dictation_ducking.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/media/audio_output_device.h"
#include "platform/audio/fake_audio_objects.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kVolume{AudioSelector::virtualMainVolume, AudioScope::output, 0};
const QString kMarkerKey = DictationEngineDefaultsKey::duckingMarker;

// A different input is chosen only if the default one is Bluetooth and a built-in one exists. In
// the first row the default 10 is Bluetooth, 11 is passed over as USB and 12 is taken. An empty
// result means that the default input stays.
TEST(DictationInputChoiceTest, StepsOffABluetoothDefaultInputOntoABuiltInOne) {
    struct Input {
        std::uint32_t id;
        std::uint32_t transport;
    };
    const struct {
        const char* name;
        std::vector<Input> inputs;
        std::uint32_t defaultInput;
        std::optional<std::uint32_t> chosen;
    } cases[] = {
        {"bluetooth headset and a built-in mic",
         {{10, AudioTransport::bluetooth}, {11, AudioTransport::usb}, {12, AudioTransport::builtIn}}, 10, 12},
        {"bluetooth LE headset and a built-in mic", {{10, AudioTransport::bluetoothLE}, {12, AudioTransport::builtIn}},
         10, 12},
        {"bluetooth headset alone", {{10, AudioTransport::bluetooth}, {11, AudioTransport::usb}}, 10, std::nullopt},
        {"usb microphone", {{11, AudioTransport::usb}, {12, AudioTransport::builtIn}}, 11, std::nullopt},
        {"built-in microphone", {{12, AudioTransport::builtIn}}, 12, std::nullopt},
        {"no default input", {{12, AudioTransport::builtIn}}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeAudioObjects objects;
        for (const Input& input : c.inputs) {
            objects.addDevice({input.id, QStringLiteral("in-%1").arg(input.id), input.transport, true, false, {}});
        }
        // A built-in output is no input.
        objects.addDevice({20, QStringLiteral("speakers"), AudioTransport::builtIn, false, true, 0.5f});
        // Zero stands for a system without a default input: the property is then not set at all.
        if (c.defaultInput != 0) {
            objects.set(kAudioSystemObject, {AudioSelector::defaultInput}, c.defaultInput);
        }
        EXPECT_EQ(DictationAudioDevices(objects).preferredNonBluetoothInput(), c.chosen) << c.name;
    }
}

TEST(DictationInputChoiceTest, ListsOnlyDevicesWhoseInputStreamsRead) {
    FakeAudioObjects objects;
    objects.addDevice({10, QStringLiteral("mic"), AudioTransport::builtIn, true, false, {}});
    objects.addDevice({11, QStringLiteral("speakers"), AudioTransport::builtIn, false, true, 0.5f});
    objects.addDevice({12, QStringLiteral("broken"), AudioTransport::usb, true, false, {}});
    // A device whose input streams cannot be read is left out, and the ones after it are still
    // listed. If the device list itself fails to read, the result is empty.
    objects.property(12, {AudioSelector::streams, AudioScope::input, 0})->readFails = true;
    objects.addDevice({13, QStringLiteral("other mic"), AudioTransport::usb, true, false, {}});
    EXPECT_EQ(DictationAudioDevices(objects).inputDeviceIDs(), (std::vector<std::uint32_t>{10, 13}));

    objects.property(kAudioSystemObject, {AudioSelector::devices})->readFails = true;
    EXPECT_TRUE(DictationAudioDevices(objects).inputDeviceIDs().empty());
}

// A store that notes, at each flush, what the defaults and the speakers' volume were.
class RecordingStore : public MemorySettingsStore {
public:
    std::function<float()> volumeNow;
    struct Flush {
        bool markerStored;
        float volume;
    };
    std::vector<Flush> flushes;

    bool flush() override {
        // Taken during the flush, so the entry shows the order of steps: marker already stored,
        // volume not yet changed. A volume of -1 means that no reader was set.
        flushes.push_back({hasStoredValue(kMarkerKey), volumeNow ? volumeNow() : -1.0f});
        return true;
    }
};

class DictationDuckingTest : public ::testing::Test {
public:
    DictationDuckingTest() {
        objects.addDevice({20, QStringLiteral("speakers"), AudioTransport::builtIn, false, true, 0.5f});
        objects.addDevice({21, QStringLiteral("hdmi"), AudioTransport::hdmi, false, true, 0.8f});
        objects.set(kAudioSystemObject, {AudioSelector::defaultOutput}, std::uint32_t{20});
        store.volumeNow = [this] { return volume(); };
    }

    float volume(std::uint32_t device = 20) { return *objects.readFloat32(device, kVolume); }
    void setVolume(float value, std::uint32_t device = 20) { objects.set(device, kVolume, value, true); }
    // Empty both when nothing is stored and when the stored data cannot be decoded.
    std::optional<DictationDuckingMarker> marker() {
        const auto data = store.dataValue(kMarkerKey);
        return data ? DictationDuckingMarker::decode(*data) : std::nullopt;
    }

    FakeAudioObjects objects;
    // The second number is the wall-clock time, which the marker takes as its creation time.
    ManualClock clock{100.0, 1.7e9};
    RecordingStore store;
    // Declared after the objects and the clock it is built from, so that they exist before it and
    // are destroyed after it.
    DictationDuckingController ducking{objects, clock};
};

TEST_F(DictationDuckingTest, LowersByFifteenDecibelsAfterTheMarkerIsSafelyStored) {
    ducking.duckOutput(store);

    // Fifteen decibels down is a factor of 10^(-15/20), about 0.178, so 0.5 becomes 0.0889.
    EXPECT_NEAR(volume(), 0.0889f, 0.0005f);
    EXPECT_TRUE(ducking.outputDucked());
    ASSERT_TRUE(marker());
    EXPECT_EQ(marker()->deviceUID, QStringLiteral("speakers"));
    EXPECT_FLOAT_EQ(marker()->originalVolume, 0.5f);
    EXPECT_NEAR(marker()->duckedVolume, 0.0889f, 0.0005f);
    EXPECT_DOUBLE_EQ(marker()->createdAt, 1.7e9);
    ASSERT_EQ(store.flushes.size(), 1u);
    EXPECT_TRUE(store.flushes[0].markerStored);
    EXPECT_FLOAT_EQ(store.flushes[0].volume, 0.5f) << "flushed before the volume changed";

    // A second call while ducked must write nothing. Otherwise it would lower the volume again and
    // store 0.0889 as the original.
    ducking.duckOutput(store);
    EXPECT_EQ(objects.writes.size(), 1u) << "ducked once";
}

// An output at 0.02 or below is quiet enough already. In none of the rows may a marker remain, not
// even after a failed write, as a later restore would act on a change that did not happen.
TEST_F(DictationDuckingTest, LeavesAQuietOrUnsettableOutputAlone) {
    const struct {
        const char* name;
        float volume;
        bool settable;
        bool writeFails;
    } cases[] = {
        {"at the threshold", 0.02f, true, false},
        {"muted to zero", 0.0f, true, false},
        {"not settable", 0.5f, false, false},
        {"the write fails", 0.5f, true, true},
    };
    for (const auto& c : cases) {
        FakeAudioObjects objects;
        objects.addDevice({20, QStringLiteral("speakers"), AudioTransport::builtIn, false, true, c.volume});
        objects.set(kAudioSystemObject, {AudioSelector::defaultOutput}, std::uint32_t{20});
        objects.property(20, kVolume)->settable = c.settable;
        objects.property(20, kVolume)->writeFails = c.writeFails;
        MemorySettingsStore store;
        DictationDuckingController ducking(objects, clock);
        ducking.duckOutput(store);
        EXPECT_FLOAT_EQ(*objects.readFloat32(20, kVolume), c.volume) << c.name;
        EXPECT_FALSE(store.hasStoredValue(kMarkerKey)) << c.name;
        EXPECT_FALSE(ducking.outputDucked()) << c.name;
    }
}

// Restoring compares the present volume with the ducked one. A drift to 0.1089 is within 0.03 and
// goes back to 0.5; 0.3 is far off, so the user's choice stays. A marker a day old is too old to
// act on. The marker is removed in each row.
TEST_F(DictationDuckingTest, PutsBackOnlyAVolumeNobodyMoved) {
    const struct {
        const char* name;
        std::function<void(DictationDuckingTest&)> meanwhile;
        float expected;
    } cases[] = {
        {"untouched", [](DictationDuckingTest&) {}, 0.5f},
        {"drift within 0.03", [](DictationDuckingTest& t) { t.setVolume(t.volume() + 0.02f); }, 0.5f},
        {"raised by the user", [](DictationDuckingTest& t) { t.setVolume(0.3f); }, 0.3f},
        {"a day later", [](DictationDuckingTest& t) { t.clock.advance(86400); }, 0.0889f},
    };
    for (const auto& c : cases) {
        setVolume(0.5f);
        ducking.duckOutput(store);
        c.meanwhile(*this);
        // Clears the ducked state, so that the next row's duckOutput() takes effect again.
        ducking.setOutputDucked(false);
        ducking.restoreDuckedOutput(store);
        EXPECT_NEAR(volume(), c.expected, 0.001f) << c.name;
        EXPECT_FALSE(store.hasStoredValue(kMarkerKey)) << c.name;
    }
}

TEST_F(DictationDuckingTest, TwoRunsInARowDuckAgainFromTheRestoredVolume) {
    for (int run = 0; run < 2; ++run) {
        ducking.duckOutput(store);
        EXPECT_NEAR(volume(), 0.0889f, 0.0005f) << run;
        ducking.setOutputDucked(false);
        ducking.restoreDuckedOutput(store);
        // An exact return matters: ducking again from 0.0889 would sink to about 0.016, lower with
        // each run.
        EXPECT_FLOAT_EQ(volume(), 0.5f) << run;
    }
}

TEST_F(DictationDuckingTest, RestoresTheMarkerOfADeviceThatIsNoLongerTheDefault) {
    ducking.duckOutput(store);
    // The default output changes while the speakers are ducked. The marker names its device, so
    // the speakers get their volume back and the new default keeps its 0.8.
    objects.set(kAudioSystemObject, {AudioSelector::defaultOutput}, std::uint32_t{21});
    ducking.setOutputDucked(false);
    ducking.restoreDuckedOutput(store);
    EXPECT_FLOAT_EQ(volume(20), 0.5f);
    EXPECT_FLOAT_EQ(volume(21), 0.8f);
}

// A leftover marker is restored if it is less than a day old; at exactly 86400 s it is dropped.
// Markers that are too old, undecodable or for a device that is gone are removed without a volume
// write.
TEST_F(DictationDuckingTest, ASetUpAfterACrashRestoresALeftoverMarker) {
    const auto leftover = [](const QString& uid, double createdAt) {
        return DictationDuckingMarker{uid, 0.5f, 0.0889f, createdAt}.encode();
    };
    const struct {
        const char* name;
        QByteArray marker;
        bool duckedNow;
        float expected;
    } cases[] = {
        {"within a day", leftover(QStringLiteral("speakers"), 1.7e9 - 3600), false, 0.5f},
        {"older than a day", leftover(QStringLiteral("speakers"), 1.7e9 - 86400), false, 0.0889f},
        {"a device that is gone", leftover(QStringLiteral("headphones"), 1.7e9 - 60), false, 0.0889f},
        {"undecodable", QByteArray("{"), false, 0.0889f},
        {"while this app has ducked", leftover(QStringLiteral("speakers"), 1.7e9 - 60), true, 0.0889f},
    };
    for (const auto& c : cases) {
        setVolume(0.0889f);
        // Cleared after the volume is set up, so that the writes seen below come from the restore
        // alone.
        objects.writes.clear();
        store.setValue(kMarkerKey, c.marker);
        DictationDuckingController relaunched(objects, clock);
        // While this app has ducked, the marker belongs to a run in progress. It must be neither
        // applied nor removed, or that run could not put the volume back.
        relaunched.setOutputDucked(c.duckedNow);
        relaunched.restoreLeftoverMarker(store);
        EXPECT_NEAR(volume(), c.expected, 0.0005f) << c.name;
        EXPECT_EQ(store.hasStoredValue(kMarkerKey), c.duckedNow) << c.name;
        if (c.expected != 0.5f) {
            EXPECT_TRUE(objects.writes.empty()) << c.name;
        }
        store.remove(kMarkerKey);
    }
}

TEST_F(DictationDuckingTest, ASetUpBeforeTheSoundSystemListsItsDevicesWaitsForTheList) {
    store.setValue(kMarkerKey, DictationDuckingMarker{QStringLiteral("speakers"), 0.5f, 0.0889f, 1.7e9}.encode());
    setVolume(0.0889f);
    // A list that cannot be read says nothing about whether the device is gone. The marker is
    // therefore kept, unlike that of a device missing from a readable list.
    objects.property(kAudioSystemObject, {AudioSelector::devices})->readFails = true;
    ducking.restoreLeftoverMarker(store);
    EXPECT_TRUE(store.hasStoredValue(kMarkerKey));
    EXPECT_NEAR(volume(), 0.0889f, 0.0005f);

    objects.property(kAudioSystemObject, {AudioSelector::devices})->readFails = false;
    // The change notice makes the waiting restore try again, within the call itself. The list must
    // be readable by then, which is why the failure is lifted first.
    objects.notify(kAudioSystemObject, {AudioSelector::devices});
    EXPECT_FLOAT_EQ(volume(), 0.5f);
    EXPECT_FALSE(store.hasStoredValue(kMarkerKey));
}

}  // namespace
}  // namespace orbly
