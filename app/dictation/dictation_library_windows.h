#pragma once

#include "kit/foundation/uuid.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickView;
class QWindow;

namespace orbly {

class CaptureShield;
class DictationLibrary;
class SettingsStore;
class WindowFrameAutosave;

// One of the library's ordinary windows: made on its first show, hidden on close and
// shown again as the same window, its frame kept under its autosave name (centred on the
// primary screen while none is saved).
class DictationLibraryWindow : public QObject {
    Q_OBJECT
public:
    struct Spec {
        QString title;
        QSize contentSize;
        QSize minimumSize;
        // The name under "windowFrame.".
        QString frameName;
        QUrl view;
    };

    DictationLibraryWindow(Spec spec, SettingsStore& settings, QQmlEngine* engine, QObject* model,
                           QObject* parent = nullptr);
    ~DictationLibraryWindow() override;

    // Shows it in front, asking for the keyboard.
    void bringForward();
    QQuickView& window() const { return *window_; }
    QString viewErrors() const { return viewErrors_; }

private:
    std::unique_ptr<WindowFrameAutosave> autosave_;
    std::unique_ptr<QQuickView> window_;
    QString viewErrors_;
};

// The "Dictation History" and "Personal Dictionary" windows of one app.
class DictationLibraryWindows : public QObject {
    Q_OBJECT
public:
    static constexpr const char* historyFrameName = "OrblyDictationHistory";
    static constexpr const char* dictionaryFrameName = "OrblyDictationDictionary";
    static constexpr QSize historySize{480, 560};
    static constexpr QSize historyMinimumSize{420, 360};
    static constexpr QSize dictionarySize{460, 520};
    static constexpr QSize dictionaryMinimumSize{400, 360};

    struct Environment {
        SettingsStore& settings;
        // Null: no views are loaded (tests of the logic).
        QQmlEngine* engine = nullptr;
        // The history window registers on every show.
        CaptureShield* shield = nullptr;
        DictationLibrary& library;
        // Starts remembering the last other app (before the app activates itself).
        std::function<void()> startTrackingOtherApps = {};
        // The windows' view models, made on the first show of each window.
        std::function<QObject*()> historyModel = {};
        std::function<QObject*()> dictionaryModel = {};
    };

    explicit DictationLibraryWindows(Environment environment, QObject* parent = nullptr);
    ~DictationLibraryWindows() override;

    // With an id, asks the history view to correct that entry; without, an older request
    // stays.
    void showHistoryWindow(std::optional<Uuid> correct = std::nullopt);
    void showDictionaryWindow();

    DictationLibraryWindow* historyWindow() const { return history_.get(); }
    DictationLibraryWindow* dictionaryWindow() const { return dictionary_.get(); }

private:
    Environment env_;
    std::unique_ptr<DictationLibraryWindow> history_;
    std::unique_ptr<DictationLibraryWindow> dictionary_;
};

}  // namespace orbly
