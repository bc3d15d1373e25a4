#include "kit/clipboard/clipboard_policy.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Kind = ClipboardContent::Kind;
using Reason = ClipboardCapturePause::Reason;

const QString kText = QStringLiteral("public.utf8-plain-text");

TEST(ClipboardPolicyTest, CaptureDecision) {
    const struct {
        const char* name;
        QStringList types;
        std::optional<QString> app;
        bool capture;
    } cases[] = {
        {"no types, no app", {}, std::nullopt, false},
        {"text, no app", {kText}, std::nullopt, true},
        {"concealed marker", {kText, QStringLiteral("org.nspasteboard.ConcealedType")}, QStringLiteral("org.example.editor"), false},
        {"concealed marker, no app", {kText, QStringLiteral("org.nspasteboard.ConcealedType")}, std::nullopt, false},
        {"transient marker", {kText, QStringLiteral("org.nspasteboard.TransientType")}, std::nullopt, false},
        {"keeweb type", {kText, QStringLiteral("net.antelle.keeweb")}, std::nullopt, false},
        {"password manager", {kText}, QStringLiteral("com.apple.Passwords"), false},
        {"keepassxc", {kText}, QStringLiteral("org.keepassxc.keepassxc"), false},
        {"other app", {kText}, QStringLiteral("org.example.editor"), true},
        {"other letter case", {kText}, QStringLiteral("com.lastpass.lastpass"), true},
        {"marker in other case", {kText, QStringLiteral("org.nspasteboard.concealedtype")}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardPolicy::shouldCapture(c.types, c.app), c.capture);
    }
    EXPECT_EQ(ClipboardPolicy::ignoredTypes().size(), 9);
    EXPECT_EQ(ClipboardPolicy::ignoredApps().size(), 10);
}

TEST(ClipboardPolicyTest, ExtraIgnoredAppsAreRefusedToo) {
    const QSet<QString> extra = {QStringLiteral("org.keepassxc.KeePassXC")};
    EXPECT_FALSE(ClipboardPolicy::shouldCapture({kText}, QStringLiteral("org.keepassxc.KeePassXC"), extra));
    EXPECT_TRUE(ClipboardPolicy::shouldCapture({kText}, QStringLiteral("org.keepassxc.KeePassXC")));
    EXPECT_TRUE(ClipboardPolicy::shouldCapture({kText}, std::nullopt, extra));
}

TEST(ClipboardPolicyTest, KindPrecedence) {
    const struct {
        QStringList types;
        std::optional<Kind> kind;
    } cases[] = {
        {{QStringLiteral("public.file-url"), QStringLiteral("public.tiff")}, Kind::files},
        {{QStringLiteral("public.tiff"), kText}, Kind::image},
        {{QStringLiteral("public.jpeg")}, Kind::image},
        {{QStringLiteral("public.png")}, Kind::image},
        {{QStringLiteral("public.url")}, Kind::url},
        {{QStringLiteral("public.url"), kText}, Kind::text},
        {{QStringLiteral("public.url"), QStringLiteral("public.plain-text")}, Kind::url},
        {{QStringLiteral("public.plain-text")}, Kind::text},
        {{QStringLiteral("public.rtf")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types.join(u',').toStdString());
        EXPECT_EQ(ClipboardPolicy::kind(c.types), c.kind);
    }
}

TEST(ChangeCountGateTest, FirstPollPrimesAndAnyDifferenceCounts) {
    ChangeCountGate gate;
    EXPECT_FALSE(gate.accept(5));
    EXPECT_FALSE(gate.accept(5));
    EXPECT_TRUE(gate.accept(6));
    EXPECT_TRUE(gate.accept(2));
    EXPECT_EQ(gate.lastSeen, 2);

    ChangeCountGate primed;
    primed.prime(7);
    EXPECT_FALSE(primed.accept(7));
    EXPECT_TRUE(primed.accept(8));
    EXPECT_EQ(ChangeCountGate{}, ChangeCountGate{});
}

TEST(ClipboardCapturePauseTest, ReportsOnlyChangesOfEmptiness) {
    ClipboardCapturePause pause;
    EXPECT_FALSE(pause.isPaused());
    EXPECT_TRUE(pause.set(Reason::screenLocked, true));
    EXPECT_FALSE(pause.set(Reason::systemAsleep, true));
    EXPECT_FALSE(pause.set(Reason::systemAsleep, true));
    EXPECT_FALSE(pause.clearSleep());
    EXPECT_TRUE(pause.isPaused());
    EXPECT_TRUE(pause.set(Reason::screenLocked, false));
    EXPECT_FALSE(pause.set(Reason::screenLocked, false));
    EXPECT_FALSE(pause.isPaused());

    EXPECT_TRUE(pause.set(Reason::displayAsleep, true));
    EXPECT_TRUE(pause.clearSleep());
}

TEST(ClipboardCapturePauseTest, ReasonRawStrings) {
    for (const Reason reason : kAllClipboardCapturePauseReasons) {
        EXPECT_EQ(clipboardCapturePauseReasonFromString(toString(reason)), reason);
    }
    EXPECT_EQ(toString(Reason::sessionInactive), QStringLiteral("sessionInactive"));
}

}  // namespace
}  // namespace orbly
