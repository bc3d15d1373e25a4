#pragma once

#include "app/settings/settings_pane.h"
#include "app/shell/released_view_sweep.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickView;
class QQuickWindow;

namespace orbly {

class AppearanceSettingsModel;
class CaptureShield;
class DisplaysSettingsModel;
class GeneralSettingsModel;
class HiddenAppsSettingsModel;
class HotKeyCenter;
class HotKeyRecorderModel;
class JarsSettingsModel;
class ScreenCaptureSettingsModel;
class SettingsStore;
class WindowFrameAutosave;
namespace platform {
class InstalledApps;
class KeyboardLayout;
class LoginItem;
class ScreenService;
}  // namespace platform

// The one settings window: its views are compiled ahead of time, made on a show and
// released once the window has been closed for a while (`Environment::releaseAfter`); the
// panes' models are made on the first show and kept for the app's run, so the selected tab
// and every pane's state survive. Its frame is kept under "OrblySettings". Its panes write
// the settings store; the shell applies the changes. The settings area's install makes one
// per app; main thread only.
class SettingsWindowPresenter : public QObject {
    Q_OBJECT
    // The selected pane's raw value.
    Q_PROPERTY(QString selection READ selectionName WRITE setSelectionName NOTIFY selectionChanged)
    // [{pane, title, symbol}] of the tabs the app has, in the order shown.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
public:
    struct Environment {
        // Null: the window shows no view (tests of the window alone).
        QQmlEngine* engine = nullptr;
        SettingsStore* settings = nullptr;
        platform::LoginItem* loginItem = nullptr;
        platform::InstalledApps* installedApps = nullptr;
        platform::KeyboardLayout* keyboard = nullptr;
        // The connected displays of the Displays tab; none: the window has no such tab.
        platform::ScreenService* screens = nullptr;
        QPointer<HotKeyCenter> hotKeys;
        const CaptureShield* shield = nullptr;
        // The models of the sections the feature areas own, by name ("activities",
        // "nowPlaying", "agents", "shelf", "focus", "callNotes", "dictation"), made when the
        // window is built; a missing one leaves its section without a model (and the Calls and
        // Dictation panes without a tab).
        std::map<QString, std::function<std::unique_ptr<QObject>()>> sections;
        // The app's clipboard service when the window is built, for the Jars tab's
        // clipboard rows; none: no such rows.
        std::function<QObject*()> clipboard;
        // The desktop's bell.
        std::function<void()> beep;
        // The app's permission centre, for the sections' permission rows; none: no rows.
        QPointer<QObject> permissions;
        // How long a closed window keeps its views (0: until the next turn of the loop).
        std::chrono::milliseconds releaseAfter{60000};
        // Gives what released views freed back to the system; none: glibc's malloc_trim.
        std::function<void()> returnFreedMemory;
    };

    static constexpr QSize minimumContentSize{520, 440};
    static constexpr QSize firstContentSize{600, 620};
    static constexpr const char* frameName = "OrblySettings";
    static constexpr const char* viewURL = "qrc:/Orbly/App/settings/qml/SettingsView.qml";
    // The views made later than the window, by name: the General tab's lower sections
    // (once the window's first frame is up) and each other pane (on its first selection).
    // prepare() compiles them with the window's.
    static const std::map<QString, QUrl>& laterViews();

    explicit SettingsWindowPresenter(Environment environment, QObject* parent = nullptr);
    ~SettingsWindowPresenter() override;

    // Makes the window when it has none (centred at its first size, or where the user left
    // it), then brings it forward and asks for the keyboard.
    void show();
    // Compiles the window's views, once: the app calls it when idle after start, so that a
    // show only creates them. Panes other than General are made on first use.
    void prepare();

    // Null before the first show and once a closed window's views are released.
    QQuickWindow* window() const;
    // Whether a closed window waits for its views' release.
    bool releasePending() const { return release_.isActive(); }
    SettingsPane selection() const { return selection_; }
    // Changing the pane stops a shortcut recording.
    void setSelection(SettingsPane pane);
    QString selectionName() const { return toString(selection_); }
    // An unknown raw value changes nothing.
    void setSelectionName(const QString& raw);
    // The file of a view made later (laterViews); empty for an unknown name.
    Q_INVOKABLE QUrl viewSource(const QString& name) const;
    // Whether the General tab's lower sections are made: after the first frame of each
    // window the presenter makes.
    bool viewsComplete() const;
    QVariantList tabs() const;
    // The panes that have a tab, in tab order.
    std::vector<SettingsPane> panes() const;

    // The panes' models, from the first show on.
    GeneralSettingsModel* general() const { return general_.get(); }
    HiddenAppsSettingsModel* hiddenApps() const { return hiddenApps_.get(); }
    HotKeyRecorderModel* recorder() const { return recorder_.get(); }
    AppearanceSettingsModel* appearance() const { return appearance_.get(); }
    ScreenCaptureSettingsModel* capture() const { return capture_.get(); }
    JarsSettingsModel* jars() const { return jars_.get(); }
    // The areas' sections: null when no area made one.
    QObject* activities() const { return activities_.get(); }
    QObject* nowPlaying() const { return nowPlaying_.get(); }
    QObject* agents() const { return agents_.get(); }
    QObject* shelf() const { return shelf_.get(); }
    QObject* calls() const { return calls_.get(); }
    // The Calls pane's second section, the call transcripts'; none without that area.
    QObject* callTranscripts() const { return callTranscripts_.get(); }
    QObject* extras() const { return extras_.get(); }
    QObject* updates() const { return updates_.get(); }
    QObject* palette() const { return palette_.get(); }
    // The Dictation tab's section; null (and no such tab) without the dictation area.
    QObject* dictation() const { return dictation_.get(); }
    // Null when the window has no screen service.
    DisplaysSettingsModel* displays() const { return displays_.get(); }
    WindowFrameAutosave* frameAutosave() const { return autosave_.get(); }
    // The view's load errors, empty when it loaded.
    QString viewErrors() const { return viewErrors_; }

signals:
    void selectionChanged();

private:
    void buildModels();
    void buildWindow();
    void releaseWindow();
    std::unique_ptr<QObject> makeSection(const QString& name) const;

    Environment env_;
    SettingsPane selection_ = SettingsPane::general;
    std::unique_ptr<GeneralSettingsModel> general_;
    std::unique_ptr<AppearanceSettingsModel> appearance_;
    std::unique_ptr<ScreenCaptureSettingsModel> capture_;
    std::unique_ptr<HiddenAppsSettingsModel> hiddenApps_;
    std::unique_ptr<HotKeyRecorderModel> recorder_;
    std::unique_ptr<QObject> activities_;
    std::unique_ptr<JarsSettingsModel> jars_;
    std::unique_ptr<QObject> nowPlaying_;
    std::unique_ptr<QObject> agents_;
    std::unique_ptr<QObject> shelf_;
    std::unique_ptr<QObject> calls_;
    std::unique_ptr<QObject> callTranscripts_;
    std::unique_ptr<QObject> extras_;
    std::unique_ptr<QObject> updates_;
    std::unique_ptr<QObject> palette_;
    std::unique_ptr<QObject> dictation_;
    std::unique_ptr<DisplaysSettingsModel> displays_;
    std::unique_ptr<WindowFrameAutosave> autosave_;
    // The clipboard service the view was given.
    QPointer<QObject> clipboard_;
    // Keep the compiled views in the engine's cache.
    std::vector<std::unique_ptr<QQmlComponent>> compiled_;
    std::unique_ptr<QQuickView> window_;
    QTimer release_;
    ReleasedViewSweep sweep_;
    QString viewErrors_;
};

}  // namespace orbly
