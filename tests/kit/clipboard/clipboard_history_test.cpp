#include "kit/clipboard/clipboard_history.h"

#include "clipboard_test_support.h"
#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::imageItem;
using testing::repeated;
using testing::textItem;

ClipboardHistory makeHistory(QList<ClipboardItem> items = {}, std::int64_t maxItems = 50,
                             std::int64_t maxTextBytes = 1048576, std::int64_t maxImageBytes = 67108864,
                             std::int64_t maxTotalTextBytes = 25165824, std::int64_t maxPinned = 50) {
    return ClipboardHistory(std::move(items), maxItems, maxTextBytes, maxImageBytes, maxTotalTextBytes, maxPinned);
}

ClipboardContent text(const char* s) {
    return ClipboardContent::text(QString::fromUtf8(s));
}

QStringList strings(const QList<ClipboardItem>& items) {
    QStringList out;
    for (const ClipboardItem& item : items) {
        out.append(item.content.plainText());
    }
    return out;
}

ClipboardSecret someSecret() {
    return {ClipboardSecret::Kind::generic, QStringLiteral("abcd\u2026wxyz"), false};
}

TEST(ClipboardHistoryTest, ConstructionClampsLimits) {
    const ClipboardHistory history = makeHistory({}, 0, 100, -5, 10, -1);
    EXPECT_EQ(history.maxItems(), 1);
    EXPECT_EQ(history.maxTextBytes(), 100);
    EXPECT_EQ(history.maxImageBytes(), 0);
    EXPECT_EQ(history.maxTotalTextBytes(), 100);
    EXPECT_EQ(history.maxPinned(), 0);
    EXPECT_EQ(makeHistory({}, 5, 0).maxTextBytes(), 1);
}

TEST(ClipboardHistoryTest, ConstructionSortsAndKeepsTheNewestOfEqualContents) {
    ClipboardItem older = textItem(QStringLiteral("same"), 10);
    ClipboardItem newer = textItem(QStringLiteral("same"), 30);
    ClipboardItem other = textItem(QStringLiteral("other"), 20);
    ClipboardItem sharedId = textItem(QStringLiteral("third"), 5);
    sharedId.id = other.id;
    const ClipboardHistory history = makeHistory({older, other, newer, sharedId});
    EXPECT_EQ(strings(history.items()), (QStringList{"same", "other", "third"}));
    EXPECT_EQ(history.items()[0].id, newer.id);
    EXPECT_EQ(history.items()[1].id, history.items()[2].id);
}

TEST(ClipboardHistoryTest, RefusedCapturesChangeNothing) {
    ClipboardHistory history = makeHistory({textItem(QStringLiteral("kept"), 1)}, 50, 8, 100);
    const ClipboardHistory before = history;
    const struct {
        const char* name;
        ClipboardContent content;
    } refused[] = {
        {"spaces only", text("   \n ")},
        {"blank link", ClipboardContent::url(QStringLiteral(" "))},
        {"9 bytes", text("123456789")},
        {"multi-byte over the limit", text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x")},  // 4 × é + x = 9 bytes
        {"image without width", ClipboardContent::image({0, 10, 10, 1})},
        {"image over the budget", ClipboardContent::image({10, 10, 101, 1})},
        {"no files", ClipboardContent::files({})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(history.record(c.content, 100, std::nullopt, std::nullopt, std::nullopt));
        EXPECT_EQ(history, before);
    }
    EXPECT_TRUE(history.record(text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), 100, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_TRUE(history.record(ClipboardContent::image({10, 10, 0, 1}), 101, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_TRUE(history.record(ClipboardContent::image({10, 10, 100, 2}), 102, std::nullopt, std::nullopt, std::nullopt));
}

TEST(ClipboardHistoryTest, RecordingAgainRenewsTheItem) {
    ClipboardHistory history = makeHistory();
    const auto first = history.record(text("hello"), 10, QStringLiteral("org.example.a"), std::nullopt, std::nullopt);
    ASSERT_TRUE(first);
    history.record(text("other"), 11, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(history.setPinned(true, first->id));

    const auto again = history.record(text("hello"), 20, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_EQ(history.items().size(), 2);
    EXPECT_EQ(history.items()[0].id, first->id);
    EXPECT_EQ(again->copiedAt, 20);
    EXPECT_TRUE(again->isPinned);
    EXPECT_EQ(again->sourceBundleID, QStringLiteral("org.example.a"));

    const auto secret = history.record(text("hello"), 30, QStringLiteral("org.example.b"), std::nullopt, someSecret());
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->id, first->id);
    EXPECT_FALSE(secret->isPinned);
    EXPECT_EQ(secret->secret, someSecret());
    EXPECT_EQ(secret->expiresAt, 90);
    EXPECT_EQ(secret->sourceBundleID, QStringLiteral("org.example.b"));
}

TEST(ClipboardHistoryTest, TextAndLinkOfTheSameStringAreDifferent) {
    ClipboardHistory history = makeHistory();
    history.record(text("https://a.b"), 1, std::nullopt, std::nullopt, std::nullopt);
    history.record(ClipboardContent::url(QStringLiteral("https://a.b")), 2, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(history.items().size(), 2);
}

TEST(ClipboardHistoryTest, PinnedItemsDoNotCountAgainstTheItemLimit) {
    QList<ClipboardItem> pinned;
    for (int i = 0; i < 3; ++i) {
        pinned.append(textItem(QStringLiteral("pinned %1").arg(i), i, true));
    }
    ClipboardHistory history = makeHistory(pinned, 2);
    for (int i = 0; i < 3; ++i) {
        history.record(ClipboardContent::text(QStringLiteral("text %1").arg(i)), 10 + i, std::nullopt, std::nullopt,
                       std::nullopt);
    }
    EXPECT_EQ(strings(history.items()),
              (QStringList{"text 2", "text 1", "pinned 2", "pinned 1", "pinned 0"}));
}

TEST(ClipboardHistoryTest, TextBudgetRemovesTheOldestUnpinnedText) {
    ClipboardHistory history = makeHistory({}, 50, 6, 100, 10);
    history.record(text("aaaaaa"), 1, std::nullopt, std::nullopt, std::nullopt);
    history.record(text("bbbbbb"), 2, std::nullopt, std::nullopt, std::nullopt);
    history.record(text("cc"), 3, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(strings(history.items()), (QStringList{"cc", "bbbbbb"}));

    // A pinned text counts toward the sum but stays.
    ClipboardHistory withPin = makeHistory(
        {textItem(QStringLiteral("pppppp"), 10, true), textItem(QStringLiteral("dddd"), 5)}, 50, 6, 100, 10);
    ASSERT_EQ(withPin.items().size(), 2);
    withPin.record(text("ee"), 20, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(strings(withPin.items()), (QStringList{"ee", "pppppp"}));
}

TEST(ClipboardHistoryTest, ImageBudgetOnceExceededRemovesEveryLaterUnpinnedImage) {
    ClipboardHistory history = makeHistory({imageItem(1, 1, 2, 4, 1), imageItem(1, 1, 50, 3, 2),
                                            imageItem(1, 1, 60, 2, 3), imageItem(1, 1, 30, 1, 4)},
                                           50, 10, 100);
    // Sums newest first: 30, 90, 150 (removed), 152 (removed although small).
    ASSERT_EQ(history.items().size(), 2);
    EXPECT_EQ(history.items()[0].content.imageInfo().byteCount, 30);
    EXPECT_EQ(history.items()[1].content.imageInfo().byteCount, 60);
}

TEST(ClipboardHistoryTest, EveryByteOfAnImageCountsWhenTheIntakeMakesItsInfo) {
    // Two screenshots of 3 MiB that differ in one byte a sampling stride would skip.
    QByteArray first(3 * 1024 * 1024, '\x10');
    QByteArray second = first;
    second[1] = '\x11';
    EXPECT_EQ(ClipboardFingerprint::hash(first, 1048576), ClipboardFingerprint::hash(second, 1048576));

    ClipboardHistory history = makeHistory();
    history.record(ClipboardContent::image(ClipboardIntake::imageInfo(first, 800, 600)), 1, std::nullopt,
                   std::nullopt, std::nullopt);
    history.record(ClipboardContent::image(ClipboardIntake::imageInfo(second, 800, 600)), 2, std::nullopt,
                   std::nullopt, std::nullopt);
    EXPECT_EQ(history.items().size(), 2);
    history.record(ClipboardContent::image(ClipboardIntake::imageInfo(first, 800, 600)), 3, std::nullopt,
                   std::nullopt, std::nullopt);
    EXPECT_EQ(history.items().size(), 2);
    EXPECT_EQ(ClipboardIntake::imageInfo(QByteArray("abc"), 1, 1).fingerprint, 0xfc17b883ee074f58ULL);
}

TEST(ClipboardHistoryTest, PinningRules) {
    QList<ClipboardItem> items;
    for (int i = 0; i < 50; ++i) {
        items.append(textItem(QStringLiteral("pinned %1").arg(i), i, true));
    }
    ClipboardItem fiftyFirst = textItem(QStringLiteral("loose"), 100);
    ClipboardItem secret = textItem(QStringLiteral("secret"), 101);
    secret.secret = someSecret();
    items.append(fiftyFirst);
    items.append(secret);
    ClipboardHistory history = makeHistory(items);

    EXPECT_FALSE(history.setPinned(true, fiftyFirst.id));
    EXPECT_TRUE(history.setPinned(true, items[0].id));
    EXPECT_FALSE(history.setPinned(true, Uuid::random()));
    EXPECT_TRUE(history.setPinned(false, items[0].id));
    EXPECT_FALSE(history.setPinned(true, secret.id));
    EXPECT_TRUE(history.setPinned(true, fiftyFirst.id));
    EXPECT_TRUE(history.item(fiftyFirst.id)->isPinned);

    history.togglePin(fiftyFirst.id);
    EXPECT_FALSE(history.item(fiftyFirst.id)->isPinned);
}

TEST(ClipboardHistoryTest, UnpinningCanTrimTheUnpinnedItem) {
    ClipboardHistory history =
        makeHistory({textItem(QStringLiteral("old pinned"), 1, true), textItem(QStringLiteral("new"), 2)}, 1);
    const Uuid pinnedId = history.items()[1].id;
    EXPECT_TRUE(history.setPinned(false, pinnedId));
    EXPECT_EQ(strings(history.items()), QStringList{"new"});
}

TEST(ClipboardHistoryTest, KeepingASecretRestartsItsMinute) {
    ClipboardHistory history = makeHistory();
    const auto plain = history.record(text("plain"), 1, std::nullopt, std::nullopt, std::nullopt);
    const auto secret = history.record(text("secret"), 10, std::nullopt, std::nullopt, someSecret());
    const ClipboardHistory before = history;
    history.keepSecret(plain->id, 20);
    history.keepSecret(Uuid::random(), 20);
    EXPECT_EQ(history, before);

    history.keepSecret(secret->id, 50);
    EXPECT_TRUE(history.item(secret->id)->secret->kept);
    EXPECT_EQ(history.item(secret->id)->expiresAt, 110);
    EXPECT_FALSE(history.item(secret->id)->isPinned);
    history.keepSecret(secret->id, 55);
    EXPECT_EQ(history.item(secret->id)->expiresAt, 115);
}

TEST(ClipboardHistoryTest, PruneAndNextExpiry) {
    ClipboardHistory history = makeHistory();
    const auto secret = history.record(text("secret"), 100, std::nullopt, std::nullopt, someSecret());
    ASSERT_EQ(secret->expiresAt, 160);
    EXPECT_TRUE(history.hasExpiringItems());
    EXPECT_EQ(history.prune(std::nullopt, 159), 0);
    EXPECT_EQ(history.prune(std::nullopt, 160), 1);
    EXPECT_FALSE(history.hasExpiringItems());

    const double now = 1'000'000;
    ClipboardHistory aged = makeHistory({textItem(QStringLiteral("pinned"), 1, true),
                                         textItem(QStringLiteral("exactly a week"), now - 604800),
                                         textItem(QStringLiteral("just inside"), now - 604799)});
    EXPECT_EQ(aged.prune(interval(ClipboardRetention::week), now), 1);
    EXPECT_EQ(strings(aged.items()), (QStringList{"just inside", "pinned"}));

    ClipboardHistory none = makeHistory({textItem(QStringLiteral("a"), 5)});
    EXPECT_FALSE(none.nextExpiry(interval(ClipboardRetention::never)));

    ClipboardHistory both = makeHistory({textItem(QStringLiteral("old"), now - 86400 + 10)});
    both.record(text("secret"), now - 30, std::nullopt, std::nullopt, someSecret());
    EXPECT_EQ(both.nextExpiry(interval(ClipboardRetention::day)), now + 10);
    EXPECT_EQ(both.nextExpiry(std::nullopt), now + 30);
}

TEST(ClipboardHistoryTest, ReannotateDropsStoredSecretsAndRecognisesText) {
    ClipboardItem token = textItem(QStringLiteral("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), 3);
    ClipboardItem color = textItem(QStringLiteral("#FF8800"), 2);
    ClipboardItem link;
    link.id = Uuid::random();
    link.content = ClipboardContent::url(QStringLiteral("https://a.b"));
    link.copiedAt = 1;
    link.smart = ClipboardSmart{ClipboardSmart::Json{}};
    ClipboardHistory history = makeHistory({token, color, link});

    ClipboardIntake intake;
    intake.detectSecrets = false;
    ClipboardHistory off = history;
    EXPECT_EQ(off.reannotate(intake), 0);
    EXPECT_EQ(off.items().size(), 3);

    intake.detectSecrets = true;
    EXPECT_EQ(history.reannotate(intake), 1);
    ASSERT_EQ(history.items().size(), 2);
    EXPECT_TRUE(history.items()[0].smart && history.items()[0].smart->isColor());
    EXPECT_FALSE(history.items()[1].smart);
}

TEST(ClipboardHistoryTest, RecordWithIntakeAnnotatesTextOnly) {
    ClipboardHistory history = makeHistory();
    ClipboardIntake intake;
    const auto secret = history.record(text("sk_live_abcdefghijklmnop1234"), 1, std::nullopt, intake);
    ASSERT_TRUE(secret && secret->secret);
    EXPECT_EQ(secret->expiresAt, 61);
    EXPECT_FALSE(secret->smart);
    const auto color = history.record(text("#fff"), 2, std::nullopt, intake);
    ASSERT_TRUE(color && color->smart);
    EXPECT_TRUE(color->smart->isColor());
    const auto link = history.record(ClipboardContent::url(QStringLiteral("https://a.b")), 3, std::nullopt, intake);
    EXPECT_FALSE(link->smart || link->secret);
}

TEST(ClipboardHistoryTest, MoveToFrontRecognisedTextRemoveAndClear) {
    ClipboardHistory history = makeHistory({textItem(QStringLiteral("a"), 3), textItem(QStringLiteral("b"), 2, true),
                                            imageItem(2, 2, 4, 9, 1)});
    const Uuid image = history.items()[2].id;
    history.moveToFront(image, 10);
    EXPECT_EQ(history.items()[0].id, image);
    EXPECT_EQ(history.items()[0].copiedAt, 10);

    history.setRecognizedText(QStringLiteral("  Total 42 \n"), image);
    EXPECT_EQ(history.item(image)->recognizedText, QStringLiteral("Total 42"));
    history.setRecognizedText(QStringLiteral(" \n"), image);
    EXPECT_FALSE(history.item(image)->recognizedText);

    EXPECT_EQ(history.pinned().size(), 1);
    EXPECT_EQ(history.unpinned().size(), 2);
    history.clear(false);
    EXPECT_EQ(strings(history.items()), QStringList{"b"});
    history.remove(history.items()[0].id);
    EXPECT_TRUE(history.items().isEmpty());

    ClipboardHistory many = makeHistory({textItem(QStringLiteral("1"), 1), textItem(QStringLiteral("2"), 2),
                                         textItem(QStringLiteral("3"), 3)});
    many.setMaxItems(0);
    EXPECT_EQ(many.maxItems(), 1);
    EXPECT_EQ(strings(many.items()), QStringList{"3"});
    many.clear(true);
    EXPECT_TRUE(many.items().isEmpty());
}

TEST(ClipboardHistorySettingsTest, HistorySizeFromSettings) {
    MemorySettingsStore settings;
    EXPECT_EQ(loadClipboardHistorySize(settings), ClipboardHistorySize::small);
    settings.setValue(QStringLiteral("clipboardHistorySize"), qint64(200));
    EXPECT_EQ(loadClipboardHistorySize(settings), ClipboardHistorySize::medium);
    settings.setValue(QStringLiteral("clipboardHistorySize"), qint64(500));
    EXPECT_EQ(loadClipboardHistorySize(settings), ClipboardHistorySize::large);
    settings.setValue(QStringLiteral("clipboardHistorySize"), QStringLiteral("200"));
    EXPECT_EQ(loadClipboardHistorySize(settings), ClipboardHistorySize::small);
    settings.setValue(QStringLiteral("clipboardHistorySize"), qint64(51));
    EXPECT_EQ(loadClipboardHistorySize(settings), ClipboardHistorySize::small);

    EXPECT_EQ(clipboardHistorySizeFromRawValue(200), ClipboardHistorySize::medium);
    EXPECT_FALSE(clipboardHistorySizeFromRawValue(51));
    EXPECT_EQ(title(ClipboardHistorySize::medium), QStringLiteral("200 items"));
}

TEST(ClipboardHistorySettingsTest, PersistByteLimits) {
    const struct {
        std::int64_t count;
        std::int64_t bytes;
    } cases[] = {{0, 524288}, {50, 524288}, {51, 1048576}, {200, 1048576}, {201, 2097152}, {10000, 2097152}};
    for (const auto& c : cases) {
        EXPECT_EQ(clipboardPersistByteLimit(c.count), c.bytes) << c.count;
    }
    EXPECT_EQ(persistBytes(ClipboardHistorySize::large), 2097152);
}

TEST(ClipboardHistorySettingsTest, RetentionFromSetting) {
    EXPECT_EQ(clipboardRetentionFromSetting(QStringLiteral("24h")), ClipboardRetention::day);
    EXPECT_EQ(clipboardRetentionFromSetting(QStringLiteral("7d")), ClipboardRetention::week);
    EXPECT_EQ(clipboardRetentionFromSetting(QStringLiteral("never")), ClipboardRetention::never);
    EXPECT_EQ(clipboardRetentionFromSetting(QStringLiteral("7D")), ClipboardRetention::day);
    EXPECT_EQ(clipboardRetentionFromSetting(std::nullopt), ClipboardRetention::day);
    EXPECT_EQ(interval(ClipboardRetention::day), 86400);
    EXPECT_FALSE(interval(ClipboardRetention::never));
    EXPECT_EQ(title(ClipboardRetention::week), QStringLiteral("After 7 days"));
    EXPECT_EQ(toString(ClipboardRetention::day), QStringLiteral("24h"));
}

TEST(ClipboardPickTest, ShouldPaste) {
    for (const bool option : {false, true}) {
        EXPECT_FALSE(shouldPaste(ClipboardPick::paste, option, false));
        EXPECT_FALSE(shouldPaste(ClipboardPick::copy, option, false));
        EXPECT_TRUE(shouldPaste(ClipboardPick::paste, option, true));
        EXPECT_EQ(shouldPaste(ClipboardPick::copy, option, true), option);
    }
}

}  // namespace
}  // namespace orbly
