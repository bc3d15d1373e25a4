/*
 * Fakes for the two services a translation job asks, with answers set through plain fields. A run
 * of the apertium fake is recorded and then gives the set error or the text behind its mode, such
 * as "[deu-eng] Das Haus".
 */
#pragma once

#include "app/extras/extras_translation.h"

#include <mutex>
#include <utility>
#include <vector>

namespace orbly::testing {

// apertium as the job sees it: a fixed set of installed modes and one answer per mode.
struct FakeApertium final : Apertium {
    bool present = true;
    QStringList modes;
    std::optional<TranslationError> error;
    // Guards the recorded runs alone; set the other fields while no call is in progress. Mutable
    // because translate() is const.
    mutable std::mutex mutex;
    mutable std::vector<std::pair<QString, QString>> runs;

    bool available() const override { return present; }
    QStringList installedModes() const override { return modes; }
    std::expected<QString, TranslationError> translate(const QString& mode, const QString& text) const override {
        const std::lock_guard lock(mutex);
        // Recorded before the error is looked at, so failed runs count too.
        runs.emplace_back(mode, text);
        if (error) {
            return std::unexpected(*error);
        }
        return QStringLiteral("[%1] %2").arg(mode, text);
    }
};

struct FakeDetector final : LanguageDetector {
    std::optional<QString> language;
    std::optional<QString> detect(const QString&) const override { return language; }
};

}  // namespace orbly::testing
