#pragma once

#include "platform/audio/audio_buffer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace orbly::testing {

// Audio made at test time: espeak-ng's speech through sox, 16 kHz mono float samples.
inline constexpr double fixtureRate = 16000;

// Runs a program to its end; its error output in `failure` when it does not succeed.
inline bool runTool(const QString& program, const QStringList& arguments, QString* failure) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (failure != nullptr) {
            *failure = program + QStringLiteral(": ") + process.errorString() + QLatin1Char(' ') +
                       QString::fromLocal8Bit(process.readAllStandardError());
        }
        return false;
    }
    return true;
}

// The spoken text as samples; nothing (and why in `failure`) when espeak-ng or sox fail.
inline std::optional<std::vector<float>> spokenSamples(const QString& folder, const QString& text,
                                                       QString* failure = nullptr) {
    const QString wave = QDir(folder).filePath(QStringLiteral("spoken.wav"));
    const QString raw = QDir(folder).filePath(QStringLiteral("spoken.f32"));
    if (!runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wave, text}, failure) ||
        !runTool(QStringLiteral("sox"),
                 {wave, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                  QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"),
                  QStringLiteral("-t"), QStringLiteral("raw"), raw},
                 failure)) {
        return std::nullopt;
    }
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

inline std::vector<float> silenceSamples(double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * fixtureRate), 0.0f);
}

inline void appendSamples(std::vector<float>& to, const std::vector<float>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

inline double durationOf(const std::vector<float>& samples) { return double(samples.size()) / fixtureRate; }

// The samples cut into buffers of `frames` (20 ms by default), as a router hands them on.
inline std::vector<platform::AudioBuffer> buffersOf(const std::vector<float>& samples, std::int64_t frames = 320) {
    std::vector<platform::AudioBuffer> buffers;
    for (std::size_t offset = 0; offset < samples.size(); offset += static_cast<std::size_t>(frames)) {
        const std::size_t count = std::min(samples.size() - offset, static_cast<std::size_t>(frames));
        platform::AudioBuffer buffer;
        buffer.format = {fixtureRate, 1};
        buffer.frames = static_cast<std::int64_t>(count);
        buffer.planes.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                                   samples.begin() + static_cast<std::ptrdiff_t>(offset + count));
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

// Turns the main thread's event loop until the condition holds or the generous bound ends.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 120000) {
    return QTest::qWaitFor(condition, milliseconds);
}

}  // namespace orbly::testing
