/*
 * Loads the transcript section of the settings in an offscreen window and checks what it shows and
 * what its controls cause. A test saves documents and sets the model's state, make() builds the
 * view model and loads the QML over it, and pump() lets loaded documents reach their rows. Results
 * are read back from the visible items, the rows of the view model, the settings, the operations
 * log and the collected reminders. The index entries live in the shared model while the documents
 * lie in a temporary store, so save() has to fill both.
 */
#include "app/compose/app_qml_types.h"
#include "app/transcripts/call_transcript_settings_model.h"
#include "app/transcripts/transcript_store_worker.h"
#include "app/transcripts/transcripts_qml_types.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "tests/app/transcripts/transcript_test_support.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/temp_dir.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace orbly {
namespace {
namespace settings_section_test {

const QString kA = QStringLiteral("0A0A0A0A-0000-4000-8000-00000000000A");
const QString kB = QStringLiteral("0A0A0A0A-0000-4000-8000-00000000000B");
const QUrl kSection(QStringLiteral("qrc:/Orbly/App/transcripts/qml/CallTranscriptSettingsSection.qml"));

TranscriptSummary summaryWith(QStringList overview, std::vector<TranscriptActionItem> items, QStringList decisions = {}) {
    TranscriptSummary summary;
    summary.generatedAt = testing::kTranscriptStart;
    summary.model = QStringLiteral("test");
    summary.overview = std::move(overview);
    summary.actionItems = std::move(items);
    summary.decisions = std::move(decisions);
    return summary;
}

// The random identifier keeps two items with equal text apart. Without an owner the row shows the
// bare text; with one it is put in brackets after it.
TranscriptActionItem actionItem(const char* text, std::optional<QString> owner = std::nullopt) {
    return TranscriptActionItem{Uuid::random(), QString::fromUtf8(text), std::move(owner), std::nullopt};
}

// The section offscreen over the real controller (its saved operations logging), with the
// documents its open rows load in a store of the test's own.
class CallTranscriptSettingsSectionTest : public testing::TranscriptFixture {
protected:
    // The QML types are registered and the engine prepared before make() loads the section, since
    // the engine resolves its imports during the load.
    void SetUp() override {
        TranscriptFixture::SetUp();
        startFeature();
        registerAppQmlTypes();
        registerTranscriptsQmlTypes();
        corvana::prepareEngine(fixture.engine());
    }
    // Can be called more than once in a test; each call loads a new view over the same settings,
    // model and store. The ASSERT_ in here leaves only this helper when it fails, and the calling
    // test runs on.
    void make(bool systemSupported = true, std::optional<QString> summaryUnavailable = std::nullopt) {
        CallTranscriptSettingsModel::Environment env;
        env.settings = &settings;
        env.model = &model;
        env.systemSupported = systemSupported;
        env.summaryUnavailable = std::move(summaryUnavailable);
        env.store = worker;
        env.addReminder = [this](const ParsedReminder& reminder) { reminders.push_back(reminder); };
        // Locale and time zone are fixed so that the dates in the rows read the same on every
        // machine.
        env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        env.timeZone = QTimeZone::utc();
        // An earlier view may still read its model until its engine lets it go.
        if (section) {
            earlier.push_back(std::move(section));
        }
        // The view model has to exist before the load, because the section receives it as an
        // initial property.
        section = std::make_unique<CallTranscriptSettingsModel>(std::move(env));
        ASSERT_TRUE(fixture.load(kSection, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(section.get())}}))
            << fixture.errors().toStdString();
        fixture.window()->resize(560, 900);
        fixture.settle();
    }
    // Saves the document on disk and lists it in the model, newest first.
    void save(const QString& id, std::optional<TranscriptSummary> summary = std::nullopt) {
        TranscriptDocument document = testing::documentWith(id, {QStringLiteral("Hello.")}, testing::kTranscriptStart);
        document.summary = std::move(summary);
        // The document goes to disk before its entry reaches the model, so a row that is opened at
        // once finds its file.
        ASSERT_TRUE(TranscriptStore(worker->root()).save(document));
        std::vector<TranscriptIndexEntry> saved = model.saved();
        // The order comes from the calls and not from dates: every document saved here starts at
        // kTranscriptStart, and the latest call ends up first.
        saved.insert(saved.begin(), TranscriptIndexEntry(document));
        model.setSaved(std::move(saved));
        fixture.settle();
    }
    // Opening a row takes several steps: the worker reads the document, the event loop delivers
    // it, and the QML then builds its items. One step can queue the next, so the round is repeated
    // four times, which is a fixed bound and not a wait for a condition.
    void pump() {
        for (int i = 0; i < 4; ++i) {
            worker->waitUntilIdle();
            settle();
            fixture.settle();
        }
    }
    QQuickItem* item(const QString& name) const { return fixture.findItem(name); }
    QQuickItem* item(const char* name) const { return item(QString::fromLatin1(name)); }
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        // The whole chain of parents is checked. An item that was not found skips the loop and
        // gives false through the last line.
        for (QQuickItem* at = found; at; at = at->parentItem()) {
            if (!at->isVisible()) {
                return false;
            }
        }
        return found != nullptr;
    }
    // Every item of that name below `under`, visible ones only.
    QList<QQuickItem*> visibleNamed(QQuickItem* under, const char* name) const {
        QList<QQuickItem*> out;
        for (QQuickItem* child : under->childItems()) {
            if (child->objectName() == QLatin1String(name) && child->isVisible()) {
                out << child;
            }
            if (child->isVisible()) {
                out << visibleNamed(child, name);
            }
        }
        return out;
    }
    QQuickItem* row(const QString& id) const { return item(QStringLiteral("savedRow_") + id); }
    // Reads what the view model offers, whether or not it is drawn; row() is the counterpart for
    // the drawn item. An unknown id gives an empty map, whose values read as empty text or false.
    QVariantMap rowMap(const QString& id) const {
        for (const QVariant& r : section->rows()) {
            if (r.toMap().value("id").toString() == id) {
                return r.toMap();
            }
        }
        return {};
    }

    // Declared before the worker, whose store lies in this folder: the folder is made first and
    // removed last.
    orbly::testing::TempDir base;
    std::shared_ptr<SerialTranscriptStoreWorker> worker =
        std::make_shared<SerialTranscriptStoreWorker>(TranscriptStore::defaultRoot(base.path()));
    std::vector<ParsedReminder> reminders;
    std::unique_ptr<CallTranscriptSettingsModel> section;
    // Declared before `fixture`, so the engine is destroyed first and no view outlives the model
    // it reads.
    std::vector<std::unique_ptr<CallTranscriptSettingsModel>> earlier;
    test::QmlFixture fixture;
};

TEST_F(CallTranscriptSettingsSectionTest, TheFirstSectionByWhatTheSystemAllows) {
    // An empty label means that no blocker is expected. The "both" case fixes the precedence: with
    // the managed switch on and no sound server, the organisation's text and symbol win.
    const struct {
        const char* name;
        bool managed;
        bool soundServer;
        const char* label;
        const char* symbol;
    } cases[] = {
        {"managed", true, true, "Call transcripts are turned off by your organisation.", "building.2"},
        {"no sound server", false, false, "Call transcripts need PulseAudio or PipeWire.", "exclamationmark.triangle"},
        {"both", true, false, "Call transcripts are turned off by your organisation.", "building.2"},
        {"allowed", false, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before make(), so each new view starts from the case's setting.
        settings.setValue(CallTranscriptPreferences::managedDisabledKey, c.managed);
        make(c.soundServer);
        const bool blocked = *c.label != '\0';
        EXPECT_EQ(shown("callTranscriptBlocker"), blocked);
        if (blocked) {
            EXPECT_EQ(item("callTranscriptBlockerText")->property("text").toString(), QString::fromUtf8(c.label));
            EXPECT_EQ(item("callTranscriptBlockerSymbol")->property("name").toString(), QString::fromLatin1(c.symbol));
        }
        for (const char* control : {"callTranscriptDescription", "offerToggle", "summaryToggle"}) {
            EXPECT_EQ(shown(control), !blocked) << control;
        }
        // Retention stays on offer in all four cases, blocked or not, because transcripts saved
        // earlier can still be there.
        EXPECT_TRUE(shown("transcriptRetentionPicker"));
    }
    // The loop ends with the "allowed" case, so this reads the description of a view without a
    // blocker.
    EXPECT_TRUE(item("callTranscriptDescription")->property("text").toString().contains(u"on this computer"));
}

TEST_F(CallTranscriptSettingsSectionTest, TheSavedListStillWorksWhenManaged) {
    settings.setValue(CallTranscriptPreferences::managedDisabledKey, true);
    save(kA);
    make();
    ASSERT_NE(row(kA), nullptr);
    // Emits the button's signal directly, without pointer events or geometry. Only one transcript
    // is saved, so the name leads to that row's button.
    QMetaObject::invokeMethod(item("deleteNowButton"), "clicked");
    EXPECT_TRUE(orbly::testing::contains(log, "delete " + kA.toStdString())) << "deleted at once, never asked";
    EXPECT_FALSE(shown("deleteAllTranscriptsDialog"));
}

TEST_F(CallTranscriptSettingsSectionTest, TheSwitchesAndTheRetentionWriteTheirKeys) {
    make();
    EXPECT_TRUE(item("offerToggle")->property("checked").toBool());
    // The signal carries the new value, and the handler is expected to write just that to the key.
    QMetaObject::invokeMethod(item("offerToggle"), "flipped", Q_ARG(bool, false));
    EXPECT_FALSE(settings.boolValue(CallTranscriptPreferences::offerOnCallStartKey));
    QMetaObject::invokeMethod(item("summaryToggle"), "flipped", Q_ARG(bool, true));
    EXPECT_TRUE(settings.boolValue(CallTranscriptPreferences::summaryEnabledKey));

    QQuickItem* picker = item("transcriptRetentionPicker");
    QStringList titles;
    for (const QVariant& option : picker->property("options").toList()) {
        titles << option.toMap().value("title").toString();
    }
    // The titles are compared as a whole list, so a changed order fails as well as a changed
    // wording.
    EXPECT_EQ(titles, (QStringList{"1 day", "7 days", "30 days", "90 days", "Never"}));
    EXPECT_EQ(picker->property("current").toString(), u"30");
    QMetaObject::invokeMethod(picker, "chosen", Q_ARG(QString, QStringLiteral("0")));
    const auto stored = settings.value(CallTranscriptPreferences::retentionDaysKey);
    EXPECT_EQ(stored.toLongLong(), 0);
    // The picker deals in text and the setting in numbers: "0" is chosen and a qint64 0 is stored.
    // The type is checked on its own because toLongLong() would also turn the text "0" into 0.
    EXPECT_EQ(stored.metaType(), QMetaType::fromType<qint64>());
    fixture.settle();
    EXPECT_EQ(picker->property("current").toString(), u"0");
}

TEST_F(CallTranscriptSettingsSectionTest, WithoutAModelSummariesAreOffered) {
    const QString linuxText = QStringLiteral("Summaries need an on-device language model.");
    save(kA);
    // A reason for missing summaries disables the toggle and appears word for word as its caption.
    make(true, linuxText);
    EXPECT_FALSE(item("summaryToggle")->isEnabled());
    EXPECT_EQ(item("summaryCaption")->property("text").toString(), linuxText);
    section->setExpanded(kA, true);
    pump();
    // An open row without a summary would otherwise have the content "summarise"; with no model to
    // run, it stays empty and draws no button.
    EXPECT_EQ(rowMap(kA).value("content").toString(), u"");
    EXPECT_TRUE(visibleNamed(row(kA), "summariseButton").isEmpty());
}

TEST_F(CallTranscriptSettingsSectionTest, AnEmptyListSaysSoWithoutDeleteAll) {
    make();
    EXPECT_TRUE(shown("noSavedTranscripts"));
    EXPECT_EQ(item("noSavedTranscripts")->property("text").toString(), u"No saved transcripts.");
    EXPECT_FALSE(shown("deleteAllTranscriptsButton"));
    // Saved after the view was loaded, so this also shows that the open section follows changes to
    // the model's list.
    save(kA);
    EXPECT_FALSE(shown("noSavedTranscripts"));
    EXPECT_TRUE(shown("deleteAllTranscriptsButton"));
    // The character before AM is U+202F, a narrow no-break space that newer locale data puts
    // there; an ordinary space would not compare equal.
    EXPECT_EQ(rowMap(kA).value("date").toString(), u"Mar 2, 2026, 9:01\u202fAM");
}

// An unreadable transcript is listed (it no longer vanishes without a word): its row says
// so, with its file's date, and offers nothing but its delete.
TEST_F(CallTranscriptSettingsSectionTest, AnUnreadableTranscriptIsListedAsSuch) {
    make();
    save(kA);
    std::vector<TranscriptIndexEntry> saved = model.saved();
    // kB exists only as an index entry, dated one day before kA, with no document in the store.
    // The row therefore has to be drawn from the entry alone.
    saved.push_back(TranscriptIndexEntry::unreadableAt(kB, testing::kTranscriptStart.addDays(-1)));
    model.setSaved(std::move(saved));
    fixture.settle();
    const QVariantMap unreadable = rowMap(kB);
    EXPECT_EQ(unreadable.value("title").toString(), u"Unreadable transcript (its file was kept)");
    EXPECT_TRUE(unreadable.value("unreadable").toBool());
    EXPECT_EQ(unreadable.value("content").toString(), QString());
    EXPECT_FALSE(rowMap(kA).value("unreadable").toBool());
    ASSERT_NE(row(kB), nullptr) << "the row is drawn";
}

TEST_F(CallTranscriptSettingsSectionTest, ARunningSummaryShowsProgressThenTheBullets) {
    save(kA);
    make();
    QMetaObject::invokeMethod(visibleNamed(row(kA), "disclosure").value(0), "clicked");
    pump();
    ASSERT_TRUE(rowMap(kA).value("expanded").toBool());
    // No summary is stored and no state is set, so the opened row offers to make one.
    ASSERT_EQ(visibleNamed(row(kA), "summariseButton").size(), 1);
    QMetaObject::invokeMethod(visibleNamed(row(kA), "summariseButton").value(0), "clicked");
    EXPECT_TRUE(orbly::testing::contains(log, "summarize " + kA.toStdString()));

    // The click above only leaves a line in the log, so the test plays the summariser and sets the
    // states itself.
    model.setSummaryState(kA, CallTranscriptModel::SummaryState::running);
    pump();
    EXPECT_EQ(visibleNamed(row(kA), "summaryProgress").size(), 1);
    EXPECT_TRUE(visibleNamed(row(kA), "summariseButton").isEmpty());

    // The summariser wrote the summary, then marks the state done.
    TranscriptDocument document = *TranscriptStore(worker->root()).load(kA);
    document.summary = summaryWith({QStringLiteral("Ship on Friday."), QStringLiteral("Tests first.")},
                                   {actionItem("Book the room", QStringLiteral("Ana")), actionItem("Send notes")});
    // Saved before the state changes: the model is told nothing about the new file, and it is the
    // move to done that makes the row show it. In the other order the row could read the document
    // without its summary.
    ASSERT_TRUE(TranscriptStore(worker->root()).save(document));
    model.setSummaryState(kA, CallTranscriptModel::SummaryState::done);
    pump();
    QStringList bullets;
    for (QQuickItem* bullet : visibleNamed(row(kA), "summaryBullet")) {
        bullets << bullet->property("text").toString();
    }
    EXPECT_EQ(bullets, (QStringList{QStringLiteral("\u2022 Ship on Friday."), QStringLiteral("\u2022 Tests first.")}));
    const auto items = visibleNamed(row(kA), "actionItem");
    EXPECT_EQ(items.size(), 2);
    EXPECT_TRUE(visibleNamed(row(kA), "summaryProgress").isEmpty());
    const auto adds = visibleNamed(row(kA), "addToRemindersButton");
    // Asserted because adds[0] is used next; an empty list must end the test here.
    ASSERT_EQ(adds.size(), 2);
    QMetaObject::invokeMethod(adds[0], "clicked");
    ASSERT_EQ(reminders.size(), 1u);
    // The reminder takes the item's plain text, "Book the room", and has no second value because
    // the item was made without one. The owner shows only in the row, as "Book the room (Ana)".
    EXPECT_EQ(reminders[0], (ParsedReminder{QStringLiteral("Book the room"), std::nullopt}));
    EXPECT_EQ(rowMap(kA).value("items").toList().value(0).toMap().value("text").toString(), u"Book the room (Ana)");
}

TEST_F(CallTranscriptSettingsSectionTest, WhatAnOpenRowShowsByItsSummaryAndState) {
    using State = CallTranscriptModel::SummaryState;
    // `content` is what the view model should report for the open row. A summary whose lists are
    // all empty counts as none, so even with the state done it leads back to "summarise", while a
    // single decision is enough for "summary".
    const struct {
        const char* name;
        std::optional<TranscriptSummary> summary;
        std::optional<State> state;
        const char* content;
    } cases[] = {
        {"nothing yet", std::nullopt, std::nullopt, "summarise"},
        {"failed", std::nullopt, State::failed, "failed"},
        // Not empty, so no state-based content, and neither bullets nor items.
        {"decisions only", summaryWith({}, {}, {QStringLiteral("Go with plan B.")}), State::done, "summary"},
        {"empty summary", summaryWith({}, {}), State::done, "summarise"},
    };
    make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the list and taking a fresh id keeps the open state and the summary state of
        // one case out of the next.
        model.setSaved({});
        const QString id = QString::fromStdString(Uuid::random().toString());
        save(id, c.summary);
        if (c.state) {
            model.setSummaryState(id, *c.state);
        }
        section->setExpanded(id, true);
        pump();
        EXPECT_EQ(rowMap(id).value("content").toString(), QString::fromLatin1(c.content));
        EXPECT_TRUE(visibleNamed(row(id), "summaryBullet").isEmpty());
        EXPECT_TRUE(visibleNamed(row(id), "actionItem").isEmpty());
        // One side has to be a std::string for the text to be compared; two plain char pointers
        // would compare addresses.
        EXPECT_EQ(visibleNamed(row(id), "summariseButton").size(), c.content == std::string("summarise") ? 1 : 0);
        EXPECT_EQ(visibleNamed(row(id), "summaryFailed").size(), c.content == std::string("failed") ? 1 : 0);
    }
}

TEST_F(CallTranscriptSettingsSectionTest, DeleteAllWhileTranscribingStopsWithoutKeepingThenDeletesAll) {
    save(kA);
    make();
    startTranscribing();
    ASSERT_EQ(phase(), QStringLiteral("transcribing"));
    // Cleared after the start, so the positions searched for below belong to the deletion alone.
    log.clear();
    QMetaObject::invokeMethod(item("deleteAllTranscriptsButton"), "clicked");
    fixture.settle();
    // The first click only raises the question; the deletion waits for the confirm button.
    EXPECT_TRUE(fixture.root()->property("confirmDeleteAll").toBool());
    QObject* confirm = fixture.find(QStringLiteral("confirmDeleteAllTranscripts"));
    ASSERT_NE(confirm, nullptr);
    QMetaObject::invokeMethod(confirm, "clicked");
    pump();
    const auto stop = std::find(log.begin(), log.end(), "stop discard");
    const auto all = std::find(log.begin(), log.end(), "delete all");
    ASSERT_NE(stop, log.end());
    // Needed before the comparison: a missing entry gives end(), and any found "stop discard"
    // would lie before that. The order matters because a live transcript kept after the deletion
    // would outlast it.
    ASSERT_NE(all, log.end());
    EXPECT_LT(stop, all);
    EXPECT_NE(phase(), QStringLiteral("transcribing"));
    EXPECT_FALSE(fixture.root()->property("confirmDeleteAll").toBool());

    // Without a controller nothing happens.
    log.clear();
    model.setController(nullptr);
    // Called on the view model directly, without the dialog, to show that the deletion goes
    // through the controller and is dropped without one.
    section->deleteAll();
    pump();
    EXPECT_TRUE(log.empty());
}

}  // namespace settings_section_test
}  // namespace
}  // namespace orbly
