/*
 * Checks the value types behind the dictation interface: stored preferences, waveform bars,
 * shortened live text and the decision on a URL request. Most tests loop over a table of cases and
 * print the case's name or input when one fails. The waveform and the transcript build up state
 * from call to call, so the order of their calls matters; the other checks stand alone. Time is
 * passed in as a plain number, so nothing here waits on a real clock.
 */
#include "kit/dictation/dictation_live_text.h"
#include "kit/dictation/dictation_transcript.h"
#include "kit/dictation/dictation_ui_preferences.h"
#include "kit/dictation/dictation_url_policy.h"
#include "kit/dictation/dictation_waveform.h"

#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

TEST(DictationUIPreferences, DefaultsAgreeWithTheSettings) {
    const QVariantMap settings = DictationSettings::registrationDefaults();
    const QVariantMap ui = DictationUIPreferences::registrationDefaults();
    // QVariantMap keeps its keys sorted, so this list has to be in alphabetical order.
    EXPECT_EQ(ui.keys(), (QStringList{u"orbly.dictation.keepOnClipboard"_s, u"orbly.dictation.language"_s,
                                      u"orbly.dictation.liveText"_s, u"orbly.dictation.shortcut"_s,
                                      u"orbly.dictation.trigger"_s}));
    // The check runs one way: the settings may register more keys than the interface does. A key
    // the settings lack would give an invalid QVariant here and fail against a real default.
    for (auto it = ui.cbegin(); it != ui.cend(); ++it) {
        EXPECT_EQ(it.value(), settings.value(it.key())) << it.key().toStdString();
    }
    // The stored form is the modifiers, a colon, then the key: "9:45" reads back as key 45 with
    // modifiers 9 in the next test.
    EXPECT_EQ(DictationUIPreferences::defaultShortcut.storageString(), u"3:49"_s);
    EXPECT_FALSE(ui.contains(DictationUIPreferences::warnedCompetitorKey));
    EXPECT_FALSE(ui.contains(DictationUIPreferences::warnedFnUsageKey));
}

// Names match by exact case, so "FN" is unknown. An unknown or absent name falls back to the
// shortcut trigger.
TEST(DictationUIPreferences, TriggerAndShortcut) {
    EXPECT_EQ(DictationUIPreferences::trigger(u"rightOption"_s), DictationTriggerKey::rightOption);
    EXPECT_EQ(DictationUIPreferences::trigger(u"fn"_s), DictationTriggerKey::fn);
    EXPECT_EQ(DictationUIPreferences::trigger(u"FN"_s), DictationTriggerKey::shortcut);
    EXPECT_EQ(DictationUIPreferences::trigger(std::nullopt), DictationTriggerKey::shortcut);

    const HotKeySpec fallback = DictationUIPreferences::defaultShortcut;
    EXPECT_EQ(DictationUIPreferences::shortcut(std::nullopt), fallback);
    EXPECT_EQ(DictationUIPreferences::shortcut(u"x"_s), fallback);
    EXPECT_EQ(DictationUIPreferences::shortcut(u"9:45"_s), (HotKeySpec{45, HotKeyModifiers{9}}));
    // The view shows the default for a cleared shortcut, while the settings have none.
    EXPECT_EQ(DictationUIPreferences::shortcut(u""_s), fallback);
    MemorySettingsStore store;
    store.setValue(DictationUIPreferences::shortcutKey, u""_s);
    EXPECT_EQ(DictationSettings::load(store).shortcut, std::nullopt);
}

TEST(DictationWaveform, KeepsTheLoudestLevelUntilTheNextBar) {
    DictationWaveform waveform;
    EXPECT_EQ(waveform.bars, QList<double>(8, 0.12));
    EXPECT_TRUE(waveform.push(0.25, 0.0));
    EXPECT_EQ(waveform.bars.back(), 0.5);
    EXPECT_FALSE(waveform.push(0.25, 0.01));
    EXPECT_FALSE(waveform.push(0.25, 0.02));
    EXPECT_EQ(waveform.pending, 0.25);
    EXPECT_TRUE(waveform.push(0.04, 0.04));
    EXPECT_EQ(waveform.bars.back(), 0.5);
    EXPECT_EQ(waveform.pending, std::nullopt);
    EXPECT_EQ(waveform.bars.size(), 8);
    // The count stays at 8 because each new bar pushes the oldest out, so the bar from the first
    // push now stands one place to the left.
    EXPECT_EQ(waveform.bars[6], 0.5);

    waveform.reset();
    EXPECT_EQ(waveform, DictationWaveform());
}

// The bar is the square root of the level, held between 0.12 and 1: 0.81 gives 0.9 and 4 gives 1.
// Levels that are not finite fall to the floor, so positive infinity draws the lowest bar and not
// the highest.
TEST(DictationWaveform, LevelsAreHeldToTheBarRange) {
    const struct {
        double level;
        double bar;
    } cases[] = {
        {0, 0.12}, {std::nan(""), 0.12}, {std::numeric_limits<double>::infinity(), 0.12},
        {-std::numeric_limits<double>::infinity(), 0.12}, {-1, 0.12}, {4, 1}, {0.81, 0.9},
    };
    for (const auto& c : cases) {
        // A fresh waveform for each case, because only the first push is sure to add a bar
        // whatever its time.
        DictationWaveform waveform;
        EXPECT_TRUE(waveform.push(c.level, 5));
        EXPECT_DOUBLE_EQ(waveform.bars.back(), c.bar) << c.level;
    }
}

// A count below one still leaves one bar, so taking the last bar never meets an empty list.
TEST(DictationWaveform, BarCountAndBuckets) {
    EXPECT_EQ(DictationWaveform(0).bars.size(), 1);
    EXPECT_EQ(DictationWaveform(-3).bars.size(), 1);

    DictationWaveform waveform;
    waveform.bars = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    // Each bucket takes its loudest bar, not the average: bars 2 to 4 hold 0.3, 0.4 and 0.5 and
    // give 0.5. Asking for as many bars as there are, or more, returns them unchanged.
    EXPECT_EQ(waveform.resampled(3), (QList<double>{0.2, 0.5, 0.8}));  // bars 0–1, 2–4, 5–7
    EXPECT_EQ(waveform.resampled(4), (QList<double>{0.2, 0.4, 0.6, 0.8}));
    EXPECT_EQ(waveform.resampled(8), waveform.bars);
    EXPECT_EQ(waveform.resampled(12), waveform.bars);
    EXPECT_EQ(waveform.resampled(0), QList<double>{});
    EXPECT_EQ(DictationWaveform::sampleBars().size(), 8);
}

// Both texts are trimmed first, then the volatile text claims the room and the final text gets
// what is left after one separating space. "hello" and "world" need 5 + 1 + 5 = 11 and so just
// fit. When the volatile text alone fills the limit, the final text is dropped entirely.
TEST(DictationLiveText, CutsTheFrontToTheLimit) {
    const QString y83(83, u'y');
    const struct {
        const char* name;
        QString final;
        QString volatileText;
        qsizetype limit;
        QString expectedFinal;
        QString expectedVolatile;
        bool truncated;
    } cases[] = {
        // 110 − 20 − 1 = 89 characters of the final text, cut after the space at offset 5.
        {"final gives way", QString(16, u'x') + u" "_s + y83, QString(20, u'v'), 110, y83, QString(20, u'v'), true},
        {"no space near the cut", QString(100, u'z'), QString(20, u'v'), 110, QString(89, u'z'), QString(20, u'v'),
         true},
        {"volatile alone", u"earlier words"_s, QString(150, u'w'), 110, u""_s, QString(110, u'w'), true},
        {"fits", u"  hello\n"_s, u" world "_s, 11, u"hello"_s, u"world"_s, false},
        {"blank", u" \n "_s, u"\t"_s, 110, u""_s, u""_s, false},
        // Characters, not code units: three flags stay whole.
        {"graphemes", u""_s, u"🇩🇪🇫🇷🇮🇹🇪🇸"_s, 3, u""_s, u"🇫🇷🇮🇹🇪🇸"_s, true},
    };
    for (const auto& c : cases) {
        const DictationLiveText live(c.final, c.volatileText, c.limit);
        EXPECT_EQ(live.final, c.expectedFinal) << c.name;
        EXPECT_EQ(live.volatileText, c.expectedVolatile) << c.name;
        EXPECT_EQ(live.truncated, c.truncated) << c.name;
    }
    EXPECT_TRUE(DictationLiveText(u" "_s, u"\n"_s, 110).isEmpty());
}

// A cut tail may start mid-word, so it moves on past the first space or line break at offsets 0 to
// 23, and keeps the partial word if there is none. Text that fits the count is not cut and keeps
// its first word. Spaces left at the ends are trimmed.
TEST(DictationLiveText, TailCutsWithinTwentyFourCharacters) {
    const struct {
        QString text;
        qsizetype count;
        QString tail;
    } cases[] = {
        {u"abc def"_s, 7, u"abc def"_s},
        {u"abc def"_s, 0, u""_s},
        {u"xx"_s + QString(23, u'a') + u" rest"_s, 28, u"rest"_s},            // break at offset 23
        {u"xx"_s + QString(24, u'a') + u" rest"_s, 29, QString(24, u'a') + u" rest"_s},  // offset 24: kept
        {u"xx ab\tcd  "_s, 8, u"ab\tcd"_s},
        {u"xxa\tb c"_s, 5, u"c"_s},                                           // a tab is no break
        {u"xxab\ncd"_s, 5, u"cd"_s},
        {u"xxab\u2028cd"_s, 5, u"cd"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationLiveText::tail(c.text, c.count), c.tail) << c.text.toStdString();
    }
}

// The segment's flag decides the side: true goes to the final text, false to the volatile text.
TEST(DictationLiveText, FromATranscript) {
    DictationTranscript transcript;
    transcript.apply(DictationSegment(u"Hello there."_s, true));
    transcript.apply(DictationSegment(u"\t how are "_s, false));
    const DictationLiveText live(transcript, 110);
    EXPECT_EQ(live.final, u"Hello there."_s);
    EXPECT_EQ(live.volatileText, u"how are"_s);
    EXPECT_FALSE(live.truncated);
}

// The order of the rules shows where several flags are set. Locked, disabled and asleep refuse
// before a run or an open question is looked at; a run is then ignored before the question, and
// the question comes before the cooldown. The cooldown's end is exclusive: 99.5 is refused, 100 is
// asked.
TEST(DictationURLPolicy, FirstRuleWins) {
    using D = DictationURLPolicy::Decision;
    const struct {
        const char* name;
        bool enabled, locked, asleep, running, asking;
        std::optional<double> cooldownEnd;
        double now;
        D decision;
    } cases[] = {
        {"locked with a run", true, true, false, true, false, std::nullopt, 0, D::refuse},
        {"disabled", false, false, false, false, false, std::nullopt, 0, D::refuse},
        {"asleep", true, false, true, false, true, std::nullopt, 0, D::refuse},
        {"running", true, false, false, true, true, 100, 0, D::ignore},
        {"asking within the cooldown", true, false, false, false, true, 100, 50, D::alreadyAsking},
        {"within the cooldown", true, false, false, false, false, 100, 99.5, D::refuse},
        {"at the cooldown's end", true, false, false, false, false, 100, 100, D::askToConfirm},
        {"no cooldown", true, false, false, false, false, std::nullopt, 3, D::askToConfirm},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationURLPolicy::decide(c.enabled, c.locked, c.asleep, c.running, c.asking, c.cooldownEnd, c.now),
                  c.decision)
            << c.name;
    }
}

}  // namespace
}  // namespace orbly
