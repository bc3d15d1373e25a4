#pragma once

#include "app/productivity/note_actions.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickView;

namespace orbly {

class AppScratchpadStore;
class NoteWindowModel;
class SettingsStore;
class WindowFrameAutosave;

// One note's own window: an ordinary decorated window titled after the note, its frame
// kept in the settings under the note's name, closing by itself once the note is gone.
class NoteWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize firstSize{520, 440};
    static constexpr QSize minimumSize{340, 240};
    static constexpr const char* viewURL = "qrc:/Orbly/App/productivity/qml/NoteWindowView.qml";

    // "OrblyNote-" and the note's upper-case UUID: the window's frame name.
    static QString frameName(const Uuid& id);

    NoteWindowController(const Uuid& id, NoteActions::Environment actions, SettingsStore& settings,
                         QQmlEngine* engine, QObject* parent = nullptr);
    ~NoteWindowController() override;

    const Uuid& noteID() const { return id_; }
    QQuickView& window() const { return *window_; }
    NoteWindowModel& model() const { return *model_; }
    // True from the close on, until the registry lets it go.
    bool closing() const { return closing_; }
    QString viewErrors() const { return viewErrors_; }

    // Shows it, raised and asking for the keyboard.
    void bringForward();
    void close();
    // Drops the saved frame and saves no more.
    void forgetFrame();

Q_SIGNALS:
    void closed();

private:
    void followBook();
    void windowClosed();

    Uuid id_;
    std::unique_ptr<NoteWindowModel> model_;
    std::unique_ptr<WindowFrameAutosave> autosave_;
    std::unique_ptr<QQuickView> window_;
    QMetaObject::Connection titleWatch_;
    std::optional<QString> shownTitle_;
    bool closing_ = false;
    QString viewErrors_;
};

// The app's note windows, one per note at most, by note id. Main thread only.
class NoteWindows : public QObject {
    Q_OBJECT
public:
    struct Environment {
        AppScratchpadStore* store = nullptr;
        SettingsStore* settings = nullptr;
        // Null: no windows (the views are not loaded).
        QQmlEngine* engine = nullptr;
        // The windows' menus; their openWindow is this registry's.
        NoteActions::Environment actions;
    };

    explicit NoteWindows(Environment environment, QObject* parent = nullptr);
    ~NoteWindows() override;

    // Shows the note's window, made when it has none, in front with the keyboard. A note
    // the book does not hold gets none.
    void open(const Uuid& id);
    // Closes the note's window if one is open, and forgets its frame in every case.
    void closeWindow(const Uuid& id);
    NoteWindowController* controller(const Uuid& id) const;
    std::size_t count() const { return windows_.size(); }

private:
    Environment env_;
    std::map<Uuid, std::unique_ptr<NoteWindowController>> windows_;
};

}  // namespace orbly
