#include "tests/app/clipboard/clipboard_fixture.h"

#include "kit/clipboard/clipboard_persistence.h"

#include <QSignalSpy>

namespace orbly::test {
namespace {

TEST(ClipboardActions, ACopyBackMovesTheItemUpAndNeverBecomesAnItem) {
    ClipboardFixture f;
    f.start();
    f.copyText(QStringLiteral("first"));
    f.clock->advance(5);
    f.copyText(QStringLiteral("second"));
    const ClipboardItem first = f.service->history().items().back();
    f.clock->advance(5);
    ASSERT_TRUE(f.service->copyBack(first));
    f.settle();
    EXPECT_EQ(f.texts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(f.service->history().items().front().copiedAt, f.clock->now());
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("first"));
    EXPECT_EQ(f.service->justCopiedID(), first.id);
    EXPECT_TRUE(f.service->gate().lastSeen == f.clipboard.changeCount());
}

TEST(ClipboardActions, EachKindIsWrittenBackAsItsTypes) {
    ClipboardFixture f;
    f.start();
    f.copyText(QStringLiteral("https://example.org"));
    f.copy({{UTI::fileURL.toString()}, {}, {}, {}, QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.txt")}});
    f.copyText(kToken);
    const auto items = f.service->history().items();
    ASSERT_EQ(items.size(), 3);
    ASSERT_TRUE(f.service->copyBack(items[2]));
    EXPECT_EQ(f.clipboard.contents().types, (QStringList{UTI::utf8PlainText.toString(), UTI::url.toString()}));
    ASSERT_TRUE(f.service->copyBack(items[1]));
    ASSERT_TRUE(f.clipboard.contents().urlObjects);
    EXPECT_EQ(f.clipboard.contents().urlObjects->front().toLocalFile(), QStringLiteral("/tmp/a b.txt"));
    ASSERT_TRUE(f.service->copyBack(items[0]));
    EXPECT_TRUE(f.clipboard.contents().types.contains(QStringLiteral("org.nspasteboard.ConcealedType")));
    EXPECT_EQ(f.service->secretChangeCounts().at(items[0].id), f.clipboard.changeCount());
    f.settle();
    EXPECT_EQ(f.service->history().items().size(), 3);
}

TEST(ClipboardActions, AnImageWhoseBytesAreGoneBeeps) {
    ClipboardFixture f;
    f.start();
    f.copyImage(pngBytes(4, 4));
    const ClipboardItem item = f.service->history().items().front();
    std::filesystem::remove_all(f.imageFolder());
    EXPECT_FALSE(f.service->copyBack(item));
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(f.service->justCopiedID(), std::nullopt);
}

TEST(ClipboardActions, ClearingASecretEmptiesTheClipboardOnlyWhileItIsStillOurs) {
    for (const bool copiedMeanwhile : {false, true}) {
        SCOPED_TRACE(copiedMeanwhile);
        ClipboardFixture f;
        f.start();
        f.copyText(kToken);
        const ClipboardItem secret = f.service->history().items().front();
        ASSERT_TRUE(f.service->copyBack(secret));
        if (copiedMeanwhile) {
            f.copyText(QStringLiteral("later"));
        }
        f.service->clearSecret(secret.id);
        EXPECT_FALSE(f.service->history().item(secret.id));
        EXPECT_EQ(f.clipboard.contents().string,
                  copiedMeanwhile ? std::optional<QString>(QStringLiteral("later")) : std::nullopt);
        f.settle();
        EXPECT_EQ(f.service->history().items().size(), copiedMeanwhile ? 1 : 0);
    }
}

TEST(ClipboardActions, PickingCopiesAndPastesOnlyWithTrust) {
    struct Case {
        bool trusted;
        bool option;
        bool paste;
        int collapses;
        std::size_t keystrokes;
    };
    for (const Case& c : {Case{false, true, false, 0, 0}, Case{false, false, true, 0, 0}, Case{true, false, false, 0, 0},
                          Case{true, true, false, 1, 1}, Case{true, false, true, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.trusted << c.option << c.paste);
        ClipboardFixture f;
        f.keys.trusted = c.trusted;
        f.workspace.front = platform::RunningApplication{99, {QStringLiteral("org.gnome.gedit"), {}, {}, {}}, 0x400001};
        f.keys.focus = 0x400001;
        f.start();
        int collapses = 0;
        f.service->onRequestCollapse = [&collapses] { ++collapses; };
        f.copyText(QStringLiteral("pick me"));
        f.copyText(QStringLiteral("newer"));
        f.service->choose(f.service->history().items().back(), c.option, c.paste);
        EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("pick me"));
        EXPECT_EQ(collapses, c.collapses);
        EXPECT_EQ(f.pastes.size(), c.keystrokes);
        EXPECT_EQ(f.service->canPaste(), c.trusted && (c.option || c.paste));
    }
}

TEST(ClipboardActions, PinsSecretsAndClearing) {
    ClipboardFixture f;
    f.start();
    f.copyText(QStringLiteral("pinned"));
    f.service->togglePin(f.service->history().items().front().id);
    f.copyText(QStringLiteral("loose"));
    f.copyText(kToken);
    const Uuid secret = f.service->history().items().front().id;
    f.service->togglePin(secret);
    EXPECT_FALSE(f.service->history().item(secret)->isPinned);
    f.service->keepSecret(secret);
    EXPECT_EQ(f.service->history().item(secret)->expiresAt, f.clock->now() + 60);
    f.service->clear();
    EXPECT_EQ(f.texts(), QStringList{QStringLiteral("pinned")});
}

TEST(ClipboardActions, SmartActionsAndOpening) {
    ClipboardFixture f;
    f.start();
    const auto folder = f.dir / "docs";
    std::filesystem::create_directories(folder);
    f.copyText(QStringLiteral("#ff0000"));
    const ClipboardItem color = f.service->history().items().front();
    ASSERT_TRUE(color.smart);
    f.service->performSmartAction(ClipboardSmartAction::copyRGB, color);
    f.settle();
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_EQ(f.service->history().items().size(), 1);
    EXPECT_EQ(f.service->justCopiedID(), color.id);

    f.copyText(QString::fromStdString(folder.string()));
    const ClipboardItem path = f.service->history().items().front();
    ASSERT_TRUE(path.smart);
    f.service->performSmartAction(ClipboardSmartAction::reveal, path);
    EXPECT_EQ(f.revealed, std::vector<QString>{QString::fromStdString(folder.string())});

    f.copyText(QStringLiteral("https://example.org/x"));
    f.service->open(f.service->history().items().front());
    EXPECT_EQ(f.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://example.org/x"))});
    f.service->open(color);
    EXPECT_EQ(f.opened.size(), 1u);
}

TEST(ClipboardActions, TheJustCopiedMarkClearsAfterItsTime) {
    ClipboardFixture f;
    f.start();
    f.copyText(QStringLiteral("x"));
    QSignalSpy spy(f.service.get(), &AppClipboardService::justCopiedIDChanged);
    ASSERT_TRUE(f.service->copyBack(f.service->history().items().front()));
    EXPECT_TRUE(f.service->justCopiedID());
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_FALSE(f.service->justCopiedID());
}

// MARK: - Expiry

TEST(ClipboardExpiry, AnExpirySoonFiresNoEarlierThanASecondFromNow) {
    ClipboardFixture f;
    // The file keeps whole seconds: the item expires at a whole second, 0.2 s from now.
    f.clock->setNow(1.7e9 + 0.8);
    const double now = f.clock->now();
    ClipboardPersistence persistence;
    persistence.fileURL = f.historyFile();
    ClipboardItem item;
    item.id = Uuid::random();
    item.content = ClipboardContent::text(QStringLiteral("old"));
    item.copiedAt = 1.7e9 - 86400 + 1;
    ASSERT_TRUE(persistence.save({item}));
    f.settings.setValue(OrblyDefaults::clipboardPersistHistory, true);
    f.make();
    ASSERT_TRUE(f.service->expiryFireDate());
    EXPECT_DOUBLE_EQ(*f.service->expiryFireDate(), now + 1.0);
    EXPECT_GE(f.service->expiryTimer().interval(), 1000);
    EXPECT_EQ(f.service->expiryTimer().timerType(), Qt::CoarseTimer);
    f.clock->advance(1.0);
    f.service->expire();
    EXPECT_TRUE(f.service->history().items().isEmpty());
    EXPECT_FALSE(f.service->expiryTimer().isActive());
}

TEST(ClipboardExpiry, ARescheduleLessThanASecondAwayKeepsTheTimer) {
    ClipboardFixture f;
    f.start();
    f.copyText(QStringLiteral("a"));
    const double fire = *f.service->expiryFireDate();
    EXPECT_DOUBLE_EQ(fire, f.clock->now() + 86400);
    // A retention timer a day away may be late by much more than 60 s when coarse.
    EXPECT_EQ(f.service->expiryTimer().timerType(), Qt::PreciseTimer);
    f.clock->advance(0.5);
    ASSERT_TRUE(f.service->copyBack(f.service->history().items().front()));
    EXPECT_DOUBLE_EQ(*f.service->expiryFireDate(), fire);
    f.clock->advance(1.0);
    ASSERT_TRUE(f.service->copyBack(f.service->history().items().front()));
    EXPECT_DOUBLE_EQ(*f.service->expiryFireDate(), f.clock->now() + 86400);
    // A secret expires within a minute: a precise timer.
    f.copyText(kToken);
    EXPECT_DOUBLE_EQ(*f.service->expiryFireDate(), f.clock->now() + 60);
    EXPECT_EQ(f.service->expiryTimer().timerType(), Qt::PreciseTimer);
}

// MARK: - Settings

TEST(ClipboardSettings, PersistenceOffDeletesTheFileDespiteAPendingWrite) {
    ClipboardFixture f;
    f.start(true);
    f.copyText(QStringLiteral("on disk"));
    f.service->flush();
    ASSERT_TRUE(std::filesystem::exists(f.historyFile()));
    f.copyText(QStringLiteral("pending"));
    f.service->applyPreferences(true, false, ClipboardRetention::day, true);
    EXPECT_FALSE(std::filesystem::exists(f.historyFile()));
    f.clock->advance(2.0);
    f.service->flush();
    EXPECT_FALSE(std::filesystem::exists(f.historyFile()));
    // On again: the current items are written a second later.
    f.service->applyPreferences(true, true, ClipboardRetention::day, true);
    f.clock->advance(1.0);
    f.service->flush();
    ASSERT_TRUE(std::filesystem::exists(f.historyFile()));
    EXPECT_EQ(f.service->persistence().load().size(), 2);
}

TEST(ClipboardSettings, ALargeHistoryShrinksToFiftyAtOnce) {
    ClipboardFixture f;
    f.settings.setValue(QString::fromLatin1(kClipboardHistorySizeKey), 500);
    f.start();
    for (int i = 0; i < 60; ++i) {
        f.copyText(QStringLiteral("item %1").arg(i));
    }
    ASSERT_EQ(f.service->history().items().size(), 60);
    f.settings.setValue(QString::fromLatin1(kClipboardHistorySizeKey), 50);
    EXPECT_EQ(f.service->history().items().size(), 50);
    EXPECT_EQ(f.texts().front(), QStringLiteral("item 59"));
}

TEST(ClipboardSettings, TurningSecretDetectionOnMasksNoEarlierItem) {
    ClipboardFixture f;
    f.settings.setValue(QString::fromLatin1(ClipboardIntake::detectSecretsKey), false);
    f.start();
    f.copyText(kToken);
    ASSERT_FALSE(f.service->history().items().front().secret);
    f.settings.setValue(QString::fromLatin1(ClipboardIntake::detectSecretsKey), true);
    EXPECT_FALSE(f.service->history().items().front().secret);
    f.copyText(QStringLiteral("ghp_Z9y8X7w6V5u4T3s2R1q0P9o8N7m6L5k4J3i2"));
    EXPECT_TRUE(f.service->history().items().front().secret);
}

TEST(ClipboardSettings, RetentionAndHistorySwitch) {
    ClipboardFixture f;
    f.start();
    f.copyText(QStringLiteral("yesterday"));
    f.clock->advance(2 * 86400);
    f.copyText(QStringLiteral("today"));
    f.service->applyPreferences(true, false, ClipboardRetention::week, true);
    EXPECT_EQ(f.service->history().items().size(), 2);
    f.service->applyPreferences(true, false, ClipboardRetention::day, true);
    EXPECT_EQ(f.texts(), QStringList{QStringLiteral("today")});
    QSignalSpy spy(f.service.get(), &AppClipboardService::historyEnabledChanged);
    f.service->applyPreferences(false, false, ClipboardRetention::day, true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(f.service->history().items().isEmpty());
    EXPECT_FALSE(f.service->isPolling());
}

}  // namespace
}  // namespace orbly::test
