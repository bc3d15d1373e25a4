/*
 * Feeds synthesised speech and silence to the on-device backend and checks what comes back:
 * partial and final segments with their times, silence after a cancel, the answer for each locale,
 * and when the model is loaded and let go. A run goes through start, append for each buffer and
 * then endAudio; runThrough does all of it, while the tests that step in midway call startRun and
 * make the other calls themselves. Segments and failures land in a Recorded, under a lock, whereas
 * the completions of start and endAudio arrive when the test thread's event loop turns, which is
 * why waitUntil or processEvents follows those calls. The speech is made once and shared by the
 * fixture's tests.
 */
#include "app/dictation/on_device_speech_backend.h"

#include "platform/permissions/pocket_sphinx_model_probe.h"
#include "tests/app/dictation/speech_fixture.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace orbly {
namespace {

using testing::appendSamples;
using testing::buffersOf;
using testing::durationOf;
using testing::silenceSamples;
using testing::spokenSamples;
using testing::waitUntil;

// Only the locale differs between these requests, so two outcomes can differ only through the
// locale, the audio or the way the backend was set up.
DictationRequest requestFor(const QString& locale) {
    return DictationRequest(DictationLocale(locale), DictationContext::unknown(), DictationMode::plain,
                            DictationPurpose::dictation, DictationAudioInput::microphone(), {});
}

// What a run reported, gathered from the queue's thread.
struct Recorded {
    // Guards both vectors while a run may still report. It is not recursive: a test that holds it
    // must read the vectors itself, since finals() and count() take it again and would deadlock.
    // Once endAudio has completed, the tests also read them without it.
    std::mutex mutex;
    std::vector<DictationSegment> segments;
    std::vector<DictationError> failures;

    // Both callbacks capture the bare this, so the record must outlive the run's last report. The
    // tests declare it after the backend, which means it is destroyed first; a run has to be over
    // before the test body ends.
    RecognitionSink sink() {
        return {[this](const DictationSegment& segment) {
                    const std::lock_guard lock(mutex);
                    segments.push_back(segment);
                },
                [this](const DictationError& error) {
                    const std::lock_guard lock(mutex);
                    failures.push_back(error);
                }};
    }
    // Returns copies made under the lock, in order of arrival, so the caller can look at them at
    // leisure without holding it.
    std::vector<DictationSegment> finals() {
        const std::lock_guard lock(mutex);
        std::vector<DictationSegment> out;
        std::copy_if(segments.begin(), segments.end(), std::back_inserter(out),
                     [](const DictationSegment& s) { return s.isFinal; });
        return out;
    }
    // Failures count too, so a late error after a cancel shows up just as a late segment does.
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return segments.size() + failures.size();
    }
};

using StartResult = std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>;

std::optional<StartResult> startRun(OnDeviceSpeechBackend& backend, const DictationRequest& request,
                                    RecognitionSink sink) {
    // Empty means start never completed. Otherwise it holds an expected, whose value is the wanted
    // audio format or whose error says why the start failed. Hence the tests ask for `started &&
    // *started` on success and `started && !*started` on failure.
    std::optional<StartResult> result;
    backend.start(request, std::move(sink), [&](StartResult r) { result = std::move(r); });
    EXPECT_FALSE(result) << "completed before start returned";
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result;
}

// Feeds the samples as a router would and waits for endAudio.
void runThrough(OnDeviceSpeechBackend& backend, const std::vector<float>& samples, Recorded& recorded) {
    // A failed ASSERT returns only from this helper; the calling test carries on with whatever was
    // recorded up to then.
    const auto started = startRun(backend, requestFor(QStringLiteral("en-US")), recorded.sink());
    ASSERT_TRUE(started && *started);
    // The second dereference gives an optional, and an empty one equals no format, so this also
    // fails when the backend names none.
    ASSERT_EQ(**started, (platform::AudioFormat{16000, 1}));
    for (const auto& buffer : buffersOf(samples)) {
        backend.append(buffer);
    }
    bool ended = false;
    // Callers read the record as soon as this helper returns, so they rely on the last final
    // reaching the sink before this completion is called.
    backend.endAudio([&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
}

// Holds the two spoken phrases for the whole suite, so the speech tool runs once per phrase and
// not once per test. The tests get const references and must copy a phrase before appending to it.
class OnDeviceSpeechBackendSpeech : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new orbly::testing::TempDir();
        QString failure;
        const QString dir = QString::fromStdString(folder_->path().string());
        // A failed synthesis becomes an empty vector and its reason stays in `failure`. Nothing is
        // asserted here; SetUp turns the empty vector into a failure that carries the reason.
        phrase_ = new std::vector<float>(spokenSamples(dir, QStringLiteral("testing one two three"), &failure)
                                             .value_or(std::vector<float>{}));
        second_ = new std::vector<float>(spokenSamples(dir, QStringLiteral("the weather is fine today"), &failure)
                                             .value_or(std::vector<float>{}));
        failure_ = new QString(failure);
    }
    static void TearDownTestSuite() {
        delete phrase_;
        delete second_;
        delete failure_;
        delete folder_;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test decodes an empty
    // phrase and blames the recogniser.
    void SetUp() override { ASSERT_FALSE(phrase_->empty() || second_->empty()) << failure_->toStdString(); }

    static const std::vector<float>& phrase() { return *phrase_; }
    static const std::vector<float>& second() { return *second_; }

private:
    // Plain pointers, owned by the suite: they are valid only between SetUpTestSuite and
    // TearDownTestSuite.
    static inline orbly::testing::TempDir* folder_ = nullptr;
    static inline std::vector<float>* phrase_ = nullptr;
    static inline std::vector<float>* second_ = nullptr;
    static inline QString* failure_ = nullptr;
};

TEST_F(OnDeviceSpeechBackendSpeech, SilenceGivesNoFinal) {
    OnDeviceSpeechBackend backend;
    Recorded recorded;
    // With no speech at all endAudio must still complete, and the missing words are reported as
    // nothing, not as a final with empty text.
    runThrough(backend, silenceSamples(1.0), recorded);
    EXPECT_TRUE(recorded.finals().empty());
    EXPECT_TRUE(recorded.failures.empty());
}

TEST_F(OnDeviceSpeechBackendSpeech, PhraseGivesPartialsThenOneFinalOnTheRunsTimeLine) {
    OnDeviceSpeechBackend backend;
    Recorded recorded;
    std::vector<float> samples = silenceSamples(0.5);
    appendSamples(samples, phrase());
    appendSamples(samples, silenceSamples(0.5));
    runThrough(backend, samples, recorded);

    // Held to the end of the test, which is why the vectors are read directly from here on.
    const std::lock_guard lock(recorded.mutex);
    EXPECT_TRUE(recorded.failures.empty());
    // At least one partial and the final.
    ASSERT_GE(recorded.segments.size(), 2u);
    const DictationSegment& final = recorded.segments.back();
    ASSERT_TRUE(final.isFinal);
    EXPECT_FALSE(final.text.isEmpty());
    ASSERT_TRUE(final.start && final.end && final.confidence);
    EXPECT_GE(*final.start, 0.0);
    EXPECT_LT(*final.start, *final.end);
    EXPECT_LE(*final.end, durationOf(samples));
    EXPECT_GE(*final.confidence, 0.0);
    EXPECT_LE(*final.confidence, 1.0);

    // Everything before the last segment. The loop at the end finds no final among them, which
    // together with the check on the last one proves there is exactly one and that it comes last.
    // The limit is rounded down: 2.5 s of audio gives 2.5 / 0.2 = 12.5, so at most 12 partials.
    const std::vector<DictationSegment> partials(recorded.segments.begin(), recorded.segments.end() - 1);
    // At most one partial per 0.2 s of audio.
    EXPECT_LE(partials.size(), static_cast<std::size_t>(durationOf(samples) / 0.2));
    for (const DictationSegment& segment : recorded.segments) {
        SCOPED_TRACE(segment.text.toStdString());
        EXPECT_FALSE(segment.text.isEmpty());
        // PocketSphinx writes sentence marks and silence as <s> and <sil>, noises as [NOISE] and
        // alternative pronunciations as in the(2). None of these may reach the dictated text.
        for (const char* mark : {"<", ">", "[", "]", "(", ")"}) {
            EXPECT_FALSE(segment.text.contains(QLatin1String(mark)));
        }
        // Times and confidence come with the final alone; a partial leaves all three empty.
        if (!segment.isFinal) {
            EXPECT_FALSE(segment.start || segment.end || segment.confidence);
        }
    }
    for (const DictationSegment& partial : partials) {
        EXPECT_FALSE(partial.isFinal);
    }
}

TEST_F(OnDeviceSpeechBackendSpeech, PhrasesApartGiveOneFinalEachInOrder) {
    OnDeviceSpeechBackend backend;
    Recorded recorded;
    std::vector<float> samples = phrase();
    // The pause has to close the first utterance by itself. No silence is added after the second
    // phrase, so its final must come without that by the time endAudio completes.
    appendSamples(samples, silenceSamples(1.5));
    appendSamples(samples, second());
    runThrough(backend, samples, recorded);

    const auto finals = recorded.finals();
    ASSERT_EQ(finals.size(), 2u);
    // With a first phrase of 1.6 s, the second one's samples begin at 1.6 + 1.5 = 3.1 s, and its
    // final must start after 1.6 + 1.0 = 2.6 s. Times counted afresh for each utterance would fall
    // short of that.
    ASSERT_TRUE(finals[0].end && finals[1].start && finals[1].end);
    EXPECT_LE(*finals[0].end, *finals[1].start);
    EXPECT_LT(*finals[1].start, *finals[1].end);
    // The second phrase begins after the first phrase and the pause.
    EXPECT_GT(*finals[1].start, durationOf(phrase()) + 1.0);
    EXPECT_LE(*finals[1].end, durationOf(samples));
}

TEST_F(OnDeviceSpeechBackendSpeech, SecondRunCountsTimeFromItsOwnStart) {
    OnDeviceSpeechBackend backend;
    Recorded first;
    // The long lead makes a carried-over clock visible: if the second run went on counting from
    // the first, its final would start beyond 3 s, not below 1 s.
    std::vector<float> samples = silenceSamples(3.0);
    appendSamples(samples, phrase());
    runThrough(backend, samples, first);
    ASSERT_FALSE(first.finals().empty());

    Recorded second;
    runThrough(backend, phrase(), second);
    const auto finals = second.finals();
    ASSERT_FALSE(finals.empty());
    ASSERT_TRUE(finals.front().start);
    EXPECT_LT(*finals.front().start, 1.0);
    EXPECT_TRUE(first.finals().size() == 1) << "the first run's sink was called by the second";
}

TEST_F(OnDeviceSpeechBackendSpeech, EndAudioReturnsAtOnceWithoutARun) {
    OnDeviceSpeechBackend backend;
    // Turns the event loop once rather than waiting, so a completion that needs longer than that
    // fails the check. It must not come from inside endAudio either, as the caller would then be
    // re-entered.
    const auto endsWithinOneTurn = [&] {
        bool ended = false;
        backend.endAudio([&] { ended = true; });
        EXPECT_FALSE(ended) << "completed before endAudio returned";
        QCoreApplication::processEvents();
        return ended;
    };
    EXPECT_TRUE(endsWithinOneTurn()) << "before any start";

    Recorded recorded;
    // A finished run must leave the backend as if none had been started, so a second endAudio has
    // nothing to wait for.
    runThrough(backend, phrase(), recorded);
    EXPECT_TRUE(endsWithinOneTurn()) << "after the last final";
}

TEST_F(OnDeviceSpeechBackendSpeech, CancelReportsNothingAfterwards) {
    OnDeviceSpeechBackend backend;
    auto recorded = std::make_shared<Recorded>();
    RecognitionSink sink = recorded->sink();
    // The sink's callbacks hold the record: they are dropped once the backend lets go.
    std::weak_ptr<Recorded> held = recorded;
    // The callback made by sink() holds a bare pointer and would keep nothing alive, so one that
    // owns the record takes its place. The failure callback stays as it was.
    sink.segment = [recorded](const DictationSegment& segment) {
        const std::lock_guard lock(recorded->mutex);
        recorded->segments.push_back(segment);
    };
    const auto started = startRun(backend, requestFor(QStringLiteral("en-US")), std::move(sink));
    ASSERT_TRUE(started && *started);
    std::vector<float> samples = phrase();
    appendSamples(samples, silenceSamples(1.0));
    appendSamples(samples, second());
    for (const auto& buffer : buffersOf(samples)) {
        backend.append(buffer);
    }
    backend.cancel();
    // Whatever was reported before cancel returned is allowed and counted here. From now on the
    // number must not change, neither through work already queued nor through the buffers appended
    // next.
    const std::size_t atCancel = recorded->count();
    for (const auto& buffer : buffersOf(phrase())) {
        backend.append(buffer);
    }
    bool ended = false;
    backend.endAudio([&] { ended = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended);
    // The order matters: first the queue finishes, then the event loop delivers anything it posted
    // to this thread. The other way round, a late report could slip past the comparison.
    ASSERT_TRUE(backend.waitUntilIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded->count(), atCancel);

    // Gives up the test's own reference, so the weak pointer expires only if no callback still
    // owns the record.
    recorded.reset();
    EXPECT_TRUE(held.expired()) << "the cancelled run's sink is still held";
}

TEST_F(OnDeviceSpeechBackendSpeech, CancelWhileEndingResumesTheWaitingEnd) {
    OnDeviceSpeechBackend backend;
    Recorded recorded;
    const auto started = startRun(backend, requestFor(QStringLiteral("en-US")), recorded.sink());
    ASSERT_TRUE(started && *started);
    for (const auto& buffer : buffersOf(phrase())) {
        backend.append(buffer);
    }
    // A counter and not a flag, since the end and the cancel could each call the completion and a
    // flag would hide the second call.
    int ends = 0;
    backend.endAudio([&] { ++ends; });
    backend.cancel();
    ASSERT_TRUE(waitUntil([&] { return ends > 0; }));
    // The first completion has arrived; going idle and turning the loop once more gives a second
    // one the chance to show.
    ASSERT_TRUE(backend.waitUntilIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
}

TEST(OnDeviceSpeechBackend, LocalesAndModel) {
    const QStringList installed = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    orbly::testing::TempDir empty;
    const QStringList missing{QString::fromStdString(empty.path().string())};

    const struct {
        const char* name;
        QStringList folders;
        const char* locale;
        bool available;
        // Empty where the model serves the locale; no run is started for those rows. The error may
        // differ from that of prepare: for English without a model prepare reports
        // localeUnavailable but start reports sfspeech.unavailable. For German without a model the
        // locale decides, and both report localeUnavailable.
        std::optional<DictationError> startFailure;
    } cases[] = {
        {"US English", installed, "en-US", true, std::nullopt},
        {"bare English", installed, "en", true, std::nullopt},
        {"written with an underscore", installed, "en_US", true, std::nullopt},
        // The US English model serves every English variant: a British keyboard dictates.
        {"British English", installed, "en-GB", true, std::nullopt},
        {"Indian English", installed, "en-IN", true, std::nullopt},
        {"not English though it starts so", installed, "eng-XX", false,
         DictationError::of(DictationError::Kind::localeUnavailable)},
        {"German", installed, "de-DE", false, DictationError::of(DictationError::Kind::localeUnavailable)},
        {"no model installed", missing, "en-US", false, DictationError::engine(QStringLiteral("sfspeech.unavailable"))},
        {"German without a model", missing, "de-DE", false,
         DictationError::of(DictationError::Kind::localeUnavailable)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnDeviceSpeechBackend backend(c.folders);
        const DictationRequest request = requestFor(QString::fromUtf8(c.locale));
        EXPECT_EQ(backend.id(), QStringLiteral("apple.sfSpeech"));

        std::optional<DictationAvailability> availability;
        backend.availability(request, [&](DictationAvailability a) { availability = a; });
        std::optional<std::expected<void, DictationError>> prepared;
        backend.prepare(request, [&](std::expected<void, DictationError> r) { prepared = r; });
        // Both optionals only tell that an answer has arrived; `prepared` is also true when it
        // holds an error.
        ASSERT_TRUE(waitUntil([&] { return availability && prepared; }));
        const auto expectedAvailability = DictationAvailability::of(
            c.available ? DictationAvailability::Kind::available : DictationAvailability::Kind::unsupportedLocale);
        EXPECT_EQ(*availability, expectedAvailability);
        const std::expected<void, DictationError> localeFailure =
            std::unexpected(DictationError::of(DictationError::Kind::localeUnavailable));
        const std::expected<void, DictationError> expected =
            c.available ? std::expected<void, DictationError>{} : localeFailure;
        EXPECT_EQ(*prepared, expected);
        // The same verdict as prepare, but returned directly, without a callback.
        EXPECT_EQ(backend.preflight(request), expected);

        if (c.startFailure) {
            Recorded recorded;
            const auto started = startRun(backend, request, recorded.sink());
            ASSERT_TRUE(started && !*started);
            EXPECT_EQ(toDictationError(started->error()), *c.startFailure);
            // Nothing runs: audio is not taken and endAudio returns at once.
            backend.append(buffersOf(silenceSamples(0.1)).front());
            bool ended = false;
            backend.endAudio([&] { ended = true; });
            QCoreApplication::processEvents();
            EXPECT_TRUE(ended);
        }
    }
}

TEST(OnDeviceSpeechBackend, ModelThatDoesNotLoadFailsStartAsUnavailable) {
    // The three files the probe looks for, but an acoustic model with nothing beside its
    // definition: the probe finds a model that does not load. (The definition is the
    // installed one: PocketSphinx ends the process on a malformed one.)
    const auto installed = platform::pocketSphinxEnglishModel(
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
    ASSERT_TRUE(installed);
    orbly::testing::TempDir data;
    // The name occurs twice in the path: the outer en-us holds the language model and the
    // dictionary, the inner one the acoustic model, as in pocketsphinx/model/en-us/en-us/mdef.
    const QDir model(QString::fromStdString(data.path().string()) + QStringLiteral("/pocketsphinx/model/en-us"));
    ASSERT_TRUE(model.mkpath(QStringLiteral("en-us")));
    ASSERT_TRUE(QFile::link(QDir(*installed).filePath(QStringLiteral("en-us/mdef")),
                            model.filePath(QStringLiteral("en-us/mdef"))));
    for (const char* file : {"en-us.lm.bin", "cmudict-en-us.dict"}) {
        QFile written(model.filePath(QString::fromUtf8(file)));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("not a model\n");
    }
    OnDeviceSpeechBackend backend(QStringList{QString::fromStdString(data.path().string())});
    Recorded recorded;
    const auto started = startRun(backend, requestFor(QStringLiteral("en-US")), recorded.sink());
    ASSERT_TRUE(started && !*started);
    // The same error as with no model installed, so a caller cannot tell a broken model from a
    // missing one.
    EXPECT_EQ(toDictationError(started->error()), DictationError::engine(QStringLiteral("sfspeech.unavailable")));
    bool ended = false;
    backend.endAudio([&] { ended = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended);
}

// Whether this process maps a file whose name holds `name`.
bool mapped(const char* name) {
    // The answer is also false when the file cannot be read. The model test expects true for the
    // library first, which shows that the reading works before it relies on a false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// After a run the model stays while runs follow each other; once a minute passes without one
// the decoder, the module and PocketSphinx itself go, and the freed heap is handed back. The
// next run loads them again.
TEST_F(OnDeviceSpeechBackendSpeech, ModelGoesAfterAQuietMinuteAndComesBackForTheNextRun) {
    // Time stands still unless the test advances it, so the runs themselves take none, however
    // slow the machine.
    auto clock = std::make_shared<ManualClock>(100);
    std::atomic<int> trims{0};
    OnDeviceSpeechBackend::Options options;
    options.clock = clock;
    // Counted atomically, as the backend may call this from another thread. The counter is
    // declared before the backend and so outlives it.
    options.returnFreedMemory = [&] { ++trims; };
    OnDeviceSpeechBackend backend(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), options);
    // Moving the clock alone proves nothing: the backend must work through what the new time
    // brings before its state is looked at.
    const auto quiet = [&](double seconds) {
        clock->advance(seconds);
        EXPECT_TRUE(backend.waitUntilIdle());
    };

    Recorded first;
    runThrough(backend, silenceSamples(0.5), first);
    EXPECT_TRUE(backend.modelLoaded());
    EXPECT_TRUE(mapped("/libpocketsphinx.so"));
    quiet(OnDeviceSpeechBackend::unloadAfter - 1);
    EXPECT_TRUE(backend.modelLoaded()) << "unloaded before a minute had passed";

    // A run within the minute starts the minute again.
    Recorded second;
    runThrough(backend, phrase(), second);
    EXPECT_FALSE(second.finals().empty());
    // With a minute of 60 s, the first run is at 100 and the second at 159, and this moves the
    // clock to 218. That is 118 s after the first run but only 59 s after the second, so the model
    // must still be there.
    quiet(OnDeviceSpeechBackend::unloadAfter - 1);
    EXPECT_TRUE(backend.modelLoaded()) << "the second run's minute was counted from the first run";
    EXPECT_EQ(trims.load(), 0);

    // Now exactly unloadAfter has passed since the second run, so the limit itself already counts
    // as reached.
    quiet(1);
    EXPECT_FALSE(backend.modelLoaded());
    EXPECT_EQ(trims.load(), 1);
    EXPECT_FALSE(mapped("/orbly-speech.so"));
    EXPECT_FALSE(mapped("/libpocketsphinx.so")) << "the library stayed mapped";
    EXPECT_FALSE(mapped("/libsphinxbase.so"));

    Recorded third;
    runThrough(backend, phrase(), third);
    EXPECT_FALSE(third.finals().empty());
    // The same audio must give the same words from the freshly loaded model as from the one
    // before.
    EXPECT_EQ(third.finals().front().text, second.finals().front().text);
    EXPECT_TRUE(backend.modelLoaded());
}

// A run that is still going when the minute is up keeps the model.
TEST_F(OnDeviceSpeechBackendSpeech, RunningRunKeepsTheModel) {
    auto clock = std::make_shared<ManualClock>(100);
    OnDeviceSpeechBackend::Options options;
    options.clock = clock;
    options.returnFreedMemory = [] {};
    OnDeviceSpeechBackend backend(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), options);
    Recorded first;
    runThrough(backend, silenceSamples(0.2), first);
    // With a minute of 60 s, the clock goes from 100 to 150, where the next run starts, and then
    // to 180. The first run's minute ended at 160, in the middle of the running one.
    clock->advance(OnDeviceSpeechBackend::unloadAfter - 10);
    Recorded running;
    const auto started = startRun(backend, requestFor(QStringLiteral("en-US")), running.sink());
    ASSERT_TRUE(started && *started);
    clock->advance(30);
    ASSERT_TRUE(backend.waitUntilIdle());
    EXPECT_TRUE(backend.modelLoaded());
    // The loaded flag is not enough: the run must still turn audio that arrives after the minute
    // into a final.
    for (const auto& buffer : buffersOf(phrase())) {
        backend.append(buffer);
    }
    bool ended = false;
    backend.endAudio([&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(running.finals().empty());
}

// Without the recogniser's module a run fails as an unavailable engine, which the card shows
// as a failed dictation; nothing crashes and the next start tries again.
TEST(OnDeviceSpeechBackend, MissingModuleFailsStartAsUnavailable) {
    orbly::testing::TempDir noModules;
    OnDeviceSpeechBackend::Options options;
    // The English model is found as usual; only the module is missing, so the failure comes from
    // that alone.
    options.moduleFolder = QString::fromStdString(noModules.path().string());
    OnDeviceSpeechBackend backend(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), options);
    // The second round shows that a failed start leaves nothing behind that would block or change
    // the next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Recorded recorded;
        const auto started = startRun(backend, requestFor(QStringLiteral("en-US")), recorded.sink());
        ASSERT_TRUE(started && !*started);
        EXPECT_EQ(toDictationError(started->error()), DictationError::engine(QStringLiteral("sfspeech.unavailable")));
        EXPECT_FALSE(backend.modelLoaded());
    }
}

}  // namespace
}  // namespace orbly
