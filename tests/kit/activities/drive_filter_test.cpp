/*
 * Checks three steps around external drives: deciding whether a volume is a user's drive, building
 * the traits for that decision from UDisks properties, and naming the process that holds files
 * open. UDisksVolumeTraits::traits produces a VolumeTraits value, which DriveFilter::isUserDrive
 * judges against the user's mount roots. Separately, OpenFileOwners::parse reads field output into
 * a list of owners, and describe picks one name from it. Everything runs on values built here,
 * with no real devices or processes.
 */
#include "kit/activities/drive_filter.h"
#include "kit/activities/open_file_owners.h"
#include "kit/activities/udisks_volume_traits.h"

#include "tests/kit/activities/activities_test_support.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <map>

namespace orbly {
namespace {

const QStringList kRoots = DriveFilter::mountRoots(QStringLiteral("ann"));

// A volume that passes the filter as it stands. The cases change one property of it at a time, so
// a refusal can be traced to that property.
VolumeTraits usbStick() {
    VolumeTraits traits;
    traits.path = QStringLiteral("/media/ann/STICK");
    traits.isEjectable = true;
    traits.isRemovable = true;
    return traits;
}

TEST(DriveFilter, UserDrives) {
    EXPECT_EQ(kRoots, (QStringList{"/media/ann/", "/run/media/ann/"}));
    struct Case {
        const char* what;
        VolumeTraits traits;
        bool drive;
    };
    std::vector<Case> cases;
    cases.push_back({"usb stick", usbStick(), true});
    auto root = usbStick();
    root.isRootFileSystem = true;
    cases.push_back({"root file system", root, false});
    auto network = usbStick();
    network.isLocal = false;
    cases.push_back({"network", network, false});
    auto hidden = usbStick();
    hidden.isBrowsable = false;
    cases.push_back({"not browsable", hidden, false});
    auto elsewhere = usbStick();
    elsewhere.path = QStringLiteral("/mnt/data");
    cases.push_back({"outside the roots", elsewhere, false});
    auto otherUser = usbStick();
    otherUser.path = QStringLiteral("/media/bob/STICK");
    cases.push_back({"another user's root", otherUser, false});
    auto runMedia = usbStick();
    runMedia.path = QStringLiteral("/run/media/ann/DISK");
    cases.push_back({"run media", runMedia, true});
    auto system = usbStick();
    // The path lies under the right root, so it is the volume's own name that rules it out.
    system.path = QStringLiteral("/media/ann/com.apple.TimeMachine");
    cases.push_back({"system volume", system, false});
    auto image = usbStick();
    // The model is compared without regard to case or surrounding white space, but as a whole:
    // "Disk Image Reader" in the next case is still a drive.
    image.deviceModel = QStringLiteral("  Disk IMAGE\t");
    cases.push_back({"disk image", image, false});
    auto imageLike = usbStick();
    imageLike.deviceModel = QStringLiteral("Disk Image Reader");
    cases.push_back({"model with more words", imageLike, true});
    // Starts from default traits instead of the stick. An internal volume is refused until it is
    // ejectable, while an external one is accepted without being ejectable or removable.
    VolumeTraits internal;
    internal.path = QStringLiteral("/media/ann/Data");
    internal.isInternal = true;
    cases.push_back({"internal fixed", internal, false});
    internal.isEjectable = true;
    cases.push_back({"internal ejectable", internal, true});
    VolumeTraits external;
    external.path = QStringLiteral("/media/ann/Backup");
    cases.push_back({"external fixed", external, true});
    for (const Case& c : cases) {
        EXPECT_EQ(DriveFilter::isUserDrive(c.traits, kRoots), c.drive) << c.what;
    }
}

TEST(UDisksVolumeTraits, TranslatesBlockObjects) {
    using P = UDisksVolumeTraits::Property;
    UDisksVolumeTraits::Object stick;
    stick.block = {{P::hintIgnore, false}, {P::hintSystem, false}};
    // Mount points are byte strings that end in a NUL. The explicit length of 17 covers the 16
    // characters of the path plus that NUL, which must not reach the resulting path.
    stick.filesystem = {{P::mountPoints, QVariant::fromValue(QByteArrayList{QByteArray("/media/ann/STICK\0", 17)})}};
    stick.drive = QVariantMap{{P::ejectable, true}, {P::removable, true}, {P::model, QStringLiteral(" Cruzer ")}};
    const auto traits = UDisksVolumeTraits::traits(stick);
    ASSERT_TRUE(traits);
    VolumeTraits expected = usbStick();
    expected.deviceModel = QStringLiteral("Cruzer");
    EXPECT_EQ(*traits, expected);
    EXPECT_TRUE(DriveFilter::isUserDrive(*traits, kRoots));

    UDisksVolumeTraits::Object loop = stick;
    // A loop device without a drive object gets the model "Disk Image", and that is the very text
    // by which the filter refuses it.
    loop.drive.reset();
    loop.isLoop = true;
    const auto image = UDisksVolumeTraits::traits(loop);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->deviceModel, QStringLiteral("Disk Image"));
    EXPECT_FALSE(DriveFilter::isUserDrive(*image, kRoots));

    UDisksVolumeTraits::Object system;
    system.block = {{P::hintSystem, true}, {P::hintIgnore, true}};
    // The same property is also accepted as a list of variants. The two bytes are "/" and its NUL,
    // which marks the root file system.
    system.filesystem = {{P::mountPoints, QVariantList{QByteArray("/\0", 2)}}};
    // A model made of blanks counts as no model, so the trait stays unset.
    system.drive = QVariantMap{{P::model, QStringLiteral("   ")}};
    const auto root = UDisksVolumeTraits::traits(system);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isRootFileSystem);
    EXPECT_TRUE(root->isInternal);
    EXPECT_FALSE(root->isBrowsable);
    EXPECT_FALSE(root->deviceModel);

    UDisksVolumeTraits::Object unmounted = stick;
    // An empty mount list and a missing property both mean not mounted, and there are no traits to
    // judge.
    unmounted.filesystem = {{P::mountPoints, QVariant::fromValue(QByteArrayList{})}};
    EXPECT_FALSE(UDisksVolumeTraits::traits(unmounted));
    unmounted.filesystem.clear();
    EXPECT_FALSE(UDisksVolumeTraits::traits(unmounted));
}

TEST(OpenFileOwners, ParsesFieldOutput) {
    using Owner = OpenFileOwners::Owner;
    // A p line sets the process and a c line names it; other fields such as f12 are skipped.
    // Process 123 appears twice but is listed once, at its first position, and the carriage return
    // is not part of "mds".
    EXPECT_EQ(OpenFileOwners::parse(u"p123\ncFinder\nf12\np456\ncmds\r\np123\ncFinder\n"),
              (QList<Owner>{{123, QStringLiteral("Finder")}, {456, QStringLiteral("mds")}}));
    // A name before any p line has no owner. A malformed "px" or bare "p" clears the current
    // process, so the name after it is dropped rather than credited to 12. U+2028 and form feed
    // end lines too, "+7" reads as 7, and the space in " bash" is kept.
    EXPECT_EQ(OpenFileOwners::parse(u"cEarly\np12\ncvim\u2028px\ncskipped\np\ncskipped\fp+7\nc bash"),
              (QList<Owner>{{12, QStringLiteral("vim")}, {7, QStringLiteral(" bash")}}));
    // 99999999999 does not fit in 32 bits, so "big" is dropped. The empty name after p-3 is passed
    // over and the following "neg" is used.
    EXPECT_EQ(OpenFileOwners::parse(u"p99999999999\ncbig\np-3\nc\ncneg"), (QList<Owner>{{-3, QStringLiteral("neg")}}));
    EXPECT_TRUE(OpenFileOwners::parse(u"").isEmpty());
}

TEST(OpenFileOwners, DescribesTheHolder) {
    using Owner = OpenFileOwners::Owner;
    const auto noApps = [](std::int32_t) { return std::optional<QString>(); };
    const QList<Owner> owners{{456, QStringLiteral("mds")}, {789, QStringLiteral("zsh")}};
    // "mds" is passed over while another holder is available, but still named when it is the sole
    // one.
    EXPECT_EQ(OpenFileOwners::describe(owners, noApps), QStringLiteral("zsh"));
    EXPECT_EQ(OpenFileOwners::describe({{456, QStringLiteral("mds")}}, noApps), QStringLiteral("mds"));
    EXPECT_FALSE(OpenFileOwners::describe({}, noApps));
    const auto apps = [](std::int32_t pid) {
        return pid == 456 ? std::optional(QStringLiteral("Indexer")) : std::nullopt;
    };
    // An application name takes precedence over process names, even when it belongs to the process
    // that was passed over above.
    EXPECT_EQ(OpenFileOwners::describe(owners, apps), QStringLiteral("Indexer"));
}

}  // namespace
}  // namespace orbly
