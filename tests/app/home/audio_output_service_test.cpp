/*
 * Checks how the output service lists sound devices, follows the current one and switches between
 * them, all over a fake sound system. A test puts properties into the fake, either silently or
 * with a change notification, and reads the result from the service and its signals. The service
 * reads and listens only between beginUse and endUse, so a test has to begin use before it expects
 * a list. Delayed calls and beeps are captured by the fixture instead of happening, which lets a
 * test decide when a delay is over.
 */
#include "app/home/audio_output_service.h"
#include "platform/audio/fake_audio_objects.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kDevices{AudioSelector::devices};
constexpr AudioAddress kServiceDefaultOutput{AudioSelector::defaultOutput};
// Output scope only: a microphone is told apart by having no streams at this address.
constexpr AudioAddress kStreams{AudioSelector::streams, AudioScope::output, 0};

// The defaults describe a device that gets listed. A case then changes just the trait it is about.
struct FakeDevice {
    std::uint32_t id;
    QString name;
    std::uint32_t transport = AudioTransport::usb;
    int outputs = 1;
    bool hidden = false;
    bool hasUID = true;
};

class AudioOutputServiceTest : public ::testing::Test {
protected:
    // The service member already exists when this body runs and was built over an empty fake. That
    // works because it reads the devices at beginUse and not when constructed.
    AudioOutputServiceTest() {
        objects.set(kAudioSystemObject, kServiceDefaultOutput, std::uint32_t{10}, true);
        objects.set(kAudioSystemObject, AudioAddress{AudioSelector::defaultSystemOutput}, std::uint32_t{10}, true);
        plugIn({10, QStringLiteral("Speakers"), AudioTransport::builtIn});
        plugIn({11, QStringLiteral("Desk Headset")}, false);
    }

    // Adds the device to the system's list; notifies only when asked.
    void plugIn(const FakeDevice& device, bool notify = false) {
        // Stream ids are derived from the device: device 20 with one output gets stream 2000. With
        // no outputs the property is left unset instead of being set to an empty list.
        std::vector<std::uint32_t> outputs(static_cast<std::size_t>(device.outputs), device.id * 100);
        if (device.outputs > 0) {
            objects.set(device.id, kStreams, outputs);
        }
        if (device.hasUID) {
            objects.set(device.id, {AudioSelector::uid}, QStringLiteral("uid-%1").arg(device.id));
        }
        objects.set(device.id, {AudioSelector::name}, device.name);
        objects.set(device.id, {AudioSelector::transport}, device.transport);
        objects.set(device.id, {AudioSelector::hidden}, std::uint32_t{device.hidden ? 1u : 0u});
        ids.push_back(device.id);
        // The list is published last, after the device's own properties, so a listener that reads
        // the new device at once finds it complete.
        notify ? objects.change(kAudioSystemObject, kDevices, ids) : objects.set(kAudioSystemObject, kDevices, ids);
    }
    // Only the list entry goes. The device's properties stay in the fake, so the service has to go
    // by the list.
    void unplug(std::uint32_t id) {
        std::erase(ids, id);
        objects.change(kAudioSystemObject, kDevices, ids);
    }
    std::vector<QString> names() const {
        std::vector<QString> result;
        for (const auto& device : service.devices()) {
            result.push_back(device.name);
        }
        return result;
    }

    FakeAudioObjects objects;
    std::vector<std::uint32_t> ids;
    // Delays in milliseconds with their calls, kept in the order they were asked for and run by
    // hand.
    std::vector<std::pair<int, std::function<void()>>> scheduled;
    int beeps = 0;
    // Declared last because it is built from objects and its callbacks use scheduled and beeps. It
    // is also destroyed first, while those still exist.
    AudioOutputService service{objects,
                               {[this](int ms, std::function<void()> call) { scheduled.emplace_back(ms, std::move(call)); },
                                [this] { ++beeps; }, QLocale::c()}};
};

TEST_F(AudioOutputServiceTest, ListensOnlyWhileUsed) {
    EXPECT_TRUE(service.devices().empty());
    service.beginUse();
    service.beginUse();
    // Uses are counted, so a second beginUse adds no listeners, and the first endUse below removes
    // none.
    EXPECT_EQ(objects.listenerCount(), 2);
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Speakers"), QStringLiteral("Desk Headset")}));
    EXPECT_EQ(service.currentID(), 10u);

    service.endUse();
    EXPECT_EQ(objects.listenerCount(), 2);
    service.endUse();
    EXPECT_EQ(objects.listenerCount(), 0);
    // One endUse too many must not take the count below zero, or the next beginUse would not start
    // listening again.
    service.endUse();
    EXPECT_EQ(service.users(), 0);
    // Unused: changes are not followed.
    plugIn({12, QStringLiteral("Amp")}, true);
    // The list from the last use is kept as it was, and beginUse reads it afresh.
    EXPECT_EQ(service.devices().size(), 2u);
    service.beginUse();
    EXPECT_EQ(service.devices().size(), 3u);
    EXPECT_EQ(objects.listenerCount(), 2);
}

TEST_F(AudioOutputServiceTest, DevicesComeAndGoInTheirPlaceAndOnlyWorthyOnesAreListed) {
    service.beginUse();
    // Created after beginUse, so the first reading of the list is not counted.
    QSignalSpy devicesChanged(&service, &AudioOutputService::devicesChanged);
    struct Case {
        const char* name;
        FakeDevice device;
        bool listed;
    };
    const Case cases[] = {
        {"a USB headset, between the built-in output and the rest", {20, QStringLiteral("Anker Dock")}, true},
        {"a virtual device, last", {21, QStringLiteral("Aardvark Loop"), AudioTransport::virtual_}, true},
        {"a blank name", {22, QStringLiteral("   ")}, false},
        {"a hidden device", {23, QStringLiteral("Hidden"), AudioTransport::usb, 1, true}, false},
        {"an input-only microphone", {24, QStringLiteral("Mic"), AudioTransport::usb, 0}, false},
        {"a device without a UID", {25, QStringLiteral("Ghost"), AudioTransport::usb, 1, false, false}, false},
    };
    // Nothing is unplugged between the cases, so the devices add up and the order is checked over
    // all of them afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devicesChanged.clear();
        plugIn(c.device, true);
        EXPECT_EQ(devicesChanged.count(), c.listed ? 1 : 0);
    }
    // The kind of device comes before the name: "Aardvark Loop" would be first by name but is
    // virtual and goes last, while "Anker Dock" sorts before "Desk Headset" although it was
    // plugged in later.
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Speakers"), QStringLiteral("Anker Dock"),
                                              QStringLiteral("Desk Headset"), QStringLiteral("Aardvark Loop")}));
    unplug(20);
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Speakers"), QStringLiteral("Desk Headset"),
                                              QStringLiteral("Aardvark Loop")}));

    // The default output changing alone republishes only the id.
    devicesChanged.clear();
    QSignalSpy currentChanged(&service, &AudioOutputService::currentIDChanged);
    objects.change(kAudioSystemObject, kServiceDefaultOutput, std::uint32_t{11});
    EXPECT_EQ(service.currentID(), 11u);
    EXPECT_EQ(currentChanged.count(), 1);
    EXPECT_EQ(devicesChanged.count(), 0);
    // An id of 0 stands for no device and must come out as no value, not as a device numbered 0.
    objects.change(kAudioSystemObject, kServiceDefaultOutput, std::uint32_t{0});
    EXPECT_EQ(service.currentID(), std::nullopt);
}

TEST_F(AudioOutputServiceTest, SelectSwitchesAndGlintsUntilAfterTheLastSwitch) {
    service.beginUse();
    const AudioOutputDevice speakers = service.devices()[0];
    const AudioOutputDevice headset = service.devices()[1];
    ASSERT_TRUE(service.select(headset));
    // One select moves both the default output and the default system output.
    EXPECT_EQ(objects.readUInt32(kAudioSystemObject, kServiceDefaultOutput), headset.id);
    EXPECT_EQ(objects.readUInt32(kAudioSystemObject, {AudioSelector::defaultSystemOutput}), headset.id);
    EXPECT_EQ(service.currentID(), headset.id);
    EXPECT_EQ(service.switchedTo(), headset);

    // A second switch 1 s later: the first clearing comes due and must not clear it.
    ASSERT_TRUE(service.select(speakers));
    // The first clearing is not cancelled by the second switch. With switches at 0 and 1000 ms
    // they fall due at 1600 and 2600 ms, and the first would cut the second glint to 600 ms.
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].first, 1600);
    EXPECT_EQ(scheduled[1].first, 1600);
    scheduled[0].second();
    EXPECT_EQ(service.switchedTo(), speakers);
    scheduled[1].second();
    EXPECT_EQ(service.switchedTo(), std::nullopt);
    EXPECT_EQ(beeps, 0);
}

TEST_F(AudioOutputServiceTest, ARefusedSwitchBeepsAndChangesNothing) {
    service.beginUse();
    const AudioOutputDevice headset = service.devices()[1];
    // Only the default output refuses. The empty list of writes at the end shows that the system
    // output was not switched alone.
    objects.property(kAudioSystemObject, kServiceDefaultOutput)->writeFails = true;
    QSignalSpy currentChanged(&service, &AudioOutputService::currentIDChanged);
    EXPECT_FALSE(service.select(headset));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(service.currentID(), 10u);
    EXPECT_EQ(service.switchedTo(), std::nullopt);
    EXPECT_EQ(currentChanged.count(), 0);
    // No clearing is scheduled, since nothing was marked as switched.
    EXPECT_TRUE(scheduled.empty());
    EXPECT_TRUE(objects.writes.empty());
}

}  // namespace
}  // namespace orbly
