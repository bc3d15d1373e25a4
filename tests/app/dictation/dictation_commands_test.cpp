/*
 * Checks what the dictation commands do when the palette runs them and when a link does. The two
 * ways in differ just by the source argument: none for the palette, the URL source for a link. The
 * palette needs no confirmation, while a link that asks for dictation must first be answered on a
 * card. Time is moved by hand, so the start delay, the question's time-out and the cooldown are
 * tested just before and just after their limits.
 */
#include "tests/app/dictation/delivery_fixture.h"


#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;
using State = DictationTriggerMachine::State;

const std::optional<QString> kURL = FeatureCommandID::urlSource;

struct CommandsFixture : DeliveryFixture {
    // True means that the link was handled, which includes one absorbed by an open question or a
    // run; false means that it was refused.
    bool link() { return commands->runPaletteCommand(DictationCommands::toggleID, kURL); }
};

TEST(DictationCommandsTest, PaletteItemsFollowTheMachineAndTheRegisteredShortcut) {
    CommandsFixture f;
    // The commands look at the shortcut afresh for each list, so the test can remove it and put it
    // back between calls.
    f.registeredShortcut = DictationSettings{}.shortcut;
    ASSERT_TRUE(f.registeredShortcut);
    EXPECT_TRUE(f.commands->paletteItems().isEmpty()) << "no controller yet";
    f.start();

    const QList<PaletteItem> idle = f.commands->paletteItems();
    ASSERT_EQ(idle.size(), 4);
    const QStringList ids{idle[0].id, idle[1].id, idle[2].id, idle[3].id};
    EXPECT_EQ(ids, (QStringList{QStringLiteral("dictation.toggle"), QStringLiteral("dictation.history"),
                                QStringLiteral("dictation.dictionary"), QStringLiteral("dictation.setup")}));
    EXPECT_EQ(idle[0].title, QStringLiteral("Start Dictation"));
    EXPECT_EQ(idle[0].subtitle, QStringLiteral("Or hold ") + f.registeredShortcut->displayString());
    EXPECT_EQ(idle[0].symbol, QStringLiteral("waveform"));
    EXPECT_EQ(idle[1].title, QStringLiteral("Dictation History"));
    EXPECT_EQ(idle[2].symbol, QStringLiteral("character.book.closed"));
    EXPECT_EQ(idle[3].title, QStringLiteral("Set Up Dictation"));
    for (const PaletteItem& item : idle) {
        EXPECT_EQ(item.command, NotchCommand::runExtension(item.id)) << item.id.toStdString();
        EXPECT_TRUE(item.keywords.contains(QStringLiteral("dictation")) || item.id == DictationCommands::toggleID);
    }

    f.registeredShortcut.reset();
    EXPECT_FALSE(f.commands->paletteItems()[0].subtitle) << "no registered chord, no subtitle";

    // The shortcut is registered again first, so the missing subtitle below is due to the run and
    // not to a missing chord.
    f.registeredShortcut = DictationSettings{}.shortcut;
    f.c.press();
    f.c.settle();
    const PaletteItem running = f.commands->paletteItems()[0];
    EXPECT_EQ(running.title, QStringLiteral("Stop Dictation"));
    EXPECT_EQ(running.symbol, QStringLiteral("stop.circle"));
    EXPECT_FALSE(running.subtitle);

    f.c.controller->setEnabled(false);
    EXPECT_TRUE(f.commands->paletteItems().isEmpty());
    // When dictation is switched off, even the palette cannot open the history.
    EXPECT_FALSE(f.commands->runPaletteCommand(DictationCommands::historyID, std::nullopt));
}

TEST(DictationCommandsTest, ALinkCannotOpenTheWindowsThePaletteCan) {
    CommandsFixture f;
    f.start();
    for (const QString& id : {DictationCommands::historyID, DictationCommands::dictionaryID, DictationCommands::setupID}) {
        EXPECT_FALSE(f.commands->runPaletteCommand(id, kURL)) << id.toStdString();
        EXPECT_TRUE(f.commands->runPaletteCommand(id, std::nullopt)) << id.toStdString();
    }
    // Six calls leave three entries, so the refused links opened nothing.
    EXPECT_EQ(f.opened, (QStringList{QStringLiteral("history"), QStringLiteral("dictionary"), QStringLiteral("setup")}));
    EXPECT_FALSE(f.commands->runPaletteCommand(QStringLiteral("dictation.other"), std::nullopt));
}

TEST(DictationCommandsTest, ThePalettesToggleStartsAHandsFreeRunAfterTheDelayAndFinishesOne) {
    CommandsFixture f;
    f.start();
    EXPECT_TRUE(f.commands->runPaletteCommand(DictationCommands::toggleID, std::nullopt));
    // 0.19 s and then 0.02 s bracket the start: there is no run at 0.19 s and a latched one by
    // 0.21 s.
    f.c.advance(0.19);
    EXPECT_FALSE(f.c.controller->runState()) << "the palette closes first";
    f.c.advance(0.02);
    ASSERT_TRUE(f.c.controller->runState());
    EXPECT_TRUE(f.c.controller->runState()->latched);
    f.c.engine->yield(DictationEvent::ready());
    // The engine gives a final segment before the second toggle, so that finishing the run has
    // something to insert.
    f.c.engine->speak(QStringLiteral("from the palette"));
    f.c.settle();

    EXPECT_TRUE(f.commands->runPaletteCommand(DictationCommands::toggleID, std::nullopt));
    f.c.advance(0.21);
    EXPECT_EQ(f.c.engine->finishCount, 1);
    EXPECT_FALSE(f.c.controller->runState());
    EXPECT_EQ(f.inserter.requests.size(), 1u);
}

TEST(DictationCommandsTest, TheLinkQuestion) {
    {
        SCOPED_TRACE("asked once; a second link within 10 s is absorbed; Start starts a hands-free run");
        CommandsFixture f;
        f.start();
        EXPECT_TRUE(f.link());
        ASSERT_EQ(f.linkCard->shownFor.size(), 1u);
        EXPECT_EQ(f.linkCard->shownFor[0], QStringLiteral("Editor"));
        EXPECT_TRUE(f.c.reader.announced.contains(QStringLiteral("A link asked to start dictation.")));
        // At 5 s the question is still open, so the second link returns true but puts up no second
        // card.
        f.c.advance(5);
        EXPECT_TRUE(f.link());
        EXPECT_EQ(f.linkCard->shownFor.size(), 1u);
        f.linkCard->onStart();
        f.c.settle();
        EXPECT_FALSE(f.linkCard->showing);
        ASSERT_TRUE(f.c.controller->runState());
        EXPECT_TRUE(f.c.controller->runState()->latched);
        EXPECT_FALSE(f.commands->cooldownUntil());
        EXPECT_TRUE(f.link()) << "during a run a link is ignored as handled";
        EXPECT_EQ(f.linkCard->shownFor.size(), 1u);
        // Goes well past the question's 10 s limit, so a time-out that still acted after the
        // answer would show up here.
        f.c.advance(20);
        EXPECT_TRUE(f.c.controller->runState()) << "the answered question's time-out does nothing";
    }
    {
        SCOPED_TRACE("Cancel refuses links for 30 s of uptime");
        CommandsFixture f;
        f.start();
        ASSERT_TRUE(f.link());
        f.linkCard->onCancel();
        EXPECT_FALSE(f.linkCard->showing);
        f.c.advance(29.9);
        // A refused link does not restart the cooldown: this one comes at 29.9 s, yet a link at
        // 30.1 s is asked about again.
        EXPECT_FALSE(f.link());
        f.c.advance(0.2);
        EXPECT_TRUE(f.link());
        EXPECT_EQ(f.linkCard->shownFor.size(), 2u);
    }
    {
        SCOPED_TRACE("no answer in 10 s closes the question with the cooldown; a late Start does nothing");
        CommandsFixture f;
        f.start();
        ASSERT_TRUE(f.link());
        f.c.advance(9.9);
        EXPECT_TRUE(f.commands->asking());
        f.c.advance(0.2);
        EXPECT_FALSE(f.commands->asking());
        EXPECT_FALSE(f.linkCard->showing);
        // The callback can still be called after the card has closed, so the test can press Start
        // on a question that has gone.
        f.linkCard->onStart();
        f.c.settle();
        EXPECT_FALSE(f.c.controller->runState());
        EXPECT_FALSE(f.link());
    }
    {
        SCOPED_TRACE("Start after the screen locked closes the question without a run or a cooldown");
        CommandsFixture f;
        f.start();
        ASSERT_TRUE(f.link());
        // The screen locks only once the question is up, so the lock has to be checked again when
        // Start is pressed and not just when the link arrives.
        f.screenLocked = true;
        f.linkCard->onStart();
        f.c.settle();
        EXPECT_FALSE(f.linkCard->showing);
        EXPECT_FALSE(f.c.controller->runState());
        EXPECT_FALSE(f.commands->cooldownUntil());
        EXPECT_EQ(f.c.controller->machine().state, State::idle());
    }
    {
        SCOPED_TRACE("a run started with the key closes the question without a cooldown");
        CommandsFixture f;
        f.start();
        ASSERT_TRUE(f.link());
        f.c.press();
        f.c.settle();
        EXPECT_FALSE(f.commands->asking());
        EXPECT_FALSE(f.linkCard->showing);
        EXPECT_FALSE(f.commands->cooldownUntil());
    }
    {
        SCOPED_TRACE("refused while locked, asleep, switched off or without a card");
        CommandsFixture f;
        f.start();
        f.screenLocked = true;
        EXPECT_FALSE(f.link());
        // Each condition is undone before the next one is set, so each refusal has a single cause.
        f.screenLocked = false;
        f.c.controller->systemWillSleep();
        EXPECT_FALSE(f.link());
        f.c.controller->systemDidWake();
        f.c.controller->setEnabled(false);
        EXPECT_FALSE(f.link());
        EXPECT_TRUE(f.linkCard->shownFor.empty());

        CommandsFixture noCard;
        // The commands are swapped before start() for ones whose services are given just a clock,
        // so there is no card to ask on and the link is refused.
        noCard.commands = std::make_unique<DictationCommands>(DictationCommands::Services(*noCard.c.timers.clock));
        noCard.start();
        EXPECT_FALSE(noCard.link());
    }
}

}  // namespace
}  // namespace orbly
