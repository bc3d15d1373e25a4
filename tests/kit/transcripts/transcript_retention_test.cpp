/*
 * Checks how long transcripts are kept: the periods themselves, the split of a list into expired
 * and pending entries, and the setting that picks a period. Ages are measured against a now that
 * the tests pass in, so the results don't depend on the clock. The settings tests follow a stored
 * day count through an in-memory store to the same enum, with and without registered defaults.
 */
#include "kit/transcripts/call_transcript_preferences.h"
#include "kit/transcripts/transcript_retention.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/transcripts/transcript_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::utcTime;
using R = TranscriptRetention;
namespace Prefs = CallTranscriptPreferences;

// The same date goes in as the start and as the last argument, the date that retention counts
// from, so the two can't disagree in these tests.
TranscriptIndexEntry entry(const char* id, const QDateTime& retentionDate) {
    return TranscriptIndexEntry(QString::fromUtf8(id), u"t"_s, retentionDate, std::nullopt, 0, false, retentionDate);
}

TEST(TranscriptRetention, RawValuesDaysAndLabels) {
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    // The raw value is the number of days and the interval is days times 86400, so 7 gives 604800.
    // Never is stored as 0 but has no interval at all, which is not the same as an interval of 0
    // s.
    const struct {
        R retention;
        std::int64_t raw;
        std::optional<std::int64_t> seconds;
        const char16_t* label;
    } cases[] = {
        {R::oneDay, 1, 86400, u"1 day"},       {R::week, 7, 604800, u"7 days"},
        {R::month, 30, 2592000, u"30 days"},   {R::quarter, 90, 7776000, u"90 days"},
        {R::never, 0, std::nullopt, u"Never"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.retention), c.raw);
        EXPECT_EQ(transcriptRetentionFromRawValue(c.raw), c.retention);
        EXPECT_EQ(transcriptRetentionFromDays(c.raw), c.retention);
        EXPECT_EQ(interval(c.retention), c.seconds);
        EXPECT_EQ(label(c.retention), QString::fromUtf16(c.label));
    }
    EXPECT_EQ(allTranscriptRetentions, (std::array{R::oneDay, R::week, R::month, R::quarter, R::never}));
    // An unknown count is refused by the raw value form but becomes 30 days in the other, so none
    // of these counts turns into keeping for ever.
    for (const std::int64_t days : {14, 365, -1, 2}) {
        EXPECT_EQ(transcriptRetentionFromRawValue(days), std::nullopt) << days;
        EXPECT_EQ(transcriptRetentionFromDays(days), R::month) << days;
    }
}

TEST(TranscriptRetention, ExpiredAndPendingSplitAtThePeriod) {
    const QDateTime now = utcTime(12, 0);
    // An entry expires as soon as its age reaches the period, so an age of 604800 s is expired and
    // 604799 s is not.
    const QDateTime exactlyAWeek = now.addSecs(-604800);
    const QDateTime aSecondYounger = exactlyAWeek.addSecs(1);
    const std::vector<TranscriptIndexEntry> entries{entry("young", aSecondYounger), entry("old", exactlyAWeek),
                                                    entry("older", exactlyAWeek.addDays(-3)),
                                                    entry("youngest", now.addSecs(-10))};

    EXPECT_TRUE(isExpired(R::week, exactlyAWeek, now));
    EXPECT_FALSE(isExpired(R::week, aSecondYounger, now));
    EXPECT_EQ(expired(R::week, entries, now), (QStringList{u"old"_s, u"older"_s}));
    // The earliest expiry among the entries still pending: young goes at 12:00:01, youngest only
    // ten seconds short of a week from now.
    EXPECT_EQ(nextExpiry(R::week, entries, now), aSecondYounger.addSecs(604800));
    EXPECT_EQ(expiry(R::week, aSecondYounger), aSecondYounger.addSecs(604800));

    // Nothing pending.
    EXPECT_EQ(nextExpiry(R::week, {entry("old", exactlyAWeek)}, now), std::nullopt);
    EXPECT_EQ(nextExpiry(R::week, {}, now), std::nullopt);

    // Kept for ever: nothing expires, whatever the dates.
    const QDateTime longAgo(QDate(1980, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_FALSE(isExpired(R::never, longAgo, now));
    EXPECT_TRUE(expired(R::never, {entry("ancient", longAgo)}, now).isEmpty());
    EXPECT_EQ(nextExpiry(R::never, entries, now), std::nullopt);
    EXPECT_EQ(expiry(R::never, longAgo), std::nullopt);
}

TEST(CallTranscriptPreferences, RetentionFromTheStoredDays) {
    // Text is converted to a number, and 7.9 is cut to 7; rounded to 8 it would match no period
    // and fall back to 30 days.
    const struct {
        const char* name;
        std::optional<QVariant> stored;
        R retention;
    } cases[] = {
        {"nothing stored", std::nullopt, R::month},
        {"0", QVariant::fromValue(qint64{0}), R::never},
        {"1", QVariant::fromValue(qint64{1}), R::oneDay},
        {"7", QVariant::fromValue(qint64{7}), R::week},
        {"90", QVariant::fromValue(qint64{90}), R::quarter},
        {"30", QVariant::fromValue(qint64{30}), R::month},
        {"14", QVariant::fromValue(qint64{14}), R::month},
        {"365", QVariant::fromValue(qint64{365}), R::month},
        {"-1", QVariant::fromValue(qint64{-1}), R::month},
        {"7 as text", QVariant(u"7"_s), R::week},
        {"7.9", QVariant(7.9), R::week},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without registered defaults, and with them.
        for (const bool registered : {false, true}) {
            // A new store for each pass, so a value stored for one case can't reach the next.
            MemorySettingsStore settings;
            if (registered) {
                settings.registerDefaults(Prefs::defaults());
            }
            if (c.stored) {
                ASSERT_TRUE(settings.setValue(Prefs::retentionDaysKey, *c.stored));
            }
            EXPECT_EQ(Prefs::retention(settings), c.retention);
        }
    }
}

TEST(CallTranscriptPreferences, DefaultsAndTheManagedSwitch) {
    const QVariantMap defaults = Prefs::defaults();
    EXPECT_EQ(defaults, (QVariantMap{{u"callTranscript.retentionDays"_s, QVariant::fromValue(qint64{30})},
                                     {u"callTranscript.explainerSeen"_s, false},
                                     {u"callTranscript.offerOnCallStart"_s, true},
                                     {u"callTranscript.summaryEnabled"_s, false}}));
    // Checked apart from the map comparison, because QVariant compares numbers of different types
    // by value and a plain int would pass there.
    EXPECT_EQ(defaults.value(Prefs::retentionDaysKey).typeId(), QMetaType::LongLong);
    EXPECT_FALSE(defaults.contains(Prefs::managedDisabledKey));

    MemorySettingsStore settings;
    settings.registerDefaults(defaults);
    EXPECT_FALSE(Prefs::isManagedDisabled(settings));
    // The key is written out here, so a change to its text fails the test. The explicit false
    // further down must count the same as no value.
    settings.setValue(u"DisableCallTranscripts"_s, true);
    EXPECT_TRUE(Prefs::isManagedDisabled(settings));
    settings.setValue(u"DisableCallTranscripts"_s, false);
    EXPECT_FALSE(Prefs::isManagedDisabled(settings));
}

}  // namespace
}  // namespace orbly
