#pragma once

#include "app/dictation/dictation_history_sink.h"
#include "kit/foundation/uuid.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace orbly {

class CaptureShield;
class Clock;
class DictationHistoryViewModel;
class DictationInsertAgain;
class DictationLibrary;
class DictationLibraryWindows;
class DictionaryEditorModel;
namespace platform {
class Platform;
}

// The dictation library of one app, its Insert Again and its two windows: owned by the
// dictation install, made when first asked for (which reads the files). Main thread.
class DictationLibraryHost {
public:
    struct Environment {
        platform::Platform& platform;
        const Clock& clock;
        QQmlEngine* engine = nullptr;
        CaptureShield* shield = nullptr;
        // The permission centre's published face; null: everything granted.
        QObject* permissions = nullptr;
        std::function<void()> beep = {};
        // The folder above the app's folder; none: the standard one.
        std::optional<std::filesystem::path> dataHome = std::nullopt;
    };

    explicit DictationLibraryHost(Environment environment);
    ~DictationLibraryHost();

    DictationLibrary& library();
    DictationInsertAgain& insertAgain();
    // Delivery's history: the library's, read when a dictation is first recorded.
    DictationHistorySink& history() { return history_; }
    // The running feature's Insert Again (none: the library's own paste); handed to the
    // library now or when it is made, so setting it reads no file.
    void setInsertHandler(std::function<void(const QString&)> handler);
    void showHistoryWindow(std::optional<Uuid> correct = std::nullopt);
    void showDictionaryWindow();
    // Null until a window was first shown.
    DictationLibraryWindows* windows() const { return windows_.get(); }
    DictationHistoryViewModel* historyModel() const { return historyModel_.get(); }

private:
    DictationLibraryWindows& makeWindows();

    Environment env_;
    std::function<void(const QString&)> insertHandler_;
    DictationLibraryHistory history_{[this]() -> DictationLibrary& { return library(); }};
    std::unique_ptr<DictationLibrary> library_;
    std::unique_ptr<DictationInsertAgain> insertAgain_;
    std::unique_ptr<DictationHistoryViewModel> historyModel_;
    std::unique_ptr<DictionaryEditorModel> dictionaryModel_;
    std::unique_ptr<DictationLibraryWindows> windows_;
};

}  // namespace orbly
