/*
 * Drives translation jobs through their phases over fakes, then checks the pair lookup, the
 * detector's parsing and the program runner on their own. Work that a job hands to its background
 * service waits in a vector until the test runs it, so the test decides the order of steps. A
 * runner plays the card: without one, a job whose pair is found rests in `translating`. Phase
 * names and log lines are collected as they are emitted and compared as whole lists. Two tests do
 * without fakes: one needs apertium with eng-spa and the detector's data on the machine, the other
 * writes small shell scripts and runs them as the program.
 */
#include "app/extras/extras_translation.h"
#include "tests/app/extras/translation_fakes.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace orbly {
namespace {

using Phase = ExtrasTranslationJob::Phase;
using ApertiumPairs::Status;
using testing::FakeApertium;
using testing::FakeDetector;

// A job over fakes whose queued work runs when the test drains it; every phase it passes
// through is recorded.
struct JobFixture {
    // Pins the process-wide default locale, so that text depending on it doesn't vary with the
    // machine. The destructor sets the C locale, whatever was the default before.
    JobFixture() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    ~JobFixture() { QLocale::setDefault(QLocale::c()); }

    // Builds a job and keeps it in the fixture. A second call destroys the earlier job, so
    // references and runners on that one must no longer be used. The recorded phases and log lines
    // carry over from one call to the next.
    ExtrasTranslationJob& make(const QString& text, const QString& target) {
        ExtrasTranslationJob::Services services;
        services.apertium = apertium;
        services.detector = detector;
        services.background = [this](std::function<void()> task) { queued.push_back(std::move(task)); };
        services.log = [this](const QString& line) { logLines.append(line); };
        job = std::make_unique<ExtrasTranslationJob>(text, target, TranslateText::Source::clipboard, services);
        QObject::connect(job.get(), &ExtrasTranslationJob::phaseChanged, [this] { phases.append(job->phaseName()); });
        return *job;
    }
    // Runs queued work in rounds until nothing new appears. Each round delivers the posted events
    // after its tasks, because a result that arrives that way can queue the next piece of work.
    void drain() {
        while (!queued.empty()) {
            // The batch is moved out first: a task that queues more work would otherwise grow the
            // vector while the loop iterates over it. Clearing afterwards gives the moved-from
            // vector a known empty state.
            auto tasks = std::move(queued);
            queued.clear();
            for (auto& task : tasks) {
                task();
            }
            QCoreApplication::processEvents();
        }
        // Reached even when nothing was queued, so events posted before the call are delivered
        // too.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeApertium> apertium = std::make_shared<FakeApertium>();
    std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
    std::vector<std::function<void()>> queued;
    QStringList logLines;
    QStringList phases;
    // Declared last and so destroyed first, while the queue and the lists its callbacks write to
    // still exist.
    std::unique_ptr<ExtrasTranslationJob> job;
};

class ExtrasTranslationTest : public ::testing::Test, public JobFixture {};

TEST_F(ExtrasTranslationTest, AnInstalledPairTranslatesWhileTheCardExistsAndNamesTheSource) {
    detector->language = QStringLiteral("de");
    apertium->modes = {QStringLiteral("deu-eng")};
    auto& job = make(QStringLiteral("Das Haus ist groß."), QStringLiteral("en"));
    // The job is in `checking` from the start, which is why that phase is missing from the changes
    // recorded below.
    EXPECT_EQ(job.phase(), Phase::checking);
    int relayouts = 0;
    TranslationRunner runner(&job, [&relayouts] { ++relayouts; });
    job.start();
    drain();
    EXPECT_EQ(phases, (QStringList{u"translating"_qs, u"done"_qs}));
    EXPECT_EQ(job.runToken(), 1);
    // The fake puts the mode it was given in brackets, so this shows that de to en was resolved to
    // deu-eng and that the text arrived unchanged.
    EXPECT_EQ(job.payload(), u"[deu-eng] Das Haus ist groß.");
    EXPECT_EQ(job.detectedSource(), u"German"_qs);
    EXPECT_EQ(runner.headerTitle(), u"German \u2192 English");
    // One relayout for each of the two phase changes above.
    EXPECT_EQ(relayouts, 2);
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(ExtrasTranslationTest, WithoutACardTheCheckRaisesTheTokenAndALaterCardRuns) {
    detector->language = QStringLiteral("en");
    apertium->modes = {QStringLiteral("eng-spa")};
    auto& job = make(QStringLiteral("The house is big."), QStringLiteral("es"));
    job.start();
    drain();
    // The check found the pair, but no runner exists yet, so apertium hasn't been called.
    EXPECT_EQ(job.phase(), Phase::translating);
    EXPECT_TRUE(apertium->runs.empty());

    int relayouts = 0;
    // Built after the check, this runner must pick up the waiting run by itself. It sees just the
    // change to `done`, hence one relayout and not two.
    TranslationRunner runner(&job, [&relayouts] { ++relayouts; });
    drain();
    EXPECT_EQ(job.phase(), Phase::done);
    EXPECT_EQ(relayouts, 1);

    // A card shown in `done` runs nothing and asks for no relayout.
    int later = 0;
    // The first runner is still alive here, and the run count below has to stay at 1 with both
    // attached.
    TranslationRunner again(&job, [&later] { ++later; });
    drain();
    EXPECT_EQ(apertium->runs.size(), 1u);
    EXPECT_EQ(later, 0);
}

TEST_F(ExtrasTranslationTest, ASupportedPairWaitsForItsPackageThenTryAgainTranslates) {
    detector->language = QStringLiteral("en");
    // No mode is installed, but en to es is a pair known to have a package, so the job asks for it
    // instead of failing.
    auto& job = make(QStringLiteral("The house is big."), QStringLiteral("es"));
    TranslationRunner runner(&job, {});
    job.start();
    drain();
    EXPECT_EQ(job.phase(), Phase::needsDownload);
    EXPECT_EQ(runner.message(), u"Install the apertium package for Spanish to translate on this computer.");

    // Still missing: back to the same prompt.
    runner.retry();
    drain();
    EXPECT_EQ(job.phase(), Phase::needsDownload);

    // Drops the phases of the first two rounds. What remains is the successful retry, which
    // announces `checking` again because the job comes back to it from `needsDownload`.
    phases.clear();
    apertium->modes = {QStringLiteral("eng-spa")};
    runner.retry();
    drain();
    EXPECT_EQ(phases, (QStringList{u"checking"_qs, u"translating"_qs, u"done"_qs}));
    // Three checks have run, but the two that ended in `needsDownload` didn't raise the token.
    EXPECT_EQ(job.runToken(), 1);
}

TEST_F(ExtrasTranslationTest, RetryWhileInstalledRunsAgain) {
    detector->language = QStringLiteral("en");
    apertium->modes = {QStringLiteral("eng-spa")};
    auto& job = make(QStringLiteral("The house is big."), QStringLiteral("es"));
    TranslationRunner runner(&job, {});
    job.start();
    drain();
    // A retry from `done` checks again and, with the pair still installed, raises the token to 2.
    // The same runner answers it with a second run.
    runner.retry();
    drain();
    EXPECT_EQ(job.runToken(), 2);
    EXPECT_EQ(apertium->runs.size(), 2u);
    EXPECT_EQ(job.phase(), Phase::done);
}

TEST_F(ExtrasTranslationTest, FailuresEndWithTheirMessage) {
    // Each row must fail before apertium is run. In the third, en into en-US is refused because
    // the region doesn't make it another language.
    const struct {
        const char* name;
        bool present;
        std::optional<QString> language;
        QString target;
        QString message;
    } cases[] = {
        {"no apertium", false, u"en"_qs, u"es"_qs, u"Translate needs apertium."_qs},
        {"unsupported pair", true, u"en"_qs, u"ja"_qs, u"This language pair isn't available on this computer."_qs},
        {"into its own language", true, u"en"_qs, u"en-US"_qs,
         u"This language pair isn't available on this computer."_qs},
        {"language unknown", true, std::nullopt, u"es"_qs, u"Couldn't tell which language this is."_qs},
    };
    for (const auto& c : cases) {
        apertium->present = c.present;
        // The en to es pair is installed in each row, so the first and last rows fail for their
        // own reason and not for want of a mode.
        apertium->modes = {QStringLiteral("eng-spa")};
        detector->language = c.language;
        auto& job = make(QStringLiteral("Some text"), c.target);
        // Destroyed at the end of the iteration, before the next make() deletes the job it points
        // to.
        TranslationRunner runner(&job, {});
        job.start();
        drain();
        EXPECT_EQ(job.phase(), Phase::failed) << c.name;
        EXPECT_EQ(runner.message(), c.message) << c.name;
        // The fakes and lists are shared by the rows, so a run or log line from an earlier row
        // would show here as well.
        EXPECT_TRUE(apertium->runs.empty()) << c.name;
        EXPECT_TRUE(logLines.isEmpty()) << c.name;
    }
}

TEST_F(ExtrasTranslationTest, AFailedRunShowsTheGenericTextAndLogsOneLine) {
    detector->language = QStringLiteral("en");
    apertium->modes = {QStringLiteral("eng-spa")};
    // Makes the run itself fail; the check still succeeds, since the pair is installed.
    apertium->error = TranslationError::exitStatus;
    auto& job = make(QStringLiteral("The house is big."), QStringLiteral("es"));
    TranslationRunner runner(&job, {});
    job.start();
    drain();
    EXPECT_EQ(job.phase(), Phase::failed);
    EXPECT_EQ(runner.message(), u"Translation failed. Try again, or check the installed apertium language pairs.");
    // The message shown doesn't tell the kind of failure, the log line does. Comparing the whole
    // list also shows that the text to translate wasn't logged.
    EXPECT_EQ(logLines, QStringList{u"Orbly: translation failed (exitStatus)"_qs});
    // The detector did answer en, but the source isn't reported after a failed run.
    EXPECT_FALSE(job.detectedSource());
}

TEST_F(ExtrasTranslationTest, AStaleCheckIsDropped) {
    detector->language = QStringLiteral("en");
    auto& job = make(QStringLiteral("The house is big."), QStringLiteral("es"));
    job.start();
    // The first check is still queued when the pair arrives and the user retries.
    apertium->modes = {QStringLiteral("eng-spa")};
    job.retry();
    // Both checks are queued now, the first in front and the retry's behind it. They are taken out
    // by hand because drain() would run them in order, and the test needs the newer one to answer
    // first.
    auto first = std::move(queued.front());
    auto second = std::move(queued.back());
    queued.clear();
    second();
    QCoreApplication::processEvents();
    EXPECT_EQ(job.phase(), Phase::translating);
    // With the mode gone, a late check that was still accepted would move the job to
    // `needsDownload`. The phase must stay where the newer check put it.
    apertium->modes.clear();
    first();
    QCoreApplication::processEvents();
    EXPECT_EQ(job.phase(), Phase::translating);
}

TEST(ApertiumPairsTest, StatusOfAPair) {
    // `installed` needs a mode for this very direction: es to en with eng-spa alone is just
    // `supported`. A target region picks its variant when there is one, so en-US takes spa-eng_US,
    // while en-GB falls back to spa-eng. A language into itself is `unsupported` even when a mode
    // such as eng-eng is listed.
    const struct {
        const char* name;
        QString source;
        QString target;
        QStringList installed;
        Status status;
        std::optional<QString> mode;
    } cases[] = {
        {"three-letter mode", u"en"_qs, u"es"_qs, {u"eng-spa"_qs}, Status::installed, u"eng-spa"_qs},
        {"two-letter mode", u"en"_qs, u"es"_qs, {u"en-es"_qs}, Status::installed, u"en-es"_qs},
        {"the target's region as variant", u"es"_qs, u"en-US"_qs, {u"spa-eng"_qs, u"spa-eng_US"_qs},
         Status::installed, u"spa-eng_US"_qs},
        {"region without its variant", u"es"_qs, u"en-GB"_qs, {u"spa-eng"_qs, u"spa-eng_US"_qs}, Status::installed,
         u"spa-eng"_qs},
        {"other direction only", u"es"_qs, u"en"_qs, {u"eng-spa"_qs}, Status::supported, std::nullopt},
        {"packaged, not installed", u"fr"_qs, u"es"_qs, {}, Status::supported, std::nullopt},
        {"no package", u"en"_qs, u"ja"_qs, {u"eng-spa"_qs}, Status::unsupported, std::nullopt},
        {"own language", u"en"_qs, u"en-GB"_qs, {u"eng-eng"_qs}, Status::unsupported, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumPairs::status(c.source, c.target, c.installed), c.status) << c.name;
        // A mode comes back exactly in the rows whose status is `installed`.
        EXPECT_EQ(ApertiumPairs::installedMode(c.source, c.target, c.installed), c.mode) << c.name;
    }
}

TEST(TextCatDetectorTest, TheBestCandidateOfTheResult) {
    // The first bracketed entry wins, and its name is cut at the first hyphen: [zh-CN-utf8] gives
    // zh. Results without brackets, and brackets with nothing in them, give no language.
    const struct {
        QByteArray result;
        std::optional<QString> language;
    } cases[] = {
        {"[de--utf8]", u"de"_qs},
        {"[ga--utf8][hu--utf8]", u"ga"_qs},
        {"[zh-CN-utf8]", u"zh"_qs},
        {"UNKNOWN", std::nullopt},
        {"SHORT", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextCatDetector::languageOfResult(c.result), c.language) << c.result.constData();
    }
}

// The real programs and fingerprints of the test machine.
TEST(ApertiumRealTest, EnglishToSpanishWithTheRealDetectorAndProgram) {
    const TextCatDetector detector;
    EXPECT_EQ(detector.detect(QStringLiteral("The house is big.")), u"en"_qs);
    EXPECT_EQ(detector.detect(QStringLiteral("Das Haus ist groß und der Garten ist schön.")), u"de"_qs);
    // Digits and punctuation alone must give no language instead of a poor guess.
    EXPECT_FALSE(detector.detect(QStringLiteral("12345 !!")));

    const ApertiumProgram apertium;
    ASSERT_TRUE(apertium.available());
    EXPECT_TRUE(apertium.installedModes().contains(u"eng-spa"_qs));
    const auto result = apertium.translate(QStringLiteral("eng-spa"), QStringLiteral("The house is big."));
    ASSERT_TRUE(result);
    // Looks for one word, so that another version of the language data may phrase the rest
    // differently.
    EXPECT_TRUE(result->contains(u"casa"_qs)) << result->toStdString();
}

// A stand-in program on a path of its own: arguments, input and exit status.
TEST(ApertiumProgramTest, RunsWithoutAShellAndReportsFailures) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("apertium"));
    // Rewrites the program at the same path, so the one ApertiumProgram below runs a different
    // script each time.
    auto write = [&](const QByteArray& script) {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n" + script);
        // Closing flushes the buffered script to disk before it is run. The execute bit has to be
        // set by hand, as a newly created file lacks it.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    QDir(dir.path()).mkpath(QStringLiteral("modes"));
    // Opening for writing creates the file, and the temporary closes it at once. An empty file is
    // enough, because the mode is known by its name; README has no .mode ending and must not be
    // listed.
    QFile(dir.filePath(QStringLiteral("modes/eng-spa.mode"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("modes/README"))).open(QIODevice::WriteOnly);
    const ApertiumProgram apertium(program, {dir.filePath(QStringLiteral("modes"))});

    // Prints each argument followed by a bar, then copies its input. The expected result therefore
    // shows that -u and the mode are arguments while the text comes through standard input.
    write("printf '%s|' \"$@\"; cat\n");
    EXPECT_EQ(apertium.installedModes(), QStringList{u"eng-spa"_qs});
    // A text that a shell would expand is passed as it is.
    EXPECT_EQ(apertium.translate(QStringLiteral("eng-spa"), QStringLiteral("$(id) `x` ; *")),
              u"-u|eng-spa|$(id) `x` ; *"_qs);

    // A non-zero exit status discards output already written, a clean exit without output is an
    // error of its own, and death by a signal counts as a crash and not as an exit status.
    const struct {
        QByteArray script;
        TranslationError error;
    } failures[] = {
        {"echo partial; exit 3\n", TranslationError::exitStatus},
        {"cat >/dev/null\n", TranslationError::noOutput},
        {"kill -9 $$\n", TranslationError::crashed},
    };
    for (const auto& f : failures) {
        write(f.script);
        const auto result = apertium.translate(QStringLiteral("eng-spa"), QStringLiteral("text"));
        ASSERT_FALSE(result) << f.script.constData();
        EXPECT_EQ(result.error(), f.error) << f.script.constData();
    }

    // The runner was built before the program existed and is still in use after its removal, so
    // presence has to be looked up at each call.
    QFile::remove(program);
    EXPECT_FALSE(apertium.available());
    EXPECT_EQ(apertium.translate(QStringLiteral("eng-spa"), QStringLiteral("text")).error(),
              TranslationError::programMissing);
}

}  // namespace
}  // namespace orbly
