/*
 * Converts generated sound and video and checks the results, with ffmpeg and ffprobe as real
 * programs that must be on the path. Tests of whole conversions go through convert() or
 * performShelfConversion, which pick the output name and report progress. Tests of cancelling and
 * starting mostly call ShelfMediaExport::exportMedia directly, with Options that replace the
 * program by a shell script or the clock by a counter. The argument and progress rules are checked
 * without running anything. Sources lie in "in" and results in "Shelf Output", both inside a
 * temporary folder that belongs to one test.
 */
#include "app/shelf/shelf_app_converters.h"
#include "app/shelf/shelf_conversion.h"
#include "app/shelf/shelf_media_export.h"
#include "kit/shelf/shelf_action.h"
#include "tests/support/temp_dir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include <unistd.h>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Runs a program to its end and returns its standard output. The checks are EXPECTs, so a failing
// program marks the test failed and the caller goes on with whatever was printed.
QByteArray tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // False after 120 seconds, and also when the program could not be started at all.
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// A one-second fixture from ffmpeg's lavfi sources.
fs::path media(const fs::path& path, const QStringList& arguments) {
    // Makes the source folder on first use, as the fixture creates neither of its folders.
    fs::create_directories(path.parent_path());
    // The path comes last, where ffmpeg expects its output, and its extension picks the container.
    // -nostdin keeps ffmpeg from reading the test's own input.
    tool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")} +
                                       arguments + QStringList{q(path)});
    return path;
}

// Ten frames of a test picture, small enough to encode quickly.
const QStringList video{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=160x120:rate=10:duration=1")};
QStringList tone(int rate) {
    // The sine source has one channel, so tests that need another count add -ac after it.
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=1:sample_rate=%1").arg(rate)};
}

// The streams ffprobe finds: codec type, codec name, tag, channels and rate.
struct Stream {
    QString type, codec, tag;
    // Stays 0 for video streams, for which ffprobe reports neither channels nor a rate.
    int channels = 0;
    int rate = 0;
    // Needed to compare whole lists of streams with EXPECT_EQ.
    bool operator==(const Stream&) const = default;
};
// googletest finds this by its name and argument type and uses it to show streams in failure
// messages.
void PrintTo(const Stream& s, std::ostream* os) {
    *os << s.type.toStdString() << "/" << s.codec.toStdString() << "/" << s.tag.toStdString() << "/" << s.channels
        << "/" << s.rate;
}

// Keeps the order of the streams in the file, so the expected lists depend on order: video before
// audio.
QList<Stream> streams(const QString& path) {
    const QByteArray json = tool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                             QStringLiteral("-show_streams"), QStringLiteral("-of"),
                                                             QStringLiteral("json"), path});
    QList<Stream> found;
    for (const auto value : QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = value.toObject();
        // ffprobe writes the sample rate as a string but the channels as a number. Calling toInt()
        // directly on the string value would give 0, hence the step through toString().
        found.append({s.value(QStringLiteral("codec_type")).toString(), s.value(QStringLiteral("codec_name")).toString(),
                      s.value(QStringLiteral("codec_tag_string")).toString(), s.value(QStringLiteral("channels")).toInt(),
                      s.value(QStringLiteral("sample_rate")).toString().toInt()});
    }
    return found;
}

// The result of a conversion with the progress values in the order they arrived.
struct Outcome {
    ShelfConversionExpected<ShelfConversionResult> result;
    QList<double> progress;
};

// Runs one conversion to its end with the app's real converters and a token that is never
// cancelled.
Outcome convert(ShelfAction action, const fs::path& item, const fs::path& output) {
    ShelfCancelToken token;
    // The expected type needs some value to start with; the conversion's own result replaces this
    // error.
    Outcome run{std::unexpected(ShelfConversionError::failed()), {}};
    QMutex lock;
    run.result = performShelfConversion(
        action, {q(item)}, output, token,
        [&](double value) {
            // Progress may be reported from another thread than the one running the conversion, so
            // appending is locked.
            QMutexLocker locked(&lock);
            run.progress.append(value);
        },
        shelfAppConverters());
    return run;
}

QStringList namesIn(const fs::path& folder) {
    QStringList names;
    // The order of a directory iterator is unspecified, hence the sort below. A missing folder
    // throws here instead of looking like an empty one.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.append(QString::fromStdString(entry.path().filename().string()));
    }
    names.sort();
    return names;
}

// googletest builds a new object for each test, so no test sees another's files. Neither folder
// exists at first: media() makes "in", and tests that call exportMedia directly make "Shelf
// Output" when they need it.
class ShelfMediaExportTest : public ::testing::Test {
protected:
    orbly::testing::TempDir dir;
    fs::path in() const { return dir.path() / "in"; }
    // The space in the name puts paths with spaces through every conversion that writes here.
    fs::path out() const { return dir.path() / "Shelf Output"; }
};

TEST_F(ShelfMediaExportTest, ConversionsWriteTheFormatsTheirPlansName) {
    // H.264 video with one channel of AAC at 48000, which is why the expected audio below has 1
    // channel at that rate.
    const fs::path clip = media(in() / "clip.mov", video + tone(48000) +
                                                       QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                                   QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                                   QStringLiteral("-shortest")});
    // Six channels, to see that the WAV conversion mixes down to two.
    const fs::path six = media(in() / "six.wav", tone(48000) + QStringList{QStringLiteral("-ac"), QStringLiteral("6")});
    const fs::path mono = media(in() / "mono.wav", tone(22050) + QStringList{QStringLiteral("-ac"), QStringLiteral("1")});
    const fs::path song = media(in() / "song.mp3", tone(44100));
    struct Case {
        const char* what;
        ShelfAction action;
        fs::path source;
        QString name;
        QList<Stream> expected;
        QString message;
    };
    // The cases share one output folder and run in order. "HEVC again" relies on the file the
    // first case left there: "clip (HEVC).mov" is taken, so the name becomes "clip (HEVC) 2.mov".
    const QList<Case> cases = {
        {"HEVC", ShelfAction::videoToHEVC, clip, QStringLiteral("clip (HEVC).mov"),
         {{"video", "hevc", "hvc1", 0, 0}, {"audio", "aac", "mp4a", 1, 48000}}, QStringLiteral("Converted to HEVC")},
        {"HEVC again", ShelfAction::videoToHEVC, clip, QStringLiteral("clip (HEVC) 2.mov"),
         {{"video", "hevc", "hvc1", 0, 0}, {"audio", "aac", "mp4a", 1, 48000}}, QStringLiteral("Converted to HEVC")},
        {"MP4", ShelfAction::videoToMP4, clip, QStringLiteral("clip.mp4"),
         {{"video", "h264", "avc1", 0, 0}, {"audio", "aac", "mp4a", 1, 48000}}, QStringLiteral("Converted to MP4")},
        {"sound of a video", ShelfAction::videoToAudio, clip, QStringLiteral("clip.m4a"),
         {{"audio", "aac", "mp4a", 1, 48000}}, QStringLiteral("Converted to M4A")},
        {"5.1 to WAV", ShelfAction::audioToWAV, six, QStringLiteral("six.wav"),
         {{"audio", "pcm_s16le", "[1][0][0][0]", 2, 48000}}, QStringLiteral("Converted to WAV")},
        {"mono to AIFF", ShelfAction::audioToAIFF, mono, QStringLiteral("mono.aiff"),
         {{"audio", "pcm_s16be", "[0][0][0][0]", 1, 22050}}, QStringLiteral("Converted to AIFF")},
        {"MP3 to WAV", ShelfAction::audioToWAV, song, QStringLiteral("song.wav"),
         {{"audio", "pcm_s16le", "[1][0][0][0]", 1, 44100}}, QStringLiteral("Converted to WAV")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = convert(c.action, c.source, out());
        // An ASSERT, because the lines below dereference the result and take its first output.
        ASSERT_TRUE(run.result.has_value());
        ASSERT_EQ(run.result->outputs.size(), 1);
        EXPECT_EQ(QFileInfo(run.result->outputs[0]).fileName(), c.name);
        EXPECT_EQ(streams(run.result->outputs[0]), c.expected);
        // Checks the text up to the middle dot; what follows the dot is left open.
        EXPECT_TRUE(run.result->message.startsWith(c.message + QStringLiteral(" \u00B7 ")))
            << run.result->message.toStdString();
        ASSERT_FALSE(run.progress.isEmpty());
        // A finished conversion ends on exactly 1.0, and no value on the way may exceed it.
        EXPECT_EQ(run.progress.last(), 1.0);
        for (const double value : run.progress) {
            EXPECT_LE(value, 1.0);
        }
    }
}

// What players need of a video stream: its pixel format and profile.
QStringList videoLook(const QString& path) {
    // nw=1 and nk=1 drop the section wrappers and the keys, leaving one bare value per line.
    // ffprobe prints the fields in its own order, not the one asked for, so the profile comes
    // first: "High", then "yuv420p".
    return QString::fromUtf8(tool(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                   QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=pix_fmt,profile"), QStringLiteral("-of"),
                                   QStringLiteral("default=nw=1:nk=1"), path}))
        .trimmed()
        .split(u'\n');
}

// Matroska, WebM, Ogg and Opus files convert like QuickTime ones, and a 4:4:4 source gives
// the 4:2:0 stream browsers and phones play.
TEST_F(ShelfMediaExportTest, OtherContainersAndFullChromaSourcesGiveFilesEveryPlayerTakes) {
    // Full chroma video with Opus sound. The conversion has to re-encode the picture to yuv420p
    // instead of keeping the source's pixel format.
    const QStringList h264444{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuv444p"), QStringLiteral("-c:a"), QStringLiteral("libopus"),
                              QStringLiteral("-shortest")};
    const fs::path mkv = media(in() / "full chroma.mkv", video + tone(48000) + h264444);
    const fs::path webm = media(in() / "clip.webm", video + tone(48000) +
                                                       QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"),
                                                                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p"),
                                                                   QStringLiteral("-c:a"), QStringLiteral("libopus"),
                                                                   QStringLiteral("-shortest")});
    const fs::path ogg = media(in() / "talk.ogg", tone(44100) + QStringList{QStringLiteral("-c:a"),
                                                                            QStringLiteral("libvorbis")});
    const fs::path opus = media(in() / "voice.opus", tone(48000) + QStringList{QStringLiteral("-c:a"),
                                                                               QStringLiteral("libopus")});
    for (const fs::path& source : {mkv, webm, ogg, opus}) {
        // Before converting, the planner must offer at least one media export for each of these
        // files; otherwise the user could never pick one.
        const QList<ShelfAction> offered = ShelfActionPlanner::actions(q(source), false);
        EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), &ShelfActions::usesMediaExport)) << source;
    }
    struct Case {
        const char* what;
        ShelfAction action;
        fs::path source;
        QStringList look;
    };
    // An empty look marks a sound-only case, which is checked by the type of its first stream
    // instead.
    const QList<Case> cases = {
        {"4:4:4 Matroska to MP4", ShelfAction::videoToMP4, mkv, {QStringLiteral("High"), QStringLiteral("yuv420p")}},
        {"4:4:4 Matroska to HEVC", ShelfAction::videoToHEVC, mkv, {QStringLiteral("Main"), QStringLiteral("yuv420p")}},
        {"4:4:4 WebM to MP4", ShelfAction::videoToMP4, webm, {QStringLiteral("High"), QStringLiteral("yuv420p")}},
        {"Ogg to WAV", ShelfAction::audioToWAV, ogg, {}},
        {"Opus to AAC", ShelfAction::audioToAAC, opus, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = convert(c.action, c.source, out());
        ASSERT_TRUE(run.result.has_value());
        ASSERT_EQ(run.result->outputs.size(), 1);
        if (!c.look.isEmpty()) {
            EXPECT_EQ(videoLook(run.result->outputs[0]), c.look);
        } else {
            // value(0) gives a default Stream when the list is empty, so an output without streams
            // fails the comparison instead of stopping on a bad index.
            EXPECT_EQ(streams(run.result->outputs[0]).value(0).type, QStringLiteral("audio"));
        }
    }
}

// The sample formats need a sound stream. The same general failure comes back for both, with no
// progress reported.
TEST_F(ShelfMediaExportTest, ASourceWithoutSoundFailsTheSampleFormatsBeforeFfmpegRuns) {
    const fs::path silent = media(in() / "silent.mp4", video + QStringList{QStringLiteral("-c:v"),
                                                                           QStringLiteral("libx264")});
    for (const ShelfAction action : {ShelfAction::audioToWAV, ShelfAction::audioToAIFF}) {
        const Outcome run = convert(action, silent, out());
        ASSERT_FALSE(run.result.has_value());
        EXPECT_EQ(run.result.error(), ShelfConversionError::failed());
        EXPECT_TRUE(run.progress.isEmpty());
    }
    // A refused export must leave no temporary file behind either.
    EXPECT_TRUE(namesIn(out()).isEmpty());
}

// Checks the arguments alone, so no ffmpeg is run and "in" and "out" need not exist.
TEST_F(ShelfMediaExportTest, SampleFormatsFollowTheSourcesSound) {
    const auto wav = *MediaExportPlan::plan(ShelfAction::audioToWAV);
    struct Case {
        const char* what;
        ShelfMediaExport::MediaSource source;
        QString channels, rate;
    };
    // The last two numbers of a source are its rate and its channels. Zeros fall back to 44100 and
    // 2, mono keeps 1 at 22050, and six channels are limited to 2 while the rate stays at 48000.
    const QList<Case> cases = {
        {"no format reported", {1, true, 0, 0}, QStringLiteral("2"), QStringLiteral("44100")},
        {"mono", {1, true, 22050, 1}, QStringLiteral("1"), QStringLiteral("22050")},
        {"5.1", {1, true, 48000, 6}, QStringLiteral("2"), QStringLiteral("48000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto arguments = ShelfMediaExport::ffmpegArguments(wav, c.source, QStringLiteral("in"), QStringLiteral("out"));
        ASSERT_TRUE(arguments.has_value());
        // Reads the value right after the flag. Without the flag indexOf() gives -1, so the first
        // argument is compared and the check fails.
        EXPECT_EQ(arguments->at(arguments->indexOf(QStringLiteral("-ac")) + 1), c.channels);
        EXPECT_EQ(arguments->at(arguments->indexOf(QStringLiteral("-ar")) + 1), c.rate);
    }
    // A preset the export does not know gives no arguments at all, not those of some default
    // format.
    auto unknown = wav;
    unknown.method = MediaExportPlan::Method::exportSession(QStringLiteral("SomeOtherPreset"));
    EXPECT_FALSE(ShelfMediaExport::ffmpegArguments(unknown, {1, true, 44100, 2}, QStringLiteral("in"),
                                                   QStringLiteral("out")));
}

// The gate compares each value with the last one it let through, not with the last one it saw, and
// gives back nothing for a value it holds.
TEST(ShelfMediaProgressGate, PassesRisesOfOnePercentAtMostEvery150ms) {
    using T = std::chrono::steady_clock::time_point;
    const T start{};
    ShelfMediaExport::ProgressGate gate;
    struct Step {
        double fraction;
        std::chrono::milliseconds at;
        std::optional<double> posted;
    };
    // 0.50 at 100 ms is too soon after 0.10. 0.105 at 300 ms is late enough but rises by just half
    // a percent. 0.50 then passes, 0.49 is a fall, and 1.30 is cut to 1.0. 1.50 is cut to 1.0 as
    // well, which is no rise any more.
    const QList<Step> steps = {
        {0.10, 0ms, 0.10},   {0.50, 100ms, std::nullopt}, {0.105, 300ms, std::nullopt},
        {0.50, 300ms, 0.50}, {0.49, 600ms, std::nullopt}, {1.30, 800ms, 1.0},
        {1.50, 1000ms, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.fraction);
        EXPECT_EQ(gate.pass(step.fraction, start + step.at), step.posted);
    }
}

// A stand-in for ffmpeg: writes a partial output at its last argument, says how far it got
// and waits; with `stubborn` it ignores SIGTERM.
fs::path fakeFfmpeg(const fs::path& folder, bool stubborn, const fs::path& marker) {
    fs::create_directories(folder);
    // Two names, so both scripts can lie in the same folder.
    const fs::path script = folder / (stubborn ? "stubborn-ffmpeg" : "ffmpeg");
    // The order of these lines matters. The marker shows that the script ran at all. The trap is
    // set before the partial file is written, so once a test sees that file, SIGTERM is already
    // ignored. The empty for loop leaves the last argument, the output path, in $last. Then come
    // the progress lines and an endless wait, so the script never ends by itself.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "touch '" << marker.string() << "'\n"
                          << (stubborn ? "trap '' TERM\n" : "")
                          << "for last; do :; done\n"
                          << "echo partial > \"$last\"\n"
                          << "echo out_time_us=100000\n"
                          << "echo progress=continue\n"
                          << "while :; do sleep 0.05; done\n";
    // The stream above closed with its statement, so the script is complete on disk; it cannot be
    // started before it is made executable.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Runs twice, with a program that ends on SIGTERM and with one that ignores it. Both must end in
// the same error with the partial file gone.
TEST_F(ShelfMediaExportTest, CancelStopsFfmpegAndRemovesThePartialFile) {
    const fs::path song = media(in() / "song.wav", tone(44100));
    const auto plan = *MediaExportPlan::plan(ShelfAction::audioToWAV);
    for (const bool stubborn : {false, true}) {
        SCOPED_TRACE(stubborn ? "ignores SIGTERM" : "obeys SIGTERM");
        // Each round has its own marker and output, so leftovers of the first cannot end the
        // second round's wait early.
        const fs::path marker = dir.path() / (stubborn ? "stubborn-started" : "started");
        const fs::path temporary = out() / (stubborn ? ".convert-b.wav" : ".convert-a.wav");
        // exportMedia is called without the step that prepares the folder, and the script could
        // not write its file into a missing one.
        fs::create_directories(out());
        // The test's clock: two seconds pass when the test says so.
        auto offset = std::make_shared<std::atomic<int>>(0);
        ShelfMediaExport::Options options;
        options.program = q(fakeFfmpeg(dir.path() / "bin", stubborn, marker));
        // Time stands still until the test changes the counter. The lambda holds a share of it,
        // and it is atomic because the exporting thread reads it while the test writes it.
        options.now = [offset] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(*offset); };
        ShelfCancelToken token;
        // exportMedia blocks until the program has ended, so it runs on a thread of its own while
        // the test cancels from this one.
        auto running = std::async(std::launch::async, [&] {
            return ShelfMediaExport::exportMedia(q(song), plan, temporary, token, {}, options);
        });
        // Wait for the partial output, with a generous bound.
        for (int i = 0; i < 6000 && !(fs::exists(marker) && fs::exists(temporary)); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(fs::exists(temporary));
        token.cancel();
        // At a frozen time of 0 the export cannot reach its limit, so 300 ms of real waiting shows
        // that it holds on. Setting the counter to 2 lets the limit pass, after which it must end
        // a program that SIGTERM does not stop.
        if (stubborn) {
            // Still running after SIGTERM until two seconds have passed.
            EXPECT_EQ(running.wait_for(300ms), std::future_status::timeout);
            *offset = 2;
        }
        // A bound on real time, so an export that never returns is reported here.
        ASSERT_EQ(running.wait_for(60s), std::future_status::ready);
        const auto result = running.get();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ShelfConversionError::cancelled());
        EXPECT_FALSE(fs::exists(temporary));
    }
}

// Goes through the whole conversion with the real encoder: 30 seconds at 25 frames make 750 frames
// to encode.
TEST_F(ShelfMediaExportTest, CancelDuringARealExportLeavesNoFile) {
    // Long enough that the HEVC encoder is still busy when its first progress arrives.
    const fs::path clip = media(in() / "long.mp4", {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                    QStringLiteral("testsrc=size=640x480:rate=25:duration=30"),
                                                    QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                    QStringLiteral("-preset"), QStringLiteral("ultrafast")});
    ShelfCancelToken token;
    std::promise<void> started;
    // Progress arrives many times, but a promise may be set once; a second set_value() would
    // throw.
    std::atomic<bool> once{false};
    QList<double> reported;
    QMutex lock;
    auto running = std::async(std::launch::async, [&] {
        return performShelfConversion(
            ShelfAction::videoToHEVC, {q(clip)}, out(), token,
            [&](double value) {
                {
                    // The inner block gives the lock back before the promise wakes the test's
                    // thread.
                    QMutexLocker locked(&lock);
                    reported.append(value);
                }
                if (!once.exchange(true)) {
                    started.set_value();
                }
            },
            shelfAppConverters());
    });
    // The first progress value proves that the encoder is at work, so the cancel below hits a
    // running export and not one about to start.
    ASSERT_EQ(started.get_future().wait_for(120s), std::future_status::ready);
    token.cancel();
    ASSERT_EQ(running.wait_for(60s), std::future_status::ready);
    const auto result = running.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ShelfConversionError::cancelled());
    // The folder must be empty, which covers the temporary file as well as the final name.
    EXPECT_TRUE(namesIn(out()).isEmpty());
    QMutexLocker locked(&lock);
    // 1.0 stands for a finished conversion, so a cancelled one must not have reported it.
    EXPECT_FALSE(reported.contains(1.0));
}

// ffmpeg leads a session of its own, as one started from a terminal does, so where the
// kernel shares the CPU among sessions the export does not share the app's share.
TEST_F(ShelfMediaExportTest, FfmpegRunsInASessionOfItsOwn) {
    const fs::path song = media(in() / "song.wav", tone(44100));
    const fs::path script = dir.path() / "bin" / "ffmpeg";
    const fs::path report = dir.path() / "session";
    fs::create_directories(script.parent_path());
    // Made here because the script writes its output straight into this folder.
    fs::create_directories(out());
    // $$ is the shell's own process id, and ps with "sid=" prints its session id without a
    // heading, so the report holds two numbers. The script also writes its last argument, since
    // the export needs an output to succeed.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for last; do :; done\n"
                          << "echo \"$$ $(ps -o sid= -p $$)\" > '" << report.string() << "'\n"
                          << "echo done > \"$last\"\n";
    fs::permissions(script, fs::perms::owner_all);
    ShelfMediaExport::Options options;
    options.program = q(script);
    ShelfCancelToken token;
    const auto result = ShelfMediaExport::exportMedia(q(song), *MediaExportPlan::plan(ShelfAction::audioToWAV),
                                                      out() / ".convert-d.wav", token, {}, options);
    // The report is written before the output, so after a successful export it is complete.
    ASSERT_TRUE(result.has_value());
    std::ifstream in(report);
    long pid = 0, session = 0;
    in >> pid >> session;
    // A process leads its session exactly when the session's id equals its own process id.
    EXPECT_EQ(session, pid) << "ffmpeg leads its session";
    // getsid(0) is the session of the test itself, which the program must have left.
    EXPECT_NE(session, long(::getsid(0)));
}

TEST_F(ShelfMediaExportTest, CancelledBeforeTheStartNeverRunsFfmpeg) {
    const fs::path song = media(in() / "song.wav", tone(44100));
    const fs::path marker = dir.path() / "started";
    ShelfMediaExport::Options options;
    // The script touches the marker before anything else, so a missing marker proves that it was
    // never started.
    options.program = q(fakeFfmpeg(dir.path() / "bin", false, marker));
    ShelfCancelToken token;
    // Cancelled before the call, so the export has to look at the token before it starts the
    // program. This script would otherwise run until it was stopped.
    token.cancel();
    const fs::path temporary = out() / ".convert-c.wav";
    const auto result = ShelfMediaExport::exportMedia(q(song), *MediaExportPlan::plan(ShelfAction::audioToWAV),
                                                      temporary, token, {}, options);
    ASSERT_FALSE(result.has_value());
    // The same error as for a cancel in mid-run, so callers need not tell the two apart.
    EXPECT_EQ(result.error(), ShelfConversionError::cancelled());
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(temporary));
}

}  // namespace
}  // namespace orbly::test
