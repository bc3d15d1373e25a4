/*
 * Checks how a call transcript model copies text to the clipboard and puts transcripts on the
 * shelf as Markdown files. The fixture builds the model around a fake clipboard, a temporary
 * directory and its own serial queue, so nothing outside the test is touched. Adding to the shelf
 * answers at once with true or false, while the file is written on the queue and its path handed
 * to the shelf on the main thread. A test therefore calls settle() before it looks at the folder
 * or at the recorded paths.
 */
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "app/transcripts/call_transcript_model.h"
#include "kit/foundation/serial_queue.h"
#include "kit/transcripts/transcript_markdown.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace orbly::testing {
namespace {

namespace fs = std::filesystem;

// A shelf that holds nothing and keeps the paths it is given, in order and with duplicates, so a
// test can compare the whole sequence of additions.
struct RecordingShelf final : ShelfStore {
    std::set<QString> itemPaths() const override { return {}; }
    void save() override {}
    void add(const std::vector<QString>& paths) override { added.insert(added.end(), paths.begin(), paths.end()); }
    std::vector<QString> added;
};

// Builds a finished transcript with a single turn. The times are fixed and in UTC, so the export
// file name and the rendered text don't depend on the machine's clock or zone. The turn's id is
// random, so a test that compares two results has to use one document for both.
TranscriptDocument document() {
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC);
    const CallTranscriptSession session{
        QStringLiteral("5B1C0E2A-6C1F-4B7E-9A53-0D2E8F7A1C11"),
        CallContext(QStringLiteral("call-1"), CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"),
                    QStringLiteral("Zoom"), std::nullopt, std::nullopt, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC),
                    {}),
        CallTapPlan::processes({77}), at, at, false};
    TranscriptDocument made(session, DictationLocale(u"en-US"), Calendar::current());
    made.turns.push_back(TranscriptTurn(Uuid::random(), TranscriptSpeaker::you, std::nullopt,
                                        QStringLiteral("Let's ship on Friday."), 1, 3, true, false));
    made.endedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    return made;
}

// Returns the permission bits alone, without the file type bits. If stat fails, the zeroed struct
// gives 0, which can't be mistaken for the expected 0600.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class CallTranscriptModelTest : public ::testing::Test {
protected:
    CallTranscriptModelTest() {
        CallTranscriptModel::Environment env;
        env.clipboard = &clipboard;
        env.shelfBase = base.path();
        env.fileQueue = queue;
        env.timeZone = QTimeZone::utc();
        env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        // The hook receives the path the model has picked just before the file is put there. With
        // the flag set it creates a file at that very path, then clears the flag, so the model's
        // next choice of name meets no rival.
        env.beforePlacing = [this](const fs::path& chosen) {
            if (intruder) {
                std::ofstream(chosen) << "someone else's";
                intruder = false;
            }
        };
        model = std::make_unique<CallTranscriptModel>(std::move(env));
    }

    // Builds a notch with the shelf tab and the shelf store switched independently. Each call
    // replaces the previous view model, so a reference from an earlier call is no longer valid.
    NotchViewModel& viewModel(bool shelfTab, bool shelfStore) {
        NotchViewModel::Services services;
        services.shelf = shelfStore ? &shelf : nullptr;
        notch = std::make_unique<NotchViewModel>(services);
        std::vector<NotchTab> visible{NotchTab::home};
        if (shelfTab) {
            visible.push_back(NotchTab::shelf);
        }
        notch->setTabs(TabPreferences(visible, NotchTab::home));
        return *notch;
    }

    // Waits for the file queue and the main-thread hand-over.
    void settle() {
        // The queue has to drain first, because its jobs are what post the hand-over to the main
        // thread. Sending posted events earlier could find nothing to deliver. The repeated rounds
        // also deliver events posted while others are handled.
        queue->waitUntilIdle();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
        }
    }

    fs::path outputFolder() const { return base.path() / "Orbly" / "Shelf Output"; }

    // The model is declared after the directory, clipboard, shelf and notch, so it is destroyed
    // before the objects it points to.
    TempDir base;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("test.transcript-shelf");
    platform::FakeSystemClipboard clipboard;
    RecordingShelf shelf;
    std::unique_ptr<NotchViewModel> notch;
    std::unique_ptr<CallTranscriptModel> model;
    bool intruder = false;
};

TEST_F(CallTranscriptModelTest, AFreshModelOffersNothing) {
    EXPECT_EQ(model->property("phase").toString(), "idle");
    EXPECT_FALSE(model->consent().call());
    EXPECT_TRUE(model->consent().gate().systemSupported);
    EXPECT_FALSE(model->consent().gate().featureEnabled);
    EXPECT_FALSE(model->consent().shouldOffer());
    EXPECT_TRUE(model->lines().empty());
    EXPECT_FALSE(model->failure());
    EXPECT_TRUE(model->saved().empty());
    EXPECT_EQ(model->retention(), TranscriptRetention::month);
    EXPECT_EQ(model->controller(), nullptr);
}

TEST_F(CallTranscriptModelTest, CopiesReplaceTheClipboardWithPlainText) {
    // Starts with an image on the clipboard, so the check below can tell a replacement from text
    // merely added beside the old content.
    clipboard.setContents({{QStringLiteral("public.png")}, std::nullopt, std::nullopt, {{"public.png", "png"}}, {}});
    model->copyConsentNotice();
    EXPECT_EQ(clipboard.string(), QStringLiteral("Heads up: I'm taking an on-device transcript of this call for my "
                                                 "notes. Tell me if you'd rather I didn't."));
    EXPECT_TRUE(clipboard.contents().data.isEmpty()) << "the image is gone";
    EXPECT_TRUE(clipboard.ownsContents());

    const TranscriptDocument doc = document();
    model->copyTranscriptMarkdown(doc);
    // Rendered with the same locale and time zone as the fixture's environment; other values could
    // format the times differently and break the comparison.
    const QString expected = TranscriptMarkdown::render(doc, TranscriptMarkdown::Options(true, true),
                                                        QLocale(QLocale::English, QLocale::UnitedStates),
                                                        QTimeZone::utc());
    EXPECT_EQ(clipboard.string(), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("Let's ship on Friday.")));
}

TEST_F(CallTranscriptModelTest, NoShelfMeansNoFile) {
    struct Case {
        const char* name;
        bool tab;
        bool store;
    };
    // Each case removes one of the two things needed, the visible tab or the store, and leaves the
    // other in place, so each is shown to be enough to refuse.
    for (const Case& c : {Case{"tab hidden", false, true}, Case{"no shelf store", true, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(model->addTranscriptToShelf(document(), &viewModel(c.tab, c.store)));
        // Settling even after a refusal gives a wrongly queued write the time to appear before the
        // folder is checked.
        settle();
        EXPECT_FALSE(fs::exists(outputFolder()));
        EXPECT_TRUE(shelf.added.empty());
    }
}

TEST_F(CallTranscriptModelTest, EachAdditionMakesANewPrivateFile) {
    NotchViewModel& notchModel = viewModel(true, true);
    const TranscriptDocument doc = document();
    const std::string name = TranscriptMarkdown::exportFileName(doc, QTimeZone::utc()).toStdString();
    ASSERT_TRUE(name.ends_with(".md"));
    // Drops the three characters of ".md", so that a number can go between the name and its
    // extension, as in "name 2.md".
    const std::string stem = name.substr(0, name.size() - 3);

    // Both additions are made before the queue is waited for. The same document gives the same
    // file name twice, so the second one must move on to " 2".
    EXPECT_TRUE(model->addTranscriptToShelf(doc, &notchModel));
    EXPECT_TRUE(model->addTranscriptToShelf(doc, &notchModel));
    settle();
    const std::vector<QString> expected{QString::fromStdString((outputFolder() / name).string()),
                                        QString::fromStdString((outputFolder() / (stem + " 2.md")).string())};
    EXPECT_EQ(shelf.added, expected);
    for (const QString& path : expected) {
        EXPECT_EQ(modeOf(path.toStdString()), 0600u);
        std::ifstream in(path.toStdString());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(QString::fromStdString(text), model->markdown(doc));
    }
    // Nothing but the two files: no temporary is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(outputFolder()), fs::directory_iterator()), 2);
}

TEST_F(CallTranscriptModelTest, AFileThatTakesTheNameMeanwhileIsKept) {
    NotchViewModel& notchModel = viewModel(true, true);
    const TranscriptDocument doc = document();
    const std::string name = TranscriptMarkdown::exportFileName(doc, QTimeZone::utc()).toStdString();
    const std::string stem = name.substr(0, name.size() - 3);
    // Set just before the addition: the first name is free when the model picks it and taken when
    // it comes to place the file. The transcript must then land under " 2" and the other file keep
    // its text.
    intruder = true;
    EXPECT_TRUE(model->addTranscriptToShelf(doc, &notchModel));
    settle();
    std::ifstream in(outputFolder() / name);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "someone else's");
    EXPECT_EQ(shelf.added, (std::vector<QString>{QString::fromStdString((outputFolder() / (stem + " 2.md")).string())}));
}

}  // namespace
}  // namespace orbly::testing
