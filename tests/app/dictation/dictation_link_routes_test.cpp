/*
 * Drives dictation's start action from outside: once by registering a command object by hand, once
 * through the installed feature. Requests go from the shell's URL handler or from ShortcutsActions
 * to the palette registry kept for the shell's actions, and from there to whatever extension is
 * registered. Both tests finish with nothing registered and expect the scripted action to answer
 * with the dictationOff message, so register and unregister have to come in pairs.
 */
#include "tests/app/dictation/delivery_fixture.h"

#include "app/dictation/dictation_install.h"
#include "app/shell/feature_context.h"
#include "app/shell/palette_extension_registry.h"
#include "app/shell/shortcuts_actions.h"
#include "platform/platform.h"
#include "tests/app/shell/shell_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;

// The app's link and its scripted action reach the toggle through the palette registry.
TEST(DictationCommandsTest, TheLinkAndTheScriptedActionReachTheRegisteredExtension) {
    test::ShellFixture shell;
    shell.start();
    ShortcutsActions shortcuts(shell.actions, {});
    const auto startDictation = [&shortcuts] {
        std::optional<std::expected<void, NotchIntentError>> answer;
        // The callback fills the outer optional, so an unset answer means nobody replied before
        // settle returned, while a set one holds either success or an error. That is why the tests
        // assert the outer level before they look at the inner one.
        shortcuts.startDictation([&answer](auto result) { answer = result; });
        settle();
        return answer;
    };
    auto f = std::make_shared<DeliveryFixture>();
    f->start();
    // An aliasing pointer: it points at the fixture's commands but shares ownership of the whole
    // fixture, so the registry can't be left with commands whose fixture is gone.
    std::shared_ptr<DictationCommands> commands(f, f->commands.get());
    PaletteExtensionRegistry& registry = PaletteExtensionRegistry::of(shell.actions);
    DictationCommands::registerIn(registry, commands);

    shell.actions.handleURLs({QStringLiteral("orbly://dictate")});
    settle();
    EXPECT_EQ(shell.beeps, 0);
    EXPECT_EQ(f->linkCard->shownFor.size(), 1u) << "a link asks first";

    const auto answer = startDictation();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->has_value());
    EXPECT_EQ(shell.beeps, 0);
    f->c.advance(0.21);
    EXPECT_TRUE(f->c.controller->runState()) << "the scripted action toggles like the palette";

    f->c.controller->setEnabled(false);
    DictationCommands::unregisterFrom(registry);
    const auto off = startDictation();
    ASSERT_TRUE(off);
    ASSERT_FALSE(off->has_value());
    EXPECT_EQ(off->error().message, ShortcutsActions::dictationOff);
}

// The app's dictation offers its commands while the jar is on, and the scripted action
// then starts a run; with the jar off it answers that the jar is off.
TEST(DictationCommandsTest, TheInstalledFeatureRegistersItsExtensionWhileItIsOn) {
    test::ShellFixture shell;
    NotchController& notch = shell.start();
    ShortcutsActions shortcuts(shell.actions, {});
    const auto startDictation = [&shortcuts] {
        std::optional<std::expected<void, NotchIntentError>> answer;
        shortcuts.startDictation([&answer](auto result) { answer = result; });
        settle();
        return answer;
    };
    auto platform = platform::Platform::createFake();
    ManualClock clock(10, 1.7e9);
    FeatureBus bus;
    FeatureContext context(*platform, clock);
    context.bus = &bus;
    context.beep = [&shell] { ++shell.beeps; };
    dictation::install(context);
    // With set-up marked complete, the toggle below can start a run instead of leading to the
    // set-up window.
    platform->settings().setValue(DictationSettings::Keys::setupCompleted, true);
    // The install only collects these callbacks; no app is here to call them, so the test hands
    // each one the notch itself.
    for (const auto& made : context.controllerMade) {
        made(notch);
    }
    auto features = FeatureHub::makeFeatures(context.featureTypes);
    ASSERT_EQ(features.size(), 1u);
    NotchFeature& feature = *features.front();
    FeatureEnvironment environment;
    environment.bus = &bus;
    feature.attach(environment);
    PaletteExtensionRegistry& registry = PaletteExtensionRegistry::of(shell.actions);
    EXPECT_TRUE(registry.items().isEmpty());

    feature.setEnabled(true);
    const QList<PaletteItem> items = registry.items();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.front().id, DictationCommands::toggleID);
    auto& keys = static_cast<platform::FakeGlobalHotKeys&>(platform->hotKeys());
    // Counted after enabling, because switching the feature on may register keys too. Only growth
    // beyond this number shows that the run made a grab.
    const int grabs = keys.registerCalls();
    const auto answer = startDictation();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->has_value());
    EXPECT_EQ(shell.beeps, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys.registerCalls() > grabs; }, 20000))
        << "the toggle starts a run, which grabs Escape";

    feature.setEnabled(false);
    EXPECT_TRUE(registry.items().isEmpty());
    const auto off = startDictation();
    ASSERT_TRUE(off);
    ASSERT_FALSE(off->has_value());
    EXPECT_EQ(off->error().message, ShortcutsActions::dictationOff);
    EXPECT_EQ(shell.beeps, 1);
    feature.detach();
}

}  // namespace
}  // namespace orbly
