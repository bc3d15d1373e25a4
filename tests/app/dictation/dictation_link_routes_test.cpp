#include "tests/app/dictation/delivery_fixture.h"

#include "app/shell/palette_extension_registry.h"
#include "app/shell/shortcuts_actions.h"
#include "tests/app/shell/shell_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;

struct CommandsFixture : DeliveryFixture {};

// The app's link and its scripted action reach the toggle through the palette registry.
TEST(DictationCommandsTest, TheLinkAndTheScriptedActionReachTheRegisteredExtension) {
    test::ShellFixture shell;
    shell.start();
    ShortcutsActions shortcuts(shell.actions, {});
    const auto startDictation = [&shortcuts] {
        std::optional<std::expected<void, NotchIntentError>> answer;
        shortcuts.startDictation([&answer](auto result) { answer = result; });
        settle();
        return answer;
    };
    auto f = std::make_shared<CommandsFixture>();
    f->start();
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

}  // namespace
}  // namespace orbly
