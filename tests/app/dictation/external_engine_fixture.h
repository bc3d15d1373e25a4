#pragma once

#include "app/dictation/external_engine_backend.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <optional>
#include <vector>

namespace orbly {

// Readable failure messages.
inline void PrintTo(const DictationSegment& segment, std::ostream* out) {
    *out << (segment.isFinal ? "final \"" : "partial \"") << segment.text.toStdString() << '"';
    if (segment.start && segment.end) {
        *out << " " << *segment.start << "-" << *segment.end;
    }
}
inline void PrintTo(const DictationError& error, std::ostream* out) {
    *out << "error " << int(error.kind) << " \"" << error.detail.toStdString() << '"';
}

}  // namespace orbly

namespace orbly::testing {

// Bound for waits on real processes; never a time the test depends on.
inline constexpr int kEngineWaitMs = 60000;

// What a run's sink received, from any thread.
class SinkRecorder {
public:
    RecognitionSink sink() {
        return {[this](const DictationSegment& segment) {
                    std::lock_guard lock(mutex_);
                    segments_.push_back(segment);
                },
                [this](const DictationError& error) {
                    std::lock_guard lock(mutex_);
                    failures_.push_back(error);
                }};
    }
    std::vector<DictationSegment> segments() const {
        std::lock_guard lock(mutex_);
        return segments_;
    }
    std::vector<DictationError> failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<DictationSegment> segments_;
    std::vector<DictationError> failures_;
};

inline DictationRequest englishRequest() {
    return DictationRequest(DictationLocale(u"en-US"), DictationContext::unknown(), DictationMode::plain,
                            DictationPurpose::dictation, DictationAudioInput::microphone(),
                            {QStringLiteral("Köln"), QStringLiteral("Orbly")});
}

// One block of 16 kHz mono audio, as the engine converts it before append.
inline platform::AudioBuffer audioBlock() {
    platform::AudioBuffer buffer{ExternalEngineBackend::audioFormat(), 960, {std::vector<float>(960)}};
    for (std::size_t i = 0; i < 960; ++i) {
        buffer.planes[0][i] = static_cast<float>(static_cast<int>(i % 200) - 100) / 100.0f;
    }
    return buffer;
}

// Starts a run and waits for start's answer: the format, or the failure's detail.
struct StartResult {
    std::optional<platform::AudioFormat> format;
    std::optional<DictationError> error;
};

inline std::optional<StartResult> startRun(ExternalEngineBackend& backend, SinkRecorder& recorder) {
    std::optional<StartResult> result;
    backend.start(englishRequest(), recorder.sink(), [&](auto answer) {
        result = answer ? StartResult{*answer, std::nullopt} : StartResult{std::nullopt, toDictationError(answer.error())};
    });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, kEngineWaitMs)) {
        return std::nullopt;
    }
    return result;
}

// Calls endAudio; true once its completion came.
inline bool endRun(ExternalEngineBackend& backend) {
    bool done = false;
    backend.endAudio([&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, kEngineWaitMs);
}

// A whole run: start, three blocks (the scripted engine answers the third), finish.
inline void fullRun(ExternalEngineBackend& backend, SinkRecorder& recorder) {
    const auto started = startRun(backend, recorder);
    ASSERT_TRUE(started && started->format) << (started && started->error ? started->error->detail.toStdString() : "");
    for (int i = 0; i < 3; ++i) {
        backend.append(audioBlock());
    }
    // The partial comes back after the third block; the final's rest only after "finish".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.segments().empty(); }, kEngineWaitMs));
    ASSERT_TRUE(endRun(backend));
}

// The scripted engine's replies to one full run.
inline std::vector<DictationSegment> scriptedSegments() {
    return {DictationSegment(QStringLiteral("Grüße"), false),
            DictationSegment(QStringLiteral("Grüße aus Köln 👋"), true, 0.25, 1.5)};
}

// The engine's copy of what it received: the "type" of every JSON line, and the markers
// ("#SIGTERM", "#accepted") as they stand.
inline QStringList receivedTypes(const QString& copyPath) {
    QFile file(copyPath);
    QStringList types;
    if (!file.open(QIODevice::ReadOnly)) {
        return types;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('#')) {
            types.append(QString::fromUtf8(line));
        } else if (!line.isEmpty()) {
            types.append(QJsonDocument::fromJson(line).object().value(QStringLiteral("type")).toString());
        }
    }
    return types;
}

inline QJsonObject receivedLine(const QString& copyPath, const QString& type) {
    QFile file(copyPath);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QStringLiteral("type")).toString() == type) {
                return object;
            }
        }
    }
    return {};
}

inline QStringList runTypes(int audioBlocks = 3) {
    QStringList types{QStringLiteral("start")};
    for (int i = 0; i < audioBlocks; ++i) {
        types.append(QStringLiteral("audio"));
    }
    types.append(QStringLiteral("finish"));
    return types;
}

// The scripted engine copied into a temporary folder of the test's user, which the trust
// check accepts.
class ScriptedEngineFolder {
public:
    ScriptedEngineFolder() {
        program_ = dir_.filePath(QStringLiteral("engine"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(SCRIPTED_ENGINE_PATH), program_));
        EXPECT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                        QFile::ExeOther));
        copy_ = dir_.filePath(QStringLiteral("received"));
    }

    QString path() const { return dir_.path(); }
    QString program() const { return program_; }
    QString copyPath() const { return copy_; }

    DictationExternalEngineConfiguration process(QStringList options = {}) const {
        options.prepend(copy_);
        return {true, QStringLiteral("Scripted"),
                DictationExternalEngineConfiguration::Transport::process(program_, options)};
    }

private:
    QTemporaryDir dir_;
    QString program_;
    QString copy_;
};

}  // namespace orbly::testing
