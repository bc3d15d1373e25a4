#include "kit/clipboard/clipboard_intake.h"

#include "kit/foundation/settings_store.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

const QString kCommandWithToken = QStringLiteral("export TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789");

TEST(ClipboardIntakeTest, OnlyTextIsExamined) {
    for (const bool detect : {false, true}) {
        ClipboardIntake intake;
        intake.detectSecrets = detect;
        EXPECT_EQ(intake.annotate(ClipboardContent::image({1, 1, 1, 1})), ClipboardAnnotation{});
        EXPECT_EQ(intake.annotate(ClipboardContent::files({QStringLiteral("/a")})), ClipboardAnnotation{});
        EXPECT_EQ(intake.annotate(ClipboardContent::url(QStringLiteral("https://github.com/x?t=ghp_abcdefghijklmnopqrstuvwxyz0123456789"))),
                  ClipboardAnnotation{});
    }
}

TEST(ClipboardIntakeTest, ASecretWinsOverRecognition) {
    ClipboardIntake intake;
    const ClipboardAnnotation on = intake.annotate(ClipboardContent::text(kCommandWithToken));
    ASSERT_TRUE(on.secret);
    EXPECT_EQ(on.secret->kind, ClipboardSecret::Kind::github);
    EXPECT_FALSE(on.smart);

    intake.detectSecrets = false;
    const ClipboardAnnotation off = intake.annotate(ClipboardContent::text(kCommandWithToken));
    EXPECT_FALSE(off.secret);
    ASSERT_TRUE(off.smart);
    EXPECT_EQ(off.smart->kind(), ClipboardSmart::Kind::command);
}

TEST(ClipboardIntakeTest, LoadDetectSecrets) {
    MemorySettingsStore settings;
    EXPECT_TRUE(ClipboardIntake::loadDetectSecrets(settings));
    settings.setValue(QStringLiteral("clipboardDetectSecrets"), false);
    EXPECT_FALSE(ClipboardIntake::loadDetectSecrets(settings));
    settings.setValue(QStringLiteral("clipboardDetectSecrets"), QStringLiteral("false"));
    EXPECT_TRUE(ClipboardIntake::loadDetectSecrets(settings));
    settings.setValue(QStringLiteral("clipboardDetectSecrets"), qint64(0));
    EXPECT_TRUE(ClipboardIntake::loadDetectSecrets(settings));
}

}  // namespace
}  // namespace orbly
